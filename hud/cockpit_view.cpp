#include "hud/cockpit_view.h"

void cockpit_view_draw(region*, const obj_transform&) {}
