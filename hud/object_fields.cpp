// Stand-in values of the object record (see object_fields.h).
#include "hud/object_fields.h"

#include <unordered_map>
#include <unordered_set>

#include "core/core.h"
#include "dynamics/dynamics.h"

// Answers questions about an object by forwarding each to an optional callback in one shared
// table, tested on every call, so an entry may be filled at any moment. An empty entry gives a
// neutral value or one worked out from the object's own fields. Apart from the table, a map keyed
// by object address holds detected levels, where a missing entry and level 0 mean the same.
hud_object_field_table hud_object_fields;

int32_t object_tag_countdown_ms(const dynamic& object) {
    return hud_object_fields.tag_countdown_ms ? hud_object_fields.tag_countdown_ms(object) : 0;
}
bool object_flying(const dynamic& object) {
    if (hud_object_fields.flying) return hud_object_fields.flying(object);
    return object.posture == 7;  // the posture Fly
}
bool object_engaging_player(const dynamic& object) {
    return hud_object_fields.engaging_player && hud_object_fields.engaging_player(object);
}
float object_landing_approach_distance(const dynamic& object) {
    // The fallback below goes negative once the landing point lies inside the hull's radius.
    if (hud_object_fields.landing_approach_distance) return hud_object_fields.landing_approach_distance(object);
    // Until the landing keeps its own: from the craft's hull to the point.
    return vec3d_length(vec3d_sub(object.landing_point, object.position)) - object.radius;
}
const AssetClass* object_fleet_asset_class(const dynamic& object) {
    return hud_object_fields.fleet_asset_class ? hud_object_fields.fleet_asset_class(object) : nullptr;
}
uint8_t object_ping_phase(const dynamic& object) {
    return hud_object_fields.ping_phase ? hud_object_fields.ping_phase(object) : 0;
}
int8_t object_detection_level(const dynamic& object) {
    return hud_object_fields.detection_level ? hud_object_fields.detection_level(object) : 0;
}

namespace {
// The address is only a key and is never followed. An entry left behind would pass to a new object
// at the same address, hence the pruning in object_detected_keep.
std::unordered_map<const void*, uint8_t> detected_bytes;
}  // namespace

uint8_t object_detected(const void* object) {
    const auto it = detected_bytes.find(object);
    return it == detected_bytes.end() ? 0 : it->second;
}
void object_set_detected(const void* object, uint8_t level) {
    if (!object) return;
    if (level) detected_bytes[object] = level;
    else detected_bytes.erase(object);
}
void object_detected_keep(const void* const* keep, int count) {
    if (detected_bytes.empty()) return;
    // A zero or negative count makes an empty set, so every entry is forgotten.
    const std::unordered_set<const void*> listed(keep, keep + (count > 0 ? count : 0));
    std::erase_if(detected_bytes, [&](const auto& entry) { return !listed.contains(entry.first); });
}
void object_detected_reset() { detected_bytes.clear(); }
