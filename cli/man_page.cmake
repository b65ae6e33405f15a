# Makes the manual page of vq824t-btr from its --help and --version (help2man), with the
# sections of INCLUDE (SEE ALSO). The help ends with its "Exit status:" part, which help2man
# would make a subsection of the examples: here it becomes the EXIT STATUS section.
#   cmake -DHELP2MAN=... -DPROGRAM=... -DINCLUDE=... -DOUTPUT=vq824t-btr.1 -P man_page.cmake
execute_process(
    COMMAND ${HELP2MAN} --no-info --section=1
            "--name=bit timing register values of the VQ824T CAN module"
            --include=${INCLUDE} --output=${OUTPUT} ${PROGRAM}
    COMMAND_ERROR_IS_FATAL ANY)
file(READ ${OUTPUT} page)
set(subsection ".SS \"Exit status:\"")
string(FIND "${page}" "${subsection}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${OUTPUT}: no \"Exit status:\" part in the help")
endif()
string(REPLACE "${subsection}" ".SH \"EXIT STATUS\"" page "${page}")
file(WRITE ${OUTPUT} "${page}")
