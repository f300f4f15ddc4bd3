# The layers point one way. Each layer is a target over one folder: its include/ subfolder
# holds what it offers the layers above (PUBLIC), the rest is its own (PRIVATE). The default
# build then holds every layer to the rule twice over:
#   - its files' includes: each must be the layer's own header or a public header of a
#     layer it links, found without climbing out of a folder with "..";
#   - its calls: its code, whole, is linked into a check executable with the layers below
#     it and nothing else, so a call upwards, also one declared by windows.h, is an
#     undefined reference there.
# Either failure says which rule it broke and what the layer may use.

# Linking a library whole ($<LINK_LIBRARY:WHOLE_ARCHIVE,...>) came with CMake 3.24.
if(CMAKE_VERSION VERSION_LESS 3.24)
    message(FATAL_ERROR "The layers' checks need CMake 3.24 or later")
endif()

set(LOQUARN_LAYER_RULE_DIR ${CMAKE_CURRENT_LIST_DIR}/layer-rule)
get_filename_component(LOQUARN_LAYER_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

# Runs includes.cmake over the files `list_file` names, as the target <name>-includes.
function(loquarn_check_includes name list_file files comment)
    set(stamp ${CMAKE_BINARY_DIR}/layer-rule/${name}.includes)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DSTAMP=${stamp}
                -DSOURCE_ROOT=${LOQUARN_LAYER_SOURCE_ROOT}
                -P ${LOQUARN_LAYER_RULE_DIR}/includes.cmake
        DEPENDS ${files} ${list_file} ${LOQUARN_LAYER_RULE_DIR}/includes.cmake
        COMMENT "${comment}"
        VERBATIM)
    add_custom_target(${name}-includes ALL DEPENDS ${stamp})
endfunction()

# The platform targets a target links, at any depth: the layers below it.
function(loquarn_layers_below target result)
    set(found)
    set(pending ${target})
    while(pending)
        list(POP_FRONT pending current)
        get_target_property(links ${current} LINK_LIBRARIES)
        get_target_property(interface_links ${current} INTERFACE_LINK_LIBRARIES)
        foreach(link IN LISTS links interface_links)
            if(link MATCHES "^platform" AND TARGET ${link} AND NOT link IN_LIST found)
                list(APPEND found ${link})
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
    list(JOIN found ", " joined)
    if(NOT joined)
        set(joined "none")
    endif()
    set(${result} "${joined}" PARENT_SCOPE)
endfunction()

# loquarn_layer(<target> FOLDER <folder>): gives <target> its folder's include/ as PUBLIC
# and the folder itself as PRIVATE, offers the private folder to tests through
# <target>-internals-for-tests, and adds the two checks.
function(loquarn_layer target)
    cmake_parse_arguments(PARSE_ARGV 1 layer "" "FOLDER" "")
    get_filename_component(folder ${layer_FOLDER} ABSOLUTE)
    get_target_property(type ${target} TYPE)
    if(EXISTS ${folder}/include)
        target_include_directories(${target} PUBLIC ${folder}/include)
    endif()
    if(type STREQUAL "INTERFACE_LIBRARY")
        set(private INTERFACE)
    else()
        set(private PRIVATE)
    endif()
    target_include_directories(${target} ${private} ${folder})

    # Tests look inside a layer through this target only, so that no layer can. A module is
    # loaded, never linked: its tests get its headers alone.
    add_library(${target}-internals-for-tests INTERFACE)
    target_include_directories(${target}-internals-for-tests INTERFACE ${folder})
    if(NOT type STREQUAL "MODULE_LIBRARY")
        target_link_libraries(${target}-internals-for-tests INTERFACE ${target})
    endif()

    loquarn_layers_below(${target} below)
    file(GLOB files CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.c ${folder}/*.h
         ${folder}/include/*.h)
    set(seen_directories INCLUDE_DIRECTORIES)
    if(type STREQUAL "INTERFACE_LIBRARY")
        set(seen_directories INTERFACE_INCLUDE_DIRECTORIES)
    endif()
    set(list_file ${CMAKE_BINARY_DIR}/layer-rule/${target}.cmake)
    file(GENERATE OUTPUT ${list_file} CONTENT
"set(layer \"${target}\")
set(below \"${below}\")
set(files \"${files}\")
set(directories \"$<TARGET_PROPERTY:${target},${seen_directories}>\")
")
    loquarn_check_includes(${target}-layer "${list_file}" "${files}"
                           "Checking the includes of ${target} against the layer rule")
    add_dependencies(${target} ${target}-layer-includes)

    if(type STREQUAL "INTERFACE_LIBRARY")
        return()
    endif()
    if(type STREQUAL "STATIC_LIBRARY")
        add_executable(${target}-layer-calls ${LOQUARN_LAYER_RULE_DIR}/main.c)
        target_link_libraries(${target}-layer-calls PRIVATE
                              "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
    else()
        # A module leaves out the code nothing calls, and its unresolved calls with it: its
        # objects are linked once more, whole.
        add_executable(${target}-layer-calls ${LOQUARN_LAYER_RULE_DIR}/main.c
                       $<TARGET_OBJECTS:${target}>)
        target_link_libraries(${target}-layer-calls PRIVATE
                              $<TARGET_PROPERTY:${target},LINK_LIBRARIES>)
    endif()
    set_target_properties(${target}-layer-calls PROPERTIES
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer-rule)
    string(REPLACE " " "" below_word "${below}")
    set_property(TARGET ${target}-layer-calls PROPERTY RULE_LAUNCH_LINK
                 "sh ${LOQUARN_LAYER_RULE_DIR}/link.sh ${target} ${below_word}")
endfunction()

# loquarn_no_climbing(<name> <folder>...): the code outside the layers (the program, the
# tools, the tests and benchmarks) names no header by climbing out of a folder either. Their
# folders are read whole, subfolders included.
function(loquarn_no_climbing name)
    set(files)
    foreach(folder ${ARGN})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.c ${folder}/*.h)
        list(APPEND files ${found})
    endforeach()
    set(list_file ${CMAKE_BINARY_DIR}/layer-rule/${name}.cmake)
    file(GENERATE OUTPUT ${list_file} CONTENT
"set(layer \"${name}\")
set(files \"${files}\")
set(climbing_only TRUE)
")
    loquarn_check_includes(${name} "${list_file}" "${files}"
                           "Checking that the includes of ${name} climb out of no folder")
endfunction()

# loquarn_check_outside_targets(<directory>...): no target of these directories (the tests,
# tools, benchmarks) names a folder of platform/ itself; it reaches a layer through the
# layer's target, and a test inside one through <layer>-internals-for-tests.
function(loquarn_check_outside_targets)
    foreach(directory IN LISTS ARGN)
        get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            set(named)
            foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
                get_target_property(folders ${target} ${property})
                if(folders)
                    list(APPEND named ${folders})
                endif()
            endforeach()
            foreach(folder IN LISTS named)
                string(FIND "${folder}" "${LOQUARN_LAYER_SOURCE_ROOT}/platform/" at)
                if(at EQUAL 0)
                    message(FATAL_ERROR "layer rule: ${target} names ${folder}; code outside "
                            "the layers reaches a layer through its target, and a test inside "
                            "one through <layer>-internals-for-tests")
                endif()
            endforeach()
        endforeach()
    endforeach()
endfunction()
