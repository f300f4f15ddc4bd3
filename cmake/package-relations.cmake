# Run by cpack once the files are staged: the package's Depends and Recommends from
# dpkg-shlibdeps, each ELF file in the field its libraries belong to.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(needed)
set(recommended)
foreach(file IN LISTS staged)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    set(field needed)
    foreach(optional IN LISTS CPACK_LOQUARN_RECOMMENDED)
        if(file MATCHES "/${optional}$")
            set(field recommended)
        endif()
    endforeach()
    list(APPEND ${field} "-e${file}")
endforeach()
if(NOT needed)
    message(FATAL_ERROR "no program among the staged files")
endif()

# dpkg-shlibdeps wants a source package's control file where it runs.
set(work "${CPACK_TOPLEVEL_DIRECTORY}/relations")
file(MAKE_DIRECTORY "${work}/debian")
file(WRITE "${work}/debian/control" "Source: ${CPACK_PACKAGE_NAME}\n\nPackage: ${CPACK_PACKAGE_NAME}\nArchitecture: any\n")
execute_process(
    COMMAND dpkg-shlibdeps -O ${needed} -dRecommends ${recommended}
    WORKING_DIRECTORY "${work}"
    OUTPUT_VARIABLE substitutions
    ERROR_VARIABLE warnings
    RESULT_VARIABLE failed)
# It warns that the files lie outside a debian/PACKAGE folder, which is no matter here.
if(failed)
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${warnings}")
endif()
string(REGEX MATCH "shlibs:Depends=([^\n]*)" ignored "${substitutions}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_LOQUARN_DEPENDS}")
string(REGEX MATCH "shlibs:Recommends=([^\n]*)" ignored "${substitutions}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CMAKE_MATCH_1}")
