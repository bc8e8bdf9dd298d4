# Installing as a Linux desktop program: `cmake --install build --prefix P` lays out the commands,
# the run-time data, the desktop entry, the icons, the AppStream metadata and its screenshot and the
# manual pages under P with relative destinations; the Debian package (debian/, `make package`)
# installs the same layout into /usr. `make uninstall` removes what an install into a prefix put
# there.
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

# The icons are drawn by the data generator from the same height map and textures as data/, at
# every size the desktop's icon themes ask for.
set(korvale_icon_sizes 16 32 48 64 128 256)
set(korvale_icons)
foreach(size IN LISTS korvale_icon_sizes)
  set(icon ${KORVALE_PACKAGING_OUT}/icons/${size}x${size}/korvale.png)
  list(APPEND korvale_icons ${icon})
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVALE_PACKAGING_OUT}/icons/${size}x${size}
    COMMAND korvale-datagen --icon ${icon} --size ${size}
    DEPENDS korvale-datagen
    COMMENT "Drawing the ${size} x ${size} icon"
    VERBATIM
  )
endforeach()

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
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/debian/changelog ${KORVALE_PACKAGING_OUT}/changelog
  COMMAND gzip -9nf ${KORVALE_PACKAGING_OUT}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog
  VERBATIM
)
add_custom_target(korvale-install-files ALL
  DEPENDS ${korvale_icons} ${korvale_compressed} ${KORVALE_PACKAGING_OUT}/changelog.gz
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
foreach(size IN LISTS korvale_icon_sizes)
  install(FILES ${KORVALE_PACKAGING_OUT}/icons/${size}x${size}/korvale.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${korvale_compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The Debian package's own tools install the copyright file and the changelog (KORVALE_INSTALL_DOCS
# off in debian/rules).
option(KORVALE_INSTALL_DOCS "Install the copyright file and the changelog" ON)
if(KORVALE_INSTALL_DOCS)
  install(FILES debian/copyright ${KORVALE_PACKAGING_OUT}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES data/FONT-LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# make uninstall (cmake --build build --target uninstall): removes the files that the last
# `cmake --install` of this build put into the prefix it was configured with, and nothing else.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
    -DPREFIX=${CMAKE_INSTALL_PREFIX} -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
  VERBATIM
)
