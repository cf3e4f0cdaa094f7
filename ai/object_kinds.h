#pragma once
// What the AI asks of an object's class, shared by its files.
#include <cstdint>

#include "dynamics/dynamics.h"
#include "world/world.h"

namespace ai_kinds {

inline constexpr uint32_t class_weapon = 0x4000;

// The class's type number, -1 without a definition.
inline int type_of(const dynamic& d) {
    const objdef* def = d.definition();
    return def ? def->class_type : -1;
}
// The class's flag word, 0 without a definition.
inline uint32_t flags_of(const dynamic& d) {
    const objdef* def = d.definition();
    return def ? def->class_flags : 0;
}
// In a region on a planet's surface.
inline bool on_surface(const dynamic& d) {
    const region* r = region_from_handle(d.region);
    return r && r->surface_kind != 0;
}

}  // namespace ai_kinds
