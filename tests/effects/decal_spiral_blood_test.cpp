// The decal (its square, its fade, its frames and its end), the spiral (its
// births, its swirl about the node's axis, its end and its loop after a
// pause), rising bubbles, and blood drops that land and leave marks which
// fade, end, and outlive their fountain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "effects/effects.h"
#include "tests/support/recording_gfx.h"
#include "tests/support/test_support.h"

namespace {

// Milliseconds on the clock the effects read; each test moves it through at(). It sits at
// namespace scope because sfx_effect_clock is a plain function pointer and takes only a lambda
// without captures. 100000 ms is 100 s, so birth times checked in seconds count up from 100.
uint32_t dsb_now = 100000;

class DecalSpiralBlood : public ::testing::Test {
protected:
    // Starts with no renderer, so a test that needs textures must call pictures() itself. The
    // global renderer and clock are kept here for TearDown to put back.
    void SetUp() override {
        saved = ::gfx;
        ::gfx = nullptr;
        savedClock = sfx_effect_clock;
        dsb_now = 100000;
        sfx_effect_clock = [] { return dsb_now; };
        // A fixed seed makes the sequence of rand() the same in every test, whatever ran before
        // it.
        srand(11);
    }
    // The order matters: effects go first, while ::gfx still points at the renderer that holds
    // their textures. Only after ::gfx is restored is drawing destroyed, so the global is never
    // left pointing at a deleted renderer.
    void TearDown() override {
        sfx_manager.clearAll();
        sfx_tree.clear();
        sfx_effect_clock = savedClock;
        ::gfx = saved;
        drawing.reset();
        resfs_close_all();
        resfs_archive_defs.clear();
    }
    // A renderer whose primary set holds the picture files named.
    void pictures(const std::vector<std::string>& files) {
        for (const std::string& f : files) tmp.write("four/" + f, "x");
        // Declares the temporary directory's "four" folder as the contents of the reslib4 set, so
        // the files written above are found by name. This has to come before an effect looks for
        // its pictures.
        resfs_parse_setup_text("[RESOURCE]\narchive=reslib4.res\ndirectory=four\ninclude=*.*\n", tmp.str());
        drawing = std::make_unique<RecordingGfx>();
        ::gfx = drawing.get();
    }
    // Sets the clock to a time counted from the test's start. Rounding rather than truncating
    // keeps a product such as 19.9 * 1000 from losing a millisecond to floating-point error.
    static void at(double seconds) { dsb_now = 100000 + uint32_t(std::lround(seconds * 1000)); }

    Gfx* saved = nullptr;
    uint32_t (*savedClock)() = nullptr;
    qvtest::TempDir tmp;
    std::unique_ptr<RecordingGfx> drawing;
};

// Compares each component on its own with a strict bound. A NaN component makes its comparison
// false, so broken positions never pass as near.
bool near(const zrVector& a, const zrVector& b, float e = 1e-3f) {
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.z - b.z) < e;
}

// ---- decal ----

TEST_F(DecalSpiralBlood, ADecalHoldsThenFadesLinearlyAndEnds) {
    struct row {
        float hold, fade;
        double age;
        bool alive;
        float alpha;
    };
    // Alpha is 255 through the hold, then 255 * (1 - (age - hold) / fade): 10/10 at 15 gives 255 *
    // 0.5 = 127.5, and 0/4 at 1 gives 255 * 0.75 = 191.25. With no fade the decal is still whole
    // at exactly 10 s and gone a millisecond later.
    const row rows[] = {
        {10, 10, 0, true, 255},    {10, 10, 9.9, true, 255},  {10, 10, 15, true, 127.5f},
        {10, 10, 19.9, true, 2.55f}, {10, 10, 20, true, 0.0f}, {10, 10, 20.1, false, 0},
        {10, 0, 10, true, 255},    {10, 0, 10.001, false, 0}, {0, 4, 1, true, 191.25f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.hold << "/" << r.fade << " at " << r.age);
        at(0);
        zrDecalParams p;
        p.holdTime = r.hold, p.fadeTime = r.fade;
        zrDecal decal(&p, 1, "");
        at(r.age);
        // Alpha 0 exactly ends it as well.
        const bool live = decal.update();
        // The row at exactly 20 s is within its time but has faded to 0, so update() must return
        // false although the alpha is still checked below.
        EXPECT_EQ(live, r.alive && r.alpha != 0);
        if (r.alive) EXPECT_NEAR(decal.particles[0].alpha, r.alpha, 0.01f);
    }
}

