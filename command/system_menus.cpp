// The ship-system menus (see system_menus.h).
#include "command/system_menus.h"

#include <functional>
#include <string>

#include "command/hotspot_dispatch.h"
#include "command/hud_fields.h"
#include "command/menu_protocol.h"
#include "command/menu_stubs.h"
#include "command/target_menus.h"
#include "command/hover_feedback.h"
#include "command/object_lists.h"
#include "command/pending_order.h"
#include "command/radio.h"
#include "command/tacops.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

// Builds each ship-system menu when called without one and otherwise acts on the picked row,
// numbered by that menu's action table. The bulk priority path crosses several menus: the control
// menu sets priority_add_all_mode, the next menus choose a test, and sm_priority_bulk applies it
// and puts the mode back to 0. The other menus set fields or call methods of the player's craft,
// which is looked up anew on each call because it can be missing by the time of a pick.
int priority_add_all_mode = 0;
// Written when the cloak menu is built and read at the pick, so the pick agrees with the text the
// player saw.
uint8_t menu_cloak_locked = 0;

namespace {

// One table for each menu, so building a child does not overwrite the actions of the menu it was
// opened from.
menu_action_table priority_control_table, priority_all_table, priority_race_table, priority_caste_table,
    priority_class_table, mission_table, iod_table, pta_table, shield_table, cloak_table, reactor_table,
    engine_table;

constexpr int sm_race_rows = 14;
constexpr int sm_caste_rows = 20;

craft_record* sm_player_record() { return craft_record_of(dynamics_player_craft()); }

// Adds every object of the map's region that matches and is no priority
// target yet (a full list keeps the newest), or empties every priority
// entry that matches; then the bulk mode ends and the menus close.
popup_menu* sm_priority_bulk(const std::function<bool(const dynamic&)>& matches) {
    // Adding needs a map region; without one nothing is added, but the mode still ends and the
    // menus close.
    if (priority_add_all_mode == 1 && tacops_region) {
        // Objects already listed are skipped before the test, so repeating a bulk add makes no
        // duplicates.
        for (dynamic* o = dynamic_resolve(tacops_region->objects); o; o = dynamic_resolve(o->next))
            if (!priority_list_contains(o) && matches(*o)) target_list_push(list_priority_targets, o);
    } else if (priority_add_all_mode == 2) {
        for (int i = 0; i < priority_list_entries; ++i)
            if (dynamic* o = target_list_at(list_priority_targets, i); o && matches(*o)) priority_list_remove(o);
    }
    // Reset even when nothing matched, so another bulk change has to start from the control menu,
    // which sets the mode.
    priority_add_all_mode = 0;
    return menu_done();
}

// The title of the race, caste and class menus by the bulk mode.
std::string sm_all_title() {
    // Mode 2 gives the remove title; the other modes share the add title.
    return msgtree_lookup(priority_add_all_mode == 2 ? "MENU_REMOVE_ALL" : "MENU_ADD_ALL");
}

// Paired by index with sm_class_keys and with the menu's rows, so both arrays must keep the same
// order. The marines stand last, so leaving out their row does not renumber the others.
constexpr int sm_class_types[] = {24, 23, 22, 21, 20, 7};
constexpr const char* sm_class_keys[] = {"MENU_GEN_CARRIERS",   "MENU_GEN_CRUISERS", "MENU_GEN_FIGHTERS",
                                         "MENU_GEN_TRANSPORTS", "MENU_GEN_SHUTTLES", "MENU_GEN_MARINES"};

// The turret arrays leave 0: armed, and the crew says so.
void sm_turrets_armed(craft_record& c) {
    pta_enabled(c) = 1;
    c.engage();
    radio_message_post(8, msgtree_lookup("ZRV87PTO"), "ZRV87PTO.WAV", nullptr, 500, 15, 4);
}

}  // namespace

popup_menu* menu_priority_control(popup_menu* menu, int row) {
    enum { remove_one = 1, remove_all, add_one, add_all, clear, view };
    if (!menu) {
        // The three texts are joined into one menu and their rows are numbered straight through,
        // so together they must give the six actions in the order of the enum.
        std::string text = msgtree_lookup("MENU_PRIORITY_REMOVE3");
        text += msgtree_lookup(priority_list_has_room() ? "MENU_PRIORITY_ADD2" : "MENU_PRIORITY_ADD3");
        text += msgtree_lookup("MENU_PRIORITY_ADD_CLEAR");
        return menu_build_rows(menu_priority_control, priority_control_table, text);
    }
    switch (priority_control_table.action(row)) {
        case remove_one:
            // Removing and viewing open the same child menu; this mode, 1 or 3, is what tells them
            // apart.
            priority_menu_mode = 1;
            return menu_open_child(menu, menu_priority_items);
        case remove_all:
            priority_add_all_mode = 2;
            return menu_open_child(menu, menu_priority_all);
        case add_one:
            menu_order_code = 29;
            menu_region = hud_view_region();
            return menu_open_child(menu, menu_targets_in_region);
        case add_all:
            priority_add_all_mode = 1;
            return menu_open_child(menu, menu_priority_all);
        case clear:
            // Empties the handles in place; the number of entries stays the same.
            for (platform::handle32& e : target_list(list_priority_targets)) e = {};
            return menu_done();
        case view:
            priority_menu_mode = 3;
            return menu_open_child(menu, menu_priority_items);
        default: return menu;
    }
}

