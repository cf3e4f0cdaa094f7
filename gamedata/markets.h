#pragma once
// The markets of the chart's places.
//
// Stand-in until the markets are built: the step gamedata_load runs after the
// other tables sets up nothing and draws no random numbers.
void markets_setup();
