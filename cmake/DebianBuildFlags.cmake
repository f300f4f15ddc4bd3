# A Release build takes Debian's hardening flags from dpkg-buildflags, as Debian's own
# packages do: the stack protector, fortified functions, format checks, RELRO and binding
# at load (bind-now). The optimisation and the debug information stay the build type's; the
# prefix maps, which name the folder CMake runs in, are left out. Debian's compiler makes
# position-independent executables (PIE) by itself, so dpkg-buildflags adds nothing for it.

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
    message(STATUS "dpkg-buildflags not found: a Release build goes without Debian's hardening flags")
    return()
endif()

function(debian_build_flags variable flag)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${DPKG_BUILDFLAGS} --get ${flag}
        OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "dpkg-buildflags --get ${flag} failed")
    endif()
    separate_arguments(value UNIX_COMMAND "${value}")
    list(FILTER value EXCLUDE REGEX "^-O|^-g|^-f(file|debug|macro)-prefix-map=")
    set(${variable} ${value} PARENT_SCOPE)
endfunction()

debian_build_flags(cppflags CPPFLAGS)
debian_build_flags(cflags CFLAGS)
debian_build_flags(cxxflags CXXFLAGS)
debian_build_flags(ldflags LDFLAGS)
set(release $<CONFIG:Release>)
add_compile_options(
    "$<${release}:${cppflags}>"
    "$<$<AND:${release},$<COMPILE_LANGUAGE:C>>:${cflags}>"
    "$<$<AND:${release},$<COMPILE_LANGUAGE:CXX>>:${cxxflags}>")
add_link_options("$<${release}:${ldflags}>")
