#!/usr/bin/python3
"""Lists the app's windows as a screen reader meets them, read through AT-SPI: one line a node, its role, name and
state, indented by depth. Only what is shown is listed; a nameless panel or filler adds no line of its own (its
children stand at its depth), as a screen reader passes over it.

Run by tools/atspi_tree.sh, inside a D-Bus session with the accessibility bus, while the app runs. It lists the
login page, logs in through AT-SPI alone (types into the fields and presses "Accedi" by its action), then lists
the dashboard.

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


def states(node):
    s = node.getState()
    words = [word for word, state in SPOKEN if s.contains(state)]
    if not s.contains(pyatspi.STATE_SENSITIVE):
        words.insert(0, "disabled")
    return words


def shown(node):
    s = node.getState()
    return s.contains(pyatspi.STATE_SHOWING) and s.contains(pyatspi.STATE_VISIBLE)


def walk(node, depth, out):
    try:
        role = node.getRoleName()
        name = node.name or ""
    except Exception:  # a node that went while it was read
        return
    if depth > 0 and not shown(node):
        return
    speaks = bool(name) or role not in SILENT_ROLES
    if speaks:
        words = states(node)
        value = ""
        try:
            value_iface = node.queryValue()
            value = " = %g" % value_iface.currentValue
        except NotImplementedError:
            pass
        out.append("%s%s \"%s\"%s%s" % ("  " * depth, role, name, value, (" [" + ", ".join(words) + "]") if words else ""))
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
    login = find(app, lambda n: n.getRoleName() == "push button" and n.name == "Accedi")
    actions = login.queryAction()
    actions.doAction([actions.getName(i) for i in range(actions.nActions)].index("Press"))

    wait_for(app, lambda n: n.getRoleName() == "page tab" and n.name == "Dashboard", args.timeout, "the dashboard")
    # The dashboard's tiles come with its first answers.
    time.sleep(3)
    listing(app, "Dashboard")


if __name__ == "__main__":
    main()
