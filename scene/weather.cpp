/*
 * Turns the chosen condition into sky light, falling particles, sound levels and thunder for each
 * drawn surface frame. weather_draw hands the condition's threshold to the terrain, then reads
 * back the terrain's level and its rain and snow amounts, and these drive the later steps. One
 * particle system is held at a time; it is registered with the particle manager and replaced when
 * the kind of precipitation changes. The two thunder timers share one routine but keep separate
 * due times and armed flags. weather_hide silences the loops, and weather_reset returns the state
 * to its start.
 */
#include "scene/weather.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "effects/effects.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/projection.h"
#include "scene/scene_services.h"
#include "scene/surface_pass.h"
#include "scene/text2d.h"
#include "terrain/terrain.h"
#include "world/world.h"

// Thresholds must rise from a first entry of 0, because weather_condition_at stops at the first
// one above the level.
const weather_condition_row weather_conditions[weather_condition_count] = {
    {"boiling", 0, 0.0f, 0.0f, 0, 0},    {"hot", 80, 0.0f, 0.0f, 0, 0},       {"normal", 128, 0.9f, 0.0f, 0, 0},
    {"overcast", 150, 1.0f, 0.0f, 0, 0}, {"rain", 160, 0.95f, 0.9f, 0, 0},    {"snow", 200, 0.9f, 0.0f, 0, 0},
    {"storm", 255, 1.0f, 1.0f, 15, 30},
};

// An alias of the script variable, so a script's write takes effect here without a copy, and
// without a range check until weather_draw.
int32_t& weather_condition = script_weather;
int weather_mode = 0;
zrFastParticles* weather_particles = nullptr;
uint32_t gas_thunder_due_ms = 0, storm_thunder_due_ms = 0;
uint32_t (*weather_clock_ms)() = platform::time_ms;
weather_sound_hook_table weather_sound_hooks;

namespace {

// Separate flags are needed because 0 is also a valid clock reading for a due time.
bool gas_thunder_armed = false, storm_thunder_armed = false;

// Craft open to the storm: the kinds that fly low and light.
bool storm_exposed_type(int type) {
    switch (type) {
    case 14: case 17: case 18: case 19: case 20: case 22: case 27: case 28: case 33: return true;
    default: return false;
    }
}

void sound_levels(float rain, float wind) {
    if (weather_sound_hooks.rain) weather_sound_hooks.rain(rain);
    if (weather_sound_hooks.wind) weather_sound_hooks.wind(wind);
}

// A bolt somewhere above and ahead of the player, built in its model's frame.
void spawn_bolt() {
    dynamic* player = dynamics_player_craft();
    if (!player) return;
    zrLightningParams params;
    params.groundLevel = 0;
    params.thickness = 15;
    params.lifetime = 0.1f;
    params.minSegmentLength = 100;
    params.maxSegmentLength = 300;
    const float x = rand_float(400) - 200;
    const zrVector at(x, 1000, rand_float(1500) + 500);
    auto* bolt = new (std::nothrow) zrLightning(at, &params, 0, "lightning.tga", 19);
    if (!bolt) return;
    sfx_manager.add(bolt);
    bolt->attachToObject(player->get_model());
}

// Thunder when the timer ran out: the timer set again `min_s` .. `max_s`
// seconds on, and three times in four a bolt.
void thunder(uint32_t& due, bool& armed, uint32_t now, float min_s, float max_s) {
    // Arming sets due to now, which is not yet past, so the first thunder comes on a later call,
    // once the clock has moved on.
    if (!armed) {
        due = now;
        armed = true;
    }
    if (!weather_due(due, now)) return;
    sound_play("THUNDER_HEAVY.WAV", nullptr, nullptr, 0, 1, 0);
    // Counted from now rather than from the old due time, so a long pause gives one thunder and
    // not a burst. With limits 10 and 30, a random part of 5 gives 15000 ms.
    due = now + uint32_t(int((rand_float(max_s - min_s) + min_s) * 1000.0f));
    if (rand() % 4 < 3) spawn_bolt();
}

void drop_system() {
    if (!weather_particles) return;
    // The manager must let go of the system before it is deleted, or it would keep a dangling
    // pointer.
    if (zrFastParticleManager* m = zrFastParticleManager::instance()) m->remove(weather_particles);
    delete weather_particles;
    weather_particles = nullptr;
}

}  // namespace

// Level 155 passes overcast (150) but not rain (160), so the result is 3. A level below every
// threshold gives 0.
int weather_condition_at(int level) {
    int c = 0;
    while (c + 1 < weather_condition_count && weather_conditions[c + 1].threshold <= level) ++c;
    return c;
}

weather_precipitation weather_precipitation_for(int c, int rain, int snow) {
    // With no rain and no snow this still gives mode 2 with amount 0, so the mode returned is
    // never 0.
    weather_precipitation p = rain > snow ? weather_precipitation{1, float(rain)} : weather_precipitation{2, float(snow)};
    // `c` must already be a valid table index. Storm forces neither kind, so there the larger
    // amount decides.
    const char* name = weather_conditions[c].name;
    if (strcasecmp(name, "rain") == 0) p = {1, float(rain)};
    else if (strcasecmp(name, "snow") == 0) p = {2, float(snow)};
    // The terrain's amounts are bytes: above 100 they still mean the whole
    // count, which the particle systems' 16-bit indices are sized for.
    p.amount = std::clamp(p.amount * 0.01f, 0.0f, 1.0f);
    return p;
}

