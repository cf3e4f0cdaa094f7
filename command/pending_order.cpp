// The pending order and the priority row (see pending_order.h).
#include "command/pending_order.h"

#include "command/group_menus.h"
#include "command/hotspot_dispatch.h"
#include "command/hud_fields.h"
#include "command/menu_protocol.h"
#include "command/menu_stubs.h"
#include "command/object_lists.h"
#include "command/target_menus.h"
#include "command/hotspots.h"
#include "ai/ai.h"
#include "hud/hud.h"
#include "command/tacops.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "terrain/terrain.h"
#include "world/world.h"

// Carries out the order that a chain of menus has put together, and keeps the priority row in step
// with its list. Earlier menus leave a code, a craft list and an object or region in shared
// globals; menu_apply_pending_order launches a bay craft first if one was asked for, then branches
// on the code. Orders to several craft go through pending_each_craft, whose test of a craft can
// itself launch it. Objects are held here as bare pointers, so pending_order_forget has to run
// when one leaves the world.
dynamic* menu_order_preset = nullptr;
int menu_target_category = 0;
object_core* menu_order_object = nullptr;
int recently_observed_filter = 0;
std::array<object_core*, menu_target_capacity> menu_target_objects{};
vec3d menu_zone_centre;
double menu_zone_radius = 0;
dynamic* priority_candidate = nullptr;
int priority_menu_mode = 0;
dynamic* menu_group_leader = nullptr;
int menu_group_class = 0;

namespace {

// Each ordered craft that may take orders, first to last.
template <class F>
void pending_each_craft(F&& order) {
    for (int i = 0; i < menu_order_craft_count && i < menu_order_craft_capacity; ++i) {
        dynamic* craft = menu_order_craft[size_t(i)];
        // The test stands right before the order because it may launch the craft. Null entries and
        // craft that cannot obey are passed over.
        if (menu_craft_can_take_orders(craft)) order(*craft);
    }
}

}  // namespace

// Asking can change the world, since an unmanned fighter or shuttle may be launched, so call this
// when an order is about to be given and not merely to decide whether to show a row. A slot
// outside the ranges below, say 50, is refused even when manned.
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
        // The availability calls count from 0 within their own kind: slot 3 asks fc_available(2),
        // slot 20 asks sc_available(3).
        const bool available = fighter ? fc_available(slot - 1) != 0 : sc_available(slot - 17) != 0;
        // Ordering a craft that waits in its bay launches it.
        return available && carrier && transit_launch_craft(*record, *carrier, nullptr);
    }
    const bool own = slot == 0 || slot == 66 || (slot >= 33 && slot <= 48);
    return own && record->is_manned();
}

bool priority_list_has_room() {
    for (int i = 0; i < priority_list_entries; ++i)
        if (!target_list_at(list_priority_targets, i)) return true;
    return false;
}

// Null comes back after a removal or an addition, so a non-null result tells the caller that the
// player still has to choose an entry to replace.
popup_menu* priority_list_toggle(dynamic* object) {
    if (!object) return nullptr;
    if (priority_list_contains(object)) {
        priority_list_remove(object);
        return nullptr;
    }
    if (priority_list_add(object)) return nullptr;
    priority_candidate = object;
    priority_menu_mode = 2;
    return menu_priority_items(nullptr, 0);
}

// The labels are chosen by the same tests, in the same order, as in priority_list_toggle, so the
// wording matches what the row will do. Change the two together.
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

// The menu must not be null when the list may be full, since the replacement menu is hung on its
// child.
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

