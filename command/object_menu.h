#pragma once
// The menu of one object (`tacops_selected`): clicked on the tactical
// map, the carrier's current target, or picked from a list. An object with
// a menu of its own (the carrier, a support craft's slot, a person or team,
// an allied command craft under the player's orders, a probe of the
// carrier) opens that one; any other object gets a small generic menu that
// sends shuttles to collect it, sends fighters or shuttles towards it, or
// shows its planet on the tactical map.
#include <array>
#include <string>

struct popup_menu;

// What the generic menu offers: 0 collect cargo, 2 observe a planet, 3 send
// craft to a jump point, 4 send craft to another object.
extern int menu_object_kind;
// The shuttle slot of each collect row, in row order.
inline constexpr int menu_collect_capacity = 16;
extern std::array<int, menu_collect_capacity> menu_collect_sc;
extern int menu_collect_count;

// A click on an object of the tactical map: the object's menu heads the chain.
void tacops_open_object_menu();
popup_menu* menu_object_context(popup_menu* menu, int row);
// The evacuation menu of a person object with person id 0.
popup_menu* menu_person_evacuate(popup_menu* menu, int row);
// Shuttle `slot` recovers the selected object, when it may take orders.
void menu_collect_with(int slot);
// "|SC-n (name)" and " verb" for each shuttle aboard or out, its slot kept
// in `menu_collect_sc`.
void menu_append_collect_rows(std::string& text, const char* verb);
void object_menu_reset();
