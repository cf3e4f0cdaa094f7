// Hover feedback, status boxes, the systems menu and the object rows (see
// hover_feedback.h).
#include "command/hover_feedback.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command/host_hooks.h"
#include "command/hotspot_dispatch.h"
#include "command/hotspots.h"
#include "command/hud_fields.h"
#include "command/menu_protocol.h"
#include "command/object_lists.h"
#include "command/popup_menu.h"
#include "command/store_menus.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

// Shows what the hotspot under the pointer offers and builds the text for status boxes and menus.
// `hotspot_status_panels` first runs `hotspot_preview`, which lights the area or switches a
// display page for a while, and then asks for a readout, a note or a status box. Replaced pages
// wait in shared globals until `hotspot_restore_pages` puts them back. Notes and boxes are only
// left in `hotspot_note` and `popup_menu_pending` for a later draw. Panels requested by hovering
// are closed by `hotspot_panel_timers_tick`, which counts this array down: index 0 right column, 1
// left column, 2 centre row.
int hotspot_panel_show_ms[3] = {};

namespace {

// Links the rows of the systems menu to their actions. It is filled when the menu is built and
// read when a row is chosen, so it has to survive between the two calls.
menu_action_table systems_table;

// Marks an empty weapon or store slot; `no_person` below marks an unfilled seat.
constexpr int no_item = 9999;
constexpr int no_person = 255;

craft_record* player_record() { return craft_record_of(dynamics_player_craft()); }

bool player_on_surface() {
    const dynamic* craft = dynamics_player_craft();
    const region* r = craft ? region_from_handle(craft->region) : nullptr;
    return region_is_surface(r);
}

// Text beyond 511 characters is cut off. The values go through C varargs, so strings have to be
// passed as `c_str()`.
std::string format(const char* pattern, auto... values) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return buffer;
}

std::string plain_name(const object_core* o) { return o ? popup_text_plain(full_name(o)) : std::string(); }

// Previews: the first saves the value in force, later ones leave it.
void preview_radar(craft_record& c, int mode) {
    // -1 means that nothing is saved. Moving from one radar button to the next keeps the first
    // value: mode 1, then previews 3 and 2, still restores 1. Saving each time would make a
    // preview permanent.
    if (preview_radar_mode == -1) preview_radar_mode = radar_target_mode(c);
    c.set_radar_mode(mode);
}
void preview_nav(craft_record& c, int page) {
    if (preview_nav_page == -1) preview_nav_page = nav_page(c);
    nav_page(c) = uint8_t(page);
}
void preview_vdd(craft_record& c, int page) {
    if (preview_vdd_page == -1) preview_vdd_page = vdd_page(c);
    vdd_page(c) = uint8_t(page);
}

int group_count(int (AssetClass::*count)() const) {
    // Takes the counter as a member pointer so that one null check serves all groups; without an
    // asset class a group counts as empty.
    const AssetClass* a = player_asset_class();
    return a ? (a->*count)() : 0;
}

void highlight(const hotspot& h) {
    if (h.id == 34) return;
    // A control box for a group without craft stays dark, since its menu would have nothing to
    // list.
    if (h.id == 35 && group_count(&AssetClass::fc_count) == 0) return;
    if (h.id == 36 && group_count(&AssetClass::sc_count) == 0) return;
    if (h.id == 37 && group_count(&AssetClass::oc_count) == 0) return;
    const palette_colour p = base_palette[1];
    // Each colour component is multiplied by 4, so 63 becomes 252; a value above 63 would spill
    // into the neighbouring channel. The top byte 0x80 makes the fill half transparent.
    const uint32_t colour = 0x80000000u | uint32_t(p.r * 4) << 16 | uint32_t(p.g * 4) << 8 | uint32_t(p.b * 4);
    const int x0 = hotspot_scale_x(h.x0), y0 = hotspot_scale_y(h.y0);
    // Has to follow the same kind-1 rule as `hotspot::contains`, or the lit area would differ from
    // the one that reacts.
    if (h.kind == 1)
        g2d_fill_rect(x0, y0, x0 + (h.x1 - h.x0), y0 + h.height, colour, false);
    else
        g2d_fill_rect(x0, y0, hotspot_scale_x(h.x1), hotspot_scale_y(h.y0 + h.height), colour, false);
    craft_record* c = player_record();
    if (!c || h.flags == 0) return;
    const uint32_t panels = h.flags & 7;
    // The centre-row bit has the opposite sense of the other two, hence the exclusive or with 4.
    // For a left-column record (2) a visibility of 2 stops here and 0 goes on to the request; for
    // a centre button (4) a visibility of 0 stops here and 4 goes on.
    if (((hud_panel_visibility(*c) ^ 4) & panels) != 0 || panels == 0) return;
    hud_panel_request = uint8_t(hud_panel_request | panels);
    for (int bit = 0; bit < 3; ++bit)
        if (panels == (1u << bit)) hotspot_panel_show_ms[bit] = 750;
}

