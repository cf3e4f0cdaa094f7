// Our DDS reader: every pixel layout it knows, the three kinds of file, and
// damaged headers and bodies refused without reading past the data.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gpu/dds.h"

namespace {

using gpu::dds_image;
using gpu::dds_kind;

// Stores v little-endian, lowest byte first, whatever the byte order of the machine: put32(f, 4,
// 124) leaves 7C 00 00 00 at offset 4. It overwrites and never grows f, so at + 4 must not exceed
// f.size().
void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A header of the given size and pixel format; `fourcc` 0 means bit masks.
std::vector<uint8_t> header(int width, int height, uint32_t pfFlags, const char* fourcc, int bits = 0,
                            uint32_t r = 0, uint32_t g = 0, uint32_t b = 0, uint32_t a = 0) {
    // The 4 signature bytes and the 124-byte header make 128, so pixel data appended by a test
    // begins at offset 128. Fields not set below stay zero, which leaves a flat picture without a
    // mipmap count.
    std::vector<uint8_t> f(128, 0);
    std::memcpy(f.data(), "DDS ", 4);
    put32(f, 4, 124);
    put32(f, 8, 0x1007);
    // Height comes before width in the file, the reverse of this function's parameters.
    put32(f, 12, uint32_t(height));
    put32(f, 16, uint32_t(width));
    put32(f, 76, 32);
    put32(f, 80, pfFlags);
    if (fourcc) std::memcpy(&f[84], fourcc, 4);
    put32(f, 88, uint32_t(bits));
    put32(f, 92, r);
    put32(f, 96, g);
    put32(f, 100, b);
    put32(f, 104, a);
    return f;
}

// Reads a file that must be accepted. A function returning a value cannot use ASSERT_TRUE, so
// after a failed read the caller still gets the image and carries on.
dds_image read(const std::vector<uint8_t>& f) {
    dds_image out;
    std::string error;
    EXPECT_TRUE(gpu::dds_read(f.data(), f.size(), out, &error)) << error;
    return out;
}

// Each case is a 1 x 1 picture whose bytes form a little-endian number that the masks cut into
// channels, each widened to 8 bits. For A4R4G4B4, bytes 21 83 give 0x8321, so alpha 8, red 3,
// green 2 and blue 1 become 0x88332211. Without an alpha flag or an alpha mask the pixel is
// opaque, whatever its spare byte holds. L8 copies its one value to red, green and blue; A8 gives
// black with that alpha.
TEST(DdsRead, UncompressedLayoutsThroughTheirMasks) {
    const struct {
        const char* what;
        uint32_t pfFlags;
        int bits;
        uint32_t r, g, b, a;
        std::vector<uint8_t> pixel;
        uint32_t argb;
    } cases[] = {
        {"A8R8G8B8", 0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, {0x30, 0x20, 0x10, 0x80}, 0x80102030},
        {"X8R8G8B8", 0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0, {0x30, 0x20, 0x10, 0x00}, 0xFF102030},
        {"A8R8G8B8 without its alpha flag", 0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, {0x30, 0x20, 0x10, 0x80},
         0xFF102030},
        {"R8G8B8 in 32 bits with an alpha flag and no alpha mask", 0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0,
         {0x30, 0x20, 0x10, 0x80}, 0xFF102030},
        {"A4 in the top byte", 0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0x0F000000, {0x30, 0x20, 0x10, 0x08}, 0x88102030},
        {"A8B8G8R8", 0x41, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, {0x30, 0x20, 0x10, 0x40}, 0x40302010},
        {"R8G8B8", 0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0, {0x30, 0x20, 0x10}, 0xFF102030},
        {"R5G6B5 white", 0x40, 16, 0xF800, 0x7E0, 0x1F, 0, {0xFF, 0xFF}, 0xFFFFFFFF},
        {"R5G6B5 red", 0x40, 16, 0xF800, 0x7E0, 0x1F, 0, {0x00, 0xF8}, 0xFFFF0000},
        {"A1R5G5B5 clear", 0x41, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, {0x1F, 0x00}, 0x000000FF},
        {"A4R4G4B4", 0x41, 16, 0xF00, 0xF0, 0xF, 0xF000, {0x21, 0x83}, 0x88332211},
        {"L8", 0x20000, 8, 0xFF, 0, 0, 0, {0x7F}, 0xFF7F7F7F},
        {"A8", 0x2, 8, 0, 0, 0, 0xFF, {0x55}, 0x55000000},
    };
    for (const auto& c : cases) {
        auto f = header(1, 1, c.pfFlags, nullptr, c.bits, c.r, c.g, c.b, c.a);
        f.insert(f.end(), c.pixel.begin(), c.pixel.end());
        dds_image img = read(f);
        // The size is asserted first because the next line indexes the pixel.
        ASSERT_EQ(img.argb.size(), 1u) << c.what;
        EXPECT_EQ(img.argb[0], c.argb) << c.what << std::hex << " got " << img.argb[0];
    }
}

// Indices are packed from the lowest bits up: 0xE4 is 11 10 01 00 in binary, so the first row
// reads 0, 1, 2, 3. With c0 > c1 the two middle colours are thirds: red (2 * 255 + 0) / 3 = 170 =
// 0xAA, and blue 255 / 3 = 85 = 0x55.
TEST(DdsRead, DxtBlocksDecodeColoursAndAlpha) {
    // Colour block: c0 red, c1 blue; indices row 0 = 0,1,2,3, other rows 0.
    const uint8_t colour[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    {
        auto f = header(4, 4, 0x4, "DXT1");
        f.insert(f.end(), colour, colour + 8);
        dds_image img = read(f);
        EXPECT_EQ(img.argb[0], 0xFFFF0000u);
        EXPECT_EQ(img.argb[1], 0xFF0000FFu);
        EXPECT_EQ(img.argb[2], 0xFFAA0055u);  // two thirds red
        EXPECT_EQ(img.argb[3], 0xFF5500AAu);
    }
    {
        // c0 <= c1: three colours and transparent black.
        const uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
        auto f = header(4, 4, 0x4, "DXT1");
        f.insert(f.end(), three, three + 8);
        dds_image img = read(f);
        // The midpoint rounds down: 255 / 2 = 127 = 0x7F. The order of c0 and c1 as 16-bit numbers
        // picks this mode, here 0x001F against 0xF800.
        EXPECT_EQ(img.argb[2], 0xFF7F007Fu);
        EXPECT_EQ(img.argb[3], 0u);
    }
    {
        // Explicit 4-bit alpha: pixel 0 = 0x0, pixel 1 = 0xF, the rest 0x8.
        std::vector<uint8_t> block = {0xF0, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88};
        // The alpha half of a DXT3 or DXT5 block comes before its colour half. The low four bits
        // of 0xF0 belong to pixel 0 and the high four to pixel 1; 0x8 widens to 8 * 17 = 0x88.
        block.insert(block.end(), colour, colour + 8);
        auto f = header(4, 4, 0x4, "DXT3");
        f.insert(f.end(), block.begin(), block.end());
        dds_image img = read(f);
        EXPECT_EQ(img.argb[0], 0x00FF0000u);
        EXPECT_EQ(img.argb[1], 0xFF0000FFu);
        EXPECT_EQ(img.argb[5] >> 24, 0x88u);
    }
    {
        // Interpolated alpha: a0 = 255, a1 = 0; pixel 0 index 0, pixel 1 index 1, pixel 2 index 2.
        std::vector<uint8_t> block = {255, 0, 0x88, 0x00, 0, 0, 0, 0};
        // The 3-bit alpha indices also start at the lowest bit: 0x88 followed by 0x00 reads 0, 1,
        // 2, with pixel 2 straddling the two bytes.
        block.insert(block.end(), colour, colour + 8);
        auto f = header(4, 4, 0x4, "DXT5");
        f.insert(f.end(), block.begin(), block.end());
        dds_image img = read(f);
        EXPECT_EQ(img.argb[0] >> 24, 255u);
        EXPECT_EQ(img.argb[1] >> 24, 0u);
        EXPECT_EQ(img.argb[2] >> 24, 218u);  // (6 * 255 + 1 * 0) / 7
    }
    {
        // A 5 x 3 picture needs 2 x 1 blocks; pixels outside it are dropped.
        auto f = header(5, 3, 0x4, "DXT1");
        for (int i = 0; i < 2; ++i) f.insert(f.end(), colour, colour + 8);
        dds_image img = read(f);
        EXPECT_EQ(img.argb.size(), 15u);
        // Output rows are 5 pixels wide with no padding, so index 4 is column 4 of row 0, the
        // first column of the second block.
        EXPECT_EQ(img.argb[4], 0xFFFF0000u);  // the second block's first pixel
    }
}

// The pixel counts are 6, 36 and 24 for flat, cube and volume. Multiples up to 36 never carry
// between bytes (4 * 36 = 144), so each pixel is distinct and a swapped face, slice or channel
// shows. Alpha varies too and must survive.
TEST(DdsRead, CubeAndVolumeFilesRoundTripThroughTheWriter) {
    for (dds_kind kind : {dds_kind::flat, dds_kind::cube, dds_kind::volume}) {
        dds_image img;
        img.kind = kind;
        img.width = 3;
        img.height = 2;
        img.depth = kind == dds_kind::volume ? 4 : 1;
        img.faces = kind == dds_kind::cube ? 6 : 1;
        for (int i = 0; i < 3 * 2 * img.depth * img.faces; ++i) img.argb.push_back(0x01020304u * uint32_t(i + 1));
        auto bytes = gpu::dds_file_bytes(img);
        dds_image back = read(bytes);
        EXPECT_EQ(back.kind, kind);
        EXPECT_EQ(back.depth, img.depth);
        EXPECT_EQ(back.faces, img.faces);
        EXPECT_EQ(back.argb, img.argb);
    }
}

// Only the top level of each face is kept. Were the 1 x 1 level not stepped over, index 4 would
// hold the first face's fifth pixel, 0xFF111111, instead of the second face's first.
TEST(DdsRead, CubeFacesStepOverEachFacesMipmaps) {
    // Two faces of 2 x 2 with two levels each: the second face starts after 4 + 1 pixels.
    auto f = header(2, 2, 0x41, nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    put32(f, 8, 0x21007);
    put32(f, 28, 2);
    put32(f, 112, 0x200 | 0x400 | 0x800);
    for (uint32_t face : {0xFF111111u, 0xFF222222u})
        for (int i = 0; i < 5; ++i)
            for (int k = 0; k < 4; ++k) f.push_back(uint8_t(face >> (8 * k)));
    dds_image img = read(f);
    ASSERT_EQ(img.faces, 2);
    EXPECT_EQ(img.argb[3], 0xFF111111u);
    EXPECT_EQ(img.argb[4], 0xFF222222u);
}

// Each case spoils one aspect of a 136-byte file that is first shown to be accepted, so a refusal
// comes from that change. A refusal must also fill in the error text, while a null error pointer
// is allowed.
TEST(DdsRead, DamagedFilesAreRefused) {
    auto good = header(4, 4, 0x4, "DXT1");
    good.resize(good.size() + 8);
    dds_image img;
    EXPECT_TRUE(gpu::dds_read(good.data(), good.size(), img, nullptr));
    // Works on a copy, so the damage of one case never reaches the next.
    auto with = [&](size_t at, uint32_t v) {
        auto f = good;
        put32(f, at, v);
        return f;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"cut body", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"cut header", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
        {"no signature", with(0, 0x20534444u + 1)},
        {"header size", with(4, 100)},
        {"zero width", with(16, 0)},
        {"huge width", with(16, 0x7FFFFFFF)},
        {"unknown fourcc", with(84, 0x31495441)},
        {"depth 7 bits", with(80, 0x40)},
        {"volume deeper than the file", [&] {
             // 1000 slices of one 8-byte block would need 8000 bytes, and the body has 8.
             auto f = with(112, 0x200000);
             put32(f, 8, 0x801007);
             put32(f, 24, 1000);
             return f;
         }()},
        {"cube without faces", with(112, 0x200)},
        {"mipmaps past the file", [&] {
             // Levels of 4 x 4, 2 x 2 and 1 x 1 take a whole 8-byte block each: 24 bytes a face,
             // 144 for six, against 8 in the body.
             auto f = with(112, 0x200 | 0xFC00);  // six faces with their chains
             put32(f, 8, 0x21007);
             put32(f, 28, 3);
             return f;
         }()},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(gpu::dds_read(c.file.data(), c.file.size(), img, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    EXPECT_FALSE(gpu::dds_read(nullptr, 0, img, nullptr));
}

}  // namespace
