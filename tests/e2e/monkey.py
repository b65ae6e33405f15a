#!/usr/bin/python3
"""Random input on the program in a real X server: typed characters, editing and focus keys,
hostile texts pasted through the clipboard, clicks on every control and anywhere, the help
dialog, and printing with no printer. After every event the main window must answer a
_NET_WM_PING within 5 s; every hundred events its resident memory is recorded; at the end
16 MHz / 500000 Bd is computed and the list is read back through the clipboard. Dialogs and
message boxes may open at any time; one that the random input leaves open too long is closed
as a window manager would close it.

    monkey.py [--events N] [--seed S] PROGRAM WINDOW_PROBE

The seed is printed; the same seed replays the same events. The program runs with a scratch
HOME and a CUPS server address that leads nowhere, so nothing it triggers reaches a real home
folder or printer; its file dialogs are closed unused, and as root it runs with every folder but
its scratch folder read-only. Exit status 0 when the program never crashed, always answered and listed the
eleven lines at the end.
"""

import argparse
import collections
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display as Xdisplay, error as Xerror
from Xlib.ext import xtest

PING_TIMEOUT_MS = 5000
MEMORY_EVERY = 100
# A dialog the monkey's own input has not closed after this many events is closed as a window
# manager's close button would, so that the main window gets input again.
DIALOG_PATIENCE = 25
# A little more than Qt's double-click interval and distance (400 ms, 5 px).
DOUBLE_CLICK_SECONDS = 0.5
DOUBLE_CLICK_DISTANCE = 10
# The program's file dialogs ("Open a bus file", "Save the window as a PDF file", ...). Random
# input there could write, rename or delete any file the test may touch (Qt's file dialog
# deletes the selected entry on Delete, after a question a random click can answer), so each is
# closed as soon as it is seen, before any input reaches it.
FILE_DIALOG_TITLES = ("Open ", "Save ")

# The main window's layout in twips (15 per pixel at 96 dots per inch): left, top, width, height.
MAIN_WINDOW_TWIPS = (10725, 5820)
MAIN_CONTROLS = {
    "Image2": (120, 240, 2220, 390),
    "Label9": (2640, 240, 5175, 495),
    "Image1": (8880, 240, 1620, 1455),
    "Label5": (120, 840, 3495, 255),
    "Label6": (5640, 840, 975, 255),
    "Label1": (240, 1200, 1815, 255),
    "CpuFreq": (2160, 1200, 375, 285),
    "Calculate": (3360, 1200, 2055, 615),
    "Label7": (5760, 1200, 1215, 255),
    "Tosc": (6960, 1200, 75, 195),
    "Label2": (240, 1680, 1815, 255),
    "Baudrate": (2160, 1680, 855, 285),
    "Label8": (5760, 1680, 1215, 255),
    "Tbit": (6960, 1680, 75, 195),
    "PrintMe": (8640, 1800, 1095, 495),
    "Info": (9840, 1800, 735, 495),
    "Label4": (240, 2160, 3495, 255),
    "List1": (240, 2520, 10335, 3150),
}
HELP_CAPTION = "How to use this tool"
HELP_WINDOW_TWIPS = (8070, 2775)
HELP_CONTROLS = {
    "InfoMsg": (120, 120, 7815, 1815),
    "HelpMsgOK": (1080, 2040, 1935, 615),
    "PrintMe": (4800, 2040, 2055, 615),
}

KEYS = ["Tab", "shift+Tab", "Return", "space", "Escape", "BackSpace"]
MORE_KEYS = ["Delete", "Left", "Right", "Home", "End", "Up", "Down", "shift+End", "ctrl+a",
             "ctrl+c", "ctrl+x", "ctrl+z", "KP_Enter", "Page_Down", "Menu", "F1", "ctrl+p"]
TYPED_CHARACTERS = "0123456789" * 4 + ".e-+ ,kEx" + "abcdfghijlmnopqrstuvwyz!#%&*/:;<=>?@[]^_~'\""
TYPED_WORDS = ["16", "20", "21", "0", "-5", ".5", "08", "500000", "1000000", "1000001", "1e6",
               "500k", "1,5", "500 000", "1e-310", "1e309", "nan", "inf", "µ", "€", "５",
               "\u0661\u0666", "ß"]
