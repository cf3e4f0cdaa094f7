// The navigation display's dispatcher, its route, waypoint, relay and probe
// pages, and the navigation operations the menus, keys and jumps call (see
// nav_display.h).
#include "hud/nav_display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/helpers.h"
#include "hud/markers.h"
#include "player/player.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"

// Draws the navigation panel: hud_draw_nav_display clips to the panel, checks switch and power,
// settles the page and calls at most one page routine. The route, waypoint, relay and probe pages
// get their text from functions that build it without drawing, so a page mainly lays it out. The
// route is cached in nav_route with its owner, start and destination; hud_nav_refresh_route
// compares these with the craft and searches again when one differs. The selected leg and the leg
// count live in the craft record's nav_bytes.
region_route*& nav_route = route_hud_current;
const dynamic* nav_route_owner = nullptr;
int32_t nav_route_start_cache = -1;
int32_t nav_route_dest_cache = -1;

namespace nav_detail {

constexpr uint32_t background_active = 0x80181864u;
constexpr uint32_t background_idle = 0x40181864u;
constexpr int nav_power_system = 6;
constexpr int nav_power_need = 5;
// A longer estimate than this is dropped to 0, which hides it; below eta_blink_s the text blinks,
// and at or below eta_min_speed none is worked out.
constexpr int eta_limit_s = 7200;
constexpr int eta_blink_s = 5;
constexpr float eta_min_speed = 1000.0f;

// The camera frame of the frame being drawn (the waypoint marker needs it).
const obj_transform* frame_camera = nullptr;

craft_record* player_record() { return craft_record_of(dynamics_player_craft()); }

bool mp_client() { return multiplayer_program && !dedicated_server; }

region* region_at(int index) { return index >= 0 && index < region_count && regions ? &regions[index] : nullptr; }

int region_index_of(const dynamic& d) {
    const region* r = region_from_handle(d.region);
    return r ? r->index : -1;
}

const char* region_text(const region* r, int which) {
    const char* s = r ? connect_string(r->names[which]) : nullptr;
    return s ? s : "";
}

// Text beyond 159 characters is cut off. The arguments go straight to snprintf, so they must be
// plain values and C strings; a std::string needs c_str().
std::string format(const char* f, auto... args) {
    char text[160];
    std::snprintf(text, sizeof text, f, args...);
    return text;
}

}  // namespace nav_detail

// --- the dispatcher

nav_page_pick hud_nav_page_route(bool carrier, bool mp_client, int page) {
    // The first value is the page to draw now, the second the one the craft keeps; -1 draws
    // nothing this time, and the stored page comes up on the next call. A client's carrier on page
    // 3 gets {-1, 2}: one empty frame, then the relay. A number out of range goes to page 0 at
    // once.
    if (page < 0 || page > 3) return {0, 0};
    if (carrier) {
        // The route and the probes are the server's: a client shows the relay.
        if (mp_client && (page == 1 || page == 3)) return {-1, 2};
        return {page, uint8_t(page)};
    }
    if (page == 3) return {-1, 0};
    return {page, uint8_t(page)};
}

// The clip is saved once and restored on each return after that, so a new way out must restore it
// too.
void hud_draw_nav_display(int left, int top, int right, int bottom, const obj_transform& camera) {
    using namespace nav_detail;
    char trace[96];
    std::snprintf(trace, sizeof trace, "hud_draw_nav_display %d,%d,%d,%d", left, top, right, bottom);
    cockpit_call_record(trace);
    craft_record* c = player_record();
    if (!c) return;
    hud_clip_record saved;
    hud_save_clip(saved);
    g2d_set_clip(left, top, right, bottom);
    if (!nav_display_on(*c)) {
        hud_restore_clip(saved);
        return;
    }
    g2d_fill_box_alpha(left, right, top, bottom, active_display(*c) == 1 ? background_active : background_idle);
    left += 2, right -= 2, top += 2, bottom -= 2;
    // Without power the stored page is left alone, so the same page returns when power does.
    if (!c->ensure_power(nav_power_system, nav_power_need)) {
        g2d_text_pal(msgtree_lookup("MALFUNCTION"), (left + right) / 2, (top + bottom) / 2, 9, 1, 4, false);
        hud_restore_clip(saved);
        return;
    }
    // Points at the caller's camera, which is good only for this call; it is cleared after the
    // page so that no stale pointer stays.
    frame_camera = &camera;
    const nav_page_pick pick = hud_nav_page_route(c->kind_carrier != 0, mp_client(), nav_page(*c));
    nav_page(*c) = pick.stored;
    switch (pick.page) {
    case 0: hud_page_region_map(left, right, top, bottom, camera); break;
    case 1:
        if (c->kind_carrier) hud_page_waypoint_tracking(left, right, top, bottom);
        else hud_page_waypoints(left, right, top, bottom);
        break;
    case 2: hud_page_nav_relay(left, right, top, bottom); break;
    case 3: hud_page_probe_link(left, right, top, bottom); break;
    default: break;
    }
    frame_camera = nullptr;
    if ((c->event_bits & 0x80) || (hud_strip_flags(*c) & 0x20)) g2d_noise(left, top, right, bottom);
    hud_restore_clip(saved);
}

