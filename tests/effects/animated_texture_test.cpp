// Videos copied into textures and numbered picture series: the result codes
// of opening and copying, frame wrapping, the pixel rows of every texture
// format at a padded pitch, the choice of a series' extension and where a
// series stops, and the renderer's caches over both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "effects/effects.h"
#include "platform/platform.h"
#include "tests/support/recording_gfx.h"
#include "tests/support/test_support.h"

namespace {

// A recording renderer whose textures lock: each a buffer of a chosen
// format, size and pitch.
class LockingGfx : public RecordingGfx {
public:
    // One texture's memory as the code under test sees it through a lock. The two counters let a
    // test tell whether a copy touched the texture and whether each lock was given back.
    struct Surface {
        int format = 21, width = 0, height = 0, pitch = 0;
        std::vector<uint8_t> bytes;
        int locks = 0, unlocks = 0;
    };
    // Handles count up from 100: the first surface makes size 1, and 1 + 99 is 100, which
    // surface() maps back to index 0. The pitch is in bytes and may exceed the row's pixels. The
    // 0xAB fill marks bytes that no copy has written.
    int addSurface(int format, int width, int height, int pitch) {
        Surface s;
        s.format = format, s.width = width, s.height = height, s.pitch = pitch;
        s.bytes.assign(size_t(pitch) * size_t(height), 0xAB);
        surfaces.push_back(s);
        return int(surfaces.size()) + 99;
    }
    // The reference points into the vector, so a later addSurface may leave it dangling; look the
    // surface up again after adding one. A handle that addSurface did not give out throws from
    // at().
    Surface& surface(int handle) { return surfaces.at(size_t(handle - 100)); }
    void* lockTexture(int handle, int* format, int* pitch) override {
        // A refused lock returns before the counter goes up and leaves format and pitch unwritten,
        // so locks counts just the successful ones.
        if (handle < 100 || handle >= 100 + int(surfaces.size()) || refuseLocks) return nullptr;
        Surface& s = surface(handle);
        ++s.locks;
        *format = s.format;
        *pitch = s.pitch;
        return s.bytes.data();
    }
    int unlockTexture(int handle, int) override {
        ++surface(handle).unlocks;
        return 0;
    }
    // Handles below 100 did not come from addSurface, so they report size 0 instead of throwing
    // from at().
    int getTextureWidth(int handle) override { return handle >= 100 ? surface(handle).width : 0; }
    int getTextureHeight(int handle) override { return handle >= 100 ? surface(handle).height : 0; }

    std::vector<Surface> surfaces;
    // While set, each lock fails as if the device had refused it, whatever the handle.
    bool refuseLocks = false;
};

// Frame n's pixel (x, y): red 20 x + n, green 30 y + 8, blue 250 - 10 n.
std::vector<uint8_t> movie_frame(int w, int h, int n) {
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[size_t(y * w + x) * 4];
            // The frame number shows in red and blue, the column in red and the row in green, so a
            // wrong frame, a swapped axis or swapped channels changes the bytes. The casts wrap,
            // but the small sizes and frame numbers used here stay within 0 to 255.
            p[0] = uint8_t(20 * x + n), p[1] = uint8_t(30 * y + 8), p[2] = uint8_t(250 - 10 * n), p[3] = 255;
        }
    return rgba;
}

// Builds a whole movie file in memory at 10 frames a second. With frames at 0 the file has a video
// stream but no picture in it.
std::string movie_bytes(int w, int h, int bits, int frames) {
    platform::avi_writer_input in;
    in.width = w, in.height = h, in.bits = bits, in.rate = 10;
    for (int n = 0; n < frames; ++n) in.frames_rgba.push_back(movie_frame(w, h, n));
    // An 8-bit movie stores palette indices, so each distinct colour is gathered first, in order
    // of appearance. Two frames of 5 by 3 give 30 colours, well under the 256 that a byte can
    // index; larger movies could pass that limit.
    if (bits == 8)
        for (const auto& f : in.frames_rgba)
            for (size_t i = 0; i < f.size(); i += 4) {
                const uint32_t c = uint32_t(f[i]) << 16 | uint32_t(f[i + 1]) << 8 | f[i + 2];
                if (std::find(in.palette.begin(), in.palette.end(), c) == in.palette.end()) in.palette.push_back(c);
            }
    return platform::avi_write(in);
}

