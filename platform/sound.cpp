/*
 * Plays sounds through OpenAL and lets libsndfile read and write audio through callbacks on memory
 * blocks and opened files. A sound is either decoded whole into one buffer or kept as an open file
 * whose four small buffers are filled in turn. Starting a play claims an idle channel, raises its
 * generation and hands back slot and generation, which later calls must match. Streams depend on
 * update being called regularly: it takes drained buffers off the queue, fills them from the file
 * and restarts a source that ran dry. The sound system owns samples, sources, context and device,
 * and takes them down in that dependency order. Probing, decoding and encoding need no sound
 * system.
 */
#include "platform/sound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace platform {

// libsndfile reading a file that the game opened itself, so that a stream
// is opened like every other file (without blocking, a regular file only).
struct sound_disk_file {
    // Read by absolute offset through read_at, so the position libsndfile expects is kept beside
    // it in pos.
    input_file file;
    sf_count_t pos = 0;
};

namespace {

// Read when a system is created, so a change leaves an existing system on the output it opened.
sound_output chosen_output = sound_output::device;

// Streams keep this many buffers queued, each a quarter second at 44.1 kHz:
// the message pump refills them far more often than they drain.
constexpr int stream_buffer_count = 4;
// Counted in frames, so the time depends on the file's rate: 11025 frames last 0.25 s at 44100 Hz
// and 0.5 s at 22050 Hz.
constexpr sf_count_t stream_buffer_frames = 11025;
// A decoded sample larger than this is a damaged or hostile file, not a sound effect.
constexpr sf_count_t max_sample_values = 64 * 1024 * 1024;

// The game's axes are left-handed, OpenAL's right-handed.
void to_al(const sound_vec& v, ALfloat out[3]) {
    // Only z changes sign: the game's forward (0, 0, 1) becomes (0, 0, -1), which is straight
    // ahead in OpenAL. Directions and velocities need the same flip as positions.
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

// libsndfile reading from a block of memory.
struct memory_file {
    // Borrowed, not copied: the caller's bytes must stay in place until the SNDFILE that reads
    // them is closed.
    const unsigned char* data;
    sf_count_t size;
    sf_count_t pos = 0;
};

sf_count_t mem_length(void* user) { return static_cast<memory_file*>(user)->size; }
// Refuses a target outside the block and leaves pos as it was. With 100 bytes, SEEK_END with -10
// gives 90, exactly 100 is allowed, and 101 gives -1.
sf_count_t mem_seek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<memory_file*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : f->size;
    sf_count_t to = base + offset;
    if (to < 0 || to > f->size) return -1;
    f->pos = to;
    return f->pos;
}
sf_count_t mem_read(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<memory_file*>(user);
    // Cuts the request to what is left: at pos 90 of 100 a read of 32 copies 10 bytes, and the
    // next one returns 0, which libsndfile takes as the end.
    sf_count_t n = std::max<sf_count_t>(0, std::min(count, f->size - f->pos));
    std::memcpy(ptr, f->data + f->pos, static_cast<size_t>(n));
    f->pos += n;
    return n;
}
// SF_VIRTUAL_IO has a slot for writing; the memory and disk readers both fill it with this, which
// accepts nothing.
sf_count_t mem_write(const void*, sf_count_t, void*) { return 0; }

sf_count_t disk_length(void* user) { return static_cast<sf_count_t>(static_cast<sound_disk_file*>(user)->file.size()); }
// Unlike mem_seek this lets pos go past the end; disk_read then finds a negative remainder, clamps
// it to 0 and returns nothing.
sf_count_t disk_seek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<sound_disk_file*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : disk_length(user);
    if (base + offset < 0) return -1;
    f->pos = base + offset;
    return f->pos;
}
sf_count_t disk_read(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<sound_disk_file*>(user);
    sf_count_t n = std::max<sf_count_t>(0, std::min(count, disk_length(user) - f->pos));
    // A failed read counts as no bytes and leaves pos alone, so a disk error looks to the decoder
    // like the end of the file.
    if (n == 0 || !f->file.read_at(static_cast<uint64_t>(f->pos), ptr, static_cast<size_t>(n))) return 0;
    f->pos += n;
    return n;
}
sf_count_t disk_tell(void* user) { return static_cast<sound_disk_file*>(user)->pos; }

