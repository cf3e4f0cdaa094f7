#include "world/transit_standins.h"

#include <string>

#include "dynamics/dynamics.h"

bool transit_eject_possible = true;

namespace {
void record(const std::string& what, const void* object = nullptr) { standin_record(what.c_str(), object); }
}  // namespace

void transit_select_destination() { record("transit_select_destination"); }
bool transit_player_eject(bool confirmed) {
    record("transit_player_eject " + std::to_string(int(confirmed)));
    return transit_eject_possible;
}
void transit_return_to_space() { record("transit_return_to_space"); }
void transit_autopilot_to(const vec3d&) { record("transit_autopilot_to"); }
void transit_hyperspace_request() { record("transit_hyperspace_request"); }
void transit_jump_to_target() { record("transit_jump_to_target"); }
void player_exit_craft(int region_index, int how) {
    record("player_exit_craft " + std::to_string(region_index) + " " + std::to_string(how));
}
void player_station_service() { record("player_station_service"); }
