/*
 * Checks the working palette against the base table, both for a full load and for one that keeps
 * the current entries, and pins sample entries of that table.
 */
#include <gtest/gtest.h>

#include "scene/palette.h"

namespace {

TEST(Palette, LoadCopiesTheBasePaletteAndKeepsWhiteLast) {
    // Three different values let a swapped channel or an overwritten entry show.
    palette.fill({1, 2, 3});
    palette_load(1);  // keep: only entry 255 changes
    EXPECT_EQ(palette[0].r, 1);
    EXPECT_EQ(palette[254].b, 3);
    EXPECT_EQ(palette[255].r, 63);
    EXPECT_EQ(palette[255].b, 63);
    palette_load(0);
    // Entry 255 can be compared too, because the base table's own last entry is already white (63,
    // 63, 63).
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(palette[i].r, base_palette[i].r) << i;
        EXPECT_EQ(palette[i].g, base_palette[i].g) << i;
        EXPECT_EQ(palette[i].b, base_palette[i].b) << i;
    }
}

TEST(Palette, BasePaletteEntries) {
    struct {
        int index, r, g, b;
    } cases[] = {{0, 0, 0, 0},     {4, 42, 0, 0},   {15, 63, 63, 63}, {16, 0, 0, 0},    {63, 47, 47, 47},
                 {64, 10, 0, 0},   {79, 63, 0, 0},  {94, 61, 63, 0},  {103, 8, 46, 8},  {104, 5, 11, 8},
                 {127, 63, 52, 45}, {143, 59, 51, 47}, {159, 63, 62, 62}, {160, 0, 0, 0}, {254, 0, 0, 0},
                 {255, 63, 63, 63}};
    for (auto c : cases) {
        EXPECT_EQ(base_palette[c.index].r, c.r) << c.index;
        EXPECT_EQ(base_palette[c.index].g, c.g) << c.index;
        EXPECT_EQ(base_palette[c.index].b, c.b) << c.index;
    }
}

}  // namespace
