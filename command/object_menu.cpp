// The object context menu (see object_menu.h).
#include "command/object_menu.h"

#include <vector>

#include "command/craft_menus.h"
#include "command/crew_menus.h"
#include "command/fighter_menus.h"
#include "command/hotspot_dispatch.h"
#include "command/menu_protocol.h"
#include "command/menu_stubs.h"
#include "command/target_menus.h"
#include "command/hover_feedback.h"
#include "command/group_menus.h"
#include "command/object_lists.h"
#include "command/pending_order.h"
#include "command/probe_menus.h"
#include "command/tacops.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

// Opens the menu for the object selected on the tactical map and carries out its rows. Objects
// with a menu of their own, such as the player's craft, a person or a probe, are sent there first;
// the rest get a generic menu whose rows depend on the object. The build leaves the kind of menu
// here and, for collecting, the shuttle behind each row, and the later choice reads both to give
// the row numbers a meaning. Row order in the build and tests in the choice must therefore change
// together. Shuttle and evacuation orders for the target are also given here.
int menu_object_kind = 0;
// Maps a collect row to a shuttle index, which differ when shuttles are skipped: if only shuttles
// 0 and 2 can be offered, this holds 0, 2 and the second row means SC-3.
std::array<int, menu_collect_capacity> menu_collect_sc{};
int menu_collect_count = 0;

