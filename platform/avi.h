#pragma once
// Movies in RIFF AVI files: the logo and cutscene movies, and later the
// animated textures of the effects. Only what the game's own files use is
// read: uncompressed video of 8 (with a palette), 16 (5-5-5, or 5-6-5 given by
// its bit masks), 24 or 32 bits a pixel, rows bottom-up or top-down and padded
// to 4 bytes, and PCM sound of 8 or 16 bits
// in one or two channels. Frames are found through the `idx1` index, or by
// walking the `movi` list when there is none. Anything else (compressed video
// or sound, OpenDML's extended files, a damaged file) is refused with a text
// that names the reason; every size in the file is checked against the bytes
// present before anything is sized from it.
//
// The writer makes the same kind of file, for the data builder, tests and
// fuzz seeds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr uint64_t avi_max_file_bytes = uint64_t(512) << 20;
inline constexpr int avi_max_side = 8192;       // pixels, either way
inline constexpr int avi_max_streams = 16;
inline constexpr int avi_max_list_depth = 4;    // LIST inside LIST inside the movie data

// Where a chunk's data lies in the file's bytes.
struct avi_chunk {
    size_t offset = 0;
    uint32_t size = 0;
};

struct avi_movie {
    std::string bytes;  // the whole file; the chunks point into it

    int stream_count = 0;
    uint32_t header_frames = 0;  // the main header's frame count (frames.size() is what is there)

    // The first video stream.
    bool has_video = false;
    int width = 0, height = 0, bits = 0;
    bool top_down = false;
    bool rgb565 = false;            // 16-bit video: 5-6-5 (else 5-5-5)
    uint32_t rate = 0, scale = 1;  // frames per second = rate / scale
    std::vector<uint32_t> palette;  // 0x00RRGGBB, 8-bit video only
    std::vector<avi_chunk> frames;  // a chunk of size 0 is a dropped frame: the previous one stays

    // The first sound stream.
    bool has_sound = false;
    int channels = 0, sample_rate = 0, sample_bits = 0;
    std::vector<avi_chunk> sound_chunks;

    double frames_per_second() const { return scale ? double(rate) / double(scale) : 0.0; }
    double video_seconds() const;
    size_t row_bytes() const;  // one stored row, padded to 4 bytes
};

// Reads a movie from its bytes (kept in `out`); false with the reason in `error`.
bool avi_parse(std::string bytes, avi_movie& out, std::string& error);
// Reads a movie file (a game path) of at most avi_max_file_bytes.
bool avi_read(std::string_view game_path, avi_movie& out, std::string& error);

// Frame `index` as top-down RGBA rows, 4 bytes a pixel, alpha 255. A dropped
// frame leaves `out` as it is and gives false, as does an index past the end.
bool avi_frame_rgba(const avi_movie& movie, size_t index, std::vector<uint8_t>& out);

// The sound stream as 16-bit samples (interleaved when two channels).
std::vector<int16_t> avi_sound_samples(const avi_movie& movie);
double avi_sound_seconds(const avi_movie& movie);

// ---- writing ----

struct avi_writer_input {
    int width = 0, height = 0;
    int bits = 24;          // 8, 16 (5-6-5, with its bit masks), 24 or 32
    bool top_down = false;  // rows stored top row first (height written negative)
    uint32_t rate = 25, scale = 1;
    std::vector<std::vector<uint8_t>> frames_rgba;  // top-down RGBA, width x height each
    std::vector<uint32_t> palette;                   // 8-bit: 0x00RRGGBB; a pixel takes the index of its colour (0 when absent)
    std::vector<int16_t> sound;                      // interleaved 16-bit samples; none: no sound stream
    int channels = 0, sample_rate = 0;
    bool index = true;  // write the idx1 index
};
// The file's bytes. A sound-only file has no frames and width 0.
std::string avi_write(const avi_writer_input& in);

}  // namespace platform
