# tests/ mirrors src/: every folder of src/, at any depth, has a test folder of the same path under
# tests/ (src/platform/sdl/ has tests/platform/sdl/). Run as a test
# (layers.every_source_folder_has_tests):
#   cmake -DSOURCE_DIR=<repository> -P cmake/check-test-folders.cmake
# Each source folder without one is named, and the script fails.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check-test-folders: set SOURCE_DIR to the repository")
endif()

file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
list(SORT entries)
set(missing 0)
set(count 0)
foreach(entry IN LISTS entries)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/src/${entry})
    continue()
  endif()
  math(EXPR count "${count} + 1")
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/tests/${entry})
    message(SEND_ERROR "src/${entry}/ has no test folder tests/${entry}/")
    math(EXPR missing "${missing} + 1")
  endif()
endforeach()

if(missing GREATER 0)
  message(FATAL_ERROR "check-test-folders: ${missing} of ${count} source folders have no test folder")
endif()
message(STATUS "check-test-folders: all ${count} source folders have a test folder")
