#pragma once
// The contract of game/: the application (the shell, the command lines, the
// key rings and the key queue, the craft keys, chat and order entry, start-up and shutdown, the main loop and the
// main menu). The programs include this header only.
#include "game/shell.h"
#include "game/command_line.h"
#include "game/key_input.h"
#include "game/startup.h"
#include "game/key_queue.h"
#include "game/main_loop.h"
#include "game/world_start.h"
#include "game/main_menu.h"
#include "game/frontend.h"
#include "game/redraw.h"
#include "game/campaign.h"
#include "game/crew_steps.h"
#include "game/sound_game.h"
#include "game/flight_control.h"
#include "game/ship_keys.h"
#include "game/chat_input.h"
#include "game/craft_keys.h"
#include "game/onfoot_keys.h"
