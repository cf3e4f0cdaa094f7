// The AVI reader over files of our own writer, each case a small movie whose
// pixels say where they came from, and damaged variants of them.
#include "platform/avi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::avi_movie;
using platform::avi_writer_input;

// A frame whose pixel (x, y) is (x * 40 + n, y * 50, 200 - n): every
// position and frame gives its own colour.
std::vector<uint8_t> avi_test_frame(int w, int h, int n) {
    // Rows run from the top with no padding, four bytes a pixel. This is also the layout
    // avi_frame_rgba returns, so the tests can compare whole buffers.
    std::vector<uint8_t> rgba(size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = rgba.data() + (y * w + x) * 4;
            // Stays distinct across a row only while the sum fits a byte: x = 6 gives 240, but x =
            // 7 gives 280, which wraps to 24. The tests keep widths to 5 or less.
            p[0] = uint8_t(x * 40 + n);
            p[1] = uint8_t(y * 50);
            p[2] = uint8_t(200 - n);
            p[3] = 255;
        }
    return rgba;
}

// Builds the writer's input with frames numbered from 0. At 8 bits it also needs a palette holding
// every colour used, or the frames could not come back exactly.
avi_writer_input avi_test_input(int w, int h, int bits, bool top_down, int frames) {
    avi_writer_input in;
    in.width = w;
    in.height = h;
    in.bits = bits;
    in.top_down = top_down;
    in.rate = 10;
    for (int n = 0; n < frames; ++n) in.frames_rgba.push_back(avi_test_frame(w, h, n));
    if (bits == 8)
        for (int n = 0; n < frames; ++n)
            for (size_t i = 0; i < in.frames_rgba[size_t(n)].size(); i += 4) {
                const uint8_t* p = &in.frames_rgba[size_t(n)][i];
                // Packs the colour as red, green, blue from bit 16 down, without alpha: pixel (1,
                // 0) of frame 0 is (40, 0, 200), so 0x2800C8.
                uint32_t c = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                // Each colour goes in once, across all frames, to stay within the 256 that an
                // 8-bit index can reach. Three frames of 5 by 3 need 45, as the blue value differs
                // from frame to frame.
                if (std::find(in.palette.begin(), in.palette.end(), c) == in.palette.end()) in.palette.push_back(c);
            }
    return in;
}

// Plain text search, not a walk through the chunks, so it returns the first match at or after
// `from`. The result is the offset of the id itself: the chunk's size is at +4 and its data at +8.
// A missing id fails the test but does not stop it.
size_t avi_find(const std::string& bytes, const char* id, size_t from = 0) {
    size_t at = bytes.find(std::string(id, 4), from);
    EXPECT_NE(at, std::string::npos) << id;
    return at;
}

// Overwrites four bytes in place, lowest byte first as RIFF stores numbers: 0x7FFFFFF0 becomes F0
// FF FF 7F. The string's length stays the same, so the four bytes must already exist.
void avi_put32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(v >> (8 * i));
}

TEST(AviReader, FramesOfEveryLayoutComeBackAsWritten) {
    struct layout {
        int w, h, bits;
        bool top_down, index;
    };
    // Width 3 at 24 bits pads each row from 9 to 12 bytes; 5 at 8 bits from 5 to 8.
    const layout cases[] = {
        {4, 3, 24, false, true}, {3, 2, 24, true, true}, {4, 3, 32, false, true},
        {5, 2, 8, false, true},  {3, 3, 24, false, false}, {5, 3, 8, true, false},
    };
    for (const layout& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.bits << " bits top_down " << c.top_down
                                        << " index " << c.index);
        avi_writer_input in = avi_test_input(c.w, c.h, c.bits, c.top_down, 3);
        // Without an index the frames have to be found from the chunks in the movie data.
        in.index = c.index;
        avi_movie movie;
        std::string error;
        ASSERT_TRUE(platform::avi_parse(platform::avi_write(in), movie, error)) << error;
        EXPECT_TRUE(movie.has_video);
        EXPECT_FALSE(movie.has_sound);
        EXPECT_EQ(movie.width, c.w);
        EXPECT_EQ(movie.height, c.h);
        EXPECT_DOUBLE_EQ(movie.frames_per_second(), 10.0);
        ASSERT_EQ(movie.frames.size(), 3u);
        std::vector<uint8_t> rgba;
        for (size_t n = 0; n < 3; ++n) {
            ASSERT_TRUE(platform::avi_frame_rgba(movie, n, rgba));
            // The compare includes alpha, so the reader must supply 255 for layouts that store
            // none.
            EXPECT_EQ(rgba, in.frames_rgba[n]) << "frame " << n;
        }
        // Frames count from 0, so 3 is one past the end and is refused.
        EXPECT_FALSE(platform::avi_frame_rgba(movie, 3, rgba));
    }
}

