// The carrier's command menus (see craft_menus.h).
#include "command/craft_menus.h"

#include <string>

#include "command/crew_menus.h"
#include "command/fighter_menus.h"
#include "command/hotspot_dispatch.h"
#include "command/jump_menus.h"
#include "command/menu_protocol.h"
#include "command/menu_stubs.h"
#include "command/target_menus.h"
#include "command/hover_feedback.h"
#include "command/drone_menus.h"
#include "command/object_lists.h"
#include "command/object_menu.h"
#include "command/pending_order.h"
#include "command/store_menus.h"
#include "command/tacops.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "player/player.h"
#include "world/world.h"

namespace {

// Builds the command menus of the carrier, its fighters, shuttles and ground vehicles, and turns
// the chosen rows into orders. A handler called without a menu builds its text and rows; called
// with one, it acts on the row or opens a child. The craft to be ordered travel to the child menus
// in menu_order_craft and its count, the kind of order in menu_order_code and the region to pick
// targets from in menu_region. These are shared, so a handler sets what its child needs before
// opening it.
menu_action_table command_craft_table, select_fighters_table, select_shuttles_table, sc_slot_table, oc_slot_table,
    vehicle_orders_table;
menu_action_table command_orders_table;  // rows used directly
// The craft rows the selection menus listed.
int select_fighter_rows = 0, select_shuttle_rows = 0;

// These three have to stay above the largest slot + 1 a craft row can carry, as all share one
// table.
constexpr int select_all = 98;
constexpr int select_none = 99;
constexpr int select_orders = 100;

std::string cm_text(const char* key) { return msgtree_lookup(key); }

// The one ordered craft: record `slot`.
craft_record* cm_order_only(int slot) {
    // The single-craft handlers call this both on building and on choosing, since a submenu may
    // have put other craft into the list. The count is 1 even when the record is null, so callers
    // test the returned pointer.
    craft_record* c = craft_record_at(slot);
    menu_order_craft[0] = c;
    menu_order_craft_count = 1;
    return c;
}

region* cm_region(const dynamic* craft) { return craft ? region_from_handle(craft->region) : nullptr; }
int cm_region_index(const dynamic& craft) {
    const region* r = cm_region(&craft);
    // A craft without a region gives -1, which the handlers pass on to the orders that take an
    // index.
    return r ? r->index : -1;
}

// A targeted order of one craft: the code, the craft's region to list (the
// last one listed without), the target menu; without a region the menu stays.
popup_menu* cm_targeted(popup_menu* menu, const dynamic* craft, int code, popup_menu_handler child) {
    menu_order_code = code;
    if (region* r = cm_region(craft)) menu_region = r;
    if (!menu_region) return menu;
    return menu_open_child(menu, child);
}

// The player's current target when it is not the craft itself.
dynamic* cm_player_target() {
    dynamic* player = dynamics_player_craft();
    craft_record* c = craft_record_of(player);
    if (!c) return nullptr;
    object_head* head = head_resolve(c->craft_target);
    dynamic* target = head ? static_cast<object_core*>(head)->as_dynamic() : nullptr;
    // The player's own craft as target counts as none, so Current Target is not offered for it.
    return target == player ? nullptr : target;
}

bool cm_in_player_region(const dynamic* craft) {
    const dynamic* player = dynamics_player_craft();
    return craft && player && craft->region == player->region;
}

// The selection of fighters or shuttles: the toggles, All, None, Orders.
struct cm_selection {
    // table and listed are references to file-level state because the struct lasts for one call
    // only: the number of craft rows stored at build is needed again when Orders is chosen.
    menu_action_table& table;
    int& listed;
    popup_menu_handler self;
    popup_menu_handler wing_orders;
    const char* title;
    const char* prefix;
    const char* (*asset_name)(int);
    int first_record;
    int count;
};

popup_menu* cm_select(const cm_selection& s, popup_menu* menu, int row) {
    if (!menu) {
        std::string text = s.title;
        s.table.actions.clear();
        s.listed = 0;
        for (int i = 0; i < s.count; ++i) {
            const craft_record* c = craft_record_at(s.first_record + i);
            text += std::string("|") + s.prefix + std::to_string(i + 1) + " (" + popup_text_plain(s.asset_name(i)) +
                    ") ~";
            if (c && c->slot_state == slot_in_space) text += '*';
            s.table.actions.push_back(i + 1);  // craft rows act as slot + 1
            ++s.listed;
        }
        text += "|-|All|None|Orders@";
        // With two craft the actions read 1, 2, 98, 99, 100; the separator before All takes no
        // entry.
        s.table.actions.insert(s.table.actions.end(), {select_all, select_none, select_orders});
        return menu_build(s.self, s.table, text);
    }
    switch (const int action = s.table.action(row)) {
        case 0: return menu;
        case select_all:
        // All and None change only the ticks; the order list is built when Orders is chosen.
        case select_none: menu->set_all_checks(action == select_all); return menu;
        case select_orders: {
            // Emptied first, because it may still hold the carrier that cm_order_only put there.
            menu_order_craft_count = 0;
            int listed = 0;
            // listed counts craft rows, not entries, so separators do not shift it, and the bound
            // s.listed keeps All, None and Orders out. For shuttles, the third craft row is record
            // 17 + 2 = 19.
            for (int i = 0; i < menu->count && listed < s.listed; ++i) {
                const popup_menu_item& r = menu->rows[size_t(i)];
                if (r.kind != popup_menu_item::kind_row) continue;
                if (r.check_mark) menu_order_craft[size_t(menu_order_craft_count++)] = craft_record_at(s.first_record + listed);
                ++listed;
            }
            // Orders with nothing ticked closes the menu, as there is no craft to order.
            if (menu_order_craft_count == 0) return menu_done();
            // The ticked craft may stand in different regions, so unlike cm_targeted this takes
            // the region in view.
            menu_region = hud_view_region();
            menu_show_systems = 0;
            return menu_open_child(menu, s.wing_orders);
        }
        default: menu->toggle_current(); return menu;
    }
}

}  // namespace

