// GfxD3D: the texture registry's records, creation from bitmaps, locks,
// references and binding.
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "render/device/gfx_d3d.h"
#include "render/gfx_log.h"

namespace {

// Handles count up for the whole process, so a handle is never reused.
int next_texture_handle = 0;

// Null for a format without a text; createTextureFromBitmap then logs the number itself.
const char* format_text(int format) {
    switch (format) {
        case 20: return "Format : 888";
        case 21: return "Format : 8888";
        case 23: return "Format : 565";
        case 24: return "Format : 555";
        case 25: return "Format : 1555";
        case 26: return "Format : 4444";
        default: return nullptr;
    }
}

}  // namespace

// The pointer goes into the registry, so changes through it stick. It must not be used once
// releaseTexture has erased the record.
GfxTextureInfo* GfxD3D::findRecord(int handle) {
    auto it = textures.find(handle);
    return it == textures.end() ? nullptr : &it->second;
}

// The record takes over the object with one reference, which belongs to the caller. Size and
// format come from the device's description, not from what was asked for, so a substituted format
// is recorded as it really is.
int GfxD3D::registerTexture(gpu::surface_id object, unsigned flags) {
    GfxTextureInfo info;
    info.handle = next_texture_handle++;
    info.refCount = 1;
    info.object = object;
    info.created = object != 0;
    info.isSurface = (flags & (GFX_TEX_SURFACE | GFX_TEX_RENDER_TARGET)) != 0;
    gpu::surface_desc desc;
    if (device && device->describe(object, &desc)) {
        info.width = desc.width;
        info.height = desc.height;
        info.format = desc.format;
    }
    info.bitsPerPixel = 32;
    info.flags = flags;
    info.lastUsed = lastFlipTime;
    // A default name, so records that are not from a file can be told apart; loadTexture and
    // createTexture may overwrite it.
    std::snprintf(info.name, sizeof info.name, "Bitmap %d", info.handle);
    int handle = info.handle;
    textures[handle] = info;
    return handle;
}

// Picks the first format in the wanted one's row that the device supports. With only 21 and 25
// supported, 26 gives 21, since 21 stands before 25 in its row. A format without a row, or with no
// supported candidate, gives 0.
int GfxD3D::substituteFormat(int wanted) {
    static const struct {
        int wanted;
        int tried[7];
    } table[] = {
        {26, {26, 21, 25}},
        {25, {25, 21, 26}},
        {24, {24, 25, 23, 20, 22, 21, 26}},
        {23, {23, 24, 25, 20, 22, 21, 26}},
        {20, {20, 22, 21, 23, 24, 25, 26}},
        {22, {22, 20, 21, 23, 24, 25, 26}},
        {21, {21, 25, 26, 23}},
    };
    for (const auto& row : table) {
        if (row.wanted != wanted) continue;
        for (int format : row.tried) {
            // Shorter rows are filled up with zeros, which end the list.
            if (format == 0) break;
            for (int supported : supportedFormats)
                if (supported == format) return format;
        }
        break;
    }
    gfx_log.error("Can't find texture format!");
    return 0;
}

