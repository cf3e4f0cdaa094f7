#pragma once
// Stand-ins for the HUD blocks that `hud_draw` and `cockpit_view_draw` hand
// their parts of the frame to, until each block's own issue lands here and
// replaces it: the navigation display. Each records "name
// args" in `cockpit_calls` (command/cockpit_standins.h) while recording is
// on, and draws nothing.
struct obj_transform;

// Every radar contact's screen position to -1, so a contact not drawn
// this frame cannot be clicked (hud/radar.cpp).
void contacts_clear_screen_positions();
// The navigation display over its rectangle in screen pixels.
void hud_draw_nav_display(int x1, int y1, int x2, int y2, const obj_transform& camera);
