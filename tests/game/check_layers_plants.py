#!/usr/bin/env python3
"""The layer check catches what it is there for: each plant, made in a copy of the game, must fail it.

Usage: check_layers_plants.py CHECK_SCRIPT GAME_DIR LAYERS_FILE
"""
import os
import shutil
import subprocess
import sys
import tempfile

# (file to change, line appended, words the check must print)
PLANTS = [
    ("Model/user_model.cpp", '#include "View/play_view.h"', "includes View/play_view.h of bloomreap_screens"),
    ("Controller/director.cpp", 'int planted() { return savedInteger("storyPhase").value_or(1); }',
     "reads or writes a save key outside its accessor"),
    ("View/play_view.cpp", 'void planted() { playerInfoData["growth"] = 1; }',
     "reads or writes a save key outside its accessor"),
    ("Controller/charge.cpp", 'double planted() { return userInfoData["item"].get<double>(); }',
     "reads or writes an account value outside its accessor"),
    ("Model/planted.cpp", "int planted = 0;", "Model/planted.cpp: in no layer"),
    ("Module/print/print.cpp", '#include "Module/main_config/main_config.h"',
     "include loop: Module/main_config/main_config <-> Module/print/print"),
]


def main():
    check, game_dir, layers_file = sys.argv[1:4]
    failures = []
    clean = subprocess.run([sys.executable, check, game_dir, layers_file], capture_output=True, text=True)
    if clean.returncode != 0:
        failures.append("the unchanged game fails the check:\n" + clean.stdout)
    for path, line, expected in PLANTS:
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, "game")
            shutil.copytree(game_dir, copy)
            with open(os.path.join(copy, path), "a", encoding="utf-8") as f:
                f.write("\n" + line + "\n")
            run = subprocess.run([sys.executable, check, copy, layers_file], capture_output=True, text=True)
            if run.returncode == 0 or expected not in run.stdout:
                failures.append(f"planting `{line}` in {path} was not caught:\n{run.stdout}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
