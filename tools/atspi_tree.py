#!/usr/bin/python3
"""Lists the app's windows as a screen reader meets them, read through AT-SPI: one line a node, its role, name and
state, indented by depth. Only what is shown is listed; a nameless panel or filler adds no line of its own (its
children stand at its depth), as a screen reader passes over it.

Run by tools/atspi_tree.sh, inside a D-Bus session with the accessibility bus, while the app runs. It lists the
login page, logs in through AT-SPI alone (types into the fields and presses "Accedi" by its action), lists the
dashboard, opens the vehicle board from the top menu and chooses a calendar in its filters, by their actions alone,
and lists it: a table gives its size and its headers, and of its cells those shown that hold something; a card then
takes the focus by its action, and the focused place is said with its row's and column's headers, as a screen reader
says a table's cell.

    atspi_tree.py --phone NUMBER --password PASSWORD [--timeout SECONDS]
"""
import argparse
import sys
import time

import pyatspi

# States a screen reader says; the others (showing, visible, opaque...) hold for every listed node.
SPOKEN = [
    ("focused", pyatspi.STATE_FOCUSED),
    ("focusable", pyatspi.STATE_FOCUSABLE),
    ("checkable", pyatspi.STATE_CHECKABLE),
    ("checked", pyatspi.STATE_CHECKED),
    ("selected", pyatspi.STATE_SELECTED),
    ("expandable", pyatspi.STATE_EXPANDABLE),
    ("expanded", pyatspi.STATE_EXPANDED),
    ("collapsed", pyatspi.STATE_COLLAPSED),
    ("editable", pyatspi.STATE_EDITABLE),
    ("has-popup", pyatspi.STATE_HAS_POPUP),
]
SILENT_ROLES = {"panel", "filler", "unknown", "scroll pane", "viewport"}
# A table's cells listed at most, beyond its headers.
TABLE_CELLS = 24


def states(node):
    s = node.getState()
    words = [word for word, state in SPOKEN if s.contains(state)]
    if not s.contains(pyatspi.STATE_SENSITIVE):
        words.insert(0, "disabled")
    return words


def shown(node):
    s = node.getState()
    return s.contains(pyatspi.STATE_SHOWING) and s.contains(pyatspi.STATE_VISIBLE)


def line(node, depth, extra=""):
    words = states(node)
    value = ""
    try:
        value_iface = node.queryValue()
        value = " = %g" % value_iface.currentValue
    except NotImplementedError:
        pass
    description = node.description or ""
    return "%s%s \"%s\"%s%s%s%s" % ("  " * depth, node.getRoleName(), node.name or "", value,
                                   (" (" + description + ")") if description else "", extra,
                                   (" [" + ", ".join(words) + "]") if words else "")


def walk_table(node, depth, out):
    table = node.queryTable()
    out.append(line(node, depth, " %d rows x %d columns" % (table.nRows, table.nColumns)))
    listed = 0
    for i in range(node.childCount):
        cell = node.getChildAtIndex(i)
        if cell is None or not shown(cell):
            continue
        # The headers always; a day cell when it holds something.
        if cell.getRoleName() == "table cell" and not cell.name and cell.childCount == 0:
            continue
        if cell.getRoleName() == "table cell":
            if listed == TABLE_CELLS:
                out.append("%s..." % ("  " * (depth + 1)))
            listed += 1
            if listed > TABLE_CELLS:
                continue
        out.append(line(cell, depth + 1))
        for k in range(cell.childCount):
            part = cell.getChildAtIndex(k)
            if part is not None:
                out.append(line(part, depth + 2))


def walk(node, depth, out):
    try:
        role = node.getRoleName()
        name = node.name or ""
    except Exception:  # a node that went while it was read
        return
    if depth > 0 and not shown(node):
        return
    if role == "table":
        try:
            walk_table(node, depth, out)
            return
        except NotImplementedError:
            pass
    speaks = bool(name) or role not in SILENT_ROLES
    if speaks:
        out.append(line(node, depth))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1 if speaks else depth, out)


