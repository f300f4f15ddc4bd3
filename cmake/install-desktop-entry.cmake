# Runs while installing: writes the menu entry into the prefix, naming the installed
# program and the installed folder of Prime.ico.
function(installed_path variable folder)
    if(IS_ABSOLUTE "${folder}")
        set(${variable} "${folder}" PARENT_SCOPE)
    else()
        set(${variable} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
    endif()
endfunction()
installed_path(bindir "${LOQUARN_BINDIR}")
installed_path(datadir "${LOQUARN_DATADIR}")

# Under /usr the command is on every PATH, and Debian's menu entries name it alone.
# Elsewhere the entry names the program by its path, so that it starts whatever PATH the
# session has: one argument in double quotes, with the characters that are special inside
# them escaped, and then the key file's own escape of the backslash.
if(bindir STREQUAL "/usr/bin")
    set(LOQUARN_EXEC loQuarn)
else()
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" program "${bindir}/loQuarn")
    string(REPLACE "\\" "\\\\" program "${program}")
    string(REPLACE "%" "%%" program "${program}")
    set(LOQUARN_EXEC "\"${program}\"")
endif()
string(REPLACE "\\" "\\\\" LOQUARN_ICON_FOLDER "${datadir}/loQuarn")

# Written outside the build tree, then installed as every other file, with the same modes.
string(RANDOM LENGTH 12 name)
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
    set(staging "$ENV{TMPDIR}/loquarn-entry-${name}")
else()
    set(staging "/tmp/loquarn-entry-${name}")
endif()
file(READ "${LOQUARN_DESKTOP_TEMPLATE}" template)
string(CONFIGURE "${template}" contents @ONLY)
file(WRITE "${staging}/${LOQUARN_DESKTOP_ID}.desktop" "${contents}")
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE
     FILES "${staging}/${LOQUARN_DESKTOP_ID}.desktop")
file(REMOVE_RECURSE "${staging}")