namespace {

// The player's own carrier (its craft record is the first).
bool pending_is_player_carrier(const dynamic& craft) { return craft.owner_slot == 0; }

// Code 30 and the priority list's view: the object on the tactical map,
// the map's camera following it at `zoom` radii.
void pending_show_on_map(object_core* object, float zoom) {
    region* where = region_from_handle(object->region);
    if (!where) return;
    // With the debug log off and a game running, a region without the detail mark is refused
    // before the map changes.
    if (!program_log && in_game && !(where->flags & region_detail_mark)) return;
    if (where != tacops_region) tacops_view_region(where);
    dynamic* d = object->as_dynamic();
    // An object that is no full dynamic is not tracked, but the zoom below still follows its
    // radius: radius 50 at 4 radii gives 200.
    if (d) tacops_tracked = d;
    tacops_set_zoom(object->radius * zoom);
}

// Code 31: the first free fire-control slot of the carrier takes the object
// with the lamp's store.
void pending_fire_control(object_core* object) {
    craft_record* carrier = craft_record_at(0);
    if (!carrier || !object) return;
    const std::span<target_slot> slots = carrier->targets();
    // Slot 0 is passed over, and the search ends at slot 8 or at the end of the span. With no free
    // slot the order does nothing.
    for (size_t i = 1; i <= 8 && i < slots.size(); ++i) {
        // A handle that no longer resolves counts as free, so the slot of a vanished target is
        // used again.
        if (head_resolve(slots[i].target)) continue;
        slots[i].clear();
        slots[i].target = head_handle(object);
        slots[i].store_slot = uint8_t(menu_store_slot);
        contact_count = -1;
        radar_cycle_target(0);
        return;
    }
}

}  // namespace

void pending_show_object_on_map(object_core* object, float zoom) {
    if (object) pending_show_on_map(object, zoom);
}

