#pragma once
// The pending order: an order menu records an order code and its craft
// (`menu_order_code`, `menu_order_craft` in hotspot_dispatch.h), a target or
// region menu completes it, and `menu_apply_pending_order` carries it out.
// Also the priority row every craft menu offers. The target-picking menus
// that complete an order are in target_menus.h.
#include <array>
#include <string>
#include <vector>

#include "core/core.h"

struct dynamic;
struct object_core;
struct popup_menu;

// The order codes these menus set.
inline constexpr int order_fly_to_code = 1;
inline constexpr int order_jump_at_code = 2;
inline constexpr int order_attack_code = 3;
inline constexpr int order_escort_code = 4;
inline constexpr int order_defend_code = 5;
inline constexpr int order_tow_code = 6;
inline constexpr int order_deliver_code = 7;
inline constexpr int order_collect_code = 8;
inline constexpr int order_goto_region_code = 12;
inline constexpr int order_player_target_code = 13;
inline constexpr int order_dock_code = 22;
inline constexpr int order_hyperjump_code = 23;
inline constexpr int order_view_region_code = 24;
inline constexpr int order_group_leader_code = 25;
inline constexpr int order_priority_add_code = 29;
inline constexpr int order_zoom_to_code = 30;
inline constexpr int order_fire_control_code = 31;

// The entries of the priority list.
inline constexpr int priority_list_entries = 20;

// The object the next target menu takes without asking (used once).
extern dynamic* menu_order_preset;
// The object category a target menu lists (2 navigation).
extern int menu_target_category;
// The object the target menu picked (a located static for the location
// categories).
extern object_core* menu_order_object;
// Which recently observed objects the list shows: 0 all, 1 those that are
// no full dynamic, 2 full dynamics only.
extern int recently_observed_filter;
// The objects behind the rows of the category list, row n at index n - 1.
inline constexpr int menu_target_capacity = 1024;
extern std::array<object_core*, menu_target_capacity> menu_target_objects;
// The circle whose objects the zone category lists.
extern vec3d menu_zone_centre;
extern double menu_zone_radius;
// The object a full priority list would take in place of another, and what
// the priority menu does with its pick (2 replace).
extern dynamic* priority_candidate;
extern int priority_menu_mode;
// The allied command craft the group-order menu orders, and its class type.
extern dynamic* menu_group_leader;
extern int menu_group_class;

// Carries out the pending order with `menu_order_object` or
// `menu_jump_region`; the follow-up menu it opened, or null. Afterwards the
// craft list is empty; the code stays.
popup_menu* menu_apply_pending_order();
// The object joins the priority list when there is room: 0 when the list is
// full or the object null, else non-zero (an object already listed too).
int priority_list_add(dynamic* object);
// Whether the craft may take an order now: objects that are no player
// craft always; a fighter or shuttle when manned, or when it waits in its
// bay, is available and is launched now; the carrier, the player's body and
// ground vehicles when manned.
bool menu_craft_can_take_orders(dynamic* craft);
// One of the priority entries is empty.
bool priority_list_has_room();
// Removes a priority target, adds a new one, or (the list full) opens the
// menu that picks the entry it replaces.
popup_menu* priority_list_toggle(dynamic* object);
// Appends "|" and the priority row's text for the object (remove, add or
// replace); with `actions` the row's action joins them.
void menu_append_priority_row(std::string& text, std::vector<int>* actions, int action, dynamic* object);

// The rows the craft and object menus share. While `menu_zoom_back` is set:
// "|" MENU_GEN_ZOOM_BACK (action 1), the object's priority row (action 2)
// and a separator.
void menu_append_zoom_rows(std::string& text, std::vector<int>& actions, dynamic* object);
// The priority row chosen: a replace menu becomes the menu's child (the
// menu stays), else every menu closes.
popup_menu* menu_priority_choice(popup_menu* menu, dynamic* object);
// The craft becomes the player's target, shown on the video link page of
// the visual-data display.
void menu_target_on_video_link(dynamic* object);

// The object shown on the tactical map with the camera following it at
// `zoom` radii (outside the debug log only in a region the player's craft or
// carrier keeps in detail, while a game runs).
void pending_show_object_on_map(object_core* object, float zoom);

// Every pending-order global back to its start (tests, a new run).
void pending_order_reset();
// An object leaves the world: the pending order and the open lists forget it.
void pending_order_forget(const object_core* object);
