#pragma once
// The scenario's mission objectives: one is current at a time; it gates the
// objective blocks of every script, and the sequencer moves it through its
// phases on the campaign clock, firing the user events the scripts answer
// and writing the objective's HQ lines into the player log.
#include <cstdint>
#include <span>
#include <vector>

// One objective, as the objectives section of the .MIS file holds it.
struct mission_objective {
    int32_t key = 0;               // objective blocks and condition kind 3 compare with it
    int32_t region = 0;            // the player craft here in phase 1 ends the phase
    int32_t start_event = 0;       // user-event keys (low 16 bits used)
    int32_t end_event = 0;
    int32_t completion_event = 0;
    int32_t reminder_event = 0;    // every 5,000 ms of world time in phases 2 and 3
    int32_t run_time = 0;          // minutes from the start to the end of phase 1
    int32_t wrap_up_time = 0;      // minutes from the end event to the completion event
    int32_t pause = 0;             // minutes from the completion event to the next start
    std::vector<int16_t> lines;    // HQ log lines: string indices of the .DAT table
};

inline constexpr int objective_not_started = 0, objective_running = 1, objective_ended = 2,
                     objective_completed = 3, objective_finished = 4;
inline constexpr int32_t objective_reminder_ms = 5000;
inline constexpr int32_t objective_tick_ms = 100;

// The sequencer's state, saved with the game. `current` is an index into
// `objectives`, -1 for none.
struct mission_objectives_state {
    std::vector<mission_objective> objectives;
    int32_t current = -1;
    int32_t next_time = 0;  // game minutes
    int32_t phase = objective_not_started;
    uint8_t skip_allowed = 0;  // set by "acm_skip_enable", cleared at every start
    int32_t reminder_ms = 0;
};
extern mission_objectives_state mission_objectives;

// The on-foot gear profile the careers actions chose; -1 none. Reset when
// the objectives are loaded.
extern int32_t script_gear_profile;

// The current objective, or null.
const mission_objective* mission_current_objective();
// Replaces the objectives (current: the first one; next time and phase 0).
void mission_objectives_set(std::vector<mission_objective> objectives);
// Frees the objectives and resets the state (world flush).
void mission_objectives_free();
// One step of the sequencer: once per world tick and by the two commands.
void mission_objectives_tick();
// The skip command: in phase 2 with skipping allowed, the phase ends now.
// False (nothing done) otherwise; the refusal message is the caller's.
bool mission_objective_skip();
// The close command: in phase 3 the pause ends now. False otherwise.
bool mission_objective_close();

// A player plays on this machine: a player object and no dedicated
// server's console.
bool mission_local_player();

// Appends an HQ entry to the player log ("save\player.log" of the working
// folder, made when missing): "    HH:MM - <SCRIPT_LOG_HQ>", each line
// "    <text>", then " ", each entry ending with a NUL byte. True without a
// local player (nothing written); false when the log cannot be opened (the
// date line is written instead, which creates the log).
bool hq_log_write(std::span<const int16_t> lines);
