// Status blocks, fleet lamps and the carrier's slot strips.
#include "hud/status_blocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/gauges.h"
#include "hud/helpers.h"
#include "hud/hud_frame.h"
#include "hud/slot_status.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

namespace {

// Text beyond 95 characters is cut by snprintf rather than overrunning the buffer. The result is
// returned as a string of its own, so callers may keep it.
std::string block_format(const char* format, auto... args) {
    char text[96];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// a x 100 / b, 0 when b is 0.
int block_percent(int a, int b) { return b == 0 ? 0 : int(int64_t(a) * 100 / b); }

// The position in this list is the index into hud_readout_request, so reordering it changes which
// request flag belongs to which id. hud_readout_index loops to a literal 7, which has to follow
// the length.
constexpr int block_ids_with_readout[7] = {39, 41, 44, 45, 46, 103, 109};

// The turret read-out: the power level, then each fitted system's figure.
std::vector<hud_readout_piece> turret_readout(const hud_block_state& s) {
    // Colour 10 needs all three: a power level above zero, the turrets enabled and the craft
    // engaged. Any one missing leaves 79.
    int colour = 79;
    if (s.pta_power_level != 0 && s.pta_enabled) colour = s.engaged ? 10 : 79;
    std::vector<hud_readout_piece> pieces;
    // With no system fitted the list stays empty, which draw_status_block takes as nothing to
    // show; it then falls back to the gauge if there is one.
    if (!s.turret_system[0] && !s.turret_system[1] && !s.turret_system[2]) return pieces;
    pieces.push_back({block_format("PWR:%d%%", s.pta_power_level * 10), colour});
    for (int i = 0; i < 3; ++i) {
        if (!s.turret_system[i]) continue;
        // Multiplied before dividing so that small values are not lost: power 3 at condition 90
        // gives 270 / 5 = 54, printed as 054 in colour 14. Below 25 the piece turns 79, and from
        // 75 up it takes the power level's colour.
        const int figure = s.turret_power[i] * s.turret_condition[i] / 5;
        const int c = figure < 25 ? 79 : figure < 75 ? 14 : colour;
        pieces.push_back({block_format(" %03d ", figure), c});
    }
    return pieces;
}

}  // namespace

// Gives -1 for an id without a read-out; test for that before using the result as an array index.
int hud_readout_index(int id) {
    for (int i = 0; i < 7; ++i)
        if (block_ids_with_readout[i] == id) return i;
    return -1;
}

// Differs from hud_lamp_font at exactly 800 pixels: blocks get font 1 there, lamps font 2.
int hud_block_font(int screen_width) { return screen_width >= 1024 ? 0 : screen_width < 800 ? 2 : 1; }
int hud_lamp_font(int screen_width) { return screen_width >= 1024 ? 0 : screen_width <= 800 ? 2 : 1; }

// Averages how far each turret has reloaded. With a period of 2000 and reloads of 0, 500, 1000 and
// 2000 the sum is 100 + 75 + 50 + 0 = 225, and 225 / 4 = 56. The divisor is turret_count even when
// fewer reloads were read, and a reload longer than the period counts below zero, hence the floor
// on the sum.
int hud_turret_readiness(const hud_block_state& s) {
    if (s.turret_count <= 0 || s.turret_period == 0) return 0;
    int sum = 0;
    for (int i = 0; i < s.turret_count && i < int(s.turret_reloads.size()); ++i)
        sum += 100 - block_percent(s.turret_reloads[size_t(i)], s.turret_period);
    return std::max(sum, 0) / s.turret_count;
}

// The time left is the count of item 58 turned into milliseconds, plus the time already on the
// cloak's clock. Two items with the cloak ready and 1500 ms on the clock make 49500 ms, shown as
// 0:00:49.
hud_readout_piece hud_cloak_timer(const hud_block_state& s) {
    const int ms = std::max(0, s.item58 * (s.cloak_ready ? 24000 : 6000) + s.cloak_time_ms);
    const bool off = s.cloak_state == 0 || s.cloak_state == 3;
    int colour = 79;
    // Within the last ten seconds the colour alternates with the blink phase; above that it stays
    // 79.
    if (ms <= 10000 && !s.blink_phase) colour = off ? 15 : 10;
    // Always shown in seconds: hours, minutes, seconds of the time left.
    const int seconds = ms / 1000;
    // The colons blink with hud_blink unless the cloak state is 0 or 3, where they stay on. Both
    // formats take the same arguments, so they must be changed together.
    const bool colons = s.hud_blink || off;
    std::string text = block_format(colons ? "%s %d:%02d:%02d" : "%s %d %02d %02d", msgtree_lookup("HUD_TIMER"),
                                    seconds / 3600, seconds / 60 % 60, seconds % 60);
    text += block_format(" ILVL:%5d", s.item58);
    return {text, colour};
}

// Decides what a block shows without drawing anything: the label is a message key, while read-out
// texts are ready to print. An id not listed comes back with known false and is skipped by
// draw_status_block.
hud_block_content hud_status_block_content(int id, const hud_block_state& s) {
    hud_block_content b;
    b.known = true;
    auto readout = [&](std::string text, int colour) { b.readout.push_back({std::move(text), colour}); };
    // A block has a bar only if its case calls this. The percentage is clamped here, so the cases
    // may pass raw results.
    auto gauge = [&](int percent, int ramp) {
        b.gauge = true;
        b.gauge_percent = std::clamp(percent, 0, 100);
        b.ramp = ramp;
    };
    switch (id) {
    case 39:
        b.label = "HUD_NREACTOR";
        gauge(s.power_output, 1);
        if (s.reactor_on) readout(block_format("PWR:%03d%% RLVL:%5d", s.power_output, s.item71), 10);
        else readout(block_format("PWR:OFF  RLVL:%5d", s.item71), 79);
        break;
    case 40:
        b.label = "HUD_SREACTOR";
        gauge(s.sreactor_output, 1);
        break;
    case 41: {
        b.label = "HUD_SHIELD";
        b.disabled = s.shield_max == 0;
        // A shield_max of 0 gives strength 0 through block_percent, so the block is disabled and
        // its read-out is 79. Otherwise the colour changes at 26: a shield of 250 out of 1000 is
        // 25 and shows 79, 260 shows 10 if the setting is not 0.
        const int strength = std::min(block_percent(s.shield, s.shield_max), 100);
        gauge(strength, 1);
        const int setting = block_percent(s.shield_setting, s.shield_max);
        const int colour = s.shield_setting == 0 || strength < 26 ? 79 : 10;
        if (s.carrier) readout(block_format("PWR:%03d%% PLVL:%5d", setting, s.item67), colour);
        else readout(block_format("PWR:%03d%%", setting), colour);
        break;
    }
    case 42:
        b.label = "HUD_ARMOR";
        b.disabled = s.armour_max == 0;
        gauge(block_percent(s.armour, s.armour_max), 0);
        break;
    case 43:
        b.label = "HULL";
        // The condition comes from the player's own component list, not from the craft record, so
        // other craft get the label without a bar.
        if (s.carrier) gauge(s.hull_condition, 0);
        break;
    case 44:
        b.label = s.class_type == 19 ? "HUD_ENGINE" : "HUD_HDRIVE";
        b.disabled = s.on_foot || s.vehicle;
        // The recharge count runs down, so it is subtracted to make the bar fill: 3000 ms left of
        // 12000 gives 75. A period of 0 gives a full bar.
        gauge(s.in_hyperspace ? 100 - block_percent(s.hyper_progress, s.hyper_total)
                              : 100 - block_percent(s.recharge_count, s.recharge_period),
              1);
        readout(s.engines_on ? "HUD_ENGINEON" : "HUD_ENGINEOFF", s.engines_on ? 10 : 79);
        // The line before stored a message key as the text. It is exchanged for the message here
        // because read-outs are printed as they stand, unlike labels, which block_label looks up.
        b.readout.back().text = msgtree_lookup(b.readout.back().text.c_str());
        break;
    case 45:
        b.label = "HUD_GUNS";
        b.disabled = !s.has_guns;
        // A charge of 30000 is a full bar, so 15000 shows 50. Without engagement or gun power
        // there is no bar at all.
        if (s.engaged && s.gun_power_level != 0) gauge(block_percent(s.gun_charge, 30000), 1);
        readout(block_format("PWR:%d%%", s.gun_power_level * 10),
                s.gun_power_level == 0 ? 71 : s.engaged ? 10 : 79);
        break;
    case 46:
        b.label = "HUD_TURRETS";
        b.disabled = !s.has_turrets;
        if (s.engaged && s.pta_power_level != 0 && s.pta_enabled) gauge(hud_turret_readiness(s), 1);
        b.readout = turret_readout(s);
        // Makes draw_status_block print all pieces in a row, each in its own colour; otherwise it
        // prints just the first, centred.
        b.readout_runs = true;
        break;
    case 103:
        b.label = "HUD_CLOAK";
        b.disabled = s.carrier && !s.has_cloak;
        if (s.carrier) {
            // The bar is full at 400000; a radiation of 100000 gives 25.
            gauge(s.cloak_radiation / 4000, 0);
            b.readout.push_back(hud_cloak_timer(s));
        }
        break;
    case 154:
        b.label = "HUD_MISSILES";
        b.disabled = !s.has_pods;
        break;
    case 155:
        b.label = "HUD_MINES";
        b.disabled = !s.can_lay_mines;
        break;
    case 157:
        b.label = "HUD_LOCATION";
        b.location = true;
        break;
    default: b.known = false;
    }
    return b;
}

// The lamps' counterpart of hud_status_block_content: known false means the lamp is not drawn,
// disabled means it is drawn grey. Id 174 is known only in test mode.
hud_lamp_content hud_fleet_lamp_content(int id, const hud_block_state& s, bool test_mode) {
    hud_lamp_content l;
    l.known = true;
    switch (id) {
    case 35: l.label = "HUD_FIGHTERS", l.disabled = s.fc_count == 0; break;
    case 36: l.label = "HUD_SHUTTLES", l.disabled = s.sc_count == 0; break;
    case 51:
    case 109: l.label = "HUD_COMMAND"; break;
    case 105: l.label = "HUD_VEHICLES", l.disabled = s.oc_count == 0; break;
    case 106: l.label = "HUD_CREW"; break;
    case 107: l.label = "HUD_DRONES"; break;
    case 108: l.label = "HUD_CARGO", l.disabled = !s.not_last_group_slot; break;
    case 174: l.label = "HUD_CHEATS", l.known = test_mode; break;
    default: l.known = false;
    }
    return l;
}

// Gathers everything the blocks and lamps need into one snapshot, so the content functions work
// from plain values. Without a definition or a command state the fields they would fill keep their
// initial values.
hud_block_state hud_block_state_now(craft_record& craft) {
    hud_block_state s;
    s.carrier = craft.kind_carrier, s.fighter = craft.kind_fighter, s.shuttle = craft.kind_support;
    s.vehicle = craft.kind_vehicle, s.on_foot = craft.kind_body;
    const objdef* def = craft.definition();
    if (def) {
        s.class_type = def->class_type;
        s.turret_count = def->turret_count;
        s.turret_period = def->reload_ms;
        s.recharge_period = def->jump_recharge_ms;
    }
    s.flying = (craft.class_flags() & 0x20) != 0;
    if (gamer) {
        s.power_output = gamer->power_output();
        s.item71 = gamer->get_item_count(71);
        s.item67 = gamer->get_item_count(67);
        s.item58 = gamer->get_item_count(58);
        s.hull_condition = gamer->components[63].condition;
        // The order matters: entry i pairs with system_power(10 + i), so 27, 61 and 62 go with 10,
        // 11 and 12, and turret_readout prints them in this order.
        constexpr int turret_systems[3] = {27, 61, 62};
        const AssetClass* asset = player_asset_class();
        for (int i = 0; i < 3; ++i) {
            s.turret_system[i] = asset && asset->has_system(turret_systems[i]);
            s.turret_power[i] = gamer->system_power(10 + i);
            s.turret_condition[i] = gamer->components[turret_systems[i]].condition;
        }
        if (asset) s.fc_count = asset->fc_count(), s.sc_count = asset->sc_count(), s.oc_count = asset->oc_count();
    }
    s.reactor_on = reactor_on(craft) != 0;
    s.sreactor_output = sreactor_output(craft);
    s.shield = craft.shield, s.shield_max = craft.shield_max;
    s.armour = craft.armour, s.armour_max = craft.armour_max;
    s.shield_setting = shield_setting(craft);
    s.recharge_count = craft.jump_countdown_ms;
    s.engines_on = engines_on(craft) != 0;
    s.has_guns = craft.has_guns();
    s.engaged = engaged(craft) != 0;
    s.gun_power_level = gun_power_level(craft);
    s.gun_charge = gun_charge(craft);
    s.has_turrets = craft.turrets.raw != 0;
    s.pta_enabled = pta_enabled(craft) != 0;
    s.pta_power_level = pta_power_level(craft);
    const std::span<uint8_t> turret_bytes = block_bytes(craft.turrets);
    // Stops at the turret count or at the last whole entry in the bytes, whichever comes first.
    // The list may thus be shorter than turret_count, which hud_turret_readiness allows for.
    for (int i = 0; i < s.turret_count && (size_t(i) + 1) * sizeof(turret_entry) <= turret_bytes.size(); ++i) {
        int32_t reload = 0;
        // Copied out by offset because the block is raw bytes, with no promise that an entry is
        // aligned for a direct 32-bit read.
        std::memcpy(&reload, turret_bytes.data() + size_t(i) * sizeof(turret_entry) + offsetof(turret_entry, reload_ms),
                    sizeof reload);
        s.turret_reloads.push_back(reload);
    }
    s.has_cloak = craft.has_cloak();
    s.cloak_ready = craft.cloak_system_ready();
    s.cloak_radiation = cloak_radiation(craft);
    s.cloak_time_ms = cloak_time_ms(craft);
    s.cloak_state = craft.cloak_state;
    s.has_pods = craft.has_weapon_pods();
    s.can_lay_mines = craft.can_lay_mines();
    if (const region* r = region_from_handle(craft.region)) s.region_name = r->name();
    s.not_last_group_slot = craft.not_last_group_slot();
    s.craft_name = craft.display_name(false);
    s.blink_phase = scene_blink_phase() != 0;
    s.hud_blink = scene_hud_blink() != 0;
    return s;
}

// ---- drawing ----

namespace {

struct block_rect {
    int x0, y0, x1, y1;  // pixels
};

// The bottom edge is y0 plus the height, summed before scaling; the right edge is stored directly
// as x1.
block_rect block_scaled(const hotspot& h) {
    return {w_units(h.x0), h_units(h.y0), w_units(h.x1), h_units(h.y0 + h.height)};
}

void block_outline_colour(g2d_poly& poly, bool disabled) {
    if (disabled) poly.set_color(96, 96, 96, 255);
    else poly.set_palette_color(hud_color(), 255);
}

// Two triangles sharing a diagonal make the rectangle. The poly is left in the fill colour, so
// block_box has to set the outline colour after this call.
void block_fill(g2d_poly& poly, const block_rect& r) {
    poly.set_palette_color(20, 0x64);
    poly.triangle(r.x0, r.y0, r.x1, r.y0, r.x1, r.y1);
    poly.triangle(r.x0, r.y0, r.x1, r.y1, r.x0, r.y1);
}

// The box of a block or lamp: filled, outlined, filled again.
void block_box(const block_rect& r, bool disabled) {
    g2d_poly poly;
    block_fill(poly, r);
    block_outline_colour(poly, disabled);
    poly.hline(r.x0 - 1, r.x1, r.y0);
    poly.hline(r.x0, r.x1, r.y1);
    poly.line(r.x0, r.y0, r.x0, r.y1);
    poly.line(r.x1, r.y0, r.x1, r.y1);
    // This pass also covers the outline, and the translucent fill now lies twice over the inside.
    block_fill(poly, r);
}

// A side box joined to the block by a short line at its centre.
void block_side_box(const block_rect& side, int join_x1, int join_x2, int centre_y) {
    {
        g2d_poly poly;
        poly.set_palette_color(hud_color(), 255);
        poly.hline(join_x1, join_x2, centre_y);
    }
    block_box(side, false);
}

// Labels use font 2 at every screen width, while read-outs use the font chosen from the width.
void block_label(const char* key, const hotspot& h, bool disabled) {
    const int x = w_units((h.x0 + h.x1) / 2) - 1, y = h_units(h.y0 + h.height / 2) + 1;
    g2d_text_pal(msgtree_lookup(key), x, y, 9, 2, uint32_t(disabled ? 40 : hud_color()), false);
}

void draw_status_block(const hotspot& h, const hud_block_state& s, int font) {
    const hud_block_content b = hud_status_block_content(h.id, s);
    if (!b.known) return;
    const block_rect r = block_scaled(h);
    const int label_y = h_units(h.y0 + h.height / 2) + 1;
    const int request = hud_readout_index(h.id);
    const bool show_readout = request >= 0 && hud_readout_request[request] != 0 && !b.readout.empty();
    // A request lasts for one drawing: it is read above, then cleared even if the read-out was
    // empty. Whoever wants the read-out to stay must set it again for each frame.
    if (request >= 0) hud_readout_request[request] = 0;
    block_box(r, b.disabled);
    if (show_readout) {
        // The read-out takes the gauge's place, starting at the same 3 units from the block. It is
        // 120 units wide, so a centred text sits at x1 + 63.
        const block_rect side{w_units(h.x1 + 3), r.y0, w_units(h.x1 + 123), r.y1};
        block_side_box(side, r.x1, side.x0, (r.y0 + r.y1) / 2);
        if (b.readout_runs) {
            int x = w_units(h.x1 + 5);
            for (const hud_readout_piece& p : b.readout) {
                g2d_text_pal(p.text.c_str(), x, label_y, 1, font, uint32_t(p.colour), false);
                // Advances by the width measured in the same font, so that the pieces join without
                // overlapping.
                x += g2d_text_width(font, p.text.c_str());
            }
        } else {
            const hud_readout_piece& p = b.readout.front();
            g2d_text_pal(p.text.c_str(), w_units(h.x1 + 63), label_y, 9, font, uint32_t(p.colour), false);
        }
    } else if (b.gauge) {
        hud_draw_gauge(w_units(h.x1 + 3), h_units(h.y0 + 1), w_units(h.x1 + 35), h_units(h.y0 + h.height - 1),
                       b.gauge_percent, b.gauge_percent, b.ramp, false, false, nullptr, true);
    }
    if (b.location)
        g2d_text_pal(region_display_name(s.region_name), w_units(h.x1 + 3), label_y, 1, font, uint32_t(hud_color()),
                     false);
    // Drawn after the box, whose fill would otherwise cover the text.
    block_label(b.label, h, b.disabled);
}

bool block_cockpit_kind(const craft_record& c) { return c.kind_carrier || c.kind_fighter || c.kind_support || c.kind_vehicle; }

// May be null; the drawing functions test it before use.
craft_record* block_player_craft() { return craft_record_of(dynamics_player_craft()); }

// The squares of one slot strip: `count` squares leftwards from x 572.
void slot_strip(int y, int count, int first_slot) {
    // A group has 16 slots in craft_slot_status. A longer strip would run into the next group: the
    // 17th fighter square would show slot 17, the first shuttle.
    count = std::min(count, 16);
    for (int n = 1; n <= count; ++n) {
        // Square 1 is at 572, square 2 at 562 and square 16 at 422; each is 8 units wide with a
        // gap of 2.
        const int x = 572 - (n - 1) * 10;
        const block_rect r{w_units(x), h_units(y), w_units(x + 8), h_units(y + 8)};
        {
            g2d_poly poly;
            const int colour = hud_status_color(first_slot + n - 1);
            poly.set_palette_color(colour, 0xC0);
            poly.triangle(r.x0, r.y0, r.x1, r.y0, r.x1, r.y1);
            poly.triangle(r.x0, r.y0, r.x1, r.y1, r.x0, r.y1);
        }
        char text[8];
        std::snprintf(text, sizeof text, "%d", n);
        g2d_text_pal(text, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2 + 1, 9, 2, 0, false);
    }
}

}  // namespace

// Draws the left column's blocks from a single snapshot, so they all show the same moment. Nothing
// is drawn without a craft, a hotspot table or a cockpit kind, or while naval_second_barrel holds.
// The table ends at id 0.
void hud_draw_status_blocks() {
    cockpit_call_record("hud_draw_status_blocks");  // the frame's order, traced like its stand-ins
    craft_record* craft = block_player_craft();
    const hotspot* table = hotspot_table_for_player();
    if (!craft || !table || !block_cockpit_kind(*craft) || craft->naval_second_barrel()) return;
    const hud_block_state s = hud_block_state_now(*craft);
    const int font = hud_block_font(scene_screen_width());
    g2d_untextured_begin();
    for (const hotspot* h = table; h->id != 0; ++h)
        if (h->flags & hotspot_left_column) draw_status_block(*h, s, font);
}

void hud_draw_fleet_lamps() {
    cockpit_call_record("hud_draw_fleet_lamps");  // the frame's order, traced like its stand-ins
    craft_record* craft = block_player_craft();
    const hotspot* table = hotspot_table_for_player();
    if (!craft || !table || !block_cockpit_kind(*craft) || craft->naval_second_barrel()) return;
    // The lamps need this class flag as well; the status blocks are drawn without it.
    if (!(craft->class_flags() & 0x20)) return;
    const hud_block_state s = hud_block_state_now(*craft);
    // The cheat switch exists only in the single-player program.
    const bool cheats = !multiplayer_program && hotspot_test_mode && *hotspot_test_mode;
    const int font = hud_lamp_font(scene_screen_width());
    g2d_untextured_begin();
    for (const hotspot* h = table; h->id != 0; ++h) {
        if (!(h->flags & hotspot_right_column)) continue;
        const hud_lamp_content l = hud_fleet_lamp_content(h->id, s, cheats);
        if (!l.known) continue;
        const block_rect r = block_scaled(*h);
        block_box(r, l.disabled);
        // Id 109 is in the read-out list, so the index cannot be -1. The request is cleared as it
        // is used, as in draw_status_block.
        if (h->id == 109 && hud_readout_request[hud_readout_index(109)]) {
            hud_readout_request[hud_readout_index(109)] = 0;
            const int width = g2d_text_width(font, s.craft_name);
            // The name goes to the left of the lamp, in a box as wide as the text. With the lamp
            // at 600 and a width of 80 the box runs from 517 to 597 and the text is centred on
            // 557. These offsets are pixels, not scaled units.
            const block_rect side{r.x0 - 3 - width, r.y0, r.x0 - 3, r.y1};
            block_side_box(side, r.x0 - 2, r.x0, (r.y0 + r.y1) / 2);
            g2d_text_pal(s.craft_name, r.x0 - width / 2 - 3, (r.y0 + r.y1) / 2, 9, font, uint32_t(hud_color()), false);
        }
        block_label(l.label, *h, l.disabled);
    }
}

void hud_draw_slot_strips() {
    cockpit_call_record("hud_draw_slot_strips");  // the frame's order, traced like its stand-ins
    craft_record* craft = block_player_craft();
    if (!craft || !craft->kind_carrier || craft->naval_second_barrel()) return;
    const AssetClass* asset = player_asset_class();
    if (!asset) return;
    // Each strip has its own bit: 2 for shuttles, 1 for fighters. The first slots 17 and 1 must
    // match the numbering in craft_slot_status, since the squares take their colours from it.
    const uint8_t flags = hud_strip_flags(*craft);
    if (flags & 2) slot_strip(276, asset->sc_count(), 17);
    if (flags & 1) slot_strip(294, asset->fc_count(), 1);
}
