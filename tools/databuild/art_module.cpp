// The HUD art and the space backdrop's pictures, drawn from the sources of
// data/art/: the icon sheets icons1.tga and icons2.tga with labels in the
// small pixel font of font.txt, the flare sprites (RESLIB3), and for each sky
// of regions.txt its six face pictures, its environment cube map and its
// line of skybox.ini (RESLIB4), and the effects' textures of effects.txt
// (sparks, smoke, glows, beams, shock rings, the tunnel and the anomalies),
// and the on-foot HUD's pictures of foot.txt (item icons, masks, the map
// face and the caret sprites), and the crew portraits of portraits.txt.
// Everything is computed from seeds with integer noise, so every build gives
// the same bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/databuild/modules.h"
#include "tools/databuild/pixel_font.h"

namespace databuild {

namespace {

// Builds the string from both iterators, so zero bytes inside a binary file survive; the writers
// that return byte vectors pass through here before add_to_set.
std::string as_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The canvas the art here is drawn on. It starts as transparent black. set() overwrites without
// blending and drops coordinates outside the picture, so shapes may run over an edge; code that
// writes px directly must keep its own index in range.
struct picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0xAARRGGBB, top row first
    picture(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height), 0) {}
    void set(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
};

// ---- sources ----

struct art_reader {
    build_context& ctx;
    std::optional<source_doc> doc;

    // The document is empty when the read gave nothing. ints() and error() dereference it for the
    // line position, so callers test doc first and return early.
    art_reader(build_context& c, const char* file) : ctx(c), doc(c.read(std::string("art/") + file)) {}

    // The integer values of a field, each within lo..hi; empty after an error.
    std::vector<int> ints(const source_field& field, size_t first, size_t n, int lo, int hi) {
        // An empty result means the error has already been reported, so callers just skip the
        // line. One bad value discards the values read before it.
        std::vector<int> out;
        // Only a lower limit: further values after the range pass here, so callers that need an
        // exact count compare values.size() themselves. "first" lets a line begin with a file
        // name, as the mask lines do with 1.
        if (field.values.size() < first + n) {
            ctx.diag.error(doc->where(field.line), "\"" + field.key + "\" needs " + std::to_string(first + n) +
                                                       " values");
            return {};
        }
        for (size_t i = first; i < first + n; ++i) {
            std::optional<int64_t> v = parse_integer(field.values[i].text, lo, hi);
            // The token's kind is tested as well as its text, so a number written as something
            // other than a plain word is refused too.
            if (!v || field.values[i].kind != token::word) {
                ctx.diag.error(doc->where(field.line), "\"" + field.key + "\" value " + field.values[i].text +
                                                           " is no integer from " + std::to_string(lo) + " to " +
                                                           std::to_string(hi));
                return {};
            }
            out.push_back(int(*v));
        }
        return out;
    }
    void error(const source_field& field, const std::string& text) { ctx.diag.error(doc->where(field.line), text); }
};

}  // namespace

// Without font.txt the map comes back empty, and every non-empty label drawn later then fails in
// draw_label with its own error.
std::map<char, glyph> read_font(build_context& ctx) {
    std::map<char, glyph> font;
    art_reader r(ctx, "font.txt");
    if (!r.doc) return font;
    field_set f(*r.doc, r.doc->head, 1, ctx.diag);
    for (const source_field* field : f.all("glyph")) {
        // A line holds the character followed by glyph_h rows, so row y sits at value 1 + y below.
        if (field->values.size() != 1 + glyph_h || field->values[0].text.size() != 1) {
            r.error(*field, "\"glyph\" is one character and five rows");
            continue;
        }
        glyph g{};
        bool good = true;
        for (int y = 0; y < glyph_h; ++y) {
            const std::string& row = field->values[size_t(1 + y)].text;
            // A row of the wrong length clears "good" before the copy below indexes it, which
            // keeps row[x] inside the string. Later rows are no longer copied either.
            if (row.size() != glyph_w || row.find_first_not_of("#.") != std::string::npos) good = false;
            for (int x = 0; x < glyph_w && good; ++x) g[size_t(y * glyph_w + x)] = row[size_t(x)] == '#';
        }
        if (!good) r.error(*field, "a glyph row is three of '#' and '.'");
        // emplace keeps the first definition. A glyph with a bad row still takes its place in the
        // map, so a second line for the same character is reported as well.
        if (!font.emplace(field->values[0].text[0], g).second) r.error(*field, "the glyph is defined twice");
    }
    // Reports the fields nobody asked for, so it has to come after the last f.all() or f.one().
    f.finish();
    return font;
}

namespace {

// A label's pixels: white, centred in the rectangle x1..x2, y1..y2 (edges
// included). False when a character has no glyph or the label does not fit.
bool draw_label(picture& p, const std::map<char, glyph>& font, const std::string& text, int x1, int x2, int y1,
                int y2) {
    // Each character takes one advance, less the last column after the final one.
    const int width = int(text.size()) * glyph_advance - 1;
    // The edges are included, so the rectangle is x2 - x1 + 1 wide and this asks for at least two
    // spare columns and rows. Centring then leaves one or more free on either side, and the
    // letters never touch the border.
    if (text.empty() || width > x2 - x1 - 1 || glyph_h > y2 - y1 - 1) return false;
    // For rows 55..63 and a glyph five high, top is 55 + (9 - 5) / 2 = 57, so the letters fill
    // rows 57..61.
    const int left = x1 + (x2 - x1 + 1 - width) / 2, top = y1 + (y2 - y1 + 1 - glyph_h) / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        auto g = font.find(text[i]);
        // The letters before the unknown character are already drawn at this point; callers that
        // must not show a half label drop the picture.
        if (g == font.end()) return false;
        for (int y = 0; y < glyph_h; ++y)
            for (int x = 0; x < glyph_w; ++x)
                if (g->second[size_t(y * glyph_w + x)]) p.set(left + int(i) * glyph_advance + x, top + y, 0xFFFFFFFFu);
    }
    return true;
}

// Reads the sheet's width and height, each 1..4096. The callers go on without a sheet, so the
// remaining lines still get their numbers checked in the same run.
std::optional<picture> sheet_of(art_reader& r, field_set& f) {
    const source_field* size = f.one("size", true);
    if (!size) return std::nullopt;
    std::vector<int> wh = r.ints(*size, 0, 2, 1, 4096);
    if (wh.empty()) return std::nullopt;
    return picture(wh[0], wh[1]);
}

std::string icons1(build_context& ctx, const std::map<char, glyph>& font) {
    art_reader r(ctx, "icons1.txt");
    if (!r.doc) return {};
    field_set f(*r.doc, r.doc->head, 1, ctx.diag);
    std::optional<picture> sheet = sheet_of(r, f);
    for (const source_field* field : f.all("label")) {
        std::vector<int> v = r.ints(*field, 0, 4, 0, 4096);
        // The numbers are read before the sheet is tested, so a bad label is reported even when
        // the size line failed.
        if (v.empty() || !sheet) continue;
        if (field->values.size() != 5) {
            r.error(*field, "\"label\" is U1 U2 V1 V2 and a text");
            continue;
        }
        // A right or bottom edge equal to the sheet's size passes although edges are included:
        // draw_label keeps its outermost column and row free, so the letters still end at w - 1
        // and h - 1.
        if (v[0] >= v[1] || v[2] >= v[3] || v[1] > sheet->w || v[3] > sheet->h)
            r.error(*field, "the rectangle does not lie inside the sheet");
        else if (!draw_label(*sheet, font, field->values[4].text, v[0], v[1], v[2], v[3]))
            r.error(*field, "the label has a character without a glyph or does not fit its rectangle");
    }
    f.finish();
    // An empty string tells build_art to leave the sheet out of the set.
    return sheet ? as_text(gpu::tga_file_bytes(sheet->w, sheet->h, sheet->px.data())) : std::string();
}