// --- the route

int8_t nav_selected_leg(const craft_record& c) { return int8_t(c.nav_bytes[1]); }
// The byte is read back as signed, so 255 comes back as -1; hud_route_lines relies on this to wrap
// from the first leg to the last.
void set_nav_selected_leg(craft_record& c, int leg) { c.nav_bytes[1] = uint8_t(leg); }
uint8_t nav_leg_count(const craft_record& c) { return c.nav_bytes[3]; }
void set_nav_leg_count(craft_record& c, int count) { c.nav_bytes[3] = uint8_t(count); }

// Lists the region each jump leaves from, not where the last one arrives: hops 3 to 7 and 7 to 2
// give {3, 7}.
std::vector<int> hud_route_leg_regions(const region_route& route) {
    // An unused hop is all zeros: a jump from a region to itself, which no
    // search makes. Region 0 is a region like any other.
    std::vector<int> legs;
    for (const auto& hop : route.hops) {
        if (hop[1] == hop[2]) break;
        legs.push_back(hop[1]);
    }
    return legs;
}

// Releases the route before forgetting it; the owner and both cache values go with it, so that the
// next refresh sees it as stale.
void hud_nav_clear_route() {
    if (nav_route) route_release(nav_route);
    nav_route = nullptr;
    nav_route_owner = nullptr;
    nav_route_start_cache = -1;
    nav_route_dest_cache = -1;
}

// Drops the object being navigated to. An index_word below 0 means there is nothing to cancel on
// the craft, though clear_nav_second has already run by then.
void nav_cancel_target() {
    if (gamer) gamer->clear_nav_second();
    dynamic* craft = dynamics_player_craft();
    craft_record* c = craft_record_of(craft);
    if (!c || c->index_word < 0) return;
    // Resolved before route_gate is emptied below, because both target fields are cleared only if
    // they point at this very object; a target chosen otherwise stays.
    object_core* nav_object = static_cast<object_core*>(head_resolve(c->route_gate));
    if (nav_object && c->get_target() == nav_object) set_target(*c, nullptr);
    if (nav_object && head_resolve(c->craft_target) == nav_object) c->craft_target = {};
    nav_page(*c) = 0;
    c->order_bits = uint8_t(c->order_bits & ~0x03);
    c->route_gate = {};
    c->index_word = -1;
}

// Moves the selection to the leg that leaves from the current region. If the region is on no leg,
// the selection stays as it was.
void hud_nav_select_route_leg() {
    craft_record* c = craft_record_at(0);
    if (!nav_route || !c) return;
    const std::vector<int> legs = hud_route_leg_regions(*nav_route);
    const int here = nav_detail::region_index_of(*c);
    const int count = std::min<int>(nav_leg_count(*c), int(legs.size()));
    for (int i = 0; i < count; ++i) {
        if (legs[size_t(i)] == here) {
            set_nav_selected_leg(*c, i);
            return;
        }
    }
}

