// The break-up of a model tree: the pieces' start values under a fixed seed,
// their motion, delays, fade and bounce, the body emitters and their reset,
// the timed tags' lead-in and the dying step's blast and end values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "tests/render/console_models.h"
#include "tests/support/box_node.h"

namespace {

std::vector<std::string> breakup_calls;

zrFastParticles* breakup_fake_system(int n) { return reinterpret_cast<zrFastParticles*>(uintptr_t(0x2000 + 16 * n)); }

class Breakup : public ConsoleModels {
protected:
    void SetUp() override {
        ConsoleModels::SetUp();
        breakup_calls.clear();
        render_import = {};
        render_import.createTagExplosion = [](zrModel* node, zrTag*, bool) {
            breakup_calls.push_back(std::string("explosion ") + node->getMeshName());
            return breakup_fake_system(int(breakup_calls.size()));
        };
        render_import.createPlanetfall = [](zrModel* node, int count, int flag) {
            breakup_calls.push_back(std::string("planetfall ") + node->getMeshName() + " " + std::to_string(count) +
                                    " " + std::to_string(flag));
            return breakup_fake_system(int(breakup_calls.size()));
        };
        render_import.deleteFastParticles = [](zrFastParticles*) { breakup_calls.push_back("delete"); };
        model_breakup_body_emitters = false;
    }
    void TearDown() override {
        model.reset();
        render_import = {};
        model_breakup_body_emitters = false;
        ConsoleModels::TearDown();
    }
    // A root box with the children `names`, each a box of half size 1 placed
    // at `offsets`.
    zrModel* tree(const std::vector<std::string>& names, const std::vector<vec3f>& offsets) {
        model_desc d;
        d.root = qvtest::box_node("root", 2);
        for (size_t i = 0; i < names.size(); ++i) d.root.children.push_back(qvtest::box_node(names[i], 1, offsets[i]));
        model = qvtest::load_model(d, "breakup.3D");
        model->updateTransforms(0);
        return model.get();
    }
    std::unique_ptr<zrModel> model;
};

// A hand-made piece under a hand-made parent, to pin the motion alone.
struct BreakupPair {
    zrModel* root = new zrModel;
    zrModel* piece = new zrModel;
    BreakupPair() { root->addChild(piece); }
    ~BreakupPair() { delete root; }
};

TEST_F(Breakup, StartDrawsEachPieceFromTheGeneratorInOrder) {
    zrModel* m = tree({"wing", "tail"}, {{3, 0, 0}, {0, 0, -4}});
    m->setExplodeSpeed(0.5f);
    crt::srand(1234);
    m->startBreakup();
    crt::srand(1234);
    for (int i = 0; i < 2; ++i) {
        zrModel* piece = m->getChild(i);
        const int delay = crt::rand() % 15000;
        const float spin = float(crt::rand() % 100 - 50);
        const int r1 = crt::rand(), r2 = crt::rand(), r3 = crt::rand();
        zrVector axis{float(r3), float(r2), float(r1)};
        axis.normalize();
        EXPECT_EQ(piece->breakupDelay, delay);
        EXPECT_FLOAT_EQ(piece->spinRate, spin);
        EXPECT_NEAR(piece->spinAxis.x, axis.x, 1e-6);
        EXPECT_NEAR(piece->spinAxis.z, axis.z, 1e-6);
        EXPECT_EQ(piece->breakupClock, 1u);
    }
    // The root never moves; each piece flies out along its offset at its
    // bounds' diagonal times the speed.
    const float diagonal = (m->getChild(0)->boundsMax - m->getChild(0)->boundsMin).length();
    EXPECT_GT(diagonal, 0.0f);
    EXPECT_EQ(m->breakupClock, 1u);
    EXPECT_FLOAT_EQ(m->breakupVelocity.length(), 0.0f);
    const zrVector wing = m->getChild(0)->breakupVelocity;
    EXPECT_NEAR(wing.length(), diagonal * 0.5f, 1e-4);
    EXPECT_NEAR(wing.x / wing.length(), 1.0f, 1e-5);
    const zrVector tail = m->getChild(1)->breakupStart;
    EXPECT_NEAR(tail.z, -4.0f, 1e-5);
    EXPECT_LE(m->getChild(0)->spinRate, 49.0f);
    EXPECT_GE(m->getChild(0)->spinRate, -50.0f);
}

TEST_F(Breakup, APieceMovesAlongItsVelocityAndFadesOverThirtySeconds) {
    BreakupPair p;
    p.root->breakupClock = 20000;
    p.piece->explodeSpeed = 2.0f;
    p.piece->boundsMin = {0, 0, 0};
    p.piece->boundsMax = {10, 0, 0};
    p.piece->boxPoints[9] = {3, 0, 0};
    p.piece->startBreakup();
    p.piece->breakupDelay = 0;
    EXPECT_NEAR(p.piece->breakupVelocity.x, 20.0f, 1e-5);

    struct Row {
        uint32_t clock;
        float x, opacity;
    } rows[] = {{0, 3, 1}, {5000, 13, 1 - 5.0f / 30}, {15000, 33, 0.5f}, {30000, 63, 0}, {45000, 93, 0}};
    for (const Row& r : rows) {
        p.piece->breakupClock = r.clock;
        zrMatrix b;
        ASSERT_TRUE(p.piece->breakupMatrix(&b));
        EXPECT_NEAR(b.getTranslation().x, r.x, 1e-3) << r.clock;
        EXPECT_NEAR(p.piece->opacity, r.opacity, 1e-4) << r.clock;
    }
    // The spin turns the piece about its axis by rate x t degrees.
    p.piece->spinAxis = {0, 0, 1};
    p.piece->spinRate = 18;
    p.piece->breakupClock = 5000;
    zrMatrix b, expect;
    p.piece->breakupMatrix(&b);
    expect.rotateAxis({0, 0, 1}, 90);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(b.m[i], expect.m[i], 1e-5) << i;
}

TEST_F(Breakup, APieceWaitsForItsParentsClockToPassItsDelay) {
    BreakupPair p;
    p.root->startBreakup();
    p.piece->breakupDelay = 4000;
    zrMatrix b;
    p.root->advanceBreakup(3999);
    EXPECT_EQ(p.root->breakupClock, 4000u);
    EXPECT_EQ(p.piece->breakupClock, 1u);
    EXPECT_FALSE(p.piece->breakupMatrix(&b));
    p.root->advanceBreakup(1);
    EXPECT_EQ(p.piece->breakupClock, 2u);
    EXPECT_TRUE(p.piece->breakupMatrix(&b));
    // A clock that never started stays at rest.
    BreakupPair idle;
    idle.root->advanceBreakup(1000);
    EXPECT_EQ(idle.root->breakupClock, 0u);
    EXPECT_EQ(idle.piece->breakupClock, 0u);
}

TEST_F(Breakup, UnderGravityAPieceBouncesOnItsParentsPlaneAtHalfSpeed) {
    BreakupPair p;
    p.piece->gravity = 9.8f;
    p.piece->boxPoints[9] = {0, 1, 0};
    p.piece->boundsMax = {0, 0, 0};  // no size: no outward velocity
    p.root->startBreakup();
    p.piece->breakupDelay = 0;
    p.piece->breakupVelocity = {4, 0, 0};
    p.piece->spinRate = 20;
    p.root->advanceBreakup(3189);  // t = 3.19 s: just above the plane
    zrMatrix b;
    p.piece->breakupMatrix(&b);
    EXPECT_GT(b.getTranslation().y, 0.0f);
    EXPECT_EQ(p.piece->motionTimeBase, 0);
    p.root->advanceBreakup(10);  // 3.2 s: through it
    p.piece->breakupMatrix(&b);
    EXPECT_NEAR(b.getTranslation().y, 0.00001f, 1e-7);
    EXPECT_EQ(p.piece->motionTimeBase, 3200);
    EXPECT_NEAR(p.piece->breakupVelocity.x, 2.0f, 1e-6);
    EXPECT_NEAR(p.piece->spinRate, 10.0f, 1e-6);
    // The motion and the fade restart from the bounce.
    p.piece->breakupMatrix(&b);
    EXPECT_FLOAT_EQ(p.piece->opacity, 1.0f);
    // Falling pieces start above the plane: a start below it is mirrored.
    BreakupPair low;
    low.piece->gravity = 1.6f;
    low.piece->boxPoints[9] = {0, -2, 0};
    low.root->startBreakup();
    EXPECT_FLOAT_EQ(low.piece->breakupStart.y, 2.0f);
}

TEST_F(Breakup, BodyPiecesGetTheirEmittersOnceAndTheResetDeletesThem) {
    zrModel* m = tree({"body1", "Bodywork", "wing"}, {{2, 0, 0}, {-2, 0, 0}, {0, 0, 3}});
    m->startBreakup();
    for (int i = 0; i < 3; ++i) m->getChild(i)->breakupDelay = 0;
    m->advanceBreakup(100);
    EXPECT_TRUE(breakup_calls.empty());  // the option is off
    m->resetState();
    model_breakup_body_emitters = true;
    m->startBreakup();
    for (int i = 0; i < 3; ++i) m->getChild(i)->breakupDelay = 0;
    m->advanceBreakup(100);
    m->advanceBreakup(100);
    const std::vector<std::string> made = {"explosion body1", "planetfall body1 25 1", "explosion Bodywork",
                                           "planetfall Bodywork 25 1"};
    EXPECT_EQ(breakup_calls, made);
    EXPECT_NE(m->getChild(0)->explosionEmitter, nullptr);
    EXPECT_EQ(m->getChild(2)->explosionEmitter, nullptr);

    m->getChild(0)->setOpacity(0.25f, false);
    m->resetState();
    EXPECT_EQ(std::count(breakup_calls.begin(), breakup_calls.end(), "delete"), 4);
    for (int i = 0; i < 3; ++i) {
        const zrModel* piece = m->getChild(i);
        EXPECT_EQ(piece->explosionEmitter, nullptr);
        EXPECT_EQ(piece->planetfallEmitter, nullptr);
        EXPECT_FLOAT_EQ(piece->opacity, 1.0f);
        EXPECT_EQ(piece->breakupClock, 0u);
        EXPECT_FLOAT_EQ(piece->spinAxis.y, 1.0f);
    }
}

TEST_F(Breakup, TimedTagsSetTheLeadInTheBlastAndTheEnd) {
    BreakupPair p;
    // Without timed sprites the dying step keeps its plain numbers.
    EXPECT_EQ(model_breakup_blast_at(p.root), model_breakup_default_blast);
    EXPECT_EQ(model_breakup_end(p.root), model_breakup_default_end);
    EXPECT_EQ(model_breakup_elapsed(p.root), 0);

    zrTag early, late;
    parseTag(&early, "ANIMATE-xplode,1,-3,0,16");
    parseTag(&late, "ANIMATE-xplode,2,40,0,16");
    p.root->addTag(&early);
    p.piece->addTag(&late);
    p.root->startBreakup();
    EXPECT_EQ(p.root->tagLeadIn, 3000);
    EXPECT_EQ(p.root->tagTimeOrigin, 3001u);
    // The first window opens at the lead-in - 3 s; the last closes after
    // its frames 0 to 15 twice from its 40th second.
    EXPECT_EQ(model_breakup_blast_at(p.root), 1);
    EXPECT_EQ(model_breakup_end(p.root), 1000 * (15 * 2 + 40 + 1));
    p.root->advanceBreakup(2500);
    EXPECT_EQ(model_breakup_elapsed(p.root), 2500);
}

TEST_F(Breakup, TheModelDrawMovesAPieceBeforeItsOwnTransform) {
    zrModel* m = tree({"wing"}, {{3, 0, 0}});
    m->startBreakup();
    zrModel* wing = m->getChild(0);
    wing->breakupDelay = 0;
    wing->spinRate = 0;
    m->advanceBreakup(10000);
    zrMatrix b;
    ASSERT_TRUE(model_draw_import.breakUpMatrix(wing, &b));
    const zrVector moved = b.getTranslation();
    EXPECT_NEAR(moved.x, wing->breakupStart.x + wing->breakupVelocity.x * 1.0f, 1e-3);
    EXPECT_FALSE(model_draw_import.breakUpMatrix(m, &b));
}

}  // namespace