popup_menu* menu_command_craft(popup_menu* menu, int row) {
    enum { fleet = 1, shuttles, fighters, orders, current_target, systems };
    craft_record* carrier = cm_order_only(0);
    if (!menu) {
        std::vector<int>& a = command_craft_table.actions;
        a.clear();
        const AssetClass* asset = carrier ? craft_record::asset_class(*carrier) : nullptr;
        std::string text = "Command Craft|-";
        // Adds text and action together, so a row left out cannot shift the others' actions. For
        // Systems the text also brings a separator, which takes no action.
        const auto add = [&](const char* row_text, int action) {
            text += row_text;
            a.push_back(action);
        };
        if (fleet_cc_state != 0) add("|Fleet C&C@", fleet);
        if (asset && asset->sc_count() > 0) add("|Shuttles@", shuttles);
        if (asset && asset->fc_count() > 0) add("|Fighters@", fighters);
        add("|Command Craft Orders@", orders);
        if (cm_player_target()) add("|Current Target@", current_target);
        add("|-|Systems@", systems);
        return menu_build(menu_command_craft, command_craft_table, text);
    }
    switch (command_craft_table.action(row)) {
        case fleet: return menu_open_child(menu, menu_fleet_orders);
        case shuttles: menu_order_sections = 7; return menu_open_child(menu, menu_select_shuttles);
        case fighters: menu_order_sections = 7; return menu_open_child(menu, menu_select_fighters);
        case orders: return menu_open_child(menu, menu_command_craft_orders);
        case current_target:
            // Asked for again, since the target may have gone while the menu was open; then the
            // menu just closes.
            if (dynamic* target = cm_player_target()) {
                tacops_selected = target;
                return menu_open_child(menu, menu_object_context);
            }
            return menu_done();
        case systems: return menu_open_child(menu, menu_systems);
        default: return menu;
    }
}

popup_menu* menu_command_craft_orders(popup_menu* menu, int row) {
    craft_record* carrier = cm_order_only(0);
    if (!menu) {
        std::string text =
            "Command Craft Orders|-|Resume Waypoints|Fly To@|Jump At@|Escort@|Defend@|Attack@|Tow@|-|Search and "
            "Destroy|Patrol|Minelay|Minesweep|Halt";
        // Separators are not numbered, so Resume Waypoints is row 1, Halt 12 and this one 13. The
        // switch below uses these numbers directly, so a row moved in the text must move there
        // too.
        if (program_log) text += "|Hyperjump@";
        return menu_build(menu_command_craft_orders, command_orders_table, text);
    }
    if (row < 1 || row > 13 || !carrier) return menu;
    // Done for every order row before a target is picked, so backing out of a target menu leaves
    // the carrier on the list.
    target_list_push(list_recently_ordered, carrier);
    const int here = cm_region_index(*carrier);
    switch (row) {
        case 1: resume_waypoints(*carrier); return menu_done();
        case 2: return cm_targeted(menu, carrier, order_fly_to_code, menu_targets_in_region);
        case 3:
            menu_target_category = 2;
            // Cleared so that a preset left by another menu does not carry over.
            menu_order_preset = nullptr;
            return cm_targeted(menu, carrier, order_jump_at_code, menu_object_class_targets);
        case 4: return cm_targeted(menu, carrier, order_escort_code, menu_targets_in_region);
        case 5: return cm_targeted(menu, carrier, order_defend_code, menu_targets_in_region);
        case 6: return cm_targeted(menu, carrier, order_attack_code, menu_targets_in_region);
        case 7: return cm_targeted(menu, carrier, order_tow_code, menu_tac_targets);
        case 8: order_sad(*carrier, here, -1); return menu_done();
        case 9: order_patrol(*carrier, here); return menu_done();
        case 10: order_lay(*carrier, here, 10); return menu_done();
        case 11: order_sweep(*carrier, here, 10); return menu_done();
        case 12: order_stop(*carrier); return menu_done();
        // Only row 13 gets here, as the range test above has turned the rest away.
        default:
            menu_order_code = order_goto_region_code;
            menu_jump_region = nullptr;
            return menu_open_child(menu, menu_hsd_quadrant);
    }
}

