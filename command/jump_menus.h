#pragma once
// The jump-destination menus: a quadrant, then a star system in it, then a
// region (locale) of that system completes the pending order (the
// hyperjump, viewing a region on the tactical map, or sending craft there).
// Planet surfaces are never offered. The caller sets `menu_order_code`,
// `menu_order_craft` and `menu_jump_region` = null, then opens
// `menu_hsd_quadrant`.
struct popup_menu;

inline constexpr int hsd_quadrant_rows = 8;
inline constexpr int hsd_system_rows = 20;
inline constexpr int hsd_locale_rows = 24;

// The names picked so far (shared strings of the region list).
extern const char* menu_hsd_quadrant_pick;
extern const char* menu_hsd_system_pick;

popup_menu* menu_hsd_quadrant(popup_menu* menu, int row);
popup_menu* menu_hsd_system(popup_menu* menu, int row);
popup_menu* menu_hsd_locale(popup_menu* menu, int row);
// Whether this program offers a quadrant: the single-player program every
// quadrant but the five of the multiplayer map, the dedicated server only
// those five, a multiplayer game with graphics every one.
bool hsd_quadrant_offered(const char* name);
void jump_menus_reset();
