#pragma once
// The planet services that start-up, the main loop and shutdown call (the
// terrain engine's start and stop are the surface link's).

// Builds the space-view planet meshes and generated textures once (nothing
// on the console); planet_release frees them.
void planet_init();
void planet_release();
// Forgets which surface regions the cached pictures belong to: the next
// draw of each planet reads its picture again.
void planet_texture_cache_clear();

// What lies at a position of a planet surface, for the HUD and the
// tactical map: the owner codes of the ownership region (with the
// separator between them), the map zone's name and the site's scene name
// with its owner's codes, all upper case; "NONE" outside such an area. The
// last record found answers while it holds the position; after a failed
// search the next ten calls answer "NONE" without searching. Each text is
// kept in one buffer until the next call of the same function.
struct vec3d;
struct ded2Planet;
const char* planet_region_owner_text(const vec3d& position, char separator, const ded2Planet* planet);
const char* planet_mzone_text(const vec3d& position, const ded2Planet* planet);
const char* planet_site_text(const vec3d& position, const ded2Planet* planet);

// The map zone whose tile holds a map point of the loaded planet
// (`ded2CurrentPlanet`): null outside every zone or without a planet. Map
// point (X, Y) is planet point (Y + H, H - X) with H half the planet's side.
// (The surface link, surface_link.h, answers the map's other questions.)
struct ded2MZone;
ded2MZone* planet_mzone_at(const vec3d& point);
