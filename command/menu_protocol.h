#pragma once
// How the command interface's menu handlers use the popup menu engine. A
// handler is called with no menu to build its menu (at the anchor) and with
// its own menu and the chosen row when the player picks one; it keeps a
// result slot and an action array, rebuilt at each build: the action of row
// n is element n - 1, and a row outside the array acts on nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "command/popup_menu.h"

struct menu_action_table {
    int32_t result = 0;        // the engine writes the chosen row here
    std::vector<int> actions;  // one code per row, in row order

    // The action of a row; 0 (none) outside the array.
    int action(int row) const {
        return row >= 1 && size_t(row) <= actions.size() ? actions[size_t(row) - 1] : 0;
    }
};

// The build call's common steps: a new menu (flags 1, so a reopened menu
// never pre-selects a row) opened with `text` at the anchor, kept on screen,
// with `handler` as its handler.
popup_menu* menu_build(popup_menu_handler handler, menu_action_table& table, const std::string& text,
                       bool sort = false);
// The number of selectable rows a menu text gives (items, not title or
// separators).
int menu_text_rows(const std::string& text);
// menu_build for a menu whose row n acts as n, for every row of `text`.
popup_menu* menu_build_rows(popup_menu_handler handler, menu_action_table& table, const std::string& text);
// A child opened from a handler's menu: the child becomes the menu's
// submenu (built at the anchor the engine moved beside the menu).
popup_menu* menu_open_child(popup_menu* menu, popup_menu_handler child);
// The handler is done: every menu closes.
popup_menu* menu_done();
