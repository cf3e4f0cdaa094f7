#include "terrain/terrain_services.h"

#include <cmath>

#include "core/core.h"
#include "render/render.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine.h"

const char* planet_region_owner_text(const vec3d&, char, const ded2Planet*) { return "NONE"; }
const char* planet_mzone_text(const vec3d&, const ded2Planet*) { return "NONE"; }
const char* planet_site_text(const vec3d&, const ded2Planet*) { return "NONE"; }

ded2MZone* planet_mzone_at(const vec3d& point) {
    ded2Planet* p = ded2CurrentPlanet;
    if (!p) return nullptr;
    const double half = p->size * 102400.0;
    const double tile_x = std::floor((point.y + half) / 204800.0);
    const double tile_z = std::floor((half - point.x) / 204800.0);
    for (ded2MZone* z = p->mzones; z; z = z->next)
        if (z->tileX == tile_x && z->tileZ == tile_z) return z;
    return nullptr;
}
