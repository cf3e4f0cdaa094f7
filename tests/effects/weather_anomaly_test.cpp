// Rain and snow about the eye (births, the wrap to the box's top, the rain's
// streaks), the sphere of weather flakes (spread births, rebirth by age and
// by leaving the sphere, the stretch turned along the fall, pause) and the
// anomaly bodies (mesh, ring colours, phase by pass and viewport, the spews,
// the glow queue, device release and restore) on a recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "render/render.h"

namespace {

// Buffers in memory; creation and locks can be made to fail.
class wa_device : public sfx_device {
public:
    // Handles are positions in `memory` plus one, so 0 stays free to mean failure. Releasing only
    // notes the handle, so no number is given out twice and a test can still read a released
    // buffer's bytes.
    uint32_t create_buffer(buffer_kind, int bytes) override {
        if (failCreate) return 0;
        memory.emplace_back(size_t(bytes));
        return uint32_t(memory.size());
    }
    void release_buffer(uint32_t buffer) override { released.push_back(buffer); }
    // The pointer leads straight into the stored bytes, which is why `unlock` has nothing to do.
    // The offset counts bytes; the length and flags play no part.
    void* lock(uint32_t buffer, int offset, int, unsigned) override {
        if (failLock || buffer == 0 || buffer > memory.size()) return nullptr;
        return memory[buffer - 1].data() + offset;
    }
    void unlock(uint32_t) override {}
    void set_alpha_test(bool) override {}
    void set_point_sprites(bool, bool) override {}
    void set_stream(uint32_t buffer, int, unsigned) override { stream = buffer; }
    // Notes the stream and texture in force at the moment of the call, since both may change
    // before the test looks. The texture is -1 when no renderer is set.
    void draw_quads(uint32_t indices, int, int vertices, int quads) override {
        draws.push_back({stream, indices, vertices, quads, ::gfx ? boundTexture : -1});
    }
    void draw_points(int, int) override {}

    struct Draw {
        uint32_t stream, indices;
        int vertices, quads, texture;
    };
    // Shows what the buffer holds now, not what it held at an earlier draw: a mesh rebuilt in the
    // same buffer replaces the old one. The handle must be a real one, from 1 up.
    template <class V>
    const V* vertices(uint32_t buffer) const { return reinterpret_cast<const V*>(memory[buffer - 1].data()); }

    // Adding a buffer may move the inner vectors but not their bytes, so a pointer from `lock`
    // stays good while further buffers are created.
    std::vector<std::vector<uint8_t>> memory;
    std::vector<uint32_t> released;
    std::vector<Draw> draws;
    uint32_t stream = 0;
    int boundTexture = -1;
    bool failCreate = false, failLock = false;
};

// The device and clock hooks are plain function pointers, so the lambdas put in them cannot
// capture anything. These two variables carry the current test's device and time to them instead.
wa_device* wa_current = nullptr;
// Milliseconds. The effects work in seconds, so the starting value reads as 100 s and the tests
// scale by 0.001 before comparing.
uint32_t wa_now = 100000;

// A drawing renderer that keeps its two matrices with their stacks and
// names its textures.
class wa_gfx : public GfxCon {
public:
    bool isD3D() override { return true; }
    // Each load gets a new handle, even for a file already loaded, so `names` shows every request
    // in order. The handle is the position plus one, and `name` turns it back.
    int loadTexture(const char* file, int, unsigned, int, int) override {
        names.push_back(file);
        return int(names.size());
    }
    // Only stage 0 is noted, because a recorded draw has room for one texture.
    void setTexture(int handle, int stage) override {
        if (stage == 0 && wa_current) wa_current->boundTexture = handle;
    }
    void getMWM(zrMatrix* out) override { *out = mwm; }
    void currentMWM(zrMatrix* out) override { *out = mwm; }
    void setMWM(const zrMatrix* m) override { mwm = *m; }
    void identityMWM() override { mwm.setIdentity(); }
    void pushMWM() override { mwms.push_back(mwm); }
    void popMWM() override {
        // A failed ASSERT returns from this function, so an unmatched pop is reported without
        // reading the back of an empty vector.
        ASSERT_FALSE(mwms.empty());
        mwm = mwms.back();
        mwms.pop_back();
    }
    void getWVM(zrMatrix* out) override { *out = wvm; }
    void currentWVM(zrMatrix* out) override { *out = wvm; }
    void setWVM(const zrMatrix* m) override { wvm = *m; }
    void identityWVM() override { wvm.setIdentity(); }
    void pushWVM() override { wvms.push_back(wvm); }
    void popWVM() override {
        ASSERT_FALSE(wvms.empty());
        wvm = wvms.back();
        wvms.pop_back();
    }
    // A handle outside the list, such as the -1 of a draw with no texture, gives an empty name
    // rather than a bad index.
    std::string name(int handle) const { return handle >= 1 && handle <= int(names.size()) ? names[size_t(handle - 1)] : ""; }