class AnimatedTextures : public ::testing::Test {
protected:
    // The video folder and the renderer are globals shared with other tests, so both are saved
    // here and put back in TearDown.
    void SetUp() override {
        savedFolder = tag_video_folder;
        tag_video_folder = tmp.str();
        saved = ::gfx;
    }
    // The order matters: cached series release their textures through ::gfx, so the caches are
    // cleared while the recording renderer is still in place. The global pointer is then restored
    // before that renderer is destroyed, so it does not dangle.
    void TearDown() override {
        animated_texture_caches_clear();
        ::gfx = saved;
        drawing.reset();
        tag_video_folder = savedFolder;
        // The archive definitions name directories inside this test's temporary folder, so they
        // are dropped before that folder goes.
        resfs_close_all();
        resfs_archive_defs.clear();
    }
    void movie(const char* file, const std::string& bytes) { tmp.write(std::string("gfx/avi/") + file, bytes); }
    // Picture files of the renderer's two resource sets.
    void resourceSets(const std::vector<std::string>& primary, const std::vector<std::string>& supplemental) {
        // One byte is enough as content, because the recording renderer goes by file names and
        // does not decode pictures.
        for (const std::string& f : primary) tmp.write("four/" + f, "x");
        for (const std::string& f : supplemental) tmp.write("two/" + f, "x");
        // The placeholder files make both directories exist even when a list is empty.
        tmp.write("four/.keep", ""), tmp.write("two/.keep", "");
        resfs_parse_setup_text("[RESOURCE]\n"
                               "archive=reslib4.res\ndirectory=four\ninclude=*.*\n"
                               "archive=reslib2.res\ndirectory=two\ninclude=*.*\n",
                               tmp.str());
        // The renderer is made here and not in SetUp, so a test must call resourceSets before it
        // uses drawing, even with two empty lists.
        drawing = std::make_unique<LockingGfx>();
        ::gfx = drawing.get();
    }

    qvtest::TempDir tmp;
    std::string savedFolder;
    Gfx* saved = nullptr;
    std::unique_ptr<LockingGfx> drawing;
};

