// Stand-ins of the HUD blocks still to come.
#include "hud/hud_blocks.h"

#include <cstdio>

#include "command/command.h"
#include "dynamics/dynamics.h"
#include "hud/helpers.h"
#include "hud/weapons.h"
#include "scene/scene.h"
#include "world/world.h"

uint8_t chat_log_visible = 0;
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
void hud_draw_vdd(int x1, int y1, int x2, int y2) { record_rect("hud_draw_vdd", x1, y1, x2, y2); }
void hud_draw_flight_symbols(const obj_transform& camera) {
    cockpit_call_record("hud_draw_flight_symbols");
    craft_record* craft = craft_record_of(dynamics_player_craft());
    if (!craft || craft->kind_body) return;
    hud_draw_target_marker(h_units(148), camera, hud_view_rect.left + w_units(10), h_units(128),
                           hud_view_rect.right - w_units(10), h_units(311));
    if (engaged(*craft)) hud_draw_range_ring(scene_screen_width() / 2, hud_center_y, w_units(40));
    if (craft->has_weapon_pods()) hud_draw_weapon_status(w_units(180), 315, 460, 315, 460, 300);
}
void hud_draw_on_foot_readouts() { cockpit_call_record("hud_draw_on_foot_readouts"); }
void hud_draw_chat_log() { cockpit_call_record("hud_draw_chat_log"); }
void hud_draw_gun_sight() { cockpit_call_record("hud_draw_gun_sight"); }
void hud_draw_vision_overlay() { cockpit_call_record("hud_draw_vision_overlay"); }
void hud_draw_weapon_zoom() { cockpit_call_record("hud_draw_weapon_zoom"); }

void hud_blocks_reset() {
    chat_log_visible = 0;
    vision_on = 0;
    vision_mode = 0;
    hud_standin_item_manager = false;
    hud_standin_current_item = 0;
}
