#pragma once
// The contract of game/: the application (the shell, the command lines, the
// key rings, the game's main function). The programs include this header only.
#include "game/shell.h"
#include "game/command_line.h"
#include "game/key_input.h"
#include "game/game_main.h"
