// Bitmaps: the TGA and BMP readers on files built here (every layout they
// decode, the mends for wide, damaged and 16-bit files) and the shared list
// with its clock.
#include <gtest/gtest.h>

#include <cstring>

#include "core/core.h"
#include "render/bitmap.h"
#include "render/bitmap_names.h"
#include "render/gfx_con.h"
#include "tests/render/image_bytes.h"
#include "tests/support/test_support.h"

namespace {

using qvimg::tga_header;

// The span borrows the string's memory and owns nothing, so the string must outlive the read it is
// passed to. In tga() and bmp() the caller's file argument does.
std::span<const uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A record's pixel at (x, r) in its own layout, as a number.
uint32_t pixel(const bitmap* b, int x, int r) {
    // Starting from zero matters because the copy fills just the low bytes: a 16-bit record leaves
    // the upper half 0, so a 1555 pixel compares directly with a value such as 0x801F.
    uint32_t v = 0;
    std::memcpy(&v, b->row[size_t(r)] + x * b->bytesPerPixel(), size_t(b->bytesPerPixel()));
    return v;
}

// Owns the record a reader returned, so a failed ASSERT that leaves the test early still frees it.
// After a refused read b is null, and the destructor passes that null on.
struct Read {
    bitmap* b = nullptr;
    std::string error;
    explicit Read(bitmap* made) : b(made) {}
    ~Read() { bitmap_delete(b); }
};

Read tga(const std::string& file, int pixelFormat = BITMAP_FORMAT_8888) {
    // The reader fills this local because the Read that will carry the text is itself built from
    // the reader's result; the message is copied across afterwards.
    std::string error;
    Read r(tga_read(bytes(file), "t.tga", pixelFormat, 0, &error));
    r.error = error;
    return r;
}

Read bmp(const std::string& file, int pixelFormat = BITMAP_FORMAT_8888) {
    std::string error;
    Read r(bmp_read(bytes(file), "b.bmp", pixelFormat, 0, &error));
    r.error = error;
    return r;
}

TEST(TgaRead, EveryPixelDepthDecodesToItsColour) {
    // Multi-byte values are stored low byte first. For 15 bits the bytes 1F 7C form 0x7C1F: red
    // 31, green 0, blue 31 and a clear top bit, hence 0x00FF00FF. With one attribute bit grey 0x40
    // is level 64 of 128 and doubles to 0x80. The low four bits of the descriptor count attribute
    // bits, and 0x20 marks the top row as stored first.
    const struct {
        const char* what;
        int depth, descriptor;
        // Pixels containing a zero byte are built with an explicit length, since a plain literal
        // would end at that zero and leave the file a byte short.
        std::string pixel;
        uint32_t argb;  // as an 8888 record holds it (B, G, R, A bytes)
    } cases[] = {
        {"grey 8", 8, 0x20, "\x80", 0xFF808080},
        {"grey 8 with one attribute bit: 128 levels", 8, 0x21, "\x40", 0xFF808080},
        {"15 bits", 15, 0x20, std::string("\x1F\x7C", 2), 0x00FF00FF},
        {"16 bits, alpha bit set", 16, 0x21, std::string("\xE0\x83", 2), 0xFF00FF00},
        {"16 bits, alpha bit clear", 16, 0x21, std::string("\x1F\x00", 2), 0x000000FF},
        {"16 bits without attribute bits: opaque", 16, 0x20, std::string("\x00\x7C", 2), 0xFFFF0000},
        {"24 bits", 24, 0x20, "\x30\x20\x10", 0xFF102030},
        {"32 bits", 32, 0x28, "\x30\x20\x10\x40", 0x40102030},
    };
    for (const auto& c : cases) {
        // Type 3 is uncompressed grey and type 2 uncompressed true colour. A 1x1 image makes the
        // pixel bytes the whole image data.
        Read r = tga(tga_header(c.depth == 8 ? 3 : 2, 1, 1, c.depth, c.descriptor) + c.pixel);
        ASSERT_NE(r.b, nullptr) << c.what << ": " << r.error;
        // The flags follow the requested 8888 format, so they are the same for all file depths in
        // the table.
        EXPECT_EQ(r.b->flags, 0x12) << c.what;
        EXPECT_EQ(pixel(r.b, 0, 0), c.argb) << c.what << std::hex << " got " << pixel(r.b, 0, 0);
    }
}

TEST(TgaRead, BottomUpTopDownAndRunLengthGiveTheSameRecord) {
    // Listed from the top row down, left to right. All six differ, and three alpha values occur,
    // so a flipped row, a shifted column or a lost alpha byte shows up.
    std::vector<uint32_t> px = {0xFF010203, 0xFF040506, 0xFF070809, 0x800A0B0C, 0xFF0D0E0F, 0x00101112};
    Read topDown = tga(qvimg::tga32(3, 2, px, true));
    Read bottomUp = tga(qvimg::tga32(3, 2, px, false));
    ASSERT_NE(topDown.b, nullptr);
    ASSERT_NE(bottomUp.b, nullptr);
    // Run-length, bottom-up: row 1 as one raw packet of 3, row 0 as a repeat
    // packet of 4 (cut at the row's end) -- but row 0 has three different
    // pixels, so store it raw too and repeat only in a row of one colour.
    std::string rle = tga_header(10, 3, 2, 32, 0x08);
    // Gives the file's byte order, blue first: 0xFF010203 becomes 03 02 01 FF.
    auto raw = [](uint32_t p) { return std::string{char(p), char(p >> 8), char(p >> 16), char(p >> 24)}; };
    // In a packet's first byte a clear top bit means raw pixels and the low seven bits hold the
    // count less one, so 02 announces three. Row 1 comes first because descriptor 0x08 lacks the
    // 0x20 top-down bit.
    rle += '\x02' + raw(px[3]) + raw(px[4]) + raw(px[5]);
    rle += '\x02' + raw(px[0]) + raw(px[1]) + raw(px[2]);
    Read runLength = tga(rle);
    ASSERT_NE(runLength.b, nullptr) << runLength.error;
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(pixel(topDown.b, x, r), px[size_t(r * 3 + x)]);
            EXPECT_EQ(pixel(bottomUp.b, x, r), px[size_t(r * 3 + x)]);
            EXPECT_EQ(pixel(runLength.b, x, r), px[size_t(r * 3 + x)]);
        }
}

