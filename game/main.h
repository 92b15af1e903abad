#pragma once
// The game's entry module.

namespace game {

// Runs once when the app starts: the switches, the configuration, the app-wide objects, then the
// start scene.
void main();

// Makes every app-wide object, in boot order, replacing any earlier ones, and connects them.
void createAppObjects();

// A fresh game for a test: the engine's timers, transitions, requests, alerts, scenes and stage
// cleared, the open maps emptied and every app-wide object made again.
void resetForTesting();

} // namespace game
