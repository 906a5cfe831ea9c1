#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The layers, from the foundations up: base, cli, terminal, report, runner, entry. A file may include
headers of its own layer and of the layers below it, never of one above.
"""
import pathlib
import re
import sys

LAYERS = ["base", "cli", "terminal", "report", "runner", "entry"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.MULTILINE)


def main() -> int:
    source = pathlib.Path(__file__).resolve().parent.parent / "src"
    faults = []
    for path in sorted(source.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        layer = path.relative_to(source).parts[0]
        if layer not in LAYERS:
            faults.append(f"{path.relative_to(source)}: folder {layer}/ is in no layer")
            continue
        for match in INCLUDE.finditer(path.read_text(encoding="utf-8")):
            target = match.group(1)
            if target in LAYERS and LAYERS.index(target) > LAYERS.index(layer):
                faults.append(f"{path.relative_to(source)}: {layer}/ includes {match.group(0).strip()}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"layers: {len(faults)} include(s) against the direction {' <- '.join(LAYERS)}")
        return 1
    print(f"layers: every include runs {' <- '.join(LAYERS)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
