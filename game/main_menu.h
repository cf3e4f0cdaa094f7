#pragma once
// The main menu that game_main shows when no multiplayer connection was
// asked for: a background image and eight buttons, each also chosen by its
// key. The choices: 1 quit, 2 new profile, 3 show the menu again, 4 play with
// the profile in use, 5 instant action.

struct main_menu_button {
    int value;  // the click's value, also the key's scan code
    int left, top, right, bottom;  // in 640x480, scaled to the screen
};
extern const main_menu_button main_menu_button_table[8];
extern int roster_flag;

int main_menu();
int main_menu_run(int background);
// One frame of the menu; the value of the button under the cursor, -1 when
// none (and always -1 with an overlay).
int main_menu_buttons(int background, int overlay, const char* text);
// The choice of an input (a button value or key code).
int main_menu_choice(int input);
// The button value at a cursor position of a screen of the given size, -1 none.
int main_menu_button_at(int x, int y, int width, int height);

// The front end's dispatch from the main loop: the new loop_exit_state.
int frontend_dispatch();
// Saves the player-state file and the configuration (not in instant action).
void save_profile();
// Notes the player's region for the next start (filled once the world can
// tell it; skipped while null).
extern void (*remember_player_region)();
