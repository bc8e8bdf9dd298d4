# Removes what `cmake --install` put into a prefix, as its manifest lists it:
#   cmake -DMANIFEST=build/install_manifest.txt -DPREFIX=/usr/local -P cmake/Uninstall.cmake
# (`make uninstall` passes the build's manifest and configured prefix.) It refuses, removing
# nothing, when the manifest is missing or names any path outside PREFIX: then the last install of
# that build went elsewhere (another prefix, a test's temporary one), and its list is not this
# prefix's. Only the listed files go, and the directories of our own (named korvale) that they leave
# empty; other files in those directories and the shared directories stay.

if(NOT MANIFEST OR NOT PREFIX)
  message(FATAL_ERROR "uninstall: set MANIFEST and PREFIX")
endif()
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "uninstall: no ${MANIFEST}; nothing was installed from this build")
endif()
cmake_path(SET prefix NORMALIZE "${PREFIX}/")

file(STRINGS "${MANIFEST}" listed)
set(files)
foreach(path IN LISTS listed)
  if(path STREQUAL "")
    continue()
  endif()
  cmake_path(SET normal NORMALIZE "${path}")
  cmake_path(IS_PREFIX prefix "${normal}" NORMALIZE inside)
  if(NOT IS_ABSOLUTE "${normal}" OR NOT inside OR "${normal}/" STREQUAL "${prefix}")
    message(FATAL_ERROR "uninstall: ${MANIFEST} lists ${path}, which is not in ${PREFIX}: the last "
      "install of this build went to another prefix; nothing removed")
  endif()
  list(APPEND files "${normal}")
endforeach()

set(directories)
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}" OR (EXISTS "${file}" AND NOT IS_DIRECTORY "${file}"))
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    cmake_path(GET file PARENT_PATH directory)
    list(APPEND directories "${directory}")
  elseif(IS_DIRECTORY "${file}")
    message(WARNING "uninstall: ${file} is a directory now; left alone")
  endif()
endforeach()

# Our own directories (named korvale, and those below them), while they are empty; never the
# prefix or anything above it.
list(REMOVE_DUPLICATES directories)
foreach(directory IN LISTS directories)
  while(IS_DIRECTORY "${directory}" AND NOT IS_SYMLINK "${directory}")
    cmake_path(RELATIVE_PATH directory BASE_DIRECTORY "${prefix}" OUTPUT_VARIABLE relative)
    string(FIND "/${relative}/" "/korvale/" ours)
    file(GLOB entries LIST_DIRECTORIES true "${directory}/*" "${directory}/.*")
    if(ours EQUAL -1 OR relative MATCHES "^\\.\\." OR entries)
      break()
    endif()
    message(STATUS "Removing ${directory}/")
    # rmdir removes an empty directory only.
    execute_process(COMMAND rmdir -- "${directory}" RESULT_VARIABLE failed)
    if(failed)
      break()
    endif()
    cmake_path(GET directory PARENT_PATH directory)
  endwhile()
endforeach()
