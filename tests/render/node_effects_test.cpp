// Node transition effects on the console device under a clock the test
// sets: the phase, start, switches and ramp level of every mode frame by
// frame, the world tick's side of the clock, the progress, the ramp
// coordinates and the effect anchor.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/gfx_con.h"
#include "render/model/model.h"
#include "render/model/model_writer.h"
#include "render/model/node_effects.h"
#include "render/services.h"
#include "tests/support/box_node.h"

namespace {

uint32_t clock_ms = 0;

class NodeEffects : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = gfx;
        gfx = &console;
        node_effects_reset();
        clock_ms = 0;
        node_effect_clock = [] { return clock_ms; };
        render_import = {};
    }
    void TearDown() override {
        model.reset();
        node_effect_clock = &platform::time_ms;
        node_effects_reset();
        render_import = {};
        gfx = saved_;
    }
    // A hull of half size 10 with a child box at z 5 and a grandchild.
    zrModel* ship() {
        model_desc d;
        d.root = qvtest::box_node("Hull", 10);
        model_node_desc turret = qvtest::box_node("Turret", 1, {0, 0, 5});
        turret.children.push_back(qvtest::box_node("Barrel", 0.5f, {0, 0, 2}));
        d.root.children = {turret};
        model = qvtest::load_model(d, "ship.3D");
        model->updateTransforms(0);
        return model.get();
    }

    GfxCon console;
    Gfx* saved_ = nullptr;
    std::unique_ptr<zrModel> model;
};

TEST_F(NodeEffects, EveryModeFrameByFrame) {
    static int transporters = 0;
    transporters = 0;
    render_import.createTransporter = [](zrModel*) -> zrFastParticles* {
        ++transporters;
        return nullptr;
    };
    // A frame: the clock, then what the root holds after its clock step.
    // `on` is the mode's switch: effectActive (1-3), transporterActive (4, 5), dissolveActive (6).
    struct frame {
        uint32_t at;
        int32_t phase, start, mode;
        bool on;
        int level;  // the last ramp level written; -1: not checked
    };
    struct row {
        const char* what;
        int mode;
        bool reverse;
        float duration;
        std::vector<frame> frames;
    };
    const row rows[] = {
        {"jump: the ramp runs down from 255 over the duration", 1, false, 5.0f,
         {{1000, 0, 1000, 1, false, 255}, {3500, 0, 1000, 1, false, 127}, {5500, 0, 1000, 1, false, 25},
          {9000, 0, 1000, 1, false, 0}}},
        {"cloak out: starts at once, ends in place and keeps drawing cloaked", 2, true, 3.0f,
         {{1000, 17, 1000, 2, true, 255}, {2500, 17, 1000, 2, true, 127}, {4100, 1, 1000, 2, false, -1},
          {9000, 1, 1000, 2, false, -1}}},
        {"cloak in: back to ordinary drawing at its end", 3, true, 1.5f,
         {{1000, 18, 1000, 3, true, 255}, {1750, 18, 1000, 3, true, 127}, {2600, 0, 1000, 0, false, -1}}},
        {"transporter in: starts at the first step, ends with mode 0", 4, true, 2.0f,
         {{1500, 18, 1500, 4, true, -1}, {3000, 18, 1500, 4, true, -1}, {3600, 0, 1500, 0, false, -1}}},
        {"transporter out: stays in its end state", 5, false, 1.0f,
         {{1500, 17, 1500, 5, true, -1}, {2600, 1, 1500, 5, false, -1}}},
        {"dissolve: its own flag, and nothing ends it", 6, false, 1.0f,
         {{1500, 17, 1500, 6, true, -1}, {9000, 17, 1500, 6, true, -1}}},
    };
    for (const row& r : rows) {
        zrModel* m = ship();
        clock_ms = 1000;
        m->setEffectDuration(r.duration);
        m->setNodeEffect(r.mode, 100.0f, 100, nullptr, r.reverse, r.mode == 4, false);
        for (const frame& f : r.frames) {
            clock_ms = f.at;
            node_effect_clock_step(m);
            const bool on = r.mode == 6 ? m->dissolveActive != 0 : r.mode >= 4 ? m->transporterActive : m->effectActive;
            EXPECT_EQ(m->effectPhase, f.phase) << r.what << " at " << f.at;
            EXPECT_EQ(m->effectStart, f.start) << r.what << " at " << f.at;
            EXPECT_EQ(m->effectMode, f.mode) << r.what << " at " << f.at;
            EXPECT_EQ(on, f.on) << r.what << " at " << f.at;
            if (f.level >= 0) {
                EXPECT_EQ(node_effect_ramp_level(), f.level) << r.what << " at " << f.at;
            }
        }
    }
    EXPECT_EQ(transporters, 2);  // modes 4 and 5, once each
}

