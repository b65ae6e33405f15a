#!/usr/bin/python3
"""The window icon as the window system receives it: the _NET_WM_ICON property of the main
window and of the help dialog, read after each has mapped, compared size by size with the
build's own pictures of the icon (<size>.png, drawn from the SVG), on two starts of the program.

    window_icon.py PROGRAM PICTURE_DIR

Runs in an X server of its own (xvfb-run), without a window manager. The help dialog's window
is made after a Calculate has filled the list, so its icon is converted after much memory has
been allocated and freed: pixels read from memory that is no longer the icon's come out as
noise. The icon is used in another process, so it is checked there: inside the program, Qt's
own code reads the pixels, which no sanitizer of this build watches.
"""
import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xatom, display as Xdisplay

SIZES = (16, 32, 48)
MAIN_CAPTION = "VQ824T - Bit Timing - V2"
HELP_CAPTION = "How to use this tool"
# Premultiplied channels may differ by one step: the build stores the pictures premultiplied and
# the window system gets them back unpremultiplied.
CHANNEL_TOLERANCE = 1


def fail(message):
    sys.exit(f"FAIL: {message}")


def xdotool(*arguments):
    try:
        result = subprocess.run(["xdotool", *arguments], capture_output=True, text=True,
                                timeout=30)
    except subprocess.TimeoutExpired:
        fail(f"xdotool {' '.join(arguments)} did not finish within 30 s")
    if result.returncode != 0:
        fail(f"xdotool {' '.join(arguments)}: {result.stderr.strip()}")
    return result.stdout.strip()


def find_window(caption):
    found = xdotool("search", "--sync", "--onlyvisible", "--name", f"^{caption}$").split()
    if not found:
        fail(f"no window {caption!r}")
    return int(found[0])


def premultiplied(argb):
    alpha = argb >> 24
    channels = [(argb >> shift) & 0xFF for shift in (16, 8, 0)]
    return [alpha] + [(channel * alpha + 127) // 255 for channel in channels]


def picture(picture_dir, size):
    """The build's picture of one size as premultiplied (alpha, red, green, blue) pixels."""
    raw = subprocess.run(["convert", os.path.join(picture_dir, f"{size}.png"), "-depth", "8",
                          "rgba:-"], capture_output=True, check=True, timeout=30).stdout
    if len(raw) != 4 * size * size:
        fail(f"the {size} px picture has {len(raw)} bytes, not {4 * size * size}")
    pixels = []
    for index in range(0, len(raw), 4):
        red, green, blue, alpha = raw[index:index + 4]
        pixels.append(premultiplied(alpha << 24 | red << 16 | green << 8 | blue))
    return pixels


def icon_of(desktop, window_id):
    """The sizes of a window's _NET_WM_ICON: {size: [ARGB value per pixel]}."""
    atom = desktop.intern_atom("_NET_WM_ICON")
    prop = desktop.create_resource_object("window", window_id).get_full_property(
        atom, Xatom.CARDINAL)
    if prop is None:
        fail(f"window {window_id:#x} has no _NET_WM_ICON")
    values = list(prop.value)
    icon = {}
    while values:
        if len(values) < 2:
            fail("_NET_WM_ICON ends inside a size")
        width, height = values[0], values[1]
        if width != height or len(values) < 2 + width * height:
            fail(f"_NET_WM_ICON holds a {width}x{height} picture that does not fit")
        icon[width] = values[2:2 + width * height]
        del values[:2 + width * height]
    return icon


def compare(icon, pictures, what):
    """Fails unless every size of the icon matches the build's picture of that size."""
    if sorted(icon) != sorted(pictures):
        fail(f"{what}: sizes {sorted(icon)}, not {sorted(pictures)}")
    for size, expected in pictures.items():
        wrong = 0
        largest = 0
        for argb, reference in zip(icon[size], expected):
            difference = max(abs(a - b) for a, b in zip(premultiplied(argb), reference))
            largest = max(largest, difference)
            wrong += difference > CHANNEL_TOLERANCE
        if wrong:
            fail(f"{what}: {wrong} of {size * size} pixels of the {size} px icon differ from "
                 f"the build's picture (by up to {largest} in a channel)")


def one_start(desktop, program, pictures):
    """Starts the program, reads the icons of its main window and its help dialog, ends it.
    Returns the two icons."""
    environment = dict(os.environ, XDG_RUNTIME_DIR=tempfile.mkdtemp(), QT_QPA_PLATFORM="xcb")
    process = subprocess.Popen([program], env=environment)
    try:
        main = find_window(MAIN_CAPTION)
        main_icon = icon_of(desktop, main)
        compare(main_icon, pictures, "main window")

        xdotool("windowfocus", "--sync", str(main))
        xdotool("type", "--delay", "50", "20")
        xdotool("key", "Return")
        xdotool("type", "--delay", "50", "1000000")
        # The keys queue in order: Info is reached once Calculate has put the focus back.
        xdotool("key", "Return", "Return")
        xdotool("key", "Tab", "Tab", "Tab", "Tab", "Tab", "Return")
        help_icon = icon_of(desktop, find_window(HELP_CAPTION))
        compare(help_icon, pictures, "help dialog")
        if process.poll() is not None:
            fail(f"the program ended with status {process.returncode}")
        return main_icon, help_icon
    finally:
        process.kill()
        process.wait()


def main():
    program, picture_dir = (os.path.abspath(argument) for argument in sys.argv[1:3])
    if not os.environ.get("INSIDE_XVFB"):
        os.environ["INSIDE_XVFB"] = "1"
        os.execvp("xvfb-run", ["xvfb-run", "--auto-servernum",
                               "--server-args=-screen 0 1024x768x24", sys.executable,
                               os.path.abspath(__file__), program, picture_dir])
    pictures = {size: picture(picture_dir, size) for size in SIZES}
    # One connection for the whole test: the X server resets when its last client leaves.
    desktop = Xdisplay.Display()
    first = one_start(desktop, program, pictures)
    second = one_start(desktop, program, pictures)
    if first != second:
        fail("the icons differ from one start to the next")
    print(f"_NET_WM_ICON of the main window and the help dialog: sizes {list(SIZES)} match the "
          f"build's pictures, the same on two starts")


main()
