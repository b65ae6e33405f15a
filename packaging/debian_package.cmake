# The Debian package of both programs (cpack -G DEB): the files that `cmake --install` puts
# under /usr, the licence and notices as the package's copyright file, the changelog, and
# run-time dependencies read from the programs' linked libraries by dpkg-shlibdeps. cpack builds
# the build folder first and leaves the package in it.
#
# A native package (version 1.00, changelog.gz, no Debian revision): the project makes its
# package itself from its own tree, so there is no separate upstream release for a Debian
# revision to count changes against.

set(VQ_PACKAGE_NAME vq824t-bit-timing)
set(VQ_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${VQ_PACKAGE_NAME})

# The copyright file in Debian's machine-readable form, made from LICENSE and NOTICES so that
# their texts live in one place each. A field's continuation lines start with a space, and an
# empty line is written as " .".
function(vq_copyright_field_text file output_variable)
    file(READ ${file} text)
    string(REGEX REPLACE "\n+$" "" text "${text}")
    string(REPLACE "\n\n" "\n.\n" text "${text}")
    string(REPLACE "\n\n" "\n.\n" text "${text}")
    string(REPLACE "\n" "\n " text "${text}")
    set(${output_variable} " ${text}" PARENT_SCOPE)
endfunction()
vq_copyright_field_text(${PROJECT_SOURCE_DIR}/LICENSE VQ_LICENSE_TEXT)
vq_copyright_field_text(${PROJECT_SOURCE_DIR}/NOTICES VQ_NOTICES_TEXT)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NOTICES)

install(FILES ${CMAKE_BINARY_DIR}/copyright ${PROJECT_SOURCE_DIR}/NOTICES
        DESTINATION ${VQ_PACKAGE_DOCDIR})

# The changelog, its newest entry dated with the release date, compressed as Debian does it
# (-n: no name or time stamp, so that the same sources give the same package).
set(VQ_PACKAGE_MAINTAINER "The VQ824T Bit Timing developers <developers@vq824t.org>")
execute_process(COMMAND date --utc --rfc-email --date=${VQ_RELEASE_DATE}
    OUTPUT_VARIABLE VQ_RELEASE_DATE_RFC_EMAIL OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND gzip -9n --force --keep changelog
    DEPENDS ${CMAKE_BINARY_DIR}/changelog
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    VERBATIM)
add_custom_target(vq_package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${VQ_PACKAGE_DOCDIR})

# Completion of vq824t-btr's options and their values in bash, where bash-completion loads it
# on first use.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vq824t-btr.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME vq824t-btr)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VQ_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${VQ_VERSION_TEXT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bit timing register values of the VQ824T CAN module")
# Lines of at most 79 characters: Debian's tools show them indented by one space.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "A calculator for the bit timing register BTR of the on-chip CAN module of the"
    "VQ824T microcontroller: for a CPU frequency and a wanted baud rate it lists"
    "every register value that realises the baud rate, with its real baud rate,"
    "sample point, quanta per bit, segment lengths and time quantum."
    ""
    "vq824t-bit-timing is the window, and vq824t-btr runs the same search on the"
    "command line, for scripts.")
set(CPACK_PACKAGE_CONTACT ${VQ_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip_programs.cmake)
set(CPACK_VQ_PROGRAM_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR})
set(CPACK_VQ_STRIP ${CMAKE_STRIP})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows' face, which dpkg-shlibdeps cannot see, nor libcups, which printing loads only at
# the first print, nor Qt's Wayland platform, which Qt loads under a Wayland compositor.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, libcups2, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# cpack installs from the build folder, so it builds it first: a folder that scripts/run.sh made
# holds only the window program until then.
set(CPACK_INSTALL_COMMANDS "\"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\"")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
# The values above reach cpack as they are written here, quotes and line ends included.
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
