// Planets seen from space: the sphere meshes by level, the generated ring
// picture, the turn by the world's clock, the surface pictures' glow colour,
// seams and cache, the near depth of a ringed planet, the states a draw
// leaves behind, and the ring vertices rewritten only for the level drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "tests/support/recording_gfx.h"
#include "tests/support/regions_fixture.h"
#include "world/world.h"

namespace {

// A 32-bit picture of one colour (bytes blue, green, red, alpha), put where
// bitmap_load finds it by name.
bitmap* planet_test_picture(const std::string& name, int width, int rows, uint32_t bgra) {
    bitmap* b = bitmap_new(width, rows, name.c_str(), BITMAP_8888, false);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) std::memcpy(b->row[size_t(y)] + x * 4, &bgra, 4);
    b->next = bitmap_list;
    bitmap_list = b;
    return b;
}

struct PlanetMeshCase {
    int level, subdivisions, sphere_vertices, sphere_faces;
};

TEST(PlanetMesh, EveryLevelHasItsSphereThenTheRing) {
    const PlanetMeshCase cases[] = {
        {0, 40, 3255, 6400}, {1, 32, 2095, 4096}, {4, 20, 835, 1600}, {7, 14, 421, 784},
    };
    for (const PlanetMeshCase& c : cases) {
        EXPECT_EQ(planet_subdivisions(c.level), c.subdivisions);
        std::unique_ptr<zrMesh> m(planet_build_mesh(c.level));
        EXPECT_EQ(m->name, "planet_mesh:LOD " + std::to_string(c.level));
        EXPECT_EQ(m->vertexCount, c.sphere_vertices + 192) << c.level;
        ASSERT_EQ(m->sections.size(), 9u) << "nine materials, none merged";
        int sphere = 0;
        for (int s = 0; s < 8; ++s) sphere += m->sections[size_t(s)].primitiveCount;
        EXPECT_EQ(sphere, c.sphere_faces) << c.level;
        EXPECT_EQ(m->sections[8].primitiveCount, 192) << c.level;
        EXPECT_EQ(m->boundsMax[1], 1420000.0f);
        // Every tile's corners lie in its 0..1 square (a corner may run just
        // past the tile's left edge where a face straddles two tiles).
        for (const zrVertex& v : m->vertices) {
            EXPECT_LE(v.u, 1.0f);
            EXPECT_GE(v.v, -0.0001f);
            EXPECT_LE(v.v, 1.0001f);
        }
    }
}

TEST(PlanetMesh, FourSubdivisionsMakeRingsAndBandsOfTheRightSizes) {
    std::unique_ptr<zrMesh> m(planet_build_mesh(0, 4));
    const int sphere = planet_sphere_vertices(4);
    ASSERT_EQ(sphere, 51);
    // Rings from pole to pole by height: 8, 9, 17, 9, 8 vertices.
    std::map<float, int, std::greater<float>> by_height;
    for (int i = 0; i < sphere; ++i) ++by_height[m->position(i).y];
    std::vector<int> sizes;
    for (auto& [y, n] : by_height) sizes.push_back(n);
    EXPECT_EQ(sizes, (std::vector<int>{8, 9, 17, 9, 8}));
    // Faces by the band of their highest corner: 8, 24, 24, 8.
    std::vector<float> heights;
    for (auto& [y, n] : by_height) heights.push_back(y);
    std::vector<int> bands(4, 0);
    int ring_faces = 0;
    for (size_t f = 0; f + 2 < m->listIndices.size(); f += 3) {
        float top = -2e6f;
        bool ring = false;
        for (int c = 0; c < 3; ++c) {
            const int p = m->vertexSource[m->listIndices[f + size_t(c)]];
            ring = ring || p >= sphere;
            top = std::max(top, m->position(p).y);
        }
        if (ring) {
            ++ring_faces;
            continue;
        }
        const auto at = std::find(heights.begin(), heights.end(), top);
        ASSERT_NE(at, heights.end());
        ++bands[size_t(at - heights.begin())];
    }
    EXPECT_EQ(bands, (std::vector<int>{8, 24, 24, 8}));
    EXPECT_EQ(ring_faces, 192);
}

