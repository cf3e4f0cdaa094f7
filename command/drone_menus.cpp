// The drone menus and the shuttle orders (see drone_menus.h).
#include "command/drone_menus.h"

#include <cstring>
#include <string>
#include <vector>

#include "command/cargo_menus.h"
#include "command/hotspot_dispatch.h"
#include "command/hud_fields.h"
#include "command/jump_menus.h"
#include "command/menu_protocol.h"
#include "command/menu_stubs.h"
#include "command/target_menus.h"
#include "command/hover_feedback.h"
#include "command/pending_order.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

// Builds the drone and shuttle order menus and carries out the row chosen. Apart from the plain
// cargo sheet, a handler called without a menu writes its rows as text and stores one action code
// per selectable row; called with the menu, it looks the row up there, so rows may be left out
// without changing what the others do. A drone picked for the cargo sheet is passed on in
// menu_drone_index. Shuttle orders act at once on the craft in menu_order_craft, or leave order
// code, region and category in shared globals and open a target menu.
int menu_drone_index = 0;

namespace {

menu_action_table drone_options_table, drone_target_table, drone_extract_table, drone_cargo_list_table,
    drone_cargo_table, shuttle_orders_table;

// The sixteen shuttles are craft records 17 to 32, so menu slot 0, shown as SC-1, is record 17.
constexpr int dm_first_shuttle = 17;
constexpr int dm_slots = 16;
// Lies outside 0 to 15, so dm_valid turns it down and "no drone" needs no test of its own.
constexpr int dm_no_drone = 99;

std::string dm_text(const char* key) { return msgtree_lookup(key); }
bool dm_valid(int n) { return n >= 0 && n < dm_slots; }

craft_record* dm_shuttle() {
    // Null when menu_craft_slot is out of range, so callers test the result before using it.
    return dm_valid(menu_craft_slot) ? craft_record_at(dm_first_shuttle + menu_craft_slot) : nullptr;
}
int dm_carried_drone() { return gamer && dm_valid(menu_craft_slot) ? gamer->sc[menu_craft_slot].drone : dm_no_drone; }

region* dm_region(const dynamic* d) { return d ? region_from_handle(d->region) : nullptr; }
// The player's craft's region when it is a planet surface, else null.
region* dm_surface() {
    region* r = dm_region(dynamics_player_craft());
    return region_is_surface(r) ? r : nullptr;
}
bool dm_player_afloat() {
    const dynamic* p = dynamics_player_craft();
    return p && p->is_afloat();
}
// Drone i's object while it is out, else null.
dynamic* dm_deployed(int i) {
    // The handles of the drones that are out are kept in craft record 0, not with the shuttles.
    // One that no longer resolves counts as not out.
    const craft_record* carrier = craft_record_at(0);
    return carrier && dm_valid(i) ? dynamic_resolve(carrier->drones[i]) : nullptr;
}
bool dm_deployed_in(int i, const region* r) {
    const dynamic* d = dm_deployed(i);
    // A null region matches nothing, not even a drone that has no region itself.
    return d && r && dm_region(d) == r;
}
bool dm_any_deployed_in(const region* r) {
    for (int i = 0; i < dm_slots; ++i)
        if (dm_deployed_in(i, r)) return true;
    return false;
}

// "|DRN-n" rows for each deployed drone in the player's surface region.
popup_menu* dm_drone_list(popup_menu_handler self, menu_action_table& table, const char* key) {
    // The action is the drone's number, not its place in the list: with drones 3 and 7 out, the
    // two rows carry 3 and 7. Numbers start at 1, which leaves 0 for a row without an action. Away
    // from a surface the list has just its title.
    std::vector<int>& a = table.actions;
    a.clear();
    std::string text = dm_text(key) + "|-";
    const region* r = dm_surface();
    for (int i = 0; r && i < dm_slots; ++i) {
        if (!dm_deployed_in(i, r)) continue;
        text += "|DRN-" + std::to_string(i + 1);
        a.push_back(i + 1);
    }
    return menu_build(self, table, text);
}

template <class F>
void dm_each_ordered(F&& order) {
    // Bounded by the capacity as well as the count, so a count too large cannot read past the
    // array.
    for (int i = 0; i < menu_order_craft_count && i < menu_order_craft_capacity; ++i) {
        dynamic* craft = menu_order_craft[size_t(i)];
        // Craft that cannot take orders are passed over, and the rest of the group still gets the
        // order.
        if (menu_craft_can_take_orders(craft))
            if (dynamic* record = craft_record_of(craft)) order(*record);
    }
}

popup_menu* dm_targeted(popup_menu* menu, int code, popup_menu_handler child) {
    // The target menu opened here works from these globals, so they are set first. A shuttle
    // without a region leaves the earlier menu_region in place; if there is none at all, the
    // orders menu stays open.
    menu_order_code = code;
    if (region* r = dm_region(dm_shuttle())) menu_region = r;
    if (!menu_region) return menu;
    return menu_open_child(menu, child);
}

}  // namespace

