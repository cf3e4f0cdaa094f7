// The demo planet from space on Mesa's software renderer: the region scene
// draws Orrin Prime with its surface picture, its ring seen from above its
// plane and its rim glow, on a black sky. Coarse pixel properties only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "effects/effects.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "tests/scene/region_frame_gl.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/regions_fixture.h"
#include "world/world.h"

namespace {

int planet_gl_w = 800, planet_gl_h = 600;
constexpr float planet_gl_radius = 1000;
constexpr double planet_gl_distance = 3000;  // three radii ahead
constexpr double planet_gl_tilt = 0.45;      // radians the camera looks down onto the ring's plane

struct planet_rgb {
    double c[3] = {0, 0, 0};
    double sum() const { return c[0] + c[1] + c[2]; }
};

planet_rgb planet_gl_rgb(uint32_t p) {
    planet_rgb out;
    for (int k = 0; k < 3; ++k) out.c[k] = double((p >> (16 - 8 * k)) & 255);
    return out;
}

class PlanetSpaceGl : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::parse_demo_setup()) << "the demo data did not build";
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        saved = ::gfx;
        ::gfx = gfx.get();
        ShaderMgr::instance()->init();
        shader_fx_register();
        // The surface pictures come with the terrain set, as in the game.
        gfx->textureSetB = resfs_open("RESLIB3.RES");
        ASSERT_NE(gfx->textureSetB, 0);
        palette_load(0);  // the ring's picture is in palette colours
        scene_host_hooks = {};
        scene_host_hooks.screen_width = &planet_gl_w;
        scene_host_hooks.screen_height = &planet_gl_h;

        std::vector<connect_region_desc> list(3);
        list[0].names = {"Orrin", "Orrin", "orrin", "", ""};
        list[0].location_base = 100;
        connect_location_desc prime;
        prime.id = 100, prime.kind = 1, prime.name = "Orrin Prime";
        prime.body_radius = 1, prime.links = {1};
        prime.field_inner = 110, prime.field_outer = 140, prime.planet_value = 1310;
        list[0].locations = {prime};
        list[1].names = {"OrrinPrime", "", "", "", ""};
        list[1].surface_kind = 7, list[1].surface_flag = 1;
        list[2].names = {"NulSpace", "", "", "", ""};
        ASSERT_NO_FATAL_FAILURE(qvtest::load_regions_and_craft(list));
        region_scene_reset();
        scene_sun_light = -1;
        render_origin = vec3d(0, 0, 0);
        // The camera looks down onto the ring's plane: the planet's centre
        // straight ahead at the set distance.
        const double c = std::cos(planet_gl_tilt), s = std::sin(planet_gl_tilt);
        camera_frame.reset();
        camera_frame.r[4] = float(c), camera_frame.r[5] = float(s);
        camera_frame.r[7] = float(-s), camera_frame.r[8] = float(c);
        // The sun behind the camera, a little above and to the right.
        sun_direction = vec3d_normalize(vec3d(1, 0, -0.2));

        dynamic& d = craft_records[3];
        d.flags = object_placed;
        d.class_index = 100;
        d.position = d.transform.origin = vec3d(0, -planet_gl_distance * s, planet_gl_distance * c);
        d.radius = planet_gl_radius;
        d.region = region_handle(0);
        d.next = {};
        region_from_handle(region_handle(0))->objects = head_handle(&d);
        minute_counter = 0;
        minute_countdown = 60000;
    }
    void TearDown() override {
        if (region* r = region_from_handle(region_handle(0))) r->objects = {}, r->dynamic_count = 0;
        if (gfx) {
            planet_release();
            planet_texture_cache_clear();
            ShaderMgr::instance()->releaseShaders();
            SkinnedShaderSet::instance()->release();
            g2d_current_material = nullptr;
            ::gfx = saved;
        }
        planet_bitmaps = {};
        bitmap_free_all();
        scene_sun_light = -1;
        region_scene_reset();
        scene_host_hooks = {};
        craft_records_free_targets();
        craft_records_static_tear_down();
        qvgl::DeviceFixture::TearDown();
        resfs_close_all();
    }

    // One frame of the region on black; the back buffer read back.
    std::vector<uint32_t> frame() {
        std::vector<uint32_t> out =
            qvtest::region_frame_gl(*gfx, region_from_handle(region_handle(0)), planet_gl_w, planet_gl_h);
        // QV_PLANET_DUMP=<file.ppm> keeps the picture for a look.
        if (const char* dump = std::getenv("QV_PLANET_DUMP"))
            if (FILE* f = std::fopen(dump, "wb")) {
                std::fprintf(f, "P6 %d %d 255\n", planet_gl_w, planet_gl_h);
                for (uint32_t p : out) {
                    const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
                    std::fwrite(rgb, 1, 3, f);
                }
                std::fclose(f);
            }
        return out;
    }
    uint32_t at(const std::vector<uint32_t>& picture, int x, int y) const {
        return picture[size_t(y) * size_t(planet_gl_w) + size_t(x)];
    }

    Gfx* saved = nullptr;
};