// The red X, three pixels wide, over a button with nothing to offer here.
void unavailable_mark(const hotspot& h) {
    // Drawn in one blink phase only, so the mark flashes.
    if (scene_blink_phase() != 0) return;
    // The cross is square, sized by the shorter side. For a button at x 423 to 441, y 381, height
    // 15, `a` is min(12, 18) = 12, the centre is (432, 387), and the cross runs from (426, 381) to
    // (438, 393) before scaling.
    const int a = std::min(h.height - 3, h.x1 - h.x0);
    const int half = a / 2;
    const int cx = (h.x0 + h.x1) / 2, cy = (2 * h.y0 + h.height - 3) / 2;
    const int L = hotspot_scale_x(cx - half), R = hotspot_scale_x(cx + half);
    const int T = hotspot_scale_y(cy - half), B = hotspot_scale_y(cy + half);
    g2d_poly poly;
    poly.setColour(0xFFFF0000u);
    // Each diagonal is drawn three times, shifted by one screen pixel to either side. The shifts
    // come after scaling, so the stroke keeps its width on a larger screen.
    poly.line(L, T, R + 1, B + 1);
    poly.line(R, T, L - 1, B + 1);
    poly.line(L + 1, T, R + 2, B + 1);
    poly.line(R + 1, T, L, B + 1);
    poly.line(L - 1, T, R, B + 1);
    poly.line(R - 1, T, L - 2, B + 1);
}

void set_note(const std::string& text, int colour_index) {
    // Text longer than the note's buffer is cut. A later note in the same frame replaces this one.
    std::snprintf(hotspot_note.text, sizeof hotspot_note.text, "%s", text.c_str());
    hotspot_note.x = scene_mouse_x();
    hotspot_note.y = scene_mouse_y();
    // The colour index goes into bits 16 and up: 15 is stored as 0xF0000.
    hotspot_note.colours = uint32_t(colour_index) << 16;
}

// A box of lines ("-" a separator) as the one-shot pending box.
void pending_box(const std::vector<std::string>& lines, int x, int y) {
    // An earlier box that has not been drawn yet is kept. Replacing the pointer would lose the
    // only reference held here to a box made with `new`.
    if (popup_menu_pending || lines.empty()) return;
    auto* box = new popup_menu;
    // The engine chains every menu it initialises; this one is drawn alone.
    popup_menu* chain = popup_menu_chain;
    // The chain head and the current menu have to be saved before `init`, which can change both.
    // Without putting them back, a mere status box would take the place of a menu that the player
    // has open.
    popup_menu* current = popup_menu_current;
    box->init(popup_menu_upper | popup_menu_keep_case);
    if (popup_menu_chain == box) popup_menu_chain = chain;
    // Cut the link in both directions, or the open menu would go on treating the box as its
    // submenu.
    if (box->parent) {
        box->parent->child = nullptr;
        box->parent = nullptr;
    }
    popup_menu_current = current;
    for (const std::string& line : lines) {
        if (line == "-")
            box->add_item(popup_menu_item::kind_separator, nullptr, 0, false);
        else
            box->add_item(popup_menu_item::kind_row, line.c_str(), 0, true);
    }
    // The last argument keeps the box above the bottom row of the screen. Layout comes after the
    // rows because the size depends on them.
    box->layout(x, y, scene_screen_height() - 1);
    popup_menu_pending = box;
}

std::string pilot_line(const char* role, int pilot_index) {
    // A missing person gives blank text and zeros. A person who is not a `PILOT_CLASS` still shows
    // fatigue, health and skill, but no name and zero flying scores.
    const PERSON_CLASS* p = gamer ? gamer->pilot(pilot_index) : nullptr;
    const auto* pilot = dynamic_cast<const PILOT_CLASS*>(p);
    std::string name = pilot ? popup_text_plain(pilot->name() ? pilot->name() : "") : "";
    return format("%s\t%s\tFF:%d LF:%d AI:%d CK:%d DF:%d BA:%d", role, name.c_str(), p ? p->fatigue : 0,
                  p ? p->health : 0, p ? p->skill : 0, pilot ? pilot->combat_kills : 0,
                  pilot ? pilot->dogfighting : 0, pilot ? pilot->bombing_accuracy : 0);
}

