// The tag effects of a model node against a recording device: the quads of
// each tag kind (corners and texture coordinates), the strobes' and flares'
// blinking, the frames of a sprite sheet by world tick, the texture source
// looked up once, spotlights hidden and shown, the cockpit emitter, timed
// tags, the node's attached systems, the electric sparks and the lightning
// bolt under a fixed seed.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "tests/support/recording_gfx.h"

namespace {

// A recording device that keeps the queued quads and particle draws, and
// answers as a drawing (Direct3D) device.
class TagGfx : public RecordingGfx {
public:
    struct Quad {
        int texture;
        bool alphaBlend, zWrite;
        zrVector corners[4];
        float uv[8];
    };
    void queueQuad(zrMatrix, int texture, bool alphaBlend, bool zWrite, const zrVector* corners,
                   const float* uv) override {
        Quad q{texture, alphaBlend, zWrite, {}, {}};
        for (int i = 0; i < 4; ++i) q.corners[i] = corners[i];
        std::copy(uv, uv + 8, q.uv);
        quads.push_back(q);
    }
    void queueParticleDraw(int viewport, const zrMatrix*, zrFastParticles* emitter) override {
        particleDraws.push_back({viewport, emitter});
    }
    bool isD3D() override { return d3d; }
    std::vector<Quad> quads;
    std::vector<std::pair<int, zrFastParticles*>> particleDraws;
    bool d3d = true;
};

// What the effects were asked for.
struct TagEffectLog {
    std::vector<std::string> calls;
    int32_t next = 0;
    std::map<int32_t, std::string> live;
    std::map<const zrFastParticles*, int> particles;
    std::vector<std::string> spotlights;  // "cone value colour flag"
    std::vector<std::vector<float>> sparks;
};
TagEffectLog tag_log;
uint32_t tag_clock_now = 0;
int tag_ticks = 0;

// Fake systems: distinct addresses that are never dereferenced.
zrFastParticles* tag_fake_system(int n) { return reinterpret_cast<zrFastParticles*>(uintptr_t(0x1000 + 16 * n)); }

class TagEffects : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gfx;
        gfx = &rec;
        tag_log = {};
        tag_clock_now = 0;
        tag_ticks = 0;
        savedClock = node_effect_clock;
        node_effect_clock = [] { return tag_clock_now; };
        tag_world_ticks = &tag_ticks;
        render_import = {};
        tag_release_effect = [](int32_t e) {
            tag_log.calls.push_back("remove " + std::to_string(e));
            tag_log.live.erase(e);
        };
        render_import.createTagExplosion = [](zrModel*, zrTag*, bool large) {
            tag_log.calls.push_back(large ? "explosion 1250" : "explosion 100");
            zrFastParticles* s = tag_fake_system(int(tag_log.calls.size()));
            tag_log.particles[s] = 5;
            return s;
        };
        render_import.createPlanetfall = [](zrModel* node, int count, int flag) {
            tag_log.calls.push_back("planetfall " + std::string(node->getMeshName()) + " " + std::to_string(count) + " " +
                               std::to_string(flag));
            return tag_fake_system(99);
        };
        render_import.deleteFastParticles = [](zrFastParticles*) { tag_log.calls.push_back("delete"); };
        render_import.markDead = [](zrFastParticles*) { tag_log.calls.push_back("dead"); };
        render_import.particlesLeft = [](const zrFastParticles* s) { return tag_log.particles[s]; };
        render_import.captureCamera = [](zrFastParticles*) { tag_log.calls.push_back("camera"); };
        render_import.drawTree = [](zrFastParticles*) { tag_log.calls.push_back("draw"); };
        render_import.createTagEffect = [](int kind, zrModel*, const zrVector& c, const char* model, const char* mod) {
            char text[96];
            std::snprintf(text, sizeof text, "effect %d at %.1f %.1f %.1f %s.%s", kind, double(c.x), double(c.y),
                          double(c.z), model, mod);
            tag_log.calls.push_back(text);
            tag_log.live[++tag_log.next] = text;
            return tag_log.next;
        };
        render_import.createSpotlight = [](zrModel*, const zrVector&, const zrVector& d, float cone, float value,
                                           uint32_t colour, bool flag) {
            char text[96];
            std::snprintf(text, sizeof text, "%.3f %.1f %08X %d along %.0f %.0f %.0f", double(cone), double(value),
                          colour, int(flag), double(d.x), double(d.y), double(d.z));
            tag_log.spotlights.push_back(text);
            tag_log.live[++tag_log.next] = text;
            return tag_log.next;
        };
        render_import.createElectricity = [](zrModel*, const zrVector& from, const zrVector& to, float thickness,
                                             float alpha, float spread, float strength, const char* texture) {
            tag_log.sparks.push_back({from.x, from.y, from.z, to.x, to.y, to.z, thickness, alpha, spread, strength});
            tag_log.calls.push_back(std::string("spark ") + texture);
            return ++tag_log.next;
        };
        render_import.frameSequenceCached = [](const char*) { return false; };
        render_import.frameSequenceLoad = [](const char* name, int frames) {
            tag_log.calls.push_back(std::string("sequence ") + name + " " + std::to_string(frames));
            return false;
        };
        render_import.videoIsOpen = [](const char*) { return false; };
        render_import.videoOpen = [](const char* name) {
            tag_log.calls.push_back(std::string("video ") + name);
            return false;
        };
        tag_video_folder = "/nonexistent-qv-folder";
    }
    void TearDown() override {
        node.reset();
        render_import = {};
        tag_release_effect = nullptr;
        node_effect_clock = savedClock;
        tag_world_ticks = &world_tick_count;
        tag_video_folder.clear();
        gfx = saved;
    }
    // A node of one box mesh with the tags of `texts` (points in node space).
    zrModel& build(const std::vector<std::pair<std::string, std::vector<zrVector>>>& texts) {
        node = std::make_unique<zrModel>();
        node->mesh = nullptr;
        for (const auto& [text, points] : texts) {
            zrTag t;
            parseTag(&t, text.c_str());
            t.pointCount = int32_t(points.size());
            for (size_t i = 0; i < points.size() && i < 4; ++i) t.points[i] = points[i];
            node->addTag(&t);
        }
        return *node;
    }
    void draw(bool effects = true) {
        rec.quads.clear();
        node->drawTagEffects(effects);
    }

    TagGfx rec;
    Gfx* saved = nullptr;
    uint32_t (*savedClock)() = nullptr;
    std::unique_ptr<zrModel> node;
};

