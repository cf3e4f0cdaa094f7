/*
 * Draws the main menu and turns a click or key into a numbered choice for the caller. main_menu
 * loads the background and hands it to main_menu_run, which draws a frame, takes one input and
 * passes it to main_menu_choice until that returns nonzero. Button values double as key codes, so
 * mouse and keyboard share one switch. Choice 3 stays inside main_menu: it releases the picture,
 * loads it again and restarts the menu.
 */
#include "game/main_menu.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/core.h"
#include "frontend/frontend.h"
#include "game/command_line.h"
#include "game/frontend.h"
#include "game/key_queue.h"
#include "game/shell.h"
#include "game/startup.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"

const main_menu_button main_menu_button_table[8] = {
    {19, 8, 456, 60, 477},   {46, 71, 456, 111, 477},  {23, 120, 456, 260, 477}, {38, 270, 456, 344, 477},
    {31, 354, 456, 435, 477}, {50, 445, 456, 508, 477}, {24, 518, 456, 581, 477}, {16, 591, 456, 630, 477},
};

namespace {

}  // namespace

// At 1280x960 the first button covers x 16 to 120 and y 912 to 954. The table's rectangles leave
// gaps, so a cursor between two buttons gives -1.
int main_menu_button_at(int x, int y, int width, int height) {
    for (const main_menu_button& b : main_menu_button_table) {
        // Inclusive bounds, scaled from 640x480 to the screen.
        int left = b.left * width / 640, right = b.right * width / 640;
        int top = b.top * height / 480, bottom = b.bottom * height / 480;
        if (x >= left && x <= right && y >= top && y <= bottom) return b.value;
    }
    return -1;
}

// Overlay 0 draws the live menu with version text and hover highlight. A nonzero overlay is a fill
// colour laid over the picture, and hit testing is skipped. A negative background leaves out the
// picture.
int main_menu_buttons(int background, int overlay, const char* text) {
    g2d_frame_open();
    if (gfx && background >= 0) gfx->blitTexture(background, 0, 0, 0, 0, screen_width, screen_height, 0);
    int hovered = -1;
    const int right = screen_width - 1, bottom = screen_height - 1;
    if (overlay != 0) {
        // This call takes both horizontal bounds before the vertical ones, unlike the clip and
        // bevel calls nearby.
        g2d_fill_box_alpha(0, right, 0, bottom, uint32_t(overlay));
    } else {
        char version[32];
        std::snprintf(version, sizeof version, "v %s", game_version);
        g2d_set_clip(0, 0, right, bottom);
        g2d_text_pal(version, screen_width - 16, screen_height - 40, 6, 0, 15, false);
    }
    if (text) {
        g2d_set_clip(0, 0, right, bottom);
        g2d_text_pal(text, screen_width / 2, screen_height / 2, 9, 1, 15, false);
    }
    if (overlay == 0) {
        hovered = main_menu_button_at(cursor_x, cursor_y, screen_width, screen_height);
        for (const main_menu_button& b : main_menu_button_table) {
            if (b.value != hovered) continue;
            // Scaled with the same integer arithmetic as main_menu_button_at, so the highlight
            // matches the clickable area.
            g2d_fill_bevel_box(b.left * screen_width / 640, b.top * screen_height / 480, b.right * screen_width / 640,
                               b.bottom * screen_height / 480, 4, 0x40FFCC1Du);
        }
    }
    g2d_frame_close();
    return hovered;
}

namespace {

// The overlay frame of a choice that takes a moment.
void please_wait(int background) { main_menu_buttons(background, int(0xC0000018), msgtree_lookup("PLEASE_WAIT")); }

}  // namespace

std::string chat_client_folder;
platform::process chat_client;

