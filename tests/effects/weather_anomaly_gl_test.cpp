// Fixed frames on the offscreen device with the demo data: rain streaks and
// snow flakes about the eye over a flat ground, the black hole's funnel and
// its wider glow, the wormhole's tube moving with its phase, and weather
// flakes stretched along their fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "render/render.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"

namespace {

uint32_t wagl_now = 90000;

int wagl_light(uint32_t c) { return std::max({int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)}); }

class WeatherAnomalyGl : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        savedSets = resfs_archive_defs;
        ASSERT_TRUE(qvtest::parse_demo_setup()) << "the demo data did not build";
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        saved = ::gfx;
        ::gfx = gfx.get();
        savedClock = sfx_effect_clock;
        wagl_now = 90000;
        sfx_effect_clock = [] { return wagl_now; };
        crt::srand(5);
        manager().reset();
        ShaderMgr::instance()->glowEffects.clear();
        projection(1000);
        const zrMatrix identity;
        gfx->setWVM(&identity);
        gfx->setMWM(&identity);
        clearTo(0xFF000000u);
    }
    void TearDown() override {
        ShaderMgr::instance()->glowEffects.clear();
        manager().reset();
        sfx_effect_clock = savedClock;
        ::gfx = saved;
        qvgl::DeviceFixture::TearDown();
        resfs_close_all();
        resfs_archive_defs = savedSets;
    }
    static zrFastParticleManager& manager() { return *zrFastParticleManager::instance(); }
    // The eye at the origin looking along +z, 60 degrees across, 800 x 600.
    void projection(float zf) {
        const float zn = 1, xs = 1 / std::tan(0.5236f), ys = xs * 800 / 600;
        zrMatrix p;
        p.m[0] = xs, p.m[5] = ys, p.m[10] = zf / (zf - zn), p.m[11] = 1, p.m[14] = -zn * zf / (zf - zn), p.m[15] = 0;
        gfx->setPM(&p);
    }
    void clearTo(uint32_t colour) {
        setClear(colour);
        gfx->clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH);
    }
    // The whole back buffer in one lock, rows top first.
    std::vector<uint32_t> screen() {
        if (const char* out = std::getenv("QV_WEATHER_ANOMALY_SHOT")) {
            static int n = 0;
            const std::string file = std::string(out) + std::to_string(n++) + ".png";
            gfx->getDevice()->save_surface_png(gfx->getDevice()->back_buffer(), file.c_str());
        }
        std::vector<uint32_t> px(800 * 600, 0xDEADBEEF);
        gpu::device* d = gfx->getDevice();
        gpu::rect r{0, 0, 800, 600};
        gpu::locked_rect locked;
        if (gpu::failed(d->lock_rect(d->back_buffer(), &r, gpu::LOCK_READONLY, &locked))) return px;
        gpu::surface_desc desc;
        d->describe(d->back_buffer(), &desc);
        const int bytes = gpu::format_bytes(desc.format);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                px[size_t(y * 800 + x)] = gpu::pixel_to_argb(
                    desc.format, static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + x * bytes);
        d->unlock_rect(d->back_buffer());
        return px;
    }
    // A grey ground two units below the eye, out to 200 ahead.
    void ground() {
        struct V {
            float x, y, z;
            uint32_t colour;
        };
        const uint32_t grey = 0xFF303830u;
        const V v[4] = {{-200, -2, 1, grey}, {200, -2, 1, grey}, {200, -2, 200, grey}, {-200, -2, 200, grey}};
        const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
        gfx->setTexture(-1, 0);
        gfx->setState(GFX_STATE_LIGHTING, 0);
        gfx->setState(GFX_STATE_CULLMODE, 1);
        gfx->flushStates();
        gfx->drawIndexedUP(v, GFX_VERTEX_DIFFUSE, 4, idx, 2, GFX_TRIANGLE_LIST);
        gfx->setState(GFX_STATE_CULLMODE, 3);
        gfx->flushStates();
    }
    // The weather's frame: the system captures the camera, then takes the
    // weather matrix (the eye's view without its place) as its creator does.
    void weatherFrame(zrFastParticles* s) {
        clearTo(0xFF000000u);
        gfx->beginScene();
        ground();
        s->captureCamera();
        s->cameraMatrix.setIdentity();
        manager().render();
        gfx->endScene();
    }
    // Pixels whose brightest channel moved by more than 6.
    static std::vector<bool> changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        std::vector<bool> out(a.size());
        for (size_t i = 0; i < a.size(); ++i) out[i] = std::abs(wagl_light(a[i]) - wagl_light(b[i])) > 6;
        return out;
    }
    static int count(const std::vector<bool>& v) { return int(std::count(v.begin(), v.end(), true)); }
    // Changed pixels whose lower or right-hand neighbour also changed.
    static void neighbours(const std::vector<bool>& v, int& below, int& right) {
        below = right = 0;
        for (int y = 0; y + 1 < 600; ++y)
            for (int x = 0; x + 1 < 800; ++x) {
                if (!v[size_t(y * 800 + x)]) continue;
                below += v[size_t((y + 1) * 800 + x)];
                right += v[size_t(y * 800 + x + 1)];
            }
    }
    // The brightest channel anywhere on a circle of `radius` pixels about the centre.
    int ringPeak(float radius) {
        int best = 0;
        for (int a = 0; a < 72; ++a) {
            const float t = float(a) * 6.2831853f / 72;
            best = std::max(best, wagl_light(backPixel(400 + int(std::cos(t) * radius), 300 + int(std::sin(t) * radius))));
        }
        return best;
    }

    Gfx* saved = nullptr;
    uint32_t (*savedClock)() = nullptr;
    decltype(resfs_archive_defs) savedSets;
};

