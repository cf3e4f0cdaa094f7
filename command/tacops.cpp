#include "command/tacops.h"

region* tacops_region = nullptr;
int tacops_detail = 0;
int tacops_mode = 0;
dynamic* tacops_hovered_object() { return nullptr; }
void popup_menu_view_check() {}
void hotspot_draw_tooltip() {}
