// The surface link on the demo planet: the height query's two grids and
// their edges, the ground normal, the local time and its text, the HUD
// map's rectangle, craters kept with the region across restarts and
// loads, and the object standing at a point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "tests/support/box_group.h"
#include "tests/support/regions_fixture.h"
#include "tests/terrain/demo_planet.h"
#include "world/world.h"

namespace {

class SurfaceLink : public qvtest::TerrainDemoTest {
protected:
    void SetUp() override {
        TerrainDemoTest::SetUp();
        planet_terrain_on_console = true;
        std::vector<connect_region_desc> list(3);
        list[0].names = {"Orrin", "", "", "", ""};
        connect_location_desc planet;
        planet.kind = 1;
        planet.name = "Orrin Prime";
        planet.links = {1};
        planet.planet_value = 1440;
        list[0].locations.push_back(planet);
        list[1].names = {"OrrinPrime", "", "", "", ""};
        list[1].surface_kind = 7;
        list[1].surface_flag = 1;
        list[2].names = {"NulSpace", "", "", "", ""};
        ASSERT_NO_FATAL_FAILURE(qvtest::load_regions_and_craft(list));
        ASSERT_TRUE(openDemoTerrainSet());
        ASSERT_EQ(update(), 1);
    }
    void TearDown() override {
        if (region* r = surface()) {
            r->objects = {};
            r->dynamic_count = 0;
            for (platform::handle32 h = r->craters; h;) {
                const platform::handle32 next = reinterpret_cast<surface_crater*>(block_bytes(h).data())->next;
                block_free(h);
                h = next;
            }
            r->craters = {};
        }
        dynamics_import.player_craft = nullptr;
        planet_terrain_stop();
        planet_terrain_on_console = false;
        TerrainDemoTest::TearDown();
        craft_records_static_tear_down();
    }
    static region* surface() { return region_from_handle(region_handle(1)); }
    // The surface update with the view's focus at game (x, y, z).
    static int update(vec3d at = {}) {
        planet_view view;
        view.focus = view.origin = at;
        const int loaded = planet_surface_update(surface(), obj_transform{}, false, true, view);
        if (loaded) ded2UpdateTerrain(0);
        return loaded;
    }
    static float gridHeight(double x, double z, bool* found = nullptr, bool* fine = nullptr) {
        double sx, cell, sz;
        bool f1, f2;
        const float h = planet_grid_height(x, z, &sx, &cell, &sz, &f1, &f2);
        if (found) *found = f1;
        if (fine) *fine = f2;
        return h;
    }
    // The engine point at the centre of near-grid fine cell (i, j).
    static void fineCell(int i, int j, double& x, double& z) {
        x = ded2Camera.worldX - ded2Camera.cellFracX + 25.0 * (i - 32) + 12.5;
        z = ded2Camera.worldZ - ded2Camera.cellFracZ + 25.0 * (63 - j) + 12.5;
    }
};

}  // namespace

TEST_F(SurfaceLink, TheUpdateLoadsTheRegionsPlanetAndFollowsTheView) {
    EXPECT_TRUE(planet_terrain_running());
    EXPECT_TRUE(planet_surface_loaded(surface()));
    EXPECT_STREQ(ded2CurrentPlanet->name, "OrrinPrime");
    const double half = planet_half_extent;
    EXPECT_EQ(half, ded2CurrentPlanet->size * 102400.0);
    // Game (x, y) is engine (half + y, half - x).
    ASSERT_EQ(update({1000, 2000, 50}), 1);
    EXPECT_EQ(ded2Camera.worldX, half + 2000);
    EXPECT_EQ(ded2Camera.worldZ, half - 1000);
    // A view below the ground is raised to half a unit above it.
    planet_view view;
    view.focus = view.origin = {1000, 2000, -5000};
    ASSERT_EQ(planet_surface_update(surface(), obj_transform{}, false, true, view), 1);
    EXPECT_TRUE(view.raised);
    EXPECT_NEAR(view.focus.z, ded2GroundHeight(ded2Camera.offsetX, ded2Camera.offsetZ) + 0.5, 1e-3);
    EXPECT_EQ(view.origin.z, view.focus.z);
    EXPECT_EQ(planet_camera_x_km(), int32_t((half + 2000) * 0.001));
    EXPECT_EQ(planet_map_extent(), float(ded2CurrentPlanet->size * 256 * 800 * 0.75));
}

