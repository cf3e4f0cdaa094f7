/*
 * Holds a fixed 256-colour table computed at compile time and a working copy that other code may
 * change. build_base_palette fills the ranges in index order and leaves the rest black;
 * palette_load copies the result over the working table. The working table is all black until the
 * first load without `keep`.
 */
#include "scene/palette.h"

namespace {

constexpr palette_table build_base_palette() {
    // The empty braces zero every entry, so an index that no range below writes is black.
    palette_table p{};
    // The 16 standard VGA colours.
    constexpr palette_colour vga[16] = {{0, 0, 0},   {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                        {42, 0, 0},  {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i) p[i] = vga[i];
    // Entries 16..63 are a grey ramp from 0 to 47: entry 40 is (24, 24, 24). It stops short of
    // white, which sits at 15 and 255.
    for (int i = 16; i < 64; ++i) p[i] = {uint8_t(i - 16), uint8_t(i - 16), uint8_t(i - 16)};
    constexpr uint8_t reds[16] = {10, 13, 17, 20, 24, 27, 31, 34, 38, 41, 45, 48, 52, 56, 59, 63};
    for (int i = 0; i < 16; ++i) p[64 + i] = {reds[i], 0, 0};
    // Red stays at 63 while green climbs, except in entry 94, where red drops to 61.
    constexpr palette_colour oranges[16] = {{63, 9, 0},  {63, 12, 0}, {63, 17, 0}, {63, 21, 0},
                                            {63, 24, 0}, {63, 29, 0}, {63, 33, 0}, {63, 36, 0},
                                            {63, 41, 0}, {63, 45, 0}, {63, 48, 0}, {63, 53, 0},
                                            {63, 57, 0}, {63, 60, 0}, {61, 63, 0}, {63, 63, 0}};
    for (int i = 0; i < 16; ++i) p[80 + i] = oranges[i];
    // Greens and blues have eight steps each, at 96..103 and 104..111; the ramps around them have
    // sixteen. Changing a length here means moving the start index of every later range.
    constexpr palette_colour greens[8] = {{0, 21, 0}, {0, 24, 0}, {1, 28, 1}, {1, 31, 1},
                                          {3, 35, 3}, {4, 38, 4}, {6, 42, 6}, {8, 46, 8}};
    for (int i = 0; i < 8; ++i) p[96 + i] = greens[i];
    constexpr palette_colour blues[8] = {{5, 11, 8},   {6, 10, 14},  {8, 12, 18},  {10, 15, 21},
                                         {11, 16, 25}, {13, 18, 28}, {14, 20, 32}, {16, 22, 36}};
    for (int i = 0; i < 8; ++i) p[104 + i] = blues[i];
    constexpr palette_colour browns[16] = {{23, 6, 2},   {25, 8, 2},   {28, 9, 3},   {31, 11, 5},
                                           {33, 14, 6},  {36, 16, 9},  {39, 19, 11}, {41, 24, 17},
                                           {44, 27, 18}, {47, 31, 23}, {49, 34, 27}, {52, 37, 30},
                                           {55, 41, 33}, {57, 44, 37}, {60, 48, 40}, {63, 52, 45}};
    for (int i = 0; i < 16; ++i) p[112 + i] = browns[i];
    constexpr palette_colour teals[16] = {{7, 12, 13},  {9, 15, 13},  {11, 17, 12}, {15, 19, 14},
                                          {20, 21, 17}, {24, 23, 20}, {27, 26, 23}, {31, 29, 25},
                                          {34, 32, 28}, {38, 35, 31}, {41, 38, 33}, {45, 40, 36},
                                          {48, 43, 39}, {52, 46, 41}, {55, 48, 44}, {59, 51, 47}};
    for (int i = 0; i < 16; ++i) p[128 + i] = teals[i];
    constexpr palette_colour mauves[16] = {{8, 8, 11},   {11, 10, 14}, {15, 13, 18}, {18, 17, 21},
                                           {22, 20, 24}, {26, 23, 28}, {30, 26, 31}, {35, 30, 35},
                                           {38, 33, 38}, {42, 37, 41}, {45, 41, 44}, {49, 45, 47},
                                           {52, 49, 50}, {56, 53, 54}, {59, 57, 57}, {63, 62, 62}};
    for (int i = 0; i < 16; ++i) p[144 + i] = mauves[i];
    // 160..254 stay black.
    p[255] = {63, 63, 63};
    return p;
}

}  // namespace

// constinit makes the compiler refuse a run-time initialiser, so static constructors elsewhere can
// read the table whatever their order.
constinit const palette_table base_palette = build_base_palette();
palette_table palette{};

void palette_load(int keep) {
    // Without `keep` this also blacks out the sky entries 240..254. palette_update_daylight
    // rewrites them only when the brightness differs from daylight_level, so setting that to -1
    // brings them back at the next update that finds a day cycle.
    if (!keep) palette = base_palette;
    palette[255] = {63, 63, 63};
}
