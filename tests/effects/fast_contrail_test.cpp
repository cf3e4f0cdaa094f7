// The contrail and the smoke grenade under a fixed seed: how each is built,
// how fast the trail leaves, how the cloud rises, sinks and ends, their
// colours, and the systems the object code's contracts make of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "effects/effects.h"
#include "render/render.h"
#include "tests/effects/fast_systems_fixture.h"

namespace {

class FastContrail : public FastSystemsTest {};

TEST_F(FastContrail, ConstructionRows) {
    struct row {
        const char* name;
        std::unique_ptr<zrFastParticles> system;
        int capacity;
        bool captured, autoRemove;
        float maxLife, emitTime;
        zrModel* owner;
    };
    row rows[] = {
        {"trail", std::make_unique<zrFastContrail>(&model, "spark.tga", zrVector(1, 2, -3), 0.5f, false), 50, true,
         false, 2, -1, &model},
        {"big trail", std::make_unique<zrFastContrail>(&model, "spark.tga", zrVector(0, 0, 0), 4, true), 100, true,
         false, 2, -1, &model},
        {"grenade", std::make_unique<zrFastSmokeGrenade>(), 500, false, true, 20, 50, nullptr},
    };
    for (const row& r : rows) {
        const zrFastParticles& s = *r.system;
        EXPECT_EQ(s.capacity, r.capacity) << r.name;
        EXPECT_EQ(int(s.particles.size()), r.capacity) << r.name;
        EXPECT_EQ(s.blendMode, 0) << r.name;
        EXPECT_EQ(s.useCapturedCamera, r.captured) << r.name;
        EXPECT_FALSE(s.whiteByLife) << r.name;
        EXPECT_EQ(s.autoRemove, r.autoRemove) << r.name;
        EXPECT_EQ(s.maxLife, r.maxLife) << r.name;
        EXPECT_EQ(s.emitTime, r.emitTime) << r.name;
        EXPECT_TRUE(s.emitting) << r.name;
        EXPECT_EQ(s.ownerModel, r.owner) << r.name;
        EXPECT_TRUE(s.children.empty()) << r.name;
    }
    // Every particle born at once: the trail's at its emitter with its size.
    const auto& trail = static_cast<const zrFastContrail&>(*rows[0].system);
    for (const zrFastParticle& p : trail.particles) {
        EXPECT_EQ(p.position.x, 1);
        EXPECT_EQ(p.position.z, -3);
        EXPECT_EQ(p.size, 0.5f);
        EXPECT_GE(p.life, 1);
        EXPECT_LE(p.life, 2);
    }
    for (const zrFastParticle& p : rows[2].system->particles) {
        EXPECT_EQ(p.size, 7.5f);
        EXPECT_EQ(p.velocity.y, 1.5f);
        EXPECT_LE(p.life, 20);
    }
}

TEST_F(FastContrail, TrailSpeedsSmallAndBig) {
    // A small trail leaves at 2 to 4 units a second on the tuned model and
    // scales with the model; a big one keeps its direction and goes up to 11
    // times faster whatever the model's size.
    struct speed_case {
        const char* name;
        float modelFactor;
        bool big;
        float lowest, highest;
    };
    const speed_case cases[] = {
        {"small, tuned size", 1, false, 2, 4.01f},
        {"small, twice the size", 2, false, 4, 8.02f},
        {"big, tuned size", 1, true, 2, 44.1f},
        {"big, twice the size", 2, true, 2, 44.1f},
    };
    for (const speed_case& c : cases) {
        model.boundsMax = zrVector(8.6314f, 7.083f, 11.38256f) * c.modelFactor;
        zrFastContrail trail(&model, "spark.tga", zrVector(0, 0, 0), 1, c.big);
        float fastest = 0;
        for (const zrFastParticle& p : trail.particles) {
            const float speed = p.velocity.length();
            EXPECT_GE(speed, c.lowest) << c.name;
            EXPECT_LE(speed, c.highest) << c.name;
            EXPECT_LT(p.velocity.z, 0) << c.name;  // always backwards
            EXPECT_LE(std::fabs(p.velocity.x / p.velocity.z), 0.1f / 2 + 1e-6f) << c.name;
            fastest = std::max(fastest, speed);
        }
        if (c.big) EXPECT_GT(fastest, 8 * c.modelFactor) << c.name << ": the factor of up to 11 shows";
    }
}

TEST_F(FastContrail, ColoursByLifeWithTheGrenadesHoldAt255) {
    zrFastContrail trail(&model, "spark.tga", zrVector(0, 0, 0), 1, false);
    zrFastSmokeGrenade cloud;
    struct colour_case {
        zrFastParticles* system;
        float life;
        uint32_t colour;
    };
    const colour_case cases[] = {
        {&trail, 2, 0xFFFFFFFFu},  {&trail, 1, 0x7F7F7F7Fu}, {&trail, 0, 0},
        {&cloud, 20, 0xFFFFFFFFu},  // a full-life puff is opaque, not transparent
        {&cloud, 10, 0x80FFFFFFu}, {&cloud, 5, 0x40FFFFFFu}, {&cloud, 0, 0x00FFFFFFu},
    };
    for (const colour_case& c : cases) {
        c.system->particles[0].life = c.life;
        c.system->colourByLife(0);
        EXPECT_EQ(c.system->particles[0].colour, c.colour) << c.life;
    }
}

TEST_F(FastContrail, TheGrenadesPuffsRiseSinkAndTheCloudEnds) {
    zrFastSmokeGrenade cloud;
    // A puff long to live: up at first, highest after about two seconds, then down.
    auto it = std::find_if(cloud.particles.begin(), cloud.particles.end(),
                           [](const zrFastParticle& p) { return p.life > 4; });
    ASSERT_NE(it, cloud.particles.end());
    const size_t i = size_t(it - cloud.particles.begin());
    const float horizontal = std::hypot(it->velocity.x, it->velocity.z);
    EXPECT_LE(horizontal, 100.0f / 65 * std::sqrt(2.0f));
    float heights[6];
    for (float& h : heights) {
        cloud.update(0.5f);
        h = cloud.particles[i].position.y;
    }
    EXPECT_NEAR(heights[0], 0.55f, 1e-4);
    EXPECT_NEAR(heights[2], 1.05f, 1e-4);  // the top
    EXPECT_LT(heights[5], heights[2]);
    EXPECT_NEAR(cloud.particles[i].velocity.y, 1.5f - 6 * 0.5f * 0.8f, 1e-4);

    // A puff born with no life is born again at its first update.
    zrFastSmokeGrenade fresh;
    fresh.particles[0].life = 0;
    fresh.update(0.01f);
    EXPECT_GT(fresh.particles[0].life, 0);
    EXPECT_EQ(fresh.particles[0].velocity.y, 1.5f);

    // 50 seconds of puffs, then the rest expire within 20 more.
    zrFastSmokeGrenade timed;
    for (int step = 0; step < 99; ++step) timed.update(0.5f);
    EXPECT_TRUE(timed.emitting);
    timed.update(0.5f);
    EXPECT_FALSE(timed.emitting);
    EXPECT_GT(timed.liveCount, 0);
    for (int step = 0; step < 41; ++step) timed.update(0.5f);
    EXPECT_LT(timed.liveCount, 1);
}

TEST_F(FastContrail, TheObjectCodesContractsMakeSystemsOfTheManager) {
    tag_fx_register();
    zrFastParticleManager& m = *zrFastParticleManager::instance();

    // A contrail on a tag: linked both ways, and gone with the tag's release.
    zrTag tag;
    zrFastParticles* made = trail_fx_contrail(&model, &tag, "spark.tga", 0.5f, zrVector(0, 1, -5), 1);
    auto* trail = dynamic_cast<zrFastContrail*>(made);
    ASSERT_NE(trail, nullptr);
    tag.emitter = trail;
    EXPECT_EQ(trail->trigger, &tag);
    EXPECT_TRUE(trail->bigTrail);
    EXPECT_EQ(trail->particleSize, 0.5f);
    EXPECT_EQ(trail->emitterOffset.z, -5);
    EXPECT_EQ(m.systemCount(), 1);
    tag_release_emitter(trail);
    EXPECT_EQ(tag.emitter, nullptr);
    EXPECT_EQ(m.systemCount(), 0);

    // The grenade's cloud stands upright where the grenade was.
    zrMatrix turned;
    turned.m[0] = 0, turned.m[1] = 1, turned.m[4] = -1, turned.m[5] = 0;
    turned.setTranslation(zrVector(10, 20, 30));
    model.setWorldMatrix(&turned);
    auto* cloud = dynamic_cast<zrFastSmokeGrenade*>(blast_fx_smoke_grenade(&model));
    ASSERT_NE(cloud, nullptr);
    EXPECT_TRUE(cloud->useStoredMatrix);
    zrMatrix upright;
    upright.setTranslation(zrVector(10, 20, 30));
    for (int k = 0; k < 16; ++k) EXPECT_EQ(cloud->cameraMatrix.m[k], upright.m[k]) << k;

    // Damage fire drifting back for three seconds.
    auto* fire = dynamic_cast<zrFastFire*>(blast_fx_damage_fire(&model, zrVector(0, 0, -25), 3));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->drift.z, -25);
    EXPECT_EQ(fire->emitTime, 3);
    EXPECT_EQ(m.systemCount(), 2);