// A ring of radius `radius` around (cx, cy), `width` wide, antialiased into the alpha.
void ring(picture& p, double cx, double cy, double radius, double width) {
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            // Distances are taken from texel centres, hence the 0.5, so a centre on a whole number
            // lies between texels.
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // Coverage from the distance to the circle. With width 1.5 the alpha is full up to
            // 0.25 texels from the radius and fades to 0 at 1.25.
            double a = std::clamp(width / 2 + 0.5 - std::fabs(d - radius), 0.0, 1.0);
            if (a <= 0) continue;
            uint32_t& px = p.px[size_t(y) * size_t(p.w) + size_t(x)];
            uint32_t old = px >> 24, now = uint32_t(a * 255 + 0.5);
            // The larger alpha wins, so a faint ring edge crossing something already drawn does
            // not weaken it. The colour becomes white either way.
            px = std::max(old, now) << 24 | 0x00FFFFFFu;
        }
}

void line(picture& p, int x1, int y1, int x2, int y2) {
    // One step per texel along the longer axis, so the line has no gaps. Both ends are drawn; when
    // they coincide n is 0, and max(n, 1) avoids dividing by zero and leaves a single dot.
    const int n = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    for (int i = 0; i <= n; ++i)
        p.set(x1 + (x2 - x1) * i / std::max(n, 1), y1 + (y2 - y1) * i / std::max(n, 1), 0xFFFFFFFFu);
}

std::string icons2(build_context& ctx, const std::map<char, glyph>& font) {
    art_reader r(ctx, "icons2.txt");
    if (!r.doc) return {};
    field_set f(*r.doc, r.doc->head, 1, ctx.diag);
    std::optional<picture> sheet = sheet_of(r, f);
    std::vector<int> cell, rows;
    // cell is the width and height of a lamp's cell, rows the first and last row that the lamp
    // shows, counted from the top of the cell. Either stays empty after an error, and the lamps
    // are then skipped.
    if (const source_field* c = f.one("lamp_cell", true)) cell = r.ints(*c, 0, 2, 8, 256);
    if (const source_field* c = f.one("lamp_rows", true)) rows = r.ints(*c, 0, 2, 0, 255);
    if (!cell.empty() && !rows.empty() && (rows[0] + 6 > rows[1] || rows[1] >= cell[1]))
        ctx.diag.error(r.doc->where(1), "\"lamp_rows\" must lie inside a cell and leave room for a label");
    for (const source_field* field : f.all("lamp")) {
        std::vector<int> v = r.ints(*field, 0, 1, 0, 4095);
        if (v.empty() || !sheet || cell.empty() || rows.empty()) continue;
        const int perRow = sheet->w / cell[0];
        // Cells are numbered left to right, then downwards. With a sheet 256 wide and cells 32 by
        // 16 there are 8 per row, so lamp 10 sits in column 2 of row 1, at (64, 16).
        const int x = v[0] % perRow * cell[0], y = v[0] / perRow * cell[1];
        // Only the bottom needs a test: the remainder above keeps the column within the whole
        // cells of a row.
        if (field->values.size() != 2 || y + cell[1] > sheet->h) {
            r.error(*field, "\"lamp\" is a cell inside the sheet and a text");
            continue;
        }
        // A frame around the rows the lamp shows (inside the texels the HUD samples), the label within.
        const int left = x + 3, right = x + cell[0] - 3, top = y + rows[0] + 1, bottom = y + rows[1] - 1;
        line(*sheet, left, top, right, top);
        line(*sheet, left, bottom, right, bottom);
        line(*sheet, left, top, left, bottom);
        line(*sheet, right, top, right, bottom);
        // The label's rectangle starts one texel inside the frame and draw_label leaves one more
        // free, so the letters stay clear of the frame.
        if (!draw_label(*sheet, font, field->values[1].text, left + 1, right - 1, top + 1, bottom - 1))
            r.error(*field, "the label has a character without a glyph or does not fit its lamp");
    }
    for (const source_field* field : f.all("sight")) {
        std::vector<int> v = r.ints(*field, 0, 3, 0, 4096);
        if (v.empty() || !sheet) continue;
        if (field->values.size() != 4 || v[0] + v[2] > sheet->w || v[1] + v[2] > sheet->h ||
            (field->values[3].text != "plain" && field->values[3].text != "ion")) {
            r.error(*field, "\"sight\" is U V SIZE inside the sheet and plain or ion");
            continue;
        }
        // A sight is a square of side s with its corner at (U, V); the figures below are measured
        // from its centre, so the drawing scales with s.
        const int s = v[2], cx = v[0] + s / 2, cy = v[1] + s / 2;
        ring(*sheet, cx, cy, s * 0.3, 1.5);
        // The four arms of the cross start 4 texels inside the square and stop s / 8 short of the
        // centre. For s = 64 the left arm runs from cx - 28 to cx - 8, leaving the aiming point
        // open. They come after the ring and overwrite its soft alpha with solid white.
        line(*sheet, cx - s / 2 + 4, cy, cx - s / 8, cy);
        line(*sheet, cx + s / 8, cy, cx + s / 2 - 4, cy);
        line(*sheet, cx, cy - s / 2 + 4, cx, cy - s / 8);
        line(*sheet, cx, cy + s / 8, cx, cy + s / 2 - 4);
        if (field->values[3].text == "ion") {
            // The ion sight adds a diamond whose corners lie s / 5 from the centre, 12 texels for
            // s = 64.
            const int d = s / 5;
            line(*sheet, cx - d, cy, cx, cy - d);
            line(*sheet, cx, cy - d, cx + d, cy);
            line(*sheet, cx + d, cy, cx, cy + d);
            line(*sheet, cx, cy + d, cx - d, cy);
        }
    }
    f.finish();
    return sheet ? as_text(gpu::tga_file_bytes(sheet->w, sheet->h, sheet->px.data())) : std::string();
}

// ---- flares ----

std::string bmp_bytes(const picture& p) { return bmp24_file_bytes(p.w, p.h, p.px.data()); }

