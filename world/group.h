#pragma once
// Object groups: the shared, loaded form of a model or of a region's scene
// (its static objects). Groups are cached in one list for the whole run and
// dropped only when the world restarts. A group is an ordinary record (its
// loader parses the scene file field by field), reached from the byte records
// through its handle in `group_handles()`.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"

struct object_core;
class zrModel;

// What a group owns beyond its fields: its animation and its extras.
struct group_attachment {
    virtual ~group_attachment() = default;
};

inline constexpr int16_t group_from_model_list = 0x01;
inline constexpr int16_t group_linked = 0x04;
inline constexpr int16_t group_kept = 0x08;
inline constexpr int16_t group_bounds_computed = 0x10;
inline constexpr int16_t group_bounds_valid = 0x20;
inline constexpr int16_t group_extremes_computed = 0x40;  // `extreme_points` are current

struct object_group {
    int16_t object_count = 0;      // objects linked into a region using the group, plus its statics
    platform::handle32 data;       // owned block, freed with the group
    platform::handle32 statics;    // head handle of the first static object (`object_core`, flags bit 31)
    std::vector<object_group*> sub_groups;  // the groups of the models that make up this one; a listed
                                            // one is shared, an unlisted one belongs to this group
    std::array<uint8_t, 24> loader_fields{};  // carried from a group file
    std::string name;              // the model or scene file name
    vec3d centre;
    float radius = 1073676288.0f;
    int16_t flags = 0;
    object_group* older = nullptr;  // towards `group_list_oldest`
    object_group* newer = nullptr;  // towards `group_list_newest`
    platform::handle32 model;       // the group's model instance, null for a scene group; a sub-group's
                                    // is a node of its parent's model, deleted with that tree
    std::unique_ptr<group_attachment> animation;
    std::vector<std::unique_ptr<group_attachment>> extras;
    platform::handle32 handle;      // this group's own handle
    vec3d box_min;                  // model axes; kept once computed (flags 0x10, 0x20)
    vec3d box_max;
    // Eight points at the model's outer extremes (game axes): the largest and
    // smallest x, y and z, a last vertex that was none of those, and the
    // origin; the tow beam aims at them.
    std::array<vec3d, 8> extreme_points{};
    // One unit normal per triangle of the model's mesh lists (model axes),
    // made by the collision ray test on first use.
    std::vector<zrVector> face_normals;

    int16_t sub_group_count() const { return int16_t(sub_groups.size()); }
};

extern object_group* group_list_newest;
extern object_group* group_list_oldest;

// A new group with its handle, not yet in the list.
object_group* group_create(std::string name);
// The group a handle names, or null.
object_group* group_from_handle(platform::handle32 h);
// Appends a static object (heap `object_core`, flags bit 31 set here) to the
// front of the group's statics and counts it; the group owns it from now on.
void group_add_static(object_group& group, object_core* member);
// Inserts at the newest end of the group list and sets flag 0x04.
void group_link(object_group* group);
// Frees an unlisted group with its unlisted sub-groups, data, attachments,
// statics and their model instances; nothing for null or a listed group.
void group_free(object_group* group);
// Frees the oldest group that is not kept; false when none is left. The
// groups still listed forget it as a sub-group.
bool group_flush_one();

// The cached group of a model or scene file: one trailing upper-case "C" is
// dropped and the list searched newest first without case. Otherwise
// "NULL.3DC" goes to the scene loader without a region (no group) and any
// other name to group_load_model_group.
object_group* group_find_or_load(const char* name);
// A group built from a model file (a trailing "C" dropped): the model, a
// radius reaching both corners of its box, and one sub-group per sub-object
// of the model, recursively; linked into the group list. A model that is
// missing or refused gives null.
object_group* group_load_model_group(const char* name);
// The group of a scene model file: the listed group of that name, else one
// built from the file's instance list (flags 0x01): a static member for every
// instance whose model is the name of a class, with the group of that class,
// placed as the instance. No instances: null.
object_group* group_from_model(const char* file);
// The node a group's model handle names (model groups and sub-groups).
zrModel* group_model(const object_group* group);

// The group's box (model axes) from its model's mesh vertices under
// `transform` and its sub-groups' under their node placements; computed
// once, later calls give the kept box. False when the group has no vertices
// (no model or empty meshes).
bool group_compute_bounds(object_group& group, const zrMatrix& transform, vec3d& min, vec3d& max);
// A static member's box in world axes, from its group's box (model point
// (x, y, z) is world (z, -x, y)); computed once and kept in the member. A
// call while it is being computed, or for a member without a group box,
// gives false.
bool group_member_bounds(object_core& member, vec3d& min, vec3d& max);
