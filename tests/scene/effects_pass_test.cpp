// The values the effects pass draws by: trail colours by life, the frames
// of the animated flash kinds and their texture names, the sprite shapes,
// the long flash's rise and fall, the tow strands' fade, and the weapon
// beams taken from the firing mounts and turrets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "effects/effects.h"
#include "scene/scene.h"
#include "scene/effects_pass.h"
#include "scene/palette.h"
#include "tests/support/regions_fixture.h"
#include "world/world.h"

namespace {

TEST(EffectsPass, TrailColourFadesToBlackAndClearTogether) {
    palette_load(0);
    const palette_colour c = palette[40];
    struct row {
        int life;
        uint32_t alpha;
        double share;
    };
    for (const row r : {row{5000, 255, 1.0}, row{2500, 127, 0.5}, row{0, 0, 0.0}}) {
        const uint32_t v = trail_vertex_colour(r.life, 40);
        EXPECT_EQ(v >> 24, r.alpha) << r.life;
        EXPECT_NEAR(double(v >> 16 & 255), std::min(255.0, 4.0 * c.r * r.share), 1.0) << r.life;
        EXPECT_NEAR(double(v & 255), std::min(255.0, 4.0 * c.b * r.share), 1.0) << r.life;
    }
}

TEST(EffectsPass, BucketFramesAndTextureNames) {
    struct row {
        int kind, remaining, frame;
        const char* name;
    };
    const row rows[] = {
        {2, 1500, -1, nullptr},           // not yet shown
        {2, 1499, 0, "impact1_00.tga"},   // first frame
        {3, 100, 14, "impact2_14.tga"},
        {0, 0, 15, "15.tga"},             // the empty stem: the frame alone
        {1, 700, 8, "08.tga"},
        {4, 125, 0, "muzzle1.tga"},       // one texture, always frame 0
        {15, 5000, 0, "muzzle6b.tga"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(flash_sprite_frame(r.kind, r.remaining), r.frame) << r.kind << " " << r.remaining;
        if (!r.name) continue;
        char name[32];
        flash_sprite_texture_name(r.kind, r.frame, name);
        EXPECT_STREQ(name, r.name);
    }
}

TEST(EffectsPass, LongFlashRisesFastThenFallsToZero) {
    struct row {
        int remaining;
        float half;
    };
    // size 8: full half length 4 at 117.1875 ms.
    for (const row r : {row{400, 0}, row{126, 0}, row{125, 0}, row{124, 0.512f}, row{118, 3.584f},
                        row{117, 3.9936f}, row{60, 2.048f}, row{0, 0}})
        EXPECT_NEAR(long_flash_half_length(8, r.remaining), r.half, 1e-3) << r.remaining;
}

TEST(EffectsPass, SpriteShapes) {
    const vec3d m(0, 0, 100), a(1, 0, 0), b(0, 2, 0);
    struct row {
        int kind, remaining;
        vec3d p0, p1, p2, p3;
    };
    const row rows[] = {
        // An impact: a screen-aligned diamond of its size, whatever its axes.
        {2, 500, {0, 3, 100}, {3, 0, 100}, {0, -3, 100}, {-3, 0, 100}},
        // A short muzzle flash: its axes scaled by the time left over 125.
        {4, 125, {1, 0, 100}, {0, 2, 100}, {-1, 0, 100}, {0, -2, 100}},
        {5, 0, {0, 0, 100}, {0, 0, 100}, {0, 0, 100}, {0, 0, 100}},
        // A long flash at its peak: a square starting at the muzzle along A.
        {10, 117, {0, 2.9952, 100}, {0, -2.9952, 100}, {5.9904, -2.9952, 100}, {5.9904, 2.9952, 100}},
    };
    for (const row& r : rows) {
        const flash_shape s = flash_sprite_shape(r.kind, 3 * (r.kind >= 10 ? 2.0f : 1.0f), r.remaining, m, a, b);
        ASSERT_TRUE(s.drawn);
        vec3d p[4];
        flash_sprite_corners(r.kind, s, p);
        const vec3d want[4] = {r.p0, r.p1, r.p2, r.p3};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(p[i].x, want[i].x, 1e-3) << r.kind << " corner " << i;
            EXPECT_NEAR(p[i].y, want[i].y, 1e-3) << r.kind << " corner " << i;
            EXPECT_NEAR(p[i].z, want[i].z, 1e-3) << r.kind << " corner " << i;
        }
    }
    // A long flash straight along the view axis has no width: not drawn.
    EXPECT_FALSE(flash_sprite_shape(12, 6, 100, m, vec3d(0, 0, 1), b).drawn);
}

TEST(EffectsPass, TowStrandsFadeWithTheAnomaly) {
    struct row {
        int state;
        float progress;
        int alpha;
    };
    for (const row r : {row{-1, 0.3f, 255}, row{2, 0.25f, 191}, row{2, 1.0f, 0}, row{5, 0.5f, 127}, row{3, 0.5f, -1},
                        row{4, 0.0f, -1}, row{1, 0.9f, 255}, row{5, 1.5f, 255}, row{2, 1.5f, 0}})
        EXPECT_EQ(tow_strand_alpha(r.state, r.progress), r.alpha) << r.state << " " << r.progress;
}

// ---- weapon beams ----

void expect_near(const vec3d& got, const vec3d& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3) << what;
}

