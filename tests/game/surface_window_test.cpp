// The single-player game over a real window on the demo data, started on the
// surface of Orrin Prime (profile 4: a ground vehicle at the outpost): the
// sky by day and by night, the sea with the sky's reflection, rain clouds
// drifting, grass, birds and trees, each read back from saved frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "effects/effects.h"
#include "game/game.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "world/world.h"
#include "tests/game/support/demo_folder.h"
#include "tests/game/support/demo_game.h"
#include "tests/game/support/window_picture.h"
#include "tests/support/test_support.h"

namespace {

using picture = qvtest::window_picture;
using qvtest::read_picture;

int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

// The mean of each channel (red, green, blue) over a rectangle given in
// fractions of the picture.
struct mean_colour {
    double r = 0, g = 0, b = 0;
    double brightness() const { return (r + g + b) / 3; }
};
mean_colour mean_of(const picture& p, double x1, double y1, double x2, double y2) {
    mean_colour m;
    long n = 0;
    for (int y = int(y1 * p.height); y < int(y2 * p.height); ++y)
        for (int x = int(x1 * p.width); x < int(x2 * p.width); ++x, ++n) {
            const uint32_t c = p.at(x, y);
            m.r += channel(c, 16), m.g += channel(c, 8), m.b += channel(c, 0);
        }
    if (n) m.r /= double(n), m.g /= double(n), m.b /= double(n);
    return m;
}

int brightness(uint32_t c) { return (channel(c, 16) + channel(c, 8) + channel(c, 0)) / 3; }

// Star points: pixels at least 30 brighter than each of their four
// neighbours, inside the rectangle.
int points(const picture& p, double x1, double y1, double x2, double y2) {
    int n = 0;
    for (int y = std::max(1, int(y1 * p.height)); y < std::min(p.height - 1, int(y2 * p.height)); ++y)
        for (int x = std::max(1, int(x1 * p.width)); x < std::min(p.width - 1, int(x2 * p.width)); ++x) {
            const int v = brightness(p.at(x, y));
            bool point = true;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                point = point && v >= brightness(p.at(x + dx, y + dy)) + 30;
            n += point;
        }
    return n;
}

// Pixels of the rectangle (fractions) where a channel of the two pictures
// differs by more than `tolerance`.
int changed(const picture& a, const picture& b, double x1, double y1, double x2, double y2, int tolerance = 40) {
    int n = 0;
    for (int y = int(y1 * a.height); y < int(y2 * a.height); ++y)
        for (int x = int(x1 * a.width); x < int(x2 * a.width); ++x)
            for (int shift : {0, 8, 16})
                if (std::abs(channel(a.at(x, y), shift) - channel(b.at(x, y), shift)) > tolerance) {
                    ++n;
                    break;
                }
    return n;
}

uint32_t cloud_ms = 5000, water_ms = 5000, flock_ms = 5000;  // the terrain's clocks

// Profile 4 starts the commander in a ground vehicle at the outpost of Orrin
// Prime: `qvrn -n -w1 -d2` in its window, on a stopped clock (no world tick
// moves anything between the frames), the terrain's own clocks the test's.
// The view is the external view locked behind the vehicle, heading north.
class SurfaceWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
        cwd = std::make_unique<qvtest::ScopedCwd>(dir.path());
        qvtest::start_demo_game(4);
        if (HasFatalFailure()) return;
        started = true;
        loop_clock = [] { return 1000u; };
        cloud_ms = water_ms = flock_ms = 5000;
        ded2CloudClock = [] { return cloud_ms; };
        ded2WaterClock = [] { return water_ms; };
        ded2FlockClock = [] { return flock_ms; };
        main_loop_enter();
        for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
        ASSERT_NE(player_craft, nullptr);
        surface = region_from_handle(player_craft->region);
        ASSERT_NE(surface, nullptr);
        ASSERT_STREQ(surface->name(), "OrrinPrime");
        ASSERT_TRUE(planet_surface_loaded(surface));
    }
    void TearDown() override {
        loop_clock = saved_clock;
        ded2CloudClock = saved_cloud_clock;
        ded2WaterClock = saved_water_clock;
        ded2FlockClock = saved_flock_clock;
        if (started) qvtest::end_demo_game();
    }
    picture shot() {
        request_screenshot();
        EXPECT_EQ(main_loop_frame(), 1);
        char name[32];
        std::snprintf(name, sizeof name, "PHOTO%03d.PNG", screenshot_number);
        return read_picture(dir.path() / "SHOTS" / name);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(main_loop_frame(), 1);
    }
    // The planet's local time at the camera, in minutes of its day.
    void local_time(int minutes) {
        frames(1);
        const int day = ded2Engine.dayLength > 0 ? ded2Engine.dayLength : 1440;
        planet_day_offset = ((planet_day_offset + minutes - ded2Light.localTime) % day + day) % day;
        frames(1);
    }
    // The vehicle `height` above the sea level at terrain point (x, z).
    void move_to(double x, double z, double height) {
        const double half = planet_half_extent;
        player_craft->set_position(vec3d(half - z, x - half, height));
        player_craft->velocity = vec3d();
        frames(3);
    }
    double terrain_x() const { return planet_half_extent + player_craft->position.y; }
    double terrain_z() const { return planet_half_extent - player_craft->position.x; }
    // Over the open sea nearest the outpost: nine by nine cells of water
    // around the point, the vehicle six above the waves.
    bool to_open_sea() {
        const double cx = terrain_x(), cz = terrain_z();
        int best = -1;
        double sx = 0, sz = 0;
        for (int dx = -120; dx <= 120; dx += 2)
            for (int dz = -120; dz <= 120; dz += 2) {
                const int d = std::max(std::abs(dx), std::abs(dz));
                if (best >= 0 && d >= best) continue;
                bool sea = true;
                for (int ex = -4; ex <= 4 && sea; ++ex)
                    for (int ez = -4; ez <= 4 && sea; ++ez)
                        sea = ded2HeightAt(cx + (dx + ex) * 800.0, cz + (dz + ez) * 800.0) < -2.0f;
                if (sea) best = d, sx = cx + dx * 800.0, sz = cz + dz * 800.0;
            }
        if (best < 0) return false;
        move_to(sx, sz, 6);
        return ded2_camera_height() > 0 && ded2GroundHeight(ded2Camera.offsetX, ded2Camera.offsetZ) < -2.0f;
    }

    const region* surface = nullptr;
    uint32_t (*saved_clock)() = loop_clock;
    uint32_t (*saved_cloud_clock)() = ded2CloudClock;
    uint32_t (*saved_water_clock)() = ded2WaterClock;
    uint32_t (*saved_flock_clock)() = ded2FlockClock;
    bool started = false;
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ScopedCwd> cwd;
};

