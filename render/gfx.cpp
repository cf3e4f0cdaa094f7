#include "render/gfx.h"

#include <cmath>
#include <cstring>

#include "core/core.h"

Gfx* gfx = nullptr;

int Gfx::madeCount_ = 0;
int Gfx::liveCount_ = 0;
int Gfx::primarySet_ = 0;
int Gfx::supplementalSet_ = 0;

namespace {

struct VertexFormatInfo {
    int size;
    unsigned fvf;
};

const VertexFormatInfo vertex_formats[GFX_VERTEX_FORMAT_COUNT] = {
    {16, 0x42},  {24, 0x142}, {32, 0x242}, {32, 0x112}, {40, 0x212},
    {20, 0x44},  {28, 0x144}, {44, 0x252}, {64, 0x280312}, {68, 0},
};

// Cache index -> Direct3D render-state number, and the value set when the
// device is created (entry 0 depends on the depth buffer: see gfx_state_default).
struct StateInfo {
    int renderState;
    int defaultValue;
};

const StateInfo state_table[GFX_STATE_COUNT] = {
    {7, 1},            // ZENABLE: 1 z-buffer, 2 W-buffer
    {8, 3},            // FILLMODE solid
    {14, 1},           // ZWRITEENABLE
    {19, 2},           // SRCBLEND one
    {20, 1},           // DESTBLEND zero
    {22, 2},           // CULLMODE clockwise
    {23, 4},           // ZFUNC less or equal
    {27, 0},           // ALPHABLENDENABLE
    {28, 0},           // FOGENABLE
    {29, 1},           // SPECULARENABLE
    {195, 0},          // DEPTHBIAS
    {136, 1},          // CLIPPING
    {137, 0},          // LIGHTING
    {139, 0x3F3F3F3F}, // AMBIENT
    {141, 0},          // COLORVERTEX
    {143, 0},          // NORMALIZENORMALS
};

bool in_cache(int index) { return index >= 0 && index < GFX_STATE_COUNT; }

uint8_t float_to_byte(float f) {
    float v = f * 255.0f;
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 255.0f) return 255;
    return uint8_t(v);
}

}  // namespace

int gfx_vertex_size(int format) {
    return format >= 0 && format < GFX_VERTEX_FORMAT_COUNT ? vertex_formats[format].size : 0;
}

unsigned gfx_vertex_fvf(int format) {
    return format >= 0 && format < GFX_VERTEX_FORMAT_COUNT ? vertex_formats[format].fvf : 0;
}

int gfx_state_render_state(int index) { return in_cache(index) ? state_table[index].renderState : -1; }

int gfx_state_default(int index, bool wBuffer) {
    if (!in_cache(index)) return -1;
    if (index == GFX_STATE_ZENABLE) return wBuffer ? 2 : 1;
    return state_table[index].defaultValue;
}

void gfx_colour_to_floats(int colour, float rgba[4]) {
    uint32_t c = uint32_t(colour);
    rgba[0] = float((c >> 16) & 0xFF) / 255.0f;
    rgba[1] = float((c >> 8) & 0xFF) / 255.0f;
    rgba[2] = float(c & 0xFF) / 255.0f;
    rgba[3] = float((c >> 24) & 0xFF) / 255.0f;
}

int gfx_floats_to_colour(const float rgba[4]) {
    uint32_t c = uint32_t(float_to_byte(rgba[3])) << 24 | uint32_t(float_to_byte(rgba[0])) << 16 |
                 uint32_t(float_to_byte(rgba[1])) << 8 | uint32_t(float_to_byte(rgba[2]));
    return int(c);
}

uint16_t gfx_colour_to_r5g6b5(int colour) {
    uint32_t c = uint32_t(colour);
    uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return uint16_t((r / 8) << 11 | (g / 4) << 5 | (b / 8));
}

void gfx_fill_pixels(void* pixels, int count, int bitsPerPixel, uint32_t value) {
    if (!pixels || count <= 0) return;
    auto* out = static_cast<uint8_t*>(pixels);
    switch (bitsPerPixel) {
    case 16: {
        uint16_t v = uint16_t(value);
        for (int i = 0; i < count; ++i) std::memcpy(out + 2 * i, &v, 2);
        break;
    }
    case 24:
        for (int i = 0; i < count; ++i) {
            out[3 * i] = uint8_t(value);
            out[3 * i + 1] = uint8_t(value >> 8);
            out[3 * i + 2] = uint8_t(value >> 16);
        }
        break;
    case 32:
        for (int i = 0; i < count; ++i) std::memcpy(out + 4 * i, &value, 4);
        break;
    default:
        break;
    }
}

// ---- lifecycle ----

