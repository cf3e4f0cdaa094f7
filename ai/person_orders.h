#pragma once
// On-foot set-up and reactions of people on foot. The set-up makes the
// person's item manager (ai/item_manager.h); the kit is still a stand-in.
#include <string>

#include "core/core.h"

struct dynamic;
struct vec3d;

// Makes (or refreshes) the person's item manager and hangs its items on the
// body; the kit arguments are not read yet.
void fp_init_inventory(dynamic& object, int a, int b, int c);
void fp_select_best_weapon(dynamic& object, int slot);
// The save block of a person's item manager (`zrItemMgr::save`; an object
// without one writes the block of a fresh manager). The reader makes the
// manager when missing; false with the reason in `error` for a damaged block.
void item_counts_save(const dynamic& object, byte_writer& out);
bool item_counts_load(dynamic& object, byte_reader& in, std::string& error);

// A hurt AI person that can treat itself starts the self-care pause
// (ai/gestures.h). The posture of a person on foot (0 stand, 1 crouch, 2 prone).
void fp_hurt_reaction(dynamic& object);
void fp_set_posture(dynamic& object, int posture);
// The muzzle of the item a person holds (its kind-8 tag, in the person's
// frame); false when it holds none (the on-foot items are not built yet:
// always false). The height of a person's eyes above its origin (the
// stand-in: its radius).
bool fp_held_item_muzzle(dynamic& object, vec3d& position, vec3d& direction);
float fp_eye_height(const dynamic& object);
// The item manager of a person on foot: the current item (-1 none, or not
// ready yet) and the posture (0 stand, 1 crouch, 2 prone, 5 swim, 8 prone
// dive; the record's posture byte without a manager). The sensor view: the
// headgear's device is on.
int fp_current_item(const dynamic& object);
int fp_posture(const dynamic& object);
bool fp_sensor_view(const dynamic& object);
// A person hiding from view (the on-foot stand-in: nobody hides).
bool fp_concealed(const dynamic& object);