TEST_F(DecalSpiralBlood, TheSquareLiesInThePlaneOfItsThreePoints) {
    zrDecalParams p;
    // pointU - centre is (0, 0, 5) and pointV - centre is (3, 0, 0). Only their directions count:
    // normalised they give the two axes expected below, while size alone sets the extent.
    p.size = 2, p.centre = zrVector(1, 2, 3), p.pointU = zrVector(1, 2, 8), p.pointV = zrVector(4, 2, 3);
    zrDecal decal(&p, 1, "");
    EXPECT_TRUE(near(decal.getLocalOffset(), p.centre));
    EXPECT_TRUE(near(decal.uAxis, zrVector(0, 0, 1)));
    EXPECT_TRUE(near(decal.vAxis, zrVector(1, 0, 0)));
    decal.update();
    decal.queueBatch();
    // The corners are centre + 2u + 2v, + 2u - 2v, - 2u - 2v and - 2u + 2v, so size is half a
    // side. The texture coordinates follow the same signs, 1 for plus and 0 for minus.
    const zrVector want[4] = {{3, 2, 5}, {-1, 2, 5}, {-1, 2, 1}, {3, 2, 1}};
    const float uv[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        const zrSpriteVertex& v = decal.vertices[k];
        EXPECT_TRUE(near(zrVector(v.x, v.y, v.z), want[k])) << k;
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
        EXPECT_EQ(v.u, uv[k][0]);
        EXPECT_EQ(v.v, uv[k][1]);
    }
    EXPECT_EQ(decal.texture, -1);  // no series: plain vertex colour
    // A pointV off the right angle still gives perpendicular axes.
    p.pointV = zrVector(4, 2, 9);
    // Here pointV - centre is (3, 0, 6). Taking away its part along the u axis, (0, 0, 6), leaves
    // (3, 0, 0), so the v axis comes out as before.
    zrDecal slanted(&p, 1, "");
    EXPECT_NEAR(slanted.uAxis.dot(slanted.vAxis), 0, 1e-5f);
    EXPECT_TRUE(near(slanted.vAxis, zrVector(1, 0, 0)));
}

TEST_F(DecalSpiralBlood, ThreePointsInALineGiveNoSquareButTheDecalStillEnds) {
    zrDecalParams p;
    p.holdTime = 1, p.fadeTime = 1, p.pointU = zrVector(0, 0, 1), p.pointV = zrVector(0, 0, 2);
    at(0);
    zrDecal decal(&p, 1, "");
    EXPECT_FALSE(decal.hasSquare);
    // Points in a line leave no length for a second axis, and normalising a zero vector would put
    // NaN into the corners.
    for (const zrSpriteVertex& v : decal.vertices) EXPECT_FALSE(std::isnan(v.x));
    decal.queueBatch();
    for (const zrSpriteVertex& v : decal.vertices) EXPECT_EQ(v.colour, 0u);  // nothing was built
    at(1.5);
    EXPECT_TRUE(decal.update());
    at(2.1);
    EXPECT_FALSE(decal.update());
}