// Turns 0..1 into a byte, rounded to the nearest: 0.5 gives 128. Values outside the range are
// clamped, so sums of light may exceed 1 before they get here.
uint8_t channel(double v) { return uint8_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

// Only the file's characters are lowered, so "ext" has to be given in lower case.
bool ends_with_nocase(const std::string& file, const char* ext) {
    const size_t n = std::strlen(ext);
    if (file.size() < n) return false;
    // The cast matters: tolower on a negative char is undefined, and plain char may be signed.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(file[file.size() - n + i])) != ext[i]) return false;
    return true;
}

// The file's bytes by its extension: a 24-bit BMP (the alpha dropped), else
// a PNG or a 32-bit TGA with the picture's alpha.
std::string picture_file_bytes(const std::string& file, const picture& p) {
    if (ends_with_nocase(file, ".bmp")) return bmp_bytes(p);
    if (ends_with_nocase(file, ".png")) return as_text(gpu::png_file_bytes(p.w, p.h, p.px.data()));
    // Names with an extension other than .bmp and .png also end here as a TGA;
    // build_effect_textures therefore checks the extension first.
    return as_text(gpu::tga_file_bytes(p.w, p.h, p.px.data()));
}

// As above, a TGA or PNG taking the brightest channel as alpha.
std::string sprite_file_bytes(const std::string& file, picture p) {
    // Takes its own copy of the picture because the alpha is rewritten. 0xFF804020 becomes
    // 0x80804020: the brightest channel is 0x80. A BMP has no alpha to carry, so its pixels are
    // left alone.
    if (!ends_with_nocase(file, ".bmp"))
        for (uint32_t& c : p.px) {
            const uint32_t a = std::max({c >> 16 & 255, c >> 8 & 255, c & 255});
            c = a << 24 | (c & 0xFFFFFFu);
        }
    return picture_file_bytes(file, p);
}

void build_flares(build_context& ctx, const std::string& source) {
    art_reader r(ctx, "flares.txt");
    if (!r.doc) return;
    for (const source_block& block : r.doc->blocks) {
        field_set f(*r.doc, block.fields, block.line, ctx.diag);
        if (block.kind != "flare" || block.header.size() != 1) {
            f.error("a block is [flare FILE]");
            continue;
        }
        const int size = int(f.integer("size", 2, 1024, 32, true));
        // glow is a strength and a power, ring a radius, a width and a strength, with lengths
        // counted as fractions of half a cell. tint multiplies the three colour channels.
        std::vector<double> glow = f.reals("glow", 2, true), ringv = f.reals("ring", 3), tint = f.reals("tint", 3);
        std::vector<std::string> sets = f.words("set");
        if (sets.empty()) sets = {"RESLIB3"};
        const std::string shape = f.text("shape", "round");
        const int cells = int(f.integer("cells", 1, 8, 1));
        // An unknown shape is reported but the block goes on, drawn as round, so that finish() can
        // report its other mistakes too.
        if (shape != "round" && shape != "band") f.error("shape is round or band");
        f.finish();
        if (glow.size() != 2) continue;
        // The ring and the tint are optional: without three tint values the flare is white, and
        // without three ring values no ring is added below.
        if (tint.size() != 3) tint = {1, 1, 1};
        picture p(size, size);
        // A sheet of cells x cells pictures, each the glow at its own
        // strength: cell k of n rises and falls once across the sheet.
        const int cell = size / cells;
        const double half = cell / 2.0;
        for (int y = 0; y < cells * cell; ++y)
            for (int x = 0; x < cells * cell; ++x) {
                const int k = (y / cell) * cells + x / cell, n = cells * cells;
                // For a 2 by 2 sheet the strengths are about 0.54, 0.94, 0.94 and 0.54. A single
                // cell keeps full strength rather than going through the sine.
                const double pulse = n == 1 ? 1.0 : 0.25 + 0.75 * std::sin(3.14159265358979 * (k + 0.5) / n);
                const double cx = x % cell + 0.5 - half, cy = y % cell + 0.5 - half;
                // A band measures only the horizontal distance, which makes a vertical stripe;
                // round uses the true distance. The limit of 1 keeps 1 - d from going negative in
                // the corners, where pow would fail for a fractional power.
                const double d = std::min(1.0, (shape == "band" ? std::fabs(cx) : std::hypot(cx, cy)) / half);
                double v = glow[0] * std::pow(1 - d, glow[1]);
                // A bell curve around the ring's radius, added to the glow before the pulse so
                // that both swell together.
                if (ringv.size() == 3) v += ringv[2] * std::exp(-std::pow((d - ringv[0]) / ringv[1], 2));
                v *= pulse;
                p.px[size_t(y) * size_t(size) + size_t(x)] =
                    0xFF000000u | uint32_t(channel(v * tint[0])) << 16 | uint32_t(channel(v * tint[1])) << 8 |
                    channel(v * tint[2]);
            }
        // Encoded once; the same bytes go into each set the block names.
        const std::string bytes = sprite_file_bytes(block.header[0].text, p);
        for (const std::string& set : sets) ctx.out.add_to_set(set, block.header[0].text, bytes, source);
    }
}

// ---- skies ----

struct vec {
    double x, y, z;
    vec operator+(const vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    vec operator-(const vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    vec operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const vec& o) const { return x * o.x + y * o.y + z * o.z; }
    vec unit() const {
        double l = std::sqrt(dot(*this));
        // A zero vector has no direction, so it becomes +Z instead of dividing by zero.
        return l > 0 ? *this * (1 / l) : vec{0, 0, 1};
    }
};

// A face: the direction at texel (u, v), u and v 0..1 from the top left, is
// corner + u du + v dv.
struct face {
    const char* suffix;
    // render_face relies on du and dv being perpendicular and on the face lying at distance 1 from
    // the origin. For _BK the middle is (1, 1, 1) + (-1, 0, 0) + (0, -1, 0) = (0, 0, 1). The
    // suffix is empty for cube faces, as the six share one file.
    vec corner, du, dv;
};
// The sky box's faces, as its geometry lays them out.
constexpr face sky_faces[6] = {
    {"_BK", {1, 1, 1}, {-2, 0, 0}, {0, -2, 0}},  {"_FR", {-1, 1, -1}, {2, 0, 0}, {0, -2, 0}},
    {"_LF", {1, 1, -1}, {0, 0, 2}, {0, -2, 0}},  {"_RT", {-1, 1, 1}, {0, 0, -2}, {0, -2, 0}},
    {"_DN", {-1, -1, -1}, {2, 0, 0}, {0, 0, 2}}, {"_UP", {1, 1, -1}, {-2, 0, 0}, {0, 0, 2}},
};
// The cube map's faces in file order (+X, -X, +Y, -Y, +Z, -Z).
constexpr face cube_faces[6] = {
    {"", {1, 1, 1}, {0, 0, -2}, {0, -2, 0}},   {"", {-1, 1, -1}, {0, 0, 2}, {0, -2, 0}},
    {"", {-1, 1, -1}, {2, 0, 0}, {0, 0, 2}},   {"", {-1, -1, 1}, {2, 0, 0}, {0, 0, -2}},
    {"", {-1, 1, 1}, {2, 0, 0}, {0, -2, 0}},   {"", {1, 1, -1}, {-2, 0, 0}, {0, -2, 0}},
};

// The defaults for a sky that regions.txt uses but skies.txt does not describe; only its seed is
// then set, from the name.
struct sky_settings {
    uint32_t seed = 0;
    vec haze{0.2, 0.2, 0.3};
    int ambient[3] = {31, 31, 31};
};

struct star {
    // A unit vector, which render_face needs for its projection.
    vec dir;
    double brightness;
};

uint32_t next_random(uint32_t& state) {
    // A xorshift generator, which advances the caller's state. A state of 0 would stay 0 for good,
    // so the callers add a constant after multiplying to keep the plain seed 0 away from it.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}
// The upper 24 of the 32 bits, divided by 2^24: at least 0 and always below 1, and exact in a
// double.
double unit_random(uint32_t& state) { return (next_random(state) >> 8) / double(1 << 24); }

std::vector<star> make_stars(uint32_t seed, int count) {
    // The order of the draws (z, angle, brightness) is part of the result: another draw in between
    // would move the stars of every sky.
    uint32_t state = seed * 2654435761u + 1;
    std::vector<star> out;
    for (int i = 0; i < count; ++i) {
        // An even z together with an even angle spreads points evenly over a sphere; even angles
        // for both would crowd the stars at the poles.
        const double z = unit_random(state) * 2 - 1, a = unit_random(state) * 6.283185307179586;
        const double r = std::sqrt(std::max(0.0, 1 - z * z));
        const double b = unit_random(state);
        // The cube makes bright stars rare: b = 0.5 gives only about 0.43, while the range runs
        // from 0.35 up to 1.
        out.push_back({{r * std::cos(a), r * std::sin(a), z}, 0.35 + 0.65 * b * b * b});
    }
    return out;
}

// One face: the haze band (a great circle whose axis comes from the seed)
// and the stars that fall on it.
std::vector<uint32_t> render_face(const face& fc, int n, const sky_settings& sky, const vec& band,
                                  const std::vector<star>& stars) {
    // Three doubles per texel, so haze and several stars can add up beyond 1; the clamp happens
    // once, in channel(), at the end.
    std::vector<double> light(size_t(n) * size_t(n) * 3, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const vec d = (fc.corner + fc.du * ((x + 0.5) / n) + fc.dv * ((y + 0.5) / n)).unit();
            // s is the sine of the angle between the direction and the band's great circle. On the
            // circle k is 0.64, at s = 0.5 about 0.07, and towards the axis 0.04, so the sky is
            // nowhere without haze light.
            const double s = d.dot(band), k = std::exp(-s * s * 12) * 0.6 + 0.04;
            double* l = &light[(size_t(y) * size_t(n) + size_t(x)) * 3];
            l[0] = sky.haze.x * k, l[1] = sky.haze.y * k, l[2] = sky.haze.z * k;
        }
    const vec normal = (fc.corner + fc.du * 0.5 + fc.dv * 0.5).unit();
    for (const star& st : stars) {
        const double along = st.dir.dot(normal);
        // Stars behind the face's plane or level with it are skipped, which also keeps the
        // division below away from zero.
        if (along <= 0) continue;
        // Stretches the star's direction until it meets the face's plane, then measures from the
        // corner. The star (0, 0, 1) on _BK gives p = (-1, -1, 0) and u = v = 2 / 4 = 0.5, the
        // middle of the face.
        const vec p = st.dir * (1 / along) - fc.corner;
        const double u = p.dot(fc.du) / fc.du.dot(fc.du), v = p.dot(fc.dv) / fc.dv.dot(fc.dv);
        // The upper limit is excluded, so x and y stay at most n - 1.
        if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
        const int x = int(u * n), y = int(v * n);
        double* l = &light[(size_t(y) * size_t(n) + size_t(x)) * 3];
        // A star lights one texel whatever the face's size, white on top of the haze, so it covers
        // a wider angle on the small cube map than on the sky pictures.
        for (int c = 0; c < 3; ++c) l[c] += st.brightness;
    }
    std::vector<uint32_t> out(size_t(n) * size_t(n));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = 0xFF000000u | uint32_t(channel(light[i * 3])) << 16 | uint32_t(channel(light[i * 3 + 1])) << 8 |
                 channel(light[i * 3 + 2]);
    return out;
}

// The sky names of regions.txt in file order, each once (its own errors
// are the regions module's to report).
std::vector<std::string> region_skies(build_context& ctx) {
    // Collects the messages of this second reading and is then dropped.
    diagnostics quiet;
    std::optional<source_doc> doc = read_source(ctx.data / "regions.txt", ctx.shown(ctx.data / "regions.txt"), quiet);
    std::vector<std::string> out;
    if (!doc) return out;
    for (const source_block& block : doc->blocks)
        for (const source_field& field : block.fields)
            if (field.key == "sky" && field.values.size() == 1 &&
                std::find(out.begin(), out.end(), field.values[0].text) == out.end())
                out.push_back(field.values[0].text);
    return out;
}

uint32_t name_seed(const std::string& name) {
    // The 32-bit FNV-1a hash; the multiplication wraps on purpose. The cast to uint8_t gives the
    // same seed whether char is signed or not. Upper and lower case give different seeds.
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
    return h;
}

void build_skies(build_context& ctx, const std::string& source) {
    art_reader r(ctx, "skies.txt");
    if (!r.doc) return;
    field_set head(*r.doc, r.doc->head, 1, ctx.diag);
    const int faceSize = int(head.integer("face", 4, 2048, 256, true));
    const int cubeSize = int(head.integer("cube", 4, 1024, 32, true));
    const int starCount = int(head.integer("stars", 0, 100000, 1000));
    head.finish();
    // Settings are gathered first because regions.txt decides which skies are drawn and in what
    // order. A block here for a sky no region uses produces no file.
    std::map<std::string, sky_settings> settings;
    for (const source_block& block : r.doc->blocks) {
        field_set f(*r.doc, block.fields, block.line, ctx.diag);
        if (block.kind != "sky" || block.header.size() != 1) {
            f.error("a block is [sky NAME]");
            continue;
        }
        sky_settings s;
        // Without a seed line the name's hash serves, the same one that a sky without a block
        // gets.
        s.seed = uint32_t(f.integer("seed", 0, UINT32_MAX, name_seed(block.header[0].text)));
        std::vector<double> haze = f.reals("haze", 3);
        if (haze.size() == 3) s.haze = {haze[0], haze[1], haze[2]};
        if (const source_field* a = f.one("ambient")) {
            std::vector<int> v = r.ints(*a, 0, 3, 0, 255);
            // After an error v is empty and the default ambient colour stays.
            for (size_t i = 0; i < v.size(); ++i) s.ambient[i] = v[i];
        }
        f.finish();
        // A later block of the same name replaces the earlier one.
        settings[block.header[0].text] = s;
    }
    std::string ini;
    for (const std::string& name : region_skies(ctx)) {
        // The name becomes the stem of file names and the first word of a skybox.ini line, so
        // other names are refused.
        if (!is_identifier(name)) {
            ctx.diag.error(ctx.shown(ctx.data / "regions.txt"), "the sky " + name + " is no file stem");
            continue;
        }
        auto it = settings.find(name);
        sky_settings sky;
        if (it != settings.end())
            sky = it->second;
        else
            sky.seed = name_seed(name);
        uint32_t state = sky.seed * 2246822519u + 7;
        // The three draws sit in braces, where C++ fixes the order from left to right; as function
        // arguments their order would be open and the band could differ between compilers.
        const vec band = vec{unit_random(state) - 0.5, unit_random(state) - 0.5, unit_random(state) - 0.5}.unit();
        const std::vector<star> stars = make_stars(sky.seed, starCount);
        // The pictures and the cube map use the same band and the same stars, so what the cube map
        // shows matches the sky around it.
        for (const face& fc : sky_faces) {
            std::vector<uint32_t> px = render_face(fc, faceSize, sky, band, stars);
            ctx.out.add_to_set("RESLIB4", name + fc.suffix + ".png",
                               as_text(gpu::png_file_bytes(faceSize, faceSize, px.data())), source);
        }
        gpu::dds_image cube;
        cube.kind = gpu::dds_kind::cube;
        cube.width = cube.height = cubeSize;
        cube.faces = 6;
        for (const face& fc : cube_faces) {
            std::vector<uint32_t> px = render_face(fc, cubeSize, sky, band, stars);
            // The faces are appended one after another, so the order of cube_faces is the order in
            // the file.
            cube.argb.insert(cube.argb.end(), px.begin(), px.end());
        }
        ctx.out.add_to_set("RESLIB4", name + ".dds", as_text(gpu::dds_file_bytes(cube)), source);
        // One line per sky: the name and its ambient red, green and blue, such as "NAME 31 31 31"
        // with the defaults.
        ini += name + " " + std::to_string(sky.ambient[0]) + " " + std::to_string(sky.ambient[1]) + " " +
               std::to_string(sky.ambient[2]) + "\n";
    }
    if (!ini.empty()) ctx.out.add_to_set("RESLIB4", "skybox.ini", ini, source);
}

// ---- effect textures ----

// Seeded value noise on an integer lattice that wraps every `period` cells,
// so a texture that samples whole periods tiles.
double lattice(uint32_t seed, int x, int y) {
    // Integer arithmetic that wraps modulo 2^32, so a lattice point has the same value on any
    // machine. The final 24 bits divided by 2^24 give 0 up to but not including 1.
    uint32_t h = seed ^ (uint32_t(x) * 0x27d4eb2du) ^ (uint32_t(y) * 0x165667b1u);
    h = (h ^ (h >> 15)) * 0x2c1b3c6du;
    h = (h ^ (h >> 12)) * 0x297a2d39u;
    h ^= h >> 15;
    return (h >> 8) / double(1 << 24);
}

// The % of C++ keeps the sign of the left side, so the period is added and the remainder taken
// again: -1 with period 8 gives -1, then 7. A period of 0 would divide by zero.
double wrapped(int i, int period) { return double(((i % period) + period) % period); }

// Noise at (x, y) in lattice cells, wrapping at px by py cells; octaves
// double the frequency and halve the weight, and the sum stays in 0..1.
double value_noise(uint32_t seed, double x, double y, int px, int py, int octaves) {
    // octaves has to be at least 1, or total stays 0, and both periods at least 1. The callers
    // pass fixed numbers or values checked in build_effect_textures.
    double sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        // Smoothed weights with zero slope at 0 and 1, so no creases show along the lattice lines.
        const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        // Each octave gets its own seed; with a shared one the finer patterns would repeat the
        // coarse one at the common lattice points.
        const uint32_t s = seed + uint32_t(o) * 0x9e3779b9u;
        auto at = [&](int i, int j) { return lattice(s, int(wrapped(i, px)), int(wrapped(j, py))); };
        const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
        const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
        sum += weight * (top + (bottom - top) * sy);
        total += weight;
        // The periods double along with the coordinates, so every octave repeats over the same
        // distance as the first and the sum still tiles.
        weight *= 0.5, x *= 2, y *= 2, px *= 2, py *= 2;
    }
    return sum / total;
}

// One primitive of an effect texture, as its line gives it.
struct fx_primitive {
    enum kind_t { sprite, puff, streak, ring, noise } kind;
    // The numbers in the order of the usage text. fx_value indexes them without a check, so a
    // primitive must hold the full count before it is drawn.
    std::vector<double> v;
};

// Ties a line's key to its kind and to the exact count of its numbers. A new primitive needs an
// entry in the table, a case in fx_value and, if a number divides or serves as a period, a check
// in build_effect_textures.
struct fx_primitive_def {
    const char* key;
    fx_primitive::kind_t kind;
    size_t count;
    const char* usage;
};
constexpr fx_primitive_def fx_primitive_defs[] = {
    {"sprite", fx_primitive::sprite, 3, "sprite STRENGTH FALLOFF CORE"},
    {"puff", fx_primitive::puff, 6, "puff STRENGTH FALLOFF CORE AMOUNT CELLS OCTAVES"},
    {"streak", fx_primitive::streak, 5, "streak STRENGTH CORE HALO FADE JAG"},
    {"ring", fx_primitive::ring, 4, "ring STRENGTH RADIUS WIDTH STREAKS"},
    {"noise", fx_primitive::noise, 5, "noise CELLS_U CELLS_V OCTAVES SWIRL MASK"},
};

// The radial glow: full strength inside `core`, falling to 0 at the rim
// with the distance to the power `falloff`.
double fx_glow(double r, double strength, double falloff, double core) {
    // With core 0.2 and falloff 2, r = 0.6 gives (1 - 0.4 / 0.8)^2 = 0.25 of the strength. The
    // core must stay below 1 because 1 - core divides; beyond the rim the max() holds the base at
    // 0.
    if (r <= core) return strength;
    return strength * std::pow(std::max(0.0, 1 - (r - core) / (1 - core)), falloff);
}

// The value 0..1 of one primitive at (u, v), both 0..1 across the picture.
double fx_value(const fx_primitive& p, uint32_t seed, double u, double v) {
    constexpr double two_pi = 6.283185307179586;
    // r is 1 at the middle of an edge and about 1.41 in the corners, so a shape that ends at r = 1
    // fills a disc and leaves the corners empty.
    const double dx = u * 2 - 1, dy = v * 2 - 1, r = std::hypot(dx, dy);
    const std::vector<double>& a = p.v;
    switch (p.kind) {
    case fx_primitive::sprite: return fx_glow(r, a[0], a[1], a[2]);
    case fx_primitive::puff: {
        const int cells = int(a[4]);
        const double n = value_noise(seed, u * cells, v * cells, cells, cells, int(a[5]));
        // The noise swings the glow around its own value: with AMOUNT 0.5 the factor runs from 0.5
        // to 1.5 and is 1 where n is 0.5.
        return fx_glow(r, a[0], a[1], a[2]) * (1 - a[3] + a[3] * n * 2);
    }
    case fx_primitive::streak: {
        // The core wanders across by up to `jag` of the width, in a path
        // that repeats along v; the fade along v is periodic too.
        const double centre = 0.5 + a[4] * (value_noise(seed, 0.5, v * 8, 1, 8, 3) - 0.5);
        const double d = std::fabs(u - centre);
        // A narrow core plus a halo at half strength. Their sum reaches 1.5 in the middle, and
        // draw_effect clamps it.
        const double across = std::exp(-std::pow(d / a[1], 2)) + 0.5 * std::exp(-std::pow(d / a[2], 2));
        // Darkest at both ends of v, where the factor is 1 - FADE, and 1 halfway.
        const double along = 1 - a[3] * (0.5 + 0.5 * std::cos(two_pi * v));
        return a[0] * across * along;
    }
    case fx_primitive::ring: {
        double band = a[0] * std::exp(-std::pow((r - a[1]) / a[2], 2));
        if (a[3] >= 1) {
            // Streaks across the band, a whole number of them around.
            const int n = int(a[3]);
            // The angle is turned into 0..n around the circle, and the noise wraps at n, so the
            // jump of atan2 from pi to -pi leaves no seam.
            const double turn = (std::atan2(dy, dx) / two_pi + 0.5) * n;
            // The factor runs from 0.4 to 1.6, so the streaks darken and brighten the band about
            // equally. The second period is simply large: r * 4 stays below 6 and never wraps.
            band *= 0.4 + 1.2 * value_noise(seed, turn, r * 4, n, 1 << 16, 2);
        }
        return band;
    }
    case fx_primitive::noise: {
        // Swirled about the centre (more near it), then masked to a disc.
        double su = u, sv = v;
        if (a[3] != 0) {
            // SWIRL counts turns at the centre: 0.5 gives half a turn there, a quarter at r = 0.5
            // and none from r = 1 on. The picture's edges therefore stay unturned, and an unmasked
            // noise still tiles.
            const double turn = a[3] * two_pi * std::max(0.0, 1 - r);
            const double c = std::cos(turn), s = std::sin(turn);
            su = 0.5 + (dx * c - dy * s) / 2, sv = 0.5 + (dx * s + dy * c) / 2;
        }
        const int cu = int(a[0]), cv = int(a[1]);
        double n = value_noise(seed, su * cu, sv * cv, cu, cv, int(a[2]));
        // Raises the contrast, since averaged noise gathers near 0.5: values below 0.1875 become 0
        // and those above 0.8125 become 1.
        n = std::clamp((n - 0.5) * 1.6 + 0.5, 0.0, 1.0);
        // MASK is the power of the fall-off towards the rim; 0 leaves the whole square filled.
        if (a[4] > 0) n *= std::pow(std::max(0.0, 1 - r), a[4]);
        return n;
    }
    }
    return 0;
}

// A power of two has a single bit set, which n - 1 clears: 8 & 7 is 0, while 6 & 5 is 4. The first
// test rules out 0.
bool power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

// One block of effects.txt drawn: the primitives in file order, each adding
// its value, a noise after the first multiplying what came before. The
// colour is scaled by the value and the alpha is the value, so a file draws
// alike added (black adds nothing) and blended by its alpha.
picture draw_effect(const std::vector<fx_primitive>& prims, uint32_t seed, int w, int h, const double core[3],
                    const double edge[3]) {
    picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = (x + 0.5) / w, v = (y + 0.5) / h;
            double value = 0;
            for (size_t i = 0; i < prims.size(); ++i) {
                // The index goes into the seed, so two equal lines in a block do not draw the same
                // noise. Moving a line therefore changes its pattern too.
                const double f = fx_value(prims[i], seed + uint32_t(i) * 7919u, u, v);
                // A noise in first place has nothing to multiply and is added like the rest. The
                // running sum is not clamped: 1.5 before a noise of 0.5 becomes 0.75, not 0.5.
                value = prims[i].kind == fx_primitive::noise && i > 0 ? value * f : value + f;
            }
            value = std::clamp(value, 0.0, 1.0);
            double c[3];
            // The colour goes from "edge" where the value is 0 to "core" where it is 1, and is
            // scaled by the value once more below.
            for (int k = 0; k < 3; ++k) c[k] = edge[k] + (core[k] - edge[k]) * value;
            p.px[size_t(y) * size_t(w) + size_t(x)] = uint32_t(channel(value)) << 24 |
                                                     uint32_t(channel(c[0] * value)) << 16 |
                                                     uint32_t(channel(c[1] * value)) << 8 | channel(c[2] * value);
        }
    return p;
}

void build_effect_textures(build_context& ctx, const std::string& source) {
    art_reader r(ctx, "effects.txt");
    if (!r.doc) return;
    field_set head(*r.doc, r.doc->head, 1, ctx.diag);
    const uint32_t seed = uint32_t(head.integer("seed", 0, UINT32_MAX, 1, true));
    head.finish();
    std::vector<std::string> names;
    for (const source_block& block : r.doc->blocks) {
        field_set f(*r.doc, block.fields, block.line, ctx.diag);
        if (block.kind != "texture" || block.header.size() != 1) {
            f.error("a block is [texture FILE]");
            continue;
        }
        const std::string& name = block.header[0].text;
        bool good = true;
        if (!ends_with_nocase(name, ".tga") && !ends_with_nocase(name, ".png") && !ends_with_nocase(name, ".bmp"))
            f.error("the file " + name + " is no .tga, .png or .bmp"), good = false;
        if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return platform::equal_nocase(n, name); }))
            f.error("the texture " + name + " is drawn twice"), good = false;
        // Entered even when the block has mistakes, so a repeated name is still noticed. Names are
        // compared without regard to case.
        names.push_back(name);
        std::vector<std::string> sets = f.words("set");
        if (sets.empty()) sets = {"RESLIB4"};
        std::vector<int> size;
        if (const source_field* s = f.one("size", true)) {
            size = r.ints(*s, 0, s->values.size() == 2 ? 2 : 1, 1, 1024);
            // A single number means a square: 64 becomes 64 by 64.
            if (size.size() == 1) size.push_back(size[0]);
            // Clearing the size makes the test before draw_effect skip the texture.
            if (size.size() == 2 && (!power_of_two(size[0]) || !power_of_two(size[1])))
                f.error(*s, "the size is no power of two"), size.clear();
        }
        std::vector<double> core = f.reals("core", 3), edge = f.reals("edge", 3);
        if (core.size() != 3) core = {1, 1, 1};
        // Depends on core having its default already: without an edge line the texture has one
        // colour throughout.
        if (edge.size() != 3) edge = core;
        std::vector<fx_primitive> prims;
        // Walks the fields in file order instead of asking by key, because draw_effect depends on
        // the order: a noise multiplies only what stands before it.
        for (const source_field& field : block.fields) {
            static constexpr const char* settings[] = {"set", "size", "core", "edge"};
            if (std::find_if(std::begin(settings), std::end(settings),
                             [&](const char* k) { return field.key == k; }) != std::end(settings))
                continue;
            f.all(field.key);  // taken here, so finish() does not report it again
            const fx_primitive_def* def = nullptr;
            for (const fx_primitive_def& d : fx_primitive_defs)
                if (field.key == d.key) def = &d;
            if (!def) {
                f.error(field, "unknown primitive \"" + field.key + "\"");
                good = false;
                continue;
            }
            fx_primitive p{def->kind, {}};
            for (const token& t : field.values) {
                std::optional<double> v = t.kind == token::word ? parse_real(t.text) : std::nullopt;
                // Stopping at the first value that is no number leaves the count short, and the
                // count check below then reports the line.
                if (!v) break;
                p.v.push_back(*v);
            }
            // Cells are noise periods and the octaves a loop count, so zero would divide by zero
            // in value_noise. Each of these checks compares the count first, which keeps the
            // indexing inside the vector.
            const bool cells_ok = def->kind != fx_primitive::noise || (p.v.size() == def->count && p.v[0] >= 1 &&
                                                                       p.v[0] <= 4096 && p.v[1] >= 1 &&
                                                                       p.v[1] <= 4096 && p.v[2] >= 1 && p.v[2] <= 8);
            const bool puff_ok = def->kind != fx_primitive::puff || (p.v.size() == def->count && p.v[4] >= 1 &&
                                                                     p.v[4] <= 4096 && p.v[5] >= 1 && p.v[5] <= 8);
            // The widths of a streak (values 1 and 2) and of a ring (value 2) are divisors in
            // fx_value and have to be above 0.
            const bool widths_ok = def->kind != fx_primitive::streak && def->kind != fx_primitive::ring
                                       ? true
                                       : p.v.size() == def->count && p.v[def->kind == fx_primitive::ring ? 2 : 1] > 0 &&
                                             (def->kind == fx_primitive::ring || p.v[2] > 0);
            const bool core_ok = (def->kind != fx_primitive::sprite && def->kind != fx_primitive::puff) ||
                                 (p.v.size() == def->count && p.v[2] >= 0 && p.v[2] < 1);
            if (p.v.size() != def->count || !cells_ok || !puff_ok || !widths_ok || !core_ok) {
                f.error(field, std::string("a primitive line is ") + def->usage);
                good = false;
                continue;
            }
            prims.push_back(std::move(p));
        }
        f.finish();
        if (prims.empty()) f.error("a texture needs at least one primitive"), good = false;
        // One bad line drops the whole texture rather than drawing it from the lines that remain,
        // but the loop goes on to report errors in later blocks.
        if (!good || size.size() != 2) continue;
        // The seed mixes the file's seed with the name, so adding or moving a block leaves the
        // other textures as they were.
        const picture p = draw_effect(prims, seed ^ name_seed(name), size[0], size[1], core.data(), edge.data());
        const std::string bytes = picture_file_bytes(name, p);
        for (const std::string& set : sets) ctx.out.add_to_set(set, name, bytes, source);
    }
}