TEST_F(AnimatedTextures, OpenCodesAndTheFormatTheFramesSuit) {
    movie("b24.avi", movie_bytes(5, 3, 24, 2));
    movie("b32.avi", movie_bytes(5, 3, 32, 2));
    movie("b16.avi", movie_bytes(5, 3, 16, 2));
    movie("p8.avi", movie_bytes(5, 3, 8, 2));
    movie("Mixed.avi", movie_bytes(5, 3, 24, 2));
    movie("empty.avi", movie_bytes(5, 3, 24, 0));
    // A valid file with sound but no video stream, to be told apart from one whose video has no
    // frames.
    platform::avi_writer_input sound;
    sound.sound = {1, 2, 3, 4}, sound.channels = 1, sound.sample_rate = 8000;
    movie("sound.avi", platform::avi_write(sound));
    movie("junk.avi", "RIFF not a movie");
    tmp.write("outside.avi", movie_bytes(5, 3, 24, 2));
    {
        // Frame 0 dropped: a chunk of no bytes.
        platform::avi_writer_input in;
        // Without an index there is no second record of the chunk's size and place to correct
        // after the cut below.
        in.width = 2, in.height = 2, in.bits = 24, in.index = false;
        in.frames_rgba = {movie_frame(2, 2, 0)};
        std::string b = platform::avi_write(in);
        const size_t chunk = b.find("00db");
        // A row of 2 pixels at 24 bits takes 6 bytes, padded to 8, so two rows make 16. They start
        // after the chunk's 4-byte name and 4-byte size. Clearing the low size byte is enough, as
        // 16 leaves the upper three at zero.
        b.erase(chunk + 8, 16);
        b[chunk + 4] = 0;
        // The RIFF size leaves out its own 8-byte header and must shrink with the file, or the
        // reader would see a truncated movie instead of a dropped frame.
        const uint32_t riff = uint32_t(b.size() - 8);
        std::memcpy(&b[4], &riff, 4);
        // The list's name follows "LIST" and a 4-byte size, so stepping back 8 reaches the start
        // of the list and adding 4 gives its size field. It loses the same 16 bytes.
        const size_t movi = b.find("movi") - 8;
        uint32_t list = 0;
        std::memcpy(&list, &b[movi + 4], 4);
        list -= 16;
        std::memcpy(&b[movi + 4], &list, 4);
        movie("dropped.avi", b);
    }
    struct row {
        const char* name;
        int code, format;
    };
    // Code 1 means no video could be opened under that name, and code 4 that the video has no
    // usable first frame. MIXED finds Mixed.avi, so case does not matter. A failed open leaves
    // format 21 and no size.
    const row rows[] = {
        {"b24", 0, 20}, {"b32", 0, 21}, {"b16", 0, 23}, {"p8", 0, 21}, {"MIXED", 0, 20},
        {"missing", 1, 21}, {"junk", 1, 21}, {"sound", 1, 21}, {"../outside", 1, 21}, {"gfx/avi/b24", 1, 21},
        {"", 1, 21}, {"empty", 4, 21}, {"dropped", 4, 21},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        AviTexture video;
        EXPECT_EQ(video.open(r.name), r.code);
        EXPECT_EQ(video.isOpen, r.code == 0);
        EXPECT_EQ(video.textureFormat, r.format);
        EXPECT_EQ(video.width, r.code == 0 ? 5 : 0);
        EXPECT_EQ(video.height, r.code == 0 ? 3 : 0);
        EXPECT_EQ(video.frameCount(), r.code == 0 ? 2 : 0);
    }
    // Opening again closes first; a failed open leaves it closed.
    AviTexture video;
    ASSERT_EQ(video.open("b24"), 0);
    EXPECT_EQ(video.open("missing"), 1);
    EXPECT_FALSE(video.isOpen);
}

TEST_F(AnimatedTextures, CopyCodesAndFrameWrapping) {
    resourceSets({}, {});
    movie("ten.avi", movie_bytes(3, 2, 32, 10));
    const int texture = drawing->addSurface(21, 3, 2, 12);
    // Format 21 keeps blue in the first byte of a pixel, so byte 0 alone tells which frame was
    // copied.
    auto blue = [&] { return drawing->surface(texture).bytes[0]; };  // pixel (0, 0)'s blue: 250 - 10 n
    AviTexture closed;
    EXPECT_EQ(closed.copyFrame(-1, 0, true), 4);  // the handle is looked at first
    EXPECT_EQ(closed.copyFrame(texture, 0, true), 1);
    AviTexture video;
    ASSERT_EQ(video.open("ten"), 0);
    struct row {
        int frame;
        bool loop;
        int code, blue;  // blue 0xAB: nothing copied
    };
    // With ten frames, 25 looped is frame 5, whose blue is 250 - 50 = 200, and 10 looped is frame
    // 0. Past the end without looping, the call still returns 0 but copies nothing. A negative
    // frame is refused with 2 even when looping.
    const row rows[] = {
        {3, false, 0, 220}, {25, true, 0, 200}, {10, true, 0, 250}, {25, false, 0, 0xAB}, {10, false, 0, 0xAB},
        {-1, true, 2, 0xAB},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.frame << " loop " << r.loop);
        // The video does not notice this refill: it skips a frame it has just copied into the same
        // texture. A new row must therefore not repeat the last copied frame, or the byte would
        // stay 0xAB.
        std::fill(drawing->surface(texture).bytes.begin(), drawing->surface(texture).bytes.end(), 0xAB);
        EXPECT_EQ(video.copyFrame(texture, r.frame, r.loop), r.code);
        EXPECT_EQ(blue(), r.blue);
    }
    EXPECT_EQ(drawing->surface(texture).locks, drawing->surface(texture).unlocks);
    // The last frame copied was 0, so asking for 1 does reach the lock and meets the refusal.
    drawing->refuseLocks = true;
    EXPECT_EQ(video.copyFrame(texture, 1, false), 3);
    drawing->refuseLocks = false;
    // A format it cannot write is left alone, and still unlocked.
    const int odd = drawing->addSurface(50, 3, 2, 12);
    EXPECT_EQ(video.copyFrame(odd, 1, false), 0);
    EXPECT_EQ(drawing->surface(odd).bytes[0], 0xAB);
    EXPECT_EQ(drawing->surface(odd).unlocks, 1);
    video.close();
    EXPECT_EQ(video.copyFrame(texture, 0, true), 1);
}