// Where the pictures are read (fractions of the frame): the sky above the
// sea's horizon, left of the vehicle and below the HUD's lines; the water
// before the vehicle, left of the HUD's panel.
constexpr double sky_x1 = 0.02, sky_y1 = 0.22, sky_x2 = 0.75, sky_y2 = 0.38;
constexpr double sea_x1 = 0.02, sea_y1 = 0.65, sea_x2 = 0.38, sea_y2 = 0.9;

// Over the sea on a clear day the sky is bright and blue; at midnight it is
// dark and stars stand in it, which the noon sky has none of.
TEST_F(SurfaceWindow, TheDaySkyIsBrightAndBlueAndTheClearNightHasStars) {
    weather_condition = 0;
    ASSERT_TRUE(to_open_sea());
    local_time(720);
    const picture noon = shot();
    local_time(0);
    frames(1);
    const picture midnight = shot();
    ASSERT_GT(noon.width, 0);
    ASSERT_GT(midnight.width, 0);
    const mean_colour day = mean_of(noon, sky_x1, sky_y1, sky_x2, sky_y2);
    const mean_colour night = mean_of(midnight, sky_x1, sky_y1, sky_x2, sky_y2);
    EXPECT_GT(day.brightness(), night.brightness() + 60) << day.brightness() << " against " << night.brightness();
    EXPECT_GT(day.b, day.r + 10) << "the noon sky is blue";
    EXPECT_EQ(points(noon, sky_x1, sky_y1, sky_x2, sky_y2), 0);
    EXPECT_GE(points(midnight, sky_x1, sky_y1, sky_x2, sky_y2), 5);
}

