// The ship computer's buttons, menu strips and panels, drawn from the
// sources of data/frontend/*.txt into 24-bit BMP files of a resource set
// (the game data set unless a picture names another).
// Black (0x000000) is the colour key the kit draws its buttons with, so
// opaque dark is 0x010101. Everything is computed, so every build gives the
// same bytes.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/databuild/modules.h"

namespace databuild {

namespace {

// Each [picture] block becomes one bitmap by running its fields as drawing steps, in file order,
// on a canvas of 0xRRGGBB pixels. build_frontend_art takes the sources in sorted order and gives
// each a reader of its own, whose picture method parses a step's values, paints through the shape
// and text helpers and hands the result to the output. A size step has to precede the drawing
// steps, because it allocates the pixels they paint on, and later steps cover earlier ones.
// Problems go to the shared diagnostics, and a picture that raised a message there is not added.
struct fe_canvas {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0xRRGGBB, top row first
    // Points outside the canvas are dropped, so the shape helpers can run over an edge without
    // clipping. The mask keeps the top byte of a pixel zero.
    void put(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = c & 0xFFFFFFu;
    }
    void box(int x, int y, int bw, int bh, uint32_t c) {
        for (int j = y; j < y + bh; ++j)
            for (int i = x; i < x + bw; ++i) put(i, j, c);
    }
    // Unlike put, this does not check its position; the caller must have clipped it to the canvas
    // first.
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

// Blends each 8-bit channel on its own: coverage 0 gives under, 255 gives over. Adding 127 before
// the division rounds to nearest, so 0 under 255 at coverage 128 is (32640 + 127) / 255 = 128.
// With coverage 0 a pixel in the colour key stays the key.
uint32_t fe_mix(uint32_t under, uint32_t over, int coverage) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int(under >> shift & 255), b = int(over >> shift & 255);
        out |= uint32_t((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
    }
    // A drawn pixel never turns into the colour key.
    return out == 0 && coverage > 0 ? 0x010101u : out;
}

class fe_art_reader {
public:
    fe_art_reader(build_context& ctx, const source_doc& doc) : ctx_(ctx), doc_(doc) {}

    void run() {
        for (const source_block& block : doc_.blocks) picture(block);
    }

private:
    void error(int line, const std::string& text) { ctx_.diag.error(doc_.where(line), text); }

    // Value i of the field, counted from 0 here but from 1 in the message. A missing or quoted
    // value, or one outside lo to hi, is reported at the field's line, so callers only have to
    // skip the step on an empty result.
    std::optional<int> number(const source_field& f, size_t i, int lo, int hi) {
        if (i >= f.values.size() || f.values[i].kind != token::word) {
            error(f.line, "\"" + f.key + "\" needs a number as value " + std::to_string(i + 1));
            return std::nullopt;
        }
        std::optional<int64_t> v = parse_integer(f.values[i].text, lo, hi);
        if (!v) error(f.line, "\"" + f.key + "\" value " + f.values[i].text + " is not from " +
                                  std::to_string(lo) + " to " + std::to_string(hi));
        return v ? std::optional<int>(int(*v)) : std::nullopt;
    }

    // Numbers first..first+n-1 of the field; empty after an error.
    std::vector<int> numbers(const source_field& f, size_t first, size_t n, int lo = -4096, int hi = 4096) {
        // All or nothing: the first bad value ends the reading, so a caller that asked for at
        // least one number can take an empty vector as failure and otherwise index all n.
        std::vector<int> out;
        for (size_t i = first; i < first + n; ++i) {
            std::optional<int> v = number(f, i, lo, hi);
            if (!v) return {};
            out.push_back(*v);
        }
        return out;
    }

    // 0 is accepted too, so a step that puts its colour directly can paint the colour key.
    std::optional<uint32_t> colour(const source_field& f, size_t i) {
        std::optional<int> v = number(f, i, 0, 0xFFFFFF);
        return v ? std::optional<uint32_t>(uint32_t(*v)) : std::nullopt;
    }