    zrMatrix mwm, wvm;
    std::vector<zrMatrix> mwms, wvms;
    std::vector<std::string> names;
};

class WeatherAndAnomalies : public ::testing::Test {
protected:
    // Replaces each global that the effects reach through, keeping the old value for `TearDown`.
    // The renderer, device and clock must be in place before a test builds an effect, since
    // constructors already load textures and create buffers.
    void SetUp() override {
        saved = ::gfx;
        ::gfx = &drawing;
        wa_current = &device;
        savedDevice = fast_particles_device;
        fast_particles_device = [] { return static_cast<sfx_device*>(wa_current); };
        savedClock = sfx_effect_clock;
        wa_now = 100000;
        sfx_effect_clock = [] { return wa_now; };
        savedManager = sfx_manager.device;
        sfx_manager.device = &device;
        // The particle manager and the glow queue are shared by all tests, so they are emptied
        // here as well as in `TearDown`; an effect left from elsewhere would upset the list
        // checks.
        zrFastParticleManager::instance()->reset();
        ShaderMgr::instance()->glowEffects.clear();
        // A fixed seed makes values drawn from `rand` repeat from run to run.
        srand(7);
    }
    void TearDown() override {
        ShaderMgr::instance()->glowEffects.clear();
        zrFastParticleManager::instance()->reset();
        // Must come before the old device is put back, so that the release happens while the
        // manager still has this test's device.
        sfx_manager.releaseDeviceObjects();
        sfx_manager.device = savedManager;
        sfx_effect_clock = savedClock;
        fast_particles_device = savedDevice;
        wa_current = nullptr;
        ::gfx = saved;
    }
    // The drawing's state cache is back where it started.
    void expectStatesBalanced() {
        // Each state's stack holds one base entry when nothing is pushed. A larger size means a
        // push without its pop. Only the depth is checked, not the values.
        for (int i = 0; i < GFX_STATE_COUNT; ++i) EXPECT_EQ(drawing.stateCache()[size_t(i)].saved.size(), 1u) << i;
        EXPECT_TRUE(drawing.mwms.empty());
        EXPECT_TRUE(drawing.wvms.empty());
    }

    wa_gfx drawing;
    wa_device device;
    Gfx* saved = nullptr;
    sfx_device* (*savedDevice)() = nullptr;
    uint32_t (*savedClock)() = nullptr;
    sfx_device* savedManager = nullptr;
};

// Compares each axis by itself, so `e` bounds the error per coordinate and not the distance
// between the points.
bool near(const zrVector& a, const zrVector& b, float e = 1e-3f) {
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.z - b.z) < e;
}

// ---- rain and snow about the eye ----

TEST_F(WeatherAndAnomalies, RainAndSnowAreBornInTheirBoxes) {
    // The effects keep the address of this matrix, as the `weatherMatrix` checks show, so it is
    // declared first and outlives them.
    const zrMatrix weather;
    zrFastWeatherFX snow(400, weather);
    zrFastWeatherFXRain rain(400, weather);
    struct Row {
        zrFastParticles* s;
        float halfWidth, minFall, maxFall, maxDrift, minSize, maxSize;
        bool white;
    };
    // A half width of 20 lets x and z run from -20 to 20. Rain has a narrower box, a faster top
    // speed and no sideways drift at all.
    const Row rows[] = {{&snow, 20, 4.5f, 5.5f, 0.1f, 0.0125f, 0.1375f, true},
                        {&rain, 10, 4.5f, 7.5f, 0.0f, 1.0f, 3.0f, false}};
    EXPECT_EQ(snow.weatherMatrix, &weather);
    EXPECT_EQ(rain.weatherMatrix, &weather);
    for (const Row& r : rows) {
        EXPECT_TRUE(r.s->useCapturedCamera);
        EXPECT_EQ(r.s->whiteByLife, r.white);
        EXPECT_EQ(r.s->blendMode, 0);
        EXPECT_EQ(r.s->maxLife, 50);
        EXPECT_TRUE(r.s->emitting);
        ASSERT_EQ(r.s->particles.size(), 400u);
        for (const zrFastParticle& p : r.s->particles) {
            EXPECT_LE(std::fabs(p.position.x), r.halfWidth);
            EXPECT_LE(std::fabs(p.position.z), r.halfWidth);
            // Births fill the whole height from 0 to 30 for both effects. The later wrap differs:
            // it returns snow to 10 and rain to 30.
            EXPECT_TRUE(p.position.y >= 0 && p.position.y <= 30) << p.position.y;
            EXPECT_TRUE(-p.velocity.y >= r.minFall && -p.velocity.y <= r.maxFall) << p.velocity.y;
            EXPECT_LE(std::fabs(p.velocity.x), r.maxDrift + 1e-6f);
            EXPECT_LE(std::fabs(p.velocity.z), r.maxDrift + 1e-6f);
            EXPECT_TRUE(p.size >= r.minSize && p.size <= r.maxSize) << p.size;
            // Life counts down, so a newborn particle holds the full `maxLife`.
            EXPECT_EQ(p.life, 50);
        }
    }
    // Rain's colour is a faint white with an alpha of 0x20, or 32 of 255, and does not depend on
    // age, whereas snow's alpha follows its life.
    rain.colourByLife(3);
    EXPECT_EQ(rain.particles[3].colour, 0x20FFFFFFu);
    EXPECT_EQ(drawing.names, (std::vector<std::string>{"particle_snow.tga", "particle_snow.tga"}));
}

