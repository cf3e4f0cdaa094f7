#pragma once
// Text of the 2D layer through the device's fonts: four font slots made on
// first use, alignment flags, colour conversion, clip and drop shadow.
#include <cstdint>

struct GfxLogFont;

struct g2d_font_slot {
    int32_t handle = 0;
    int32_t created = 0;
};
constexpr int g2d_font_slot_count = 4;
extern g2d_font_slot g2d_fonts[g2d_font_slot_count];
// The font description of a slot (0..3), before the face is put in.
const GfxLogFont& g2d_font_template(int slot);
// The face of a slot: the option ZRKFontName1 (slots 0, 1) or ZRKFontName2
// (slots 2, 3), or its default when the configuration has none.
const char* g2d_font_face(int slot);

// While set, g2d_text draws nothing (the widths are still measured).
extern uint8_t disable_font_display;

// Text flags: bits 0..1 vertical (0 top at y, 1 centred, 2 bottom at y),
// bits 2..3 horizontal (0 left edge at x, 1 right edge, 2 centred), 0x100 a
// background box.
enum : int { g2d_text_background = 0x100 };

// Draws `text` at (x, y) in font slot 0..3 (another slot draws nothing).
// colour is 0x00BBGGRR (always opaque), background 0xAABBGGRR (with flag
// 0x100 only); clip limits it to g2d_clip; shadow draws a black copy one
// pixel right and down first.
void g2d_text(const char* text, int x, int y, int flags, int slot, uint32_t colour, uint32_t background, bool clip,
              bool shadow);
// The same in base-palette colours: bits 0..7 the text, bits 16..23 the
// background (0: 0x00010101). Shadowed when both indices are not 0.
void g2d_text_pal(const char* text, int x, int y, int flags, int slot, uint32_t colours, bool clip);
// Pixel width of the text in the slot's font; 8 a character while the font
// is not made yet.
int g2d_text_width(int slot, const char* text);
// Deletes every made font; the next text makes it again.
void g2d_fonts_shutdown();
