# The download for Windows users, built beside loQuarn.exe: a zip holding the executable,
# Prime.ico beside it, which the program loads from the folder it starts in, and a short
# text on how to start it. The same sources give the same bytes (make-windows-download.cmake).
find_program(ZIP_PROGRAM zip)
if(NOT ZIP_PROGRAM)
    message(STATUS "zip not found: no download zip beside loQuarn.exe (scripts/install-deps windows)")
    return()
endif()
set(download ${PROJECT_BINARY_DIR}/loQuarn-${LOQUARN_RELEASE}-windows-x64.zip)
set(script ${PROJECT_SOURCE_DIR}/cmake/make-windows-download.cmake)
add_custom_command(
    OUTPUT ${download}
    COMMAND ${CMAKE_COMMAND} -D EXECUTABLE=$<TARGET_FILE:loQuarn>
            -D ICON=${PROJECT_SOURCE_DIR}/res/Prime.ico
            -D TEXT=${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
            -D CHANGELOG=${PROJECT_SOURCE_DIR}/debian/changelog
            -D RELEASE=${LOQUARN_RELEASE} -D ZIP=${ZIP_PROGRAM} -D OUTPUT=${download}
            -P ${script}
    DEPENDS loQuarn ${PROJECT_SOURCE_DIR}/res/Prime.ico
            ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
            ${PROJECT_SOURCE_DIR}/debian/changelog ${script}
    COMMENT "The download zip"
    VERBATIM)
add_custom_target(windows-download ALL DEPENDS ${download})
