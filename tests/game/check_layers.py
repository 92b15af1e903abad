#!/usr/bin/env python3
"""Checks that no file of the game includes a header of a layer above its own, that no modules
include each other (a .h and its .cpp count as one module), and that the save keys and account
values are reached only through their accessors.

Usage: check_layers.py GAME_DIR LAYERS_FILE
LAYERS_FILE is game/layers.txt: every file of the game, header or source, listed under its layer
("[layer]" lines), lowest layer first. A file that is not listed is an error.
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
# The open maps are read and written through their typed accessors only: what reaches a save key
# or an account value by its string lives in these files.
OWNERS = [
    (re.compile(r"\bplayerInfoData\b|\bsaved(Integer|Number)?\(|playerInfo\(\)\.set(All)?\("),
     {"Controller/playerInfo.h", "Controller/playerInfo.cpp", "Controller/save.cpp"},
     "reads or writes a save key outside its accessor (Controller/save.h)"),
    (re.compile(r"\buserInfoData\b"),
     {"Model/account.h", "Model/account.cpp"},
     "reads or writes an account value outside its accessor (Model/account.h)"),
]


def read_layers(layers_file):
    """The layers in order and each listed file's layer, from game/layers.txt."""
    order, layer_of, layer = [], {}, None
    for line in open(layers_file, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("[") and line.endswith("]"):
            layer = line[1:-1]
            order.append(layer)
        else:
            layer_of[line] = layer
    return order, layer_of


def include_loops(includes):
    """Circles of modules (a .h and its .cpp count as one module) that include each other."""
    index, low, stack, on_stack, loops = {}, {}, [], set(), []

    def visit(module):
        index[module] = low[module] = len(index)
        stack.append(module)
        on_stack.add(module)
        for target in includes.get(module, ()):
            if target not in includes:
                continue
            if target not in index:
                visit(target)
                low[module] = min(low[module], low[target])
            elif target in on_stack:
                low[module] = min(low[module], index[target])
        if low[module] == index[module]:
            circle = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                circle.append(member)
                if member == module:
                    break
            if len(circle) > 1:
                loops.append(sorted(circle))

    for module in sorted(includes):
        if module not in index:
            visit(module)
    return loops


def main():
    game_dir, layers_file = sys.argv[1], sys.argv[2]
    order, layer_of = read_layers(layers_file)
    unknown = sorted(set(order) - set(ALLOWED))

    problems = []
    includes = {}  # module -> the modules whose headers it includes
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    for root, _, files in os.walk(game_dir):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(root, name), game_dir)
            own = layer_of.get(path)
            if own is None:
                problems.append(f"{path}: in no layer (add it to game/layers.txt)")
                continue
            for number, line in enumerate(open(os.path.join(root, name), encoding="utf-8"), 1):
                code = line.split("//", 1)[0]
                for pattern, owners, what in OWNERS:
                    if path not in owners and pattern.search(code):
                        problems.append(f"{path}:{number}: {what}")
                m = include.match(line)
                if not m or m.group(1).startswith("eng/"):
                    continue
                module, target_module = os.path.splitext(path)[0], os.path.splitext(m.group(1))[0]
                includes.setdefault(module, set())
                if target_module != module:
                    includes[module].add(target_module)
                target = layer_of.get(m.group(1))
                if target is None:
                    problems.append(f"{path}:{number}: includes {m.group(1)}, which is in no layer")
                    continue
                if target not in ALLOWED[own]:
                    problems.append(f"{path}:{number}: {own} includes {m.group(1)} of {target}")
    problems += [f"{layer}: a layer the check does not know" for layer in unknown]
    problems += ["include loop: " + " <-> ".join(loop) for loop in include_loops(includes)]
    problems += [f"{listed}: listed in {os.path.basename(layers_file)} but missing"
                 for listed in sorted(layer_of) if not os.path.exists(os.path.join(game_dir, listed))]
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