popup_menu* menu_drone_options(popup_menu* menu, int row) {
    // Codes kept in the table beside the rows. They are not row positions, since the rows vary
    // with the situation.
    enum { deploy = 1, show_cargo, target, extract, unload };
    craft_record* shuttle = dm_shuttle();
    // Read on both calls, when building and when a row is chosen, so a choice meets the present
    // state and not the one the menu was built from.
    const int carried = dm_carried_drone();
    const bool carries = dm_valid(carried);
    if (!menu) {
        std::vector<int>& a = drone_options_table.actions;
        a.clear();
        std::string text = dm_text("MENU_DRONE_OPTIONS") + "|-";
        // Off a planet surface the menu has just its title.
        if (const region* r = dm_surface()) {
            const bool afloat = dm_player_afloat();
            const bool out_here = dm_any_deployed_in(r);
            text += "|" + dm_text("MENU_SHOW_CARGO") + "@";
            a.push_back(show_cargo);
            // Deploying needs a drone aboard and a craft that is not afloat. The label counts from
            // 1, so drone index 3 shows as 4.
            if (!afloat && carries) {
                text += "|" + dm_text("MENU_GEN_DEPLOY") + " " + dm_text("MENU_GEN_DRONE") + "-" +
                        std::to_string(carried + 1);
                a.push_back(deploy);
            }
            if (out_here) {
                text += "|" + dm_text("MENU_GEN_TARGET") + "@";
                a.push_back(target);
            }
            // A drone can be taken up only while none is aboard, so this row and the deploy row
            // never appear together.
            if (out_here && !afloat && !carries) {
                text += "|" + dm_text("MENU_GEN_EXTRACT") + "@";
                a.push_back(extract);
            }
            if (carries && shuttle && support_craft_has_drone_cargo(*shuttle)) {
                text += "|Unload Drone Cargo";
                a.push_back(unload);
            }
        }
        return menu_build(menu_drone_options, drone_options_table, text);
    }
    switch (drone_options_table.action(row)) {
        case deploy:
            if (dynamic* player = dynamics_player_craft()) deploy_drone(*player);
            return menu_done();
        case show_cargo: return menu_open_child(menu, menu_drone_cargo_list);
        case target: return menu_open_child(menu, menu_drone_target);
        case extract: return menu_open_child(menu, menu_drone_extract);
        case unload:
            if (shuttle) support_craft_load_drone_cargo(*shuttle);
            return menu_done();
        default: return menu;
    }
}

popup_menu* menu_drone_target(popup_menu* menu, int row) {
    if (!menu) return dm_drone_list(menu_drone_target, drone_target_table, "MENU_TARGET_DRONE");
    // Every listed drone may be watched, whichever slot it has.
    const int action = drone_target_table.action(row);
    // Looked up before the action is checked: action 0 asks for drone -1, which dm_deployed
    // answers with null.
    dynamic* drone = dm_deployed(action - 1);
    craft_record* c = craft_record_of(dynamics_player_craft());
    if (action < 1 || !drone || !c) return menu;
    // The drone becomes the player's craft's target, and the lines below set that craft's displays
    // to go with it.
    c->craft_target = head_handle(drone);
    nav_page(*c) = 0;
    nav_display_on(*c) = 1;
    radar_display_on(*c) = 0;
    vdd_page(*c) = 1;
    active_display(*c) = 2;
    vdd_display_on(*c) = 1;
    return menu_done();
}