TEST_F(WeatherAnomalyGl, RainStreaksAndSnowFlakesFallOverTheGround) {
    clearTo(0xFF000000u);
    gfx->beginScene();
    ground();
    gfx->endScene();
    const std::vector<uint32_t> dry = screen();
    EXPECT_GT(wagl_light(backPixel(400, 550)), 30) << "the ground";
    EXPECT_LT(wagl_light(backPixel(400, 50)), 4) << "the sky";

    const zrMatrix weather;
    auto* rain = new zrFastWeatherFXRain(6000, weather);
    manager().add(rain);
    weatherFrame(rain);
    const std::vector<bool> wet = changed(dry, screen());
    EXPECT_GT(count(wet), 2000) << "streaks over sky and ground";
    int below = 0, right = 0;
    neighbours(wet, below, right);
    EXPECT_GT(below, 2 * right) << "thin and upright";
    manager().remove(rain);
    delete rain;

    auto* snow = new zrFastWeatherFX(3000, weather);
    manager().add(snow);
    weatherFrame(snow);
    const std::vector<uint32_t> first = screen();
    const std::vector<bool> flakes = changed(dry, first);
    EXPECT_GT(count(flakes), 800);
    neighbours(flakes, below, right);
    EXPECT_LT(below, 2 * right) << "round flakes, not streaks";
    // A second later they have fallen on.
    wagl_now += 1000;
    weatherFrame(snow);
    EXPECT_GT(count(changed(first, screen())), 1000);
}

TEST_F(WeatherAnomalyGl, TheBlackHoleFunnelAndItsWiderGlow) {
    projection(100000);
    zrAnomalyFX hole(1);
    ASSERT_GE(hole.texture, 0);
    ASSERT_GE(hole.texture2, 0);
    // The funnel 8,000 ahead, running away from the eye.
    zrMatrix place;
    place.rotateY(180);
    place.setTranslation(zrVector(0, 0, 8000));
    gfx->beginScene();
    gfx->setMWM(&place);
    wagl_now += 500;
    hole.draw(false);
    const zrMatrix identity;
    gfx->setMWM(&identity);
    gfx->endScene();
    screen();
    EXPECT_FLOAT_EQ(hole.phase, 0.5f);
    ASSERT_EQ(ShaderMgr::instance()->glowEffects, std::vector<zrAnomalyFX*>{&hole});
    // Pixels per unit at 8,400: 692.8 / 8,400. Ring 2 of the funnel (1,042)
    // at 86 pixels (the disc of matter spirals over and about it).
    EXPECT_GT(ringPeak(86), 60);

    // The glow drawing: the kept matrices, radius 2,500, "blackhole.png".
    clearTo(0xFF000000u);
    gfx->beginScene();
    hole.drawGlow();
    gfx->endScene();
    screen();
    EXPECT_FLOAT_EQ(hole.phase, 0.5f);
    // Rings 1 to 3 at 177 to 113 pixels; the rim (2,500 at 8,000) at 216;
    // the hole inside ring 6 (625 at 9,200) under 47.
    EXPECT_GT(ringPeak(143), 25) << "the glow reaches past the funnel's rim";
    EXPECT_LT(ringPeak(235), 4);
    EXPECT_LT(ringPeak(20), 4);
}

