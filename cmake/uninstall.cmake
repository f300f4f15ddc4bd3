# Takes away what cmake --install put under a prefix, by the list it kept there: its files,
# then the folders it made, each once empty. Anything else under the prefix stays.
# Usage: cmake -D PREFIX=FOLDER -P cmake/uninstall.cmake   (make uninstall PREFIX=FOLDER)
cmake_minimum_required(VERSION 3.20)

if(NOT PREFIX)
    message(FATAL_ERROR "uninstall: name the prefix installed into: -D PREFIX=FOLDER")
endif()
cmake_path(NORMAL_PATH PREFIX OUTPUT_VARIABLE prefix)
set(manifest "${prefix}/share/loQuarn/install-manifest.txt")
if(NOT EXISTS "${manifest}")
    message(FATAL_ERROR "uninstall: loQuarn is not installed under ${prefix} (no ${manifest})")
endif()

file(STRINGS "${manifest}" lines)
set(folders)
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^(file|folder) (.+)$")
        message(FATAL_ERROR "uninstall: ${manifest} holds an unknown line: ${line}")
    endif()
    set(kind "${CMAKE_MATCH_1}")
    set(path "${CMAKE_MATCH_2}")
    # Nothing outside the prefix, whatever the list says.
    if(IS_ABSOLUTE "${path}" OR path MATCHES "(^|/)\\.\\.(/|$)")
        message(FATAL_ERROR "uninstall: ${manifest} names a path outside the prefix: ${path}")
    endif()
    if(kind STREQUAL "folder")
        list(APPEND folders "${path}")
    elseif(EXISTS "${prefix}/${path}" OR IS_SYMLINK "${prefix}/${path}")
        message(STATUS "Removing: ${prefix}/${path}")
        file(REMOVE "${prefix}/${path}")
    endif()
endforeach()
message(STATUS "Removing: ${manifest}")
file(REMOVE "${manifest}")

# The deepest folders first, so that a folder's own made folders are gone before it.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
    if(IS_DIRECTORY "${prefix}/${folder}" AND NOT IS_SYMLINK "${prefix}/${folder}")
        # rmdir takes a folder away only when it is empty.
        execute_process(COMMAND rmdir "${prefix}/${folder}" RESULT_VARIABLE kept
                        OUTPUT_QUIET ERROR_QUIET)
        if(NOT kept)
            message(STATUS "Removing: ${prefix}/${folder}/")
        endif()
    endif()
endforeach()
