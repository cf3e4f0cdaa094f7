#pragma once
// What a new profile's career and asset hand the player: the on-foot gear of
// the career's chosen gear profile with the asset's fuel and left-out items,
// and the class prefix of a capital ship's name. The new-profile form, the
// mission scripts and the on-foot code call them.
#include <cstddef>
#include <string>

// The gear choice of the new-profile form (the form sets it): the career
// whose gear a career of -1 takes (null: the player's own career) and the
// gear profile (one past the career's profiles takes the first).
struct roster_gear_selection {
    const char* career_name = nullptr;
    int gear = 0;
};
extern roster_gear_selection roster_gear_selected;

// The career names by career number 0..9; null for another number.
const char* roster_career_name(int career);

// The person model a new profile of career 0..9 takes (a commander of sex
// other than 0 the female one); "" for another number.
std::string roster_career_self_model(int career, int sex);

// Clears the on-foot items of the player's own person and fills them from
// the chosen gear profile of the career (-1: the form's career). With
// `with_supplies` the player's asset then sets the ship's reactor, cloak and
// shield fuel (items 71, 58, 67) to its FUEL values and every item of its
// IEXCLUDE list to none. Nothing without a player; always 0.
int roster_equip_career_gear(int career, int with_supplies);

// Gives a capital ship's name its class prefix in place and returns it:
// "ECV-" for side 0, "ICV-" for side 1, "GCV-" for side 2 of kind 1,
// "QVV-" otherwise. A name whose characters 2 to 4 are "cv-" (any case) has
// its first four replaced; any other is put behind the prefix. "none" (any
// case) stays as it is. The name stays within `size` bytes with its NUL
// (a longer result is cut), so the buffer decides how much of it is kept.
char* craft_name_set_prefix(char* name, size_t size, int side, int kind);
