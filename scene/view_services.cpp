#include "scene/view_services.h"

int view_mode = 0;
int external_view_active = 0;
int external_view_preset = -1;
player_hud_fields player_hud;

void camera_select_cockpit_view(int key) {
    view_mode = key - 1;
    external_view_active = 0;
}

void camera_set_external_view(int preset, int, float) {
    external_view_preset = preset;
    external_view_active = 1;
}

void view_services_reset() {
    view_mode = 0;
    external_view_active = 0;
    external_view_preset = -1;
    player_hud = player_hud_fields{};
}