// libsndfile writing into a growing block of memory.
struct memory_out {
    std::string bytes;
    sf_count_t pos = 0;
};
sf_count_t out_length(void* user) { return static_cast<sf_count_t>(static_cast<memory_out*>(user)->bytes.size()); }
// May move past the end without growing the block; the next out_write grows it, and resize fills
// the gap with zeros.
sf_count_t out_seek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<memory_out*>(user);
    sf_count_t size = static_cast<sf_count_t>(f->bytes.size());
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : size;
    if (base + offset < 0) return -1;
    f->pos = base + offset;
    return f->pos;
}
sf_count_t out_read(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<memory_out*>(user);
    sf_count_t size = static_cast<sf_count_t>(f->bytes.size());
    sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - f->pos));
    std::memcpy(ptr, f->bytes.data() + f->pos, static_cast<size_t>(n));
    f->pos += n;
    return n;
}
sf_count_t out_write(const void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<memory_out*>(user);
    // Bytes before the old end are overwritten in place, and the block grows only for the part
    // beyond it. With 100 bytes and pos 90, a write of 20 gives end 110: ten bytes replaced, ten
    // added.
    size_t end = static_cast<size_t>(f->pos + count);
    if (f->bytes.size() < end) f->bytes.resize(end);
    std::memcpy(f->bytes.data() + f->pos, ptr, static_cast<size_t>(count));
    f->pos += count;
    return count;
}
sf_count_t out_tell(void* user) { return static_cast<memory_out*>(user)->pos; }

// The CRC of an Ogg page (polynomial 0x04c11db7, no reflection, initial 0).
uint32_t ogg_crc(const unsigned char* data, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        // The byte enters at the top of the register because this CRC runs from the highest bit
        // down.
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// Gives every page of a single-stream Ogg file the stream number 1 and its
// CRC again; false when the bytes are not whole pages.
bool fix_ogg_serial(std::string& bytes) {
    auto* p = reinterpret_cast<unsigned char*>(bytes.data());
    size_t pos = 0;
    while (pos < bytes.size()) {
        // The length is tested first, so the compare and the segment count at offset 26 stay
        // inside the bytes.
        if (bytes.size() - pos < 27 || std::memcmp(p + pos, "OggS", 4) != 0) return false;
        size_t segments = p[pos + 26];
        if (bytes.size() - pos < 27 + segments) return false;
        size_t body = 0;
        // The table after the 27 fixed bytes holds one length per segment, and their sum is the
        // body. Two segments of 255 and 10 give a body of 265 and a page of 27 + 2 + 265 = 294
        // bytes.
        for (size_t i = 0; i < segments; ++i) body += p[pos + 27 + i];
        size_t page = 27 + segments + body;
        if (bytes.size() - pos < page) return false;
        const unsigned char serial[4] = {1, 0, 0, 0};
        std::memcpy(p + pos + 14, serial, 4);
        // The checksum covers the whole page with its own field as zero, so the old value must go
        // before the new one is computed, and the new serial must already be in place.
        std::memset(p + pos + 22, 0, 4);
        uint32_t crc = ogg_crc(p + pos, page);
        // Stored with the lowest byte first, as Ogg keeps its header numbers.
        for (int i = 0; i < 4; ++i) p[pos + 22 + i] = static_cast<unsigned char>(crc >> (8 * i));
        pos += page;
    }
    return true;
}
sf_count_t mem_tell(void* user) { return static_cast<memory_file*>(user)->pos; }

// Takes whatever is not mono as stereo, so callers must have turned away other channel counts;
// sound_decode and create_stream do.
ALenum al_format(int channels) { return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }

}  // namespace

void set_sound_output(sound_output output) { chosen_output = output; }
sound_output current_sound_output() { return chosen_output; }

