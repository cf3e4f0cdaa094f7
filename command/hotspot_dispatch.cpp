// The hotspot dispatcher: hover, press and the action of every id.
#include "command/hotspot_dispatch.h"

#include <algorithm>

#include "command/cockpit_standins.h"
#include "command/commlink_menus.h"
#include "command/craft_menus.h"
#include "command/crew_menus.h"
#include "command/diagnostic_menus.h"
#include "command/fighter_menus.h"
#include "command/hotspots.h"
#include "command/hud_fields.h"
#include "command/jump_menus.h"
#include "command/menu_stubs.h"
#include "command/target_menus.h"
#include "command/hover_feedback.h"
#include "command/cargo_menus.h"
#include "command/drone_menus.h"
#include "command/nav_menus.h"
#include "command/object_lists.h"
#include "command/object_menu.h"
#include "command/pending_order.h"
#include "command/popup_menu.h"
#include "command/probe_menus.h"
#include "command/radio.h"
#include "command/status_menus.h"
#include "command/store_menus.h"
#include "command/system_menus.h"
#include "command/tacops.h"
#include "command/tacops_standins.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

// Turns the pointer over the cockpit or the tactical map into menus and switches. Each run of
// hotspot_frame reads the mouse, looks up the hotspot under it in the table for the player's
// craft, and on a press sets the menu anchor and passes the hotspot to hotspot_act. There the id
// selects the branch, with ids 1 to 33 going on to tacops_action. A branch that opens a menu first
// leaves its choice in the menu_ globals, because a handler receives just a menu and a row. While
// a menu is open no hotspot is looked up, so the lookup cannot overwrite the chosen craft.
const hotspot* hotspot_hover = nullptr;
int hotspot_tooltip_timer = 0;
int hotspot_buttons = 0;
int hotspot_buttons_previous = 0;
// Index of the matching row in dispatch_table's picks: 0 carrier, 1 fighter, 2 support, 3 vehicle,
// 4 body. It keeps its last value when the player's craft has no record.
int hotspot_cockpit_kind = 0;
craft_record* menu_craft = nullptr;
int menu_craft_slot = 0;
region* menu_region = nullptr;
int menu_store_slot = 0;
int menu_probe_index = 0;
int menu_order_group = 0;
int menu_order_sections = 0;
uint8_t menu_show_systems = 0;
region* menu_jump_region = nullptr;
uint8_t menu_side_right = 0;
uint8_t mouse_click_consumed = 0;
// The three preview values hold what a hover preview replaced on its display, so that it can be
// put back. -1 means nothing is to be restored; 0 cannot serve for that because it is a real page
// and mode.
int preview_vdd_page = -1;
int preview_nav_page = -1;
int preview_radar_mode = -1;
int menu_order_code = 0;
// Only the first menu_order_craft_count elements count; the code here writes element 0 and sets
// the count to 1 without clearing the rest.
std::array<dynamic*, menu_order_craft_capacity> menu_order_craft{};
int menu_order_craft_count = 0;

