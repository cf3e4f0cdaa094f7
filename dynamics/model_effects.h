#pragma once
// The effects a moving object carries on its model: the trails attached to
// the model's effect tags (tag kind 11) by the object's trail kind, the
// muzzle flashes a launch adds, and the impact-mark list that hit marks and
// flashes share (members of `dynamic`: start_trail, release_model_effects,
// add_muzzle_flash, expire_impact_marks). The effect objects themselves
// are the effects' (reached through `dynamics_import`).
#include <cstdint>

#include "core/core.h"
#include "platform/platform.h"

class zrModel;

// `state_bits` of the trail.
inline constexpr uint8_t state_trail_attached = 0x01;
inline constexpr uint8_t state_trail_none = 0x02;  // the model has no effect tag for its kind

// A mark on an object (a hit's scorch, a muzzle flash), in the object's
// `impact_marks` list; aged by the world tick and freed at 0.
#pragma pack(push, 1)
struct impact_mark {
    platform::handle32 next;
    uint32_t flags = 0;        // 8 a hit mark, 0x2000008 a muzzle flash
    vec3d position;            // a flash: the muzzle; a hit: in the object's frame
    float size = 0;            // the flash's size, the hit mark's radius
    int16_t kind = 0;
    float direction[3] = {};
    int32_t lifetime = 0;      // milliseconds left
    vec3d axes[2];             // a flash: its two vectors; a hit: the axes across it
};
#pragma pack(pop)
static_assert(sizeof(impact_mark) == 4 + 4 + 24 + 4 + 2 + 12 + 4 + 48);

inline constexpr uint32_t impact_mark_flash = 0x2000008u;
inline constexpr int32_t muzzle_flash_lifetime = 125;

// The mark of a list handle (null for a null or stale one).
impact_mark* impact_mark_from_handle(platform::handle32 h);
// A zeroed mark appended at the end of the list (an allocation failure is
// fatal with the module stem "Dyn_gen").
impact_mark* impact_mark_append(platform::handle32& list, int line);

// The ContrailFX option: "off", "bitmap" or "particle" (any case); the
// configuration's unless a test points it elsewhere.
extern const char* (*contrail_fx_option)();

// The trail kind of a class type ("fighter", "missile" ...); null: none.
// A missile's needs the class flag 0x4000.
const char* trail_kind_of(int class_type, uint32_t class_flags);

// Attaches the effects of every kind-11 tag of the node and its children for
// the trail kind; sets *attached when one is made. `flag` goes to the
// particle contrails. Returns 0.
int model_attach_tag_effects(zrModel* node, const char* kind, bool* attached, int flag);
// Releases what those tags carry, recursively. Returns 0.
int model_release_tag_effects(zrModel* node);
