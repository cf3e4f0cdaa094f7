/*
 * Defines the world tick counter, zero before the first tick.
 */
#include "core/world_ticks.h"

int world_tick_count = 0;
