/*
 * Answers the sound manager's questions about the game and runs the loops of the player's craft.
 * World and scene state is read through the replaceable entries of `sound_world`, and the helpers
 * test an entry for null before calling it. `sound_game_install` hands the manager a table of
 * callbacks for the chatter, an object's place and the listener's velocity. The craft and weather
 * loops are instead driven by calls from outside, and return early while effects are off or there
 * is no manager. `sound_update_craft` compares the craft with `sound_craft_state` and changes a
 * loop over two calls: one stops the old sound, a later one starts the new.
 */
#include "game/sound_game.h"

#include <cstring>

#include "dynamics/dynamics.h"
#include "game/command_line.h"
#include "game/main_loop.h"
#include "game/startup.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"

namespace {

// Goes through the handle table on each call, so callers must expect null, for a missing object as
// well as for a handle that yields no model.
zrModel* model_of(const dynamic* object) { return object ? model_handles().resolve(object->model) : nullptr; }

}  // namespace

// What the sounds read of the world and the scene.
sound_world_view sound_world{
    [] { return player_craft; },
    [] {
        const craft_record* own = craft_record_of(player_craft);
        return own && own->kind_carrier != 0;
    },
    [] { return view_mode; }, [] { return external_view_active != 0; }, [] { return minute_counter; },
    [](dynamic* object) { return model_of(object) != nullptr; },
    [](dynamic* object) {
        const zrModel* model = model_of(object);
        if (!model) return 0.0f;
        zrVector low, high;
        model->getMeshBounds(&low, &high);
        return high.z - low.z;
    },
    // Where the scene draws the object: in the camera's axes.
    [](dynamic* object) {
        if (!object) return zrVector();
        const vec3d p = view_from_world(camera_frame, object->position);
        return zrVector(float(p.x), float(p.y), float(p.z));
    },
    // The object's own velocity in the sound device's axes (zero while it stands).
    [](dynamic* object) {
        zrVector v;
        if (object) object->sound_velocity(v);
        return v;
    },
};

