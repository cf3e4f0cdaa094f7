// Texture fonts, the font registry and the device's text drawing, read back offscreen.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "tests/render/gl_fixture.h"

namespace {

using qvgl::channels_near;

// Checks text drawing by rendering into the back buffer and reading the pixels back, and by
// watching the device's counters and states. The fixture below turns a rectangle of the buffer
// into colours and those into a box of lit pixels, which the drawing tests compare with the sizes
// getTextWidth and getTextHeight report. Tests first clear to a known colour, draw, then read,
// since a pixel counts as text only by its brightness. Other tests look straight into the font
// registry, the glyph texture and the vertex batch, including what remains after fonts are
// deleted, the device is reset or a font cannot be built.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kGrey = 0xFF808080u;
// The same value as kBlack, under a second name: as drawText's last argument, opaque black means
// that no box is painted behind the text.
constexpr uint32_t kNoBackground = 0xFF000000u;

// The wanted width steps with the height: 256 up to 20, 512 up to 40, 1024 above. A smaller device
// maximum caps it, and the scale is the capped width over the wanted one: height 100 wants 1024, a
// maximum of 512 gives 512 and a scale of 0.5.
TEST(TextureFontSize, FollowsTheHeightAndTheDeviceMaximum) {
    const struct {
        unsigned height;
        int maxWidth;
        int size;
        float scale;
    } cases[] = {
        {12, 4096, 256, 1.0f}, {20, 4096, 256, 1.0f},  {21, 4096, 512, 1.0f}, {40, 4096, 512, 1.0f},
        {41, 4096, 1024, 1.0f}, {100, 512, 512, 0.5f}, {30, 256, 256, 0.5f},  {12, 128, 128, 0.5f},
    };
    for (const auto& c : cases) {
        float scale = 0;
        EXPECT_EQ(TextureFont::textureSizeFor(c.height, c.maxWidth, &scale), c.size) << c.height;
        EXPECT_FLOAT_EQ(scale, c.scale) << c.height;
    }
}

// A null name is accepted too and leaves an empty face, so the constructor may not hand its
// argument to a string function unchecked.
TEST(TextureFontFace, LongNamesAreCutTo79Characters) {
    std::string longName(120, 'x');
    TextureFont f(longName.c_str(), 12, 0);
    EXPECT_EQ(std::strlen(f.face), 79u);
    TextureFont none(nullptr, 12, 0);
    EXPECT_EQ(std::strlen(none.face), 0u);
}

// Gives the tests pixel access and short measuring helpers on top of the device fixture. Measuring
// goes through the current font, so width and rowHeight change after selectFont and give 0 and -1
// when no font is current.
class TextTest : public qvgl::DeviceFixture {
protected:
    // A rectangle of the back buffer as 0xAARRGGBB, rows top first.
    std::vector<uint32_t> region(int left, int top, int right, int bottom) {
        gpu::device* d = gfx->getDevice();
        gpu::rect r{left, top, right, bottom};
        gpu::locked_rect locked;
        std::vector<uint32_t> out;
        // A lock that fails returns before the describe and the unlock, as there is nothing to
        // undo. The caller then gets an empty vector, not one of the expected size.
        if (gpu::failed(d->lock_rect(d->back_buffer(), &r, gpu::LOCK_READONLY, &locked))) return out;
        gpu::surface_desc desc;
        d->describe(d->back_buffer(), &desc);
        int bytes = gpu::format_bytes(desc.format);
        // The locked bits begin at the rectangle's own corner, so x and y count from 0 here. Rows
        // are stepped by the pitch, which can be wider than the pixels in a row. The pixel at
        // screen (px, py) ends up at index (py - top) * (right - left) + (px - left).
        for (int y = 0; y < bottom - top; ++y)
            for (int x = 0; x < right - left; ++x)
                out.push_back(gpu::pixel_to_argb(
                    desc.format, static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + x * bytes));
        d->unlock_rect(d->back_buffer());
        return out;
    }
    void clearTo(uint32_t colour) {
        setClear(colour);
        gfx->clear(GFX_CLEAR_TARGET);
    }
    // Alpha is ignored, and a channel must exceed 8 to count, so rounding near black is not taken
    // for text: 0xFF080808 is dark, 0xFF090000 is lit. The test makes sense only over a black
    // background; kGrey itself is lit.
    static bool lit(uint32_t p) { return (p & 0xFF) > 8 || ((p >> 8) & 0xFF) > 8 || ((p >> 16) & 0xFF) > 8; }