// The command state is packed: its counts are read by value.
int cargo_total(const void* cargo) {
    int sum = 0;
    for (int i = 0; i < 462; ++i) {
        int16_t n = 0;
        // Copying the bytes avoids reading a 16-bit value through a pointer that may not be
        // aligned. The sum fits an int easily: 462 entries of 32767 give about 15 million.
        std::memcpy(&n, static_cast<const char*>(cargo) + size_t(i) * sizeof n, sizeof n);
        sum += n;
    }
    return sum;
}

std::string on_off(bool on) { return on ? "On" : "Off"; }

}  // namespace

// Mask bit 1 is navigation, 2 radar and 4 visual data. The saved value is dropped even when there
// is no craft to write it to, so that the next preview starts by saving afresh.
void hotspot_restore_pages(int mask) {
    craft_record* c = player_record();
    if ((mask & 1) && preview_nav_page >= 0) {
        if (c) nav_page(*c) = uint8_t(preview_nav_page);
        preview_nav_page = -1;
    }
    if ((mask & 2) && preview_radar_mode >= 0) {
        if (c) c->set_radar_mode(preview_radar_mode);
        preview_radar_mode = -1;
    }
    if ((mask & 4) && preview_vdd_page >= 0) {
        if (c) vdd_page(*c) = uint8_t(preview_vdd_page);
        preview_vdd_page = -1;
    }
}

bool hud_target_is_dynamic() {
    const craft_record* c = player_record();
    // Uses `craft_target`, the target of the displays, and not `target`, which belongs to the
    // craft's orders.
    const object_head* t = c ? head_resolve(c->craft_target) : nullptr;
    return t && (t->flags & object_is_dynamic);
}

void hotspot_preview(const hotspot& h) {
    const int k = h.kind;
    // Restores every display except the one whose button is hovered: 5 for radar buttons, 6 for
    // navigation, 3 for visual data, 7 for everything else. The excepted display may still show a
    // preview, and its saved value has to stay until the pointer leaves that button group.
    hotspot_restore_pages(k >= 14 && k <= 17 ? 5 : k >= 18 && k <= 21 ? 6 : k >= 22 && k <= 29 ? 3 : 7);
    craft_record* c = player_record();
    const uint8_t strip = c ? hud_strip_flags(*c) : 0;
    switch (k) {
        case 0:
        case 1: highlight(h); return;
        case hotspot_tube_lamp:
            if (strip & 0x10) highlight(h);
            return;
        case hotspot_mine_lamp:
            if (c && hud_mine_lamps(*c)) highlight(h);
            return;
        case hotspot_fc_lamp:
            // Repeats the lamp test of `hotspot_usable`, so a caller that has not checked the
            // gates still lights no lamp outside the group.
            if ((strip & 0x1) && h.id - 52 < group_count(&AssetClass::fc_count)) highlight(h);
            return;
        case hotspot_sc_lamp:
            if ((strip & 0x2) && h.id - 68 < group_count(&AssetClass::sc_count)) highlight(h);
            return;
        case hotspot_oc_lamp:
            if ((strip & 0x4) && h.id - 84 < group_count(&AssetClass::oc_count)) highlight(h);
            return;
        case hotspot_probe_lamp:
            if (strip & 0x8) highlight(h);
            return;
        case hotspot_nav_display: hud_draw_nav_display_frame(255, 255, 255); return;
        case hotspot_radar_display: hud_draw_radar_frame(255, 255, 255); return;
        case hotspot_vdd_display: hud_draw_vdd_frame(255, 255, 255); return;
        default: break;
    }
    if (!c) return;
    const bool surface = player_on_surface();
    switch (k) {
        case 14:
            // Space targets exist only off a surface, air and ground targets only on one; kinds 15
            // and 16 give modes 0 and 1.
            if (!surface) return preview_radar(*c, 2);
            // The mask at the top left the radar alone, so a preview from the neighbouring button
            // could still be in force. It has to be undone here before the button is marked as
            // unavailable.
            hotspot_restore_pages(2);
            return unavailable_mark(h);
        case 15:
        case 16:
            if (surface) return preview_radar(*c, k - 15);
            hotspot_restore_pages(2);
            return unavailable_mark(h);
        case 17: return preview_radar(*c, 3);
        case 18: return preview_nav(*c, 0);
        case 21: return preview_nav(*c, 2);
        case 19:
        case 20:
            if (network_client) {
                hotspot_restore_pages(1);
                return unavailable_mark(h);
            }
            // The button order differs from the page order: kinds 18, 19, 20 and 21 show pages 0,
            // 1, 3 and 2.
            return preview_nav(*c, k == 19 ? 1 : 3);
        case 24:
            // Page 2 describes a dynamic target, so without one the button is marked instead of
            // previewed.
            if (hud_target_is_dynamic()) return preview_vdd(*c, 2);
            hotspot_restore_pages(4);
            return unavailable_mark(h);
        default:
            if (k >= 22 && k <= 29) {
                // The -1 stands at the place of kind 24, which its own case has already handled.
                // It must not reach `preview_vdd`, where it would be stored as 255.
                static const int pages[8] = {0, 1, -1, 3, 4, 5, 6, 7};
                preview_vdd(*c, pages[k - 22]);
            }
            return;
    }
}