namespace {

constexpr float chatter_volume = 0.755f;
constexpr float engine_volume = 0.9f;
const char* const chatter_samples[4] = {"SHIP_CHATTER1.WAV", "SHIP_CHATTER2.WAV", "SHIP_CHATTER3.WAV",
                                        "SHIP_CHATTER4.WAV"};

bool in_carrier() { return sound_world.player_in_carrier && sound_world.player_in_carrier(); }
int current_view() { return sound_world.view_mode ? sound_world.view_mode() : 0; }

// The single-player program passes at once; the multiplayer program passes only while `in_game` is
// set.
bool runs_game() { return !multiplayer_program || in_game != 0; }

int minute_now() { return sound_world.minute_counter ? sound_world.minute_counter() : 0; }

// Sounds only in the carrier, outside the external view and with the option on. Leaving those
// conditions mutes the sample and empties the follow-up instead of stopping the slot, so a sample
// still running becomes audible again when the player returns.
void update_chatter(sound_manager_t& manager) {
    sound_channel& slot = manager.slots[sound_slot_chatter];
    slot.object = nullptr;
    if (in_carrier() && current_view() != view_external && config.bridgeCommsChatter()) {
        // Set on each pass, not just at a start, because the branch below may have muted a sample
        // that is still playing.
        slot.set_volume(chatter_volume);
        if (!slot.is_playing()) {
            slot.loop = 0;
            manager.play_on(sound_slot_chatter, chatter_samples[crt::rand() % 4], nullptr, false, 1000, 10000);
        }
        // A follow-up is drawn only when the last one is gone; without this test a new random name
        // would replace it on every call.
        if (slot.follow_up[0] == '\0')
            std::strncpy(slot.follow_up, chatter_samples[crt::rand() % 4], sizeof slot.follow_up - 1);
    } else if (slot.playing) {
        slot.follow_up[0] = '\0';
        slot.set_volume(0.0f);
    }
}

bool is_one_of(int v, std::initializer_list<int> list) {
    for (int x : list)
        if (v == x) return true;
    return false;
}

// Returns false, with both outputs untouched, for an object without a model. In the player's own
// loop slots only one axis of `position` may be replaced; the other axes and `velocity` keep what
// the caller passed in.
bool place(int slot, dynamic* object, zrVector& position, zrVector& velocity) {
    if (!sound_world.has_model || !sound_world.has_model(object)) return false;
    bool external = sound_world.external_view_active && sound_world.external_view_active();
    // The range test depends on the numeric order of the slot constants: a slot added between
    // these two is placed as one of the player's own loops.
    if (slot >= sound_slot_engine && slot <= sound_slot_rain && !external) {
        // The player's own loops sit around the listener by the view.
        float h = (sound_world.model_depth ? sound_world.model_depth(object) : 0.0f) * 0.5f;
        int view = current_view();
        if (is_one_of(view, {1, 7, 13, 19, 25}))
            position.z = -h;
        else if (is_one_of(view, {2, 8, 14, 30, 26}))
            position.x = -h;
        else if (is_one_of(view, {3, 9, 15, 21, 27}))
            position.x = h;
        // The carrier's offset along z is halved: a mesh 40 deep gives h = 20, so view 1 sets z to
        // -20 and the carrier ends at -10.
        if (in_carrier()) position.z *= 0.5f;
        return true;
    }
    if (sound_world.camera_position) position = sound_world.camera_position(object);
    zrVector v = sound_world.sound_velocity ? sound_world.sound_velocity(object) : zrVector();
    // Velocity relative to the listener: an object moving exactly as the listener does gets zero.
    velocity = v - sound_listener_velocity;
    return true;
}

zrVector listener_velocity() {
    dynamic* player = sound_world.player_object ? sound_world.player_object() : nullptr;
    return player && sound_world.sound_velocity ? sound_world.sound_velocity(player) : zrVector();
}

const sound_game_services game_services{runs_game, minute_now, update_chatter, place, listener_velocity};

// State 2 is tested first, so an active first mount wins over the jetpack and the thruster alike.
const char* thruster_sample(const sound_craft_facts& c, int state) {
    if (state == 2) return "GUN4.WAV";
    return c.on_foot ? "JETPACK_ON.WAV" : "CC_ENGINE_ON1.WAV";
}

// The order of the tests decides: carrier, then on foot, then ground vehicle, and only then does
// the planet surface matter. A type 17 vehicle whose class name matches neither list, or is null,
// gets the last naval sample.
const char* engine_sample(const sound_craft_facts& c) {
    if (c.carrier) return "CC_ENGINE_ON1.WAV";
    if (c.on_foot) return c.in_water ? "PLAYER_O2_REBREATHER2.WAV" : "PLAYER_O2_REBREATHER.WAV";
    if (c.ground_vehicle) {
        if (c.object_type != 17) return "VEHICLE_ENGINE_ON2.WAV";
        const char* name = c.class_name ? c.class_name : "";
        for (const char* n : {"NAVALGUNBOAT", "NAVAL_LCRAFT1", "NAVAL_LCRAFT2"})
            if (platform::equal_nocase(name, n)) return "NAVAL_ENGINE_ON1.WAV";
        for (const char* n : {"NAVAL_LCRAFT3", "NAVALASSAULT"})
            if (platform::equal_nocase(name, n)) return "NAVAL_ENGINE_ON2.WAV";
        return "NAVAL_ENGINE_ON4.WAV";
    }
    if (c.planet_surface) {
        if (c.object_type == 22) return "FIGHTER_ENGINE_ON_PLANET1.WAV";
        if (c.object_type == 19) return "FIGHTER_ENGINE_ON_PLANET2.WAV";
        return "CC_ENGINE_ON1.WAV";
    }
    return "FIGHTER_ENGINE_ON_SPACE1.WAV";
}

// Starts a loop of the player's own object on the slot.
void start_loop(int slot, const char* name, float volume, dynamic* object) {
    sound_channel& s = sound_manager->slots[slot];
    if (s.buffer) s.buffer->stop();
    s.loop = 1;
    s.volume = volume;
    s.object = object;
    s.start(sound_manager->get_buffer(name, true));
}

void weather(int slot, const char* name, float level) {
    if (!sound_effects_enabled || !sound_manager) return;
    sound_channel& s = sound_manager->slots[slot];
    if (level <= 0.0f) {
        // Silenced weather stops rather than running on unheard.
        if (s.playing) s.stop();
        return;
    }
    s.loop = 1;
    s.set_volume(level);
    // Started only when silent, so repeated calls adjust the volume without restarting the sample.
    if (!s.is_playing()) sound_manager->play_on(slot, name, nullptr, false, 1000, 10000);
}

}  // namespace