    // The box of lit pixels in the area scanned, and how many there are.
    struct Lit {
        // The extremes make the first lit pixel set all four edges. With a count of 0 they stay
        // inverted, so a check such as left >= 100 passes on an empty box; the tests therefore
        // check a count as well.
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN, count = 0;
    };
    Lit litBox(int left, int top, int right, int bottom) {
        std::vector<uint32_t> p = region(left, top, right, bottom);
        Lit box;
        int w = right - left;
        for (size_t i = 0; i < p.size(); ++i) {
            if (!lit(p[i])) continue;
            // Turns the flat index back into a screen position. For the area 60, 40, 400, 200 the
            // width is 340, so index 345 is x = 60 + 5 = 65 and y = 40 + 1 = 41.
            int x = left + int(i) % w, y = top + int(i) / w;
            // Right and bottom are exclusive, hence the + 1: a single lit pixel at x = 100 gives
            // left 100 and right 101, and right - left is the width.
            box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1);
            box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
            ++box.count;
        }
        return box;
    }
    int width(const char* text) { return gfx->getTextWidth(text, -1); }
    // getTextHeight adds 1 to the sum of the rows, so one row's height is its result less 1.
    int rowHeight() { return gfx->getTextHeight("a", -1) - 1; }
    // Finds the handle by comparing pointers, because the device keeps only a pointer to its
    // current font.
    int currentHandle() {
        if (!gfx->currentFont) return GFX_NONE;
        for (auto& [handle, f] : gfx->fonts)
            if (f.get() == gfx->currentFont) return handle;
        // A current font that the registry does not hold gives -2, a value no test expects, so a
        // pointer left over from a deleted font cannot pass as "none".
        return -2;
    }
};

// Creating the device uses up handle 0 for the default font, which is why the first font a test
// makes gets handle 1.
TEST_F(TextTest, DeviceMakesTheDefaultFontAndSelectsIt) {
    ASSERT_NE(gfx->findFont(0), nullptr);
    EXPECT_EQ(gfx->defaultFont, gfx->findFont(0));
    EXPECT_EQ(currentHandle(), 0);
    EXPECT_EQ(gfx->nextFontHandle, 1);
    EXPECT_EQ(gfx->findFont(0)->height, 12u);
    EXPECT_EQ(gfx->findFont(0)->flags, 1u);
    EXPECT_EQ(gfx->findFont(0)->textureWidth, 256);
    EXPECT_GT(width("M"), 0);
}

