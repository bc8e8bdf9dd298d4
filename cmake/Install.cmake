# Installing as a Linux desktop program: `cmake --install build --prefix P` lays out the commands,
# the run-time data, the desktop entry, the icon, the AppStream metadata and the manual pages under
# P with relative destinations; `make package` wraps the same layout into a Debian package.
# Included at the end of the top-level CMakeLists, so that every program's target exists here.
include(GNUInstallDirs)

set(KORVALE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(KORVALE_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
set(KORVALE_APP_ID org.korvale.korvale)
set(KORVALE_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/korvale)
set(KORVALE_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/korvale)

# The launcher finds the program and its data from its own directory, so that the installed tree
# works under any prefix; only absolute install directories are written into it as they are.
function(korvale_launcher_path out dir)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${dir}")
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" OUTPUT_VARIABLE absolute)
    set(${out} "${absolute}" PARENT_SCOPE)
  else()
    file(RELATIVE_PATH relative "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${dir}")
    set(${out} "\$bindir/${relative}" PARENT_SCOPE)
  endif()
endfunction()
korvale_launcher_path(KORVALE_LAUNCHER_DATADIR ${KORVALE_SHARE_DIR})
korvale_launcher_path(KORVALE_LAUNCHER_PROGRAM ${KORVALE_PROGRAM_DIR}/korvale)
configure_file(${KORVALE_PACKAGING_DIR}/korvale.sh.in ${KORVALE_PACKAGING_OUT}/korvale @ONLY)

# The icon is drawn by the data generator from the same height map and textures as data/.
add_custom_command(
  OUTPUT ${KORVALE_PACKAGING_OUT}/korvale.png
  COMMAND korvale-datagen --icon ${KORVALE_PACKAGING_OUT}/korvale.png
  DEPENDS korvale-datagen
  COMMENT "Drawing the icon"
  VERBATIM
)

# Manual pages and the changelog go compressed, without a time stamp, as Debian wants them.
set(korvale_man_pages korvale.1 korvale-spans.1)
if(TARGET korvale-bench AND EXISTS ${KORVALE_PACKAGING_DIR}/man/korvale-bench.1)
  list(APPEND korvale_man_pages korvale-bench.1)
endif()
set(korvale_compressed)
foreach(page IN LISTS korvale_man_pages)
  list(APPEND korvale_compressed ${KORVALE_PACKAGING_OUT}/${page}.gz)
  add_custom_command(
    OUTPUT ${KORVALE_PACKAGING_OUT}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${KORVALE_PACKAGING_DIR}/man/${page} ${KORVALE_PACKAGING_OUT}/${page}
    COMMAND gzip -9nf ${KORVALE_PACKAGING_OUT}/${page}
    DEPENDS ${KORVALE_PACKAGING_DIR}/man/${page}
    VERBATIM
  )
endforeach()
add_custom_command(
  OUTPUT ${KORVALE_PACKAGING_OUT}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${KORVALE_PACKAGING_DIR}/changelog ${KORVALE_PACKAGING_OUT}/changelog
  COMMAND gzip -9nf ${KORVALE_PACKAGING_OUT}/changelog
  DEPENDS ${KORVALE_PACKAGING_DIR}/changelog
  VERBATIM
)
add_custom_target(korvale-install-files ALL
  DEPENDS ${KORVALE_PACKAGING_OUT}/korvale.png ${korvale_compressed} ${KORVALE_PACKAGING_OUT}/changelog.gz
)

# Installed programs get a read-only relocation table once loaded, as Debian builds its own.
set(korvale_installed_programs korvale korvale-spans)
if(TARGET korvale-bench)
  list(APPEND korvale_installed_programs korvale-bench)
endif()
foreach(program IN LISTS korvale_installed_programs)
  target_link_options(${program} PRIVATE LINKER:-z,relro LINKER:-z,now)
endforeach()

# The command `korvale` is the launcher; the program itself lives with no name on the PATH.
install(PROGRAMS ${KORVALE_PACKAGING_OUT}/korvale DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS korvale RUNTIME DESTINATION ${KORVALE_PROGRAM_DIR})
install(TARGETS korvale-spans RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET korvale-bench)
  install(TARGETS korvale-bench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES
  data/init.txt data/height_map.raw data/font.bmp
  data/piesok.bmp data/trava.bmp data/hneda.bmp data/hneda2.bmp
  DESTINATION ${KORVALE_SHARE_DIR}/data
)
install(FILES ${KORVALE_PACKAGING_DIR}/${KORVALE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KORVALE_PACKAGING_DIR}/${KORVALE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${KORVALE_PACKAGING_OUT}/korvale.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${korvale_compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES
  ${KORVALE_PACKAGING_DIR}/copyright ${KORVALE_PACKAGING_OUT}/changelog.gz data/FONT-LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR}
)

# The Debian package: `make package` or `cmake --build build --target package`.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Korvale developers")
set(CPACK_PACKAGE_CONTACT "The Korvale developers <maintainers@users.noreply.c-seed-006f294f.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "terrain viewer and bench of four OpenGL drawing methods")
# CPack puts the summary first and indents these lines itself; an empty line separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION "Korvale shows a textured, fogged terrain of hills over which you walk or fly
with the mouse and the keyboard. The mesh can be drawn in four ways with
OpenGL 1.1 (a display list, immediate-mode strips grouped by texture, array
elements, strips fed from arrays); an overlay reports the frame rate and the
triangles each way submits, so that they can be compared.

korvale-spans prints the rows of the mesh that the viewer's culling keeps for
camera poses read from standard input.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies are the libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL loads libGL at run time to create the rendering context, so no link names it; libgl1 brings
# the GLX dispatch and, through it, Mesa's drivers.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libgl1)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
