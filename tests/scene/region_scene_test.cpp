// The region scene's rules: the sun's levels by local time, the planets'
// mesh levels, the planet light's tint, the damage overlay's opacity, the
// depth ranges of an empty region and when the player's own craft shows.
#include <gtest/gtest.h>

#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "scene/scene.h"
#include "tests/support/recording_gfx.h"
#include "tests/support/regions_fixture.h"
#include "world/world.h"

namespace {

TEST(RegionScene, SunLevelsByLocalTime) {
    struct {
        int minutes;
        bool specular;
        int diffuse, ambient, specular_level;
    } cases[] = {
        {0, true, 0, 16, 0},       // night
        {299, true, 0, 16, 0},
        {390, true, 127, 40, 127},  // half way through the dawn
        {390, false, 127, 40, 0},   // specular lighting off
        {480, true, 255, 63, 255},  // day
        {1080, true, 255, 63, 255},
        {1170, true, 127, 40, 127},  // half way through the dusk
        {1261, true, 0, 16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        const surface_light_levels l = surface_light_at(c.minutes, c.specular);
        EXPECT_EQ(l.diffuse, c.diffuse);
        EXPECT_EQ(l.ambient, c.ambient);
        EXPECT_EQ(l.specular, c.specular_level);
    }
}

TEST(RegionScene, PlanetMeshLevelByDistance) {
    struct {
        double radii;
        int level;
    } cases[] = {{100, -1}, {80, -1}, {79.9, 6}, {50, 5}, {20, 4}, {3, 1}, {1.5, 0}, {0.5, 0}};
    for (const auto& c : cases) EXPECT_EQ(planet_mesh_level(c.radii * 1000.0, 1000.0), c.level) << c.radii;
}

TEST(RegionScene, PlanetLightTintBySide) {
    const int colour[3] = {200, 100, 40};
    EXPECT_EQ(planet_light_tint(-1.0, colour), 0xFF000000u);   // in the planet's shadow
    EXPECT_EQ(planet_light_tint(-0.25, colour), 0xFF000000u);  // the edge of it
    // From 0 on, three quarters of the colour.
    for (double k : {0.0, 0.5, 1.0}) EXPECT_EQ(planet_light_tint(k, colour), 0xFF964B1Eu) << k;
    // Between, in proportion: at -0.125 three eighths.
    EXPECT_EQ(planet_light_tint(-0.125, colour), 0xFF4B250Fu);
}

TEST(RegionScene, DamageOverlayOpacity) {
    EXPECT_EQ(damage_overlay_factor(10 * 60000, 10), 255);  // the whole wreck time left
    EXPECT_EQ(damage_overlay_factor(5 * 60000, 10), 127);
    EXPECT_EQ(damage_overlay_factor(1, 10), 0);
    EXPECT_EQ(damage_overlay_factor(20 * 60000, 10), 255);  // longer than the wreck time: kept opaque
    EXPECT_EQ(damage_overlay_factor(5000, 0), 255);         // no wreck time: no division by it
}

class RegionSceneWorld : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gfx;
        gfx = &rec;
        std::vector<connect_region_desc> list(2);
        list[0].names = {"Sol", "SolSystem", "sky\\sol", "", ""};
        list[1].names = {"NulSpace", "", "", "", ""};
        ASSERT_NO_FATAL_FAILURE(qvtest::load_regions_and_craft(list));
        dynamics_import.player_craft = [] { return player; };
        view_mode = 0;
        external_view_active = 0;
        weapon_zoom = 1.0f;
        region_scene_reset();
    }
    void TearDown() override {
        dynamics_import.player_craft = nullptr;
        player = nullptr;
        tacops_region = nullptr;
        view_mode = 0;
        external_view_active = 0;
        craft_records_free_targets();
        craft_records_static_tear_down();
        gfx = saved;
    }
    static inline dynamic* player = nullptr;
    RecordingGfx rec;
    Gfx* saved = nullptr;
};

TEST_F(RegionSceneWorld, AnEmptyRegionGetsTheDefaultDepthRanges) {
    obj_transform camera;
    scene_depth_ranges(region_from_handle(region_handle(0)), camera);
    EXPECT_FLOAT_EQ(scene_depth_near, 0.1f);
    EXPECT_FLOAT_EQ(scene_depth_far, 500.0f);
    // No location was seen: its range keeps its empty start (no location
    // viewport is made from it).
    EXPECT_FLOAT_EQ(location_depth_far, 0.0f);
}

TEST_F(RegionSceneWorld, ThePlayersOwnCraftShowsOutsideTheCockpit) {
    player = &craft_records[0];
    struct {
        int view, external;
        float zoom;
        bool shown;
    } cases[] = {
        {1, 0, 1.0f, false},                       // the cockpit
        {view_external, 1, 1.0f, true},             // an external view
        {view_mode_tactical_map, 0, 1.0f, true},    // the tactical map
        {view_base_foot, 0, 1.0f, true},            // on foot without zoom: the body shows
        {view_base_foot, 0, 2.0f, false},           // looking through the weapon's sight
    };
    for (const auto& c : cases) {
        view_mode = c.view;
        external_view_active = c.external;
        weapon_zoom = c.zoom;
        EXPECT_EQ(player_craft_shown(), c.shown) << c.view << " " << c.zoom;
    }
}

// From the naval gun view (a gun mode of a naval craft with its second
// barrel) the player's own craft is drawn; without the barrel it is not.
TEST_F(RegionSceneWorld, TheNavalGunViewShowsThePlayersCraft) {
    objdef_table.assign(1, objdef{});
    objdef_table[0].class_type = 17;
    objdef_count = 1;
    craft_record& boat = craft_records[33];
    boat.kind_vehicle = 1;
    boat.objdef = objdef_handle(0);
    boat.gun_mounts[0].present = boat.gun_mounts[1].present = 1;
    player = &boat;
    view_mode = 18;
    vehicle_gun_mode_b = 1;
    EXPECT_TRUE(player_craft_shown());
    boat.gun_mounts[1].present = 0;
    EXPECT_FALSE(player_craft_shown());
    vehicle_gun_mode_b = 0;
    boat.gun_mounts[0].present = 0;
    objdef_table.clear();
    objdef_count = 0;
}

}  // namespace
