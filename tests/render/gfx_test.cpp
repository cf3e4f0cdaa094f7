// The parts of the device interface that the base class carries for every
// device: the render-state cache, the display mode, the shared resource sets
// and the colour and vertex-format tables.
#include "render/gfx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "core/core.h"
#include "render/gfx_con.h"
#include "tests/render/log_capture.h"
#include "tests/support/test_support.h"

namespace {

// The console device with a flush that records what would reach the device.
class CacheDevice : public GfxCon {
public:
    std::vector<std::pair<int, int>> sent;  // (render-state number, value)

    // The base class walks the cache and calls the lambda for an entry it decides to send, so sent
    // keeps the order of the sends. The tests compare whole lists, which makes that order part of
    // what they check.
    void flushStates() override {
        flushStateCache([this](int renderState, int value) { sent.emplace_back(renderState, value); });
    }
    using Gfx::forgetSentStates;
    using Gfx::reportStateStacks;

    std::vector<std::pair<int, int>> flush() {
        sent.clear();
        flushStates();
        return sent;
    }
};

using Sent = std::vector<std::pair<int, int>>;

TEST(GfxStateCache, NewEntriesHoldNothingAndOneSavedValue) {
    CacheDevice d;
    for (const GfxStateEntry& e : d.stateCache()) {
        EXPECT_EQ(e.wanted, -1);
        EXPECT_EQ(e.current, -1);
        ASSERT_EQ(e.saved.size(), 1u);
        EXPECT_EQ(e.saved.front(), -1);
    }
    EXPECT_EQ(d.flush(), Sent{});  // nothing set, nothing sent
}

TEST(GfxStateCache, FlushSendsOnlyChangedEntriesByTheirRenderState) {
    CacheDevice d;
    d.setState(GFX_STATE_ZWRITEENABLE, 1);
    d.setState(GFX_STATE_CULLMODE, 2);
    d.setState(GFX_STATE_AMBIENT, 0x3F3F3F3F);
    EXPECT_EQ(d.flush(), (Sent{{14, 1}, {22, 2}, {139, 0x3F3F3F3F}}));
    EXPECT_EQ(d.stateCache()[GFX_STATE_CULLMODE].current, 2);

    // A second flush and a set to the value already sent reach nothing.
    EXPECT_EQ(d.flush(), Sent{});
    d.setState(GFX_STATE_CULLMODE, 2);
    EXPECT_EQ(d.flush(), Sent{});

    // A value set and set back before the flush is not sent either.
    d.setState(GFX_STATE_ZWRITEENABLE, 0);
    // The entry goes 1, 0, 1 with no flush between, so wanted equals current again when the flush
    // compares them, and the change of cull mode to 1 is all that is left to send.
    d.setState(GFX_STATE_ZWRITEENABLE, 1);
    d.setState(GFX_STATE_CULLMODE, 1);
    EXPECT_EQ(d.flush(), (Sent{{22, 1}}));
}

TEST(GfxStateCache, AfterAResetEveryKnownEntryIsSentAgain) {
    CacheDevice d;
    for (int i = 0; i < GFX_STATE_COUNT; ++i) d.setState(i, gfx_state_default(i, false));
    EXPECT_EQ(d.flush().size(), size_t(GFX_STATE_COUNT));
    // Drops the record of what the device holds but keeps the wanted values, so the next flush
    // sends all 16 entries again although no setState came between.
    d.forgetSentStates();
    Sent again = d.flush();
    ASSERT_EQ(again.size(), size_t(GFX_STATE_COUNT));
    EXPECT_EQ(again[0], std::make_pair(7, 1));            // ZENABLE, z-buffer
    EXPECT_EQ(again[10], std::make_pair(195, 0));         // DEPTHBIAS
    EXPECT_EQ(again[15], std::make_pair(143, 0));         // NORMALIZENORMALS
}

TEST(GfxStateCache, PushAndPopRestoreInReverseOrder) {
    CacheDevice d;
    d.setState(GFX_STATE_ALPHABLENDENABLE, 0);
    d.flush();
    // The queue starts with its initial -1, and the three pushes save 0, 1 and 1 while wanted ends
    // at 0. The pops then give back 1, 1 and 0, so the second pop changes nothing and the third
    // makes the flush send 0.
    d.pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    d.pushState(GFX_STATE_ALPHABLENDENABLE, -1);  // saves, keeps the value
    EXPECT_EQ(d.stateCache()[GFX_STATE_ALPHABLENDENABLE].wanted, 1);
    d.pushState(GFX_STATE_ALPHABLENDENABLE, 0);
    EXPECT_EQ(d.flush(), Sent{});  // 0 is what the device has
    d.popState(GFX_STATE_ALPHABLENDENABLE);
    EXPECT_EQ(d.flush(), (Sent{{27, 1}}));
    d.popState(GFX_STATE_ALPHABLENDENABLE);
    EXPECT_EQ(d.stateCache()[GFX_STATE_ALPHABLENDENABLE].wanted, 1);
    d.popState(GFX_STATE_ALPHABLENDENABLE);
    EXPECT_EQ(d.flush(), (Sent{{27, 0}}));
    // Balanced: the queue is back to its one initial value.
    ASSERT_EQ(d.stateCache()[GFX_STATE_ALPHABLENDENABLE].saved.size(), 1u);
}

TEST(GfxStateCache, PopOfAnEmptyQueueIsLoggedAndIgnored) {
    LogCapture log;
    CacheDevice d;
    d.setState(GFX_STATE_FOGENABLE, 1);
    d.popState(GFX_STATE_FOGENABLE);  // takes the initial element: more pops than pushes
    // The popped initial element is -1, so wanted goes back to nothing set and the queue is now
    // empty, which the next pop runs into.
    EXPECT_EQ(d.stateCache()[GFX_STATE_FOGENABLE].wanted, -1);
    d.setState(GFX_STATE_FOGENABLE, 1);
    d.popState(GFX_STATE_FOGENABLE);  // nothing left
    EXPECT_TRUE(log.contains("States stack underflow! item 8\n"));
    EXPECT_EQ(d.stateCache()[GFX_STATE_FOGENABLE].wanted, 1);
    // The entry still works afterwards.
    d.pushState(GFX_STATE_FOGENABLE, 0);
    d.popState(GFX_STATE_FOGENABLE);
    EXPECT_EQ(d.stateCache()[GFX_STATE_FOGENABLE].wanted, 1);
}

TEST(GfxStateCache, IndexOutsideTheCacheIsLoggedAndIgnored) {
    LogCapture log;
    CacheDevice d;
    // One below the range, the first index past it and one far beyond. The count is 16, which is
    // why the log names item 16.
    for (int bad : {-1, int(GFX_STATE_COUNT), 1000}) {
        d.setState(bad, 1);
        d.pushState(bad, 1);
        d.popState(bad);
    }
    EXPECT_TRUE(log.contains("States cache has no item 16\n"));
    EXPECT_TRUE(log.contains("States cache has no item -1\n"));
    EXPECT_EQ(d.flush(), Sent{});
}

TEST(GfxStateCache, UnbalancedQueuesAreReported) {
    LogCapture log;
    CacheDevice d;
    // Building the device can log lines of its own, as it does when the resource sets are missing;
    // they are dropped here because the text is compared whole below.
    log.clear();
    d.pushState(GFX_STATE_LIGHTING, 1);
    d.pushState(GFX_STATE_LIGHTING, 0);
    // No push came before, so this takes the initial element and leaves 0 entries, while LIGHTING
    // has its initial one plus two, 3. A queue of exactly one entry is balanced and is not
    // reported.
    d.popState(GFX_STATE_ZENABLE);
    d.reportStateStacks();
    EXPECT_EQ(log.text(),
              "States stack is not empty! item 0 - 0 entries left\n"
              "States stack is not empty! item 12 - 3 entries left\n");
}

TEST(GfxStateDefaults, DeviceCreationValues) {
    EXPECT_EQ(gfx_state_default(GFX_STATE_ZENABLE, true), 2);
    EXPECT_EQ(gfx_state_default(GFX_STATE_ZENABLE, false), 1);
    EXPECT_EQ(gfx_state_default(GFX_STATE_FILLMODE, false), 3);
    EXPECT_EQ(gfx_state_default(GFX_STATE_SRCBLEND, false), 2);
    EXPECT_EQ(gfx_state_default(GFX_STATE_ZFUNC, false), 4);
    EXPECT_EQ(gfx_state_default(GFX_STATE_AMBIENT, false), 0x3F3F3F3F);
    EXPECT_EQ(gfx_state_default(GFX_STATE_COUNT, false), -1);
    EXPECT_EQ(gfx_state_render_state(-1), -1);
}

TEST(Gfx, ConstructionAndDisplayMode) {
    GfxCon d;
    EXPECT_EQ(d.defaultTextureFormat, 23);
    EXPECT_FALSE(d.fullScreen);
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 480);
    EXPECT_EQ(d.depth, 16);
    EXPECT_EQ(d.modeRefresh, 2);
    EXPECT_FALSE(d.modeFlags);
    EXPECT_FALSE(d.loadingMode);
    EXPECT_EQ(d.currentViewport, 0);

