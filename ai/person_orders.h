#pragma once
// On-foot set-up and reactions of people on foot. Stand-ins until the
// on-foot code lands: the set-up does nothing, the hurt reaction records the
// call through `order_standin_record` (dynamics/orders.h).
#include "core/core.h"

struct dynamic;
struct vec3d;

void fp_init_inventory(dynamic& object, int a, int b, int c);
void fp_select_best_weapon(dynamic& object, int slot);
// The save record of an on-foot item manager's counts (`zrItemMgr::save`).
// Until the item managers exist: an int16 count (at most 462) of int16
// counts, written empty; the reader takes the record and keeps nothing.
// False (nothing taken) for a count out of range or past the end.
void item_counts_save(const dynamic& object, byte_writer& out);
bool item_counts_load(dynamic& object, byte_reader& in);

// A hurt person may start its recovery action (records "hurt"). The
// posture of a person on foot (0 stand, 1 crouch, 2 prone).
void fp_hurt_reaction(dynamic& object);
void fp_set_posture(dynamic& object, int posture);
// The muzzle of the item a person holds (its kind-8 tag, in the person's
// frame); false when it holds none (the on-foot items are not built yet:
// always false). The height of a person's eyes above its origin (the
// stand-in: its radius).
bool fp_held_item_muzzle(dynamic& object, vec3d& position, vec3d& direction);
float fp_eye_height(const dynamic& object);
// The item manager of a person on foot: the current item (0 none) and the
// posture (0 stand, 1 crouch, 2 prone, 5 swim, 8 prone dive); the stand-ins
// answer no item and the record's posture byte. The sensor view (the
// person's vision device) is off until the on-foot items land.
int fp_current_item(const dynamic& object);
int fp_posture(const dynamic& object);
bool fp_sensor_view(const dynamic& object);
// A person hiding from view (the on-foot stand-in: nobody hides).
bool fp_concealed(const dynamic& object);