TEST_F(WeatherAndAnomalies, AParticleFallingBelowMinusOneWrapsToTheTopAtANewPlace) {
    const zrMatrix weather;
    zrFastWeatherFX snow(8, weather);
    zrFastWeatherFXRain rain(8, weather);
    struct Row {
        zrFastParticles* s;
        float top, halfWidth;
    };
    for (const Row& r : {Row{&snow, 10, 20}, Row{&rain, 30, 10}}) {
        zrFastParticle& low = r.s->particles[0];
        zrFastParticle& edge = r.s->particles[1];
        // An x and z of 1000 lie far outside both boxes, so ending within the half width proves
        // that a new place was drawn. The height is just past the limit, while `edge` sits exactly
        // on it and must stay.
        low.position = zrVector(1000, -1.01f, 1000);
        low.velocity = zrVector(0, -5, 0);
        edge.position = zrVector(3, -1.0f, 4);  // not below -1
        edge.velocity = zrVector(0, 0, 0);
        // With no time passing, nothing but the wrap can move a particle, so the new height can be
        // compared exactly.
        r.s->update(0);
        EXPECT_EQ(low.position.y, r.top);
        EXPECT_LE(std::fabs(low.position.x), r.halfWidth);
        EXPECT_LE(std::fabs(low.position.z), r.halfWidth);
        EXPECT_LT(low.velocity.y, -4.4f) << "born again";
        EXPECT_TRUE(near(edge.position, zrVector(3, -1, 4)));
        // Then the base update moves it.
        r.s->update(0.5f);
        // A velocity of -5, for example, takes snow from 10 to 7.5 in this half second. Even the
        // fastest fall stays far above -1, so no second wrap can interfere.
        EXPECT_NEAR(low.position.y, r.top + low.velocity.y * 0.5f, 1e-4);
    }
}

// The quads `render` wrote into the first vertex buffer.
std::vector<zrFastVertex> drawn_streaks(const wa_device& d, const zrFastParticles& s) {
    const auto* v = d.vertices<zrFastVertex>(s.vertexBuffers[0]);
    // Each drawn particle takes four vertices, so 3 drawn give 12. `drawnCount` comes from the
    // latest `render`, which must be the one being checked.
    return std::vector<zrFastVertex>(v, v + 4 * s.drawnCount);
}