// 16-bit frames: 5-6-5 as the writer makes them, and 5-5-5 (no masks), each
// field widened by repeating its top bits, so that white stays white.
TEST(AviReader, SixteenBitFramesWidenEachField) {
    avi_writer_input in = avi_test_input(3, 2, 16, false, 1);
    in.frames_rgba[0][0] = in.frames_rgba[0][1] = in.frames_rgba[0][2] = 255;  // pixel (0, 0) white
    const std::string bytes = platform::avi_write(in);
    avi_movie movie;
    std::string error;
    ASSERT_TRUE(platform::avi_parse(bytes, movie, error)) << error;
    EXPECT_TRUE(movie.rgb565);
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(platform::avi_frame_rgba(movie, 0, rgba));
    // Computes what a channel becomes after being cut to `bits` and widened again. At 5 bits, 200
    // gives top = 25, then 25 << 3 = 200 with 25 >> 2 = 6 filled in below, so 206; 255 gives 248 |
    // 7 = 255.
    const auto widen = [](uint8_t v, int bits) {
        const int top = v >> (8 - bits);
        return uint8_t(top << (8 - bits) | top >> (2 * bits - 8));
    };
    for (size_t i = 0; i < rgba.size(); i += 4) {
        EXPECT_EQ(rgba[i], widen(in.frames_rgba[0][i], 5)) << i;
        EXPECT_EQ(rgba[i + 1], widen(in.frames_rgba[0][i + 1], 6)) << i;
        EXPECT_EQ(rgba[i + 2], widen(in.frames_rgba[0][i + 2], 5)) << i;
        EXPECT_EQ(rgba[i + 3], 255);
    }
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 255);
    // The same file marked uncompressed reads as 5-5-5: 0xFFFF is still white,
    // and the bottom-left pixel's stored 0x7C1F is magenta.
    std::string plain = bytes;
    const size_t strf = avi_find(plain, "strf");
    // The format header starts 8 bytes after the id, and its compression field is 16 bytes in; 0
    // means uncompressed, so the masks no longer apply.
    avi_put32(plain, strf + 8 + 16, 0);
    const size_t frame = avi_find(plain, "00db") + 8;
    // Rows are stored bottom up here, so the first pixel in the chunk is the bottom-left one. The
    // low byte comes first.
    plain[frame] = char(0x1F), plain[frame + 1] = char(0x7C);
    ASSERT_TRUE(platform::avi_parse(plain, movie, error)) << error;
    EXPECT_FALSE(movie.rgb565);
    ASSERT_TRUE(platform::avi_frame_rgba(movie, 0, rgba));
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 255);
    EXPECT_EQ(rgba[2], 255);
    // The output has the top row first, so the second row of this picture, 3 pixels wide, starts
    // at byte 12.
    const size_t bottom_left = 3 * 4;
    EXPECT_EQ(rgba[bottom_left], 255);
    EXPECT_EQ(rgba[bottom_left + 1], 0);
    EXPECT_EQ(rgba[bottom_left + 2], 255);
}

TEST(AviReader, SoundOnlyAndSoundWithVideo) {
    avi_writer_input sound_only;
    sound_only.sound = {0, 1000, -1000, 32767, -32768, 5};
    sound_only.channels = 2;
    sound_only.sample_rate = 8000;
    avi_movie movie;
    std::string error;
    ASSERT_TRUE(platform::avi_parse(platform::avi_write(sound_only), movie, error)) << error;
    EXPECT_FALSE(movie.has_video);
    EXPECT_TRUE(movie.has_sound);
    EXPECT_EQ(movie.channels, 2);
    EXPECT_EQ(movie.sample_rate, 8000);
    EXPECT_EQ(platform::avi_sound_samples(movie), sound_only.sound);
    // Six values over two channels make three sample moments, hence 3 / 8000 and not 6 / 8000.
    EXPECT_DOUBLE_EQ(platform::avi_sound_seconds(movie), 3.0 / 8000);

    avi_writer_input both = avi_test_input(2, 2, 24, false, 4);
    // The values rise steadily to 2793, so a piece lost, repeated or joined in the wrong order
    // would show.
    for (int i = 0; i < 400; ++i) both.sound.push_back(int16_t(i * 7));
    both.channels = 1;
    both.sample_rate = 4000;
    ASSERT_TRUE(platform::avi_parse(platform::avi_write(both), movie, error)) << error;
    EXPECT_EQ(movie.frames.size(), 4u);
    EXPECT_EQ(platform::avi_sound_samples(movie), both.sound);  // spread over the frames, joined again
}

