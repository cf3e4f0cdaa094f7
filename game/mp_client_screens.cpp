// The multiplayer client's screens (see mp_client_screens.h).
#include "game/mp_client_screens.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "command/command.h"
#include "core/core.h"
#include "game/chat_input.h"
#include "game/frontend.h"
#include "game/key_queue.h"
#include "game/main_loop.h"
#include "game/startup.h"
#include "game/world_start.h"
#include "frontend/frontend.h"
#include "multiplayer/multiplayer.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

namespace {

// A notice line: drawn each frame in a window; on the console said once
// while it stays the same.
void mp_screen_notice(const char* text) {
    // The last text survives between calls, and only the console branch updates it. The notices A,
    // A, B, A print as A, B, A, since one remembered line is enough to stop a repeat that follows
    // directly.
    static std::string said;
    if (console_mode) {
        if (said != text) console_print(text);
        said = text;
        return;
    }
    show_loading_screen(text, nullptr);
}

// Opens the popup that mp_screen_notice_frame then runs frame by frame. An unknown notice number
// opens nothing, so with no other menu open the next notice frame returns false.
void mp_screen_open_notice(int notice) {
    switch (notice) {
        case mp_notice_connecting: menu_mp_connecting(nullptr, 0); break;
        case mp_notice_connect_failed: menu_mp_connect_failed(nullptr, 0); break;
        case mp_notice_version_mismatch: mp_version_mismatch_menu(nullptr, 0); break;
        default: break;
    }
}

// One frame of the connection screen. Nobody clicks a console: there a
// notice other than "connecting" has been said and closes at once.
bool mp_screen_notice_frame() {
    if (console_mode) {
        // The handler tells which popup is open. "Connecting" stays while the attempt runs, and
        // the sleep below keeps the waiting loop from spinning.
        if (popup_menu_chain && popup_menu_chain->handler != menu_mp_connecting) popup_menu_close_all();
        platform::sleep_ms(10);
        return popup_menu_chain != nullptr;
    }
    // The opaque black fill goes down before the popup, so nothing of an earlier picture shows
    // around it. The menu chain is read again after the frame, so a menu closed during the frame
    // ends the screen at once.
    if (gfx && gfx->isD3D()) {
        g2d_frame_open();
        g2d_fill_box_alpha(0, scene_screen_width(), 0, scene_screen_height(), 0xFF000000u);
        popup_menu_frame();
        g2d_frame_close();
    } else {
        platform::sleep_ms(10);
    }
    return popup_menu_chain != nullptr;
}

namespace {

// The prompt shows a star for each typed character, never the password; the
// typing cursor at the end stays.
std::string mp_masked_password(const char* line) {
    // "abc_" becomes "***_", and an empty line stays empty.
    size_t n = std::strlen(line);
    const bool cursor = n > 0 && line[n - 1] == '_';
    if (cursor) --n;
    return std::string(n, '*') + (cursor ? "_" : "");
}

}  // namespace

// Call it first with reset true, which clears the entry, then once per frame. Each later call
// takes one key code and one character; 0 means typing goes on, while 1 or 2 is text_entry_key's
// closing answer, with the text left in `line`.
int mp_screen_password(bool reset, char* line, size_t size) {
    if (reset) {
        text_entry_key(0, true, 0);
        if (size) line[0] = 0;
        return 0;
    }
    const int code = key_next_code();
    const int character = key_next_char();
    const int answer = text_entry_key(character, false, code);
    // The copy must come before the shared line is wiped below. Text longer than the caller's
    // buffer is cut to fit and still ends in a zero.
    std::snprintf(line, size, "%s", chat_line);
    if (answer == 1 || answer == 2) {
        // The typed password leaves no copy in the shared line.
        std::memset(chat_line, 0, sizeof chat_line);
        chat_length = 0;
        return answer;
    }
    if (!console_mode && gfx && gfx->isD3D()) {
        // The text changes as stars are added, so the prompt is built anew on every drawn frame.
        // Closing the old menus first keeps the prompts from piling up.
        popup_menu_close_all();
        const std::string text = popup_text_plain(msgtree_lookup("MP_SERVER_PASSWORD")) + "|" + mp_masked_password(line);
        popup_menu* menu = popup_menu_new(popup_menu_upper | popup_menu_keep_case);
        popup_menu_open(nullptr, menu, text.c_str(), scene_screen_width() / 2, scene_screen_height() / 2, true, false);
        menu->center(false, false);
        g2d_frame_open();
        g2d_fill_box_alpha(0, scene_screen_width(), 0, scene_screen_height(), 0xFF000000u);
        menu->draw();
        g2d_frame_close();
    }
    return 0;
}

// Both screen variables go to the 3D view, so the new life neither starts in a menu nor returns to
// one. Messages of the old life are cleared as well; the command state may be absent and is tested
// first.
void mp_screen_restart_life() {
    active_screen = return_screen = screen_3d_view;
    world_restart();
    if (gamer)
        if (auto* messages = gamer->message_list()) messages->clear();
    radio_messages_reset();
    sound_init();
}

// A repeated call leaves the open menu as it is instead of building it again. Other menus are
// closed first, so this one stands alone.
void mp_screen_disconnected() {
    if (popup_menu_chain && popup_menu_chain->handler == menu_mp_disconnected) return;
    popup_menu_close_all();
    menu_mp_disconnected(nullptr, 0);
}

}  // namespace

void mp_client_hooks_fill(mp_host_hook_table& hooks) {
    hooks.draw_notice = mp_screen_notice;
    hooks.open_notice = mp_screen_open_notice;
    hooks.notice_frame = mp_screen_notice_frame;
    hooks.close_menus = popup_menu_close_all;
    hooks.password_step = mp_screen_password;
    hooks.restart_life = mp_screen_restart_life;
    hooks.controlled_object = [] { return player_craft; };
    hooks.launch = [](bool only_when_placed, int slot) { return launch_from_station(only_when_placed, slot); };
    // The return screen is read only after frontend_enter has come back, so the caller gets the
    // value as the front end left it.
    hooks.enter_frontend = [] {
        frontend_enter(true);
        return int(return_screen);
    };
    hooks.server_disconnected = mp_screen_disconnected;
}
