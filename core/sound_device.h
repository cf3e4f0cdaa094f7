#pragma once
// The sound device: `sndDevice` owns the sound system and `sndBuffer` one
// loaded sound with the channel it last played on. Effects come from the
// sound resource set (RESLIB5x); music is streamed from files on disk.
//
// When no sound device opens (a server, a machine without a sound card) the
// device says so once in the program log and every call on it, and on the
// buffers it would have made, does nothing: the game runs with sound off.
#include <memory>
#include <string>
#include <vector>

#include "core/maths.h"
#include "platform/platform.h"

// The mode bits a buffer keeps (the loop bits are changed by every play).
inline constexpr int snd_mode_loop_off = 0x1;
inline constexpr int snd_mode_loop_normal = 0x2;
inline constexpr int snd_mode_2d = 0x8;
inline constexpr int snd_mode_3d = 0x10;
inline constexpr int snd_mode_hardware = 0x20;
inline constexpr int snd_mode_software = 0x40;
inline constexpr int snd_mode_memory = 0x800;

// Flags of sndDevice::load.
inline constexpr int snd_load_stream = 0x1;      // music from a file on disk
inline constexpr int snd_load_positional = 0x2;  // a 3D effect

class sndBuffer {
public:
    sndBuffer(platform::sound_system* system, platform::sound_sample* sound, int mode);
    virtual ~sndBuffer();
    sndBuffer(const sndBuffer&) = delete;
    sndBuffer& operator=(const sndBuffer&) = delete;

    // Plays on a free channel, which becomes the buffer's channel; 0 when
    // the sound plays.
    int play(bool loop);
    void stop();
    // value x level x 0.1, the level being MusicVolume for a stream and
    // SoundFXVolume for an effect.
    void set_volume(float value);
    void set_pan(float value);
    // Distances belong to the sound: they apply to every later play.
    void set_min_distance(float value);
    void set_max_distance(float value);
    void set_position(const zrVector& position);
    void set_velocity(const zrVector& velocity);
    bool is_playing() const;

    int last_result = 0;
    bool stream = false;
    char name[32] = {};  // the file it was loaded from, cut to 31 characters
    int mode = 0;
    platform::sound_sample* sound = nullptr;
    platform::sound_channel_id channel;
    platform::sound_system* system = nullptr;
};

class sndDevice {
public:
    // Opens the sound system with 100 channels and Doppler, distance and
    // roll-off scales 1. Without a device it stays off (see above).
    sndDevice();
    virtual ~sndDevice();
    sndDevice(const sndDevice&) = delete;
    sndDevice& operator=(const sndDevice&) = delete;

    bool is_on() const { return system != nullptr; }
    // A buffer for the file, or null: flags bit 0 streams the file on disk
    // as passed; otherwise the name is read from the sound resource set, as
    // a positional sound with bit 1.
    sndBuffer* load(const char* file_name, int flags);
    void update();
    void set_listener_position(const zrVector& position);
    void set_listener_orientation(const zrVector& forward, const zrVector& up);
    void set_doppler_scale(float value);
    // A short sine tone at full volume on a free channel (the network's
    // acknowledgement beeps); each tone is made once and kept. 0 when it plays.
    int beep(int frequency_hz, int duration_ms);

    int last_result = 0;
    std::unique_ptr<platform::sound_system> system;

private:
    struct tone {
        int frequency_hz;
        int duration_ms;
        platform::sound_sample* sample;
    };
    std::vector<tone> tones_;
};

inline constexpr int sound_device_channels = 100;

// The one device: made by the first sound manager, deleted at shutdown.
extern sndDevice* sound_device;
// The number of the sound resource set (RESLIB5x) that start-up opened; 0
// (no set) until then, and no effect loads without it.
extern int sound_resource_set;

// Deletes the device (shutdown).
void sound_device_delete();
