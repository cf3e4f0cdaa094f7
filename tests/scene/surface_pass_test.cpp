// The planet-surface pass against a recording renderer, its passes replaced
// by recorders: the order of the passes with the matrix each is drawn with,
// above, at and under the water, on a gas giant and a gas-marked planet, by
// reflection level; the render states around them; the fog; the water
// copies and clears; night vision; a frame without a planet.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "tests/support/recording_gfx.h"
#include "world/world.h"

namespace {

// The recorder with the matrices and the fog the pass sets.
class PassGfx : public RecordingGfx {
public:
    // Keeps a copy of each matrix, so that a recorder can ask, at the moment its step runs, which
    // matrix the pass has set. The last one set stays until the next, across steps and frames.
    void setWVM(const zrMatrix* m) override { wvm = *m; }
    void getWVM(zrMatrix* out) override { *out = wvm; }
    void currentWVM(zrMatrix* out) override { *out = wvm; }
    void setMWM(const zrMatrix* m) override { mwm = *m; }
    void getMWM(zrMatrix* out) override { *out = mwm; }
    // Keeps every call in order, not just the last, so a test can tell one fog setting in a frame
    // from several. The trailing bool is not kept.
    void setFog(int mode, float start, float end, float density, int colour, bool) override {
        fogs.push_back({mode, start, end, density, colour});
    }
    struct Fog {
        int mode;
        float start, end, density;
        int colour;
    };
    zrMatrix wvm, mwm;
    std::vector<Fog> fogs;
};

// The step recorders capture nothing, so they reach the renderer and their logs through these
// file-level variables. SetUp points device at the fixture's recorder and TearDown sets it back to
// null; record() and states_now() may run only between the two.
PassGfx* device = nullptr;
std::vector<std::string> calls;
// Filled by frame() before it runs the pass, from the same camera and eye height, so each recorder
// compares against values worked out apart from the pass.
zrMatrix expected_p, expected_q, expected_mirrored;
// What the follow_view step returns: 1 lets the frame go on, 0 stands for no planet, and the pass
// then draws nothing.
int follow_answer = 1;

// Compares all sixteen elements with an absolute tolerance. The eye lies up to 340 from the
// origin, where neighbouring floats are about 0.00003 apart, so 0.001 absorbs rounding and still
// tells a wrong offset.
bool same(const zrMatrix& a, const zrMatrix& b) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > 1e-3f) return false;
    return true;
}

// "name@matrix": p the sky's, q the ground's, S the mirrored ground's.
void record(const std::string& name) {
    // The tag is the first match in the order p, q, S, and "?" when none fits, which no expected
    // string contains. p and q differ only in translation; frame() keeps the eye 120 and 340 away
    // sideways, so they stay distinct even at height 0.
    const zrMatrix& m = device->wvm;
    const char* tag = same(m, expected_p) ? "p" : same(m, expected_q) ? "q" : same(m, expected_mirrored) ? "S" : "?";
    calls.push_back(name + "@" + tag);
}

// The wanted values of the states the passes depend on, at the last call.
std::string states_now() {
    // Reads the cached wanted values, so the result holds whether or not they have gone on to a
    // device. "Z1 W0 C3 F1 A0" means depth test on, depth write off, cull mode 3, fog on, blending
    // off.
    const auto& s = device->stateCache();
    char text[64];
    std::snprintf(text, sizeof text, "Z%d W%d C%d F%d A%d", s[GFX_STATE_ZENABLE].wanted,
                  s[GFX_STATE_ZWRITEENABLE].wanted, s[GFX_STATE_CULLMODE].wanted, s[GFX_STATE_FOGENABLE].wanted,
                  s[GFX_STATE_ALPHABLENDENABLE].wanted);
    return text;
}
std::vector<std::string> states;

// record() has just pushed the tagged name, so calls.back() is this very step: "clouds@S" becomes
// "clouds@S Z1 W0 C3 F1 A0" in states, while calls keeps the short form for the order test.
void record_with_states(const std::string& name) {
    record(name);
    states.push_back(calls.back() + " " + states_now());
}

