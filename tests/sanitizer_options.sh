# Sourced before running the tests of a sanitizer build: any finding, leaks at the end of a
# program included, ends it with a failing status and a stack trace.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks of system libraries, each named with its reason, are not findings of the program.
LSAN_OPTIONS=suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/leak_suppressions.txt
export LSAN_OPTIONS