TEST_F(DecalSpiralBlood, TheFrameFollowsAgeAndRateThenWrapsOrHolds) {
    pictures({"splash00.tga", "splash01.tga", "splash02.tga", "splash03.tga", "splash04.tga"});
    // Looks up the handle the recording renderer gave a picture, so the rows can name frames by
    // number.
    auto frame = [&](int n) { return drawing->handles.at("splash0" + std::to_string(n) + ".tga"); };
    struct row {
        double age;
        bool loop;
        int frame;
    };
    // The rows fit 15 frames a second over five pictures: 0.07 s is frame 1.05, so 1; 0.5 s is
    // 7.5, so 7, which wraps to 2. Past a third of a second the count reaches 5, which loops to 0
    // or holds at 4. The extra 0.001 s keeps an age clear of the frame boundary.
    const row rows[] = {
        {0, true, 0}, {0.07, true, 1}, {4.0 / 15 + 0.001, true, 4}, {1.0 / 3 + 0.001, true, 0},
        {1.0 / 3 + 0.001, false, 4}, {2.0, false, 4}, {0.5, true, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.age << " loop " << r.loop);
        at(0);
        zrDecalParams p;
        p.loopFrames = r.loop;
        zrDecal decal(&p, 1, "splash");
        ASSERT_TRUE(decal.animated);
        ASSERT_EQ(decal.frames->frameCount, 5);
        at(r.age);
        ASSERT_TRUE(decal.update());
        EXPECT_EQ(decal.texture, frame(r.frame));
    }
    EXPECT_EQ(drawing->liveTextures(), 0);  // each decal freed its frames
}

// The manager owns the decal and deletes it when it ends, so the owner's list must lose its
// pointers at that moment or they would dangle.
TEST_F(DecalSpiralBlood, AListedDecalLeavesItsOwnersListWhenItGoes) {
    std::vector<zrDecal*> list;
    zrDecalParams p;
    p.listed = true, p.ownerList = &list, p.holdTime = 1, p.fadeTime = 0;
    at(0);
    auto* decal = sfx_manager.add(new zrDecal(&p, 1, ""));
    // The decal is listed twice with a null between, to show that every matching entry is removed
    // and the others stay.
    list = {static_cast<zrDecal*>(decal), nullptr, static_cast<zrDecal*>(decal)};
    sfx_manager.updateAll();
    EXPECT_EQ(list.size(), 3u);
    at(1.5);
    sfx_manager.updateAll();  // ended and deleted
    EXPECT_TRUE(sfx_manager.effects.empty());
    EXPECT_EQ(list, std::vector<zrDecal*>{nullptr});
}

// ---- spiral ----

TEST_F(DecalSpiralBlood, SpiralBirthsSpreadOverOneLifetimeOrAtTheirRate) {
    struct row {
        int count;
        float birthRate, decaySpeed, interval;
    };
    // A lifetime is 256 / decaySpeed, so 800 gives 0.32 s, and 32 particles are born 0.32 / 32 =
    // 0.01 s apart. A birthRate above zero takes over: 20 a second gives 0.05 s whatever the
    // lifetime. A count of zero gives interval 0 and a spiral that ends at its first update.
    for (const row& r : {row{32, 0, 800, 0.01f}, row{10, 0, 256, 0.1f}, row{8, 20, 800, 0.05f}, row{0, 0, 800, 0}}) {
        SCOPED_TRACE(r.count);
        zrSpiralParams p;
        p.birthRate = r.birthRate, p.decaySpeed = r.decaySpeed;
        zrSpiral s(r.count, zrVector(0, 0, 0), &p, 0, "");
        EXPECT_NEAR(s.spawnInterval, r.interval, 1e-6f);
        at(0);
        EXPECT_EQ(s.update(), r.count > 0);
        for (size_t i = 0; i < s.particles.size(); ++i)
            EXPECT_NEAR(s.particles[i].birthTime - 100.0f, float(i) * r.interval, 1e-4f) << i;
        // Only the first is born at once.
        EXPECT_EQ(s.liveCount, r.count > 0 ? 1 : 0);
    }
}

