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

// A full object is active while its life is; a static (a location's
// object) always is.
inline bool active(const object_core* o) { return o && (!o->is_full() || o->life == life_active); }
inline object_core* resolve(platform::handle32 h) { return static_cast<object_core*>(head_resolve(h)); }

// The order value (low half) and the order flag (the byte above it).
inline int16_t order_value_of(const dynamic& d) { return int16_t(uint32_t(d.order_value) & 0xffff); }
inline bool order_flag_of(const dynamic& d) { return (uint32_t(d.order_value) >> 16) & 0xff; }
inline void set_order_value(dynamic& d, int16_t value, bool flag = false) {
    d.order_value = int32_t((uint32_t(d.order_value) & 0xff000000u) | (uint32_t(flag ? 1 : 0) << 16) | uint16_t(value));
}

}  // namespace ai_kinds
