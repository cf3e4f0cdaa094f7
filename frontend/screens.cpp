#include "frontend/screens.h"

int16_t active_screen = 0;
int16_t return_screen = 0;
char screen_message[64] = "";

void fe_enter(int) {
    active_screen = screen_3d_view;
    return_screen = screen_3d_view;
}