TEST(EffectsPass, ATurretBeamSweepsAcrossItsTargetAsItsTimeRunsOut) {
    // The target 100 ahead, the sweep 10 across it; a 400 ms beam 50 long.
    const vec3d start(0, 0, 0), target(0, 0, 100), sweep(10, 0, 0);
    struct row {
        int firing, since_tick;
        vec3d end;
    };
    const double s = 50 / std::sqrt(100.0 * 100 + 10 * 10), h = 50 / std::sqrt(100.0 * 100 + 5 * 5);
    // `firing` is the time the beam has left, which each tick counts down.
    for (const row& r : {row{400, 0, {10 * s, 0, 100 * s}},   // just begun: past the target along the sweep
                         row{300, 0, {5 * h, 0, 100 * h}},     // a quarter through
                         row{200, 0, {0, 0, 50}},               // half way: on the target
                         row{300, 100, {0, 0, 50}},             // between ticks the end moves on, not back
                         row{0, 0, {-10 * s, 0, 100 * s}},     // at its end: the other side
                         row{100, 250, {-10 * s, 0, 100 * s}}})  // a late frame stops at the other side
        expect_near(turret_beam_end(start, target, sweep, r.firing, r.since_tick, 400, 50), r.end,
                    (std::to_string(r.firing) + " " + std::to_string(r.since_tick)).c_str());
    // A weapon without a duration sweeps as one of a millisecond.
    expect_near(turret_beam_end(start, target, sweep, 1, 0, 0, 50), {10 * s, 0, 100 * s}, "no duration");
}

// A region with a large ship (class type 24: the wide beams) and a fighter,
// each with two weapon mounts and two turrets, and a target; class 1 is a
// beam weapon with an effect texture, class 2 one without.
class WeaponBeams : public ::testing::Test {
public:  // the table rows set the records

