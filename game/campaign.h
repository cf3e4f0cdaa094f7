#pragma once
// The campaign clock and the carrier's checks. Every 12 s of game time the
// campaign step (`sync_fighter_charges`, `zrf_elapse_time`,
// `after_elapse_time`, always in that order) runs the command simulation of
// the player's ship for the minutes that have piled up; the world tick runs
// the carrier's life-support checks and the red-alert klaxon every tick.
#include <cstdint>

// Craft-record slot groups: 0 carrier (slots below 1), 1 fighters (1-16),
// 2 shuttles (17-32), 3 ground vehicles (33-48), 4 teams and others.
int slot_group(int slot);
// The index of a slot within its group (0 for the carrier).
int slot_index_in_group(int slot);

// Each does nothing without a player craft and a gamer.
void sync_fighter_charges();
void zrf_elapse_time();
void after_elapse_time();
// The three in order: one campaign step.
void campaign_step();

// While the player controls the carrier and its stores are empty, the voice
// "ZRV28.WAV" is queued.
void carrier_voice_28();
// Tow power, cloak energy, cloak build-up, fuel and reactor energy of the
// carrier (only while its slot state is 1).
void carrier_systems_tick();
// Three klaxon calls on consecutive ticks when a hostile newly appears in the
// carrier's region (one scan every 2,500 ms).
void red_alert_klaxon();

// Switches the computer screen: the message (empty when null, cut to the
// screen message's size), `active_screen` and the return screen.
void set_screen(int screen, const char* message, int return_to);

// The location id of the player's own person at the start of the campaign
// step (-1 none).
extern int player_location_before;
extern int klaxon_timer_ms;
extern int klaxon_repeats;
// The game minute after which the capture notice was given (0: none).
extern int32_t capture_notice_minute;
// The clock's state back to its start (a new run, tests).
void campaign_reset();
