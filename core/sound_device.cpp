/*
 * Wraps the platform's sound system in a device, which owns the system and loads files, and in
 * buffers, each pairing one sample with the channel of its latest play. Volume, pan and 3D place
 * act on that channel and so need a play first, while the distances belong to the sample. Buffers
 * keep a plain pointer to the system, so all of them must be deleted before the device. If the
 * system cannot be created the device still exists, and its calls do nothing or report failure.
 */
#include "core/sound_device.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/customized_config.h"
#include "core/log.h"
#include "core/resfs.h"

sndDevice* sound_device = nullptr;
// 0 means that no resource set is open: samples then fail to load, while streams, opened by path,
// still work.
int sound_resource_set = 0;

namespace {

platform::sound_vec vec(const zrVector& v) { return {v.x, v.y, v.z}; }

}  // namespace

// ---- sndBuffer ----

sndBuffer::sndBuffer(platform::sound_system* system_, platform::sound_sample* sound_, int mode_)
    : mode(mode_ | snd_mode_loop_normal), sound(sound_), system(system_) {}

// The buffer owns its sample and gives it back here, which needs the system to be alive.
sndBuffer::~sndBuffer() {
    // A sound that cannot be released is logged, never a reason to end the game.
    if (system && sound && system->release(sound) != platform::sound_ok)
        log_printf("sound: could not release \"%s\"\n", name);
}

// Exactly one of the two loop bits is set after this, whatever the mode held before. The system
// fills in channel, which the later volume, pan and position calls use.
int sndBuffer::play(bool loop) {
    if (loop)
        mode = (mode & ~snd_mode_loop_off) | snd_mode_loop_normal;
    else
        mode = (mode & ~snd_mode_loop_normal) | snd_mode_loop_off;
    if (!system || !sound) return last_result = platform::sound_invalid;
    return last_result = system->play(sound, (mode & snd_mode_loop_normal) != 0, channel);
}

void sndBuffer::stop() {
    if (system) system->stop(channel);
}

void sndBuffer::set_volume(float value) {
    // Streams follow the music level and all other buffers the effects level. A level of 10 leaves
    // the value as it is; 0.955 at level 8 gives 0.764. The level is read at each call, so a
    // changed setting is heard only once the volume is set again.
    int level = stream ? config.musicVolume() : config.soundFXVolume();
    if (system) last_result = system->set_volume(channel, value * static_cast<float>(level) * 0.1f);
}

void sndBuffer::set_pan(float value) {
    if (system) last_result = system->set_pan(channel, value);
}

// The system takes both distances at once, so the current pair is read and the other half written
// back. If the read fails nothing changes.
void sndBuffer::set_min_distance(float value) {
    float min = 0, max = 0;
    if (!system || system->get_min_max(sound, min, max) != platform::sound_ok) return;
    system->set_min_max(sound, value, max);
}

void sndBuffer::set_max_distance(float value) {
    float min = 0, max = 0;
    if (!system || system->get_min_max(sound, min, max) != platform::sound_ok) return;
    system->set_min_max(sound, min, value);
}

// Position and velocity are also set as a pair, so the channel's present velocity is read and
// kept; set_velocity does the reverse.
void sndBuffer::set_position(const zrVector& position) {
    platform::sound_vec p, v;
    if (!system || system->get_3d(channel, p, v) != platform::sound_ok) return;
    system->set_3d(channel, vec(position), v);
}

void sndBuffer::set_velocity(const zrVector& velocity) {
    platform::sound_vec p, v;
    if (!system || system->get_3d(channel, p, v) != platform::sound_ok) return;
    system->set_3d(channel, p, vec(velocity));
}

bool sndBuffer::is_playing() const { return system && system->is_playing(channel); }

// ---- sndDevice ----

sndDevice::sndDevice() {
    // "-x" (no hardware channels) needs nothing here: every channel is mixed
    // in software, and the device has its 100 channels either way.
    std::string error;
    system = platform::sound_system::create(sound_device_channels, error);
    if (!system) {
        // The one line that says the game runs without sound; every sound
        // call after it does nothing.
        log_printf("Sound is off: %s\n", error.c_str());
        return;
    }
    system->set_doppler(1.0f);
}