namespace {

int hotspot_last_x = 0, hotspot_last_y = 0;

// The screen's middle in pixels.
int dispatch_half_width() { return scene_screen_width() / 2; }

craft_record* dispatch_player_record() { return craft_record_of(dynamics_player_craft()); }

region* dispatch_player_region() {
    const dynamic* craft = dynamics_player_craft();
    return craft ? region_from_handle(craft->region) : nullptr;
}

bool dispatch_planet_surface(const region* r) { return region_is_surface(r); }

// The record's index among the 67 craft records, -1 when it is none of them.
int dispatch_record_index(const craft_record* c) {
    // The null test sits in the loop condition, so a null record skips the search and falls
    // through to -1.
    for (int i = 0; c && i < craft_record_count; ++i)
        if (craft_record_at(i) == c) return i;
    return -1;
}

// The table of the player's situation; sets the cockpit kind and the menus'
// craft on the way (the last kind byte set wins).
hotspot* dispatch_table() {
    hotspot* table = nullptr;
    if (craft_record* c = dispatch_player_record()) {
        struct pick {
            uint8_t set;
            hotspot* rows;
        };
        // The order of the rows matters twice: the row number becomes hotspot_cockpit_kind, and
        // when two kind bytes are set the later row overrides the earlier one.
        const pick picks[] = {{c->kind_carrier, hotspots_carrier.data()},
                              {c->kind_fighter, hotspots_fighter.data()},
                              {c->kind_support, hotspots_shuttle.data()},
                              {c->kind_vehicle, hotspots_vehicle.data()},
                              {c->kind_body, hotspots_on_foot.data()}};
        for (int k = 0; k < 5; ++k)
            if (picks[k].set) {
                table = picks[k].rows;
                hotspot_cockpit_kind = k;
                menu_craft = c;
            }
    }
    // The tactical map replaces just the table. The cockpit kind and menu_craft still describe the
    // craft the player sits in.
    if (view_mode == 32) table = hotspots_tacops.data();
    return table;
}

// Returns the first usable row that contains the point, so where rectangles overlap the earlier
// row in the table wins. The lookup also sets menu_craft back to the player's own craft, through
// dispatch_table.
const hotspot* dispatch_find_hovered(int x, int y) {
    const hotspot* table = dispatch_table();
    if (!table) return nullptr;
    const hotspot_gates gates = hotspot_gates_now();
    const dynamic* craft = dynamics_player_craft();
    for (const hotspot* h = table; h->kind != hotspot_end; ++h) {
        if (!hotspot_usable(*h, gates) || !h->contains(x, y)) continue;
        // This id has a condition beyond the common gates. A row that fails it is passed over
        // rather than ending the search, so a later row at the same place can still match.
        if (h->id == 157 && !(craft && craft->random_weapon_available())) continue;
        return h;
    }
    return nullptr;
}

// Opens a menu as the root of the chain.
void dispatch_open(popup_menu_handler handler) { popup_menu_chain = handler(nullptr, 0); }

void dispatch_offset(int dx, int dy) {
    menu_anchor_x += dx;
    menu_anchor_y += dy;
}

void dispatch_radio(int channel, const char* key) {
    // The message text and its voice share one key: "ZRV83ICM" looks up the text and plays
    // "ZRV83ICM.WAV".
    const std::string voice = std::string(key) + ".WAV";
    radio_message_post(channel, msgtree_lookup(key), voice.c_str(), nullptr, 500, 15, 4);
}

void dispatch_screen(int screen, const char* text) {
    if (scene_host_hooks.set_screen) scene_host_hooks.set_screen(screen, text, 20);
    view_mode = 32;
}

void dispatch_key(int code) {
    if (scene_host_hooks.key_inject) scene_host_hooks.key_inject(code);
}

// Shows a page by choice rather than as a preview. The saved page is dropped first, even without a
// record, so that a later restore has no old page to put over the chosen one. The display also
// becomes the active one: 2 here, 1 for the navigation display, 0 for the radar.
void set_vdd_page(craft_record* c, int page) {
    preview_vdd_page = -1;
    if (!c) return;
    active_display(*c) = 2;
    vdd_page(*c) = uint8_t(page);
}

void set_nav_page(craft_record* c, int page) {
    preview_nav_page = -1;
    if (!c) return;
    active_display(*c) = 1;
    nav_page(*c) = uint8_t(page);
}

void set_radar_mode(craft_record* c, int mode) {
    preview_radar_mode = -1;
    if (!c) return;
    active_display(*c) = 0;
    c->set_radar_mode(mode);
}

// A radar-mode button that has no target menu in this kind of region: the
// mode a hover preview replaced comes back.
void restore_radar_mode(craft_record* c) {
    // Unlike set_radar_mode this leaves the active display alone, since the button did nothing in
    // this region. Mode 0 is valid, hence the test for >= 0.
    if (c && preview_radar_mode >= 0) c->set_radar_mode(preview_radar_mode);
    preview_radar_mode = -1;
}

// Space Targets, or Air or Ground Targets on a planet surface: the mode and
// the target menu of the region on the HUD.
void radar_targets(craft_record* c, int mode, int dy) {
    // The mode is set before the menu opens, and menu_order_code and menu_region must be in place
    // by then because dispatch_open calls the handler at once.
    set_radar_mode(c, mode);
    menu_order_code = 13;
    menu_region = hud_view_region();
    dispatch_offset(2, dy);
    dispatch_open(menu_tac_targets);
}

void flip_strip(craft_record* c, uint8_t bit) {
    if (c) hud_strip_flags(*c) ^= bit;
}

// The player's asset's FC, SC or OC count (0 without an asset).
int dispatch_count(int (AssetClass::*count)() const) {
    const AssetClass* a = player_asset_class();
    return a ? (a->*count)() : 0;
}
int dispatch_fc_count() { return dispatch_count(&AssetClass::fc_count); }
int dispatch_sc_count() { return dispatch_count(&AssetClass::sc_count); }
int dispatch_oc_count() { return dispatch_count(&AssetClass::oc_count); }

// A slot lamp of a craft group: the slot's record and its menu.
void slot_lamp(craft_record* c, uint8_t bit, int slot, int count, int first_record, int dy, popup_menu_handler menu) {
    // A lamp answers only while its group's strip is switched on and the asset has that many
    // craft. With a count of 3, slots 0 to 2 work and slot 3 is ignored.
    if (!c || !(hud_strip_flags(*c) & bit) || slot >= count) return;
    menu_craft_slot = slot;
    // The slot counts from 0 within its group, the record index across all craft. Id 70 gives slot
    // 2 of the group that starts at record 17, so menu_craft becomes record 19. This replaces the
    // player's own craft set by the hover lookup.
    menu_craft = craft_record_at(first_record + slot);
    dispatch_offset(-1, dy);
    dispatch_open(menu);
}

// A click on a weapon slot lamp, ids 110 to 139 for slots 0 to 29. Depending on the item it drops
// the selection, opens the mine menu, toggles the slot on the first target or opens the weapon
// menu.
void store_lamp(craft_record* c, int id) {
    if (!c) return;
    const int slot = id - 110;
    const int item = c->store_item(slot);
    const std::span<target_slot> targets = c->targets();
    if (item == 9999) {
        // 255 lies outside the slots 0 to 29 reachable here, so no lamp matches the first target
        // afterwards.
        if (!targets.empty()) targets[0].store_slot = 255;
        return;
    }
    menu_store_slot = slot;
    // Tested before the slot limit below, so these three items open their menu from slots 20 to 29
    // too.
    if (item == 287 || item == 288 || item == 289) {
        dispatch_offset(1, 2);
        dispatch_open(menu_mine_launch);
        return;
    }
    if (slot >= 20 || store_item_is_dual_weapon(slot)) return;
    // The craft is engaged before a weapon is chosen, in the vehicle branch as well as for the
    // menu.
    if (!engaged(*c)) c->engage();
    menu_anchor_x += 1;
    if (id < 120) menu_anchor_y += 2;
    // A vehicle gets no weapon menu. The click assigns the slot straight to the first target, and
    // a second click on the same slot clears that target again.
    if (hotspot_cockpit_kind == 3) {
        if (targets.empty()) return;
        if (targets[0].store_slot == slot)
            targets[0].clear();
        else
            targets[0].store_slot = uint8_t(slot);
        return;
    }
    dispatch_open(menu_weapon_select);
}

void leave_tacops() {
    region* r = tacops_region;
    const dynamic* craft = dynamics_player_craft();
    // Looking at a planet surface where the player is not, the button goes one step up to the
    // parent region and resets the view. In other cases it raises the flag that asks to leave the
    // map; nothing is closed here.
    if (dispatch_planet_surface(r) && (!craft || region_from_handle(craft->region) != r)) {
        tacops_region = region_from_handle(r->parent);
        tacops_reset_view(true);
    } else {
        tacops_leave_pending = true;
    }
}

// The tactical map's buttons that open a menu above themselves.
void tacops_anchor(const hotspot& h) {
    menu_anchor_x = hotspot_scale_x(h.x0);
    // One pixel above the button's scaled top edge, so that the menu does not start on the button
    // itself.
    menu_anchor_y = hotspot_scale_y(h.y0) - 1;
}

// Mode 1 is the resting mode. From mode 2, toggle_mode(2) goes back to 1, while toggle_mode(3)
// switches straight to 3.
void toggle_mode(int mode) { tacops_mode = tacops_mode == mode ? 1 : mode; }

void tacops_action(const hotspot& h) {
    int32_t& flags = tacops_display_flags;
    const int id = h.id;
    // Asked once up front but applied after the first switch: ids 1 to 4, 10 and 14 to 16 work
    // whether or not their button is enabled, and the ids in the second switch need it.
    const bool on = tacops_button_enabled(id);
    switch (id) {
        case 1: tacops_mode = tacops_mode == 1 ? 0 : 1; return;
        case 2:
            // Three presses make a full cycle of the two bits: neither, then 0x80, then 0x80 with
            // 0x800, then neither again. 0x800 is tested first because it is set together with
            // 0x80.
            if (flags & 0x800)
                flags &= ~0x880;
            else if (flags & 0x80)
                flags |= 0x800;
            else
                flags = (flags | 0x80) & ~0x800;
            return;
        case 3: flags ^= 0x10; return;
        case 4: tacops_hold = !tacops_hold; return;
        case 10: leave_tacops(); return;
        case 14: toggle_mode(2); return;
        case 15: toggle_mode(3); return;
        case 16: toggle_mode(4); return;
        default: break;
    }
    if (!on) return;
    switch (id) {
        case 5:
            perscan_shown = 1;
            perscan_open();
            return;
        case 6:
            dispatch_screen(17, nullptr);
            dispatch_radio(3, "ZRV83ICM");
            return;
        case 7: {
            const region* r = dispatch_player_region();
            dispatch_screen(8, r ? region_display_name(r->name()) : nullptr);
            dispatch_radio(4, "ZRV82ONO");
            return;
        }
        case 8: dispatch_screen(18, nullptr); return;
        case 9:
            dispatch_screen(19, nullptr);
            dispatch_radio(8, "ZRV88DTO");
            return;
        case 11: toggle_mode(2); return;
        case 12: toggle_mode(3); return;
        case 13: toggle_mode(4); return;
        case 17: {
            const craft_record* carrier = craft_record_at(0);
            if (!gamer || gamer->career != 0 || !carrier || carrier->slot_state == 0) return;
            tacops_anchor(h);
            dispatch_open(menu_select_craft);
            return;
        }
        case 18:
            // Slots 1 to 16 are the records of the first craft group, the same range slot_lamp
            // opens with first record 1. Slot 0, the carrier, and the later groups get no profile
            // menu.
            if (tacops_craft_slot < 1 || tacops_craft_slot > 16) return;
            tacops_anchor(h);
            dispatch_open(menu_select_profile);
            return;
        case 20:
            tacops_anchor(h);
            dispatch_open(menu_select_waypoint);
            return;
        case 21: waypoints_insert(tacops_craft_slot); return;
        case 22: waypoints_delete_current(tacops_craft_slot); return;
        case 23: tacops_pick = 5; return;
        case 24: tacops_pick = 4; return;
        case 25:
            tacops_anchor(h);
            // The menu has to be opened before it is placed, because its size is read from the
            // finished frame. A right edge at 600 and a frame[2] of 120 put its left side at 480.
            dispatch_open(menu_waypoint_action);
            // Above the button, right-aligned with it.
            if (popup_menu_chain)
                popup_menu_chain->move(hotspot_scale_x(h.x1) - popup_menu_chain->frame[2],
                                       menu_anchor_y - popup_menu_chain->frame[3] + 1);
            return;
        case 26:
            // The weapon buttons work in steps: 26 moves to the next weapon in state 0, 27 enters
            // state 1 and starts a pick on the map, and 28 launches, which returns to state 0.
            tacops_ots_state = 0;
            tacops_next_ots_weapon();
            return;
        case 27:
            tacops_ots_state = 1;
            tacops_pick = 3;
            return;
        case 28: tacops_launch_ots_weapon(); return;
        case 29: tacops_pick = 2; return;
        case 32:
            if (tacops_transport_busy) return;
            // The object is selected on the map only outside the external view, but the
            // transporter setting is used up either way.
            if (dynamic* obj = transit_transfer_cargo_menu(tacops_region, tacops_transporter_pos);
                obj && external_view_active == 0) {
                flags |= 0x80;
                tacops_selected = obj;
            }
            tacops_transporter_set = false;
            return;
        case 33:
            if (tacops_transport_busy) return;
            tacops_hold = false;
            transit_disembark_teams(tacops_region);
            tacops_transporter_set = false;
            tacops_pick = 0;
            return;
        default: return;
    }
}

}  // namespace

