# make package: a Debian package of what cmake --install puts under /usr, through CPack.
set(LOQUARN_RELEASE 1.01.02)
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
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://loquarn.example.org)
# The libraries come from dpkg-shlibdeps. The text is laid out on DejaVu Sans, which draws
# it; where it is missing, another scalable face draws it on the same widths.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core | fonts-freefont-ttf")
include(CPack)