TEST_F(DecalSpiralBlood, ASpiralParticleCirclesTheNodesAxisFromTheMirrorOfItsSpawnPoint) {
    zrSpiralParams p;
    p.decaySpeed = 100;  // a lifetime of 2.56 s
    zrSpiral s(1, zrVector(0, 0, 0), &p, 0, "");
    at(0);
    ASSERT_TRUE(s.update());
    // A reference, so the checks in the loop below see the particle as each update leaves it.
    const zrParticle& q = s.particles[0];
    EXPECT_NEAR(zrVector(q.spawnPoint - q.velocity * 0.1f).length(), 0, 1e-4f);  // 0.1 s along its launch
    EXPECT_TRUE(near(q.position, zrVector(-q.spawnPoint.x, q.spawnPoint.y, -q.spawnPoint.z)));
    const float r = std::hypot(q.spawnPoint.x, q.spawnPoint.z);
    // The starting angle is taken from the negated x and z, which puts the particle opposite its
    // spawn point at age 0.
    const float phi = std::atan2(-q.spawnPoint.x, -q.spawnPoint.z);
    for (double t : {0.2, 0.5, 1.0}) {
        at(t);
        ASSERT_TRUE(s.update());
        const float a = float(t);
        // The angle advances 5 radians a second and the radius grows one unit a second; of the
        // launch velocity only the y part moves the particle. Alpha falls by decaySpeed a second,
        // here 100.
        const zrVector want(std::sin(phi + 5 * a) * (r + a), q.spawnPoint.y + q.velocity.y * a,
                            std::cos(phi + 5 * a) * (r + a));
        EXPECT_TRUE(near(q.position, want)) << t;
        EXPECT_NEAR(q.alpha, 255 - 100 * a, 1e-2f);
    }
}

TEST_F(DecalSpiralBlood, ASpiralWithoutLoopEndsAfterItsLastParticleExpired) {
    // Null parameters stand for the defaults, which give the 0.01 s spacing and 0.32 s lifetime
    // used in the times below.
    zrSpiral s(32, zrVector(0, 0, 0), nullptr, 0, "");
    at(0);
    ASSERT_TRUE(s.update());
    // The last is born at 0.31 s and expires at 0.63 s.
    for (double t : {0.1, 0.3, 0.5, 0.62}) {
        at(t);
        EXPECT_TRUE(s.update()) << t;
    }
    at(0.64);
    EXPECT_FALSE(s.update());
    EXPECT_EQ(s.liveCount, 0);
}

TEST_F(DecalSpiralBlood, ALoopingSpiralAfterAPauseIsRebornInsideTheCurrentWindow) {
    zrSpiralParams p;
    p.loop = true;
    zrSpiral s(32, zrVector(0, 0, 0), &p, 0, "");
    at(0);
    ASSERT_TRUE(s.update());
    std::vector<float> first;
    for (const zrParticle& q : s.particles) first.push_back(q.birthTime);
    at(5.005);  // many lifetimes later, with nothing in between
    EXPECT_TRUE(s.update());
    const float now = 105.005f, life = 0.32f;
    for (size_t i = 0; i < s.particles.size(); ++i) {
        const float b = s.particles[i].birthTime;
        EXPECT_GT(b, now - life - 1e-3f) << i;
        EXPECT_LE(b, now + 1e-3f) << i;
        // Rebirth must shift a particle by whole lifetimes, which keeps the spacing between
        // particles. The first, born at 100.0, moves 15 lifetimes to 104.8, since 16 would pass
        // 105.005; the last, born at 100.31, moves 14 to 104.79.
        const float lifetimes = (b - first[i]) / life;
        EXPECT_NEAR(lifetimes, std::round(lifetimes), 1e-2f) << i;
        EXPECT_GT(lifetimes, 13.5f) << i;  // 4.7 s or more skipped
    }
    // The window is one lifetime long, so each particle has exactly one birth inside it and all
    // are showing.
    EXPECT_EQ(s.liveCount, 32);
}

// ---- bubbles ----

