/*
 * Plays the game's effects, crew voices and music through one sound device, with a fixed array of
 * slots recording what sounds where. An effect request takes a free slot, fetches its buffer from
 * a cache keyed by name and starts it there; a voice request only joins a queue that the frame
 * update empties. sound_init must come first, since it makes the manager and sets the two enable
 * flags that most entry points test. After that sound_update_listener has to run every frame: it
 * steps the music, frees finished slots, starts follow-ups and voices, and passes 3D positions to
 * the device. Manager, queue, play list and stream are plain globals without locks.
 */
#include "core/sound.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/customized_config.h"
#include "core/log.h"
#include "core/random.h"
#include "platform/platform.h"

sound_manager_t* sound_manager = nullptr;
int sound_effects_enabled = 0;
int sound_music_enabled = 0;
voice_entry* sound_voice_queue = nullptr;
int sound_craft_state[4] = {-1, -1, -1, -1};
zrVector sound_listener_velocity;
std::vector<std::string> music_tracks;
std::vector<int> music_order;
int music_track_index = 0;
// Owned here and not in the manager's loaded list, so whoever drops it must delete it and set it
// to null.
sndBuffer* music_stream = nullptr;
const sound_game_services* sound_game = nullptr;

namespace {

constexpr float default_min_distance = 1000.0f;
constexpr float default_max_distance = 10000.0f;
constexpr float voice_volume = 0.955f;

// Without a game clock the minute stays 0, so a voice queued with a lifetime of 0 or more never
// expires.
int current_minute() { return sound_game && sound_game->minute_counter ? sound_game->minute_counter() : 0; }

// The array is zeroed first and at most 31 characters are copied, so the result always ends in a
// zero. Null text gives an empty name, which means no follow-up.
void copy_name(char (&out)[32], const char* text) {
    std::memset(out, 0, sizeof out);
    if (text) std::strncpy(out, text, sizeof out - 1);
}

void free_voice_queue() {
    while (voice_entry* e = sound_voice_queue) {
        sound_voice_queue = e->next;
        delete e;
    }
}

}  // namespace

// ---- slots ----

void sound_channel::stop() {
    // With playing at 0, the manager's update no longer polls an effect slot, so a follow-up still
    // stored there does not start after a stop.
    playing = 0;
    if (buffer) buffer->stop();
}

// The value is kept even while the slot is silent, because start applies the stored volume to the
// next sample. set_pan works the same way.
void sound_channel::set_volume(float value) {
    volume = value;
    if (playing && buffer) buffer->set_volume(value);
}

void sound_channel::set_pan(float value) {
    pan = value;
    if (playing && buffer) buffer->set_pan(value);
}

bool sound_channel::start(sndBuffer* new_buffer) {
    buffer = new_buffer;
    if (!buffer) {
        playing = 0;
        return false;
    }
    // Any result but 0 is a failure. The slot then lets go of the buffer, so later calls treat it
    // as empty.
    if (buffer->play(loop != 0) != 0) {
        playing = 0;
        buffer = nullptr;
        return false;
    }
    // Volume and pan act on the channel that play has just obtained, so they can only be applied
    // after it.
    buffer->set_volume(volume);
    buffer->set_pan(pan);
    playing = 1;
    return true;
}

// This is a poll with side effects: it clears playing once the sample has ended, and that is what
// makes the slot free again.
bool sound_channel::is_playing() {
    if (!buffer) {
        playing = 0;
        return false;
    }
    if (buffer->is_playing()) return true;
    if (follow_up[0] && sound_manager) {
        // The name is copied out and the field cleared before the start, so a follow-up plays once
        // and does not chain to itself for ever.
        std::string next = follow_up;
        follow_up[0] = '\0';
        // A follow-up that cannot start leaves the slot free at once.
        return start(sound_manager->get_buffer(next.c_str(), false));
    }
    playing = 0;
    return false;
}

