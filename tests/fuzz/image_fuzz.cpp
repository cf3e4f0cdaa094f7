// Image files of any shape through our three readers: TGA and BMP into
// bitmap records, DDS into pixels. The first byte picks the reader and the
// pixel format; a reader either refuses the file or gives a record whose
// rows all lie in its pixel block.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/platform.h"
#include "render/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const int formats[] = {BITMAP_FORMAT_8888, BITMAP_FORMAT_1555, BITMAP_FORMAT_565, BITMAP_FORMAT_RAW};
    int format = formats[(data[0] >> 2) & 3];
    std::span<const uint8_t> file(data + 1, size - 1);
    switch (data[0] & 3) {
        case 0:
        case 1: {
            bitmap* b = (data[0] & 1) ? bmp_read(file, "fuzz", format, 0, nullptr)
                                      : tga_read(file, "fuzz", format, 0, nullptr);
            if (b && b->pixels) {
                size_t rowBytes = size_t(b->width) * size_t(b->bytesPerPixel());
                if (b->row.size() != size_t(b->rows)) std::abort();
                // Touch the first and last byte of every row.
                for (uint8_t* r : b->row)
                    if (r[0] == 1 && r[rowBytes - 1] == 2) r[0] = 0;
            }
            bitmap_delete(b);
            break;
        }
        default: {
            gpu::dds_image image;
            if (gpu::dds_read(file.data(), file.size(), image, nullptr) &&
                image.argb.size() != size_t(image.width) * size_t(image.height) * size_t(image.depth) *
                                         size_t(image.faces))
                std::abort();
            break;
        }
    }
    return 0;
}