// Surfaces and render targets are made empty in the current target's format; other textures get
// the bitmap's pixels converted to a supported format. The bitmap is only read and stays the
// caller's.
int GfxD3D::createTextureFromBitmap(GfxDib* bitmap, int format, unsigned flags) {
    waitForDevice();
    if (!device) return GFX_NONE;
    if (format == 0) format = defaultTextureFormat;
    if (!bitmap) {
        gfx_log.error("Zero surface!");
        return GFX_NONE;
    }
    if (bitmap->width <= 0 || bitmap->height <= 0) {
        gfx_log.error("Zero bitmap width or height!");
        return GFX_NONE;
    }
    gpu::surface_id object = 0;
    if (flags & (GFX_TEX_SURFACE | GFX_TEX_RENDER_TARGET)) {
        // Surfaces take the format of the current render target; the
        // bitmap's pixels are not copied.
        gpu::surface_desc target;
        device->describe(device->render_target(), &target);
        gpu::result r;
        if (flags & GFX_TEX_RENDER_TARGET) {
            r = device->create_render_target(bitmap->width, bitmap->height, target.format, &object);
        } else {
            r = device->create_offscreen_plain_surface(bitmap->width, bitmap->height, target.format,
                                                       gpu::pool::default_pool, &object);
            // A plain surface starts as opaque black. The free function tests the creation here,
            // so that the member failed() below sees one final result for both steps.
            if (!gpu::failed(r)) r = device->color_fill(object, nullptr, 0xFF000000u);
        }
        if (failed(r)) {
            // The fill can fail after the surface was made, so the object has to be released here.
            if (object) device->release(object);
            return GFX_NONE;
        }
        return registerTexture(object, flags);
    }
    // With GFX_TEX_KEEP_FORMAT the format goes to the device as it is and may be refused. Without
    // it, a 0 from substituteFormat skips the creation and takes the error path.
    if (!(flags & GFX_TEX_KEEP_FORMAT)) format = substituteFormat(format);
    // One level without mipmaps; otherwise 0, which in Direct3D asks for the full chain down to
    // 1x1.
    gpu::result r = format ? device->create_texture(bitmap->width, bitmap->height,
                                                    (flags & GFX_TEX_NO_MIPMAPS) ? 1 : 0, format,
                                                    gpu::pool::managed, &object)
                           : gpu::ERR_INVALIDCALL;
    if (failed(r)) {
        gfx_log.errorText("LoadBMPSurface: can't create surface: ", lastError);
        if (const char* text = format_text(format))
            gfx_log.error(text);
        else
            gfx_log.errorValue("Format : Unknown - see for yourself : ", format);
        return GFX_NONE;
    }
    // A bitmap without bits still gives a texture, but its pixels are not written here and no
    // mipmaps are generated.
    if (bitmap->bits) {
        gpu::locked_rect locked;
        if (!failed(device->lock_rect(object, nullptr, 0, &locked))) {
            int bytes = gpu::format_bytes(format);
            for (int y = 0; y < bitmap->height; ++y) {
                // Both sides step by their own pitch, because a locked row may be longer than
                // width * bytes. The source is read as 32-bit ARGB, four bytes a pixel, whatever
                // the texture's format is.
                const uint8_t* src = bitmap->bits + size_t(y) * size_t(bitmap->pitch);
                uint8_t* dst = static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch);
                for (int x = 0; x < bitmap->width; ++x)
                    gpu::argb_to_pixel(format, gpu::pixel_to_argb(gpu::FMT_A8R8G8B8, src + x * 4), dst + x * bytes);
            }
            device->unlock_rect(object);
        }
        // Comes after the unlock, since the smaller levels are computed from the pixels just
        // written.
        device->generate_mipmaps(object);
    }
    return registerTexture(object, flags);
}

int GfxD3D::createTexture(int width_, int height_, const char* name, int format, unsigned flags) {
    waitForDevice();
    if (format == 0) format = defaultTextureFormat;
    // The blank bitmap the texture is made from: black, as a new DIB section is.
    GfxDib blank;
    blank.width = width_;
    blank.height = height_;
    blank.pitch = width_ * 4;
    // A width or height of 0 or less is refused in there, so it needs no test of its own here.
    int handle = createTextureFromBitmap(&blank, format, flags);
    if (handle < 0) return GFX_NONE;
    GfxTextureInfo& info = textures[handle];
    // Without a name the record keeps its "Bitmap N".
    if (name && *name) std::snprintf(info.name, sizeof info.name, "%s", name);
    info.created = true;
    return handle;
}

int GfxD3D::duplicateTexture(int handle) {
    waitForDevice();
    GfxTextureInfo* src = findRecord(handle);
    if (!src) return GFX_NONE;
    // Taken by value, because createTexture adds to the registry that src points into.
    GfxTextureInfo copy = *src;
    // GFX_TEX_KEEP_FORMAT is dropped, so the format goes through substituteFormat again. The new
    // texture has its own handle and one reference, whatever the source's count is.
    int dup = createTexture(copy.width, copy.height, copy.name, copy.format, copy.flags & ~GFX_TEX_KEEP_FORMAT);
    if (dup < 0) return GFX_NONE;
    blitTextureToTexture(dup, handle, 0, 0, 0, 0, copy.width, copy.height, 0);
    GfxTextureInfo& made = textures[dup];
    // The blit fills the top level, so the smaller ones are computed anew; surfaces have none.
    if (!made.isSurface && failed(device->generate_mipmaps(made.object))) return GFX_NONE;
    return dup;
}

// Locks the whole top level for reading and writing, and each success needs an unlockTexture.
// format and pitch may be null and are left as they were on failure. Rows lie *pitch bytes apart,
// which need not be width times pixel size.
void* GfxD3D::lockTexture(int handle, int* format, int* pitch) {
    GfxTextureInfo* info = findRecord(handle);
    if (!info || !device) return nullptr;
    ensureCreated(*info);
    info->lastUsed = lastFlipTime;
    gpu::locked_rect locked;
    if (!info->object || failed(device->lock_rect(info->object, nullptr, 0, &locked))) return nullptr;
    if (format) *format = info->format;
    if (pitch) *pitch = locked.pitch;
    return locked.bits;
}

// Does nothing for an unknown handle or a record without an object, and returns 0 in every case.
int GfxD3D::unlockTexture(int handle, int) {
    GfxTextureInfo* info = findRecord(handle);
    if (info && info->object && device) failed(device->unlock_rect(info->object));
    return 0;
}

// Each call needs a releaseTexture of its own before the texture can go.
void GfxD3D::addTextureRef(int handle) {
    if (GfxTextureInfo* info = findRecord(handle)) ++info->refCount;
}