def find(node, test):
    if node is None:
        return None
    try:
        if test(node):
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), test)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def the_app(timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name.lower() == "flottaxis" and app.childCount > 0:
                return app
        time.sleep(0.5)
    names = [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)]
    sys.exit("the app did not show up on the accessibility bus in %d s (there: %s)" % (timeout, names))


def wait_for(app, test, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        node = find(app, lambda n: shown(n) and test(n))
        if node is not None:
            return node
        time.sleep(0.5)
    sys.exit("%s did not show in %d s" % (what, timeout))


def press(node):
    """Presses a button, or toggles a check box or radio button, by its action, as a screen reader does."""
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    actions.doAction(names.index("Press") if "Press" in names else names.index("Toggle"))


def listing(app, title):
    lines = []
    walk(app, 0, lines)
    print("== %s ==" % title)
    print("\n".join(lines))
    print()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--phone", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--timeout", type=int, default=60)
    args = parser.parse_args()

    app = the_app(args.timeout)
    phone = wait_for(app, lambda n: n.getRoleName() == "text" and n.name == "Numero di cellulare", args.timeout,
                     "the login page")
    listing(app, "Login page")

    phone.queryEditableText().setTextContents(args.phone)
    password = find(app, lambda n: n.getRoleName() in ("password text", "text") and n.name == "Password")
    password.queryEditableText().setTextContents(args.password)
    press(find(app, lambda n: n.getRoleName() == "push button" and n.name == "Accedi"))

    wait_for(app, lambda n: n.getRoleName() == "page tab" and n.name == "Dashboard", args.timeout, "the dashboard")
    # The dashboard's tiles come with its first answers.
    time.sleep(3)
    listing(app, "Dashboard")

    # The vehicle board, by the top menu's group and its choice.
    press(find(app, lambda n: n.getRoleName() == "page tab" and n.name == "Calendari"))
    press(wait_for(app, lambda n: n.getRoleName() == "menu item" and n.name == "Calendario Veicoli", args.timeout,
                   "the menu's choice"))
    board = wait_for(app, lambda n: n.getRoleName() == "table" and n.name == "Calendario Veicoli", args.timeout,
                     "the vehicle board")
    # The demo's default calendar holds a vehicle without engagements: "Cantieri", chosen in the board's filters by
    # the corner's button and the drawer's radio button, holds those of the days around today.
    time.sleep(2)
    press(wait_for(board, lambda n: n.getRoleName() == "push button" and n.name == "Filtri", args.timeout,
                   "the board's filter button"))
    press(wait_for(app, lambda n: n.getRoleName() == "radio button" and n.name == "Cantieri", args.timeout,
                   "the drawer's calendars"))
    wait_for(board, lambda n: n.getRoleName() == "table column header" and n.name == "Furgone grande",
             args.timeout, "the board of the calendar chosen")
    # The board's cells come with its read.
    time.sleep(3)
    listing(app, "Vehicle board")

    # A card: a button in a day cell, which is named by its cards (the corner's cell is not).
    card = find(board, lambda n: shown(n) and n.getRoleName() == "push button" and bool(n.parent.name))
    if card is None:
        sys.exit("the board shows no card")
    card.queryComponent().grabFocus()
    time.sleep(1)
    # The table has the focus, and of its places the one its cursor is on.
    focused = find(board, lambda n: n != board and n.getState().contains(pyatspi.STATE_FOCUSED))
    if focused is None:
        sys.exit("no place of the board took the focus")
    cell = focused.parent if focused.getRoleName() == "push button" else focused
    table = board.queryTable()
    # The table's children are its cells row by row, the header row and column first among them.
    index = cell.getIndexInParent()
    row = index // (table.nColumns + 1) - 1
    column = index % (table.nColumns + 1) - 1
    print("== Focus on the board ==")
    print(line(focused, 0))
    print("  in %s" % line(cell, 0).strip())
    print("  row %d: %s; column %d: %s" % (row, table.getRowHeader(row).name, column,
                                           table.getColumnHeader(column).name))


if __name__ == "__main__":
    main()
