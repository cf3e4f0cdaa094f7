#pragma once
// Stand-ins for what the tactical map's commands and frame need of other
// subsystems, until those land (they replace this file).
#include <cstdint>

#include "core/core.h"

struct region;
struct dynamic;
struct craft_record;

// The transporter is busy with a transfer: nothing sets it yet.
extern uint8_t tacops_transport_busy;
// The transporter's cargo transfer to a position of a region: the object
// the map then shows, or null (records "transit_transfer_cargo_menu").
dynamic* transit_transfer_cargo_menu(region* r, const vec3d& position);
// The transporter takes the teams off a region (records "transit_disembark_teams").
void transit_disembark_teams(region* r);
// The craft's away team goes down as team `code` ('1'..'9') (records
// "transit_deploy_teams CODE" with the craft).
void transit_deploy_teams(int code, craft_record* craft);
