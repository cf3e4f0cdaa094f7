#pragma once
// Gun mounts found on a model: the weapon-tag test of the mount search (the
// mounts themselves are members of the object record, dynamics/object.h),
// and turning a mount towards a target. The muzzles of a mount are
// `gun_mount_tag_vectors` (dynamics/launch_services.h).
class zrModel;
struct dynamic;

// Whether `node` carries a weapon tag of `tag_type` on a node named for it
// (type 3 needs "missile" in the name, types 6 and 8 "gun"); otherwise
// whether any descendant does.
bool node_has_weapon_tag(const zrModel* node, int tag_type);

// Turns barrel `mount` (0..3) of weapon set `set` (0..2) of the object
// towards `target`; nothing when the object has no such mount. Without a
// target the mount returns towards pitch 0, yaw 0.1 (four steps). With one,
// a mount whose muzzle lies below the object's origin and whose highest
// pitch is above 0 hangs under the hull: its pitch range becomes -highest..0.
// The first muzzle aims: a yaw step, then a pitch step (reversed while the
// mount faces rearwards, |yaw| >= 90), each steering by 100 x the sine of
// the remaining angle; the yaw is then kept within -180..180.
void aim_gun_mounts(dynamic& object, dynamic* target, int set, int mount);