    // A shock wave's hit sprays white sparks that join the model's emitters;
    // a model gone first is not touched when the spray goes.
    auto hull = std::make_unique<zrModel>();
    hull->boundsMax = zrVector(1, 1, 1);
    hull->largeShip = true;
    blast_fx_hit_sparks(hull.get(), zrVector(0, 0, 1), zrVector(0, 0, 1));
    ASSERT_EQ(hull->emitters.size(), 1u);
    auto* spray = dynamic_cast<zrFastImpact*>(hull->emitters[0]);
    ASSERT_NE(spray, nullptr);
    EXPECT_TRUE(spray->whiteByLife);
    EXPECT_EQ(spray->particles[0].size, 1.0f);
    EXPECT_EQ(m.systemCount(), 3);
    hull.reset();
    m.reset();
    EXPECT_EQ(m.systemCount(), 0);

    // A renderer that draws nothing gets recorded stand-ins.
    ::gfx = nullptr;
    EXPECT_NE(dynamic_cast<tag_fx_standin*>(blast_fx_smoke_grenade(&model)), nullptr);
    EXPECT_NE(dynamic_cast<tag_fx_standin*>(trail_fx_contrail(&model, &tag, "spark.tga", 1, zrVector(), 0)), nullptr);
    tag_fx_reset();  // before the tag goes
}

}  // namespace
