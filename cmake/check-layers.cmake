# The folders of src/ stand in layers: each may include its own headers and those of the folders
# below it, never one above. Run as a test (layers.includes_point_down):
#   cmake -DSOURCE_DIR=<repository> -P cmake/check-layers.cmake
# Every include that points up, sideways into an unknown folder, or to a path without a folder is
# named with its file and line, and the script fails. A subfolder of a layer (each backend in
# src/platform/) is its own: only its files include its headers, so no backend reaches into
# another and the pieces they share reach into none.

include(${CMAKE_CURRENT_LIST_DIR}/quoted-includes.cmake)

# From the bottom up. tests/, bench/, tools/ and fuzz/ may include any of them.
set(layers formats platform core visibility terrain camera scene app)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check-layers: set SOURCE_DIR to the repository")
endif()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
list(SORT sources)
set(faults 0)
foreach(source IN LISTS sources)
  string(REGEX REPLACE "^src/([^/]+)/.*" "\\1" folder ${source})
  set(compartment "")
  if(source MATCHES "^src/([^/]+/[^/]+)/")
    set(compartment ${CMAKE_MATCH_1})
  endif()
  list(FIND layers ${folder} level)
  if(level EQUAL -1)
    message(SEND_ERROR "${source}: folder ${folder} is not in the table of layers (cmake/check-layers.cmake)")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()

  korvale_quoted_includes(${SOURCE_DIR}/${source} includes)
  foreach(entry IN LISTS includes)
    string(REGEX MATCH "^([0-9]+):(.*)$" entry "${entry}")
    set(number ${CMAKE_MATCH_1})
    set(target ${CMAKE_MATCH_2})
    if(NOT target MATCHES "^([^/]+)/")
      message(SEND_ERROR "${source}:${number}: \"${target}\" names no folder; write it from src/")
      math(EXPR faults "${faults} + 1")
      continue()
    endif()
    set(included ${CMAKE_MATCH_1})
    list(FIND layers ${included} includedLevel)
    if(includedLevel EQUAL -1)
      message(SEND_ERROR "${source}:${number}: \"${target}\" is in no layer")
      math(EXPR faults "${faults} + 1")
    elseif(includedLevel GREATER level)
      message(SEND_ERROR "${source}:${number}: ${folder}/ includes ${included}/, a layer above it (\"${target}\")")
      math(EXPR faults "${faults} + 1")
    elseif(target MATCHES "^([^/]+/[^/]+)/" AND NOT CMAKE_MATCH_1 STREQUAL compartment)
      message(SEND_ERROR "${source}:${number}: \"${target}\" is inside ${CMAKE_MATCH_1}/, which only its own files include")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(faults GREATER 0)
  message(FATAL_ERROR "check-layers: ${faults} include(s) out of order in ${count} files; order: ${layers}")
endif()
message(STATUS "check-layers: ${count} files, every include points down (${layers})")