HOSTILE_TEXTS = [
    "1e-310", "1e309", "-1e309", "nan", "-nan", "NaN", "inf", "-inf", "Infinity",
    "1" * 1000, "0." + "0" * 1000 + "1", "9" * 1000 + "e-990", "4.9e-324", "2.2250738585072014e-308",
    "1e-300", "0x14", "1e+", "e", ".", "-", "+", "", " ", "500 000", "1,5", "16MHz", "1e6",
    "\u0661\u0666", "\uff15\uff10\uff10\uff10\uff10\uff10", "µs €", "\U0001F600" * 3,
    "\u202e61", "e\u0301\u0301\u0301", "\ufeff16", "\u00a016",
    "\x00", "16\x00500000", "\x01\x02\x03\x1b[2J\x7f", "\t16\t", "16\n500000", "\r\n\r\n",
    "\ud7ff", "A" * 10000,
]

EXPECTED_LINES = [
    "->   BTR=7600   Baudrate real=500000   SP=50.00   Nb=16   NTseg1=7   NTseg2=8   (Tq=125 ns).",
    "->   BTR=6700   Baudrate real=500000   SP=56.25   Nb=16   NTseg1=8   NTseg2=7   (Tq=125 ns).",
    "->   BTR=5800   Baudrate real=500000   SP=62.50   Nb=16   NTseg1=9   NTseg2=6   (Tq=125 ns).",
    "->   BTR=4900   Baudrate real=500000   SP=68.75   Nb=16   NTseg1=10   NTseg2=5   (Tq=125 ns).",
    "->   BTR=3A00   Baudrate real=500000   SP=75.00   Nb=16   NTseg1=11   NTseg2=4   (Tq=125 ns).",
    "->   BTR=2B00   Baudrate real=500000   SP=81.25   Nb=16   NTseg1=12   NTseg2=3   (Tq=125 ns).",
    "->   BTR=1C00   Baudrate real=500000   SP=87.50   Nb=16   NTseg1=13   NTseg2=2   (Tq=125 ns).",
    "->   BTR=4101   Baudrate real=500000   SP=37.50   Nb=8   NTseg1=2   NTseg2=5   (Tq=250 ns).",
    "->   BTR=3201   Baudrate real=500000   SP=50.00   Nb=8   NTseg1=3   NTseg2=4   (Tq=250 ns).",
    "->   BTR=2301   Baudrate real=500000   SP=62.50   Nb=8   NTseg1=4   NTseg2=3   (Tq=250 ns).",
    "->   BTR=1401   Baudrate real=500000   SP=75.00   Nb=8   NTseg1=5   NTseg2=2   (Tq=250 ns).",
]


def run(*command):
    """Runs a helper command, returns its stdout as text ("" when it fails or hangs)."""
    try:
        result = subprocess.run(command, capture_output=True, timeout=15)
    except subprocess.TimeoutExpired:
        return ""
    return result.stdout.decode("utf-8", errors="replace")


def selection_bytes(selection):
    try:
        return subprocess.run(["xclip", "-selection", selection, "-o"], capture_output=True,
                              timeout=15).stdout
    except subprocess.TimeoutExpired:
        return b""


def set_selection(selection, text):
    """Puts text into a selection. xclip serves it from the background until another client
    owns the selection, and takes the ownership only after it has returned, so this waits
    until the selection reads back as the text."""
    data = text.encode("utf-8")
    subprocess.run(["xclip", "-selection", selection, "-i"], input=data, timeout=15, check=True)
    deadline = time.monotonic() + 5
    while selection_bytes(selection) != data and time.monotonic() < deadline:
        time.sleep(0.01)


def clipboard_text():
    return selection_bytes("clipboard").decode("utf-8", errors="replace")


