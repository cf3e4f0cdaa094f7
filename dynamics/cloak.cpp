// The cloaking device (see cloak.h).
#include "dynamics/cloak.h"

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/object.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"
#include "world/world.h"

namespace {

// Runs an object's cloak as a state machine held in `cloak_state`. The engage and disengage calls
// start a shimmer on the model and set its length; cloak_update, called once per update, sees that
// the fade has ended and moves the state on. While the cloak is on, the update also counts down
// two timers: one for the flicker and one to the next chance of being reported by the player's
// crew. A disturbance starts a flicker and passes the object to decloak_to_fire.
constexpr const char* shimmer_texture = "particle_silver.tga";
constexpr int sensor_officer_slot = 8;
constexpr int16_t post_at_station = 744;
constexpr double near_report_distance = 100000.0;

zrModel* model_of(dynamic& object) { return model_handles().resolve(object.model); }

// A fade has run its duration; an object without a model has nothing to fade.
bool fade_done(const zrModel* model) { return !model || model->effectProgress2() >= 1.0f; }

void set_flicker_indicator(dynamic& object, const dynamic* player) {
    // The indicator belongs to the player's own craft record, so a cloak flickering in another
    // region leaves it alone.
    if (!player || player->region != object.region) return;
    if (craft_record* record = craft_record_of(player)) record->craft_bits = uint8_t(record->craft_bits | craft_cloak_flicker);
}

// The sensor officer may report a cloaked object in the player's region.
void detection_roll(dynamic& object, const dynamic* player) {
    if (!player || player == &object || player->region != object.region || !gamer) return;
    const craft_record* record = craft_record_of(player);
    if (!record || !record->kind_carrier) return;
    const PERSON_CLASS* officer = gamer->person(sensor_officer_slot);
    if (!officer || !officer->is_alive() || officer->location_id != post_at_station) return;
    const int skill = officer->skill;
    const bool defence_off = (player->event_bits & 0x80) != 0;
    // Without bit 0x80 on the player's craft, a skill of 90 or less gives up here. With it, the
    // roll below alone decides: a skill of 60 reports on rolls 0 to 59, 60 times in 100.
    if (!(defence_off || skill > 90)) return;
    if (crt::rand() % 100 >= skill) return;
    const double dx = object.position.x - player->position.x;
    const double dy = object.position.y - player->position.y;
    const double dz = object.position.z - player->position.z;
    // Squared distances are compared, which saves the square root.
    const bool near = dx * dx + dy * dy + dz * dz <= near_report_distance * near_report_distance;
    const char* key = near ? "ZRV86ITO" : "ZRV86JTO";
    const char* voice = near ? "ZRV86ITO.WAV" : "ZRV86JTO.WAV";
    if (world_import.radio_message_post) world_import.radio_message_post(8, msgtree_lookup(key), voice, nullptr, 500, 15, 4);
}

bool cloak_fully_ready(const dynamic& object) { return object.owner_slot == 0 && object.cloak_system_ready(); }

}  // namespace

void cloak_engage(dynamic& object) {
    // Comes before the state test, so the effects are released even when the rest of the call is
    // ignored.
    if (dynamics_import.release_model_effects) dynamics_import.release_model_effects(&object);
    if (object.cloak_state == cloak_engaging || object.cloak_state == cloak_on) return;
    zrModel* model = model_of(object);
    if (model) model->setNodeEffect(2, 100.0f, 100, shimmer_texture, true, false, false);
    object.event_bits = uint8_t(object.event_bits | event_shimmer);
    // Reads the state it came from, so it has to run before `cloak_state` is overwritten below.
    if (model) model->setEffectDuration(object.cloak_state == cloak_reengage ? 0.1f : 3.0f);
    object.cloak_state = cloak_engaging;
}

int cloak_disengage(dynamic& object) {
    if (object.transit) {
        object.cloak_state = cloak_off;
        return object.cloak_state;
    }
    if (object.cloak_state == cloak_off || object.cloak_state == cloak_disengaging) return object.cloak_state;
    // The bit is set when a fade out starts. Without it there is no shimmer to run backwards, and
    // the cloak drops at once.
    if (object.event_bits & event_shimmer) {
        object.cloak_state = cloak_disengaging;
        zrModel* model = model_of(object);
        if (model) {
            model->setNodeEffect(3, 100.0f, 100, shimmer_texture, true, false, false);
            model->setEffectDuration(1.5f);
        }
    } else {
        object.cloak_state = cloak_off;
    }
    return object.cloak_state;
}