TEST_F(DecalSpiralBlood, BubblesRiseTogetherAndGrow) {
    zrBubblesParams p;
    p.riseVelocity = zrVector(0, 2, 0.5f), p.growthRate = 1.5f, p.minGrowth = 0.2f, p.maxGrowth = 0.6f;
    const zrMatrix place = [] {
        zrMatrix m;
        // Elements 12 to 14 hold the translation, so the node stands at (3, 0, 10) and the offset
        // (0, 1, 0) puts the bubbles at (3, 1, 10).
        m.m[12] = 3, m.m[14] = 10;
        return m;
    }();
    zrBubbles b(6, zrVector(0, 1, 0), &p, 1, "", 5);
    b.followMatrix(&place);
    b.loadTexture();
    std::vector<float> start;
    for (const zrParticle& q : b.particles) {
        EXPECT_TRUE(near(q.position, zrVector(3, 1, 10)));
        EXPECT_GE(q.size, 0.2f);
        EXPECT_LE(q.size, 0.6f);
        EXPECT_EQ(q.size, q.growth);
        start.push_back(q.size);
    }
    at(0);
    EXPECT_TRUE(b.update());  // the first update only starts the clock
    at(0.5);
    EXPECT_TRUE(b.update());
    EXPECT_EQ(b.liveCount, 6);
    for (size_t i = 0; i < b.particles.size(); ++i) {
        // Half a second at (0, 2, 0.5) adds (0, 1, 0.25) to every bubble, and growth adds 1.5 *
        // 0.5 = 0.75 to every size, whatever size it began with.
        EXPECT_TRUE(near(b.particles[i].position, zrVector(3, 2, 10.25f))) << i;
        EXPECT_NEAR(b.particles[i].size, start[i] + 0.75f, 1e-4f) << i;
    }
}

// ---- blood ----

zrBloodParams straight_up() {
    // With no variation each drop follows the same path: its height is the start plus t - t^2, as
    // gravity multiplies t^2 without a half.
    zrBloodParams p;
    p.useDirection = true, p.direction = zrVector(0, 1, 0), p.variation = 0, p.speed = 1, p.gravity = -1;
    return p;
}

TEST_F(DecalSpiralBlood, BloodDefaultsAndItsSplatEffect) {
    zrBlood blood(20, zrVector(0, 0, 0), nullptr, 0, "particle_blood1.bmp");
    EXPECT_NEAR(blood.interval, 0.02f, 1e-7f);
    zrBloodSplat* splat = blood.splatEffect();
    ASSERT_NE(splat, nullptr);
    EXPECT_EQ(splat->typeId, 15);
    EXPECT_EQ(splat->blendMode, 1);
    EXPECT_EQ(splat->textureName, "particle_blood1.bmp");
    EXPECT_TRUE(splat->particles.empty());
    // The fountain enters its splat in the manager itself, exactly once, although this fountain is
    // a local the manager does not hold.
    EXPECT_EQ(std::count(sfx_manager.effects.begin(), sfx_manager.effects.end(), splat), 1);
    zrBloodParams p;
    // A rate of zero means no spacing between births rather than a division by zero. Starting at
    // height 3 keeps the drops from landing in the first update.
    p.birthRate = 0;
    zrBlood all(5, zrVector(0, 3, 0), &p, 0, "");
    EXPECT_EQ(all.interval, 0);
    at(0);
    EXPECT_TRUE(all.update());
    EXPECT_EQ(all.liveCount, 5);  // every drop at the first update
}

TEST_F(DecalSpiralBlood, ADropFliesUnderGravityAndLandsWhereItReachesTheGround) {
    const zrBloodParams p = straight_up();
    zrBlood blood(1, zrVector(4, 2, -1), &p, 0, "");
    zrBloodSplat* splat = blood.splatEffect();
    at(0);
    ASSERT_TRUE(blood.update());
    struct row {
        double t;
        float height;
    };
    // From height 2: 2 + 0.5 - 0.25 = 2.25, 2 + 1 - 1 = 2 and 2 + 1.9 - 3.61 = 0.29. At 2.0 s the
    // height is 2 + 2 - 4 = 0, which counts as landed.
    for (const row& r : {row{0.5, 2.25f}, row{1.0, 2.0f}, row{1.9, 0.29f}}) {
        at(r.t);
        ASSERT_TRUE(blood.update()) << r.t;
        EXPECT_NEAR(blood.particles[0].position.y, r.height, 1e-3f) << r.t;  // 2 + t - t^2
        EXPECT_NEAR(blood.particles[0].position.x, 4, 1e-4f);
    }
    EXPECT_TRUE(splat->particles.empty());
    at(2.0);
    EXPECT_FALSE(blood.update());  // its one drop landed
    ASSERT_EQ(splat->particles.size(), 1u);
    EXPECT_TRUE(near(splat->particles[0].position, zrVector(4, 0, -1)));
    EXPECT_NEAR(splat->particles[0].birthTime, 102.0f, 1e-3f);
    // Launched again from its start at the next update, its flight timed from there.
    at(2.1);
    EXPECT_TRUE(blood.update());
    // Exactly 2 shows that the new flight has age 0 here; timed from the landing at 2.0 s it would
    // already stand at 2.09.
    EXPECT_NEAR(blood.particles[0].position.y, 2, 1e-3f);
    at(2.2);
    EXPECT_TRUE(blood.update());
    EXPECT_NEAR(blood.particles[0].position.y, 2 + 0.1f - 0.01f, 1e-3f);
}