class Desktop:
    """The keyboard, the mouse and the windows of the X server. Input goes through XTEST, so
    the program receives it exactly as if a user typed and clicked."""

    MODIFIERS = {"ctrl": XK.XK_Control_L, "shift": XK.XK_Shift_L, "alt": XK.XK_Alt_L}

    def __init__(self):
        self.display = Xdisplay.Display()
        self.root = self.display.screen().root
        self.pid_atom = self.display.intern_atom("_NET_WM_PID")
        self.net_name_atom = self.display.intern_atom("_NET_WM_NAME")
        self.clipboard_atom = self.display.intern_atom("CLIPBOARD")
        self.pointer = (0, 0)
        self.last_left_press = (-1.0, -100, -100)

    def window(self, window_id):
        return self.display.create_resource_object("window", window_id)

    def windows_of(self, pid):
        """The visible top-level windows of a process, bottom to top of the stacking order."""
        found = []
        for window in self.root.query_tree().children:
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                owner = window.get_full_property(self.pid_atom, X.AnyPropertyType)
            except Xerror.XError:
                continue  # gone between the listing and the question
            if owner is not None and len(owner.value) == 1 and owner.value[0] == pid:
                found.append(window.id)
        return found

    def name(self, window_id):
        try:
            window = self.window(window_id)
            name = window.get_full_property(self.net_name_atom, X.AnyPropertyType)
            return name.value.decode("utf-8", errors="replace") if name else ""
        except Xerror.XError:
            return ""

    def size(self, window_id):
        try:
            geometry = self.window(window_id).get_geometry()
            return geometry.width, geometry.height
        except Xerror.XError:
            return 1, 1

    def clipboard_owner(self):
        owner = self.display.get_selection_owner(self.clipboard_atom)
        return getattr(owner, "id", owner)

    def screen_size(self):
        screen = self.display.screen()
        return screen.width_in_pixels, screen.height_in_pixels

    def focus(self):
        focus = self.display.get_input_focus().focus
        return getattr(focus, "id", focus)

    def set_focus(self, window_id):
        # The window may close before the request arrives; that error is expected, not printed.
        gone = Xerror.CatchError(Xerror.BadMatch, Xerror.BadWindow)
        self.window(window_id).set_input_focus(X.RevertToParent, X.CurrentTime, onerror=gone)
        self.display.sync()

    def _key_event(self, keycode, press):
        xtest.fake_input(self.display, X.KeyPress if press else X.KeyRelease, keycode)

    def key(self, combination):
        """Presses a key such as "Tab", "shift+Tab" or "ctrl+v"."""
        *modifiers, name = combination.split("+")
        held = [self.display.keysym_to_keycode(self.MODIFIERS[modifier]) for modifier in modifiers]
        keycode = self.display.keysym_to_keycode(XK.string_to_keysym(name))
        for modifier in held:
            self._key_event(modifier, True)
        self._key_event(keycode, True)
        self._key_event(keycode, False)
        for modifier in reversed(held):
            self._key_event(modifier, False)
        self.display.sync()

    def type(self, text):
        """Types text a character at a time; characters the keyboard map lacks are typed by
        xdotool, which maps a spare key to them for the moment."""
        for character in text:
            code = ord(character)
            keysym = code if 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xFF else 0x01000000 + code
            keys = [(keycode, index) for keycode, index in self.display.keysym_to_keycodes(keysym)
                    if index in (0, 1)]
            if not keys:
                run("xdotool", "type", "--delay", "0", "--", character)
                continue
            keycode, index = keys[0]
            shift = self.display.keysym_to_keycode(XK.XK_Shift_L)
            if index == 1:
                self._key_event(shift, True)
            self._key_event(keycode, True)
            self._key_event(keycode, False)
            if index == 1:
                self._key_event(shift, False)
        self.display.sync()

    def move(self, window_id, x, y):
        try:
            position = self.root.translate_coords(self.window(window_id), x, y)
        except Xerror.XError:
            return
        self.move_on_screen(position.x, position.y)

    def move_on_screen(self, x, y):
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        self.display.sync()
        self.pointer = (x, y)

    def _keep_clicks_apart(self):
        """Waits until a left press cannot make a double click with the one before. Whether two
        presses near each other are one double click depends on the time between them, which
        would make a replay of the same events differ from the run it replays."""
        then, x, y = self.last_left_press
        if (abs(self.pointer[0] - x) <= DOUBLE_CLICK_DISTANCE
                and abs(self.pointer[1] - y) <= DOUBLE_CLICK_DISTANCE):
            remaining = then + DOUBLE_CLICK_SECONDS - time.monotonic()
            if remaining > 0:
                time.sleep(remaining)

    def button(self, button, press, apart=True):
        if button == 1 and press:
            if apart:
                self._keep_clicks_apart()
            self.last_left_press = (time.monotonic(), *self.pointer)
        xtest.fake_input(self.display, X.ButtonPress if press else X.ButtonRelease, button)
        self.display.sync()

    def click(self, button=1, repeat=1):
        """Clicks, or with repeat clicks that many times at once, as a double click does."""
        for index in range(repeat):
            self.button(button, True, apart=index == 0)
            self.button(button, False)