    // The first argument is false and fullScreen ends up true, so it asks for a window, not for
    // full screen.
    d.setMode(false, 1024, 768, 32, 2, false);
    EXPECT_TRUE(d.fullScreen);
    EXPECT_EQ(d.width, 1024);
    EXPECT_EQ(d.height, 768);
    EXPECT_EQ(d.depth, 32);
    d.setLoadingMode(true);
    EXPECT_TRUE(d.loadingMode);
}

// ---- the texture resource sets ----

class GfxResourceSets : public ::testing::Test {
protected:
    void SetUp() override {
        tmp.write("four/a.tga", "4");
        tmp.write("two/b.tga", "2");
        resfs_parse_setup_text("[RESOURCE]\n"
                               "archive=reslib4.res\ndirectory=four\ninclude=*.*\n"
                               "archive=reslib2.res\ndirectory=two\ninclude=*.*\n",
                               tmp.str());
    }
    // The open sets and the archive definitions are global, so both are emptied here or the next
    // test would start with this one's.
    void TearDown() override {
        resfs_close_all();
        resfs_archive_defs.clear();
    }
    // Set numbers count from 1 and 0 means no set, so the array index is one less. The range is
    // checked before the array is read.
    static bool isOpen(int set) { return set >= 1 && set <= resfs_set_count && resource_sets[set - 1].open; }

