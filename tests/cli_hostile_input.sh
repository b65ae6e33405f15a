#!/usr/bin/env bash
# The command line as a process under hostile input and broken streams: a table of named rows,
# each a shell command around the program with its expected exit status, standard error and
# standard output. No row may crash, hang or report success for a failure; the rows with a
# memory limit show that a line of any length costs no more memory than its first 4096 bytes,
# and that memory running out is told as such.
# Usage: cli_hostile_input.sh PROGRAM SCRATCH_DIR
set -uo pipefail

btr=$(realpath "$1")
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch" || exit 1

# Inputs.
printf '\xEF\xBB\xBF16 500000\n' >bom.txt
printf '16 500000\r20 1000000\r' >cr_only.txt
printf '16 500000\r\n20 1000000\r\n' >cr_lf.txt
printf '16\0 500000\n\0\n' >nul.txt
awk 'BEGIN { for (i = 0; i < 25000000; i++) printf "1 "; print "" }' >many_fields.txt
awk 'BEGIN { printf "16 "; for (i = 0; i < 5000000; i++) printf "1111111111"; print "" }' \
    >long_number.txt
yes '1 1000000' | head -n 1000000 >million_unreachable.txt
yes '16 500000' | head -n 1000000 >million_pairs.txt

# Expected outputs, from the single form of the same pairs.
"$btr" 16 500000 >single_16.txt
"$btr" 20 1000000 >single_20.txt
{ cat single_16.txt; echo; } >block_16.txt
{ cat single_16.txt; echo; cat single_20.txt; echo; } >blocks_16_20.txt
printf 'Tosc (ns): 63\nTbit (\xC2\xB5s): 2.000\n' >nul_block_head.txt
# A NUL byte is no blank: "16\0" is no number, and its text is named with the NUL made visible.
{
    printf 'vq824t-btr: line 1: CPU_MHZ "16\\0" is not a decimal number of MHz (such as 16 or 11.0592)\n\n'
    echo 'vq824t-btr: line 2: expected a CPU frequency and a baud rate'
    echo
} >nul_blocks.txt
printf 'vq824t-btr: line 1: too long: a line may hold 4096 bytes; skipped\n\n' >long_number_block.txt
printf '[]\n' >empty_json.txt
printf 'bitrate = 500000\n' >lone_bus.toml
"$btr" --bus lone_bus.toml >lone_bus.txt
mkfifo bus_pipe.toml
"$btr" --batch --format csv </dev/null >csv_header.txt
: >empty.txt
# Bus files that would crash toml++ (it recurses once per level of nesting) or fill the memory
# with its tree (723 MB for 16 MB of these values), and names that would drive the terminal.
awk 'BEGIN { print "bitrate = 500000"; for (i = 0; i < 150000; i++) printf "a."; print "a = 1" }' \
    >deep_keys.toml
awk 'BEGIN { printf "bitrate = 500000\n[[node"; for (i = 0; i < 150000; i++) printf ".a"; print "]]" }' \
    >deep_tables.toml
awk 'BEGIN { printf "bitrate = 1\nx = ["; for (i = 0; i < 140000; i++) printf "{a={}},"; print "{}]" }' \
    >many_values.toml
node='[[node]]\nname = "\\u001B]0;PWNED\\u0007\\u001B[2J"\ncontroller = "vq824t"\nclock_mhz = 16\nbtr = "1C40"\n'
printf "bitrate = 500000\n$node$node" >terminal_names.toml
deep=': (TOML): is not a bus file: its keys, tables and inline values nest more than 16 levels deep here.'

full='vq824t-btr: cannot write the results: No space left on device'
too_large='vq824t-btr: cannot write the results: File too large'
closed_out='vq824t-btr: cannot write the results: Bad file descriptor'
directory='vq824t-btr: cannot read the input: Is a directory'
closed_in='vq824t-btr: cannot read the input: Bad file descriptor'
too_long='vq824t-btr: line 1: too long: a line may hold 4096 bytes; skipped'
out_of_memory='vq824t-btr: out of memory'

failures=0
# row NAME STATUS STDERR STDOUT_FILE COMMAND: runs COMMAND (bash, pipefail) with the program in
# $btr, its standard error and output captured, within 120 s.
row() {
    local name=$1 status=$2 err=$3 out_file=$4 command=$5 actual_status actual_err
    timeout 120 bash -o pipefail -c "$command" >"$name.out" 2>"$name.err"
    actual_status=$?
    actual_err=$(cat "$name.err")
    if [[ $actual_status -ne $status || $actual_err != "$err" ]] ||
        ! cmp -s "$name.out" "$out_file"; then
        echo "FAIL $name: status $actual_status (expected $status), stderr '$actual_err'" \
            "(expected '$err'), stdout $(wc -c <"$name.out") bytes (expected $out_file)"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}
# AddressSanitizer reserves terabytes of address space: a sanitizer build runs the rows with a
# memory limit without it.
# (grep -c reads all of nm's output: grep -q would end the pipe early and fail it under pipefail)
if [[ $(nm "$btr" 2>/dev/null | grep -c __asan_init) -gt 0 ]]; then
    limit_memory=:
else
    limit_memory='ulimit -v'
fi
export btr limit_memory

