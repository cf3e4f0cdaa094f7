/*
 * Passes a zone lookup to the general search with the loaded planet.
 */
#include "terrain/terrain_services.h"

#include "core/core.h"
#include "terrain/ded2/definitions.h"
#include "terrain/surface_objects.h"

ded2MZone* planet_mzone_at(const vec3d& point) { return planet_mzone_at(point, ded2CurrentPlanet); }
