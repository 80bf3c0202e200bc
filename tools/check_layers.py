#!/usr/bin/env python3
"""Checks that every folder includes only the layers below it.

Usage: check_layers.py SOURCE_DIR
Prints each include that points the wrong way and exits 1 if there is one.
"""
import pathlib
import re
import sys

# Folder -> the folders whose headers it may include (its own always).
# A folder not named here (tests, bench, tools) may include anything.
ALLOWED = {
    "abi": [],
    "platform": [],
    "engine/settings": ["abi", "platform/registry_names.h"],
    "engine/exactmath": ["engine/simd"],
    "engine/simd": [],
    "engine/presets": ["engine/settings"],
    "engine/ops": ["engine/exactmath", "engine/rows", "engine/simd"],
    "engine/rows": ["engine/ops", "engine/exactmath", "engine/simd", "platform"],
    "engine/pipeline": ["engine/settings", "engine/presets", "engine/exactmath", "engine/ops",
                        "engine/rows", "engine/simd", "platform", "abi"],
    "imageio": ["platform"],
    "cli": ["engine", "imageio", "platform"],
    "toolkit": ["platform/registry_names.h", "platform/registry_key.h"],
    "dialog/preview": ["toolkit", "engine"],
    "dialog": ["toolkit", "engine", "filter", "abi", "platform"],
    "filter": ["engine", "abi", "platform"],
    "setup/core": ["engine/presets"],
    "setup": ["toolkit", "platform/registry_names.h", "platform/registry_key.h", "platform/maker_web.h", "platform/product_version.h"],
    "testhost": ["abi", "engine/settings", "imageio", "engine/pipeline/preview_geometry.h",
                 "engine/pipeline/render_state.h", "dialog/preview/navigator_math.h"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    """The most specific folder of ALLOWED that holds path, or None."""
    parts = path.parts
    for n in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:n])
        if folder in ALLOWED:
            return folder
    return None


def within(target, folder):
    return target == folder or target.startswith(folder + "/")


def main():
    root = pathlib.Path(sys.argv[1])
    wrong = []
    for f in sorted(root.rglob("*")):
        if f.suffix not in (".h", ".cpp", ".inc") or ".git" in f.parts or "build" in f.parts:
            continue
        rel = f.relative_to(root)
        layer = layer_of(rel)
        if layer is None:
            continue
        for inc in INCLUDE.findall(f.read_text(errors="replace")):
            if "/" not in inc:  # a sibling of the same folder
                continue
            if any(within(inc, ok) for ok in [layer] + ALLOWED[layer]):
                continue
            wrong.append(f"{rel}: {layer}/ may not include {inc}")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