bool tag_near(const zrVector& a, const zrVector& b) {
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

// With identity matrices the view is the node's space: a sprite stands in
// the x-y plane, its up along y and its right along x.
TEST_F(TagEffects, EachKindsCornersAndTextureCoordinates) {
    struct row {
        const char* text;
        std::vector<zrVector> points;
        zrVector corners[4];
        float uv[8];
        bool alphaBlend, zWrite;
    };
    const float h = 1 / 1.14142f;  // |p0 - K| of a unit offset, over the Part's constant
    const row rows[] = {
        // A flare: K = point 0, half-size = its scale; blended, writes depth.
        {"/FLARE:RED.BMP,0,1,2", {{5, 0, 0}},
         {{7, 2, 0}, {3, 2, 0}, {3, -2, 0}, {7, -2, 0}}, {0, 0, 1, 0, 1, 1, 0, 1}, true, true},
        // A strobe: K between points 0 and 2.
        {"/STROBE:WHITE.BMP,0,1", {{0, 1, 0}, {}, {0, -1, 0}},
         {{h, h, 0}, {-h, h, 0}, {-h, -h, 0}, {h, -h, 0}}, {0, 0, 1, 0, 1, 1, 0, 1}, true, true},
        // Mode 0 ("#"): the points as they stand, 2 3 0 1; a sprite of a
        // picture shows cell 0 of its 4 x 4 sheet, blended without depth.
        {"#SINGLEFRAME-PLATE,-1", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         {{1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}}, {0, 0, 0.25f, 0, 0.25f, 0.25f, 0, 0.25f}, true, false},
        // "$" draws opaque with depth.
        {"$SINGLEFRAME-PLATE,-1", {{0, 1, 0}, {}, {0, -1, 0}},
         {{h, h, 0}, {-h, h, 0}, {-h, -h, 0}, {h, -h, 0}}, {0, 0, 0.25f, 0, 0.25f, 0.25f, 0, 0.25f}, false, true},
        // Mode 2 ("_"): a band about the plane of points 0, 1 and 3, turned
        // towards the viewer at the origin.
        {"_SINGLEFRAME-PLATE,-1", {{0, 0, 10}, {0, 2, 10}, {2, 0, 10}, {2, 0, 10}},
         {{1, 1, 11}, {1, -1, 11}, {1, -1, 9}, {1, 1, 9}}, {0, 0, 0.25f, 0, 0.25f, 0.25f, 0, 0.25f}, true, false},
    };
    // The picture of the sprites is there; the label pictures load by name.
    rec.handles["PLATE.tga"] = 40;
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        build({{r.text, r.points}});
        zrTag* t = node->getTag(0);
        if (t->kind == TAG_SINGLEFRAME) t->state3 = TAG_SOURCE_PICTURE, t->state1 = 40;
        draw();
        ASSERT_EQ(rec.quads.size(), 1u);
        const TagGfx::Quad& q = rec.quads[0];
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(tag_near(q.corners[i], r.corners[i])) << i << ": " << q.corners[i].x << " " << q.corners[i].y << " " << q.corners[i].z;
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(q.uv[i], r.uv[i]) << i;
        EXPECT_EQ(q.alphaBlend, r.alphaBlend);
        EXPECT_EQ(q.zWrite, r.zWrite);
    }
}

