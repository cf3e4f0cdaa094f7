#pragma once
// Stand-ins for the planet and terrain services that start-up, the main loop
// and shutdown call, until the planets and the terrain engine land (they
// replace these here). They only keep the state a caller can ask about.

// Builds the space-view planet meshes once; planet_release frees them.
void planet_init();
void planet_release();
// Starts the terrain engine once; planet_terrain_stop releases it when it runs.
void planet_terrain_start();
void planet_terrain_stop();
bool planet_terrain_running();
// Forgets the cached space-view planet textures.
void planet_texture_cache_clear();
// The terrain's water reflection level (0 none, 1 low, 2 medium, 3 high) and
// cloud quality (0 low, 1 medium, 2 high), from the display options; the
// stand-in keeps them.
void planet_terrain_set_quality(int water_reflection, int cloud_quality);
extern int terrain_water_reflection, terrain_cloud_quality;

// What lies at a position of a planet surface: the owner of the region
// (with its separator), the mission zone and the site. The stand-ins read
// "NONE", as outside such an area.
struct vec3d;
struct ded2Planet;
const char* planet_region_owner_text(const vec3d& position, char separator, const ded2Planet* planet);
const char* planet_mzone_text(const vec3d& position, const ded2Planet* planet);
const char* planet_site_text(const vec3d& position, const ded2Planet* planet);