class Program:
    """The program under test in a scratch home, its windows and its health."""

    def __init__(self, path, probe, scratch, desktop):
        self.path = path
        self.probe = subprocess.Popen([probe], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      text=True)
        self.scratch = scratch
        self.desktop = desktop
        self.log = open(os.path.join(scratch, "program.log"), "ab")
        self.process = None
        self.main = None
        self.start()

    def environment(self):
        home = os.path.join(self.scratch, "home")
        runtime = os.path.join(self.scratch, "runtime")
        os.makedirs(home, exist_ok=True)
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        keep = ("PATH", "DISPLAY", "XAUTHORITY", "LANG", "LC_ALL", "LANGUAGE", "TZ")
        environment = {name: os.environ[name] for name in keep if name in os.environ}
        environment.update(HOME=home, XDG_RUNTIME_DIR=runtime, TMPDIR=self.scratch,
                           QT_QPA_PLATFORM="xcb",
                           CUPS_SERVER=os.path.join(self.scratch, "no-cups-server.sock"))
        return environment

    def command(self):
        """The program's command line. As root, and where the kernel lets it, the program runs in
        a mount namespace of its own with the root file system read-only and only the scratch
        folder writable, so that no input can change a file outside it; elsewhere it says so in
        its log and runs as it is."""
        namespace = ["unshare", "--mount", "--propagation", "private"]
        if os.geteuid() != 0 or shutil.which("unshare") is None or subprocess.run(
                namespace + ["true"], stderr=subprocess.DEVNULL).returncode != 0:
            self.log.write(b"monkey: the program runs without a read-only root\n")
            return [self.path]
        confine = ('mount --bind "$1" "$1" && mount -o remount,bind,ro / '
                   '|| echo "monkey: the root file system stays writable" >&2; shift; exec "$@"')
        return namespace + ["sh", "-c", confine, "sh", self.scratch, self.path]

    def start(self):
        self.process = subprocess.Popen(self.command(), cwd=self.scratch, env=self.environment(),
                                        stdout=self.log, stderr=self.log)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            windows = self.windows()
            if windows:
                self.main = windows[0]
                self.desktop.set_focus(self.main)
                return
            time.sleep(0.05)
        raise RuntimeError("the main window did not appear")

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.alive():
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.probe.stdin.close()
        self.probe.wait()

    def windows(self):
        return self.desktop.windows_of(self.process.pid)

    def dialogs(self):
        return [window for window in self.windows() if window != self.main]

    def _ask_probe(self, command):
        self.probe.stdin.write(command + "\n")
        self.probe.stdin.flush()
        return self.probe.stdout.readline().strip()

    def ping(self):
        """Milliseconds until the main window answered a ping, or None."""
        answer = self._ask_probe(f"ping {self.main} {PING_TIMEOUT_MS}")
        return None if answer == "timeout" else float(answer)

    def settle(self):
        """Pings twice; returns once the program has handled the input sent before, with the
        slower answer (None when one did not come). Qt answers a ping as soon as it reads it,
        but handles the input read with it later in the same turn of its event loop: only the
        answer to a second ping comes after that input has been handled."""
        first = self.ping()
        second = self.ping()
        return None if first is None or second is None else max(first, second)

    def close(self, window):
        self._ask_probe(f"close {window}")

    def resident_kib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def is_help_dialog(self, window):
        return HELP_CAPTION in self.desktop.name(window)

    def is_file_dialog(self, window):
        return self.desktop.name(window).startswith(FILE_DIALOG_TITLES)


