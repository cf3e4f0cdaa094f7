#pragma once
// The fixed-function transforms kept as matrix stacks, the projections built
// on them and the viewports that select them. A device that draws (the
// Direct3D device) derives from GfxTransformDevice and says how a transform
// and a viewport reach its hardware; the console device has none of this and
// answers the transform operations with the base values of Gfx.
#include <vector>

#include "render/gfx.h"

// The three transforms a device is sent.
enum class GfxTransform {
    projection,  // PM
    world,       // MWM, model to world
    view,        // WVM, world to view
};

// A stack of matrices of fixed capacity whose top is the transform in use.
// A push on a full stack and a pop of its last matrix are caller errors: they
// are logged ("PM Stack Overflow!", "PM Stack Underflow!") and change nothing,
// so a drawing bug never corrupts the transforms or memory.
class GfxMatrixStack {
public:
    GfxMatrixStack(const char* name, int capacity);

    const zrMatrix& top() const { return matrices_[depth_]; }
    // Index of the top: 0 while one matrix is in use.
    int depth() const { return depth_; }
    int capacity() const { return int(matrices_.size()); }
    const char* name() const { return name_; }

    void load(const zrMatrix& m) { matrices_[depth_] = m; }
    void identity() { matrices_[depth_].setIdentity(); }
    // top = m x top: m is applied first.
    void multiply(const zrMatrix& m) { matrices_[depth_].multiplyBy(m); }
    // Copies the top one level up. False (and logged) when full.
    bool push();
    // False (and logged) at depth 0.
    bool pop();

private:
    const char* name_;
    std::vector<zrMatrix> matrices_;
    int depth_ = 0;
};

// Left-handed perspective projection: vertical field of view in radians,
// aspect width / height, near and far planes; depth maps to 0..1.
zrMatrix gfx_perspective_fov_lh(float fovY, float aspect, float nearZ, float farZ);
// Right-handed orthographic projection of the given view width and height.
zrMatrix gfx_ortho_rh(float viewWidth, float viewHeight, float nearZ, float farZ);
// The viewport's rectangle (x, y, x + width, y + height) with each edge held
// inside the back buffer (0, 0, backWidth, backHeight).
GfxRect gfx_clamp_viewport(const GfxViewport& viewport, int backWidth, int backHeight);

// Draws one queued particle system with the view in place: clears the
// system's own-camera flag, draws it and its children, restores the flag.
// The effects set it when they start; while it is null queued systems are
// dropped undrawn.
extern void (*gfx_draw_deferred_emitter)(zrFastParticles* emitter);

class GfxTransformDevice : public Gfx {
public:
    GfxTransformDevice();
    // Logs every stack left deeper than one matrix.
    ~GfxTransformDevice() override;

    void queueParticleDraw(int viewport, const zrMatrix* view, zrFastParticles* emitter) override;
    void selectViewport(int index) override;
    void setViewport(int index, const GfxViewport* viewport) override;

    void setPerspective(float fovDegrees, float nearZ, float farZ) override;
    void setOrtho(float viewWidth, float nearZ, float farZ) override;
    void currentPM(zrMatrix* out) override { *out = pmStack.top(); }
    void getPM(zrMatrix* out) override { *out = pmStack.top(); }
    void loadPM(const zrMatrix* m) override { pmStack.load(*m); sent(pmStack, GfxTransform::projection); }
    void setPM(const zrMatrix* m) override { loadPM(m); }
    void identityPM() override { pmStack.identity(); sent(pmStack, GfxTransform::projection); }
    void pushPM() override { pmStack.push(); }
    void popPM() override { pop(pmStack, GfxTransform::projection); }
    void identityMWM() override { mwmStack.identity(); sent(mwmStack, GfxTransform::world); }
    void multMWM(const zrMatrix* m) override { mwmStack.multiply(*m); sent(mwmStack, GfxTransform::world); }
    void pushMWM() override { mwmStack.push(); }
    void popMWM() override { pop(mwmStack, GfxTransform::world); }
    void currentMWM(zrMatrix* out) override { *out = mwmStack.top(); }
    void getMWM(zrMatrix* out) override { *out = mwmStack.top(); }
    void loadMWM(const zrMatrix* m) override { mwmStack.load(*m); sent(mwmStack, GfxTransform::world); }
    void setMWM(const zrMatrix* m) override { loadMWM(m); }
    void multWVM(const zrMatrix* m) override { wvmStack.multiply(*m); sent(wvmStack, GfxTransform::view); }
    void currentWVM(zrMatrix* out) override { *out = wvmStack.top(); }
    void getWVM(zrMatrix* out) override { *out = wvmStack.top(); }
    void loadWVM(const zrMatrix* m) override { wvmStack.load(*m); sent(wvmStack, GfxTransform::view); }
    void setWVM(const zrMatrix* m) override { loadWVM(m); }
    void identityWVM() override { wvmStack.identity(); sent(wvmStack, GfxTransform::view); }
    void pushWVM() override { wvmStack.push(); }
    void popWVM() override { pop(wvmStack, GfxTransform::view); }

    // Draws the particle systems queued for a viewport, each with the view it
    // was queued with, and empties the list; the transforms are as before.
    // Leaving a viewport runs it, and so does the quad flush.
    void drawDeferredParticles(int viewport);
    // After a reset: viewport 0 becomes the whole back buffer (perspective,
    // 60 degrees, near 0.001, far 20000) and is selected.
    void selectFullScreenViewport();

    GfxMatrixStack pmStack{"PM", 10};
    GfxMatrixStack mwmStack{"MWM", 30};
    GfxMatrixStack wvmStack{"WVM", 30};

protected:
    // Every change of a stack's top reaches the device at once through this.
    virtual void sendTransform(GfxTransform which, const zrMatrix& m) = 0;
    // Sets the device viewport to the clamped rectangle, depth range 0 to 1.
    // False when the device refused it (getLastError names the error).
    virtual bool applyViewport(const GfxRect& area) = 0;

private:
    void sent(const GfxMatrixStack& stack, GfxTransform which) { sendTransform(which, stack.top()); }
    void pop(GfxMatrixStack& stack, GfxTransform which);
};
