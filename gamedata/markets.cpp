#include "gamedata/markets.h"

// Replaced by the markets' own set-up (one market per place of the chart).
void markets_setup() {}
