// The map's frame over the fixture planet on Mesa's software renderer,
// 800 x 600: the overview after its opening animation (the flat planet
// picture, climate lines and names, hour lines, owner regions, zone
// squares in their sites' colours) and the zone view's settled site boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/command/tacops_planet_fixture.h"
#include "tests/support/gl_fixture.h"

namespace {

using namespace tacops_test;
using qvgl::channels_near;

constexpr uint32_t picture_argb = 0xFF305070u;

class TacopsPlanetGl : public TacopsPlanet {
protected:
    void SetUp() override {
        TacopsPlanet::SetUp();
        if (HasFatalFailure()) return;
        qvtest::use_offscreen_video();
        std::string error;
        ASSERT_TRUE(platform::video_start(&error)) << error;
        window = platform::create_window("gl test", 800, 600, platform::window_style::captioned, false,
                                         qvgl::quiet_procedure, &error);
        ASSERT_NE(window, nullptr) << error;
        device = std::make_unique<GfxD3D>();
        ASSERT_EQ(device->createDevice(nullptr, window), 1) << device->getLastError();
        device->defaultTextureFormat = 21;
        qvgl::pin_driver_libraries();
        ::gfx = device.get();
        screen_w = 800, screen_h = 600;
        // The planet's picture in one flat colour (bytes blue, green, red, alpha).
        for (int y = 0; y < picture->rows; ++y)
            for (int x = 0; x < picture->width; ++x) {
                uint8_t* p = picture->row[size_t(y)] + size_t(x) * 4;
                p[0] = 0x70, p[1] = 0x50, p[2] = 0x30, p[3] = 0xFF;
            }
        // Half an hour of the planet's day keeps the hour lines off the tile edges.
        planet.planetday = 60;
    }
    void TearDown() override {
        if (device) {
            g2d_texture_cache_clear();
            g2d_fonts_shutdown();
            g2d_kinds_reset();
            frame2d_reset();
        }
        ::gfx = &rec;
        TacopsPlanet::TearDown();
        device.reset();
        if (window) platform::destroy_window(window);
    }

    uint32_t backPixel(int x, int y) {
        gpu::device* d = device->getDevice();
        gpu::rect r{x, y, x + 1, y + 1};
        gpu::locked_rect locked;
        if (gpu::failed(d->lock_rect(d->back_buffer(), &r, gpu::LOCK_READONLY, &locked))) return 0xDEADBEEF;
        gpu::surface_desc desc;
        d->describe(d->back_buffer(), &desc);
        const uint32_t p = gpu::pixel_to_argb(desc.format, static_cast<const uint8_t*>(locked.bits));
        d->unlock_rect(d->back_buffer());
        return p;
    }
    // Whether a pixel within `reach` of the map point's pixel has the colour.
    bool colour_near(double x, double y, uint32_t argb, int reach = 2) {
        int sx = 0, sy = 0;
        if (!tacops_project(vec3d(x, y, 0), sx, sy)) return false;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (channels_near(backPixel(sx + dx, sy + dy), argb, 24)) return true;
        return false;
    }
    // Pixels near white in the box above and around a text's anchor.
    int white_above(double x, double y) {
        int sx = 0, sy = 0;
        if (!tacops_project(vec3d(x, y, 0), sx, sy)) return 0;
        int n = 0;
        for (int dy = -16; dy <= 2; ++dy)
            for (int dx = -30; dx <= 30; ++dx) n += channels_near(backPixel(sx + dx, sy + dy), 0xFFFFFFFFu, 40) ? 1 : 0;
        return n;
    }
    void shot(const char* name) {
        if (const char* dump = std::getenv("QV_TACOPS_SHOT")) g2d_screenshot((std::string(dump) + name).c_str());
    }

    platform::window_handle window = nullptr;
    std::unique_ptr<GfxD3D> device;
};

TEST_F(TacopsPlanetGl, TheOverviewShowsThePlanetWithItsLinesRegionsAndZones) {
    tacops_zoom = 2e6f;
    tacops_draw(0);
    tacops_draw(5000);  // the owner regions and zone squares have settled
    shot("_overview.png");
    ASSERT_EQ(tacops_detail, 1);
    // The flat picture between the lines.
    EXPECT_TRUE(colour_near(350000, 300000, picture_argb, 0));
    EXPECT_TRUE(colour_near(-250000, -300000, picture_argb, 0));
    // A climate boundary (colour 11) and its mirror, an hour line (blue).
    EXPECT_TRUE(colour_near(305600, -100000, palette_argb(11)));
    EXPECT_TRUE(colour_near(-305600, -100000, palette_argb(11)));
    EXPECT_TRUE(colour_near(350000, 34132, 0xFF0000FFu));
    // Owner region 1's far edge (colour 10).
    EXPECT_TRUE(colour_near(-200000, 409600, palette_argb(10)));
    // The zones: a base (11), an outpost (4), ruins (14), at half scale.
    EXPECT_TRUE(colour_near(150000, -614400, palette_argb(11)));
    EXPECT_TRUE(colour_near(-50000, 204800, palette_argb(4)));
    EXPECT_TRUE(colour_near(250000, 614400, palette_argb(14)));
    // The equatorial climate's name and the three zones' labels.
    EXPECT_GT(white_above(0, -fixture_half), 10);
    EXPECT_EQ(tacops_label_count, 3);
}

TEST_F(TacopsPlanetGl, TheZoneViewShowsTheSettledSiteBoxes) {
    tacops_mzone = &zone_a;
    tacops_detail = 2;
    tacops_zoom = 204800;
    tacops_camera = vec3d(308200, -511000, 0);
    tacops_draw(0);
    tacops_draw(960);  // both boxes settled in their colours
    shot("_zone.png");
    ASSERT_EQ(tacops_detail, 2);
    // The outpost's box (colour 4): X 306,200..310,200, Y -514,000..-508,000.
    EXPECT_TRUE(colour_near(306200, -511000, palette_argb(4)));
    EXPECT_TRUE(colour_near(310200, -511000, palette_argb(4)));
    EXPECT_TRUE(colour_near(308200, -514000, palette_argb(4)));
    // The ruins' box (colour 15) after the absent site.
    EXPECT_TRUE(colour_near(255000, -459800, palette_argb(15)));
    // Inside a box the ground stays unpainted (no terrain window).
    EXPECT_FALSE(colour_near(308200, -511000, palette_argb(4), 0));
    int sites = 0;
    for (int i = 0; i < tacops_label_count; ++i) sites += tacops_labels[size_t(i)].kind == tacops_label_site ? 1 : 0;
    EXPECT_EQ(sites, 2);
}

}  // namespace
