#pragma once
// The flight-path trail step: a moving object drops a marker behind it when
// the current view shows trails (`dynamic::drop_trail_marker`). The markers
// live in the region, which ages them out after 5000 ms; the scene draws them.
#include "dynamics/object.h"

struct region;

// What the trail step reads from the floors above (tests put fakes here).
struct trail_marker_imports {
    // The "FlightPathTrails" option.
    bool (*trails_on)() = nullptr;  // null: the configuration's
    // The view mode; null: 0 (the cockpit).
    int (*view_mode)() = nullptr;
    // The palette colour of the object's radar contact, -1 when it has none;
    // null: no object has one.
    int (*contact_colour)(const dynamic& object) = nullptr;
    // The region of the tactical map while the map shows one with its trail
    // display on; null (or a null result): none.
    region* (*map_region)() = nullptr;
};
extern trail_marker_imports trail_import;

// The view modes of the cockpit (player craft's target only), the external
// view (every object of the player's region) and the tactical map.
inline constexpr int trail_view_external = 31;
inline constexpr int trail_view_map = 32;