TEST_F(WeatherAndAnomalies, RainStreaksRunAlongYFacingTheEye) {
    const zrMatrix weather;
    zrFastWeatherFXRain rain(1, weather);
    zrFastParticle& p = rain.particles[0];
    const float turnDown = -90, turnUp = 90;
    struct Row {
        const char* what;
        zrVector position;
        float turnX;  // the camera matrix: a turn about x
        // The near limit is tested on the first corner, half a length above the centre. A drop at
        // y -1.2 has its centre 1.2 away but that corner only 0.7 away, so it is skipped; at -1.8
        // the corner is 1.3 away and the drop is drawn.
        int drawn;
        // Corners are given after the camera's turn. The drop above the eye spans y 5.5 to 4.5,
        // which the 90 degree turn carries to z 5.5 to 4.5. Its streak points along the line of
        // sight, so the sine, and with it the width, is 0.
        zrVector corners[4];
    };
    // Size 2: half-length 0.5, half-width 0.005 times the sine of the view angle.
    const Row rows[] = {
        {"ahead", {0, 0, 10}, 0, 1, {{-0.005f, 0.5f, 10}, {0.005f, 0.5f, 10}, {0.005f, -0.5f, 10}, {-0.005f, -0.5f, 10}}},
        {"straight above the eye: no width", {0, 5, 0}, turnUp, 1, {{0, 0, 5.5f}, {0, 0, 5.5f}, {0, 0, 4.5f}, {0, 0, 4.5f}}},
        {"first corner nearer than 1", {0.5f, -1.2f, 0}, turnDown, 0, {}},
        {"first corner at 1.3", {0.5f, -1.8f, 0}, turnDown, 1, {}},
        {"behind", {0, 0, -10}, 0, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        p.position = r.position;
        p.size = 2;
        p.life = 10;
        rain.cameraMatrix.setIdentity();
        rain.cameraMatrix.rotateX(r.turnX);
        rain.render();
        ASSERT_EQ(rain.drawnCount, r.drawn);
        // Rows that draw nothing leave no new vertices to read, and the rows looking down list no
        // corners, so for these the count is the whole check.
        if (!r.drawn || r.turnX == turnDown) continue;
        const std::vector<zrFastVertex> v = drawn_streaks(device, rain);
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(near(zrVector(v[size_t(k)].x, v[size_t(k)].y, v[size_t(k)].z), r.corners[k], 1e-4f)) << k;
        EXPECT_EQ(v[0].colour, 0x20FFFFFFu);
    }
    // A dead drop is not drawn.
    p.position = zrVector(0, 0, 10);
    rain.cameraMatrix.setIdentity();
    // Place and size match the first row, which was drawn, so only the life of 0 can explain the
    // missing streak.
    p.life = 0;
    rain.render();
    EXPECT_EQ(rain.drawnCount, 0);
}

TEST_F(WeatherAndAnomalies, SnowFadesFromWhiteByAge) {
    const zrMatrix weather;
    zrFastWeatherFX snow(1, weather);
    zrFastParticle& p = snow.particles[0];
    p.position = zrVector(0, 0, 10);
    snow.cameraFresh = true;
    snow.render();
    ASSERT_EQ(snow.drawnCount, 1);
    EXPECT_EQ(drawn_streaks(device, snow)[0].colour, 0xFFFFFFFFu);
    p.life = 40;  // ten seconds old
    snow.cameraFresh = true;
    snow.render();
    // Alpha is the share of life left: 40 of 50 times 255 is 204.
    EXPECT_EQ(drawn_streaks(device, snow)[0].colour >> 24, 204u);
}

// ---- weather flakes in a sphere ----

struct FlakeCase {
    zrWeatherFXParams params;
    FlakeCase() {
        params.velocity = zrVector(0, -50, 0);
        // Without jitter a flake's path follows from its velocity alone, so the tests can work out
        // its exact position.
        params.jitter = 0;
    }
};

TEST_F(WeatherAndAnomalies, FlakeBirthsSpreadOverOneFallTime) {
    FlakeCase c;
    zrWeatherFX fx(100, zrVector(0, 0, 0), &c.params, 0, "particle_snow.tga", 18);
    // 100 units at 50 units a second take 2 s. Shared among 100 flakes, that gives a birth every
    // 0.02 s.
    EXPECT_FLOAT_EQ(fx.fallTime(), 2.0f);
    EXPECT_FLOAT_EQ(fx.spawnInterval, 0.02f);
    EXPECT_EQ(fx.lastTime, -1);
    // Read before the first update and with the clock standing still, so it equals the time from
    // which that update lays out the births.
    const float t0 = float(wa_now) * 0.001f;
    EXPECT_TRUE(fx.update());
    EXPECT_EQ(fx.liveCount, 1) << "only the first is due";
    for (size_t j = 0; j < fx.particles.size(); ++j) {
        const zrParticle& p = fx.particles[j];
        EXPECT_NEAR(p.birthTime, t0 + float(j) * 0.02f, 1e-3);
        // First births lie anywhere within the sphere of radius 100; a rebirth, by contrast, is
        // put on the surface.
        EXPECT_LE(p.spawnPoint.length(), 100.0f + 1e-3f);
        EXPECT_TRUE(p.alpha >= 200 && p.alpha <= 255);
        // Alpha is kept as a float and rounded only when packed into the top byte, over plain
        // white.
        EXPECT_EQ(p.colour, uint32_t(sfx_round(p.alpha)) << 24 | 0xFFFFFFu);
        EXPECT_TRUE(p.size >= 0.5f && p.size <= 3.0f);
    }
    // Flake j is due at j times 0.02 s, so at 1.01 s flakes 0 to 50 are out, 51 in all. The odd 10
    // ms puts the clock midway between two births, where float rounding cannot change the count.
    wa_now += 1010;
    fx.update();
    EXPECT_EQ(fx.liveCount, 51);
    const zrParticle& first = fx.particles[0];
    EXPECT_TRUE(near(first.position, first.spawnPoint + zrVector(0, -50.5f, 0), 1e-2f));

    // Defaults, and a y velocity of 0 counting as 1 unit a second.
    zrWeatherFXParams d;
    d.velocity = zrVector(1, 2, 3);
    d.radius = 7;
    // Resets the radius from 7 to 100 but leaves the velocity as the caller set it.
    d.setDefaults();
    EXPECT_EQ(d.radius, 100);
    EXPECT_TRUE(near(d.velocity, zrVector(1, 2, 3)));
    // Null parameters mean the defaults. Falling 100 units at 1 unit a second takes 100 s, and ten
    // flakes share that as one birth every 10 s.
    zrWeatherFX still(10, zrVector(0, 0, 0), nullptr, 0, "", 18);
    EXPECT_FLOAT_EQ(still.fallTime(), 100.0f);
    EXPECT_FLOAT_EQ(still.spawnInterval, 10.0f);
}

TEST_F(WeatherAndAnomalies, FlakesAreRebornByAgeAndByLeavingTheSphereOnItsSurface) {
    FlakeCase c;
    // The wider sphere does not lengthen the fall time, which stays 2 s at this speed. A flake
    // living 3 s falls 150 units, so from the centre it cannot reach the edge at 1000 before age
    // ends it.
    c.params.radius = 1000;
    zrWeatherFX fx(2, zrVector(0, 0, 0), &c.params, 0, "", 18);
    fx.update();
    // Both start at the centre, so only age ends them here.
    for (zrParticle& p : fx.particles) p.spawnPoint = zrVector(0, 0, 0);
    const float t0 = fx.particles[0].birthTime;
    wa_now += 1100;  // both born (one a second), falling
    fx.update();
    ASSERT_EQ(fx.liveCount, 2);
    // Too old: a flake lives its fall time plus the extra second (3 s).
    wa_now = 102999;
    fx.update();
    EXPECT_EQ(fx.particles[0].birthTime, t0) << "2.999 s old";
    // The first flake is now 3.001 s old and is reborn. The second was born a second later, so at
    // 2.001 s it must be left alone.
    wa_now = 103001;
    fx.update();
    EXPECT_EQ(fx.particles[0].birthTime, float(wa_now) * 0.001f);
    EXPECT_NEAR(fx.particles[0].spawnPoint.length(), 1000, 0.1) << "on the sphere's surface";
    EXPECT_TRUE(near(fx.particles[1].spawnPoint, zrVector(0, 0, 0))) << "the younger one falls on";

    // The viewer moves 5,000 away: every flake is out and reborn about it.
    zrMatrix view;
    view.setTranslation(zrVector(-5000, 0, 0));  // the eye at (5000, 0, 0)
    fx.followMatrix(&view);
    // Ten milliseconds leave both flakes well under 3 s old, so their rebirth can only come from
    // being outside the moved sphere.
    wa_now += 10;
    fx.update();
    const float now = float(wa_now) * 0.001f;
    for (const zrParticle& p : fx.particles) {
        EXPECT_EQ(p.birthTime, now);
        EXPECT_NEAR((p.spawnPoint - zrVector(5000, 0, 0)).length(), 1000, 0.1);
    }
}

TEST_F(WeatherAndAnomalies, FlakeQuadsFaceTheCameraStretchedAlongTheFall) {
    struct Row {
        zrVector velocity;
        float stretch;
        zrVector longSide;  // unit, on the screen
    };
    // Half the square root of 2: the unit vector along a fall of (50, -50) is (h, -h).
    const float h = 0.70710678f;
    const Row rows[] = {
        {{0, -50, 0}, 1, {0, 1, 0}},  // square
        {{0, -50, 0}, 4, {0, 1, 0}},
        {{50, -50, 0}, 4, {h, -h, 0}},
        {{-50, -50, 0}, 2, {-h, -h, 0}},
        {{50, 0, 0}, 3, {1, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stretch);
        FlakeCase c;
        c.params.velocity = r.velocity;
        c.params.stretch = r.stretch;
        zrWeatherFX fx(1, zrVector(0, 0, 0), &c.params, 0, "", 18);
        fx.update();
        zrParticle& p = fx.particles[0];
        // Set after `update`, which works out positions itself and would overwrite this one.
        p.position = zrVector(5, 6, 7);
        p.size = 8;
        fx.buildBillboards();
        const zrParticleQuad& q = fx.quads[0];
        EXPECT_EQ(q.colour, p.colour);
        // Corners 0 and 2 lie diagonally opposite, so their midpoint is the centre of the quad.
        const zrVector centre = (q.corner[0] + q.corner[2]) * 0.5f;
        EXPECT_TRUE(near(centre, p.position));
        // c0 -> c3 runs along the long side, c0 -> c1 across it.
        const zrVector along = q.corner[3] - q.corner[0], across = q.corner[1] - q.corner[0];
        // Stretching lengthens one side and narrows the other by the same factor, keeping the
        // area. Size 8 gives 2 by 2 at stretch 1, and 8 by 0.5 at stretch 4.
        EXPECT_NEAR(along.length(), 8 * r.stretch / 4, 1e-4);
        EXPECT_NEAR(across.length(), 8 / (4 * r.stretch), 1e-4);
        // The absolute value accepts either direction along the fall, since the long side has no
        // set start.
        EXPECT_NEAR(std::fabs(along.dot(r.longSide)) / along.length(), 1, 1e-4);
        EXPECT_NEAR(along.z, 0, 1e-5) << "in the view plane";
    }
}

TEST_F(WeatherAndAnomalies, APausedFlakeEffectFreezesAndHidesUntilResumed) {
    FlakeCase c;
    zrWeatherFX fx(3, zrVector(0, 0, 0), &c.params, 0, "particle_snow.tga", 18);
    fx.update();
    wa_now += 100;
    fx.update();
    fx.buildBillboards();
    const std::vector<zrParticle> before = fx.particles;
    fx.pause();
    // Longer than the 3 s a flake lives, so the pause alone outlasts every flake.
    wa_now += 5000;
    EXPECT_TRUE(fx.update());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(near(fx.particles[i].position, before[i].position));
    // Used as a marker: building the quad would write the flake's colour, whose alpha is at least
    // 200, so a 0 that survives proves nothing was written.
    fx.quads[0].colour = 0;
    fx.buildBillboards();
    EXPECT_EQ(fx.quads[0].colour, 0u) << "no billboards while paused";
    fx.renderCustom();
    EXPECT_TRUE(device.draws.empty());
    fx.resume();
    fx.update();
    // Pausing stops the movement but not the clock that ages are measured by, so resuming does not
    // shift birth times.
    EXPECT_EQ(fx.particles[0].birthTime, float(wa_now) * 0.001f) << "past its age while paused: reborn at once";
    fx.buildBillboards();
    fx.renderCustom();
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].quads, 3);
    EXPECT_EQ(drawing.name(device.draws[0].texture), "particle_snow.tga");
    expectStatesBalanced();
}

