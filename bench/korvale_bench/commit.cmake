# Writes the source tree's commit into a header for korvale-bench, at every build, touching the
# header only when the commit changed. Called with -DSOURCE=<tree> -DOUT=<header>.
#
# A checkout asks git. A tree exported with git archive (the source package) has no repository, and
# may lie inside someone else's checkout, whose commit is not its own; git archive wrote the
# commit into cmake/source-commit.txt instead (export-subst in .gitattributes).
set(commit unknown)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                  WORKING_DIRECTORY ${SOURCE} OUTPUT_VARIABLE top
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed AND top)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE}" source)
  endif()
  if(NOT failed AND top STREQUAL source)
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --always --dirty --abbrev=12
                    WORKING_DIRECTORY ${SOURCE} OUTPUT_VARIABLE described
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND described)
      set(commit ${described})
    endif()
  endif()
endif()
if(commit STREQUAL "unknown" AND EXISTS ${SOURCE}/cmake/source-commit.txt)
  file(STRINGS ${SOURCE}/cmake/source-commit.txt exported LIMIT_COUNT 1 REGEX "^[0-9a-f]+$")
  if(exported)
    string(SUBSTRING "${exported}" 0 12 commit)
  endif()
endif()
file(WRITE ${OUT}.new "#define KORVALE_COMMIT \"${commit}\"\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
