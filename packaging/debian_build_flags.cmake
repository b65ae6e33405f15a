# Debian's hardening flags, as dpkg-buildflags gives them for this machine (stack protector,
# format checks, _FORTIFY_SOURCE, read-only relocations, source paths mapped to "."), on every
# target, so that the programs in the package are built as Debian builds its own. The build type
# keeps choosing optimisation and debug information: dpkg-buildflags' -g and -O2 are left out.
# Not for sanitizer and fuzzing builds, which bring checks of their own.
option(VQ_DEBIAN_BUILD_FLAGS "Build with the hardening flags of dpkg-buildflags" ON)
if(NOT VQ_DEBIAN_BUILD_FLAGS OR VQ_SANITIZE OR VQ_FUZZ)
    return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
function(vq_debian_build_flags name output_variable)
    # Run in the source folder: -ffile-prefix-map maps the current folder.
    execute_process(COMMAND ${DPKG_BUILDFLAGS} --get ${name}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O.*)$")
    set(${output_variable} ${flags} PARENT_SCOPE)
endfunction()

block()
    vq_debian_build_flags(CPPFLAGS preprocessor_flags)
    vq_debian_build_flags(CXXFLAGS compile_flags)
    vq_debian_build_flags(LDFLAGS link_flags)
    add_compile_options(${preprocessor_flags} ${compile_flags})
    add_link_options(${link_flags})
    set(shown ${preprocessor_flags} ${compile_flags} ${link_flags})
    list(JOIN shown " " shown)
    message(STATUS "Flags of dpkg-buildflags: ${shown}")
endblock()
