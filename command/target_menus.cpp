// The target-picking menus (see target_menus.h).
#include "command/target_menus.h"

#include <string>
#include <vector>

#include "command/hotspot_dispatch.h"
#include "command/hover_feedback.h"
#include "command/menu_protocol.h"
#include "command/menu_stubs.h"
#include "command/object_lists.h"
#include "command/pending_order.h"
#include "command/tacops.h"
#include "command/zone_menus.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/hud.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

namespace {

// Builds the menus that pick an order's object and hands the pick to the pending order. A handler
// called without a menu builds one, and called with a row it acts on that row, so the tables here
// carry each row's action from the first call to the second. The region, radar and navigation
// menus lead to a category, the recently observed list or the priority list. A category goes
// through menu_target_category to the class menu, which filters the radar contacts of menu_region.
// The pick lands in menu_order_object and menu_apply_pending_order carries it out; menu_order_code
// must be set before, since it shapes both rows and filter.
menu_action_table region_table, tac_table, nav_table, class_table_rows, observed_table, priority_table;

// Positions 0 to 9 of the recently observed list are read; empty ones give no row.
constexpr int recent_entries = 10;

// Actions of the region menus beside the categories (a category c is
// `category_action` + c).
enum {
    // These values must stay below category_action, because keyed_menu_choice takes anything from
    // 100 up as a category: action 105 opens category 5.
    act_recent = 14, act_priority, act_nothing, act_local_region, act_mission_zone, act_planet_map,
    category_action = 100
};

// The class flags that mark a located static (a planet, a jump point ...).
constexpr uint32_t located_flags = 0x2 | 0x1000;
// An object with this flag is kept out of the colour categories 4 to 10 whatever its contact
// colour, and goes to category 11 instead.
constexpr uint32_t unidentified_flag = 0x1;

bool planet_surface(const region* r) { return region_is_surface(r); }

std::string region_title_name() {
    return popup_text_plain(menu_region ? region_display_name(menu_region->name()) : "");
}

std::string menu_text_of(const char* key) { return msgtree_lookup(key); }

// A target menu entered while a preset target waits takes it as the pick
// (false when none waits): the order is carried out; a follow-up menu it
// opened is `next`, the menu shown in place of the target menu, else every
// menu closes and `next` is null.
bool take_preset(popup_menu*& next) {
    if (!menu_order_preset) return false;
    menu_order_object = menu_order_preset;
    // The preset is cleared only after the order has run. With a follow-up menu, menu_order_object
    // stays set, since that menu still completes the same order; without one it is dropped with
    // the menus.
    next = menu_apply_pending_order();
    menu_order_preset = nullptr;
    if (!next) {
        menu_order_object = nullptr;
        popup_menu_close_all();
    }
    return true;
}

// The preset is cleared before the child opens, because the class menu's opening branch would
// otherwise take it as the pick and never show the list.
popup_menu* open_category(popup_menu* menu, int category) {
    menu_target_category = category;
    menu_order_preset = nullptr;
    return menu_open_child(menu, menu_object_class_targets);
}

// The pick of an object row: the order is carried out; a follow-up menu it
// opened becomes the child, else every menu closes.
popup_menu* pick_object(popup_menu* menu, object_core* object) {
    menu_order_object = object;
    popup_menu* next = menu_apply_pending_order();
    if (next) {
        menu->child = next;
        return menu;
    }
    menu_order_object = nullptr;
    return menu_done();
}

// A list menu: the title, then one object row per entry, collapsed to the
// name column behind an open submenu.
popup_menu* build_object_list(popup_menu_handler handler, menu_action_table& table, const std::string& title,
                              const std::vector<object_core*>& objects, std::vector<int> actions) {
    // The actions run parallel to the object rows, so `actions` must hold one entry per object, in
    // the same order as `objects`.
    table.actions = std::move(actions);
    popup_menu* m = popup_menu_new(popup_menu_upper);
    popup_menu_open(&table.result, m, title.c_str(), menu_anchor_x, menu_anchor_y, true, false);
    int value = 0;
    for (object_core* o : objects) {
        std::string row;
        menu_format_object_row(row, o);
        // The first character of the formatted row is skipped, and an empty row is passed as it is
        // so the pointer never goes past its end. Values count from 1 in step with the actions.
        m->add_item(popup_menu_item::kind_row, row.c_str() + (row.empty() ? 0 : 1), ++value, false);
    }
    m->layout(menu_anchor_x, menu_anchor_y, scene_screen_height() - 1);
    m->handler = handler;
    m->collapsed_column = 3;
    return m;
}

// A null craft counts as outside, so callers that treat "outside" as "away" must test for the
// craft themselves.
bool in_tacops_region(const dynamic* craft) {
    return craft && region_from_handle(craft->region) == tacops_region;
}

// The rows the radar's and the navigation map's menus share after their
// categories.
struct list_rows {
    const char* recent_format;  // "|-|%s" or "|-|%s@"
    int filter;
    const char* priority_key;
    int last_nothing_code;  // the do-nothing row for codes 3 to this
};

// Builds the text and the action list side by side: each selectable row appended must push exactly
// one action, while the separator "|-" pushes none. A mismatch would make every later row do its
// neighbour's work.
popup_menu* build_keyed_menu(popup_menu_handler handler, menu_action_table& table, const char* key,
                             const int* categories, int category_count, const list_rows& rows) {
    std::string text = popup_text_fill(msgtree_lookup(key), {region_title_name()});
    std::vector<int>& a = table.actions;
    a.clear();
    // The key's own rows are the categories in order; rows it has beyond
    // them act on nothing.
    const int key_rows = menu_text_rows(text);
    // With the four navigation categories and a key of five rows the actions become 100, 101, 102,
    // 103, 0; a key of three rows offers just the first three categories. Action 0 leaves the menu
    // open when picked.
    for (int i = 0; i < key_rows; ++i) a.push_back(i < category_count ? category_action + categories[i] : 0);
    text += popup_text_fill(rows.recent_format, {menu_text_of("MENU_RECENTLY_OBSERVED")});
    a.push_back(act_recent);
    text += popup_text_fill("|%s@", {menu_text_of(rows.priority_key)});
    a.push_back(act_priority);
    // The radar menu gives this row for codes 3 to 8, the navigation map's for 3 to 7.
    if (menu_order_code >= 3 && menu_order_code <= rows.last_nothing_code) {
        text += popup_text_fill("|%s", {menu_text_of("MENU_DO_NOTHING")});
        a.push_back(act_nothing);
    }
    return menu_build(handler, table, text);
}

// Shared second half of the region, radar and navigation menus. `filter` is what the recently
// observed list will apply: 0 lists all, 1 leaves out objects whose is_full() is true, 2 leaves
// out the others.
popup_menu* keyed_menu_choice(popup_menu* menu, int action, int filter) {
    if (action >= category_action) return open_category(menu, action - category_action);
    switch (action) {
        case act_recent:
            recently_observed_filter = filter;
            return menu_open_child(menu, menu_recently_observed);
        case act_priority:
            recently_observed_filter = filter;
            // Mode 4 makes the priority list complete the pending order with the picked entry,
            // instead of editing or viewing the list.
            priority_menu_mode = 4;
            return menu_open_child(menu, menu_priority_items);
        case act_nothing:
            // The order is applied with no object, which is how the do-nothing row completes it.
            menu_order_object = nullptr;
            menu_apply_pending_order();
            return menu_done();
        default: return menu;
    }
}

// The order is that of the rows, not of the numbers. It must match the labels in
// menu_targets_in_region: "Enemy" is the third label, so it takes the third entry, 5, and acts as
// 105.
constexpr int tac_categories[] = {15, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr int nav_categories[] = {0, 1, 2, 3};

}  // namespace

// Tests in stages: located statics against the rest, then the jump exclusion, the unidentified
// flag and player ownership, and last the category's own rule. Categories 0 to 3 go by location
// kind, 4 to 10 by contact colour, 11 by flag or colour, 12 to 15 by the object itself. A null
// object and an unknown category match nothing.
bool menu_target_category_matches(object_core* object, int colour, int category, int code) {
    if (!object) return false;
    const uint32_t flags = object->class_flags();
    // Both bits are needed: flags of 0x1002 make a located static, while 0x2 alone leaves the
    // object to categories 4 and up.
    const bool located_class = (flags & located_flags) == located_flags;
    const region_location* where = category <= 3 ? object->location_record() : nullptr;
    if (category <= 3) {
        // Categories 0 to 3 need the location record as well, since `kind` comes from it; for the
        // others kind stays -1.
        if (!located_class || !where) return false;
    } else if (located_class) {
        return false;
    }
    const int kind = where ? where->kind : -1;
    if (code == order_jump_at_code && kind == 5) return false;
    // With flags 0x1003 an object is located but unidentified, so it fails categories 0 to 2 and
    // can pass only 3, and there only if its kind is outside 1 to 6.
    if ((flags & unidentified_flag) && category != 3 && category != 11 && category != 12 && category != 14 &&
        category != 15)
        return false;
    dynamic* d = object->as_dynamic();
    // The player's own assets are listed under category 15 alone, even if their colour would fit
    // another one.
    if (category != 15 && d && d->is_player_asset()) return false;
    const dynamic* player = dynamics_player_craft();
    switch (category) {
        case 0: return kind == 1 || kind == 3;
        case 1: return kind == 2;
        case 2: return kind == 4 || kind == 6 || (kind == 5 && code != order_jump_at_code);
        // Kind 5 counts as navigation except for the jump order, which cannot take it as its
        // object.
        case 3: return kind != 1 && kind != 2 && kind != 3 && kind != 4 && kind != 5 && kind != 6;
        case 4: return colour == 10 || colour == 101;
        case 5: return colour == 79;
        case 6: return colour == 7;
        case 7: return colour == 15;
        case 8: return colour == 11;
        case 9: return colour == 14;
        case 10: return colour == 8;
        case 11: return (flags & unidentified_flag) || colour == 9;
        case 12:
            // Class type 4 passes whoever owns it; another craft needs cargo kinds and must not be
            // an enemy of the player. Without a player craft no enmity can be tested, so the cargo
            // kinds suffice.
            return d && (class_type_of(*d) == 4 || (d->cargo_kinds != 0 && !(player && d->is_enemy(player, false))));
        case 13: return d && player && d->is_enemy(player, false) && !d->is_missile();
        // The circle is the one menu_view_sites sets before it opens the class menu with this
        // category, so centre and radius must be current.
        case 14: return !vec3d_sub(object->position, menu_zone_centre).longer_than(float(menu_zone_radius));
        case 15: return d && d->is_player_asset();
        default: return false;
    }
}

// Writes its rows here instead of taking them from a key, adding sections by region type and order
// code. Rows that open another menu end in "@", those that act at once do not.
popup_menu* menu_targets_in_region(popup_menu* menu, int row) {
    if (!menu) {
        if (popup_menu* next = nullptr; take_preset(next)) return next;
        std::vector<int>& a = region_table.actions;
        a.clear();
        std::string text = popup_text_fill("Targets In %s", {region_title_name()});
        // Text and action are added together to keep them in step; separators go straight to
        // `text` because they have no action.
        const auto add = [&](const std::string& piece, int action) {
            text += piece;
            a.push_back(action);
        };
        // A surface region gets no planet, moon, navigation or hazard rows.
        if (!planet_surface(menu_region)) {
            text += "|-";
            add("|Planets@", category_action + 0);
            add("|Moons@", category_action + 1);
            add("|Navigation@", category_action + 2);
            add("|Hazard@", category_action + 3);
        }
        if (menu_order_code == order_zoom_to_code) {
            const dynamic* player = dynamics_player_craft();
            const bool away = player && !in_tacops_region(player);
            // One separator serves both view rows, so it is added if either section will follow.
            if (away || planet_surface(tacops_region)) text += "|-";
            if (away) add("|View Local Region", act_local_region);
            if (planet_surface(tacops_region)) {
                add("|Mission Zone@", act_mission_zone);
                if (tacops_detail != 1) add("|Planet Map", act_planet_map);
            }
        }
        text += "|-";
        const char* categories[] = {"Support Units", "Friendly", "Enemy", "Disabled", "Threat",
                                    "Tractor",       "Fatal",    "SOS",   "Other"};
        for (int i = 0; i < 9; ++i) add(std::string("|") + categories[i] + "@", category_action + tac_categories[i]);
        text += "|-";
        add(popup_text_fill("|%s@", {menu_text_of("MENU_RECENTLY_OBSERVED")}), act_recent);
        // An order that adds to the priority list does not offer that list as a source; the
        // do-nothing row is left out with it.
        if (menu_order_code != order_priority_add_code) {
            add(popup_text_fill("|%s@", {menu_text_of("MENU_PRIORITY_LIST")}), act_priority);
            if (menu_order_code >= 3 && menu_order_code <= 7)
                add(popup_text_fill("|%s", {menu_text_of("MENU_DO_NOTHING")}), act_nothing);
        }
        return menu_build(menu_targets_in_region, region_table, text);
    }
    const int action = region_table.action(row);
    switch (action) {
        case act_local_region:
            // The player is looked up again at the pick, as the craft may be gone since the menu
            // opened; the menu then just closes.
            if (const dynamic* player = dynamics_player_craft()) tacops_view_region(region_from_handle(player->region));
            return menu_done();
        case act_mission_zone: return menu_open_child(menu, menu_planet_regions);
        case act_planet_map:
            planet_texture_cache_clear();
            tacops_reset_view(true);
            return menu_done();
        default: return keyed_menu_choice(menu, action, 0);
    }
}

// Filter 2 limits the recently observed list to objects whose is_full() is true, the opposite of
// the navigation menu.
popup_menu* menu_tac_targets(popup_menu* menu, int row) {
    if (!menu) {
        if (popup_menu* next = nullptr; take_preset(next)) return next;
        return build_keyed_menu(menu_tac_targets, tac_table, "MENU_TAC_TARGETS", tac_categories, 9,
                                {"|-|%s", 2, "MENU_PRIORITY_LIST", 8});
    }
    return keyed_menu_choice(menu, tac_table.action(row), 2);
}

popup_menu* menu_nav_targets(popup_menu* menu, int row) {
    if (!menu) {
        if (popup_menu* next = nullptr; take_preset(next)) return next;
        return build_keyed_menu(menu_nav_targets, nav_table, "MENU_NAV_TARGETS", nav_categories, 4,
                                {"|-|%s@", 1, "MENU_PRIORITY_ITEMS", 7});
    }
    return keyed_menu_choice(menu, nav_table.action(row), 1);
}

// Opening rebuilds the contacts of menu_region and keeps the matching ones in menu_target_objects;
// a pick reads them back by number. With no region or a category outside 0 to 15 the list is empty
// but the menu still opens.
popup_menu* menu_object_class_targets(popup_menu* menu, int row) {
    if (!menu) {
        if (popup_menu* next = nullptr; take_preset(next)) return next;
        static const char* const keys[16] = {
            "MENU_TC_PLANET", "MENU_TC_MOON",  "MENU_TC_NAVIGATION", "MENU_TC_HAZARD",
            "MENU_TC_FRIENDLY", "MENU_TC_ENEMY", "MENU_TC_DISABLED", "MENU_TC_THREAT",
            "MENU_TC_TRACTOR", "MENU_TC_FATAL", "MENU_TC_SOS",       "MENU_TC_OTHER",
            "MENU_GEN_CARGO", "MENU_GEN_HOSTILE", "",                "MENU_TC_SUPPORT"};
        const int category = menu_target_category;
        const char* key = category >= 0 && category < 16 ? keys[category] : "";
        const std::string title =
            popup_text_fill("%s %s %s", {key[0] ? menu_text_of(key) : std::string(), menu_text_of("MENU_GEN_OBJECTS"),
                                         region_title_name()});
        // Clearing the whole array keeps objects of an earlier, longer list from lying behind this
        // one.
        menu_target_objects.fill(nullptr);
        std::vector<object_core*> listed;
        std::vector<int> actions;
        if (category >= 0 && category < 16 && menu_region) {
            radar_build_contacts(menu_region);
            for (int i = 0; contact_buffer && i < contact_count; ++i) {
                object_core* o = contact_buffer[i].object;
                if (!menu_target_category_matches(o, contact_buffer[i].colour, category, menu_order_code)) continue;
                // The last slot is kept: at the capacity the walk stops.
                if (listed.size() + 1 >= size_t(menu_target_capacity)) break;
                menu_target_objects[listed.size()] = o;
                listed.push_back(o);
                // The action is the slot number plus one: the third match sits in slot 2 and acts
                // as 3.
                actions.push_back(int(listed.size()));
            }
        }
        return build_object_list(menu_object_class_targets, class_table_rows, title, listed, std::move(actions));
    }
    const int n = class_table_rows.action(row);
    // An action below 1 names no object, so the menu stays as it is.
    if (n < 1 || n > menu_target_capacity) return menu;
    object_core* o = menu_target_objects[size_t(n) - 1];
    // An object that left the world while the menu was open orders nothing.
    if (!o) return menu_done();
    return pick_object(menu, o);
}

// Each row acts as its position in the list plus one, not as its row number. If positions 0 and 2
// hold objects and 1 is empty, rows 1 and 2 act as 1 and 3.
popup_menu* menu_recently_observed(popup_menu* menu, int row) {
    if (!menu) {
        std::vector<object_core*> listed;
        std::vector<int> actions;
        for (int i = 0; i < recent_entries; ++i) {
            dynamic* o = target_list_at(list_recently_observed, i);
            if (!o) continue;
            if (recently_observed_filter == 1 && o->is_full()) continue;
            if (recently_observed_filter == 2 && !o->is_full()) continue;
            listed.push_back(o);
            actions.push_back(i + 1);
        }
        const std::string title = popup_text_fill("%s|-", {menu_text_of("MENU_RECENTLY_OBSERVED")});
        return build_object_list(menu_recently_observed, observed_table, title, listed, std::move(actions));
    }
    const int entry = observed_table.action(row);
    if (entry < 1) return menu;
    // The entry is read again at the pick, as it may have emptied while the menu was open.
    dynamic* o = target_list_at(list_recently_observed, entry - 1);
    if (!o) return menu_done();
    return pick_object(menu, o);
}

// One menu for four uses chosen by priority_menu_mode, which must be set before it opens. It also
// has to stay the same until the pick, because the mode is read again there.
popup_menu* menu_priority_items(popup_menu* menu, int row) {
    if (!menu) {
        static const char* const titles[] = {"MENU_PRIORITY_ITEMS", "MENU_PRIORITY_REMOVE", "MENU_PRIORITY_REPLACE",
                                             "MENU_PRIORITY_VIEW"};
        const int mode = priority_menu_mode;
        std::vector<object_core*> listed;
        std::vector<int> actions;
        for (int i = 0; i < priority_list_entries; ++i)
            if (dynamic* o = target_list_at(list_priority_targets, i)) {
                listed.push_back(o);
                actions.push_back(i + 1);
            }
        // Mode 4 and any unknown mode take the plain title; an empty list has a title of its own
        // and no rows.
        const char* key = listed.empty() ? "MENU_PRIORITY_NONE" : titles[mode >= 1 && mode <= 3 ? mode : 0];
        const std::string title = popup_text_fill("%s|-", {menu_text_of(key)});
        return build_object_list(menu_priority_items, priority_table, title, listed, std::move(actions));
    }
    const int entry = priority_table.action(row);
    if (row == 0 || entry < 1) return menu_done();
    const std::span<platform::handle32> list = target_list(list_priority_targets);
    if (size_t(entry) > list.size()) return menu_done();
    // A reference into the list itself, so modes 1 and 2 change the list by writing to it. The
    // object is resolved first, while the slot still holds the old handle.
    platform::handle32& slot = list[size_t(entry) - 1];
    dynamic* object = dynamic_resolve(slot);
    menu_zoom_back = 1;
    switch (priority_menu_mode) {
        case 1: {
            // Removed in place: the menu is built again where it stood.
            menu_order_group = 0;
            slot = {};
            // The position must be saved before the menu is deleted. The old pointer is dead
            // afterwards, so the caller has to go on with the returned menu.
            const int x = menu->frame[0], y = menu->frame[1];
            menu->destroy();
            delete menu;
            popup_menu* fresh = menu_priority_items(nullptr, 0);
            // move takes an offset: an old menu at 140 and a new one opened at 100 give a shift of
            // 40.
            fresh->move(x - fresh->frame[0], y - fresh->frame[1]);
            return fresh;
        }
        case 2:
            menu_order_group = 0;
            // Without a candidate the slot keeps its entry. The candidate is cleared so it is
            // placed once only.
            if (priority_candidate) slot = head_handle(priority_candidate);
            priority_candidate = nullptr;
            break;
        case 3:
            menu_order_group = 0;
            if (object) pending_show_object_on_map(object, 2.0f);
            break;
        case 4:
            menu_order_object = object;
            // The pick also becomes the tactical map's selection, which the ordinary object lists
            // do not do here.
            tacops_selected = object;
            menu_apply_pending_order();
            menu_order_object = nullptr;
            break;
        default: break;
    }
    return menu_done();
}
