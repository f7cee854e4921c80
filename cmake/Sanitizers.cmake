if(NUBRELA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(NUBRELA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "NUBRELA_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++-14)")
    endif()
    # clang 14's function-type check cannot assemble coroutine frames ("Cannot represent a
    # difference across sections"); every other undefined-behaviour check stays on.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