TEST(PlanetMesh, TheRingPictureHasSixteenBandsOfSteadyRows) {
    planet_init();
    ASSERT_NE(planet_ring_texture, nullptr);
    ASSERT_EQ(planet_ring_texture->width, 128);
    ASSERT_EQ(planet_ring_texture->rows, 128);
    ASSERT_EQ(planet_ring_texture->bytesPerPixel(), 1);
    for (int y = 0; y < 128; ++y) {
        const uint8_t* row = planet_ring_texture->row[size_t(y)];
        EXPECT_GE(row[0], 16) << y;
        EXPECT_LE(row[0], 47) << y;
        EXPECT_TRUE(std::all_of(row, row + 128, [&](uint8_t b) { return b == row[0]; })) << y;
        // Within a band of eight rows the level only moves one way.
        if (y % 8 >= 2) {
            const int before = planet_ring_texture->row[size_t(y) - 1][0] - planet_ring_texture->row[size_t(y) - 2][0];
            EXPECT_GE((row[0] - planet_ring_texture->row[size_t(y) - 1][0]) * before, 0) << y;
        }
    }
    const uint8_t* flat = planet_flat_texture->row[0];
    EXPECT_EQ((std::vector<int>{flat[0], flat[1], flat[2], flat[3]}), (std::vector<int>{128, 128, 128, 255}));
    EXPECT_EQ(planet_ring_inner, 120);
    EXPECT_EQ(planet_ring_outer, 250);
    planet_release();
    EXPECT_EQ(planet_ring_texture, nullptr);
    EXPECT_EQ(planet_lod_meshes[0], nullptr);
}

TEST(PlanetTurn, OneTurnADayFromTheMinuteClock) {
    struct {
        int64_t minutes;
        int32_t countdown, day;
        double turns;
    } cases[] = {
        {0, 60000, 1440, 0},               // the day's first millisecond
        {360, 60000, 1440, 0.25},          // a quarter of the day
        {1440 + 720, 60000, 1440, 0.5},    // the next day's noon
        {360, 60000, 0, 0.25},             // no day length: 1,440 minutes
        {10, 30000, 20, 10.5 / 20},        // half-way through a minute
        {int64_t(1) << 40, 60000, 1440, double((int64_t(1) << 40) % 1440) / 1440},
    };
    for (const auto& c : cases) {
        const double got = double(planet_turn_angle(c.minutes, c.countdown, c.day)) / 4294967296.0;
        EXPECT_NEAR(got, c.turns, 1e-6) << c.minutes << " " << c.day;
    }
}

TEST(PlanetPicture, GlowColourIsTheAverageWithItsBrightestChannelFull) {
    struct {
        uint32_t bgra;
        int32_t rgb[3];
    } cases[] = {
        {0xFF000000u, {0, 0, 0}},          // black: no glow, no division by zero
        {0xFF640000u, {255, 0, 0}},        // red
        {0xFF643219u, {255, 127, 63}},     // red 100, green 50, blue 25
        {0xFFFFFFFFu, {255, 255, 255}},
    };
    for (const auto& c : cases) {
        bitmap* b = bitmap_new(64, 32, "glow", BITMAP_8888, false);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) std::memcpy(b->row[size_t(y)] + x * 4, &c.bgra, 4);
        int32_t rgb[3] = {-1, -1, -1};
        planet_glow_from_pixels(*b, rgb);
        EXPECT_EQ((std::vector<int>{rgb[0], rgb[1], rgb[2]}), (std::vector<int>{c.rgb[0], c.rgb[1], c.rgb[2]}))
            << std::hex << c.bgra;
        bitmap_delete(b);
    }
}

