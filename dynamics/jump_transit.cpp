// The jump sequence through a hyperspace anomaly (see jump_transit.h).
#include "dynamics/jump_transit.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "dynamics/anomaly.h"
#include "dynamics/cloak.h"
#include "dynamics/damage.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/object.h"
#include "dynamics/standing.h"
#include "dynamics/steering.h"
#include "gamedata/gamedata.h"
#include "render/render.h"
#include "world/world.h"

namespace {

constexpr const char* jump_shimmer_texture = "particle_silver.tga";
constexpr float jump_unwatched_wait_s = 5.0f;
// Marks the wait as not started. It is tested for equality, which works because this same constant
// is stored again when the wait ends.
constexpr float jump_countdown_idle = -200.0f;
constexpr int32_t jump_arrival_fx_ms = 5000;
constexpr int32_t jump_exit_warning_ms = 1500;
constexpr int jump_aligned_turn = 64;
constexpr int view_mode_guided_weapon = 31;

zrModel* jump_model(dynamic& d) { return model_handles().resolve(d.model); }

// Without a model the effect counts as finished, so the steps that wait for it move on instead of
// hanging.
float jump_progress(dynamic& d) {
    const zrModel* model = jump_model(d);
    return model ? model->effectProgress() : 1.0f;
}

void shimmer_out(dynamic& d) {
    if (zrModel* model = jump_model(d)) model->setNodeEffect(1, 100.0f, 100, nullptr, false, false, false);
}
void shimmer_in(dynamic& d) {
    if (zrModel* model = jump_model(d)) model->setNodeEffect(1, 100.0f, 100, nullptr, true, false, false);
}
void shimmer_stop(dynamic& d) {
    if (zrModel* model = jump_model(d)) model->setNodeEffect(0, 100.0f, 100, jump_shimmer_texture, true, false, false);
}

// The objects the jumper tows, from its tow target while each link holds.
template <typename F>
void for_tow_chain(dynamic& d, F&& visit) {
    // Each link must also hold from the other side, with `towed_by` naming the tug just passed.
    // The jumper itself is not visited, so callers treat it separately; a visitor that returns
    // false ends the walk.
    const dynamic* tug = &d;
    for (dynamic* towed = dynamic_resolve(d.tow_target); towed && dynamic_resolve(towed->towed_by) == tug;
         towed = dynamic_resolve(towed->tow_target)) {
        if (towed == &d) break;  // a tow loop
        if (!visit(*towed)) return;
        tug = towed;
    }
}

bool jump_watched(const dynamic& d) {
    if (!in_game) return false;
    const dynamic* player = dynamics_player_craft();
    const region* viewed = dynamics_import.viewed_region ? dynamics_import.viewed_region()
                                                          : (player ? region_from_handle(player->region) : nullptr);
    return viewed && region_from_handle(d.region) == viewed;
}

bool cloak_settling(const dynamic& d) {
    return d.cloak_state == cloak_engaging || d.cloak_state == cloak_disengaging;
}

vec3d jump_unit(const vec3d& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length == 0 ? vec3d() : vec3d(v.x / length, v.y / length, v.z / length);
}

void dematerialise_voice(const dynamic& d) {
    if (&d == dynamics_player_craft()) sound_queue_voice("ZRV21.WAV", 60000);
}

// Turns the craft towards the entry point, then picks how it leaves. Uncloaked and watched, it
// shimmers out first; cloaked or unwatched, it waits out a countdown and goes straight to the
// carry. Watched in the re-engage state, it stays in this step.
void jump_align(dynamic& d, hyperspace_anomaly& a) {
    const vec3d to_entry = jump_unit(vec3d_sub(a.entry_point, steer_block.position));
    const int turned = turn_towards(d, 1, to_entry, d.transform.axis(0), 2000.0f, 2048, 0, nullptr);
    if (turned >= jump_aligned_turn || cloak_settling(d)) return;
    const bool watched = jump_watched(d);
    if (d.cloak_state != cloak_on && watched) {
        if (d.cloak_state == cloak_off) {
            auto begin = [](dynamic& o) {
                o.event_bits = uint8_t(o.event_bits | event_shimmer);
                shimmer_out(o);
                return true;
            };
            for_tow_chain(d, begin);
            begin(d);
            a.step = anomaly_shimmer_out;
            dematerialise_voice(d);
        } else if (d.cloak_state == cloak_reengage) {
            dematerialise_voice(d);
        }
        return;
    }
    // The idle value -200 is itself below zero, so without the 5 s set here the test below would
    // pass on the first call. This step sets and tests the countdown but does not lower it.
    if (d.transit_countdown == jump_countdown_idle) d.transit_countdown = jump_unwatched_wait_s;
    if (d.transit_countdown <= 0) {
        a.step = anomaly_carry;
        d.transit_countdown = jump_countdown_idle;
        dematerialise_voice(d);
    }
}

// Takes two walks because the timers may start only when the whole chain is done: the first stops
// at an unfinished object and changes nothing.
void jump_shimmer_out_done(dynamic& d, hyperspace_anomaly& a) {
    bool done = true;
    for_tow_chain(d, [&](dynamic& o) {
        done = done && jump_progress(o) >= 1.0f;
        return done;
    });
    if (!done || jump_progress(d) < 1.0f) return;
    for_tow_chain(d, [](dynamic& o) {
        o.arrival_fx_timer = jump_arrival_fx_ms;
        return true;
    });
    d.arrival_fx_timer = jump_arrival_fx_ms;
    a.step = anomaly_carry;
}

void jump_carry(dynamic& d, hyperspace_anomaly& a) {
    if (&d == dynamics_player_craft() && d.jump_countdown_ms == 0 && a.elapsed + jump_exit_warning_ms > a.duration) {
        sound_queue_voice("ZRV30.WAV", 1500);
        const objdef* def = d.definition();
        // While this is nonzero the branch is not taken again, so the voice is not queued on each
        // call. With a duration of 20000 the branch opens once `elapsed` is above 18500.
        d.jump_countdown_ms = (def ? def->jump_recharge_ms : 0) + jump_exit_warning_ms;
    }
    const double t = a.duration > 0 ? std::clamp(double(a.elapsed) / a.duration, 0.0, 1.0) : 1.0;
    const double f = transit_carry_progress(t);
    if (d.life != life_active) {
        d.velocity *= 0.5f;
        return;
    }
    const vec3d line = vec3d_sub(a.exit_point, a.entry_point);
    steer_block.goal = {a.entry_point.x + line.x * f, a.entry_point.y + line.y * f, a.entry_point.z + line.z * f};
    steer_block.goal_set = 1;
    const double half = f <= 0.5 ? f : 1.0 - f;
    // `half` is the fraction of the line to its nearer end. With a length of 100000 and 5000 of
    // 20000 ms gone, f is 0.0625 and the speed 6250 / 5 = 1250 before the cap. At `elapsed` 0 the
    // speed set by transit_step stays.
    if (a.elapsed != 0) {
        const double length = std::sqrt(line.x * line.x + line.y * line.y + line.z * line.z);
        d.speed = float(std::min(length * half / (a.elapsed * 0.001), double(transit_speed_cap)));
    }
    // Must be taken before the position is set to the goal, or the difference, and the velocity
    // with it, would be zero.
    const vec3d heading = jump_unit(vec3d_sub(steer_block.goal, steer_block.position));
    d.velocity = {heading.x * d.speed, heading.y * d.speed, heading.z * d.speed};
    steer_block.position = steer_block.goal;
    const int view = damage_import.view_mode ? damage_import.view_mode() : 0;
    if (&d == dynamics_player_craft() && view != view_mode_tactical_map && dynamics_import.hyperspace_focus) {
        zrMatrix orientation;
        if (zrModel* model = jump_model(d)) model->getWorldMatrix(&orientation);
        dynamics_import.hyperspace_focus(orientation);
    }
}

void jump_exit(dynamic& d, hyperspace_anomaly& a) {
    if (cloak_settling(d)) return;
    d.attack_announced = 0;
    // Holds unless the test below finds a watched, uncloaked craft that had shimmered out, which
    // then shimmers in first.
    a.step = anomaly_done;
    if (d.cloak_state == cloak_off && jump_watched(d) && (d.event_bits & event_shimmer)) {
        for_tow_chain(d, [](dynamic& o) {
            shimmer_in(o);
            return true;
        });
        shimmer_in(d);
        a.step = anomaly_shimmer_in;
    }
}

// Unlike the shimmer out, each towed object is finished on its own: its flag is cleared, so the
// next call does not wait for it again. The jumper comes last and ends the step.
void jump_shimmer_in_done(dynamic& d, hyperspace_anomaly& a) {
    bool done = true;
    for_tow_chain(d, [&](dynamic& o) {
        if ((o.event_bits & event_shimmer) && jump_progress(o) < 1.0f) {
            done = false;
            return false;
        }
        if (o.event_bits & event_shimmer) {
            shimmer_stop(o);
            o.event_bits = uint8_t(o.event_bits & ~event_shimmer);
        }
        o.arrival_fx_timer = jump_arrival_fx_ms;
        return true;
    });
    if (!done || jump_progress(d) < 1.0f) return;
    d.arrival_fx_timer = jump_arrival_fx_ms;
    d.attack_announced = 0;
    a.step = anomaly_done;
    d.event_bits = uint8_t(d.event_bits & ~event_shimmer);
    shimmer_stop(d);
}

}  // namespace

