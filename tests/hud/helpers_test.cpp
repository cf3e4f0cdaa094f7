// The HUD's common helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/hud.h"
#include "scene/scene.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/recording_gfx.h"
#include "world/world.h"

namespace {

// The HUD fixture with the clip rectangle the helpers' tests draw into.
class HudHelpers : public qvtest::HudFixture {
protected:
    // The base fixture is set up first, and its state is then adjusted. The clip rectangle is
    // deliberately smaller than the screen and away from its origin, so a test can tell it from
    // the full screen; the ladder label cases below measure their edges from these numbers.
    void SetUp() override {
        qvtest::HudFixture::SetUp();
        view_services_reset();
        tacops_region = nullptr;
        g2d_set_clip(100, 100, 300, 200);
    }
    // The region pointer is a global, so it is cleared here as well as in SetUp and cannot carry
    // over into a test outside this class.
    void TearDown() override {
        tacops_region = nullptr;
        qvtest::HudFixture::TearDown();
    }
};

TEST_F(HudHelpers, ColourBySchemeHeldToTheTable) {
    EXPECT_EQ(hud_color(), 10);  // no player craft
    craft_record& craft = *craft_record_at(0);
    qvtest::hud_player = &craft;
    struct {
        int scheme, colour;
    } cases[] = {{0, 11}, {1, 96}, {2, 99}, {3, 10}, {4, 84}, {5, 88}, {6, 91}, {7, 15}, {8, 15}, {-1, 11}, {-128, 11}};
    for (auto c : cases) {
        // The double cast stores -1 as 255 and -128 as 128. The expected 11, the colour of scheme
        // 0, shows they are read back as signed and held to the low end; read as unsigned they
        // would land on 15, as scheme 8 does.
        craft.hud_colour = uint8_t(int8_t(c.scheme));
        EXPECT_EQ(hud_color(), c.colour) << c.scheme;
    }
}

TEST_F(HudHelpers, ViewRegionFollowsTheMapOnlyWhenItShowsOne) {
    craft_record& craft = *craft_record_at(0);
    craft.region = region_handle(0);
    qvtest::hud_player = &craft;
    region* sol = region_from_handle(region_handle(0));
    region* vega = region_from_handle(region_handle(1));
    ASSERT_NE(sol, nullptr);
    EXPECT_EQ(hud_view_region(), sol);
    // The map's region wins only when this mode and a set tacops_region come together; each
    // condition is tried without the other, and the craft's own region is the answer both times.
    view_mode = 32;
    EXPECT_EQ(hud_view_region(), sol);  // the map without a region
    tacops_region = vega;
    EXPECT_EQ(hud_view_region(), vega);
    view_mode = 0;
    EXPECT_EQ(hud_view_region(), sol);
}

TEST_F(HudHelpers, RegionDisplayNames) {
    // One trailing z of either case is dropped, so "Buzzz" keeps two of its three. The result
    // holds at most 19 characters, and null gives an empty string.
    struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {nullptr, ""},
        {"", ""},
        {"Sol", "Sol"},
        {"Vegaz", "Vega"},
        {"FooZ", "Foo"},
        {"Buzzz", "Buzz"},
        {"z", ""},
        {"ABCDEFGHIJKLMNOPQRSz", "ABCDEFGHIJKLMNOPQRS"},     // 20 with the z: fits once it is dropped
        {"ABCDEFGHIJKLMNOPQRSTUVWz", "ABCDEFGHIJKLMNOPQRS"},  // cut to 19
    };
    for (auto c : cases) EXPECT_STREQ(region_display_name(c.name), c.shown) << (c.name ? c.name : "null");
    // The pointer is kept across a second call on purpose: a caller needing two names at once must
    // copy the first.
    const char* first = region_display_name("Alpha");
    region_display_name("Beta");
    EXPECT_STREQ(first, "Beta");  // one shared buffer
}

TEST_F(HudHelpers, KilometreReadouts) {
    // Below 10000 metres there are two decimals, from there on one. The choice goes by the metres
    // and not the rounded text, so 9999 still reads "10.00". Negative distances read as zero.
    struct {
        const char* label;
        float metres;
        const char* text;
    } cases[] = {
        {"RNG:", 1234.0f, "RNG:1.23"}, {"RNG:", -5.0f, "RNG:0.00"}, {nullptr, 9999.0f, "10.00"},
        {nullptr, 10000.0f, "10.0"},   {"D ", 123456.0f, "D 123.5"},
    };
    for (auto c : cases) {
        char out[32];
        // The filler makes a missing terminator show up as trailing x characters in the
        // comparison.
        std::memset(out, 'x', sizeof out);
        hud_format_km(out, sizeof out, c.label, c.metres);
        EXPECT_STREQ(out, c.text) << c.metres;
    }
    // Six bytes leave room for five characters and the terminator, so even the label loses its
    // colon.
    char small[6];
    hud_format_km(small, sizeof small, "RANGE:", 5000.0f);
    EXPECT_STREQ(small, "RANGE");  // cut to the buffer, never past it
}

