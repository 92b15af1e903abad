#!/usr/bin/env python3
"""Checks that no file of the game includes a header of a layer above its own.

Usage: check_layers.py GAME_DIR LAYERS_FILE
LAYERS_FILE lists "layer source" lines, lowest layer first (written by game/CMakeLists.txt). A header
belongs to the layer of the source beside it (same path, .cpp); a header without one belongs to the
lowest layer that has a source in its folder (config.h and main.h: toolkit and main).
"""
import os
import re
import sys

# A layer may include its own headers and those of the layers listed here.
ALLOWED = {
    "bloomreap_toolkit": {"bloomreap_toolkit"},
    "bloomreap_network": {"bloomreap_toolkit", "bloomreap_network"},
    "bloomreap_models": {"bloomreap_toolkit", "bloomreap_network", "bloomreap_models"},
    "bloomreap_services": {"bloomreap_toolkit", "bloomreap_network", "bloomreap_models", "bloomreap_services"},
    # Screens reach the server only through models and services.
    "bloomreap_screens": {"bloomreap_toolkit", "bloomreap_models", "bloomreap_services", "bloomreap_screens"},
    "bloomreap_game": {"bloomreap_toolkit", "bloomreap_network", "bloomreap_models", "bloomreap_services",
                       "bloomreap_screens", "bloomreap_game"},
}
FIXED = {"config.h": "bloomreap_toolkit", "main.h": "bloomreap_game", "entry.cpp": "bloomreap_game"}

# The open maps are read and written through their typed accessors only: what reaches a save key
# or an account value by its string lives in these files.
OWNERS = [
    (re.compile(r"\bplayerInfoData\b|\bsaved(Integer|Number)?\(|playerInfo\(\)\.set(All)?\("),
     {"Controller/playerInfo.h", "Controller/playerInfo.cpp", "Controller/save.cpp"},
     "reads or writes a save key outside its accessor (Controller/save.h)"),
    (re.compile(r"\buserInfoData\b"),
     {"Model/user_model.h", "Model/user_model.cpp", "Model/account.cpp"},
     "reads or writes an account value outside its accessor (Model/account.h)"),
]


def main():
    game_dir, layers_file = sys.argv[1], sys.argv[2]
    order, layer_of = [], {}
    for line in open(layers_file):
        if not line.strip():
            continue
        layer, source = line.split()
        if layer not in order:
            order.append(layer)
        layer_of[source] = layer
    layer_of.update(FIXED)
    folder_layer = {}
    for source, layer in layer_of.items():
        folder = os.path.dirname(source)
        if folder not in folder_layer or order.index(layer) < order.index(folder_layer[folder]):
            folder_layer[folder] = layer

    def layer_for(path):
        if path in layer_of:
            return layer_of[path]
        stem, ext = os.path.splitext(path)
        if ext == ".h" and stem + ".cpp" in layer_of:
            return layer_of[stem + ".cpp"]
        return folder_layer.get(os.path.dirname(path))

    problems = []
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    for root, _, files in os.walk(game_dir):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(root, name), game_dir)
            own = layer_for(path)
            if own is None:
                problems.append(f"{path}: in no layer (add it to game/CMakeLists.txt)")
                continue
            if name.endswith(".cpp") and path not in layer_of:
                problems.append(f"{path}: not in any layer's source list")
            for number, line in enumerate(open(os.path.join(root, name), encoding="utf-8"), 1):
                code = line.split("//", 1)[0]
                for pattern, owners, what in OWNERS:
                    if path not in owners and pattern.search(code):
                        problems.append(f"{path}:{number}: {what}")
                m = include.match(line)
                if not m or m.group(1).startswith("eng/"):
                    continue
                target = layer_for(m.group(1))
                if target is None:
                    continue
                if target not in ALLOWED[own]:
                    problems.append(f"{path}:{number}: {own} includes {m.group(1)} of {target}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