void menu_order_select_player_craft(int slot) {
    menu_order_craft[0] = craft_record_at(slot);
    menu_order_craft_count = 1;
}

// Finds the next listed contact within 2 pixels of the pointer on both axes, a 5 by 5 pixel
// square. Start with -1 and pass each result back in to walk through overlapping contacts; -1 ends
// the walk. Entries with a negative screen_x are skipped.
int contact_next_under_mouse(int index) {
    if (!contact_buffer) return -1;
    const int x = scene_mouse_x(), y = scene_mouse_y();
    for (int i = std::max(index + 1, 0); i < contact_count; ++i) {
        const contact_entry& e = contact_buffer[i];
        if (e.screen_x < 0) continue;
        if (std::abs(e.screen_x - x) <= 2 && std::abs(e.screen_y - y) <= 2) return i;
    }
    return -1;
}

// Repeated clicks step backwards through the contacts under the pointer. With entries 3, 7 and 9
// there, a target at 7 gives way to 3, 3 wraps to 9, and 9 goes to 7. The result says whether a
// contact took the click.
bool hotspot_pick_contact() {
    if (view_mode == 32) return false;
    const int first = contact_next_under_mouse(-1);
    if (first < 0) return false;
    craft_record* c = dispatch_player_record();
    // A contact was hit even though there is no record to store the target in, so the click still
    // counts as used and the caller does not switch displays.
    if (!c) return true;
    const object_head* target = head_resolve(c->craft_target);
    int before = -1, last = first, found = -1;
    for (int i = first; i >= 0; i = contact_next_under_mouse(i)) {
        // The target is tested for null as well, so that a contact without an object cannot pass
        // for the target when there is none.
        if (found < 0 && contact_buffer[i].object == target && target) found = i;
        if (found < 0) before = i;
        last = i;
    }
    // The one listed before the target; the first wraps to the last; a
    // target not under the pointer gives way to the last.
    const int pick = found >= 0 && before >= 0 ? before : last;
    c->craft_target = head_handle(contact_buffer[pick].object);
    return true;
}

