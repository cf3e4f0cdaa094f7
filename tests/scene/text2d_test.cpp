// Text of the 2D layer on the recording device: slots, flags, colours,
// shadow, clip and widths.
#include <gtest/gtest.h>

#include <string>

#include "scene/scene.h"
#include "tests/scene/scene_fixture.h"

namespace {

class Text2D : public qvtest::SceneFixture {};

// The low two bits choose the vertical code and the next two the horizontal one; both bits of a
// pair together count as neither, so 3 and 12 give 0. Higher bits play no part: 0x10A is 8 + 2 +
// 0x100 and maps like 10, to 2 and 1.
TEST_F(Text2D, FlagsMapToTheDevicesAlignmentCodes) {
    struct {
        int flags, h, v;
    } cases[] = {{0, 0, 0}, {1, 0, 2}, {2, 0, 1},  {3, 0, 0},  {4, 1, 0},     {5, 1, 2},     {6, 1, 1},
                 {8, 2, 0}, {9, 2, 2}, {10, 2, 1}, {12, 0, 0}, {0x109, 2, 2}, {0x10A, 2, 1}};
    for (const auto& c : cases) {
        rec.texts.clear();
        g2d_text("A", 10, 20, c.flags, 0, 0, 0, false, false);
        ASSERT_EQ(rec.texts.size(), 1u);
        EXPECT_EQ(rec.texts[0].hAlign, c.h) << c.flags;
        EXPECT_EQ(rec.texts[0].vAlign, c.v) << c.flags;
    }
}

// The text's 0x112233 comes out as 0x332211 with the top byte forced to FF, while the background
// 0x80445566 becomes 0x80665544 and keeps its own. The shadow lies one pixel right and down, and
// goes first so that the text covers it.
TEST_F(Text2D, ColoursSwapRedAndBlueAndTheShadowComesFirst) {
    g2d_set_clip(5, 6, 70, 80);
    g2d_text("Hi", 10, 20, 0x100, 1, 0x55112233u, 0x80445566u, true, true);
    ASSERT_EQ(rec.texts.size(), 2u);
    const auto& shadow = rec.texts[0];
    EXPECT_EQ(shadow.x, 11);
    EXPECT_EQ(shadow.y, 21);
    EXPECT_EQ(uint32_t(shadow.colour), 0xFF000000u);
    EXPECT_EQ(uint32_t(shadow.background), 0xFF000000u);
    const auto& text = rec.texts[1];
    EXPECT_EQ(text.x, 10);
    EXPECT_EQ(uint32_t(text.colour), 0xFF332211u);  // the alpha byte is ignored
    EXPECT_EQ(uint32_t(text.background), 0x80665544u);
    ASSERT_TRUE(text.clipped);
    EXPECT_EQ(text.clip.left, 5);
    EXPECT_EQ(text.clip.top, 6);
    EXPECT_EQ(text.clip.right, 70);
    EXPECT_EQ(text.clip.bottom, 80);
    // Without the box flag the background is none, and without clip no rectangle.
    rec.texts.clear();
    // The clip rectangle set above still stands, so it is the call's own arguments that leave the
    // text unclipped.
    g2d_text("Hi", 10, 20, 9, 1, 0x112233u, 0x80445566u, false, false);
    ASSERT_EQ(rec.texts.size(), 1u);
    EXPECT_EQ(uint32_t(rec.texts[0].background), 0xFF000000u);
    EXPECT_FALSE(rec.texts[0].clipped);
}

// The colours value packs two palette indices: the text's in the low half, the background's from
// bit 16. So 7 | 255 << 16 is text 7 on background 255. With the box flag, index 0 still gets a
// shadow, while index 16, whose colour is black, gets none.
TEST_F(Text2D, PaletteTextTakesTheBasePaletteAndItsShadowRule) {
    palette[7] = {1, 2, 3};  // the working palette is not used
    struct {
        uint32_t colours;
        int flags;
        bool shadow;
        uint32_t colour, background;
    } cases[] = {
        {0, 0, false, 0xFF000000u, 0xFF000000u},
        {7 | 255u << 16, 0x100, true, 0xFFA8A8A8u, 0x00FCFCFCu},
        {7, 0x100, true, 0xFFA8A8A8u, 0x00010101u},        // background 0: the fixed near-black
        {7 | 16u << 16, 0x100, false, 0xFFA8A8A8u, 0u},  // a black background: no shadow
    };
    for (const auto& c : cases) {
        rec.texts.clear();
        g2d_text_pal("T", 1, 2, c.flags, 0, c.colours, false);
        // Two entries mean shadow and text; the text is the last, which is why back() is read
        // below.
        ASSERT_EQ(rec.texts.size(), c.shadow ? 2u : 1u) << std::hex << c.colours;
        EXPECT_EQ(uint32_t(rec.texts.back().colour), c.colour) << std::hex << c.colours;
        EXPECT_EQ(uint32_t(rec.texts.back().background), c.background) << std::hex << c.colours;
    }
}

// Fonts are made at the first draw in a slot, so handles follow the order of use: slot 2 gets 1,
// slot 3 gets 2, slot 0 gets 3.
TEST_F(Text2D, SlotsAreMadeOnceAndAgainAfterShutdown) {
    EXPECT_EQ(g2d_text_width(3, "ABCD"), 32);  // no font yet: 8 a character
    g2d_text("x", 0, 0, 0, 2, 0, 0, false, false);
    g2d_text("y", 0, 0, 0, 2, 0, 0, false, false);
    g2d_text("z", 0, 0, 0, 3, 0, 0, false, false);
    g2d_text("w", 0, 0, 0, 0, 0, 0, false, false);
    ASSERT_EQ(rec.fonts.size(), 3u);
    EXPECT_EQ(rec.fonts[0].face, g2d_font_face(2));
    EXPECT_EQ(rec.fonts[0].height, 12);
    EXPECT_EQ(rec.fonts[0].width, 4);
    EXPECT_EQ(rec.fonts[1].height, 18);
    EXPECT_EQ(rec.fonts[2].height, 16);
    EXPECT_EQ(rec.fonts[2].face, g2d_font_face(0));
    EXPECT_EQ(rec.texts[1].font, 1);
    EXPECT_EQ(rec.texts[2].font, 2);
    EXPECT_EQ(g2d_text_width(3, "ABCD"), 40);  // the device measures now
    // Measuring selects the slot's font first: handle 2 is slot 3's, though slot 0 was drawn last.
    EXPECT_EQ(rec.selectedFont, 2);

    g2d_shutdown();
    // Deleted in slot order, 0, 2, 3, which is handles 3, 1, 2; the unused slot 1 has nothing to
    // delete.
    EXPECT_EQ(rec.deletedFonts, (std::vector<int>{3, 1, 2}));
    for (const g2d_font_slot& s : g2d_fonts) {
        EXPECT_EQ(s.handle, -1);
        EXPECT_EQ(s.created, 0);
    }
    EXPECT_EQ(g2d_text_width(3, "ABCD"), 32);
    g2d_text("x", 0, 0, 0, 2, 0, 0, false, false);
    // The fourth font in all: slot 2 was emptied by the shutdown and has to be made anew.
    EXPECT_EQ(rec.fonts.size(), 4u);
}

// With no font made, widths fall back to 8 a character, so "abc" is 24 even for a slot that does
// not exist.
TEST_F(Text2D, SwitchedOffOrOutOfRangeDrawsNothingButStillMeasures) {
    disable_font_display = 1;
    g2d_text_pal("shadowed", 0, 0, 0, 0, 7 | 255u << 16, false);
    EXPECT_TRUE(rec.texts.empty());
    EXPECT_TRUE(rec.fonts.empty());
    EXPECT_EQ(g2d_text_width(0, "abc"), 24);
    // Switched on again before the loop, so that the slot number alone keeps the text from being
    // drawn.
    disable_font_display = 0;
    for (int slot : {-1, 4, 9}) {
        g2d_text("x", 0, 0, 0, slot, 0, 0, false, true);
        EXPECT_EQ(g2d_text_width(slot, "abc"), 24);
    }
    EXPECT_TRUE(rec.texts.empty());
    // Null text measures 0 and draws nothing, even in a valid slot.
    EXPECT_EQ(g2d_text_width(0, nullptr), 0);
    g2d_text(nullptr, 0, 0, 0, 0, 0, 0, false, false);
    EXPECT_TRUE(rec.texts.empty());
}

}  // namespace
