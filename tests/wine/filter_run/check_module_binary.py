#!/usr/bin/env python3
"""Checks a built filter module with objdump -p: the only export is the
undecorated ENTRYPOINT and every imported DLL is a system DLL."""
import re
import subprocess
import sys

SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "comdlg32.dll",
    "msvcrt.dll", "comctl32.dll", "ole32.dll", "oleaut32.dll", "shlwapi.dll", "version.dll",
    "winmm.dll", "msimg32.dll",
}


def main():
    objdump, module = sys.argv[1], sys.argv[2]
    text = subprocess.run([objdump, "-p", module], check=True, capture_output=True, text=True).stdout
    failures = []

    imports = sorted({m.lower() for m in re.findall(r"^\s*DLL Name:\s*(\S+)", text, re.M)})
    for dll in imports:
        if dll not in SYSTEM_DLLS and not dll.startswith("api-ms-win-"):
            failures.append(f"imports a non-system DLL: {dll}")
    if not imports:
        failures.append("no import table found")

    names = []
    table = re.search(r"\[Ordinal/Name Pointer\] Table\n((?:\s+\[\s*\d+\].*\n?)+)", text)
    if table:
        names = re.findall(r"\[\s*\d+\]\s+(\S+)", table.group(1))
    if names != ["ENTRYPOINT"]:
        failures.append(f"exports {names}, expected exactly ['ENTRYPOINT']")

    print(f"{module}: imports {', '.join(imports)}; exports {', '.join(names)}")
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