popup_menu* menu_drone_extract(popup_menu* menu, int row) {
    if (!menu) return dm_drone_list(menu_drone_extract, drone_extract_table, "MENU_GEN_EXTRACT");
    const int action = drone_extract_table.action(row);
    if (action < 1 || action > dm_slots) return menu;
    // Back from the drone's number to its index. Without a valid shuttle nothing is retrieved and
    // the menu still closes.
    if (craft_record* shuttle = dm_shuttle()) retrieve_drone(*shuttle, action - 1);
    return menu_done();
}

popup_menu* menu_drone_cargo_list(popup_menu* menu, int row) {
    if (!menu) {
        std::vector<int>& a = drone_cargo_list_table.actions;
        a.clear();
        std::string text = dm_text("MENU_SHOW_CARGO") + "|-";
        const dynamic* player = dynamics_player_craft();
        // The slot of the shuttle the player flies: owner slot 20 gives 3. Another kind of craft
        // falls outside 0 to 15, as slot 0 gives -17, and then no carried drone is listed.
        const int flown = player ? player->owner_slot - dm_first_shuttle : -1;
        const int flown_drone = gamer && dm_valid(flown) ? gamer->sc[flown].drone : dm_no_drone;
        const region* r = dm_surface();
        for (int i = 0; r && i < dm_slots; ++i) {
            // A drone that is out is listed when it is in the player's region; one that is not
            // out, when it is aboard the shuttle the player flies.
            const bool listed = dm_deployed(i) ? dm_deployed_in(i, r) : flown_drone == i;
            if (!listed) continue;
            text += "|DRN-" + std::to_string(i + 1) + "@";
            a.push_back(i + 1);
        }
        return menu_build(menu_drone_cargo_list, drone_cargo_list_table, text);
    }
    const int action = drone_cargo_list_table.action(row);
    if (action < 1 || action > dm_slots) return menu;
    // Set before the child opens, which reads it while building its rows.
    menu_drone_index = action - 1;
    return menu_open_child(menu, menu_drone_cargo);
}

popup_menu* menu_drone_cargo(popup_menu* menu, int) {
    // The sheet is for reading: a call with the menu open closes it, whatever the row.
    if (menu) return menu_done();
    popup_menu* m = popup_menu_new(popup_menu_upper);
    m->result_slot = &drone_cargo_table.result;
    int value = 0;
    const std::string name = "DRN-" + std::to_string(menu_drone_index + 1) + " " + dm_text("MENU_GEN_CARGO");
    m->add_item(popup_menu_item::kind_row, name.c_str(), ++value, false);
    m->add_item(popup_menu_item::kind_separator, nullptr, 0, false);
    if (gamer && dm_valid(menu_drone_index)) {
        const drone_record& d = gamer->drones[menu_drone_index];
        for (int k = 0; k < 10; ++k) {
            // Empty entries are skipped, so a drone without cargo shows the title alone.
            if (d.counts[k] <= 0) continue;
            const std::string row = cargo_item_name(d.items[k]) + "\t" + std::to_string(d.counts[k]);
            m->add_item(popup_menu_item::kind_row, row.c_str(), ++value, false);
        }
    }
    m->layout(menu_anchor_x, menu_anchor_y, scene_screen_height() - 1);
    m->handler = menu_drone_cargo;
    return m;
}

