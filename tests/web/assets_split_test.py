#!/usr/bin/env python3
"""The browser build's split of the shipped files (scripts/web/assets.py): pictures and music not in
the start list come late, whatever they are called, so a new one needs no list edited; small
pictures, the listed ones and every other kind of file are packed; a list naming what is not
shipped, or what cannot come late, stops the build with every bad line named.

    assets_split_test.py SOURCE_ROOT
"""
import json
import subprocess
import sys
import tempfile
from pathlib import Path

root = Path(sys.argv[1])
script = root / "scripts" / "web" / "assets.py"
failures = 0


def check(ok, what):
    global failures
    print(("ok: " if ok else "FAILED: ") + what)
    failures += not ok


def run(assets, start_list, out):
    return subprocess.run([sys.executable, str(script), str(assets), str(start_list), str(out)],
                          capture_output=True, text=True)


with tempfile.TemporaryDirectory() as temp:
    temp = Path(temp)
    assets = temp / "assets"
    files = {
        "Images/home/bg.png": 40000, "Images/later/card.png": 40000, "Images/later/new-story.jpg": 90000,
        "Images/digit.png": 900, "Audio/music.ogg": 300000, "Audio/tap.mp3": 2000, "Json/pages.json": 50000,
        "Html/help.html": 30000,
    }
    for name, size in files.items():
        (assets / name).parent.mkdir(parents=True, exist_ok=True)
        (assets / name).write_bytes(b"x" * size)
    start = temp / "start-files.txt"
    start.write_text("# the first screens\nImages/home/bg.png\n")
    out = temp / "out"
    result = run(assets, start, out)
    check(result.returncode == 0, f"the split runs ({result.stderr.strip()})")
    late = set(json.loads((out / "late.json").read_text()))
    packed = {p.relative_to(out / "packed").as_posix() for p in (out / "packed").rglob("*") if p.is_file()}
    check(late == {"Images/later/card.png", "Images/later/new-story.jpg", "Audio/music.ogg"},
          f"pictures and music outside the start list come late ({sorted(late)})")
    check(packed == set(files) - late, f"the rest is packed ({sorted(packed)})")
    listed = (out / "packed.list").stat().st_mtime_ns

    # Nothing changed: the list the link depends on stays as it was.
    run(assets, start, out)
    check((out / "packed.list").stat().st_mtime_ns == listed, "the same split leaves the packed set's list alone")
    # A picture moved into the start set leaves the late files and joins the packed ones.
    start.write_text("Images/home/bg.png\nImages/later/card.png\n")
    run(assets, start, out)
    check("Images/later/card.png" not in json.loads((out / "late.json").read_text()) and
          (out / "packed" / "Images/later/card.png").exists() and
          (out / "packed.list").read_text().count("card.png") == 1, "a picture added to the list is packed")
    start.write_text("Images/home/bg.png\n")
    run(assets, start, out)
    check(not (out / "packed" / "Images/later/card.png").exists(), "a picture taken off the list leaves the packed set")

    start.write_text("Images/home/bg.png\nImages/gone.png\nJson/pages.json\n")
    result = run(assets, start, out)
    check(result.returncode != 0 and ":2: Images/gone.png" in result.stderr and ":3: Json/pages.json" in result.stderr,
          f"a list naming what is not shipped or cannot come late stops the build:\n{result.stderr.strip()}")

sys.exit(1 if failures else 0)
