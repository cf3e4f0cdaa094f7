// What the tactical map draws over its picture: the radio strip, the
// orbital weapon's countdown, the status column and lamp rows on the right,
// the button bar with its labels, the tracking video window and the list of
// the labels under the pointer. It also says which buttons may be used.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "command/hotspot_dispatch.h"
#include "command/hotspots.h"
#include "command/hud_fields.h"
#include "command/popup_menu.h"
#include "command/radio.h"
#include "command/tacops.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

namespace {

constexpr uint32_t frame_argb = 0xFFFFC000u;  // (255, 192, 0)
constexpr uint32_t frame_grey_argb = 0xFF606060u;
constexpr int fill_colour = 20;
// The fill's opacity out of 255: 0xB4 is 180, so about 70 percent of the fill covers the map.
// base_argb shifts it into the top byte.
constexpr uint32_t fill_alpha = 0xB4;
// Objects past this count get no row in the hover list; waypoints, zones and sites are not limited
// by it.
constexpr int hover_object_limit = 26;
constexpr int transporter_capacity = 1500;
// The location_id that puts a person in the transporter. count_transporter also asks for the
// transporter duty, so being there is not enough.
constexpr int transporter_location = 5;

// Layout units to screen pixels. The numbers in the drawing code are layout units until they pass
// through sx or sy, so any pixel nudge has to be added after the call.
int sx(int v) { return hotspot_scale_x(v); }
int sy(int v) { return hotspot_scale_y(v); }

// Builds an ARGB value from a palette entry. Components are multiplied by four, so 63 becomes 252;
// one above 63 would spill into the neighbouring channel. The mask keeps any index within 256
// entries.
uint32_t base_argb(int index, uint32_t alpha) {
    const palette_colour& c = base_palette[size_t(index & 0xFF)];
    return alpha << 24 | uint32_t(c.r * 4) << 16 | uint32_t(c.g * 4) << 8 | uint32_t(c.b * 4);
}

const char* text_of(const char* key) { return msgtree_lookup(key); }

bool surface_region(const region* r) { return region_is_surface(r); }

// Career 0 is the commander. Without a loaded gamer nobody is, so the callers may use this before
// a game exists.
bool is_commander() { return gamer && gamer->career == 0; }

// The carrier is always craft record 0. A record with slot_state 0 counts as no carrier, so
// testing the pointer alone would not do.
bool has_carrier() {
    const craft_record* carrier = craft_record_at(0);
    return carrier && carrier->slot_state != 0;
}

bool commander_with_carrier() { return is_commander() && has_carrier(); }

// Panel group 1: the right-hand column of the player's panels.
bool right_panel_shown() {
    // A player with no craft record still sees the column. Otherwise bit 0 decides, and it may
    // come either from the craft's own panel visibility or from a panel request.
    const craft_record* craft = craft_record_of(dynamics_player_craft());
    if (!craft) return true;
    return ((hud_panel_visibility(const_cast<craft_record&>(*craft)) | hud_panel_request) & 1) != 0;
}

bool carrier_jumping() {
    const craft_record* carrier = craft_record_at(0);
    return carrier && carrier->transit;
}

// Crew and cargo in the transporter; false when the player is not the
// commander with a carrier (the counters then read "---").
struct transporter_load {
    bool counted = false;
    int crew = 0, cargo = 0;
    bool loaded() const { return crew != 0 || cargo != 0; }
};

// Recounts from the personnel slots and item counts on each call and keeps nothing, so the labels,
// colours and enable rules follow a change at once. The price is a full scan for each caller.
transporter_load count_transporter() {
    transporter_load t;
    if (!commander_with_carrier() || !gamer) return t;
    t.counted = true;
    for (int slot = 0; slot < personnel_slot_count; ++slot) {
        const PERSON_CLASS* p = gamer->person(slot);
        if (p && p->location_id == transporter_location && p->duty == duty_code::transporter) ++t.crew;
    }
    for (int item = 0; item < 462; ++item) {
        const int n = gamer->get_transporter_count(item);
        if (n == 0) continue;
        const item_entry* row = item_row(item);
        // Cargo is counted by size, not by pieces: three items of unit size 20 add 60. An item
        // without a table row adds nothing.
        t.cargo += n * (row ? row->unit_size() : 0);
    }
    return t;
}

// Something is loaded, counted only outside the overview.
bool transporter_loaded() { return tacops_detail != 1 && count_transporter().loaded(); }

// Decides which hotspots belong to the button bar. Ids above 33 are refused, which keeps the
// right-hand column out of it. Button 1 shows in any mode, the others only while a mode is set. A
// mode flag ties a button to one mode, for instance 0x40000 to mode 2; with several flags the
// first one tested wins, and with none the button shows in each nonzero mode.
bool visible(const hotspot& h) {
    if (h.id < 1 || h.id > 33) return false;
    if (h.id == 1) return true;
    if (tacops_mode == 0) return false;
    if (h.flags & 0x20000) return tacops_mode == 1;
    if (h.flags & 0x40000) return tacops_mode == 2;
    if (h.flags & 0x80000) return tacops_mode == 3;
    if (h.flags & 0x100000) return tacops_mode == 4;
    return true;
}

void frame_box(int x0, int y0, int x1, int y1, uint32_t argb) {
    g2d_line(x0, y0, x1, y0, argb, false);
    g2d_line(x1, y0, x1, y1, argb, false);
    g2d_line(x1, y1, x0, y1, argb, false);
    g2d_line(x0, y1, x0, y0, argb, false);
}

struct rect {
    int x0, y0, x1, y1;
};
// The bottom edge is scaled from y0 + height instead of adding a scaled height, so two boxes that
// share an edge in layout units also share it on the screen.
rect scaled(const hotspot& h) { return {sx(h.x0), sy(h.y0), sx(h.x1), sy(h.y0 + h.height)}; }

// The count of crew aboard a craft slot, or "" where the slot has none.
std::string crew_label(int slot) {
    // Slots 1 to 16, 17 to 32 and 33 to 48 are the three craft groups, the same split as in
    // tacops_slot_ready. Slot 0 and the unselected -1 have no crew label.
    if (!gamer || slot < 1 || slot > 48) return "";
    int n = 0;
    if (slot <= 16) {
        // 255 marks an empty seat. Each comparison gives 0 or 1, so the sum is the number of
        // filled seats, from 0 to 2.
        n = (gamer->fc_pilot_aboard(slot - 1) != 255) + (gamer->fc_copilot_aboard(slot - 1) != 255);
    } else {
        const bool shuttle = slot <= 32;
        const int index = shuttle ? slot - 17 : slot - 33;
        for (int i = 0; i < (shuttle ? 20 : 4); ++i) {
            const int found = shuttle ? gamer->find_sc_crew(index, i) : gamer->find_oc_crew(index, i);
            const PERSON_CLASS* p = found == 255 ? nullptr : gamer->person(found);
            // Being on the crew list is not enough: the person's location must be this craft.
            // Locations run 58 above the slot, so slot 17 is location 75 and slot 48 is 106.
            if (p && p->location_id == slot + 58) ++n;
        }
    }
    return std::to_string(n);
}

std::string profile_label(int slot) {
    if (slot < 0 || slot > 48) return "";
    // Only the first craft group has missions, so slot 0 and slots 17 to 48 read "NONE", while a
    // slot outside 0 to 48 leaves the label blank.
    if (slot < 1 || slot > 16) return "NONE";
    static const char* const words[] = {"HUD_STRIKE", "HUD_INTERCEPT",  "HUD_PATROL", "HUD_SAD",
                                        "HUD_SEAD",   "HUD_ESCORT",     "HUD_CAP",    "HUD_INTERCEPT2",
                                        "HUD_SAD2",   "HUD_ESCORT2"};
    const int mission = gamer ? gamer->fc[slot - 1].mission : -1;
    // The mission number indexes the words directly, so their order must not change. Numbers
    // outside 0 to 9, and a missing gamer, fall back to HUD_DEF.
    return text_of(mission >= 0 && mission < 10 ? words[mission] : "HUD_DEF");
}

std::string countdown_text() {
    char out[32];
    const int32_t c = tacops_ots_countdown;
    // The countdown is held in thousandths and shown to two decimals: 45670 gives 45670 / 1000 =
    // 45 and 670 / 10 = 67, so "045.67".
    std::snprintf(out, sizeof out, "%03d.%02d", c / 1000, (c % 1000) / 10);
    return out;
}

// The map shows a planet surface the player's craft is not on (on every
// surface when not in game).
bool surface_away_from_craft() {
    if (!surface_region(tacops_region)) return false;
    if (!in_game) return true;
    const dynamic* craft = dynamics_player_craft();
    // Having no craft at all counts as being away from the surface.
    return !craft || region_from_handle(craft->region) != tacops_region;
}

std::string upper(std::string s) {
    // The cast matters: toupper is undefined for a negative char, which letters above 127 can be
    // where char is signed.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// ---- availability ----

bool tacops_slot_ready(int slot) {
    // The first two groups need an available craft whose status is 6; the third is judged on
    // availability alone. Slot 0 and -1 are never ready.
    if (!gamer) return false;
    if (slot >= 1 && slot <= 16) return fc_available(slot - 1) && gamer->fc[slot - 1].status == 6;
    if (slot >= 17 && slot <= 32) return sc_available(slot - 17) && gamer->sc[slot - 17].status == 6;
    if (slot >= 33 && slot <= 48) return oc_available(slot - 33) != 0;
    return false;
}

bool tacops_surface_ops_ready() {
    if (tacops_detail == 1 || !surface_region(tacops_region)) return false;
    const craft_record* carrier = craft_record_at(0);
    const region* at = carrier ? region_from_handle(carrier->region) : nullptr;
    // The carrier must be on the shown surface or in that surface's parent region. A null region
    // is refused first, so it cannot pass by matching a parent that also resolves to null.
    if (!at || (at != tacops_region && at != region_from_handle(tacops_region->parent))) return false;
    const dynamic* craft = dynamics_player_craft();
    // A cloaked player craft rules out surface operations; having no craft does not.
    return !(craft && craft->cloak_state != 0);
}

bool tacops_waypoints_usable() { return tacops_detail != 1 && tacops_craft_slot >= 0; }

// Answers whether a button may be used, but also has a side effect: in game, a player who is not a
// commander with a carrier has tacops_craft_slot set back to the own craft's slot, or to -1
// without one. This happens for any id, before the rules are looked at, and the waypoint rules
// below rely on the corrected slot.
bool tacops_button_enabled(int id) {
    bool s = true;
    if (in_game) {
        if (!commander_with_carrier()) {
            const craft_record* own = craft_record_of(dynamics_player_craft());
            tacops_craft_slot = own ? own->owner_slot : -1;
        }
        s = tacops_slot_ready(tacops_craft_slot);
    }
    const bool game = in_game != 0, client = network_client != 0;
    const int wps = tacops_craft_slot >= 0 ? waypoints_count(tacops_craft_slot) : 0;
    // Looks for at least one person on the shown surface who is flagged for evacuation. It is a
    // lambda so that the walk over the region's objects runs only for button 33, and there only
    // after the cheaper tests have passed.
    const auto evacuees = [] {
        if (!tacops_region || !tacops_surface_ops_ready()) return false;
        for (object_head* h = tacops_region->first_object(); h; h = tacops_region->next_object()) {
            const object_core* o = static_cast<object_core*>(h);
            const dynamic* d = o->is_full() ? o->as_dynamic() : nullptr;
            // Both the flag and a personnel number are needed; a flagged object with a negative
            // person_id does not enable the button.
            if (d && (d->flags & object_evacuate) && d->person_id >= 0) return true;
        }
        return false;
    };
    const bool weapon_site = surface_region(tacops_region) && commander_with_carrier();
    switch (id) {
        case 5:
        case 8:
        case 9: return game && is_commander();
        case 6: return game;
        case 7: return !client && game && is_commander();
        case 11: {
            const dynamic* craft = dynamics_player_craft();
            const craft_record* own = craft_record_of(craft);
            // With a craft record, kind_body tells whether the player is on foot; without one, the
            // object itself is asked. With no craft at all the player counts as not on foot, so
            // the button stays usable.
            const bool on_foot = own ? own->kind_body != 0 : craft && craft->is_person();
            return game && (!on_foot || commander_with_carrier());
        }
        case 12:
        case 13: return !client && game && commander_with_carrier();
        case 17: return game && commander_with_carrier();
        case 18:
        // The lower bound lets slot 0 through, but s is already false there because
        // tacops_slot_ready refuses it, so the usable range is 1 to 48.
        case 19: return game && s && tacops_craft_slot >= 0 && tacops_craft_slot <= 48;
        case 20:
        case 22:
        case 25: return game && tacops_waypoints_usable() && wps >= 1;
        // Adding works from an empty list up to seven waypoints, so a craft ends with eight at
        // most. The buttons that act on an existing waypoint need at least one.
        case 21: return game && tacops_waypoints_usable() && wps < 8;
        case 23:
        case 24: {
            // Once a waypoint exists exactly one of the two buttons is usable: 24 when its order
            // is aimed at an object, 23 when it is aimed at a position.
            if (!tacops_waypoints_usable() || wps < 1 || !game) return false;
            const bool object = waypoint_order_is_object(waypoints_order_at(tacops_craft_slot));
            return id == 24 ? object : !object;
        }
        case 29: return commander_with_carrier() && transporter_loaded() && tacops_surface_ops_ready();
        case 32:
            // Deploying needs more than setting the position does: a position already set, no
            // transporter pick still running, and a carrier that is not in transit.
            return !carrier_jumping() && commander_with_carrier() && transporter_loaded() &&
                   tacops_surface_ops_ready() && tacops_transporter_set && tacops_pick != tacops_pick_transporter;
        case 33:
            return commander_with_carrier() && !carrier_jumping() && tacops_pick != tacops_pick_transporter &&
                   evacuees();
        case 26: return weapon_site;
        // A weapon position can be set only with a weapon chosen and no ots_missile present. Slot
        // 0 is a valid weapon, hence the test against zero and not for nonzero.
        case 27: return !ots_missile && tacops_detail != 1 && tacops_ots_weapon >= 0 && weapon_site;
        // State 2 is the one tacops_countdown_step sets when the countdown has run out, so
        // launching stays barred until then.
        case 28:
            return !ots_missile && tacops_ots_state == 2 && tacops_detail != 1 && tacops_ots_weapon >= 0 &&
                   weapon_site;
        // Buttons without a rule of their own are always usable.
        default: return true;
    }
}

// ---- the button bar ----

std::string tacops_button_label(int id) {
    switch (id) {
        case 1: return "MENU";
        case 2: return "VIDEO";
        case 3: return text_of("TACOPS_GRID");
        case 4: return text_of("TACOPS_HOLD");
        case 5: return "PERSCAN";
        case 6: return "COMMLINK";
        case 7: return "NAVITRON";
        case 8: return "LOGISTIX";
        case 9: return "TACTICAL";
        case 10: {
            if (surface_away_from_craft()) return text_of("TACOPS_SPACE");
            const craft_record* own = craft_record_of(dynamics_player_craft());
            // The check for a null record comes first because two missing records would otherwise
            // compare equal and the button would read as the bridge.
            return text_of(own && own == craft_record_at(0) ? "TACOPS_BRIDGE" : "TACOPS_EXIT");
        }
        case 11:
        case 14: return "WAYPOINT";
        case 12:
        case 15: return "TRANSPORTER";
        case 13:
        case 16: return "OTS";
        case 17: {
            char d[16] = {};
            crew_slot_designation(tacops_craft_slot, d);
            return d;
        }
        case 18: return profile_label(tacops_craft_slot);
        case 19: return crew_label(tacops_craft_slot);
        case 20: {
            const int n = tacops_craft_slot >= 0 ? waypoints_current(tacops_craft_slot) : -1;
            // Waypoints are numbered from zero inside and from one on the button, so index 0 reads
            // "1". A negative index means there is no current one.
            return n < 0 ? "NONE" : std::to_string(n + 1);
        }
        case 21: return "ADD";
        case 22: return "DEL";
        case 23:
        case 27:
        case 29: return "SETPOS";
        case 24: return "TARGET";
        case 25: return tacops_craft_slot >= 0 ? waypoints_current_order_text(tacops_craft_slot) : "";
        case 26: {
            if (tacops_ots_weapon < 0) return "NONE";
            const char* t = store_item_text(store_slot_item(tacops_ots_weapon));
            if (!t) return "";
            // The store texts but the random weapon's open with a four-character tag.
            if (tacops_ots_weapon == 20) return t;
            // The length test keeps the pointer within the string: a text shorter than its
            // four-character tag gives a blank label.
            return std::strlen(t) >= 4 ? t + 4 : "";
        }
        case 28: return tacops_launch_text;  // the frame's countdown step writes it
        case 30: {
            const transporter_load t = count_transporter();
            return t.counted ? std::to_string(t.crew) : "---";
        }
        case 31: {
            const transporter_load t = count_transporter();
            if (!t.counted) return "---";
            char out[32];
            // A load of 750 reads "750 / 1500". The capacity is only displayed here; nothing is
            // cut off at it.
            std::snprintf(out, sizeof out, "%-d / %d", t.cargo, transporter_capacity);
            return out;
        }
        case 32: return text_of("TACOPS_DEPLOY");
        case 33: return text_of("TACOPS_EVAC");
        default: return "";
    }
}

// Gives the label's palette index. Switches show 90 when on and 83 when off, the console buttons 5
// to 9 use the same pair for usable and not, and the action buttons drop to 79. Ids left to the
// default keep 90 whether usable or not.
int tacops_button_colour(int id) {
    switch (id) {
        case 2: return (tacops_display_flags & tacops_flag_video) ? 90 : 83;
        case 3: return (tacops_display_flags & tacops_flag_grid) ? 90 : 83;
        case 4: return tacops_hold ? 90 : 83;
        case 5:
        case 6:
        case 7:
        case 8:
        case 9: return tacops_button_enabled(id) ? 90 : 83;
        case 11:
        case 12:
        case 13:
        case 21:
        case 22:
        case 23:
        case 24:
        case 27:
        case 28:
        case 32:
        case 33: return tacops_button_enabled(id) ? 90 : 79;
        // transporter_loaded already implies a commander with a carrier, so this agrees with the
        // enable rule of button 29 without calling tacops_button_enabled, which may change
        // tacops_craft_slot.
        case 29: return transporter_loaded() && tacops_surface_ops_ready() ? 90 : 79;
        default: return 90;
    }
}

bool tacops_button_visible(int id) {
    for (const hotspot& h : hotspots_tacops)
        if (h.kind != hotspot_end && h.id == id && h.kind == hotspot_button && visible(h)) return true;
    return false;
}

// Works in two passes. The frames of the visible buttons go down before the first fill and label,
// so no later frame line can cut through a label that is wider than its own box.
void tacops_draw_buttons() {
    for (const hotspot& h : hotspots_tacops) {
        if (h.kind == hotspot_end) break;
        if (h.kind != hotspot_button || !visible(h)) continue;
        const rect r = scaled(h);
        frame_box(r.x0, r.y0, r.x1, r.y1, frame_argb);
    }
    for (const hotspot& h : hotspots_tacops) {
        if (h.kind == hotspot_end) break;
        if (h.kind != hotspot_button || !visible(h)) continue;
        const rect r = scaled(h);
        // Inside the frame, which stays unblended.
        g2d_fill_rect(r.x0 + 1, r.y0 + 1, r.x1 - 1, r.y1 - 1, base_argb(fill_colour, fill_alpha), false);
        const std::string label = tacops_button_label(h.id);
        if (label.empty()) continue;
        // The centre is found in layout units and then scaled; the extra pixel is added after
        // scaling and so stays one pixel at any resolution. With y0 100 and height 15 the layout
        // centre is 215 / 2 = 107.
        g2d_text_pal(label.c_str(), sx((h.x0 + h.x1) / 2), sy((2 * h.y0 + h.height) / 2) + 1, 9, 2,
                     uint32_t(tacops_button_colour(h.id)), false);
    }
}

// ---- the right-hand column ----

bool tacops_right_button_shown(int id) {
    // The four map buttons are there for everyone; the command button and the four craft and probe
    // buttons need a carrier.
    switch (id) {
        case 156:
        case 153:
        case 152:
        case 151: return true;
        case 51:
        case 35:
        case 36:
        case 37:
        case 38: return has_carrier();
        default: return false;
    }
}

namespace {

void draw_right_buttons() {
    const AssetClass* asset = player_asset_class();
    for (const hotspot& h : hotspots_tacops) {
        if (h.kind == hotspot_end) break;
        if (h.kind != hotspot_button || !(h.flags & hotspot_right_column) || !tacops_right_button_shown(h.id))
            continue;
        // In game the three craft buttons get a grey frame when the player has none of that craft,
        // and a missing asset record counts as none. Only the frame changes; the label keeps its
        // colour and the button is still drawn.
        bool grey = false;
        if (in_game && h.id >= 35 && h.id <= 37) {
            const int n = !asset ? 0 : h.id == 35 ? asset->fc_count() : h.id == 36 ? asset->sc_count() : asset->oc_count();
            grey = n == 0;
        }
        const rect r = scaled(h);
        frame_box(r.x0, r.y0, r.x1, r.y1, grey ? frame_grey_argb : frame_argb);
        g2d_fill_rect(r.x0 + 1, r.y0 + 1, r.x1 - 1, r.y1 - 1, base_argb(fill_colour, fill_alpha), false);
        const char* key = h.id == 156 ? "TACOPS_OPTIONS"
                          : h.id == 153 ? "TACOPS_ZOOM"
                          : h.id == 152 ? "TACOPS_PRIORITY"
                          : h.id == 151 ? "TACOPS_FLEET"
                          : h.id == 51  ? "TACOPS_COMMAND"
                          : h.id == 35  ? "TACOPS_FIGHTERS"
                          : h.id == 36  ? "TACOPS_SHUTTLES"
                          : h.id == 37  ? "TACOPS_VEHICLES"
                                        : "TACOPS_PROBES";
        g2d_text_pal(text_of(key), sx((h.x0 + h.x1) / 2), sy((2 * h.y0 + h.height) / 2) + 1, 9, 2, 90, false);
    }
}

}  // namespace

// Builds the column from the bottom line up. Each of the seven steps pushes exactly one entry,
// blank if it has nothing to say, because draw_status_column places a line by its index alone.
std::vector<tacops_status_line> tacops_status_lines() {
    std::vector<tacops_status_line> lines;
    const dynamic* craft = dynamics_player_craft();
    const int colour = hud_color();
    region* r = tacops_region;
    const bool surface = surface_region(r);
    char text[256];
    // 1. The position under the cursor.
    text[0] = 0;
    if (surface &&
        tacops_in_planet_bounds(tacops_clamp_int32(tacops_cursor.x), tacops_clamp_int32(tacops_cursor.y),
                                tacops_detail == 1)) {
        if (tacops_mzone_focused && tacops_mzone && tacops_detail != 1) {
            // Zone coordinates are offsets from the zone's origin with the axes swapped and one
            // reversed. With the origin at (1000, 2000) and the cursor at (900, 2050) the text
            // reads X 50 and Y 100.
            std::snprintf(text, sizeof text, "MZ X: %.0f m,Y: %.0f m", tacops_cursor.y - tacops_mzone_origin_y,
                          tacops_mzone_origin_x - tacops_cursor.x);
        } else {
            // Outside a focused zone the position is given in thousands of map units, with the
            // sign turned into a compass word. A cursor at (-42000, 7000) gives 42 south and 7
            // east; zero falls to north and west.
            const int32_t n = tacops_clamp_int32(-tacops_cursor.x * 0.001);
            const int32_t e = tacops_clamp_int32(tacops_cursor.y * 0.001);
            // A negated int32 minimum stays out of reach: the clamp's far
            // ends lie far off any planet anyway.
            const int32_t n_abs = n > 0 ? n : (n == INT32_MIN ? INT32_MAX : -n);
            const int32_t e_abs = e > 0 ? e : (e == INT32_MIN ? INT32_MAX : -e);
            std::snprintf(text, sizeof text, "%08d %s %08d %s ", n_abs, text_of(n > 0 ? "HUD_L_SOUTH" : "HUD_L_NORTH"),
                          e_abs, text_of(e > 0 ? "HUD_L_EAST" : "HUD_L_WEST"));
        }
    }
    lines.push_back({text, colour});
    // 2. Location.
    std::string location = "LOCATION:";
    if (surface) {
        location += r->name() ? r->name() : "";
        // The overview names the planet only. Closer in, the owner, zone and site are added, and
        // they are looked up at the camera, not at the cursor as the position line is.
        if (tacops_detail != 1) {
            const vec3d at = tacops_camera;
            location += std::string("/") + planet_region_owner_text(at, '-', ded2CurrentPlanet) + "/" +
                        planet_mzone_text(at, ded2CurrentPlanet) + "/" + planet_site_text(at, ded2CurrentPlanet);
        }
    } else if (r) {
        location += region_display_name(r->name());
    }
    lines.push_back({location, colour});
    // 3 and 4. Time and date.
    char clock[64];
    std::string stamp = game_time_text(clock, sizeof clock);
    if (surface) {
        char local[96];
        const double x = tacops_detail == 1 ? tacops_cursor.x * 2 : tacops_cursor.x;
        stamp += std::string("( ") +
                 planet_local_time_text(r, local, sizeof local, x, tacops_cursor.y, scene_blink_phase() == 1) + " )";
    }
    // A client's game clock ahead of the server's by more than 250 ms is
    // marked while the debug log is open (only the time message sets it).
    const bool lagging = command_host_hooks.log_open && command_host_hooks.log_open() && clock_catch_up > 250;
    // The stamp holds ten characters of date, one separator and then the time, so the local time
    // appended above ends up on this line. The size is tested because substr throws when its start
    // lies past the end.
    lines.push_back({stamp.size() > 11 ? stamp.substr(11) : std::string(), lagging ? 79 : colour});
    lines.push_back({stamp.substr(0, 10), colour});
    // 5. The title.
    lines.push_back({tacops_title, colour});
    // 6. Tracking.
    if (tacops_tracked) {
        // The turning rate is shown only outside a game. It is converted from radians to degrees,
        // so a yaw rate of 1 reads 57 dps.
        if (!in_game && tacops_tracked->is_full())
            std::snprintf(text, sizeof text, "%s:%s %d dps", text_of("TACOPS_TRACKING"), full_name(tacops_tracked),
                          tacops_clamp_int32(double(tacops_tracked->yaw_rate) * 180.0 / 3.14159265358979323846));
        else
            std::snprintf(text, sizeof text, "%s:%s", text_of("TACOPS_TRACKING"), full_name(tacops_tracked));
        lines.push_back({text, 15});
    } else {
        lines.push_back({"", 15});
    }
    // 7. The support locator's sign.
    const craft_record* own = craft_record_of(const_cast<dynamic*>(craft));
    // The sign flashes because it is sent only in blink phase 0; in the other phases the entry is
    // blank but still takes its place.
    lines.push_back({own && own->radar_mode == 3 && scene_blink_phase() == 0 ? "SUL" : "", 15});
    return lines;
}

// Rows 0 to 2 map lamp i to the status slots from 1, 17 and 33, the same numbering the craft slots
// use. Row 3 reads the carrier's probes, which have no such slot, and works out the colour here.
int tacops_lamp_colour(int row, int i) {
    switch (row) {
        case 3: {
            const craft_record* carrier = craft_record_at(0);
            if (!carrier || i < 0 || i >= craft_probe_slots) return 4;
            const probe_slot& p = carrier->probes[i];
            if (p.state == 0) return 4;
            if (p.state == 1) return 10;
            // In any state but 0 and 1 the probe is looked up as an object. It gets 14 when its
            // navigation reference is something other than itself, and 15 when it has none or the
            // object no longer resolves.
            dynamic* probe = dynamic_resolve(p.object);
            if (!probe) return 15;
            const object_core* ref = nav_reference(*probe);
            return ref && ref != probe ? 14 : 15;
        }
        case 2: return hud_status_color(i + 33);
        case 1: return hud_status_color(i + 17);
        default: return hud_status_color(i + 1);
    }
}

namespace {

void draw_lamp_rows() {
    const craft_record* craft = craft_record_of(dynamics_player_craft());
    const AssetClass* asset = player_asset_class();
    if (!craft || !gamer || !commander_with_carrier()) return;
    const uint8_t mask = hud_strip_flags(*craft);
    static const int tops[4] = {328, 342, 356, 370};
    for (int row = 3; row >= 0; --row) {
        // Each bit of the strip flags switches one row, bit 3 being the probes. A row that is off
        // leaves its height empty, since the tops are fixed.
        if (!(mask & (1 << row))) continue;
        const int n = row == 3 ? craft_probe_slots
                      : !asset ? 0
                      : row == 2 ? asset->oc_count()
                      : row == 1 ? asset->sc_count()
                                 : asset->fc_count();
        for (int i = 0; i < n; ++i) {
            // Lamps run from right to left in steps of ten units and are eight wide, which leaves
            // a gap of two: lamp 1 starts at 572, lamp 3 at 552.
            const int x = sx(572 - 10 * i), y = sy(tops[row]);
            const int x1 = sx(572 - 10 * i + 8), y1 = sy(tops[row] + 8);
            g2d_fill_rect(x, y, x1, y1, base_argb(tacops_lamp_colour(row, i), 0xC0), false);
            const std::string number = std::to_string(i + 1);
            g2d_text_pal(number.c_str(), (x + x1) / 2, (y + y1) / 2, 9, 2, 0, false);
        }
    }
}

void draw_status_column() {
    const int x = scene_screen_width() - sx(8);
    // The first line sits at 456 and each further one 12 units higher, so the seventh is at 384,
    // just below the lowest lamp row, which ends at 378. An eighth line would run into the lamps.
    int y = 456;
    for (const tacops_status_line& l : tacops_status_lines()) {
        if (!l.text.empty()) g2d_text_pal(l.text.c_str(), x, sy(y), 5, 2, uint32_t(l.colour), false);
        y -= 12;
    }
}

}  // namespace

// Takes 100 off per call, shown as 0.10, so it belongs in the frame exactly once. It must also run
// before tacops_draw_buttons, because the label of button 28 is the text written here.
void tacops_countdown_step() {
    if (tacops_ots_countdown > 0) tacops_ots_countdown -= 100;
    // While the player is still picking the detonation point the weapon does not become ready,
    // even at zero. The countdown may have passed below zero by then, for example from 50 to -50,
    // and is set to 0 when the state changes.
    if (tacops_ots_countdown <= 0 && tacops_ots_state == 1 && tacops_pick != tacops_pick_detonation) {
        tacops_ots_state = 2;
        tacops_ots_countdown = 0;
        sound_queue_voice("ZRV5.WAV", 4000);
    }
    // Tested after the state change above, so the frame in which the countdown ends already shows
    // the launch text.
    if (tacops_ots_state == 1)
        std::snprintf(tacops_launch_text, sizeof tacops_launch_text, "%s", countdown_text().c_str());
    else
        std::snprintf(tacops_launch_text, sizeof tacops_launch_text, "%s", text_of("TACOPS_LAUNCH"));
}

// ---- the video window ----

void tacops_video_rect(int& x1, int& x2, int& y1, int& y2) {
    // With a mode set the window moves right by 62 units to clear the button bar, so its left edge
    // goes from 1 to 63. It hangs from the bottom of the screen, with y1 the upper edge.
    const int o = tacops_mode != 0 ? 62 : 0;
    const int h = scene_screen_height();
    x1 = sx(o + 1);
    x2 = sx(o + 195);
    y1 = h - sy(140);
    y2 = h - sy(17);
}

// Uses the same rectangle as the drawing, edges included. A hidden window never holds the pointer,
// so it cannot suppress the hover list.
bool tacops_mouse_in_video() {
    if (!(tacops_display_flags & tacops_flag_video)) return false;
    int x1, x2, y1, y2;
    tacops_video_rect(x1, x2, y1, y2);
    return tacops_mouse_x >= x1 && tacops_mouse_x <= x2 && tacops_mouse_y >= y1 && tacops_mouse_y <= y2;
}

obj_transform tacops_video_transform(const object_core& object) {
    // A map location gets a fixed radius here in place of its own. The viewing distance grows with
    // the radius, so objects of different size fill the window alike: radius 30 at zoom 1.5 is
    // seen from 90.
    const double radius = object.is_map_location() ? 200000.0 : double(object.radius);
    const double d = 2 * radius * tacops_video_zoom;
    obj_transform r;
    obj_transform_rotate_z(r, uint32_t(tacops_video_yaw));
    obj_transform_rotate_y(r, uint32_t(tacops_video_pitch));
    obj_transform_rotate_x(r, uint32_t(tacops_video_roll));
    // The view looks along the rotation's first axis: its rows are the
    // second, third and first columns.
    obj_transform v;
    const int order[3] = {1, 2, 0};
    for (int row = 0; row < 3; ++row) {
        const vec3d a = r.axis(order[row]);
        v.r[3 * row] = float(a.x);
        v.r[3 * row + 1] = float(a.y);
        v.r[3 * row + 2] = float(a.z);
    }
    obj_transform placed = object.transform;
    // Only the object's orientation is kept. With its place in the world cleared it turns about
    // its own centre, and the distance is set after composing so that the rotation cannot swing it
    // sideways.
    placed.origin.set(0, 0, 0);
    obj_transform out;
    obj_transform_compose(out, v, placed);
    out.origin.set(0, 0, d);
    return out;
}

void tacops_draw_video() {
    if (!(tacops_display_flags & tacops_flag_video)) return;
    // The clip is changed for the window and must be put back on both the empty and the drawn
    // path, which is why neither branch returns early.
    hud_clip_record saved;
    hud_save_clip(saved);
    const int w = scene_screen_width(), h = scene_screen_height();
    g2d_set_clip(0, 0, w - 1, h - 1);
    int x1, x2, y1, y2;
    tacops_video_rect(x1, x2, y1, y2);
    g2d_fill_box_alpha(x1, x2, y1, y2, 0xB0181864u);
    g2d_line(x1, y1, x2, y1, frame_argb, false);
    g2d_line(x2, y1, x2, y2 + 1, frame_argb, false);
    g2d_line(x2, y2, x1, y2, frame_argb, false);
    g2d_line(x1, y2, x1, y1, frame_argb, false);
    dynamic* o = tacops_selected;
    // A selection that has left the shown region is dropped for good, in the global as well as
    // here, so returning to its region does not bring it back.
    if (o && region_from_handle(o->region) != tacops_region) tacops_selected = o = nullptr;
    if (!o || !o->group) {
        g2d_text_pal(text_of("HUD_NO_TARGET"), (x1 + x2) / 2, (y1 + y2) / 2, 9, 1, 4, false);
    } else {
        target_view_request q;
        q.left = x1, q.right = x2, q.top = y1, q.bottom = y2;
        q.view = tacops_video_transform(*o);
        q.object = o;
        q.map_location = o->is_map_location();
        // The window's second state shows the object's lines, paged by
        // comma and period through the map's own line byte.
        q.manifest = (tacops_display_flags & tacops_flag_video_lines) != 0;
        q.manifest_page = reinterpret_cast<int8_t*>(&tacops_video_line);
        hud_draw_craft_status(q);
    }
    hud_restore_clip(saved);
    // The target view may leave its own viewport and projection behind. The hover list is drawn
    // after this, so the full viewport is selected again and the 2D projection refreshed.
    if (gfx) {
        gfx->selectViewport(0);
        gfx->getPM(&g2d_projection);
    }
}

// ---- the radio strip ----

void tacops_draw_radio() { radio_messages_draw(0, scene_screen_width() - 1, 0, sy(12)); }

// ---- the list under the pointer ----

std::vector<tacops_hover_line> tacops_hover_lines() {
    std::vector<tacops_hover_line> out;
    vec3d lo, hi;
    int picked = 0;
    // The pick marks the labels under the pointer and counts them; the loop below relies on those
    // marks. A negative result means there is no list.
    if (tacops_pick_labels(lo, hi, picked) < 0) return out;
    // With several labels the zoom text is a heading of its own. With a single object it is put
    // into that object's row instead, and the row carries the value 1.
    if (picked > 1) out.push_back({text_of("TACOPS_ZOOM_TO"), 0});
    const bool single = picked == 1;
    const dynamic* own = dynamics_player_craft();
    const region* own_region = own ? region_from_handle(own->region) : nullptr;
    int objects = 0;
    bool full = false;
    char buf[256];
    for (int i = 0; i < tacops_label_count; ++i) {
        const tacops_label& l = tacops_labels[size_t(i)];
        if (!l.picked) continue;
        switch (l.kind) {
            case tacops_label_object: {
                ++objects;
                if (full) break;
                // The label holds an index into the contact buffer, not a pointer, so it is
                // checked against the present count. An object that cannot be found gets no row,
                // though it has been counted.
                object_core* o = contact_buffer && l.ref >= 0 && l.ref < contact_count
                                     ? contact_buffer[l.ref].object
                                     : nullptr;
                if (!o) break;
                // The row opens with an escape character (octal 33), the letter c and one byte of
                // colour, so the text takes the contact's colour.
                std::string line = "\33c";
                line += char(contact_buffer[l.ref].colour & 0xFF);
                if (single) line += std::string(text_of("TACOPS_ZOOM_TO")) + " ";
                const dynamic* d = o->is_full() ? o->as_dynamic() : nullptr;
                if (!d) {
                    // The two tabs leave the race and caste columns empty, so the name lines up
                    // with those of the full objects.
                    line += "\t\t" + popup_text_plain(full_name(o));
                } else {
                    const std::string race = popup_text_plain(race_code(d->race));
                    const std::string caste = popup_text_plain(caste_code(d->caste));
                    const std::string name = popup_text_plain(short_name(d));
                    const std::string order = popup_text_plain(d->order_name() ? d->order_name() : "");
                    const object_core* leader = static_cast<const object_core*>(head_resolve(d->leader));
                    // An object that leads itself shows no leader. Both branches write five tabs
                    // so that the columns after them stay in line.
                    if (leader && leader != d)
                        line += race + "\t" + caste + "\t" + name + "\t" + order + "\t" +
                                popup_text_plain(short_name(leader)) + "\t";
                    else
                        line += race + "\t" + caste + "\t" + name + "\t" + order + "\t\t";
                    // Classes with this flag show no shield, hull or systems values. Three tabs
                    // stand in for the three fields, which keeps the range in its column.
                    if (d->class_flags() & 0x1000000) {
                        line += "\t\t\t";
                    } else {
                        std::snprintf(buf, sizeof buf, "\tSHE:%d\tHUL:%d\tINT:%d", int(d->shield), int(d->condition),
                                      int(d->systems_condition));
                        line += buf;
                    }
                    // The range is added only for a network client, and only when both are in the
                    // same region, since the distance is taken straight from their positions.
                    if (network_client && own && region_from_handle(d->region) == own_region) {
                        hud_format_km(buf, sizeof buf, "\tRNG:",
                                      float(vec3d_length(vec3d_sub(d->position, own->position))));
                        line += buf;
                    }
                }
                out.push_back({line, single ? 1 : 0});
                // After the 26th object further ones are skipped, but the loop goes on so that
                // waypoints, zones and sites still get their rows. With 30 labels picked, a line
                // saying that more are not shown is added here.
                if (objects >= hover_object_limit) {
                    full = true;
                    if (objects < picked) out.push_back({text_of("TACOPS_MORE_NOT_SHOWN"), 0});
                }
                break;
            }
            case tacops_label_position_waypoint:
            case tacops_label_object_waypoint: {
                char d[16] = {};
                crew_slot_designation(l.ref, d);
                // The reference is the craft slot and the sub-index its waypoint, numbered from
                // one for the player as on button 20.
                std::snprintf(buf, sizeof buf, "%s\tWaypoint %d:\t%s", d, l.sub + 1,
                              waypoints_order_text(l.ref, l.sub));
                out.push_back({buf, 0});
                break;
            }
            case tacops_label_mzone: {
                const ded2MZone* z = tacops_mzone_by_index(l.ref);
                std::string line = "\t\tMZONE: " + popup_text_plain(z ? z->name : "???");
                out.push_back({upper(line), 0});
                break;
            }
            case tacops_label_site: {
                const ded2Site* site = nullptr;
                // Sites are looked up by index in the current zone only. Without a zone or a match
                // the row shows the bare number.
                for (const ded2Site* s = tacops_mzone ? tacops_mzone->sites : nullptr; s; s = s->next)
                    if (s->index == l.ref) site = s;
                std::string line;
                if (!site) {
                    line = "\t\tSCENE: " + std::to_string(l.ref);
                } else {
                    line = "\t\tSCENE: " + popup_text_plain(site->scene ? site->scene->name : "") + "\t";
                    if (site->race[0]) {
                        line += "[" + popup_text_plain(race_code(race_index_by_name(site->race)));
                        // The caste appears only inside the race's brackets, as in [RACE/CASTE]; a
                        // site without a race shows neither.
                        if (site->caste[0]) line += "/" + popup_text_plain(caste_code(caste_index_by_name(site->caste)));
                        line += "]";
                    }
                }
                out.push_back({upper(line), 0});
                break;
            }
            default: break;
        }
    }
    return out;
}

void tacops_draw_hover_list() {
    const std::vector<tacops_hover_line> lines = tacops_hover_lines();
    if (lines.empty()) return;
    // The nothrow form gives null instead of throwing, so running out of memory costs this frame
    // its list and nothing more. A positive tacops_fail_allocations takes the same path, and
    // deleting a null menu there does no harm.
    popup_menu* menu = new (std::nothrow) popup_menu;
    if (!menu || tacops_fail_allocations > 0) {
        if (tacops_fail_allocations > 0) --tacops_fail_allocations;
        delete menu;
        memory_allocation_failed("Tacops", __LINE__);
        return;
    }
    menu->init(popup_menu_upper);
    for (const tacops_hover_line& l : lines) menu->add_item(popup_menu_item::kind_row, l.text.c_str(), l.value, true);
    menu->anchor_arrow = false;
    // The rows and the arrow setting must be in place before the layout, which works from the
    // pointer and the bottom of the screen, and the layout before the drawing.
    menu->layout(tacops_mouse_x, tacops_mouse_y, scene_screen_height() - 1);
    menu->draw();
    menu->destroy();
    delete menu;
}

// Forces allocation failures in tacops_draw_hover_list. Set to 2, the next two lists that have
// lines are reported as failed and not drawn, after which it is back at 0.
int tacops_fail_allocations = 0;

// ---- the panel's frame ----

void tacops_panel_draw() {
    // Draws from back to front, so the order of the calls decides what covers what: the hover list
    // comes last and lies over the buttons and the video window.
    const int w = scene_screen_width(), h = scene_screen_height();
    // 1.
    g2d_set_clip(0, 0, w - 1, h - 1);
    if (surface_region(tacops_region) && (tacops_detail == 2 || tacops_detail == 3)) palette_update_daylight();
    tacops_draw_radio();
    // 2 and 3.
    tacops_countdown_step();
    // 4.
    const bool right = right_panel_shown();
    if (right) {
        draw_status_column();
        draw_lamp_rows();
    }
    // 5.
    const bool mouse_busy = tacops_left_down || tacops_right_down || tacops_left_drag || tacops_right_drag;
    // Hotspots are served only while no mouse button is held, no drag is running and no position
    // is being picked, so a drag over the map cannot press a button. They run before the buttons
    // are drawn, so a change they make shows in the same frame.
    if (!mouse_busy && tacops_pick == tacops_pick_none) hotspot_frame();
    // Tested here and not at the top so that the radio, the countdown and the status column go on
    // without a region.
    if (!tacops_region) return;
    // 6.
    tacops_draw_buttons();
    // Uses the answer taken before hotspot_frame, so the status lines and the buttons of the
    // column appear or vanish together within a frame.
    if (right) draw_right_buttons();
    // 7.
    tacops_draw_video();
    // The list stays away while a popup menu is open, key 42 is held, the mouse is in use or the
    // pointer is over the video window, where the labels beneath are covered.
    if (!popup_menu_chain && !key_down(42) && !mouse_busy && tacops_pick == tacops_pick_none &&
        !tacops_mouse_in_video())
        tacops_draw_hover_list();
}
