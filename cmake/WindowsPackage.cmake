# The Windows release (`make windows-package`, the target windows-package of the Windows build):
# korvale.exe stripped, its data folder and the licences staged in package/Korvale, then packed as
# an MSI installer with wixl (packaging/windows/korvale.wxs) and as a zip of the same folder for
# those who do not install. Both go to package/ in the build tree.
# Included at the end of the top-level CMakeLists, so that the program's target exists here.

set(KORVALE_WINDOWS_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package)
set(KORVALE_WINDOWS_MSI ${KORVALE_WINDOWS_PACKAGE_DIR}/korvale-${PROJECT_VERSION}-x64.msi)
set(KORVALE_WINDOWS_ZIP ${KORVALE_WINDOWS_PACKAGE_DIR}/korvale-${PROJECT_VERSION}-windows-x64.zip)
set(staged ${KORVALE_WINDOWS_PACKAGE_DIR}/Korvale)
set(korvale_windows_data init.txt height_map.raw font.bmp piesok.bmp trava.bmp hneda.bmp hneda2.bmp)

# The zip's entries carry the release's date (debian/changelog), not the time of the build.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog korvale_release_line REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" korvale_release_date "${korvale_release_line}")

find_program(KORVALE_WIXL wixl)
if(NOT KORVALE_WIXL)
  add_custom_target(windows-package
    COMMAND ${CMAKE_COMMAND} -E echo "windows-package needs wixl (tools/bootstrap windows)"
    COMMAND ${CMAKE_COMMAND} -E false)
  return()
endif()

set(staged_files ${staged}/korvale.exe ${staged}/LICENSE.txt ${staged}/FONT-LICENSE.txt)
set(copy_data)
foreach(name IN LISTS korvale_windows_data)
  list(APPEND staged_files ${staged}/data/${name})
  list(APPEND copy_data COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/${name} ${staged}/data/${name})
endforeach()

add_custom_command(
  OUTPUT ${staged_files}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${staged}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${staged}/data
  # What is shipped has no symbols: a quarter of the size, and no trace of the build's paths. strip
  # writes the time into the header unless SOURCE_DATE_EPOCH says otherwise; 0 is what the linker
  # leaves there (--no-insert-timestamp).
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
    ${CMAKE_STRIP} --strip-all -o ${staged}/korvale.exe $<TARGET_FILE:korvale>
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${staged}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/FONT-LICENSE ${staged}/FONT-LICENSE.txt
  ${copy_data}
  DEPENDS korvale ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/data/FONT-LICENSE
  COMMENT "Staging the Windows release in ${staged}"
  VERBATIM
)

# wixl takes the files by paths relative to where it runs.
add_custom_command(
  OUTPUT ${KORVALE_WINDOWS_MSI}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/windows/korvale.ico korvale.ico
  COMMAND ${KORVALE_WIXL} -a x64 -D Version=${PROJECT_VERSION} -D Staged=Korvale -D Icon=korvale.ico
    -o ${KORVALE_WINDOWS_MSI} ${PROJECT_SOURCE_DIR}/packaging/windows/korvale.wxs
  COMMAND ${CMAKE_COMMAND} -E rm -f korvale.ico
  DEPENDS ${staged_files} ${PROJECT_SOURCE_DIR}/packaging/windows/korvale.wxs
    ${PROJECT_SOURCE_DIR}/packaging/windows/korvale.ico
  WORKING_DIRECTORY ${KORVALE_WINDOWS_PACKAGE_DIR}
  COMMENT "Building the installer ${KORVALE_WINDOWS_MSI}"
  VERBATIM
)

string(REPLACE "${KORVALE_WINDOWS_PACKAGE_DIR}/" "" zipped "${staged_files}")
add_custom_command(
  OUTPUT ${KORVALE_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${KORVALE_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${KORVALE_WINDOWS_ZIP} --format=zip "--mtime=${korvale_release_date}"
    ${zipped}
  DEPENDS ${staged_files}
  WORKING_DIRECTORY ${KORVALE_WINDOWS_PACKAGE_DIR}
  COMMENT "Packing ${KORVALE_WINDOWS_ZIP}"
  VERBATIM
)

add_custom_target(windows-package DEPENDS ${KORVALE_WINDOWS_MSI} ${KORVALE_WINDOWS_ZIP})