// False for a craft that is not a carrier, which makes hud_nav_refresh_route search anew on each
// call while it has a destination. The route's end is not among the legs, so a craft that has
// arrived counts as off the route.
bool hud_nav_route_has_region(const dynamic& craft) {
    const craft_record* c = craft_record_of(const_cast<dynamic*>(&craft));
    if (!c || !c->kind_carrier || !nav_route) return false;
    const std::vector<int> legs = hud_route_leg_regions(*nav_route);
    return std::find(legs.begin(), legs.end(), nav_detail::region_index_of(craft)) != legs.end();
}

// Returns whether a route is available, not whether it was rebuilt. With no destination it leaves
// whatever is held untouched.
bool hud_nav_refresh_route(craft_record& c) {
    const int destination = c.goal_region;
    if (destination < 0) return nav_route != nullptr;
    // The route is reused only for the same craft, start and destination, and while the craft is
    // in a region the route leaves from. Moving along the legs alone keeps it; straying off them
    // or another write to route_position forces a search.
    const bool stale = !nav_route || nav_route_owner != &c || c.route_position != nav_route_start_cache ||
                       destination != nav_route_dest_cache || !hud_nav_route_has_region(c);
    if (!stale) return true;
    hud_nav_clear_route();
    const int start = nav_detail::region_index_of(c);
    c.route_position = int16_t(start);
    set_nav_selected_leg(c, 0);
    nav_route = start >= 0 ? route_between(start, destination) : nullptr;
    if (!nav_route) {
        hud_nav_clear_route();
        return false;
    }
    set_nav_leg_count(c, int(hud_route_leg_regions(*nav_route).size()));
    nav_route_owner = &c;
    nav_route_start_cache = start;
    nav_route_dest_cache = destination;
    return true;
}

std::vector<nav_line> hud_route_lines(craft_record& c) {
    using namespace nav_detail;
    if (!nav_route) return {};
    const std::vector<int> legs = hud_route_leg_regions(*nav_route);
    const int count = std::min<int>(nav_leg_count(c), int(legs.size()));
    if (count <= 0) return {};
    // A step past either end wraps round and is written back: with 3 legs, 3 becomes 0 and -1
    // becomes 2.
    int selected = nav_selected_leg(c);
    if (selected > count - 1) selected = 0;
    if (selected < 0) selected = count - 1;
    set_nav_selected_leg(c, selected);
    const char* word = msgtree_lookup("HUD_W_UPCOMING");
    const int here = region_index_of(c);
    // The word tells where the selected leg stands against the craft's region. With the craft on
    // leg 1, leg 0 is prior, leg 1 next and leg 2 upcoming; off the route it stays upcoming.
    for (int i = 0; i < count; ++i) {
        if (legs[size_t(i)] != here) continue;
        if (selected == i) word = msgtree_lookup("HUD_W_NEXT");
        else if (selected < i) word = msgtree_lookup("HUD_W_PRIOR");
        break;
    }
    const region* leg = region_at(legs[size_t(selected)]);
    // The destination line names where the route ends: the region the
    // last jump leads to.
    const region* last = region_at(nav_route->hops[count - 1][2]);
    std::vector<nav_line> lines;
    lines.push_back({format("%s %d %s %d", msgtree_lookup("HUD_W_WAYPOINT"), selected + 1, msgtree_lookup("HUD_W_OF"),
                            count),
                     15});
    lines.push_back({format("%s %s:", word, msgtree_lookup("HUD_W_JUMP")), 15});
    lines.push_back({region_text(leg, 1), 7});
    lines.push_back({region_display_name(leg ? leg->name() : nullptr), 7});
    lines.push_back({"---/---", 7});
    lines.push_back({msgtree_lookup("HUD_W_DEST"), 15});
    lines.push_back({region_text(last, 1), 7});
    lines.push_back({region_display_name(last ? last->name() : nullptr), 7});
    lines.push_back({"---/---", 7});
    return lines;
}

void hud_page_waypoint_tracking(int left, int right, int top, int bottom) {
    craft_record* c = nav_detail::player_record();
    if (!c) return;
    hud_nav_refresh_route(*c);
    if (!nav_route || c->goal_region < 0) {
        hud_page_waypoints(left, right, top, bottom);
        return;
    }
    const std::vector<nav_line> lines = hud_route_lines(*c);
    if (lines.empty()) {
        hud_page_waypoints(left, right, top, bottom);
        return;
    }
    const int x = (left + right) / 2, lh = h_units(12);
    int y = top + h_units(8);
    for (const nav_line& l : lines) {
        g2d_text_pal(l.text.c_str(), x, y, 8, 1, uint32_t(l.colour), false);
        y += lh;
    }
}