// The folder is joined to the program name as it stands, so it must end with its separator.
bool start_chat_client(const std::string& folder) {
    const std::string where = folder.empty() ? platform::program_folder() : folder;
    // Without this program's own folder the bare name would be looked up on
    // the search path: start nothing rather than some other qvrnmp.
    if (where.empty()) {
        log_printf("The chat client could not be started: this program's folder is unknown\n");
        return false;
    }
    // The window mode of this program goes with it (-w1 a captioned
    // window, -w2 a window over the whole screen).
    std::vector<std::string> argv = {where + "qvrnmp"};
    if (window_mode == 2) argv.push_back("-w1");
    if (window_mode == 1) argv.push_back("-w2");
    argv.insert(argv.end(), {"-c", "-logchat"});
    // The handle is replaced even when the start fails, so chat_client then holds an invalid
    // process.
    chat_client = platform::start_process(argv);
    if (!chat_client.valid()) {
        log_printf("The chat client %s could not be started\n", argv[0].c_str());
        return false;
    }
    pump_messages();
    return true;
}

int main_menu_choice(int input, int background) {
    roster_flag = 1;
    // Only the last two digits count: 119 acts like 19.
    switch (input % 100) {
        case 1:
        case 16:
            main_menu_buttons(background, int(0xC0000018), nullptr);
            return 1;
        case 19: please_wait(background); return 2;
        case 46:
            please_wait(background);
            roster_flag = 0;
            return 2;
        case 23: return 5;
        case 24:
            please_wait(background);
            // A click still held down would otherwise reach the options screen.
            wait_for_buttons_released();
            ingame_options(1);
            return 3;
        case 31:
            please_wait(background);
            return_screen = 26;
            return 4;
        case 38: {
            main_menu_buttons(background, int(0xFF000000), msgtree_lookup("RESTORING_GAME"));
            char line[48];
            std::snprintf(line, sizeof line, "Resume Profile... %d", config.playerProfile());
            log_printf("%s\n", line);
            if (gamer) {
                gamer->log_event("System", line);
                // A gamer with status 2 to 5 is not resumed; the choice becomes 2, as for a new
                // profile. Without a gamer the resume goes ahead.
                if (gamer->status >= 2 && gamer->status <= 5) return 2;
            }
            return_screen = screen_3d_view;
            return 4;
        }
        case 50:
            if (multiplayer_program) return 0;
            // The chat client takes over: this program quits whether or
            // not it started.
            please_wait(background);
            roster_flag = 0;
            start_chat_client(chat_client_folder);
            return 1;
        default: return 0;
    }
}

int main_menu_run(int background) {
    set_cursor_visible(true);
    int width = screen_width, height = screen_height;
    // Drops a press left over from before the menu opened.
    mouse_buttons = 0;
    return_screen = screen_3d_view;
    if (gfx) gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL);
    for (;;) {
        pump_messages();
        if (gfx) gfx->clear(GFX_CLEAR_TARGET);
        music_step();
        // The picture was loaded for the old size, so choice 3 makes main_menu load it again.
        if (screen_width != width || screen_height != height) return 3;
        int hovered = main_menu_buttons(background, 0, nullptr);
        // A click on a button wins over the keyboard; the key queue is not read in that frame.
        int input = (mouse_buttons & 1) && hovered >= 0 ? hovered : key_next_code();
        if (input <= 0) {
            // Nothing happened: wait a little instead of spinning a core.
            platform::sleep_ms(5);
            continue;
        }
        // Choice 0 means the input has no effect here, and the menu keeps running.
        if (int choice = main_menu_choice(input, background)) return choice;
    }
}

int main_menu() {
    dynamic* craft = player_craft;
    player_craft = nullptr;
    int choice;
    do {
        int background = gfx ? gfx->loadTexture("mmenu.tga", 0, 2, screen_width, screen_height) : -1;
        choice = main_menu_run(background);
        wait_for_buttons_released();
        if (gfx && background >= 0) gfx->releaseTexture(background);
        if (gfx) {
            g2d_texture_cache_clear();
            gfx->clear(GFX_CLEAR_TARGET);
        }
    } while (choice == 3);
    // The craft is put back only if nothing set a new one while the menu ran.
    if (!player_craft) player_craft = craft;
    // The popup menu's next check counts the view as changed.
    last_view_mode = -1;
    return choice;
}