TEST_F(DecalSpiralBlood, MarksByLanding) {
    // Thrown down from the ground: every drop lands at each update it is launched in.
    zrBloodParams p = straight_up();
    p.direction = zrVector(0, -1, 0), p.birthRate = 10;
    zrBlood blood(4, zrVector(0, 0, 0), &p, 0, "");
    zrBloodSplat* splat = blood.splatEffect();
    struct row {
        double t;
        size_t marks;
    };
    // Births are 0.1 s apart, so 1, 2, 3 and then all 4 drops have been born at these times. Each
    // lands again at every update, which adds up to 1, 3, 6 and 10 marks. With none left in the
    // air, update() returns false each time.
    for (const row& r : {row{0, 1}, row{0.1, 3}, row{0.25, 6}, row{0.35, 10}}) {
        at(r.t);
        EXPECT_FALSE(blood.update());
        EXPECT_EQ(splat->particles.size(), r.marks) << r.t;
    }
    for (const zrParticle& m : splat->particles) EXPECT_TRUE(near(m.position, zrVector(0, 0, 0)));
}

TEST_F(DecalSpiralBlood, MarksHoldFadeAndMakeWay) {
    struct row {
        float lifeTime, fadeSpeed;
        double age;
        bool alive;
        float alpha;
    };
    // A mark fades from its landing on, by fadeSpeed a second: 255 - 51 * 2 = 153 and 255 - 51 *
    // 4.9 = 5.1. At 5 s it reaches 0 and goes, long before its lifeTime of 10. With fadeSpeed 0 it
    // stays whole until lifeTime is over.
    const row rows[] = {
        {10, 0, 0, true, 255}, {10, 0, 9.99, true, 255}, {10, 0, 10.01, false, 0},
        {10, 51, 2, true, 153}, {10, 51, 4.9, true, 5.1f}, {10, 51, 5.0, false, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.fadeSpeed << " at " << r.age);
        zrBloodSplatParams p;
        p.lifeTime = r.lifeTime, p.fadeSpeed = r.fadeSpeed;
        zrBloodSplat splat(&p, "");
        splat.addMark(zrVector(1, 5, 2), 100.0f);
        at(r.age);
        EXPECT_TRUE(splat.update());  // it waits for its fountain
        EXPECT_EQ(splat.liveCount, r.alive ? 1 : 0);
        // Bit 0 of a particle's flags tells whether the slot holds a showing mark, and must agree
        // with liveCount.
        EXPECT_EQ((splat.particles[0].flags & 1) != 0, r.alive);
        if (r.alive) EXPECT_NEAR(splat.particles[0].alpha, r.alpha, 0.01f);
    }
    // A gone mark's slot is taken before the pool grows.
    zrBloodSplat splat(nullptr, "");
    splat.addMark(zrVector(1, 0, 1), 100.0f);
    splat.addMark(zrVector(2, 0, 2), 100.0f);  // both new: two slots
    at(11);
    // This update is what retires the two old marks; without it their slots would still count as
    // taken when the next mark is added.
    splat.update();
    splat.addMark(zrVector(3, 0, 3), 111.0f);
    EXPECT_EQ(splat.particles.size(), 2u);
    // At the limit the oldest mark makes way.
    zrBloodSplat full(nullptr, "");
    // Birth times a millisecond apart make slot 0 the oldest without doubt. No update runs in
    // between, so every slot is still taken when the extra mark arrives.
    for (size_t i = 0; i < blood_max_marks; ++i) full.addMark(zrVector(0, 0, 0), 100.0f + float(i) * 0.001f);
    full.addMark(zrVector(7, 0, 7), 105.0f);
    EXPECT_EQ(full.particles.size(), blood_max_marks);
    EXPECT_TRUE(near(full.particles[0].position, zrVector(7, 0, 7)));
}