void sound_channel::update_3d(int slot) {
    zrVector position, velocity;
    // With no object or no place service, both vectors keep their default values and are still
    // written to the channel below.
    if (object && sound_game && sound_game->place) sound_game->place(slot, object, position, velocity);
    if (!buffer) return;
    buffer->set_position(position);
    buffer->set_velocity(velocity);
}

// ---- the manager ----

sound_manager_t::sound_manager_t() {
    initialised = 1;
    // The device outlives the manager: the destructor leaves it alone, and a later manager uses it
    // again.
    if (!sound_device) sound_device = new sndDevice();
    // Replaces the scale of 1.0 that the device sets when it is created.
    sound_device->set_doppler_scale(0.01f);
    music_playlist();
}

sound_manager_t::~sound_manager_t() {
    sound_effects_enabled = 0;
    // The slots stop before the buffers they point at are freed.
    for (sound_channel& s : slots)
        if (s.buffer) s.buffer->stop();
    // Deleting a buffer releases its sample through the device's sound system, so the device must
    // still exist here.
    for (sndBuffer* b : loaded) delete b;
    loaded.clear();
}

sndBuffer* sound_manager_t::get_buffer(const char* name, bool positional) {
    if (!name) return nullptr;
    // The search runs from the newest buffer back. A buffer stores its name cut to the size of its
    // array, so the request is cut to the same length; otherwise a longer name would never match
    // and would be loaded again on each call.
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
        if (platform::equal_nocase((*it)->name, std::string_view(name).substr(0, sizeof((*it)->name) - 1)))
            return *it;
    if (!sound_device) return nullptr;
    for (const std::string& r : refused)
        if (platform::equal_nocase(r, name)) return nullptr;
    sndBuffer* b = sound_device->load(name, positional ? snd_load_positional : 0);
    if (!b) {
        // The list stops growing at 4096 names. A name that fails after that still gives null, but
        // is tried again on every request.
        if (refused.size() < 4096) refused.emplace_back(name);
        return nullptr;
    }
    if (positional) {
        b->set_min_distance(default_min_distance);
        b->set_max_distance(default_max_distance);
    }
    loaded.push_back(b);
    return b;
}

// Only the playing flag is read, so a slot whose sample has ended counts as busy until the next
// update polls it.
int sound_manager_t::free_channel() {
    if (!sound_effects_enabled) return -1;
    for (int i = sound_first_effect_slot; i < sound_slot_count; ++i)
        if (!slots[i].playing) return i;
    return -1;
}

// Volume, pan, loop flag and follow-up are not touched here, so the caller sets them on the slot
// first. The object is bound even when the sample does not load; start then marks the slot as not
// playing.
void sound_manager_t::play_on(int slot, const char* name, dynamic* object, bool positional, float min_distance,
                              float max_distance) {
    if (slot < 0 || slot >= sound_slot_count || !name) return;
    sound_channel& s = slots[slot];
    sndBuffer* b = get_buffer(name, positional);
    s.object = object;
    if (object && b) {
        // Buffers are shared by name and the distances belong to the sample, so they are set anew
        // for each play at an object.
        b->set_min_distance(min_distance);
        b->set_max_distance(max_distance);
    }
    s.start(b);
}

int sound_manager_t::play(const char* name, const char* follow_up, dynamic* object, float pan, float volume,
                          int loudness) {
    int slot = free_channel();
    if (slot < 0) return -1;
    sound_channel& s = slots[slot];
    s.volume = volume;
    s.pan = pan;
    s.object = object;
    s.loop = 0;
    // Also wipes a follow-up left over from the slot's last use.
    copy_name(s.follow_up, follow_up);
    float min = default_min_distance, max = default_max_distance;
    if (object && loudness != 0) {
        min = 1.0f;
        // Every 10 steps of loudness multiply the maximum distance by ten: 90 gives 10^3 = 1,000
        // and 100 gives 10^4 = 10,000. Without an object loudness has no effect.
        max = std::pow(10.0f, static_cast<float>(loudness - 60) * 0.1f);
    }
    play_on(slot, name, object, object != nullptr, min, max);
    return 0;
}

