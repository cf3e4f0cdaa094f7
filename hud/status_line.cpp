// Status line, store panels and lamp row.
#include "hud/status_line.h"

#include <cstdio>
#include <cstring>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/helpers.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

namespace {

// Draws the player's clock line, store panels and lamp row. The text and colour functions take a
// craft and draw nothing. The drawing functions look the player's craft up afresh and return at
// once when there is none. The status line also draws the mine and missile panels, and each of
// those tests its own panel switch again. The lamp row is built as a list before anything is
// drawn, because its length decides where the lamps sit, and drawing it also moves the hotspots
// that belong to some of its lamps.
craft_record* line_player_craft() { return craft_record_of(dynamics_player_craft()); }

// One square of a store panel: filled, numbered.
void store_square(int x, int y, int side, int colour, int alpha, int number) {
    const int x0 = w_units(x), y0 = h_units(y), x1 = w_units(x + side), y1 = h_units(y + side);
    {
        // The inner scope ends the polygon's life before the number is written over it. Two
        // triangles sharing the diagonal make the square.
        g2d_poly poly;
        poly.set_palette_color(colour, alpha);
        poly.triangle(x0, y0, x1, y0, x1, y1);
        poly.triangle(x0, y0, x1, y1, x0, y1);
    }
    char text[8];
    std::snprintf(text, sizeof text, "%d", number);
    g2d_text_pal(text, w_units(x + 4), h_units(y + 4) + 1, 9, 2, 0, false);
}

// Whether one of the craft's weapon mounts (8 on the carrier, 1 on the
// others) feeds from store slot n.
bool store_slot_mounted(craft_record& craft, int n) {
    const std::span<target_slot> slots = craft.targets();
    // The loop is bounded by the span's size as well, so a craft with fewer target slots than
    // mounts is not read past its end.
    const size_t mounts = craft.kind_carrier ? 8 : 1;
    for (size_t i = 0; i < mounts && i < slots.size(); ++i)
        if (slots[i].store_slot == n) return true;
    return false;
}

bool line_on_surface(const craft_record& craft) {
    // A handle that resolves to no region counts as not on a surface. `hud_status_line_text`
    // relies on this when it passes the region on without testing it.
    const region* r = region_from_handle(craft.region);
    return r && r->surface_kind != 0;
}

}  // namespace

std::string hud_status_line_text(craft_record& craft, bool on_foot) {
    char buffer[64];
    std::string text = game_time_text(buffer, sizeof buffer);
    if (line_on_surface(craft)) {
        char local[64];
        text += " ( ";
        text += planet_local_time_text(region_from_handle(craft.region), local, sizeof local, craft.position.x,
                                       craft.position.y, dynamics_game_clock().blink);
        text += " )";
    }
    if (on_foot) {
        const char* label = msgtree_lookup("INFO_LOCAL");
        // Searching for an empty label would match at position 0 and cut the whole text away, so
        // an empty label counts as not found.
        const size_t at = *label ? text.find(label) : std::string::npos;
        if (at != std::string::npos) text = text.substr(0, at) + " ) ";
    }
    return text;
}

void hud_draw_status_line() {
    cockpit_call_record("hud_draw_status_line");  // the frame's order, traced like its stand-ins
    craft_record* craft = line_player_craft();
    if (!craft || craft->naval_second_barrel()) return;
    const bool on_foot = craft->kind_body != 0;
    const std::string text = hud_status_line_text(*craft, on_foot);
    if (on_foot) {
        g2d_text_pal(text.c_str(), scene_screen_width() / 2, h_units(415), 9, 0, 95, false);
    } else {
        // The multiplayer client marks a clock far off the server's while
        // the debug log is open.
        const bool lagging = multiplayer_program && program_log && clock_catch_up >= 251;
        g2d_text_pal(text.c_str(), 1, h_units(330), 1, 0, uint32_t(lagging ? 79 : hud_color()), false);
    }
    if (craft->can_lay_mines()) hud_draw_mine_panel(50, 268, 36);
    if (craft->has_weapon_pods()) hud_draw_missile_panel(50, 290, 36);
}

