// The kit's bitmaps: textures of the renderer drawn onto the virtual screen,
// copied between each other and grabbed from the screen.
#include <cstdio>
#include <cstdlib>

#include "frontend/kit.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

// Wraps the renderer's texture handles in a plain value that can be drawn, copied and grabbed from
// the screen. Positions come in row first and are swapped to x first for the renderer. Copies of a
// bitmap share one handle and no destructor frees it, so its holder must call release once.
// Loading and creating overwrite the handle without freeing it, so a bitmap already in use needs a
// release first. Drawing does nothing without a renderer, but a picture that fails to load ends
// the program.
constexpr unsigned fe_load_flags = GFX_TEX_FROM_SET_A | GFX_TEX_SURFACE;       // 10
constexpr unsigned fe_keyed_flags = GFX_TEX_FROM_SET_A | GFX_TEX_COLOUR_KEY;   // 520
constexpr int fe_black_key = int(0xff000000u);

// Key 0 asks for a plain copy; opaque black has its alpha byte set and so differs from it.
int fe_key(bool keyed) { return keyed ? fe_black_key : 0; }

// A picture the computer cannot do without: the fatal-error file names it
// and the program ends without a message box.
[[noreturn]] void fe_missing_picture(const char* file) {
    char line[300];
    std::snprintf(line, sizeof line, "Could not find %s", file ? file : "");
    fatal_error_log(line);
    // Should the host's handler return after all, the exit below still keeps the [[noreturn]]
    // promise.
    if (fe_host.fatal_exit) fe_host.fatal_exit(-1);
    std::exit(-1);
}

}  // namespace

void fe_bitmap::reset() { *this = fe_bitmap{}; }

void fe_bitmap::load(const char* /*set*/, const char* file) {
    *this = fe_bitmap{};
    texture = 0;
    texture = gfx ? gfx->loadTexture(file, 0, fe_load_flags, 0, 0) : GFX_NONE;
    // Must come before the size queries, which need a valid handle.
    if (texture < 0) fe_missing_picture(file);
    width = gfx->getTextureWidth(texture);
    height = gfx->getTextureHeight(texture);
}

void fe_bitmap::load_keyed(const char* set, const char* file) {
    load(set, file);
    // The device keys its cache by name and flags, so the keyed load is a
    // texture of its own; the plain one goes.
    gfx->releaseTexture(texture);
    texture = gfx->loadTexture(file, 0, fe_keyed_flags, 0, 0);
}

void fe_bitmap::blit(int y, int x, bool keyed) const {
    if (gfx) gfx->blitTexture(texture, x, y, 0, 0, width, height, fe_key(keyed));
}

void fe_bitmap::blit_part(int sy, int sx, int h, int w, int y, int x, bool keyed) const {
    if (gfx) gfx->blitTexture(texture, x, y, sx, sy, w, h, fe_key(keyed));
}

void fe_bitmap::blit_part_masked(int sy, int sx, int h, int w, int y, int x) const {
    fe_draw_masked_quad(texture, x, y, sx, sy, w, h, width, height, 0xffff00ffu);
}

void fe_bitmap::copy_part(fe_bitmap& destination, const fe_bitmap& source, int sy, int sx, int h, int w, int y,
                          int x, bool keyed) {
    // Only an empty destination is created, at the size of the part; an existing one keeps its
    // texture and size.
    if (destination.texture < 0) create(destination, nullptr, h, w);
    if (gfx) gfx->blitTextureToTexture(destination.texture, source.texture, x, y, sx, sy, w, h, fe_key(keyed));
}

void fe_bitmap::create(fe_bitmap& destination, const fe_bitmap* source, int h, int w) {
    destination = fe_bitmap{};
    destination.texture = 0;
    // A source overrides the size passed in, so h and w matter only for a blank texture.
    if (source) h = source->height, w = source->width;
    destination.height = h;
    destination.width = w;
    if (!gfx) {
        destination.texture = GFX_NONE;
        return;
    }
    destination.texture = source ? gfx->duplicateTexture(source->texture)
                                 : gfx->createTexture(w, h, nullptr, 0, GFX_TEX_SURFACE);
}

void fe_bitmap::create_capture(int h, int w) {
    *this = fe_bitmap{};
    texture = 0;
    height = h;
    width = w;
    // Only the texture is rounded up; height and width keep the size asked for. A capture 60 wide
    // and 100 high gets a texture of 64 by 128.
    texture = gfx ? gfx->createTexture(next_power_of_two(w), next_power_of_two(h), "Subscreened texture", 0,
                                       GFX_TEX_RENDER_TARGET)
                  : GFX_NONE;
    owned = 1;
}

