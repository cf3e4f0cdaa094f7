#pragma once
// The builder's small pixel font (data/art/font.txt): glyphs three pixels
// wide and five high, drawn into the HUD art's labels and the logo movie.
#include <array>
#include <cstdint>
#include <map>

#include "tools/databuild/modules.h"

namespace databuild {

inline constexpr int glyph_w = 3, glyph_h = 5, glyph_advance = 4;
using glyph = std::array<uint8_t, glyph_w * glyph_h>;  // row by row, 1 lit

// The glyphs of font.txt by character; errors are reported.
std::map<char, glyph> read_font(build_context& ctx);

}  // namespace databuild