// ---- anomalies ----

TEST_F(WeatherAndAnomalies, AnomalyMeshesByKind) {
    const float pi = 3.14159265f;
    struct Row {
        int kind;
        float phase;
        bool glow;
        int ring, column;
        zrVector position;
        // The texture's v is the ring over 7 plus a quarter of the phase: ring 6 at phase 2 gives
        // 6/7 + 0.5.
        float u, v;
    };
    // Kind 2 pushes each ring sideways by its share of 4000, so ring 0 stays put and ring 6 moves
    // about 3429. The phase turns the direction of the push, and half a turn reverses it.
    const float push6 = 4000.0f * 6 / 7;
    // Kinds 1 and 3 narrow by the square of (12 - ring) / 12. From 1500, ring 1 gives 1500 *
    // 121/144, ring 3 gives 843.75 and ring 6 gives 375. Kind 2 keeps its radius and is only
    // pushed aside.
    const Row rows[] = {
        {1, 0, false, 0, 0, {1500, 0, 0}, 0, 0},
        {1, 0, true, 0, 0, {2500, 0, 0}, 0, 0},
        {1, 2, false, 6, 0, {375, 0, -1200}, 0, 6.0f / 7 + 0.5f},
        {1, 0, false, 1, 35, {1500 * (121.0f / 144), 0, -200}, 1, 1.0f / 7},  // closes on column 0
        {2, 0, false, 0, 0, {1500, 0, 0}, 0, 0},                              // ring 0 on the axis
        {2, 0, false, 6, 0, {1500 + std::cos(pi / 7) * push6, std::sin(pi / 7) * push6, 1200}, 0, 6.0f / 7},
        {2, pi, false, 6, 0, {1500 - std::cos(pi / 7) * push6, -std::sin(pi / 7) * push6, 1200}, 0, 6.0f / 7 + pi / 4},
        {3, 0, false, 3, 0, {843.75f, 0, -60}, 0, 3.0f / 7},
        {3, 1, true, 3, 0, {843.75f, 0, -60}, 0.25f, 3.0f / 7 + 0.25f},
    };
    std::vector<zrSpriteVertex> mesh(zrAnomalyFX::vertexCount);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.kind << " ring " << r.ring << " column " << r.column);
        zrAnomalyFX::buildVertices(r.kind, r.phase, r.glow, mesh.data());
        // Rings are stored one after another, 36 vertices each. Column 35 repeats the place of
        // column 0 with u at 1 instead of 0, so the texture closes without running backwards.
        const zrSpriteVertex& v = mesh[size_t(r.ring * 36 + r.column)];
        EXPECT_TRUE(near(zrVector(v.x, v.y, v.z), r.position, 0.05f)) << v.x << " " << v.y << " " << v.z;
        EXPECT_NEAR(v.u, r.u, 1e-5);
        EXPECT_NEAR(v.v, r.v, 1e-5);
        EXPECT_EQ(v.colour, zrAnomalyFX::ringColour(r.ring));
    }
    // The multiplication copies one level into all four channels, alpha included. Both end rings
    // are 0, so the mesh fades out at each rim.
    const uint32_t levels[7] = {0, 140, 242, 224, 140, 89, 0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(zrAnomalyFX::ringColour(i), levels[i] * 0x01010101u) << i;
    const uint16_t* idx = zrAnomalyFX::indices();
    // A quad is two triangles joining a ring to the next, 36 vertices further on. The last drawn
    // one starts at 5 * 36 + 34 = 214 and ends at 251, the last of the 252 vertices.
    const uint16_t first[6] = {0, 1, 37, 37, 36, 0}, lastDrawn[6] = {214, 215, 251, 251, 250, 214};
    EXPECT_EQ(std::memcmp(idx, first, sizeof first), 0);
    EXPECT_EQ(std::memcmp(idx + 420 * 3 - 6, lastDrawn, sizeof lastDrawn), 0) << "the sixth band ends the drawn mesh";
}

