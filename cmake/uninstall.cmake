# Takes away what cmake --install put under a prefix, by the list it kept there: its files,
# then the folders it made, each once empty. Anything else under the prefix stays.
# Usage: cmake -D PREFIX=FOLDER -P cmake/uninstall.cmake   (make uninstall PREFIX=FOLDER)
cmake_minimum_required(VERSION 3.20)

# Says what is wrong on one line, unwrapped, and stops with a failure.
function(refuse text)
    message(NOTICE "uninstall: ${text}")
    message(FATAL_ERROR "nothing was removed")
endfunction()

if(NOT PREFIX)
    refuse("name the prefix installed into: make uninstall PREFIX=FOLDER")
endif()
cmake_path(NORMAL_PATH PREFIX OUTPUT_VARIABLE prefix)
set(manifest "${prefix}/share/loQuarn/install-manifest.txt")
if(NOT EXISTS "${manifest}")
    refuse("loQuarn is not installed under ${prefix}: there is no ${manifest}")
endif()

# The whole list is read before anything is removed.
file(STRINGS "${manifest}" lines)
set(files)
set(folders)
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^(file|folder) (.+)$")
        refuse("${manifest} holds an unknown line: ${line}")
    endif()
    set(kind "${CMAKE_MATCH_1}")
    set(path "${CMAKE_MATCH_2}")
    # Nothing outside the prefix, whatever the list says.
    if(IS_ABSOLUTE "${path}" OR path MATCHES "(^|/)\\.\\.(/|$)")
        refuse("${manifest} names a path outside the prefix: ${path}")
    endif()
    list(APPEND ${kind}s "${path}")
endforeach()

foreach(file IN LISTS files)
    if(EXISTS "${prefix}/${file}" OR IS_SYMLINK "${prefix}/${file}")
        message(STATUS "Removing: ${prefix}/${file}")
        file(REMOVE "${prefix}/${file}")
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
