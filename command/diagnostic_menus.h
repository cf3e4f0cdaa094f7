#pragma once
// The developer's menus behind the Diagnostics Menu hotspot, which answers
// only with the cheat switch: change the race, caste or class of the
// player's craft or of its target, create any object of the class tree
// beside a subject, switch the player into another of the player's craft,
// kill the player's person or destroy the craft, flip the debug switches and
// show the contact colours. Every handler follows the menu protocol
// (menu_protocol.h).
#include <cstdint>

#include "platform/platform.h"

struct popup_menu;
struct region;
struct dynamic;
struct object_core;
struct class_entry;

// What a class choice does: 0 remakes the player's craft, 1 its target, 2
// creates an object beside `diag_subject` in `diag_region`.
extern int diag_mode;
extern region* diag_region;
extern dynamic* diag_subject;
// The abstract class picked in the class menu.
extern const class_entry* diag_class;
// The object created last (a handle: it may leave the world while the
// menus are open); cleared when the diagnostic menu opens.
extern platform::handle32 diag_created;
// The classes behind the two class menus' rows.
inline constexpr int diag_row_cap = 100;
extern const class_entry* diag_class_rows[diag_row_cap];
extern int diag_class_count;
extern const class_entry* diag_object_rows[diag_row_cap];
extern int diag_object_count;

// The twelve debug switches in the diagnostic menu's row order, with the
// row texts (each lives with the code that reads it).
struct diag_switch_row {
    const char* text;
    uint8_t* value;
};
inline constexpr int diag_switch_count = 12;
const diag_switch_row* diag_switch_rows();

popup_menu* menu_diagnostics(popup_menu* menu, int row);
popup_menu* menu_diag_modify(popup_menu* menu, int row);
popup_menu* menu_diag_select_class(popup_menu* menu, int row);
popup_menu* menu_diag_select_object(popup_menu* menu, int row);
popup_menu* menu_diag_set_race(popup_menu* menu, int row);
popup_menu* menu_diag_set_caste(popup_menu* menu, int row);
popup_menu* menu_diag_set_cargo(popup_menu* menu, int row);
popup_menu* menu_diag_switch_to(popup_menu* menu, int row);
popup_menu* menu_diag_colours(popup_menu* menu, int row);

// The contact colours the colour check shows: the row name and its palette
// code (a code of 0 marks the separator).
struct diag_colour_row {
    const char* name;
    uint8_t colour;
};
inline constexpr int diag_colour_row_count = 16;
extern const diag_colour_row diag_colour_rows[diag_colour_row_count];

// An object leaving the world is no longer the menus' subject.
void diag_forget_object(const object_core* object);
// Tests: the diagnostics' state back to its start.
void diag_state_reset();