// ---- the on-foot HUD ----

void fill_rect(picture& p, int x1, int y1, int x2, int y2, uint32_t c) {
    // Both corners are included; nothing is drawn when x1 > x2 or y1 > y2.
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) p.set(x, y, c);
}

void fill_disc(picture& p, double cx, double cy, double r, uint32_t c) {
    // Tests the centre of each texel, without a soft edge.
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) p.set(x, y, c);
}

// The silhouettes of the item icons: grey shapes on transparency above a
// white label (the HUD adds them onto the view).
bool draw_silhouette(picture& p, const std::string& shape) {
    // The grey is partly transparent, while line() draws solid white, so thin parts such as the
    // bipod stand out. The first four shapes are laid out for 128 by 64 and the others for 48 by
    // 48, and they end above the rows of the label's letters.
    const uint32_t c = 0xC0A0A8B0u;
    if (shape == "pistol") {
        fill_rect(p, 36, 14, 92, 26, c);  // slide
        fill_rect(p, 40, 27, 54, 48, c);  // grip
        fill_rect(p, 58, 27, 66, 33, c);  // trigger guard
    } else if (shape == "rifle") {
        fill_rect(p, 6, 18, 28, 32, c);     // stock
        fill_rect(p, 28, 16, 88, 28, c);    // body
        fill_rect(p, 88, 20, 122, 24, c);   // barrel
        fill_rect(p, 56, 29, 64, 44, c);    // magazine
        fill_rect(p, 42, 10, 66, 14, c);    // sight
    } else if (shape == "heavy") {
        fill_rect(p, 4, 16, 24, 34, c);
        fill_rect(p, 24, 12, 96, 32, c);
        fill_rect(p, 96, 18, 124, 25, c);
        fill_rect(p, 50, 33, 70, 46, c);  // drum
        line(p, 100, 26, 92, 46);
        line(p, 104, 26, 112, 46);  // bipod
    } else if (shape == "launcher") {
        fill_rect(p, 8, 14, 120, 30, c);   // tube
        fill_rect(p, 2, 12, 10, 32, c);    // flared end
        fill_rect(p, 46, 31, 54, 46, c);   // grip
        fill_rect(p, 70, 8, 84, 13, c);    // sight
    } else if (shape == "grenade") {
        fill_disc(p, 24, 24, 13, c);
        fill_rect(p, 20, 6, 28, 11, c);
        line(p, 28, 8, 36, 18);
    } else if (shape == "mine") {
        fill_rect(p, 6, 22, 42, 32, c);
        fill_rect(p, 18, 14, 30, 21, c);
    } else if (shape == "pack") {
        fill_rect(p, 12, 6, 36, 36, c);
        fill_rect(p, 8, 30, 16, 40, c);
        fill_rect(p, 32, 30, 40, 40, c);  // nozzles or pouches
    } else if (shape == "armour") {
        fill_rect(p, 10, 8, 38, 38, c);
        // Writes transparent black to cut the neck out of the body, so it must follow the body's
        // rectangle.
        fill_rect(p, 18, 8, 30, 16, 0);  // the neck
        fill_rect(p, 4, 10, 9, 24, c);
        fill_rect(p, 39, 10, 44, 24, c);  // the shoulders
    } else {
        return false;
    }
    return true;
}