TEST(TgaRead, PacketsAreCutAtTheRowEndAndTheScanLineTableIsUsed) {
    // Top-down, 2 pixels wide: row 0 a repeat packet of 3 (its third pixel is
    // cut), row 1 a repeat packet of 2.
    std::string body("\x82\x00\x00\xFF\x81\x00\xFF\x00", 8);
    // 0x82 is a repeat of 3 and 0x81 a repeat of 2. With blue first, 00 00 FF is red and 00 FF 00
    // is green, so each packet takes 4 bytes.
    std::string rle = tga_header(10, 2, 2, 24, 0x20) + body;
    Read cut = tga(rle);
    ASSERT_NE(cut.b, nullptr) << cut.error;
    EXPECT_EQ(pixel(cut.b, 1, 0), 0xFFFF0000u);
    // Had the cut third pixel spilled over, row 1 would begin with red instead of green.
    EXPECT_EQ(pixel(cut.b, 0, 1), 0xFF00FF00u);
    // The same rows through a scan-line table that swaps them.
    std::string withTable = rle;
    // Offsets are noted before each block is appended, because the file refers to its blocks by
    // their distance from its start. The extension area is 495 bytes long and keeps the scan-line
    // table's offset at byte 490.
    size_t extension = withTable.size();
    withTable += std::string(495, '\0');
    size_t table = withTable.size();
    withTable += std::string(8, '\0');
    qvimg::put32(withTable, extension + 490, uint32_t(table));
    // The header takes 18 bytes and the first packet 4, so the second packet begins at 22.
    qvimg::put32(withTable, table, 18 + 4);  // row 0 reads the second packet
    qvimg::put32(withTable, table + 4, 18);
    withTable += std::string(26, '\0');
    // The footer is the last 26 bytes: the extension offset, a second offset left at 0, then the
    // signature.
    qvimg::put32(withTable, withTable.size() - 26, uint32_t(extension));
    // The text has 17 characters; copying 18 includes the closing zero byte, which belongs to the
    // signature.
    std::memcpy(&withTable[withTable.size() - 18], "TRUEVISION-XFILE.", 18);
    Read swapped = tga(withTable);
    ASSERT_NE(swapped.b, nullptr) << swapped.error;
    EXPECT_EQ(pixel(swapped.b, 1, 0), 0xFF00FF00u);
    EXPECT_EQ(pixel(swapped.b, 1, 1), 0xFFFF0000u);
}

