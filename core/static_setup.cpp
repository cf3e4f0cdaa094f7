#include "core/static_setup.h"

#include <vector>

#include "core/fixed_point.h"
#include "core/resfs.h"

namespace {

// The program's globals, in the order they are built. Each subsystem adds its
// steps at its place in this order:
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
const static_setup_step program_steps[] = {
    {"start", [] { return 0; }, nullptr},
    {"square-root table", [] { sqrt_table_build(); return 0; }, nullptr},
    {"resource sets", resfs_static_build, resfs_static_tear_down},
};

// Tear-down functions of the steps built so far, in build order.
std::vector<void (*)()> built;

}  // namespace

int static_setup_run(std::span<const static_setup_step> steps) {
    for (const static_setup_step& step : steps) {
        int code = step.build ? step.build() : 0;
        if (code != 0) {
            static_teardown();
            return code;
        }
        built.push_back(step.tear_down);
    }
    return 0;
}

int static_setup() { return static_setup_run(program_steps); }

void static_teardown() {
    while (!built.empty()) {
        void (*tear_down)() = built.back();
        built.pop_back();
        if (tear_down) tear_down();
    }
}