TEST_F(WeatherAnomalyGl, TheWormholeTubeSwirlsWithItsPhase) {
    projection(100000);
    zrAnomalyFX worm(2);
    zrMatrix place;
    place.rotateX(70);  // the tube faces the eye whatever the model's turn
    place.setTranslation(zrVector(0, 0, 12000));
    auto shot = [&] {
        clearTo(0xFF000000u);
        gfx->beginScene();
        gfx->setMWM(&place);
        worm.draw(false);
        const zrMatrix identity;
        gfx->setMWM(&identity);
        gfx->endScene();
        return screen();
    };
    // The lit pixels' centre as an angle about the screen's centre (y up).
    auto bend = [](const std::vector<uint32_t>& px, int& lit) {
        double sx = 0, sy = 0;
        lit = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (wagl_light(px[size_t(y * 800 + x)]) > 10) ++lit, sx += x - 400, sy += 300 - y;
        return std::atan2(sy, sx);
    };
    const std::vector<uint32_t> still = shot();
    EXPECT_FLOAT_EQ(worm.phase, 0);
    // At phase 0 the rings' centres are pushed towards angles 6π/7 (ring 1)
    // down to π/7 (ring 6): the tube bends up and to the left.
    int lit = 0;
    const double a0 = bend(still, lit);
    EXPECT_GT(lit, 5000);
    EXPECT_TRUE(a0 > 1.6 && a0 < 2.8) << a0;
    wagl_now += 1500;
    const std::vector<uint32_t> later = shot();
    EXPECT_FLOAT_EQ(worm.phase, 1.5f);
    // 1.5 radians on, the bend has turned with it.
    const double a1 = bend(later, lit);
    EXPECT_NEAR(std::remainder(a1 - a0, 6.283185307), 1.5, 0.35) << a0 << " " << a1;
    EXPECT_GT(count(changed(still, later)), 5000) << "the tube has turned";
}

TEST_F(WeatherAnomalyGl, FlakesStretchAlongTheirFallOnTheScreen) {
    ASSERT_NE(sfx_renderer_device(), nullptr);
    struct Row {
        float stretch;
        zrVector velocity;
        int sign;  // of the lit pixels' x-y covariance (screen y runs down)
    };
    for (const Row& r : {Row{1, {0, -50, 0}, 0}, Row{4, {50, -50, 0}, 1}, Row{4, {-50, -50, 0}, -1}}) {
        SCOPED_TRACE(r.stretch);
        zrWeatherFXParams params;
        params.velocity = r.velocity;
        params.stretch = r.stretch;
        params.jitter = 0;
        params.minAlpha = params.maxAlpha = 255;
        zrWeatherFX fx(1, zrVector(0, 0, 0), &params, 0, "particle_snow.tga", 18);
        const zrMatrix view;
        fx.followMatrix(&view);
        fx.update();
        fx.particles[0].position = zrVector(0, 0, 10);
        fx.particles[0].size = 8;
        fx.buildBillboards();
        clearTo(0xFF000000u);
        gfx->beginScene();
        gfx->setState(GFX_STATE_LIGHTING, 0);
        gfx->flushStates();
        fx.renderCustom();
        gfx->endScene();
        const std::vector<uint32_t> px = screen();
        double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (wagl_light(px[size_t(y * 800 + x)]) > 40)
                    n += 1, sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
        ASSERT_GT(n, 50);
        const double vx = sxx / n - (sx / n) * (sx / n), vy = syy / n - (sy / n) * (sy / n),
                     cxy = sxy / n - (sx / n) * (sy / n);
        EXPECT_NEAR(sx / n, 400, 4);
        EXPECT_NEAR(sy / n, 300, 4);
        const double correlation = cxy / std::sqrt(vx * vy);
        if (r.sign == 0) {
            EXPECT_NEAR(vx / vy, 1, 0.15) << "square";
            EXPECT_NEAR(correlation, 0, 0.1);
        } else {
            EXPECT_GT(correlation * r.sign, 0.8) << "long along the fall";
        }
    }
    sfx_manager.releaseDeviceObjects();
}

}  // namespace
