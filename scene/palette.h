#pragma once
// The 256-colour palettes that the palette colours of the HUD and of 8-bit
// bitmaps refer to. Colours are 6-bit (0..63) red, green, blue; a user shifts
// each left by 2.
#include <array>
#include <cstdint>

struct palette_colour {
    uint8_t r, g, b;
};
using palette_table = std::array<palette_colour, 256>;

// The fixed palette of the program; never changed.
extern const palette_table base_palette;
// The working palette: entries 240..254 carry the daylight sky on planet
// surfaces, entry 255 is always white.
extern palette_table palette;

// Unless `keep` is set, copies the base palette into the working palette;
// then sets entry 255 to white (63, 63, 63) in every case.
void palette_load(int keep);