// Holds one of two kinds, told apart by file: null for a decoded sample that uses buffer, set for
// a stream that uses the fields below it. The system owns it, and callers hold a plain pointer
// until release.
class sound_sample {
public:
    // Set by create_sample alone; streams keep false and so play as flat sounds.
    bool positional = false;
    // Both distances are copied to the source when a play starts, so a change does not reach a
    // channel already playing.
    float min_distance = 1.0f;
    float max_distance = 10000.0f;
    // A decoded sample: one buffer.
    ALuint buffer = 0;
    // A stream: the open file and its queue.
    SNDFILE* file = nullptr;
    std::unique_ptr<sound_disk_file> disk;  // what `file` reads; closed after it
    // Filled when the stream is opened; fill takes the channel count and rate of each buffer from
    // it.
    SF_INFO info{};
    ALuint stream_buffers[stream_buffer_count] = {};
    // True once a read yields nothing, the queue is empty or the channel is stopped. update then
    // leaves the stream alone while buffers still queued play out.
    bool at_end = false;
    bool loop = false;
    uint32_t stream_slot = 0;  // the channel the stream plays on, 0 none

    bool is_stream() const { return file != nullptr; }
};

struct sound_system::impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    LPALCRENDERSAMPLESSOFT render_samples = nullptr;

    // One OpenAL source and what was last played on it. A finished play leaves sample set, so a
    // non-null sample does not mean the channel is sounding.
    struct channel {
        ALuint source = 0;
        // Raised by each play that takes the channel and by release of its sample, which makes
        // older ids stop matching.
        uint32_t generation = 1;
        sound_sample* sample = nullptr;  // of the last play; null once freed
        // Kept in the game's axes, so get_3d returns exactly what set_3d was given, with no
        // conversion back.
        sound_vec position, velocity;
    };
    // Sized in create and not resized after that: index_of and the pointers from find rely on the
    // elements staying where they are.
    std::vector<channel> channels;
    // Held by pointer, so the addresses given to callers stay good while the vector grows or loses
    // other samples.
    std::vector<std::unique_ptr<sound_sample>> samples;
    sound_vec listener_position, listener_velocity, listener_forward{0, 0, 1}, listener_up{0, 1, 0};
    float doppler_scale = 1.0f;

    // Sources go before the buffers, since OpenAL refuses to delete a buffer that a source still
    // holds. The context must be current for those calls and be destroyed before its device
    // closes. A create that fails halfway also ends here, hence the tests for null.
    ~impl() {
        if (context) {
            alcMakeContextCurrent(context);
            for (channel& c : channels) {
                alSourceStop(c.source);
                alSourcei(c.source, AL_BUFFER, 0);
                alDeleteSources(1, &c.source);
            }
            for (auto& s : samples) free_sample_data(*s);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }

    // Turns an id into its channel, or null when it is stale. An id of slot 3, generation 5 finds
    // channels[2] until a new play there makes the generation 6.
    channel* find(sound_channel_id id) {
        if (id.slot == 0 || id.slot > channels.size()) return nullptr;
        channel& c = channels[id.slot - 1];
        return c.generation == id.generation ? &c : nullptr;
    }

    // Decides both is_playing and which channel play may take. A paused source counts as busy, so
    // it is not taken away.
    bool source_busy(const channel& c) const {
        ALint state = AL_STOPPED;
        alGetSourcei(c.source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING || state == AL_PAUSED) return true;
        // A stream that drained faster than it was refilled is still playing.
        return c.sample && c.sample->is_stream() && c.sample->stream_slot == index_of(c) && !c.sample->at_end;
    }

    // The slot number, counted from 1 so that 0 can mean none. It comes from the element's
    // address, so c must be a reference into channels, not a copy.
    uint32_t index_of(const channel& c) const { return static_cast<uint32_t>(&c - channels.data()) + 1; }

    // Channels that hold the buffers must be detached first. The file is closed before disk is
    // dropped, because libsndfile reads through disk until then. Handles are cleared, so a second
    // call does nothing.
    void free_sample_data(sound_sample& s) {
        if (s.buffer) alDeleteBuffers(1, &s.buffer);
        if (s.is_stream()) {
            alDeleteBuffers(stream_buffer_count, s.stream_buffers);
            sf_close(s.file);
            s.file = nullptr;
            s.disk.reset();
        }
        s.buffer = 0;
    }

    // Stopping comes first because OpenAL does not let the buffer of a playing source change;
    // setting buffer 0 then empties the whole queue. The slot is compared because a channel may
    // still name a stream that has since moved to another channel, whose claim must stay.
    void detach(channel& c) {
        alSourceStop(c.source);
        alSourcei(c.source, AL_BUFFER, 0);
        if (c.sample && c.sample->stream_slot == index_of(c)) c.sample->stream_slot = 0;
    }

    // Fills one stream buffer from the file; false at the end (after a
    // rewind when the stream loops and the file is not empty).
    bool fill(sound_sample& s, ALuint buffer) {
        std::vector<short> pcm(static_cast<size_t>(stream_buffer_frames * s.info.channels));
        // Counts frames, not values. The last read of a file may be short and still makes a
        // buffer; a looping stream rewinds on the read after it, so the end runs into the start
        // with no padding.
        sf_count_t got = sf_readf_short(s.file, pcm.data(), stream_buffer_frames);
        if (got <= 0 && s.loop && s.info.frames > 0) {
            sf_seek(s.file, 0, SEEK_SET);
            got = sf_readf_short(s.file, pcm.data(), stream_buffer_frames);
        }
        if (got <= 0) {
            s.at_end = true;
            return false;
        }
        // The size is in bytes: a full stereo buffer is 11025 * 2 * 2 = 44100.
        alBufferData(buffer, al_format(s.info.channels), pcm.data(),
                     static_cast<ALsizei>(got * s.info.channels * static_cast<sf_count_t>(sizeof(short))),
                     s.info.samplerate);
        return true;
    }

    // Expects a channel whose sample is a stream that plays there; update checks this before the
    // call.
    void refill(channel& c) {
        sound_sample& s = *c.sample;
        ALint processed = 0;
        alGetSourcei(c.source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint b = 0;
            alSourceUnqueueBuffers(c.source, 1, &b);
            // Once the end is reached, drained buffers are only taken off the queue and no longer
            // filled. Without a loop, the remaining ones play out.
            if (!s.at_end && fill(s, b)) alSourceQueueBuffers(c.source, 1, &b);
        }
        ALint state = AL_STOPPED, queued = 0;
        alGetSourcei(c.source, AL_SOURCE_STATE, &state);
        alGetSourcei(c.source, AL_BUFFERS_QUEUED, &queued);
        // A source that used up its queue stops by itself and does not resume when buffers are
        // added, so it is started again.
        if (queued > 0 && state == AL_STOPPED) alSourcePlay(c.source);  // drained before a refill
        if (queued == 0) s.at_end = true;
    }
};

