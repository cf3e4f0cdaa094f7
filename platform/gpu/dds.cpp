/*
 * Turns DDS files into 0xAARRGGBB pixels and writes such pixels back as uncompressed DDS files.
 * dds_read validates the header, reduces the pixel format to a layout, weighs the sizes against
 * the file and a pixel cap, and only then allocates and has decode_picture fill each face or
 * slice. Smaller mipmap levels are measured to find where the next face begins but are not
 * decoded. Every failure comes before the first write to the output image, so a refused file
 * leaves it as it was. dds_file_bytes writes a single level, in channel masks that decode_picture
 * can copy straight through.
 */
#include "platform/gpu/dds.h"

#include <cstring>

#include "platform/gpu/image_file.h"

namespace gpu {

namespace {

// Two bases are in use: dds_read counts header offsets from byte 4, after the signature, while
// dds_file_bytes counts from the start of the file. The pixel format flags are thus h + 76 in one
// and 80 in the other.
constexpr size_t header_end = 128;  // signature (4) and header (124)
constexpr uint32_t pf_alpha_pixels = 0x1, pf_alpha = 0x2, pf_fourcc = 0x4, pf_rgb = 0x40, pf_luminance = 0x20000;
constexpr uint32_t caps2_cube = 0x200, caps2_volume = 0x200000;
constexpr uint32_t flag_mipmap_count = 0x20000, flag_depth = 0x800000;

// Built byte by byte, so the result depends neither on the host's byte order nor on the alignment
// of p.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Needs a text of at least four characters; packed this way it compares directly with a code read
// from the header.
uint32_t fourcc(const char* s) { return le32(reinterpret_cast<const uint8_t*>(s)); }

// Returns false so that a caller can record the reason and leave in one statement.
bool fail(std::string* error, const char* text) {
    if (error) *error = text;
    return false;
}

// One channel found by its mask, widened to 8 bits.
struct channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit channel(uint32_t m) : mask(m) {
        // A zero mask has no lowest bit to look for. Its max stays 0, and get returns before
        // dividing by it.
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        // The largest value the channel can hold once shifted down: mask 0xF800 gives shift 11 and
        // max 31.
        max = m >> shift;
    }
    uint32_t get(uint32_t pixel, uint32_t missing) const {
        if (!mask) return missing;
        // Scales to 0..255, rounding to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. The
        // product is 64-bit because a wide mask times 255 would overflow 32 bits.
        return uint32_t((uint64_t((pixel & mask) >> shift) * 255 + max / 2) / max);
    }
};

uint32_t rgb565(uint16_t c) {
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // The top bits are repeated in the low ones so that full intensity reaches 255: 31 gives 248 |
    // 7 = 255, and 16 gives 128 | 4 = 132.
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// The four colours of a DXT colour block (0xAARRGGBB); `threeColour` allows DXT1's transparent mode.
void block_colours(const uint8_t* b, bool threeColour, uint32_t out[4]) {
    uint16_t c0 = uint16_t(b[0] | b[1] << 8), c1 = uint16_t(b[2] | b[3] << 8);
    uint32_t a = rgb565(c0), z = rgb565(c1);
    // Blends the three colour bytes separately and leaves the top byte 0 for the caller's alpha.
    // Weights 2 and 1 of 3 turn 255 and 0 into 170.
    auto mix = [](uint32_t x, uint32_t y, int wx, int wy, int total) {
        uint32_t o = 0;
        for (int s = 0; s < 24; s += 8)
            o |= ((((x >> s) & 255) * uint32_t(wx) + ((y >> s) & 255) * uint32_t(wy)) / uint32_t(total)) << s;
        return o;
    };
    out[0] = 0xFF000000u | a;
    out[1] = 0xFF000000u | z;
    // In DXT1 the order of the two stored colours selects the mode: c0 above c1 means four opaque
    // colours, otherwise three and a transparent one. DXT3 and DXT5 pass false and get four
    // whatever the order.
    if (!threeColour || c0 > c1) {
        out[2] = 0xFF000000u | mix(a, z, 2, 1, 3);
        out[3] = 0xFF000000u | mix(a, z, 1, 2, 3);
    } else {
        out[2] = 0xFF000000u | mix(a, z, 1, 1, 2);
        out[3] = 0;  // transparent black
    }
}

enum class codec { masks, dxt1, dxt3, dxt5 };

struct layout {
    codec kind = codec::masks;
    int bytesPerPixel = 0;  // uncompressed
    int blockBytes = 0;     // compressed
    uint32_t flags = 0;
    channel r{0}, g{0}, b{0}, a{0};
};

// A partly covered block is stored whole, so sides round up to fours: a 5 x 5 DXT1 picture takes 2
// * 2 * 8 = 32 bytes, and a 1 x 1 level still takes 8.
uint64_t level_bytes(const layout& l, uint64_t w, uint64_t h) {
    if (l.kind == codec::masks) return w * h * uint64_t(l.bytesPerPixel);
    return ((w + 3) / 4) * ((h + 3) / 4) * uint64_t(l.blockBytes);
}

// Decodes one w x h picture at `p` (which holds level_bytes of it) into `out`.
void decode_picture(const layout& l, const uint8_t* p, int w, int h, uint32_t* out) {
    if (l.kind == codec::masks) {
        bool luminance = (l.flags & pf_luminance) != 0;
        bool alphaOnly = (l.flags & (pf_rgb | pf_luminance)) == 0;
        bool hasAlpha = (l.flags & (pf_alpha_pixels | pf_alpha)) != 0;
        // 8-bit channels where the decoded pixel keeps them (A8R8G8B8,
        // X8R8G8B8: the data builder's own layout) widen to themselves, so
        // each pixel is its four bytes (the alpha 255 where there is none).
        if (l.bytesPerPixel == 4 && (l.flags & pf_rgb) && !luminance && l.r.mask == 0x00FF0000u &&
            l.g.mask == 0x0000FF00u && l.b.mask == 0x000000FFu) {
            if (hasAlpha && l.a.mask == 0xFF000000u) {
                for (size_t i = 0; i < size_t(w) * size_t(h); ++i) out[i] = le32(p + i * 4);
                return;
            }
            if (!hasAlpha || !l.a.mask) {
                for (size_t i = 0; i < size_t(w) * size_t(h); ++i) out[i] = le32(p + i * 4) | 0xFF000000u;
                return;
            }
        }
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
            uint32_t v = 0;
            const uint8_t* at = p + i * size_t(l.bytesPerPixel);
            // Pixels of one to four bytes are gathered low byte first, so the masks apply to the
            // same number at every depth.
            for (int k = 0; k < l.bytesPerPixel; ++k) v |= uint32_t(at[k]) << (8 * k);
            // Opaque when the format declares no alpha, and also when it declares alpha but gives
            // an empty mask.
            uint32_t alpha = hasAlpha ? l.a.get(v, 255) : 255;
            uint32_t red = alphaOnly ? 0 : l.r.get(v, 0);
            // A luminance format keeps its grey value under the red mask, so red is repeated in
            // green and blue. A format with alpha alone decodes to black.
            uint32_t green = luminance ? red : alphaOnly ? 0 : l.g.get(v, 0);
            uint32_t blue = luminance ? red : alphaOnly ? 0 : l.b.get(v, 0);
            out[i] = alpha << 24 | red << 16 | green << 8 | blue;
        }
        return;
    }
    int bw = (w + 3) / 4, bh = (h + 3) / 4;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            const uint8_t* block = p + (size_t(by) * size_t(bw) + size_t(bx)) * size_t(l.blockBytes);
            // The 16-byte kinds hold 8 bytes of alpha first and then a colour block laid out like
            // DXT1's.
            const uint8_t* colour = l.kind == codec::dxt1 ? block : block + 8;
            uint32_t palette[4];
            block_colours(colour, l.kind == codec::dxt1, palette);
            uint32_t indices = le32(colour + 4);
            uint8_t alphas[8] = {};
            uint64_t alphaBits = 0;
            if (l.kind == codec::dxt5) {
                alphas[0] = block[0];
                alphas[1] = block[1];
                // The order of the two end values selects the mode here too. With 255 and 0 the
                // six values between them run from 218 down to 36; in the other mode four lie
                // between, and the last two entries are fixed at 0 and 255.
                if (alphas[0] > alphas[1]) {
                    for (int i = 1; i < 7; ++i) alphas[i + 1] = uint8_t(((7 - i) * alphas[0] + i * alphas[1]) / 7);
                } else {
                    for (int i = 1; i < 5; ++i) alphas[i + 1] = uint8_t(((5 - i) * alphas[0] + i * alphas[1]) / 5);
                    alphas[6] = 0;
                    alphas[7] = 255;
                }
                // The six bytes after the end values form one 48-bit number: sixteen 3-bit
                // indices, the first in the lowest bits.
                for (int i = 0; i < 6; ++i) alphaBits |= uint64_t(block[2 + i]) << (8 * i);
            }
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    int px = bx * 4 + x, py = by * 4 + y;
                    // When a side is not a multiple of 4, the edge blocks reach beyond the
                    // picture; those texels are dropped and not written outside `out`.
                    if (px >= w || py >= h) continue;
                    int n = y * 4 + x;
                    // Two bits per texel, row by row from the lowest: texel 5 uses bits 10 and 11.
                    uint32_t c = palette[(indices >> (2 * n)) & 3];
                    if (l.kind == codec::dxt3) {
                        // Each byte holds two texels, the low half first: texel 5 is the high half
                        // of byte 2. Multiplying by 17 spreads 0..15 over 0..255, so 8 becomes
                        // 136.
                        uint32_t a4 = (block[n / 2] >> (4 * (n & 1))) & 15;
                        c = (c & 0xFFFFFFu) | (a4 * 17) << 24;
                    } else if (l.kind == codec::dxt5) {
                        c = (c & 0xFFFFFFu) | uint32_t(alphas[(alphaBits >> (3 * n)) & 7]) << 24;
                    }
                    out[size_t(py) * size_t(w) + size_t(px)] = c;
                }
        }
}

}  // namespace