class Monkey:
    def __init__(self, program, desktop, seed):
        self.program = program
        self.desktop = desktop
        self.random = random.Random(seed)
        self.recent = collections.deque(maxlen=20)
        self.windows_seen = set()
        self.dialogs_opened = 0
        self.help_dialogs_opened = 0
        self.dialogs_closed_by_monkey = 0
        self.dialog_age = 0
        self.events = [
            (24, self.type_character), (4, self.type_word), (24, self.press_key),
            (6, self.press_more_key), (8, self.paste), (2, self.paste_primary),
            (14, self.click_control), (6, self.click_anywhere), (2, self.double_click),
            (2, self.right_click), (2, self.drag), (2, self.wheel), (2, self.open_help),
            (2, self.print_window), (1, self.close_dialog),
        ]
        self.weights = [weight for weight, _ in self.events]

    def note(self, text):
        self.recent.append(text)

    # The events. Each draws all its random numbers first, so the sequence of events depends
    # on the seed alone, whatever the program showed at the time.
    def type_character(self):
        character = self.random.choice(TYPED_CHARACTERS)
        self.note(f"type {character!r}")
        self.desktop.type(character)

    def type_word(self):
        word = self.random.choice(TYPED_WORDS)
        self.note(f"type {word!r}")
        self.desktop.type(word)

    def press_key(self):
        key = self.random.choice(KEYS)
        self.note(f"key {key}")
        self.desktop.key(key)

    def press_more_key(self):
        key = self.random.choice(MORE_KEYS)
        self.note(f"key {key}")
        self.desktop.key(key)

    def paste(self):
        text = self.random.choice(HOSTILE_TEXTS)
        keys = self.random.choice(["ctrl+v", "shift+Insert"])
        self.note(f"paste {text[:40]!r}{'...' if len(text) > 40 else ''} with {keys}")
        set_selection("clipboard", text)
        self.desktop.key(keys)

    def paste_primary(self):
        text = self.random.choice(HOSTILE_TEXTS)
        name = self.random.choice(["CpuFreq", "Baudrate"])
        self.note(f"middle-click paste {text[:40]!r} into {name}")
        set_selection("primary", text)
        self.click_main(name, 0.5, 0.5, button=2)

    def click_control(self):
        controls = [("main", name) for name in MAIN_CONTROLS] + \
                   [("help", name) for name in HELP_CONTROLS]
        window_kind, name = self.random.choice(controls)
        u, v = self.random.uniform(0.2, 0.8), self.random.uniform(0.2, 0.8)
        if window_kind == "help":
            help_dialogs = [w for w in self.program.dialogs() if self.program.is_help_dialog(w)]
            if help_dialogs:
                self.note(f"click help dialog {name}")
                self.click_control_of(help_dialogs[-1], HELP_WINDOW_TWIPS, HELP_CONTROLS[name],
                                      u, v)
                return
            name = "Info"
        self.note(f"click {name}")
        self.click_main(name, u, v)

    def click_anywhere(self):
        u, v, on_screen = self.random.random(), self.random.random(), self.random.random() < 0.1
        if on_screen:
            self.note(f"click the screen at {u:.3f},{v:.3f}")
            width, height = self.desktop.screen_size()
            self.desktop.move_on_screen(int(u * width), int(v * height))
        else:
            window = self.top_window()
            self.note(f"click window {window} at {u:.3f},{v:.3f}")
            width, height = self.desktop.size(window)
            self.desktop.move(window, int(u * width), int(v * height))
        self.desktop.click()

    def double_click(self):
        name = self.random.choice(["List1", "CpuFreq", "Baudrate", "Calculate", "Label9"])
        u, v = self.random.random(), self.random.random()
        self.note(f"double-click {name}")
        self.click_main(name, u, v, repeat=2)

    def right_click(self):
        name = self.random.choice(list(MAIN_CONTROLS))
        self.note(f"right-click {name}")
        self.click_main(name, 0.5, 0.5, button=3)

    def drag(self):
        start, end = self.random.choice(list(MAIN_CONTROLS)), self.random.choice(list(MAIN_CONTROLS))
        self.note(f"drag from {start} to {end}")
        self.desktop.move(self.program.main, *self.point_in_main(start, 0.5, 0.5))
        self.desktop.button(1, True)
        self.desktop.move(self.program.main, *self.point_in_main(end, 0.5, 0.5))
        self.desktop.button(1, False)

    def wheel(self):
        button, turns = self.random.choice([4, 5]), self.random.randint(1, 5)
        self.note(f"wheel {'up' if button == 4 else 'down'} x{turns} over List1")
        self.click_main("List1", 0.5, 0.5, button=button, repeat=turns)

    def open_help(self):
        self.note("click Info")
        self.click_main("Info", 0.5, 0.5)

    def print_window(self):
        self.note("click Print Me !")
        blocked = bool(self.program.dialogs())
        self.click_main("PrintMe", 0.5, 0.5)
        # The print fails on a thread of its own (no print service), and its message opens
        # when it has: wait for it, so that the events after meet it at the same point in a
        # replay. A dialog already open keeps the click from reaching the button.
        if not blocked:
            self.program.settle()
            deadline = time.monotonic() + 10
            while not self.program.dialogs() and time.monotonic() < deadline:
                time.sleep(0.01)

    def close_dialog(self):
        dialogs = self.program.dialogs()
        self.note(f"close the top dialog ({len(dialogs)} open)")
        if dialogs:
            self.program.close(dialogs[-1])
            self.dialogs_closed_by_monkey += 1

    # Where a control lies, taken from its window's layout and scaled to the size the window
    # really has.
    def point(self, window, window_twips, control_twips, u, v):
        width, height = self.desktop.size(window)
        left, top, control_width, control_height = control_twips
        x = (left + u * control_width) * width / window_twips[0]
        y = (top + v * control_height) * height / window_twips[1]
        return int(x), int(y)

    def point_in_main(self, name, u, v):
        return self.point(self.program.main, MAIN_WINDOW_TWIPS, MAIN_CONTROLS[name], u, v)

    def click_control_of(self, window, window_twips, control_twips, u, v, button=1, repeat=1):
        self.desktop.move(window, *self.point(window, window_twips, control_twips, u, v))
        self.desktop.click(button, repeat)

    def click_main(self, name, u, v, button=1, repeat=1):
        self.click_control_of(self.program.main, MAIN_WINDOW_TWIPS, MAIN_CONTROLS[name], u, v,
                              button, repeat)

    def top_window(self):
        windows = self.program.windows()
        return windows[-1] if windows else self.program.main

    def step(self):
        _, event = self.random.choices(self.events, weights=self.weights)[0]
        event()

    def look_after_windows(self):
        """Counts new windows, closes a dialog left open too long, and keeps the keyboard focus
        on the program's top window as a window manager would."""
        windows = self.program.windows()
        for window in windows:
            if window != self.program.main and self.program.is_file_dialog(window):
                self.note(f"close the file dialog {window} unused")
                self.program.close(window)
                self.program.settle()
                windows = self.program.windows()
        new = [window for window in windows if window not in self.windows_seen]
        self.windows_seen.update(new)
        new_dialogs = [window for window in new if window != self.program.main]
        self.dialogs_opened += len(new_dialogs)
        self.help_dialogs_opened += len([w for w in new_dialogs if self.program.is_help_dialog(w)])
        dialogs = [window for window in windows if window != self.program.main]
        self.dialog_age = self.dialog_age + 1 if dialogs else 0
        if self.dialog_age > DIALOG_PATIENCE:
            self.note(f"close the lingering dialog {dialogs[-1]}")
            self.desktop.key("Escape")
            self.program.close(dialogs[-1])
            self.dialogs_closed_by_monkey += 1
            self.dialog_age = 0
            self.program.settle()
            windows = self.program.windows()
        if windows and self.desktop.focus() not in windows:
            self.desktop.set_focus(windows[-1])