sound_system::sound_system(std::unique_ptr<impl> p) : impl_(std::move(p)) {}
// Defined here, where impl is complete, because the unique_ptr must be able to delete it.
sound_system::~sound_system() = default;

// Each failure sets error and returns null; impl's destructor then releases whatever was already
// opened.
std::unique_ptr<sound_system> sound_system::create(int channel_count, std::string& error) {
    auto p = std::make_unique<impl>();
    switch (chosen_output) {
        case sound_output::none:
            error = "no sound device (sound output switched off)";
            return nullptr;
        case sound_output::loopback: {
            // Loopback is an extension of OpenAL Soft, so its functions are looked up at run time
            // and may be absent.
            auto open_loopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            p->render_samples =
                reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
            if (!open_loopback || !p->render_samples) {
                error = "the sound library has no loopback device";
                return nullptr;
            }
            p->device = open_loopback(nullptr);
            p->loopback = true;
            break;
        }
        case sound_output::device:
            p->device = alcOpenDevice(nullptr);
            break;
    }
    if (!p->device) {
        error = "no sound device could be opened";
        return nullptr;
    }
    // Plain stereo panning: the game places its sounds itself.
    std::vector<ALCint> attributes = {ALC_HRTF_SOFT, ALC_FALSE};
    // A loopback device has no hardware format to follow, so the context must be told one. Stereo
    // floats match what render promises its caller.
    if (p->loopback) {
        attributes.insert(attributes.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                             ALC_FLOAT_SOFT, ALC_FREQUENCY, loopback_rate});
    }
    // The attribute list ends with a zero, so this must stay the last entry.
    attributes.push_back(0);
    p->context = alcCreateContext(p->device, attributes.data());
    if (!p->context || !alcMakeContextCurrent(p->context)) {
        error = "the sound device refused a context";
        return nullptr;
    }
    // With a rolloff of 1 the gain is minimum / distance: a minimum of 2 heard from 8 away gives
    // 0.25.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    p->channels.resize(static_cast<size_t>(std::max(channel_count, 0)));
    for (auto& c : p->channels) {
        alGenSources(1, &c.source);
        if (alGetError() != AL_NO_ERROR) {
            error = "the sound device has fewer channels than asked for";
            // Keeps just the channels that got a source, so the destructor deletes no others: if
            // the fourth fails, its index 3 is the count kept. The reference c is dead after this.
            p->channels.resize(static_cast<size_t>(&c - p->channels.data()));
            return nullptr;
        }
    }
    return std::unique_ptr<sound_system>(new sound_system(std::move(p)));
}

