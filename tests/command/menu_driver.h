#pragma once
// Drives the command menus as the popup engine does: opens a handler's
// menu as the chain's head, reads its rows and title as drawn (upper case),
// and chooses a row by its text or number.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "command/command.h"

namespace menu_driver {

inline popup_menu* open(popup_menu_handler handler) {
    popup_menus_reset();
    popup_menu_chain = handler(nullptr, 0);
    return popup_menu_chain;
}

inline std::vector<std::string> rows(const popup_menu* m) {
    std::vector<std::string> out;
    for (int i = 0; m && i < m->count; ++i)
        if (m->rows[size_t(i)].kind == popup_menu_item::kind_row) out.push_back(m->rows[size_t(i)].text);
    return out;
}

inline std::string title(const popup_menu* m) {
    for (int i = 0; m && i < m->count; ++i)
        if (m->rows[size_t(i)].kind == popup_menu_item::kind_title) return m->rows[size_t(i)].text;
    return "";
}

// The first row with this text (by_text) or row n: the handler's answer.
inline popup_menu* choose_row(popup_menu* m, const std::string* text, int n) {
    int seen = 0;
    for (int i = 0; m && i < m->count; ++i) {
        popup_menu_item& r = m->rows[size_t(i)];
        if (r.kind != popup_menu_item::kind_row) continue;
        ++seen;
        if (text ? r.text == *text : seen == n) {
            m->current = &r;
            popup_menu_current = m;
            return m->handler(m, seen);
        }
    }
    ADD_FAILURE() << "no row " << (text ? *text : std::to_string(n));
    return nullptr;
}
inline popup_menu* choose(popup_menu* m, const std::string& text) { return choose_row(m, &text, 0); }
inline popup_menu* pick(popup_menu* m, int n) { return choose_row(m, nullptr, n); }

// The menu's submenu is open and answered by this handler.
inline bool opened(const popup_menu* m, popup_menu_handler handler) {
    return m && m->child && m->child->handler == handler;
}

// The craft the next order goes to.
inline void order(std::initializer_list<dynamic*> craft) {
    menu_order_craft_count = 0;
    for (dynamic* c : craft) menu_order_craft[size_t(menu_order_craft_count++)] = c;
}

}  // namespace menu_driver
