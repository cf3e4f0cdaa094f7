/*
 * Keeps the projection, world and view transforms as three matrix stacks and hands each new top to
 * the derived device through sendTransform. setViewport builds a projection by loading it on the
 * PM stack and copying the top back into the viewport's record; selectViewport later applies the
 * clamped rectangle and loads that stored projection. Particle systems queued on the current
 * viewport are drawn at the start of the next selection, so a viewport has to be set before it is
 * selected.
 */
#include "render/transform.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "render/gfx_log.h"

void (*gfx_draw_deferred_emitter)(zrFastParticles* emitter) = nullptr;

namespace {

constexpr float degrees_to_radians = 0.017453292f;

}  // namespace

// ---- GfxMatrixStack ----

GfxMatrixStack::GfxMatrixStack(const char* name, int capacity)
    : name_(name), matrices_(size_t(std::max(capacity, 1))) {}

bool GfxMatrixStack::push() {
    // With capacity 10, a push at depth 8 fills the last slot (index 9) and a push at depth 9 is
    // refused.
    if (depth_ + 1 >= capacity()) {
        log_printf("%s Stack Overflow!\n", name_);
        return false;
    }
    matrices_[depth_ + 1] = matrices_[depth_];
    ++depth_;
    return true;
}

bool GfxMatrixStack::pop() {
    if (depth_ == 0) {
        log_printf("%s Stack Underflow!\n", name_);
        return false;
    }
    --depth_;
    return true;
}

// ---- projections and viewport rectangles ----

zrMatrix gfx_perspective_fov_lh(float fovY, float aspect, float nearZ, float farZ) {
    float yScale = 1.0f / std::tan(fovY / 2.0f);
    float xScale = yScale / aspect;
    // q and -nearZ * q make depth 0 at the near plane and 1 at the far one after the divide by w:
    // (farZ * q - nearZ * q) / farZ = 1. m[11] is what copies z into w.
    float q = farZ / (farZ - nearZ);
    zrMatrix m;
    m.m[0] = xScale;
    m.m[5] = yScale;
    m.m[10] = q;
    m.m[11] = 1.0f;
    m.m[14] = -nearZ * q;
    m.m[15] = 0.0f;
    return m;
}

zrMatrix gfx_ortho_rh(float viewWidth, float viewHeight, float nearZ, float farZ) {
    zrMatrix m;
    m.m[0] = 2.0f / viewWidth;
    m.m[5] = 2.0f / viewHeight;
    // Visible points have negative z here: z = -nearZ gives depth 0 and z = -farZ gives 1.
    m.m[10] = 1.0f / (nearZ - farZ);
    m.m[14] = nearZ / (nearZ - farZ);
    return m;
}

GfxRect gfx_clamp_viewport(const GfxViewport& v, int backWidth, int backHeight) {
    // Edges are summed as long long so that x + width can't overflow. x = -20 with width 100 gives
    // 0..80, and a negative limit counts as 0 because std::clamp needs low <= high.
    auto clamp = [](long long value, int limit) { return int(std::clamp<long long>(value, 0, std::max(limit, 0))); };
    GfxRect r;
    r.left = clamp(v.x, backWidth);
    r.top = clamp(v.y, backHeight);
    r.right = clamp((long long)v.x + v.width, backWidth);
    r.bottom = clamp((long long)v.y + v.height, backHeight);
    return r;
}

// ---- GfxTransformDevice ----

GfxTransformDevice::GfxTransformDevice() = default;

GfxTransformDevice::~GfxTransformDevice() {
    for (const GfxMatrixStack* s : {&pmStack, &mwmStack, &wvmStack})
        if (s->depth() != 0) log_printf("%s Stack is not empty! entries left: %d\n", s->name(), s->depth());
}

// Only a pop that happened is sent. A push needs no send, since it leaves an equal matrix on top.
void GfxTransformDevice::pop(GfxMatrixStack& stack, GfxTransform which) {
    if (stack.pop()) sendTransform(which, stack.top());
}

