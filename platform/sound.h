#pragma once
// Sound output over OpenAL Soft, with libsndfile decoding WAV and Ogg. The
// game's sound device sits on this: one system with a fixed number of
// channels, samples decoded from memory, music streamed from a file, 2D and
// 3D channels and one listener.
//
// Vectors are in the game's axes, which are left-handed (+x right, +y up,
// +z ahead); OpenAL's are right-handed, so this layer negates z on the way in
// and out. A source on the listener's right therefore plays on the right.
//
// Everything is called from the game's one thread. Streams are refilled by
// `update`, which the message pump calls every time it runs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

namespace platform {

// Where a system created from now on sends its output.
enum class sound_output {
    device,    // the default output device
    loopback,  // rendered on demand by `sound_system::render` (tests: no sound card, no real time)
    none,      // no device at all, as on a machine without a sound card
};
void set_sound_output(sound_output output);
sound_output current_sound_output();

// Rate and channels of the loopback output.
inline constexpr int loopback_rate = 44100;

struct sound_vec {
    float x = 0, y = 0, z = 0;
};

// A channel of one play: slot and generation. A channel that was reused for
// another play, or never existed, answers every call with "invalid" and does
// nothing.
struct sound_channel_id {
    uint32_t slot = 0;  // 0: no channel
    uint32_t generation = 0;
};

enum sound_result : int {
    sound_ok = 0,
    sound_invalid = 1,        // no such sample or channel (or a channel reused since)
    sound_no_channel = 2,     // every channel is playing
    sound_failed = 3,         // the library refused
};

class sound_sample;

class sound_system {
public:
    // A system with `channels` channels on the current output; null (with the
    // reason in `error`) when no device opens.
    static std::unique_ptr<sound_system> create(int channels, std::string& error);
    ~sound_system();
    sound_system(const sound_system&) = delete;
    sound_system& operator=(const sound_system&) = delete;

    // A sample decoded from WAV or Ogg bytes (copied: the bytes may be reused
    // at once). A positional sample is mixed down to mono, as only mono
    // sources are placed in 3D. Null when the bytes do not decode.
    sound_sample* create_sample(const void* bytes, size_t size, bool positional);
    // Music streamed from a file on disk (a game path). Null when it does not open.
    sound_sample* create_stream(std::string_view path);
    // Stops every channel playing the sample and frees it.
    sound_result release(sound_sample* sample);

    // Plays on the first free channel; the channel or sound_no_channel.
    sound_result play(sound_sample* sample, bool loop, sound_channel_id& channel);
    sound_result stop(sound_channel_id channel);
    sound_result set_volume(sound_channel_id channel, float volume);  // 0..1
    sound_result set_pan(sound_channel_id channel, float pan);        // -1 left .. +1 right; 2D channels only
    sound_result set_3d(sound_channel_id channel, const sound_vec& position, const sound_vec& velocity);
    sound_result get_3d(sound_channel_id channel, sound_vec& position, sound_vec& velocity) const;
    bool is_playing(sound_channel_id channel) const;

    // Distances of a positional sample, used by its later plays: full volume
    // up to `min`, then falling as min / distance, no further past `max`.
    sound_result set_min_max(sound_sample* sample, float min, float max);
    sound_result get_min_max(const sound_sample* sample, float& min, float& max) const;

    void set_listener(const sound_vec& position, const sound_vec& velocity, const sound_vec& forward,
                      const sound_vec& up);
    void get_listener(sound_vec& position, sound_vec& velocity, sound_vec& forward, sound_vec& up) const;
    void set_doppler(float scale);
    float doppler() const;

    // Refills the streams and frees finished channels.
    void update();
    // Loopback output only: mixes `frames` stereo frames (interleaved floats,
    // left then right) into `out`. False on any other output.
    bool render(float* out, int frames);

    int channel_count() const;

private:
    struct impl;
    explicit sound_system(std::unique_ptr<impl> p);
    std::unique_ptr<impl> impl_;
};

// What a sound file holds, read from its bytes without a sound system; false
// when the bytes are no sound file this layer plays.
struct sound_file_info {
    int64_t frames = 0;
    int rate = 0;
    int channels = 0;
};
bool sound_file_probe(const void* bytes, size_t size, sound_file_info& info);

// A sound file's samples as 16-bit values (interleaved when two channels),
// decoded from its bytes without a sound system; `mono` mixes two channels
// into one. False when the bytes are no sound file of one or two channels, or
// one that would decode to more than 64 Mi values.
struct decoded_sound {
    std::vector<short> samples;
    int channels = 0;
    int rate = 0;
};
bool sound_decode(const void* bytes, size_t size, bool mono, decoded_sound& out);

// An Ogg Vorbis file of 16-bit samples (interleaved when two channels), for
// the data builder. The encoder numbers its stream at random; the stream
// number is fixed here, so the same samples always give the same bytes.
// Nothing when encoding fails.
std::optional<std::string> sound_encode_ogg(const int16_t* samples, size_t frames, int rate, int channels);

// A PCM WAV file of 16-bit samples (interleaved when two channels), for the
// data builder and for sound made in memory (a movie's sound track).
std::string sound_encode_wav(const int16_t* samples, size_t frames, int rate, int channels);

}  // namespace platform