// /FLARE:RED,0.5,1.25: 1.25 s lit, 0.5 s dark, from the first switch at
// time 0; a strobe whose first value is 0 is always drawn.
TEST_F(TagEffects, BlinkPhases) {
    build({{"/FLARE:RED.BMP,0.5,1.25", {{0, 0, 0}}}, {"/STROBE:WHITE.BMP,0,1", {{0, 0, 0}}}});
    struct {
        uint32_t at;
        size_t quads;  // the strobe always, the flare while lit
    } rows[] = {{0, 2}, {1249, 2}, {1250, 1}, {1749, 1}, {1750, 2}, {2999, 2}, {3000, 1}, {3499, 1}, {3500, 2}};
    for (const auto& r : rows) {
        tag_clock_now = r.at;
        draw();
        EXPECT_EQ(rec.quads.size(), r.quads) << "at " << r.at;
    }
    // Long after, the switch time skips whole periods and keeps the phase.
    tag_clock_now = 1750u * 10000u + 100u;
    draw();
    EXPECT_EQ(rec.quads.size(), 2u);
    tag_clock_now = 1750u * 10000u + 1300u;
    draw();
    EXPECT_EQ(rec.quads.size(), 1u);
}

// A sprite whose first value is -1 takes its frame from the world tick: the
// cell of its 4 x 4 sheet moves on each tick through the first 15 cells; a
// tag without a frame range shows its first frame.
TEST_F(TagEffects, FramesFollowTheWorldTick) {
    rec.handles["BEACON.tga"] = 7;
    build({{"ANIMATE-BEACON,-1", {{-1, 1, 0}, {}, {1, -1, 0}}}});
    zrTag* t = node->getTag(0);
    t->state3 = TAG_SOURCE_PICTURE;
    t->state1 = 7;
    for (int tick : {0, 1, 5, 14, 15, 16, 31}) {
        tag_ticks = tick;
        draw();
        ASSERT_EQ(rec.quads.size(), 1u);
        const int cell = tick % 15;
        EXPECT_FLOAT_EQ(rec.quads[0].uv[0], float(cell & 3) * 0.25f) << tick;
        EXPECT_FLOAT_EQ(rec.quads[0].uv[1], float((cell >> 2) & 3) * 0.25f) << tick;
    }
    t->paramE = t->paramC = 3;  // no range
    tag_ticks = 8;
    draw();
    EXPECT_EQ(t->paramDStart, 3);
}

