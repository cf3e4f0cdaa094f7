/*
 * Gives the save game's two shared global records their storage.
 */
#include "world/save_standins.h"


game_save_globals save_globals;
save_game_imports save_game_import;
