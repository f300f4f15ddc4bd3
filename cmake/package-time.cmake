# Read by cpack before it packs: the time CPack gives the package's files and members.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_LOQUARN_PACKAGE_TIME}")
endif()
