"""Reads the program's windows as a screen reader does, through AT-SPI: roles, names and the
list lines, then presses Calculate, Info and OK through the buttons' actions; opens the details
window with a double click (xdotool, at the line's place as AT-SPI gives it), finds each of its
controls by role and name and reads each sentence (named by its caption, its text as its
description), again after the bus length is set through AT-SPI. Under Wayland (no X display), where no other client may click into
the program's windows, the details window is left out.

Runs with Debian's own Python 3 (pyatspi exists only there); the program must be running on the
same session bus with accessibility on.
    accessibility_atspi.py
"""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

APPLICATION = "vq824t-bit-timing"


def fail(message):
    sys.exit(f"FAIL: {message}")


def wait_for(what, find, timeout_s=20.0):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    fail(f"{what} not found")


def children(accessible):
    return [child for child in accessible if child is not None]


def described(accessible):
    return (accessible.getRoleName(), accessible.name)


def application():
    for candidate in children(pyatspi.Registry.getDesktop(0)):
        if candidate.name == APPLICATION:
            return candidate
    return None


def window(app, role, name):
    for candidate in children(app):
        try:
            if described(candidate) == (role, name):
                return candidate
        except GLib.GError:
            # A window that closes between the listing and the question is gone: not it.
            continue
    return None


def child_named(parent, role, name):
    for candidate in children(parent):
        if described(candidate) == (role, name):
            return candidate
    fail(f"no {role} named {name!r} in {described(parent)}; there are "
         f"{[described(child) for child in children(parent)]}")


def descendants(accessible):
    for child in children(accessible):
        yield child
        yield from descendants(child)


def descendant_named(parent, role, name):
    for candidate in descendants(parent):
        if described(candidate) == (role, name):
            return candidate
    fail(f"no {role} named {name!r} in {described(parent)}; there are "
         f"{[described(child) for child in descendants(parent)]}")


def labelled_by(parent, role, caption):
    """The descendant of this role that the label `caption` names: Qt on Linux gives a choice box
    its current text as its name and ties its caption to it by a relation."""
    for candidate in descendants(parent):
        if candidate.getRoleName() != role:
            continue
        for relation in candidate.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and any(
                    relation.getTarget(index).name == caption
                    for index in range(relation.getNTargets())):
                return candidate
    fail(f"no {role} labelled {caption!r} in {described(parent)}")


def press(button):
    actions = button.queryAction()
    names = [actions.getName(index) for index in range(actions.nActions)]
    if "Press" not in names:
        fail(f"{described(button)} has no Press action, only {names}")
    actions.doAction(names.index("Press"))


def check_bus_window(app, details):
    """Opens the bus window through the details window's "Check a bus…" button and reads its
    controls: each named, the table's nodes (the setting and the matched PC adapter), the first
    verdict and the picture's description.
    Returns how many controls were checked by name."""
    press(descendant_named(details, "push button",
                           "Check a bus with this setting as its first node"))
    bus = wait_for("the bus window", lambda: window(app, "frame", "Bus check"))
    controls = list(descendants(bus))
    expected = [
        ("spin button", "Nominal rate in Bd"),
        ("spin button", "Bus length in metres"),
        ("push button", "Open a bus file"),
        ("push button", "Save the bus file"),
        ("push button", "Add a node like the selected one"),
        ("push button", "Remove the selected nodes"),
        ("push button", "Add a node from pasted ip -details -json output"),
        ("push button", "Add a node from an ip -details -json file"),
        ("push button", "Undo the last edit"),
        ("push button", "Redo the last undone edit"),
        ("table", "Nodes of the bus"),
        ("list", "Verdict, failures and warnings"),
        ("table", "Pairs of nodes, the failures first, then the smallest slack"),
        ("push button", "Use the best setting of VQ824T"),
        ("label", "Edit and file status"),
        ("image", "Picture of one bit per node"),
    ]
    found = {described(control) for control in controls}
    for role_and_name in expected:
        if role_and_name not in found:
            fail(f"the bus window has no {role_and_name}; it has {sorted(found)}")
    for control in controls:
        role = control.getRoleName()
        if role in ("push button", "spin button", "table", "list", "combo box") and not control.name:
            fail(f"a {role} of the bus window has no name")
    table = next(c for c in controls if described(c) == ("table", "Nodes of the bus"))
    cells = table.queryTable()
    if cells.nRows != 2 or cells.getAccessibleAt(0, 1).name != "VQ824T":
        fail(f"the bus window's table has {cells.nRows} rows, not the VQ824T node and the adapter")
    verdicts = next(c for c in controls
                    if described(c) == ("list", "Verdict, failures and warnings"))
    first_verdict = children(verdicts)[0].name
    # The VQ824T node and the adapter matched in the details window: a pair to check.
    if first_verdict != "The bus passes.":
        fail(f"the first verdict reads {first_verdict!r}")
    picture = next(c for c in controls if described(c) == ("image", "Picture of one bit per node"))
    if not picture.description.startswith("One bit of each node to one time scale"):
        fail(f"the picture is described as {picture.description[:60]!r}")
    return len(expected)


