# cmake --install: the program, its window icon, the menu entry, the theme icons and the
# AppStream data, laid out as desktops look for them under the prefix. Everything it copies
# is made by building the program, so the tree `make run` leaves installs as it is; and it
# writes nothing into the build tree, which may belong to another user.
install(TARGETS loQuarn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The display modules and the accessibility module, private to the program, which looks for them in
# ../libexec/loquarn.
install(TARGETS loquarn-accessibility loquarn-wayland loquarn-x11 LIBRARY DESTINATION libexec/loquarn)
install(FILES res/Prime.ico DESTINATION ${CMAKE_INSTALL_DATADIR}/loQuarn)
install(DIRECTORY ${PROJECT_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES res/${LOQUARN_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
add_dependencies(loQuarn theme-icons packaging-files)

# The command in lower case too, as the package is named, with its manual page.
set(links ${PROJECT_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${links}/bin ${links}/man1)
file(CREATE_LINK loQuarn ${links}/bin/loquarn SYMBOLIC)
file(CREATE_LINK loQuarn.1.gz ${links}/man1/loquarn.1.gz SYMBOLIC)
install(FILES ${links}/bin/loquarn DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${links}/man1/loquarn.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# cmake --install lists what it installed in the build tree, where another user cannot
# write, and where root would leave a file the builder cannot change. The list goes
# nowhere: the README names what is installed.
file(CREATE_LINK /dev/null ${PROJECT_BINARY_DIR}/install_manifest.txt SYMBOLIC)

# The menu entry starts the installed program in the folder holding Prime.ico, which the
# program loads from its working directory. Both places are known only when installing
# (cmake --install --prefix, or the package's /usr), so the entry is written then, straight
# into the prefix, from the template kept in the build tree.
configure_file(res/${LOQUARN_DESKTOP_ID}.desktop.in
               ${PROJECT_BINARY_DIR}/desktop-entry/${LOQUARN_DESKTOP_ID}.desktop.in COPYONLY)
install(CODE "
    set(LOQUARN_DESKTOP_ID \"${LOQUARN_DESKTOP_ID}\")
    set(LOQUARN_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(LOQUARN_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    set(LOQUARN_DESKTOP_TEMPLATE
        \"${PROJECT_BINARY_DIR}/desktop-entry/${LOQUARN_DESKTOP_ID}.desktop.in\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/install-desktop-entry.cmake\")
")