void sound_update_craft(const sound_craft_facts& craft) {
    if (!sound_effects_enabled || !sound_manager) return;
    int* remembered = sound_craft_state;  // engine, thruster, record, planet
    // A ground vehicle gets no thruster loop from thrust, but the next line can still give it
    // state 2.
    int thruster = (craft.on_foot ? craft.jetpack : craft.thrust && !craft.ground_vehicle) ? 1 : 0;
    if (craft.first_mount_active) thruster = 2;
    int engine = craft.engines_running ? 1 : 0;
    int record = craft.record_number;
    int planet = craft.planet_surface ? 1 : 0;
    if (engine == remembered[0] && thruster == remembered[1] && record == remembered[2] && planet == remembered[3])
        return;

    sound_channel* slots = sound_manager->slots;
    if (record != remembered[2]) {
        // Both loops fall silent now; the slots still count as playing, so
        // the new loops start one frame later, as each slot is freed below.
        remembered[0] = 0;
        remembered[1] = 0;
        if (slots[sound_slot_engine].buffer) slots[sound_slot_engine].buffer->stop();
        if (slots[sound_slot_thruster].buffer) slots[sound_slot_thruster].buffer->stop();
    }

    sound_channel& thrust_slot = slots[sound_slot_thruster];
    // Going from state 1 to 2 takes two calls: the first stops the slot and remembers 0, the
    // second sees 2 against 0 with the slot free and starts the new sample.
    if (thrust_slot.playing && thruster != remembered[1]) {
        thrust_slot.stop();
        remembered[1] = 0;
    } else {
        if (thruster != 0) start_loop(sound_slot_thruster, thruster_sample(craft, thruster), 1.0f, craft.object);
        remembered[1] = thruster;
    }

    if (engine == remembered[0] && record == remembered[2] && planet == remembered[3]) return;
    sound_channel& engine_slot = slots[sound_slot_engine];
    // Returns without updating the remembered engine, record and planet. The next call therefore
    // still sees a difference, finds the slot free and starts the new loop, or just records that
    // the engine is off.
    if (engine_slot.playing) {
        engine_slot.stop();
        return;
    }
    if (engine != 0) start_loop(sound_slot_engine, engine_sample(craft), engine_volume, craft.object);
    remembered[0] = engine;
    remembered[2] = record;
    remembered[3] = planet;
}

void sound_wind(float level) { weather(sound_slot_wind, "WIND_HEAVY.WAV", level); }
void sound_rain(float level) { weather(sound_slot_rain, "RAIN.WAV", level); }

void sound_game_install() {
    // The manager keeps a pointer, not a copy; the table has static storage, so it stays valid.
    sound_game = &game_services;
    // A slot keeps the object it sounds at and asks for its place every frame:
    // an object that leaves the world must leave the slots at once.
    world_import.sound_forget_object = [](object_core* object) { sound_forget_object(static_cast<dynamic*>(object)); };
}
