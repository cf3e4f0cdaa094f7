// GfxD3D: blits, fills, the texture file loader and the pointer.
#include <algorithm>
#include <cstring>
#include <span>

#include "core/core.h"
#include "platform/platform.h"
#include "render/device/gfx_d3d.h"
#include "render/gfx_log.h"

// ---- the surface copy ----

bool GfxD3D::copySurface(gpu::surface_id dst, gpu::surface_id src, int dx, int dy, int sx, int sy, int w, int h,
                         int colourKey) {
    setState(GFX_STATE_SPECULARENABLE, 0);
    gpu::surface_desc d, s;
    if (!device || !device->describe(dst, &d) || !device->describe(src, &s)) return false;
    if (w <= 0 || h <= 0) return false;
    // Clipping, in this order; each step fails when nothing is left.
    if (sx < 0) w += sx, dx -= sx, sx = 0;
    if (w < 1) return false;
    if (sy < 0) h += sy, dy -= sy, sy = 0;
    if (h < 1) return false;
    if (dx < 0) w += dx, sx -= dx, dx = 0;
    if (w < 1) return false;
    if (dy < 0) h += dy, sy -= dy, dy = 0;
    if (h < 1) return false;
    if (sx + w > s.width) w = s.width - sx;
    if (w < 1) return false;
    if (sy + h > s.height) h = s.height - sy;
    if (h < 1) return false;
    if (dx + w > d.width) w = d.width - dx;
    if (w < 1) return false;
    if (dy + h > d.height) h = d.height - dy;
    if (h < 1) return false;

    gpu::rect sr{sx, sy, sx + w, sy + h}, dr{dx, dy, dx + w, dy + h};
    if (colourKey == 0) return !failed(device->stretch_rect(src, &sr, dst, &dr, false));

    // Keyed copy, pixel by pixel in the source's layout. A destination of
    // another pixel size gets nothing: copying source bytes into it would
    // write past its rows.
    int bytes = gpu::format_bytes(s.format);
    bool keyed = s.format == gpu::FMT_R5G6B5 || s.format == gpu::FMT_R8G8B8 || s.format == gpu::FMT_A8R8G8B8 ||
                 s.format == gpu::FMT_X8R8G8B8;
    if (!keyed || gpu::format_bytes(d.format) != bytes) return true;
    gpu::locked_rect from, to;
    if (failed(device->lock_rect(src, &sr, gpu::LOCK_READONLY, &from))) return false;
    if (failed(device->lock_rect(dst, &dr, 0, &to))) {
        device->unlock_rect(src);
        return false;
    }
    uint32_t key = uint32_t(colourKey);
    uint16_t key565 = gfx_colour_to_r5g6b5(colourKey);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = static_cast<const uint8_t*>(from.bits) + size_t(y) * size_t(from.pitch);
        uint8_t* out = static_cast<uint8_t*>(to.bits) + size_t(y) * size_t(to.pitch);
        for (int x = 0; x < w; ++x, in += bytes, out += bytes) {
            bool skip;
            if (s.format == gpu::FMT_R5G6B5) {
                skip = uint16_t(in[0] | in[1] << 8) == key565;
            } else if (s.format == gpu::FMT_R8G8B8) {
                skip = (uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16) == key;
            } else {
                uint32_t p = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16;
                skip = p == (key & 0xFFFFFFu);
            }
            if (!skip) std::memcpy(out, in, size_t(bytes));
        }
    }
    device->unlock_rect(dst);
    device->unlock_rect(src);
    return true;
}

void GfxD3D::blitTexture(int handle, int dx, int dy, int sx, int sy, int w, int h, int colourKey) {
    setState(GFX_STATE_SPECULARENABLE, 0);
    GfxTextureInfo* t = handle >= 0 ? findRecord(handle) : nullptr;
    if (!t || !device) return;
    ensureCreated(*t);
    if (w == -1) w = t->width;
    if (h == -1) h = t->height;
    copySurface(device->render_target(), t->object, dx, dy, sx, sy, w, h, colourKey);
}

// A width and height of -1 stretch the whole back buffer over the whole of
// level 0 (as blits take -1 for the whole): the water reads its pictures at
// the pixel's place on screen, whatever the two sizes.
void GfxD3D::grabScreen(int handle, int sx, int sy, int dx, int dy, int w, int h) {
    setState(GFX_STATE_SPECULARENABLE, 0);
    GfxTextureInfo* t = handle >= 0 ? findRecord(handle) : nullptr;
    if (!t || !device) return;
    ensureCreated(*t);
    if (w == -1 && h == -1) {
        if (gpu::failed(device->stretch_rect(device->render_target(), nullptr, t->object, nullptr, false)))
            gfx_log.info("zrGFX2: failed to stretch the screen into a texture\n");
        return;
    }
    copySurface(t->object, device->render_target(), dx, dy, sx, sy, w, h, 0);
}

