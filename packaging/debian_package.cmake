# The Debian package of both programs (cpack -G DEB): the files that `cmake --install` puts
# under /usr, the licence and notices as the package's copyright file, and run-time dependencies
# read from the programs' linked libraries by dpkg-shlibdeps.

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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VQ_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bit timing register values of the VQ824T CAN module")
set(CPACK_PACKAGE_DESCRIPTION "A calculator for the bit timing register BTR of the on-chip CAN \
module of the VQ824T microcontroller: for a CPU frequency and a wanted baud rate it lists every \
register value that realises the baud rate, with its real baud rate, sample point, quanta per \
bit, segment lengths and time quantum. vq824t-bit-timing is the window, and vq824t-btr runs the \
same search on the command line, for scripts.")
set(CPACK_PACKAGE_CONTACT "The VQ824T Bit Timing developers <developers@vq824t.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows' face, which dpkg-shlibdeps cannot see, nor libcups, which printing loads only at
# the first print.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, libcups2")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