void cloak_now(dynamic& object) {
    if (object.cloak_state == cloak_on) return;
    object.cloak_state = cloak_on;
    object.drop_as_target();
}

void cloak_off_now(dynamic& object) { object.cloak_state = cloak_off; }

void cloak_after_load(dynamic& object) {
    // The next cloak_update picks up the re-engage state and starts the short 0.1 s fade.
    if (object.cloak_state == cloak_engaging || object.cloak_state == cloak_on) object.cloak_state = cloak_reengage;
    else if (object.cloak_state == cloak_disengaging) object.cloak_state = cloak_off;
}

void cloak_interrupt(dynamic& object) {
    if (cloak_fully_ready(object)) return;
    const int32_t state = object.cloak_state;
    if (state == cloak_off || state == cloak_disengaging) return;
    if (state == cloak_on && world_import.contact_list_rebuild) world_import.contact_list_rebuild();
    // A flicker already running is not extended by further disturbances.
    if (object.cloak_flicker_ms == 0) {
        object.cloak_flicker_ms = 500;
        if (zrModel* model = model_of(object)) model->setNodeEffectFlag(true);
    }
    decloak_to_fire(object);
}

void cloak_update(dynamic& object, int32_t tick_ms) {
    if (object.cloak_state == cloak_off) return;
    zrModel* model = model_of(object);
    // cloak_engage moves the state to engaging, so the test below already applies in this same
    // call; an object without a model is then on at once.
    if (object.cloak_state == cloak_reengage) {
        object.drop_as_target();
        cloak_engage(object);
    }
    if (object.cloak_state == cloak_engaging && fade_done(model)) {
        object.event_bits = uint8_t(object.event_bits | event_shimmer);
        object.arrival_fx_timer = 5000;
        object.drop_as_target();
        object.cloak_state = cloak_on;
    }
    if (object.cloak_state == cloak_disengaging && fade_done(model)) {
        object.event_bits = uint8_t(object.event_bits & ~event_shimmer);
        object.arrival_fx_timer = 5000;
        object.cloak_state = cloak_off;
    }
    if (object.cloak_switch & 0x01) {
        if (object.cloak_state != cloak_off) cloak_disengage(object);
    } else if ((object.cloak_state == cloak_engaging || object.cloak_state == cloak_on) && object.tow_target) {
        cloak_disengage(object);
    }
    // Both timers rest at zero while the cloak is not on. The first tick with it on therefore
    // takes the detection timer below zero and rolls for detection at once.
    if (object.cloak_state != cloak_on) {
        object.cloak_flicker_ms = 0;
        object.cloak_detect_ms = 0;
        return;
    }
    const dynamic* player = dynamics_player_craft();
    if (object.cloak_flicker_ms != 0) {
        object.cloak_flicker_ms -= tick_ms;
        if ((crt::rand() & 3) == 0) set_flicker_indicator(object, player);
        if (object.cloak_flicker_ms <= 0) {
            object.cloak_flicker_ms = 0;
            if (model) model->setNodeEffectFlag(false);
        }
    }
    const ::objdef* def = object.definition();
    if (def && def->class_type == 12) return;
    object.cloak_detect_ms -= tick_ms;
    if (object.cloak_detect_ms < 0) {
        // The next roll comes after 60000 to 89999 ms.
        object.cloak_detect_ms = crt::rand() % 30000 + 60000;
        detection_roll(object, player);
    }
    // In the last 1.5 s before a roll, one tick in eight on average starts a 50 ms flicker, unless
    // one is running or the cloak is fully ready.
    if (object.cloak_detect_ms < 1500 && (crt::rand() & 7) == 0 && object.cloak_flicker_ms == 0 &&
        !cloak_fully_ready(object)) {
        object.cloak_flicker_ms = 50;
        if (model) model->setNodeEffectFlag(true);
        set_flicker_indicator(object, player);
    }
}
