/*
 * Keeps the selected-display state and resets it together with the camera.
 */
#include "scene/view_services.h"

#include "scene/camera.h"

player_hud_fields player_hud;

void view_services_reset() {
    camera_reset();
    player_hud = player_hud_fields{};
}