    // Opens a font on first use and keeps it for the life of this reader. The returned pointer
    // stays owned by fonts_ and is null when the font could not be opened.
    const platform::font* font(int size) {
        auto it = fonts_.find(size);
        if (it == fonts_.end()) {
            std::string why;
            // A failed open is stored as a null entry, so its error is reported once and not for
            // every text of that size.
            it = fonts_.emplace(size, platform::font::open("DejaVu Sans Bold", -size, 700, false, &why)).first;
            if (!it->second) ctx_.diag.error(doc_.shown, "the font of size " + std::to_string(size) + ": " + why);
        }
        return it->second.get();
    }

    // The text with its top-left corner at (x, y), its centre there with
    // align "centre", its right edge with "right".
    void text(fe_canvas& c, int x, int y, int size, uint32_t colour, const std::string& align,
              const std::string& s) {
        const platform::font* f = font(size);
        if (!f) return;
        int width = 0;
        // The cast to uint8_t keeps bytes above 127 from becoming negative character codes. The
        // width is summed before drawing because both the alignment and the scratch buffer depend
        // on it.
        for (char ch : s) width += f->measure(uint8_t(ch)).width;
        const int cell = f->cell_height();
        if (width <= 0 || cell <= 0) return;
        if (align == "centre") x -= width / 2;
        if (align == "right") x -= width;
        // The glyphs are drawn into a zeroed buffer of their own, whose low byte then serves as
        // the coverage for blending the colour over what the canvas already holds.
        std::vector<uint32_t> scratch(size_t(width) * size_t(cell), 0);
        int pen = 0;
        for (char ch : s) {
            f->draw(uint8_t(ch), pen, 0, scratch.data(), width, cell);
            pen += f->measure(uint8_t(ch)).width;
        }
        for (int j = 0; j < cell; ++j)
            for (int i = 0; i < width; ++i) {
                const int coverage = int(scratch[size_t(j) * size_t(width) + size_t(i)] & 255);
                const int px = x + i, py = y + j;
                // The bounds are tested here although put tests them as well, because c.at reads
                // the old pixel before put is called.
                if (coverage && px >= 0 && py >= 0 && px < c.w && py < c.h) c.put(px, py, fe_mix(c.at(px, py), colour, coverage));
            }
    }

    // The regions of tables/NAVCHART.INI, each a ring round its map position
    // labelled "REGION/SYSTEM": the map the navigation computer scrolls.
    void chart_regions(fe_canvas& c, int line, int mark, uint32_t colour, uint32_t ink, int size) {
        std::ifstream in(ctx_.data / "tables" / "NAVCHART.INI", std::ios::binary);
        if (!in) {
            error(line, "\"regions\" needs tables/NAVCHART.INI");
            return;
        }
        const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string system;
        size_t at = 0;
        while (at < body.size()) {
            size_t end = body.find('\n', at);
            if (end == std::string::npos) end = body.size();
            std::string row = body.substr(at, end - at);
            // Steps past the newline. For a last row without one, end is the body's size, so this
            // also ends the loop.
            at = end + 1;
            if (!row.empty() && row.back() == '\r') row.pop_back();
            if (row.size() > 1 && row[0] == ':') {
                // A ':' row sets the system for the region rows after it. The name starts at index
                // 1, so its length is the comma's index less 1: in ":Abc,1" the comma is at 4 and
                // the name is the 3 characters "Abc".
                system = row.substr(1, row.find(',') == std::string::npos ? std::string::npos : row.find(',') - 1);
                continue;
            }
            if (row.size() < 2 || row[0] != '.') continue;
            std::vector<std::string> words;
            for (size_t i = 1; i < row.size();) {
                while (i < row.size() && row[i] == ' ') ++i;
                size_t j = i;
                while (j < row.size() && row[j] != ' ') ++j;
                if (j > i) words.push_back(row.substr(i, j - i));
                i = j;
            }
            // A region row needs a label and two coordinates. The position is taken from the end,
            // so extra words between are ignored: ".A1 5 100 200" is A1 at (100, 200).
            if (words.size() < 3) continue;
            std::optional<int64_t> x = parse_integer(words[words.size() - 2], -4096, 4096);
            std::optional<int64_t> y = parse_integer(words.back(), -4096, 4096);
            if (!x || !y) {
                error(line, "a region of tables/NAVCHART.INI has no map position");
                continue;
            }
            const int cx = int(*x), cy = int(*y);
            for (int j = -mark; j <= mark; ++j)
                for (int i = -mark; i <= mark; ++i) {
                    const int d = i * i + j * j;
                    // Squared distances avoid a root. With mark 10 the ring is the pixels whose d
                    // is from 64 to 100, about two pixels thick.
                    if (d <= mark * mark && d >= (mark - 2) * (mark - 2)) c.put(cx + i, cy + j, colour);
                    // The centre dot comes after the ring test, so with a small mark the ink
                    // covers the ring where they overlap.
                    if (d <= 4) c.put(cx + i, cy + j, ink);
                }
            text(c, cx + mark + 4, cy - size / 2, size, ink, "left", words[0] + "/" + system);
        }
    }

