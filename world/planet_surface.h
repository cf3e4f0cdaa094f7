#pragma once
// The one answer to "is this region a planet surface?".
#include "world/region.h"

// A region is a planet surface when its surface kind (its first byte: 7, 5
// or 6 below a planet, moon or other body) is set. The second byte, the
// surface flag, answers only whether an object there counts as in space
// (`object_core::in_space`); the region data sets both on a surface.
inline bool region_is_surface(const region* r) { return r && r->surface_kind != 0; }