void sound_manager_t::update() {
    // 1. The voice queue: one voice at a time, in queue order.
    sound_channel& voice = slots[sound_slot_voice];
    if (!voice.is_playing()) {
        int now = current_minute();
        while (voice_entry* e = sound_voice_queue) {
            // An entry is still good in its expiry minute. Queued at minute 10 with lifetime 2, it
            // may start at 12 and is dropped at 13. Stale entries are all skipped in one pass, so
            // they do not delay the next good one by a frame each.
            if (e->expiry < now) {
                sound_voice_queue = e->next;
                delete e;
                continue;
            }
            voice.volume = voice_volume;
            voice.loop = 0;
            // A follow-up here would keep the slot busy and hold back the next voice in the queue.
            voice.follow_up[0] = '\0';
            play_on(sound_slot_voice, e->text.c_str(), nullptr, false, default_min_distance, default_max_distance);
            // A voice that cannot start is dropped: waiting for it would hold
            // every later voice until its entry expires.
            sound_voice_queue = e->next;
            // Deleted only after play_on, which reads the name out of the entry's text.
            delete e;
            break;
        }
    }
    // 2. The bridge chatter.
    if (sound_game && sound_game->update_chatter) sound_game->update_chatter(*this);
    // 3. Everything but the voice, chatter and launch slots sounds in 3D.
    for (int i = sound_slot_engine; i < sound_slot_count; ++i)
        if (slots[i].playing && slots[i].is_playing()) slots[i].update_3d(i);
}

// Slots hold bare object pointers, which update hands to the place service each frame, so this
// must be called before an object is destroyed. The sound itself plays on.
void sound_manager_t::forget_object(dynamic* object) {
    for (sound_channel& s : slots)
        if (s.object == object) s.object = nullptr;
}

// The voice queue is not emptied, so voices still waiting can start at a later update.
void sound_manager_t::stop_all() {
    for (sound_channel& s : slots)
        if (s.playing) s.stop();
}

// ---- entry points ----

void sound_forget_craft_state() {
    for (int& v : sound_craft_state) v = -1;
}

void sound_init() {
    sound_shutdown();
    sound_effects_enabled = 0;
    sound_music_enabled = 0;
    sound_forget_craft_state();
    if (sound_game && sound_game->runs_game && !sound_game->runs_game()) return;
    // A manager can still exist here, because sound_shutdown keeps it when effects were off; it is
    // then used again with its play list.
    if (!sound_manager) sound_manager = new sound_manager_t();
    if (config.music()) sound_music_enabled = 1;
    if (config.soundFX() && sound_manager) sound_effects_enabled = 1;
}

// The effects flag decides how much goes: the stream is always deleted, but the queue and the
// manager only when effects were on. The flag is therefore cleared last.
void sound_shutdown() {
    if (!sound_manager) return;
    if (sound_effects_enabled)
        for (sound_channel& s : sound_manager->slots) s.stop();
    delete music_stream;
    music_stream = nullptr;
    if (sound_effects_enabled) {
        free_voice_queue();
        delete sound_manager;
        sound_manager = nullptr;
    }
    sound_effects_enabled = 0;
}

int sound_play(const char* name, const char* follow_up, dynamic* object, float pan, float volume, int loudness) {
    if (!sound_effects_enabled || !sound_manager) return 0;
    return sound_manager->play(name, follow_up, object, pan, volume, loudness);
}

// Entries are matched by pointer, not by text. Queuing the same pointer again only renews the
// expiry and keeps the entry's place in line.
void sound_queue_voice(const char* name, int lifetime_minutes) {
    if (!sound_effects_enabled || !name) return;
    int expiry = current_minute() + lifetime_minutes;
    // Points at the link to fill in, which is the head itself while the queue is empty, so
    // appending needs no special case.
    voice_entry** tail = &sound_voice_queue;
    for (voice_entry* e = sound_voice_queue; e; e = e->next) {
        if (e->name == name) {
            e->expiry = expiry;
            return;
        }
        tail = &e->next;
    }
    auto* e = new (std::nothrow) voice_entry;
    if (!e) {
        memory_allocation_failed("Zrsound", __LINE__);
        return;
    }
    e->name = name;
    // A copy, because the caller's string may be gone by the time the voice gets its turn.
    e->text = name;
    e->expiry = expiry;
    *tail = e;
}

