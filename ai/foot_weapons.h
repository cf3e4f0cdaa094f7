#pragma once
// Weapons of a person on foot: drawing and arming items, the best weapon
// against a target, firing and throwing, the line of fire and the AI's fire
// step. The player's on-foot keys use the same actions.
#include <cstdint>

struct dynamic;
struct object_core;
struct vec3d;
class zrItemMgr;
class zrModel;

// Draws `item` (-1 holsters; rows 24-28 are armed for a throw instead);
// `mode` >= 0 asks for that fire mode. Returns the item in hand.
int fp_select_item(dynamic& person, int item, int mode);
// Draws the first usable weapon of the preference list (in space the
// designator row 23, in water nothing). Returns the item in hand.
int fp_select_best_weapon(dynamic& person, int target);
// Carried, `mode` not -1, and rounds loaded or magazines left in that mode.
bool fp_can_use(const zrItemMgr& items, int item, int mode);
// Fires, throws or holds the item in hand; `release` ends the hold of an
// armed grenade. True when something was fired, thrown or held.
bool fp_throw_item(dynamic& person, bool release);
// The first object in the line of fire (null: none); sets `aim_point`.
object_core* fp_weapon_muzzle(dynamic& person);
// The AI's fire step (the region update calls it while the fire countdown
// is 0).
void fp_combat(dynamic& person);
// The body model of the item in hand (rows 0-29), else null.
zrModel* fp_held_item(const dynamic& person);
// The muzzle of the item in hand (its kind-8 tag's two points, in the
// person's frame); false when it has none.
bool fp_held_item_muzzle(dynamic& person, vec3d& position, vec3d& direction);
// The person fired in its last fire step (its followers may fire too).
bool fp_firing(const dynamic& person);
// The player reloads the item in hand (forced), leaving the weapon zoom.
void player_fp_reload();