// The quads lie flat on the ground about each mark.
TEST_F(DecalSpiralBlood, MarkQuadsLieFlat) {
    zrBloodSplatParams p;
    p.size = 0.5f;
    zrBloodSplat splat(&p, "");
    splat.addMark(zrVector(2, 3, -4), 100.0f);
    at(0);
    splat.update();
    splat.buildBillboards();
    ASSERT_EQ(splat.quads.size(), 1u);
    // The mark was given height 3, yet its corners lie at y = 0. They reach size, 0.5, to each
    // side of (2, -4), so size is again half a side.
    const zrVector want[4] = {{1.5f, 0, -3.5f}, {1.5f, 0, -4.5f}, {2.5f, 0, -4.5f}, {2.5f, 0, -3.5f}};
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(near(splat.quads[0].corner[k], want[k])) << k;
    EXPECT_EQ(splat.quads[0].colour, 0xFFFFFFFFu);
}

TEST_F(DecalSpiralBlood, TheSplatEndsAfterItsBloodOnceItsMarksHaveGone) {
    zrBloodParams p = straight_up();
    p.splat.lifeTime = 3;
    at(0);
    auto* blood = static_cast<zrBlood*>(sfx_manager.add(new zrBlood(2, zrVector(0, 0, 0), &p, 0, "")));
    // Fetched while the fountain exists: the update below deletes the fountain, and afterwards the
    // pointer to it may only be compared, not followed.
    zrBloodSplat* splat = blood->splatEffect();
    sfx_manager.updateAll();  // the drops land at once; the fountain ends
    EXPECT_EQ(std::count(sfx_manager.effects.begin(), sfx_manager.effects.end(), blood), 0);
    ASSERT_EQ(std::count(sfx_manager.effects.begin(), sfx_manager.effects.end(), splat), 1);
    // The ended flag is what lets the splat go. Without it an empty splat keeps waiting for more
    // drops; with it the splat leaves at the first update that finds no mark showing, here after
    // the lifeTime of 3 s.
    EXPECT_TRUE(splat->ended);
    at(2);
    sfx_manager.updateAll();
    EXPECT_EQ(sfx_manager.effects.size(), 1u);  // its marks still show
    at(3.1);
    sfx_manager.updateAll();
    EXPECT_TRUE(sfx_manager.effects.empty());
}

TEST_F(DecalSpiralBlood, BloodTunablesReloadWithANewSplat) {
    zrBlood blood(3, zrVector(0, 0, 0), nullptr, 0, "");
    blood.params.birthRate = 4, blood.params.gravity = -9, blood.params.splatTexture = "mark.tga";
    blood.params.useDirection = true;
    ASSERT_EQ(blood.writeParameters("test", "wound"), 0);
    zrBlood other(3, zrVector(0, 0, 0), nullptr, 0, "");
    zrBloodSplat* before = other.splatEffect();
    // A name that was never written gives -1, where a successful read gives 0.
    EXPECT_EQ(other.readParameters("test", "nothing"), -1);
    ASSERT_EQ(other.readParameters("test", "wound"), 0);
    EXPECT_EQ(other.params.birthRate, 4);
    EXPECT_EQ(other.params.gravity, -9);
    EXPECT_EQ(other.params.splatTexture, "mark.tga");
    EXPECT_TRUE(other.params.useDirection);
    // The interval is derived from birthRate, so reading must work it out again: 1 / 4 = 0.25 s.
    EXPECT_NEAR(other.interval, 0.25f, 1e-6f);
    ASSERT_NE(other.splatEffect(), nullptr);
    EXPECT_EQ(other.splatEffect()->textureName, "mark.tga");
    // The texture belongs to the splat, so a reload makes another one. The earlier splat stays in
    // the manager until a later update, which is why it can still be read here.
    EXPECT_NE(other.splatEffect(), before);
    EXPECT_TRUE(before->ended);  // the earlier splat ends once its marks have gone
}

}  // namespace
