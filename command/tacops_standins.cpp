/*
 * Transit calls that move no cargo or teams: each passes its own name, and the craft if it has
 * one, to standin_record.
 */
#include "command/tacops_standins.h"

#include <string>

#include "dynamics/dynamics.h"

uint8_t tacops_transport_busy = 0;
dynamic* transit_transfer_cargo_menu(region*, const vec3d&) {
    standin_record("transit_transfer_cargo_menu", nullptr);
    return nullptr;
}
void transit_disembark_teams(region*) { standin_record("transit_disembark_teams", nullptr); }
void transit_deploy_teams(int code, craft_record* craft) {
    // The code is appended as one character, so 65 records "transit_deploy_teams A".
    const std::string what = "transit_deploy_teams " + std::string(1, char(code));
    standin_record(what.c_str(), craft);
}
