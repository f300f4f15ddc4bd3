# How the targets under tests/ compile. Most of their time goes to GoogleTest: parsing its
# headers again in every source, and generating code for its macros.
#
# loquarn_tune_test_targets(DIRECTORY...) applies, once every test directory is added:
# - One precompiled <gtest/gtest.h> for every target that links GoogleTest, made once by the
#   first of them and reused by the others, which all compile with the same options.
# - The tests' own code with line tables only (-g1) where the build type asks for debug
#   information: a failure's backtrace still names files and lines, and the full debug
#   information of GoogleTest's macros took a third of the tests' compile time.
# - In the sanitizer tree, the tests' own code at -Og: it is still fully instrumented, and
#   the code it drives keeps the tree's -O1, but its code takes half the time to generate.
function(loquarn_tune_test_targets)
    set(donor)
    foreach(directory IN LISTS ARGN)
        get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
                continue()
            endif()
            target_compile_options(${target} PRIVATE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
            if(LOQUARN_SANITIZE)
                target_compile_options(${target} PRIVATE -Og)
            endif()
            get_target_property(libraries ${target} LINK_LIBRARIES)
            if(NOT libraries MATCHES "GTest::")
                continue()
            endif()
            if(donor)
                target_precompile_headers(${target} REUSE_FROM ${donor})
            else()
                target_precompile_headers(${target} PRIVATE
                                          "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h$<ANGLE-R>>")
                set(donor ${target})
            endif()
        endforeach()
    endforeach()
endfunction()