# The details window's sentences for the first line, 7600 at 16 MHz and 500000 Bd, by caption;
# the window's no-break spaces are read as spaces.
SENTENCES_7600 = {
    "BTR with this SJW": "0x76C0",
    "Real rate": "Real rate 500000 Bd: exactly the wanted 500000 Bd.",
    "Sample point": "Sample point 50.00 % of the bit, after 8 of 16 quanta, as the list's SP=50.00.",
    "Quanta per bit": "16 quanta per bit, each 125 ns.",
    "Propagation delay": "No propagation delay given: the tolerance below is an upper bound for a "
                         "real bus.",
    "Oscillator tolerance": "At SJW 4 the oscillators may be ±1.25 % off; the rate is exact: a "
                            "margin of 1.25 %.",
    "Longest bus": "At its largest SJW this setting holds a round trip of up to 750 ns.",
    "Beside a standard node": "Beside a standard 500000 Bd node (16 quanta, sample point 87.50 %, "
                              "SJW 1) the two oscillators may together be 6,250 ppm off.",
    "ip link command": "ip link set can0 type can tq 125 prop-seg 3 phase-seg1 4 phase-seg2 8 "
                       "sjw 4",
    "Adapter's registers": "BTR0=C0 BTR1=76",
    "systemd-networkd [CAN] section": "[CAN]\nTimeQuantaNSec=125\nPropagationSegment=3\n"
                                      "PhaseBufferSegment1=4\nPhaseBufferSegment2=8\n"
                                      "SyncJumpWidth=4",
    "python-can BitTiming": "can.BitTiming(f_clock=8000000, brp=1, tseg1=7, tseg2=8, sjw=4)",
    "PCAN-Basic BTR0BTR1 word": "PCAN-Basic BTR0BTR1 0xC076",
    "Oscillator budget of the pair": "The two oscillators may together be 25,000 ppm off (the "
                                     "host's rate is exact, its sample point 50.00 %).",
}


def sentence_texts(details):
    """Each label of the details window that says something, as caption: text."""
    return {label.name: label.description.replace("\u00a0", " ")
            for label in descendants(details)
            if label.getRoleName() == "label" and label.description}


def check_sentences(details):
    """Reads every sentence by its caption, sets the bus length through AT-SPI and waits for the
    propagation sentence to say the new round trip. Returns how many sentences were read."""
    read = sentence_texts(details)
    if read != SENTENCES_7600:
        fail(f"the details window's sentences read {read}")
    length = descendant_named(details, "spin button", "Bus length in metres")
    length.queryValue().currentValue = 40.0
    wanted = ("The round trip of 400 ns needs 4 quanta of time segment 1's 7, leaving 3 for "
              "phase segment 1.")
    wait_for("the propagation sentence for 40 m", lambda: sentence_texts(details).get(
        "Propagation delay") == wanted, timeout_s=10.0)
    return len(read)