// The source of a sprite is looked up once: a name without picture, frames
// or video tries the frames and the video path once and then draws nothing.
TEST_F(TagEffects, TheSourceIsLookedUpOnce) {
    build({{"SINGLEFRAME-NOWHERE,-1", {{0, 0, 0}}}});
    for (int i = 0; i < 3; ++i) draw();
    EXPECT_EQ(tag_log.calls, (std::vector<std::string>{"sequence NOWHERE 30"}));
    EXPECT_EQ(node->getTag(0)->state3, TAG_SOURCE_NONE);
    EXPECT_TRUE(rec.quads.empty());
}

// Hiding the model removes every spotlight; showing it again makes them
// afresh at the next draw.
TEST_F(TagEffects, SpotlightsGoOutWithTheModelAndComeBack) {
    build({{"/SPOTLIGHT:45,2.5,255,128,0,1", {{0, -1, 0}, {0, -6, 0}}}});
    draw();
    draw();
    EXPECT_EQ(tag_log.spotlights, (std::vector<std::string>{"0.785 2.5 FFFF8000 1 along 0 -5 0"}));
    EXPECT_EQ(tag_log.live.size(), 1u);
    node->setShown(false);
    EXPECT_TRUE(tag_log.live.empty());
    draw();
    EXPECT_TRUE(tag_log.live.empty());
    node->setShown(true);
    draw();
    EXPECT_EQ(tag_log.live.size(), 1u);
    EXPECT_EQ(tag_log.spotlights.size(), 2u);
}

// The cockpit emitter starts on the first node with a /COCKPIT tag, only on a
// drawing device and only once; stopping deletes it. A tree without one does nothing.
TEST_F(TagEffects, CockpitEmitterStartsAndStops) {
    zrModel& root = build({{"/ENGINE", {{0, 0, 0}}}});
    root.mesh = nullptr;
    auto child = std::make_unique<zrModel>();
    zrTag cockpit;
    parseTag(&cockpit, "/COCKPIT");
    child->addTag(&cockpit);
    root.startTagEmitter();
    EXPECT_TRUE(tag_log.calls.empty());
    root.attachChild(child.get());
    zrMesh named;
    named.name = "Bridge";
    child->mesh = &named;
    rec.d3d = false;
    root.startTagEmitter();
    EXPECT_TRUE(tag_log.calls.empty());
    rec.d3d = true;
    root.startTagEmitter();
    root.startTagEmitter();
    EXPECT_EQ(tag_log.calls, (std::vector<std::string>{"planetfall Bridge 250 0"}));
    EXPECT_EQ(child->planetfallEmitter, tag_fake_system(99));
    root.stopTagEmitter();
    EXPECT_EQ(child->planetfallEmitter, nullptr);
    EXPECT_EQ(tag_log.calls.back(), "delete");
    child->mesh = nullptr;
    root.detachChild(child.get());
}

