#include "terrain/terrain_services.h"

namespace {
bool planets_built = false;
bool terrain_running = false;
}

void planet_init() { planets_built = true; }
void planet_release() { planets_built = false; }
void planet_terrain_start() { terrain_running = true; }
void planet_terrain_stop() { terrain_running = false; }
bool planet_terrain_running() { return terrain_running; }
void planet_texture_cache_clear() {}

int terrain_water_reflection = 0, terrain_cloud_quality = 2;
void planet_terrain_set_quality(int water_reflection, int cloud_quality) {
    terrain_water_reflection = water_reflection;
    terrain_cloud_quality = cloud_quality;
}

const char* planet_region_owner_text(const vec3d&, char, const ded2Planet*) { return "NONE"; }
const char* planet_mzone_text(const vec3d&, const ded2Planet*) { return "NONE"; }
const char* planet_site_text(const vec3d&, const ded2Planet*) { return "NONE"; }
