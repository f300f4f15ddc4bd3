# cmake --install: the program, its window icon, the menu entry, the theme icons, the
# AppStream data, the manual page and the package's documents, laid out as desktops look for
# them under the prefix. Everything it copies is made by building the program, so the tree
# `make run` leaves installs as it is; and it writes nothing into the build tree, which may
# belong to another user.

# Every folder the rules below install into: installing notes which of them (and of the
# folders above them) it had to make, so that uninstalling takes away those again, once empty.
set(icon_folders)
foreach(side IN LISTS LOQUARN_THEME_ICON_SIDES)
    list(APPEND icon_folders ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps)
endforeach()
set(program_folder ${CMAKE_INSTALL_DATADIR}/loQuarn)
set(doc_folder ${CMAKE_INSTALL_DATADIR}/doc/loquarn)
set(man_folder ${CMAKE_INSTALL_MANDIR}/man1)
set(install_folders ${CMAKE_INSTALL_BINDIR} libexec/loquarn ${program_folder}
                    ${CMAKE_INSTALL_DATADIR}/applications ${CMAKE_INSTALL_DATADIR}/metainfo
                    ${man_folder} ${doc_folder} ${icon_folders})
install(CODE "
    set(LOQUARN_INSTALL_FOLDERS \"${install_folders}\")
    set(LOQUARN_MANIFEST \"${program_folder}/install-manifest.txt\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/install-manifest.cmake\")
    loquarn_manifest_begin()
")

install(TARGETS loQuarn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The display modules and the accessibility module, private to the program, which looks for
# them in ../libexec/loquarn.
install(TARGETS loquarn-accessibility loquarn-wayland loquarn-x11 LIBRARY DESTINATION libexec/loquarn)
install(FILES res/Prime.ico DESTINATION ${program_folder})
foreach(side IN LISTS LOQUARN_THEME_ICON_SIDES)
    install(FILES ${PROJECT_BINARY_DIR}/icons/hicolor/${side}x${side}/apps/${LOQUARN_DESKTOP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps)
endforeach()
install(FILES res/${LOQUARN_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page and the changelog compressed without a time stamp, as Debian wants them,
# so that the same sources give the same files.
set(compressed)
foreach(source packaging/loQuarn.1 debian/changelog)
    get_filename_component(name ${source} NAME)
    set(output ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
        COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${output}
        DEPENDS ${PROJECT_SOURCE_DIR}/${source}
        VERBATIM)
    list(APPEND compressed ${output})
endforeach()
add_custom_target(packaging-files ALL DEPENDS ${compressed})
install(FILES ${PROJECT_BINARY_DIR}/packaging/loQuarn.1.gz DESTINATION ${man_folder})
install(FILES debian/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${doc_folder})
add_dependencies(loQuarn theme-icons packaging-files)

# The command in lower case too, as the package is named, with its manual page.
set(links ${PROJECT_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${links}/bin ${links}/man1)
file(CREATE_LINK loQuarn ${links}/bin/loquarn SYMBOLIC)
file(CREATE_LINK loQuarn.1.gz ${links}/man1/loquarn.1.gz SYMBOLIC)
install(FILES ${links}/bin/loquarn DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${links}/man1/loquarn.1.gz DESTINATION ${man_folder})

# cmake --install lists what it installed in the build tree, where another user cannot
# write, and where root would leave a file the builder cannot change. That list goes
# nowhere: the install's own list is kept under the prefix (install-manifest.cmake).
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

# Last: the list of what was installed, for uninstalling.
install(CODE "loquarn_manifest_end()")