TEST_F(AnimatedTextures, TheSameFrameIntoTheSameTextureIsCopiedOnce) {
    resourceSets({}, {});
    movie("ten.avi", movie_bytes(3, 2, 32, 10));
    const int first = drawing->addSurface(21, 3, 2, 12), second = drawing->addSurface(21, 3, 2, 12);
    AviTexture video;
    ASSERT_EQ(video.open("ten"), 0);
    // Frame 13 wraps to 3 before the comparison, so it needs no second lock. Just the latest pair
    // of texture and frame is remembered: copying into second forgets first, and frame 4 is then
    // copied into first again.
    struct row {
        int texture, frame, locks;  // the locks of that texture so far
    } rows[] = {{first, 3, 1}, {first, 13, 1}, {first, 4, 2}, {second, 4, 1}, {first, 4, 3}, {first, 3, 4}};
    for (const row& r : rows) {
        EXPECT_EQ(video.copyFrame(r.texture, r.frame, true), 0);
        EXPECT_EQ(drawing->surface(r.texture).locks, r.locks) << r.texture << " " << r.frame;
    }
    // A refused lock copied nothing: the next ask copies.
    drawing->refuseLocks = true;
    EXPECT_EQ(video.copyFrame(first, 5, true), 3);
    drawing->refuseLocks = false;
    EXPECT_EQ(video.copyFrame(first, 5, true), 0);
    EXPECT_EQ(drawing->surface(first).locks, 5);
    // Opened again, the first copy is made whatever was copied before.
    ASSERT_EQ(video.open("ten"), 0);
    EXPECT_EQ(video.copyFrame(first, 5, true), 0);
    EXPECT_EQ(drawing->surface(first).locks, 6);
}