void hotspot_act(const hotspot& h) {
    craft_record* c = dispatch_player_record();
    const int id = h.id;
    if (id < 1 || id > 174) return;
    if (id <= 33) {
        tacops_action(h);
        return;
    }
    // The three lamp groups have 16 ids each and differ in strip bit, craft count and first
    // record: 52 to 67 start at record 1, 68 to 83 at 17, 84 to 99 at 33.
    if (id >= 52 && id <= 67) return slot_lamp(c, 0x1, id - 52, dispatch_fc_count(), 1, 1, menu_fc_slot);
    if (id >= 68 && id <= 83) return slot_lamp(c, 0x2, id - 68, dispatch_sc_count(), 17, 2, menu_sc_slot);
    if (id >= 84 && id <= 99) return slot_lamp(c, 0x4, id - 84, dispatch_oc_count(), 33, 2, menu_oc_slot);
    if (id >= 110 && id <= 139) return store_lamp(c, id);
    if (id >= 140 && id <= 149) {
        if (!in_game || network_client) return;
        menu_probe_index = id - 140;
        dispatch_offset(-1, 2);
        return dispatch_open(menu_probe_orders);
    }
    const bool surface = dispatch_planet_surface(dispatch_player_region());
    const bool carrier = hotspot_cockpit_kind == 0;
    switch (id) {
        case 35:
            if (dispatch_fc_count() != 0) flip_strip(c, 0x1);
            return;
        case 36:
            if (dispatch_sc_count() != 0) flip_strip(c, 0x2);
            return;
        case 37:
            if (dispatch_oc_count() != 0) flip_strip(c, 0x4);
            return;
        case 38: flip_strip(c, 0x8); return;
        case 39: return dispatch_open(menu_reactor_set);
        case 41: return dispatch_open(menu_shield_set);
        case 44: return dispatch_open(menu_engine_set);
        case 45: return dispatch_open(menu_iod_set);
        case 46: return dispatch_open(menu_pta_set);
        case 47: return dispatch_key(36);
        case 48: return dispatch_key(46);
        case 50:
            if (!c) return;
            // Each press moves the two low bits on: 0 becomes 1, 1 becomes 3, and 3 returns to 0.
            // Bit 2 is tested first because bit 1 is also set in the last state; the other bits
            // are kept.
            if (autopilot_flags(*c) & 2)
                autopilot_flags(*c) &= uint8_t(~3);
            else if (autopilot_flags(*c) & 1)
                autopilot_flags(*c) |= 2;
            else
                autopilot_flags(*c) |= 1;
            return;
        case 51:
            menu_craft_slot = 0;
            menu_craft = craft_record_at(0);
            return dispatch_open(menu_command_craft);
        case 100:
            // A contact under the pointer has priority. The display becomes active only when the
            // click hit none and the display is switched on.
            if (!hotspot_pick_contact() && c && nav_display_on(*c)) active_display(*c) = 1;
            return;
        case 101:
            if (!hotspot_pick_contact() && c && radar_display_on(*c)) active_display(*c) = 0;
            return;
        case 102:
            // An open missile view is closed first and takes the whole click; another click is
            // needed to make the display active.
            if (missile_view_object)
                missile_view_object = {};
            else if (c && vdd_display_on(*c))
                active_display(*c) = 2;
            return;
        case 103: return dispatch_open(menu_cloak_set);
        case 105: return dispatch_open(menu_atv_options);
        case 106:
            if (hotspot_cockpit_kind == 2) return dispatch_open(menu_shuttle_crew);
            if (hotspot_cockpit_kind == 3) return dispatch_open(menu_vehicle_crew);
            return;
        case 107: return dispatch_open(menu_drone_options);
        case 108:
            if (hotspot_cockpit_kind == 2) return dispatch_open(menu_shuttle_cargo);
            if (hotspot_cockpit_kind == 3) return dispatch_open(menu_vehicle_cargo);
            return;
        case 109:
            if (hotspot_cockpit_kind == 1 || hotspot_cockpit_kind == 2) {
                const bool fighter = hotspot_cockpit_kind == 1;
                menu_order_sections = 7;
                // Adds back the offset that hotspot_frame took off when it set menu_craft_slot. A
                // fighter in record 5 has slot 4 and returns to record 5 here; a shuttle in record
                // 20 has slot 3 and returns to 20.
                menu_order_select_player_craft(menu_craft_slot + (fighter ? 1 : 17));
                menu_show_systems = 1;
                return dispatch_open(fighter ? menu_fighter_orders : menu_shuttle_orders);
            }
            if (hotspot_cockpit_kind == 3) {
                menu_show_systems = 1;
                return dispatch_open(menu_vehicle_orders);
            }
            return;
        case 150:
            dispatch_open(menu_commlink);
            if (popup_menu_chain) popup_menu_chain->anchor_arrow = false;
            return;
        case 151: return dispatch_open(menu_fleet_orders);
        case 152: return dispatch_open(menu_priority_control);
        case 153:
            menu_order_code = 30;
            // The region shown on the tactical map goes first; the player's own region stands in
            // when the map has none.
            menu_region = tacops_region ? tacops_region : dispatch_player_region();
            return dispatch_open(menu_targets_in_region);
        case 154:
            flip_strip(c, 0x10);
            mouse_click_consumed = 1;
            return;
        case 155:
            if (c) hud_mine_lamps(*c) = hud_mine_lamps(*c) ? 0 : 1;
            mouse_click_consumed = 1;
            return;
        case 156: return dispatch_open(menu_tacops_filter);
        case 157: {
            dynamic* craft = dynamics_player_craft();
            // The same menu serves two orders, told apart by the code: 24 from the tactical map,
            // 23 from the cockpit. Just the cockpit order is refused while a jump countdown runs.
            if (view_mode == 32)
                menu_order_code = 24;
            else if (craft && craft->jump_countdown_ms != 0)
                return;  // a jump is under way
            else
                menu_order_code = 23;
            menu_order_craft[0] = craft_record_of(craft);
            menu_order_craft_count = 1;
            // Cleared so that a region chosen in an earlier jump menu does not carry over into
            // this one.
            menu_jump_region = nullptr;
            return dispatch_open(menu_hsd_quadrant);
        }
        case 158:
            // The three target buttons exclude each other by region: mode 2 works away from a
            // planet surface, modes 0 and 1 on one. A button in the wrong kind of region just
            // undoes its hover preview.
            if (!surface) return radar_targets(c, 2, -4);
            return restore_radar_mode(c);
        case 159:
            if (surface) return radar_targets(c, 0, -4);
            return restore_radar_mode(c);
        case 160:
            if (surface) return radar_targets(c, 1, -2);
            return restore_radar_mode(c);
        case 161: return set_radar_mode(c, 3);
        case 162:
            set_nav_page(c, 0);
            dispatch_offset(2, -4);
            return dispatch_open(menu_nid_map);
        case 163:
            // A carrier gets both page and menu, and only in a running game that is not a network
            // client. Other craft get the page without these conditions, and no menu.
            if (carrier && (network_client || !in_game)) return;
            set_nav_page(c, 1);
            if (!carrier) return;
            dispatch_offset(2, -2);
            return dispatch_open(menu_nid_wts);
        case 164:
            if (!in_game || network_client) return;
            set_nav_page(c, 3);
            dispatch_offset(2, -4);
            return dispatch_open(menu_probe_select);
        case 165: return set_nav_page(c, 2);
        case 166: return set_vdd_page(c, 0);
        case 167: return set_vdd_page(c, 1);
        case 168:
            // Page 2 needs a target that still resolves to a dynamic. Without one the page from
            // before the preview returns, and the active display stays as it was.
            if (c && dynamic_resolve(c->craft_target)) return set_vdd_page(c, 2);
            if (c && preview_vdd_page >= 0) vdd_page(*c) = uint8_t(preview_vdd_page);
            preview_vdd_page = -1;
            return;
        case 169: return set_vdd_page(c, 3);
        case 170: {
            set_vdd_page(c, 4);
            if (!carrier) return;
            dispatch_offset(-1, -3);
            const AssetClass* asset = player_asset_class();
            // The crew class menu needs at least one class with someone carried; with none, or
            // without an asset, the officers menu opens instead.
            const bool crew_list =
                asset && std::any_of(std::begin(asset->crew), std::end(asset->crew),
                                     [](const crew_quota& q) { return q.carried > 0; });
            return dispatch_open(crew_list ? menu_crew_classes : menu_officers);
        }
        case 171:
            set_vdd_page(c, 5);
            if (!carrier) return;
            dispatch_offset(-1, -3);
            return dispatch_open(menu_support_craft_list);
        case 172:
            set_vdd_page(c, 6);
            dispatch_offset(-1, -3);
            return dispatch_open(menu_mission);
        case 173: return set_vdd_page(c, 7);
        case 174:
            if (view_mode == 32) {
                diag_mode = 2;
                diag_region = tacops_region;
                diag_subject = tacops_tracked;
                // The map's diagnostics need both a region and a tracked subject. When either is
                // missing the click ends here without a menu.
                if (diag_region && diag_subject) dispatch_open(menu_diag_select_class);
                return;
            }
            diag_region = dispatch_player_region();
            diag_subject = dynamics_player_craft();
            return dispatch_open(menu_diagnostics);
        default: return;  // 34, 40, 42, 43, 49, 104 and the ids without a record
    }
}