// The size is tested before the compare, so empty or very short data is never read.
bool is_dds(const uint8_t* data, size_t size) { return data && size >= 4 && std::memcmp(data, "DDS ", 4) == 0; }

bool dds_read(const uint8_t* data, size_t size, dds_image& out, std::string* error) {
    if (!is_dds(data, size)) return fail(error, "not a DDS file");
    if (size < header_end) return fail(error, "DDS header cut short");
    const uint8_t* h = data + 4;
    if (le32(h) != 124 || le32(h + 72) != 32) return fail(error, "DDS header of a wrong size");
    uint32_t flags = le32(h + 4);
    uint32_t height = le32(h + 8), width = le32(h + 12);
    // The depth and mipmap fields count only when the header flags declare them; otherwise each is
    // 1.
    uint32_t depth = (flags & flag_depth) ? le32(h + 20) : 1;
    uint32_t mipmaps = (flags & flag_mipmap_count) ? le32(h + 24) : 1;
    uint32_t caps2 = le32(h + 108);
    if (width == 0 || height == 0 || width > dds_max_side || height > dds_max_side)
        return fail(error, "DDS size out of range");
    if (mipmaps == 0) mipmaps = 1;
    // Bounds the chain loop below. Halving a 32-bit side reaches 1 within 32 levels, so a real
    // chain needs no more.
    if (mipmaps > 32) return fail(error, "DDS mipmap count out of range");

    layout l;
    l.flags = le32(h + 76);
    if (l.flags & pf_fourcc) {
        uint32_t code = le32(h + 80);
        if (code == fourcc("DXT1")) {
            l.kind = codec::dxt1, l.blockBytes = 8;
        } else if (code == fourcc("DXT2") || code == fourcc("DXT3")) {
            l.kind = codec::dxt3, l.blockBytes = 16;
        } else if (code == fourcc("DXT4") || code == fourcc("DXT5")) {
            l.kind = codec::dxt5, l.blockBytes = 16;
        } else {
            return fail(error, "DDS compression not supported");
        }
    } else if (l.flags & (pf_rgb | pf_luminance | pf_alpha | pf_alpha_pixels)) {
        uint32_t bits = le32(h + 84);
        // Whole bytes only, since decode_picture steps through uncompressed pixels by
        // bytesPerPixel.
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return fail(error, "DDS pixel depth not supported");
        l.bytesPerPixel = int(bits / 8);
        l.r = channel(le32(h + 88));
        l.g = channel(le32(h + 92));
        l.b = channel(le32(h + 96));
        l.a = channel(le32(h + 100));
    } else {
        return fail(error, "DDS pixel format not supported");
    }

    dds_kind kind = dds_kind::flat;
    int faces = 1;
    if (caps2 & caps2_cube) {
        kind = dds_kind::cube;
        faces = 0;
        // Six bits from 0x400 to 0x8000 each announce one face; 0xFC00 gives 6. A file may hold
        // fewer, and then only those present are counted and decoded.
        for (uint32_t bit = 0x400; bit <= 0x8000; bit <<= 1) faces += (caps2 & bit) ? 1 : 0;
        if (faces == 0) return fail(error, "DDS cube map without faces");
        depth = 1;
    } else if ((caps2 & caps2_volume) && depth > 1) {
        kind = dds_kind::volume;
        if (depth > dds_max_side) return fail(error, "DDS depth out of range");
    } else {
        // A volume one slice deep ends up here as well and is treated as a flat picture.
        depth = 1;
    }

    // Bytes of the whole chain of one face (cube) or of the volume, checked
    // against the file before anything is sized by the header.
    uint64_t chain = 0;
    // Sides and depth halve at each level but stop at 1. A 4 x 4 picture of 4-byte pixels with
    // three levels takes 64 + 16 + 4 = 84 bytes.
    for (uint32_t m = 0, w = width, hh = height, d = depth; m < mipmaps; ++m) {
        chain += level_bytes(l, w, hh) * d;
        w = w > 1 ? w / 2 : 1;
        hh = hh > 1 ? hh / 2 : 1;
        d = d > 1 ? d / 2 : 1;
    }
    uint64_t top = level_bytes(l, width, height);
    uint64_t available = size - header_end;
    // The last face (or the volume) needs only its top level; the levels
    // below it may be missing from a file cut short.
    uint64_t needed = chain * uint64_t(faces - 1) + top * depth;
    if (needed > available) return fail(error, "DDS file cut short");
    // Compressed blocks expand eightfold: the file's size alone does not bound the pixels.
    if (uint64_t(width) * height * uint64_t(faces) * depth > picture_pixel_cap)
        return fail(error, "DDS picture has more pixels than a picture may have");

    out.kind = kind;
    out.width = int(width);
    out.height = int(height);
    out.depth = int(depth);
    out.faces = faces;
    size_t picture = size_t(width) * size_t(height);
    out.argb.assign(picture * size_t(faces) * size_t(depth), 0);
    const uint8_t* body = data + header_end;
    // Each face starts a whole chain after the one before it, while the slices of a volume's top
    // level lie directly behind one another. The output has no mipmaps, so its pictures are packed
    // without gaps: all slices of a face, then the next face.
    for (int f = 0; f < faces; ++f)
        for (uint32_t z = 0; z < depth; ++z)
            decode_picture(l, body + uint64_t(f) * chain + z * top, int(width), int(height),
                           &out.argb[(size_t(f) * depth + z) * picture]);
    return true;
}