namespace {

menu_action_table object_context_table, person_evacuate_table;

constexpr int om_kind_collect = 0;
constexpr int om_kind_observe = 2;
constexpr int om_kind_jump_point = 3;
constexpr int om_kind_object = 4;
constexpr int om_probe_class = 12;
constexpr int om_cargo_class = 4;

// Read afresh at each call, so a choice acts on the object selected now, which may be gone or
// different since the build.
dynamic* om_target() { return tacops_selected; }

bool om_commander() { return gamer && gamer->career == 0; }

// The menu the object has of its own, opened at the anchor into `own`
// (null when that menu opens nothing); false when it has none and the
// generic menu serves it.
bool om_own_menu(dynamic* t, popup_menu*& own) {
    // A true result with `own` still null means the object's menu opened nothing, and the caller
    // must not fall back to the generic one.
    own = nullptr;
    if (!t->is_full()) return false;
    const int s = t->owner_slot;
    // Turns an absolute slot into an index within its group: slot 20 with first 17 gives 3. The
    // globals are set before the handler runs because its build is called right here. A missing or
    // stolen craft returns false, which sends the object to the generic menu.
    const auto slot_menu = [&](int first, popup_menu_handler handler) {
        craft_record* c = craft_record_at(s);
        if (!c || c->slot_state == slot_stolen_away) return false;
        menu_craft_slot = s - first;
        menu_craft = c;
        own = handler(nullptr, 0);
        return true;
    };
    if (s == 0) {
        menu_craft_slot = 0;
        menu_craft = craft_record_at(0);
        own = menu_command_craft(nullptr, 0);
        return true;
    }
    if (s >= 1 && s <= 16) return slot_menu(1, menu_fc_slot);
    if (s >= 17 && s <= 32) return slot_menu(17, menu_sc_slot);
    if (s >= 33 && s <= 48) return slot_menu(33, menu_oc_slot);
    // A negative id means no person. Id 0 gets the evacuate menu and higher ids the team orders,
    // both with this object as the only ordered craft.
    if (t->person_id >= 0) {
        menu_craft = nullptr;
        menu_order_craft[0] = t;
        menu_order_craft_count = 1;
        menu_order_preset = nullptr;
        own = t->person_id == 0 ? menu_person_evacuate(nullptr, 0) : menu_team_orders(nullptr, 0);
        return true;
    }
    const int type = class_type_of(*t);
    const bool command_craft = (type >= 19 && type <= 26) || (type == 7 && program_log);
    // On a network client, or when the craft takes no orders from the player, the block is skipped
    // and the object ends up with the generic menu.
    if (command_craft && !(multiplayer_program && network_client) && t->takes_player_orders()) {
        menu_group_class = type;
        target_list_push(list_recently_ordered, t);
        menu_group_leader = t;
        menu_order_craft[0] = t;
        menu_order_craft_count = 1;
        // The region falls back in steps: the object's own, then the one on the tactical map, then
        // the player's. It can still be null after all three.
        region* r = region_from_handle(t->region);
        if (!r) r = tacops_region;
        if (!r)
            if (dynamic* player = dynamics_player_craft()) r = region_from_handle(player->region);
        menu_region = r;
        menu_order_preset = nullptr;
        own = menu_group_orders(nullptr, 0);
        return true;
    }
    if (type == om_probe_class)
        if (craft_record* carrier = craft_record_at(0))
            for (int i = 0; i < craft_probe_slots; ++i)
                if (head_resolve(carrier->probes[i].object) == t) {
                    menu_probe_index = i;
                    own = menu_probe_orders(nullptr, 0);
                    return true;
                }
    return false;
}

// The rows that send fighters or shuttles towards the object.
void om_send_rows(std::string& text) {
    craft_record* carrier = craft_record_at(0);
    const AssetClass* asset = carrier ? craft_record::asset_class(*carrier) : nullptr;
    if (!carrier || carrier->slot_state != slot_in_space || !asset) return;
    if (asset->fc_count() > 0) text += "|" + std::string(msgtree_lookup("MENU_GEN_FIGHTERS")) + "@";
    // With no fighters in the class this becomes the first send row instead of the second.
    // `om_send_craft` repeats the fighter test to read the rows the same way.
    if (asset->sc_count() > 0) text += "|" + std::string(msgtree_lookup("MENU_GEN_SHUTTLES")) + "@";
}

popup_menu* om_generic_menu(dynamic* t) {
    const bool map = view_mode == 32;
    std::vector<int>& a = object_context_table.actions;
    a.clear();
    std::string text = std::string(msgtree_lookup("MENU_GEN_ORDERS_FOR")) + " " + popup_text_plain(full_name(t));
    if (map) {
        // These two rows exist on the map only, and the choice handler shifts its row numbers to
        // allow for that.
        text += "|-|" + std::string(msgtree_lookup("MENU_GEN_ZOOM_BACK"));
        a.push_back(1);
        menu_append_priority_row(text, &a, 2, t);
        text += "|-";
    }
    if (t->is_full()) {
        if (t->owner_slot >= 1 && t->owner_slot <= 16) return nullptr;  // a fighter gone from the player
        if (om_commander()) {
            if (t->cargo_kinds != 0 || class_type_of(*t) == om_cargo_class) {
                menu_object_kind = om_kind_collect;
                // The count is zeroed here as well because the call that fills the rows may be
                // skipped, and an old count would let the choice accept rows that were never
                // offered.
                menu_collect_count = 0;
                craft_record* carrier = craft_record_at(0);
                const AssetClass* asset = carrier ? craft_record::asset_class(*carrier) : nullptr;
                if (carrier && carrier->slot_state == slot_in_space && asset && asset->sc_count() > 0)
                    menu_append_collect_rows(text, msgtree_lookup("MENU_GEN_COLLECT"));
            } else {
                menu_object_kind = om_kind_object;
                om_send_rows(text);
            }
        }
    } else if (t->is_planetary_location()) {
        text += "|" + std::string(msgtree_lookup("MENU_GEN_OBSERVE"));
        menu_object_kind = om_kind_observe;
    } else if (t->is_gate_location()) {
        menu_object_kind = om_kind_jump_point;
        om_send_rows(text);
    }
    return menu_build(menu_object_context, object_context_table, text);
}

// The object's planet on the tactical map: the player's craft (when there
// is one) is placed at its location first.
void om_observe(dynamic* t) {
    region_location* where = t->location_record();
    if (!where) return;
    if (craft_record* c = craft_record_of(dynamics_player_craft()))
        if (region* r = region_from_handle(t->region)) {
            const std::span<region_location> all = region_locations(*r);
            // The index is a pointer difference, so it holds only if the location lies inside this
            // region's array; anything else leaves the craft's planet location alone.
            if (where >= all.data() && where < all.data() + all.size())
                c->planet_location = location_handle(*r, int(where - all.data()));
        }
    const std::span<const platform::handle32> links = location_links(*where);
    // Only the first linked region is used. With no links the map keeps the region it had.
    if (!links.empty()) tacops_region = region_load(region_from_handle(links[0]), true, true);
}

popup_menu* om_send_craft(popup_menu* menu, dynamic* t, int row) {
    if (!om_commander()) return menu;
    menu_order_sections = menu_object_kind == om_kind_jump_point ? 1 : 2;
    craft_record* carrier = craft_record_at(0);
    const AssetClass* asset = carrier ? craft_record::asset_class(*carrier) : nullptr;
    // Same condition as the fighters row in `om_send_rows`: when it holds, 3 is fighters and 4 is
    // shuttles; when it does not, 3 is shuttles.
    if (carrier && carrier->slot_state == slot_in_space && asset && asset->fc_count() > 0) {
        if (row == 3) {
            menu_order_preset = t;
            return menu_open_child(menu, menu_select_fighters);
        }
        if (row == 4) return menu_open_child(menu, menu_select_shuttles);
        return menu_done();
    }
    if (row == 3) return menu_open_child(menu, menu_select_shuttles);
    return menu_done();
}

}  // namespace

void tacops_open_object_menu() {
    // Set before the build below, since the menus decide about their zoom-back rows while they are
    // being built.
    menu_zoom_back = 1;
    menu_order_group = 0;
    target_list_push(list_recently_observed, tacops_selected);
    // With nothing selected the handler returns null and the chain is left empty.
    popup_menu_chain = menu_object_context(nullptr, 0);
}