surface_pass_step_table recorders() {
    surface_pass_step_table t;
    t.follow_view = [](region*, const obj_transform&) { return follow_answer; };
    t.sky_dome = [] { record("dome"); };
    t.sky_plane = [] { record("plane"); };
    t.ground = [](int32_t phase) { record_with_states("ground" + std::to_string(phase)); };
    t.clouds = [] {
        record_with_states("clouds");
        return true;
    };
    t.water = [] {
        record_with_states("water");
        return true;
    };
    t.gas_layers = [] { record_with_states("gas"); };
    t.trees = [] { record("trees"); };
    t.terrain_models = [] { record("models"); };
    t.grass = [] { record("grass"); };
    t.objects = [](region*, const obj_transform&, bool&) { record_with_states("objects"); };
    // Logged without a matrix, so the expected strings show a bare "effects".
    t.effects = [](region*, const obj_transform&) { calls.push_back("effects"); };
    // Also checks that surface_view_matrix holds the ground's matrix by the end of the frame. If
    // it does not, the suffix spoils the joined string and the order test fails with the reason in
    // its output.
    t.weather = [] {
        record("weather");
        if (!same(surface_view_matrix, expected_q)) calls.back() += " (stale view)";
    };
    return t;
}

// The third axis is left alone by the turn, and it is the one on which frame() puts the eye's
// height.
struct FakeCamera {
    obj_transform frame;
    FakeCamera() {
        // A quarter turn about the up axis, so rows and columns differ.
        const float r[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
        for (int i = 0; i < 9; ++i) frame.r[i] = r[i];
    }
};

class SurfacePass : public ::testing::Test {
protected:
    // Saves each global the pass reads before pointing it at the fixture's own objects. The
    // recorders go in after the reset, so that nothing the reset does can replace them.
    void SetUp() override {
        saved = gfx;
        gfx = &rec;
        device = &rec;
        calls.clear();
        states.clear();
        follow_answer = 1;
        surface_pass_reset();
        surface_pass_steps = recorders();
        savedType = ded2CurrentType;
        savedPlanet = ded2CurrentPlanet;
        savedReflection = ded2Settings::instance()->waterReflection;
        savedCamera = ded2Camera;
        ded2CurrentType = &solid;
        ded2CurrentPlanet = &planet;
        planet.fogcolor = 0x405060;
        surface.surface_kind = 7;
        surface.surface_flag = 1;
        view_mode = 0;
        // What the world frame leaves before the region's scene.
        rec.setState(GFX_STATE_CULLMODE, 3);
        rec.setState(GFX_STATE_ZWRITEENABLE, 1);
        rec.setState(GFX_STATE_ALPHABLENDENABLE, 0);
    }
    // The type, planet and renderer globals point into this fixture, which is destroyed after each
    // test, so they have to be put back here. The reset runs first, while gfx is still the
    // recorder.
    void TearDown() override {
        surface_pass_reset();
        ded2CurrentType = savedType;
        ded2CurrentPlanet = savedPlanet;
        ded2Settings::instance()->waterReflection = savedReflection;
        ded2Camera = savedCamera;
        view_mode = 0;
        gfx = saved;
        device = nullptr;
    }
    // One frame with the eye at `h` over the water and reflection level `level`.
    void frame(float h, int level) {
        ded2Camera.height = h;
        ded2Camera.cellFracX = 120.0f;
        ded2Camera.cellFracZ = 340.0f;
        ded2Settings::instance()->waterReflection = level;
        // The sky's matrix is the camera's rotation with no translation: the dome stays centred on
        // the eye however far the eye moves.
        matrix_from_frame_plain(expected_p, camera.frame);
        expected_p.clearTranslation();
        // The eye's offset in the cell, taken as (-cellFracZ, cellFracX, height), is turned into
        // the camera's frame and negated to give the ground's translation. The numbers repeat
        // those put into ded2Camera above, so a change to one needs the same change to the other.
        const vec3d eye = obj_transform_rotate(vec3d(-340.0, 120.0, double(h)), camera.frame);
        expected_q = expected_p;
        expected_q.setTranslation(zrVector(float(-eye.x), float(-eye.y), float(-eye.z)));
        zrMatrix mirror;
        // The reflection is the ground's matrix multiplied by a flip of y. Only the clouds in the
        // reflection are expected with it.
        mirror.setScale(zrVector(1, -1, 1));
        expected_mirrored = expected_q * mirror;
        // Handed over by reference because the pass takes it so; the tests do not look at its
        // value afterwards.
        bool pending = false;
        scene_background_pass(&surface, camera.frame, pending);
    }
    // One string for the whole frame, so a missing, extra or misplaced step shows in a single
    // comparison.
    std::string joined() const {
        std::string s;
        for (const std::string& c : calls) s += (s.empty() ? "" : " ") + c;
        return s;
    }

