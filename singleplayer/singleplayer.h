#pragma once
// The contract of singleplayer/: what only the single-player program
// carries. Other folders include this header only.
#include "singleplayer/debug_view.h"
#include "singleplayer/navitron_setup.h"