// Both projections take the back buffer's aspect, not the viewport's.
void GfxTransformDevice::setPerspective(float fovDegrees, float nearZ, float farZ) {
    zrMatrix m = gfx_perspective_fov_lh(fovDegrees * degrees_to_radians, float(width) / float(height), nearZ, farZ);
    setPM(&m);
}

void GfxTransformDevice::setOrtho(float viewWidth, float nearZ, float farZ) {
    zrMatrix m = gfx_ortho_rh(viewWidth, viewWidth / (float(width) / float(height)), nearZ, farZ);
    setPM(&m);
}

// ---- viewports ----

void GfxTransformDevice::queueParticleDraw(int viewport, const zrMatrix* view, zrFastParticles* emitter) {
    // The emitter is kept by pointer, so it must live until the queue is drawn or cleared by
    // setViewport.
    if (viewport < 0 || viewport >= GFX_VIEWPORT_COUNT || !view) return;
    viewports[viewport].deferredParticles.push_back({emitter, *view});
}

void GfxTransformDevice::drawDeferredParticles(int viewport) {
    if (viewport < 0 || viewport >= GFX_VIEWPORT_COUNT) return;
    // Taken out first: a system drawn here may queue again for a later frame.
    std::vector<GfxParticleDraw> queued;
    queued.swap(viewports[viewport].deferredParticles);
    if (queued.empty()) return;
    pushMWM();
    pushWVM();
    identityMWM();
    for (const GfxParticleDraw& d : queued) {
        setWVM(&d.view);
        if (gfx_draw_deferred_emitter && d.emitter) gfx_draw_deferred_emitter(d.emitter);
    }
    popMWM();
    popWVM();
}

void GfxTransformDevice::setViewport(int index, const GfxViewport* v) {
    if (index < 0 || index >= GFX_VIEWPORT_COUNT || !v) return;
    GfxViewport& vp = viewports[index];
    if (vp.width == v->width && vp.height == v->height && vp.fov == v->fov && vp.nearZ == v->nearZ &&
        vp.farZ == v->farZ && vp.ortho == v->ortho && vp.x == v->x && vp.y == v->y)
        return;  // unchanged: the queued particle systems stay
    vp.x = v->x;
    vp.y = v->y;
    vp.width = v->width;
    vp.height = v->height;
    vp.ortho = v->ortho;
    vp.fov = v->fov;
    vp.nearZ = v->nearZ;
    vp.farZ = v->farZ;
    vp.projection = v->projection;
    vp.deferredParticles.clear();
    vp.xScale = 1.0f / std::tan(vp.fov * 0.01745329f);
    vp.yScale = float(vp.width) * vp.xScale / float(vp.height);
    // For an orthographic viewport fov is the view width, not an angle.
    if (vp.ortho)
        setOrtho(vp.fov, vp.nearZ, vp.farZ);
    else
        setPerspective(vp.fov, vp.nearZ, vp.farZ);
    // The projection was loaded on the PM stack to build it, so it stays on top even if another
    // viewport is current, until a selection loads that one's own.
    getPM(&vp.projection);
}

void GfxTransformDevice::selectViewport(int index) {
    if (index < 0 || index >= GFX_VIEWPORT_COUNT) return;
    // Runs before the index, rectangle and projection change, so the particles are drawn under the
    // viewport they were queued for.
    drawDeferredParticles(currentViewport);
    currentViewport = index;
    const GfxViewport& vp = viewports[index];
    if (!applyViewport(gfx_clamp_viewport(vp, width, height))) {
        const char* error = getLastError();
        log_printf("CreateViewport failed: %s\n", error ? error : "");
    }
    setPM(&vp.projection);
}

void GfxTransformDevice::selectFullScreenViewport() {
    // Set first, so the flush inside selectViewport looks at viewport 0's queue and not at that of
    // the viewport in use before.
    currentViewport = 0;
    GfxViewport whole;
    whole.width = width;
    whole.height = height;
    whole.fov = 60.0f;
    whole.nearZ = 0.001f;
    whole.farZ = 20000.0f;
    setViewport(0, &whole);
    selectViewport(0);
    gfx_log.info("Creating viewport");
}
