// Transform stacks, projections, viewports, project/unproject and the sphere
// test, on a device that records what reaches its hardware.
#include "render/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/render/log_capture.h"

namespace {

// Drives the transform and viewport code through a device double that stores each matrix and
// viewport rectangle it is handed, so a test can compare what the stacks hold with what was sent.
// Calls go in through the Gfx interface, and the results are read back from the public stacks, the
// viewport table, the two recorded lists or the captured log. Matrices treat points as row
// vectors, and a default-made zrMatrix serves as the identity throughout. The particle test also
// goes through file-level globals, which have to be set before a viewport with queued emitters is
// left.
struct SentTransform {
    GfxTransform which;
    zrMatrix m;
};

class RecordingDevice : public GfxTransformDevice {
public:
    std::vector<SentTransform> transforms;
    std::vector<GfxRect> deviceViewports;
    // Set by a test to make applyViewport report failure; the rectangle is still recorded, and
    // getLastError then has a text to give.
    bool viewportFails = false;

    int createDevice(GfxInstance, GfxWindow) override { return 1; }
    int releaseDevice() override { return 0; }
    const char* getDeviceDescription() override { return "recording"; }
    const char* getLastError() override { return viewportFails ? "D3DERR_INVALIDCALL" : nullptr; }
    void clear(unsigned) override {}

protected:
    // The matrix is stored by value, so later changes to a stack leave the recorded entries as
    // they were sent.
    void sendTransform(GfxTransform which, const zrMatrix& m) override { transforms.push_back({which, m}); }
    bool applyViewport(const GfxRect& area) override {
        deviceViewports.push_back(area);
        return !viewportFails;
    }
};

// Elements 12 to 14 are the last row, which holds the offset for row vectors; the rest keeps the
// identity from the default constructor.
zrMatrix translation(float x, float y, float z) {
    zrMatrix m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// Uses EXPECT rather than ASSERT so one run lists all differing elements. The tolerance is
// absolute, not scaled to the size of the elements.
void expect_matrix_eq(const zrMatrix& a, const zrMatrix& b, float tolerance = 1e-6f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// Fields not named here, such as ortho, keep their defaults.
GfxViewport perspective_viewport(int x, int y, int w, int h, float fov, float nearZ, float farZ) {
    GfxViewport v;
    v.x = x;
    v.y = y;
    v.width = w;
    v.height = h;
    v.fov = fov;
    v.nearZ = nearZ;
    v.farZ = farZ;
    return v;
}

// ---- stacks ----

struct StackCase {
    const char* name;
    // Counts the entry in use at depth 0 as well, so a capacity of 10 allows 9 pushes.
    int capacity;
    void (Gfx::*push)();
    void (Gfx::*pop)();
    // A pointer to member, so one loop can reach the same stack in a fresh device for each case.
    GfxMatrixStack RecordingDevice::*stack;
    GfxTransform which;
};

const StackCase stack_cases[] = {
    {"PM", 10, &Gfx::pushPM, &Gfx::popPM, &RecordingDevice::pmStack, GfxTransform::projection},
    {"MWM", 30, &Gfx::pushMWM, &Gfx::popMWM, &RecordingDevice::mwmStack, GfxTransform::world},
    {"WVM", 30, &Gfx::pushWVM, &Gfx::popWVM, &RecordingDevice::wvmStack, GfxTransform::view},
};

// The final pops bring the depth back to 0 before the device goes, since its destructor reports
// stacks left deep.
TEST(GfxTransformStacks, OverflowIsReportedAndChangesNothing) {
    for (const StackCase& c : stack_cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        RecordingDevice d;
        log.clear();  // only what the stack says
        GfxMatrixStack& s = d.*c.stack;
        for (int i = 0; i < c.capacity - 1; ++i) (d.*c.push)();
        EXPECT_EQ(s.depth(), c.capacity - 1);
        EXPECT_EQ(log.text(), "");
        (d.*c.push)();  // one too many
        EXPECT_EQ(s.depth(), c.capacity - 1);
        EXPECT_EQ(log.text(), std::string(c.name) + " Stack Overflow!\n");
        EXPECT_TRUE(d.transforms.empty());  // a push never sends
        while (s.depth() > 0) (d.*c.pop)();
    }
}

TEST(GfxTransformStacks, UnderflowIsReportedAndChangesNothing) {
    for (const StackCase& c : stack_cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        RecordingDevice d;
        log.clear();
        GfxMatrixStack& s = d.*c.stack;
        zrMatrix t = translation(1, 2, 3);
        // Loads the stack directly, not through the device, so nothing is sent and the empty list
        // below speaks for the pop alone.
        s.load(t);
        (d.*c.pop)();
        EXPECT_EQ(log.text(), std::string(c.name) + " Stack Underflow!\n");
        EXPECT_EQ(s.depth(), 0);
        expect_matrix_eq(s.top(), t);
        EXPECT_TRUE(d.transforms.empty());
    }
}

TEST(GfxTransformStacks, PushCopiesTheTopAndPopSendsTheRestoredOne) {
    RecordingDevice d;
    zrMatrix a = translation(1, 0, 0), b = translation(0, 5, 0);
    d.loadMWM(&a);
    d.pushMWM();
    expect_matrix_eq(d.mwmStack.top(), a);
    d.setMWM(&b);
    d.popMWM();
    expect_matrix_eq(d.mwmStack.top(), a);
    // Entry 0 is the load, 1 the set and 2 the pop; the push adds none.
    ASSERT_EQ(d.transforms.size(), 3u);
    EXPECT_EQ(d.transforms[1].which, GfxTransform::world);
    expect_matrix_eq(d.transforms[1].m, b);
    expect_matrix_eq(d.transforms[2].m, a);
}

TEST(GfxTransformStacks, MultiplyAppliesTheNewMatrixFirst) {
    RecordingDevice d;
    zrMatrix turn;
    turn.rotateZ(90);
    zrMatrix move = translation(10, 0, 0);
    d.loadWVM(&move);
    d.multWVM(&turn);  // top = turn x move: turn, then move
    // With row vectors (1,0,0) is turned to (0,±1,0) and then moved to (10,±1,0). The other order
    // would move it to (11,0,0) first and end at (0,±11,0).
    zrVector p = d.wvmStack.top().transformPoint(zrVector(1, 0, 0));
    EXPECT_NEAR(p.x, 10, 1e-5);
    // The absolute value leaves the direction of a positive turn open.
    EXPECT_NEAR(std::fabs(p.y), 1, 1e-5);
    EXPECT_EQ(d.transforms.back().which, GfxTransform::view);
    expect_matrix_eq(d.transforms.back().m, d.wvmStack.top());

    zrMatrix out;
    d.currentWVM(&out);
    expect_matrix_eq(out, d.wvmStack.top());
    d.identityWVM();
    d.getWVM(&out);
    expect_matrix_eq(out, zrMatrix());
}

// The inner block ends the device's life while the log is still capturing. The report comes in a
// fixed order, PM before MWM although MWM was pushed first, and a stack at depth 0 gets no line.
TEST(GfxTransformStacks, DestructionReportsStacksLeftDeep) {
    LogCapture log;
    {
        RecordingDevice d;
        log.clear();
        d.pushMWM();
        d.pushMWM();
        d.pushPM();
    }
    EXPECT_EQ(log.text(),
              "PM Stack is not empty! entries left: 1\n"
              "MWM Stack is not empty! entries left: 2\n");
}

// ---- projections ----

TEST(GfxProjections, PerspectiveUsesTheBackBufferAspect) {
    RecordingDevice d;  // 640 x 480
    // A depth range of 100 keeps the numbers simple: element 10 is far / range = 1.01 and element
    // 14 is -near * far / range = -1.01.
    d.setPerspective(90, 1, 101);
    zrMatrix pm;
    d.getPM(&pm);
    EXPECT_NEAR(pm.m[5], 1.0f, 1e-6);          // cot(45 degrees)
    EXPECT_NEAR(pm.m[0], 0.75f, 1e-6);         // divided by 640 / 480
    EXPECT_NEAR(pm.m[10], 101.0f / 100, 1e-6);
    EXPECT_NEAR(pm.m[14], -101.0f / 100, 1e-6);
    // Copies the view depth into w, which the divide below relies on: at z = 101 the depth is
    // 102.01 - 1.01 = 101, and 101 / 101 gives 1.
    EXPECT_EQ(pm.m[11], 1.0f);
    EXPECT_EQ(pm.m[15], 0.0f);
    // The near plane maps to depth 0, the far plane to 1.
    zrVector nearPoint = pm.transformPoint(zrVector(0, 0, 1));
    zrVector farPoint = pm.transformPoint(zrVector(0, 0, 101));
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0f, 1e-6);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-6);
    EXPECT_EQ(d.transforms.back().which, GfxTransform::projection);
}

TEST(GfxProjections, OrthoKeepsTheBackBufferAspect) {
    RecordingDevice d;
    d.setOrtho(100, 1, 11);
    zrMatrix pm;
    d.getPM(&pm);
    // The first argument is the view width: x = 50 lands on 1, and so does y = 37.5 with the
    // height of 75.
    EXPECT_NEAR(pm.m[0], 2.0f / 100, 1e-7);
    EXPECT_NEAR(pm.m[5], 2.0f / 75, 1e-7);  // view height 100 / (640 / 480)
    EXPECT_NEAR(pm.m[10], -0.1f, 1e-7);
    EXPECT_NEAR(pm.m[14], -0.1f, 1e-7);
    EXPECT_EQ(pm.m[15], 1.0f);
}

// ---- viewports ----

TEST(GfxViewports, SetComputesScalesAndProjection) {
    RecordingDevice d;
    GfxViewport v = perspective_viewport(0, 0, 320, 240, 45, 1, 1000);
    d.setViewport(2, &v);
    const GfxViewport& vp = d.viewports[2];
    EXPECT_NEAR(vp.xScale, 1.0f, 1e-5);
    EXPECT_NEAR(vp.yScale, 320.0f / 240, 1e-5);
    zrMatrix pm;
    d.getPM(&pm);
    // Slot 2 was set but never selected, so setting a viewport is enough to load its projection
    // onto the stack.
    expect_matrix_eq(vp.projection, pm);
    // The helper takes radians, hence the factor on the 45 degrees.
    expect_matrix_eq(pm, gfx_perspective_fov_lh(45 * 0.017453292f, 640.0f / 480, 1, 1000));
}

TEST(GfxViewports, SetWithTheSameValuesKeepsTheQueuedParticles) {
    RecordingDevice d;
    GfxViewport v = perspective_viewport(0, 0, 320, 240, 45, 1, 1000);
    zrMatrix view;
    d.setViewport(1, &v);
    // The null emitter is only counted; viewport 1 is never selected here, so its queue is never
    // drawn by leaving it.
    d.queueParticleDraw(1, &view, nullptr);
    d.setViewport(1, &v);
    EXPECT_EQ(d.viewports[1].deferredParticles.size(), 1u);

    // A change of any compared value empties the queue.
    auto change = [](GfxViewport& w, int which) {
        switch (which) {
        case 0: w.x += 1; break;
        case 1: w.y += 1; break;
        case 2: w.width += 1; break;
        case 3: w.height += 1; break;
        case 4: w.fov += 1; break;
        case 5: w.nearZ += 1; break;
        case 6: w.farZ += 1; break;
        default: w.ortho = !w.ortho; break;
        }
    };
    for (int which = 0; which < 8; ++which) {
        // Starts from the stored values, so exactly one compared value differs in each pass, and
        // the changes add up from pass to pass.
        GfxViewport w = d.viewports[1];
        // The previous pass emptied the queue; without a new entry the check below would hold
        // whatever setViewport did.
        d.queueParticleDraw(1, &view, nullptr);
        change(w, which);
        d.setViewport(1, &w);
        EXPECT_TRUE(d.viewports[1].deferredParticles.empty()) << which;
    }
}

TEST(GfxViewports, SelectClampsToTheBackBufferAndLoadsTheProjection) {
    RecordingDevice d;
    GfxViewport v = perspective_viewport(-10, 400, 100, 200, 60, 1, 100);
    d.setViewport(3, &v);
    zrMatrix other = translation(1, 1, 1);
    // Replaces the projection that setViewport loaded, so the match at the end can only come from
    // selecting the viewport.
    d.setPM(&other);
    d.selectViewport(3);
    EXPECT_EQ(d.currentViewport, 3);
    // Only the selection reaches the hardware viewport; setting the slot recorded no rectangle.
    ASSERT_EQ(d.deviceViewports.size(), 1u);
    const GfxRect& r = d.deviceViewports[0];
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 400);
    // The span -10 to 90 is cut at 0, leaving 90 columns; 400 to 600 is cut at the back buffer's
    // 480, leaving 80 rows.
    EXPECT_EQ(r.right - r.left, 90);
    EXPECT_EQ(r.bottom - r.top, 80);
    zrMatrix pm;
    d.getPM(&pm);
    expect_matrix_eq(pm, d.viewports[3].projection);
}

