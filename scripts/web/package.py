#!/usr/bin/env python3
"""Lays out the page the server sends at /play/: the program's files named by their contents
(bloomreap.<hash>.js, .wasm, .data), so a browser keeps them for good and a new build is new names,
each also precompressed (.gz, and .br when Python has brotli); index.html names the files of this
build and is never kept stale. Files of earlier builds are removed.

    package.py PROGRAM_DIR PAGE_DIR OUT
"""
import gzip
import hashlib
import json
import shutil
import sys
from pathlib import Path

try:
    import brotli
except ImportError:
    brotli = None


def main():
    program, page, out = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    out.mkdir(parents=True, exist_ok=True)
    names = {}
    for suffix in ("js", "wasm", "data"):
        source = program / f"bloomreap.{suffix}"
        data = source.read_bytes()
        name = f"bloomreap.{hashlib.sha256(data).hexdigest()[:16]}.{suffix}"
        names[f"bloomreap.{suffix}"] = name
        target = out / name
        if not target.exists():
            tmp = out / f".{name}.tmp"
            tmp.write_bytes(data)
            tmp.replace(target)
        for ext, compress in (("gz", lambda b: gzip.compress(b, 9, mtime=0)),
                              ("br", (lambda b: brotli.compress(b, quality=11)) if brotli else None)):
            packed = out / f"{name}.{ext}"
            if compress and not packed.exists():
                tmp = out / f".{name}.{ext}.tmp"
                tmp.write_bytes(compress(data))
                tmp.replace(packed)
    html = (page / "index.html").read_text(encoding="utf-8")
    html = html.replace("@FILES@", json.dumps(names)).replace("@SCRIPT@", names["bloomreap.js"])
    index = out / "index.html"
    tmp = out / ".index.html.tmp"
    tmp.write_text(html, encoding="utf-8")
    tmp.replace(index)
    keep = set(names.values())
    for f in out.iterdir():
        base = f.name.split(".")
        if f.name.startswith("bloomreap.") and ".".join(base[:3]) not in keep:
            f.unlink()
    print(json.dumps(names))


if __name__ == "__main__":
    main()
