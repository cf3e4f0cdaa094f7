#include "terrain/terrain_services.h"

#include "core/core.h"
#include "render/render.h"

namespace {
bool planets_built = false;
}

void planet_init() { planets_built = true; }
void planet_release() { planets_built = false; }

void planet_texture_cache_clear() {}

const char* planet_region_owner_text(const vec3d&, char, const ded2Planet*) { return "NONE"; }
const char* planet_mzone_text(const vec3d&, const ded2Planet*) { return "NONE"; }
const char* planet_site_text(const vec3d&, const ded2Planet*) { return "NONE"; }