TEST_F(SurfaceLink, HeightQueryEdges) {
    const double ox = ded2Camera.worldX, oz = ded2Camera.worldZ;
    bool found, fine;
    // The ±102,400 window around the engine origin.
    gridHeight(ox + 102400.0, oz, &found);
    EXPECT_TRUE(found);
    gridHeight(ox + 102400.5, oz, &found);
    EXPECT_FALSE(found);
    gridHeight(ox, oz - 102400.5, &found);
    EXPECT_FALSE(found);
    // The fine grid's index range: 1..94 on both axes.
    struct {
        int i, j;
        bool fine;
    } indices[] = {{1, 1, true}, {94, 94, true}, {95, 40, false}, {40, 95, false}, {0, 40, false}, {40, 0, false}};
    for (const auto& c : indices) {
        double x, z;
        fineCell(c.i, c.j, x, z);
        gridHeight(x, z, &found, &fine);
        EXPECT_TRUE(found);
        EXPECT_EQ(fine, c.fine) << c.i << " " << c.j;
        EXPECT_EQ(planet_in_fine_grid(x, z), c.fine);
    }
    // The two triangles of a fine cell.
    ded2NearGrid.cells[40][40].height = 0;   // h00
    ded2NearGrid.cells[41][40].height = 8;   // h10
    ded2NearGrid.cells[40][41].height = 4;   // h01
    ded2NearGrid.cells[41][41].height = 20;  // h11
    struct {
        double u, v;
        float height;
    } points[] = {{0.25, 0.25, 3.0f}, {0.75, 0.5, 10.0f}, {0, 1, 4.0f}, {1, 0, 8.0f}};
    for (const auto& p : points) {
        double x, z;
        fineCell(40, 40, x, z);
        x += 25.0 * (p.u - 0.5);
        z += 25.0 * ((1.0 - p.v) - 0.5);
        EXPECT_NEAR(gridHeight(x, z), p.height, 1e-3) << p.u << " " << p.v;
    }
}

TEST_F(SurfaceLink, CoarseCellsAndTheWindowsEdge) {
    const double half = planet_half_extent;
    // A flat coarse cell well outside the fine grid: its height everywhere, normal up.
    const int32_t cx = ded2Camera.cellX + 20, cz = ded2Camera.cellZ - 30;
    for (int a = 0; a <= 1; ++a)
        for (int b = 0; b <= 1; ++b) ded2Cells[ded2WrapWindow(cx + a)][ded2WrapWindow(cz + b)].height = 300;
    const double ex = ded2Camera.worldX - ded2Camera.cellFracX + 20 * 800 + 333;
    const double ez = ded2Camera.worldZ - ded2Camera.cellFracZ - 30 * 800 + 555;
    EXPECT_FLOAT_EQ(planet_surface_height(half - ez, ex - half), 300.0f);
    EXPECT_TRUE(planet_ground_found);
    EXPECT_FALSE(planet_ground_fine);
    EXPECT_EQ(planet_ground_normal.x, 0);
    EXPECT_EQ(planet_ground_normal.y, 0);
    EXPECT_EQ(planet_ground_normal.z, 1);
    // A slope along engine x tilts the normal towards game -y... as (slope z, -slope x, cell).
    ded2Cells[ded2WrapWindow(cx + 1)][ded2WrapWindow(cz)].height = 1100;
    ded2Cells[ded2WrapWindow(cx + 1)][ded2WrapWindow(cz + 1)].height = 1100;
    planet_surface_height(half - ez, ex - half);
    EXPECT_NEAR(planet_ground_normal.y, -800 / std::sqrt(800.0 * 800 * 2), 1e-9);
    EXPECT_NEAR(std::hypot(planet_ground_normal.x, planet_ground_normal.y, planet_ground_normal.z), 1.0, 1e-12);
    // At the window's edge the neighbour past it is the edge cell, never
    // the far side of the window.
    for (int z = 0; z < 256; ++z) ded2Cells[ded2WrapWindow(ded2Camera.cellX - 128)][z].height = 1e6f;
    const float edge = gridHeight(ded2Camera.worldX + 102400.0, ded2Camera.worldZ);
    EXPECT_LT(std::fabs(edge), 1e5f);
    // A gas giant has no ground.
    ded2CurrentType->gaseous = 1;
    EXPECT_EQ(planet_surface_height(0, 0), 0.0f);
    EXPECT_FALSE(planet_ground_found);
    EXPECT_EQ(planet_ground_normal.z, 1);
    EXPECT_FALSE(planet_in_fine_grid_at(0, 0));
    ded2CurrentType->gaseous = 0;
}

TEST_F(SurfaceLink, LocalTimeAndItsText) {
    const double half = planet_half_extent;
    ded2Engine.timeOfDay = 720;
    struct {
        double y;
        int32_t minutes;
    } cases[] = {{0, 720}, {half / 2, 1080}, {-half, 0}, {half / 4, 900}};
    for (const auto& c : cases) {
        int32_t minutes = -1;
        ASSERT_TRUE(planet_local_time(surface(), 0, c.y, &minutes)) << c.y;
        EXPECT_EQ(minutes, c.minutes) << c.y;
    }
    int32_t minutes;
    EXPECT_FALSE(planet_local_time(surface(), 0, half * 1.01, &minutes)) << "off the map";
    EXPECT_FALSE(planet_local_time(region_from_handle(region_handle(0)), 0, 0, &minutes)) << "no planet location";
    char text[64];
    ded2Engine.timeOfDay = 750;
    EXPECT_STREQ(planet_local_time_text(surface(), text, sizeof text, 0, 0, false), "12:30 INFO_LOCAL");
    EXPECT_STREQ(planet_local_time_text(surface(), text, sizeof text, 0, 0, true), "12 30 INFO_LOCAL");
    EXPECT_STREQ(planet_local_time_text(surface(), text, sizeof text, 0, half * 2, false), "--- : --- INFO_LOCAL");
    EXPECT_STREQ(planet_local_time_text(region_from_handle(region_handle(0)), text, sizeof text, 0, 0, false),
                 "INFO_NO_PLANET");
    // A location without a day length has a day of 1,440 minutes.
    region_location* location = location_from_handle(surface()->planet_location);
    ASSERT_NE(location, nullptr);
    location->planet_value = 0;
    EXPECT_EQ(planet_day_length(surface()), 1440);
    EXPECT_TRUE(planet_local_time(surface(), 0, 0, &minutes));
    location->planet_value = 1440;
}