TEST(TgaRead, WideImagesLoadWhole) {
    std::vector<uint32_t> px(2000, 0xFF112233);
    // The last pixel gets its own colour, so a row that is cut short or padded with its
    // neighbour's colour fails.
    px.back() = 0xFF445566;
    Read r = tga(qvimg::tga32(2000, 1, px));
    ASSERT_NE(r.b, nullptr) << r.error;
    EXPECT_EQ(pixel(r.b, 1999, 0), 0xFF445566u);
    // Run-length: 16 packets of 125 repeated pixels.
    std::string rle = tga_header(10, 2000, 1, 24, 0x20);
    // 0xFC is the repeat bit plus 124, so 125 pixels; 16 packets of 125 make the 2000.
    for (int i = 0; i < 16; ++i) rle += std::string("\xFC\x01\x02\x03", 4);
    Read packed = tga(rle);
    ASSERT_NE(packed.b, nullptr) << packed.error;
    EXPECT_EQ(pixel(packed.b, 1999, 0), 0xFF030201u);
}

TEST(TgaRead, DamagedFilesAreRefusedAndUndecodableImagesStayEmpty) {
    std::string good = qvimg::tga32(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
    std::string mapType = good;
    mapType[1] = 2;
    std::string mapPastEnd = good;
    mapPastEnd[1] = 1;
    // Bytes 5 and 6 hold the colour map's length and byte 7 its entry size: 1000 entries of 24
    // bits need 3000 bytes, far more than this small file has.
    qvimg::put16(mapPastEnd, 5, 1000);
    mapPastEnd[7] = 24;
    // The pixels would need 65535 * 65535 * 4 bytes, about 17 GB. In signed 32-bit arithmetic that
    // wraps to -524,284, which would pass a plain "fits in the file" comparison.
    std::string huge = tga_header(2, 65535, 65535, 32, 0x28) + std::string(64, '\0');
    // Type 0 means no image data, yet the size is still held against the file's length, so a tiny
    // file cannot ask for a huge empty record.
    std::string hugeUndecoded = tga_header(0, 65535, 65535, 0, 0);
    const struct {
        const char* what;
        std::string file;
    } refused[] = {
        {"header cut short", good.substr(0, 17)},
        {"pixels cut short", good.substr(0, good.size() - 1)},
        {"unknown colour map type", mapType},
        {"colour map past the end", mapPastEnd},
        {"size beyond the data", huge},
        {"size beyond the data, nothing to decode", hugeUndecoded},
        {"run-length data past the end", tga_header(10, 4, 1, 24, 0x20) + "\x03\x01\x02\x03"},
        {"run-length rows past the end", tga_header(10, 4, 2, 24, 0x20) + "\x83\x01\x02\x03" + "\x01\x01\x02\x03"},
    };
    for (const auto& c : refused) {
        Read r = tga(c.file);
        EXPECT_EQ(r.b, nullptr) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
    }
    // A colour-mapped image loads without its rows decoded; 1555 is asked as flags 0x6.
    std::string mapped = tga_header(1, 2, 1, 8, 0x20);
    mapped[1] = 1;
    qvimg::put16(mapped, 5, 2);
    mapped[7] = 24;
    // Two map entries of three 0x7F bytes, then two pixels that both use entry 1. Decoded, they
    // would be a mid grey and not 0, so the zero checked below shows the row was left empty.
    mapped += std::string(6, '\x7F') + "\x01\x01";
    Read r = tga(mapped, BITMAP_FORMAT_1555);
    ASSERT_NE(r.b, nullptr) << r.error;
    EXPECT_EQ(r.b->flags, 0x6);
    EXPECT_EQ(pixel(r.b, 1, 0), 0u);
}

TEST(PixelConversion, BlackIsTransparentIn1555AndOpaqueIn8888) {
    // For 1555 the top bit comes from the top bit of alpha: 0x7F leaves it clear and red 31 gives
    // 0x7C00. Black is the exception, stored as 0 even when opaque. For 565, 0xFFFF8040 becomes
    // red 31, green 32, blue 8: 0xF800 + 0x0400 + 0x0008 = 0xFC08.
    const struct {
        uint32_t argb;
        int format;
        uint32_t stored;
    } cases[] = {
        {0xFF000000, BITMAP_FORMAT_1555, 0x0000},
        {0x00000000, BITMAP_FORMAT_1555, 0x0000},
        {0xFF0000FF, BITMAP_FORMAT_1555, 0x801F},
        {0x7FFF0000, BITMAP_FORMAT_1555, 0x7C00},
        {0xFF000000, BITMAP_FORMAT_8888, 0xFF000000},
        {0xFFFF8040, BITMAP_FORMAT_565, 0xFC08},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> px = {c.argb};
        Read r = tga(qvimg::tga32(1, 1, px), c.format);
        ASSERT_NE(r.b, nullptr);
        EXPECT_EQ(pixel(r.b, 0, 0), c.stored) << std::hex << c.argb << " as " << std::dec << c.format;
    }
}

TEST(BmpRead, LayoutsAndFormats) {
    // Three 24-bit pixels take 9 bytes and BMP rows are padded to a multiple of 4, so row 1 is
    // right only if the reader steps by 12.
    std::vector<uint32_t> rgb = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x000000};
    Read bottomUp = bmp(qvimg::bmp(3, 2, 24, rgb));
    Read topDown = bmp(qvimg::bmp(3, 2, 24, rgb, {}, true));
    ASSERT_NE(bottomUp.b, nullptr) << bottomUp.error;
    ASSERT_NE(topDown.b, nullptr) << topDown.error;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pixel(bottomUp.b, i % 3, i / 3), 0xFF000000u | rgb[size_t(i)]);
        EXPECT_EQ(pixel(topDown.b, i % 3, i / 3), 0xFF000000u | rgb[size_t(i)]);
    }
    // Pixel (0, 0) uses index 1, blue, and pixel (1, 1) index 2, green. The files carry no alpha,
    // so the 8888 results are opaque.
    std::vector<uint32_t> indices = {1, 0, 2, 2};
    std::vector<uint32_t> palette = {0x000000, 0x0000FF, 0x00FF00};
    std::string eight = qvimg::bmp(2, 2, 8, indices, palette);
    Read paletted = bmp(eight);
    ASSERT_NE(paletted.b, nullptr) << paletted.error;
    EXPECT_EQ(pixel(paletted.b, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel(paletted.b, 1, 1), 0xFF00FF00u);
    // The first pixel is blue in all three: 1555 adds the opaque bit to blue 31, 565 has no such
    // bit, and the raw format keeps the palette index itself.
    const struct {
        int format, flags;
        uint32_t first;
    } formats[] = {{BITMAP_FORMAT_1555, 0x6, 0x801F}, {BITMAP_FORMAT_565, 0xA, 0x001F}, {BITMAP_FORMAT_RAW, 0x2, 1}};
    for (const auto& f : formats) {
        Read r = bmp(eight, f.format);
        ASSERT_NE(r.b, nullptr);
        EXPECT_EQ(r.b->flags, f.flags);
        EXPECT_EQ(pixel(r.b, 0, 0), f.first) << f.format;
    }
    // 2000 pixels wide.
    std::vector<uint32_t> wide(2000, 0x010203);
    wide.back() = 0x0A0B0C;
    Read w = bmp(qvimg::bmp(2000, 1, 24, wide));
    ASSERT_NE(w.b, nullptr);
    EXPECT_EQ(pixel(w.b, 1999, 0), 0xFF0A0B0Cu);
}