    PassGfx rec;
    Gfx* saved = nullptr;
    ded2PlanetType solid, giant;
    ded2Planet planet;
    ded2PlanetType* savedType = nullptr;
    ded2Planet* savedPlanet = nullptr;
    int savedReflection = 0;
    ded2CameraRecord savedCamera;
    region surface;
    FakeCamera camera;
};

// Each string reads as the reflection first, then the main view, which starts at the second dome.
// Above water the main view draws water, ground 1 to 3 and then clouds; under water it is clouds,
// ground 1 to 3, water and then ground 0, so that what lies beyond the surface comes before it.
TEST_F(SurfacePass, ThePassesRunInOrderWithTheirMatricesAboveAtAndUnderWaterAndOnGasWorlds) {
    struct Case {
        const char* what;
        float h;
        int level;
        bool gas_giant, gas_marked;
        const char* expected;
    };
    // Level 3 reflects clouds and objects, level 2 objects only, level 1 neither. Height overrides
    // the level for objects: at 0 and at -40 level 3 still reflects the clouds but no objects.
    // Height 0 otherwise keeps the above-water order, without the plane.
    const Case cases[] = {
        {"above, high reflection", 100, 3, false, false,
         "ground0@q dome@p clouds@S objects@q dome@p plane@q objects@q water@q ground1@q ground2@q ground3@q "
         "clouds@q trees@q models@q grass@q effects weather@q"},
        {"above, medium: no clouds in the reflection", 100, 2, false, false,
         "ground0@q dome@p objects@q dome@p plane@q objects@q water@q ground1@q ground2@q ground3@q clouds@q "
         "trees@q models@q grass@q effects weather@q"},
        {"above, low: no objects either", 100, 1, false, false,
         "ground0@q dome@p dome@p plane@q objects@q water@q ground1@q ground2@q ground3@q clouds@q trees@q "
         "models@q grass@q effects weather@q"},
        {"at the water level: no reflected objects, no sky plane", 0, 3, false, false,
         "ground0@q dome@p clouds@S dome@p objects@q water@q ground1@q ground2@q ground3@q clouds@q trees@q "
         "models@q grass@q effects weather@q"},
        {"under water", -40, 3, false, false,
         "ground0@q dome@p clouds@S dome@p objects@q clouds@q ground1@q ground2@q ground3@q water@q ground0@q "
         "trees@q models@q grass@q effects weather@q"},
        {"gas giant: sky, objects, gas layers only", 100, 3, true, false,
         "ground0@q dome@p clouds@S objects@q dome@p objects@q gas@p effects weather@q"},
        {"gas-marked planet above water: its layers after the clouds", 100, 1, false, true,
         "ground0@q dome@p dome@p plane@q objects@q water@q ground1@q ground2@q ground3@q clouds@q gas@p "
         "trees@q models@q grass@q effects weather@q"},
        {"gas-marked planet under water", -40, 1, false, true,
         "ground0@q dome@p dome@p objects@q clouds@q ground1@q ground2@q ground3@q water@q ground0@q gas@p "
         "trees@q models@q grass@q effects weather@q"},
    };
    // The cases share one fixture with no reset between them, so a frame that left something
    // behind for the next would fail here too.
    for (const Case& c : cases) {
        calls.clear();
        giant.gaseous = 1;
        // Two separate flags: gaseous on the type makes a gas giant, which loses its water and
        // later ground passes, while gaseous on the planet keeps them all and adds the gas layers.
        ded2CurrentType = c.gas_giant ? &giant : &solid;
        planet.gaseous = c.gas_marked ? 1 : 0;
        frame(c.h, c.level);
        EXPECT_EQ(joined(), c.expected) << c.what;
    }
}

TEST_F(SurfacePass, TheTranslucentPassesRunInTheirStates) {
    frame(100, 3);
    // The reflection's objects cull nothing; the main objects draw opaque;
    // the water and ground test and write depth, culling counter-clockwise;
    // the clouds blend over without writing depth.
    const std::vector<std::string> above = {
        "ground0@q Z1 W1 C3 F1 A0",  "clouds@S Z1 W0 C3 F1 A0", "objects@q Z1 W1 C1 F0 A0",
        "objects@q Z1 W1 C2 F1 A0",  "water@q Z1 W1 C3 F1 A1",  "ground1@q Z1 W1 C3 F1 A1",
        "ground2@q Z1 W1 C3 F1 A1",  "ground3@q Z1 W1 C3 F1 A1", "clouds@q Z1 W0 C3 F1 A1",
    };
    EXPECT_EQ(states, above);
    // Only states is compared here, so calls may keep the first frame's entries.
    states.clear();
    frame(-40, 1);
    // Culling turns from 3 to 2 with the main view, while the first ground0, drawn before it,
    // still has 3. The water now leaves depth unwritten, and the second ground0 is blended where
    // the first was opaque.
    const std::vector<std::string> under = {
        "ground0@q Z1 W1 C3 F1 A0", "objects@q Z1 W1 C2 F1 A0", "clouds@q Z1 W0 C2 F1 A1", "ground1@q Z1 W1 C2 F1 A1",
        "ground2@q Z1 W1 C2 F1 A1", "ground3@q Z1 W1 C2 F1 A1", "water@q Z1 W0 C2 F1 A1",  "ground0@q Z1 W1 C2 F1 A1",
    };
    EXPECT_EQ(states, under);
    // Every push has its pop: the frame leaves the cache's stacks as found.
    for (const GfxStateEntry& e : rec.stateCache()) EXPECT_EQ(e.saved.size(), 1u);
}

TEST_F(SurfacePass, FogAndTheWaterCopiesFollowTheEyesHeight) {
    ded2Water.refractionTarget = rec.createTexture(256, 128, "refract", 21, 0);
    ded2Water.reflectionTarget = rec.createTexture(256, 128, "reflect", 21, 0);
    struct Case {
        float h;
        float start, end;
        bool under;
    };
    // Height 0 still counts as above the water; -1 is already under it, where the fog starts at
    // the eye and ends at 5000, the distance at which it starts above.
    for (const Case c : {Case{100, 5000, 60000, false}, Case{0, 5000, 60000, false}, Case{-1, 0, 5000, true}}) {
        // The recorder's lists grow from frame to frame, and the counts below are for one frame.
        rec.fogs.clear();
        rec.clears.clear();
        rec.grabs.clear();
        frame(c.h, 3);
        // Read after the frame, so the comparison uses the colours as the pass left them.
        const uint32_t fog = ded2SkyDome.fogColour, water = ded2SkyDome.underwaterColour;
        ASSERT_EQ(rec.fogs.size(), 1u);
        EXPECT_EQ(rec.fogs[0].mode, GFX_FOG_LINEAR);
        EXPECT_EQ(rec.fogs[0].start, c.start) << c.h;
        EXPECT_EQ(rec.fogs[0].end, c.end) << c.h;
        EXPECT_EQ(uint32_t(rec.fogs[0].colour), c.under ? water : fog) << c.h;
        // The refraction copy, then the reflection copy, each the whole
        // screen stretched over the whole texture.
        ASSERT_EQ(rec.grabs.size(), 2u);
        EXPECT_EQ(rec.grabs[0].dst, ded2Water.refractionTarget);
        EXPECT_EQ(rec.grabs[1].dst, ded2Water.reflectionTarget);
        for (const auto& g : rec.grabs) {
            EXPECT_EQ(g.w, -1);
            EXPECT_EQ(g.h, -1);
        }
        // Under water the two copies take the sky's and the water's colour
        // over the whole target; above it no target-only clear runs.
        std::vector<int> target_only;
        // Exact equality on the flags leaves out clears that take depth along with the colour.
        for (const auto& k : rec.clears)
            if (k.flags == GFX_CLEAR_TARGET) target_only.push_back(k.colour);
        if (c.under)
            EXPECT_EQ(target_only, (std::vector<int>{int(fog), int(water)}));
        else
            EXPECT_TRUE(target_only.empty()) << c.h;
    }
    // The texture handles belong to this fixture's recorder, so they must not outlast it.
    ded2Water = {};
}

TEST_F(SurfacePass, NightVisionWhitensTheLightAndTintsTheScreenExceptOnTheTacticalMap) {
    zrDirLight& light = zrDirLight::instance();
    const float before[3] = {light.colour[0], light.colour[1], light.colour[2]};
    // Static so that the captureless lambda below can write to it.
    static float during = 0;
    // The light is back to normal when the frame returns, so its colour has to be sampled from
    // inside a step. Level 1 reflects no objects, so the step runs once, in the main view.
    surface_pass_steps.objects = [](region*, const obj_transform&, bool&) { during = zrDirLight::instance().colour[0]; };
    night_vision_on = 1;
    for (int mode : {0, view_mode_tactical_map}) {
        view_mode = mode;
        calls.clear();
        const size_t fills = rec.draws.size();
        // A value the light would not have, which shows up below if the objects step did not run.
        during = -1;
        frame(100, 1);
        const bool tinted = rec.draws.size() > fills;
        if (mode == view_mode_tactical_map) {
            EXPECT_EQ(during, before[0]);
            EXPECT_FALSE(tinted);
        } else {
            EXPECT_EQ(during, 1.0f);
            ASSERT_TRUE(tinted);
            EXPECT_EQ(rec.draws.back().states[GFX_STATE_ALPHABLENDENABLE], 1) << "a translucent green";
        }
        for (int i = 0; i < 3; ++i) EXPECT_EQ(light.colour[i], before[i]) << "the light is put back";
    }
}

// The objects drawn into the reflection (the meshes that draw there are the
// naval hulls) go through the water's program; the frame's own objects and
// whatever follows the pass do not.
TEST_F(SurfacePass, TheReflectionsMeshesGoThroughTheWaterProgram) {
    // Lives only as long as this test, so the setting that points at it is put back right after
    // the frame, before any check.
    GfxShader water("water", nullptr, nullptr, nullptr, false, nullptr, nullptr);
    GfxShader* const saved_water = ded2Settings::instance()->waterShader;
    ded2Settings::instance()->waterShader = &water;
    static std::vector<GfxShader*> overlays;
    overlays.clear();
    surface_pass_steps.objects = [](region*, const obj_transform&, bool&) {
        overlays.push_back(zrFastParticleManager::instance()->getMeshOverlay());
    };
    // Above water at level 3 the objects step runs twice, first for the reflection and then for
    // the main view, which gives the two entries expected below: the water's shader, then none.
    frame(100, 3);
    ded2Settings::instance()->waterShader = saved_water;
    EXPECT_EQ(overlays, (std::vector<GfxShader*>{&water, nullptr}));
    EXPECT_EQ(zrFastParticleManager::instance()->getMeshOverlay(), nullptr);
}

TEST_F(SurfacePass, WithoutAPlanetNothingIsDrawnAndNoStateChanges) {
    follow_answer = 0;
    // A copy, not a reference, since the frame works on the live cache.
    const auto before = rec.stateCache();
    frame(100, 3);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(rec.clears.empty());
    EXPECT_TRUE(rec.fogs.empty());
    for (int i = 0; i < GFX_STATE_COUNT; ++i) EXPECT_EQ(rec.stateCache()[size_t(i)].wanted, before[size_t(i)].wanted);
}

}  // namespace