// Builds the rows for `pending_box`: "-" is a separator and tabs divide the columns. The slot
// picks the group: 0 carrier, 1 to 16 FC, 17 to 32 SC, 33 to 48 OC. Without a record the list is
// empty, and `pending_box` then opens nothing.
std::vector<std::string> hotspot_craft_status_lines(int slot) {
    std::vector<std::string> out;
    craft_record* c = craft_record_at(slot);
    if (!c) return out;
    const bool fc = slot >= 1 && slot <= 16, sc = slot >= 17 && slot <= 32, oc = slot >= 33 && slot <= 48;
    const std::string name = plain_name(c);
    if (slot == 0) {
        const AssetClass* asset = player_asset_class();
        out.push_back(format("Command Craft %s (%s) Status", name.c_str(),
                             asset ? popup_text_plain(asset->class_name).c_str() : ""));
    } else if (fc) {
        out.push_back(format("%s (%s) Status", name.c_str(), popup_text_plain(fc_asset_name(slot - 1)).c_str()));
    } else if (sc) {
        out.push_back(format("%s (%s) Status", name.c_str(), popup_text_plain(sc_asset_name(slot - 17)).c_str()));
    } else if (oc) {
        out.push_back(format("%s (%s) Status", name.c_str(), popup_text_plain(oc_asset_name(slot - 33)).c_str()));
    } else {
        out.push_back(format("%s Status", name.c_str()));
    }
    out.emplace_back("-");
    if (fc && gamer) {
        const int f = slot - 1;
        if (const int p = gamer->fc_pilot_aboard(f); p != no_person) out.push_back(pilot_line("Pilot", p));
        if (const int p = gamer->fc_copilot_aboard(f); p != no_person) out.push_back(pilot_line("Copilot", p));
        int16_t weapons[10];
        // Copied out for the same reason as in `cargo_total`; the count covers the ten places that
        // do not hold 9999.
        std::memcpy(weapons, static_cast<const void*>(gamer->fc[f].weapons), sizeof weapons);
        out.push_back(format("Weapons\t%d", int(std::count_if(std::begin(weapons), std::end(weapons),
                                                              [](int16_t w) { return w != no_item; }))));
        out.emplace_back("-");
    }
    if ((sc || oc) && gamer) {
        int personnel = 0, cargo = 0;
        // The searches give the n-th member in slot order: once one misses,
        // every later n misses too.
        // A seat counts by where its person stands against the craft's own
        // cabin (the carrier's location list numbers the shuttles' cabins from
        // 75 and the vehicles' from 91): a shuttle counts its crew standing in
        // the cabin and not carried as passengers, a vehicle those away from
        // its cabin or not among its passengers.
        const auto count_crew = [&](int seats, auto&& find, auto&& counts) {
            // `find` returns the person in seat n, and `counts` is one of the two rules below,
            // which also carries the craft's cabin number. A person who cannot be found counts as
            // not at the cabin: the vehicle rule includes that seat, the shuttle rule leaves it
            // out.
            for (int n = 0; n < seats; ++n) {
                const int p = find(n);
                if (p == no_person) break;
                const PERSON_CLASS* person = gamer->person(p);
                const bool at_cabin = person != nullptr && person->location_id == counts.cabin;
                if (counts(at_cabin, c->has_passenger(p))) ++personnel;
            }
        };
        struct vehicle_rule {
            int cabin;
            // Only someone who both stands in this vehicle's cabin and is listed as its passenger
            // is left out.
            bool operator()(bool at_cabin, bool passenger) const { return !at_cabin || !passenger; }
        };
        struct shuttle_rule {
            int cabin;
            bool operator()(bool at_cabin, bool passenger) const { return at_cabin && !passenger; }
        };
        if (oc) {
            const int o = slot - 33;
            count_crew(4, [&](int n) { return gamer->find_oc_crew(o, n); }, vehicle_rule{91 + o});
            cargo = cargo_total(static_cast<const void*>(gamer->oc[o].cargo));
        } else {
            const int s = slot - 17;
            // Slot 20 is shuttle index 3, so its cabin is location 78. At most 20 seats are asked
            // for, against 4 in a vehicle.
            count_crew(20, [&](int n) { return gamer->find_sc_crew(s, n); }, shuttle_rule{75 + s});
            cargo = cargo_total(static_cast<const void*>(gamer->sc[s].cargo));
        }
        out.push_back(format("PERSONNEL: %d", personnel));
        out.push_back(format("CARGO ITEMS: %d", cargo));
        out.emplace_back("-");
    }
    if (slot == 0)
        out.push_back(format("A/P: %s\t \tCONTROL: %s ", on_off(autopilot_flags(*c) & 1).c_str(),
                             (autopilot_flags(*c) & 2) ? "AI" : "Direct"));
    const region* r = region_from_handle(c->region);
    out.push_back(format("Location:\t%s", r ? popup_text_plain(region_display_name(r->name())).c_str() : ""));
    out.push_back(format("SHE:%d \tHUL:%d \tINT:%d", c->shield, c->armour, int(c->condition)));
    const int heading = caption_heading(c->transform);
    // The velocity is turned into the craft's own axes and only its x part is shown, without sign.
    // Movement along the other two axes does not add to the figure.
    const int speed = int(std::abs(obj_transform_unrotate(c->velocity, c->transform).x));
    if (region_is_surface(r))
        out.push_back(format("Hdg:%03d \tSpd:%d \tAlt:%d", heading, speed, int(c->altitude_text(nullptr, false, false, false))));
    else
        out.push_back(format("Hdg:%03d \tSpd:%d \tAlt:------", heading, speed));
    out.push_back(format("Orders:\t%s", c->order_name()));
    if (const object_core* goal = static_cast<object_core*>(head_resolve(c->goal)))
        out.push_back(format("Objective:\t%s", plain_name(goal).c_str()));
    if (const object_core* leader = static_cast<object_core*>(head_resolve(c->leader)))
        out.push_back(format("Leader:\t%s", plain_name(leader).c_str()));
    out.push_back(format("Maneuver:\t%s", c->state_name()));
    if (program_log) out.push_back(format("State:\t%s", c->maneuver_name()));
    char km[96];
    const waypoint_set* set = c->waypoint_set();
    // `current` counts from 0, and the waypoint meant is the one after it: with `current` 0 the
    // index is 1 and the label says #2. The index has to be checked against the set's size before
    // the arrays are read.
    const int next = set ? set->current + 1 : -1;
    const bool next_here = set && next >= 0 && next < waypoints_per_set && set->orders[next] != 200 &&
                           region_from_handle(set->regions[next]) == r;
    object_core* target = static_cast<object_core*>(head_resolve(c->target));
    // The range to the next waypoint is shown only when that waypoint is in the craft's own region
    // and its order is not 200. Otherwise the line gives the range to the navigation reference,
    // and the destination is added only if it is a different object.
    if (next_here) {
        const std::string label = format("Waypoint #%d, Range:", set->current + 2);
        hud_format_km(km, sizeof km, label.c_str(), float(vec3d_length(vec3d_sub(set->points[next], c->position))));
        out.emplace_back(km);
    } else if (object_core* ref = nav_reference(*c); ref && ref != c) {
        const std::string label = format("Range to %s:", plain_name(ref).c_str());
        hud_format_km(km, sizeof km, label.c_str(), c->surface_distance(ref));
        out.emplace_back(km);
        if (target && target != ref) out.push_back(format("Destination: %s", plain_name(target).c_str()));
    }
    if (slot == 0) {
        const hud_block_state s = hud_block_state_now(*c);
        out.emplace_back("-");
        out.push_back(format("SRE: %03d%%\tNRE: %03d%%\tEngine: %03d%%", s.sreactor_output, s.power_output,
                             engine_efficiency(*c)));
        // A gun charge of 30000 is 100%, so 15000 shows as 050%. PTA reads On only when it is
        // enabled and has a power level.
        out.push_back(format("WEA: %s\tPTA: %s\tIOD: %03d%%", on_off(engaged(*c)).c_str(),
                             on_off(pta_enabled(*c) && pta_power_level(*c)).c_str(), gun_charge(*c) * 100 / 30000));
        const object_core* towed = static_cast<object_core*>(head_resolve(c->tow_target));
        const dynamic* towed_d = towed ? towed->as_dynamic() : nullptr;
        // Locked needs the link from both sides: the towed object must name this craft in
        // `towed_by`. Until then, or if the target is not a dynamic object, the beam is seeking.
        const char* tractor = !towed ? "OFF" : towed_d && head_resolve(towed_d->towed_by) == c ? "Locked" : "Seeking";
        std::string cloak = "--:--";
        if (c->cloak_state == 1 || c->cloak_state == 2) {
            // Each unit of item 58 adds 6000 ms to the time left. Ten units and 3000 ms make 63000
            // ms, shown as 01:03.
            const int t = (gamer ? gamer->get_item_count(58) : 0) * 6000 + cloak_time_ms(*c);
            const int blink = scene_blink_phase();
            // Above ten seconds the time stays visible and only its colon blinks. From ten seconds
            // down the whole text is shown in blink phase 1 alone, so it flashes as a warning.
            cloak = t > 10000 || blink == 1 ? format("%02d%c%02d", t / 60000, blink == 0 ? ':' : ' ', t / 1000 % 60)
                                            : std::string();
        }
        out.push_back(format("EMD: %s\tTRB: %s\tCloak: %s", on_off(c->event_bits & 0x80).c_str(), tractor,
                             cloak.c_str()));
        const objdef* def = c->definition();
        const int full = def ? def->jump_recharge_ms : 0;
        // The countdown runs towards zero while the percentage rises: 3000 ms left of 12000 gives
        // 100 - 25 = 75%.
        out.push_back(format("HJ: %03d%%\tSpd: %04d\t ", 100 - muldiv_sat(100, c->jump_countdown_ms, full),
                             c->current_speed));
    }
    return out;
}