// The first renderer opens the texture sets and the last one closes them; a
// set that will not open is reported and the renderer goes on without it.
Gfx::Gfx() : serial_(++madeCount_) {
    if (liveCount_++ == 0) {
        primarySet_ = resfs_open("RESLIB4.RES");
        if (primarySet_ == 0) log_printf("Can't initialize file thread - get ready for troubles!\n");
        supplementalSet_ = resfs_open("RESLIB2.RES");
        if (supplementalSet_ == 0) log_printf("Can't initialize supplemental thread - get ready for troubles!\n");
    }
    setMode(true, 640, 480, 16, 2, false);
}

// Only the two sets this class opened are closed: the sets of the rest of the
// program belong to their own owners and to the shutdown.
Gfx::~Gfx() {
    if (--liveCount_ == 0) {
        if (supplementalSet_ != 0) resfs_close_set(supplementalSet_);
        if (primarySet_ != 0) resfs_close_set(primarySet_);
        primarySet_ = 0;
        supplementalSet_ = 0;
    }
}

void Gfx::setMode(bool windowed, int w, int h, int bits, int refresh, bool flags) {
    fullScreen = !windowed;
    width = w;
    height = h;
    depth = bits;
    modeRefresh = refresh;
    modeFlags = flags;
}

// ---- render-state cache ----

GfxStateEntry* Gfx::stateEntry(int index) {
    if (in_cache(index)) return &states[index];
    log_printf("States cache has no item %d\n", index);
    return nullptr;
}

void Gfx::setState(int index, int value) {
    if (GfxStateEntry* e = stateEntry(index)) e->wanted = value;
}

void Gfx::pushState(int index, int value) {
    GfxStateEntry* e = stateEntry(index);
    if (!e) return;
    e->saved.push_back(e->wanted);
    if (value != -1) e->wanted = value;
}

void Gfx::popState(int index) {
    GfxStateEntry* e = stateEntry(index);
    if (!e) return;
    if (e->saved.empty()) {
        log_printf("States stack underflow! item %d\n", index);
        return;
    }
    e->wanted = e->saved.back();
    e->saved.pop_back();
}

void Gfx::forgetSentStates() {
    for (GfxStateEntry& e : states) e.current = -1;
}

void Gfx::reportStateStacks() {
    for (int i = 0; i < GFX_STATE_COUNT; ++i) {
        size_t left = states[i].saved.size();
        if (left != 1) log_printf("States stack is not empty! item %d - %d entries left\n", i, int(left));
    }
}

// ---- projection, unprojection and the sphere test ----

namespace {

// MWM x WVM x PM from the current tops of the three stacks.
zrMatrix combined_transform(Gfx& g) {
    zrMatrix pm, wvm, mwm;
    g.getPM(&pm);
    g.getWVM(&wvm);
    g.getMWM(&mwm);
    zrMatrix t;
    t.multiplyBy(pm);
    t.multiplyBy(wvm);
    t.multiplyBy(mwm);
    return t;
}

const GfxViewport& viewport_in_use(const Gfx& g) {
    int i = g.currentViewport;
    return g.viewports[i >= 0 && i < GFX_VIEWPORT_COUNT ? i : 0];
}

}  // namespace

void Gfx::project(zrVector* out, const zrVector* world) {
    const GfxViewport& vp = viewport_in_use(*this);
    zrVector v = combined_transform(*this).transformPoint(*world);
    float w = v.w == 0.0f ? 1.0f : v.w;
    *out = zrVector((v.x / w + 1.0f) / 2.0f * float(vp.width) + float(vp.x),
                    (v.y / w + 1.0f) / 2.0f * float(vp.height) + float(vp.y), (v.z / w + 1.0f) / 2.0f);
}

void Gfx::unproject(zrVector* out, const zrVector* window) {
    const GfxViewport& vp = viewport_in_use(*this);
    zrVector n((window->x - float(vp.x)) * 2.0f / float(vp.width) - 1.0f,
               (window->y - float(vp.y)) * 2.0f / float(vp.height) - 1.0f, window->z * 2.0f - 1.0f);
    zrMatrix inverse;  // stays the identity when the transform is singular
    zrMatrix::inverse(inverse, combined_transform(*this));
    zrVector v = inverse.transformPoint(n);
    // A point at infinity has no place in the world; keep the result finite
    // the way project does.
    float w = v.w == 0.0f ? 1.0f : v.w;
    *out = zrVector(v.x / w, v.y / w, v.z / w);
}

bool Gfx::isSphereVisible(const zrMatrix* toView, const zrVector* centre, float radius, float detail) {
    const GfxViewport& vp = viewport_in_use(*this);
    zrVector v = toView->transformPoint(*centre);
    float z = v.z;
    if (vp.nearZ > radius + z) return false;                         // wholly behind the near plane
    if (detail != 0.0f && z > detail * (radius * 64.0f)) return false;  // too small at that distance
    float h = std::fabs(z * 0.5f);
    if (h < std::fabs(vp.yScale * v.y) - radius) return false;
    if (h < std::fabs(vp.xScale * v.x) - radius) return false;
    return true;
}