// The first test that holds wins: a slot holding 9999 shows colour 4 whatever else is true of it,
// and a carrier slot that is both dual-weapon and mounted shows 9, not 11.
int hud_missile_slot_colour(craft_record& craft, int slot) {
    if (craft.store_item(slot) == 9999) return 4;
    if (craft.kind_carrier) {
        if (store_has_fatal_target(craft, slot)) return 14;
        if (store_item_is_dual_weapon(slot)) return 9;
    }
    return store_slot_mounted(craft, slot) ? 11 : 10;
}

int hud_mine_slot_colour(craft_record& craft, int slot) { return craft.store_item(slot) == 9999 ? 4 : 7; }

void hud_draw_missile_panel(int x, int y, int s) {
    craft_record* craft = line_player_craft();
    if (!craft || !(hud_strip_flags(*craft) & 0x10)) return;
    // Any other craft gets 0 slots, so the loop draws nothing.
    const int slots = craft->kind_carrier ? 20 : (craft->kind_fighter || craft->kind_vehicle) ? 10 : 0;
    for (int n = 0; n < slots; ++n) {
        const int row = n / 10 + 1, column = n % 10;
        // With y = 290 and s = 36 the carrier's two rows start at 290 - 9 + 9 = 290 and 299, while
        // a single row of ten starts at 290 - 4 + 9 = 295, between them.
        const int top = (slots == 10 ? y - s / 8 : y - s / 4) + row * s / 4;
        store_square(x + s / 3 + column * (s / 3), top, s / 5, hud_missile_slot_colour(*craft, n), 0x40, n + 1);
    }
}

void hud_draw_mine_panel(int x, int y, int s) {
    craft_record* craft = line_player_craft();
    if (!craft || !craft->kind_carrier || !hud_mine_lamps(*craft)) return;
    // Squares 1 to 10 stand for store slots 20 to 29, so the printed number is not the slot index.
    for (int n = 0; n < 10; ++n)
        store_square(x + s / 3 + n * (s / 3), y + s / 4, s / 5, hud_mine_slot_colour(*craft, 20 + n), 0xC0, n + 1);
}

// ---- lamp row ----

uint32_t hud_sos_lamp(craft_record& craft) {
    const bool own = (craft.surrendered & 1) != 0;
    const dynamic* target = dynamic_resolve(craft.craft_target);
    // `is_full` is tested before `surrendered` is read from the resolved target; an unresolved
    // target counts as not surrendered.
    const bool target_sos = target && target->is_full() && (target->surrendered & 1);
    const bool blink = scene_blink_phase() != 0;
    if (own && target_sos) return lamp_lit;
    // The two single cases blink in opposite phases: the craft's own signal is lit in phase 0, the
    // target's in the other phase. When both have surrendered the lamp stays lit.
    if (own) return blink ? lamp_unlit : lamp_lit;
    if (target_sos) return blink ? lamp_lit : lamp_unlit;
    return lamp_unlit;
}

uint32_t hud_friendly_target_lamp(craft_record& craft) {
    const auto* target = static_cast<const object_core*>(head_resolve(craft.craft_target));
    return !scene_blink_phase() && target && craft.is_friend(target) ? lamp_lit : lamp_unlit;
}

uint32_t hud_autopilot_lamp(craft_record& craft) {
    const uint8_t flags = autopilot_flags(craft);
    // Bit 0 lets the lamp light at all, and bit 1 only picks its colour, so bit 1 alone leaves it
    // unlit.
    if ((flags & 1) && scene_hud_blink()) return (flags & 2) ? lamp_lit : lamp_green;
    return lamp_unlit;
}