TEST_F(NodeEffects, TheSettersWriteTheSubtreeAndTheEndOfACloakResetsIt) {
    zrModel* m = ship();
    zrModel* barrel = m->findNode("Barrel");
    clock_ms = 500;
    m->setEffectDuration(1.5f);
    m->setNodeEffect(3, 100.0f, 100, nullptr, true, true, true);
    EXPECT_EQ(barrel->effectMode, 3);
    EXPECT_EQ(barrel->effectFlags, 7u);
    EXPECT_EQ(barrel->effectPhase, 2);
    EXPECT_EQ(barrel->effectStart, 500);
    EXPECT_EQ(barrel->effectDuration, 1.5f);
    node_effect_clock_step(m);  // only the root runs the clock
    EXPECT_EQ(m->effectPhase, 18);
    EXPECT_EQ(barrel->effectPhase, 2);
    EXPECT_TRUE(barrel->effectActive);  // the switch is the subtree's
    clock_ms = 2100;
    node_effect_clock_step(m);
    // The whole tree: mode 0, reverse set, along y clear.
    for (zrModel* n : {m, m->findNode("Turret"), barrel}) {
        EXPECT_EQ(n->effectMode, 0);
        EXPECT_EQ(n->effectPhase, 0);
        EXPECT_EQ(n->effectFlags, 2u);
        EXPECT_FALSE(n->effectActive);
    }

    // Lightning: a new bolt on switching on only.
    clock_ms = 3000;
    m->setLightningEffect(true);
    EXPECT_TRUE(barrel->lightningEffect);
    EXPECT_EQ(barrel->boltStart, 3000);
    EXPECT_EQ(barrel->boltState[2], -1);
    barrel->boltState[0] = 7;
    clock_ms = 4000;
    m->setLightningEffect(true);
    EXPECT_EQ(barrel->boltStart, 3000);
    EXPECT_EQ(barrel->boltState[0], 7);
}

TEST_F(NodeEffects, TheWorldTickRunsTheClockOfAModelTheDrawDidNotReach) {
    zrModel* m = ship();
    clock_ms = 0;
    m->setEffectDuration(1.0f);
    m->setNodeEffect(3, 100.0f, 100, nullptr, true, false, false);
    // Drawn: the draw ran the clock, so the tick leaves it alone once.
    m->effectDrawn = true;
    clock_ms = 100;
    node_effect_tick(m);
    EXPECT_EQ(m->effectPhase, 2);
    EXPECT_FALSE(m->effectDrawn);
    // Not drawn since: every tick steps it, and the fade ends without a display.
    node_effect_tick(m);
    EXPECT_EQ(m->effectPhase, 18);
    clock_ms = 1200;
    node_effect_tick(m);
    EXPECT_EQ(m->effectMode, 0);
    node_effect_tick(nullptr);  // no model: nothing
}

TEST_F(NodeEffects, Progress) {
    zrModel* m = ship();
    clock_ms = 1000;
    m->setEffectDuration(2.0f);
    m->setNodeEffect(5, 100.0f, 100, nullptr, false, true, false);
    clock_ms = 5000;
    EXPECT_EQ(m->effectProgress(), 0.0f);  // waits for its first step
    node_effect_clock_step(m);
    clock_ms = 6000;
    EXPECT_FLOAT_EQ(m->effectProgress(), 0.5f);
    EXPECT_FLOAT_EQ(m->effectProgress2(), 0.5f);
    // Starts past 2^31 ms and clock wraps are ordinary starts.
    clock_ms = 0xFFFFFF00u;
    m->setNodeEffect(2, 100.0f, 100, nullptr, true, false, false);
    clock_ms = 0x00000300u;
    EXPECT_NEAR(m->effectProgress(), 1.024f / 2.0f, 1e-4);  // 1,024 ms across the wrap
    m->setEffectDuration(0.0f);  // no duration: done at once
    EXPECT_EQ(m->effectProgress(), 1.0f);
}