TEST(PlanetPicture, TileSeamsAreAveragedAcrossBothSides) {
    bitmap* b = bitmap_new(1024, 512, "seams", BITMAP_8888, false);
    // Byte value by column and row, so that each pair has its own average.
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x) {
            uint8_t* p = b->row[size_t(y)] + x * 4;
            p[0] = uint8_t(x % 200), p[1] = uint8_t(y % 100), p[2] = uint8_t((x + y) % 7 * 30), p[3] = 255;
        }
    auto px = [&](int x, int y) { return b->row[size_t(y)] + x * 4; };
    const uint8_t far = px(100, 100)[0];
    planet_smooth_seams(*b);
    for (int y : {0, 100, 511})
        for (auto [l, r] : {std::pair{255, 256}, {511, 512}, {767, 768}, {0, 1022}}) {
            for (int k = 0; k < 4; ++k) EXPECT_EQ(px(l, y)[k], px(r, y)[k]) << l << "/" << r << " row " << y;
        }
    // Blue of the 511/512 pair in row 7: (111 + 112) / 2, rounded down.
    EXPECT_EQ(px(511, 7)[0], 111);
    // The last column is not part of the wrap-around seam.
    EXPECT_EQ(px(1023, 7)[0], 1023 % 200);
    // Rows 255 and 256 over the whole width.
    for (int x : {3, 300, 1023}) EXPECT_EQ(px(x, 255)[1], px(x, 256)[1]) << x;
    EXPECT_EQ(px(100, 100)[0], far);
    bitmap_delete(b);
}

// The recording device with a world-matrix stack, counting indexed draws.
class PlanetRecordingGfx : public RecordingGfx {
public:
    void drawIndexed(int, int, int, int, int, int count, int) override { indexed.push_back(count); }
    void drawIndexedCurrent(int, int, int, int, int, int count, int) override { indexed.push_back(count); }
    void pushMWM() override { stack.push_back(top); }
    void popMWM() override {
        if (!stack.empty()) top = stack.back(), stack.pop_back();
    }
    void identityMWM() override { top.setIdentity(); }
    void setMWM(const zrMatrix* m) override { top = *m; }
    void getMWM(zrMatrix* out) override { *out = top; }
    std::vector<int> indexed;  // triangles of each indexed draw
    std::vector<zrMatrix> stack;
    zrMatrix top;
};

// The cache and the near depth with a region list: a space region whose
// planet location leads down to a surface region.
class PlanetCache : public ::testing::Test {
protected:
    static constexpr int base = 300;
    void SetUp() override {
        saved = gfx;
        gfx = &rec;
        std::vector<connect_region_desc> list(3);
        list[0].names = {"Space", "", "", "", ""};
        list[0].location_base = base;
        connect_location_desc ringed;
        ringed.id = base, ringed.kind = 1, ringed.body_radius = 1, ringed.name = "Ringed";
        ringed.links = {1};
        ringed.field_inner = 110, ringed.field_outer = 140, ringed.planet_value = 1440;
        connect_location_desc bare = ringed;
        bare.id = base + 1, bare.name = "Bare", bare.field_inner = bare.field_outer = 0;
        connect_location_desc wide = ringed;
        wide.id = base + 2, wide.name = "Wide", wide.field_inner = 150, wide.field_outer = 220;
        list[0].locations = {ringed, bare, wide};
        list[1].names = {"Sfc", "SfcOld", "", "", ""};
        list[1].surface_kind = 7, list[1].surface_flag = 1;
        list[2].names = {"NulSpace", "", "", "", ""};
        ASSERT_NO_FATAL_FAILURE(qvtest::load_regions_and_craft(list));
        planet_texture_cache_clear();
        for (planet_texture_entry& e : planet_texture_cache) e = {};
        planet_draw_origin = {};
        minute_counter = 0;
        minute_countdown = 60000;
    }
    void TearDown() override {
        planet_release();
        for (planet_texture_entry& e : planet_texture_cache) e = {};
        bitmap_free_all();
        craft_records_static_tear_down();
        gfx = saved;
    }
    object_core& planet(int record, int location, vec3d at, float radius) {
        dynamic& d = craft_records[record];
        d.flags = object_placed;
        d.class_index = int16_t(base + location);
        d.position = d.transform.origin = at;
        d.radius = radius;
        d.region = region_handle(0);
        return d;
    }
    std::vector<std::string> keys() {
        std::vector<std::string> out;
        for (const planet_texture_entry& e : planet_texture_cache)
            out.push_back(e.picture ? e.picture->name : e.key ? "key" : "-");
        return out;
    }
    region* surface() { return region_from_handle(region_handle(1)); }

