#!/usr/bin/env python3
"""scripts/check-layers passes on the sources and fails on each include
planted into a copy of them that breaks the layering."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHECK = ROOT / "scripts" / "check-layers"
FOLDERS = ["core", "widgets", "web", "pages", "app", "tools/service"]

# (file, planted line, what the message names)
PLANTS = [
    ("core/server/dswire.h", '#include "widgets/popup.h"', "higher layer widgets"),
    ("widgets/popup.cpp", '#include "web/tchromium.h"', "higher layer web"),
    ("web/tchromium.cpp", '#include "pages/page.h"', "higher layer pages"),
    ("pages/chapterpage.cpp", '#include "app/tform_windows_main.h"', "higher layer app"),
    ("pages/chapterpage.cpp", '#include "tform_windows_main.h"', "not included by its path"),
    ("tools/service/store.cpp", '#include "widgets/fonts.h"', "core only"),
]


def run(root):
    return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)


def main():
    failures = 0
    clean = run(ROOT)
    if clean.returncode != 0:
        print("FAIL: the sources do not pass:\n" + clean.stderr)
        failures += 1
    for file, line, expected in PLANTS:
        with tempfile.TemporaryDirectory() as tmp:
            copy = pathlib.Path(tmp)
            for folder in FOLDERS:
                shutil.copytree(ROOT / folder, copy / folder)
            target = copy / file
            target.write_text(line + "\n" + target.read_text(encoding="utf-8"), encoding="utf-8")
            result = run(copy)
            if result.returncode == 0 or file + ":1:" not in result.stderr or expected not in result.stderr:
                print(f"FAIL: {line} in {file} was not reported as {expected!r}:\n{result.stderr}")
                failures += 1
            else:
                print(f"PASS: {line} in {file}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