TEST(AviReader, ZeroFramesIsAVideoWithNothingToShow) {
    avi_movie movie;
    std::string error;
    ASSERT_TRUE(platform::avi_parse(platform::avi_write(avi_test_input(4, 4, 24, false, 0)), movie, error)) << error;
    // The sound-only file has no frames either, so has_video cannot be taken from the frame count.
    EXPECT_TRUE(movie.has_video);
    EXPECT_TRUE(movie.frames.empty());
    std::vector<uint8_t> rgba;
    EXPECT_FALSE(platform::avi_frame_rgba(movie, 0, rgba));
}

TEST(AviReader, DroppedFrameKeepsThePictureBefore) {
    avi_writer_input in = avi_test_input(2, 2, 24, false, 2);
    // An index would still list the old size of the frame that is cut below.
    in.index = false;
    const std::string bytes = platform::avi_write(in);
    // The second frame becomes an empty chunk; the sizes around it follow.
    const size_t second = avi_find(bytes, "00db", avi_find(bytes, "00db") + 4);
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + second + 4, 4);
    // Keeps the chunk's 8-byte head and removes its data: two rows of 6 bytes, each padded to 8,
    // so 16 bytes.
    std::string cut = bytes.substr(0, second + 8) + bytes.substr(second + 8 + size);
    avi_put32(cut, second + 4, 0);
    avi_put32(cut, 4, uint32_t(cut.size() - 8));
    // The list type "movi" sits 8 bytes after the start of its LIST chunk, so this steps back to
    // the chunk and its size is at +4.
    const size_t movi = avi_find(cut, "movi") - 8;
    uint32_t movi_size = 0;
    std::memcpy(&movi_size, cut.data() + movi + 4, 4);
    avi_put32(cut, movi + 4, movi_size - size);

    avi_movie movie;
    std::string error;
    ASSERT_TRUE(platform::avi_parse(cut, movie, error)) << error;
    ASSERT_EQ(movie.frames.size(), 2u);
    EXPECT_EQ(movie.frames[1].size, 0u);
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(platform::avi_frame_rgba(movie, 0, rgba));
    const std::vector<uint8_t> first = rgba;
    // False together with an untouched buffer is how a dropped frame keeps the old picture, so the
    // caller must pass the same buffer from frame to frame.
    EXPECT_FALSE(platform::avi_frame_rgba(movie, 1, rgba));
    EXPECT_EQ(rgba, first);
}