TEST(BmpRead, RefusesWhatItDoesNotRead) {
    std::string good = qvimg::bmp(2, 2, 24, std::vector<uint32_t>(4, 0));
    // Works on a copy, so each case differs from the good file in one header field. The offsets
    // used are 18 width, 22 height, 26 planes, 28 bits per pixel and 30 compression.
    auto with16 = [&](size_t at, unsigned v) {
        std::string s = good;
        qvimg::put16(s, at, v);
        return s;
    };
    auto with32 = [&](size_t at, uint32_t v) {
        std::string s = good;
        qvimg::put32(s, at, v);
        return s;
    };
    // For the tall case a row is 8 bytes with padding, and 0x7FFFFFFF rows of 8 wrap to -8 in
    // signed 32-bit arithmetic, so the size needs a wider type. The cut at 40 falls inside the 54
    // bytes of headers. The last case pairs a good file with a format number the reader does not
    // know.
    const struct {
        const char* what;
        std::string file;
        int format;
    } refused[] = {
        {"16 bits", with16(28, 16), BITMAP_FORMAT_8888},
        {"compressed", with32(30, 1), BITMAP_FORMAT_8888},
        {"two planes", with16(26, 2), BITMAP_FORMAT_8888},
        {"not BM", "XM" + good.substr(2), BITMAP_FORMAT_8888},
        {"pixels cut short", good.substr(0, good.size() - 1), BITMAP_FORMAT_8888},
        {"header cut short", good.substr(0, 40), BITMAP_FORMAT_8888},
        {"taller than the file", with32(22, 0x7FFFFFFF), BITMAP_FORMAT_8888},
        {"negative width", with32(18, 0xFFFFFFFE), BITMAP_FORMAT_8888},
        {"8 bits without palette", with16(28, 8), BITMAP_FORMAT_8888},
        {"unknown pixel format", good, 4444},
    };
    for (const auto& c : refused) EXPECT_EQ(bmp(c.file, c.format).b, nullptr) << c.what;
}

