#pragma once
// The navigation display's page menus: the region map (its target pick and
// zoom factor) and the waypoint tracking system (the route set on the
// navigation screen). Each is a handler of the menu protocol.
struct popup_menu;

// 1 select a navigation target; 3-19 the map's zoom factor 1..65536; the
// last row (while a route exists) clears the route.
popup_menu* menu_nid_map(popup_menu* menu, int row);
// 1 opens the navigation screen to set a route; 2 (while a route exists)
// clears it.
popup_menu* menu_nid_wts(popup_menu* menu, int row);
