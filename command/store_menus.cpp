// The fleet and weapon-store menus (see store_menus.h).
#include "command/store_menus.h"

#include <cstring>
#include <string>

#include "command/hotspot_dispatch.h"
#include "command/menu_protocol.h"
#include "command/menu_stubs.h"
#include "command/target_menus.h"
#include "command/hover_feedback.h"
#include "command/object_lists.h"
#include "command/object_menu.h"
#include "command/pending_order.h"
#include "command/tacops.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "world/world.h"

namespace {

// Builds and answers four popup menus. A handler called without a menu makes the text and fills
// its action table; called with one, it turns the picked row back into an action number through
// that table. Picks that lead further write the shared order globals first and then open the child
// menu, while the mine and weapon picks also change the target slots of the player's craft. Slot 0
// of those names the current weapon, and slots 1 to 8 are the fire-control targets.
menu_action_table fleet_orders_table, recently_ordered_table, mine_launch_table, weapon_select_table;

constexpr int st_recent_entries = 10;
constexpr int st_fatal_first = 1, st_fatal_last = 8;
constexpr int st_no_item = 9999;

craft_record* st_player_record() { return craft_record_of(dynamics_player_craft()); }

// The region the fleet menus list: the map's, else the player's craft's.
region* st_list_region() {
    if (tacops_region) return tacops_region;
    const dynamic* player = dynamics_player_craft();
    // Null when the map shows no region and the player has no craft; the fleet menus then store
    // that null in menu_region.
    return player ? region_from_handle(player->region) : nullptr;
}

// Item 9999 skips the lookup, and a missing row or an empty name also gives UNKNOWN. The copy is
// bounded by the size of the name field, so a name that fills it needs no terminator.
std::string st_item_name(int item) {
    if (item != st_no_item)
        if (const item_entry* row = item_row(item); row && row->name[0])
            return std::string(row->name, strnlen(row->name, sizeof row->name));
    return "UNKNOWN";
}

}  // namespace

// Gaps in the list are allowed: an empty first entry does not hide a later one.
bool recently_ordered_any() {
    for (int i = 0; i < st_recent_entries; ++i)
        if (target_list_at(list_recently_ordered, i)) return true;
    return false;
}

bool store_has_fatal_target(int store_slot) {
    craft_record* c = st_player_record();
    if (!c) return false;
    // The loop also stops at the end of the span, so a craft with fewer than nine slots is
    // handled.
    const std::span<target_slot> slots = c->targets();
    for (int i = st_fatal_first; i <= st_fatal_last && i < int(slots.size()); ++i)
        if (slots[size_t(i)].store_slot == store_slot) return true;
    return false;
}

popup_menu* menu_fleet_orders(popup_menu* menu, int row) {
    enum { objects_in_region = 1, recently_ordered = 2, refused = 3 };
    // Runs ahead of the split between building and picking, because both branches read the refusal
    // count.
    fleet_cc_check();
    if (!menu) {
        std::vector<int>& a = fleet_orders_table.actions;
        a.clear();
        std::string text;
        if (fleet_cc_refusal_count > 0) {
            // The first reason is the title; the others and OK are rows.
            for (int i = 0; i < fleet_cc_refusal_count && i < fleet_cc_refusal_limit; ++i) {
                text += popup_text_plain(fleet_cc_refusals[i] ? fleet_cc_refusals[i] : "");
                text += '|';
            }
            text += "OK";
        } else {
            text = msgtree_lookup("MENU_FLEET_ORDERS");
            text += msgtree_lookup("MENU_OBJECTS_IN_REGION");
            if (recently_ordered_any()) text += msgtree_lookup("MENU_RECENTLY_ORDERED");
        }
        // Without refusals row r gets action r. With them each row gets 3, so if the refusals are
        // gone by the time of the pick, the switch falls to its default and the menu stays open.
        for (int r = 1, n = menu_text_rows(text); r <= n; ++r)
            a.push_back(fleet_cc_refusal_count > 0 ? refused : r);
        return menu_build(menu_fleet_orders, fleet_orders_table, text);
    }
    const int action = fleet_orders_table.action(row);
    // The refusals are looked at again: refused now, a pick only closes.
    if (fleet_cc_refusal_count > 0) return action == 0 || row > 2 ? menu : menu_done();
    switch (action) {
        case objects_in_region:
            // These globals outlive a menu, so all four are set before the child opens; otherwise
            // a value from an earlier order would carry over.
            menu_order_code = 25;
            menu_target_category = 4;
            menu_region = st_list_region();
            menu_order_preset = nullptr;
            return menu_open_child(menu, menu_object_class_targets);
        case recently_ordered:
            menu_region = st_list_region();
            return menu_open_child(menu, menu_recently_ordered);
        default: return menu;
    }
}