// Every pixel lands in its own place at the texture's pitch, in its own
// colour, the rows' padding and the pitch's slack untouched.
TEST_F(AnimatedTextures, PixelRowsOfEveryFormatAtAPaddedPitch) {
    resourceSets({}, {});
    movie("odd24.avi", movie_bytes(3, 2, 24, 3));
    movie("odd16.avi", movie_bytes(5, 3, 16, 1));
    AviTexture video;
    ASSERT_EQ(video.open("odd24"), 0);
    for (int format : {20, 21, 22, 23}) {
        SCOPED_TRACE(format);
        const int bytes = format == 20 ? 3 : format == 23 ? 2 : 4;
        // Six spare bytes after each row make the pitch 15, 18 or 12. A copy that took the pitch
        // for width times pixel size would put row 1 in the wrong place.
        const int pitch = 3 * bytes + 6;
        const int texture = drawing->addSurface(format, 3, 2, pitch);
        ASSERT_EQ(video.copyFrame(texture, 2, false), 0);
        const std::vector<uint8_t>& out = drawing->surface(texture).bytes;
        const std::vector<uint8_t> want = movie_frame(3, 2, 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                const uint8_t* w = &want[size_t(y * 3 + x) * 4];
                const uint8_t* p = &out[size_t(y * pitch + x * bytes)];
                if (format == 23) {
                    const uint16_t v = uint16_t(p[0] | p[1] << 8);
                    // Pixel (2, 1) of frame 2 is red 42, green 38, blue 230. That becomes 5, 9 and
                    // 28, packed as 0x293C and stored low byte first.
                    EXPECT_EQ(v, uint16_t((w[0] >> 3) << 11 | (w[1] >> 2) << 5 | w[2] >> 3)) << x << "," << y;
                } else {
                    EXPECT_EQ(p[0], w[2]) << x << "," << y;
                    EXPECT_EQ(p[1], w[1]) << x << "," << y;
                    EXPECT_EQ(p[2], w[0]) << x << "," << y;
                    // The four-byte formats get a full last byte, since the movie brings no
                    // transparency of its own.
                    if (bytes == 4) EXPECT_EQ(p[3], 0xFF);
                }
            }
            for (int k = 3 * bytes; k < pitch; ++k) EXPECT_EQ(out[size_t(y * pitch + k)], 0xAB) << y;
        }
    }
    // A 16-bit movie into a 5-6-5 texture: the file's pixels unchanged
    // (its rows are stored bottom-up, each padded from 10 to 12 bytes).
    ASSERT_EQ(video.open("odd16"), 0);
    EXPECT_EQ(video.textureFormat, 23);
    const int texture = drawing->addSurface(23, 5, 3, 10);
    ASSERT_EQ(video.copyFrame(texture, 0, false), 0);
    const std::string& file = video.movie.bytes;
    const size_t frame = video.movie.frames[0].offset;
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(&drawing->surface(texture).bytes[size_t(y) * 10], &file[frame + size_t(2 - y) * 12], 10), 0)
            << y;
}

TEST_F(AnimatedTextures, ASeriesTakesItsExtensionFromFrameZeroAndStopsAtAGap) {
    resourceSets({"glow00.bmp", "glow01.bmp", "glow02.bmp", "glow03.bmp", "glow04.bmp", "pic00.png", "pic01.bmp",
                  "pic01.png", "gap00.tga", "gap01.tga", "gap03.tga", "bad00.bmp", "bad01.bmp", "bad02.bmp"},
                 {"two00.tga", "two01.tga", "pic02.png"});
    // The file is there, but its load is made to fail, which must end the series just as a missing
    // number does.
    drawing->missingFiles.insert("bad01.bmp");
    struct row {
        const char* base;
        int count, result;
        std::vector<std::string> files;
    };
    // The count is an upper limit: 8 finds the five glow pictures and 3 stops early. pic01.bmp is
    // passed over because frame 0 settled on .png, and gap03.tga is not reached past the missing
    // 02. The result is 1 when no frame loads.
    const std::vector<row> rows = {
        {"glow", 8, 0, {"glow00.bmp", "glow01.bmp", "glow02.bmp", "glow03.bmp", "glow04.bmp"}},
        {"glow", 3, 0, {"glow00.bmp", "glow01.bmp", "glow02.bmp"}},
        {"pic", 30, 0, {"pic00.png", "pic01.png", "pic02.png"}},  // frames of both sets, all .png
        {"gap", 30, 0, {"gap00.tga", "gap01.tga"}},
        {"bad", 30, 0, {"bad00.bmp"}},  // frame 01 does not load
        {"two", 30, 0, {"two00.tga", "two01.tga"}},
        {"none", 30, 1, {}},
        {"../glow", 30, 1, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.base);
        drawing->loads.clear();
        // Declared inside the loop so that its destructor releases the textures before the count
        // of live ones is checked.
        FrameSequence s;
        EXPECT_EQ(s.load(r.base, r.count), r.result);
        EXPECT_EQ(s.frameCount, int(r.files.size()));
        std::vector<std::string> loaded;
        // Attempts on files set to fail are left out, so that only successful loads are compared
        // with the expected names.
        for (const std::string& f : drawing->loads)
            if (!drawing->missingFiles.count(f)) loaded.push_back(f);
        EXPECT_EQ(loaded, r.files);
    }
    EXPECT_EQ(drawing->liveTextures(), 0);  // every sequence released its frames
}

