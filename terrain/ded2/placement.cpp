/*
 * Finds the scene items of a planet's sites near a point and either lists them as placements or
 * reshapes the cell window beneath them. Both modes share one walk that narrows from zones whose
 * tile meets the query box to sites and then items inside it. Collect mode starts the table
 * afresh, while ground mode leaves the table and its count alone. Entries beyond the count are
 * leftovers of earlier queries.
 */
#include "terrain/ded2/placement.h"

#include "terrain/ded2/cells.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/heights.h"
#include "terrain/ded2/scenes.h"
#include "terrain/ded2/window.h"

ded2Placement ded2Placements[ded2MaxPlacements];
int32_t ded2PlacementCount = 0;
int32_t ded2PlacementsFound = 0;

namespace {

// The low end is excluded and the high end included, so an edge lying exactly on the border of two
// tiles belongs to the lower one only.
bool ded2EdgeInside(double low, double high, double a, double b) {
    return (low < a && a <= high) || (low < b && b <= high);
}

// Ground mode for one taken item in cell (cx, cz) of its zone's tile.
void ded2ShapeGround(const ded2Scene& scene, const ded2SceneItem& item, int32_t cx, int32_t cz) {
    // -1 means no level chosen yet. Ground raised to the sea fixes it at 0; otherwise the first
    // levelling texture supplies its cell's height, and the item's later blocks reuse it so that
    // they join flat.
    float level = -1.0f;
    ded2Cell& own = ded2Cells[ded2WrapWindow(cx)][ded2WrapWindow(cz)];
    if (scene.flags != 1 && item.raiseToSea == 1 && own.height <= 0) {
        own.height = 0;
        level = 0;
    }
    if (item.groundLayer != 0) {
        own.variant = 20;
        own.layer = uint8_t(item.groundLayer & 0xFF);
    }
    for (int32_t i = 0; i < scene.textureCount && i < ded2MaxSceneTextures; ++i) {
        const ded2SceneTexture& t = scene.textures[i];
        const int32_t tx = cx + t.dx, tz = cz - t.dz;
        // Painted cells beyond the window are dropped, not wrapped, so a scene at one edge does
        // not paint the opposite one.
        if (tx < 0 || tx >= 256 || tz < 0 || tz >= 256) continue;
        ded2Cell& cell = ded2Cells[tx][tz];
        cell.variant = 20;
        cell.layer = t.layer;
        if (!t.level) continue;
        cell.levelled = 1;
        if (level == -1.0f) level = cell.height;
        ded2LevelCells(tx, tz, level);
    }
}

}  // namespace

bool ded2BoxMeetsTile(const ded2QueryBox& box, const ded2QueryBox& tile) {
    return ded2EdgeInside(tile.xmin, tile.xmax, box.xmin, box.xmax) &&
           ded2EdgeInside(tile.zmin, tile.zmax, box.zmin, box.zmax);
}

bool ded2PointInBox(const ded2QueryBox& box, double px, double pz) {
    return box.xmin < px && px <= box.xmax && box.zmin < pz && pz <= box.zmax;
}

void ded2LevelCells(int32_t cx, int32_t cz, float h) {
    ded2Cells[ded2WrapWindow(cx)][ded2WrapWindow(cz)].levelled = 1;
    // The block is the cell's four corners (cx..cx + 1, cz..cz + 1) and one ring around them, so
    // the slope begins outside the neighbouring cells.
    for (int32_t x = cx - 1; x <= cx + 2; ++x)
        for (int32_t z = cz - 1; z <= cz + 2; ++z) ded2Cells[ded2WrapWindow(x)][ded2WrapWindow(z)].height = h;
}

int32_t ded2CollectSiteObjects(int32_t planetIndex, double x, double z, float radius, int32_t mode) {
    if (mode == ded2GroundMode) radius = 102400.0f;
    const ded2QueryBox box{x - radius, x + radius, z - radius, z + radius};
    if (mode == ded2CollectMode) {
        ded2PlacementsFound = 0;
        ded2PlacementCount = 0;
    }
    if (planetIndex >= 0 && planetIndex < ded2PlanetCount && ded2Planets) {
        for (ded2MZone* zone = ded2Planets[planetIndex].mzones; zone; zone = zone->next) {
            const double x0 = double(zone->tileX) * ded2TileUnits, z0 = double(zone->tileZ) * ded2TileUnits;
            if (!ded2BoxMeetsTile(box, {x0, x0 + ded2TileUnits, z0, z0 + ded2TileUnits})) continue;
            for (ded2Site* site = zone->sites; site; site = site->next) {
                // The site's own point must lie in the box as well: items of a site outside it are
                // skipped even when they stand inside.
                if (!site->scene || site->index == -1 || !ded2PointInBox(box, site->x, site->z)) continue;
                const ded2Scene& scene = *site->scene;
                for (ded2SceneItem* item = scene.items; item; item = item->next) {
                    const double px = item->x + site->x, pz = item->z + site->z;
                    if (!ded2PointInBox(box, px, pz)) continue;
                    // The subtraction is done in double before narrowing, which keeps precision
                    // far from the origin. 1,700 units into the tile gives 2.125, cell 2.
                    const int32_t cx = int32_t(float(px - x0) / 800.0f), cz = int32_t(float(pz - z0) / 800.0f);
                    if (mode != ded2CollectMode) {
                        ded2ShapeGround(scene, *item, cx, cz);
                        continue;
                    }
                    ded2PlacementsFound = 1;
                    if (ded2PlacementCount == ded2MaxPlacements) continue;  // the table is full
                    ded2Placement& p = ded2Placements[ded2PlacementCount];
                    p.def = item->def;
                    p.x = px;
                    p.z = pz;
                    for (int k = 0; k < 3; ++k) p.rotation[k] = item->rotation[k] + scene.start[3 + k];
                    // Each part has room for 0..127 below the next: planet 1, zone 2, site 3, item
                    // 4 gives 2097152 + 32768 + 384 + 4 = 2130308. An index of 128 or more would
                    // run into the next part.
                    p.key = planetIndex * 2097152 + zone->index * 16384 + site->index * 128 + item->index;
                    p.region = zone->region;
                    float g = ded2HeightAt(px, pz);
                    // Items over water stand at sea level, unless the scene's flags are 1, which
                    // keeps them on the sea bed.
                    if (scene.flags != 1 && g < 0) g = 0;
                    p.y = double(g) + item->y;
                    item->placement = ded2PlacementCount++;
                }
            }
        }
    }
    return ded2PlacementsFound ? ded2PlacementCount : -1;
}