// A timed tag shows in its window after the break-up's time origin: its
// explosion emitter first (no quad while it lives), its one-shot effect once.
TEST_F(TagEffects, TimedTagsFireTheirEffectOnce) {
    zrModel& n = build({{"ANIMATE-BLAST,1,2,0,100", {{0, 0, 0}, {}, {2, 2, 2}}}});
    zrTag* t = n.getTag(0);
    t->setEffectKind(2);
    std::snprintf(t->effectModel, sizeof t->effectModel, "%s", "boom");
    std::snprintf(t->label, sizeof t->label, "%s", "big");
    n.boundsMin = {0, 0, 0};
    n.boundsMax = {4, 2, 6};
    zrModel parent;
    n.parent = &parent;  // a child node: the centre of its own box
    n.tagTimeOrigin = 1000;
    n.breakupClock = 2500;  // 1 s in: before the window
    draw();
    EXPECT_TRUE(tag_log.calls.empty());
    n.breakupClock = 3000;  // 2 s in: the window opens
    draw(false);            // no effects: the emitter alone, its camera taken in viewport 0
    EXPECT_EQ(tag_log.calls, (std::vector<std::string>{"explosion 100", "camera"}));
    draw();
    draw();
    EXPECT_EQ(tag_log.calls, (std::vector<std::string>{"explosion 100", "camera", "effect 2 at 2.0 1.0 3.0 boom.big",
                                                  "camera", "camera"}));
    // Past the window (15 frames x 1 repeat + 2 s): nothing more.
    n.breakupClock = 1000 + 18000;
    tag_log.calls.clear();
    draw();
    EXPECT_TRUE(tag_log.calls.empty());
    n.parent = nullptr;
}

// Smoke and sparks fire without a quad that frame; a tag's used-up emitter
// goes on the pending-removal list and the tag is marked.
TEST_F(TagEffects, SmokeDrawsNoQuadAndUsedUpEmittersAreMarked) {
    rec.handles["PUFF.tga"] = 3;
    zrModel& n = build({{"ANIMATE-PUFF,1,0,0,100", {{0, 0, 0}, {}, {1, 1, 1}}}});
    zrTag* t = n.getTag(0);
    t->setEffectKind(4);
    t->state4 = 1;  // its emitter has been used up: none is made
    t->state3 = TAG_SOURCE_PICTURE;
    t->state1 = 3;
    n.breakupClock = 1000;
    draw();
    EXPECT_TRUE(rec.quads.empty());
    draw();
    EXPECT_EQ(rec.quads.size(), 1u);
    zrFastParticles* s = tag_fake_system(1);
    tag_log.particles[s] = 0;
    t->emitter = s;
    rec.currentViewport = 1;
    draw();
    EXPECT_EQ(tag_log.calls.back(), "dead");
    EXPECT_EQ(tag_log.calls[tag_log.calls.size() - 2], "draw");
    t->emitter = nullptr;
}

// A contrail's emitter is queued for the viewport.
TEST_F(TagEffects, ContrailsQueueTheirEmitter) {
    build({{"/CONTRAIL:ENGINE", {{0, 0, -5}, {0, 0, -6}}}});
    zrFastParticles* s = tag_fake_system(3);
    tag_log.particles[s] = 10;
    node->getTag(0)->emitter = s;
    rec.currentViewport = 2;
    draw();
    ASSERT_EQ(rec.particleDraws.size(), 1u);
    EXPECT_EQ(rec.particleDraws[0].first, 2);
    EXPECT_EQ(rec.particleDraws[0].second, s);
    node->getTag(0)->emitter = nullptr;
}

// The node's systems: each once, never its explosion or planetfall emitter.
TEST_F(TagEffects, AttachedSystemsAreListedOnce) {
    zrModel& n = build({});
    n.explosionEmitter = tag_fake_system(1);
    n.addFastParticles(tag_fake_system(2));
    n.addFastParticles(tag_fake_system(2));
    n.addFastParticles(tag_fake_system(1));
    EXPECT_EQ(n.emitters, (std::vector<zrFastParticles*>{tag_fake_system(2)}));
    n.removeFastParticles(tag_fake_system(1));
    n.removeFastParticles(tag_fake_system(2));
    EXPECT_EQ(n.explosionEmitter, nullptr);
    EXPECT_TRUE(n.emitters.empty());
}

