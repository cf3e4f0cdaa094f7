#include "game/main_menu.h"

#include <algorithm>
#include <cstdio>

#include "core/core.h"
#include "frontend/frontend.h"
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
int roster_flag = 0;

namespace {

void wait_for_buttons_released() {
    while (mouse_buttons != 0 && window_alive(main_window)) {
        pump_messages();
        platform::sleep_ms(10);
    }
}

}  // namespace

int main_menu_button_at(int x, int y, int width, int height) {
    for (const main_menu_button& b : main_menu_button_table) {
        // Inclusive bounds, scaled from 640x480 to the screen.
        int left = b.left * width / 640, right = b.right * width / 640;
        int top = b.top * height / 480, bottom = b.bottom * height / 480;
        if (x >= left && x <= right && y >= top && y <= bottom) return b.value;
    }
    return -1;
}

int main_menu_buttons(int background, int overlay, const char* text) {
    g2d_frame_open();
    if (gfx && background >= 0) gfx->blitTexture(background, 0, 0, 0, 0, screen_width, screen_height, 0);
    int hovered = -1;
    const int right = screen_width - 1, bottom = screen_height - 1;
    if (overlay != 0) {
        g2d_fill_box_alpha(0, right, 0, bottom, uint32_t(overlay));
    } else {
        char version[32];
        std::snprintf(version, sizeof version, "v %s", "1.00.05");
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
            g2d_fill_bevel_box(b.left * screen_width / 640, b.top * screen_height / 480, b.right * screen_width / 640,
                               b.bottom * screen_height / 480, 4, 0x40FFCC1Du);
        }
    }
    g2d_frame_close();
    return hovered;
}

int main_menu_choice(int input) {
    roster_flag = 1;
    switch (input % 100) {
        case 1:
        case 16: return 1;
        case 19: return 2;
        case 46: roster_flag = 0; return 2;
        case 23: return 5;
        case 24: return 3;
        case 31: return_screen = 26; return 4;
        case 38:
            if (gamer && gamer->status >= 2 && gamer->status <= 5) return 2;
            return_screen = screen_3d_view;
            return 4;
        default: return 0;
    }
}

int main_menu_run(int background) {
    set_cursor_visible(true);
    int width = screen_width, height = screen_height;
    mouse_buttons = 0;
    return_screen = screen_3d_view;
    if (gfx) gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL);
    for (;;) {
        pump_messages();
        if (gfx) gfx->clear(GFX_CLEAR_TARGET);
        if (screen_width != width || screen_height != height) return 3;
        int hovered = main_menu_buttons(background, 0, nullptr);
        int input = (mouse_buttons & 1) && hovered >= 0 ? hovered : key_next_code();
        if (input == 0 || input < 0) {
            // Nothing happened: wait a little instead of spinning a core.
            platform::sleep_ms(5);
            continue;
        }
        int choice = main_menu_choice(input);
        if (choice == 0) continue;
        if (choice == 1) main_menu_buttons(background, int(0xC0000018), nullptr);
        if (choice == 3) {
            // The options screen comes with the front end.
            wait_for_buttons_released();
        }
        if (input % 100 == 38) log_printf("Resume Profile... %d\n", config.playerProfile());
        return choice;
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
        if (gfx) gfx->clear(GFX_CLEAR_TARGET);
    } while (choice == 3);
    if (!player_craft) player_craft = craft;
    return choice;
}

int frontend_dispatch() {
    // The ship-computer screens come with the front end: its stand-in goes
    // straight back to the 3D view.
    if (log_level > 0) log_printf("Initializing frontend with %d\n", int(active_screen));
    fe_enter(active_screen);
    keyboard_open();
    return 0;
}

void (*remember_player_region)() = nullptr;

void save_profile() {
    if (!gamer || gamer->mode == 2 || gamer->instant_action) return;
    if (world_slot >= 0 && world_slot <= 9 && remember_player_region) remember_player_region();
    return_screen = active_screen;
    const int profile = config.playerProfile();
    if (profile <= 9) {
        char text[48];
        std::snprintf(text, sizeof text, "Save Game Profile %d", profile);
        gamer->log_event("System: ", text);
        gamer_save_profile();
        if (log_level > 0) log_printf("Player profile %d saved status(%d) \n", profile, int(gamer->status));
    }
    if (log_level > 0) log_printf("Writing qvconfig.ini with index %d\n", profile);
    // The player's keys go into the configuration, which is then saved.
    gamer_store_profile();
}