TEST(GfxViewports, IndicesOutsideTheTableDoNothing) {
    RecordingDevice d;
    GfxViewport v = perspective_viewport(0, 0, 10, 10, 60, 1, 100);
    zrMatrix view;
    // 8 is the first index past the end of the table, and -1 the last one before its start.
    for (int bad : {-1, 8, 100}) {
        d.setViewport(bad, &v);
        d.selectViewport(bad);
        d.queueParticleDraw(bad, &view, nullptr);
    }
    EXPECT_EQ(d.currentViewport, 0);
    EXPECT_TRUE(d.deviceViewports.empty());
    // An ignored setViewport must not load its projection either, or an entry would show up here.
    EXPECT_TRUE(d.transforms.empty());
    for (const GfxViewport& vp : d.viewports) EXPECT_TRUE(vp.deferredParticles.empty());
}

TEST(GfxViewports, AFailedDeviceViewportIsLoggedAndStaysSelected) {
    LogCapture log;
    RecordingDevice d;
    log.clear();
    d.viewportFails = true;
    d.selectViewport(4);
    // The selection is not rolled back when the device refuses the rectangle.
    EXPECT_EQ(d.currentViewport, 4);
    EXPECT_EQ(log.text(), "CreateViewport failed: D3DERR_INVALIDCALL\n");
}

