# Reads every quoted include of one layer's files and fails, naming the rule, on one that
# climbs out of its folder or that the layer cannot see: a private header of another layer,
# or a header of a layer above.
include(${LIST})
set(broken)
# Only the project's folders count: a system header of the same name (ncurses has a menu.h)
# does not make a layer's header visible.
list(FILTER directories INCLUDE REGEX "^${SOURCE_ROOT}/")

# The line of `file` on which `text` first stands, for the report.
function(line_of file text result)
    file(READ ${file} content)
    string(FIND "${content}" "${text}" at)
    string(SUBSTRING "${content}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks count)
    math(EXPR line "${count} + 1")
    set(${result} ${line} PARENT_SCOPE)
endfunction()

foreach(file IN LISTS files)
    get_filename_component(here ${file} DIRECTORY)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" name "${line}")
        file(RELATIVE_PATH shown ${SOURCE_ROOT} ${file})
        if(name MATCHES "(^|/)\\.\\.(/|$)")
            line_of(${file} "${line}" number)
            string(CONCAT problem "${shown}:${number}: \"${name}\" climbs out of its folder;"
                   " a layer names another layer's header only by its name in that layer's"
                   " include/")
            list(APPEND broken "${problem}")
            continue()
        endif()
        set(seen FALSE)
        foreach(directory ${here} ${directories})
            if(EXISTS ${directory}/${name})
                set(seen TRUE)
                break()
            endif()
        endforeach()
        if(seen OR climbing_only)
            continue()
        endif()
        # Not visible: broken when the header is one of the layer's neighbours', and left to
        # the compiler when it is nobody's (a generated or a system header).
        file(GLOB_RECURSE owners ${SOURCE_ROOT}/platform/${name})
        if(owners)
            list(GET owners 0 owner)
            file(RELATIVE_PATH owner ${SOURCE_ROOT} ${owner})
            line_of(${file} "${line}" number)
            string(CONCAT problem "${shown}:${number}: \"${name}\" is ${owner}, which"
                   " ${layer} cannot see: a layer includes its own headers and the public"
                   " headers (include/) of the layers below it (${below})")
            list(APPEND broken "${problem}")
        endif()
    endforeach()
endforeach()
if(broken)
    list(JOIN broken "\n  " report)
    message(FATAL_ERROR "layer rule broken:\n  ${report}")
endif()
file(WRITE ${STAMP} "")
