#pragma once
// The navigation display, the left-hand cockpit display: four pages chosen
// with its page buttons, 0 the region map, 1 the waypoints (the carrier's
// inter-region route, a small craft's waypoint list), 2 the navigation
// relay (where the craft is, date and time), 3 the probe link (the carrier's
// probes). What a page shows is decided by functions of data alone (the
// page a kind shows, the route's legs and words, the waypoint rows and ETA,
// the relay and probe lines, the map projection and the surface radar), so
// it is checked apart from where it is drawn.
#include <cstdint>
#include <string>
#include <vector>

#include "core/core.h"

struct obj_transform;
struct craft_record;
struct dynamic;
struct region;
struct region_route;
struct waypoint_set;

// --- the dispatcher

// Draws the display over (left, top, right, bottom) in pixels with the
// camera's frame: background, "MALFUNCTION" without power, the page of the
// craft kind and its page byte, static while jammed.
void hud_draw_nav_display(int left, int top, int right, int bottom, const obj_transform& camera);

// The page a viewer shows for a stored page byte and the byte it leaves
// stored; `page` -1 draws nothing that frame. A multiplayer client's
// carrier cannot show the route or the probes (they are the server's) and
// goes to the relay; a small craft has no probe page.
struct nav_page_pick {
    int page = 0;
    uint8_t stored = 0;
};
nav_page_pick hud_nav_page_route(bool carrier, bool mp_client, int page);

// --- the carrier's route (page 1)

// The route the page shows (the world's HUD route, one of its holders),
// the craft it was built for and the start and destination it was built
// from (-1 none).
extern region_route*& nav_route;
extern const dynamic* nav_route_owner;
extern int32_t nav_route_start_cache;
extern int32_t nav_route_dest_cache;

// The record's route bytes: the selected leg (signed) and the leg count.
int8_t nav_selected_leg(const craft_record& c);
void set_nav_selected_leg(craft_record& c, int leg);
uint8_t nav_leg_count(const craft_record& c);
void set_nav_leg_count(craft_record& c, int count);

// The legs of a route: the index of the region each jump is taken in, up to
// the first hop that leads nowhere (an unused hop).
std::vector<int> hud_route_leg_regions(const region_route& route);

// Releases the route, forgets its owner and caches.
void hud_nav_clear_route();
// Drops the player craft's navigation target and its page (the navigation
// menus and the cancel key).
void nav_cancel_target();
// After a jump: the selected leg becomes the first leg taken in the
// carrier's new region.
void hud_nav_select_route_leg();
// Whether the craft is the carrier and its region is one of the route's.
bool hud_nav_route_has_region(const dynamic& craft);
// Rebuilds the route when it is stale (another owner, start or destination,
// or the carrier left it); true when a route is there afterwards.
bool hud_nav_refresh_route(craft_record& carrier);

// A line of a text page: its text and palette colour.
struct nav_line {
    std::string text;
    int colour = 0;
};
// The route page's nine lines (the selected leg clamped into the route
// first); empty without a route.
std::vector<nav_line> hud_route_lines(craft_record& carrier);

void hud_page_waypoint_tracking(int left, int right, int top, int bottom);

// --- the waypoint list (page 1 of small craft)

struct nav_waypoint_row {
    std::string left;   // "n: order"
    std::string right;  // distance or region, "" none
    int colour = 10;
    bool current = false;
    bool marker = false;  // the current waypoint in the craft's region
    vec3d position;       // where the waypoint is (for the marker)
};
struct nav_waypoint_page {
    bool has_set = false;
    nav_waypoint_row rows[8];
    int eta_seconds = 0;  // 0 none
};
// The rows of the craft's set; `speed` is the craft's speed in units a second.
nav_waypoint_page hud_waypoint_page(dynamic& craft, float speed);
// "ETA: h:mm:ss"; whether it shows at `blink_phase` (below 5 s it blinks).
std::string hud_eta_text(int seconds);
bool hud_eta_shown(int seconds, int blink_phase);

void hud_page_waypoints(int left, int right, int top, int bottom);

// --- the navigation relay (page 2)

struct nav_relay_line {
    std::string label, value;
    bool gap_before = false;  // a quarter line before it
};
std::vector<nav_relay_line> hud_relay_lines(const dynamic& craft, int screen_width);
// A planet position in kilometres from the map's middle: "%d N" / "%d S"
// of the northing, "%d W" / "%d E" of the easting.
std::string hud_relay_north(int km);
std::string hud_relay_east(int km);

void hud_page_nav_relay(int left, int right, int top, int bottom);

// --- the probe link (page 3)

// The selected slot held to 0..9: above 9 gives 0, below 0 gives 9.
int hud_probe_slot_wrap(int slot);
std::vector<std::string> hud_probe_lines(craft_record& carrier, int slot);

void hud_page_probe_link(int left, int right, int top, int bottom);

// --- the region map (page 0)

// The zoom exponent's limits: one map pixel is 2^z world units.
inline constexpr int map_zoom_min = 10;
inline constexpr int map_zoom_space_max = 26;
inline constexpr int map_zoom_surface_max = 19;
// The zoom after a zoom key: one step in (-1) or out (+1) within the limits.
int hud_map_zoom_step(int zoom, int step, bool surface);

// Where a point lies on the space map: v the offset from the player's craft
// in the camera's frame, (x, y) in map pixels right and up of the centre,
// the shade 0..63 (brighter above).
struct map_point {
    vec3d v;
    int x = 0, y = 0;
    int shade = 0;
};
map_point hud_map_project(const vec3d& position, const vec3d& player_position, const obj_transform& camera,
                          int zoom);
// The dot colour of a contact colour at a shade (opaque ARGB; palette 9
// reads 135 of the base palette).
uint32_t hud_map_dot_argb(int colour, int shade);
// Whether a map point lies strictly inside the rectangle.
bool hud_map_inside(int x, int y, int left, int right, int top, int bottom);

// The grid lines towards the target (none without a target), in pixels.
struct map_segment {
    int x1, y1, x2, y2;
};
std::vector<map_segment> hud_region_map_grid_lines(int left, int right, int top, int bottom,
                                                   const dynamic& craft, const vec3d* target);
void hud_region_map_grid(int left, int right, int top, int bottom, int colour);

// The surface radar: the sweep's direction for the clock (mode 1) and the
// ring's radius (modes 2 and 3, 0 when it does not show).
vec3d hud_sweep_direction(int sweep_ms);
int hud_ring_radius(int radius, int sweep_ms);
// Whether a swept contact at map offset (x, y) / world offset v is revealed
// this frame.
bool hud_sweep_reveals(const vec3d& v, const vec3d& sweep);
bool hud_ring_reveals(int x, int y, int ring);

void hud_page_region_map(int left, int right, int top, int bottom, const obj_transform& camera);
void hud_surface_map_tiles(int left, int right, int top, int bottom, const obj_transform& camera);
void hud_surface_map_contacts(int left, int right, int top, int bottom, const obj_transform& camera);

// Makes a masked 32-bit texture opaque again (formats 21 and 22; others are
// left as they are).
void texture_clear_alpha_mask(int texture);

// Every navigation global back to its start (tests).
void hud_nav_reset();