row full_device_text 4 "$full" empty.txt '"$btr" 16 500000 >/dev/full'
row full_device_csv 4 "$full" empty.txt '"$btr" --format csv 16 500000 >/dev/full'
row full_device_json 4 "$full" empty.txt '"$btr" --format json 16 500000 >/dev/full'
row full_device_decode 4 "$full" empty.txt '"$btr" --decode 7600 16 >/dev/full'
row full_device_help 4 "$full" empty.txt '"$btr" --help >/dev/full'
row full_device_version 4 "$full" empty.txt '"$btr" --version >/dev/full'
row full_device_batch 4 "$full" empty.txt '"$btr" --batch <million_pairs.txt >/dev/full'
row usage_error_to_a_full_device 4 "" empty.txt '"$btr" --unknown 2>/dev/full'
# Results written to a file that cannot take them all: past the file size limit (SIGXFSZ ignored,
# so that the write fails with EFBIG) and on a full file system, where one can be mounted.
row file_size_limit_csv 4 "$too_large" empty.txt \
    'trap "" XFSZ; ulimit -f 64; "$btr" --batch --format csv <million_pairs.txt >limited.csv'
row file_size_limit_json 4 "$too_large" empty.txt \
    'trap "" XFSZ; ulimit -f 64; "$btr" --batch --format json <million_pairs.txt >limited.json'
mkdir -p small_disk
if mount -t tmpfs -o size=64k tmpfs small_disk 2>/dev/null; then
    row full_disk_json 4 "$full" empty.txt \
        '"$btr" --batch --format json <million_pairs.txt >small_disk/results.json'
    umount small_disk
else
    echo "skip full_disk_json: no tmpfs could be mounted"
fi
# A named pipe given on purpose is read to its end.
row bus_from_standard_input 0 "" lone_bus.txt '"$btr" --bus /dev/stdin <lone_bus.toml'
row bus_from_a_named_pipe 0 "" lone_bus.txt \
    'cat lone_bus.toml >bus_pipe.toml & "$btr" --bus bus_pipe.toml'
row closed_stdout 4 "$closed_out" empty.txt '"$btr" 16 500000 >&-'
row closed_stdout_batch_json 4 "$closed_out" empty.txt \
    '"$btr" --batch --format json <million_pairs.txt >&-'
row closed_pipe_ends_quietly 4 "" block_16.txt \
    '"$btr" --batch <million_pairs.txt | head -c "$(wc -c <block_16.txt)"'
row closed_stderr_with_a_message 4 "" empty.txt '"$btr" 21 500000 2>&-'
row closed_stderr_without_a_message 0 "" single_16.txt '"$btr" 16 500000 2>&-'
row directory_as_stdin 4 "$directory" empty.txt '"$btr" --batch </'
row directory_as_stdin_json 4 "$directory" empty.txt '"$btr" --batch --format json </'
row closed_stdin 4 "$closed_in" empty.txt '"$btr" --batch <&-'
row closed_stdin_unread 0 "" single_16.txt '"$btr" 16 500000 <&-'
row empty_stdin 0 "" empty.txt '"$btr" --batch </dev/null'
row empty_stdin_json 0 "" empty_json.txt '"$btr" --batch --format json </dev/null'
row byte_order_mark 0 "" block_16.txt '"$btr" --batch <bom.txt'
row cr_line_ends 0 "" blocks_16_20.txt '"$btr" --batch <cr_only.txt'
row cr_lf_line_ends 0 "" blocks_16_20.txt '"$btr" --batch <cr_lf.txt'
row nul_bytes 2 "" nul_blocks.txt '"$btr" --batch <nul.txt'
# 50 MB on one line, 300 MB without a line end: each in 20 MB of address space.
row many_fields_on_a_line 2 "$too_long" empty_json.txt \
    '$limit_memory 20000; "$btr" --batch --format json <many_fields.txt'
row long_number 2 "" long_number_block.txt '$limit_memory 20000; "$btr" --batch <long_number.txt'
row zeros_without_a_line_end 2 "$too_long" csv_header.txt \
    'head -c 300000000 /dev/zero | ($limit_memory 20000; "$btr" --batch --format csv)'
# The largest --clocks run in 30 MB of address space: memory runs out, and the message says so.
if [[ $limit_memory != : ]]; then
    row out_of_memory 5 "$out_of_memory" empty.txt \
        '$limit_memory 30000; "$btr" --clocks 10k 20k 50k 100k 125k 250k 500k 800k 1M \
            --clock-range 0.0009 20 0.0009'
fi
row million_pairs 0 "" empty_json.txt \
    '"$btr" --batch --format json <million_unreachable.txt'
row bus_deep_keys 2 "vq824t-btr: deep_keys.toml:2$deep" empty.txt '"$btr" --bus deep_keys.toml'
row bus_deep_tables 2 "vq824t-btr: deep_tables.toml:2$deep" empty.txt \
    '"$btr" --bus deep_tables.toml'
row bus_many_values 2 \
    'vq824t-btr: many_values.toml:2: (TOML): is not a bus file: it holds more than 20000 keys and values.' \
    empty.txt '$limit_memory 20000; "$btr" --bus many_values.toml'
row bus_endless 2 'vq824t-btr: /dev/zero: (file): is longer than 1048576 bytes.' empty.txt \
    '$limit_memory 20000; "$btr" --bus /dev/zero'
row bus_terminal_names 2 \
    'vq824t-btr: terminal_names.toml:8: name: "\x1B]0;PWNED\x07\x1B[2J" names an earlier node too.' \
    empty.txt '"$btr" --bus terminal_names.toml'
row bus_terminal_file_name 2 \
    'vq824t-btr: \x1B]0;PWNED\x07.toml: (file): cannot be read: No such file or directory.' \
    empty.txt '"$btr" --bus "$(printf "\033]0;PWNED\007.toml")"'
row bus_folder 2 'vq824t-btr: .: (file): cannot be read: Is a directory.' empty.txt '"$btr" --bus .'

if ((failures > 0)); then
    echo "$failures rows failed"
    exit 1
fi
