#!/usr/bin/env python3
"""Lays out the page the server sends at /play/: the program's files named by their contents
(bloomreap.<hash>.js, .wasm, .data), so a browser keeps them for good and a new build is new names;
each late file (a picture or music fetched when the game first asks for it) under a content name
of its own too, with their list (bloomreap.<hash>.json: name in the resources, file, and a
picture's size in pixels, so the game lays it out before its bytes arrive). A file gets
precompressed copies (.gz, and .br when Python has brotli) only where they are smaller: PNG and
Ogg are compressed already. index.html names the files of this build and is never kept stale.
Files of earlier builds are removed.

    package.py PROGRAM_DIR PAGE_DIR OUT LATE_LIST
"""
import gzip
import hashlib
import json
import os
import struct
import sys
from pathlib import Path

try:
    import brotli
except ImportError:
    brotli = None

# A precompressed copy is kept when it saves at least this share of the file. PNG and Ogg are
# never tried: their data is compressed already (JPEG's headers and tables leave a little).
WORTH_COMPRESSING = 0.05
COMPRESSED_ALREADY = ("png", "ogg")


def write_atomic(target, data):
    tmp = target.with_name(f".{target.name}.tmp")
    tmp.write_bytes(data)
    os.replace(tmp, target)


def picture_size(data, name):
    """The pixel size a PNG's header or a JPEG's first frame header gives."""
    if data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR":
        return struct.unpack(">II", data[16:24])
    if data[:2] == b"\xff\xd8":
        i = 2
        while i + 9 < len(data):
            if data[i] != 0xFF:
                break
            marker = data[i + 1]
            if marker == 0xFF:
                i += 1
                continue
            if marker in (0x01,) or 0xD0 <= marker <= 0xD7:
                i += 2
                continue
            length = struct.unpack(">H", data[i + 2:i + 4])[0]
            if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
                height, width = struct.unpack(">HH", data[i + 5:i + 9])
                return width, height
            i += 2 + length
    sys.exit(f"package.py: cannot read the size of the picture {name}")


def publish(out, data, suffix, names, key):
    """Writes the file under its content name with the copies that help; returns the name."""
    name = f"bloomreap.{hashlib.sha256(data).hexdigest()[:16]}.{suffix}"
    names[key] = name
    target = out / name
    if not target.exists():
        write_atomic(target, data)
    if suffix in COMPRESSED_ALREADY:
        return name
    for ext, compress in (("gz", lambda b: gzip.compress(b, 9, mtime=0)),
                          ("br", (lambda b: brotli.compress(b, quality=11)) if brotli else None)):
        packed = out / f"{name}.{ext}"
        if compress and not packed.exists():
            smaller = compress(data)
            if len(smaller) <= len(data) * (1 - WORTH_COMPRESSING):
                write_atomic(packed, smaller)
    return name


def main():
    program, page, out, late_list = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3]), Path(sys.argv[4])
    out.mkdir(parents=True, exist_ok=True)
    names, late = {}, {}
    for suffix in ("js", "wasm", "data"):
        publish(out, (program / f"bloomreap.{suffix}").read_bytes(), suffix, names, f"bloomreap.{suffix}")
    for resource, source in sorted(json.loads(late_list.read_text(encoding="utf-8")).items()):
        data = Path(source).read_bytes()
        suffix = Path(resource).suffix.lstrip(".").lower()
        entry = {"file": publish(out, data, suffix, {}, resource), "bytes": len(data)}
        if suffix != "ogg":
            entry["width"], entry["height"] = picture_size(data, resource)
        late[resource] = entry
    listing = json.dumps({"files": late}, sort_keys=True, separators=(",", ":")).encode()
    publish(out, listing, "json", names, "late-files.json")
    html = (page / "index.html").read_text(encoding="utf-8")
    html = html.replace("@FILES@", json.dumps(names)).replace("@SCRIPT@", names["bloomreap.js"])
    write_atomic(out / "index.html", html.encode("utf-8"))
    keep = set(names.values()) | {e["file"] for e in late.values()}
    for f in out.iterdir():
        base = f.name.split(".")
        if f.name.startswith("bloomreap.") and ".".join(base[:3]) not in keep:
            f.unlink()
    print(json.dumps(names))


if __name__ == "__main__":
    main()