    // A head of radius size/4 and, below it, shoulders as the top half of an
    // ellipse size/2 wide and as high as the head.
    void bust(fe_canvas& c, int x, int y, int size, uint32_t colour) {
        const int r = size / 4;
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                if (i * i + j * j <= r * r) c.put(x + i, y + j, colour);
        // For size 40, r is 10, a and b are 20 and top is y + 33: the head ends at y + 10 and the
        // shoulders run from y + 13 to y + 33. Here top is the ellipse's centre row, the lowest
        // one drawn.
        const int a = size / 2, b = 2 * r, top = y + r + r / 3 + b;
        for (int j = -b; j <= 0; ++j)
            for (int i = -a; i <= a; ++i)
                if (double(i) * i / (double(a) * a) + double(j) * j / (double(b) * b) <= 1.0) c.put(x + i, top + j, colour);
    }

    void arrow(fe_canvas& c, int x, int y, int w, int h, const std::string& dir, uint32_t colour) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                // The share of the way from the arrow's base to its point.
                double along = 0, across = 0;
                // Positions are taken at pixel centres, hence the 0.5. across runs from -0.5 to
                // 0.5 over the arrow's breadth; the final else is "right", since the caller has
                // already refused other words.
                if (dir == "up") along = 1.0 - (j + 0.5) / h, across = (i + 0.5) / w - 0.5;
                else if (dir == "down") along = (j + 0.5) / h, across = (i + 0.5) / w - 0.5;
                else if (dir == "left") along = 1.0 - (i + 0.5) / w, across = (j + 0.5) / h - 0.5;
                else along = (i + 0.5) / w, across = (j + 0.5) / h - 0.5;
                // The allowed breadth shrinks evenly to nothing at the point. A 5 by 5 "up" arrow
                // has rows of 1, 1, 3, 3 and 5 pixels from the top.
                if (std::abs(across) * 2 <= 1.0 - along) c.put(x + i, y + j, colour);
            }
    }

