// The pending order and the priority row (see pending_order.h).
#include "command/pending_order.h"

#include "command/group_menus.h"
#include "command/hotspot_dispatch.h"
#include "command/hud_fields.h"
#include "command/menu_protocol.h"
#include "command/menu_stubs.h"
#include "command/object_lists.h"
#include "command/tacops.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "terrain/terrain.h"
#include "world/world.h"

dynamic* menu_order_preset = nullptr;
int menu_target_category = 0;
dynamic* menu_order_object = nullptr;
dynamic* priority_candidate = nullptr;
int priority_menu_mode = 0;
dynamic* menu_group_leader = nullptr;
int menu_group_class = 0;

namespace {

constexpr int pending_priority_entries = 20;

// Each ordered craft that may take orders, first to last.
template <class F>
void pending_each_craft(F&& order) {
    for (int i = 0; i < menu_order_craft_count && i < menu_order_craft_capacity; ++i) {
        dynamic* craft = menu_order_craft[size_t(i)];
        if (menu_craft_can_take_orders(craft)) order(*craft);
    }
}

}  // namespace

bool menu_craft_can_take_orders(dynamic* craft) {
    if (!craft) return false;
    const int slot = craft->owner_slot;
    if (slot < 0) return true;
    craft_record* record = craft_record_at(slot);
    craft_record* carrier = craft_record_at(0);
    if (!record) return false;
    const bool fighter = slot >= 1 && slot <= 16;
    const bool shuttle = slot >= 17 && slot <= 32;
    if (fighter || shuttle) {
        if (record->is_manned()) return true;
        if (record->slot_state != slot_aboard) return false;
        const bool available = fighter ? fc_available(slot - 1) != 0 : sc_available(slot - 17) != 0;
        // Ordering a craft that waits in its bay launches it.
        return available && carrier && transit_launch_craft(*record, *carrier, nullptr);
    }
    const bool own = slot == 0 || slot == 66 || (slot >= 33 && slot <= 48);
    return own && record->is_manned();
}

bool priority_list_has_room() {
    for (int i = 0; i < pending_priority_entries; ++i)
        if (!target_list_at(list_priority_targets, i)) return true;
    return false;
}

popup_menu* priority_list_toggle(dynamic* object) {
    if (!object) return nullptr;
    if (priority_list_contains(object)) {
        priority_list_remove(object);
        return nullptr;
    }
    if (priority_list_has_room()) {
        target_list_push(list_priority_targets, object);
        return nullptr;
    }
    priority_candidate = object;
    priority_menu_mode = 2;
    return menu_priority_items(nullptr, 0);
}

void menu_append_priority_row(std::string& text, std::vector<int>* actions, int action, dynamic* object) {
    const char* key = priority_list_contains(object) ? "MENU_PRIORITY_REMOVE2"
                      : priority_list_has_room()     ? "MENU_PRIORITY_ADD"
                                                     : "MENU_PRIORITY_REPLACE2";
    text += '|';
    text += msgtree_lookup(key);
    if (actions) actions->push_back(action);
}

void menu_append_zoom_rows(std::string& text, std::vector<int>& actions, dynamic* object) {
    if (!menu_zoom_back) return;
    text += '|';
    text += msgtree_lookup("MENU_GEN_ZOOM_BACK");
    actions.push_back(1);
    menu_append_priority_row(text, &actions, 2, object);
    text += "|-";
}

popup_menu* menu_priority_choice(popup_menu* menu, dynamic* object) {
    if (popup_menu* replace = priority_list_toggle(object)) {
        menu->child = replace;
        return menu;
    }
    return menu_done();
}

void menu_target_on_video_link(dynamic* object) {
    craft_record* c = craft_record_of(dynamics_player_craft());
    if (!c || !object) return;
    c->craft_target = head_handle(object);
    vdd_page(*c) = 1;
    active_display(*c) = 2;
    vdd_display_on(*c) = 1;
}

popup_menu* menu_apply_pending_order() {
    dynamic* first = menu_order_craft_count > 0 ? menu_order_craft[0] : nullptr;
    dynamic* object = menu_order_object;
    const int code = menu_order_code;
    const bool needs_craft = code != order_player_target_code && code != order_view_region_code;
    if (needs_craft && !first) return nullptr;
    switch (code) {
        case order_fly_to_code:
            if (object) pending_each_craft([&](dynamic& c) { order_fly_to(c, object); });
            break;
        case order_jump_at_code:
            if (object)
                if (region_location* where = object->location_record())
                    pending_each_craft([&](dynamic& c) { order_goto_location(c, where); });
            break;
        case order_attack_code:
            if (object) pending_each_craft([&](dynamic& c) { order_strike(c, object); });
            break;
        case order_escort_code:
            if (object) pending_each_craft([&](dynamic& c) { set_leader(c, object); });
            break;
        case order_defend_code:
            if (object) pending_each_craft([&](dynamic& c) { order_escort(c, object); });
            break;
        case order_launch_missile_code:
            if (object) group_launch_missile(*first, *object);
            break;
        case order_goto_region_code:
            if (menu_jump_region) order_goto_region(*first, menu_jump_region->index);
            break;
        case order_player_target_code:
            if (dynamic* player = dynamics_player_craft(); player && object) {
                if (craft_record* c = craft_record_of(player)) c->craft_target = head_handle(object);
                tacops_selected = object;
            }
            break;
        case order_hyperjump_code:
            if (menu_jump_region) transit_jump(first, nullptr, menu_jump_region->name());
            break;
        case order_view_region_code:
            if (menu_jump_region) {
                tacops_region = region_load(menu_jump_region, true, true);
                planet_texture_cache_clear();
                tacops_reset_view(true);
            }
            break;
        default: break;  // the codes of the target menus still to come
    }
    menu_order_craft[0] = nullptr;
    menu_order_craft_count = 0;
    return nullptr;
}

void pending_order_reset() {
    menu_order_preset = nullptr;
    menu_target_category = 0;
    menu_order_object = nullptr;
    priority_candidate = nullptr;
    priority_menu_mode = 0;
    menu_group_leader = nullptr;
    menu_group_class = 0;
    group_menus_reset();
}