popup_menu* menu_shuttle_orders(popup_menu* menu, int row) {
    enum {
        // The codes jump from 5 to 7. They are stored with the rows, so the gap does no harm, and
        // a new order needs a code not yet used.
        launch = 1, resume, fly_to, jump_at, cargo_sweep, collect = 7, tow, deliver, escort, halt, rtb, hyperjump,
        systems
    };
    // A count of zero also gives the wing form of the menu.
    const bool wing = menu_order_craft_count != 1;
    if (!menu) {
        std::vector<int>& a = shuttle_orders_table.actions;
        a.clear();
        const std::string orders = dm_text("MENU_GEN_ORDERS");
        std::string text;
        // Adds the text and its action together, so the table stays in step with the rows. Rows
        // written by hand below must push their action themselves.
        const auto key_row = [&](const char* before, const char* key, const char* after, int action) {
            text += before + dm_text(key) + after;
            a.push_back(action);
        };
        if (wing) {
            text = "Shuttle Wing " + orders + "|-";
            key_row("|", "MENU_GEN_LAUNCH", "|-", launch);
        } else {
            text = "SC-" + std::to_string(menu_craft_slot + 1) + " (" + popup_text_plain(sc_asset_name(menu_craft_slot)) +
                   ") " + orders + "|-";
        }
        // A set of bits: 1 gives fly to and jump at; 2 gives fly to, deliver and escort, with
        // collect and tow for a single shuttle; 4 gives the orders that need no target. With 2
        // alone, a single shuttle gets fly to, collect, tow, deliver and escort.
        const int sections = menu_order_sections;
        if (sections & 4) key_row("|", "MENU_GEN_RESUME_WAY", "", resume);
        if (sections & 3) key_row("|", "MENU_GEN_FLYTO", "@", fly_to);
        if (sections & 1) key_row("|", "MENU_GEN_JUMP_AT", "@", jump_at);
        if (sections & 4) key_row("|", "MENU_GEN_CARGOSWEEP", "", cargo_sweep);
        if (!wing && (sections & 2)) {
            key_row("|", "MENU_GEN_COLLECT", "@", collect);
            key_row("|", "MENU_GEN_TOW", "@", tow);
        }
        if (sections & 2) {
            key_row("|", "MENU_GEN_DELIVER_TO", "@", deliver);
            text += "|Escort@";
            a.push_back(escort);
        }
        if (sections & 4) {
            key_row("|-|", "MENU_GEN_HALT", "", halt);
            key_row("|", "MENU_GEN_RTB", "", rtb);
            // For a single shuttle, and only while program_log is set.
            if (program_log && !wing) {
                text += "|Hyperjump@";
                a.push_back(hyperjump);
            }
        }
        if (menu_show_systems) {
            text += "|-|Systems@";
            a.push_back(systems);
        }
        return menu_build(menu_shuttle_orders, shuttle_orders_table, text);
    }
    const int action = shuttle_orders_table.action(row);
    switch (action) {
        // A row without an action keeps the menu open.
        case 0: return menu;
        case launch:
            for (int i = 0; i < menu_order_craft_count && i < menu_order_craft_capacity; ++i) {
                const craft_record* c = craft_record_of(menu_order_craft[size_t(i)]);
                // Goes over the craft itself instead of through dm_each_ordered, so the test for
                // taking orders does not apply here. Craft in state 1 and those outside records 17
                // to 32 are skipped; record 20 launches as shuttle 3.
                if (c && c->slot_state != 1 && c->owner_slot >= 17 && c->owner_slot <= 32)
                    launch_support_craft(c->owner_slot - dm_first_shuttle);
            }
            return menu_done();
        case resume: dm_each_ordered([](dynamic& c) { resume_waypoints(c); }); return menu_done();
        case fly_to: return dm_targeted(menu, order_fly_to_code, menu_targets_in_region);
        case jump_at:
            // Category and preset are set before the target menu opens; clearing the preset keeps
            // one from an earlier order out of this one.
            menu_target_category = 2;
            menu_order_preset = nullptr;
            return dm_targeted(menu, order_jump_at_code, menu_object_class_targets);
        case cargo_sweep:
            dm_each_ordered([](dynamic& c) {
                // Each craft sweeps the region it is in itself, not menu_region; -1 stands for no
                // region.
                const region* r = dm_region(&c);
                order_sweep(c, r ? r->index : -1, 4);
            });
            return menu_done();
        case collect:
            menu_target_category = 12;
            menu_order_preset = nullptr;
            return dm_targeted(menu, order_collect_code, menu_object_class_targets);
        case tow: return dm_targeted(menu, order_tow_code, menu_tac_targets);
        case deliver: return dm_targeted(menu, order_deliver_code, menu_tac_targets);
        case escort: return dm_targeted(menu, order_escort_code, menu_targets_in_region);
        case halt: dm_each_ordered([](dynamic& c) { order_stop(c); }); return menu_done();
        case rtb: dm_each_ordered([](dynamic& c) { return_to_base(c); }); return menu_done();
        case hyperjump:
            menu_order_code = order_goto_region_code;
            // Cleared so that a region picked in an earlier chain is not carried into this order;
            // the quadrant menu starts the choice afresh.
            menu_jump_region = nullptr;
            return menu_open_child(menu, menu_hsd_quadrant);
        case systems: return menu_open_child(menu, menu_systems);
        default: return menu_done();
    }
}