def main():
    app = wait_for("the application", application)
    frame = wait_for("the main window as a frame",
                     lambda: window(app, "frame", "VQ824T - Bit Timing - V2"))

    # What the main window says of itself: pictures as images, controls named by their captions.
    for role, name in [
        ("image", "VQ824T Tools logo"),
        ("image", "VQ824T CAN badge"),
        ("label", "VQ824T - Bit Timing Calculation"),
        ("text", "1) CPU Freq. ( Mhz):"),
        ("text", "2) Baudrate (Bd):"),
        ("push button", "Calculate >>>"),
        ("push button", "Print Me !"),
        ("push button", "Info"),
        ("list", "Possible Registers Configuration (Hex):"),
    ]:
        child_named(frame, role, name)
    if any(child.getRoleName() == "filler" for child in children(frame)):
        fail("a control is reported as filler")

    # The list's lines after Calculate.
    press(child_named(frame, "push button", "Calculate >>>"))
    result_list = child_named(frame, "list", "Possible Registers Configuration (Hex):")
    lines = wait_for("11 list lines", lambda: [
        child.name for child in children(result_list)] if result_list.childCount == 11 else None)
    if lines[0] != ("->   BTR=7600   Baudrate real=500000   SP=50.00   Nb=16   NTseg1=7   "
                    "NTseg2=8   (Tq=125 ns)."):
        fail(f"first line is {lines[0]!r}")
    if not lines[-1].startswith("->   BTR=1401   "):
        fail(f"last line is {lines[-1]!r}")

    # The help dialog: a dialog whose text is read as text, available but not editable.
    press(child_named(frame, "push button", "Info"))
    dialog = wait_for("the help dialog", lambda: window(app, "dialog", "How to use this tool"))
    text = child_named(dialog, "text", "How to use this tool")
    states = text.getState()
    if not states.contains(pyatspi.STATE_ENABLED) or states.contains(pyatspi.STATE_EDITABLE):
        fail("the help text is unavailable or editable")
    if states.contains(pyatspi.STATE_FOCUSABLE):
        fail("the help text takes the focus")
    content = text.queryText().getText(0, -1)
    if not content.startswith("1) Give the CAN Input Frequency: CPU freq.\n"):
        fail(f"the help text reads {content[:60]!r}")
    child_named(dialog, "push button", "Print Me !")
    press(child_named(dialog, "push button", "OK"))
    wait_for("the help dialog closing",
             lambda: window(app, "dialog", "How to use this tool") is None)

    if not os.environ.get("DISPLAY"):
        print(f"AT-SPI: frame, images, captions as names, {len(lines)} list lines, help dialog "
              "(no X display: no double click into the details window)")
        return

    # The details window of the first line, opened by a double click on it.
    line = children(result_list)[0]
    x, y, width, height = line.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + width // 4), str(y + height // 2),
                    "click", "--repeat", "2", "--delay", "100", "1"], check=True)
    details = wait_for("the details window", lambda: window(app, "frame", "Bit timing details"))
    controls = [
        ("image", "Picture of one bit"),
        ("spin button", "Bus length in metres"),
        ("spin button", "Node delay in nanoseconds"),
        ("spin button", "Synchronisation jump width in quanta"),
        ("push button", "Copy the register value"),
        ("push button", "Copy the register value as C"),
        ("label", "ip link command"),
        ("push button", "Copy the ip link command"),
        ("label", "Adapter's registers"),
        ("push button", "Copy the adapter's register values"),
        ("label", "Oscillator budget of the pair"),
    ]
    for role, name in controls:
        descendant_named(details, role, name)
    choices = {caption: labelled_by(details, "combo box", caption).name
               for caption in ("Controller:", "CAN clock (MHz):")}
    if choices != {"Controller:": "sja1000", "CAN clock (MHz):": "8"}:
        fail(f"the adapter's choices read {choices}")
    command = descendant_named(details, "label", "ip link command").description
    if command != ("ip link set can0 type can tq 125 prop-seg 3 phase-seg1 4 phase-seg2 8 "
                   "sjw 4"):
        fail(f"the ip link command reads {command!r}")

    sentences = check_sentences(details)
    bus_controls = check_bus_window(app, details)

    print(f"AT-SPI: frame, images, captions as names, {len(lines)} list lines, help dialog, "
          f"{len(controls) + len(choices)} controls and {sentences} sentences of the details "
          f"window, {bus_controls} controls of the bus window")


main()