// Damaged and unsupported files: each refused with a reason that names it.
TEST(AviReader, RefusesDamagedAndUnsupportedFiles) {
    // Each frame takes 36 bytes: three rows of 12, with no padding needed.
    const std::string good = platform::avi_write(avi_test_input(4, 3, 24, false, 2));
    // Cases that resize or insert chunks start from this file, so that no index contradicts the
    // edit.
    avi_writer_input no_index_input = avi_test_input(4, 3, 24, false, 2);
    no_index_input.index = false;
    const std::string no_index = platform::avi_write(no_index_input);
    struct damage {
        const char* name;
        std::string bytes;
        const char* reason;  // a piece of the error text
    };
    std::vector<damage> cases;
    cases.push_back({"empty", "", "not an AVI"});
    cases.push_back({"wave file", "RIFF\x04\0\0\0WAVE", "not an AVI"});
    {
        std::string b = good;
        // The right value is the file size less 8, as the RIFF id and the size field do not count
        // themselves.
        avi_put32(b, 4, uint32_t(b.size()));  // the RIFF size runs past the end
        cases.push_back({"riff past end", b, "shorter than its RIFF"});
    }
    cases.push_back({"cut short", good.substr(0, good.size() - 20), "shorter than its RIFF"});
    {
        std::string b = good;
        size_t strf = avi_find(b, "strf");
        // Ten thousand million pixels, a product that does not fit in 32 bits.
        avi_put32(b, strf + 8 + 4, 100000);  // width
        avi_put32(b, strf + 8 + 8, 100000);  // height
        cases.push_back({"absurd dimensions", b, "pixels"});
    }
    {
        std::string b = good;
        size_t strf = avi_find(b, "strf");
        // At 24 bits one such frame would need 48,000,000 bytes.
        avi_put32(b, strf + 8 + 4, 4000);
        avi_put32(b, strf + 8 + 8, 4000);  // within the limits, but far larger than the file
        cases.push_back({"frame larger than file", b, "more bytes than the file holds"});
    }
    {
        std::string b = good;
        size_t strf = avi_find(b, "strf");
        std::memcpy(&b[strf + 8 + 16], "MJPG", 4);
        cases.push_back({"compressed", b, "compressed"});
    }
    {
        std::string b = good;
        size_t strf = avi_find(b, "strf");
        // The bit count is a two-byte field at 14. Writing its low byte is enough, as the high
        // byte of 24 is already 0.
        b[strf + 8 + 14] = 12;
        cases.push_back({"12-bit video", b, "12-bit"});
    }
    {
        std::string b = platform::avi_write(avi_test_input(4, 3, 16, false, 2));
        size_t strf = avi_find(b, "strf");
        // The three masks follow the 40-byte header, red first. Five bits of red would be 0xF800.
        avi_put32(b, strf + 8 + 40, 0xF000);  // a red mask of four bits
        cases.push_back({"16-bit masks", b, "bit masks"});
        // 44 bytes leave room for the header and the red mask only. The bad red mask is still in
        // `b`, so the length has to be checked before the mask values for this reason to come out.
        avi_put32(b, strf + 4, 44);  // the masks cut off after the first
        cases.push_back({"16-bit masks cut", b, "run past"});
    }
    {
        std::string b = no_index;
        size_t chunk = avi_find(b, "00db");
        avi_put32(b, chunk + 4, 0x7FFFFFF0);
        cases.push_back({"chunk past its list", b, "more than its list has left"});
    }
    {
        std::string b = no_index;
        size_t chunk = avi_find(b, "00db");
        avi_put32(b, chunk + 4, 8);  // a frame of 8 bytes, where 36 are needed; the rest reads as chunks
        cases.push_back({"short frame", b, "frame 0 holds 8 bytes"});
    }
    {
        std::string b = good;
        size_t idx = avi_find(b, "idx1");
        // Past the 8-byte chunk head and the first 16-byte entry, then 8 into the second, where
        // its offset is kept. Entries count from 0, so the error names entry 1.
        avi_put32(b, idx + 8 + 16 + 8, 3);  // the second entry points into nowhere
        cases.push_back({"bad index entry", b, "index entry 1"});
    }
    {
        std::string b = good;
        size_t idx = avi_find(b, "idx1");
        avi_put32(b, idx + 4, 31);  // two entries, less one byte: the pad byte ends the file as before
        cases.push_back({"index size", b, "not a multiple of 16"});
    }
    {
        std::string b = good;
        // The length is given because the zero bytes would otherwise end the literal early. The
        // first RIFF size stays as it was, so this is a second RIFF after a complete first one.
        b += std::string("RIFF\x04\0\0\0AVIX", 12);
        cases.push_back({"opendml", b, "OpenDML"});
    }
    {
        // Five lists inside each other within the movie data.
        std::string lists;
        std::string inner;
        // Builds from the inside out, each pass wrapping the result so far in a 12-byte list head.
        // The size counts the type and the contents: 4, then 16, 28 and so on to 64, for 72 bytes
        // in all.
        for (int depth = 0; depth < 6; ++depth) {
            std::string wrapped = "LIST";
            wrapped.append(4, '\0');
            wrapped += "rec ";
            wrapped += inner;
            avi_put32(wrapped, 4, uint32_t(inner.size() + 4));
            inner = wrapped;
        }
        std::string b = no_index;
        size_t movi = avi_find(b, "movi") - 8;
        // Twelve bytes past the LIST id is just behind the "movi" type, ahead of the first frame.
        b.insert(movi + 12, inner);
        uint32_t size = 0;
        std::memcpy(&size, b.data() + movi + 4, 4);
        // The movie list and the RIFF both grow by the inserted bytes; with either size left
        // stale, the file would be damaged in a second way and the depth might not be what is
        // reported.
        avi_put32(b, movi + 4, size + uint32_t(inner.size()));
        avi_put32(b, 4, uint32_t(b.size() - 8));
        cases.push_back({"nested too deep", b, "nested deeper"});
    }
    for (const damage& c : cases) {
        SCOPED_TRACE(c.name);
        avi_movie movie;
        std::string error;
        EXPECT_FALSE(platform::avi_parse(c.bytes, movie, error));
        // Matching the reason shows that the intended check refused the file, not some other one
        // that the damage also tripped.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A refused file must leave no frames behind in the movie.
        EXPECT_TRUE(movie.frames.empty());
    }
}

}  // namespace
