// Stand-ins of the HUD blocks still to come.
#include "hud/hud_blocks.h"

#include <cstdio>

#include "command/command.h"
#include "dynamics/dynamics.h"
#include "hud/helpers.h"
#include "hud/weapons.h"
#include "scene/scene.h"
#include "world/world.h"

namespace {

// Traces the navigation display's rectangle into the cockpit call record as a name followed by
// x1,y1,x2,y2 and draws no pixels; snprintf cuts the text at 95 characters.
void record_rect(const char* name, int x1, int y1, int x2, int y2) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %d,%d,%d,%d", name, x1, y1, x2, y2);
    cockpit_call_record(text);
}

}  // namespace

void hud_draw_nav_display(int x1, int y1, int x2, int y2, const obj_transform&) {
    record_rect("hud_draw_nav_display", x1, y1, x2, y2);
}
