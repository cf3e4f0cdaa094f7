// Pixel layouts and result names of the device layer; no OpenGL here.
#include <cstring>

#include "platform/gpu/gpu.h"

namespace gpu {

// Returns 0 for a format without a layout here. For those same formats pixel_to_argb gives 0 and
// argb_to_pixel writes nothing.
int format_bytes(int format) {
    switch (format) {
        case FMT_A8R8G8B8:
        case FMT_X8R8G8B8: return 4;
        case FMT_R8G8B8: return 3;
        case FMT_R5G6B5:
        case FMT_X1R5G5B5:
        case FMT_A1R5G5B5:
        case FMT_A4R4G4B4: return 2;
        default: return 0;
    }
}

namespace {
// Widens an n-bit channel to 8 bits by repeating its high bits, so that the
// full value maps to 255 and narrowing again gives the value back.
uint32_t widen(uint32_t v, int bits) {
    // One repeat fills the low bits only when `bits` is at least 4. For example, the 5-bit value
    // 16 shifts to 128, then 128 >> 5 adds 4, giving 132, and 132 >> 3 is 16 again.
    v <<= (8 - bits);
    return v | (v >> bits);
}
// Works byte by byte, low byte first, so `p` needs no alignment and the host's byte order does not
// matter.
uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void write16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
}  // namespace

// Reads format_bytes(format) bytes at `p`, blue in the lowest bits. Formats without alpha come out
// opaque.
uint32_t pixel_to_argb(int format, const uint8_t* p) {
    switch (format) {
        case FMT_A8R8G8B8: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        case FMT_X8R8G8B8: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | 0xFF000000u;
        case FMT_R8G8B8: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | 0xFF000000u;
        case FMT_R5G6B5: {
            uint32_t v = read16(p);
            // 0xF800 has red 31 and the rest 0, so it becomes 0xFFFF0000.
            return 0xFF000000u | widen(v >> 11, 5) << 16 | widen((v >> 5) & 63, 6) << 8 | widen(v & 31, 5);
        }
        case FMT_X1R5G5B5:
        case FMT_A1R5G5B5: {
            uint32_t v = read16(p);
            // The single alpha bit becomes 0 or 255. For X1R5G5B5 the top bit is ignored on
            // reading.
            uint32_t a = (format == FMT_X1R5G5B5 || (v & 0x8000)) ? 0xFF000000u : 0;
            return a | widen((v >> 10) & 31, 5) << 16 | widen((v >> 5) & 31, 5) << 8 | widen(v & 31, 5);
        }
        case FMT_A4R4G4B4: {
            uint32_t v = read16(p);
            return widen(v >> 12, 4) << 24 | widen((v >> 8) & 15, 4) << 16 | widen((v >> 4) & 15, 4) << 8 |
                   widen(v & 15, 4);
        }
        default: return 0;
    }
}

// The inverse of pixel_to_argb. Narrowing drops low bits without rounding: a 5-bit red of 135 is
// stored as 16 and reads back as 132.
void argb_to_pixel(int format, uint32_t c, uint8_t* p) {
    uint32_t a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    switch (format) {
        case FMT_A8R8G8B8:
        case FMT_X8R8G8B8:
            p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r), p[3] = uint8_t(a);
            break;
        case FMT_R8G8B8: p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r); break;
        case FMT_R5G6B5: write16(p, (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); break;
        case FMT_X1R5G5B5:
        case FMT_A1R5G5B5:
            // One bit of alpha is left, so 128 and above count as opaque and 127 and below as
            // clear.
            write16(p, (a >= 128 ? 0x8000u : 0u) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
            break;
        case FMT_A4R4G4B4: write16(p, (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4)); break;
        default: break;
    }
}

// The names are string literals, so the caller never frees them.
const char* error_name(result r) {
    switch (r) {
        case OK: return "D3D_OK";
        case ERR_WASSTILLDRAWING: return "D3DERR_WASSTILLDRAWING";
        case ERR_DEVICELOST: return "D3DERR_DEVICELOST";
        case ERR_DEVICENOTRESET: return "D3DERR_DEVICENOTRESET";
        case ERR_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
        case ERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
        case ERR_OUTOFVIDEOMEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
        case ERR_E_FAIL: return "E_FAIL";
        default: return "Unknown";
    }
}

}  // namespace gpu