def close_all_dialogs(program, desktop):
    program.settle()
    for _ in range(10):
        dialogs = program.dialogs()
        if not dialogs:
            return True
        desktop.key("Escape")
        program.close(dialogs[-1])
        program.settle()
    return not program.dialogs()


def copy_focused_text(program, desktop):
    """The text that ctrl+c copies from the focused control, through the real clipboard."""
    set_selection("clipboard", "<nothing copied>")
    placeholder_owner = desktop.clipboard_owner()
    desktop.key("ctrl+c")
    program.settle()
    # Where the clipboard is slow to change hands, the copy has happened once it has a new
    # owner.
    deadline = time.monotonic() + 5
    while desktop.clipboard_owner() == placeholder_owner and time.monotonic() < deadline:
        time.sleep(0.01)
    return clipboard_text()


def read_sixteen_mhz_list(program, desktop):
    """Computes 16 MHz / 500000 Bd with keyboard and mouse as a user would, and reads the list
    back one line at a time through the clipboard. Returns the lines and a reason for failure."""
    if not close_all_dialogs(program, desktop):
        return None, "a dialog could not be closed"
    desktop.set_focus(program.main)
    width, height = desktop.size(program.main)

    def click(name):
        left, top, control_width, control_height = MAIN_CONTROLS[name]
        x = (left + control_width / 2) * width / MAIN_WINDOW_TWIPS[0]
        y = (top + control_height / 2) * height / MAIN_WINDOW_TWIPS[1]
        desktop.move(program.main, int(x), int(y))
        desktop.click()

    # A box holding an invalid text keeps the focus, so the first text typed may land in the
    # other box; the second makes CpuFreq valid, and Enter then leads through Baudrate and
    # Calculate. After Calculate the focus is back in CpuFreq, and Tab goes on to Baudrate and
    # the list; the texts copied on the way show that each step landed where it should.
    focus_texts = []
    for _ in range(3):
        click("Baudrate")
        desktop.key("ctrl+a")
        desktop.type("500000")
        click("CpuFreq")
        desktop.key("ctrl+a")
        desktop.type("16")
        desktop.key("Return")
        desktop.key("ctrl+a")
        desktop.type("500000")
        desktop.key("Return")
        desktop.key("Return")
        program.settle()
        focus_texts = [copy_focused_text(program, desktop)]
        desktop.key("Tab")
        focus_texts.append(copy_focused_text(program, desktop))
        if focus_texts == ["16", "500000"]:
            break
    else:
        return None, f"the boxes did not read 16 and 500000 after Calculate: {focus_texts!r}"
    desktop.key("Tab")
    desktop.key("Home")
    lines = [copy_focused_text(program, desktop)]
    for _ in range(len(EXPECTED_LINES)):
        desktop.key("Down")
        lines.append(copy_focused_text(program, desktop))
    # Down on the last line stays there, so a list of exactly eleven lines reads its last
    # line twice.
    if lines[-1] != lines[-2]:
        return lines, "the list has more than eleven lines"
    return lines[:-1], ""