// The order of the pushes is the order on screen, left to right. A carrier with the EMD and class
// flag 0x20 gets all seven lamps; other craft get a shorter row, which is centred again.
std::vector<hud_lamp> hud_lamp_row_lamps(craft_record& craft) {
    std::vector<hud_lamp> lamps;
    if (craft.kind_carrier) {
        // Green holds while the HUD blink is off, so state 2 alternates green with yellow, and a
        // state other than 1 or 2 alternates green with unlit. State 1, also assumed without a
        // `gamer`, is steady green.
        uint32_t power = lamp_green;
        if (scene_hud_blink()) {
            const int state = gamer ? gamer->power_balance_state : 1;
            power = state == 1 ? lamp_green : state == 2 ? lamp_yellow : lamp_unlit;
        }
        lamps.push_back({hud_lamp_kind::power, power});
        lamps.push_back({hud_lamp_kind::alert, alert_lamp(craft) ? lamp_red : lamp_green});
    }
    if (craft.has_emd())
        lamps.push_back({hud_lamp_kind::emd, (craft.event_bits & 0x80) && !scene_blink_phase() ? lamp_lit : lamp_unlit});
    lamps.push_back({hud_lamp_kind::sos, hud_sos_lamp(craft)});
    lamps.push_back({hud_lamp_kind::friendly_target, hud_friendly_target_lamp(craft)});
    if (craft.kind_carrier || craft.kind_support)
        lamps.push_back({hud_lamp_kind::tractor_beam, dynamic_resolve(craft.tow_target) ? lamp_lit : lamp_unlit});
    if (craft.class_flags() & 0x20) lamps.push_back({hud_lamp_kind::autopilot, hud_autopilot_lamp(craft)});
    return lamps;
}

// Lamps are 28 units wide and centred on 320: with seven, the first starts at 320 - 84 - 14 = 222
// and the last ends at 418; with four, the first starts at 264.
int hud_lamp_left(int i, int n) { return 320 - (n / 2) * 28 - (n % 2 ? 14 : 0) + i * 28; }

void hud_draw_lamp_row() {
    cockpit_call_record("hud_draw_lamp_row");  // the frame's order, traced like its stand-ins
    craft_record* craft = line_player_craft();
    if (!craft || craft->kind_body || craft->naval_second_barrel()) return;
    struct lamp_sprite {
        int u1, u2, v1, v2, hotspot_id;
    };
    // Indexed by the value of `hud_lamp_kind`, so the rows must keep the order of that
    // enumeration. A hotspot id of 0 marks a lamp that has none.
    static constexpr lamp_sprite sprites[7] = {
        {160, 192, 72, 84, 0},  {128, 160, 72, 84, 0},  {32, 64, 104, 116, 47}, {224, 256, 72, 84, 0},
        {192, 224, 72, 84, 0},  {64, 96, 104, 116, 48}, {96, 128, 104, 116, 50},
    };
    const std::vector<hud_lamp> lamps = hud_lamp_row_lamps(*craft);
    const int n = int(lamps.size());
    hotspot* table = hotspot_table_for_player();
    bitmap* sheet = bitmap_icons(1);
    g2d_poly_alpha icons;
    for (int i = 0; i < n; ++i) {
        const lamp_sprite& sp = sprites[int(lamps[size_t(i)].kind)];
        const int left = hud_lamp_left(i, n);
        icons.draw_blended(float(h_units(326)), float(h_units(338)), float(w_units(left)), float(w_units(left + 28) - 1),
                           sheet, float(sp.v1), float(sp.v2), float(sp.u1), float(sp.u2), 3, lamps[size_t(i)].colour);
        if (sp.hotspot_id == 0 || !table) continue;
        // The table must end with a `hotspot_end` entry, the loop's only stop besides a match.
        // Only the first hotspot with the id is moved.
        for (hotspot* h = table; h->kind != hotspot_end; ++h) {
            if (h->id != sp.hotspot_id) continue;
            // Hotspots are kept in the 640 x 480 units, so `left` goes in without the pixel
            // conversion the icon needs.
            h->x0 = left - 1, h->x1 = left + 28, h->y0 = 325, h->height = 13;
            break;
        }
    }
}
