#include "world/transit_standins.h"

#include <string>

#include "dynamics/dynamics.h"

bool transit_eject_possible = true;

namespace {
void record(const std::string& what, const void* object = nullptr) { standin_record(what.c_str(), object); }
}  // namespace

void transit_select_destination() { record("transit_select_destination"); }
void transit_dock_confirm(bool yes) { record("transit_dock_confirm " + std::to_string(int(yes))); }
void transit_dock_cancel(bool yes) { record("transit_dock_cancel " + std::to_string(int(yes))); }
bool transit_player_eject(bool confirmed) {
    record("transit_player_eject " + std::to_string(int(confirmed)));
    return transit_eject_possible;
}
void transit_recover_target() { record("transit_recover_target"); }
void transit_return_to_space() { record("transit_return_to_space"); }
void transit_autopilot_to(const vec3d&) { record("transit_autopilot_to"); }
void transit_player_dock() { record("transit_player_dock"); }
void transit_hyperspace_request() { record("transit_hyperspace_request"); }
void transit_jump_to_target() { record("transit_jump_to_target"); }
void transit_jump(dynamic* craft, dynamic*, const char* region_name) {
    record(std::string("transit_jump ") + (region_name ? region_name : ""), craft);
}
void player_exit_craft(int region_index, int how) {
    record("player_exit_craft " + std::to_string(region_index) + " " + std::to_string(how));
}
void player_station_service() { record("player_station_service"); }
void transfer_cargo(dynamic& from, dynamic& to, int first, int last) {
    record("transfer_cargo " + std::to_string(first) + " " + std::to_string(last), &to);
    (void)from;
}
