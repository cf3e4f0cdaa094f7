#pragma once
// The cockpit layer drawn over the 3D view each frame (stand-in until the
// cockpit view lands: nothing is drawn).
struct region;
struct obj_transform;

void cockpit_view_draw(region* r, const obj_transform& camera);