    void picture(const source_block& block) {
        if (block.kind != "picture" || block.header.size() != 1) {
            error(block.line, "a block is [picture NAME]");
            return;
        }
        const std::string name = block.header[0].text;
        // The device looks for the kit's pictures in its first texture set,
        // which the game points at the game data set.
        std::string set = "RESLIB1A";
        fe_canvas c;
        // Comparing the message count at the end also catches errors reported inside helpers such
        // as font and chart_regions, which return nothing to say so.
        const size_t errors_before = ctx_.diag.messages().size();
        for (const source_field& f : block.fields) {
            const std::string& k = f.key;
            if (k == "set") {
                set = f.values.empty() ? "" : f.values[0].text;
                if (set != "RESLIB1A" && set != "RESLIB4" && set != "RESLIB2")
                    error(f.line, "the set is RESLIB1A, RESLIB4 or RESLIB2");
            } else if (k == "size") {
                std::vector<int> v = numbers(f, 0, 2, 1, 1024);
                if (v.empty()) continue;
                c.w = v[0], c.h = v[1];
                // Starts the canvas as opaque dark rather than the colour key. A second "size"
                // discards what was drawn before it.
                c.px.assign(size_t(c.w) * size_t(c.h), 0x010101u);
            } else if (c.px.empty()) {
                error(f.line, "\"size\" comes before \"" + k + "\"");
                return;
            } else if (k == "fill") {
                if (auto col = colour(f, 0)) c.box(0, 0, c.w, c.h, *col);
            } else if (k == "box" || k == "frame") {
                std::vector<int> v = numbers(f, 0, 4);
                // The colour is read before the numbers are tested, so one build reports mistakes
                // in both.
                std::optional<uint32_t> col = colour(f, 4);
                if (v.empty() || !col) continue;
                if (k == "box") {
                    c.box(v[0], v[1], v[2], v[3], *col);
                } else {
                    // Four one-pixel strips; the far ones sit at start + length - 1, so x 10 with
                    // width 5 has its right edge at 14.
                    c.box(v[0], v[1], v[2], 1, *col), c.box(v[0], v[1] + v[3] - 1, v[2], 1, *col);
                    c.box(v[0], v[1], 1, v[3], *col), c.box(v[0] + v[2] - 1, v[1], 1, v[3], *col);
                }
            } else if (k == "bevel") {
                std::vector<int> v = numbers(f, 0, 5);
                std::optional<uint32_t> light = colour(f, 5), dark = colour(f, 6);
                if (v.empty() || !light || !dark) continue;
                // Each pass draws a ring one pixel further in. Dark is drawn after light and so
                // takes the two shared corners, top right and bottom left.
                for (int b = 0; b < v[4]; ++b) {
                    c.box(v[0] + b, v[1] + b, v[2] - 2 * b, 1, *light);
                    c.box(v[0] + b, v[1] + b, 1, v[3] - 2 * b, *light);
                    c.box(v[0] + b, v[1] + v[3] - 1 - b, v[2] - 2 * b, 1, *dark);
                    c.box(v[0] + v[2] - 1 - b, v[1] + b, 1, v[3] - 2 * b, *dark);
                }
            } else if (k == "gradient") {
                std::vector<int> v = numbers(f, 0, 4);
                std::optional<uint32_t> top = colour(f, 4), bottom = colour(f, 5);
                if (v.empty() || !top || !bottom || v[3] <= 0) continue;
                // The first row has coverage 0 and the last 255: five rows get 0, 63, 127, 191 and
                // 255. A single row takes the top colour, which also avoids dividing by zero.
                for (int j = 0; j < v[3]; ++j)
                    c.box(v[0], v[1] + j, v[2], 1, fe_mix(*top, *bottom, v[3] > 1 ? j * 255 / (v[3] - 1) : 0));
            } else if (k == "arrow") {
                std::vector<int> v = numbers(f, 0, 4);
                std::optional<uint32_t> col = colour(f, 5);
                const std::string dir = f.values.size() > 4 ? f.values[4].text : "";
                if (dir != "up" && dir != "down" && dir != "left" && dir != "right")
                    error(f.line, "an arrow points up, down, left or right");
                else if (!v.empty() && col)
                    arrow(c, v[0], v[1], v[2], v[3], dir, *col);
            } else if (k == "bust") {
                // bust X Y SIZE COLOUR: a head and shoulders, the head's centre at (X, Y)
                std::vector<int> v = numbers(f, 0, 3);
                std::optional<uint32_t> col = colour(f, 3);
                if (v.empty() || !col) continue;
                // The lower limit also keeps size / 4 at 1 or more, so the ellipse in bust never
                // divides by zero.
                if (v[2] < 4 || v[2] > 256) {
                    error(f.line, "a bust is 4 to 256 pixels wide");
                    continue;
                }
                bust(c, v[0], v[1], v[2], *col);
            } else if (k == "text") {
                // text X Y SIZE COLOUR ALIGN "TEXT"
                std::vector<int> v = numbers(f, 0, 3);
                std::optional<uint32_t> col = colour(f, 3);
                if (v.empty() || !col) continue;
                if (f.values.size() != 6 || f.values[5].kind != token::quoted ||
                    !is_plain_text(f.values[5].text, 64)) {
                    error(f.line, "\"text\" is X Y SIZE COLOUR ALIGN \"TEXT\"");
                    continue;
                }
                const std::string& align = f.values[4].text;
                if (align != "left" && align != "centre" && align != "right") {
                    error(f.line, "the alignment is left, centre or right");
                    continue;
                }
                if (v[2] < 4 || v[2] > 64) {
                    error(f.line, "a text is 4 to 64 pixels high");
                    continue;
                }
                text(c, v[0], v[1], v[2], *col, align, f.values[5].text);
            } else if (k == "items") {
                // items X FIRST STEP SIZE COLOUR "A" "B" ...: one text per row, centred
                std::vector<int> v = numbers(f, 0, 4);
                std::optional<uint32_t> col = colour(f, 4);
                if (v.empty() || !col) continue;
                // Values 0 to 4 are the settings, so text i - 5 is the row number. With FIRST 10,
                // STEP 20 and SIZE 12 the rows start at y 12, 32, 52: half the spare height, less
                // 2.
                for (size_t i = 5; i < f.values.size(); ++i)
                    text(c, v[0], v[1] + v[2] * int(i - 5) + (v[2] - v[3]) / 2 - 2, v[3], *col, "centre",
                         f.values[i].text);
            } else if (k == "regions") {
                // regions MARK COLOUR TEXTCOLOUR SIZE: every region of the chart at its map position
                std::vector<int> v = numbers(f, 0, 1, 1, 32);
                std::optional<uint32_t> col = colour(f, 1), ink = colour(f, 2);
                std::optional<int> size = number(f, 3, 4, 64);
                if (v.empty() || !col || !ink || !size) continue;
                chart_regions(c, f.line, v[0], *col, *ink, *size);
            } else {
                error(f.line, "unknown step \"" + k + "\"");
            }
        }
        if (c.px.empty()) error(block.line, name + " has no \"size\"");
        // One faulty step withholds the whole picture, but the remaining steps have still been
        // checked and run continues with the next block.
        if (ctx_.diag.messages().size() != errors_before) return;
        ctx_.out.add_to_set(set, name, bmp24_file_bytes(c.w, c.h, c.px.data()), doc_.shown);
    }

    build_context& ctx_;
    const source_doc& doc_;
    // Keyed by the size asked for; entries are never removed while the reader lives.
    std::map<int, std::unique_ptr<platform::font>> fonts_;
};

}  // namespace

// A missing folder is no error and simply yields no pictures. Only files directly in it with the
// extension .txt are taken.
void build_frontend_art(build_context& ctx) {
    namespace fs = std::filesystem;
    const fs::path folder = ctx.data / "frontend";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".txt") files.push_back(e.path());
    // Directory iteration has no promised order, so sorting fixes the order of output and
    // messages.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::optional<source_doc> doc = ctx.read(file.lexically_relative(ctx.data));
        // The reader keeps only a reference to the document, which here outlives it. A source that
        // could not be read is passed over and the others are still built.
        if (doc) fe_art_reader(ctx, *doc).run();
    }
}

}  // namespace databuild
