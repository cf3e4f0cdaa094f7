#pragma once
#include <cstdint>

#include "core/core.h"
// Stand-in for the tactical map's state that the scene and the HUD read,
// until the tactical map lands (it replaces this here).

struct region;
struct dynamic;

// The region the tactical map shows, or null when it shows none.
extern region* tacops_region;
// The map's detail mode (0..3) on planet surfaces.
extern int tacops_detail;
// The object under the map's cursor; none until the map lands.
dynamic* tacops_hovered_object();
// The map's button bar: 0 closed, 1 open, 2 waypoints, 3 transporter,
// 4 orbital weapon.
extern int tacops_mode;

// The map's key handler while it shows a region: returns the code the key
// dispatcher goes on with (the stand-in records the call and passes the code).
int tacops_handle_key(int code, int character);
// Opens the tactical operations map (records "tacops_enter").
void tacops_enter();
// Keeps the map's camera position for the next visit (records
// "tacops_store_camera").
void tacops_store_camera();
// The display-update pause of the map's button.
extern bool tacops_updates_paused;

// The map's button-bar state the hotspots read and set, until the map holds
// it. A button's test answers false until the map lands, so its actions
// stay out of reach.
bool tacops_button_enabled(int button);
// Back to the map's start view (full: also its zoom; records
// "tacops_reset_view").
void tacops_reset_view(bool full);
// Back to the view the map had before it zoomed to an object (records
// "tacops_zoom_back").
void tacops_zoom_back();
extern uint8_t tacops_leave_request;  // the map closes at its next frame
extern int tacops_selected_slot;      // the craft slot the waypoint buttons edit
extern int tacops_pick_mode;          // what the next map click picks (0 nothing)
extern int tacops_ots_state;          // 0 choosing, 1 placing the detonation point
extern int tacops_ots_slot;           // the orbital weapon's store slot, 20 the random weapon, -1 none
extern dynamic* tacops_ots_object;    // the orbital weapon last launched
extern vec3d detonation_point;
extern uint8_t tacops_transport_busy;
extern uint8_t tacops_transporter_set;
extern vec3d transporter_position;
extern dynamic* tacops_follow_object;
extern dynamic* tacops_selected_object;  // the object the map shows selected  // the object the map's camera follows
// The transporter's cargo transfer to a position of a region: the object
// the map then shows, or null (records "transit_transfer_cargo_menu").
dynamic* transit_transfer_cargo_menu(region* r, const vec3d& position);
// The transporter takes the teams off a region (records "transit_disembark_teams").
void transit_disembark_teams(region* r);
// Whether the map's display updates are paused (the HUD's seeker pips
// stand still meanwhile).
bool tacops_display_paused();
