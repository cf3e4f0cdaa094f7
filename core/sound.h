#pragma once
// The sound manager and the music: 100 channel slots over the sound device,
// effects at objects or in the player's ears, the crew's voices one after
// another, and the music play list streamed from "soundfx\music\*.ogg" in the
// working folder. Everything runs on the main thread.
//
// The parts that read the world (the bridge chatter, where a bound object
// sits relative to the camera, the player's own craft and weather loops)
// belong to the game above this floor; it fills `sound_game` when it starts.
#include <cstdint>
#include <string>
#include <vector>

#include "core/maths.h"
#include "core/sound_device.h"

struct dynamic;  // a moving object of the world; the sound code only binds and compares it

// Fixed roles of the first slots.
inline constexpr int sound_slot_voice = 0;
inline constexpr int sound_slot_chatter = 1;
inline constexpr int sound_slot_launch = 2;
inline constexpr int sound_slot_engine = 3;
inline constexpr int sound_slot_thruster = 4;
inline constexpr int sound_slot_wind = 5;
inline constexpr int sound_slot_rain = 6;
inline constexpr int sound_first_effect_slot = 7;
inline constexpr int sound_slot_count = 100;

struct sound_channel {
    sndBuffer* buffer = nullptr;  // not owned: buffers belong to the manager's list
    uint8_t loop = 0;
    dynamic* object = nullptr;
    int playing = 0;
    char follow_up[32] = {};  // started on this slot when the current sample ends
    float volume = 0;
    float pan = 0;

    // Clears playing and stops the buffer's channel; the buffer stays bound.
    void stop();
    void set_volume(float value);
    void set_pan(float value);
    // Binds and plays the buffer with the slot's loop flag, volume and pan.
    bool start(sndBuffer* new_buffer);
    // Whether the slot still sounds; a finished sample with a follow-up
    // starts the follow-up here.
    bool is_playing();
    // Places the slot's channel in 3D for this frame.
    void update_3d(int slot);
};

class sound_manager_t {
public:
    sound_manager_t();
    ~sound_manager_t();
    sound_manager_t(const sound_manager_t&) = delete;
    sound_manager_t& operator=(const sound_manager_t&) = delete;

    // The loaded buffer of that name (compared without case), or a new one;
    // null for a name that did not load before. A buffer keeps the 3D flag
    // of its first load.
    sndBuffer* get_buffer(const char* name, bool positional);
    // The first effect slot (7..99) that is not playing, -1 when none or
    // when effects are off.
    int free_channel();
    void play_on(int slot, const char* name, dynamic* object, bool positional, float min_distance,
                 float max_distance);
    int play(const char* name, const char* follow_up, dynamic* object, float pan, float volume, int loudness);
    // Once per frame: the voice queue, the chatter, the 3D places.
    void update();
    void forget_object(dynamic* object);
    void stop_all();

    int initialised = 0;
    std::vector<sndBuffer*> loaded;  // owned; the newest last
    // Names that did not load, not read again while the manager lives: a
    // damaged file played every few frames would cost a decode each time.
    std::vector<std::string> refused;
    sound_channel slots[sound_slot_count];
};

// What the game above this floor supplies; every entry may be null.
struct sound_game_services {
    // False in a process that does not run the game with graphics (the
    // dedicated server): sound_init then makes no manager.
    bool (*runs_game)();
    // The game minutes elapsed (the voice queue's clock).
    int (*minute_counter)();
    // The bridge chatter on the chatter slot, once per frame.
    void (*update_chatter)(sound_manager_t& manager);
    // Where the object of a bound slot sounds this frame, relative to the
    // listener, and its velocity; false keeps both at the listener's place.
    bool (*place)(int slot, dynamic* object, zrVector& position, zrVector& velocity);
    // The velocity of the object the player controls.
    zrVector (*listener_velocity)();
};
extern const sound_game_services* sound_game;

struct voice_entry {
    voice_entry* next = nullptr;
    const char* name = nullptr;  // the caller's pointer: only compared, never read
    std::string text;             // the name as queued, which is what plays
    int expiry = 0;               // game minute
};

extern sound_manager_t* sound_manager;
extern int sound_effects_enabled;
extern int sound_music_enabled;
extern voice_entry* sound_voice_queue;
// engine state, thruster state, craft record number, planet-surface flag;
// -1 means forgotten.
extern int sound_craft_state[4];
extern zrVector sound_listener_velocity;
extern std::vector<std::string> music_tracks;
extern std::vector<int> music_order;
extern int music_track_index;
extern sndBuffer* music_stream;

void sound_init();
void sound_shutdown();
// 0 when effects are off or the sound started (or could not be loaded), -1
// when every effect slot is busy. Loudness 0 keeps distances 1,000 to 10,000.
int sound_play(const char* name, const char* follow_up, dynamic* object, float pan, float volume, int loudness);
void sound_queue_voice(const char* name, int lifetime_minutes);
void sound_gun(dynamic* object);
void sound_turret(dynamic* object);
void sound_play_launch(dynamic* object, const char* name);
void sound_forget_object(dynamic* object);
void sound_stop_all();
void sound_mute_all();
void sound_forget_craft_state();
void sound_update_listener();
// A short tone through the sound device (the network's beeps); nothing
// without a device, as on a server.
void sound_beep(int frequency_hz, int duration_ms);

void music_playlist();
int music_step();
void music_start();
void music_stop();
int music_pause();
int music_resume();
void music_next();
void music_previous();

// Frees the voice queue, the manager, the music and the device and clears
// the module's state (shutdown, tests).
void sound_reset();
