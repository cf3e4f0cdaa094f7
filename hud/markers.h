#pragma once
// The object markers of the 3D view and the scope projection: one routine
// marks an object or a bare point in camera space with one of eight shapes
// and a block of labels (name, race and caste, shield or timer, hull,
// condition, or the range of an unidentified object); the on-foot pass
// marks the persons and tagged objects around the player; the polar
// projection places a point on the round radar scope.
#include <cstdint>

#include "core/core.h"

struct dynamic;
struct obj_transform;

// The colour of the last marker that passed its object checks; the target
// marker takes it and sets it back to 0.
extern int hud_marker_colour;
// 0x1 hides names, 0x2 the numbers, 0x4 race and caste (the label key
// steps it through 0..7; the restart sets 4).
extern int hud_label_flags;

// Marker shapes (`style`); bit 0x100 adds a background box to the labels
// (such a value draws the plain box).
inline constexpr int marker_box = 0;
inline constexpr int marker_bracket = 1;
inline constexpr int marker_plus = 2;
inline constexpr int marker_corners = 3;
inline constexpr int marker_disc = 4;
inline constexpr int marker_square = 5;
inline constexpr int marker_name_tag = 6;
inline constexpr int marker_landing = 7;
inline constexpr int marker_label_box = 0x100;

// Marks `object` (null: a bare point) at camera-space (x, y, z); ranges are
// measured from `viewer`. `identified` shows the full labels whatever the
// identification; `sos_ring` rings an object that calls for help; styles 4
// and 5 show number + 1.
void hud_draw_object_marker(dynamic* object, const vec3d& viewer, double x, double y, double z, int colour, int style,
                            int identified, int sos_ring, int number);
// The on-foot marker pass with the camera frame.
void hud_draw_object_markers(const obj_transform& camera);
// The scope offset (px right, py up) of v in the viewer's frame on a scope
// of radius r pixels: the centre straight ahead, the rim straight behind.
// False within 10 units of the viewer (outputs untouched) or off the scope.
bool radar_project(const vec3d& v, int& px, int& py, int r);

// Start values (tests).
void hud_markers_reset();
