"""Walks the program's accessibility tree through AT-SPI, as a screen reader does, and checks
that every field, popup and table is named by what it is for. Argument: the program's process
ID. Exits 0 when all is named, 1 with the findings otherwise."""
import subprocess
import sys
import time

import pyatspi

PID = int(sys.argv[1])

# The sixteen text fields, each named by its label.
FIELDS = sorted([
    "Vorlagenname(*):", "Klientenname:", "IBAN:", "BIC/BLZ (*):", "Betreff (*):",
    "Betrag (*):", "Typ (*):", "End2End-ID (*):", "Mandats-Referenz (*):",
    "Mandats-Datum (*):", "Lastschriftfolge (*):", "Creditor-ID (*):", "Trennzeichen:",
    "Datenanfang:", "Ignorieren:", "Spaltenbreite:",
])
POPUPS = sorted(["Encoding:", "Auftragskonto in Zaldora Kontenmappe:"])
TABLES = ["Inhalt der Quelldatei"]


def wait_for(find, what, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit(f"{what} did not appear on the accessibility bus")


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == PID:
                return app
        except Exception:  # an application that went away meanwhile
            continue
    return None


def window(app, prefix):
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and child.name.startswith(prefix):
            return child
    return None


def walk(node, found):
    """(role, name) of every control below `node`, without the cells of tables."""
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        role = child.getRoleName()
        found.append((role, child.name))
        if role not in ("table", "list", "menu", "menu bar"):
            walk(child, found)
    return found


def names(found, *roles):
    return sorted(name for role, name in found if role in roles)


problems = []


def expect(what, got, wanted):
    if got != wanted:
        problems.append(f"{what}: got {got}, want {wanted}")


app = wait_for(application, "the program")
main = wait_for(lambda: window(app, "Zaldora CSV-Import f"), "the main window")
# The file named on the command line fills the grid once the event loop runs.
time.sleep(1)
controls = walk(main, [])
expect("text fields", names(controls, "text", "entry"), FIELDS)
expect("popups", names(controls, "combo box"), POPUPS)
expect("tables", names(controls, "table"), TABLES)

# No field is mapped after the load: the mapping proposal comes, its table named; Esc closes it.
proposal = wait_for(lambda: window(app, "Zuordnung vorschlagen"), "the mapping proposal", 30)
controls = walk(proposal, [])
expect("proposal tables", names(controls, "table"), ["Vorgeschlagene Zuordnung"])
subprocess.run(["xdotool", "search", "--all", "--pid", str(PID), "--name", "^Zuordnung vorschlagen",
                "windowfocus", "--sync", "key", "Escape"], check=False)
wait_for(lambda: None if window(app, "Zuordnung vorschlagen") else True, "the proposal's end", 30)

# The preview window, opened with Ctrl+P.
subprocess.run(["xdotool", "search", "--all", "--pid", str(PID), "--name", "^Zaldora CSV-Import f",
                "windowfocus", "--sync", "key", "ctrl+p"], check=False)
preview = wait_for(lambda: window(app, "Vorschau"), "the preview window", 30)
controls = walk(preview, [])
expect("preview tables", names(controls, "table"), ["Vorlagen"])
unnamed = [role for role, name in controls
           if role in ("push button", "check box", "table", "text") and not name.strip()]
expect("unnamed controls in the preview", unnamed, [])

if problems:
    print("\n".join(problems))
    sys.exit(1)
print(f"{len(FIELDS)} fields, {len(POPUPS)} popups and the tables named; proposal and preview "
      "named")
