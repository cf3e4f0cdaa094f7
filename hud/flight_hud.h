#pragma once
// The flight HUD over the 3D view of a craft's cockpit: the velocity marker,
// the ground-proximity chevrons and alarm, the gun boresight or sight, the
// gun-ready tone, the pitch ladder, the altitude and speed read-outs with
// their tapes, the engagement-envelope cue of a surface target; and above
// the view the heading read-out with its row of steering markers. Every
// routine works on the player's craft and leaves the 2D clip as it found it
// (except `hud_draw_flight_path`, which leaves the full screen).
#include <cstdint>
#include <optional>

#include "core/core.h"
#include "dynamics/dynamics.h"

// The ms until the ground-proximity alarm may sound again.
extern int32_t ground_alarm_timer;
// The last gun-ready value seen (the ready tone sounds on its rising edge).
extern int32_t gun_ready_last;
// The object whose forward speed the player's craft follows (the follow
// key sets and clears it; flight control drops it when it leaves the
// region); none for no match.
extern platform::handle32 speed_match_target;
// The height in metres the terrain following steers the craft to; none
// while nothing keeps one (the tape then draws no reference line).
extern std::optional<float> terrain_reference_height;

// Velocity marker, chevrons, boresight or gun sight, ready tone and pitch
// ladder; (x1, y1, x2, y2) clip the ladder.
void hud_draw_flight(int x1, int y1, int x2, int y2);
// One ladder line about `hud_rotation_center`, ends in unscaled pixels,
// turned by (cos, sin) in 2^30 fixed point; dashed in five pieces.
void hud_ladder_line(int x1, int y1, int x2, int y2, int32_t cos, int32_t sin, bool dashed);
// The altitude read-out at (x, y): the bare number when compact, else the
// tape with the predicted ground and the reference line; the ceiling and
// hold markers beside either. Planet surfaces only.
void hud_draw_altitude(int x, int y, int half_height, bool compact);
// The speed read-out at (x, y), the tape when asked, the commanded-speed
// marker with its tag (" M" while matching speed, else the flight mode).
void hud_draw_speed(int x, int y, int half_height, bool with_tape);
// Whether the craft lies inside the engagement envelope of its surface
// target: a box with a triangle for each condition that holds.
void hud_draw_envelope_cue(int x, int y, int half_size, int marker_size);

// The four conditions of the envelope cue, worked out apart from drawing;
// `checked` false when the target draws no cue at all.
struct hud_envelope_state {
    bool checked = false;
    bool inside = true, near = true, above = true, below_top = true;
};
hud_envelope_state hud_envelope_of(const dynamic& craft, const dynamic& target, int sensor);

// The heading read-out at (x, y) with the navigation reference's name and the
// steering markers along a row of `half_width` either side; the waypoint's
// number and distance (or region) at the row's right end.
void hud_draw_flight_path(int x, int y, int half_width, int heading, int always_one);
// The heading in whole degrees (0..359) of a 16-bit binary angle.
int hud_heading_degrees(int heading);
// Marker kinds of the steering row.
inline constexpr int strip_caret = 0;
inline constexpr int strip_nav = 1;
inline constexpr int strip_waypoint = 2;
inline constexpr int strip_jump_point = 3;
inline constexpr int strip_supply = 4;
// One marker of the row, slid by the bearing of `direction` (the craft's
// frame: forward, lateral, vertical), or at (x, y) itself as a legend.
void hud_strip_marker(int x, int y, int half_width, int text_height, int step, int kind, vec3d direction,
                      bool use_direction);
// The row offset of a direction in the craft's frame; false while it lies
// past the row's end and the slow blink hides it.
bool hud_strip_offset(const vec3d& direction, int half_width, int step, int& offset);

// The next waypoint's marker on the row at (x, y) and its two texts at
// the row's right end (34 and 21 units down).
void hud_draw_next_waypoint(dynamic& craft, int x, int y, int half_width, int text_height, int step);

// Start values (tests).
void hud_flight_reset();