// ---- the list ----

class BitmapListTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<uint32_t> px(4, 0xFF808080);
        files.write("mask01.tga", qvimg::tga32(2, 2, px));
        files.write("icons2.tga", qvimg::tga32(2, 2, px));
        files.write("plain.bmp", qvimg::bmp(2, 2, 24, std::vector<uint32_t>(4, 0x102030)));
        // The definition has to be in place before resfs_open asks for it by name.
        resfs_archive_defs.push_back({"bitmaps", {{files.str() + "/", false, {"*"}}}});
        console = std::make_unique<GfxCon>();
        console->textureSetB = resfs_open("bitmaps");
        ASSERT_GT(console->textureSetB, 0);
        // A borrowed pointer: the fixture's console stays the owner.
        gfx = console.get();
        // The clock is global, so without this the stamps and ages would depend on which tests ran
        // earlier.
        bitmap_clock_reset();
    }
    // The order matters: records go first, while the console and its file set still exist; the set
    // is closed while its handle can still be read from the console; and gfx is cleared before the
    // object it points to is destroyed.
    void TearDown() override {
        bitmap_free_all();
        resfs_close_set(console->textureSetB);
        gfx = nullptr;
        console.reset();
        resfs_archive_defs.pop_back();
    }
    // Compares addresses and never follows b, so it may be asked about a record that has already
    // been freed.
    static bool listed(const bitmap* b) {
        for (bitmap* p = bitmap_list; p; p = p->next)
            if (p == b) return true;
        return false;
    }
    qvtest::TempDir files;
    std::unique_ptr<GfxCon> console;
};

TEST_F(BitmapListTest, LoadsAreSharedByNameAndRestamped) {
    bitmap* a = bitmap_load("mask01.tga", BITMAP_TGA, BITMAP_FORMAT_8888, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->flags, 0x12);
    bitmap_age(500, false);
    // The name matches without regard to case, and the existing 8888 record is returned although
    // 1555 was asked for. The hit also moves its stamp to the clock's present 500.
    EXPECT_EQ(bitmap_load("MASK01.TGA", BITMAP_TGA, BITMAP_FORMAT_1555, 0), a);
    EXPECT_EQ(a->stamp, 500);
    bitmap* b = bitmap_load("plain.bmp", BITMAP_BMP, BITMAP_FORMAT_565, BITMAP_PURGEABLE);
    ASSERT_NE(b, nullptr);
    // 0xA for 565 plus the purgeable bit, 1.
    EXPECT_EQ(b->flags, 0xB);
    EXPECT_EQ(bitmap_list, b);  // newest first
    EXPECT_EQ(bitmap_load("missing.tga", BITMAP_TGA, BITMAP_FORMAT_8888, 0), nullptr);
    EXPECT_EQ(bitmap_load("mask01.tga2", 7, BITMAP_FORMAT_8888, 0), nullptr);
    bitmap* sheet = bitmap_icons(2);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(bitmap_icons(2), sheet);
    EXPECT_EQ(bitmap_icons(1), nullptr);  // no such file
}

