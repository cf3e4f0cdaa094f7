#pragma once
// The tactical map over a planet surface: the detail mode chosen by the
// zoom, the terrain engine kept on the region's planet, and the planet's
// layers. The overview (detail 1) draws the whole planet as a flat map at
// half scale across map X, with its climate bands, hour lines, owner
// regions and map zones; the zone and local views (2, 3) draw the terrain
// window around the focus and the sites of the chosen zone.
#include <cstdint>

struct region;

// Set while the map is away from the overview: the next overview frame
// reads the planet's picture again. 1 at the start.
extern int tacops_planet_map_stale;

// The planet step of the map's frame (the map region is a planet surface).
void tacops_draw_planet_layers();
// Forgets what the planet step kept between frames (the planet load it
// made, the planet's zone and region marks).
void tacops_planet_reset();

// The terrain's time of day from the game's minute and the region's day
// (a day of 0 minutes counts as 1,440); nothing without a planet location.
void tacops_set_time_of_day(const region* r);

// How the planet step loads a planet and the planet's picture: the
// terrain engine's loader and the picture cache's unless a test sets its own.
struct tacops_planet_loaders {
    void (*planet)(const char* name) = nullptr;      // null: the engine's load, detail on
    bool (*picture)(const region* surface) = nullptr;  // null: the picture cache's load
};
extern tacops_planet_loaders tacops_planet_load;