// Launches the weapon chosen on the tactical map from the player's craft and sends it to the
// picked detonation point. Whether or not a weapon appears, the selection is cleared at the end,
// so the next launch needs a new choice.
void tacops_launch_ots_weapon() {
    dynamic* craft = dynamics_player_craft();
    craft_record* c = craft_record_of(craft);
    if (!craft || !c) return;
    // Weapon 20 has its own readiness test. When it is not ready the state goes back to 0, but the
    // weapon stays selected.
    if (tacops_ots_weapon == 20 && !craft->random_weapon_ready(true)) {
        tacops_ots_state = 0;
        return;
    }
    region* home = region_from_handle(craft->region);
    // When the map shows a region with a planet location, that location's static object is handed
    // to the launch; otherwise null is passed.
    const region_location* place =
        tacops_region ? location_from_handle(tacops_region->planet_location) : nullptr;
    object_core* over = place ? static_cast<object_core*>(head_resolve(place->static_object)) : nullptr;
    const int item = store_slot_item(tacops_ots_weapon);
    object_core* shot = launch_object(home, 4, 0, over, craft, item_class_index(item), nullptr, 1.0f, -1);
    // Sound, message, orders and stock changes depend on a weapon having been created. A failed
    // launch skips them all.
    if (dynamic* weapon = shot ? shot->as_dynamic() : nullptr) {
        ots_missile = weapon;
        craft->build_store_list();
        sound_play("MISSILE_LAUNCH3.WAV", nullptr, nullptr, 0.0f, 1.0f, 0);
        dispatch_radio(8, "ZRV86WTO");
        weapon->landing_point = tacops_detonation_pos;
        weapon->order = 16;
        weapon->nav_region = tacops_region ? region_handle(tacops_region->index) : platform::handle32{};
        if (c->stores_empty(true, true)) sound_queue_voice("ZRV28.WAV", 60000);
        if (gamer) {
            // Weapons 0 to 19 are launcher slots, and the launcher is reloaded after the shot.
            // Weapon 20 has no launcher; one piece of item 438 is taken from the stock instead.
            if (tacops_ots_weapon >= 0 && tacops_ots_weapon < 20)
                gamer->reload_launcher(tacops_ots_weapon);
            else if (tacops_ots_weapon == 20)
                gamer->change_item_count(438, -1);
        }
    }
    tacops_ots_state = 0;
    tacops_ots_weapon = -1;
}

