#!/usr/bin/env python3
"""Checks that every project include points to the same layer or a lower one.

The layers and the arrows between them are those the README draws; keep
the table below in step with it. A layer may include its own headers and those of
every layer it reaches by following the arrows. Tests in tests/<layer>/ may
include what their layer may, the test support, and the reference databases
(which build the data the tests run on). Prints every include that runs
uphill or names an unknown folder, and exits 1 when there is one.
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
    "dialogs": ["dataset"],
    "controls": ["dialogs"],
    "dataselect": ["dialogs"],
    "preview": ["export", "dialogs"],
    "app": ["controls", "dataselect", "export", "preview"],
    "tools": ["export", "refdb", "preview"],
    "bench": ["export", "refdb"],
    # The fuzz targets drive parsers of the programs themselves.
    "fuzz": ["app", "tools"],
}
# What every test folder may use besides its layer.
TEST_EXTRAS = ["support", "refdb"]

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
        for f in sorted((root / folder).rglob("*")):
            if f.suffix not in (".h", ".cpp") or not f.is_file():
                continue
            rel = f.relative_to(root)
            allowed = allowed_for(rel)
            for n, line in enumerate(f.read_text(encoding="utf-8").splitlines(), 1):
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
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
