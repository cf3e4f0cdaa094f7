// The Commlink menus.
#include "command/commlink_menus.h"

#include <string>

#include "command/menu_protocol.h"
#include "command/radio.h"
#include "core/core.h"
#include "world/world.h"

namespace {

// Builds the Commlink menu and its three settings submenus, and acts on the rows chosen.
// menu_commlink joins its own text with the remembered radio messages and opens a submenu or
// closes. The submenus share commlink_setting_menu, which writes straight into the setting it is
// given. Every build refills its action table, and a later call with the menu looks the row up
// there, so rows and actions must be added in the same order.
menu_action_table commlink_table, com_delay_table, com_lines_table, com_icons_table;

// A settings menu whose rows 1..n set value first + row - 1.
popup_menu* commlink_setting_menu(popup_menu* menu, int row, popup_menu_handler self, menu_action_table& table,
                                  const char* key, int rows, int first, int32_t& setting) {
    if (!menu) {
        const std::string text = msgtree_lookup(key);
        table.actions.clear();
        for (int r = 1; r <= rows; ++r) table.actions.push_back(first + r - 1 + 1);  // value + 1: 0 means none
        return menu_build(self, table, text);
    }
    const int action = table.action(row);
    if (action == 0) return menu;
    // Row 3 of the lines menu stores 2 + 3 - 1 + 1 = 5, so the setting becomes 4.
    setting = action - 1;
    return menu_done();
}

}  // namespace

popup_menu* menu_commlink(popup_menu* menu, int row) {
    enum { delay = 1, lines = 2, icons = 3, close = 4 };
    if (!menu) {
        std::string text = msgtree_lookup("MENU_COMMLINK");
        commlink_table.actions.clear();
        const int own = menu_text_rows(text);
        // Only the first three rows of the menu's own text open a submenu; further ones close the
        // menu.
        for (int r = 1; r <= own; ++r) commlink_table.actions.push_back(r <= 3 ? r : close);
        for (const std::string& said : radio_recent) {
            // Skipped before an action is added, so the table stays in step with the rows shown.
            if (said.empty()) continue;
            text += '|';
            text += popup_text_plain(said);
            commlink_table.actions.push_back(close);
        }
        popup_menu* m = menu_build(menu_commlink, commlink_table, text);
        m->center(false, true);
        return m;
    }
    switch (commlink_table.action(row)) {
        case delay: return menu_open_child(menu, menu_com_delay);
        case lines: return menu_open_child(menu, menu_com_lines);
        case icons: return menu_open_child(menu, menu_com_icons);
        case close: return menu_done();
        default: return menu;
    }
}

popup_menu* menu_com_delay(popup_menu* menu, int row) {
    return commlink_setting_menu(menu, row, menu_com_delay, com_delay_table, "MENU_COM_DELAY", 10, 0,
                                 comm_delay);
}

popup_menu* menu_com_lines(popup_menu* menu, int row) {
    return commlink_setting_menu(menu, row, menu_com_lines, com_lines_table, "MENU_COM_LINES", 7, 2,
                                 comm_lines);
}

popup_menu* menu_com_icons(popup_menu* menu, int row) {
    return commlink_setting_menu(menu, row, menu_com_icons, com_icons_table, "MENU_COM_ICONS", 8, 1,
                                 comm_icons);
}