TEST_F(WeatherAndAnomalies, PhaseMovesOnlyInNormalDrawingsAndTheGlowIsQueuedInViewportZero) {
    zrAnomalyFX hole(1);
    EXPECT_EQ(zrFastParticleManager::instance()->anomalies, std::list<zrAnomalyFX*>{&hole});
    EXPECT_EQ(drawing.names, (std::vector<std::string>{"blackhole.png", "blackhole2.png"}));
    ASSERT_NE(hole.vertexBuffer, 0u);
    // 252 vertices of 24 bytes make 6048. The index buffer's 2940 bytes hold 1470 sixteen-bit
    // indices, of which a drawing uses 1260.
    EXPECT_EQ(device.memory[hole.vertexBuffer - 1].size(), 6048u);
    EXPECT_EQ(device.memory[hole.indexBuffer - 1].size(), 2940u);
    EXPECT_EQ(hole.spew, nullptr);
    auto& queued = ShaderMgr::instance()->glowEffects;

    wa_now += 400;
    hole.draw(false);
    EXPECT_FLOAT_EQ(hole.phase, 0.4f);
    EXPECT_NE(dynamic_cast<zrFastBlackHoleSpew1*>(hole.spew), nullptr) << "made at the first drawing";
    EXPECT_EQ(queued, std::vector<zrAnomalyFX*>{&hole});
    // Keeps only draws from the anomaly's own vertex buffer, because the spew draws to the same
    // device.
    auto mesh_draws = [&] {
        std::vector<std::string> out;
        for (const wa_device::Draw& d : device.draws)
            if (d.stream == hole.vertexBuffer) out.push_back(drawing.name(d.texture) + " " + std::to_string(d.quads));
        return out;
    };
    // Six bands of 35 quads make 210, drawn once for each face.
    EXPECT_EQ(mesh_draws(), (std::vector<std::string>{"blackhole2.png 210", "blackhole2.png 210"})) << "both faces";
    EXPECT_EQ(device.vertices<zrSpriteVertex>(hole.vertexBuffer)[0].x, 1500);

    // The glow pass: same phase, the wider mesh and the glow texture.
    device.draws.clear();
    // The glow pass leaves these 300 ms uncounted but not lost: the next normal drawing takes the
    // phase from 0.4 to 0.7.
    wa_now += 300;
    hole.drawGlow();
    EXPECT_FLOAT_EQ(hole.phase, 0.4f);
    EXPECT_EQ(mesh_draws(), (std::vector<std::string>{"blackhole.png 210", "blackhole.png 210"}));
    // Both passes share one vertex buffer, refilled for each, so ring 0 now stands at 2500 where
    // the normal mesh had 1500.
    EXPECT_EQ(device.vertices<zrSpriteVertex>(hole.vertexBuffer)[0].x, 2500);
    EXPECT_EQ(queued.size(), 1u);

    // Another viewport: not queued; the glow drawn at once; the phase moves once.
    queued.clear();
    device.draws.clear();
    drawing.currentViewport = 1;
    hole.draw(false);
    drawing.currentViewport = 0;
    EXPECT_FLOAT_EQ(hole.phase, 0.7f);
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(mesh_draws(), (std::vector<std::string>{"blackhole2.png 210", "blackhole2.png 210", "blackhole.png 210",
                                                      "blackhole.png 210"}));
    expectStatesBalanced();
}