int GfxD3D::createCubeTextureFromFileInMemory(const void* data, size_t size) {
    waitForDevice();
    if (!device || !data) return GFX_NONE;
    gpu::dds_image cube;
    std::string why;
    if (!decode_cube_file(static_cast<const uint8_t*>(data), size, cube, &why)) {
        gfx_log.info("Cube texture refused: %s", why.c_str());
        return GFX_NONE;
    }
    // The upload reads the pixels before they are moved into the record below; the other order
    // would hand it an empty vector.
    gpu::surface_id object = upload_cube_texture(*device, cube.width, cube.argb.data());
    if (!object) return GFX_NONE;
    int handle = registerTexture(object, GFX_TEX_NO_MIPMAPS);
    // The record keeps the decoded faces in memory beside the device's object. They are shared and
    // const, so copies of the record point to the same pixels.
    textures[handle].cubeFaces = std::make_shared<const std::vector<uint32_t>>(std::move(cube.argb));
    return handle;
}

// Drops one reference and frees the object with the last. A texture loaded twice has count 2: the
// first call leaves 1 and returns, the second frees it.
void GfxD3D::releaseTexture(int handle) {
    if (handle < 0) return;
    GfxTextureInfo* info = findRecord(handle);
    if (!info) return;
    // A persistent record stays in the registry with count 0, so a further release must not take
    // it below zero.
    if (info->refCount > 0) --info->refCount;
    if (info->refCount > 0) return;
    if (info->object && device) device->release(info->object);
    info->object = 0;
    info->created = false;
    // Comes last, since info points into the record. A persistent file texture keeps its name and
    // flags, and ensureCreated can load it again.
    if (!(info->flags & GFX_TEX_PERSISTENT)) textures.erase(handle);
}

// A negative handle unbinds stages 0 to 3 but disables the colour operation of the given stage
// only. An unknown handle leaves the stage as it was.
void GfxD3D::setTexture(int handle, int stage) {
    if (!device) return;
    if (handle < 0) {
        for (int s = 0; s < 4; ++s) device->set_texture(s, 0);
        device->set_texture_stage_state(stage, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
        return;
    }
    GfxTextureInfo* info = findRecord(handle);
    if (!info) return;
    ensureCreated(*info);
    // Marks the texture as in use, so runTextureAging does not drop it while it is drawn.
    info->lastUsed = lastFlipTime;
    device->set_texture_stage_state(stage, gpu::TSS_COLOROP, gpu::TOP_MODULATE);
    device->set_texture_stage_state(stage, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG1);
    device->set_texture(stage, info->object);
}

const GfxTextureInfo* GfxD3D::getTextureInfo(int handle) { return findRecord(handle); }

int GfxD3D::getTextureWidth(int handle) {
    GfxTextureInfo* info = findRecord(handle);
    return info ? info->width : 0;
}

int GfxD3D::getTextureHeight(int handle) {
    GfxTextureInfo* info = findRecord(handle);
    return info ? info->height : 0;
}

// Bytes of the top level at 32 bits a pixel, whatever the real format: 256x128 gives 131072.
// Mipmaps are not counted.
int GfxD3D::getTextureSize(int handle) {
    GfxTextureInfo* info = findRecord(handle);
    return info ? info->width * info->height * 32 / 8 : 0;
}

int GfxD3D::getTextureFormat(int handle) {
    GfxTextureInfo* info = findRecord(handle);
    return info ? info->format : -1;
}

// Brings back the object of a file texture that aging or loading mode dropped. During loading mode
// without compressed textures it does nothing, so callers can still find object 0 afterwards. A
// failed load leaves created false, and the next use tries again.
void GfxD3D::ensureCreated(GfxTextureInfo& info) {
    if (info.created || !info.fromFile || (loadingMode && !compressedTextures) || !device) return;
    info.object = loadTextureFile(info);
    if (!info.object) {
        gfx_log.errorText("Can't create surface during re-loading routine: ", info.name);
        return;
    }
    info.created = true;
    info.lastUsed = lastFlipTime;
}

void GfxD3D::runTextureAging(unsigned now) {
    if (!device) return;
    for (auto& [handle, t] : textures) {
        // Only file textures can be loaded again by ensureCreated; dropping another kind would
        // lose its pixels.
        if (!t.fromFile || !t.created || !t.object || t.isSurface) continue;
        // Dropped from a difference of 300000 on. The record and its references stay, so handles
        // remain valid.
        if (now - t.lastUsed <= 299999) continue;
        device->release(t.object);
        t.object = 0;
        t.created = false;
    }
    if (gfxDeviceHooks.textureAging) gfxDeviceHooks.textureAging(now);
}

// Only sets the switch; loaded textures stay as they are. Turning it on also lets loadTexture and
// ensureCreated keep and make objects during loading mode.
bool GfxD3D::setCompressedTextures(bool on) {
    compressedTextures = on;
    return true;
}
