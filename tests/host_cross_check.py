"""The host settings of `vq824t-btr --host` checked against programs nobody here wrote.

Debian's can-calc-bit-timing (can-utils 2020.11) prints the SJA1000's BTR0/BTR1 and the
MCP251x's CNF1-CNF3 for its own choice of segments, always with SJW 1: wherever its quantum and
segments equal ours, the register bytes must be ours with the SJW bits (6-7 of BTR0 and CNF1)
masked. python3-can 4.1 decodes our BTR0/BTR1 into the same prescaler, segments, SJW, rate and
sample point. Neither tool has the limits of the adapters' controllers (mcp251xfd, m_can, the
USB adapters' ...): for those, python-can's BitTiming of our prescaler and segments at the
host's clock must give our rate and sample point.

Usage: python3 host_cross_check.py PATH_TO_VQ824T_BTR
"""
import json
import math
import subprocess
import sys

import can

PROGRAM = sys.argv[1]
CPU_CLOCKS_MHZ = ["8", "11.0592", "16", "20"]
RATES_BD = ["50000", "100000", "125000", "250000", "500000", "800000", "1000000"]
HOST_CLOCKS_MHZ = ["4", "8", "16", "24", "32"]
SJW_MASK = 0x3F  # the bits below SJW's in BTR0 and CNF1


# The adapters' rows at their usual CAN clocks.
ADAPTER_HOSTS = ["mcp251xfd@40", "mcp251xfd@20", "m_can-3.0@40", "m_can-3.1@40", "m_can-3.1@80",
                 "flexcan-fd@80", "xilinx_canfd-1.0@80", "xilinx_canfd-2.0@80", "pcan_usb@8",
                 "pcan_usb_pro@56", "pcan_usb_fd@80", "kvaser_usb_leaf@16", "kvaser_usb_ucii@8",
                 "kvaser_usb_flex@24", "kvaser_usb_kcan@80", "kvaser_usb_rt@80",
                 "gs_usb-candlelight@48", "gs_usb-candlelight-fd@40"]


def host_records(cpu_mhz, rate_bd, hosts=None):
    hosts = hosts or ",".join(f"{name}@{clock}" for clock in HOST_CLOCKS_MHZ
                              for name in ("sja1000", "mcp251x"))
    run = subprocess.run([PROGRAM, "--host", hosts, "--format", "json", cpu_mhz, rate_bd],
                         capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def calc_bit_timing(controller, clock_hz, rate_bd):
    """can-calc-bit-timing's line for the rate: TQ, PrS, PhS1, PhS2, BRP and the register bytes."""
    run = subprocess.run(["can-calc-bit-timing", "-q", "-c", str(clock_hz), "-b", rate_bd,
                          controller], capture_output=True, text=True, check=True)
    fields = run.stdout.split()
    if len(fields) < 14 or not fields[1].isdigit():
        return None  # no timing for this rate at this clock
    registers = [int(text, 16) for text in fields[12:]]
    return {"tq": int(fields[1]), "prop": int(fields[2]), "phase1": int(fields[3]),
            "phase2": int(fields[4]), "brp": int(fields[6]), "registers": registers}


def main():
    compared = {"sja1000": 0, "mcp251x": 0}
    decoded = 0
    failures = []
    for cpu in CPU_CLOCKS_MHZ:
        for rate in RATES_BD:
            for record in host_records(cpu, rate):
                if record["ip_link"] is None:
                    continue
                name = record["host"]
                where = f"{name}@{record['host_clock_mhz']} for {cpu} MHz, {rate} Bd"
                ours = record["registers"]
                keys = ["BTR0", "BTR1"] if name == "sja1000" else ["CNF1", "CNF2", "CNF3"]
                our_bytes = [int(ours[key], 16) for key in keys]
                clock_hz = round(record["host_clock_mhz"] * 1e6)
                theirs = calc_bit_timing(name, clock_hz, rate)
                if theirs and (theirs["tq"], theirs["prop"], theirs["phase1"], theirs["phase2"],
                               theirs["brp"]) == (
                        record["host_tq_ns"], record["host_prop_seg_tq"],
                        record["host_phase_seg1_tq"], record["host_phase_seg2_tq"],
                        record["host_brp"]):
                    compared[name] += 1
                    masked_ours = [our_bytes[0] & SJW_MASK] + our_bytes[1:]
                    masked_theirs = [theirs["registers"][0] & SJW_MASK] + theirs["registers"][1:]
                    if masked_ours != masked_theirs:
                        failures.append(f"{where}: ours {masked_ours}, can-calc-bit-timing "
                                        f"{masked_theirs}")
                if name == "sja1000":
                    timing = can.BitTiming(f_clock=clock_hz, btr0=our_bytes[0],
                                           btr1=our_bytes[1])
                    decoded += 1
                    tseg1 = record["host_prop_seg_tq"] + record["host_phase_seg1_tq"]
                    if ((timing.brp, timing.tseg1, timing.tseg2, timing.sjw) !=
                            (record["host_brp"], tseg1, record["host_phase_seg2_tq"],
                             record["host_sjw_tq"]) or
                            not math.isclose(timing.bitrate, record["host_rate_bd"],
                                             rel_tol=1e-12) or
                            not math.isclose(timing.sample_point,
                                             record["host_sample_point_percent"], rel_tol=1e-12)):
                        failures.append(f"{where}: python-can reads {timing.brp} {timing.tseg1} "
                                        f"{timing.tseg2} {timing.sjw}, {timing.bitrate} Bd, "
                                        f"{timing.sample_point} %")
    adapters = 0
    for cpu in CPU_CLOCKS_MHZ:
        for rate in RATES_BD:
            for record in host_records(cpu, rate, ",".join(ADAPTER_HOSTS)):
                if record["ip_link"] is None:
                    continue
                adapters += 1
                tseg1 = record["host_prop_seg_tq"] + record["host_phase_seg1_tq"]
                timing = can.BitTiming(f_clock=round(record["host_clock_mhz"] * 1e6),
                                       brp=record["host_brp"], tseg1=tseg1,
                                       tseg2=record["host_phase_seg2_tq"],
                                       sjw=record["host_sjw_tq"])
                if (not math.isclose(timing.bitrate, record["host_rate_bd"], rel_tol=1e-12) or
                        not math.isclose(timing.sample_point,
                                         record["host_sample_point_percent"], rel_tol=1e-12)):
                    failures.append(f"{record['host']}@{record['host_clock_mhz']} for {cpu} MHz, "
                                    f"{rate} Bd: python-can gives {timing.bitrate} Bd, "
                                    f"{timing.sample_point} %")
    print(f"compared with can-calc-bit-timing: {compared}; decoded by python-can: {decoded}; "
          f"adapters' settings evaluated by python-can: {adapters}")
    for failure in failures:
        print("FAIL", failure)
    if min(compared.values()) == 0 or decoded == 0 or adapters == 0:
        print("FAIL: nothing compared for a controller")
        return 1
    return 1 if failures else 0


sys.exit(main())
