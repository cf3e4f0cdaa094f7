#include "frontend/screens.h"

int16_t active_screen = 0;
int16_t return_screen = 0;
char screen_message[64] = "";
uint8_t pending_navigation = 0;
uint8_t options_from_game = 0;
uint8_t roster_flag = 0;
std::vector<int> fe_screens_run;
void (*fe_stand_in_player)(int screen) = nullptr;

void fe_enter(int screen) {
    // A long game visits the screens many times: the record keeps the latest.
    if (fe_screens_run.size() >= 256) fe_screens_run.erase(fe_screens_run.begin());
    fe_screens_run.push_back(screen);
    active_screen = screen_3d_view;
    return_screen = screen_3d_view;
    if (fe_stand_in_player) fe_stand_in_player(screen);
}

void fe_reset() {
    fe_screens_run.clear();
    fe_stand_in_player = nullptr;
    pending_navigation = options_from_game = roster_flag = 0;
}