std::vector<std::string> hotspot_probe_status_lines(int probe_slot_index) {
    std::vector<std::string> out;
    craft_record* carrier = craft_record_at(0);
    if (!carrier || probe_slot_index < 0 || probe_slot_index >= craft_probe_slots) return out;
    const probe_slot& slot = carrier->probes[probe_slot_index];
    // The object may be gone although the slot exists, so the rows below check `probe` and fall
    // back to blanks and zeros.
    const dynamic* probe = dynamic_resolve(slot.object);
    char buffer[128];
    // The text is copied into the list at once, since `buffer` lives only as long as this call.
    out.emplace_back(probe_slot_text(buffer, sizeof buffer, probe_slot_index));
    out.emplace_back("-");
    out.push_back(format("%s: %s", msgtree_lookup("HUD_P_STATUS"), probe_state_text(probe_slot_index)));
    const region* r = probe ? region_from_handle(probe->region) : nullptr;
    out.push_back(format("Current Location: %s", r ? popup_text_plain(region_display_name(r->name())).c_str() : ""));
    out.push_back(format("SHE:%d HUL:%d INT:%d", probe ? probe->shield : 0, probe ? probe->armour : 0,
                         probe ? int(probe->condition) : 0));
    if (probe && probe->orbit_centre)
        out.push_back(format("%s: %s", msgtree_lookup("HUD_P_PLANET2"), msgtree_lookup("HUD_P_PLANET1")));
    // The program shown comes from the slot's `detached` value: 0 normal, 1 silent, any other
    // value unknown. It is read from the slot, so it does not need the object.
    const int program = slot.detached;
    out.push_back(format("%s: %s", msgtree_lookup("HUD_P_PROGRAM"),
                         program == 0   ? msgtree_lookup("HUD_P_NORMAL")
                         : program == 1 ? msgtree_lookup("HUD_P_SILENT")
                                        : "UNKNOWN"));
    if (const object_core* t = probe ? static_cast<object_core*>(head_resolve(probe->target)) : nullptr)
        out.push_back(format("Target: %s", plain_name(t).c_str()));
    out.push_back(format("%s: %d/%d", msgtree_lookup("HUD_P_JUMPS"), int(slot.jumps), probe_max_jumps(slot)));
    return out;
}

