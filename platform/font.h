#pragma once
// Fonts as GDI hands them to the renderer, rasterised by FreeType from the
// DejaVu faces: a Windows face name maps to the nearest DejaVu face, heights
// are GDI's (negative: the character height in pixels, positive: the cell
// height, 0: a default), and characters are single bytes of code page 1252.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character of a code page 1252 byte; 0 for the five codes
// that have none (0x81, 0x8D, 0x8F, 0x90, 0x9D).
uint32_t cp1252_to_unicode(uint8_t code);

// The DejaVu file that stands in for a Windows face: every name maps to
// DejaVu Sans; a name holding the word "Bold" or a weight of 600 and above
// takes the bold face, italic the oblique one.
struct font_choice {
    std::string file;  // full path
    bool bold = false;
    bool italic = false;
};
font_choice choose_font_file(std::string_view face, int weight, bool italic);

// Heights beyond this many pixels are refused.
constexpr int font_height_limit = 2048;

// One rasterised font: a face at one pixel size.
class font {
public:
    // Null, with the reason in `error`, when the face cannot be opened or
    // the height is outside +-font_height_limit.
    static std::unique_ptr<font> open(std::string_view face, int height, int weight, bool italic,
                                      std::string* error);
    ~font();
    font(const font&) = delete;
    font& operator=(const font&) = delete;

    // What GetTextExtentPoint32 gives for one character: its advance and
    // the cell height.
    struct extent {
        int width = 0;
        int height = 0;
    };
    extent measure(uint8_t code) const;
    int cell_height() const { return ascent_ + descent_; }
    int ascent() const { return ascent_; }
    const std::string& file() const { return file_; }

    // Draws one character antialiased, white on an opaque black cell whose
    // top-left corner is (x, y), into top-down 32-bit pixels (bytes B, G, R,
    // X; coverage in each colour byte). Nothing lands outside the cell or
    // the bitmap. A code without a character draws the missing-glyph box.
    void draw(uint8_t code, int x, int y, uint32_t* pixels, int width, int height) const;

private:
    struct faces;
    font() = default;
    unsigned glyph_of(uint8_t code) const;
    std::unique_ptr<faces> ft_;
    std::string file_;
    int ascent_ = 0;
    int descent_ = 0;
};

}  // namespace platform
