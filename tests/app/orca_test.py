#!/usr/bin/python3
"""What the screen reader Orca says while a user works the grid with the
keys: starts Orca with its speech written to its debug log instead of a
synthesizer, starts the program on a small data file, presses keys on the
virtual X screen with xdotool and compares what Orca said after each key with
what a user must hear.

    with-accessibility-bus /usr/bin/python3 orca_test.py <quillbarn>
    with-accessibility-bus /usr/bin/python3 orca_test.py <quillbarn> --beside <tablewidgetreference>

With --beside, the same keys also go to the ordinary Qt table of
tablewidgetreference, and both transcripts are printed side by side.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

# Evaluated already, so the first click changes no position row.
DATA = (b"ACME;100;12 3/8;1247.49;13 1/4;1315.01;67.52;5.41#"
        b"Globex;250;31.5;7884.99;29.75;7427.51;-457.48;-5.80#"
        b"Initech;40;88 1/2;3549.99;90;3590.01;40.02;1.13#")

GLOBEX = ["Globex.", "250.", "31.5.", "7884.99.", "29.75.", "7427.51.", "-457.48.", "-5.80."]

# (key, what Orca must say after it). None: not checked (reaching the grid).
# Entering, Orca names the table and its size once, then reads the current
# cell's row; a move to another column says the column's header and the
# cell's text, one to another row reads the row.
STEPS = [
    ("Tab", None),
    ("Tab", None),
    ("Tab", None),
    ("Tab", ["Positions.", "table with 4 rows 8 columns", "ACME.", "100.", "12 3/8.", "1247.49.", "13 1/4.",
             "1315.01.", "67.52.", "5.41."]),
    ("Right", ["Shares column header 100."]),
    ("Right", ["Buy column header 12 3/8."]),
    ("Down", GLOBEX),
    ("Left", ["Shares column header 250."]),
    ("Home", ["Stock column header Globex."]),
    ("End", ["Profit % column header -5.80."]),
    # A new number of shares; the move evaluates, and the buy total then
    # reads the new result.
    ("Home", ["Stock column header Globex."]),
    ("Right", ["Shares column header 250."]),
    ("3", None),
    ("0", None),
    ("0", None),
    ("Right", ["Buy column header 31.5."]),
    ("Right", ["B.total column header 9459.99."]),
]

# The ordinary table is reached by one Tab from its button.
REFERENCE_KEYS = ["Tab", "Right", "Right", "Down", "Left", "Home", "End"]

# Orca's debug log opened line-buffered: Orca opens it with a block buffer,
# and each key's speech is read from the log as soon as it is spoken.
LAUNCHER = (
    "import builtins, runpy, sys\n"
    "plain = builtins.open\n"
    "def opener(name, mode='r', *args, **kwargs):\n"
    "    if name == sys.argv[-1] and mode == 'w':\n"
    "        return plain(name, mode, 1, **kwargs)\n"
    "    return plain(name, mode, *args, **kwargs)\n"
    "builtins.open = opener\n"
    "sys.argv[0] = '/usr/bin/orca'\n"
    "runpy.run_path('/usr/bin/orca', run_name='__main__')\n")

SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: ?\{'| voice=|$)", re.M)


class Session:
    """Orca and one program on the current X display and accessibility bus."""

    def __init__(self, program, work):
        self.work = work
        self.log = os.path.join(work, "orca.log")
        env = dict(os.environ)
        for name in ["config", "data", "runtime", "home", "prefs"]:
            os.makedirs(os.path.join(work, name), mode=0o700)
        env.update(XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_RUNTIME_DIR=os.path.join(work, "runtime"), HOME=os.path.join(work, "home"),
                   GSETTINGS_BACKEND="memory", LC_ALL="C.UTF-8")
        # Speech off: Orca still logs every utterance, and needs no
        # synthesizer or sound device. No braille display either.
        settings = {"enableSpeech": False, "enableBraille": False, "enableBrailleMonitor": False}
        with open(os.path.join(work, "prefs", "user-settings.conf"), "w") as prefs:
            json.dump({"general": dict(settings, firstStart=False),
                       "profiles": {"default": dict(settings, profile=["Default", "default"])},
                       "pronunciations": {}, "keybindings": {}}, prefs)
        with open(os.path.join(work, "data.pdb"), "wb") as data:
            data.write(DATA)
        self.orca_output = open(os.path.join(work, "orca.out"), "w")
        self.orca = subprocess.Popen(
            ["/usr/bin/python3", "-c", LAUNCHER, "--replace", "-u", os.path.join(work, "prefs"),
             "--debug-file", self.log], env=env, stdout=self.orca_output, stderr=subprocess.STDOUT)
        self.program = None
        if not self.wait(lambda text: "ORCA: Starting ATSPI registry." in text, 60):
            raise RuntimeError("Orca did not start")
        self.program = subprocess.Popen([program], cwd=work, env=env)
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quillbarn  ver"],
                                capture_output=True, text=True, timeout=60).stdout.split()
        if not window:
            raise RuntimeError("the window did not show")
        # No window manager: the window gets the keyboard by hand.
        subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], check=True, timeout=30)
        if not self.wait(lambda text: "Reload data push button" in text, 60):
            raise RuntimeError("Orca did not speak the first button")
        self.quiet(0)

    def text(self):
        try:
            with open(self.log, errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def wait(self, condition, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if condition(self.text()):
                return True
            time.sleep(0.1)
        return False

    def quiet(self, start, settle=1.5, limit=20.0):
        """The log from `start` on, once Orca has written nothing for `settle` seconds."""
        begun = time.monotonic()
        size = len(self.text())
        changed = begun
        while time.monotonic() - begun < limit:
            time.sleep(0.1)
            now = len(self.text())
            if now != size:
                size, changed = now, time.monotonic()
            elif time.monotonic() - changed >= settle:
                break
        return self.text()[start:]

    def press(self, key):
        """What Orca said after the key, without its echo of the key itself."""
        start = len(self.text())
        subprocess.run(["xdotool", "key", key], check=True, timeout=30)
        spoken = SPEECH.findall(self.quiet(start))
        echo = key.lower() + " "
        return [s for s in spoken if s != echo and s != key]

    def close(self):
        for process in [self.program, self.orca]:
            if process is None:
                continue
            process.terminate()
            try:
                process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.orca_output.close()


def transcript(program, keys):
    work = tempfile.mkdtemp(prefix="quillbarn-orca-")
    session = None
    try:
        session = Session(program, work)
        return [(key, session.press(key)) for key in keys]
    finally:
        if session is not None:
            session.close()
        shutil.rmtree(work, ignore_errors=True)


def main(arguments):
    program = arguments[0]
    heard = transcript(program, [key for key, _ in STEPS])
    failures = 0
    for (key, said), (_, expected) in zip(heard, STEPS):
        ok = expected is None or said == expected
        failures += 0 if ok else 1
        print("%s %-5s %s" % ("ok  " if ok else "FAIL", key, " ".join(said)))
        if not ok:
            print("           expected: %s" % " ".join(expected))
    if len(arguments) == 3 and arguments[1] == "--beside":
        reference = transcript(arguments[2], REFERENCE_KEYS)
        ours = heard[3:3 + len(REFERENCE_KEYS)]
        print("\n| key | QTableWidget | Quillbarn |\n|---|---|---|")
        for (key, theirs), (_, mine) in zip(reference, ours):
            print("| %s | %s | %s |" % (key, " ".join(theirs), " ".join(mine)))
    print("%d passed, %d failed" % (len(STEPS) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
