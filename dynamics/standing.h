#pragma once
// Standing on structures: an object that stands on another keeps a node in
// that carrier's `attached` list with its position in the carrier's frame;
// the region update carries it along (world/region_update.cpp). A node
// whose object is null is free and is reused before a new one is made.
// Invariant: when X stands on K, K's list holds exactly one node of X, and X
// comes after K in their region's object list.
#include "platform/platform.h"

struct dynamic;

// Settles `object` on `other` below it (true), unless the slope is too steep
// for it when `check_slope` asks (false); a probe that finds nothing between
// them also answers true, with nothing changed.
bool land_on(dynamic& object, dynamic* other, bool check_slope);
// Adds the child's node to the carrier's list, or refreshes its local
// position; returns the node's handle (null when it could not be made).
platform::handle32 attach(dynamic& carrier, const dynamic& child);
// Unlinks and frees the child's node; nothing when there is none.
void remove_attached(dynamic& carrier, const dynamic& child);
// Frees the whole list; every attached object stands on nothing.
void release_attached(dynamic& carrier);
// Leaves what the object stands on.
void detach(dynamic& object);
// Moves the object behind its carrier in the region list when it is ahead.
void follow_carrier_order(dynamic& object);
// `object` takes old's place on old's carrier.
void take_over_attachment(dynamic& object, dynamic& old);
// Everything attached to old stands on `object` instead.
void take_over_attached(dynamic& object, dynamic& old);