void sound_gun(dynamic* object) { sound_play("gun2.wav", nullptr, object, 0.0f, 1.0f, 0); }
void sound_turret(dynamic* object) { sound_play("turret.wav", nullptr, object, 0.0f, 1.0f, 0); }

// Uses its one fixed slot without looking for a free one, so a launch is heard even when all
// effect slots are busy, and a new launch takes the slot over from the last.
void sound_play_launch(dynamic* object, const char* name) {
    if (!sound_effects_enabled || !sound_manager) return;
    sound_channel& s = sound_manager->slots[sound_slot_launch];
    s.loop = 0;
    s.volume = 1.0f;
    sound_manager->play_on(sound_slot_launch, name, object, true, default_min_distance, default_max_distance);
}

// The effects flag is not tested, so bindings are cleared even in a manager kept while effects are
// off.
void sound_forget_object(dynamic* object) {
    if (sound_manager) sound_manager->forget_object(object);
}

void sound_stop_all() {
    sound_forget_craft_state();
    if (sound_effects_enabled && sound_manager) sound_manager->stop_all();
}

// The samples run on at volume 0, so the slots stay taken until they end.
void sound_mute_all() {
    if (sound_effects_enabled && sound_manager)
        for (sound_channel& s : sound_manager->slots)
            if (s.playing) s.set_volume(0.0f);
    sound_forget_craft_state();
}

void sound_update_listener() {
    // Comes before the effects test so that music goes on with effects switched off.
    music_step();
    if (!sound_effects_enabled || !sound_manager) return;
    sound_listener_velocity =
        sound_game && sound_game->listener_velocity ? sound_game->listener_velocity() : zrVector();
    sound_manager->update();
    if (!sound_device) return;
    // The listener stays at the origin, looking along +z with +y up, because slot positions are
    // already relative to it.
    sound_device->set_listener_position(zrVector(0, 0, 0));
    sound_device->set_listener_orientation(zrVector(0, 0, 1), zrVector(0, 1, 0));
    sound_device->update();
}

// ---- music ----

namespace {

// Tracks (numbers into music_tracks) that did not open: never opened again
// until the next play list, so a damaged track costs one try, not one a frame.
std::vector<bool> music_refused_tracks;

}  // namespace

void music_playlist() {
    music_tracks.clear();
    music_order.clear();
    // The refusal flags are indexed by track number, so they must be dropped together with the
    // list they refer to.
    music_refused_tracks.clear();
    // The working folder is the process's current folder.
    std::string folder = platform::current_folder() + "\\soundfx\\music\\";
    for (const platform::folder_entry& e : platform::list_folder(folder)) {
        if (e.is_folder || !platform::wildcard_match("*.ogg", e.name)) continue;
        // Files only: a FIFO or a device named like a track is no music.
        if (e.is_regular)
            music_tracks.push_back(folder + e.name);
        else
            log_printf("Music file %s%s is not a regular file: left out\n", folder.c_str(), e.name.c_str());
    }
    int n = static_cast<int>(music_tracks.size());
    // Marks the track numbers already placed, so each enters the order once. With n = 3, draws of
    // 1, 1, 2, 0 place 1, reject the repeat, then place 2 and 0. With no tracks the loop does not
    // run and the order stays empty.
    std::vector<bool> taken(static_cast<size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        int pick;
        // random_below gives n itself once in 32768 draws: draw again then too.
        do pick = random_below(n);
        while (pick >= n || taken[static_cast<size_t>(pick)]);
        taken[static_cast<size_t>(pick)] = true;
        if (music_tracks[static_cast<size_t>(i)].find("MAIN_THEME.OGG") != std::string::npos)
            music_order.insert(music_order.begin(), pick);
        else
            music_order.push_back(pick);
    }
}

