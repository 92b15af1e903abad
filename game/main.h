#pragma once
// The game's entry module.

#include <functional>

namespace game {

// The process's whole run: the engine's app runner with the game's content settings, `--server` as
// the game server's base address, then `main`; afterStart runs right after `main` (a scripted player
// of a test program hooks in there). Returns the process's exit code.
int run(int argc, char** argv, const std::function<void()>& afterStart = {});

// Runs once when the app starts: the switches, the configuration, the app-wide objects, then the
// start scene.
void main();

// The boot list: makes every app-wide object, in boot order, replacing any earlier ones, registers
// each one's teardown (run in reverse by the tests' reset) and connects them.
void createAppObjects();

// A fresh game for a test: the engine's timers, transitions, requests, alerts, scenes and stage
// cleared, the boot list torn down in reverse (the open maps emptied, the flags cleared) and every
// app-wide object made again.
void resetForTesting();

} // namespace game