// The steps depend on their order: the mouse is read first, an open menu gets the pointer before
// the hotspots do, the click is handled next, and the hover feedback follows because it must know
// whether that click opened a menu.
void hotspot_frame() {
    cockpit_call_record("hotspot_frame");
    menu_zoom_back = 0;
    // 1. A prompt waiting for its answer holds the cockpit still.
    if (radio_modal_message()) return;
    // 2.
    const int x = scene_mouse_x(), y = scene_mouse_y();
    menu_anchor_x = x;
    menu_anchor_y = y;
    // Movement restarts the countdown, so a tooltip waits until the pointer has rested for
    // hotspot_tooltip_delay_ms. The elapsed frame time is then taken off, down to 0 at the lowest.
    if (x != hotspot_last_x || y != hotspot_last_y) hotspot_tooltip_timer = hotspot_tooltip_delay_ms;
    hotspot_last_x = x;
    hotspot_last_y = y;
    hotspot_tooltip_timer = std::max(0, hotspot_tooltip_timer - scene_frame_ms());
    hotspot_buttons = scene_mouse_buttons();
    popup_menu_pointer_served = true;
    // 3.-4.
    const hotspot* hovered = nullptr;
    if (!popup_menu_chain) {
        hovered = dispatch_find_hovered(x, y);
    } else if (!popup_menu_chain->mouse(menu_anchor_x, menu_anchor_y, hotspot_buttons, hotspot_buttons_previous)) {
        // A new press outside every open menu closes them and is no click.
        popup_menu_close_all();
        popup_menu_current = nullptr;
        // Updated on this early exit too. Otherwise the button, still held in the next frame with
        // no menu open, would pass the press test and click the hotspot beneath.
        hotspot_buttons_previous = hotspot_buttons;
        return;
    }
    // 5. The press edge of the left button.
    if ((hotspot_buttons & 1) && !popup_menu_chain && hotspot_buttons_previous != hotspot_buttons && hovered) {
        // A bay craft class left by an earlier menu must not reach the menus this click opens.
        menu_order_group = 0;
        if (const craft_record* c = dispatch_player_record()) {
            const int index = dispatch_record_index(c);
            // The slot counts from 0 within the craft's group, the reverse of what slot_lamp does:
            // a fighter in record 5 gets slot 4, a vehicle in record 35 gets slot 2. On foot the
            // old slot is kept.
            if (c->kind_carrier) menu_craft_slot = 0;
            else if (c->kind_fighter) menu_craft_slot = index - 1;
            else if (c->kind_support) menu_craft_slot = index - 17;
            else if (c->kind_vehicle) menu_craft_slot = index - 33;
        }
        // A hotspot in the left half opens its menu to the right and one in the right half to the
        // left, towards the middle of the screen. The gap of 5 is in table units and is scaled
        // with the edge. All this comes before hotspot_act, whose branches shift the anchor
        // further.
        if (hotspot_scale_x(hovered->x0) < dispatch_half_width()) {
            menu_side_right = 1;
            menu_anchor_x = hotspot_scale_x(hovered->x1 + 5);
        } else {
            menu_side_right = 0;
            menu_anchor_x = hotspot_scale_x(hovered->x0 - 5);
        }
        menu_anchor_y = hotspot_scale_y(hovered->y0 + hovered->height);
        mouse_click_consumed = 1;
        hotspot_act(*hovered);
    }
    // 6. Hover feedback, and what the tooltip draws later in the frame.
    hotspot_panel_timers_tick(scene_frame_ms());
    // Both hold only in the frame of the click that opened the menu: with a menu already open at
    // the start of the frame, hovered stays null and the last branch restores the previewed pages.
    if (hovered && popup_menu_chain) {
        hotspot_preview(*hovered);
    } else if (hovered) {
        hotspot_note.text[0] = 0;
        hotspot_status_panels(*hovered);
        if (hovered->id == 150) radio_panel_highlight = 1;
        // The two displays count as hovered at once. Other hotspots must wait for the countdown
        // and have a tooltip that is not empty.
        const bool display = hovered->kind == hotspot_nav_display || hovered->kind == hotspot_radar_display;
        if (display || (hotspot_tooltip_timer == 0 && hovered->tooltip && hovered->tooltip[0])) hotspot_hover = hovered;
    } else {
        hotspot_restore_pages(7);
    }
    // 7.
    hotspot_buttons_previous = hotspot_buttons;
}

// Puts the pointer and menu state back to its start, together with the pending order, jump and
// object menus. The tacops_ and diag_ variables that this code also writes are not set here.
void hotspot_dispatch_reset() {
    hotspot_hover = nullptr;
    hotspot_tooltip_timer = 0;
    hotspot_buttons = hotspot_buttons_previous = 0;
    hotspot_cockpit_kind = 0;
    menu_craft = nullptr;
    menu_craft_slot = 0;
    menu_region = nullptr;
    menu_store_slot = menu_probe_index = menu_order_group = menu_order_sections = 0;
    menu_show_systems = 0;
    menu_jump_region = nullptr;
    menu_side_right = 0;
    mouse_click_consumed = 0;
    preview_vdd_page = preview_nav_page = preview_radar_mode = -1;
    menu_order_code = 0;
    menu_order_craft.fill(nullptr);
    menu_order_craft_count = 0;
    pending_order_reset();
    jump_menus_reset();
    object_menu_reset();
    hotspot_last_x = hotspot_last_y = 0;
    hotspot_note = {};
    menu_zoom_back = 0;
    for (int& ms : hotspot_panel_show_ms) ms = 0;
}