TEST_F(PlanetSpaceGl, TheDemoPlanetShowsItsSurfaceRingAndRim) {
    const std::vector<uint32_t> picture = frame();
    ASSERT_FALSE(picture.empty());
    ASSERT_NE(planet_texture_latest(), nullptr) << "OrrinPrime.tga was not read";
    const int cx = planet_gl_w / 2, cy = planet_gl_h / 2;
    // From the top of the picture down the middle column: the black sky,
    // then the rim glow, which reaches a little past the limb, then the disc.
    int outer = 0;
    while (outer < cy && planet_gl_rgb(at(picture, cx, outer)).sum() <= 30) ++outer;
    const int glow_radius = cy - outer;
    ASSERT_GT(glow_radius, 60) << "no planet at the centre of the picture";
    ASSERT_GT(outer, 20) << "the planet fills the picture";
    const int radius = int(glow_radius * 0.94);  // the limb, just inside the glow's edge

    // The disc: not one flat colour; it holds sea (blue over red) and land
    // (red or green over blue) pixels. The grey ring in front of its lower
    // part counts as neither.
    int sea = 0, land = 0, count = 0;
    double lo = 1e9, hi = 0;
    for (int y = cy - radius * 8 / 10; y <= cy + radius * 8 / 10; y += 2)
        for (int x = cx - radius * 8 / 10; x <= cx + radius * 8 / 10; x += 2) {
            const int dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy > radius * radius * 64 / 100) continue;
            const planet_rgb p = planet_gl_rgb(at(picture, x, y));
            ++count;
            lo = std::min(lo, p.sum()), hi = std::max(hi, p.sum());
            if (p.c[2] > p.c[0] + 10) ++sea;
            if (std::max(p.c[0], p.c[1]) > p.c[2] + 10) ++land;
        }
    EXPECT_GT(hi - lo, 30) << "a flat disc";
    EXPECT_GT(sea, count / 100) << sea << " of " << count;
    EXPECT_GT(land, count / 100) << land << " of " << count;

    // Just outside the limb (above the disc, where no ring is) the rim is
    // brighter than the sky farther out.
    const planet_rgb rim = planet_gl_rgb(at(picture, cx, outer + 3));
    const planet_rgb sky = planet_gl_rgb(at(picture, cx, outer / 2));
    EXPECT_GT(rim.sum(), sky.sum() + 30) << rim.sum() << " / " << sky.sum();

    // The ring crosses the black sky beside the disc on the centre row: the
    // widest lit run left of the disc lies out there.
    int lit_beside = 0;
    for (int x = cx - int(radius * 1.5); x < cx - int(radius * 1.08); ++x)
        if (planet_gl_rgb(at(picture, x, cy)).sum() > sky.sum() + 12) ++lit_beside;
    EXPECT_GT(lit_beside, radius / 20) << "no ring beside the disc";
}

}  // namespace
