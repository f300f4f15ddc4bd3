# Runs while installing: writes the menu entry with the installed folder of Prime.ico.
if(IS_ABSOLUTE "${LOQUARN_DATADIR}")
    set(datadir "${LOQUARN_DATADIR}")
else()
    set(datadir "${CMAKE_INSTALL_PREFIX}/${LOQUARN_DATADIR}")
endif()
set(LOQUARN_ICON_FOLDER "${datadir}/loQuarn")
# Installs into different places from the same tree may run at once; each writes its own.
string(MD5 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(entry "${LOQUARN_DESKTOP_STAGING}/${destination}/${LOQUARN_DESKTOP_ID}.desktop")
configure_file("${LOQUARN_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${entry}")