TEST_F(HudHelpers, ClipSaveNarrowRestore) {
    scene_host_hooks.screen_width = nullptr;  // the renderer's 640 x 480
    hud_clip_record saved;
    hud_save_clip(saved);
    EXPECT_EQ(saved.x1, 100);
    EXPECT_EQ(saved.x2, 300);
    EXPECT_EQ(saved.y1, 100);
    EXPECT_EQ(saved.y2, 200);
    hud_clip_full_screen();
    // Clip edges are inclusive, so 640 columns end at 639.
    EXPECT_EQ(g2d_clip.right, 639);
    EXPECT_EQ(g2d_clip.bottom, 479);
    // The four values are left, top, right and bottom edges, not a position with a size.
    hud_view_rect = {10, 20, 30, 40};
    hud_clip_view_rect();
    EXPECT_EQ(g2d_clip.left, 10);
    EXPECT_EQ(g2d_clip.top, 20);
    EXPECT_EQ(g2d_clip.right, 30);
    EXPECT_EQ(g2d_clip.bottom, 40);
    hud_restore_clip(saved);
    EXPECT_EQ(g2d_clip.left, 100);
    EXPECT_EQ(g2d_clip.right, 300);
    EXPECT_EQ(g2d_clip.top, 100);
    EXPECT_EQ(g2d_clip.bottom, 200);
}

TEST_F(HudHelpers, LadderLabelsTurnAboutTheCentreAndKeepToTheClipBand) {
    hud_rotation_center = {200, 150};
    // Sine and cosine are fixed point with 30 fraction bits, so this is 1.0.
    const int32_t one = 1 << 30;
    // The offset is turned, then added to the centre: for the quarter turn x is 200 - 20 = 180 and
    // y is 150 + 10 = 160. The clip test allows 10 pixels beyond the left and right edges but none
    // above or below.
    struct {
        int32_t x, y, cos, sin;
        bool drawn;
        int sx, sy;
    } cases[] = {
        {10, 20, one, 0, true, 210, 170},
        {10, 20, 0, one, true, 180, 160},     // a quarter turn
        {105, 0, one, 0, true, 305, 150},     // 5 right of the clip
        {110, 0, one, 0, true, 310, 150},     // 10 right: still in the band
        {111, 0, one, 0, false, 0, 0},        // 11 right
        {-110, 0, one, 0, true, 90, 150},
        {-111, 0, one, 0, false, 0, 0},
        {0, 50, one, 0, true, 200, 200},      // on the bottom edge
        {0, 51, one, 0, false, 0, 0},         // one below
        {0, -51, one, 0, false, 0, 0},        // one above
    };
    for (auto c : cases) {
        // Without this, a label left from the previous case would pass for one drawn now.
        rec.texts.clear();
        hud_ladder_label(c.x, c.y, c.cos, c.sin, "10");
        if (!c.drawn) {
            EXPECT_TRUE(rec.texts.empty()) << c.x << "," << c.y;
            continue;
        }
        ASSERT_FALSE(rec.texts.empty()) << c.x << "," << c.y;
        EXPECT_EQ(rec.texts.back().x, c.sx) << c.x << "," << c.y;
        EXPECT_EQ(rec.texts.back().y, c.sy) << c.x << "," << c.y;
        EXPECT_EQ(rec.texts.back().hAlign, 2);
        EXPECT_EQ(rec.texts.back().vAlign, 2);
        EXPECT_FALSE(rec.texts.back().clipped);
    }
}

TEST_F(HudHelpers, NavigationResetAndGroundClearance) {
    route_hud_current = new region_route{};
    // The count of one makes the reset drop the last reference, which has to free the route.
    route_hud_current->references = 1;
    // Any value other than -1 would do here; it lets the reset be seen.
    nav_route_start_cache = nav_route_dest_cache = 3;
    hud_reset_navigation();  // the route is let go (the sanitizer sees a leak otherwise)
    EXPECT_EQ(route_hud_current, nullptr);
    EXPECT_EQ(nav_route_start_cache, -1);
    EXPECT_EQ(nav_route_dest_cache, -1);
    // A negative clearance is kept as given, not raised to zero.
    hud_set_ground_proximity(-12.5f);
    EXPECT_FLOAT_EQ(hud_ground_clearance, -12.5f);
}

}  // namespace
