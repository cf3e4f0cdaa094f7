/*
 * Reads uncompressed AVI files into an avi_movie and builds such files from raw frames and
 * samples. Parsing keeps the file's bytes inside the movie and records only formats and the
 * offsets of frames and sound chunks; avi_frame_rgba and avi_sound_samples convert from those
 * offsets on demand. The parser walks the chunk tree first and reads the index or movie data
 * afterwards, because checking a frame needs the format from the headers. The first problem ends
 * the parse with a text in `error`. The writer appends to one string, opening chunks with a zero
 * size that is patched when they close.
 */
#include "platform/avi.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/files.h"

namespace platform {

// A rate that is not positive gives 0 seconds, which avoids the division.
double avi_movie::video_seconds() const {
    double fps = frames_per_second();
    return fps > 0 ? double(frames.size()) / fps : 0.0;
}

// Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, rounded up to 3 words,
// so 12 bytes for 9 bytes of pixels.
size_t avi_movie::row_bytes() const { return ((size_t(width) * size_t(bits) + 31) / 32) * 4; }

namespace {

// Assembled byte by byte, so neither the alignment of `at` nor the machine's byte order matters.
// There is no bounds check: the caller must know that four bytes are there.
uint32_t avi_u32(const std::string& b, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t avi_u16(const std::string& b, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return uint16_t(p[0] | p[1] << 8);
}
// The array type accepts only literals of four characters plus the terminator; the terminator is
// not compared.
bool avi_is(const std::string& b, size_t at, const char (&id)[5]) { return std::memcmp(b.data() + at, id, 4) == 0; }

// For error texts: a byte outside printable ASCII is shown as '?', so a damaged id cannot garble
// the message.
std::string avi_fourcc_text(const std::string& b, size_t at) {
    std::string s;
    for (size_t i = 0; i < 4; ++i) {
        unsigned char c = static_cast<unsigned char>(b[at + i]);
        s += (c >= 32 && c < 127) ? char(c) : '?';
    }
    return "'" + s + "'";
}

// A chunk header at `at` inside [.., end): its data's place and size, checked
// against the end of the list that holds it.
struct avi_header {
    size_t data = 0;
    uint32_t size = 0;
    size_t next = 0;  // the next chunk, after the pad byte of an odd size
};

// Needs `at` <= `end`, since the subtraction is unsigned and would wrap otherwise. The walking
// loops keep this by calling only while their position is below the end.
std::optional<avi_header> avi_chunk_at(const std::string& b, size_t at, size_t end, std::string& error) {
    if (end - at < 8) {
        error = "a chunk header at byte " + std::to_string(at) + " runs past its list";
        return std::nullopt;
    }
    avi_header h;
    h.size = avi_u32(b, at + 4);
    h.data = at + 8;
    // Compared with the room left and not by adding to the position, so a size near 4 GB cannot
    // overflow the check.
    if (h.size > end - h.data) {
        error = "chunk " + avi_fourcc_text(b, at) + " at byte " + std::to_string(at) + " holds " +
                std::to_string(h.size) + " bytes, more than its list has left";
        return std::nullopt;
    }
    // Chunks start at even distances: data at 20 with size 5 ends at 25, and the next header is at
    // 26. The size itself does not count the pad byte.
    h.next = h.data + h.size + (h.size & 1);
    if (h.next > end) h.next = end;  // a missing last pad byte is harmless
    return h;
}

// Numbers of the streams in use, -1 until one is found. They count streams of other kinds too,
// because the ids of data chunks do.
struct avi_stream_ids {
    int video = -1, sound = -1;
};

struct avi_parser {
    avi_movie& m;
    std::string& error;
    // Refers to the movie's own `bytes`, so the movie must not be reset or given other bytes while
    // the parser runs.
    const std::string& b;
    avi_stream_ids ids;
    bool saw_main_header = false;
    uint32_t frame_time_us = 0;  // the main header's; stands in when the video stream gives no rate

    // Returns false so that a check can set the text and leave in one statement.
    bool fail(std::string text) {
        error = std::move(text);
        return false;
    }

    // Reads the 40-byte bitmap header and what may follow it, bit masks or a palette. The movie's
    // fields are filled as the checks pass, so a failure can leave them half set; avi_parse then
    // clears the movie.
    bool video_format(size_t at, uint32_t size) {
        if (size < 40) return fail("the video format holds " + std::to_string(size) + " bytes, fewer than 40");
        uint32_t header_size = avi_u32(b, at);
        int32_t width = int32_t(avi_u32(b, at + 4)), height = int32_t(avi_u32(b, at + 8));
        int bits = avi_u16(b, at + 14);
        uint32_t compression = avi_u32(b, at + 16);
        uint32_t colours = avi_u32(b, at + 32);
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return fail(std::to_string(bits) + "-bit video is not read");
        // 16-bit video may give its layout by three bit masks after the header.
        if (compression == 3 && bits == 16) {
            // `header_size` comes from the file, so it is bounded by `size` before the
            // subtraction, which would wrap for a larger one. Three masks take 12 bytes.
            if (header_size < 40 || header_size > size || size - header_size < 12)
                return fail("the video's bit masks run past its format");
            const uint32_t red = avi_u32(b, at + header_size), green = avi_u32(b, at + header_size + 4),
                           blue = avi_u32(b, at + header_size + 8);
            if (red == 0xF800 && green == 0x07E0 && blue == 0x001F)
                m.rgb565 = true;
            else if (!(red == 0x7C00 && green == 0x03E0 && blue == 0x001F))
                return fail("16-bit video with bit masks other than 5-6-5 or 5-5-5");
        } else if (compression != 0) {
            return fail("the video is compressed (" + avi_fourcc_text(b, at + 16) + ")");
        }
        // INT32_MIN is tested first because std::abs has no result for it.
        if (height == INT32_MIN || width < 1 || width > avi_max_side || std::abs(height) < 1 ||
            std::abs(height) > avi_max_side)
            return fail("a video of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
        // row_bytes() works from the movie's fields, so they must be set before the frame size is
        // checked below.
        m.width = width;
        m.height = std::abs(height);
        // A negative height marks rows stored from the top down; a positive one means the bottom
        // row comes first.
        m.top_down = height < 0;
        m.bits = bits;
        if (bits == 8) {
            // A count of 0 stands for the full palette of 8-bit video.
            if (colours == 0) colours = 256;
            if (colours > 256) return fail("a palette of " + std::to_string(colours) + " colours");
            // 256 colours need 1,024 bytes behind the header. Dividing the room by 4 avoids
            // multiplying a count taken from the file.
            if (header_size < 40 || header_size > size || (size - header_size) / 4 < colours)
                return fail("the palette runs past the video format");
            m.palette.resize(colours);
            // The fourth byte of an entry is not colour and is masked off, which leaves 0xRRGGBB.
            for (uint32_t i = 0; i < colours; ++i) m.palette[i] = avi_u32(b, at + header_size + 4 * i) & 0xFFFFFFu;
        }
        // A single frame can never be larger than the whole file.
        if (m.row_bytes() * size_t(m.height) > b.size())
            return fail("a " + std::to_string(m.width) + " x " + std::to_string(m.height) + " frame of " +
                        std::to_string(bits) + " bits needs more bytes than the file holds");
        return true;
    }

    // Accepts only PCM with one or two channels of 8 or 16 bits; avi_sound_samples relies on this
    // when it divides by the frame size.
    bool sound_format(size_t at, uint32_t size) {
        if (size < 16) return fail("the sound format holds " + std::to_string(size) + " bytes, fewer than 16");
        int tag = avi_u16(b, at), channels = avi_u16(b, at + 2), bits = avi_u16(b, at + 14);
        uint32_t rate = avi_u32(b, at + 4);
        if (tag != 1) return fail("the sound is compressed (format " + std::to_string(tag) + ")");
        if (channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate < 1 || rate > 192000)
            return fail("PCM sound of " + std::to_string(channels) + " channels, " + std::to_string(bits) +
                        " bits at " + std::to_string(rate) + " Hz is not read");
        m.channels = channels;
        m.sample_bits = bits;
        m.sample_rate = int(rate);
        return true;
    }

    bool stream_list(size_t at, size_t end) {
        // The number is taken before the kind is known, so a skipped stream still uses one up.
        // With a text stream first, the video is stream 1 and its frames are named "01db".
        const int number = m.stream_count++;
        if (m.stream_count > avi_max_streams) return fail("more than " + std::to_string(avi_max_streams) + " streams");
        bool video = false, sound = false;
        uint32_t rate = 0, scale = 0;
        bool header = false;
        for (size_t p = at; p < end;) {
            auto h = avi_chunk_at(b, p, end, error);
            if (!h) return false;
            if (avi_is(b, p, "strh")) {
                if (h->size < 48) return fail("a stream header of " + std::to_string(h->size) + " bytes");
                header = true;
                video = avi_is(b, h->data, "vids");
                sound = avi_is(b, h->data, "auds");
                // Rate divided by scale is the frame rate for video: 30000 over 1001 is about
                // 29.97 per second. The two are stored only for the video stream that is used.
                scale = avi_u32(b, h->data + 20);
                rate = avi_u32(b, h->data + 24);
            } else if (avi_is(b, p, "strf")) {
                if (!header) return fail("a stream format before its header");
                // The first video and the first sound stream win. Later ones are passed over, so
                // their formats may be ones this reader does not accept.
                if (video && ids.video < 0) {
                    if (!video_format(h->data, h->size)) return false;
                    ids.video = number;
                    m.has_video = true;
                    m.rate = rate;
                    m.scale = scale;
                } else if (sound && ids.sound < 0) {
                    if (!sound_format(h->data, h->size)) return false;
                    ids.sound = number;
                    m.has_sound = true;
                }
            } else if (avi_is(b, p, "indx")) {
                return fail("OpenDML indexes are not read");
            }
            p = h->next;
        }
        return true;
    }

    // Picks the frame count and frame time from the main header and hands each stream list on;
    // other chunks are skipped.
    bool header_list(size_t at, size_t end) {
        for (size_t p = at; p < end;) {
            auto h = avi_chunk_at(b, p, end, error);
            if (!h) return false;
            if (avi_is(b, p, "avih")) {
                if (h->size < 40) return fail("a main header of " + std::to_string(h->size) + " bytes");
                saw_main_header = true;
                m.header_frames = avi_u32(b, h->data + 16);
                frame_time_us = avi_u32(b, h->data);
            } else if (avi_is(b, p, "LIST") && h->size >= 4 && avi_is(b, h->data, "strl")) {
                // The first four bytes of a list's data are its type, so its chunks begin behind
                // them.
                if (!stream_list(h->data + 4, h->data + h->size)) return false;
            }
            p = h->next;
        }
        return true;
    }

    // Which of our streams a data chunk's id names: 0 video, 1 sound, -1 neither.
    int data_kind(size_t at) const {
        const char* id = b.data() + at;
        // The id must start with two decimal digits: "01wb" is sound of stream 1. A stream that
        // was not found is -1 and can never equal the number read here.
        if (id[0] < '0' || id[0] > '9' || id[1] < '0' || id[1] > '9') return -1;
        int stream = (id[0] - '0') * 10 + (id[1] - '0');
        if (stream == ids.video && id[2] == 'd' && (id[3] == 'b' || id[3] == 'c')) return 0;
        if (stream == ids.sound && id[2] == 'w' && id[3] == 'b') return 1;
        return -1;
    }

    // Records where a frame or sound chunk lies without copying it. Kind -1 is accepted and
    // ignored, so chunks of unused streams do not fail the file.
    bool take(int kind, size_t data, uint32_t size, size_t index) {
        if (kind == 0) {
            // A size of 0 is kept as a frame, so later frames keep their place in time;
            // avi_frame_rgba returns false for it. A non-empty frame must hold all its rows, as
            // that function reads them without a further check.
            if (size != 0 && size < m.row_bytes() * size_t(m.height))
                return fail("frame " + std::to_string(index) + " holds " + std::to_string(size) +
                            " bytes, fewer than a frame's " + std::to_string(m.row_bytes() * size_t(m.height)));
            m.frames.push_back({data, size});
        } else if (kind == 1) {
            m.sound_chunks.push_back({data, size});
        }
        return true;
    }

    // Collects the chunks in file order when there is no index to follow. Nested lists are
    // entered, and the depth limit keeps a crafted nesting from using up the stack.
    bool walk_movie(size_t at, size_t end, int depth) {
        if (depth > avi_max_list_depth)
            return fail("lists nested deeper than " + std::to_string(avi_max_list_depth) + " in the movie data");
        for (size_t p = at; p < end;) {
            auto h = avi_chunk_at(b, p, end, error);
            if (!h) return false;
            if (avi_is(b, p, "LIST")) {
                if (h->size < 4) return fail("a list of " + std::to_string(h->size) + " bytes");
                if (!walk_movie(h->data + 4, h->data + h->size, depth + 1)) return false;
            } else if (!take(data_kind(p), h->data, h->size, m.frames.size())) {
                return false;
            }
            p = h->next;
        }
        return true;
    }

    // The index: offsets count from the movie list's "movi" (most writers)
    // or from the file's start (some); the first entry tells which. Every
    // entry must name the chunk it points at.
    bool read_index(size_t at, uint32_t size, size_t movi, size_t movi_end) {
        if (size % 16) return fail("an index of " + std::to_string(size) + " bytes, not a multiple of 16");
        const size_t count = size / 16;
        size_t base = movi;
        for (size_t i = 0; i < count; ++i) {
            size_t e = at + 16 * i;
            if (i == 0) {
                // The movie list is tried first: an offset of 4 points right behind "movi". If the
                // chunk id found there is not the entry's, or the place is out of range, offsets
                // are taken from the file's start.
                uint32_t off = avi_u32(b, e + 8);
                size_t relative = movi + off;
                if (!(off <= movi_end - movi && movi_end - relative >= 8 && std::memcmp(b.data() + relative, b.data() + e, 4) == 0))
                    base = 0;
            }
            uint32_t off = avi_u32(b, e + 8), length = avi_u32(b, e + 12);
            // Both bases end in the same checks: the header must lie inside the movie list, id and
            // length must match, and the data must fit. The lower bound matters for base 0, where
            // an offset could point in front of the list.
            size_t p = base + off;
            if (p < movi || p > movi_end || movi_end - p < 8 ||
                std::memcmp(b.data() + p, b.data() + e, 4) != 0 || avi_u32(b, p + 4) != length ||
                length > movi_end - p - 8)
                return fail("index entry " + std::to_string(i) + " does not match the movie data");
            // An entry begins with the id of its chunk, so data_kind can read it from the index.
            // Adding 8 skips the chunk's header.
            if (!take(data_kind(e), p + 8, length, m.frames.size())) return false;
        }
        return true;
    }

    // The top-level loop reads the headers but only notes where the movie data and index are, so
    // their order in the file does not matter.
    bool parse() {
        if (b.size() < 12 || !avi_is(b, 0, "RIFF") || !avi_is(b, 8, "AVI "))
            return fail("not an AVI file");
        uint64_t riff_size = avi_u32(b, 4);
        if (riff_size < 4 || riff_size > b.size() - 8) return fail("the file is shorter than its RIFF header says");
        // The RIFF size leaves out its own 8-byte header. Bytes behind this end are tolerated
        // unless they begin an extended part, tested after the loop.
        const size_t end = size_t(8 + riff_size);
        size_t movi = 0, movi_end = 0, index_at = 0;
        uint32_t index_size = 0;
        bool has_movi = false, has_index = false;
        for (size_t p = 12; p < end;) {
            auto h = avi_chunk_at(b, p, end, error);
            if (!h) return false;
            if (avi_is(b, p, "LIST")) {
                if (h->size < 4) return fail("a list of " + std::to_string(h->size) + " bytes");
                if (avi_is(b, h->data, "hdrl")) {
                    if (!header_list(h->data + 4, h->data + h->size)) return false;
                } else if (avi_is(b, h->data, "movi") && !has_movi) {
                    has_movi = true;
                    // Points at the type "movi" and not behind it, because index offsets count
                    // from there; walk_movie is therefore started 4 bytes later.
                    movi = h->data;
                    movi_end = h->data + h->size;
                }
            } else if (avi_is(b, p, "idx1") && !has_index) {
                has_index = true;
                index_at = h->data;
                index_size = h->size;
            }
            p = h->next;
        }
        if (b.size() - end >= 12 && avi_is(b, end, "RIFF") && avi_is(b, end + 8, "AVIX"))
            return fail("OpenDML extended files are not read");
        if (!saw_main_header) return fail("no main header");
        if (!m.has_video && !m.has_sound) return fail("no video or sound stream");
        if (m.has_video && (m.rate == 0 || m.scale == 0) && frame_time_us) {
            // The frame time in microseconds becomes the scale: 40,000 gives 1,000,000 / 40,000 =
            // 25 frames per second.
            m.rate = 1000000;
            m.scale = frame_time_us;
        }
        if (m.has_video && (m.rate == 0 || m.scale == 0)) return fail("the video has no frame rate");
        if (!has_movi) return fail("no movie data");
        // An index that is present but empty is treated like none, and the movie data is walked.
        if (has_index && index_size > 0) return read_index(index_at, index_size, movi, movi_end);
        return walk_movie(movi + 4, movi_end, 0);
    }
};

}  // namespace

bool avi_parse(std::string bytes, avi_movie& out, std::string& error) {
    out = avi_movie{};
    // The bytes must be in place before the parser is made, as it refers to them there and the
    // recorded offsets count from their start.
    out.bytes = std::move(bytes);
    avi_parser parser{out, error, out.bytes, {}, false, 0};
    if (parser.parse()) return true;
    // Discards whatever a failed parse had filled in, the file's bytes included.
    out = avi_movie{};
    return false;
}

// If the file cannot be read, `out` keeps its earlier content; a failed parse empties it.
bool avi_read(std::string_view game_path, avi_movie& out, std::string& error) {
    read_error why = read_error::none;
    std::optional<std::string> bytes = read_whole_file(game_path, avi_max_file_bytes, &why);
    if (!bytes) {
        error = read_error_text(why, avi_max_file_bytes);
        return false;
    }
    return avi_parse(std::move(*bytes), out, error);
}

// Converts one frame to RGBA with the top row first and full opacity. False, with `out` untouched,
// for a movie without video, an index past the end or an empty frame.
bool avi_frame_rgba(const avi_movie& movie, size_t index, std::vector<uint8_t>& out) {
    if (!movie.has_video || index >= movie.frames.size() || movie.frames[index].size == 0) return false;
    const size_t w = size_t(movie.width), h = size_t(movie.height), stride = movie.row_bytes();
    const auto* src = reinterpret_cast<const unsigned char*>(movie.bytes.data() + movie.frames[index].offset);
    out.resize(w * h * 4);
    for (size_t y = 0; y < h; ++y) {
        // With 240 rows stored bottom up, output row 0 comes from stored row 239.
        const unsigned char* row = src + (movie.top_down ? y : h - 1 - y) * stride;
        uint8_t* dst = out.data() + y * w * 4;
        for (size_t x = 0; x < w; ++x, dst += 4) {
            uint32_t rgb;
            if (movie.bits == 8) {
                size_t i = row[x];
                // A pixel may name a colour beyond a short palette; it becomes black.
                rgb = i < movie.palette.size() ? movie.palette[i] : 0;
            } else if (movie.bits == 16) {
                // Each field widened by repeating its top bits, so that
                // white stays white and narrowing gives the field back.
                const uint32_t v = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
                const uint32_t r = movie.rgb565 ? v >> 11 : (v >> 10) & 31, b5 = v & 31;
                // The 5-bit green is first widened to 6 bits so that one formula serves both
                // layouts: 16 (binary 10000) becomes 33 (100001).
                const uint32_t g = movie.rgb565 ? (v >> 5) & 63 : ((v >> 5) & 31) << 1 | ((v >> 9) & 1);
                // A full 5-bit field gives 31 << 3 | 31 >> 2 = 248 | 7 = 255, and 0 stays 0.
                rgb = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b5 << 3 | b5 >> 2);
            } else {
                // Stored as blue, green, red; the fourth byte of 32-bit pixels is ignored.
                const unsigned char* px = row + x * size_t(movie.bits / 8);
                rgb = uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
            }
            dst[0] = uint8_t(rgb >> 16);
            dst[1] = uint8_t(rgb >> 8);
            dst[2] = uint8_t(rgb);
            dst[3] = 255;
        }
    }
    return true;
}

// Joins the sound chunks into 16-bit samples, channels interleaved as stored; empty for a movie
// without sound.
std::vector<int16_t> avi_sound_samples(const avi_movie& movie) {
    std::vector<int16_t> out;
    if (!movie.has_sound) return out;
    const size_t bytes_per_sample = size_t(movie.sample_bits / 8);
    const size_t frame = bytes_per_sample * size_t(movie.channels);
    size_t total = 0;
    // An incomplete frame at a chunk's end is dropped, or the channels would swap from there on.
    // With 16-bit stereo a frame is 4 bytes, so a chunk of 10 bytes gives 2 frames, 4 samples.
    for (const avi_chunk& c : movie.sound_chunks) total += c.size / frame * frame / bytes_per_sample;
    out.reserve(total);
    for (const avi_chunk& c : movie.sound_chunks) {
        const auto* p = reinterpret_cast<const unsigned char*>(movie.bytes.data() + c.offset);
        const size_t n = c.size / frame * frame / bytes_per_sample;
        // 8-bit sound is unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512; 16-bit samples are signed, low byte first.
        for (size_t i = 0; i < n; ++i)
            out.push_back(bytes_per_sample == 1 ? int16_t((int(p[i]) - 128) * 256)
                                                : int16_t(uint16_t(p[2 * i] | p[2 * i + 1] << 8)));
    }
    return out;
}

double avi_sound_seconds(const avi_movie& movie) {
    if (!movie.has_sound || movie.sample_rate <= 0) return 0.0;
    size_t frame = size_t(movie.sample_bits / 8) * size_t(movie.channels), frames = 0;
    // Rounded down chunk by chunk, as in avi_sound_samples, so the length matches the samples
    // delivered.
    for (const avi_chunk& c : movie.sound_chunks) frames += c.size / frame;
    return double(frames) / double(movie.sample_rate);
}

// ---- writing ----

namespace {

void avi_put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
void avi_put16(std::string& s, uint16_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
}
void avi_set32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// Opens a chunk or list; the size is filled by avi_close.
size_t avi_open(std::string& s, const char* id, const char* list_type = nullptr) {
    // The start of the chunk is what avi_close needs to find the size field.
    size_t at = s.size();
    s.append(id, 4);
    avi_put32(s, 0);
    if (list_type) s.append(list_type, 4);
    return at;
}
// The size runs to the current end of the string, so inner chunks must be closed before the list
// around them. The pad byte is added after the size is taken: it is missing from this chunk's size
// but counts in the parent's.
void avi_close(std::string& s, size_t at) {
    avi_set32(s, at + 4, uint32_t(s.size() - at - 8));
    if (s.size() & 1) s += '\0';
}

// The reverse of avi_frame_rgba. `rgba` must hold width x height x 4 bytes, top row first; the
// zero fill supplies the padding at the end of each row.
std::string avi_frame_bytes(const avi_writer_input& in, const std::vector<uint8_t>& rgba) {
    const size_t w = size_t(in.width), h = size_t(in.height);
    const size_t stride = ((w * size_t(in.bits) + 31) / 32) * 4;
    std::string out(stride * h, '\0');
    for (size_t y = 0; y < h; ++y) {
        size_t row = (in.top_down ? y : h - 1 - y) * stride;
        for (size_t x = 0; x < w; ++x) {
            const uint8_t* px = rgba.data() + (y * w + x) * 4;
            if (in.bits == 8) {
                uint32_t c = uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
                // Only an exact match finds its palette entry; another colour is written as index
                // 0.
                auto it = std::find(in.palette.begin(), in.palette.end(), c);
                out[row + x] = char(it == in.palette.end() ? 0 : it - in.palette.begin());
            } else if (in.bits == 16) {
                // Drops the low bits to fit 5-6-5. Since the reader repeats the top bits, these
                // fields survive a round trip.
                const uint32_t v = uint32_t(px[0] >> 3) << 11 | uint32_t(px[1] >> 2) << 5 | uint32_t(px[2] >> 3);
                out[row + 2 * x] = char(v & 0xFF);
                out[row + 2 * x + 1] = char(v >> 8);
            } else {
                size_t at = row + x * size_t(in.bits / 8);
                out[at] = char(px[2]);
                out[at + 1] = char(px[1]);
                out[at + 2] = char(px[0]);
                if (in.bits == 32) out[at + 3] = char(0xFF);
            }
        }
    }
    return out;
}

}  // namespace

// Video is written when both sides are positive, sound when there are samples, channels and a
// rate; either may be absent.
std::string avi_write(const avi_writer_input& in) {
    const bool video = in.width > 0 && in.height > 0;
    const bool sound = !in.sound.empty() && in.channels > 0 && in.sample_rate > 0;
    const uint32_t frame_count = video ? uint32_t(in.frames_rgba.size()) : 0;
    const uint32_t stride = video ? uint32_t(((size_t(in.width) * size_t(in.bits) + 31) / 32) * 4) : 0;
    std::string s;
    size_t riff = avi_open(s, "RIFF", "AVI ");

    size_t hdrl = avi_open(s, "LIST", "hdrl");
    size_t avih = avi_open(s, "avih");
    // Microseconds per frame: 25 over 1 gives 40,000. The product is formed in 64 bits because a
    // scale above 4,294 would overflow 32.
    avi_put32(s, in.rate ? uint32_t(uint64_t(1000000) * in.scale / in.rate) : 0);  // frame time
    avi_put32(s, 0);
    avi_put32(s, 0);
    avi_put32(s, in.index ? 0x10u : 0u);  // has an index
    avi_put32(s, frame_count);
    avi_put32(s, 0);
    avi_put32(s, uint32_t(video) + uint32_t(sound));
    avi_put32(s, stride * uint32_t(in.height));
    avi_put32(s, uint32_t(in.width));
    avi_put32(s, uint32_t(in.height));
    for (int i = 0; i < 4; ++i) avi_put32(s, 0);
    avi_close(s, avih);
    auto stream_header = [&](const char* type, uint32_t scale, uint32_t rate, uint32_t length, uint32_t sample) {
        size_t strh = avi_open(s, "strh");
        s.append(type, 4);
        avi_put32(s, 0);  // handler
        avi_put32(s, 0);  // flags
        avi_put32(s, 0);  // priority, language
        avi_put32(s, 0);  // initial frames
        avi_put32(s, scale);
        avi_put32(s, rate);
        avi_put32(s, 0);  // start
        avi_put32(s, length);
        avi_put32(s, 0);  // buffer size
        avi_put32(s, 0xFFFFFFFFu);  // quality
        avi_put32(s, sample);
        avi_put32(s, 0);  // frame rectangle
        avi_put32(s, 0);
        avi_close(s, strh);
    };
    if (video) {
        size_t strl = avi_open(s, "LIST", "strl");
        stream_header("vids", in.scale, in.rate, frame_count, 0);
        size_t strf = avi_open(s, "strf");
        avi_put32(s, 40);
        avi_put32(s, uint32_t(in.width));
        // The sign carries the row order that avi_frame_bytes uses for the same flag.
        avi_put32(s, uint32_t(in.top_down ? -in.height : in.height));
        avi_put16(s, 1);
        avi_put16(s, uint16_t(in.bits));
        avi_put32(s, in.bits == 16 ? 3u : 0u);  // uncompressed; 16 bits with their masks
        avi_put32(s, stride * uint32_t(in.height));
        avi_put32(s, 0);
        avi_put32(s, 0);
        avi_put32(s, in.bits == 8 ? uint32_t(in.palette.size()) : 0);
        avi_put32(s, 0);
        if (in.bits == 8)
            for (uint32_t c : in.palette) avi_put32(s, c & 0xFFFFFFu);
        if (in.bits == 16)
            for (uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) avi_put32(s, mask);
        avi_close(s, strf);
        avi_close(s, strl);
    }
    if (sound) {
        // Samples are written as 16 bits, so a stereo block is 4 bytes. With the block as scale
        // and bytes per second as rate, their quotient is the sample rate.
        const uint32_t block = uint32_t(2 * in.channels);
        size_t strl = avi_open(s, "LIST", "strl");
        stream_header("auds", block, uint32_t(in.sample_rate) * block, uint32_t(in.sound.size() / size_t(in.channels)),
                      block);
        size_t strf = avi_open(s, "strf");
        avi_put16(s, 1);
        avi_put16(s, uint16_t(in.channels));
        avi_put32(s, uint32_t(in.sample_rate));
        avi_put32(s, uint32_t(in.sample_rate) * block);
        avi_put16(s, uint16_t(block));
        avi_put16(s, 16);
        avi_close(s, strf);
        avi_close(s, strl);
    }
    avi_close(s, hdrl);

    struct entry {
        char id[4];
        uint32_t offset, size;
    };
    std::vector<entry> entries;
    size_t movi = avi_open(s, "LIST", "movi");
    // Index offsets count from the type "movi", which puts the first chunk at 4, the base
    // read_index tries first.
    const size_t movi_fourcc = movi + 8;
    const char* video_id = "00db";
    // Numbers follow the order of the stream lists above: sound is stream 1 behind video and
    // stream 0 alone.
    const char* sound_id = video ? "01wb" : "00wb";
    auto chunk = [&](const char* id, const std::string& bytes) {
        entry e{};
        std::memcpy(e.id, id, 4);
        // Taken before the chunk is opened, so the offset points at its id; the size leaves out
        // header and pad byte, as read_index expects.
        e.offset = uint32_t(s.size() - movi_fourcc);
        e.size = uint32_t(bytes.size());
        entries.push_back(e);
        size_t at = avi_open(s, id);
        s += bytes;
        avi_close(s, at);
    };
    // Sound is spread over the frames (all of it in one chunk without video),
    // so a player reading in order has both streams together.
    const size_t sound_frames = sound ? in.sound.size() / size_t(in.channels) : 0;
    // Without frames there is still one part, so that the sound gets written.
    const size_t parts = video && frame_count ? frame_count : 1;
    size_t sound_done = 0;
    for (size_t i = 0; i < parts; ++i) {
        if (sound) {
            // Computed from the total each time, so rounding loses nothing: 100 sample frames over
            // 3 parts end at 33, 66 and 100.
            size_t upto = sound_frames * (i + 1) / parts;
            std::string bytes;
            for (size_t k = sound_done * size_t(in.channels); k < upto * size_t(in.channels); ++k)
                avi_put16(bytes, uint16_t(in.sound[k]));
            sound_done = upto;
            chunk(sound_id, bytes);
        }
        if (video && i < frame_count) chunk(video_id, avi_frame_bytes(in, in.frames_rgba[i]));
    }
    avi_close(s, movi);
    if (in.index) {
        size_t idx = avi_open(s, "idx1");
        for (const entry& e : entries) {
            s.append(e.id, 4);
            avi_put32(s, 0x10);  // key frame
            avi_put32(s, e.offset);
            avi_put32(s, e.size);
        }
        avi_close(s, idx);
    }
    // Closed last, so that the RIFF size covers the headers, the movie data and the index.
    avi_close(s, riff);
    return s;
}

}  // namespace platform
