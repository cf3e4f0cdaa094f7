// The dying step of objects whose life byte counts down, and the aiming of
// weapon mounts (see object.h).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "dynamics/damage.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/object.h"
#include "dynamics/object_setup.h"
#include "dynamics/update_standins.h"
#include "gamedata/gamedata.h"
#include "render/render.h"

namespace {

// A person's view/death mode while its death animation plays.
constexpr uint8_t death_animation_started = 2;

void blast(dynamic& d, const objdef* def) {
    const int type = def ? def->class_type : -1;
    if (type == 29) start_smoke_grenade(d);
    else if (type == 39) {
        if (dynamics_import.start_white_flash) dynamics_import.start_white_flash(6000);
    }
    else create_blast(d);
    if (def && def->leaves_ship_wreck()) {
        d.rebuild_countdown = def->wreck_minutes * 60000;
        d.pick_damage_texture();
    }
}

// Advances the break-up clock; `emitters` false keeps the burning emitters of
// the "body" pieces from starting in this call. The elapsed count after it.
int32_t dying_advance(zrModel* m, int32_t ms, bool emitters) {
    const bool saved = model_breakup_body_emitters;
    if (!emitters) model_breakup_body_emitters = false;
    m->advanceBreakup(ms);
    model_breakup_body_emitters = saved;
    return model_breakup_elapsed(m);
}

}  // namespace

void dynamic::dying_step(int32_t dt) {
    if (life == life_active || life == life_vanished || life == life_deactivated) return;
    const ::objdef* def = definition();
    zrModel* m = model_handles().resolve(model);
    if (!(def && def->is_person())) {
        if (!m) {
            // Nothing to count on: the blast comes with the first step
            // (before or after that frame's fade), and the fade alone
            // carries the object on to the purge.
            if (life == life_destroyed || life == life_destroyed + 1) {
                blast(*this, def);
                life = life_destroyed + 2;
            }
        } else {
            // The model's break-up clock is the dying step's count: a model
            // whose break-up never started (it was not on show) starts it now.
            if (m->breakupClock == 0) m->startBreakup();
            const bool wreck = def && def->leaves_ship_wreck();
            const int32_t before = model_breakup_elapsed(m);
            int32_t after = dying_advance(m, dt * 10, !wreck);
            const int32_t threshold = model_breakup_blast_at(m);
            // A frame of no time moves no clock, and must not blast again.
            const bool still = after == before && dt > 0;
            if (still) after = dying_advance(m, dt * 10, !wreck);
            // The blast may give the object a fresh model (a wreck's damage
            // texture), so the end is read from this one first.
            const int64_t end = model_breakup_end(m);
            if (still || (before < threshold && after >= threshold)) blast(*this, def);
            // The seconds still to run; a count past its end stops at 126
            // (vanished), so the purge takes the object and it can never
            // read as hidden or active.
            const int32_t seconds = int32_t((int64_t(after) - end) / 1000);
            life = uint8_t(int8_t(std::clamp(seconds, -128, 126)));
        }
    } else if (int8_t(life) <= 0) {
        if (foot_view_mode != death_animation_started) {
            foot_view_mode = death_animation_started;
            start_death_animation(*this);
            char name[32];
            std::snprintf(name, sizeof name, "player_death%d.wav", crt::rand() % 3 + 1);
            sound_play(name, nullptr, this, 0.0f, 1.0f, 0);
        } else if (damage_import.death_finished && damage_import.death_finished(this)) {
            life = 0;
            set_death_effect(*this);
        }
    }
    if (life == life_active) life = life_destroyed;
}

void dynamic::aim_mounts_at(const obj_transform& rotation) {
    obj_transform combined;
    obj_transform_compose(combined, transform, rotation);
    const ::objdef* def = definition();
    if (!def || def->mount_count <= 0) return;
    std::span<uint8_t> bytes = block_bytes(mounts);
    const size_t count = std::min(size_t(def->mount_count), bytes.size() / sizeof(mount_entry));
    const vec3d* tags = objdef_tag_pairs(def->mount_data, int(count));
    const vec3d forward = combined.axis(0);
    for (size_t i = 0; i < count; ++i) {
        mount_entry m;
        std::memcpy(&m, bytes.data() + i * sizeof m, sizeof m);
        const vec3d offset = tags ? tags[2 * i] : vec3d();
        m.muzzle = vec3d_add(transform.origin, obj_transform_rotate(offset, transform));
        m.aim_point = vec3d(m.muzzle.x + forward.x * 536870912.0, m.muzzle.y + forward.y * 536870912.0,
                            m.muzzle.z + forward.z * 536870912.0);
        m.aiming_ms = 1;
        std::memcpy(bytes.data() + i * sizeof m, &m, sizeof m);
    }
}