void build_foot_art(build_context& ctx, const std::map<char, glyph>& font, const std::string& source) {
    art_reader r(ctx, "foot.txt");
    if (!r.doc) return;
    field_set f(*r.doc, r.doc->head, 1, ctx.diag);
    for (const source_field* field : f.all("icon")) {
        if (field->values.size() != 3) {
            r.error(*field, "\"icon\" is a file, a shape and a label");
            continue;
        }
        const std::string& shape = field->values[1].text;
        // This list has to agree with the shapes draw_silhouette lays out for the small canvas. An
        // unknown shape gets the large one and is refused just below.
        const bool small = shape == "grenade" || shape == "mine" || shape == "pack" || shape == "armour";
        picture p(small ? 48 : 128, small ? 48 : 64);
        if (!draw_silhouette(p, shape)) {
            r.error(*field, "the shape is none of pistol, rifle, heavy, launcher, grenade, mine, pack, armour");
            continue;
        }
        const std::string& label = field->values[2].text;
        // An icon may go without a label, but draw_label refuses an empty text, hence the separate
        // test. The label takes the bottom nine rows; on a small icon those are 39..47, with the
        // letters in 41..45.
        if (!label.empty() && !draw_label(p, font, label, 0, p.w - 1, p.h - 9, p.h - 1)) {
            r.error(*field, "the label has a character without a glyph or does not fit the icon");
            continue;
        }
        ctx.out.add_to_set("RESLIB2", field->values[0].text, picture_file_bytes(field->values[0].text, p), source);
    }
    for (const source_field* field : f.all("mask")) {
        // Black with a clear quarter disc about the lower right corner,
        // where the HUD puts the screen's centre.
        std::vector<int> v = r.ints(*field, 1, 2, 8, 1024);
        if (v.empty()) continue;
        picture p(v[0], v[0]);
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const double d = std::hypot(p.w - x - 0.5, p.h - y - 0.5);
                // The edge is one texel soft: at the radius itself the alpha is 128, half a texel
                // further in it is 0 and half a texel out it is 255.
                p.set(x, y, uint32_t(channel(d - v[1] + 0.5) * 1u) << 24);
            }
        ctx.out.add_to_set("RESLIB2", field->values[0].text, picture_file_bytes(field->values[0].text, p), source);
    }
    for (const source_field* field : f.all("map")) {
        // The map face: range rings and a north tick, black the colour key.
        std::vector<int> v = r.ints(*field, 1, 1, 16, 1024);
        if (v.empty()) continue;
        picture p(v[0], v[0]);
        const double c = v[0] / 2.0;
        ring(p, c, c, c * 0.95, 2.0);
        ring(p, c, c, c * 0.65, 1.0);
        ring(p, c, c, c * 0.33, 1.0);
        // The tick runs from row 2 down to a fifth of the half size; for a face of 64 that is rows
        // 2..6.
        line(p, int(c), 2, int(c), int(c * 0.2));
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                uint32_t& px = p.px[size_t(y) * size_t(p.w) + size_t(x)];
                const bool face = std::hypot(x + 0.5 - c, y + 0.5 - c) < c * 0.95;
                // Turns the rings' alpha into opaque grey, so it must come after the drawing.
                // Multiplying by 0x010101 copies the byte into the three channels: alpha 0x80
                // becomes 0x808080. The floor of 0x28 keeps faint ring edges from being darker
                // than the face.
                px = (px >> 24) ? 0xFF000000u | std::max(0x28u, px >> 24) * 0x010101u : face ? 0xFF282828u : 0;
            }
        ctx.out.add_to_set("RESLIB2", field->values[0].text, picture_file_bytes(field->values[0].text, p), source);
    }
    // Several sprite lines may draw on one sheet, so the sheets are kept by file name and written
    // once after the loop.
    std::map<std::string, picture> sheets;
    for (const source_field* field : f.all("sprite")) {
        // FILE W H U1 V1 U2 V2: a caret, a white arrowhead pointing up in the
        // rectangle, on a sheet whose black is the colour key.
        std::vector<int> v = r.ints(*field, 1, 6, 0, 1024);
        if (v.empty()) continue;
        // The first line that names a file creates its sheet; later ones get that same sheet and
        // their size is only compared with it.
        picture& p = sheets.try_emplace(field->values[0].text, v[0], v[1]).first->second;
        // The rectangle's edges are drawn, so unlike the icon sheets' labels the right and bottom
        // ones must be strictly below the size.
        if (p.w != v[0] || p.h != v[1] || v[2] >= v[4] || v[3] >= v[5] || v[4] >= p.w || v[5] >= p.h) {
            r.error(*field, "the sheet's size differs or the rectangle does not lie inside it");
            continue;
        }
        const int cx = (v[2] + v[4]) / 2, height = v[5] - v[3];
        for (int y = 0; y <= height; ++y) {
            // The half width grows evenly from 0 at the tip. In a rectangle 8 wide and 4 high, row
            // 0 has one texel, row 2 has 2 * 2 + 1 = 5 and row 4 has 9, the full width with both
            // edges.
            const int half = (v[4] - v[2]) * y / (2 * std::max(height, 1));
            for (int x = cx - half; x <= cx + half; ++x) p.set(x, v[3] + y, 0xFFFFFFFFu);
        }
    }
    for (auto& [file, p] : sheets) ctx.out.add_to_set("RESLIB2", file, picture_file_bytes(file, p), source);
    f.finish();
}

