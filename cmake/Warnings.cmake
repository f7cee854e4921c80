# Every target of ours compiles with the same warnings; Qt's and the system's headers are included as
# system headers, so the warnings speak only of our code.
function(nubrela_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()
