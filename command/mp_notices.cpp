// The multiplayer client's notices (see mp_notices.h).
#include "command/mp_notices.h"

#include "command/popup_menu.h"
#include "core/core.h"
#include "multiplayer/multiplayer.h"

// Opens the client's connection notices as centred popup menus and handles their answers. Each
// handler passes its text and itself to one shared opener, which builds the menu, records the text
// here and writes it to the log and, in console mode, the console. A later call with the menu goes
// to a shared answer step, except on the connecting notice, which ignores rows.
std::vector<std::string> mp_notices_shown;

namespace {

popup_menu* notice_open(const std::string& text, popup_menu_handler handler) {
    // No result slot is passed to the open call; the handler works from the row it is given.
    popup_menu* menu = popup_menu_new(popup_menu_upper | popup_menu_keep_case);
    popup_menu_open(nullptr, menu, text.c_str(), menu_anchor_x, menu_anchor_y, true, false);
    menu->center(false, false);
    menu->handler = handler;
    mp_notices_shown.push_back(text);
    log_printf("Notice: %s\n", text.c_str());
    if (console_mode) console_print(text.c_str());
    return menu;
}

popup_menu* notice_answer(popup_menu* menu, int row) {
    // Any row but the first leaves the notice standing.
    if (row != 1) return menu;
    popup_menu_close_all();
    return nullptr;
}

std::string notice_text(const char* key) { return popup_text_fill(msgtree_lookup(key), {}); }

}  // namespace

popup_menu* menu_mp_connecting(popup_menu* menu, int) {
    return menu ? menu : notice_open(notice_text("MP_CLIENT_CONNECTING"), menu_mp_connecting);
}

popup_menu* menu_mp_connect_failed(popup_menu* menu, int row) {
    return menu ? notice_answer(menu, row) : notice_open(notice_text("MP_SERVER_CONNECT_FAILED"), menu_mp_connect_failed);
}

popup_menu* menu_mp_disconnected(popup_menu* menu, int row) {
    return menu ? notice_answer(menu, row) : notice_open(notice_text("MP_SERVER_DISCONNECTED"), menu_mp_disconnected);
}

popup_menu* mp_version_mismatch_menu(popup_menu* menu, int row) {
    if (menu) return notice_answer(menu, row);
    // The server's version text comes from the peer: made plain, it forges no rows.
    const std::string text = mp_version_mismatch_text();
    // The text ends in "|OK", and making the whole of it plain would spoil that separator too. So
    // it is cut at the last '|', the rest made plain, and the row added again. Without a '|',
    // `rfind` gives npos and the whole text is kept.
    return notice_open(popup_text_plain(text.substr(0, text.rfind('|'))) + "|OK", mp_version_mismatch_menu);
}