    void SetUp() override {
        std::vector<connect_region_desc> list(2);
        list[0].names = {"Orrin", "Orrin", "orrin", "", ""};
        list[1].names = {"NulSpace", "", "", "", ""};
        ASSERT_NO_FATAL_FAILURE(qvtest::load_regions_and_craft(list));
        saved_hooks = objdef_models;
        objdef_models.effect_tag_name = [](int index) -> const char* { return index == 1 ? "Beam" : nullptr; };
        objdef_table.assign(4, objdef{});
        for (int i : {0, 3}) {
            objdef& ship = objdef_table[size_t(i)];
            ship.class_type = int16_t(i == 0 ? 24 : 22);
            ship.turret_count = 2;
            ship.mount_count = 2;
            ship.weapon_range = 50;
            // Turret i stands at (0, 10 + i, 0) of the ship, looking along x.
            ship.turret_mounts = block_alloc(4 * sizeof(vec3d), "test", __LINE__);
            const vec3d pairs[4] = {{0, 10, 0}, {1, 10, 0}, {0, 11, 0}, {1, 11, 0}};
            std::memcpy(block_bytes(ship.turret_mounts).data(), pairs, sizeof pairs);
        }
        objdef_table[1].lifetime_ms = 400;
        r = region_from_handle(region_handle(0));
        dynamics_import.player_craft = [] { return player; };
        player = nullptr;
        view_mode = 31;
        multiplayer_program = false;
        camera.reset();
        render_origin = vec3d(0, 0, 0);
        ship = add(1, 0, vec3d(0, 0, 0));
        fighter = add(2, 3, vec3d(500, 0, 0));
        target = add(3, 3, vec3d(0, 0, 100));
    }
    void TearDown() override {
        if (r) r->objects = {}, r->dynamic_count = 0;
        for (dynamic* d : {ship, fighter, target})
            if (d) block_free(d->mounts), block_free(d->turrets), d->mounts = d->turrets = {};
        for (objdef& def : objdef_table) block_free(def.turret_mounts);
        objdef_table.clear();
        objdef_models = saved_hooks;
        dynamics_import.player_craft = nullptr;
        view_mode = 0;
        multiplayer_program = false;
        zrFastParticleManager::instance()->clearBeams();
        craft_records_free_targets();
        craft_records_static_tear_down();
    }
    dynamic* add(int slot, int class_index, const vec3d& at) {
        dynamic* d = &craft_records[size_t(slot)];
        d->flags = object_placed | object_is_dynamic;
        d->life = life_active;
        d->objdef = d->core_def = objdef_handle(class_index);
        d->transform.reset();
        d->position = d->transform.origin = at;
        d->mounts = block_alloc(2 * sizeof(mount_entry), "test", __LINE__);
        d->turrets = block_alloc(2 * sizeof(turret_entry), "test", __LINE__);
        r->add_dynamic(d, nullptr);
        return d;
    }
    static mount_entry* mounts(dynamic* d) { return reinterpret_cast<mount_entry*>(block_bytes(d->mounts).data()); }
    static turret_entry* turrets(dynamic* d) {
        return reinterpret_cast<turret_entry*>(block_bytes(d->turrets).data());
    }
    // Mount `i` of `d` firing class `weapon` from `muzzle` to `end`.
    static void fire_mount(dynamic* d, int i, int weapon, const vec3d& muzzle, const vec3d& end) {
        mount_entry& m = mounts(d)[i];
        m.weapon_class = int16_t(weapon), m.aiming_ms = 100, m.muzzle = muzzle, m.aim_point = end;
    }
    void fire_turret(dynamic* d, int i, int weapon, const vec3d& muzzle, const vec3d& end) {
        turret_entry& t = turrets(d)[i];
        t.weapon_class = int16_t(weapon), t.aiming_ms = 200, t.muzzle = muzzle, t.aim_point = end;
        t.target = head_handle(target);
    }

    static inline dynamic* player = nullptr;
    region* r = nullptr;
    dynamic *ship = nullptr, *fighter = nullptr, *target = nullptr;
    obj_transform camera;
    objdef_model_hooks saved_hooks;
};

