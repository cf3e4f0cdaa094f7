#include "command/tacops.h"

#include <string>

#include "dynamics/dynamics.h"

region* tacops_region = nullptr;
int tacops_detail = 0;
int tacops_mode = 0;
dynamic* tacops_hovered_object() { return nullptr; }

bool tacops_updates_paused = false;
bool tacops_display_paused() { return tacops_updates_paused; }

int tacops_handle_key(int code, int) {
    standin_record(("tacops_handle_key " + std::to_string(code)).c_str(), nullptr);
    return code;
}

void tacops_enter() { standin_record("tacops_enter", nullptr); }
void tacops_store_camera() { standin_record("tacops_store_camera", nullptr); }

bool tacops_button_enabled(int) { return false; }
void tacops_reset_view(bool) { standin_record("tacops_reset_view", nullptr); }
void tacops_zoom_back() { standin_record("tacops_zoom_back", nullptr); }
uint8_t tacops_leave_request = 0;
int tacops_selected_slot = 0;
int tacops_pick_mode = 0;
int tacops_ots_state = 0;
int tacops_ots_slot = -1;
dynamic* tacops_ots_object = nullptr;
vec3d detonation_point;
uint8_t tacops_transport_busy = 0;
uint8_t tacops_transporter_set = 0;
vec3d transporter_position;
dynamic* tacops_follow_object = nullptr;
dynamic* tacops_selected_object = nullptr;
dynamic* transit_transfer_cargo_menu(region*, const vec3d&) {
    standin_record("transit_transfer_cargo_menu", nullptr);
    return nullptr;
}
void transit_disembark_teams(region*) { standin_record("transit_disembark_teams", nullptr); }
