#pragma once
// The main menu that game_main shows when no multiplayer connection was
// asked for: a background image and eight buttons, each also chosen by its
// key. The choices: 1 quit, 2 new profile, 3 show the menu again, 4 play with
// the profile in use, 5 instant action.
#include <string>

#include "game/frontend.h"
#include "platform/platform.h"

struct main_menu_button {
    int value;  // the click's value, also the key's scan code
    int left, top, right, bottom;  // in 640x480, scaled to the screen
};
extern const main_menu_button main_menu_button_table[8];

int main_menu();
int main_menu_run(int background);
// One frame of the menu; the value of the button under the cursor, -1 when
// none (and always -1 with an overlay).
int main_menu_buttons(int background, int overlay, const char* text);
// The choice of an input (a button value or key code), with everything the
// choice does on the way (overlay frames, the options screen, the chat
// client); 0 for an input without a button.
int main_menu_choice(int input, int background = -1);
// The button value at a cursor position of a screen of the given size, -1 none.
int main_menu_button_at(int x, int y, int width, int height);

// The single-player program's M button: starts the multiplayer program as a
// chat client from `folder` (with its trailing '/'; this program's own folder
// when empty) in this program's window mode. True when it started.
bool start_chat_client(const std::string& folder);
// Where the M button looks for the multiplayer program (empty: this
// program's own folder); tests point it elsewhere.
extern std::string chat_client_folder;
// The chat client the M button started last (tests wait for it).
extern platform::process chat_client;
