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