TEST(GfxViewports, FullScreenViewportAfterAReset) {
    RecordingDevice d;
    // The size is changed directly on the device, as a reset to another mode would leave it, and a
    // slot other than 0 is made current to show that the call goes back to 0.
    d.width = 800;
    d.height = 600;
    d.currentViewport = 5;
    d.selectFullScreenViewport();
    EXPECT_EQ(d.currentViewport, 0);
    const GfxViewport& vp = d.viewports[0];
    EXPECT_EQ(vp.width, 800);
    EXPECT_EQ(vp.height, 600);
    EXPECT_EQ(vp.fov, 60.0f);
    EXPECT_EQ(vp.nearZ, 0.001f);
    EXPECT_EQ(vp.farZ, 20000.0f);
    ASSERT_EQ(d.deviceViewports.size(), 1u);
    EXPECT_EQ(d.deviceViewports[0].right, 800);
    EXPECT_EQ(d.deviceViewports[0].bottom, 600);
}

// ---- deferred particle systems ----

struct DrawnEmitter {
    zrFastParticles* emitter;
    // Copies of the stack tops at the moment of drawing; they can't be read afterwards because the
    // stacks are restored.
    zrMatrix world, view;
};
// The draw hook gets only the emitter, so the recorder finds the device and its stacks through
// this pointer.
RecordingDevice* drawing_device = nullptr;
std::vector<DrawnEmitter> drawn;