popup_menu* menu_object_context(popup_menu* menu, int row) {
    dynamic* t = om_target();
    if (!menu) {
        if (!t) return nullptr;
        popup_menu* own = nullptr;
        return om_own_menu(t, own) ? own : om_generic_menu(t);
    }
    // A choice: an object that has come to own a menu since the build gets
    // that menu as the current one, and the row is not acted on.
    if (popup_menu* own = nullptr; t && om_own_menu(t, own)) {
        menu->child = own;
        return menu;
    }
    int a = row;
    // Off the map the first row is row 1 but means 3, so both views share the tests below. Rows
    // under 1 are not shifted, or row -1 would turn into zoom-back.
    if (view_mode != 32 && a >= 1) a += 2;  // the map-only rows are absent
    // Tested ahead of the null check so that zooming back works even after the object has gone.
    if (a == 1) {
        tacops_pop_view();
        return menu_done();
    }
    if (!t) return menu_done();
    if (a == 2) return menu_priority_choice(menu, t);
    switch (menu_object_kind) {
        case om_kind_collect:
            // The collect rows start at 3: with three shuttles offered, 4 reads entry 1 and 6 is
            // refused.
            if (a < 3 || a - 3 >= menu_collect_count) return menu;
            if (t->is_full()) menu_collect_with(menu_collect_sc[size_t(a - 3)]);
            return menu_done();
        case om_kind_observe:
            if (a != 3) return menu;
            // Runs first because it chooses the map's region, and the view is reset afterwards.
            om_observe(t);
            popup_menu_close_all();
            planet_texture_cache_clear();
            tacops_reset_view(true);
            return nullptr;
        case om_kind_jump_point:
        case om_kind_object: return om_send_craft(menu, t, a);
        default: return menu;
    }
}

void menu_append_collect_rows(std::string& text, const char* verb) {
    // The table is rebuilt from nothing at each call, so only the rows of the latest menu can be
    // decoded. The loop stops at the table's capacity.
    menu_collect_count = 0;
    const AssetClass* asset = player_asset_class();
    const int shuttles = asset ? asset->sc_count() : 0;
    for (int j = 0; j < shuttles && menu_collect_count < menu_collect_capacity; ++j) {
        // Shuttle j lives in craft slot 17 + j, so SC-1 is slot 17. Those neither aboard nor in
        // space get no row.
        const craft_record* c = craft_record_at(17 + j);
        if (!c || (c->slot_state != slot_aboard && c->slot_state != slot_in_space)) continue;
        // The asset's name is made plain so that it cannot add rows of its own and put the text
        // out of step with the table.
        text += "|SC-" + std::to_string(j + 1) + " (" + popup_text_plain(sc_asset_name(j)) + ")";
        if (verb) text += std::string(" ") + verb;
        menu_collect_sc[size_t(menu_collect_count++)] = j;
    }
}

void menu_collect_with(int slot) {
    dynamic* t = om_target();
    craft_record* shuttle = craft_record_at(17 + slot);
    // `slot` is the shuttle index from the table, not a row. The shuttle is checked again here
    // because its state may have changed while the menu was open.
    if (!t || !shuttle || !menu_craft_can_take_orders(shuttle)) return;
    order_recover(*shuttle, t, class_type_of(*t) == om_cargo_class ? 0 : 1);
}

popup_menu* menu_person_evacuate(popup_menu* menu, int row) {
    // These are action codes, not row numbers. The zoom rows are not always offered, so a choice
    // is looked up in the action table instead of being compared with a fixed row.
    enum { zoom_back = 1, priority, evacuate };
    dynamic* first = menu_order_craft_count > 0 ? menu_order_craft[0] : nullptr;
    if (!menu) {
        std::vector<int>& a = person_evacuate_table.actions;
        a.clear();
        const std::string orders = msgtree_lookup("MENU_GEN_ORDERS");
        std::string text = menu_order_craft_count < 2 ? popup_text_plain(first ? full_name(first) : "") + " " + orders + "|-"
                                                      : "Group " + orders + "|-";
        menu_append_zoom_rows(text, a, first);
        text += "|Evacuate ~";
        // The mark follows the first craft's flag at the time of the build; later choices flip it
        // through `toggle_current`.
        if (first && (first->flags & object_evacuate)) text += '*';
        a.push_back(evacuate);
        return menu_build(menu_person_evacuate, person_evacuate_table, text);
    }
    switch (person_evacuate_table.action(row)) {
        case zoom_back: tacops_pop_view(); return menu_done();
        case priority: return menu_priority_choice(menu, first);
        case evacuate:
            menu->toggle_current();
            // The flag is flipped, not set, so choosing the row a second time takes the order
            // back. The menu stays open to allow that.
            for (int i = 0; i < menu_order_craft_count && i < menu_order_craft_capacity; ++i)
                if (dynamic* c = menu_order_craft[size_t(i)]; menu_craft_can_take_orders(c)) c->flags ^= object_evacuate;
            return menu;
        default: return menu;
    }
}

void object_menu_reset() {
    // With the kind at collect and the count at zero, a leftover collect row is refused instead of
    // reaching an old shuttle index.
    menu_object_kind = 0;
    menu_collect_sc.fill(0);
    menu_collect_count = 0;
}