popup_menu* menu_recently_ordered(popup_menu* menu, int row) {
    if (!menu) {
        std::vector<int>& a = recently_ordered_table.actions;
        a.clear();
        std::string text = std::string(msgtree_lookup("MENU_RECENTLY_ORDERED2")) + "|-";
        for (int i = 0; i < st_recent_entries; ++i)
            if (dynamic* o = target_list_at(list_recently_ordered, i)) {
                text += '|';
                text += popup_text_plain(full_name(o));
                // The action is the list index plus one, which keeps 0 free for no action. Empty
                // entries get no row, so with entries 0 and 3 filled the actions are 1 and 4.
                a.push_back(i + 1);
            }
        popup_menu* m = menu_build(menu_recently_ordered, recently_ordered_table, text);
        m->collapsed_column = 3;
        return m;
    }
    const int action = recently_ordered_table.action(row);
    if (action == 0) return menu;
    dynamic* picked = target_list_at(list_recently_ordered, action - 1);
    // The entry is looked up again at the pick and may have emptied since the menu was built; then
    // nothing is selected.
    if (!picked) return menu_done();
    menu_zoom_back = 1;
    menu_order_group = 0;
    tacops_selected = picked;
    return menu_open_child(menu, menu_object_context);
}

popup_menu* menu_mine_launch(popup_menu* menu, int row) {
    if (!menu) {
        const std::string text = msgtree_lookup("MENU_MINE_LAUNCH");
        return menu_build_rows(menu_mine_launch, mine_launch_table, text);
    }
    const int action = mine_launch_table.action(row);
    if (action == 0) return menu;
    craft_record* c = st_player_record();
    // Slot 0 is borrowed for the launch, so a craft without target slots launches nothing and the
    // menu just closes.
    if (action == 1 && c && !c->targets().empty()) {
        c->engage();
        // The mine goes from the lamp's store; the current weapon stays.
        target_slot& current = c->targets()[0];
        // The saved number must go back after the launch call, since slot 0 names the lamp's store
        // until then.
        const uint8_t before = current.store_slot;
        current.store_slot = uint8_t(menu_store_slot);
        c->launch(8);
        current.store_slot = before;
    }
    return menu_done();
}

popup_menu* menu_weapon_select(popup_menu* menu, int row) {
    enum { select = 1, designate = 2 };
    craft_record* c = st_player_record();
    // Worked out on both calls, so the pick acts on the slots as they are now and not as they were
    // when the row text was chosen.
    const bool fatal = store_has_fatal_target(menu_store_slot);
    if (!menu) {
        const int item = c ? c->store_item(menu_store_slot) : st_no_item;
        std::string text = popup_text_fill(msgtree_lookup("MENU_WEAPON_SELECT"), {popup_text_plain(st_item_name(item))});
        text += msgtree_lookup(fatal ? "MENU_CANCEL_FATAL" : "MENU_MISSILE_SELECT");
        text += msgtree_lookup("MENU_FATAL_DESIGNATE");
        return menu_build_rows(menu_weapon_select, weapon_select_table, text);
    }
    const int action = weapon_select_table.action(row);
    if (action != select && action != designate) return menu;
    if (!c || c->targets().empty()) return menu_done();
    const std::span<target_slot> slots = c->targets();
    if (action == select) {
        if (fatal) {
            // The first match ends the search, so a second slot fed by the same store keeps its
            // target.
            for (int i = st_fatal_first; i <= st_fatal_last && i < int(slots.size()); ++i)
                if (slots[size_t(i)].store_slot == menu_store_slot) {
                    slots[size_t(i)].clear();
                    break;
                }
        } else {
            slots[0].store_slot = uint8_t(menu_store_slot);
        }
        return menu_done();
    }
    // Store 0 keeps the rest of slot 0 as it is; another store has slot 0 cleared whole before the
    // target is chosen.
    if (menu_store_slot == 0) slots[0].store_slot = 0;
    else slots[0].clear();
    menu_region = hud_view_region();
    menu_target_category = 13;
    menu_order_code = 31;
    menu_order_craft[0] = nullptr;
    menu_order_group = 0;
    menu_order_preset = nullptr;
    return menu_open_child(menu, menu_object_class_targets);
}