    qvtest::TempDir tmp;
};

TEST_F(GfxResourceSets, FirstRendererOpensThemAndTheLastClosesThem) {
    auto first = std::make_unique<GfxCon>();
    int primary = Gfx::primaryResourceSet();
    int supplemental = Gfx::supplementalResourceSet();
    ASSERT_TRUE(isOpen(primary));
    ASSERT_TRUE(isOpen(supplemental));
    EXPECT_NE(resfs_find(primary, "a.tga"), nullptr);
    EXPECT_NE(resfs_find(supplemental, "b.tga"), nullptr);

    // A second renderer shares them; destroying one keeps them for the other.
    auto second = std::make_unique<GfxCon>();
    EXPECT_EQ(Gfx::primaryResourceSet(), primary);
    EXPECT_EQ(Gfx::liveCount(), 2);
    first.reset();
    EXPECT_TRUE(isOpen(primary));
    EXPECT_TRUE(isOpen(supplemental));

    // A set of another owner outlives the renderers.
    int other = resfs_open("reslib4.res");
    // The archive behind the primary set is opened again and gets a set of its own; it must
    // survive the last renderer, so the close goes by set number and not by archive name.
    ASSERT_TRUE(isOpen(other));
    second.reset();
    EXPECT_FALSE(isOpen(primary));
    EXPECT_FALSE(isOpen(supplemental));
    EXPECT_TRUE(isOpen(other));
    EXPECT_EQ(Gfx::primaryResourceSet(), 0);
}

TEST_F(GfxResourceSets, MissingSetsAreLoggedAndTheRendererGoesOn) {
    // SetUp has defined both archives; without the definitions neither can be opened. The capture
    // starts before the device because the constructor does the logging.
    resfs_archive_defs.clear();
    LogCapture log;
    GfxCon d;
    EXPECT_EQ(Gfx::primaryResourceSet(), 0);
    EXPECT_EQ(Gfx::supplementalResourceSet(), 0);
    EXPECT_EQ(log.text(),
              "Can't initialize file thread - get ready for troubles!\n"
              "Can't initialize supplemental thread - get ready for troubles!\n");
    EXPECT_EQ(d.createDevice(nullptr, nullptr), 0);
}