def mib(kib):
    return f"{kib / 1024:.1f} MiB"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--events", type=int, default=2000)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("program")
    parser.add_argument("window_probe")
    arguments = parser.parse_args()
    if arguments.seed is None:
        arguments.seed = random.SystemRandom().randrange(1, 2**31)

    if not os.environ.get("INSIDE_XVFB"):
        os.environ["INSIDE_XVFB"] = "1"
        command = [sys.executable, os.path.abspath(__file__), "--events", str(arguments.events), "--seed",
                   str(arguments.seed), os.path.abspath(arguments.program),
                   os.path.abspath(arguments.window_probe)]
        in_xvfb = os.path.join(os.path.dirname(os.path.abspath(__file__)), "in_xvfb.sh")
        os.execvp("bash", ["bash", in_xvfb, "1024x768x24", *command])

    print(f"monkey: seed {arguments.seed}, {arguments.events} events "
          f"(replay with --seed {arguments.seed})", flush=True)
    scratch = tempfile.mkdtemp(prefix="vq824t-monkey-")
    desktop = Desktop()
    program = Program(os.path.abspath(arguments.program), os.path.abspath(arguments.window_probe),
                      scratch, desktop)
    monkey = Monkey(program, desktop, arguments.seed)
    faults = []
    crashes = 0
    slowest_ping, slowest_at = 0.0, 0
    program.ping()
    memory_start = program.resident_kib()
    memory_peak = memory_start
    started = time.monotonic()

    def fault(text):
        faults.append(text)
        print(f"FAULT: {text}", file=sys.stderr)
        print("  last events: " + "; ".join(monkey.recent), file=sys.stderr, flush=True)

    for event in range(1, arguments.events + 1):
        monkey.step()
        # The program has handled every input sent before, so each event meets the state the
        # last one left, and a replay meets the same states.
        answer = program.settle() if program.alive() else None
        if not program.alive():
            crashes += 1
            fault(f"the program ended at event {event} with status {program.process.returncode}")
            program.start()
            continue
        if answer is None:
            fault(f"no answer to the ping within {PING_TIMEOUT_MS} ms at event {event}")
        elif answer > slowest_ping:
            slowest_ping, slowest_at = answer, event
        monkey.look_after_windows()
        if event % MEMORY_EVERY == 0:
            memory = program.resident_kib()
            memory_peak = max(memory_peak, memory)
            print(f"  event {event}: resident {mib(memory)}, slowest ping so far "
                  f"{slowest_ping:.1f} ms, {monkey.dialogs_opened} dialogs so far", flush=True)

    # A print started by the last events may still open its message in the middle of a read:
    # a list that reads wrong is read again, and only one that reads wrong three times is a
    # fault of the program.
    for attempt in range(1, 4):
        lines, reason = read_sixteen_mhz_list(program, desktop)
        if not reason and lines == EXPECTED_LINES:
            break
        print(f"  read {attempt} of the 16 MHz / 500000 Bd list failed: "
              f"{reason or 'the list differs'}", flush=True)
    if reason or lines != EXPECTED_LINES:
        fault(f"16 MHz / 500000 Bd: {reason or 'the list differs'}; read: {lines!r}")
    memory_end = program.resident_kib() if program.alive() else 0
    program.stop()
    elapsed = time.monotonic() - started

    print(f"monkey report (seed {arguments.seed}):")
    print(f"  events:            {arguments.events} in {elapsed:.0f} s")
    print(f"  crashes:           {crashes}")
    print(f"  slowest ping:      {slowest_ping:.1f} ms (event {slowest_at}); "
          f"limit {PING_TIMEOUT_MS} ms")
    print(f"  resident memory:   {mib(memory_start)} -> {mib(memory_end)} "
          f"(peak {mib(memory_peak)})")
    print(f"  dialogs opened:    {monkey.dialogs_opened} ({monkey.help_dialogs_opened} help, "
          f"the others messages and menus), closed by the monkey: "
          f"{monkey.dialogs_closed_by_monkey}")
    print(f"  16 MHz / 500000 Bd: {'eleven lines as expected' if lines == EXPECTED_LINES else 'WRONG'}")
    print(f"  faults:            {len(faults)}")
    program.log.close()
    with open(os.path.join(scratch, "program.log"), errors="replace") as log:
        messages = sorted(set(log.read().splitlines()))
    if messages:
        print(f"  program messages:  {len(messages)} distinct, e.g. {messages[:5]!r}")
    shutil.rmtree(scratch, ignore_errors=True)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