// The sea draws the reflection the frame copies from the screen: with the
// reflection's picture taken away the water turns another colour, and it
// carries the sky's blue. (Its waves only push the reads aside, which over
// an even sky changes nothing: the terrain's GL tests show them.) In the
// rain the flat cloud layer covers the sky and drifts with the clouds'
// clock; under a clear sky no cloud shows.
TEST_F(SurfaceWindow, TheSeaShowsTheSkysReflectionAndRainCloudsDriftOverIt) {
    weather_condition = 0;
    ASSERT_TRUE(to_open_sea());
    local_time(720);
    ASSERT_GT(ded2Water.reflectionTarget, 0);
    const picture sea = shot();
    ASSERT_GT(sea.width, 0);
    const int32_t reflection = ded2Water.reflectionTarget;
    ded2Water.reflectionTarget = 0;
    const picture without = shot();
    ded2Water.reflectionTarget = reflection;
    const int area = int((sea_x2 - sea_x1) * sea.width) * int((sea_y2 - sea_y1) * sea.height);
    EXPECT_GT(changed(sea, without, sea_x1, sea_y1, sea_x2, sea_y2), area / 2) << "of " << area;
    // The water takes the sky's tint: its blue within half of the sky's.
    const mean_colour water = mean_of(sea, sea_x1, sea_y1, sea_x2, sea_y2);
    const mean_colour sky = mean_of(sea, sky_x1, sky_y1, sky_x2, sky_y2);
    EXPECT_LT(std::fabs(water.b - sky.b), sky.b / 2) << water.b << " against the sky's " << sky.b;
    // The clear sky holds no cloud: it stays the same as the clouds' clock runs.
    cloud_ms += 600000;
    const picture clear_later = shot();
    EXPECT_EQ(changed(sea, clear_later, sky_x1, 0.2, sky_x2, 0.3, 8), 0);

    weather_condition = 4;
    frames(2);
    const picture rain = shot();
    EXPECT_EQ(weather_mode, 1) << "rain falls";
    EXPECT_NE(weather_particles, nullptr);
    cloud_ms += 600000;
    frames(1);
    const picture rain_later = shot();
    const int sky_area = int((sky_x2 - sky_x1) * rain.width) * int(0.1 * rain.height);
    const int cover = changed(sea, rain, sky_x1, 0.2, sky_x2, 0.3);
    EXPECT_GT(cover, sky_area / 4) << "the clouds cover the sky: " << cover << " of " << sky_area;
    const int drift = changed(rain, rain_later, sky_x1, 0.2, sky_x2, 0.3, 8);
    EXPECT_GT(drift, sky_area / 20) << "the clouds drift: " << drift << " of " << sky_area;
}

// At the outpost at noon grass tufts stand tall before the vehicle and birds
// fly overhead; in the wood north-east of it trees stand above the ground's
// horizon. Each switch takes its own away.
TEST_F(SurfaceWindow, GrassAndBirdsAtTheOutpostAndTreesInTheWoodGoWithTheirSwitches) {
    weather_condition = 0;
    local_time(720);
    const picture grass = shot();
    ASSERT_GT(grass.width, 0);
    const int w = grass.width, h = grass.height;
    config.setBool("PteGrass", false);
    frames(1);
    const picture no_grass = shot();
    config.setBool("PteGrass", true);
    const int tufts = changed(grass, no_grass, 0, 0.2, 0.55, 0.65);
    EXPECT_GT(tufts, w * h / 100) << "grass drew " << tufts;
    // The climate's flock of birds wheels about a thousand above the
    // vehicle, above the locked view: the pass draws its members.
    EXPECT_GT(ded2Flocks.drawnMembers, 0);
    config.setBool("PteFlocks", false);
    frames(1);
    EXPECT_EQ(ded2Flocks.drawnMembers, 0);
    config.setBool("PteFlocks", true);

    move_to(terrain_x() + 67 * 800.0, terrain_z() - 67 * 800.0, 6);
    ASSERT_GT(ded2_camera_height(), 0);
    local_time(720);
    const picture wood = shot();
    config.setBool("PteTrees", false);
    frames(1);
    const picture no_trees = shot();
    config.setBool("PteTrees", true);
    const int trees = changed(wood, no_trees, 0, 0.18, 0.75, 0.42);
    EXPECT_GT(trees, w * h / 200) << "trees drew " << trees;
}


uint32_t storm_ms = 5000;  // the weather's and the effects' clock