void GfxD3D::blitTextureToTexture(int dst, int src, int dx, int dy, int sx, int sy, int w, int h, int colourKey) {
    setState(GFX_STATE_SPECULARENABLE, 0);
    GfxTextureInfo* d = dst >= 0 ? findRecord(dst) : nullptr;
    GfxTextureInfo* s = src >= 0 ? findRecord(src) : nullptr;
    if (!d || !s || !device) return;
    ensureCreated(*d);
    ensureCreated(*s);
    if (w == -1) w = s->width;
    if (h == -1) h = s->height;
    copySurface(d->object, s->object, dx, dy, sx, sy, w, h, colourKey);
}

void GfxD3D::scaleTexture(int dst, int src) {
    GfxTextureInfo* d = dst >= 0 ? findRecord(dst) : nullptr;
    GfxTextureInfo* s = src >= 0 ? findRecord(src) : nullptr;
    if (!d || !s || !device) return;
    ensureCreated(*d);
    ensureCreated(*s);
    failed(device->stretch_rect(s->object, nullptr, d->object, nullptr, true));
}

void GfxD3D::stretchTexture(int handle, int sx, int sy, int dx, int dy, int w, int h) {
    GfxTextureInfo* t = handle >= 0 ? findRecord(handle) : nullptr;
    if (!t || !device) return;
    ensureCreated(*t);
    gpu::rect sr{sx, sy, sx + w, sy + h}, dr{dx, dy, dx + w, dy + h};
    if (gpu::failed(device->stretch_rect(device->render_target(), &sr, t->object, &dr, false)))
        gfx_log.info("zrGFX2: failed to stretchrect\n");
}

void GfxD3D::fillTexture(int handle, int colour) {
    GfxTextureInfo* t = handle >= 0 ? findRecord(handle) : nullptr;
    if (!t || !device) return;
    ensureCreated(*t);
    gpu::locked_rect locked;
    if (failed(device->lock_rect(t->object, nullptr, 0, &locked))) return;
    int bits = 0;
    uint32_t value = uint32_t(colour);
    switch (t->format) {
        case gpu::FMT_R8G8B8: bits = 24; break;
        case gpu::FMT_R5G6B5: bits = 16, value = gfx_colour_to_r5g6b5(colour); break;
        case gpu::FMT_A8R8G8B8:
        case gpu::FMT_X8R8G8B8: bits = 32; break;
        default: break;
    }
    if (bits)
        for (int y = 0; y < t->height; ++y)
            gfx_fill_pixels(static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch), t->width, bits,
                            value);
    device->unlock_rect(t->object);
}

void GfxD3D::drawRect(int left, int top, int right, int bottom, int colour) {
    float l = float(left), t = float(top), r = float(right), b = float(bottom);
    drawLine2D(l, t, r, t, colour);
    drawLine2D(r, t, r, b, colour);
    drawLine2D(r, b, l, b, colour);
    drawLine2D(l, b, l, t, colour);
}

void GfxD3D::fillRect(int left, int top, int right, int bottom, int colour) {
    setState(GFX_STATE_SPECULARENABLE, 0);
    int texture = createTexture(right - left, bottom - top, "_INTERNAL", 0, GFX_TEX_SURFACE);
    if (texture < 0) return;
    fillTexture(texture, colour);
    blitTexture(texture, left, top, 0, 0, -1, -1, 0);
    releaseTexture(texture);
}

bool GfxD3D::setSpecularLighting(bool on) {
    setState(GFX_STATE_SPECULARENABLE, on ? 1 : 0);
    return true;
}

int GfxD3D::getAvailableTextureMem() {
    if (!device) return -1;
    return int(std::min<int64_t>(device->available_texture_mem(), INT32_MAX));
}

// ---- the texture file loader ----

gpu::surface_id GfxD3D::loadTextureFile(const char* name, int format, unsigned flags, int width_, int height_) {
    if (!device || !name) return 0;
    std::span<const uint8_t> image;
    bool found;
    if (flags & GFX_TEX_FROM_SET_A)
        found = resource_image(textureSetA, name, image);
    else if (flags & GFX_TEX_FROM_SET_B)
        found = resource_image(textureSetB, name, image);
    else
        found = resource_image(primaryResourceSet(), name, image) ||
                resource_image(supplementalResourceSet(), name, image);
    if (!found) return 0;
    gpu::surface_id object = textureFromFileData(name, image.data(), image.size(), format, flags, width_, height_);
    if (!object) {
        gfx_log.errorText("Failed to load texture from file: ", name);
        log_printf("Texture %s could not be loaded\n", name);
    }
    return object;
}