void hotspot_status_panels(const hotspot& h) {
    hotspot_preview(h);
    const int id = h.id;
    craft_record* c = player_record();
    switch (id) {
        case 39: case 41: case 44: case 45: case 46: case 103: case 109:
            // The id is translated into one of seven readout places; the range test keeps an id
            // without a place from writing outside the array.
            if (const int i = hud_readout_index(id); i >= 0 && i < 7) hud_readout_request[i] = 1;
            return;
        default: break;
    }
    if (id >= 51 && id <= 99) {
        int count = 0, index = 0;
        if (id >= 52) {
            const uint8_t bit = id < 68 ? 0x1 : id < 84 ? 0x2 : 0x4;
            // Each group starts its ids 16 apart, so id 70 is index 2 of the SC lamps under strip
            // bit 0x2.
            index = id < 68 ? id - 52 : id < 84 ? id - 68 : id - 84;
            count = group_count(id < 68 ? &AssetClass::fc_count : id < 84 ? &AssetClass::sc_count
                                                                          : &AssetClass::oc_count);
            // (A lamp beyond the count is never hovered: its kind test fails.)
            if (!c || !(hud_strip_flags(*c) & bit)) return;
        }
        // One subtraction serves all groups because ids and craft slots run in the same order: 51
        // is slot 0, 52 slot 1, 68 slot 17 and 84 slot 33.
        const int slot = id - 51;
        const craft_record* record = craft_record_at(slot);
        if (record && record->slot_state != 0) {
            // Tested before the call so that the status lines, which take many lookups, are not
            // built only to be thrown away.
            if (!popup_menu_pending)
                pending_box(hotspot_craft_status_lines(slot), hotspot_scale_x(h.x0 - 5),
                            hotspot_scale_y(h.y0 + h.height));
            return;
        }
        // A craft that is not in use but belongs to the asset class shows its name. Id 51 leaves
        // the count at 0 and so falls through to EMPTY.
        if (id >= 52 && index < count) {
            const char* name = id < 68 ? fc_asset_name(index) : id < 84 ? sc_asset_name(index) : oc_asset_name(index);
            set_note(" " + popup_text_plain(name ? name : "") + " ", 15);
        } else {
            set_note(" EMPTY ", 4);
        }
        return;
    }
    if (id >= 110 && id <= 139) {
        if (!c) return;
        // Tube and mine lamps share one numbering: ids 110 to 129 are store slots 0 to 19, ids 130
        // to 139 are slots 20 to 29.
        const int slot = id - 110;
        const int item = c->store_item(slot);
        if (item == no_item) return set_note(" EMPTY ", 4);
        std::string text = popup_text_plain(store_item_text(item));
        if (c->kind_carrier && store_has_fatal_target(slot)) {
            const std::span<target_slot> slots = c->targets();
            // Entry 0 is skipped. An entry for this store whose target no longer resolves does not
            // end the search, so a later one can still supply the name.
            for (size_t i = 1; i <= 8 && i < slots.size(); ++i) {
                if (slots[i].store_slot != slot) continue;
                if (const object_core* t = static_cast<object_core*>(head_resolve(slots[i].target))) {
                    text += " -> " + plain_name(t);
                    break;
                }
            }
        }
        return set_note(text + " ", 15);
    }
    if (id >= 140 && id <= 149) {
        if (network_client) return set_note(" Feature Disabled On Server ", 4);
        craft_record* carrier = craft_record_at(0);
        if (!carrier) return;
        const int p = id - 140;
        const probe_slot& slot = carrier->probes[p];
        const int state = slot.state;
        if (state == 1) {
            char buffer[128];
            return set_note(" " + popup_text_plain(probe_slot_text(buffer, sizeof buffer, p)) + " ", 15);
        }
        // State 1 has been answered above with the probe's name; states 2 and 3 are left for the
        // box, which also needs the object to exist.
        if (state == 0 || state >= 4) return set_note(" EMPTY ", 4);
        if (dynamic_resolve(slot.object) && !popup_menu_pending)
            pending_box(hotspot_probe_status_lines(p), scene_mouse_x(), scene_mouse_y());
    }
}

