#pragma once
// The world's two timed event queues. The minute queue holds events timed in
// game minutes (scripted one-off and cyclic user events, attack-wing
// generation, craft resupply, re-arming of detection handlers); the timed
// queue holds the scripted looping sounds, timed in milliseconds of the
// world's game clock. The world tick fires each queue against its own clock.
//
// An event names an object by its head handle, so an event whose object left
// the world without being forgotten fires as a no-op instead of touching a
// freed record. An AG event names its wing entry by region and index, looked
// up when it fires.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

struct dynamic;
struct object_core;
struct region;
struct wing_entry;

enum : int32_t {
    event_region_update = 0,
    event_reach = 1,
    event_ag = 2,
    event_one_off = 3,
    event_resupply = 4,
    event_cyclic = 5,
    event_rst_detect = 6,
    event_set_sound = 7,
};

// Resupply flag bits (param of a Resupply event).
enum : int32_t {
    resupply_missiles = 0x01,
    resupply_bays = 0x08,
    resupply_repair = 0x20,
};

struct event {
    event* next = nullptr;
    int32_t type = 0;
    int32_t time = 0;   // game minutes (minute queue) or game ms (timed queue)
    int32_t param = 0;  // period, resupply flags or handler offset by type
    int16_t id = 0;     // user-event key; the volume of a Set Sound event
    platform::handle32 object;  // Resupply, RST detect
    int16_t wing_region = -1;   // AG: the wing entry's region and index
    int32_t wing_index = -1;
    std::string sound_name;     // Set Sound
    int16_t repeat = 0;         // Set Sound: plays left, 0 for ever, negative muted

    // Links the event into the queue by signed time, ahead of events of the
    // same time.
    void insert(event*& queue);
    // Performs the event by its type.
    void fire();
};

extern event* minute_event_queue;
extern event* timed_event_queue;
// The region in which AG events generate their wings during one firing pass.
extern region* event_ag_region;

// Where AG events generate their wings this pass (the player's craft's
// region, a random client's on a dedicated server, none on a client); filled
// by the game at start-up, none while null.
extern region* (*event_ag_region_source)();
// Plays a Set Sound event's file; the sound manager's `sound_play` unless a
// test replaces it.
extern int (*event_sound_play)(const char* name, int volume);

// "Region Update" ... "Set Sound"; "Unknown" for any other value.
const char* event_type_name(int32_t type);

// A new event of `type` targeting `object` (may be null); for a Resupply
// event `flags` is its param.
event* event_post(int32_t type, dynamic* object, int32_t time, event*& queue, int32_t param, int16_t id,
                  int32_t flags);
// An AG event for the wing entry (which lies in its region's wing table).
event* event_post_ag(const wing_entry* entry, int32_t time, event*& queue);
// A Set Sound event; with a non-zero key an existing Set Sound event of that
// id is updated in place (name, period, repeat, volume; its time stays).
event* event_post_sound(const char* name, int32_t time, event*& queue, int16_t repeat, int32_t period,
                        int16_t volume, int16_t key);

// Fires every event whose time is at or before `now`; returns the count.
int events_fire_due(event*& queue, int32_t now);
void events_free_all(event*& queue);
bool event_id_pending(const event* queue, int16_t key);
// Removes every event targeting the object.
void events_forget_pointer(event*& queue, const object_core* object);
void events_mute_sounds(event* queue);

// The save record of a queue. `timed` marks the timed queue, whose times are
// written relative to the game clock.
void events_save(std::vector<uint8_t>& out, const event* queue, bool timed);
// Reads a save record into `queue` (which is emptied first, its events left
// alone). Returns the bytes read, or the fault's text in `fault` (nothing is
// kept then). An out-of-range wing reference gives the fatal texts.
size_t events_read(std::span<const uint8_t> image, event*& queue, std::string& fault);
// events_read that ends the program (exit 1) on a fault; the bytes read.
size_t events_load(std::span<const uint8_t> image, event*& queue);
