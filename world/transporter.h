#pragma once
// The transporter between the carrier and a region (beaming the people on
// its pad and the stores it holds down, and the marked people up again),
// setting the persons a craft carries down around it, moving crew between
// a shuttle and the ground vehicle it carries, loading a drone's cargo into
// its shuttle, and the player's eject or self-destruct command. The
// command state keeps who is where; these create and remove the objects
// that go with it.
#include <cstdint>

#include "core/core.h"

struct dynamic;
struct region;

// What the transporter needs of the floors above, filled at start-up; a
// null entry is skipped.
struct transporter_imports {
    // The player was set down: a shown tactical map resets, follows his
    // body and looks at it from the camera angles (binary angles) and zoom.
    void (*tacops_track_body)(dynamic* body, uint32_t yaw, uint32_t pitch, float zoom) = nullptr;
};
extern transporter_imports transporter_import;

// The people waiting on the pad and the stores in the transporter go down
// to `point` of `r`: on a planet surface everyone but the SFORCE marines
// (who do not survive it), in space only they. Stores that moved arrive in
// one cargo pod.
void transit_beam_down(region* r, const vec3d& point);
// The people of `r` marked for evacuation go up; what the transporter left
// behind waits for the next try.
void transit_beam_up(region* r);
// The persons `craft` carries (not the player, not SFORCE marines) are set
// down around it on a planet surface, following the first one, on waypoint
// set `set`.
void transit_deploy_teams(int set, dynamic& craft);
// Crew member `slot` moves from the shuttle into the ground vehicle it
// carries, or back; 1 when he moved.
int support_craft_board_oc(dynamic& shuttle, int slot);
int support_craft_board_sc(dynamic& shuttle, int slot);
// The carried drone's cargo goes into the shuttle's hold unit by unit
// until the hold is full.
void support_craft_load_drone_cargo(dynamic& shuttle);
bool support_craft_has_drone_cargo(dynamic& shuttle);
// Eject (a fighter in space) or self-destruct; on a planet surface a landed
// or floating shuttle or vehicle sets its crew down first. With `do_it`
// false only whether the command applies now.
bool transit_player_eject(bool do_it);

// Where entry `n` of a grid of spacing `spacing` from (x0, y0) stands: three
// to a row along +x, rows along +y.
vec3d transporter_grid_point(double x0, double y0, double spacing, int n);