namespace {

void music_open() {
    delete music_stream;
    music_stream = nullptr;
    if (music_order.empty() || !sound_device) return;
    int n = static_cast<int>(music_order.size());
    // Adds cleared flags at the first open after a new play list; later calls change nothing and
    // keep the refusals.
    music_refused_tracks.resize(music_tracks.size(), false);
    // From the track at the index on, the first that opens plays.
    for (int tries = 0; tries < n && !music_stream; ++tries) {
        // Brings any index into 0..n-1, negative ones too: with n = 5, 5 becomes 0 and -1 becomes
        // 4.
        music_track_index = ((music_track_index % n) + n) % n;
        const size_t track = static_cast<size_t>(music_order[static_cast<size_t>(music_track_index)]);
        if (track < music_refused_tracks.size() && !music_refused_tracks[track]) {
            music_stream = sound_device->load(music_tracks[track].c_str(), snd_load_stream);
            if (music_stream) break;
            music_refused_tracks[track] = true;
        }
        ++music_track_index;
    }
    if (!music_stream) return;
    // Played without looping, so the track ends and music_step can move on to the next.
    music_stream->play(false);
    music_stream->set_volume(1.0f);
}

}  // namespace

// Returns 1 when music is off or the list is empty, otherwise 0, even if no track could be opened.
int music_step() {
    if (!sound_music_enabled) return 1;
    if (music_order.empty()) return 1;
    if (music_stream) {
        if (music_stream->is_playing()) return 0;
        // Wraps at the end of the order: with 4 tracks, index 3 is followed by 0.
        music_track_index = (music_track_index + 1) % static_cast<int>(music_order.size());
        music_open();
        return 0;
    }
    music_track_index = 0;
    music_open();
    return 0;
}

void music_start() {
    if (!music_stream || !sound_music_enabled) return;
    music_step();
    // music_step may have replaced the stream or failed to open another, so the pointer is tested
    // again.
    if (!music_stream) return;
    music_stream->play(false);
    music_stream->set_volume(1.0f);
}

void music_stop() {
    if (!music_stream || !sound_music_enabled) return;
    music_step();
    if (music_stream) music_stream->stop();
}

// Only the volume drops. The stream keeps running, so music_step does not take the pause for the
// end of the track.
int music_pause() {
    if (!music_stream || !sound_music_enabled) return 1;
    music_stream->set_volume(0.0f);
    return 0;
}

int music_resume() {
    if (!music_stream || !sound_music_enabled) return 1;
    music_stream->set_volume(1.0f);
    return 0;
}

void music_next() {
    if (!music_stream || !sound_music_enabled) return;
    // Once the stream is stopped, music_step sees a finished track and opens the one after it.
    music_stream->stop();
    music_step();
}

void music_previous() {
    if (!music_stream) return;
    music_stream->stop();
    // Goes back two because the next music_step adds one. With 4 tracks, index 0 becomes -2, then
    // 2, and the step opens track 3, the last in the order.
    music_track_index -= 2;
    if (music_track_index < 0) music_track_index += static_cast<int>(music_order.size());
}

// Unlike sound_shutdown this frees everything whatever the flags say, and it can be called when
// nothing exists. The stream and the manager's buffers must go before the device, since they
// release their samples through it.
void sound_reset() {
    free_voice_queue();
    delete music_stream;
    music_stream = nullptr;
    delete sound_manager;
    sound_manager = nullptr;
    sound_device_delete();
    sound_effects_enabled = 0;
    sound_music_enabled = 0;
    sound_forget_craft_state();
    sound_listener_velocity = zrVector();
    music_tracks.clear();
    music_order.clear();
    music_track_index = 0;
}

// Needs only a device, so it sounds even with effects off.
void sound_beep(int frequency_hz, int duration_ms) {
    if (sound_device) sound_device->beep(frequency_hz, duration_ms);
}