bool sound_decode(const void* bytes, size_t size, bool mono, decoded_sound& out) {
    // Cleared first, so a caller that gets false finds no samples from an earlier decode.
    out = decoded_sound{};
    if (!bytes || size == 0) return false;
    memory_file mem{static_cast<const unsigned char*>(bytes), static_cast<sf_count_t>(size)};
    SF_VIRTUAL_IO io{mem_length, mem_seek, mem_read, mem_write, mem_tell};
    SF_INFO info{};
    SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &mem);
    if (!f) return false;
    std::vector<short>& pcm = out.samples;
    // Checks the header before memory is set aside for it. Dividing the limit instead of
    // multiplying the frames avoids overflow: stereo may have up to 33554432 frames.
    bool fits = info.channels >= 1 && info.channels <= 2 && info.samplerate > 0 && info.frames > 0 &&
                info.frames <= max_sample_values / info.channels;
    if (fits) {
        pcm.resize(static_cast<size_t>(info.frames * info.channels));
        info.frames = sf_readf_short(f, pcm.data(), info.frames);
        // The header may promise more frames than the data holds, so the result is cut to what was
        // really read.
        pcm.resize(static_cast<size_t>(std::max<sf_count_t>(info.frames, 0) * info.channels));
    }
    sf_close(f);
    if (pcm.empty()) return false;
    out.channels = info.channels;
    out.rate = info.samplerate;
    if (mono && out.channels == 2) {
        // Works in place: value i is written after 2i and 2i + 1 were read, so no unread value is
        // lost. The sum is an int and cannot overflow; 100 and 201 give 150.
        for (size_t i = 0; i < pcm.size() / 2; ++i) pcm[i] = static_cast<short>((pcm[2 * i] + pcm[2 * i + 1]) / 2);
        pcm.resize(pcm.size() / 2);
        out.channels = 1;
    }
    return true;
}

sound_sample* sound_system::create_sample(const void* bytes, size_t size, bool positional) {
    decoded_sound sound;
    if (!sound_decode(bytes, size, positional, sound)) return nullptr;
    const std::vector<short>& pcm = sound.samples;
    // OpenAL calls act on the current context, so this system's own must be current before a
    // buffer is made.
    alcMakeContextCurrent(impl_->context);
    auto s = std::make_unique<sound_sample>();
    s->positional = positional;
    alGenBuffers(1, &s->buffer);
    alBufferData(s->buffer, al_format(sound.channels), pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(short)),
                 sound.rate);
    if (alGetError() != AL_NO_ERROR) {
        impl_->free_sample_data(*s);
        return nullptr;
    }
    impl_->samples.push_back(std::move(s));
    return impl_->samples.back().get();
}

sound_sample* sound_system::create_stream(std::string_view path) {
    // Opened like every file the game reads: a FIFO or a device in the
    // music's place is refused at once instead of waiting for a writer.
    read_error why = read_error::none;
    const std::string os_path = resolve_path(path);
    input_file file = input_file::open(os_path, &why);
    if (!file.is_open()) {
        // Said once: the music asks for the same track again every frame.
        static std::string last_refused;
        // A missing file is passed over in silence; other reasons are reported unless the same
        // path was the last one reported.
        if (why != read_error::missing && os_path != last_refused) {
            const std::string line = "Sound file " + os_path + " " + read_error_text(why, 0) + ": not played\n";
            report(line.c_str());
            last_refused = os_path;
        }
        return nullptr;
    }
    // On the heap because libsndfile keeps this address for its callbacks; moving the pointer into
    // the sample later does not move the object.
    auto disk = std::make_unique<sound_disk_file>();
    disk->file = std::move(file);
    SF_VIRTUAL_IO io{disk_length, disk_seek, disk_read, mem_write, disk_tell};
    SF_INFO info{};
    SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, disk.get());
    if (!f) return nullptr;
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) {
        // Must come before the return, while disk still exists for the callbacks.
        sf_close(f);
        return nullptr;
    }
    alcMakeContextCurrent(impl_->context);
    auto s = std::make_unique<sound_sample>();
    s->file = f;
    s->disk = std::move(disk);
    s->info = info;
    // The buffers stay empty here; play fills and queues them.
    alGenBuffers(stream_buffer_count, s->stream_buffers);
    impl_->samples.push_back(std::move(s));
    return impl_->samples.back().get();
}