popup_menu* menu_apply_pending_order() {
    // 1. A bay launch first: the launched craft is the one to order.
    if (menu_order_group != 0) {
        dynamic* first = menu_order_craft_count > 0 ? menu_order_craft[0] : nullptr;
        dynamic* launched = first ? launch_bay_craft(*first, nullptr, 0, menu_order_group, 1) : nullptr;
        if (launched) {
            target_list_push(list_recently_ordered, launched);
            launched->event_bits |= event_fleet_member;
        }
        // The request is cleared even when the launch failed, so it is not repeated. The list then
        // holds one null craft, and the check further down drops an order that needs one.
        menu_order_group = 0;
        menu_order_craft[0] = launched;
        menu_order_craft_count = 1;
    }
    dynamic* first = menu_order_craft_count > 0 ? menu_order_craft[0] : nullptr;
    object_core* object = menu_order_object;
    dynamic* target = object ? object->as_dynamic() : nullptr;
    const int code = menu_order_code;
    // 2.
    if (code == order_priority_add_code && target && !priority_list_add(target)) {
        // The list is full: the menu that picks the entry to replace opens.
        menu_order_object = nullptr;
        menu_order_craft[0] = nullptr;
        // The object cannot be listed here, as priority_list_add succeeds for a listed one, so the
        // toggle does not remove it but opens the replacement menu.
        return priority_list_toggle(target);
    }
    // These six codes work without an ordered craft. The others use *first or the craft list, so a
    // missing craft must stop them before the switch.
    const bool needs_craft = code != order_player_target_code && code != order_view_region_code &&
                             code != order_group_leader_code && code != order_priority_add_code &&
                             code != order_zoom_to_code && code != order_fire_control_code;
    if (needs_craft && !first) return nullptr;
    // 3.
    switch (code) {
        case order_fly_to_code:
            pending_each_craft([&](dynamic& c) { order_fly_to(c, object); });
            break;
        case order_jump_at_code:
            if (region_location* where = object ? object->location_record() : nullptr)
                pending_each_craft([&](dynamic& c) { order_goto_location(c, where); });
            break;
        case order_attack_code: pending_each_craft([&](dynamic& c) { order_strike(c, object); }); break;
        // The names cross over: the escort code makes the target the craft's leader, while the
        // defend code calls order_escort.
        case order_escort_code: pending_each_craft([&](dynamic& c) { set_leader(c, target); }); break;
        case order_defend_code: pending_each_craft([&](dynamic& c) { order_escort(c, target); }); break;
        case order_tow_code: {
            object_core* home = static_cast<object_core*>(head_resolve(first->home));
            order_tow(*first, object, 0, home, first->owner_slot >= 0 ? 4 : 0);
            break;
        }
        // Delivery repeats the tow order with the load each craft already has, and puts the chosen
        // object where the tow case passes the home.
        case order_deliver_code:
            pending_each_craft([&](dynamic& c) {
                order_tow(c, static_cast<object_core*>(head_resolve(c.tow_target)), 0, object, 0);
            });
            break;
        case order_collect_code:
            // The last argument is 0 for a full dynamic of class type 4 and 1 for everything else,
            // including an object that is no dynamic.
            if (object) order_recover(*first, object, target && class_type_of(*target) == 4 ? 0 : 1);
            break;
        case order_launch_missile_code:
            if (target) group_launch_missile(*first, *target);
            break;
        case order_goto_region_code:
            if (menu_jump_region) order_goto_region(*first, menu_jump_region->index);
            break;
        case order_player_target_code:
            if (dynamic* player = dynamics_player_craft(); player && object) {
                if (craft_record* c = craft_record_of(player)) c->craft_target = head_handle(object);
                // For an object that is no full dynamic the craft still gets the target handle,
                // but the map selection becomes null.
                tacops_selected = target;
            }
            break;
        case order_dock_code:
            if (target && !pending_is_player_carrier(*first) && head_resolve(first->home) != target)
                order_dock(*first, target, 10, 57);
            break;
        case order_hyperjump_code:
            if (menu_jump_region) {
                transit_jump(first, nullptr, menu_jump_region->name());
                // 4. The debug log or the cheat switch lets a new jump follow.
                const bool cheat = hotspot_test_mode && *hotspot_test_mode && !multiplayer_program;
                if (program_log || cheat)
                    first->jump_countdown_ms = 0;
            }
            break;
        case order_view_region_code:
            if (menu_jump_region) {
                tacops_view_region(menu_jump_region);
                // Read back after the call, so it records the region the map is really showing.
                tacops_chosen_region = tacops_region;
            }
            break;
        case order_group_leader_code:
            // 5.
            menu_order_code = 0;
            if (target) {
                const int type = class_type_of(*target);
                if (type >= 19 && type <= 26) {
                    menu_group_leader = target;
                    // On a network client, or for a craft that takes no player orders, the leader
                    // is remembered but no menu opens.
                    if (!network_client && target->takes_player_orders()) {
                        menu_group_class = type;
                        // The leader becomes the one ordered craft, and the return below skips the
                        // clearing at the end, so the group menu still finds it.
                        menu_order_craft[0] = target;
                        menu_order_craft_count = 1;
                        menu_order_preset = nullptr;
                        return menu_group_orders(nullptr, 0);
                    }
                }
            }
            break;
        case order_zoom_to_code:
            // 6.
            if (object) pending_show_on_map(object, 4.0f);
            break;
        case order_fire_control_code: pending_fire_control(object); break;
        default: break;
    }
    // 8.
    menu_order_craft[0] = nullptr;
    menu_order_craft_count = 0;
    return nullptr;
}

// An object already listed counts as success, so 0 means full or null. The room test has to come
// before the push.
int priority_list_add(dynamic* object) {
    if (!object) return 0;
    if (priority_list_contains(object)) return 1;
    if (!priority_list_has_room()) return 0;
    target_list_push(list_priority_targets, object);
    return 1;
}

void pending_order_reset() {
    menu_order_preset = nullptr;
    menu_target_category = 0;
    menu_order_object = nullptr;
    priority_candidate = nullptr;
    priority_menu_mode = 0;
    menu_group_leader = nullptr;
    menu_group_class = 0;
    recently_observed_filter = 0;
    menu_target_objects.fill(nullptr);
    menu_zone_centre = {};
    menu_zone_radius = 0;
    group_menus_reset();
}

void pending_order_forget(const object_core* object) {
    if (!object) return;
    if (menu_order_object == object) menu_order_object = nullptr;
    if (menu_order_preset == object) menu_order_preset = nullptr;
    if (priority_candidate == object) priority_candidate = nullptr;
    // Rows are blanked and not closed up, so row n stays at index n - 1. Code that reads a row
    // must accept null.
    for (object_core*& o : menu_target_objects)
        if (o == object) o = nullptr;
}
