// Stand-ins of the HUD blocks still to come.
#include "hud/hud_blocks.h"

#include <cstdio>

#include "command/command.h"
#include "dynamics/dynamics.h"
#include "hud/helpers.h"
#include "hud/weapons.h"
#include "scene/scene.h"
#include "world/world.h"

bool mouse_turn_active = false;
uint8_t vision_on = 0;
int vision_mode = 0;
bool hud_standin_item_manager = false;
int hud_standin_current_item = 0;

namespace {

void record_rect(const char* name, int x1, int y1, int x2, int y2) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %d,%d,%d,%d", name, x1, y1, x2, y2);
    cockpit_call_record(text);
}

}  // namespace

void hud_draw_nav_display(int x1, int y1, int x2, int y2, const obj_transform&) {
    record_rect("hud_draw_nav_display", x1, y1, x2, y2);
}
void hud_draw_on_foot_readouts() { cockpit_call_record("hud_draw_on_foot_readouts"); }
void hud_draw_map(int x, int y, int half_width, int half_height, int, uint32_t) {
    record_rect("hud_draw_map", x, y, half_width, half_height);
}
void hud_draw_weapon_reticle() { cockpit_call_record("hud_draw_weapon_reticle"); }
void hud_draw_vision_overlay() { cockpit_call_record("hud_draw_vision_overlay"); }
void hud_draw_weapon_zoom() { cockpit_call_record("hud_draw_weapon_zoom"); }

void hud_blocks_reset() {
    mouse_turn_active = false;
    vision_on = 0;
    vision_mode = 0;
    hud_standin_item_manager = false;
    hud_standin_current_item = 0;
}