TEST_F(NodeEffects, RampCoordinatesFollowTheAxisAndAreBuiltOncePerAxis) {
    zrModel* m = ship();
    m->boundsMin = {-10, -20, -10};
    m->boundsMax = {10, 20, 10};
    zrModel* turret = m->findNode("Turret");
    zrMesh* mesh = turret->mesh;
    ASSERT_FALSE(mesh->vertices.empty());
    auto range = [&](auto field) {
        float lo = 1e9f, hi = -1e9f;
        for (const zrVertex& v : mesh->vertices) lo = std::min(lo, v.*field), hi = std::max(hi, v.*field);
        return std::pair{lo, hi};
    };
    turret->nodeFlags |= 1;  // its own transform rule stays
    turret->setNodeEffect(2, 100.0f, 100, nullptr, true, true, false);
    node_effect_ramp_coordinates(turret);
    // z of the turret's box: 4..6 of the root's -10..10.
    EXPECT_NEAR(range(&zrVertex::su).first, 14.0f / 20.0f * 0.98f + 0.01f, 1e-5);
    EXPECT_NEAR(range(&zrVertex::su).second, 16.0f / 20.0f * 0.98f + 0.01f, 1e-5);
    EXPECT_EQ(range(&zrVertex::sv).first, 0.5f);
    EXPECT_EQ(turret->nodeFlags, 0x1001u);
    // The same axis again: not rebuilt.
    mesh->vertices[0].su = -7;
    node_effect_ramp_coordinates(turret);
    EXPECT_EQ(mesh->vertices[0].su, -7.0f);
    // Mode 1 along y takes the other axis (y of the turret: -1..1 of -20..20).
    turret->setNodeEffect(1, 100.0f, 100, nullptr, false, true, false);
    node_effect_ramp_coordinates(turret);
    EXPECT_EQ(turret->nodeFlags, 0x2001u);
    EXPECT_NEAR(range(&zrVertex::su).first, 19.0f / 40.0f * 0.98f + 0.01f, 1e-5);
    // Mode 0 builds nothing; a flat root gives the middle of the ramp.
    turret->setNodeEffect(0, 100.0f, 100, nullptr, false, false, false);
    node_effect_ramp_coordinates(turret);
    EXPECT_EQ(turret->nodeFlags, 0x2001u);
    m->boundsMax.z = m->boundsMin.z;
    turret->setNodeEffect(3, 100.0f, 100, nullptr, false, false, false);
    node_effect_ramp_coordinates(turret);
    EXPECT_EQ(range(&zrVertex::su).first, 0.5f);
    EXPECT_EQ(range(&zrVertex::su).second, 0.5f);
}

TEST_F(NodeEffects, TheAnchorIsSharedWithOwnedChildrenAndOutlivesItsNodeWhileHeld) {
    zrModel* m = ship();
    zrModel outsider;
    m->attachChild(&outsider);
    m->shareEffectAnchor(true);
    EffectAnchor* anchor = m->effectAnchor;
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->node, m);
    EXPECT_EQ(m->findNode("Turret")->effectAnchor, anchor);
    EXPECT_EQ(m->findNode("Barrel")->effectAnchor, nullptr);  // children only, not deeper
    EXPECT_EQ(outsider.effectAnchor, nullptr);                 // not owned
    m->detachChild(&outsider);
    // An effect holds it: the root lets go, the anchor stays until released.
    ++anchor->refCount;
    model.reset();
    EXPECT_EQ(anchor->node, nullptr);
    effect_anchor_release(anchor);  // freed here (the leak check sees it otherwise)

    zrModel* again = ship();
    again->setNodeEffect(1, 100.0f, 100, nullptr, false, false, false);  // makes one too
    ASSERT_NE(again->effectAnchor, nullptr);
    again->shareEffectAnchor(false);
    EXPECT_EQ(again->effectAnchor, nullptr);
    EXPECT_EQ(again->findNode("Turret")->effectAnchor, nullptr);  // none left pointing at the freed one
}

TEST_F(NodeEffects, OnTheConsoleTheRampIsNeverWrittenThroughNull) {
    zrModel* m = ship();
    EXPECT_EQ(m->findNode("Barrel")->getAlphaRampTexture(), m->getAlphaRampTexture());
    zrModel::fillAlphaRamp(m->getAlphaRampTexture(), 100, false);
    zrModel::fillAlphaUniform(m->getAlphaRampTexture(), 0.5f);
    EXPECT_EQ(node_effect_ramp_level(), 100);
}

TEST_F(NodeEffects, TheFlareQuad) {
    // At 4.5 s of a 5 s jump the level is 25: B = 6, half-size 400 sin(7 pi / 32), alpha byte 1.
    node_effect_flare_vertex q[4];
    node_effect_flare_quad(6, {10, 20, 300}, q);
    const float half = 400.0f * std::sin(7.0f / 32.0f * 3.14159265f);
    EXPECT_NEAR(q[0].x, 10 - half, 1e-3);
    EXPECT_NEAR(q[2].y, 20 + half, 1e-3);
    EXPECT_EQ(q[1].z, 300.0f);
    EXPECT_EQ(q[2].u, 1.0f);
    EXPECT_EQ(q[3].v, 1.0f);
    const struct {
        int B;
        uint32_t colour;
    } alpha[] = {{1, 0x01FFFFFFu}, {14, 0x01FFFFFFu}, {15, 0x00FFFFFFu}, {31, 0x00FFFFFFu}};
    for (const auto& a : alpha) {
        node_effect_flare_quad(a.B, {0, 0, 0}, q);
        EXPECT_EQ(q[0].colour, a.colour) << a.B;
    }
}

}  // namespace
