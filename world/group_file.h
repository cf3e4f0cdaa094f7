#pragma once
// Object-group files (.3DC): a region's scene of static objects, or a group
// made of parts, as one file of the fourth resource set. The reader builds an
// `object_group` field by field; the writer makes the same bytes from a
// description (the data builder, tests and fuzz seeds use it).
//
// File: i32 magic, a string (i16 length n, n bytes, NUL) that is dropped, i32
// S, the group header (its first 84 bytes), then - when S is not 84 - the
// arrays: NA 24-byte records, NS 4-byte sub-group slots, NM members (each an
// i16 length L and L bytes of a static object record); then NS sub-groups,
// each a string and, unless the string names a model (".3D"), an i32 size M
// counted like S, the whole 96-byte header and the sub-group's own arrays and
// sub-groups. S = 84 + NA x 24 + NS x 4 + the sum of the L.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/core.h"

struct object_group;
struct region;
struct resource_entry;

inline constexpr int32_t group_file_magic = 0x0B6AD3D5;
// The header's bytes kept in the file for the top group and for a sub-group.
inline constexpr size_t group_file_top_header = 84;
inline constexpr size_t group_file_sub_header = 96;
// Sub-groups nest at most this deep; a deeper file is refused.
inline constexpr int group_file_max_depth = 16;

#pragma pack(push, 1)

// The group header as the files lay it out. Its pointer fields mean nothing
// in a file: the reader ignores them and the writer writes zeros.
struct group_file_header {
    int16_t record_count = 0;     // NA: 24-byte records
    int16_t member_count = 0;     // NM: member records
    int16_t sub_group_count = 0;  // NS: sub-group references
    uint32_t data = 0;
    uint32_t statics = 0;
    uint32_t sub_groups = 0;
    uint8_t loader_fields[24] = {};
    uint32_t name = 0;
    double centre[3] = {};
    float radius = 0;
    int16_t flags = 0;
    uint32_t older = 0;
    uint32_t newer = 0;
    uint32_t model = 0;
    uint32_t animation = 0;
    uint32_t extras = 0;
};

#pragma pack(pop)

static_assert(sizeof(group_file_header) == group_file_sub_header);
static_assert(offsetof(group_file_header, member_count) == 2 && offsetof(group_file_header, sub_group_count) == 4);
static_assert(offsetof(group_file_header, data) == 6 && offsetof(group_file_header, statics) == 10);
static_assert(offsetof(group_file_header, sub_groups) == 14 && offsetof(group_file_header, loader_fields) == 18);
static_assert(offsetof(group_file_header, name) == 42 && offsetof(group_file_header, centre) == 46);
static_assert(offsetof(group_file_header, radius) == 70 && offsetof(group_file_header, flags) == 74);
static_assert(offsetof(group_file_header, older) == 76 && offsetof(group_file_header, newer) == 80);
static_assert(offsetof(group_file_header, model) == 84 && offsetof(group_file_header, animation) == 88);
static_assert(offsetof(group_file_header, extras) == 92);

// One member of a group to write: a static object record.
struct group_member_desc {
    int16_t location_id = 0;  // the record's class index: for a region's static, its location id
    obj_transform transform = {};  // placement; the position is its origin
    // Index into the group's sub-groups (the flag word gets bit 31, the
    // record refers to that sub-group); -1 for a member that is no static.
    int32_t sub_group = -1;
    // When not empty: the record's bytes as they stand (length L is their size).
    std::vector<uint8_t> raw = {};
};

// A group to write. A sub-group whose name holds ".3D" names a model group
// and is written as its name alone.
struct group_file_desc {
    std::string name = {};
    vec3d centre = {};
    float radius = 0;
    int16_t flags = 0;
    std::array<uint8_t, 24> loader_fields{};
    std::vector<std::array<uint8_t, 24>> records = {};
    std::vector<group_member_desc> members = {};
    std::vector<group_file_desc> sub_groups = {};
};

// The file bytes of a group; nothing when a count, length or string does not
// fit the format.
std::optional<std::vector<uint8_t>> group_file_bytes(const group_file_desc& group);

// Resolves a sub-group that names a model; null when it cannot be had.
using group_model_resolver = object_group* (*)(const char* name);

// Reads a .3DC image. The answer is the fatal text of a bad file ("" when
// none) and never ends the program; on a fault nothing is kept (model groups
// already cached stay cached) and the region is untouched.
// - No magic: no group, no fault.
// - A size, count, length, sub-group index or nesting the file cannot hold:
//   "Error Loading NAME".
// - A model sub-group that `resolve` cannot give: "ERROR_LOADING NAME" (the
//   text table's text).
// - With a region: the group's statics are bound to the region's locations;
//   a location left without one gives "REGION SCRIPT_REGION_STATIC_ERR
//   LOCATION" (the text table's text). On success the group is linked, is the
//   region's group and is `out`.
// - Without a region the group is read, checked and freed: `out` is null.
std::string group3dc_read(std::span<const uint8_t> image, const char* name, region* r, object_group*& out,
                          group_model_resolver resolve);

// The .3DC loader: the file `name` of the fourth resource set (or `entry`
// of it when given), read as above. A missing file ("SCRIPT_BAD_GROUP NAME"),
// a bad file, or - with a region - a file without the magic ends the program
// with exit code 1 through the fatal path. Without a region the answer is
// null.
object_group* group_load_3dc(const char* name, region* r, resource_entry* entry);
