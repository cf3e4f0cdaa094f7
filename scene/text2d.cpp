// Text of the 2D layer and its font slots.
#include "scene/text2d.h"

#include <cstring>

#include "core/core.h"
#include "render/render.h"
#include "scene/batch.h"
#include "scene/palette.h"

// The created flag, not the handle value, tells whether a slot has been set up; g2d_text sets it
// and g2d_fonts_shutdown clears it.
g2d_font_slot g2d_fonts[g2d_font_slot_count];
uint8_t disable_font_display = 0;

namespace {

GfxLogFont make_template(int height, int width, bool fixedPitch, const char* face) {
    GfxLogFont f;
    f.lfHeight = height;
    f.lfWidth = width;
    f.lfCharSet = 1;   // DEFAULT_CHARSET
    f.lfQuality = 2;   // PROOF_QUALITY
    f.lfPitchAndFamily = fixedPitch ? 1 : 0;  // FIXED_PITCH : DEFAULT_PITCH
    std::strncpy(f.lfFaceName, face, sizeof f.lfFaceName - 1);
    return f;
}

// The order must match g2d_font_face, which treats slots 0 and 1 as the first face and 2 and 3 as
// the second.
const GfxLogFont templates[g2d_font_slot_count] = {
    make_template(16, 0, false, "Tahoma Bold"),
    make_template(20, 0, false, "Tahoma Bold"),
    make_template(12, 4, true, "Arial"),
    make_template(18, 6, true, "Arial"),
};

bool valid_slot(int slot) { return slot >= 0 && slot < g2d_font_slot_count; }

// 0x00BBGGRR and 0xAABBGGRR to 0xAARRGGBB: red and blue swap.
uint32_t swap_red_blue(uint32_t c) { return (c & 0xFF00FF00u) | (c >> 16 & 0xFF) | (c & 0xFF) << 16; }

// The index wraps at 256, and each component is shifted up two bits, so 63 becomes 252.
uint32_t base_colour(int index) {
    const palette_colour& c = base_palette[size_t(index & 255)];
    return uint32_t(c.b << 2) << 16 | uint32_t(c.g << 2) << 8 | uint32_t(c.r << 2);  // 0x00BBGGRR
}

}  // namespace

// A slot outside the table yields template 0, so the reference is valid for every argument.
const GfxLogFont& g2d_font_template(int slot) { return templates[valid_slot(slot) ? slot : 0]; }

const char* g2d_font_face(int slot) {
    const bool first = slot < 2;
    const char* face = config.getString(first ? "ZRKFontName1" : "ZRKFontName2");
    if (face && *face) return face;
    return first ? "Tahoma Bold" : "Arial";
}

void g2d_text(const char* text, int x, int y, int flags, int slot, uint32_t colour, uint32_t background, bool clip,
              bool shadow) {
    if (disable_font_display || !text || !gfx || !valid_slot(slot)) return;
    g2d_font_slot& s = g2d_fonts[slot];
    if (!s.created) {
        s.created = 1;  // a failed creation is not tried again
        s.handle = gfx->createFont(g2d_font_face(slot), &templates[slot]);
    }
    gfx->selectFont(s.handle);
    const int vbits = flags & 3, hbits = flags >> 2 & 3;
    // The device numbers centre and bottom the other way round from the flags: 1 becomes 2, 2
    // becomes 1, and the unused 3 falls back to top.
    const int v = vbits == 1 ? 2 : vbits == 2 ? 1 : 0;
    const int h = hbits == 1 || hbits == 2 ? hbits : 0;
    GfxRect area{g2d_clip.left, g2d_clip.top, g2d_clip.right, g2d_clip.bottom};
    const GfxRect* rect = clip ? &area : nullptr;
    // The shadow goes first so that the text covers it, and it takes the same background value as
    // text without a box.
    if (shadow) gfx->drawText(text, x + 1, y + 1, int(0xFF000000u), h, v, rect, int(0xFF000000u));
    const int back = flags & g2d_text_background ? int(swap_red_blue(background)) : int(0xFF000000u);
    gfx->drawText(text, x, y, int(swap_red_blue(colour) | 0xFF000000u), h, v, rect, back);
}

void g2d_text_pal(const char* text, int x, int y, int flags, int slot, uint32_t colours, bool clip) {
    const int fore = int(colours & 255), backIndex = int(colours >> 16 & 255);
    const uint32_t back = backIndex == 0 ? 0x00010101u : base_colour(backIndex);
    // This tests the resolved colour, not the index: colours = 15 has background index 0, which
    // becomes 0x00010101, so the text is shadowed.
    const bool shadow = fore != 0 && back != 0;
    g2d_text(text, x, y, flags, slot, base_colour(fore), back, clip, shadow);
}

int g2d_text_width(int slot, const char* text) {
    if (!text) return 0;
    const int length = int(std::strlen(text));
    // Measuring does not create the font, so "Fire" measures 32 until g2d_text first uses the
    // slot.
    if (!valid_slot(slot) || !g2d_fonts[slot].created || !gfx) return 8 * length;
    gfx->selectFont(g2d_fonts[slot].handle);
    return gfx->getTextWidth(text, length);
}

void g2d_fonts_shutdown() {
    for (g2d_font_slot& s : g2d_fonts) {
        // Without a device the handle is just forgotten; clearing created lets g2d_text make the
        // font again.
        if (s.created && gfx) gfx->deleteFont(s.handle);
        s.handle = -1;
        s.created = 0;
    }
}