int fe_bitmap::grab_screen(int y, int x, int h, int w) {
    // The texture of the first grab is reused, so later grabs must fit its size.
    if (texture < 0) create_capture(h, w);
    if (gfx) gfx->grabScreen(texture, x, y, 0, 0, w, h);
    return 1;
}

void fe_bitmap::extract(const fe_bitmap& source, fe_bitmap& destination, int y, int x, int h, int w) {
    // Source and destination must be different bitmaps, or the source would be gone before the
    // copy.
    destination.release();
    create(destination, nullptr, h, w);
    copy_part(destination, source, y, x, h, w, 0, 0, false);
}

void fe_bitmap::release() {
    // Handle 0 is the device's first texture, so every handle from 0 is
    // released (an owned capture that failed too, which the device ignores).
    if (texture >= 0 || owned) {
        if (gfx && texture >= 0) gfx->releaseTexture(texture);
        // Clearing both fields makes a second release do nothing.
        texture = -1;
        owned = 0;
    }
}

int next_power_of_two(int n) {
    // The upper bound is itself a power of two, so the doubling stops there at the latest and
    // cannot overflow: 64 stays 64, 65 gives 128.
    if (n <= 0 || n > 65536) return 0;
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}

void fe_draw_masked_quad(int texture, int x, int y, int sx, int sy, int w, int h, int texture_w, int texture_h,
                         uint32_t colour) {
    // A texture size of 0 would divide by zero in the coordinates below.
    if (!gfx || texture_w <= 0 || texture_h <= 0) return;
    gpu::device* device = nullptr;
    // The alpha test is set on the device itself, which is reached only through GfxD3D; otherwise
    // the quad is drawn without it.
    if (auto* d3d = dynamic_cast<GfxD3D*>(gfx)) device = d3d->getDevice();
    gfx->setTexture(texture, 0);
    // Colour and alpha are both taken from the texture alone, so the vertex colour does not tint
    // the picture.
    gfx->setTextureStageState(0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
    gfx->setTextureStageState(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG1);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(1, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
    gfx->setState(GFX_STATE_CULLMODE, 1);
    gfx->setState(GFX_STATE_ZENABLE, 0);
    gfx->setState(GFX_STATE_ALPHABLENDENABLE, 0);
    gfx->setSamplerState(0, gpu::SAMP_MINFILTER, int(gpu::TEXF_POINT));
    gfx->setSamplerState(0, gpu::SAMP_MAGFILTER, int(gpu::TEXF_POINT));
    if (device) {
        device->set_render_state(gpu::RS_ALPHATESTENABLE, 1);
        device->set_render_state(gpu::RS_ALPHAREF, 0);
        device->set_render_state(gpu::RS_ALPHAFUNC, 5);  // greater
    }
    struct vertex {
        float x, y, z, rhw;
        uint32_t diffuse;
        float u, v;
    };
    // Direct3D 9 puts pixel centres at whole coordinates for such pre-transformed vertices, so the
    // half pixel lines texels up with pixels: x 10 and w 4 give 9.5 to 13.5.
    const float l = float(x) - 0.5f, t = float(y) - 0.5f, r = float(x + w) - 0.5f, b = float(y + h) - 0.5f;
    const float u0 = float(sx) / float(texture_w), v0 = float(sy) / float(texture_h);
    const float u1 = float(sx + w) / float(texture_w), v1 = float(sy + h) / float(texture_h);
    const vertex quad[4] = {{l, t, 0, 1, colour, u0, v0},
                            {r, t, 0, 1, colour, u1, v0},
                            {r, b, 0, 1, colour, u1, v1},
                            {l, b, 0, 1, colour, u0, v1}};
    gfx->drawPrimitivesUP(quad, 2, int(sizeof(vertex)), gpu::FVF_XYZRHW | gpu::FVF_DIFFUSE | 0x100,
                          GFX_TRIANGLE_FAN);
    if (device) device->set_render_state(gpu::RS_ALPHATESTENABLE, 0);
    // Blending and filtering are set to fixed values, not to those found on entry; cull mode,
    // depth test and stage states stay as set above.
    gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->setSamplerState(0, gpu::SAMP_MINFILTER, int(gpu::TEXF_LINEAR));
    gfx->setSamplerState(0, gpu::SAMP_MAGFILTER, int(gpu::TEXF_LINEAR));
}
