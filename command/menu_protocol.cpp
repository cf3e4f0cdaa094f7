// The handlers' side of the popup menu engine.
#include "command/menu_protocol.h"

#include <string_view>

popup_menu* menu_build(popup_menu_handler handler, menu_action_table& table, const std::string& text, bool sort) {
    popup_menu* m = popup_menu_new(popup_menu_upper);
    popup_menu_open(&table.result, m, text.c_str(), menu_anchor_x, menu_anchor_y, true, sort);
    m->handler = handler;
    return m;
}

int menu_text_rows(const std::string& text) {
    // The engine's own parse: pieces by '|' (0xDD where no '|' is left); the
    // first piece that is not "-" is the title.
    int rows = 0;
    bool titled = false;
    size_t at = 0;
    while (at < text.size()) {
        const std::string_view rest = std::string_view(text).substr(at);
        size_t end = rest.find('|');
        if (end == std::string_view::npos) end = rest.find('\xDD');
        const std::string_view piece = rest.substr(0, end);
        if (piece != "-") {
            if (titled) ++rows;
            titled = true;
        }
        if (end == std::string_view::npos) break;
        at += end + 1;
    }
    return rows;
}

popup_menu* menu_build_rows(popup_menu_handler handler, menu_action_table& table, const std::string& text) {
    table.actions.clear();
    for (int r = 1, n = menu_text_rows(text); r <= n; ++r) table.actions.push_back(r);
    return menu_build(handler, table, text);
}

popup_menu* menu_open_child(popup_menu* menu, popup_menu_handler child) {
    popup_menu* built = child(nullptr, 0);
    // A child that carried its pick out at once (a preset target) closed
    // every menu, this one included.
    if (!popup_menu_chain) return nullptr;
    menu->child = built;
    return menu;
}

popup_menu* menu_done() {
    popup_menu_close_all();
    return nullptr;
}
