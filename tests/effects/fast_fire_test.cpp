// The burning effects under a fixed seed: how each is built, the model-size
// scale, how long each emits and when it ends, and the smoke's grey.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "effects/effects.h"
#include "render/render.h"
#include "tests/effects/fast_systems_fixture.h"

namespace {

class FastFire : public FastSystemsTest {};

TEST_F(FastFire, ConstructionRows) {
    struct row {
        const char* name;
        std::unique_ptr<zrFastParticles> system;
        int capacity, blend;
        bool captured, white, autoRemove;
        float maxLife, emitTime;
        bool emitting;
        size_t children;
    };
    row rows[] = {
        {"explosion", std::make_unique<zrFastExplosion>(&model, nullptr, 0), 100, 0, true, false, true, 1, -1, true, 1},
        {"body explosion", std::make_unique<zrFastExplosion>(&model), 100, 0, true, false, false, 1, -1, true, 0},
        {"fire", std::make_unique<zrFastFire>(&model, zrVector(0, 1, 0), -1.0f), 100, 0, true, false, false, 2, 7.5f,
         true, 1},
        {"smoke 0", std::make_unique<zrFastSmoke>(&model, zrVector(0, 0, 0), 0, 0), 100, 1, false, false, true, 2, -1,
         true, 0},
        {"smoke 1", std::make_unique<zrFastSmoke>(&model, zrVector(0, 0, 0), 0, 1), 100, 1, false, false, true, 2,
         7.5f, true, 0},
        {"impact", std::make_unique<zrFastImpact>(&model, zrVector(1, 2, 3), zrVector(0, 0, 1)), 50, 0, true, true,
         false, 1, -1, false, 0},
        {"planetfall", std::make_unique<zrFastPlanetfall>(&model, 25, true), 25, 0, true, false, false, 0.5f, -1, true,
         0},
    };
    for (const row& r : rows) {
        const zrFastParticles& s = *r.system;
        EXPECT_EQ(s.capacity, r.capacity) << r.name;
        EXPECT_EQ(s.blendMode, r.blend) << r.name;
        EXPECT_EQ(s.useCapturedCamera, r.captured) << r.name;
        EXPECT_EQ(s.whiteByLife, r.white) << r.name;
        EXPECT_EQ(s.autoRemove, r.autoRemove) << r.name;
        EXPECT_EQ(s.maxLife, r.maxLife) << r.name;
        EXPECT_EQ(s.emitTime, r.emitTime) << r.name;
        EXPECT_EQ(s.emitting, r.emitting) << r.name;
        EXPECT_EQ(s.children.size(), r.children) << r.name;  // no glow: smoke children
        EXPECT_EQ(s.ownerModel, &model) << r.name;
        for (const zrFastParticle& p : s.particles) EXPECT_GT(p.life + 1, 0.999f) << r.name;  // all spawned
    }
    EXPECT_EQ(model.emitters.size(), 1u);  // the impact joined its model
    model.largeExplosion = true;
    EXPECT_EQ(zrFastExplosion(&model, nullptr, 0).capacity, 1250);
    EXPECT_EQ(zrFastSmoke(&model, zrVector(0, 0, 0), 0, 0).capacity, 500);
}

TEST_F(FastFire, TheModelSizeScaleAndItsEnlargement) {
    zrVector s = fast_model_scale(&model, true);
    EXPECT_NEAR(s.x, 1, 1e-6);
    EXPECT_NEAR(s.y, 1, 1e-6);
    EXPECT_NEAR(s.z, 1, 1e-6);
    EXPECT_EQ(fast_model_scale(nullptr, true).z, 1);
    struct depth_case {
        float depth, kept, enlarged;
    };
    const depth_case cases[] = {{0.2f, 0.2f / 11.38256f, 50 * 0.2f / 11.38256f},
                                {0.5f, 0.5f / 11.38256f, 25 * 0.5f / 11.38256f},
                                {1.0f, 1.0f / 11.38256f, 1.0f / 11.38256f}};
    for (const depth_case& c : cases) {
        model.boundsMax.z = c.depth;
        EXPECT_NEAR(fast_model_scale(&model, false).z, c.kept, 1e-6) << c.depth;
        EXPECT_NEAR(fast_model_scale(&model, true).z, c.enlarged, 1e-5) << c.depth;
        EXPECT_NEAR(zrFastExplosion(&model, nullptr, 0).scale.z, c.enlarged, 1e-5) << c.depth;
        EXPECT_NEAR(zrFastExplosion(&model).scale.z, c.kept, 1e-6) << c.depth;
        EXPECT_NEAR(zrFastFire(&model, zrVector(0, 0, 0), 1).scale.z, c.kept, 1e-6) << c.depth;
    }
}

TEST_F(FastFire, EmissionAndEndings) {
    // The explosion never ends by itself and turns half a turn a second.
    zrFastExplosion boom(&model);
    boom.update(5);
    EXPECT_EQ(boom.liveCount, 100);
    EXPECT_NEAR(boom.angle, 5 * 3.14159265f, 1e-4);
    for (const zrFastParticle& p : boom.particles) EXPECT_EQ(p.life, 0);
    // A fire of 0 s stops at its first update.
    zrFastFire out(&model, zrVector(0, 0, 0), 0);
    out.update(0.01f);
    EXPECT_FALSE(out.emitting);
    // A timed planetfall burns 2 s, then ends through its live count; an untimed one goes on.
    zrFastPlanetfall timed(&model, 25, true), untimed(&model, 25, false);
    for (int i = 0; i < 30; ++i) timed.update(0.1f), untimed.update(0.1f);
    EXPECT_FALSE(timed.emitting);
    EXPECT_LT(timed.liveCount, 1);
    EXPECT_TRUE(untimed.emitting);
    EXPECT_EQ(untimed.liveCount, 25);
    // The impact ends as soon as its particles have expired.
    zrFastImpact hit(&model, zrVector(0, 0, 0), zrVector(1, 0, 0));
    hit.update(0.9f);
    EXPECT_EQ(hit.liveCount, 50);
    hit.update(0.2f);
    EXPECT_EQ(hit.liveCount, 0);
    EXPECT_NEAR(hit.particles[0].velocity.length(), 56.5f, 1e-3);
    EXPECT_EQ(hit.particles[0].size, 0.25f);
}

TEST_F(FastFire, TheSmokeGreysAndIsOpaqueAtFullLife) {
    zrFastSmoke smoke(&model, zrVector(0, 0, 0), 0, 0);
    struct grey_case {
        float life;
        uint32_t colour;
    };
    const grey_case cases[] = {{2, 0xFFFFFFFFu}, {1, 0x80808080u}, {0.5f, 0x40404040u}, {0, 0}};
    for (const grey_case& c : cases) {
        smoke.particles[0].life = c.life;
        smoke.colourByLife(0);
        EXPECT_EQ(smoke.particles[0].colour, c.colour) << c.life;
    }
}

TEST_F(FastFire, SystemsOutlivingTheirModelLeaveItAlone) {
    // A wreck's fire and its smoke, an explosion and its smoke, and an
    // impact in the model's emitters, still in the manager when the model
    // goes: the manager's purge must not reach the freed model.
    zrFastParticleManager& m = *zrFastParticleManager::instance();
    auto wreck = std::make_unique<zrModel>();
    wreck->boundsMax = zrVector(1, 1, 1);
    m.add(new zrFastFire(wreck.get(), zrVector(0, 0, -25), 3));
    m.add(new zrFastExplosion(wreck.get(), nullptr, 0));
    m.add(new zrFastImpact(wreck.get(), zrVector(0, 0, 0), zrVector(0, 1, 0)));
    m.add(new zrFastPlanetfall(wreck.get(), 25, true));
    ASSERT_EQ(m.systemCount(), 4);
    wreck.reset();
    m.reset();  // under the address checker a touch of the model fails here
    EXPECT_EQ(m.systemCount(), 0);
}

TEST_F(FastFire, TheModelsExplosionsAndPlanetfallsAreSystemsOfTheManager) {
    tag_fx_register();
    zrTag tag;
    zrFastParticleManager& m = *zrFastParticleManager::instance();
    auto* boom = dynamic_cast<zrFastExplosion*>(render_import.createTagExplosion(&model, &tag, false));
    ASSERT_NE(boom, nullptr);
    tag.emitter = boom;
    EXPECT_EQ(boom->trigger, &tag);
    EXPECT_TRUE(boom->autoRemove);  // the first form: a tag's
    auto* body = dynamic_cast<zrFastExplosion*>(render_import.createTagExplosion(&model, nullptr, false));
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->autoRemove);
    auto* jet = dynamic_cast<zrFastPlanetfall*>(render_import.createPlanetfall(&model, 25, 1));
    ASSERT_NE(jet, nullptr);
    EXPECT_EQ(jet->burnTime, 2);
    auto* scripted = dynamic_cast<zrFastPlanetfall*>(render_import.createPlanetfall(&model, 250, 0));
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(scripted->burnTime, -1);
    EXPECT_EQ(m.systemCount(), 4);
    for (zrFastParticles* s : {static_cast<zrFastParticles*>(boom), static_cast<zrFastParticles*>(body),
                               static_cast<zrFastParticles*>(jet), static_cast<zrFastParticles*>(scripted)})
        render_import.deleteFastParticles(s);
    EXPECT_EQ(m.systemCount(), 0);
    EXPECT_EQ(tag.emitter, nullptr);
    EXPECT_EQ(tag.state4, 1);  // played
    // A renderer that draws nothing gets the recorded stand-ins.
    ::gfx = nullptr;
    zrFastParticles* standIn = render_import.createTagExplosion(&model, nullptr, false);
    EXPECT_NE(dynamic_cast<tag_fx_standin*>(standIn), nullptr);
    tag_fx_reset();
}

}  // namespace
