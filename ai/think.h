#pragma once
// The think step of the object update and the decision routines it hands an
// object to. An object thinks every few seconds (a fresh random period after
// each think); between thinks its navigation and weapons run on the order,
// state, target and goal the last think left.
#include <cstdint>

struct dynamic;

// Counts the think timer down by `elapsed_ms`; when it has run out: settles
// the friendly-fire grudges, keeps the terrain records the object refers to,
// draws the next period (15-30 s for class type 14, else 4-10 s) and runs
// the decision routine that fits the object (the player's directly flown
// craft: its target list; a person: the on-foot AI; else `ai_think`). A new
// target is logged; an idle active object starts its activity pulse.
void think_step(dynamic& object, int32_t elapsed_ms);
// The friendly-fire account of a think: hits since the last think turn into
// a grudge that keeps three quarters each think; above 100 the pair turns
// hostile.
void settle_grudges(dynamic& object);

// The craft AI (craft_ai.h): the decision routine of every object that is
// neither a person nor the player's directly flown craft.
void ai_think(dynamic& object);

// The on-foot AI (ai/foot_ai.cpp): the decision routine of a person on foot.
void fp_ai(dynamic& object);

// The diagnostics menu's object-tracking switch: while set, no AI object
// searches for targets. The command interface's diagnostics menu flips it.
extern uint8_t disable_object_tracking;
