// The HUD frame.
#include "hud/hud_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/display_frames.h"
#include "hud/flight_symbols.h"
#include "hud/gauges.h"
#include "hud/helpers.h"
#include "hud/contacts.h"
#include "hud/nav_display.h"
#include "hud/markers.h"
#include "hud/on_foot.h"
#include "hud/radar_display.h"
#include "hud/status_blocks.h"
#include "hud/status_line.h"
#include "hud/vdd.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"

// Draws one frame of the heads-up display in a fixed order. hud_draw sets the blend state and view
// rectangle, hands the three cockpit displays and their buttons to displays(), then runs the
// symbols, status blocks, lamps, messages and pointer, leaving out blocks when the player is on
// foot or in the gun view. Display and button positions are kept in 640x480 units and scaled by
// w_units and h_units when drawn. The panel request byte is combined with the craft's own panel
// visibility, so a hidden panel can still be shown for a while.
uint8_t hud_panel_request = 0;
uint8_t hud_readout_request[7] = {};

namespace {


// Display rectangles in 640x480 units.
struct display_rect {
    // Both x values come first, then both y values: {2, 197, 344, 477} spans 2..197 across and
    // 344..477 down.
    int x1, x2, y1, y2;
};
constexpr display_rect nav_rect{2, 197, 344, 477};
constexpr display_rect radar_rect{220, 419, 344, 477};
constexpr display_rect vdd_rect{442, 637, 344, 477};

// Visual-data page buttons: the carrier's rows, the other craft's rows
// (y1 0: no button) and the sheet cell of each page.
struct vdd_row {
    int carrier_y1, carrier_y2, other_y1, other_y2, u1, u2, v1, v2;
};
// Indexed by page number, so the order of the rows must not change. Craft other than the carrier
// have no button for pages 3 to 5, and page 6 moves up to 408 to close the gap.
constexpr vdd_row vdd_rows[8] = {
    {352, 364, 366, 378, 162, 189, 168, 180}, {366, 378, 380, 392, 226, 253, 136, 148},
    {380, 392, 394, 406, 130, 157, 168, 180}, {394, 406, 0, 0, 34, 61, 116, 128},
    {408, 420, 0, 0, 34, 61, 168, 180},       {422, 434, 0, 0, 66, 93, 168, 180},
    {436, 448, 408, 420, 98, 125, 117, 128},  {450, 464, 422, 434, 98, 125, 168, 180},
};

// Lets the three frames share one rule: the active display gets the bright triple and the others
// the dim one, passed on as three separate components.
void frame_colour(bool bright, void (*draw)(int, int, int)) {
    const int* c = bright ? hud_frame_bright : hud_frame_dim;
    draw(c[0], c[1], c[2]);
}

void draw_buttons(g2d_poly_alpha& icons, bitmap* sheet, craft_record& craft) {
    hud_button buttons[16];
    const int n = hud_display_buttons(craft, buttons);
    for (int i = 0; i < n; ++i) {
        const hud_button& b = buttons[i];
        // draw_blended takes y before x and v before u, the reverse of the order in hud_button.
        icons.draw_blended(float(h_units(b.y1)), float(h_units(b.y2)), float(w_units(b.x1)), float(w_units(b.x2)),
                           sheet, float(b.v1), float(b.v2), float(b.u1), float(b.u2), 3,
                           b.lit ? hud_button_lit_colour : hud_button_unlit_colour);
    }
}

void displays(const obj_transform& camera, craft_record& craft, g2d_poly_alpha& icons, bitmap* sheet) {
    // Runs before the radar draws and also when the radar is off; otherwise positions from an
    // earlier frame would stay clickable.
    contacts_clear_screen_positions();
    const int active = active_display(craft);
    if (radar_display_on(craft)) {
        // The radar takes x1, x2, y1, y2, while the navigation and visual data displays below take
        // x1, y1, x2, y2.
        hud_draw_radar_display(icons, w_units(radar_rect.x1), w_units(radar_rect.x2), h_units(radar_rect.y1),
                               h_units(radar_rect.y2), camera);
        frame_colour(active == 0, hud_draw_radar_frame);
    }
    if (nav_display_on(craft)) {
        hud_draw_nav_display(w_units(nav_rect.x1), h_units(nav_rect.y1), w_units(nav_rect.x2), h_units(nav_rect.y2),
                             camera);
        frame_colour(active == 1, hud_draw_nav_display_frame);
    }
    if (vdd_display_on(craft)) {
        hud_draw_vdd(w_units(vdd_rect.x1), h_units(vdd_rect.y1), w_units(vdd_rect.x2), h_units(vdd_rect.y2));
        frame_colour(active == 2, hud_draw_vdd_frame);
    }
    draw_buttons(icons, sheet, craft);
}

}  // namespace

