"""The forms of a host's setting that other tools take, read back by those tools' own readers.

For every host record of `vq824t-btr --host` over clocks and rates: python-can (Debian's
python3-can) evaluates the python_can expression, which must give the record's prescaler,
segments, SJW, rate and sample point; it reads PCAN-Basic's BTR0BTR1 word back as SJA1000
registers, which must be the same setting; Python's configparser reads the systemd_networkd
section, which must hold exactly the keys of the [CAN] section for this timing (the ip link
command's quantum and split, the SJW, no BitRate=). The CSV records, read by Python's csv
module, must hold the same texts as the JSON records, the multi-line section included.

Usage: python3 tool_forms_check.py PATH_TO_VQ824T_BTR
Exit status 77 (skipped) when python-can is not installed.
"""
import configparser
import csv
import io
import json
import math
import subprocess
import sys

try:
    import can
except ImportError:
    print("SKIP: python-can is not installed (Debian: apt-get install python3-can)")
    sys.exit(77)

PROGRAM = sys.argv[1]
CPU_CLOCKS_MHZ = ["8", "16", "20"]
RATES_BD = ["10000", "125000", "250000", "500000", "1000000"]
HOSTS = ",".join(["sja1000@8", "pcan_usb@8", "sja1000@16", "mcp251x@8", "mcp251xfd@40",
                  "gs_usb-candlelight@48", "kvaser_usb_leaf@16", "c_can@24", "sja1000@7.3"])
NETWORKD_KEYS = {"TimeQuantaNSec": "host_tq_ns", "PropagationSegment": "host_prop_seg_tq",
                 "PhaseBufferSegment1": "host_phase_seg1_tq",
                 "PhaseBufferSegment2": "host_phase_seg2_tq", "SyncJumpWidth": "host_sjw_tq"}
TEXT_FIELDS = ["ip_link", "systemd_networkd", "python_can", "pcan_basic_btr0btr1"]


def records(cpu_mhz, rate_bd, format_name):
    run = subprocess.run([PROGRAM, "--host", HOSTS, "--format", format_name, cpu_mhz, rate_bd],
                         capture_output=True, text=True, check=True)
    return run.stdout


def same_setting(timing, record):
    tseg1 = record["host_prop_seg_tq"] + record["host_phase_seg1_tq"]
    return ((timing.brp, timing.tseg1, timing.tseg2, timing.sjw) ==
            (record["host_brp"], tseg1, record["host_phase_seg2_tq"], record["host_sjw_tq"]) and
            math.isclose(timing.bitrate, record["host_rate_bd"], rel_tol=1e-12) and
            math.isclose(timing.sample_point, record["host_sample_point_percent"],
                         rel_tol=1e-12))


def check_record(record, where, failures, counts):
    if record["python_can"] is not None:
        counts["python_can"] += 1
        timing = eval(record["python_can"], {"can": can})  # the text a user pastes
        if not same_setting(timing, record):
            failures.append(f"{where}: {record['python_can']} gives {timing}")
    if record["pcan_basic_btr0btr1"] is not None:
        counts["pcan_basic_btr0btr1"] += 1
        word = int(record["pcan_basic_btr0btr1"], 16)
        timing = can.BitTiming(f_clock=8000000, btr0=word >> 8, btr1=word & 0xFF)
        if timing.nof_samples != 1 or not same_setting(timing, record):
            failures.append(f"{where}: BTR0BTR1 {record['pcan_basic_btr0btr1']} reads as {timing}")
    if record["systemd_networkd"] is not None:
        counts["systemd_networkd"] += 1
        parser = configparser.ConfigParser()
        parser.optionxform = str  # systemd's keys are case-sensitive
        parser.read_string(record["systemd_networkd"])
        values = dict(parser["CAN"]) if parser.sections() == ["CAN"] else {}
        expected = {key: str(record[field]) for key, field in NETWORKD_KEYS.items()}
        if values != expected:
            failures.append(f"{where}: the [CAN] section holds {values}, expected {expected}")
    elif record["ip_link"] is not None:
        failures.append(f"{where}: an ip link command without a systemd_networkd section")


def main():
    failures = []
    counts = {"python_can": 0, "pcan_basic_btr0btr1": 0, "systemd_networkd": 0}
    for cpu in CPU_CLOCKS_MHZ:
        for rate in RATES_BD:
            from_json = json.loads(records(cpu, rate, "json"))
            from_csv = list(csv.DictReader(io.StringIO(records(cpu, rate, "csv"), newline="")))
            if len(from_csv) != len(from_json):
                failures.append(f"{cpu} MHz, {rate} Bd: {len(from_csv)} CSV records, "
                                f"{len(from_json)} JSON")
            for record, row in zip(from_json, from_csv):
                where = f"{record['host']}@{record['host_clock_mhz']} for {cpu} MHz, {rate} Bd"
                check_record(record, where, failures, counts)
                for field in TEXT_FIELDS:
                    if row[field] != (record[field] or ""):
                        failures.append(f"{where}: CSV {field} {row[field]!r}, JSON "
                                        f"{record[field]!r}")
    print(f"python-can {can.__version__}; forms checked: {counts}")
    for failure in failures:
        print("FAIL", failure)
    if min(counts.values()) == 0:
        print("FAIL: no record had one of the forms")
        return 1
    return 1 if failures else 0


sys.exit(main())
