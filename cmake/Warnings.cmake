# Every target of ours compiles with the same warnings; Qt's and the system's headers are included as
# system headers, so the warnings speak only of our code. CI turns every warning into an error.
option(NUBRELA_WERROR "Treat warnings in the project's own code as errors" OFF)
# Qt's strict definitions, for our code only: a char array never turns into a QString or a QUrl
# unseen (the encoding is then always written down), string concatenation builds the result once,
# and Qt's lower-case keywords (emit, signals, slots, foreach) are not macros that a library's
# header could collide with.
function(nubrela_strict_qt target)
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER
                                                 QT_NO_KEYWORDS)
endfunction()
function(nubrela_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    nubrela_strict_qt(${target})
    # A unity build includes each source into a generated one, so GCC takes every source for a
    # header and warns when a coroutine frame holds a type of the source's own unnamed namespace.
    if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    if(NUBRELA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
