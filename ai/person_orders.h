#pragma once
// Saved item counts and reactions of people on foot (the kit and the
// item manager's set-up are in ai/foot_kit.h).
#include <string>

#include "ai/foot_kit.h"
#include "ai/foot_weapons.h"
#include "core/core.h"

struct dynamic;
struct vec3d;

// The save block of a person's item manager (`zrItemMgr::save`; an object
// without one writes the block of a fresh manager). The reader makes the
// manager when missing; false with the reason in `error` for a damaged block.
void item_counts_save(const dynamic& object, byte_writer& out);
bool item_counts_load(dynamic& object, byte_reader& in, std::string& error);

// A hurt AI person that can treat itself starts the self-care pause
// (ai/gestures.h).
void fp_hurt_reaction(dynamic& object);
// The item manager of a person on foot: the current item (-1 none, or not
// ready yet) and the posture (0 stand, 1 crouch, 2 prone, 5 swim, 8 prone
// dive; the record's posture byte without a manager). The sensor view: the
// headgear's device is on.
int fp_current_item(const dynamic& object);
int fp_posture(const dynamic& object);
bool fp_sensor_view(const dynamic& object);
