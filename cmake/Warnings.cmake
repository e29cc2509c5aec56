# Warnings for the project's own code (not for third-party headers).
function(tonmera_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wcast-align
    -Wunused -Wnull-dereference -Wformat=2)
endfunction()