    PlanetRecordingGfx rec;
    Gfx* saved = nullptr;
};

TEST_F(PlanetCache, NewestFirstTheFifthPictureDropsTheOldest) {
    for (const char* n : {"a", "b", "c", "d", "e"}) planet_test_picture(std::string(n) + ".tga", 1024, 512, 0xFF202020u);
    for (const char* n : {"a", "b", "c"}) ASSERT_TRUE(planet_texture_read(n));
    EXPECT_EQ(keys(), (std::vector<std::string>{"c.tga", "b.tga", "a.tga", "-"}));
    ASSERT_TRUE(planet_texture_read("d"));
    ASSERT_TRUE(planet_texture_read("e"));
    EXPECT_EQ(keys(), (std::vector<std::string>{"e.tga", "d.tga", "c.tga", "b.tga"}));
    EXPECT_EQ(planet_texture_latest()->name, "e.tga");
    // A missing picture changes nothing.
    EXPECT_FALSE(planet_texture_read("missing"));
    EXPECT_EQ(keys(), (std::vector<std::string>{"e.tga", "d.tga", "c.tga", "b.tga"}));
    // A picture too small to tile is kept as untextured, without its bitmap.
    planet_test_picture("small.tga", 512, 256, 0xFF202020u);
    ASSERT_TRUE(planet_texture_read("small"));
    EXPECT_TRUE(planet_texture_cache[0].untextured);
    EXPECT_EQ(planet_texture_cache[0].picture, nullptr);
}

TEST_F(PlanetCache, TheSecondNameIsTriedAndClearingForcesAReread) {
    planet_test_picture("SfcOld.tga", 1024, 512, 0xFF102040u);
    planet_test_picture("other.tga", 1024, 512, 0xFF000000u);
    object_core& p = planet(10, 0, vec3d(0, 0, 1e7), 1000);
    obj_transform camera;
    camera.reset();
    ASSERT_GT(planet_near_depth(p, 1, camera), 0.0f);
    EXPECT_EQ(planet_texture_cache[0].key, surface());
    EXPECT_EQ(keys()[0], "SfcOld.tga");
    EXPECT_EQ((std::vector<int>{planet_glow_colour[0], planet_glow_colour[1], planet_glow_colour[2]}),
              (std::vector<int>{63, 127, 255}));  // red 16, green 32, blue 64
    ASSERT_TRUE(planet_texture_read("other"));
    // Found in the cache: not read again.
    planet_near_depth(p, 1, camera);
    EXPECT_EQ(keys()[0], "other.tga");
    planet_texture_cache_clear();
    planet_near_depth(p, 1, camera);
    EXPECT_EQ(keys()[0], "SfcOld.tga");
    EXPECT_EQ(planet_texture_cache[0].key, surface());
}

TEST_F(PlanetCache, APictureMissingUnderBothNamesEndsTheProgram) {
    object_core& p = planet(10, 0, vec3d(0, 0, 1e7), 1000);
    obj_transform camera;
    camera.reset();
    EXPECT_EXIT(planet_near_depth(p, 1, camera), ::testing::ExitedWithCode(1), "Error opening Sfc/SfcOld");
}

TEST_F(PlanetCache, ARingedPlanetsNearDepthIsItsNearestRingPoint) {
    planet_test_picture("Sfc.tga", 1024, 512, 0xFF808080u);
    obj_transform camera;
    camera.reset();
    struct {
        int location;
        double distance;
        float radius, depth;
    } cases[] = {
        {0, 1e6, 1000, 1e6f - 1400},  // the outer ring's point facing the camera
        {0, 1000, 1000, 100},         // inside the ring: at least 100
    };
    for (const auto& c : cases) {
        object_core& p = planet(10, c.location, vec3d(0, 0, c.distance), c.radius);
        EXPECT_NEAR(planet_near_depth(p, 1, camera), c.depth, 1.0f) << c.distance;
    }
    EXPECT_EQ(planet_ring_inner, 110);
    EXPECT_EQ(planet_ring_outer, 140);
    // A planet without rings leaves the rings as they are.
    object_core& bare = planet(11, 1, vec3d(0, 0, 1e6), 1000);
    planet_near_depth(bare, 0, camera);
    EXPECT_EQ(planet_ring_inner, 110);
    // An object that stands for no location has no near depth.
    object_core& none = planet(12, 40, vec3d(0, 0, 1e6), 1000);
    EXPECT_EQ(planet_near_depth(none, 1, camera), -1.0f);
}