void record_emitter(zrFastParticles* emitter) {
    drawn.push_back({emitter, drawing_device->mwmStack.top(), drawing_device->wvmStack.top()});
}

TEST(GfxDeferredParticles, DrawnWithTheirViewsWhenTheViewportIsLeft) {
    RecordingDevice d;
    drawing_device = &d;
    drawn.clear();
    gfx_draw_deferred_emitter = record_emitter;

    // Made-up addresses that serve as tokens: they are stored and compared, never dereferenced.
    auto* first = reinterpret_cast<zrFastParticles*>(0x10);
    auto* second = reinterpret_cast<zrFastParticles*>(0x20);
    zrMatrix world = translation(7, 7, 7), camera = translation(0, 0, -50), viewA = translation(1, 0, 0),
             viewB = translation(2, 0, 0);
    d.loadMWM(&world);
    d.loadWVM(&camera);
    d.selectViewport(2);
    d.queueParticleDraw(2, &viewA, first);
    d.queueParticleDraw(2, &viewB, second);
    d.queueParticleDraw(3, &viewA, first);  // another viewport's queue waits
    EXPECT_TRUE(drawn.empty());

    // Leaving viewport 2 is what draws its queue, in the order queued.
    d.selectViewport(0);
    // Cleared before the first ASSERT, which returns from the test on failure and would otherwise
    // leave later tests with a hook that uses a dead device.
    gfx_draw_deferred_emitter = nullptr;
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].emitter, first);
    EXPECT_EQ(drawn[1].emitter, second);
    expect_matrix_eq(drawn[0].view, viewA);
    expect_matrix_eq(drawn[1].view, viewB);
    expect_matrix_eq(drawn[0].world, zrMatrix());  // drawn in world space
    EXPECT_TRUE(d.viewports[2].deferredParticles.empty());
    EXPECT_EQ(d.viewports[3].deferredParticles.size(), 1u);

    // The transforms are as before, on the stacks and on the device.
    EXPECT_EQ(d.mwmStack.depth(), 0);
    EXPECT_EQ(d.wvmStack.depth(), 0);
    expect_matrix_eq(d.mwmStack.top(), world);
    expect_matrix_eq(d.wvmStack.top(), camera);
}

