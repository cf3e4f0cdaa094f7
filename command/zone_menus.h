#pragma once
// The planet's zones, sites and drop-jump portals as menus, for the planet
// whose terrain is loaded. Two chains walk owner, mission zone and site:
// the viewing chain (pending order 30, from "Mission Zone" of the region's
// target menu) centres the map on a site and lists the objects standing in
// it; the portal chain (pending order 32, from the portal destination menu)
// ends in the site's portals and moves the player's craft to the one picked.
// The portal destination menu itself opens when the player answers the jump
// pad's question with yes.
#include <array>

#include "core/core.h"

struct popup_menu;
struct ded2MZone;
struct ded2Site;

// The pending order of a zone pick made for the portal chain.
inline constexpr int order_portal_zone_code = 32;
// A portal menu lists at most this many portals (rows 2 to 9).
inline constexpr int menu_portal_capacity = 8;
// Portals at least this far from the player's craft are never "the nearest".
inline constexpr float menu_portal_near_limit = 200000.0f;

// The owner picked (race and caste indices), the zone and the site.
extern int menu_zone_race;
extern int menu_zone_caste;
extern ded2MZone* menu_zone_mzone;
extern ded2Site* menu_zone_site;
// The picked site's portals, and which one lies nearest the player (-1 none).
extern std::array<vec3d, menu_portal_capacity> menu_portals;
extern int menu_portal_count;
extern int menu_portal_nearest;
// The portals around the player for the local-portal menu.
extern std::array<vec3d, menu_portal_capacity> portal_positions;
extern int portal_count;

// Both chains: the distinct race/caste owners of the planet's terrain
// regions.
popup_menu* menu_planet_regions(popup_menu* menu, int row);
// The viewing chain.
popup_menu* menu_view_mzones(popup_menu* menu, int row);
popup_menu* menu_view_sites(popup_menu* menu, int row);
// The portal chain (row 1 of each closes the chain).
popup_menu* menu_portal_mzones(popup_menu* menu, int row);
popup_menu* menu_portal_sites(popup_menu* menu, int row);
popup_menu* menu_portal_list(popup_menu* menu, int row);

// The jump pad answered with yes: while the player's transporter recharges
// the wait message, else the destination menu as the chain's head.
void menu_open_portal_destination();
popup_menu* menu_portal_destination(popup_menu* menu, int row);
popup_menu* menu_local_portals(popup_menu* menu, int row);

// The index of the portal nearest `from` among `count`, if one lies closer
// than `menu_portal_near_limit`; else -1.
int menu_nearest_portal(const vec3d* portals, int count, const vec3d& from);

// Every pick back to none (a new run, tests).
void zone_menus_reset();