// Expects the milliseconds since the last call. Only requested panels count down; with 16 ms per
// call, 750 ms run out on the 47th call, and the request bit is cleared so that the HUD can hide
// the panel.
void hotspot_panel_timers_tick(int ms) {
    for (int bit = 0; bit < 3; ++bit) {
        if (!(hud_panel_request & (1 << bit))) continue;
        hotspot_panel_show_ms[bit] -= ms;
        if (hotspot_panel_show_ms[bit] <= 0) {
            hotspot_panel_show_ms[bit] = 0;
            hud_panel_request = uint8_t(hud_panel_request & ~(1 << bit));
        }
    }
}

// Serves two calls: with a null menu it builds the menu, and with an open one it carries out the
// chosen row. Actions have their own numbers because optional rows shift the positions: the row
// after Tacops is Perscan for a commander in a craft of owner slot 0, and Roster for anyone else.
popup_menu* menu_systems(popup_menu* menu, int row) {
    enum { tacops = 1, perscan, logistix, navitron, tactical, roster, miscon, commlink, config, quit, quit_save };
    if (!menu) {
        menu_zoom_back = 0;
        menu_order_group = 0;
        std::vector<int>& a = systems_table.actions;
        // The table outlives the menu, so rows from the last build have to go first.
        a.clear();
        std::string text = "Systems Menu|-";
        // Adds text and action together, which keeps both lists in step. Separators are written to
        // the text directly and get no action.
        const auto add = [&](const char* row_text, int action) {
            text += '|';
            text += row_text;
            a.push_back(action);
        };
        const bool graphics_host = in_game && !network_client;
        add("Tacops", tacops);
        const dynamic* craft = dynamics_player_craft();
        if (gamer && gamer->career == 0 && craft && craft->owner_slot == 0) {
            add("Perscan", perscan);
            add("Logistix", logistix);
            if (graphics_host) add("Navitron", navitron);
            add("Tactical", tactical);
        }
        for (auto [row_text, action] : {std::pair{"Roster", roster}, {"Miscon", miscon}, {"Commlink", commlink},
                                        {"Config", config}})
            add(row_text, action);
        text += "|-";
        add("Quit", quit);
        // Saving is offered only to a running game that is not a network client, and not in game
        // mode 2.
        if (graphics_host && !(gamer && gamer->mode == 2)) add("Quit & Save Game", quit_save);
        return menu_build(menu_systems, systems_table, text);
    }
    // Rows act by injecting a key code, so the menu and the keyboard share one path. Without the
    // hook the choice has no effect beyond closing the menu.
    const auto key = [](int code) {
        if (scene_host_hooks.key_inject) scene_host_hooks.key_inject(code);
    };
    switch (systems_table.action(row)) {
        case tacops:
            // The button is still down when the tactical map opens; this keeps the map from taking
            // the same press as a click of its own.
            mouse_click_consumed = 1;
            key(231);
            break;
        case perscan: key(225); break;
        case logistix: key(238); break;
        case navitron: key(249); break;
        case tactical: key(220); break;
        case roster: key(219); break;
        case miscon: key(250); break;
        case commlink: key(246); break;
        case config: key(224); break;
        case quit: loop_exit_state = network_client ? 4 : 3; break;
        case quit_save:
            if (command_host_hooks.set_active_screen) command_host_hooks.set_active_screen(25);
            break;
        // A row without an action leaves the menu open, while the others close it through
        // `menu_done`.
        default: return menu;
    }
    return menu_done();
}

