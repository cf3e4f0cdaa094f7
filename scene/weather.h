#pragma once
// The weather of a planet surface, run once a drawn frame after the effects:
// the condition's level on the terrain's sky, one rain or snow system in
// step with it and the "WeatherQuality" option, the rain and wind loops,
// and thunder with lightning near the player on stormy and gaseous worlds.
#include <cstdint>

class zrFastParticles;

struct weather_condition_row {
    const char* name;
    uint8_t threshold;  // the weather level at which the condition begins
    float wind;
    float rain_sound;
    int lightning_min_s, lightning_max_s;  // 0: no storm lightning
};
inline constexpr int weather_condition_count = 7;
extern const weather_condition_row weather_conditions[weather_condition_count];

// The chosen condition (an index into the table): region scripts set it,
// two keys step it while the debug log is open.
extern int32_t& weather_condition;
// The last frame's precipitation: 0 none, 1 rain, 2 snow.
extern int weather_mode;
// The rain or snow system; the region scene shows and hides it.
extern zrFastParticles* weather_particles;
// The thunder timers on the free-running millisecond clock, each set to
// the clock on its first use.
extern uint32_t gas_thunder_due_ms, storm_thunder_due_ms;
// The millisecond clock the thunder runs on (tests put their own here).
extern uint32_t (*weather_clock_ms)();

// What the weather asks of the shell: the two sound loops. Null entries
// are skipped.
struct weather_sound_hook_table {
    void (*rain)(float level) = nullptr;
    void (*wind)(float level) = nullptr;
};
extern weather_sound_hook_table weather_sound_hooks;

// The last condition whose threshold is not above `level`.
int weather_condition_at(int level);
// The precipitation of condition `c` with the terrain's rain and snow
// amounts (percent): the larger amount wins (snow on a tie), then the
// "rain" and "snow" conditions force their own. `amount` is a fraction,
// at most 1.
struct weather_precipitation {
    int mode;
    float amount;
};
weather_precipitation weather_precipitation_for(int c, int rain, int snow);
// Drops and flakes at full amount for a "WeatherQuality" text.
struct weather_particle_counts {
    int rain, snow;
};
weather_particle_counts weather_counts_for(const char* quality);
// How much of the storm reaches the player: `exposed` for the craft kinds
// out in it and a person on foot; `sound` the share of the loops' levels.
struct weather_exposure {
    bool exposed;
    float sound;
};
weather_exposure weather_exposure_for(int class_type, bool on_foot);
// True once `now` has passed `due` on a clock that wraps at 32 bits.
bool weather_due(uint32_t due, uint32_t now);
// Steps the condition down (-1) or up (+1), wrapping within the table.
void weather_step_condition(int delta);

void weather_draw();
// The region scene's side: shown on a surface, hidden (and quiet) elsewhere.
void weather_show();
void weather_hide();

// Back to the start state (tests): the system deleted, timers unarmed.
void weather_reset();
