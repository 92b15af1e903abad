#pragma once
// The game's entry module.

namespace game {
// Runs once when the app starts: the switches, the configuration, the app-wide objects, then the
// start scene.
void main();
} // namespace game