// ---- shared tables and helpers ----

TEST(GfxVertexFormats, SizesAndCodes) {
    // The sizes follow from the Direct3D vertex-format bits. Format 1 is 0x142: position 12 bytes,
    // diffuse colour 4 and one texture coordinate pair 8, together 24. Format 9 has a size but no
    // such code, and the numbers outside the table, 10 and -1, give 0 for both.
    const struct {
        int format, size;
        unsigned fvf;
    } table[] = {
        {0, 16, 0x42},  {1, 24, 0x142}, {2, 32, 0x242}, {3, 32, 0x112},      {4, 40, 0x212},
        {5, 20, 0x44},  {6, 28, 0x144}, {7, 44, 0x252}, {8, 64, 0x280312},   {9, 68, 0},
        {10, 0, 0},     {-1, 0, 0},
    };
    for (const auto& row : table) {
        EXPECT_EQ(gfx_vertex_size(row.format), row.size) << row.format;
        EXPECT_EQ(gfx_vertex_fvf(row.format), row.fvf) << row.format;
    }
}

TEST(GfxColours, IntToFloatsAndBack) {
    float f[4];
    // The input has alpha on top, 0x80, then red, green and blue, while the floats come out as
    // red, green, blue, alpha.
    gfx_colour_to_floats(int(0x80FF3300), f);
    EXPECT_FLOAT_EQ(f[0], 1.0f);
    EXPECT_FLOAT_EQ(f[1], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(f[2], 0.0f);
    EXPECT_FLOAT_EQ(f[3], 0x80 / 255.0f);
    for (unsigned c : {0x00000000u, 0xFF00FF00u, 0x80FF3300u, 0x12345678u, 0xFFFFFFFFu}) {
        gfx_colour_to_floats(int(c), f);
        EXPECT_EQ(unsigned(gfx_floats_to_colour(f)), c) << std::hex << c;
    }
}

TEST(GfxColours, FloatsOutsideTheRangeHoldAtTheEnds) {
    // Red 1.5 and alpha 2.0 hold at 0xFF and green -0.5 at 0. Blue 0.5 gives 127.5, which becomes
    // 0x7F.
    const float bright[4] = {1.5f, -0.5f, 0.5f, 2.0f};
    EXPECT_EQ(unsigned(gfx_floats_to_colour(bright)), 0xFFFF007Fu);
}

TEST(GfxColours, R5G6B5) {
    EXPECT_EQ(gfx_colour_to_r5g6b5(0x00FFFFFF), 0xFFFF);
    EXPECT_EQ(gfx_colour_to_r5g6b5(0x00FF0000), 0xF800);
    EXPECT_EQ(gfx_colour_to_r5g6b5(0x0000FF00), 0x07E0);
    EXPECT_EQ(gfx_colour_to_r5g6b5(0x000000FF), 0x001F);
    // The smallest value of each channel that still shows: 8 >> 3 is 1 for red and blue, which
    // keep 5 bits, and 4 >> 2 is 1 for green, which keeps 6.
    EXPECT_EQ(gfx_colour_to_r5g6b5(0x00080408), (1 << 11) | (1 << 5) | 1);
}

TEST(GfxColours, PixelFillsRepeatOneValue) {
    // Four pixels of 3 bytes take 12; the 13th byte shows whether the fill runs past its end.
    uint8_t buf[13];
    std::fill(std::begin(buf), std::end(buf), 0xEE);
    gfx_fill_pixels(buf, 4, 24, 0x00112233);
    const uint8_t want24[] = {0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0xEE};
    EXPECT_EQ(0, std::memcmp(buf, want24, sizeof buf));

    uint16_t p16[3] = {};
    gfx_fill_pixels(p16, 3, 16, 0xF800);
    EXPECT_EQ(p16[0], 0xF800);
    EXPECT_EQ(p16[2], 0xF800);

    uint32_t p32[2] = {};
    gfx_fill_pixels(p32, 2, 32, 0xAABBCCDD);
    EXPECT_EQ(p32[1], 0xAABBCCDDu);

    gfx_fill_pixels(p32, 2, 8, 0);  // unknown depth: nothing written
    EXPECT_EQ(p32[0], 0xAABBCCDDu);
}

}  // namespace
