#!/usr/bin/python3
"""The program as a screen reader sees it over AT-SPI: starts it on a data
file, lists its accessible tree, checks the window, the table of positions,
the commission box and the buttons, then clicks a cell and listens for what
it is told.

    with-accessibility-bus /usr/bin/python3 atspi_test.py <path to quillbarn>
"""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

# As they read: without the blanks that set them off on screen.
HEADERS = ["Stock", "Shares", "Buy", "B.total", "Sell", "S.total", "Profit $", "Profit %"]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def wait_for(find, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    return None


def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name and app.childCount > 0:
            return app
    return None


def descendant(root, role, name=None):
    def matches(node):
        return node.getRole() == role and (name is None or node.name == name)
    return pyatspi.findDescendant(root, matches)


def listing(node, depth=0, limit=12):
    extra = ""
    if node.getRole() == pyatspi.ROLE_TABLE:
        table = node.queryTable()
        extra = " (%d rows x %d columns)" % (table.nRows, table.nColumns)
    lines = ["  " * depth + "[%s] %r%s" % (node.getRoleName(), node.name, extra)]
    for i in range(min(node.childCount, limit)):
        lines += listing(node.getChildAtIndex(i), depth + 1, limit)
    if node.childCount > limit:
        lines.append("  " * (depth + 1) + "... %d children in all" % node.childCount)
    return lines


def heard_while(action, done, seconds=30.0):
    """Events heard from the moment `action` runs until `done(heard)` holds."""
    heard = []

    def listen(event):
        try:
            heard.append((event.type, event.source.getRoleName(), event.source.name, event.detail1))
        except Exception:  # a source gone meanwhile
            pass

    deadline = time.monotonic() + seconds

    def poll():
        if done(heard) or time.monotonic() > deadline:
            pyatspi.Registry.stop()
            return False
        return True

    kinds = ["focus:", "object:state-changed:focused", "object:property-change:accessible-name"]
    pyatspi.Registry.registerEventListener(listen, *kinds)
    GLib.timeout_add(100, lambda: action() and False)
    GLib.timeout_add(100, poll)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(listen, *kinds)
    return heard


def main(program):
    work = tempfile.mkdtemp(prefix="quillbarn-atspi-")
    with open(os.path.join(work, "data.pdb"), "wb") as data:
        data.write(b"ACME;10;12 3/8;;13;;;#Soci\xe9t\xe9;5;20;;21;;;#")
    env = dict(os.environ, LC_ALL="C.UTF-8")
    process = subprocess.Popen([program], cwd=work, env=env)
    try:
        app = wait_for(lambda: application(os.path.basename(program)))
        check(app is not None, "the program shows up on the accessibility bus")
        if app is None:
            return
        print("\n".join(listing(app)))

        frame = descendant(app, pyatspi.ROLE_FRAME, "Quillbarn  ver. 1b")
        check(frame is not None, "the window is a frame named by its caption")
        grid = descendant(app, pyatspi.ROLE_TABLE, "Positions")
        check(grid is not None, "the grid is a table named Positions")
        if grid is None:
            return
        table = grid.queryTable()
        check(table.nColumns == 8, "8 columns")
        check(table.nRows == 3, "one row per position row: two positions and the spare row")
        check([table.getColumnHeader(c).name for c in range(8)] == HEADERS, "the column headers")
        cells = {(0, 0): "ACME", (0, 2): "12 3/8", (1, 0): "Soci\u00e9t\u00e9", (1, 4): "21", (2, 0): ""}
        for (row, col), text in cells.items():
            cell = table.getAccessibleAt(row, col)
            check(cell.getRole() == pyatspi.ROLE_TABLE_CELL and cell.name == text,
                  "cell %d,%d reads %r" % (row, col, text))

        box = descendant(app, pyatspi.ROLE_TEXT, "Comission")
        check(box is not None, "the commission box is named by its label")
        if box is not None:
            labels = [target.name for relation in box.getRelationSet()
                      if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                      for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
            check(labels == ["Comission"], "the commission box is labelled by the label Comission")
        for caption in ["Reload data", "Save", "Exit"]:
            check(descendant(app, pyatspi.ROLE_PUSH_BUTTON, caption) is not None, "the button " + caption)

        # A click on the Buy cell of the first position moves there and
        # evaluates the rows.
        target = table.getAccessibleAt(0, 2).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        def cell_focused(heard):
            focus = [e[1:3] for e in heard if e[0].startswith("focus:")]
            return ("table cell", "12 3/8") in focus
        heard = heard_while(lambda: pyatspi.Registry.generateMouseEvent(
            target.x + target.width // 2, target.y + target.height // 2, pyatspi.MOUSE_B1C), cell_focused)
        # Whatever else is still on its way.
        heard += heard_while(lambda: None, lambda heard: False, seconds=1.0)
        for event in heard:
            print("heard", event)
        focused = [e for e in heard if e[0].startswith("object:state-changed:focused") and e[3] == 1]
        check(any(e[1] == "table cell" and e[2] == "12 3/8" for e in focused), "the clicked cell is focused")
        check(bool(focused) and focused[-1][1:3] == ("table cell", "12 3/8"),
              "and nothing after it: the cell stands for its editor")
        current = table.getAccessibleAt(0, 2)
        focused_cells = [(row, col) for row in range(table.nRows) for col in range(8)
                         if table.getAccessibleAt(row, col).getState().contains(pyatspi.STATE_FOCUSED)]
        check(focused_cells == [(0, 2)], "one cell says it is focused")
        check(any(e[0].startswith("object:property-change:accessible-name") and e[1] == "table cell"
                  and e[2] == "133.74" for e in heard), "the new buy total is announced")
        check(table.getAccessibleAt(0, 3).name == "133.74", "the buy total reads 133.74")

        # Text set by a client is typed into the cell, separators refused.
        current.queryEditableText().setTextContents("12;5#")
        check(wait_for(lambda: current.queryText().getText(0, -1) == "125" or None, 5) is not None,
              "text set into the current cell is what it holds, without the separators")
        other = table.getAccessibleAt(1, 1)
        other.queryEditableText().setTextContents("300")
        check(wait_for(lambda: other.name == "300" or None, 5) is not None, "and so into another cell")
    finally:
        process.terminate()
        process.wait(timeout=10)
    print("%d failed" % len(failures))


if __name__ == "__main__":
    main(sys.argv[1])
    sys.exit(1 if failures else 0)
