# The quoted includes of one source file, for the checks of src/ that run as tests
# (check-layers.cmake, check-include-circles.cmake): korvale_quoted_includes(FILE VAR) sets VAR to
# one list item LINE:PATH per line #include "PATH", in the file's order.
function(korvale_quoted_includes file var)
  # One list item per line. Semicolons, brackets and backslashes would split or join CMake list
  # items, so they are masked first; include lines never need them.
  file(READ ${file} text)
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(includes "")
  set(number 0)
  foreach(line IN LISTS text)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      list(APPEND includes "${number}:${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${var} "${includes}" PARENT_SCOPE)
endfunction()
