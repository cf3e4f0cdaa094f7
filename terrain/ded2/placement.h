#pragma once
// The placement query: walks the current planet's zones, sites and scene
// items around a point. Collect mode fills the placement table that the
// surface objects are made from; ground mode shapes the cell window under
// the items (painted ground layers, ground raised to the sea, levelled
// blocks).
#include <cstdint>

struct ded2ObjectDef;
struct ded2Region;

// One placed object.
struct ded2Placement {
    ded2ObjectDef* def = nullptr;
    double x = 0, y = 0, z = 0;  // y: the ground plus the item's own height
    float rotation[3] = {};
    int32_t key = 0;  // planet x 2,097,152 + zone x 16,384 + site x 128 + item
    ded2Region* region = nullptr;
};

inline constexpr int32_t ded2MaxPlacements = 256;
extern ded2Placement ded2Placements[ded2MaxPlacements];
extern int32_t ded2PlacementCount;
extern int32_t ded2PlacementsFound;  // the last collect query found an object

inline constexpr int32_t ded2CollectMode = 0;
inline constexpr int32_t ded2GroundMode = 1;

struct ded2QueryBox {
    double xmin = 0, xmax = 0, zmin = 0, zmax = 0;
};

// Collect or ground mode around (x, z); answers the placement count when
// the last collect query found objects, else -1. The table holds 256
// placements; items past them are not placed.
int32_t ded2CollectSiteObjects(int32_t planetIndex, double x, double z, float radius, int32_t mode);
// A tile is searched when an edge of the query box lies inside it on each axis.
bool ded2BoxMeetsTile(const ded2QueryBox& box, const ded2QueryBox& tile);
// xmin < px <= xmax and zmin < pz <= zmax.
bool ded2PointInBox(const ded2QueryBox& box, double px, double pz);
// Cell (cx, cz) becomes levelled; the 4 x 4 cells from (cx - 1, cz - 1)
// take height h (indices wrapped into the window).
void ded2LevelCells(int32_t cx, int32_t cz, float h);
