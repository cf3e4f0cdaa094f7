#pragma once
// The contract of player/: the player's command state. Other folders include
// this header only.
#include "player/gamer.h"