sndDevice::~sndDevice() = default;

// A stream is opened straight from a file path, while a sample is looked up by name in the
// resource set and read into memory. The caller owns the returned buffer; null means that nothing
// was loaded.
sndBuffer* sndDevice::load(const char* file_name, int flags) {
    if (!system || !file_name) return nullptr;
    platform::sound_sample* sample = nullptr;
    int mode = 0;
    if (flags & snd_load_stream) {
        sample = system->create_stream(file_name);
        mode = snd_mode_hardware | snd_mode_2d;
    } else {
        if (sound_resource_set == 0) return nullptr;
        resource_entry* entry = resfs_find(sound_resource_set, file_name);
        if (!entry) return nullptr;
        const unsigned char* bytes = resfs_read(sound_resource_set, entry);
        if (!bytes) return nullptr;
        bool positional = (flags & snd_load_positional) != 0;
        // The system copies the bytes, so the shared read buffer may be reused at once.
        sample = system->create_sample(bytes, static_cast<size_t>(entry->size), positional);
        mode = snd_mode_memory | (positional ? snd_mode_hardware | snd_mode_3d : snd_mode_software | snd_mode_2d);
    }
    // A file that does not decode gives no buffer rather than one with no sound.
    if (!sample) return nullptr;
    // From here on the buffer is responsible for releasing the sample.
    auto* buffer = new sndBuffer(system.get(), sample, mode);
    buffer->stream = (flags & snd_load_stream) != 0;
    // Longer names are cut to fit, and get_buffer in the manager shortens its search name in the
    // same way.
    std::strncpy(buffer->name, file_name, sizeof buffer->name - 1);
    return buffer;
}

void sndDevice::update() {
    if (system) system->update();
}

void sndDevice::set_listener_position(const zrVector& position) {
    if (!system) return;
    platform::sound_vec p, v, f, u;
    // The system sets all four listener vectors together, so the other three are read first and
    // passed back unchanged.
    system->get_listener(p, v, f, u);
    system->set_listener(vec(position), v, f, u);
}

void sndDevice::set_listener_orientation(const zrVector& forward, const zrVector& up) {
    if (!system) return;
    platform::sound_vec p, v, f, u;
    system->get_listener(p, v, f, u);
    system->set_listener(p, v, vec(forward), vec(up));
}

int sndDevice::beep(int frequency_hz, int duration_ms) {
    if (!system || frequency_hz <= 0 || duration_ms <= 0) return platform::sound_invalid;
    platform::sound_sample* sample = nullptr;
    // Each pair of pitch and length is synthesised once and kept, so repeating a beep costs only a
    // play.
    for (const tone& t : tones_)
        if (t.frequency_hz == frequency_hz && t.duration_ms == duration_ms) sample = t.sample;
    if (!sample) {
        constexpr int rate = 22050;
        // 100 ms gives 22050 * 100 / 1000 + 1 = 2206 frames. The product is taken in 64 bits
        // because from 97,392 ms on it would overflow a 32-bit int.
        const size_t frames = size_t(int64_t(rate) * duration_ms / 1000) + 1;
        std::vector<int16_t> samples(frames);
        for (size_t i = 0; i < frames; ++i)
            samples[i] = int16_t(16000.0 * std::sin(2.0 * std::numbers::pi * frequency_hz * double(i) / rate));
        // create_sample takes the bytes of a sound file, not bare samples, so the tone is wrapped
        // as a mono WAV.
        const std::string wav = platform::sound_encode_wav(samples.data(), frames, rate, 1);
        sample = system->create_sample(wav.data(), wav.size(), false);
        if (!sample) return platform::sound_invalid;
        tones_.push_back({frequency_hz, duration_ms, sample});
    }
    // The channel is not kept: a beep does not loop and ends by itself.
    platform::sound_channel_id channel;
    return system->play(sample, false, channel);
}

void sndDevice::set_doppler_scale(float value) {
    if (system) system->set_doppler(value);
}

void sound_device_delete() {
    delete sound_device;
    // Set to null so that the next sound manager creates a new device.
    sound_device = nullptr;
}