bool decode_texture_file(const uint8_t* data, size_t size, gpu::decoded_image& picture, int* depth) {
    // DDS files through our reader (every face or slice), the rest through the image library.
    if (depth) *depth = 1;
    if (!gpu::is_dds(data, size)) return gpu::decode_image(data, size, picture, nullptr);
    gpu::dds_image dds;
    if (!gpu::dds_read(data, size, dds, nullptr)) return false;
    picture.width = dds.width;
    picture.height = dds.height;
    if (depth && dds.kind == gpu::dds_kind::volume) *depth = dds.depth;
    picture.argb = std::move(dds.argb);
    return true;
}

gpu::surface_id upload_argb_texture(gpu::device& d, const gpu::decoded_image& picture, int levels) {
    gpu::surface_id id = 0;
    if (gpu::failed(d.create_texture(picture.width, picture.height, levels, gpu::FMT_A8R8G8B8, gpu::pool::managed, &id)))
        return 0;
    gpu::locked_rect locked;
    if (gpu::failed(d.lock_rect(id, nullptr, gpu::LOCK_DISCARD, &locked))) {
        d.release(id);
        return 0;
    }
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch),
                    &picture.argb[size_t(y) * size_t(picture.width)], size_t(picture.width) * 4);
    d.unlock_rect(id);
    return id;
}

gpu::surface_id upload_cube_texture(gpu::device& d, int size, const uint32_t* faces) {
    gpu::surface_id id = 0;
    if (!faces || gpu::failed(d.create_cube_texture(size, 1, gpu::FMT_A8R8G8B8, gpu::pool::managed, &id))) return 0;
    if (gpu::failed(d.write_cube(id, faces))) {
        d.release(id);
        return 0;
    }
    return id;
}

bool decode_cube_file(const uint8_t* data, size_t size, gpu::dds_image& cube, std::string* why) {
    std::string reason;
    if (!gpu::dds_read(data, size, cube, &reason)) {
        if (why) *why = reason;
        return false;
    }
    // Every face must be there: a cube of fewer faces would sample memory the file never filled.
    if (cube.kind != gpu::dds_kind::cube || cube.faces != 6 || cube.width != cube.height ||
        cube.argb.size() != size_t(6) * size_t(cube.width) * size_t(cube.height)) {
        if (why) *why = cube.kind != gpu::dds_kind::cube ? "not a cube map" : "faces missing or not square";
        return false;
    }
    return true;
}

namespace {

// A picture file (not DDS) decoded straight into a new A8R8G8B8 texture of
// its own size: no copy of the pixels stands between the decoder and the device.
gpu::surface_id upload_picture_file(gpu::device& d, const uint8_t* data, size_t size, int width, int height,
                                    int levels, bool colourKey) {
    gpu::surface_id id = 0;
    if (gpu::failed(d.create_texture(width, height, levels, gpu::FMT_A8R8G8B8, gpu::pool::managed, &id))) return 0;
    gpu::locked_rect locked;
    if (gpu::failed(d.lock_rect(id, nullptr, gpu::LOCK_DISCARD, &locked))) {
        d.release(id);
        return 0;
    }
    const bool decoded = gpu::decode_image_into(data, size, width, height, locked.bits, size_t(locked.pitch), nullptr);
    // Colour key: opaque black becomes transparent black.
    for (int y = 0; decoded && colourKey && y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch));
        for (int x = 0; x < width; ++x)
            if (row[x] == 0xFF000000u) row[x] = 0;
    }
    d.unlock_rect(id);
    if (!decoded) {
        d.release(id);
        return 0;
    }
    return id;
}

// The device's largest texture and the pixel cap bound every picture; a
// refused one is named in the log.
bool picture_fits_device(const gpu::device& d, const char* name, int width, int height) {
    const int largest = d.max_texture_width();
    const bool fits = uint64_t(width) * uint64_t(height) <= gpu::picture_pixel_cap &&
                      (largest <= 0 || (width <= largest && height <= largest));
    if (!fits)
        log_printf("Texture %s refused: its %d x %d pixels are more than the device's largest texture (%d) or "
                   "%llu pixels\n",
                   name ? name : "", width, height, largest, static_cast<unsigned long long>(gpu::picture_pixel_cap));
    return fits;
}

}  // namespace

