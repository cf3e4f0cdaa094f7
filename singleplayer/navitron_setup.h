#pragma once
// What only the single-player program adds to the ship computer and the 3D
// view's keys: the drawing set-up of the navigation map, and the keys that
// move the debug eye offset.
#include <cstdint>

// The navigation map's set-up step: 4 unless the navigation screen is the
// active one, else the screen drawn and 2.
int navitron_setup();
// The 3D view's key codes before the dispatchers' rows: Ctrl+V flips the
// offset display (and is not taken, so its own row runs too); while the
// display is on, I, O, J, K and L move the offset and are taken (true).
bool singleplayer_view_key(int code);
// Installs the map's set-up into the computer and the offset into the
// camera (the program calls it once at start-up).
void singleplayer_hooks_install();
