// Pictures through the image library: the size is read from the header and
// checked before anything is decoded, so a small file naming a huge picture
// costs nothing; a picture decodes straight into rows of any pitch.
#include "platform/gpu/image_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> png_of(int width, int height) {
    std::vector<uint32_t> argb(size_t(width) * size_t(height));
    for (size_t i = 0; i < argb.size(); ++i) argb[i] = 0xFF000000u | uint32_t(i * 0x010203u);
    return gpu::png_file_bytes(width, height, argb.data());
}

// A PNG whose header names another size than its few bytes of data hold
// (the reader trusts the header's size, as every decoder must).
std::vector<uint8_t> png_naming(uint32_t width, uint32_t height) {
    std::vector<uint8_t> bytes = png_of(1, 1);
    const uint8_t size[8] = {uint8_t(width >> 24),  uint8_t(width >> 16),  uint8_t(width >> 8),  uint8_t(width),
                             uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height)};
    std::memcpy(bytes.data() + 16, size, 8);  // IHDR's width and height
    return bytes;
}

// An 8 x 8 PNG whose image data chunk, damaged, says it is 1.6 GB long: the
// image library grew its buffer to 2 GB before finding the bytes missing.
std::vector<uint8_t> png_chunk_past_its_end() {
    return {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
            0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x02, 0x00, 0x00, 0x00, 0x4b, 0x6d, 0x29, 0xdc, 0x60, 0x00, 0x00,
            0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x18, 0x1e, 0x00, 0x00, 0x00, 0xc8, 0x01, 0xad, 0x00,
            0x40, 0x76, 0x22, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
}

std::vector<uint8_t> netpbm_16bit_short() {
    const char header[] = "P5\n20\n20000 20255\n";
    std::vector<uint8_t> bytes(header, header + sizeof header - 1);
    bytes.resize(bytes.size() + 40, 0);
    return bytes;
}

TEST(PictureFile, TheSizeIsCheckedBeforeAnythingIsDecoded) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int width, height;
        bool decodes;
    };
    const Case cases[] = {
        {"a small picture", png_of(3, 2), 3, 2, true},
        {"16384 x 16384 in a few bytes", png_naming(16384, 16384), 16384, 16384, false},
        {"one pixel past the cap", png_naming(4097, 4096), 4097, 4096, false},
        {"no picture", std::vector<uint8_t>{'n', 'o', 'p', 'e'}, 0, 0, false},
        {"a damaged chunk longer than the file", png_chunk_past_its_end(), 8, 8, false},
        // A 16-bit grey netpbm file with too few bytes: the image library
        // read past its buffer on it.
        {"a short 16-bit netpbm file", netpbm_16bit_short(), 0, 0, false},
    };
    for (const Case& c : cases) {
        int w = -1, h = -1;
        EXPECT_EQ(gpu::image_size(c.bytes.data(), c.bytes.size(), w, h), c.width > 0) << c.what;
        EXPECT_EQ(w, c.width) << c.what;
        EXPECT_EQ(h, c.height) << c.what;
        gpu::decoded_image picture;
        std::string error;
        EXPECT_EQ(gpu::decode_image(c.bytes.data(), c.bytes.size(), picture, &error), c.decodes) << c.what;
        EXPECT_EQ(error.empty(), c.decodes) << c.what;
    }
    std::string error;
    gpu::decoded_image picture;
    const std::vector<uint8_t> bomb = png_naming(16384, 16384);
    ASSERT_FALSE(gpu::decode_image(bomb.data(), bomb.size(), picture, &error));
    EXPECT_EQ(error, "more pixels than a picture may have");
    EXPECT_TRUE(picture.argb.empty());

    const std::vector<uint8_t> damaged = png_chunk_past_its_end();
    ASSERT_FALSE(gpu::decode_image(damaged.data(), damaged.size(), picture, &error));
    EXPECT_EQ(error, "damaged picture: a part runs past the end");
}

TEST(PictureFile, DecodesIntoRowsOfAnyPitchAndOnlyAtItsOwnSize) {
    const std::vector<uint8_t> png = png_of(3, 2);
    gpu::decoded_image whole;
    ASSERT_TRUE(gpu::decode_image(png.data(), png.size(), whole, nullptr));
    const size_t pitch = 5 * 4;  // two pixels of padding a row, which stay as they were
    std::vector<uint32_t> rows(2 * 5, 0xDEADBEEFu);
    ASSERT_TRUE(gpu::decode_image_into(png.data(), png.size(), 3, 2, rows.data(), pitch, nullptr));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(rows[size_t(y) * 5 + size_t(x)], whole.argb[size_t(y) * 3 + size_t(x)]);
        EXPECT_EQ(rows[size_t(y) * 5 + 3], 0xDEADBEEFu);
        EXPECT_EQ(rows[size_t(y) * 5 + 4], 0xDEADBEEFu);
    }
    EXPECT_FALSE(gpu::decode_image_into(png.data(), png.size(), 2, 2, rows.data(), pitch, nullptr));
    EXPECT_FALSE(gpu::decode_image_into(png.data(), png.size(), 3, 2, nullptr, pitch, nullptr));
}

}  // namespace
