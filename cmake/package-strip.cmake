# Run by cpack once the files are staged and stripped: drops the compiler's version notes
# (.comment) from the ELF files as Debian's dh_strip does, since nothing reads them.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(COMMAND objcopy --remove-section=.comment "${file}"
                        RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "objcopy failed on ${file}")
        endif()
    endif()
endforeach()
