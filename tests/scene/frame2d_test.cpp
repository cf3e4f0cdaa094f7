// The 2D frame, the flash clear, the screen flash, the glitches and the
// untextured switch, on the recording device.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "core/core.h"
#include "scene/frame2d.h"
#include "tests/scene/scene_fixture.h"
#include "world/world.h"

namespace {

using qvtest::host_calls;

class Frame2D : public qvtest::SceneFixture {};

TEST_F(Frame2D, FrameBeginsClearsSetsTheStatesAndEndsWithPumpThenPresent) {
    // A small clip rectangle is set first, so the full-screen bounds checked below can only come
    // from the frame's own reset.
    g2d_set_clip(5, 5, 6, 6);
    {
        // The inner scope matters: the frame closes in its destructor, so the checks inside see
        // the scene still open with no host calls made, and those after the brace see the close.
        g2d_frame frame;
        EXPECT_EQ(rec.scenesBegun, 1);
        ASSERT_EQ(rec.clears.size(), 1u);
        EXPECT_EQ(rec.clears[0].flags, 7u);
        EXPECT_EQ(uint32_t(rec.clears[0].colour), 0xFF000000u);
        EXPECT_EQ(rec.clears[0].depth, 1.0f);
        const auto& c = rec.stateCache();
        EXPECT_EQ(c[GFX_STATE_FOGENABLE].wanted, 0);
        EXPECT_EQ(c[GFX_STATE_LIGHTING].wanted, 0);
        EXPECT_EQ(c[GFX_STATE_ZENABLE].wanted, 0);
        EXPECT_EQ(c[GFX_STATE_ZWRITEENABLE].wanted, 1);
        EXPECT_EQ(uint32_t(c[GFX_STATE_AMBIENT].wanted), 0xFFFFFFFEu);
        EXPECT_EQ(c[GFX_STATE_CULLMODE].wanted, 3);
        EXPECT_EQ(c[GFX_STATE_ALPHABLENDENABLE].wanted, 1);
        EXPECT_EQ(g2d_clip.left, 0);
        EXPECT_EQ(g2d_clip.right, 639);
        EXPECT_EQ(g2d_clip.bottom, 479);
        EXPECT_TRUE(host_calls.empty());
    }
    EXPECT_EQ(rec.scenesEnded, 1);
    EXPECT_EQ(host_calls, (std::vector<std::string>{"pump", "present"}));
}

TEST_F(Frame2D, AParkedFrameIsEndedBeforeTheNextBegins) {
    g2d_frame_open();
    // The second open begins no new scene, which is why scenesBegun stays at 1.
    g2d_frame_open();  // one frame stays parked
    EXPECT_TRUE(g2d_frame_is_open());
    EXPECT_EQ(rec.scenesBegun, 1);
    {
        g2d_frame frame;  // ends the parked one first
        EXPECT_EQ(rec.scenesEnded, 1);
        EXPECT_EQ(rec.scenesBegun, 2);
        EXPECT_FALSE(g2d_frame_is_open());
    }
    g2d_frame_close();  // none open: nothing
    EXPECT_EQ(rec.scenesEnded, 2);
    // Two frames were closed, each with a pump and a present. The extra close with nothing open
    // added neither.
    EXPECT_EQ(host_calls.size(), 4u);
}

// The colour holds red in its top byte, then green and blue; the low byte is ignored and the clear
// is always opaque. Each channel becomes channel * level / 1000, rounded down: 255 at level 500
// gives 127 (0x7F), and at 250 gives 63 (0x3F).
TEST_F(Frame2D, ClearTakesTheFlashColourScaledByItsLevel) {
    struct {
        uint32_t colour;
        int level;
        uint32_t cleared;
    } cases[] = {
        {0xFF000000u, 500, 0xFF7F0000u}, {0xFF0000FFu, 0, 0xFF000000u},     {0xA65338FFu, 1000, 0xFFA65338u},
        {0xFFFFFFFFu, 500, 0xFF7F7F7Fu}, {0x00FFFFFFu, 250, 0xFF003F3Fu},
    };
    for (const auto& c : cases) {
        screen_flash_colour = c.colour;
        screen_flash_level = c.level;
        g2d_clear();
        ASSERT_FALSE(rec.clears.empty());
        EXPECT_EQ(uint32_t(rec.clears.back().colour), c.cleared) << std::hex << c.colour << " " << c.level;
    }
}

TEST_F(Frame2D, FlashKindsAndARestart) {
    const uint32_t colours[4] = {0xFF0000FFu, 0xFFFFFFFFu, 0x00FFFFFFu, 0xA65338FFu};
    for (int kind = 0; kind < 4; ++kind) {
        screen_flash_level = 120;  // a running flash restarts
        screen_flash(kind);
        EXPECT_EQ(screen_flash_colour, colours[kind]);
        EXPECT_EQ(screen_flash_level, 500);
    }
    screen_flash_level = 77;
    // Kinds outside 0 to 3, on either side, must leave both the colour and the level alone; 77
    // differs from the restart value 500, so a wrong restart would show.
    for (int kind : {4, 7, -1}) screen_flash(kind);
    EXPECT_EQ(screen_flash_colour, colours[3]);
    EXPECT_EQ(screen_flash_level, 77);
}

TEST_F(Frame2D, GlitchesFillTheThreeArraysInTurn) {
    auto craft = std::make_unique<craft_record>();
    crt::srand(9);
    craft_randomize_glitches(*craft, 300);
    // The same seed replays the sequence, so the loops below must draw in the order the filling
    // does: one value for each of the three rows, then the next column.
    crt::srand(9);
    for (int i = 0; i < 5; ++i)
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(int{craft->glitches[row][i]}, (crt::rand() % 301) & 255) << row << "," << i;
    // A maximum of -1 would make the divisor max + 1 zero, so zero and negative maximums must give
    // plain zeros, here over arrays already filled.
    for (int max : {0, -1, -5}) {
        craft_randomize_glitches(*craft, max);
        for (const auto& row : craft->glitches)
            for (uint8_t g : row) EXPECT_EQ(int{g}, 0) << max;
    }
}

TEST_F(Frame2D, UntexturedSwitchActsOnlyOnAChange) {
    g2d_untextured_begin();
    // The switch is a flag and not a counter: a repeated begin leaves it at 1 and sends nothing to
    // the device.
    g2d_untextured_begin();
    EXPECT_EQ(g2d_untextured, 1);
    ASSERT_EQ(rec.binds.size(), 1u);
    EXPECT_EQ(rec.binds[0], (std::array<int, 2>{0, GFX_NONE}));
    ASSERT_EQ(rec.stageStates.size(), 1u);
    EXPECT_EQ(rec.stageStates[0].type, 1);
    EXPECT_EQ(rec.stageStates[0].value, 4);
    g2d_untextured_end();
    g2d_untextured_end();
    EXPECT_EQ(g2d_untextured, 0);
    // One bind came from the first begin and one from the first end.
    EXPECT_EQ(rec.binds.size(), 2u);
}

}  // namespace