weather_particle_counts weather_counts_for(const char* q) {
    // No text and an unknown text both get 6000 and 4000, a pair that matches none of the named
    // levels. The comparison is case-sensitive.
    if (!q) return {6000, 4000};
    if (std::strcmp(q, "ULTRA") == 0) return {6000, 8000};
    if (std::strcmp(q, "HIGH") == 0) return {4500, 4000};
    if (std::strcmp(q, "MEDIUM") == 0) return {3000, 2000};
    if (std::strcmp(q, "LOW") == 0) return {1500, 1000};
    return {6000, 4000};
}

weather_exposure weather_exposure_for(int class_type, bool on_foot) {
    if (on_foot) return {true, 1.0f};
    return {storm_exposed_type(class_type), 0.9f};
}

// The timers compare by wrapping difference: a plain `due < now` turns
// false for ever when the 32-bit clock wraps past a due time near its end.
bool weather_due(uint32_t due, uint32_t now) { return int32_t(now - due) > 0; }

void weather_step_condition(int delta) {
    const int n = weather_condition_count;
    // The remainder of a negative number is negative in C++, hence the added n: from 0, a step of
    // -1 gives -1, then 6.
    weather_condition = ((weather_condition + delta) % n + n) % n;
}

void weather_draw() {
    const uint32_t now = weather_clock_ms ? weather_clock_ms() : 0;
    // 1. Exposure to the storm and the sound's share.
    dynamic* player = dynamics_player_craft();
    const objdef* def = player ? player->definition() : nullptr;
    const craft_record* craft = craft_record_of(player);
    // Without a player craft or definition the type is -1, which is not an exposed kind.
    const weather_exposure e = weather_exposure_for(def ? def->class_type : -1, craft && craft->kind_body);
    const bool exposed = e.exposed;
    const float f = e.sound;
    // 2. Gas worlds thunder whatever the player flies; a gas-marked
    // planet only for those out in it.
    const bool giant = ded2OnGasGiant(), marked = ded2CurrentPlanet && ded2CurrentPlanet->gaseous;
    // The timer stays armed while this is skipped, so a due time that passed meanwhile can thunder
    // on the first frame back.
    if (giant || (marked && exposed)) thunder(gas_thunder_due_ms, gas_thunder_armed, now, 10, 30);
    // 3-4.
    if (weather_condition < 0 || weather_condition >= weather_condition_count) weather_condition = 0;
    ded2SetSkyLight(weather_conditions[weather_condition].threshold);
    // From here the effects follow the level the terrain reports, which need not be the chosen
    // condition; the log line still names the chosen one.
    const int c = weather_condition_at(ded2Light.weatherLevel);
    // 5.
    const weather_precipitation p = weather_precipitation_for(c, ded2Light.rain, ded2Light.snow);
    // 6.
    if (program_log && log_level > 2) {
        char line[96];
        std::snprintf(line, sizeof line, "Weather cond: %s Snow: %d, Rain: %d", weather_conditions[weather_condition].name,
                      int(ded2Light.snow), int(ded2Light.rain));
        g2d_text_pal(line, scene_screen_width(), 40, 4, 0, 15, false);
    }
    // 7. A new mode makes a new system; the same mode keeps the old one,
    // or makes its first once enough falls.
    if (p.mode != weather_mode || (!weather_particles && p.amount >= 0.1f)) {
        // Stored before anything is built, so a change of kind is handled once even when too
        // little falls to need a system.
        weather_mode = p.mode;
        drop_system();
        ded2SetCloudHeight(1.0f);
        // Leaving here also skips the sound and storm steps for this frame; the next frame with
        // the same mode and amount goes past this block.
        if (p.amount < 0.1f) return;
        // The count is fixed at creation: HIGH with 50 percent rain makes 2250 drops, and a later
        // change of amount in the same mode does not resize it.
        const weather_particle_counts n = weather_counts_for(option_weather_quality());
        zrFastParticles* s = nullptr;
        if (p.mode == 1)
            s = new (std::nothrow) zrFastWeatherFXRain(int(float(n.rain) * p.amount), surface_view_matrix);
        else
            s = new (std::nothrow) zrFastWeatherFX(int(float(n.snow) * p.amount), surface_view_matrix);
        // If the allocation failed, the pointer stays null and the next frame tries again while
        // the amount is at least 0.1.
        if (s) {
            weather_particles = s;
            if (zrFastParticleManager* m = zrFastParticleManager::instance()) m->add(s);
            s->useStoredMatrix = true;
            s->captureCamera();
            s->update(0);
        }
    }
    // 8.
    if (weather_particles) {
        weather_particles->captureCamera();
        // The view is refreshed every frame, and only its rotation is kept.
        weather_particles->cameraMatrix = surface_view_matrix;
        weather_particles->cameraMatrix.clearTranslation();
    }
    // 9.
    const weather_condition_row& row = weather_conditions[c];
    if (exposed)
        sound_levels(row.rain_sound * f, row.wind * f);
    else
        sound_levels(0, 0);
    // 10.
    if (row.lightning_min_s > 0 && exposed)
        thunder(storm_thunder_due_ms, storm_thunder_armed, now, float(row.lightning_min_s), float(row.lightning_max_s));
}

void weather_show() {
    if (weather_particles) weather_particles->setVisible();
}

void weather_hide() {
    if (weather_particles) weather_particles->setHidden();
    // The levels are otherwise set only by weather_draw, so without these zeros the last ones
    // would stand.
    sound_levels(0, 0);
}

void weather_reset() {
    // Goes through drop_system so that the manager lets go of the system too. Mode 0 then makes
    // the next weather_draw choose afresh.
    drop_system();
    weather_mode = 0;
    weather_condition = 0;
    gas_thunder_due_ms = storm_thunder_due_ms = 0;
    gas_thunder_armed = storm_thunder_armed = false;
    weather_clock_ms = platform::time_ms;
    weather_sound_hooks = {};
}