// The electric sparks under a fixed seed: one frame in ten, between two
// neighbouring positions, sized by the node's box; the flag covers the subtree.
TEST_F(TagEffects, SparksUnderAFixedSeed) {
    zrModel& n = build({});
    zrMesh mesh;
    mesh.vertexCount = 5;
    for (int i = 0; i < 5; ++i)
        for (float f : {float(i), 0.0f, 0.0f}) mesh.positions.push_back(std::bit_cast<uint32_t>(f));
    n.mesh = &mesh;
    n.boundsMin = {0, 0, 0};
    n.boundsMax = {30, 40, 0};  // |diagonal| 50
    auto child = std::make_unique<zrModel>();
    n.attachChild(child.get());
    n.setNodeEffectFlag(true);
    EXPECT_TRUE(child->sparking);
    crt::srand(7);
    for (int i = 0; i < 100; ++i) draw();
    ASSERT_FALSE(tag_log.sparks.empty());
    EXPECT_LT(tag_log.sparks.size(), 25u);
    for (const std::vector<float>& s : tag_log.sparks) {
        EXPECT_EQ(s[0], s[3] + 1);  // from position d + 1 to position d
        EXPECT_LE(s[6], 0.5f);      // thickness: 1 % of 50 times 0..1
        EXPECT_GE(s[7], 10.0f);
        EXPECT_LE(s[7], 20.0f);
        EXPECT_FLOAT_EQ(s[9], 0.5f);
    }
    EXPECT_EQ(tag_log.calls[0], "spark beam19.tga");
    // The same seed gives the same sparks.
    const std::vector<std::vector<float>> first = tag_log.sparks;
    tag_log.sparks.clear();
    crt::srand(7);
    for (int i = 0; i < 100; ++i) draw();
    EXPECT_EQ(tag_log.sparks, first);
    n.setNodeEffectFlag(false);
    EXPECT_FALSE(child->sparking);
    n.detachChild(child.get());
    n.mesh = nullptr;
}

// The bolt: lifetimes are multiples of 50 ms from 300 to 750, each new bolt
// starts where the last ended, and a mesh called Turret... never has one.
TEST_F(TagEffects, LightningBoltsUnderAFixedSeed) {
    zrModel& n = build({});
    zrMesh mesh;
    mesh.name = "Hull";
    mesh.vertexCount = 8;
    for (int i = 0; i < 8; ++i)
        for (float f : {float(i), float(i * i), 1.0f}) mesh.positions.push_back(std::bit_cast<uint32_t>(f));
    n.mesh = &mesh;
    crt::srand(11);
    n.setLightningEffect(true);
    std::vector<int> lifetimes;
    int lastEnd = -1;
    for (int frame = 0; frame < 400; ++frame) {
        tag_clock_now += 16;
        const bool fresh = n.boltState[0] == -1;
        rec.upFormats.clear();
        n.drawLightning();
        ASSERT_EQ(rec.upFormats.size(), 1u);
        if (fresh) {
            lifetimes.push_back(n.boltState[0]);
            if (lastEnd >= 0) {
                EXPECT_EQ(n.boltState[1], lastEnd);
            }
            lastEnd = n.boltState[2];
            EXPECT_TRUE(tag_near(n.boltPoints[0], mesh.position(n.boltState[1])));
        }
    }
    ASSERT_GT(lifetimes.size(), 5u);
    for (int l : lifetimes) {
        EXPECT_EQ(l % 50, 0);
        EXPECT_GE(l, 300);
        EXPECT_LE(l, 750);
    }
    mesh.name = "Turret2";
    rec.upFormats.clear();
    n.drawLightning();
    EXPECT_TRUE(rec.upFormats.empty());
    n.mesh = nullptr;
}

}  // namespace
