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
