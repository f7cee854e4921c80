# The layers by the compiler: a target sees the headers of the targets it links and its own, nothing
# else. The code names a header from the top of the repository ("app/service/unit_exchange.h"), so
# each target publishes a folder of its own, build/include/<target>, holding one forwarding header
# for each header its sources list, at the same path from the top. A layer that a target does not
# link has no folder on its include path, and its headers cannot be found.
#
# Forwarding headers rather than links to the source folders: a compiler message, clang-tidy and a
# debugger name the real file, a folder holds only what the target lists (a header left out of the
# list is not found), and a folder inside a layer (platform/testing) is published by its own target
# only.
#   nubrela_publish_headers(TARGET [PRIVATE])   PUBLIC by default; run before or after target_sources,
#                                               the headers are written once every folder is read.
function(nubrela_publish_headers target)
    set(scope PUBLIC)
    if(ARGN STREQUAL "PRIVATE")
        set(scope PRIVATE)
    endif()
    set(folder ${CMAKE_BINARY_DIR}/include/${target})
    target_include_directories(${target} ${scope} ${folder})
    # A deferred call reads its arguments when it runs: pass them as text.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
                                             CALL nubrela_write_forwarding_headers [[${target}]] [[${folder}]])")
endfunction()

function(nubrela_write_forwarding_headers target folder)
    get_target_property(sources ${target} SOURCES)
    get_target_property(base ${target} SOURCE_DIR)
    set(written "")
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.(h|hpp)$" OR source MATCHES "\\$<")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${base} NORMALIZE)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${source} NORMALIZE inside)
        if(NOT inside OR source MATCHES "^${CMAKE_BINARY_DIR}/")
            continue() # generated headers come with their own include folder
        endif()
        cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
        set(header_path ${source})
        file(CONFIGURE OUTPUT ${folder}/${relative}
             CONTENT "// Written by cmake/PublishedHeaders.cmake for ${target}.\n#include \"@header_path@\"\n" @ONLY)
        list(APPEND written ${folder}/${relative})
    endforeach()
    # A header taken out of the list stops being found on the next configuration.
    file(GLOB_RECURSE present ${folder}/*)
    foreach(stale IN LISTS present)
        if(NOT stale IN_LIST written)
            file(REMOVE ${stale})
        endif()
    endforeach()
endfunction()
