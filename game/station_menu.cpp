// The station menu of the player on foot (see station_menu.h).
#include "game/station_menu.h"

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/shell.h"
#include "scene/scene.h"

// Builds the menu when called with null, then serves as that menu's own handler, acting on the
// chosen item. The result is the menu still open, or null once item 1 has closed the chain.
popup_menu* station_menu(popup_menu* menu, int item) {
    if (!menu) {
        popup_menu* m = popup_menu_new(1);
        popup_menu_open(nullptr, m, msgtree_lookup("FP_STATION_MENU"), scene_screen_width() / 2,
                        scene_screen_height() / 2, false, false);
        m->center(false, false);
        m->handler = station_menu;
        return m;
    }
    dynamic* body = dynamics_player_craft();
    switch (item) {
        case 1:
            popup_menu_close_all();
            tacops_mouse_hold = true;  // the closing click does nothing more
            cursor_x = scene_screen_width() / 2;
            place_os_cursor();
            return nullptr;
        case 2:
        case 3:
        case 4:
            // Items 2, 3 and 4 become refill kinds 0, 1 and 2; with no player object the choice
            // does nothing.
            if (body) fp_station_refill(*body, item - 2);
            return menu;
        default:
            return menu;
    }
}

// The null menu takes the building branch, which never reads the item.
void station_menu_open() { station_menu(nullptr, 0); }
