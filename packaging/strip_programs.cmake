# Run by cpack between staging the installed files and packing them: strips the programs of
# every package (each staged in a folder of its install component) as Debian's dh_strip does,
# the symbols and also the compiler's .comment and .note sections.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*${CPACK_VQ_PROGRAM_DIR}/*")
if(NOT programs)
    message(FATAL_ERROR "No programs to strip in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
execute_process(COMMAND ${CPACK_VQ_STRIP} --remove-section=.comment --remove-section=.note
                        ${programs}
    COMMAND_ERROR_IS_FATAL ANY)
