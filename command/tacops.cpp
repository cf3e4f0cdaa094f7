#include "command/tacops.h"

#include <string>

#include "dynamics/dynamics.h"

region* tacops_region = nullptr;
int tacops_detail = 0;
int tacops_mode = 0;
dynamic* tacops_hovered_object() { return nullptr; }
void hotspot_draw_tooltip() {}

bool tacops_updates_paused = false;
bool tacops_display_paused() { return tacops_updates_paused; }

int tacops_handle_key(int code, int) {
    standin_record(("tacops_handle_key " + std::to_string(code)).c_str(), nullptr);
    return code;
}

void tacops_enter() { standin_record("tacops_enter", nullptr); }
void tacops_store_camera() { standin_record("tacops_store_camera", nullptr); }