TEST_F(AnimatedTextures, FrameAtWrapsHoldsOrHasNothing) {
    resourceSets({"glow00.bmp", "glow01.bmp", "glow02.bmp", "glow03.bmp", "glow04.bmp"}, {});
    FrameSequence s;
    EXPECT_EQ(s.frameAt(0, true), -1);  // never loaded
    ASSERT_EQ(s.load("glow", 8), 0);
    ASSERT_EQ(s.frameCount, 5);
    auto frame = [&](int n) { return drawing->handles.at("glow0" + std::to_string(n) + ".bmp"); };
    struct row {
        int n;
        bool loop;
        int frame;
    };
    // With five frames, 7 looped is 7 - 5 = 2, while 7 or 99 without looping holds on the last
    // one, 4. This differs from a video, which copies nothing past its end.
    for (const row& r : {row{0, false, 0}, row{4, false, 4}, row{7, true, 2}, row{7, false, 4}, row{10, true, 0},
                         row{99, false, 4}}) {
        SCOPED_TRACE(r.n);
        EXPECT_EQ(s.frameAt(r.n, r.loop), frame(r.frame));
    }
    // Afterwards the sequence acts as if it had never been loaded: it answers -1 even when
    // looping, where there is no count to wrap by.
    s.release();
    EXPECT_EQ(s.frameCount, 0);
    EXPECT_EQ(s.frameAt(1, true), -1);
    EXPECT_EQ(drawing->liveTextures(), 0);
}

// The caches the tag effects reach through the renderer's entries.
TEST_F(AnimatedTextures, TheRenderersCachesKeepOneOfEachByName) {
    resourceSets({"beacon00.bmp", "beacon01.bmp", "beacon02.bmp"}, {});
    movie("screen.avi", movie_bytes(3, 2, 24, 4));
    // The calls below go through render_import, so its entries must be registered first.
    animated_texture_register();
    EXPECT_FALSE(render_import.frameSequenceCached("beacon"));
    // A failed load must leave nothing cached under the name, as the next check confirms.
    EXPECT_FALSE(render_import.frameSequenceLoad("nothing", 30));
    EXPECT_FALSE(render_import.frameSequenceCached("nothing"));
    ASSERT_TRUE(render_import.frameSequenceLoad("beacon", 30));
    EXPECT_TRUE(render_import.frameSequenceCached("beacon"));
    // Three pictures were found, so frame 4 wraps to 1.
    EXPECT_EQ(render_import.frameSequenceFrame("beacon", 4), drawing->handles.at("beacon01.bmp"));
    EXPECT_EQ(render_import.frameSequenceFrame("nothing", 0), -1);

    EXPECT_FALSE(render_import.videoIsOpen("screen"));
    int w = 0, h = 0;
    // Asking for the size does not open the video; it fails until videoOpen has succeeded.
    EXPECT_FALSE(render_import.videoSize("screen", &w, &h));
    EXPECT_FALSE(render_import.videoOpen("absent"));
    ASSERT_TRUE(render_import.videoOpen("screen"));
    EXPECT_TRUE(render_import.videoIsOpen("screen"));
    ASSERT_TRUE(render_import.videoSize("screen", &w, &h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // The screen loops: frame 6 of 4 is frame 2 (blue 230).
    const int texture = drawing->addSurface(21, 3, 2, 12);
    render_import.videoCopyFrame("screen", texture, 6);
    EXPECT_EQ(drawing->surface(texture).bytes[0], 230);
    // Clearing must come while the renderer is alive. The texture from addSurface is not among the
    // live ones counted below, so zero means that the beacon pictures were released.
    animated_texture_caches_clear();
    EXPECT_FALSE(render_import.videoIsOpen("screen"));
    EXPECT_EQ(drawing->liveTextures(), 0);
}

}  // namespace
