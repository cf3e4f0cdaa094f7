#pragma once
// The world restart as the application runs it: the hooks the restart needs
// of the application (player craft, clocks, loading screens, the per-game
// state of the views), filled at start-up; the loading screen itself.

// Fills `restart_import` (world/restart.h) with the application's entries.
void restart_hooks_install();
// A loading screen: on a console the corner text as a console line; else,
// once the renderer is ready, one 2D frame (opaque black, the text centred
// in font slot 9, the corner text at the bottom right in slot 6).
void show_loading_screen(const char* text, const char* corner);
// Fills the operations the object code, the factory and the world take
// from the game (clocks, player craft, ids, the restart's hooks); WinMain
// and the headless world runner call it.
void world_imports_install(bool multiplayer);
