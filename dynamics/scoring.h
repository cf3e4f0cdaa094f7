#pragma once
// The player's points, credits and medals for kills and captures. Nothing
// happens in a process without a local player (no command state).
#include <cstdint>

struct dynamic;

// Points for a destroyed object by the side of its killer (or none).
void score_kill(dynamic* victim, dynamic* killer);
// Points and credits for a craft brought in.
void score_capture(dynamic* craft);
// Points, medals and the station-capture count for a station taken.
void score_station_capture(dynamic* station);
// The region index is one of the craft's patrol regions.
bool score_list_contains(int region_index, const dynamic* craft);
