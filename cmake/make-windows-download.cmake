# Packs the Windows download: cmake -D EXECUTABLE=... -D ICON=... -D TEXT=... -D CHANGELOG=...
# -D RELEASE=... -D ZIP=... -D OUTPUT=... -P make-windows-download.cmake
# The same inputs give the same bytes, whoever packs them, where and when: the members come
# in a fixed order with fixed modes, and all carry one time, SOURCE_DATE_EPOCH when it is set,
# else the date of the changelog's last entry; zip stores no owner, no access or change time.
cmake_minimum_required(VERSION 3.20)

if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
    # The trailer line of the newest entry: " -- NAME <ADDRESS>  DATE".
    file(STRINGS "${CHANGELOG}" trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
    string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")
    execute_process(COMMAND date -u -d "${date}" +%s OUTPUT_VARIABLE epoch
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR date STREQUAL "")
        message(FATAL_ERROR "cannot read the date of the last entry of ${CHANGELOG}")
    endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${epoch}")
endif()

set(staging "${OUTPUT}.files")
file(REMOVE_RECURSE "${staging}")
file(MAKE_DIRECTORY "${staging}")
file(COPY_FILE "${EXECUTABLE}" "${staging}/loQuarn.exe")
file(COPY_FILE "${ICON}" "${staging}/Prime.ico")
# Notepad before Windows 10 shows one long line for a text without carriage returns.
file(READ "${TEXT}" text)
string(REPLACE "@LOQUARN_RELEASE@" "${RELEASE}" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${staging}/README.txt" "${text}")

set(members loQuarn.exe Prime.ico README.txt)
file(CHMOD "${staging}/loQuarn.exe" FILE_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD "${staging}/Prime.ico" "${staging}/README.txt" FILE_PERMISSIONS
     OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND touch -d "@${epoch}" ${members} WORKING_DIRECTORY "${staging}"
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cannot date the download's files")
endif()

# zip adds to an archive that is there, so it writes a new one. Its times are in the
# local zone: UTC here.
file(REMOVE "${OUTPUT}.new")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC "${ZIP}" -X -D -q -9 "${OUTPUT}.new" ${members}
                WORKING_DIRECTORY "${staging}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "zip failed")
endif()
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE_RECURSE "${staging}")
