# Every target of ours compiles with the same warnings; Qt's and the system's headers are included as
# system headers, so the warnings speak only of our code. CI turns every warning into an error.
option(NUBRELA_WERROR "Treat warnings in the project's own code as errors" OFF)
function(nubrela_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(NUBRELA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