TEST_F(WeatherAndAnomalies, TheWormholeAndFluxFieldFaceTheCamera) {
    zrMatrix world, view;
    world.rotateY(40);
    world.setTranslation(zrVector(10, 20, 30));
    view.rotateX(25);
    view.setTranslation(zrVector(0, 0, 500));
    drawing.mwm = world;
    drawing.wvm = view;
    // The model's origin as the camera sees it, the only part of the world and view matrices that
    // should remain once the turns are dropped.
    const zrVector origin = zrVector(10, 20, 30).transformed(view);
    struct Row {
        int kind;
        const char* texture;
        bool spew;
    };
    for (const Row& r : {Row{2, "wormhole.png", false}, Row{3, "fluxfield.png", true}}) {
        SCOPED_TRACE(r.kind);
        drawing.names.clear();
        zrAnomalyFX fx(r.kind);
        EXPECT_EQ(drawing.names, std::vector<std::string>{r.texture});
        fx.draw(false);
        EXPECT_EQ(fx.spew != nullptr, r.spew);
        if (r.spew) EXPECT_NE(dynamic_cast<zrFastBlackHoleSpew2*>(fx.spew), nullptr);
        // The kept view holds the model's place, no turn; the model matrix is identity.
        zrMatrix expect;
        expect.setTranslation(origin);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(fx.keptView.m[i], expect.m[i], 1e-3) << i;
            // Every fifth element of a 4 by 4 matrix lies on the diagonal, so this expects the
            // identity.
            EXPECT_NEAR(fx.keptWorld.m[i], (i % 5 == 0) ? 1 : 0, 1e-6) << i;
        }
        // Compared exactly, since a matrix put back from a saved copy has no rounding error.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(drawing.wvm.m[i], view.m[i]) << "restored";
        ShaderMgr::instance()->glowEffects.clear();
    }
    expectStatesBalanced();
}