popup_menu* menu_select_fighters(popup_menu* menu, int row) {
    // Without an asset class no craft are listed, and only All, None and Orders remain. Slot n is
    // record 1 + n, so FC-1 is record 1.
    const AssetClass* asset = player_asset_class();
    return cm_select({select_fighters_table, select_fighter_rows, menu_select_fighters, menu_fighter_orders,
                      "Select Fighters|-", "FC-", fc_asset_name, 1, asset ? asset->fc_count() : 0},
                     menu, row);
}

popup_menu* menu_select_shuttles(popup_menu* menu, int row) {
    const AssetClass* asset = player_asset_class();
    return cm_select({select_shuttles_table, select_shuttle_rows, menu_select_shuttles, menu_shuttle_orders,
                      "Select Shuttles|-", "SC-", sc_asset_name, 17, asset ? asset->sc_count() : 0},
                     menu, row);
}

popup_menu* menu_sc_slot(popup_menu* menu, int row) {
    enum { zoom_back = 1, priority, launch, orders = 5, target, crew };
    const int s = menu_craft_slot;
    craft_record* shuttle = cm_order_only(17 + s);
    if (!menu) {
        std::vector<int>& a = sc_slot_table.actions;
        a.clear();
        std::string text = "SC-" + std::to_string(s + 1) + " (" + popup_text_plain(sc_asset_name(s)) + ")|-";
        // Nothing else here adds zoom_back or priority, so their enum values have to agree with
        // the actions this call appends.
        menu_append_zoom_rows(text, a, shuttle);
        // A missing record is given the state slot_stolen_away, which leaves out Launch, Orders
        // and Target alike.
        const uint8_t state = shuttle ? shuttle->slot_state : slot_stolen_away;
        if (state == slot_aboard && sc_available(s)) {
            text += "|" + cm_text("MENU_GEN_LAUNCH");
            a.push_back(launch);
        }
        if (state == slot_in_space) {
            text += "|" + cm_text("MENU_GEN_ORDERS") + "@";
            a.push_back(orders);
            // A shuttle in another region can still be ordered, but not targeted.
            if (cm_in_player_region(shuttle)) {
                text += "|" + cm_text("MENU_GEN_TARGET");
                a.push_back(target);
            }
        }
        text += "|" + cm_text("MENU_GEN_CREW") + "@";
        a.push_back(crew);
        return menu_build(menu_sc_slot, sc_slot_table, text);
    }
    switch (sc_slot_table.action(row)) {
        case zoom_back: tacops_pop_view(); return menu_done();
        case priority: return menu_priority_choice(menu, shuttle);
        case launch: launch_support_craft(s); return menu_done();
        case orders:
            menu_order_sections = 7;
            menu_show_systems = 0;
            return menu_open_child(menu, menu_shuttle_orders);
        case target: menu_target_on_video_link(shuttle); return menu_done();
        case crew: return menu_open_child(menu, menu_shuttle_crew);
        default: return menu;
    }
}

