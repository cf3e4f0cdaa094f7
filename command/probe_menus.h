#pragma once
// The carrier's probe menus: the orders of one probe (its lamp, the probe
// picked on the map, or the Probe Link page's pick), the detach
// confirmation and the Probe Link page's choice of probe. Each is a handler
// of the menu protocol (menu_protocol.h) over probe slot `menu_probe_index`.
struct popup_menu;

// "Probe n [in region]": zoom back and priority rows on the map; with the
// probe out, jump at, normal, silent, detach, the two view rows on the
// tactical map and Hyperjump while the debug log is open; with the pod
// loaded and no probe out, Launch (not while the transporter runs).
popup_menu* menu_probe_orders(popup_menu* menu, int row);
// 1 takes the probe out of service (the pod is reloaded), 2 cancels.
popup_menu* menu_detach_probe(popup_menu* menu, int row);
// Rows 1-10 pick the probe the Probe Link page follows and open its orders.
popup_menu* menu_probe_select(popup_menu* menu, int row);