void menu_format_object_row(std::string& text, object_core* object) {
    if (!object) return;
    const region* r = region_from_handle(object->region);
    const std::string where = r ? popup_text_plain(region_display_name(r->name())) : std::string();
    dynamic* d = object->as_dynamic();
    if (!d) {
        // Three tabs leave the race and caste columns blank, so the name falls in the same fourth
        // column as for a dynamic object.
        text += "|" + where + "\t\t\t" + popup_text_plain(short_name(object));
        return;
    }
    text += "|";
    const int colour = radar_contact_color(object, 0);
    // A colour byte the text language would read as a cut or an end is left out.
    if (colour > 0 && colour < 256 && colour != '|' && colour != 0xDD) {
        // The colour code is an escape, the letter c and the colour as one raw byte. It precedes
        // the first column, and a colour of 0 is left out as well because a zero byte ends a C
        // string.
        text += "\033c";
        text += char(colour);
    }
    text += where + "\t";
    text += popup_text_plain(race_code(d->race)) + "\t";
    text += popup_text_plain(caste_code(d->caste)) + "\t";
    text += popup_text_plain(short_name(d)) + "\t";
    text += popup_text_plain(d->order_name()) + "\t";
    const object_core* target = static_cast<object_core*>(head_resolve(d->target));
    // The tab after it is added in any case, so a row without a target, or targeting itself, keeps
    // its columns aligned.
    if (target && target != object) text += popup_text_plain(short_name(target));
    text += "\t";
    // Both branches add three tabs, so objects with class flag 0x1000000 show blanks in the three
    // condition columns.
    if (!(object->class_flags() & 0x1000000))
        text += format("\tSHE:%d\tHUL:%d\tINT:%d", d->shield, d->armour, int(d->condition));
    else
        text += "\t\t\t";
    const dynamic* player = dynamics_player_craft();
    // A distance has meaning only within one region. The range is the last column, so leaving it
    // out shifts nothing.
    if (player && r && region_from_handle(player->region) == r) {
        char km[64];
        hud_format_km(km, sizeof km, "\tRNG:", float(vec3d_length(vec3d_sub(object->position, player->position))));
        text += km;
    }
}
