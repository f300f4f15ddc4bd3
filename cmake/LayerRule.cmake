# The layers point one way. Each layer is a target over one folder: its include/ subfolder
# holds what it offers the layers above (PUBLIC), the rest is its own (PRIVATE). The default
# build then holds every layer to the rule twice over:
#   - its files' includes: each must be the layer's own header or a public header of a
#     layer it links, found without climbing out of a folder with "..";
#   - its calls: its code, whole, is linked into a check executable with the layers below
#     it and nothing else, so a call upwards, also one declared by windows.h, is an
#     undefined reference there.
# Either failure says which rule it broke and what the layer may use.

set(LOQUARN_LAYER_RULE_DIR ${CMAKE_CURRENT_LIST_DIR}/layer-rule)
get_filename_component(LOQUARN_LAYER_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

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

# loquarn_layer(<target> FOLDER <folder> [HEADERS_ONLY] [NO_LINK_CHECK] [SCAN <folder>...])
# Gives <target> its folder's include/ as PUBLIC and the folder itself as PRIVATE, offers
# the private folder to tests through <target>-internals-for-tests, and adds the two
# checks. SCAN names further folders whose files the include check reads as this layer's.
function(loquarn_layer target)
    cmake_parse_arguments(PARSE_ARGV 1 layer "NO_LINK_CHECK" "FOLDER" "SCAN")
    get_filename_component(folder ${layer_FOLDER} ABSOLUTE)
    if(EXISTS ${folder}/include)
        target_include_directories(${target} PUBLIC ${folder}/include)
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        set(private INTERFACE)
    else()
        set(private PRIVATE)
    endif()
    target_include_directories(${target} ${private} ${folder})

    # Tests look inside a layer through this target only, so that no layer can.
    add_library(${target}-internals-for-tests INTERFACE)
    target_include_directories(${target}-internals-for-tests INTERFACE ${folder})
    target_link_libraries(${target}-internals-for-tests INTERFACE ${target})

    loquarn_layers_below(${target} below)
    set(files)
    foreach(scanned ${folder} ${layer_SCAN})
        get_filename_component(scanned ${scanned} ABSOLUTE)
        file(GLOB own CONFIGURE_DEPENDS ${scanned}/*.cpp ${scanned}/*.c ${scanned}/*.h
             ${scanned}/include/*.h)
        list(APPEND files ${own})
    endforeach()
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
    set(stamp ${CMAKE_BINARY_DIR}/layer-rule/${target}.includes)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DSTAMP=${stamp}
                -DSOURCE_ROOT=${LOQUARN_LAYER_SOURCE_ROOT}
                -P ${LOQUARN_LAYER_RULE_DIR}/includes.cmake
        DEPENDS ${files} ${list_file} ${LOQUARN_LAYER_RULE_DIR}/includes.cmake
        COMMENT "Checking the includes of ${target} against the layer rule"
        VERBATIM)
    add_custom_target(${target}-layer-includes DEPENDS ${stamp})
    add_dependencies(${target} ${target}-layer-includes)

    if(layer_NO_LINK_CHECK OR type STREQUAL "INTERFACE_LIBRARY")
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
    set(linked ${target}-layer-calls)
    string(REPLACE " " "" below_word "${below}")
    set_property(TARGET ${linked} PROPERTY RULE_LAUNCH_LINK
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
    set(stamp ${CMAKE_BINARY_DIR}/layer-rule/${name}.includes)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DSTAMP=${stamp}
                -DSOURCE_ROOT=${LOQUARN_LAYER_SOURCE_ROOT}
                -P ${LOQUARN_LAYER_RULE_DIR}/includes.cmake
        DEPENDS ${files} ${list_file} ${LOQUARN_LAYER_RULE_DIR}/includes.cmake
        COMMENT "Checking that the includes of ${name} climb out of no folder"
        VERBATIM)
    add_custom_target(${name}-no-climbing ALL DEPENDS ${stamp})
endfunction()
