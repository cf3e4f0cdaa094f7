#pragma once
// Stand-ins for the tactical map's panel and commands,
// until those land (they replace this file).
#include <cstdint>

#include "core/core.h"

struct region;
struct dynamic;
struct craft_record;

// The map's button-bar state the hotspots read and set. A button's test
// answers false until the panel lands, so its actions stay out of reach.
bool tacops_button_enabled(int button);
extern uint8_t tacops_transport_busy;
// The transporter's cargo transfer to a position of a region: the object
// the map then shows, or null (records "transit_transfer_cargo_menu").
dynamic* transit_transfer_cargo_menu(region* r, const vec3d& position);
// The transporter takes the teams off a region (records "transit_disembark_teams").
void transit_disembark_teams(region* r);
// The craft's away team goes down as team `code` ('1'..'9') (records
// "transit_deploy_teams CODE" with the craft).
void transit_deploy_teams(int code, craft_record* craft);
// The pointer lies in the panel's video window: what
// `tacops_video_window_hit` says (false unless a test sets it) until the
// panel lands.
bool tacops_mouse_in_video();
extern bool tacops_video_window_hit;
// The map frame's layers still to come: the planet maps and the panel
// (each records its name).
void tacops_draw_planet_layers();
void tacops_panel_draw();