// Out in a storm at night the thunder throws a forked bolt down from above
// and ahead of the vehicle: it shows in the frames of its tenth of a second,
// bright against the dark storm, and is gone after it. The clocks stand
// still between the pictures compared, so the rain does not move.
TEST_F(SurfaceWindow, AStormsThunderThrowsAForkedBoltThatShowsForItsTenthOfASecond) {
    uint32_t (*const saved_weather_clock)() = weather_clock_ms;
    uint32_t (*const saved_effect_clock)() = sfx_effect_clock;
    struct restore {
        uint32_t (*weather)();
        uint32_t (*effects)();
        ~restore() {
            weather_clock_ms = weather;
            sfx_effect_clock = effects;
            weather_condition = 0;
        }
    } undo{saved_weather_clock, saved_effect_clock};
    storm_ms = 5000;
    weather_clock_ms = [] { return storm_ms; };
    sfx_effect_clock = [] { return storm_ms; };
    // The demo's ground vehicle is not a craft the storm reaches (its class
    // type is none of the light, low-flying kinds): for the run the vehicle's
    // class counts as a fighter's, which the storm does reach.
    auto* definition = const_cast<objdef*>(player_craft->definition());
    ASSERT_NE(definition, nullptr);
    const auto saved_type = definition->class_type;
    struct retype {
        objdef* d;
        decltype(objdef::class_type) type;
        ~retype() { d->class_type = type; }
    } back{definition, saved_type};
    definition->class_type = 22;
    weather_condition = 6;
    local_time(0);
    frames(2);
    ASSERT_NE(storm_thunder_due_ms, 0u) << "the vehicle is out in the storm";
    const picture calm = shot();
    ASSERT_GT(calm.width, 0);
    // Thunder until a bolt forks (three in four thunders throw one; a bolt
    // forks at 10 to 30 in a hundred of its segments).
    auto forks_of = [](const zrBoltNode* n, auto&& self) -> int {
        int f = n->children.size() > 1;
        for (const zrBoltNode* c : n->children) f += self(c, self);
        return f;
    };
    zrLightning* bolt = nullptr;
    int forks = 0, tips_below = 0, tips = 0;
    for (int tries = 0; tries < 40 && !forks; ++tries) {
        if (bolt) sfx_manager.remove(bolt);
        bolt = nullptr;
        storm_thunder_due_ms = storm_ms - 1;
        // Where the bolt strikes and how it grows are the game's random
        // draws, seeded from the clock at start: a fixed seed for each
        // thunder gives every run the same bolts, not now and then a short
        // one that lights too few pixels for the checks below.
        crt::srand(uint32_t(1000 + tries));
        frames(1);
        for (zrParticleSystem* e : sfx_manager.effects)
            if (auto* l = dynamic_cast<zrLightning*>(e)) bolt = l;
        if (!bolt) continue;
        if (!bolt->root) frames(1);  // grown when first drawn
        ASSERT_NE(bolt->root, nullptr);
        forks = forks_of(bolt->root, forks_of);
    }
    ASSERT_GT(forks, 0) << "no forked bolt in 40 thunders";
    std::vector<const zrBoltNode*> open{bolt->root};
    while (!open.empty()) {
        const zrBoltNode* n = open.back();
        open.pop_back();
        if (n->children.empty()) ++tips, tips_below += n->position.y <= bolt->params.groundLevel;
        for (const zrBoltNode* c : n->children) open.push_back(c);
    }
    EXPECT_EQ(tips, forks + 1);
    EXPECT_EQ(tips_below, tips) << "every branch runs down to the ground";
    const picture struck = shot();
    // The bolt's pixels: much brighter than the calm frame's.
    int lit = 0, top = calm.height, bottom = 0;
    for (int y = 0; y < calm.height; ++y)
        for (int x = 0; x < calm.width; ++x)
            if (brightness(struck.at(x, y)) > brightness(calm.at(x, y)) + 80) {
                ++lit;
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_GT(lit, 300) << "the bolt drew " << lit;
    EXPECT_GT(bottom - top, calm.height / 6) << "from row " << top << " to " << bottom;
    // A tenth of a second after its first frame it is gone.
    storm_ms += 101;
    frames(1);
    bool gone = true;
    for (zrParticleSystem* e : sfx_manager.effects) gone = gone && e != bolt;
    EXPECT_TRUE(gone);
    const picture after = shot();
    int left = 0;
    for (int y = 0; y < calm.height; ++y)
        for (int x = 0; x < calm.width; ++x) left += brightness(after.at(x, y)) > brightness(calm.at(x, y)) + 80;
    EXPECT_LT(left, lit / 20) << "bright pixels left: " << left;
}

}  // namespace