// A pass's kept bitmaps: the same record every frame, kept alive by being
// asked for, loaded again once the list freed it, and no slot left behind
// when the cache goes.
TEST_F(BitmapListTest, ANameCacheKeepsItsBitmapsUntilTheListFreesThem) {
    {
        bitmap_name_cache kept(BITMAP_TGA, BITMAP_FORMAT_8888, BITMAP_PURGEABLE);
        bitmap* first = kept.get("mask01.tga");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(kept.get("mask01.tga"), first);
        EXPECT_EQ(kept.get("missing.tga"), nullptr);
        EXPECT_EQ(kept.get(nullptr), nullptr);
        // Asked for every 20,000 of the clock, it outlives the 30,000 purge.
        for (int i = 0; i < 3; ++i) {
            // The three rounds add up to 60,000, twice the limit; the record survives because each
            // get stamps it afresh.
            bitmap_age(20000, false);
            EXPECT_EQ(kept.get("mask01.tga"), first) << i;
        }
        EXPECT_TRUE(listed(first));
        // With true, purgeable records go whatever their age; this one was stamped at the current
        // clock.
        bitmap_age(0, true);
        EXPECT_FALSE(listed(first));
        // The cache must have dropped its old pointer by now. The new record is not compared with
        // the old address, since the allocator may hand out the same one again.
        bitmap* again = kept.get("mask01.tga");
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(listed(again));
    }
    bitmap_free_all();  // would write into the gone cache's slots
}

TEST_F(BitmapListTest, PurgeableRecordsAgeOutAfterThirtySecondsOfTheClock) {
    bitmap_age(1000, false);
    bitmap* old = bitmap_load("mask01.tga", BITMAP_TGA, BITMAP_FORMAT_8888, BITMAP_PURGEABLE);
    bitmap* kept = bitmap_load("plain.bmp", BITMAP_BMP, BITMAP_FORMAT_8888, 0);
    ASSERT_NE(old, nullptr);
    bitmap* slot = old;
    // Registers the address of the pointer, so the list can null it when it frees the record. The
    // variable must stay alive until it is removed again.
    bitmap_cache_slot_add(&slot);
    bitmap_age(30000, false);  // clock 31,000: not yet
    EXPECT_TRUE(listed(old));
    // The stamp is 1000, so the age was exactly 30,000 a moment ago and is now 30,001: a record
    // goes once it is past the limit, not on reaching it.
    bitmap_age(1, false);
    EXPECT_FALSE(listed(old));
    EXPECT_EQ(slot, nullptr);  // the cache slot forgot it
    EXPECT_TRUE(listed(kept));
    // Taken out before the local goes out of scope, or a later free could write into dead stack
    // memory.
    bitmap_cache_slot_remove(&slot);
    // A clock that overflows restarts at 0 and frees every purgeable record.
    bitmap* again = bitmap_load("mask01.tga", BITMAP_TGA, BITMAP_FORMAT_8888, BITMAP_PURGEABLE);
    ASSERT_NE(again, nullptr);
    bitmap_clock = INT32_MAX - 10;
    // Stamped at the present clock, so age cannot be what frees it. Adding 20 to INT32_MAX - 10
    // would overflow, and the restart at 0 leaves the old stamp far ahead of the clock.
    again->stamp = bitmap_clock;
    bitmap_age(20, false);
    EXPECT_EQ(bitmap_clock, 0);
    EXPECT_FALSE(listed(again));
    EXPECT_TRUE(listed(kept));
    bitmap_age(0, true);  // the shutdown pass: purgeable ones only
    EXPECT_TRUE(listed(kept));
}

}  // namespace