// A cubic ease in and out whose halves meet at 0.5: t = 0.25 gives 0.5 * 0.125 = 0.0625 and t =
// 0.75 gives 0.9375.
double transit_carry_progress(double t) {
    if (t <= 0.5) return 0.5 * std::pow(2.0 * t, 3.0);
    return 1.0 - 0.5 * std::pow(2.0 * (1.0 - t), 3.0);
}

// Runs the current step once. Position and goal pass through the shared `steer_block`, which must
// hold this object's position on entry.
void transit_step(dynamic& d, int32_t ms) {
    hyperspace_anomaly* a = anomaly_resolve(d.transit);
    if (!a) {
        d.transit = {};  // the anomaly went with its region
        return;
    }
    if (d.attached) release_attached(d);
    if (dynamics_import.release_model_effects) dynamics_import.release_model_effects(&d);
    d.event_bits = uint8_t(d.event_bits | event_towed);
    d.maneuver = 2;
    const float moving = vec3d_length(d.velocity);
    d.speed = moving * 0.5f;
    if (vec3d_dot(d.velocity, d.transform.axis(0)) > 0) d.speed = -d.speed;
    switch (a->step) {
    case anomaly_slow_down:
        if (std::fabs(d.speed) > 0.01f) {
            // Halves per call, whatever `ms` is: from a velocity of length 100 it takes 13 calls
            // until half the length is no more than 0.01.
            d.velocity *= 0.5f;
            const double seconds = double(ms) * 0.001;
            steer_block.position = {steer_block.position.x + d.velocity.x * seconds,
                                    steer_block.position.y + d.velocity.y * seconds,
                                    steer_block.position.z + d.velocity.z * seconds};
            break;
        }
        // Has to precede jump_align, which steers by the entry point.
        anomaly_set_points(*a, d);
        a->step = anomaly_align;
        jump_align(d, *a);
        break;
    case anomaly_align: jump_align(d, *a); break;
    case anomaly_shimmer_out: jump_shimmer_out_done(d, *a); break;
    case anomaly_carry: jump_carry(d, *a); break;
    case anomaly_exit: jump_exit(d, *a); break;
    case anomaly_shimmer_in: jump_shimmer_in_done(d, *a); break;
    default: break;
    }
}
