# cmake --install: the program, its window icon, the menu entry, the theme icons and the
# AppStream data, laid out as desktops look for them under the prefix.
install(TARGETS loQuarn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The display modules and the accessibility module, private to the program, which looks for them in
# ../libexec/loquarn.
install(TARGETS loquarn-accessibility loquarn-wayland loquarn-x11 LIBRARY DESTINATION libexec/loquarn)
install(FILES res/Prime.ico DESTINATION ${CMAKE_INSTALL_DATADIR}/loQuarn)
install(DIRECTORY ${PROJECT_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES res/${LOQUARN_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The program loads Prime.ico from its working directory, so the menu entry starts it in
# the folder holding it. That folder is known only when installing (cmake --install
# --prefix, or the package's /usr), so the entry is written then.
install(CODE "
    set(LOQUARN_DESKTOP_ID \"${LOQUARN_DESKTOP_ID}\")
    set(LOQUARN_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    set(LOQUARN_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/res/${LOQUARN_DESKTOP_ID}.desktop.in\")
    set(LOQUARN_DESKTOP_STAGING \"${PROJECT_BINARY_DIR}/desktop-entry\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/install-desktop-entry.cmake\")
")
