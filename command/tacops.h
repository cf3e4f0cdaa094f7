#pragma once
// Stand-in for the tactical map's state that the scene and the HUD read,
// until the tactical map lands (it replaces this here).

struct region;
struct dynamic;

// The region the tactical map shows, or null when it shows none.
extern region* tacops_region;
// The map's detail mode (0..3) on planet surfaces.
extern int tacops_detail;
// The object under the map's cursor; none until the map lands.
dynamic* tacops_hovered_object();
// The hotspot tooltip (stand-in until the cockpit's mouse lands: nothing).
void hotspot_draw_tooltip();
// The map's button bar: 0 closed, 1 open, 2 waypoints, 3 transporter,
// 4 orbital weapon.
extern int tacops_mode;

// The map's key handler while it shows a region: returns the code the key
// dispatcher goes on with (the stand-in records the call and passes the code).
int tacops_handle_key(int code, int character);
// Opens the tactical operations map (records "tacops_enter").
void tacops_enter();
// Keeps the map's camera position for the next visit (records
// "tacops_store_camera").
void tacops_store_camera();
// The display-update pause of the map's button.
extern bool tacops_updates_paused;
// Whether the map's display updates are paused (the HUD's seeker pips
// stand still meanwhile).
bool tacops_display_paused();
