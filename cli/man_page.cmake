# Makes the manual page of vq824t-btr from its --help and --version (help2man), with the
# sections of INCLUDE (SEE ALSO). The help ends with its "Exit status:" part, which help2man
# would make a subsection of the examples: here it becomes the EXIT STATUS section.
#   cmake -DHELP2MAN=... -DPROGRAM=... -DINCLUDE=... -DOUTPUT=vq824t-btr.1 -P man_page.cmake
# help2man runs the program in the locale C unless told another, and then writes "?" for each byte
# of the help's UTF-8 (the "µ" of µs); C.UTF-8 is on every Debian system. In the page the µ
# becomes groff's \(mc, so that it reads right whatever input encoding groff is told.
execute_process(
    COMMAND ${HELP2MAN} --no-info --section=1 --locale=C.UTF-8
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
string(REPLACE "µ" "\\(mc" page "${page}")
file(WRITE ${OUTPUT} "${page}")
