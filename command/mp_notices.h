#pragma once
// The multiplayer client's notices as popup menus: connecting, the
// connection failed, the server disconnected, and the version mismatch. Each
// handler, called without a menu, opens its notice centred and returns it;
// with a menu it answers a chosen row (row 1 closes every menu, except on the
// connecting notice, which stays until its caller closes it).
#include <string>
#include <vector>

struct popup_menu;

popup_menu* menu_mp_connecting(popup_menu* menu, int row);
popup_menu* menu_mp_connect_failed(popup_menu* menu, int row);
popup_menu* menu_mp_disconnected(popup_menu* menu, int row);
// "CLIENT VERSION %s INCOMPATIBLE WITH SERVER VERSION %s|OK".
popup_menu* mp_version_mismatch_menu(popup_menu* menu, int row);

// The texts of the notices opened, in order (the console shows them; tests
// read them).
extern std::vector<std::string> mp_notices_shown;