// ---- project, unproject and the sphere test ----

TEST(GfxProjectUnproject, RoundTripsThroughAPerspectiveCamera) {
    RecordingDevice d;
    // The offset of 40, 30 makes the round trip cover the viewport origin as well as its size.
    GfxViewport v = perspective_viewport(40, 30, 560, 420, 60, 1, 1000);
    d.setViewport(1, &v);
    d.selectViewport(1);
    zrMatrix camera = translation(-5, 2, 20);
    camera.rotateY(30);
    d.loadWVM(&camera);
    zrMatrix model = translation(3, -1, 4);
    model.rotateX(15);
    d.loadMWM(&model);

    const zrVector points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 5, 10}, {10, -3, 40}, {0.5f, 0.5f, 200}};
    for (const zrVector& p : points) {
        zrVector window, back;
        d.project(&window, &p);
        d.unproject(&back, &window);
        // Float error grows with the coordinates, so the allowance does too: 0.001 at the origin,
        // about 0.2 for the point 200 units away.
        float tolerance = 1e-3f * (1.0f + p.length());
        EXPECT_NEAR(back.x, p.x, tolerance);
        EXPECT_NEAR(back.y, p.y, tolerance);
        EXPECT_NEAR(back.z, p.z, tolerance);
    }

    // The centre of the view lands in the middle of the viewport, y not flipped.
    d.identityMWM();
    d.identityWVM();
    zrVector ahead(0, 0, 10), up(0, 1, 10), window;
    d.project(&window, &ahead);
    EXPECT_NEAR(window.x, 40 + 280, 1e-3);
    EXPECT_NEAR(window.y, 30 + 210, 1e-3);
    // The projection gives a depth of about 0.9 at z = 10 for planes 1 and 1000, and project maps
    // -1..1 onto 0..1, so window z is about 0.95. Points between the planes therefore stay in the
    // upper half.
    EXPECT_GT(window.z, 0.5f);
    EXPECT_LT(window.z, 1.0f);
    d.project(&window, &up);
    // One unit up at depth 10 gives about 0.173 of the half height of 210, so y is near 276:
    // window y grows upward.
    EXPECT_GT(window.y, 30 + 210);
}