// ---- crew portraits ----

// A crew portrait of 64 x 64 (a 24-bit BMP: the radio and the crew panels
// draw it on a dark box): a backdrop shaded from the uniform's colour, a
// head, shoulders in the uniform and the label in the pixel font along the
// bottom.
void build_portraits(build_context& ctx, const std::map<char, glyph>& font, const std::string& source) {
    art_reader r(ctx, "portraits.txt");
    if (!r.doc) return;
    field_set f(*r.doc, r.doc->head, 1, ctx.diag);
    for (const source_field* field : f.all("portrait")) {
        std::vector<int> rgb = r.ints(*field, 1, 3, 0, 255);
        if (rgb.empty()) continue;
        if (field->values.size() != 5) {
            r.error(*field, "\"portrait\" is a file, the uniform's red, green and blue and a label");
            continue;
        }
        picture p(64, 64);
        const uint32_t uniform = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]);
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                // From 0.35 of the uniform's colour in the top row down to about 0.15 in the
                // bottom one. The product with 0.2 comes first, so the division is not an integer
                // one.
                const double shade = 0.15 + 0.2 * (p.h - y) / p.h;
                p.set(x, y, 0xFF000000u | uint32_t(channel(rgb[0] / 255.0 * shade)) << 16 |
                                uint32_t(channel(rgb[1] / 255.0 * shade)) << 8 | channel(rgb[2] / 255.0 * shade));
            }
        // The parts are painted from back to front: the neck covers the shoulders, the head the
        // neck, and the band comes last to hide the shoulders' lower rows behind the label.
        fill_disc(p, 32, 60, 24, uniform);           // shoulders
        fill_rect(p, 27, 30, 37, 40, 0xFFC89C7Cu);   // neck
        fill_disc(p, 32, 22, 12, 0xFFE0B090u);       // head
        fill_rect(p, 25, 20, 30, 21, 0xFF302020u);   // eyes
        fill_rect(p, 34, 20, 39, 21, 0xFF302020u);
        fill_rect(p, 0, 54, 63, 63, 0xFF101018u);    // the label's band
        const std::string& label = field->values[4].text;
        // Unlike the icons, a portrait needs a label: an empty text fails here and the picture is
        // not written.
        if (!draw_label(p, font, label, 0, 63, 55, 63)) {
            r.error(*field, "the label has a character without a glyph or does not fit the portrait");
            continue;
        }
        ctx.out.add_to_set("RESLIB2", field->values[0].text, picture_file_bytes(field->values[0].text, p), source);
    }
    f.finish();
}

}  // namespace

