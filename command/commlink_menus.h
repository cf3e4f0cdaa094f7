#pragma once
// The Commlink bar's menu: the radio's display settings and the texts of
// the last radio messages. The settings stay in the save game's globals
// (`save_globals.com_delay`, `com_lines`, `com_icons`), where a save keeps
// them.
struct popup_menu;

// MENU_COMMLINK and one row per remembered radio text, centred across the
// screen: rows 1-3 open the delay, lines and icons menus, a text row closes.
popup_menu* menu_commlink(popup_menu* menu, int row);
// Rows 1-10: the radio's speed 0-9.
popup_menu* menu_com_delay(popup_menu* menu, int row);
// Rows 1-7: 2-8 message lines.
popup_menu* menu_com_lines(popup_menu* menu, int row);
// Rows 1-8: 1-8 portrait icons.
popup_menu* menu_com_icons(popup_menu* menu, int row);
