#pragma once
// Gun mounts found on a model: the weapon-tag test of the mount search (the
// mounts themselves are members of the object record, dynamics/object.h).
class zrModel;

// Whether `node` carries a weapon tag of `tag_type` on a node named for it
// (type 3 needs "missile" in the name, types 6 and 8 "gun"); otherwise
// whether any descendant does.
bool node_has_weapon_tag(const zrModel* node, int tag_type);