TEST_F(WeatherAndAnomalies, ReleaseRestoreAndBuffersThatFail) {
    zrFastParticleManager* m = zrFastParticleManager::instance();
    auto hole = std::make_unique<zrAnomalyFX>(1);
    // The spew is made by the first drawing, so without this call there would be no spew buffers
    // to release.
    hole->draw(false);
    ASSERT_NE(hole->spew, nullptr);
    const uint32_t spewBuffer = hole->spew->vertexBuffers[0];
    ASSERT_NE(spewBuffer, 0u);
    // Kept aside because releasing sets the anomaly's own handles to 0.
    const uint32_t vb = hole->vertexBuffer, ib = hole->indexBuffer;
    m->releaseDeviceObjects();
    EXPECT_EQ(hole->vertexBuffer, 0u);
    EXPECT_EQ(hole->indexBuffer, 0u);
    EXPECT_EQ(hole->spew->vertexBuffers[0], 0u);
    for (uint32_t b : {vb, ib, spewBuffer})
        EXPECT_NE(std::find(device.released.begin(), device.released.end(), b), device.released.end()) << b;
    m->restoreDeviceObjects();
    EXPECT_NE(hole->vertexBuffer, 0u);
    EXPECT_NE(hole->spew->vertexBuffers[0], 0u);

    // No buffers, or no locks: the mesh is skipped, the rest goes on.
    m->releaseDeviceObjects();
    // The release just before left the handles at 0, so the next drawing has to ask for buffers
    // and meets the failure.
    device.failCreate = true;
    device.draws.clear();
    wa_now += 100;
    hole->draw(false);
    EXPECT_TRUE(device.draws.empty());
    // The clock had not moved since construction until the 100 ms above, so the phase is 0.1. It
    // advances even though no mesh could be drawn.
    EXPECT_FLOAT_EQ(hole->phase, 0.1f);
    device.failCreate = false;
    // Creation works again but filling does not, which covers the second way a drawing can be left
    // without its mesh.
    device.failLock = true;
    hole->draw(false);
    EXPECT_TRUE(device.draws.empty());
    device.failLock = false;
    hole->draw(false);
    int faces = 0;
    for (const wa_device::Draw& d : device.draws) faces += d.stream == hole->vertexBuffer;
    EXPECT_EQ(faces, 2);
    const uint16_t* filled = device.vertices<uint16_t>(hole->indexBuffer);
    // New buffers start as zeros, so a full match shows the indices were written once locking
    // worked again, after the drawing whose locks failed.
    EXPECT_TRUE(std::equal(filled, filled + zrAnomalyFX::indexCount, zrAnomalyFX::indices()))
        << "the indices are filled with their buffer";
    expectStatesBalanced();

    // Gone: off the manager's list and out of the glow queue.
    ASSERT_FALSE(ShaderMgr::instance()->glowEffects.empty());
    // Both lists hold plain pointers, so the destructor has to take the anomaly off each; an entry
    // left behind would point to freed memory.
    hole.reset();
    EXPECT_TRUE(m->anomalies.empty());
    EXPECT_TRUE(ShaderMgr::instance()->glowEffects.empty());
}

}  // namespace