popup_menu* menu_oc_slot(popup_menu* menu, int row) {
    enum { zoom_back = 1, priority, orders = 4, target, crew };
    // Set on every call, because other menus read it: in cg_menu_vehicle, 3 makes menu_craft_slot
    // mean a ground vehicle instead of a shuttle.
    hotspot_cockpit_kind = 3;
    const int v = menu_craft_slot;
    craft_record* vehicle = cm_order_only(33 + v);
    if (!menu) {
        std::vector<int>& a = oc_slot_table.actions;
        a.clear();
        std::string text = "OC-" + std::to_string(v + 1) + " (" + popup_text_plain(oc_asset_name(v)) + ")|-";
        menu_append_zoom_rows(text, a, vehicle);
        // Unlike the shuttle's menu there is no Launch row; a carried ground vehicle is let out
        // through menu_atv_options.
        if (vehicle && vehicle->slot_state == slot_in_space) {
            text += "|" + cm_text("MENU_GEN_ORDERS") + "@";
            a.push_back(orders);
            if (cm_in_player_region(vehicle)) {
                text += "|" + cm_text("MENU_GEN_TARGET");
                a.push_back(target);
            }
        }
        text += "|" + cm_text("MENU_GEN_CREW") + "@";
        a.push_back(crew);
        return menu_build(menu_oc_slot, oc_slot_table, text);
    }
    switch (oc_slot_table.action(row)) {
        case zoom_back: tacops_pop_view(); return menu_done();
        case priority: return menu_priority_choice(menu, vehicle);
        // With this at 0, menu_vehicle_orders leaves out its Systems row.
        case orders: menu_show_systems = 0; return menu_open_child(menu, menu_vehicle_orders);
        case target: menu_target_on_video_link(vehicle); return menu_done();
        case crew: return menu_open_child(menu, menu_vehicle_crew);
        default: return menu;
    }
}

popup_menu* menu_vehicle_orders(popup_menu* menu, int row) {
    // The values have to follow the order of the rows table below: its ten entries get the actions
    // 1 to 10, and systems is the eleventh row.
    enum { resume = 1, drive_to, escort, defend, attack, sad, sead, cargo_sweep, halt, rtb, systems };
    const int v = menu_craft_slot;
    craft_record* vehicle = cm_order_only(33 + v);
    if (!menu) {
        std::vector<int>& a = vehicle_orders_table.actions;
        a.clear();
        std::string text = "OC-" + std::to_string(v + 1) + " (" + popup_text_plain(oc_asset_name(v)) + ") " +
                           cm_text("MENU_GEN_ORDERS");
        // before can hold a separator as well as the row mark: "|-|" draws a line ahead of the row
        // without changing its number.
        static constexpr struct {
            const char* before;
            const char* key;
            const char* after;
        } rows[] = {{"|", "MENU_GEN_RESUME_WAY", ""}, {"|", "MENU_GEN_DRIVE_TO", "@"}, {"|", "MENU_GEN_ESCORT", "@"},
                    {"|", "MENU_GEN_DEFEND", "@"},    {"|", "MENU_GEN_ATTACK", "@"},   {"|-|", "MENU_GEN_SAD", ""},
                    {"|", "MENU_GEN_SEAD", ""},       {"|", "MENU_GEN_CARGOSWEEP", ""}, {"|-|", "MENU_GEN_HALT", ""},
                    {"|", "MENU_GEN_RTB", ""}};
        for (const auto& r : rows) {
            text += r.before + cm_text(r.key) + r.after;
            a.push_back(int(a.size()) + 1);
        }
        if (menu_show_systems) text += "|-|Systems@";
        return menu_build(menu_vehicle_orders, vehicle_orders_table, text);
    }
    // The Systems row adds no action to the table, so it is recognised by its number: ten order
    // rows, then row 11.
    const int action = row == systems ? systems : vehicle_orders_table.action(row);
    // A choice for a missing vehicle leaves the menu open; the orders below all dereference the
    // pointer.
    if (action == 0 || !vehicle) return menu;
    const int here = cm_region_index(*vehicle);
    switch (action) {
        case resume: resume_waypoints(*vehicle); return menu_done();
        case drive_to: return cm_targeted(menu, vehicle, order_fly_to_code, menu_targets_in_region);
        case escort: return cm_targeted(menu, vehicle, order_escort_code, menu_targets_in_region);
        case defend: return cm_targeted(menu, vehicle, order_defend_code, menu_targets_in_region);
        case attack: return cm_targeted(menu, vehicle, order_attack_code, menu_targets_in_region);
        case sad: order_sad(*vehicle, here, -1); return menu_done();
        case sead: order_sead(*vehicle, here, -1); return menu_done();
        case cargo_sweep: order_sweep(*vehicle, here, 4); return menu_done();
        case halt: order_stop(*vehicle); return menu_done();
        case rtb: return_to_base(*vehicle); return menu_done();
        case systems: return menu_open_child(menu, menu_systems);
        default: return menu;
    }
}
