#!/usr/bin/env python3
"""Checks that every project include points to the same layer or a lower one.

The layers and the arrows between them are those the README draws; keep
the table below in step with it. A layer may include its own headers and those of
every layer it reaches by following the arrows. Tests in tests/<layer>/ may
include what their layer may, the test support, and the reference databases
(which build the data the tests run on). Prints every include that runs
uphill or names an unknown folder, and exits 1 when there is one.

The window folders are held to more: no include of db/ and no statement text.
"""
import pathlib
import re
import sys

# layer -> the layers it uses directly
ARROWS = {
    "platform": [],
    "core": ["platform"],
    "db": ["core"],
    "startup": ["core"],
    "dataset": ["db", "startup"],
    "ledger": ["dataset"],
    "depreciation": ["dataset"],
    "statements": ["depreciation", "ledger"],
    "builder": ["statements"],
    "export": ["builder"],
    "refdb": ["db"],
    # The server's file-operations module takes only the Shift_JIS codec.
    "udr": ["platform"],
    "dialogs": ["dataset"],
    "controls": ["dialogs"],
    "dataselect": ["controls"],
    "preview": ["export", "dialogs"],
    "app": ["controls", "dataselect", "export", "preview"],
    "tools": ["export", "refdb", "preview"],
    "bench": ["export", "refdb"],
    # The fuzz targets drive parsers of the programs themselves.
    "fuzz": ["app", "tools"],
}
# What every test folder may use besides its layer.
TEST_EXTRAS = ["support", "refdb"]

# The windows reach the databases only through the stores of dataset: their
# folders never include db/ (though dataset below them could) and hold no
# statement text. Their tests may still look into the databases.
GUI_FOLDERS = ["app", "controls", "dataselect", "dialogs", "preview"]
GUI_FORBIDDEN = ["db"]
# A string literal that opens with a statement's first words.
STATEMENT = re.compile(r'"\s*(SELECT|INSERT|UPDATE|DELETE|MERGE|EXECUTE\s+(PROCEDURE|BLOCK))\b')


def gui_faults(root):
    faults = []
    for folder in GUI_FOLDERS:
        for rel, lines in sources(root, folder):
            for n, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if m and m.group(1).split("/")[0] in GUI_FORBIDDEN:
                    faults.append(f"{rel}:{n}: includes {m.group(1)} (the windows use the stores of dataset)")
                if STATEMENT.search(line):
                    faults.append(f"{rel}:{n}: holds statement text (statements belong in the stores of dataset)")
    return faults


def sources(root, folder):
    """The C++ sources below the folder: their paths from the root and their lines."""
    for f in sorted((root / folder).rglob("*")):
        if f.suffix in (".h", ".cpp") and f.is_file():
            yield f.relative_to(root), f.read_text(encoding="utf-8").splitlines()


# Files held to less than their layer: file -> the folders its includes may
# name. The export tool's entry point reaches the data set and the ledger
# only through the export runner.
FILE_RULES = {
    "tools/export/main.cpp": ["export", "preview", "platform", "startup", "tools/export"],
}


def reach(layer, seen=None):
    seen = set() if seen is None else seen
    if layer not in seen:
        seen.add(layer)
        for lower in ARROWS[layer]:
            reach(lower, seen)
    return seen


def allowed_for(path):
    parts = path.parts
    if parts[0] == "tests":
        # tests/<layer>/...; tests/golden and tests/support test the whole export.
        layer = parts[1] if len(parts) > 2 and parts[1] in ARROWS else "tools"
        return reach(layer) | set(TEST_EXTRAS) | reach("refdb")
    return reach(parts[0])


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    folders = list(ARROWS) + ["tests"]
    faults = []
    for folder in folders:
        for rel, lines in sources(root, folder):
            allowed = allowed_for(rel)
            for n, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1).split("/")[0]
                if "/" not in m.group(1):
                    continue  # a header beside the file
                if target not in allowed:
                    faults.append(f"{rel}:{n}: includes {m.group(1)} ({rel.parts[0]} may not use {target})")
                elif rel.as_posix() in FILE_RULES and not any(
                    m.group(1).startswith(folder + "/") for folder in FILE_RULES[rel.as_posix()]
                ):
                    faults.append(f"{rel}:{n}: includes {m.group(1)} ({rel.as_posix()} may use only "
                                  f"{', '.join(FILE_RULES[rel.as_posix()])})")
    faults += gui_faults(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