// Nothing checks n against the array: the most it can reach is 4 radar, 4 navigation and 8 visual
// data buttons, exactly 16. Another button needs a larger array here and in draw_buttons.
int hud_display_buttons(craft_record& craft, hud_button out[16]) {
    int n = 0;
    if (radar_display_on(craft)) {
        struct radar_row {
            int y1, y2, u1, u2, mode;
        };
        // The rows run from top to bottom but the mode numbers do not: the first row is mode 2.
        // The lit test therefore compares the row's mode and not its position.
        const radar_row rows[4] = {{351, 361, 98, 125, 2}, {363, 375, 162, 189, 0}, {377, 389, 130, 157, 1},
                                   {391, 403, 194, 221, 3}};
        for (const radar_row& r : rows) {
            if (r.mode == 2 && craft.kind_vehicle) continue;  // no space targets on the ground
            out[n++] = {201, 220, r.y1, r.y2, r.u1, r.u2, 136, 148, radar_target_mode(craft) == r.mode};
        }
    }
    if (nav_display_on(craft)) {
        struct nav_row {
            int y1, y2, u1, u2, v1, v2;
        };
        const nav_row rows[4] = {{418, 430, 226, 253, 104, 116}, {432, 444, 2, 29, 136, 148},
                                 {446, 458, 66, 93, 136, 148},   {460, 472, 34, 61, 136, 148}};
        for (int page = 0; page < 4; ++page) {
            // Page 3 is the last row, so leaving the loop drops only the carrier's extra button.
            if (page == 3 && !craft.kind_carrier) break;
            const nav_row& r = rows[page];
            out[n++] = {197, 216, r.y1, r.y2, r.u1, r.u2, r.v1, r.v2, nav_page(craft) == page};
        }
    }
    if (vdd_display_on(craft)) {
        for (int page = 0; page < 8; ++page) {
            const vdd_row& r = vdd_rows[page];
            const int y1 = craft.kind_carrier ? r.carrier_y1 : r.other_y1;
            const int y2 = craft.kind_carrier ? r.carrier_y2 : r.other_y2;
            if (y1 == 0) continue;
            out[n++] = {423, 442, y1, y2, r.u1, r.u2, r.v1, r.v2, vdd_page(craft) == page};
        }
    }
    return n;
}

