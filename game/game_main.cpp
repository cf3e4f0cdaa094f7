/*
 * Stores the current folder, then pumps messages and presents frames until the main window is
 * gone.
 */
#include "game/game_main.h"

#include "game/game_text.h"
#include "game/shell.h"
#include "platform/platform.h"

using namespace platform;

void game_main() {
    // A path too long for work_folder is cut, still zero-terminated.
    game_text::copy_text(work_folder, current_folder());
    while (window_alive(main_window)) {
        pump_messages();
        present_frame();
        sleep_ms(10);
    }
}