TEST_F(TextTest, RegistryRules) {
    const struct {
        const char* what;
        std::function<void(GfxD3D&)> steps;
        int current;  // handle of the current font; -1 none
    } cases[] = {
        {"a new font is not current", [](GfxD3D& g) { g.createFontSized("Arial", 14, 0); }, 0},
        {"select a font",
         [](GfxD3D& g) {
             int f = g.createFontSized("Arial", 14, 0);
             g.selectFont(f);
         },
         1},
        {"delete the current font: font 0 becomes current",
         [](GfxD3D& g) {
             g.selectFont(g.createFontSized("Arial", 14, 0));
             // The literal 1 relies on the fresh device of each case: font 0 exists and the next
             // handle is 1.
             g.deleteFont(1);
         },
         0},
        {"delete font 0 while current: none", [](GfxD3D& g) { g.deleteFont(0); }, -1},
        {"delete the current font without a font 0: none",
         [](GfxD3D& g) {
             int f = g.createFontSized("Arial", 14, 0);
             g.selectFont(f);
             // Font 0 goes first, while another font is current, so that deleting f afterwards
             // finds nothing to fall back on.
             g.deleteFont(0);
             g.deleteFont(f);
         },
         -1},
        {"select an unknown handle: font 0", [](GfxD3D& g) {
             g.selectFont(g.createFontSized("Arial", 14, 0));
             g.selectFont(77);
         },
         0},
        {"select an unknown handle without a font 0: none",
         [](GfxD3D& g) {
             g.deleteFont(0);
             g.selectFont(77);
         },
         -1},
        {"delete an unknown handle: nothing", [](GfxD3D& g) { g.deleteFont(55); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilding the device undoes the deletions of the case before and restarts the handles,
        // so every case begins with font 0 alone and current.
        gfx->releaseDevice();
        ASSERT_EQ(gfx->createDevice(nullptr, window), 1);
        c.steps(*gfx);
        EXPECT_EQ(currentHandle(), c.current);
        if (c.current < 0) {
            // Without a current font nothing measures and nothing is drawn.
            EXPECT_EQ(width("abc"), 0);
            EXPECT_EQ(gfx->getTextHeight("abc", -1), 0);
            clearTo(kBlack);
            gfx->drawText("WWWW", 50, 50, -1, 0, 0, nullptr, int(kNoBackground));
            EXPECT_EQ(litBox(40, 40, 200, 100).count, 0);
        }
    }
    // Handles count on and start again at 0 after the device is released.
    int next = gfx->nextFontHandle;
    // No device is rebuilt between reading the counter and this call, so the new font must take
    // exactly the handle that was read.
    EXPECT_EQ(gfx->createFontSized("Arial", 10, 0), next);
    gfx->releaseDevice();
    EXPECT_EQ(gfx->nextFontHandle, 0);
    EXPECT_TRUE(gfx->fonts.empty());
    // The index buffer is shared by all fonts and counted by its users. Releasing the device must
    // bring the count to 0 and the buffer with it, or the next device would be handed an id from
    // the old one.
    EXPECT_EQ(TextureFont::sharedIndexUsers(), 0);
    EXPECT_EQ(TextureFont::sharedIndexBuffer(), 0);
    ASSERT_EQ(gfx->createDevice(nullptr, window), 1);
    // A null description is allowed; the name alone then makes the font.
    EXPECT_EQ(gfx->createFont("Arial", nullptr), 1);
    // Two users: font 0, made with the device, and the font just created.
    EXPECT_EQ(TextureFont::sharedIndexUsers(), 2);
}

TEST_F(TextTest, MeasuresRowsAndCounts) {
    int row = rowHeight();
    ASSERT_GT(row, 0);
    // The pair "ab" is measured as a whole and not added up from a and b, so the table does not
    // depend on how the spacing between glyphs is counted.
    int ab = width("ab"), c = width("c"), a = width("a"), b = width("b");
    ASSERT_GT(ab, 0);
    // The width is that of the widest row and the height counts rows, even empty ones: "ab\nc"
    // gives max(ab, c) and 2 * row + 1. The count limits printable characters only, so "a\nbc"
    // with a count of 2 measures a and b on two rows.
    const struct {
        const char* text;
        int count;
        int width;
        int height;  // getTextHeight: rows x row height + 1
    } cases[] = {
        {"ab\nc", -1, std::max(ab, c), 2 * row + 1},
        {"c\nab", -1, std::max(ab, c), 2 * row + 1},
        {"\x01\x02\x1f", -1, 0, row + 1},
        {"", -1, 0, row + 1},
        {"abc", 2, ab, row + 1},
        {"a\nbc", 2, std::max(a, b), 2 * row + 1},  // the newline is not counted
        {"a\x01\x02\x03" "b", 2, ab, row + 1},       // neither are control characters
        {"ab", 0, 0, row + 1},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(gfx->getTextWidth(k.text, k.count), k.width) << k.text << " " << k.count;
        EXPECT_EQ(gfx->getTextHeight(k.text, k.count), k.height) << k.text << " " << k.count;
    }
    // A larger font measures larger; the new font is not current until selected.
    int big = gfx->createFontSized("Arial", 30, 0);
    EXPECT_EQ(width("ab"), ab);
    gfx->selectFont(big);
    EXPECT_GT(width("ab"), ab);
    EXPECT_GE(gfx->findFont(big)->textureWidth, 512);
}

TEST_F(TextTest, WhiteTextLightsOnlyItsMeasuredBox) {
    // The strings cover plain text, glyphs that reach low together with bytes above 127, and more
    // than one row. Bytes above 127 are negative where char is signed, so they must not index the
    // glyph table as they are.
    for (const char* text : {"Hello, World", "Wg|j_\xC9\xE7", "two\nrows"}) {
        SCOPED_TRACE(text);
        int w = width(text), h = gfx->getTextHeight(text, -1) - 1;
        clearTo(kBlack);
        gfx->drawText(text, 100, 80, -1, 0, 0, nullptr, int(kNoBackground));
        // The scan starts 40 pixels left of and above the text, so stray pixels outside the
        // measured box are seen too.
        Lit box = litBox(60, 40, 400, 200);
        ASSERT_GT(box.count, 20);
        EXPECT_GE(box.left, 100);
        EXPECT_GE(box.top, 80);
        EXPECT_LE(box.right, 100 + w);
        EXPECT_LE(box.bottom, 80 + h);
    }
    // The colour modulates the white glyphs.
    clearTo(kBlack);
    gfx->drawText("MMMM", 100, 80, int(0xFFFF0000), 0, 0, nullptr, int(kNoBackground));
    std::vector<uint32_t> p = region(100, 80, 100 + width("MMMM"), 80 + rowHeight());
    uint32_t brightest = 0;
    // With alpha masked off, red is the highest byte, so the numeric maximum picks the pixel with
    // the most red. It must come out as pure red: a fully covered pixel with nothing in green or
    // blue.
    for (uint32_t v : p) brightest = std::max(brightest, v & 0x00FFFFFF);
    EXPECT_TRUE(channels_near(brightest | kBlack, 0xFFFF0000u, 2));
}

TEST_F(TextTest, AlignmentMovesTheBoxByItsSize) {
    const char* text = "Align";
    int w = width(text), h = gfx->getTextHeight(text, -1) - 1;
    clearTo(kBlack);
    gfx->drawText(text, 300, 300, -1, 0, 0, nullptr, int(kNoBackground));
    Lit base = litBox(150, 150, 450, 450);
    ASSERT_GT(base.count, 0);
    // Horizontally 1 moves the text left by its whole width and 2 by half; vertically 1 and 2 do
    // the same with the height. Halves round down: a width of 25 moves it by 12. The w and h in
    // the values are the text's measured size, while the field h is the alignment passed to
    // drawText.
    const struct {
        int h, v, dx, dy;
    } cases[] = {
        {1, 0, -w, 0}, {2, 0, -(w / 2), 0}, {0, 1, 0, -h}, {0, 2, 0, -(h / 2)},
        {2, 2, -(w / 2), -(h / 2)}, {5, -3, 0, 0},  // other values: left and top
    };
    for (const auto& c : cases) {
        clearTo(kBlack);
        gfx->drawText(text, 300, 300, -1, c.h, c.v, nullptr, int(kNoBackground));
        Lit moved = litBox(150, 150, 450, 450);
        EXPECT_EQ(moved.left, base.left + c.dx) << c.h << "," << c.v;
        EXPECT_EQ(moved.top, base.top + c.dy) << c.h << "," << c.v;
        // An equal count shows that the text moved by whole pixels and was not resampled or cut on
        // the way.
        EXPECT_EQ(moved.count, base.count) << c.h << "," << c.v;
    }
}

TEST_F(TextTest, ClippedTextStaysInsideTheClip) {
    const char* text = "WWWW";
    int w = width(text), h = rowHeight();
    clearTo(kBlack);
    gfx->drawText(text, 100, 100, -1, 0, 0, nullptr, int(kNoBackground));
    // The unclipped picture is kept as the reference. It must be read before the next clear wipes
    // it.
    std::vector<uint32_t> whole = region(100, 100, 100 + w, 100 + h);
    // The clip cuts through the second and third glyphs and through the rows.
    GfxRect clip{100 + w / 4 + 3, 100 + h / 3, 100 + 3 * w / 4 - 2, 100 + h - 2};
    clearTo(kBlack);
    gfx->drawText(text, 100, 100, -1, 0, 0, &clip, int(kNoBackground));
    // Reads the same rectangle as the reference, so one index addresses the same screen pixel in
    // both vectors.
    std::vector<uint32_t> cut = region(100, 100, 100 + w, 100 + h);
    Lit outside = litBox(60, 60, 100 + w + 40, 100 + h + 40);
    EXPECT_GE(outside.left, clip.left);
    EXPECT_GE(outside.top, clip.top);
    EXPECT_LE(outside.right, clip.right);
    EXPECT_LE(outside.bottom, clip.bottom);
    // Inside the clip a cut glyph shows the same pixels as the whole one:
    // its texture corners were cut in proportion.
    int compared = 0, differing = 0, litInside = 0;
    for (int y = clip.top; y < clip.bottom; ++y) {
        for (int x = clip.left; x < clip.right; ++x) {
            // The vectors start at (100, 100) and are w wide. The clip lies inside that rectangle,
            // so the index stays in range; with w = 48, pixel (115, 102) is 2 * 48 + 15 = 111.
            size_t i = size_t(y - 100) * size_t(w) + size_t(x - 100);
            ++compared;
            differing += !channels_near(cut[i], whole[i], 2);
            litInside += lit(cut[i]);
        }
    }
    // Without this, a clip that removed all the text would satisfy the edge checks above, since an
    // empty box has inverted edges.
    EXPECT_GT(litInside, 10);
    // Allows as many differing pixels as the clip has rows, which leaves room for rounding along a
    // cut edge but not for a shifted or stretched glyph.
    EXPECT_LE(differing, clip.bottom - clip.top) << "of " << compared;
    // A clip beside the text draws nothing.
    GfxRect away{500, 500, 600, 600};
    clearTo(kBlack);
    gfx->drawText(text, 100, 100, -1, 0, 0, &away, int(kNoBackground));
    EXPECT_EQ(litBox(60, 60, 100 + w + 40, 100 + h + 40).count, 0);
}

TEST_F(TextTest, BackgroundBoxForEveryColourButOpaqueBlack) {
    // A space lights no glyph pixel, so its box shows the background alone.
    int w = width("   "), h = rowHeight();
    ASSERT_GT(w, 0);
    // Only the exact value 0xFF000000 leaves the grey showing. Black with alpha 0 is a different
    // value and does paint a box, which comes out black.
    const struct {
        uint32_t background;
        uint32_t seen;
    } cases[] = {{kNoBackground, kGrey}, {0x00000000u, kBlack}, {0xFF0000FFu, 0xFF0000FFu}};
    for (const auto& c : cases) {
        clearTo(kGrey);
        gfx->drawText("   ", 200, 150, -1, 0, 0, nullptr, int(c.background));
        std::vector<uint32_t> inside = region(200, 150, 200 + w, 150 + h);
        for (uint32_t p : inside) ASSERT_TRUE(channels_near(p, c.seen, 2)) << std::hex << c.background;
        // The first pixel to the right of the box, and below it the one diagonally past the lower
        // left corner, must still be grey: the box ends exactly at the measured size.
        EXPECT_TRUE(channels_near(backPixel(200 + w, 150), kGrey, 2));
        EXPECT_TRUE(channels_near(backPixel(199, 150 + h), kGrey, 2));
    }
}

TEST_F(TextTest, GlyphTexelsFollowTheAlphaRule) {
    TextureFont* f = gfx->findFont(0);
    ASSERT_NE(f, nullptr);
    gpu::device* d = gfx->getDevice();
    gpu::surface_desc desc;
    ASSERT_TRUE(d->describe(f->texture, &desc));
    EXPECT_EQ(desc.format, gpu::FMT_A4R4G4B4);
    EXPECT_EQ(desc.width, f->textureWidth);
    const int size = f->textureWidth;
    gpu::locked_rect locked;
    ASSERT_FALSE(gpu::failed(d->lock_rect(f->texture, nullptr, gpu::LOCK_READONLY, &locked)));
    // Copies two bytes for each texel instead of casting the pointer, which keeps clear of
    // alignment and aliasing rules. It reads through the lock, so it may be called only until the
    // texture is unlocked.
    auto texel = [&](int x, int y) {
        uint16_t v;
        std::memcpy(&v, static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + x * 2, 2);
        return v;
    };
    int covered = 0;
    for (int y = 0; y < desc.height; ++y) {
        for (int x = 0; x < desc.width; ++x) {
            uint16_t v = texel(x, y);
            if (v == 0) continue;
            ++covered;
            // The low 12 bits are red, green and blue, and the top 4 are alpha. Coverage lives in
            // alpha alone: 0x7FFF is a partly covered texel, while 0x7777 would darken the glyph's
            // edges when blended.
            ASSERT_EQ(v & 0x0FFF, 0x0FFF) << x << "," << y;  // white wherever covered
        }
    }
    // The space's glyph is empty; the M's is not.
    auto count_in = [&](const float* g) {
        int n = 0;
        // A glyph's four floats are left, top, right and bottom as fractions of the texture, so
        // multiplying by the size gives texels: 0.25 in a texture of 256 is texel 64.
        for (int y = int(g[1] * float(size)); y < int(g[3] * float(size)); ++y)
            for (int x = int(g[0] * float(size)); x < int(g[2] * float(size)); ++x) n += texel(x, y) != 0;
        return n;
    };
    EXPECT_EQ(count_in(f->glyphs[0]), 0);
    // The glyph table starts at the space, character 32, so M, character 77, is entry 45.
    EXPECT_GT(count_in(f->glyphs['M' - 32]), 10);
    d->unlock_rect(f->texture);
    EXPECT_GT(covered, 500);
}

TEST_F(TextTest, FiftyQuadsDrawInOneCallAndTheNextStartsANewBatch) {
    gpu::device* d = gfx->getDevice();
    TextureFont* f = gfx->findFont(0);
    std::string fifty(50, 'x');
    gfx->beginScene();  // the text stays queued until the scene ends
    uint64_t draws = d->draw_calls(), discards = d->discarding_locks();
    gfx->drawText(std::string(49, 'x').c_str(), 10, 10, -1, 0, 0, nullptr, int(kNoBackground));
    EXPECT_EQ(d->draw_calls(), draws);
    // Each character is one quad of four vertices: 49 * 4 = 196, one quad short of a full batch.
    EXPECT_EQ(f->batchVertexCount, 196u);
    gfx->flushText();
    EXPECT_EQ(d->draw_calls(), draws + 1);
    EXPECT_EQ(f->batchVertexCount, 0u);

    // Both counters are read again so that the checks below count from after the flush.
    draws = d->draw_calls(), discards = d->discarding_locks();
    gfx->drawText(fifty.c_str(), 10, 40, -1, 0, 0, nullptr, int(kNoBackground));
    EXPECT_EQ(d->draw_calls(), draws + 1);  // the 50th quad drew the batch
    EXPECT_EQ(f->batchTriangleCount, 0u);
    uint64_t afterFifty = d->discarding_locks();
    EXPECT_EQ(afterFifty, discards + 1);  // the buffer is locked afresh, discarding
    // One more character goes into the buffer that is already locked: 4 vertices and 2 triangles
    // wait, with no further draw and no further discarding lock.
    gfx->drawText("x", 10, 70, -1, 0, 0, nullptr, int(kNoBackground));
    EXPECT_EQ(d->draw_calls(), draws + 1);
    EXPECT_EQ(f->batchVertexCount, 4u);
    EXPECT_EQ(f->batchTriangleCount, 2u);
    EXPECT_EQ(d->discarding_locks(), afterFifty);
    gfx->endScene();  // the end of the scene draws the rest
    // Two draws since the counter was read: the full batch of fifty, and the single x at the end
    // of the scene.
    EXPECT_EQ(d->draw_calls(), draws + 2);
    EXPECT_EQ(litBox(10, 70, 40, 70 + rowHeight()).count > 0, true);
}

TEST_F(TextTest, TextKeepsTheCallersStates) {
    gpu::device* d = gfx->getDevice();
    int t = gfx->createTexture(4, 4, nullptr, 0, 0);
    gfx->setTexture(t, 0);
    gpu::surface_id bound = d->texture(0);
    ASSERT_NE(bound, 0);
    // The states are set on the device itself and read back from it, so the checks see what the
    // text and line calls really leave behind.
    d->set_render_state(gpu::RS_ZENABLE, 1);
    d->set_render_state(gpu::RS_ALPHABLENDENABLE, 0);
    d->set_texture_stage_state(0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
    d->set_sampler_state(0, gpu::SAMP_MAGFILTER, 2);
    gfx->drawText("states", 10, 10, -1, 0, 0, nullptr, int(kNoBackground));
    // Both line calls are run along with the text before checking, because they too draw through
    // device states and must put them back.
    gfx->drawLine2D(0, 300, 100, 300, -1);
    zrVector a{0, 0, 0}, b{1, 1, 1};
    gfx->drawLine(&a, &b, -1);
    EXPECT_EQ(d->get_render_state(gpu::RS_ZENABLE), 1u);
    EXPECT_EQ(d->get_render_state(gpu::RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(d->get_texture_stage_state(0, gpu::TSS_COLOROP), uint32_t(gpu::TOP_SELECTARG1));
    EXPECT_EQ(d->get_sampler_state(0, gpu::SAMP_MAGFILTER), 2u);
    EXPECT_EQ(d->texture(0), bound);
    gfx->releaseTexture(t);
}

TEST_F(TextTest, LinesDrawOpaqueThroughFontZero) {
    clearTo(kBlack);
    gfx->beginScene();
    gfx->drawLine2D(100, 200, 300, 200, 0x0000FF00);  // alpha 0 still draws opaque
    gfx->endScene();
    Lit line = litBox(90, 190, 320, 210);
    // The scan leaves 10 pixels around the 200-pixel line, and the count asks for more than 150
    // lit ones, so faint ends are tolerated but a broken line is not.
    EXPECT_GT(line.count, 150);
    EXPECT_TRUE(channels_near(backPixel(200, 200), 0xFF00FF00u, 2));
    // Without font 0 no line is drawn.
    gfx->deleteFont(0);
    clearTo(kBlack);
    gfx->drawLine2D(100, 250, 300, 250, -1);
    EXPECT_EQ(litBox(90, 240, 320, 260).count, 0);
}

TEST_F(TextTest, FontsDrawAfterAReset) {
    const char* text = "reset";
    gfx->beginScene();
    gfx->drawText(text, 10, 10, -1, 0, 0, nullptr, int(kNoBackground));  // leaves the buffer locked
    gfx->endScene();
    // The order matters: the loss is simulated, then ended, and only then can waitForDevice bring
    // the device back. Drawing before that would meet a lost device.
    gfx->simulateDeviceLoss();
    gfx->endDeviceLoss();
    gfx->waitForDevice();
    ASSERT_EQ(gfx->getDevice()->test_cooperative_level(), gpu::OK);
    // The vertex buffer has to exist again after the reset, as batches are written into it.
    ASSERT_NE(gfx->findFont(0)->vertexBuffer, 0);
    clearTo(kBlack);
    gfx->drawText(text, 100, 100, -1, 0, 0, nullptr, int(kNoBackground));
    EXPECT_GT(litBox(90, 90, 100 + width(text) + 10, 100 + rowHeight() + 10).count, 20);
    // A second reset, this time without a loss before it, must leave the font just as usable.
    EXPECT_TRUE(gfx->resetDevice());
    clearTo(kBlack);
    gfx->drawText(text, 100, 100, -1, 0, 0, nullptr, int(kNoBackground));
    EXPECT_GT(litBox(90, 90, 100 + width(text) + 10, 100 + rowHeight() + 10).count, 20);
}

TEST_F(TextTest, LogFontsAndFontsThatCannotBeMade) {
    GfxLogFont lf;
    lf.lfHeight = -16;
    lf.lfWeight = 400;
    lf.lfCharSet = 0;
    // The face name fills its whole field, so code that read it as a zero-terminated string would
    // run past the end. The font's name comes from createFont's first argument.
    std::memset(lf.lfFaceName, 'X', sizeof lf.lfFaceName);  // no terminating zero
    int small = gfx->createFontSized("Arial", 9, 0);
    int big = gfx->createFont("Tahoma", &lf);
    EXPECT_EQ(lf.lfCharSet, 0);  // the caller's description is left alone
    // The height stays 20 although the description asks for -16, and 20 is the tallest height that
    // still gets a texture of 256.
    EXPECT_EQ(gfx->findFont(big)->height, 20u);
    EXPECT_EQ(gfx->findFont(big)->textureWidth, 256);  // the texture follows the height, not the description
    EXPECT_EQ(gfx->findFont(big)->logFont, nullptr);
    gfx->selectFont(small);
    int smallWidth = width("Ab");
    gfx->selectFont(big);
    // The description does decide the size of the glyphs, even though the height and the texture
    // do not follow it.
    EXPECT_GT(width("Ab"), smallWidth);

    // Glyphs that cannot fit their texture leave the font without objects.
    lf.lfHeight = -400;
    int huge = gfx->createFont("Arial", &lf);
    // INT_MIN has no positive counterpart in an int, so negating it to get a character height
    // would overflow.
    lf.lfHeight = INT_MIN;
    int broken = gfx->createFont("Arial", &lf);
    for (int font : {huge, broken}) {
        // A font that could not be built still keeps its handle and its place in the registry; its
        // null device marks it as unusable.
        ASSERT_NE(gfx->findFont(font), nullptr);
        EXPECT_EQ(gfx->findFont(font)->device, nullptr);
        gfx->selectFont(font);
        // Cleared first, so that the error read below can come only from this font's draw and not
        // from the one before.
        gfx->lastError = "";
        clearTo(kBlack);
        gfx->drawText("text", 50, 50, -1, 0, 0, nullptr, int(kNoBackground));
        EXPECT_STREQ(gfx->getLastError(), "D3DERR_INVALIDCALL");
        EXPECT_EQ(litBox(0, 0, 400, 300).count, 0);
    }
    // Font 0, small and big hold the shared index buffer. Counting a failed font would keep the
    // buffer alive after its real users are gone.
    EXPECT_EQ(TextureFont::sharedIndexUsers(), 3);  // the two that failed are not counted
}

}  // namespace
