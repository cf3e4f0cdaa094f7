#pragma once
// The world's side of hits and losses: the mission scripts' handlers an
// object's damage and death run, the lost sequences of the player's body and
// craft, and the game-wide count of captured stations.
//
// The lost sequences (world/transitions.cpp) record their calls here, and so
// do the script handlers (world/script_events.h) before they run.
#include <cstdint>
#include <string>
#include <vector>

struct dynamic;

// Stations taken in this game (the world restart sets it to 0).
extern int32_t station_capture_count;

void script_on_attacked(dynamic* object, dynamic* attacker);
void script_on_damage_band(dynamic* object, int old_value, int new_value);
void script_on_crippled(dynamic* object);
void script_on_destroyed_by(dynamic* victim, dynamic* killer);
void script_on_destroyed(dynamic* victim);
// The player's body or craft was lost: the camera watches it for 8,000 ms
// (slot state 3), then it is gone. The carrier was destroyed: the player is
// put back on it and watches it for 8,000 ms, then the carrier is lost.
void player_craft_lost(dynamic* body);
void carrier_lost(dynamic* craft);
void carrier_destroyed();

// Appends one call to `loss_calls`.
void loss_record(const std::string& what, dynamic* object, dynamic* other = nullptr);

// One line per call: "attacked", "band 40 10", "crippled", "destroyed_by",
// "destroyed", "player_craft_lost", "carrier_lost", "carrier_destroyed".
struct loss_call {
    std::string what;
    dynamic* object = nullptr;
    dynamic* other = nullptr;
};
extern std::vector<loss_call> loss_calls;