TEST(SurfaceLinkMap, TheHudMapShowsOneTexelAPixel) {
    struct {
        int32_t x1, x2;
        int32_t left, right;
        float u1, u2;
    } cases[] = {
        {100, 400, 123, 377, 0, 255},  // 300 wide: 254 shown, the whole map
        {200, 300, 200, 300, 78, 178},  // 100 wide: kept, centred on the map
    };
    for (const auto& c : cases) {
        const planet_map_window w = planet_hud_map_rect(c.x1, 0, c.x2, 100);
        EXPECT_EQ(w.x1, c.left);
        EXPECT_EQ(w.x2, c.right);
        EXPECT_EQ(w.x2 - w.x1, c.right - c.left);
        EXPECT_EQ(w.u1, c.u1);
        EXPECT_EQ(w.u2, c.u2);
    }
}

TEST_F(SurfaceLink, CratersStayWithTheRegionAcrossRestartsAndLoads) {
    const double half = planet_half_extent;
    // An impact on a surface whose planet is not loaded records nothing.
    region* space = region_from_handle(region_handle(0));
    planet_add_crater(space, {0, 0, 0}, 8000);
    EXPECT_FALSE(space->craters);
    const vec3d at{-40000, 30000, 0};
    ASSERT_EQ(update(at), 1);
    const float before = planet_surface_height(at.x, at.y);
    planet_add_crater(surface(), at, 12 * 800);
    ASSERT_TRUE(surface()->craters);
    surface_crater c;  // a packed record: copied out, not bound
    std::memcpy(&c, block_bytes(surface()->craters).data(), sizeof c);
    EXPECT_EQ(double(c.x), half + at.y);
    EXPECT_EQ(double(c.z), half - at.x);
    EXPECT_EQ(float(c.radius), 12.0f);
    ASSERT_EQ(update(at), 1);
    const float dented = planet_surface_height(at.x, at.y);
    EXPECT_NE(dented, before);
    // A restart reads the planets again: the next update dents the ground anew.
    planet_terrain_restart();
    EXPECT_FALSE(ded2Engine.planetLoaded);
    ASSERT_EQ(update(at), 1);
    EXPECT_NE(ded2CurrentPlanet->craters, nullptr);
    EXPECT_FLOAT_EQ(planet_surface_height(at.x, at.y), dented);
    // A load gives the region its craters back as records: the same dent.
    planet_terrain_restart();
    const platform::handle32 saved = surface()->craters;
    surface()->craters = {};
    ASSERT_EQ(update(at), 1);
    EXPECT_FLOAT_EQ(planet_surface_height(at.x, at.y), before);
    surface()->craters = saved;
    planet_terrain_restart();
    ASSERT_EQ(update(at), 1);
    EXPECT_FLOAT_EQ(planet_surface_height(at.x, at.y), dented);
}

TEST_F(SurfaceLink, TheObjectAtAPointIsNeverThePlayersCraft) {
    object_group* g = qvtest::crash_box_group("PAD.3D", {-50, -50, -50}, {50, 50, 50});
    const float ground = planet_surface_height(0, 0);
    auto place = [&](int i, vec3d at) -> dynamic& {
        dynamic& d = craft_records[i];
        d.flags = object_placed | object_is_dynamic;
        at.z = planet_surface_height(at.x, at.y);  // standing on the ground
        d.position = d.transform.origin = at;
        d.radius = 50;
        d.group = g->handle;
        surface()->add_dynamic(&d, nullptr);
        return d;
    };
    static dynamic* player = nullptr;
    dynamic& own = place(0, {0, 0, ground});
    dynamic& pad = place(1, {30, 0, ground});
    dynamic& far = place(2, {5000, 0, ground});
    player = &own;
    dynamics_import.player_craft = [] { return player; };
    EXPECT_EQ(planet_object_at(surface(), {0, 0, ground + 10}, 0), &pad) << "the player's craft is passed over";
    EXPECT_EQ(planet_object_at(surface(), {5000, 0, ground}, 0), &far);
    EXPECT_EQ(planet_object_at(surface(), {5000, 0, ground}, 10), &far);
    EXPECT_EQ(planet_object_at(surface(), {2000, 0, ground}, 0), nullptr);
    player = &pad;
    EXPECT_EQ(planet_object_at(surface(), {0, 0, ground + 10}, 0), &own);
}