popup_menu* menu_priority_all(popup_menu* menu, int row) {
    enum { hostile = 1, neutral, friendly, by_race, by_caste, by_class };
    // False only for the multiplayer program while it is not in a game. The hostile, neutral and
    // friendly rows compare against the player's craft, so they are left out there.
    const bool graphics = !(multiplayer_program && !in_game);
    if (!menu) {
        std::string text;
        if (graphics) text = msgtree_lookup(priority_add_all_mode == 2 ? "MENU_REMOVE_ALL_HNF" : "MENU_ADD_ALL_HNF");
        else text = priority_add_all_mode == 2 ? "Remove All|-|Race@|Caste@|Class@" : "Add All|-|Race@|Caste@|Class@";
        return menu_build_rows(menu_priority_all, priority_all_table, text);
    }
    int action = priority_all_table.action(row);
    if (action == 0) return menu;
    // Row 1 becomes 4, by_race, and row 3 becomes 6, by_class.
    if (!graphics) action += 3;  // the server's rows start at the race menu
    // May be null; the three relation tests then match nothing, so a bulk change alters no entry.
    // The lambdas hold this pointer, which is fine because sm_priority_bulk runs them before it
    // returns.
    const dynamic* self = dynamics_player_craft();
    switch (action) {
        case hostile:
            return sm_priority_bulk([self](const dynamic& o) { return self && self->is_enemy(&o, false); });
        case neutral:
            return sm_priority_bulk(
                [self](const dynamic& o) { return self && !self->is_enemy(&o, false) && !self->is_friend(&o); });
        case friendly: return sm_priority_bulk([self](const dynamic& o) { return self && self->is_friend(&o); });
        case by_race: return menu_open_child(menu, menu_priority_race);
        case by_caste: return menu_open_child(menu, menu_priority_caste);
        case by_class: return menu_open_child(menu, menu_priority_class);
        default: return menu;
    }
}

popup_menu* menu_priority_race(popup_menu* menu, int row) {
    if (!menu) {
        std::string text = sm_all_title();
        for (int r = 0; r < sm_race_rows; ++r) text += "|" + popup_text_plain(race_name(r));
        return menu_build_rows(menu_priority_race, priority_race_table, text);
    }
    // Row 1 is race 0. An action of 0 gives -1, which keeps the menu open.
    const int race = priority_race_table.action(row) - 1;
    if (race < 0) return menu;
    return sm_priority_bulk([race](const dynamic& o) { return o.race == race; });
}

popup_menu* menu_priority_caste(popup_menu* menu, int row) {
    if (!menu) {
        std::string text = sm_all_title();
        for (int c = 0; c < sm_caste_rows; ++c) text += "|" + popup_text_plain(caste_name(c));
        return menu_build_rows(menu_priority_caste, priority_caste_table, text);
    }
    const int caste = priority_caste_table.action(row) - 1;
    if (caste < 0) return menu;
    return sm_priority_bulk([caste](const dynamic& o) { return o.caste == caste; });
}

popup_menu* menu_priority_class(popup_menu* menu, int row) {
    if (!menu) {
        std::string text = sm_all_title();
        // The marines' row only while the debug log is open.
        const int rows = program_log ? 6 : 5;
        for (int i = 0; i < rows; ++i) text += "|" + std::string(msgtree_lookup(sm_class_keys[i]));
        return menu_build_rows(menu_priority_class, priority_class_table, text);
    }
    const int index = priority_class_table.action(row) - 1;
    if (index < 0) return menu;
    const int type = sm_class_types[index];
    // The order of the two tests matters: class_type_of is asked only about full objects.
    return sm_priority_bulk([type](const dynamic& o) { return o.is_full() && class_type_of(o) == type; });
}

popup_menu* menu_mission(popup_menu* menu, int row) {
    if (!menu) return menu_build_rows(menu_mission, mission_table, msgtree_lookup("MENU_MISSION"));
    switch (mission_table.action(row)) {
        case 1:
            if (craft_record* c = sm_player_record()) {
                // The display is switched on along with choosing the page, as it may be off when
                // the menu is used.
                vdd_display_on(*c) = 1;
                vdd_page(*c) = 6;
            }
            return menu_done();
        case 2:
            // The mission key: scan code 46 with Ctrl and Alt.
            if (scene_host_hooks.key_inject) scene_host_hooks.key_inject(646);
            return menu_done();
        default: return menu;
    }
}

