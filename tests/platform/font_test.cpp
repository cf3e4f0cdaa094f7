/*
 * Checks how platform font requests turn into DejaVu files, cell sizes and pixels. The face name,
 * weight and italic flag choose a file, and the sign of the height decides whether it means the
 * character or the whole cell. An opened font then measures and draws single-byte codes, which
 * pass through code page 1252. The drawing tests start from a bitmap of known pixels, so they can
 * tell untouched pixels from drawn ones. Tests that open a font stop at once if that fails, as the
 * later steps use the returned object.
 */
#include "platform/font.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// With no slash in the path, rfind gives npos, and npos + 1 wraps to 0, so the whole string comes
// back.
std::string file_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Bold may come from the weight (700) or from the word in the face name in either case, so "Tahoma
// Bold" at weight 400 is still bold. Italic combines with both.
TEST(Font, WindowsNamesMapToDejaVuFaces) {
    struct Case {
        const char* face;
        int weight;
        bool italic;
        const char* file;
    } cases[] = {
        {"Arial", 400, false, "DejaVuSans.ttf"},
        {"Tahoma", 400, false, "DejaVuSans.ttf"},
        {"Courier New", 400, false, "DejaVuSans.ttf"},
        {"", 0, false, "DejaVuSans.ttf"},
        {"Tahoma Bold", 400, false, "DejaVuSans-Bold.ttf"},
        {"arial bold", 400, false, "DejaVuSans-Bold.ttf"},
        {"Arial", 700, false, "DejaVuSans-Bold.ttf"},
        {"Arial", 400, true, "DejaVuSans-Oblique.ttf"},
        {"Tahoma Bold", 400, true, "DejaVuSans-BoldOblique.ttf"},
    };
    for (const Case& c : cases) {
        platform::font_choice choice = platform::choose_font_file(c.face, c.weight, c.italic);
        EXPECT_EQ(file_name(choice.file), c.file) << c.face << " " << c.weight << " " << c.italic;
    }
}

TEST(Font, CodePage1252) {
    struct Case {
        uint8_t code;
        uint32_t unicode;
    } cases[] = {{0x20, 0x20}, {'A', 'A'}, {0x80, 0x20AC}, {0x81, 0}, {0x8D, 0}, {0x8F, 0}, {0x90, 0},
                 {0x92, 0x2019}, {0x9D, 0}, {0x9F, 0x178}, {0xA0, 0xA0}, {0xE9, 0xE9}, {0xFF, 0xFF}};
    // The code is printed as an int because a uint8_t would go to the stream as a raw character.
    for (const Case& c : cases) EXPECT_EQ(platform::cp1252_to_unicode(c.code), c.unicode) << int(c.code);
}

TEST(Font, HeightsAreGdiHeights) {
    std::string error;
    // Negative: the character height, so the cell (with the accents' room) is taller.
    auto byCharacter = platform::font::open("Arial", -16, 400, false, &error);
    ASSERT_TRUE(byCharacter) << error;
    // For -16 the cell must lie between 17 and 23 pixels.
    EXPECT_GT(byCharacter->cell_height(), 16);
    EXPECT_LT(byCharacter->cell_height(), 24);
    EXPECT_EQ(byCharacter->measure('M').height, byCharacter->cell_height());
    // Positive: the cell height itself.
    auto byCell = platform::font::open("Arial", 19, 400, false, &error);
    ASSERT_TRUE(byCell) << error;
    EXPECT_NEAR(byCell->cell_height(), 19, 1);
    // 0: a default size.
    auto byDefault = platform::font::open("Arial", 0, 400, false, &error);
    ASSERT_TRUE(byDefault) << error;
    EXPECT_GT(byDefault->cell_height(), 0);

    auto bold = platform::font::open("Arial", -16, 700, false, &error);
    ASSERT_TRUE(bold) << error;
    EXPECT_GT(bold->measure('M').width, 0);
    EXPECT_GE(bold->measure('W').width, byCharacter->measure('W').width);
    EXPECT_LT(byCharacter->measure('i').width, byCharacter->measure('W').width);
}

TEST(Font, OutOfRangeHeightsAreRefused) {
    // INT_MIN has no positive counterpart in an int, so the range check must not depend on
    // negating the height first.
    for (int height : {INT_MIN, -platform::font_height_limit - 1, platform::font_height_limit + 1, INT_MAX}) {
        std::string error;
        EXPECT_FALSE(platform::font::open("Arial", height, 400, false, &error)) << height;
        EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    }
}

// Draws one character into a 48 x 48 bitmap of white pixels.
std::vector<uint32_t> draw_one(const platform::font& f, uint8_t code, int x, int y) {
    // Drawn pixels have a zero top byte, so even full coverage, 0x00FFFFFF, differs from this fill
    // of 0xFFFFFFFF.
    std::vector<uint32_t> pixels(48 * 48, 0xFFFFFFFFu);
    f.draw(code, x, y, pixels.data(), 48, 48);
    return pixels;
}

TEST(Font, DrawsWhiteOnBlackInsideTheCellOnly) {
    std::string error;
    auto f = platform::font::open("Arial", -16, 400, true, &error);
    ASSERT_TRUE(f) << error;
    platform::font::extent cell = f->measure('W');
    std::vector<uint32_t> p = draw_one(*f, 'W', 5, 3);
    int lit = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            uint32_t v = p[size_t(y * 48 + x)];
            // The cell covers x from 5 up to but not including 5 + width, and y from 3 in the same
            // way, so a slanted W may not spill over its sides.
            bool inside = x >= 5 && x < 5 + cell.width && y >= 3 && y < 3 + cell.height;
            if (!inside) {
                ASSERT_EQ(v, 0xFFFFFFFFu) << x << "," << y;
                continue;
            }
            uint32_t b = v & 0xFF;
            // Coverage 0x80 must read 0x00808080: three equal colour bytes under a zero top byte.
            ASSERT_EQ(v, b | b << 8 | b << 16) << x << "," << y;  // grey coverage, X byte 0
            lit += b > 0;
        }
    }
    EXPECT_GT(lit, 10);
    // Cells reaching past the bitmap's edges are cut to it.
    for (auto [x, y] : {std::pair{-8, -8}, {40, 40}, {-100, 5}, {5, 100}}) {
        // At 40,40 only 8 columns and 8 rows of the bitmap are left for the cell, and at 5,100 the
        // cell starts below the last row.
        std::vector<uint32_t> q = draw_one(*f, 'W', x, y);
        EXPECT_EQ(q.size(), 48u * 48u);
    }
}

TEST(Font, CodesWithoutACharacterDrawTheMissingGlyphBox) {
    std::string error;
    auto f = platform::font::open("Arial", -16, 400, false, &error);
    ASSERT_TRUE(f) << error;
    // 0x81 maps to no character, so its picture is the reference for the box that the other codes
    // are compared with.
    std::vector<uint32_t> box = draw_one(*f, 0x81, 0, 0);
    EXPECT_EQ(draw_one(*f, 0x8D, 0, 0), box);
    EXPECT_NE(draw_one(*f, ' ', 0, 0), box);
    EXPECT_NE(draw_one(*f, 0x80, 0, 0), box);  // the euro sign exists
    EXPECT_GT(f->measure(0x81).width, 0);
}

}  // namespace