gpu::surface_id GfxD3D::textureFromFileData(const char* name, const uint8_t* data, size_t size, int format,
                                            unsigned flags, int width_, int height_) {
    int levels = (flags & (GFX_TEX_NO_MIPMAPS | GFX_TEX_SURFACE)) ? 1 : 0;
    bool surface = (flags & GFX_TEX_SURFACE) != 0;
    gpu::surface_id full = 0;
    int fileWidth = 0, fileHeight = 0;
    // The size first: a small file can name a picture that takes gigabytes to decode.
    if (!gpu::is_dds(data, size) && gpu::image_size(data, size, fileWidth, fileHeight)) {
        if (!picture_fits_device(*device, name, fileWidth, fileHeight)) return 0;
    }
    if (fileWidth > 0 && !(flags & GFX_TEX_VOLUME)) {
        full = upload_picture_file(*device, data, size, fileWidth, fileHeight, surface ? 1 : levels,
                                   (flags & GFX_TEX_COLOUR_KEY) != 0);
        if (!full) return 0;
    } else {
        gpu::decoded_image picture;
        int depth = 1;
        if (!decode_texture_file(data, size, picture, &depth)) return 0;
        if (!picture_fits_device(*device, name, picture.width, picture.height)) return 0;
        // Colour key: opaque black becomes transparent black.
        if (flags & GFX_TEX_COLOUR_KEY)
            for (uint32_t& p : picture.argb)
                if (p == 0xFF000000u) p = 0;
        if (flags & GFX_TEX_VOLUME) {
            // Volume textures are kept as R5G6B5, whatever the file holds.
            gpu::surface_id volume = 0;
            if (failed(device->create_volume_texture(picture.width, picture.height, depth, levels, gpu::FMT_R5G6B5,
                                                     gpu::pool::managed, &volume)))
                return 0;
            if (failed(device->write_volume(volume, picture.argb.data()))) {
                device->release(volume);
                return 0;
            }
            device->generate_mipmaps(volume);
            return volume;
        }
        // A 2D texture takes the first face or slice of a DDS file.
        picture.argb.resize(size_t(picture.width) * size_t(picture.height));
        // The picture at its own size, as A8R8G8B8.
        full = upload_argb_texture(*device, picture, surface ? 1 : levels);
        if (!full) return 0;
        fileWidth = picture.width;
        fileHeight = picture.height;
    }
    if (!surface) {
        device->generate_mipmaps(full);
        return full;
    }
    // A plain surface of the given size (the file's when none is given), in
    // the given format with 0x10, else the render target's, loaded filtered.
    gpu::surface_desc target;
    device->describe(device->render_target(), &target);
    int surfaceFormat = (flags & GFX_TEX_KEEP_FORMAT) ? format : target.format;
    int w = width_ > 0 && height_ > 0 ? width_ : fileWidth;
    int h = width_ > 0 && height_ > 0 ? height_ : fileHeight;
    gpu::surface_id plain = 0;
    if (failed(device->create_offscreen_plain_surface(w, h, surfaceFormat, gpu::pool::default_pool, &plain))) {
        device->release(full);
        return 0;
    }
    device->color_fill(plain, nullptr, 0xFF000000u);
    gpu::result r = device->stretch_rect(full, nullptr, plain, nullptr, w != fileWidth || h != fileHeight);
    device->release(full);
    if (failed(r)) {
        device->release(plain);
        return 0;
    }
    return plain;
}

// ---- the pointer ----

int GfxD3D::setCursorImage(const char* file, int hotX, int hotY) {
    if (!device || !file) return -1;
    gpu::surface_id image = loadTextureFile(file, gpu::FMT_A8R8G8B8,
                                            GFX_TEX_SURFACE | GFX_TEX_FROM_SET_A | GFX_TEX_KEEP_FORMAT, 0, 0);
    if (!image) {
        lastError = gpu::error_name(gpu::ERR_INVALIDCALL);
        return -1;
    }
    gpu::result r = device->set_cursor_properties(hotX, hotY, image);
    device->release(image);
    if (failed(r)) return -1;
    if (cursorFile != file) cursorFile = file;
    cursorHotX = hotX;
    cursorHotY = hotY;
    return 0;
}

int GfxD3D::showCursor(bool show) {
    cursorShown = show;
    return device ? int(device->show_cursor(show)) : 0;
}

int GfxD3D::setCursorPosition(int x, int y) {
    if (device) device->set_cursor_position(x, y);
    return 0;
}
