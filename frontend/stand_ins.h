#pragma once
// Stand-ins for the computer's screens still to come: each shows the common
// background with its name and runs the modal loop, or, when a test has set
// `fe_stand_in_player`, lets that play the screen and answers what it
// answers. Each screen's own file replaces its stand-in here.
#include <vector>

// Plays a screen in tests: called with the screen's id (98 for the exit
// dialog), answers the screen's next id.
extern int (*fe_stand_in_player)(int screen);
// Every id the dispatcher dispatched, the latest 256.
extern std::vector<int> fe_screens_run;
void fe_note_dispatch(int id);

// A new player without anybody at the form (no renderer, a test's player):
// the first profile without a file gets a new commander with the
// new-profile form's first choices (the first carrier of the asset table,
// the first region in space), made by new game and saved; the last player's
// log and saved world are removed. False, with a log line, when no profile
// is free or the data offers no carrier or region.
bool fe_new_profile();
// The common background with the screen's name and the modal loop, or the
// test's player's answer; 20 when nobody can see the screen.
int fe_stand_in_screen(int id, const char* name);

// The stand-ins' state back to its start (tests).
void fe_reset();