TEST(GfxProjectUnproject, ZeroWIsTakenAsOne) {
    RecordingDevice d;
    d.viewports[0].width = 100;
    d.viewports[0].height = 100;
    zrMatrix flat;  // w column all zero
    // Leaves w = 0 for the projected point. Taken as 1, it gives x = (0.5 + 1) / 2 * 100 = 75, and
    // depth 0 becomes 0.5.
    flat.m[15] = 0;
    d.loadPM(&flat);
    zrVector p(0.5f, 0, 0), window;
    d.project(&window, &p);
    EXPECT_FLOAT_EQ(window.x, 75);
    EXPECT_FLOAT_EQ(window.y, 50);
    EXPECT_FLOAT_EQ(window.z, 0.5f);
}

TEST(GfxProjectUnproject, SingularTransformUnprojectsThroughTheIdentity) {
    RecordingDevice d;
    d.viewports[0].width = 100;
    d.viewports[0].height = 100;
    zrMatrix zero;
    // An all-zero model matrix makes the combined transform impossible to invert.
    for (float& e : zero.m) e = 0;
    d.loadMWM(&zero);
    zrVector window(75, 25, 1), out;
    d.unproject(&out, &window);
    // With the identity in place of the inverse only the window mapping is undone: 75 / 100 * 2 -
    // 1 = 0.5, 25 / 100 * 2 - 1 = -0.5, and depth 1 stays 1.
    EXPECT_FLOAT_EQ(out.x, 0.5f);
    EXPECT_FLOAT_EQ(out.y, -0.5f);
    EXPECT_FLOAT_EQ(out.z, 1.0f);
}

TEST(GfxSphereTest, Cases) {
    RecordingDevice d;  // 640 x 480
    GfxViewport v = perspective_viewport(0, 0, 640, 480, 45, 1, 1000);
    d.setViewport(0, &v);  // xScale 1, yScale 4/3
    zrMatrix toView;
    // The distance limit is 64 * radius * detail, so radius 40 at detail 2 is kept up to 5120. The
    // near check adds the radius: -0.5 + 1.6 = 1.1 passes the plane at 1. The far plane of 1000
    // does not reject, as the row at 100000 shows. At depth 10 with radius 1 the rows at -5.9 and
    // -6.1 bracket the side limit.
    const struct {
        float x, y, z, radius, detail;
        bool visible;
    } table[] = {
        {0, 0, 10, 1, 0, true},           // straight ahead
        {0, 0, -5, 1, 0, false},          // behind the near plane
        {0, 0, -0.5f, 1.6f, 0, true},     // reaches past the near plane
        {0, 0, 100, 1, 1, false},         // farther than 64 radii
        {0, 0, 100, 1, 2, true},          // within 128 radii
        {0, 0, 100000, 1, 0, true},       // detail 0 never rejects by distance
        {0, 0, 5121, 40, 2, false},       // 40 across at detail 2: gone past 5120
        {0, 0, 5120, 40, 2, true},
        {30, 0, 10, 1, 0, false},         // off to the side
        {5, 0, 10, 1, 0, true},
        {-5.9f, 0, 10, 1, 0, true},       // the edge allows the radius
        {-6.1f, 0, 10, 1, 0, false},
        {0, 10, 10, 1, 0, false},         // above, scaled by the aspect
        {0, 4, 10, 1, 0, true},
    };
    for (const auto& row : table) {
        zrVector centre(row.x, row.y, row.z);
        EXPECT_EQ(d.isSphereVisible(&toView, &centre, row.radius, row.detail), row.visible)
            << row.x << "," << row.y << "," << row.z << " r " << row.radius << " detail " << row.detail;
    }

    // The test is made in view space.
    zrMatrix camera = translation(0, 0, -200);
    // The camera moves this centre to z = -190, behind the viewer, while the first row shows the
    // same sphere visible through the identity.
    zrVector centre(0, 0, 10);
    EXPECT_FALSE(d.isSphereVisible(&camera, &centre, 1, 0));
}

}  // namespace