// --- the waypoint list

std::string hud_eta_text(int seconds) {
    return nav_detail::format("ETA: %d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Zero stands for no estimate. Under 5 seconds the text vanishes in blink phase 1, so it flashes
// just before arrival.
bool hud_eta_shown(int seconds, int blink_phase) { return seconds != 0 && !(seconds < nav_detail::eta_blink_s && blink_phase == 1); }

nav_waypoint_page hud_waypoint_page(dynamic& craft, float speed) {
    using namespace nav_detail;
    nav_waypoint_page page;
    waypoint_set* w = craft.waypoint_set();
    if (!w) return page;
    page.has_set = true;
    const region* own = region_from_handle(craft.region);
    // The stored index trails the row in use by one, so -1 highlights the first row.
    const int current = w->current + 1;
    for (int n = 0; n < waypoints_per_set; ++n) {
        nav_waypoint_row& row = page.rows[n];
        const bool empty = w->orders[n] == order_end_of_list;
        row.left = format("%d: %s", n + 1, tactical_order_text(w->orders[n]));
        row.colour = empty ? 96 : 10;
        row.current = n == current;
        if (empty) continue;
        const region* r = w->region_at(n);
        if (!r) continue;
        // A range needs a common region; a waypoint elsewhere shows its region's name instead, in
        // brackets unless that region is a surface.
        if (r == own) {
            row.position = w->position_at(n, craft);
            const float distance = vec3d_length(vec3d_sub(row.position, craft.position));
            char text[48];
            hud_format_km(text, sizeof text, "R:", distance);
            row.right = text;
            if (row.current) {
                row.marker = true;
                if (speed > eta_min_speed) {
                    // Distance 6000 at speed 2000 gives 3000 seconds; more than 7200 is stored as
                    // 0 and so not shown.
                    const double eta = double(distance) * 1000.0 / double(speed);
                    page.eta_seconds = eta > eta_limit_s ? 0 : int(eta);
                }
            }
        } else if (r->surface_kind != 0) {
            row.right = format("%s", r->name() ? r->name() : "");
        } else {
            row.right = format(" (%s) ", region_display_name(r->name()));
        }
    }
    return page;
}

void hud_page_waypoints(int left, int right, int top, int bottom) {
    using namespace nav_detail;
    dynamic* craft = dynamics_player_craft();
    if (!craft) return;
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    // The single-player program measures with the plain velocity.
    const vec3d velocity = multiplayer_program ? craft->frame_velocity(scene_frame_clock_ms()) : craft->velocity;
    const nav_waypoint_page page = hud_waypoint_page(*craft, vec3d_length(velocity));
    if (!page.has_set) {
        g2d_text_pal(msgtree_lookup("HUD_NO_WAY1"), cx, cy - 1, 10, 1, 4, false);
        g2d_text_pal(msgtree_lookup("HUD_NO_WAY2"), cx, cy + 1, 8, 1, 4, false);
        return;
    }
    const int lh = h_units(12);
    const int y0 = (top + bottom - 10 * lh) / 2;
    for (int n = 0; n < waypoints_per_set; ++n) {
        const nav_waypoint_row& row = page.rows[n];
        const int y = y0 + n * lh;
        if (row.current) g2d_box_pal(left + 1, y - 1, right - 1, y + lh - 2, 10, true);
        g2d_text_pal(row.left.c_str(), left + 2, y, 0, 0, uint32_t(row.colour), false);
        if (!row.right.empty()) g2d_text_pal(row.right.c_str(), right - 2, y, 4, 0, 10, false);
        // The marker goes into the 3D view, not the panel: hud_draw_object_marker opens the clip
        // to the full screen and restores the panel's afterwards. It prints n + 1, which matches
        // the row number, and without a frame camera it is left out.
        if (row.marker && frame_camera) {
            const waypoint_set* w = craft->waypoint_set();
            const int style = w && w->kinds[n] == waypoint_object ? marker_square : marker_disc;
            const vec3d p = view_from_world(*frame_camera, row.position);
            hud_draw_object_marker(nullptr, craft->position, p.x, p.y, p.z, hud_color(), style, 0, 0, n);
        }
    }
    if (hud_eta_shown(page.eta_seconds, scene_blink_phase()))
        g2d_text_pal(hud_eta_text(page.eta_seconds).c_str(), right - 2, y0 + waypoints_per_set * lh, 4, 0, 10, false);
}

// --- the navigation relay

std::string hud_relay_north(int km) {
    // Zero counts as north: -12 reads 12 N, 0 reads 0 N and 5 reads 5 S.
    return km < 1 ? nav_detail::format("%d N", -km) : nav_detail::format("%d S", km);
}
std::string hud_relay_east(int km) {
    return km < 1 ? nav_detail::format("%d W", -km) : nav_detail::format("%d E", km);
}

std::vector<nav_relay_line> hud_relay_lines(const dynamic& craft, int screen_width) {
    using namespace nav_detail;
    std::vector<nav_relay_line> lines;
    const region* r = region_from_handle(craft.region);
    const bool narrow = screen_width < 800;
    const bool surface = r && r->surface_kind != 0;
    if (surface) {
        const region_location* planet = location_from_handle(r->planet_location);
        const char* planet_name = planet ? connect_string(planet->name) : nullptr;
        lines.push_back({"PLANET: ", planet_name ? planet_name : ""});
        lines.push_back({msgtree_lookup("HUD_L_REGION"), planet_region_owner_text(craft.position, '-', ded2CurrentPlanet)});
        lines.push_back({"MZONE: ", planet_mzone_text(craft.position, ded2CurrentPlanet)});
        lines.push_back({"SCENE: ", planet_site_text(craft.position, ded2CurrentPlanet)});
        if (planet_surface_loaded(r) && ded2CurrentPlanet) {
            // h moves the origin, so that values below it read as north and west; a size of 100
            // gives 10240. The position comes from the planet camera, not from craft.position.
            const int h = int(double(ded2CurrentPlanet->size) * 256.0 * 800.0 * 0.0005);
            lines.push_back({narrow ? "POS: " : "POSITION: ", hud_relay_north(planet_camera_z_km() - h)});
            lines.push_back({"", hud_relay_east(planet_camera_x_km() - h)});
        } else {
            // Two blank lines hold the place of the position, so date and time stay on the same
            // rows.
            lines.push_back({"", ""});
            lines.push_back({"", ""});
        }
    } else {
        lines.push_back({msgtree_lookup("HUD_L_QUAD"), region_text(r, 4)});
        lines.push_back({msgtree_lookup("HUD_L_SECTOR"), region_text(r, 3)});
        lines.push_back({"", region_text(r, 2)});
        lines.push_back({msgtree_lookup("HUD_L_REGION"), region_display_name(r ? r->name() : nullptr)});
    }
    char clock[64];
    game_time_text(clock, sizeof clock);
    const std::string text = clock;
    // The clock text is cut at its first blank: the time is what follows, or empty without one,
    // and the date is the first 10 characters.
    const size_t blank = text.find(' ');
    std::string time = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    if (surface) {
        char local[96];
        time += " -";
        time += planet_local_time_text(r, local, sizeof local, craft.position.x, craft.position.y,
                                       scene_blink_phase() != 0);
    }
    lines.push_back({msgtree_lookup("HUD_L_DATE"), text.substr(0, 10), true});
    lines.push_back({msgtree_lookup("HUD_L_TIME"), time});
    // The weather lines wait for the surface weather's table of conditions.
    return lines;
}

void hud_page_nav_relay(int left, int right, int top, int bottom) {
    (void)right;
    const dynamic* craft = dynamics_player_craft();
    if (!craft) return;
    const region* r = region_from_handle(craft->region);
    const bool surface = r && r->surface_kind != 0;
    const int x = left + w_units(60), lh = h_units(12);
    int y = (top + bottom - (surface ? 11 : 6) * lh) / 2;
    for (const nav_relay_line& l : hud_relay_lines(*craft, scene_screen_width())) {
        if (l.gap_before) y += lh / 4;
        // Labels end at x and values begin there, so the two columns meet; an empty label leaves
        // its value aligned under the one above.
        if (!l.label.empty()) g2d_text_pal(l.label.c_str(), x, y, 4, 0, 15, false);
        if (!l.value.empty()) g2d_text_pal(l.value.c_str(), x, y, 0, 0, 10, false);
        y += lh;
    }
}

// --- the probe link

int hud_probe_slot_wrap(int slot) {
    // Not a modulo: a slot above 9 goes to 0 and one below 0 goes to 9, which suits stepping by
    // one.
    if (slot > 9) return 0;
    if (slot < 0) return 9;
    return slot;
}

// A slot without a probe object still gives the full set of lines, with dashes for what needs the
// object; the status and the jump count are taken from the slot.
std::vector<std::string> hud_probe_lines(craft_record& c, int slot) {
    using namespace nav_detail;
    const probe_slot& p = c.probes[size_t(hud_probe_slot_wrap(slot))];
    dynamic* probe = dynamic_resolve(p.object);
    std::vector<std::string> lines;
    auto line = [&](const char* key, const std::string& value) {
        lines.push_back(format("%s: %s", msgtree_lookup(key), value.c_str()));
    };
    line("HUD_P_STATUS", probe_state_text(hud_probe_slot_wrap(slot)));
    const region* r = probe ? region_from_handle(probe->region) : nullptr;
    line("HUD_P_REGION", r ? region_display_name(r->name()) : "---");
    // In orbit: its orbit location is set.
    line("HUD_P_PLANET2", probe && probe->orbit_centre ? msgtree_lookup("HUD_P_PLANET1") : "---");
    std::string date = "---", time = "---";
    if (probe) {
        const std::string stamp = format_game_date(p.launch_time);
        const size_t blank = stamp.find(' ');
        date = stamp.substr(0, blank);
        time = blank == std::string::npos ? std::string() : stamp.substr(blank + 1);
    }
    line("HUD_P_DATE", date);
    line("HUD_P_TIME", time);
    std::string program = "---";
    if (probe) program = p.detached == 0 ? msgtree_lookup("HUD_P_NORMAL") : p.detached == 1 ? msgtree_lookup("HUD_P_SILENT") : "UNKNOWN";
    line("HUD_P_PROGRAM", program);
    object_core* reference = probe ? static_cast<object_core*>(head_resolve(probe->route_gate)) : nullptr;
    // The route gate wins over the target; a probe that refers to itself shows dashes.
    if (probe && !reference) reference = static_cast<object_core*>(head_resolve(probe->target));
    line("HUD_P_TARGET", reference && reference != probe ? full_name(reference) : "---");
    lines.push_back(format("%s: %d/%d", msgtree_lookup("HUD_P_JUMPS"), p.jumps, probe_max_jumps(p)));
    return lines;
}

void hud_page_probe_link(int left, int right, int top, int bottom) {
    (void)bottom;
    craft_record* c = nav_detail::player_record();
    if (!c) return;
    // Read as signed so that a step below 0, held as 255, wraps to slot 9; the wrapped number is
    // stored back.
    const int slot = hud_probe_slot_wrap(int8_t(selected_probe_slot(*c)));
    selected_probe_slot(*c) = uint8_t(slot);
    char title[64];
    g2d_text_pal(probe_slot_text(title, sizeof title, slot), (left + right) / 2, top + 1, 8, 0, 15, false);
    const int lh = h_units(12);
    int y = top + lh + 1;
    for (const std::string& l : hud_probe_lines(*c, slot)) {
        g2d_text_pal(l.c_str(), left + 1, y, 0, 0, 15, false);
        y += lh;
    }
}

// Puts back the start values. The route pointer is only set to null here, whereas
// hud_nav_clear_route also releases the route.
void hud_nav_reset() {
    nav_route = nullptr;
    nav_route_owner = nullptr;
    nav_route_start_cache = -1;
    nav_route_dest_cache = -1;
    nav_detail::frame_camera = nullptr;
    object_detected_reset();
}
