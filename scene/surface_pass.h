#pragma once
// One frame of a planet surface: the terrain camera follows the view, the
// water's refraction and reflection are copied from the back buffer, then
// the sky, the region's objects, the ground, water, clouds and gas layers,
// the vegetation, the effects and the weather, all under linear fog, with
// an optional night-vision tint over the whole screen.
#include <cstdint>

#include "core/core.h"

struct region;
struct obj_transform;

// The view matrix of the ground around the eye, this frame's; the weather
// reads it.
extern zrMatrix surface_view_matrix;
// Night vision: whitens the scene's light and tints the screen green on a
// surface (not on the tactical map). A key toggles it, the restart clears it.
extern uint8_t night_vision_on;

// What the pass draws with. The entries are the terrain's passes, the
// scene's own and the weather; tests put recorders in their place.
struct surface_pass_step_table {
    // The terrain follows the view; 0 when no planet is loaded (nothing
    // else is drawn then).
    int (*follow_view)(region* r, const obj_transform& camera) = nullptr;
    void (*sky_dome)() = nullptr;
    void (*sky_plane)() = nullptr;
    void (*ground)(int32_t phase) = nullptr;
    bool (*clouds)() = nullptr;
    bool (*water)() = nullptr;
    void (*gas_layers)() = nullptr;
    void (*trees)() = nullptr;
    void (*terrain_models)() = nullptr;
    void (*grass)() = nullptr;
    void (*objects)(region* r, const obj_transform& camera, bool& viewport_pending) = nullptr;
    void (*effects)(region* r, const obj_transform& camera) = nullptr;
    void (*weather)() = nullptr;
};
// The real passes.
surface_pass_step_table surface_pass_default_steps();
extern surface_pass_step_table surface_pass_steps;

// The fog range and colour of a frame whose eye stands at height `h` (0 is
// the water level): under water 0..5,000 in the underwater colour,
// otherwise 5,000..60,000 in the fog colour.
struct surface_fog {
    float start, end;
    uint32_t colour;
};
surface_fog surface_fog_for(float h, uint32_t fog_colour, uint32_t underwater_colour);

// Back to the start state (tests).
void surface_pass_reset();