sound_result sound_system::release(sound_sample* sample) {
    // The pointer is only compared with the list, so null or a sample already released gives
    // sound_invalid without being read.
    auto it = std::find_if(impl_->samples.begin(), impl_->samples.end(),
                           [&](const std::unique_ptr<sound_sample>& s) { return s.get() == sample; });
    if (it == impl_->samples.end()) return sound_invalid;
    // Looks at all channels, finished ones too, since several may name the sample and would
    // otherwise keep a pointer to freed memory. The raised generation turns their ids invalid.
    for (auto& c : impl_->channels) {
        if (c.sample != sample) continue;
        impl_->detach(c);
        c.sample = nullptr;
        ++c.generation;
    }
    impl_->free_sample_data(*sample);
    impl_->samples.erase(it);
    return sound_ok;
}

sound_result sound_system::play(sound_sample* sample, bool loop, sound_channel_id& id) {
    id = {};
    if (!sample) return sound_invalid;
    impl::channel* free = nullptr;
    // A stream plays on one channel at a time: a new play restarts it there.
    if (sample->is_stream() && sample->stream_slot) free = &impl_->channels[sample->stream_slot - 1];
    // Skipped when a stream already has its channel. Otherwise the first idle one is taken; a
    // sounding channel is not cut off for a new play.
    for (auto& c : impl_->channels) {
        if (free) break;
        if (!impl_->source_busy(c)) free = &c;
    }
    if (!free) return sound_no_channel;
    impl::channel& c = *free;
    // Frees the stream's buffers from the old queue before fill writes new data into them, which
    // OpenAL refuses while they are attached.
    impl_->detach(c);
    ++c.generation;
    c.sample = sample;
    c.position = c.velocity = {};
    ALuint src = c.source;
    // A source keeps its settings between plays, so gain, pitch and velocity are put back here, or
    // the new sound would inherit them.
    alSourcef(src, AL_GAIN, 1.0f);
    alSourcef(src, AL_PITCH, 1.0f);
    ALfloat zero[3] = {0, 0, 0};
    alSourcefv(src, AL_VELOCITY, zero);
    if (sample->positional) {
        alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcefv(src, AL_POSITION, zero);
        alSourcef(src, AL_REFERENCE_DISTANCE, sample->min_distance);
        alSourcef(src, AL_MAX_DISTANCE, sample->max_distance);
        alSourcef(src, AL_ROLLOFF_FACTOR, 1.0f);
    } else {
        // A flat sound sits in front of the listener and never fades with distance.
        ALfloat ahead[3] = {0, 0, -1};
        alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcefv(src, AL_POSITION, ahead);
        alSourcef(src, AL_ROLLOFF_FACTOR, 0.0f);
    }
    if (sample->is_stream()) {
        sample->loop = loop;
        sample->at_end = false;
        sample->stream_slot = impl_->index_of(c);
        sf_seek(sample->file, 0, SEEK_SET);
        // OpenAL's own looping would repeat just the queued buffers; a stream loops by the rewind
        // in fill instead.
        alSourcei(src, AL_LOOPING, AL_FALSE);
        int queued = 0;
        for (ALuint b : sample->stream_buffers) {
            // A short file may run out before four buffers are filled; those that were filled
            // still play.
            if (!impl_->fill(*sample, b)) break;
            alSourceQueueBuffers(src, 1, &b);
            ++queued;
        }
        if (queued == 0) sample->at_end = true;
    } else {
        alSourcei(src, AL_BUFFER, static_cast<ALint>(sample->buffer));
        alSourcei(src, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
    alSourcePlay(src);
    if (alGetError() != AL_NO_ERROR) {
        // Leaves the channel free for the next play. The id returned stays empty, and the raised
        // generation already made the previous one stale.
        impl_->detach(c);
        return sound_failed;
    }
    id = {impl_->index_of(c), c.generation};
    return sound_ok;
}

// The generation stays, so the id remains valid after a stop until another play takes the channel
// or the sample is released.
sound_result sound_system::stop(sound_channel_id id) {
    impl::channel* c = impl_->find(id);
    if (!c) return sound_invalid;
    impl_->detach(*c);
    if (c->sample && c->sample->is_stream()) c->sample->at_end = true;
    return sound_ok;
}

sound_result sound_system::set_volume(sound_channel_id id, float volume) {
    impl::channel* c = impl_->find(id);
    if (!c) return sound_invalid;
    alSourcef(c->source, AL_GAIN, std::clamp(volume, 0.0f, 1.0f));
    return sound_ok;
}

sound_result sound_system::set_pan(sound_channel_id id, float pan) {
    impl::channel* c = impl_->find(id);
    if (!c) return sound_invalid;
    if (c->sample && !c->sample->positional) {
        // A mono flat sound is panned by its direction on the unit circle in
        // front of the listener; a stereo one keeps its own balance.
        float p = std::clamp(pan, -1.0f, 1.0f);
        // Keeps the distance from the listener at 1 whatever the pan: 0 gives (0, 0, -1), 0.6
        // gives (0.6, 0, -0.8) and 1 gives (1, 0, 0). The clamp also keeps the root's argument
        // from going negative.
        ALfloat at[3] = {p, 0, -std::sqrt(1.0f - p * p)};
        alSourcefv(c->source, AL_POSITION, at);
    }
    return sound_ok;
}

sound_result sound_system::set_3d(sound_channel_id id, const sound_vec& position, const sound_vec& velocity) {
    impl::channel* c = impl_->find(id);
    if (!c) return sound_invalid;
    // Stored for flat sounds as well, so get_3d answers with the values given even though the
    // source is not moved.
    c->position = position;
    c->velocity = velocity;
    // A flat sound ignores 3D attributes.
    if (c->sample && c->sample->positional) {
        ALfloat p[3], v[3];
        to_al(position, p);
        to_al(velocity, v);
        alSourcefv(c->source, AL_POSITION, p);
        alSourcefv(c->source, AL_VELOCITY, v);
    }
    return sound_ok;
}

sound_result sound_system::get_3d(sound_channel_id id, sound_vec& position, sound_vec& velocity) const {
    impl::channel* c = impl_->find(id);
    if (!c) return sound_invalid;
    position = c->position;
    velocity = c->velocity;
    return sound_ok;
}

bool sound_system::is_playing(sound_channel_id id) const {
    impl::channel* c = impl_->find(id);
    return c && impl_->source_busy(*c);
}

sound_result sound_system::set_min_max(sound_sample* sample, float min, float max) {
    if (!sample) return sound_invalid;
    // Distances below zero or a maximum below the minimum mean nothing to the mixer.
    sample->min_distance = std::max(min, 0.0f);
    // Compared with the minimum already corrected: 5 and 2 give 5 and 5, while -1 and -3 give 0
    // and 0.
    sample->max_distance = std::max(max, sample->min_distance);
    return sound_ok;
}

sound_result sound_system::get_min_max(const sound_sample* sample, float& min, float& max) const {
    if (!sample) return sound_invalid;
    min = sample->min_distance;
    max = sample->max_distance;
    return sound_ok;
}

void sound_system::set_listener(const sound_vec& position, const sound_vec& velocity, const sound_vec& forward,
                                const sound_vec& up) {
    // The game's own values are kept for get_listener; only the copies sent to OpenAL have z
    // flipped.
    impl_->listener_position = position;
    impl_->listener_velocity = velocity;
    impl_->listener_forward = forward;
    impl_->listener_up = up;
    ALfloat p[3], v[3], orientation[6];
    to_al(position, p);
    to_al(velocity, v);
    // OpenAL takes the orientation as six floats, forward in the first three and up in the last
    // three.
    to_al(forward, orientation);
    to_al(up, orientation + 3);
    alListenerfv(AL_POSITION, p);
    alListenerfv(AL_VELOCITY, v);
    alListenerfv(AL_ORIENTATION, orientation);
}

void sound_system::get_listener(sound_vec& position, sound_vec& velocity, sound_vec& forward, sound_vec& up) const {
    position = impl_->listener_position;
    velocity = impl_->listener_velocity;
    forward = impl_->listener_forward;
    up = impl_->listener_up;
}

void sound_system::set_doppler(float scale) {
    // A negative scale becomes 0, which switches the Doppler effect off.
    impl_->doppler_scale = std::max(scale, 0.0f);
    alDopplerFactor(impl_->doppler_scale);
}

float sound_system::doppler() const { return impl_->doppler_scale; }

void sound_system::update() {
    // The slot test skips a channel that merely names a stream now playing elsewhere. Finished
    // channels need no work here, as play finds them through source_busy.
    for (auto& c : impl_->channels)
        if (c.sample && c.sample->is_stream() && c.sample->stream_slot == impl_->index_of(c) && !c.sample->at_end)
            impl_->refill(c);
}

bool sound_system::render(float* out, int frames) {
    // render_samples is set for loopback alone, so this test also guards the call through it. The
    // buffer must hold 2 * frames floats.
    if (!impl_->loopback || !out || frames <= 0) return false;
    impl_->render_samples(impl_->device, out, frames);
    return true;
}

int sound_system::channel_count() const { return static_cast<int>(impl_->channels.size()); }

bool sound_file_probe(const void* bytes, size_t size, sound_file_info& out) {
    if (!bytes || size == 0) return false;
    memory_file mem{static_cast<const unsigned char*>(bytes), static_cast<sf_count_t>(size)};
    SF_VIRTUAL_IO io{mem_length, mem_seek, mem_read, mem_write, mem_tell};
    SF_INFO info{};
    SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &mem);
    if (!f) return false;
    // The header was read on opening and info is a local copy, so the file can be closed before
    // the checks. No samples are decoded.
    sf_close(f);
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) return false;
    out = {info.frames, info.samplerate, info.channels};
    return true;
}

