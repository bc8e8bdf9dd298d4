# Helpers shared by the program, the tools, the tests and the benchmarks.

# Links a program against the system's code and one platform backend (korvale_platform_sdl or
# korvale_platform_scripted). The order matters for static libraries: the shell calls the scene,
# both call the portable core, and all of them call the backend.
function(korvale_link_program target backend)
  target_link_libraries(${target} PRIVATE korvale_shell korvale_system korvale_core ${backend})
endfunction()
