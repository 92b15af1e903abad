#!/usr/bin/env python3
"""Subsets the CJK faces the game uses for the browser build.

The full Noto Sans CJK collection is about 20 MB a face; the page ships only the characters the game
shows. Both faces have every character in the game's sources and data and the server's texts (its
pages, its settings' defaults); the regular face, in which texts from the server are set, also has a
common set for texts the server sends later (the 3,755 characters of GB 2312's first level, ASCII and
the usual punctuation). Writes NotoSansCJKsc-Regular.otf and NotoSansCJKsc-Bold.otf into OUT, only
when the characters or the fonts changed.

    fonts.py SOURCE_ROOT OUT
"""
import hashlib
import os
import subprocess
import sys
from pathlib import Path

FACES = {"Regular": "NotoSansCJK-Regular.ttc", "Bold": "NotoSansCJK-Bold.ttc"}
FONT_DIRS = ["/usr/share/fonts/opentype/noto", "/usr/share/fonts/noto-cjk", "/usr/share/fonts/opentype/noto-cjk"]
# Debian's python3-fonttools belongs to the system's Python, whatever python3 comes first on the PATH.
DEBIAN_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
TEXT_SUFFIXES = {".cpp", ".h", ".json", ".html", ".txt", ".md", ".sql", ".css", ".js"}
# The folders whose texts reach the screen.
TEXT_FOLDERS = ["game", "assets", "server/src", "server/www", "engine/src"]


def common_characters():
    chars = set(chr(c) for c in range(0x20, 0x7F))
    # GB 2312 level 1: rows 16-55 (bytes 0xB0-0xD7), 94 cells each; 0xD7FA-0xD7FE are empty.
    for hi in range(0xB0, 0xD8):
        for lo in range(0xA1, 0xFF):
            try:
                chars.add(bytes([hi, lo]).decode("gb2312"))
            except UnicodeDecodeError:
                pass
    # CJK punctuation, full-width forms, general punctuation and the symbols GB 2312 puts in rows 1-9.
    for hi in range(0xA1, 0xAA):
        for lo in range(0xA1, 0xFF):
            try:
                chars.add(bytes([hi, lo]).decode("gb2312"))
            except UnicodeDecodeError:
                pass
    chars.update(chr(c) for c in range(0x3000, 0x3040))
    chars.update(chr(c) for c in range(0xFF01, 0xFF5F))
    chars.update(chr(c) for c in range(0x2010, 0x2070))
    return chars


def shipped_characters(root):
    chars = set()
    for folder in TEXT_FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in TEXT_SUFFIXES and path.is_file():
                chars.update(path.read_text(encoding="utf-8", errors="ignore"))
    return {c for c in chars if ord(c) >= 0x20}


def find_font(name):
    for d in FONT_DIRS:
        if os.path.exists(os.path.join(d, name)):
            return os.path.join(d, name)
    sys.exit(f"fonts.py: {name} not found (Debian package fonts-noto-cjk)")


def main():
    root, out = Path(sys.argv[1]), Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    shipped = shipped_characters(root)
    texts = {"Regular": "".join(sorted(common_characters() | shipped)),
             "Bold": "".join(sorted(shipped | set(chr(c) for c in range(0x20, 0x7F))))}
    for style, collection in FACES.items():
        text = texts[style]
        characters = out.parent / f"font-characters-{style}.txt"
        characters.write_text(text, encoding="utf-8")
        source = find_font(collection)
        target = out / f"NotoSansCJKsc-{style}.otf"
        stamp = out.parent / f"font-{style}.stamp"
        options = ["--layout-features=*", "--desubroutinize", "--no-hinting"]
        key = hashlib.sha256((text + source + str(os.path.getmtime(source)) + " ".join(options)).encode()).hexdigest()
        if target.exists() and stamp.exists() and stamp.read_text() == key:
            continue
        # Face 2 of the collection is Simplified Chinese. Without the hints (a sixth of the size): the
        # engine's light hinting draws the faces as closely without them.
        subprocess.run([DEBIAN_PYTHON, "-m", "fontTools.subset", source, "--font-number=2",
                        f"--text-file={characters}", f"--output-file={target}",
                        *options], check=True)
        stamp.write_text(key)
    print(f"fonts: {len(texts['Regular'])} and {len(texts['Bold'])} characters")


if __name__ == "__main__":
    main()