// Writes a 44-byte header and then the samples, byte by byte with the lowest first, so the result
// does not depend on the machine's byte order.
std::string sound_encode_wav(const int16_t* samples, size_t frames, int rate, int channels) {
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](uint32_t v) {
        for (int i = 0; i < 2; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    const size_t values = frames * static_cast<size_t>(channels);
    const uint32_t data = static_cast<uint32_t>(values * 2);
    out.reserve(44 + values * 2);
    out += "RIFF";
    // This size leaves out the first 8 bytes of the file, hence 44 - 8 = 36 plus the data. For 100
    // stereo frames the data is 400, this field 436 and the whole file 444 bytes.
    u32(36 + data);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<uint32_t>(channels));
    u32(static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint32_t>(channels * 2));
    u16(16);
    out += "data";
    u32(data);
    // The cast keeps the bit pattern of negative samples: -2 becomes 0xfffe and is stored as fe
    // ff.
    for (size_t i = 0; i < values; ++i) u16(static_cast<uint16_t>(samples[i]));
    return out;
}

std::optional<std::string> sound_encode_ogg(const int16_t* samples, size_t frames, int rate, int channels) {
    if (!samples || frames == 0 || rate <= 0 || channels < 1 || channels > 2) return std::nullopt;
    memory_out out;
    SF_VIRTUAL_IO io{out_length, out_seek, out_read, out_write, out_tell};
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &out);
    if (!f) return std::nullopt;
    double quality = 0.4;
    // Must come before the first frames are written, as the encoder is set up with it then.
    sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    sf_count_t written = sf_writef_short(f, samples, static_cast<sf_count_t>(frames));
    // Closing writes out the last pages, so the bytes are complete only after it, and the pages
    // can be renumbered only then.
    sf_close(f);
    // A partial write or bytes that do not divide into whole pages give nothing rather than a
    // damaged file.
    if (written != static_cast<sf_count_t>(frames) || !fix_ogg_serial(out.bytes)) return std::nullopt;
    return out.bytes;
}

}  // namespace platform