void build_art(build_context& ctx) {
    // Read once, and before the rest, because both icon sheets, the on-foot icons and the
    // portraits draw their labels from it.
    const std::map<char, glyph> font = read_font(ctx);
    const std::string source = "art/";
    std::string sheet1 = icons1(ctx, font), sheet2 = icons2(ctx, font);
    // The icon sheets come back as strings, empty after a failure, while the builders below add
    // their own files to the sets.
    if (!sheet1.empty()) ctx.out.add_to_set("RESLIB3", "icons1.tga", sheet1, source + "icons1.txt");
    if (!sheet2.empty()) ctx.out.add_to_set("RESLIB3", "icons2.tga", sheet2, source + "icons2.txt");
    build_flares(ctx, source + "flares.txt");
    build_skies(ctx, source + "skies.txt");
    build_effect_textures(ctx, source + "effects.txt");
    build_foot_art(ctx, font, source + "foot.txt");
    build_portraits(ctx, font, source + "portraits.txt");
}


std::string bmp24_file_bytes(int w, int h, const uint32_t* px) {
    // A BMP row is padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const uint32_t stride = (uint32_t(w) * 3 + 3) / 4 * 4, data = stride * uint32_t(h);
    std::string out;
    // Writes the low byte first by shifting, so the file is little-endian whatever the machine's
    // own order.
    auto u16 = [&](uint32_t v) { out += char(v & 255), out += char(v >> 8 & 255); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    out += "BM";
    // The pixels start at byte 54, after the 14 bytes of the file header and the 40 of the info
    // header that follows.
    u32(54 + data), u32(0), u32(54);
    u32(40), u32(uint32_t(w)), u32(uint32_t(h)), u16(1), u16(24), u32(0), u32(data), u32(2835), u32(2835), u32(0),
        u32(0);
    // A positive height in the header means that the bottom row is stored first, so the rows are
    // written in reverse.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            uint32_t c = px[size_t(y) * size_t(w) + size_t(x)];
            // Blue, green, red, as the format stores them; the alpha is left out.
            out += char(c & 255), out += char(c >> 8 & 255), out += char(c >> 16 & 255);
        }
        for (uint32_t pad = uint32_t(w) * 3; pad < stride; ++pad) out += '\0';
    }
    return out;
}

}  // namespace databuild
