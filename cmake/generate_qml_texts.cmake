# Writes the views' translations class from the language files, one QString property per key, so
# that qmllint and the QML compiler know every text a view may read and reject a key that does not
# exist. Run as
#   cmake -DTEMPLATE=qml_texts.h.in -DOUTPUT=qml_texts.h -P generate_qml_texts.cmake it.json en.json ...
# Every language file must hold the same keys: a key one of them lacks stops the build, naming it.
cmake_minimum_required(VERSION 3.19) # string(JSON)

foreach(required TEMPLATE OUTPUT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "generate_qml_texts: -D${required}=... is missing")
    endif()
endforeach()

# The language files follow the script's own name on the command line.
set(language_files "")
set(first_file_arg -1)
math(EXPR last_arg "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last_arg})
    if(first_file_arg GREATER -1 AND i GREATER_EQUAL first_file_arg)
        list(APPEND language_files "${CMAKE_ARGV${i}}")
    elseif(CMAKE_ARGV${i} STREQUAL "-P")
        math(EXPR first_file_arg "${i} + 2")
    endif()
endforeach()
if(NOT language_files)
    message(FATAL_ERROR "generate_qml_texts: no language file given")
endif()

function(read_keys file out_var)
    file(READ "${file}" json)
    string(JSON count ERROR_VARIABLE error LENGTH "${json}")
    if(error)
        message(FATAL_ERROR "${file}: not a JSON object (${error})")
    endif()
    set(keys "")
    if(count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(i RANGE ${last})
            string(JSON key MEMBER "${json}" ${i})
            # A key becomes a property name in C++ and in QML.
            if(NOT key MATCHES "^[a-z][a-z0-9_]*$")
                message(FATAL_ERROR "${file}: the key \"${key}\" is not lower_snake_case")
            endif()
            list(APPEND keys "${key}")
        endforeach()
    endif()
    list(SORT keys)
    set(${out_var} "${keys}" PARENT_SCOPE)
endfunction()

list(GET language_files 0 first_file)
read_keys("${first_file}" keys)
set(all_keys "${keys}")
foreach(file IN LISTS language_files)
    read_keys("${file}" file_keys)
    list(APPEND all_keys ${file_keys})
endforeach()
list(REMOVE_DUPLICATES all_keys)
list(SORT all_keys)

set(mismatch "")
foreach(file IN LISTS language_files)
    read_keys("${file}" file_keys)
    set(missing "${all_keys}")
    list(REMOVE_ITEM missing ${file_keys})
    if(missing)
        list(JOIN missing ", " missing_text)
        string(APPEND mismatch "\n  ${file} lacks: ${missing_text}")
    endif()
endforeach()
if(mismatch)
    message(FATAL_ERROR "The language files must hold the same keys:${mismatch}")
endif()

# Every property shares the one change signal, so a language change redraws every text at once.
# The getters carry a prefix because a key may be a C++ keyword ("delete"); moc and QML take it as
# a property name.
set(TEXT_PROPERTIES "")
set(TEXT_GETTERS "")
foreach(key IN LISTS all_keys)
    string(APPEND TEXT_PROPERTIES "    Q_PROPERTY(QString ${key} READ text_${key} NOTIFY languageChanged)\n")
    string(APPEND TEXT_GETTERS "    QString text_${key}() const { return text(QStringLiteral(\"${key}\")); }\n")
endforeach()

# configure_file leaves an unchanged header alone, so nothing that includes it is rebuilt.
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