TEST_F(PlanetCache, DrawsLeaveTheStateCacheAndWorldMatrixAsTheyFoundThem) {
    planet_test_picture("Sfc.tga", 1024, 512, 0xFF808080u);
    object_core& ringed = planet(10, 0, vec3d(0, 0, 1e6), 1000);
    object_core& bare = planet(11, 1, vec3d(0, 0, 1e6), 1000);
    zrMatrix before;
    before.setTranslation(zrVector(1, 2, 3));
    rec.setMWM(&before);
    for (int i = 0; i < GFX_STATE_COUNT; ++i) rec.setState(i, 7);
    for (auto draw : {&planet_draw, &planet_draw_fixed})
        for (object_core* p : {&ringed, &bare})
            for (bool textured : {true, false}) {
                const size_t draws = rec.indexed.size();
                draw(*p, textured ? 0 : 7, textured);
                // Eight sections, and the ring when the planet has one.
                EXPECT_EQ(rec.indexed.size() - draws, p == &ringed ? 9u : 8u);
                for (int i = 0; i < GFX_STATE_COUNT; ++i) EXPECT_EQ(rec.stateCache()[size_t(i)].wanted, 7) << i;
                zrMatrix after;
                rec.getMWM(&after);
                EXPECT_EQ(std::vector<float>(after.m, after.m + 16), std::vector<float>(before.m, before.m + 16));
            }
}

TEST_F(PlanetCache, TwoRingedPlanetsRewriteOnlyTheLevelDrawnAndOnlyWhenItHoldsOtherRings) {
    planet_test_picture("Sfc.tga", 1024, 512, 0xFF808080u);
    object_core& ringed = planet(10, 0, vec3d(0, 0, 1e6), 1000);
    object_core& wide = planet(11, 2, vec3d(0, 0, 2e6), 1000);
    obj_transform camera;
    camera.reset();
    constexpr int level = 3;
    // One frame: the near depths, then the draws; the vertex writes it made.
    const auto frame = [&](std::vector<object_core*> planets) {
        const size_t before = rec.locks.size();
        for (object_core* p : planets) planet_near_depth(*p, 1, camera);
        for (object_core* p : planets) planet_draw(*p, level, true);
        return rec.locks.size() - before;
    };
    frame({&ringed});
    EXPECT_EQ(frame({&ringed}), 0u) << "one ringed planet: its rings stay written";
    EXPECT_EQ(frame({&ringed, &wide}), 1u) << "the level drawn takes the wide rings, no other level";
    EXPECT_EQ(frame({&ringed, &wide}), 2u) << "from then on each draw rewrites that one level";
    EXPECT_EQ(frame({&wide}), 0u);

    // The level drawn last holds the wide rings, as do the ring points.
    const zrMesh& m = *planet_lod_meshes[level];
    const int first = planet_sphere_vertices(planet_subdivisions(level));
    EXPECT_EQ(planet_ring_outer, 220);
    int checked = 0;
    for (size_t i = 0; i < m.vertices.size() && i < m.vertexSource.size(); ++i) {
        const int q = m.vertexSource[i] - first;
        if (q < 0 || q >= planet_ring_vertex_count) continue;
        EXPECT_FLOAT_EQ(m.vertices[i].x, planet_ring_points[q].x) << q;
        EXPECT_FLOAT_EQ(m.vertices[i].z, planet_ring_points[q].z) << q;
        ++checked;
    }
    EXPECT_GE(checked, planet_ring_vertex_count);
    EXPECT_NEAR(planet_ring_points[planet_ring_segments].x, planet_model_radius * 2.2f, 1.0f);
}

}  // namespace