// The header takes its sizes from width, height and depth, but the body is as long as argb, so the
// caller must keep the two in agreement.
std::vector<uint8_t> dds_file_bytes(const dds_image& image) {
    std::vector<uint8_t> out(header_end, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    std::memcpy(out.data(), "DDS ", 4);
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x8 | 0x1000;  // caps, height, width, pitch, pixel format
    if (image.kind == dds_kind::volume) flags |= flag_depth;
    put(4, 124);
    put(8, flags);
    put(12, uint32_t(image.height));
    put(16, uint32_t(image.width));
    // The pitch: bytes in one row, at four bytes a pixel.
    put(20, uint32_t(image.width) * 4);
    put(24, image.kind == dds_kind::volume ? uint32_t(image.depth) : 0);
    put(76, 32);
    put(80, pf_rgb | pf_alpha_pixels);
    put(88, 32);
    put(92, 0x00FF0000);
    put(96, 0x0000FF00);
    put(100, 0x000000FF);
    put(104, 0xFF000000);
    put(108, 0x1000 | (image.kind != dds_kind::flat ? 0x8 : 0));  // texture, complex
    if (image.kind == dds_kind::cube) put(112, caps2_cube | 0xFC00);
    if (image.kind == dds_kind::volume) put(112, caps2_volume);
    // Sized once and written in place: the data builder writes megabytes of these.
    out.resize(header_end + image.argb.size() * 4);
    // Taken after the resize, which may move the storage; the header bytes already written are
    // kept.
    uint8_t* px = out.data() + header_end;
    for (uint32_t p : image.argb) {
        // Low byte first gives B, G, R, A in the file, matching the masks put in the header above.
        px[0] = uint8_t(p), px[1] = uint8_t(p >> 8), px[2] = uint8_t(p >> 16), px[3] = uint8_t(p >> 24);
        px += 4;
    }
    return out;
}

}  // namespace gpu
