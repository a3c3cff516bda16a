#!/usr/bin/python3
"""Keys as a keyboard sends them: the program on a real X server, each case
started afresh on a data file of its own, keys pressed with xdotool through
the server's keymap (a US or a German layout), then "Save" pressed with
Alt+S. What a key did is read from the bytes saved; what Qt said of it from
the program's standard error, which must hold no warning of Qt's.

    with-x-server /usr/bin/python3 keyboard_test.py <path to quillbarn> [case ...]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

# Two positions; the start-up load adds a spare row below them.
DATA = b"ACME;100;12;;13;;;#Globex;250;31;;29;;;#"
ACME = b"ACME;100;12;;13;;;#"
GLOBEX = b"Globex;250;31;;29;;;#"
EMPTY = b";;;;;;;#"

# Every case starts with the focus on "Reload data"; Shift+Tab from there
# reaches the grid without a click, so nothing is evaluated unless a case
# asks for it. The grid then stands on its current cell, Stock of row 1.
INTO_GRID = ["shift+Tab"]

# name: (layout, keys, bytes saved)
CASES = {
    # Ctrl+Plus however the keyboard reaches it: Shift+= on a US keyboard,
    # a key of its own on a German one, and the keypad's.
    "ctrl+plus us": ("us", INTO_GRID + ["ctrl+plus"], EMPTY + ACME + GLOBEX + EMPTY),
    "ctrl+shift+equal us": ("us", INTO_GRID + ["ctrl+shift+equal"], EMPTY + ACME + GLOBEX + EMPTY),
    "ctrl+keypad plus us": ("us", INTO_GRID + ["ctrl+KP_Add"], EMPTY + ACME + GLOBEX + EMPTY),
    "ctrl+plus de": ("de", INTO_GRID + ["ctrl+plus"], EMPTY + ACME + GLOBEX + EMPTY),
    "ctrl+keypad plus de": ("de", INTO_GRID + ["ctrl+KP_Add"], EMPTY + ACME + GLOBEX + EMPTY),
    "ctrl+minus us": ("us", INTO_GRID + ["ctrl+minus"], GLOBEX + EMPTY),
    "ctrl+keypad minus us": ("us", INTO_GRID + ["ctrl+KP_Subtract"], GLOBEX + EMPTY),
    "ctrl+minus de": ("de", INTO_GRID + ["ctrl+minus"], GLOBEX + EMPTY),
}

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def wait_for(condition, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def qt_warnings(stderr):
    """Lines of standard error that Qt wrote as warnings of its own."""
    harmless = ("QStandardPaths: XDG_RUNTIME_DIR not set",)
    return [line for line in stderr.splitlines() if line.strip() and not line.startswith(harmless)]


class Program:
    """The program in a folder of its own, its window focused."""

    def __init__(self, program, work, data):
        self.work = work
        self.data_file = os.path.join(work, "data.pdb")
        with open(self.data_file, "wb") as data_file:
            data_file.write(data)
        self.stderr = open(os.path.join(work, "stderr"), "w+")
        env = dict(os.environ, LC_ALL="C.UTF-8", QT_QPA_PLATFORM="xcb")
        self.process = subprocess.Popen([program], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=self.stderr)
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.process.pid)],
                                capture_output=True, text=True, timeout=60).stdout.split()
        if not window:
            raise RuntimeError("the window did not show")
        self.window = window[0]
        # No window manager: the window gets the keyboard by hand.
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], check=True, timeout=30)

    def keys(self, keys):
        for key in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True, timeout=30)

    def saved(self):
        """Presses Alt+S and gives the bytes written, once they are."""
        before = os.stat(self.data_file).st_mtime_ns
        self.keys(["alt+s"])
        wait_for(lambda: os.stat(self.data_file).st_mtime_ns != before)
        with open(self.data_file, "rb") as data_file:
            return data_file.read()

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.stderr.seek(0)
        text = self.stderr.read()
        self.stderr.close()
        return text


def set_layout(layout):
    subprocess.run(["setxkbmap", "-layout", layout], check=True, timeout=30)


def run_case(program, name, layout, keys, expected):
    set_layout(layout)
    work = tempfile.mkdtemp(prefix="quillbarn-keys-")
    session = None
    try:
        session = Program(program, work, DATA)
        session.keys(keys)
        saved = session.saved()
        stderr = session.close()
        session = None
        check(saved == expected, "%s: saved %r" % (name, saved) + ("" if saved == expected else ", expected %r" % expected))
        warnings = qt_warnings(stderr)
        check(not warnings, "%s: no warning from Qt%s" % (name, "" if not warnings else ": " + " | ".join(warnings)))
    finally:
        if session is not None:
            session.close()
        shutil.rmtree(work, ignore_errors=True)


def main(arguments):
    program = arguments[0]
    chosen = arguments[1:] or list(CASES)
    for name in chosen:
        layout, keys, expected = CASES[name]
        run_case(program, name, layout, keys, expected)
    set_layout("us")
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
