#!/usr/bin/env python3
"""Splits the shipped assets for the browser build into the start set, packed into bloomreap.data
and there before the game starts, and the late files, fetched the first time the game asks for
them. Only pictures (PNG, JPEG) and music (Ogg) may come late: the engine reads every other file
(pages, particle descriptions, JSON, the sounds) at once, so those are always packed, and so are
the small pictures. Of the other pictures and the music, those named in the start list
(web/start-files.txt, recorded from a new player's first screens by scripts/web/start_files.sh)
are packed and the rest come late, so a picture added later is fetched when first shown without
anyone editing a list. A name in the
list that is no longer shipped, or is not a picture or music, stops the build.

    assets.py ASSETS START_LIST OUT

Writes OUT/packed/ (the start set, as emscripten packs it), OUT/packed.list (what is in it) and
OUT/late.json (each late file's name in the resources and its path), and changes nothing when the
split is the same.
"""
import json
import os
import shutil
import sys
from pathlib import Path

LATE_KINDS = (".png", ".jpg", ".jpeg", ".ogg")
# Smaller pictures are always packed (digits, badges, buttons): a fetch of its own would cost a
# round trip and a moment without them for a few kilobytes.
SMALL_PICTURE_BYTES = 16 * 1024


def read_start_list(path):
    names = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = line.strip()
        if line and not line.startswith("#"):
            names.append((number, line))
    return names


def split(assets, start_list):
    shipped = sorted(p.relative_to(assets).as_posix() for p in assets.rglob("*") if p.is_file())
    errors = []
    start = set()
    for number, name in read_start_list(start_list):
        if name not in shipped:
            errors.append(f"{start_list}:{number}: {name} is not a shipped file (assets/{name})")
        elif not name.lower().endswith(LATE_KINDS):
            errors.append(f"{start_list}:{number}: {name} is neither a picture nor music: it is always packed")
        start.add(name)
    if errors:
        sys.exit("the start list names files it cannot hold (scripts/web/start_files.sh records it again):\n  " +
                 "\n  ".join(errors))
    def packs(name):
        if not name.lower().endswith(LATE_KINDS) or name in start:
            return True
        return not name.lower().endswith(".ogg") and (assets / name).stat().st_size < SMALL_PICTURE_BYTES
    packed = [n for n in shipped if packs(n)]
    late = [n for n in shipped if n not in packed]
    return packed, late


def same_file(a, b):
    try:
        sa, sb = a.stat(), b.stat()
    except FileNotFoundError:
        return False
    return sa.st_size == sb.st_size and int(sa.st_mtime) == int(sb.st_mtime)


def mirror(assets, names, target):
    """Makes target hold exactly these files of assets, touching only what changed (the program's
    link depends on them)."""
    target.mkdir(parents=True, exist_ok=True)
    wanted = set(names)
    for path in sorted(target.rglob("*"), reverse=True):
        name = path.relative_to(target).as_posix()
        if path.is_file() and name not in wanted:
            path.unlink()
        elif path.is_dir() and not any(path.iterdir()):
            path.rmdir()
    for name in names:
        source, copy = assets / name, target / name
        if same_file(source, copy):
            continue
        copy.parent.mkdir(parents=True, exist_ok=True)
        tmp = copy.with_name(f".{copy.name}.tmp")
        shutil.copy2(source, tmp)
        os.replace(tmp, copy)


def write_if_changed(path, text):
    if path.exists() and path.read_text(encoding="utf-8") == text:
        return
    tmp = path.with_name(f".{path.name}.tmp")
    tmp.write_text(text, encoding="utf-8")
    os.replace(tmp, path)


def main():
    assets, start_list, out = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    packed, late = split(assets, start_list)
    mirror(assets, packed, out / "packed")
    # The program's link depends on this list, which changes exactly when the packed set does (a
    # file added with an old date, or one taken out, would not make the link run again by itself).
    stats = [(assets / n).stat() for n in packed]
    write_if_changed(out / "packed.list", "".join(f"{n} {s.st_size} {s.st_mtime_ns}\n" for n, s in zip(packed, stats)))
    write_if_changed(out / "late.json", json.dumps({name: str(assets / name) for name in late}, indent=1, sort_keys=True) + "\n")
    print(f"{len(packed)} files packed, {len(late)} late")


if __name__ == "__main__":
    main()