void hud_draw(const obj_transform& camera, region*) {
    // 1.
    if (hud_hidden) return;
    // 2.
    g2d_poly_alpha icons;
    bitmap* sheet = bitmap_icons(1);
    craft_record* craft = craft_record_of(dynamics_player_craft());
    const bool on_foot = craft && craft->kind_body;
    // Clears the two lowest autopilot bits on every frame drawn on foot and keeps the rest: 7
    // becomes 4.
    if (on_foot) autopilot_flags(*craft) = uint8_t(autopilot_flags(*craft) & ~3);
    if (gfx) {
        gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
        gfx->setState(GFX_STATE_SRCBLEND, 5);
        gfx->setState(GFX_STATE_DESTBLEND, 6);
        gfx->setState(GFX_STATE_ZENABLE, 0);
        gfx->setState(GFX_STATE_ZWRITEENABLE, 0);
    }
    const bool gun_view = craft && craft->naval_second_barrel();
    // 3.
    if (!on_foot) {
        // Rebuilt each frame from 640x480 units, so it follows the screen size. On foot it is left
        // as it was, although step 6 still clips to it.
        hud_view_rect = {w_units(190), h_units(110), w_units(450), h_units(325)};
        hud_clip_view_rect();
    }
    hud_clip_full_screen();
    // 4.
    if (!on_foot && !gun_view && craft) displays(camera, *craft, icons, sheet);
    // 5.
    hud_clip_full_screen();
    // On foot the markers are left out only while foot vision is on and in mode 1.
    if (on_foot && !(foot_vision_on(*craft) && foot_vision_mode(*craft) == 1)) hud_draw_object_markers(camera);
    const uint8_t panels = craft ? hud_panel_visibility(*craft) : 0;
    // Bit 2 works the other way round from bits 0 and 1: set, it hides the centre panel, while the
    // lower bits show their columns. With panels 4 the centre appears only when the request also
    // has bit 2; without a craft panels is 0 and the centre shows.
    const bool centre_panel = !(panels & 4) || (hud_panel_request & 4);
    // 6.
    if (!gun_view) {
        if (!vehicle_gun_mode_a || view_mode == view_mode_tactical_map) hotspot_frame();
        hud_clip_view_rect();
        if (centre_panel) hud_draw_flight_symbols(camera);
        if ((panels | hud_panel_request) & 2) hud_draw_status_blocks();
        if (on_foot) hud_draw_on_foot_readouts();
        hud_draw_status_line();
    }
    // 7.
    if (centre_panel && !on_foot && !gun_view) hud_draw_lamp_row();
    // 8.
    if ((panels | hud_panel_request) & 1) hud_draw_fleet_lamps();
    if (craft && craft->kind_carrier) hud_draw_slot_strips();
    // Sends what is still queued in the icon batch, so the buttons are drawn before the portrait
    // and messages of the later steps.
    icons.flush();
    // 9.
    if (gun_view && craft && gun_view_station(*craft) == 0)
        hud_draw_gun_view_gauge(*craft);
    // 10. The single-player program has no chat.
    if (chat_log_visible && multiplayer_program) hud_draw_chat_log();
    // 11.
    if (gfx) gfx->flushText();
    g2d_untextured_end();
    // Step 6 set the clip to the view rectangle; without this reset the portrait and the messages,
    // which reach beyond it, could be cut off.
    hud_clip_full_screen();
    // 12.
    if (on_foot) crew_portrait_draw(0, 1, 0, w_units(460), h_units(377), 64, 12, 0, 14);
    // 13.
    radio_messages_draw(0, scene_screen_width() - 1, 0, h_units(12));
    // 14.
    if (!on_foot) hud_draw_gunsight_pointer();
    // 15. The icon batch ends with this scope.
}

void hud_draw_gun_view_gauge(craft_record& craft) {
    const int cx = scene_screen_width() / 2, cy = scene_screen_height() / 2;
    // The charge is held to 0..30000 before the integer division, so the percent stays in 0..100
    // and rounds down: 15000 gives 50, 29999 gives 99 and only a full charge gives 100.
    const int percent = std::clamp(gun_charge(craft), 0, 30000) * 100 / 30000;
    char trace[48];
    std::snprintf(trace, sizeof trace, "hud_draw_gun_view_gauge %d", percent);
    cockpit_call_record(trace);
    hud_draw_gauge(cx - 20, cy - 5, cx + 20, cy + 5, percent, percent, 1, false, false, nullptr, true);
}

// Also clears the two vehicle gun modes, which hud_draw does not set itself: a mode a left over
// would keep hotspot_frame from running outside the tactical map.
void hud_frame_reset() {
    hud_panel_request = 0;
    std::memset(hud_readout_request, 0, sizeof hud_readout_request);
    vehicle_gun_mode_a = vehicle_gun_mode_b = 0;
}