TEST_F(WeaponBeams, FiringMountsAndTurretsWithAnEffectTextureQueueTheirBeams) {
    struct want {
        vec3d start, end;
        bool big;
    };
    struct row {
        const char* what;
        void (*set)(WeaponBeams& f);
        std::vector<want> beams;
    };
    const row rows[] = {
        {"nothing fires", [](WeaponBeams&) {}, {}},
        {"a mount, stored whole",
         [](WeaponBeams& f) { fire_mount(f.ship, 1, 1, {1, 2, 3}, {4, 5, 6}); },
         {{{1, 2, 3}, {4, 5, 6}, true}}},
        {"a fighter's mount is a narrow beam",
         [](WeaponBeams& f) { fire_mount(f.fighter, 0, 1, {1, 2, 3}, {4, 5, 6}); },
         {{{1, 2, 3}, {4, 5, 6}, false}}},
        {"a weapon without an effect texture",
         [](WeaponBeams& f) { fire_mount(f.ship, 0, 2, {1, 2, 3}, {4, 5, 6}); },
         {}},
        {"a mount no longer firing",
         [](WeaponBeams& f) {
             fire_mount(f.ship, 0, 1, {1, 2, 3}, {4, 5, 6});
             mounts(f.ship)[0].aiming_ms = 0;
         },
         {}},
        {"a turret, stored",
         [](WeaponBeams& f) { f.fire_turret(f.ship, 1, 1, {0, 11, 0}, {0, 0, 50}); },
         {{{0, 11, 0}, {0, 0, 50}, true}}},
        {"a turret without its target",
         [](WeaponBeams& f) {
             f.fire_turret(f.ship, 1, 1, {0, 11, 0}, {0, 0, 50});
             turrets(f.ship)[1].target = {};
         },
         {}},
        {"each object's mounts, then its turrets, objects in the region's order",
         [](WeaponBeams& f) {
             f.fire_turret(f.ship, 0, 1, {0, 10, 0}, {0, 0, 50});
             fire_mount(f.ship, 1, 1, {1, 2, 3}, {4, 5, 6});
             fire_mount(f.fighter, 1, 1, {7, 8, 9}, {1, 1, 1});
         },
         {{{1, 2, 3}, {4, 5, 6}, true}, {{0, 10, 0}, {0, 0, 50}, true}, {{7, 8, 9}, {1, 1, 1}, false}}},
        {"the player's turrets in the carrier's cockpit: the mounts alone",
         [](WeaponBeams& f) {
             player = f.ship;
             view_mode = 0;
             f.fire_turret(f.ship, 0, 1, {0, 10, 0}, {0, 0, 50});
             fire_mount(f.ship, 0, 1, {1, 2, 3}, {4, 5, 6});
             f.fire_turret(f.fighter, 0, 1, {500, 10, 0}, {0, 0, 50});
         },
         {{{1, 2, 3}, {4, 5, 6}, true}, {{500, 10, 0}, {0, 0, 50}, false}}},
        {"the player's turrets in an outside view",
         [](WeaponBeams& f) {
             player = f.ship;
             f.fire_turret(f.ship, 0, 1, {0, 10, 0}, {0, 0, 50});
         },
         {{{0, 10, 0}, {0, 0, 50}, true}}},
        {"the multiplayer program sweeps from the turret's mount",
         [](WeaponBeams& f) {
             multiplayer_program = true;
             f.fire_turret(f.ship, 1, 1, {9, 9, 9}, {9, 9, 9});
             turrets(f.ship)[1].aim_direction = vec3d(0, 0, 0);
         },
         {{{0, 11, 0}, {0, 11 - 11 * 50 / std::sqrt(11.0 * 11 + 100 * 100), 100 * 50 / std::sqrt(11.0 * 11 + 100 * 100)},
           true}}},
        {"in camera space",
         [](WeaponBeams& f) {
             render_origin = vec3d(0, 0, -10);
             fire_mount(f.ship, 0, 1, {1, 2, 3}, {4, 5, 6});
         },
         {{{1, 2, 13}, {4, 5, 16}, true}}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        for (dynamic* d : {ship, fighter}) {
            std::memset(block_bytes(d->mounts).data(), 0, block_bytes(d->mounts).size());
            std::memset(block_bytes(d->turrets).data(), 0, block_bytes(d->turrets).size());
        }
        player = nullptr, view_mode = 31, multiplayer_program = false, render_origin = vec3d(0, 0, 0);
        c.set(*this);
        const std::vector<weapon_beam> got = effects_weapon_beams(r, camera);
        ASSERT_EQ(got.size(), c.beams.size());
        for (size_t i = 0; i < got.size(); ++i) {
            expect_near(got[i].start, c.beams[i].start, "start");
            expect_near(got[i].end, c.beams[i].end, "end");
            EXPECT_EQ(got[i].big, c.beams[i].big) << i;
            EXPECT_STREQ(got[i].texture, "beam.tga");
        }
    }
}

// The queued records the particle manager draws: the ends, the end again,
// the wide flag, and a camera matrix whose eye is the camera-space origin
// whatever the frame's offset.
TEST_F(WeaponBeams, TheQueuedBeamsFaceTheEyeAtTheOrigin) {
    zrFastParticleManager& m = *zrFastParticleManager::instance();
    m.clearBeams();
    fire_mount(ship, 0, 1, {1, 2, 3}, {4, 5, 6});
    fire_mount(fighter, 0, 1, {7, 8, 9}, {1, 1, 1});
    camera.origin = vec3d(300, -200, 40);
    effects_queue_weapon_beams(r, camera);
    ASSERT_EQ(m.beams.size(), 2u);
    const beam_record& b = m.beams[0];
    EXPECT_FLOAT_EQ(b.start.x, 301);
    EXPECT_FLOAT_EQ(b.end.z, 46);
    EXPECT_FLOAT_EQ(b.spare.z, 46);
    EXPECT_EQ(b.big, 1);
    EXPECT_EQ(m.beams[1].big, 0);
    zrMatrix inverse;
    zrMatrix::inverse(inverse, b.cameraMatrix);
    const zrVector eye = inverse.getTranslation();
    EXPECT_NEAR(eye.x, 0, 1e-4);
    EXPECT_NEAR(eye.y, 0, 1e-4);
    EXPECT_NEAR(eye.z, 0, 1e-4);
}

}  // namespace