popup_menu* menu_iod_set(popup_menu* menu, int row) {
    craft_record* c = sm_player_record();
    if (!menu) {
        std::string text = msgtree_lookup("MENU_IOD_SET");
        if (c && c->kind_carrier) {
            // Both characters go at the very end of the text and so belong to its last row, the
            // toggle; the star is added while the toggle is on.
            text += '~';
            if (main_gun_toggle(*c)) text += '*';
        }
        return menu_build_rows(menu_iod_set, iod_table, text);
    }
    const int action = iod_table.action(row);
    if (action == 0) return menu;
    if (!c) return menu_done();
    if (action <= 11) {
        // Row 1 is level 0 and row 7 is level 6.
        gun_power_level(*c) = uint8_t(action - 1);
    } else if (action == 12 && c->kind_carrier) {
        // Switching the toggle off leaves the flight mode alone.
        main_gun_toggle(*c) = main_gun_toggle(*c) ? 0 : 1;
        if (main_gun_toggle(*c)) c->flight_mode = 0;  // out of VTOL or taxi
    } else if (action == 12 && c->kind_vehicle) {
        // Each mode is flipped by itself, so two that differ go on differing: 0 and 1 become 1 and
        // 0. They are globals, not fields of the craft record.
        vehicle_gun_mode_a = vehicle_gun_mode_a ? 0 : 1;
        vehicle_gun_mode_b = vehicle_gun_mode_b ? 0 : 1;
    }
    return menu_done();
}

popup_menu* menu_pta_set(popup_menu* menu, int row) {
    if (!menu) return menu_build_rows(menu_pta_set, pta_table, msgtree_lookup("MENU_PTA_SET"));
    const int action = pta_table.action(row);
    if (action == 0 || action > 11) return menu;
    craft_record* c = sm_player_record();
    if (!c) return menu_done();
    // Must be read before the new level is written. Arrays that are off count as level 0 whatever
    // level is stored, so with a stored 6 and the arrays off, picking level 4 still arms them.
    const int before = pta_enabled(*c) ? pta_power_level(*c) : 0;
    const int level = action - 1;
    pta_power_level(*c) = uint8_t(level);
    // A change between two levels above 0, such as 3 to 7, arms nothing and posts no message.
    if (level > 0 && before == 0) sm_turrets_armed(*c);
    if (level == 0) pta_enabled(*c) = 0;
    return menu_done();
}

popup_menu* menu_shield_set(popup_menu* menu, int row) {
    if (!menu) {
        const craft_record* c = sm_player_record();
        // Tested for a carrier only; other craft get the ordinary text whatever their power.
        const bool unpowered = c && c->kind_carrier && gamer && gamer->system_power(8) == 0;
        return menu_build_rows(menu_shield_set, shield_table,
                             msgtree_lookup(unpowered ? "MENU_NO_SHIELD_PWR" : "MENU_SHIELD_SET"));
    }
    const int action = shield_table.action(row);
    if (action == 0 || action > 5) return menu;
    // Row 3 gives (3 - 1) * 25, which is 50 percent.
    player_set_shields(0, (action - 1) * 25);
    return menu_done();
}

popup_menu* menu_cloak_set(popup_menu* menu, int row) {
    craft_record* c = sm_player_record();
    if (!menu) {
        // A jump under way holds the cloak as it is.
        menu_cloak_locked = c && c->transit ? 1 : 0;
        return menu_build_rows(menu_cloak_set, cloak_table,
                             msgtree_lookup(menu_cloak_locked ? "MENU_CLOAK_LOCKED" : "MENU_CLOAK_SET"));
    }
    const int action = cloak_table.action(row);
    if (action == 0) return menu;
    // Comes before the actions are told apart, so each row of the locked menu merely closes it.
    if (menu_cloak_locked || !c) return menu_done();
    if (action == 1) c->cloak_on();
    else if (action == 2) c->cloak_off();
    else return menu;
    return menu_done();
}

popup_menu* menu_reactor_set(popup_menu* menu, int row) {
    if (!menu) return menu_build_rows(menu_reactor_set, reactor_table, msgtree_lookup("MENU_REACTOR_SET"));
    const int action = reactor_table.action(row);
    craft_record* c = sm_player_record();
    // A row outside the two keeps the menu open, while a valid row without a craft closes it and
    // does nothing.
    if (action != 1 && action != 2) return menu;
    if (c && action == 1) c->reactor_start();
    if (c && action == 2) c->reactor_stop();
    return menu_done();
}

popup_menu* menu_engine_set(popup_menu* menu, int row) {
    if (!menu) return menu_build_rows(menu_engine_set, engine_table, msgtree_lookup("MENU_ENGINE_SET"));
    const int action = engine_table.action(row);
    craft_record* c = sm_player_record();
    if (action != 1 && action != 2) return menu;
    if (c && action == 1) c->engines_start();
    if (c && action == 2) c->engines_stop();
    return menu_done();
}
