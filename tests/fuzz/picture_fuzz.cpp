// Pictures of any kind the image library reads (PNG, JPEG, BMP, TGA, GIF,
// PSD, HDR, PNM ...) through the texture loader's path: the size from the
// header first, refused past the pixel cap, then decoded into rows of that
// size. A picture that names a huge size never decodes, so a small file can
// never take gigabytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int width = 0, height = 0;
    const bool sized = gpu::image_size(data, size, width, height);
    gpu::decoded_image picture;
    const bool decoded = gpu::decode_image(data, size, picture, nullptr);
    if (decoded) {
        if (!sized || picture.width != width || picture.height != height) std::abort();
        if (uint64_t(width) * uint64_t(height) > gpu::picture_pixel_cap) std::abort();
        if (picture.argb.size() != size_t(width) * size_t(height)) std::abort();
    } else if (sized && uint64_t(width) * uint64_t(height) <= gpu::picture_pixel_cap / 16) {
        // A picture that did not decode whole never decodes into rows either.
        std::vector<uint32_t> rows(size_t(width) * size_t(height));
        if (gpu::decode_image_into(data, size, width, height, rows.data(), size_t(width) * 4, nullptr)) std::abort();
    }
    return 0;
}
