#pragma once
// The program's global objects are built before WinMain in one fixed order and
// destroyed in exactly the reverse order at exit. The order lives in one
// explicit list instead of C++ static initialisers, whose order across source
// files is unspecified. Each program (programs/) owns its list; the folders
// offer the steps it is built from. A step joins the lists at its place in
// this order:
//   renderer debug log and asset manager; command-interface work values;
//   multiplayer clients and administration server; planet work values; sound
//   listener and music lists; explosion definitions, effects manager and
//   collision work values; the square-root table; the 2D fonts and scene
//   matrices; the object and camera frames; the 67 craft records; scene and
//   world vectors; the space backdrop; preloaded model lists; tactical map
//   labels; transitions and waypoint sets; the terrain engine; the resource
//   sets and the archive list from qvsetup.ini; lobby-client strings; game
//   data tables and markets; the configuration; front-end bitmaps; on-foot
//   work values; model containers; effect containers; the device enumeration.
#include <cstddef>
#include <span>

struct static_setup_step {
    const char* name;
    int (*build)();       // 0 when built; otherwise the exit code that ends the program
    void (*tear_down)();  // may be null
};

// Builds the steps in order. When a step fails, the steps already built are
// torn down in reverse order and the step's exit code is returned. SIGINT or
// SIGTERM before or during a step ends the set-up the same way, with
// static_setup_quit: the program then ends with exit code 0, as a quit does.
int static_setup_run(std::span<const static_setup_step> steps);
inline constexpr int static_setup_quit = 0x7fff0000;
// Tears down every built step in reverse order; a second call does nothing.
void static_teardown();

// The steps core offers to the programs' lists.
extern const static_setup_step sqrt_table_setup_step;     // the square-root table of fast_sqrt
extern const static_setup_step resource_sets_setup_step;  // the archive list of qvsetup.ini (-1 without it); closes every set
