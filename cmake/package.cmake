# make package: a Debian package of what cmake --install puts under /usr, through CPack.
set(package_doc ${CMAKE_INSTALL_DATADIR}/doc/loquarn)

# Debian wants the changelog and the manual page compressed, without a time stamp, so
# that the package is reproducible.
set(compressed)
foreach(source debian/changelog loQuarn.1)
    get_filename_component(name ${source} NAME)
    set(output ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
        COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/${source} > ${output}
        DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${source}
        VERBATIM)
    list(APPEND compressed ${output})
endforeach()
add_custom_target(packaging-files ALL DEPENDS ${compressed})
install(FILES packaging/debian/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${package_doc})
install(FILES ${PROJECT_BINARY_DIR}/packaging/loQuarn.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME loquarn)
set(CPACK_PACKAGE_VERSION ${LOQUARN_RELEASE})
set(CPACK_PACKAGE_VENDOR "The loQuarn Project")
set(CPACK_PACKAGE_CONTACT "The loQuarn Project <support@loquarn.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shows the highest prime at or below a number")
set(CPACK_PACKAGE_DESCRIPTION "loQuarn is a small desktop program that answers one question:\n\
type a number of up to nine characters, press Submit, and it shows the\n\
highest prime less than or equal to it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The folders' modes are the package's, not those the umask of whoever packs it gives.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://loquarn.example.org)
# The libraries come from dpkg-shlibdeps, run on the packed files by package-relations.cmake:
# the program's and the Wayland module's are needed, the accessibility module's (ATK, its
# bridge, GLib) recommended, since without them the program starts as well, only without a
# screen reader. The text is laid out on DejaVu Sans, which draws it; where it is missing,
# another scalable face draws it on the same widths.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# The X11 module loads libXext, libXrandr and libXcursor when it first needs them
# (x11_libraries.cpp), so dpkg-shlibdeps does not see them: they are named here.
set(CPACK_LOQUARN_DEPENDS
    "fonts-dejavu-core | fonts-freefont-ttf, libxext6, libxrandr2, libxcursor1")
set(CPACK_LOQUARN_RECOMMENDED libexec/loquarn/loquarn-accessibility.so)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package-strip.cmake
                            ${PROJECT_SOURCE_DIR}/cmake/package-relations.cmake)

# The time of every file in the package and of the package itself: the date of the
# changelog's last entry, so that the same sources give the same bytes whenever they are
# packed. A SOURCE_DATE_EPOCH set by whoever packs them comes first.
execute_process(
    COMMAND dpkg-parsechangelog -l ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
            -S Timestamp
    OUTPUT_VARIABLE CPACK_LOQUARN_PACKAGE_TIME OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed)
if(failed OR NOT CPACK_LOQUARN_PACKAGE_TIME MATCHES "^[0-9]+$")
    message(FATAL_ERROR "cannot read the date of packaging/debian/changelog")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package-time.cmake)
include(CPack)
