// Fonts over FreeType with the DejaVu faces.
#include "platform/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <cstddef>

namespace platform {

namespace {

// The trailing slash matters, because choose_font_file appends the file name directly.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// Codes 0x80 to 0x9F of code page 1252; 0 where the code page has no character.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// GDI's height when the caller leaves it 0: a cell of 16 pixels.
constexpr int kDefaultCellHeight = 16;

// Matches "bold" anywhere in the name, so "Semibold" counts too. The cast to unsigned char is
// needed because tolower is undefined for negative char values.
bool names_bold(std::string_view face) {
    std::string lower(face);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("bold") != std::string::npos;
}

}  // namespace

// Outside 0x80 to 0x9F the code is its own Unicode value. 0x80 gives 0x20AC, while 0x81 gives 0,
// which glyph_of turns into the missing-glyph box.
uint32_t cp1252_to_unicode(uint8_t code) {
    if (code >= 0x80 && code < 0xA0) return kHighControls[code - 0x80];
    return code;
}

// The face name only influences boldness; the family is always DejaVu Sans.
font_choice choose_font_file(std::string_view face, int weight, bool italic) {
    font_choice c;
    c.bold = weight >= 600 || names_bold(face);
    c.italic = italic;
    const char* name = c.bold ? (italic ? "DejaVuSans-BoldOblique.ttf" : "DejaVuSans-Bold.ttf")
                              : (italic ? "DejaVuSans-Oblique.ttf" : "DejaVuSans.ttf");
    c.file = std::string(kFontFolder) + name;
    return c;
}

struct font::faces {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first, since closing the library also destroys its faces. The null checks let
    // a half-finished open clean up through this destructor.
    ~faces() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

font::~font() = default;

std::unique_ptr<font> font::open(std::string_view faceName, int height, int weight, bool italic,
                                 std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<font> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (height < -font_height_limit || height > font_height_limit)
        return fail("font height " + std::to_string(height) + " is out of range");
    font_choice choice = choose_font_file(faceName, weight, italic);
    // Without the oblique file (a machine with only the core DejaVu faces)
    // the upright face is slanted instead.
    bool slant = false;
    std::error_code ec;
    // With the error code this does not throw; a failed check counts as a missing file and leads
    // to the slanted upright face.
    if (italic && !std::filesystem::exists(choice.file, ec)) {
        choice = choose_font_file(faceName, weight, false);
        slant = true;
    }

    std::unique_ptr<font> f(new font);
    f->ft_ = std::make_unique<faces>();
    f->file_ = choice.file;
    if (FT_Init_FreeType(&f->ft_->library) != 0) return fail("FreeType does not start");
    if (FT_New_Face(f->ft_->library, choice.file.c_str(), 0, &f->ft_->face) != 0)
        return fail("cannot open the font file " + choice.file);
    FT_Face face = f->ft_->face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return fail(choice.file + " is not a scalable font");

    // The cell is the Windows ascent and descent of the face, as GDI measures it.
    long up = face->ascender, down = -face->descender;
    // A missing OS/2 table or a zero Windows ascent leaves the ascender and the negated descender
    // in use.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->usWinAscent) {
        up = os2->usWinAscent;
        down = os2->usWinDescent;
    }
    if (up + down <= 0) return fail(choice.file + " has no cell height");
    long em = face->units_per_EM;
    if (height == 0) height = kDefaultCellHeight;
    // A negative height is the em size itself; a positive one is the whole cell, scaled to an em
    // and rounded. With em 2048, up 1901 and down 483, height 16 gives 33960 / 2384 = 14, then
    // ascent 13 and descent 3.
    long ppem = height < 0 ? -long(height) : (long(height) * em + (up + down) / 2) / (up + down);
    ppem = std::max(1L, ppem);
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)) != 0) return fail("the font cannot take that size");
    f->ascent_ = int((up * ppem + em / 2) / em);
    f->descent_ = int((down * ppem + em / 2) / em);
    if (slant) {
        // In 16.16 fixed point 0x3333 is about 0.2, so a point 10 pixels above the baseline moves
        // 2 to the right. The face applies it to each glyph loaded later.
        FT_Matrix shear{0x10000, 0x3333, 0, 0x10000};  // about 11 degrees, as an oblique face leans
        FT_Set_Transform(face, &shear, nullptr);
    }
    return f;
}

unsigned font::glyph_of(uint8_t code) const {
    uint32_t u = cp1252_to_unicode(code);
    // Glyph 0 is the face's missing-glyph box.
    return u ? FT_Get_Char_Index(ft_->face, u) : 0;
}

// Leaves the glyph loaded in the face's slot, which draw relies on. The advance is in 64ths of a
// pixel, so 500 rounds to 8.
font::extent font::measure(uint8_t code) const {
    extent e;
    e.height = cell_height();
    if (FT_Load_Glyph(ft_->face, glyph_of(code), FT_LOAD_DEFAULT) == 0)
        e.width = int((ft_->face->glyph->advance.x + 32) >> 6);
    return e;
}

void font::draw(uint8_t code, int x, int y, uint32_t* pixels, int width, int height) const {
    if (!pixels || width <= 0 || height <= 0) return;
    // No other glyph may be loaded between this call and FT_Render_Glyph, which renders what
    // measure left in the slot.
    extent cell = measure(code);
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = std::min(x + cell.width, width), bottom = std::min(y + cell.height, height);
    if (left >= right || top >= bottom) return;
    // The visible cell is cleared to 0 first, so it is blank even when rendering fails.
    for (int row = top; row < bottom; ++row)
        std::fill(pixels + size_t(row) * size_t(width) + size_t(left),
                  pixels + size_t(row) * size_t(width) + size_t(right), 0u);
    FT_GlyphSlot slot = ft_->face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    const FT_Bitmap& b = slot->bitmap;
    // bitmap_top counts upward from the baseline, which lies ascent_ rows below y: with y 10,
    // ascent 13 and top 10, the bitmap starts at row 13.
    int originX = x + slot->bitmap_left, originY = y + ascent_ - slot->bitmap_top;
    for (int by = 0; by < int(b.rows); ++by) {
        int py = originY + by;
        if (py < top || py >= bottom) continue;
        const uint8_t* src = b.buffer + ptrdiff_t(by) * b.pitch;
        for (int bx = 0; bx < int(b.width); ++bx) {
            int px = originX + bx;
            // Ink that leans out of the cell is cut, so it cannot overwrite a neighbouring
            // character.
            if (px < left || px >= right) continue;
            uint32_t v = src[bx];
            // Coverage becomes a grey with a zero top byte, 0x80 giving 0x808080; it replaces the
            // pixel without blending.
            pixels[size_t(py) * size_t(width) + size_t(px)] = v | v << 8 | v << 16;
        }
    }
}

}  // namespace platform
