# The Debian packages (cpack -G DEB), two from the one tree as Debian splits such pairs: the
# command line (install component "cli", package vq824t-btr) for scripts and machines without a
# display, and the window program (component "window", package vq824t-bit-timing), which
# recommends it. Each holds the files that `cmake --install` puts under /usr for its component,
# the licence and notices as its copyright file and the changelog, and run-time dependencies
# read from its program's linked libraries by dpkg-shlibdeps. cpack builds the build folder first
# and leaves the packages in it.
#
# Native packages (a version such as 1.01, changelog.gz, no Debian revision): the project makes
# its packages itself from its own tree, so there is no separate upstream release for a Debian
# revision to count changes against.

set(VQ_CLI_PACKAGE vq824t-btr)
set(VQ_WINDOW_PACKAGE vq824t-bit-timing)
# The source package, named in the changelog and in both binary packages' Source field, keeps the
# name of the one package that held both programs before the split.
set(VQ_SOURCE_PACKAGE ${VQ_WINDOW_PACKAGE})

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
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NOTICES)

# The changelog of the source package, which every binary package ships: its newest entry dated
# with the release date, compressed as Debian does it (-n: no name or time stamp, so that the
# same sources give the same packages).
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

# Each package's own documentation folder, as Debian wants it in every binary package: the
# copyright file (naming the folder's NOTICES), NOTICES and the changelog.
function(vq_package_documents component package)
    set(folder ${CMAKE_INSTALL_DATADIR}/doc/${package})
    set(copyright ${CMAKE_BINARY_DIR}/${package}/copyright)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/copyright.in ${copyright} @ONLY)
    install(FILES ${copyright} ${PROJECT_SOURCE_DIR}/NOTICES ${CMAKE_BINARY_DIR}/changelog.gz
            DESTINATION ${folder} COMPONENT ${component})
endfunction()
vq_package_documents(cli ${VQ_CLI_PACKAGE})
vq_package_documents(window ${VQ_WINDOW_PACKAGE})

# Completion of vq824t-btr's options and their values in bash, where bash-completion loads it
# on first use.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vq824t-btr.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME vq824t-btr
        COMPONENT cli)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME ${VQ_SOURCE_PACKAGE})
set(CPACK_PACKAGE_VERSION ${VQ_VERSION_TEXT})
set(CPACK_PACKAGE_CONTACT ${VQ_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip_programs.cmake)
set(CPACK_VQ_PROGRAM_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR})
set(CPACK_VQ_STRIP ${CMAKE_STRIP})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE ${VQ_SOURCE_PACKAGE})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

# Each package's summary is the first line of its description; lines of at most 79 characters,
# as Debian's tools show them indented by one space.
set(VQ_PACKAGE_DESCRIPTION_START
    "A calculator for the bit timing register BTR of the on-chip CAN module of the"
    "VQ824T microcontroller: for a CPU frequency and a wanted baud rate it lists"
    "every register value that realises the baud rate, with its real baud rate,"
    "sample point, quanta per bit, segment lengths and time quantum.")

# The command line depends on nothing but the libraries it links, which dpkg-shlibdeps reads.
# Before the split vq824t-bit-timing held /usr/bin/vq824t-btr: Replaces lets this package take
# the file over from an older vq824t-bit-timing, and Breaks has that one upgraded with it.
set(CPACK_DEBIAN_CLI_PACKAGE_NAME ${VQ_CLI_PACKAGE})
string(JOIN "\n" CPACK_DEBIAN_CLI_DESCRIPTION
    "bit timing register values of the VQ824T CAN module, command line"
    ${VQ_PACKAGE_DESCRIPTION_START}
    ""
    "vq824t-btr prints them as text, CSV, JSON, a table or C #defines, decodes a"
    "register value and checks a whole bus, for scripts and for machines without a"
    "display. The window program is in the package vq824t-bit-timing.")
set(CPACK_DEBIAN_CLI_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_CLI_PACKAGE_BREAKS "${VQ_WINDOW_PACKAGE} (<< ${VQ_VERSION_TEXT})")
set(CPACK_DEBIAN_CLI_PACKAGE_REPLACES "${VQ_WINDOW_PACKAGE} (<< ${VQ_VERSION_TEXT})")

# The window program: its linked libraries, plus the windows' face, which dpkg-shlibdeps cannot
# see, libcups, which printing loads only at the first print, and Qt's Wayland platform, which Qt
# loads under a Wayland compositor.
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME ${VQ_WINDOW_PACKAGE})
string(JOIN "\n" CPACK_DEBIAN_WINDOW_DESCRIPTION
    "bit timing register values of the VQ824T CAN module, window program"
    ${VQ_PACKAGE_DESCRIPTION_START}
    ""
    "vq824t-bit-timing shows the list in a window, draws the bit of a chosen value"
    "and checks a whole bus. The same search on the command line, for scripts, is"
    "vq824t-btr in the package of that name.")
set(CPACK_DEBIAN_WINDOW_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "fonts-liberation, libcups2, qt6-wayland")
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS ${VQ_CLI_PACKAGE})

# cpack installs from the build folder, so it builds it first: a folder that scripts/run.sh made
# may not hold every program until then.
set(CPACK_INSTALL_COMMANDS "\"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\"")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
# The values above reach cpack as they are written here, quotes and line ends included.
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
