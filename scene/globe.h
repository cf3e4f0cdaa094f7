#pragma once
// A map location drawn as a wireframe globe: a fixed grid of latitude and
// longitude lines on a sphere of radius 1400, 4000 units straight ahead of
// the viewer, turned by the view's orientation, the far side left out. The
// grid is built on the first use and kept.
#include <bitset>
#include <cstdint>

#include "core/core.h"

struct obj_transform;

constexpr int globe_rows = 9, globe_columns = 17;
constexpr int globe_quads = (globe_rows - 1) * (globe_columns - 1);
// The grid's points (latitude -85..85 degrees by rows, longitude 0..360 by
// columns, the last column repeating the first) and each quad's outward
// normal (row 8 and column 16 keep their point's direction).
extern zrVector globe_points[globe_rows][globe_columns];
extern zrVector globe_normals[globe_rows][globe_columns];
void globe_build();
// The quads facing the viewer under a view orientation (bit 16 i + j for
// quad (i, j)); the view's position plays no part.
std::bitset<globe_quads> globe_visible_quads(const obj_transform& view);
// Draws the facing quads' edges in `argb` with the caller's viewport and
// view matrix.
void g2d_draw_wireframe(const obj_transform& view, uint32_t argb);
