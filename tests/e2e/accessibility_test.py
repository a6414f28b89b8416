#!/usr/bin/python3
"""Reads and drives the editor's panels over the accessibility bus, as assistive tools do.

Run by accessibility_test.sh inside a session bus and an X server of its own, from the data folder.
"""

import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

KINDS = ["KVPolygon", "Road", "Tree", "Sign", "Building"]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


def wait_for(find, what, seconds=20.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    check(False, what)
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(i), depth + 1)


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "Marvane":
            return app
    return None


def find(app, role, name):
    for node in walk(app):
        if node.get_role() == role and node.get_name() == name:
            return node
    return None


def children(node):
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def selected(node):
    return node.get_state_set().contains(Atspi.StateType.SELECTED)


def press(node):
    names = [node.get_action_name(i) for i in range(node.get_n_actions())]
    check("Press" in names, f"{node.get_name()} has a press action: {names}")
    if "Press" in names:
        node.do_action(names.index("Press"))


def main(editor):
    # The accessibility bus runs before the program starts, as on a desktop with a screen reader.
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.a11y.Bus.GetAddress"], check=True, stdout=subprocess.DEVNULL, timeout=60)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    program = subprocess.Popen([editor, "levels/town.kv"], env=env)
    try:
        app = wait_for(application, "the editor is on the accessibility bus")
        if app is None:
            return
        entities = wait_for(lambda: find(app, Atspi.Role.LIST, "Entities"), "the entity list is a list")
        if entities is None:
            return
        rows = children(entities)
        check([row.get_role() for row in rows] == [Atspi.Role.LIST_ITEM] * len(KINDS),
              "every row of the entity list is a list item")
        check([row.get_name() for row in rows] == KINDS, f"the rows are named by kind: {[r.get_name() for r in rows]}")
        check(not any(selected(row) for row in rows), "no kind is chosen at the start")
        extents = [row.get_extents(Atspi.CoordType.SCREEN) for row in rows]
        check(all(e.width > 0 and e.height == 30 for e in extents), "each row has its place on the screen")
        check(all(b.y == a.y + 30 and b.x == a.x for a, b in zip(extents, extents[1:])), "the rows lie one below the other")
        road = rows[KINDS.index("Road")]
        check("3k + 1" in (road.get_description() or ""), f"the road row tells of its points: {road.get_description()}")

        # Choosing a kind as a user of the tool does: the row's press action.
        press(road)
        wait_for(lambda: selected(road), "the chosen kind shows as selected")
        wait_for(lambda: find(app, Atspi.Role.LABEL, "Creating new Road"), "the status bar tells of the road being placed")
        check([selected(row) for row in rows] == [kind == "Road" for kind in KINDS], "only the road row is selected")

        # The History list is found by its name.
        wait_for(lambda: find(app, Atspi.Role.LIST, "History"), "the History list is named")

        # The hierarchy is readable and choosable the same way.
        hierarchy = wait_for(lambda: find(app, Atspi.Role.TREE, "Hierarchy"), "the hierarchy is a tree")
        if hierarchy is not None:
            items = children(hierarchy)
            names = [item.get_name() for item in items]
            check(len(names) > 2 and names[0] == "Root node", f"the tree lists the root and the level: {names[:4]}")
            if len(items) > 2:
                press(items[2])
                wait_for(lambda: selected(items[2]), "the entity chosen in the tree is selected")
                check(not selected(road), "choosing an entity ends placing the road")

                # The chosen entity's values: named fields holding its numbers, its points table cells.
                def position_text():
                    field = find(app, Atspi.Role.TEXT, "Position x")
                    if field is None:
                        return None
                    text = Atspi.Text.get_text(field, 0, Atspi.Text.get_character_count(field))
                    return text if text else None
                text = wait_for(position_text, "the Properties panel has a Position x field with a value")
                if text is not None:
                    check(text.lstrip("-").replace(".", "", 1).replace("e", "", 1).replace("+", "", 1).isdigit(),
                          f"the position is a number: {text!r}")
                points = find(app, Atspi.Role.TABLE, "Control points")
                check(points is not None, "the control points are a table")
                if points is not None:
                    cells = [c for c in children(points) if c.get_role() == Atspi.Role.TABLE_CELL]
                    check(len(cells) >= 3, f"the points' values are table cells: {len(cells)}")

            # The filter box beside the tree: found by its name, its text set and read over the bus,
            # and the tree listing only what it names.
            def filter_box():
                for node in walk(app):
                    if node.get_name() == "Filter by name" and node.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY):
                        return node
                return None
            box = wait_for(filter_box, "the hierarchy's filter box is on the bus by its name")
            if box is not None:
                check(box.get_state_set().contains(Atspi.StateType.EDITABLE), "the filter box is editable")
                Atspi.EditableText.set_text_contents(box, "Road")
                wait_for(lambda: Atspi.Text.get_text(box, 0, Atspi.Text.get_character_count(box)) == "Road",
                         "the filter box's text reads back over the bus")

                def listed_roads():
                    names = [item.get_name() for item in children(hierarchy)][1:]
                    return names if names and all(name.startswith("Road") for name in names) else None
                wait_for(listed_roads, "the tree lists only the roads once the filter says Road")
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()


if __name__ == "__main__":
    main(sys.argv[1])
    print("FAILED" if failures else "PASSED", flush=True)
    sys.exit(1 if failures else 0)
