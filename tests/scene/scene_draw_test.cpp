// The region scene and the object draw on a recording device: the sun's and
// the planet's light calls in space and on a surface, the planets' mesh
// levels with at most four near ones a frame, the draw rules of one object
// through `scene_draw_object` (HUD and world use, life byte, cloak, docking),
// the damage overlay's stage calls and the model each object draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dynamics/dynamics.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "tests/support/box_node.h"
#include "tests/support/planet_clock.h"
#include "tests/support/recording_gfx.h"
#include "tests/support/regions_fixture.h"
#include "world/world.h"

namespace {

std::string hex(const char* what, int light, uint32_t value) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %d %08X", what, light, value);
    return text;
}

std::string numbers(const char* what, int light, std::initializer_list<float> values) {
    std::string out = std::string(what) + " " + std::to_string(light);
    for (float v : values) {
        char text[32];
        std::snprintf(text, sizeof text, " %g", double(v));
        out += text;
    }
    return out;
}

// The recording device with the light calls as lines, the mesh draws with
// the states they were drawn with, and the texture factors.
class SceneGfx : public RecordingGfx {
public:
    int createLight() override {
        lights.push_back("create " + std::to_string(madeLights));
        return madeLights++;
    }
    void setLightType(int l, int type) override { lights.push_back(numbers("type", l, {float(type)})); }
    void setLightDirection(int l, const zrVector* d) override { lights.push_back(numbers("direction", l, {d->x, d->y, d->z})); }
    void setLightPosition(int l, const zrVector* p) override { lights.push_back(numbers("position", l, {p->x, p->y, p->z})); }
    void setLightRange(int l, float range) override { lights.push_back(numbers("range", l, {range})); }
    void setLightFalloff(int l, float f) override { lights.push_back(numbers("falloff", l, {f})); }
    void setLightAttenuation(int l, float a, float b, float c) override {
        lights.push_back(numbers("attenuation", l, {a, b, c}));
    }
    void setLightAmbient(int l, int c) override { lights.push_back(hex("ambient", l, uint32_t(c))); }
    void setLightDiffuse(int l, int c) override { lights.push_back(hex("diffuse", l, uint32_t(c))); }
    void setLightSpecular(int l, int c) override { lights.push_back(hex("specular", l, uint32_t(c))); }
    void enableLight(int l, bool on) override { lights.push_back(numbers("enable", l, {on ? 1.0f : 0.0f})); }
    void setTextureFactor(int colour) override { factors.push_back(uint32_t(colour)); }

    void drawIndexed(int, int, int, int, int, int, int) override { meshDraw(); }
    void drawIndexedCurrent(int, int, int, int, int, int, int) override { meshDraw(); }
    void drawIndexedShader(int, int, int, int, int, int, GfxShader*, int) override { meshDraw(); }

    struct MeshDraw {
        std::array<int, GFX_STATE_COUNT> states;
        size_t stageStatesBefore;  // stage-state calls made before the draw
    };
    std::vector<std::string> lights;
    std::vector<uint32_t> factors;
    std::vector<MeshDraw> meshDraws;
    int madeLights = 0;

private:
    void meshDraw() {
        MeshDraw d{{}, stageStates.size()};
        for (int i = 0; i < GFX_STATE_COUNT; ++i) d.states[size_t(i)] = stateCache()[size_t(i)].wanted;
        meshDraws.push_back(d);
    }
};

constexpr int location_base = 500;
constexpr float planet_radius = 1000.0f;

class SceneDraw : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gfx;
        gfx = &rec;
        std::vector<connect_region_desc> list(3);
        list[0].names = {"Sol", "SolSystem", "sky\\sol", "", ""};
        list[0].location_base = location_base;
        for (int i = 0; i < 6; ++i) {
            connect_location_desc l;
            l.id = int16_t(location_base + i);
            l.kind = 1;  // planets
            l.body_radius = planet_radius;
            l.name = "Planet" + std::to_string(i);
            list[0].locations.push_back(l);
        }
        list[1].names = {"SolSurface", "", "", "", ""};
        list[1].surface_kind = 1;
        list[1].surface_flag = 1;
        list[2].names = {"NulSpace", "", "", "", ""};
        ASSERT_NO_FATAL_FAILURE(qvtest::load_regions_and_craft(list));
        dynamics_import.player_craft = [] { return player; };
        view_mode = 0;
        external_view_active = 0;
        weapon_zoom = 1.0f;
        region_scene_reset();
        scene_sun_light = -1;
        specular_lighting_fx = 1;
        camera_frame.reset();
        render_origin = vec3d(0, 0, 0);
        sun_direction = vec3d(0, 0, 1);
        planet_draw_calls = &planets;
        objdef_table.assign(1, objdef{});
        model = qvtest::load_model(box(), "box.3D");
        ASSERT_TRUE(model && model->getMesh());
    }
    void TearDown() override {
        for (int i : {0, 1}) {
            region* r = region_from_handle(region_handle(i));
            if (r) r->objects = {}, r->dynamic_count = 0;
        }
        for (int i = 0; i < craft_record_count; ++i) craft_records[i].model = {};
        for (platform::handle32 h : inserted) model_handles().erase(h);
        model.reset();
        objdef_table.clear();
        planet_draw_calls = nullptr;
        ded2CurrentPlanet = nullptr;
        dynamics_import.player_craft = nullptr;
        player = nullptr;
        view_mode = 0;
        scene_sun_light = -1;
        region_scene_reset();
        craft_records_free_targets();
        craft_records_static_tear_down();
        gfx = saved;
    }
    static model_desc box() {
        model_desc d;
        d.root = qvtest::box_node("Hull", 2);
        return d;
    }
    region* space() { return region_from_handle(region_handle(0)); }
    // The space region without objects again.
    void emptySpace() {
        space()->objects = {};
        space()->dynamic_count = 0;
        planetTail = nullptr;
    }
    region* surface() { return region_from_handle(region_handle(1)); }

    // Craft record `i` listed in region `r` at `at`, with the box model.
    dynamic& craft(region* r, int i, vec3d at) {
        dynamic& d = craft_records[i];
        d.flags = object_placed | object_is_dynamic;
        d.life = life_active;
        d.position = at;
        d.transform.origin = at;
        d.radius = 2;
        d.objdef = d.core_def = objdef_handle(0);
        d.model = model_handles().insert(model.get());
        inserted.push_back(d.model);
        r->add_dynamic(&d, nullptr);
        return d;
    }
    // Craft record `i` standing for location `index` of the space region.
    object_core& planet(int i, int index, vec3d at) {
        dynamic& d = craft_records[i];
        d.flags = object_placed;
        d.class_index = int16_t(location_base + index);
        d.position = at;
        d.transform.origin = at;
        d.radius = planet_radius;
        d.region = region_handle(0);
        // Locations are no dynamics: linked by hand at the end of the walk.
        d.next = {};
        const platform::handle32 h = head_handle(&d);
        object_head* tail = planetTail ? planetTail : head_resolve(space()->objects);
        while (tail && tail->next) tail = head_resolve(tail->next);
        if (tail)
            tail->next = h;
        else
            space()->objects = h;
        planetTail = &d;
        return d;
    }
    // One object draw: true when its meshes reached the device.
    bool meshesDrawn(dynamic& d, int world, int show = 1) {
        rec.meshDraws.clear();
        obj_transform f;
        f.origin = vec3d(0, 0, 30);
        scene_draw_object(space(), &d, f, 1, show, world);
        return !rec.meshDraws.empty();
    }

    static inline dynamic* player = nullptr;
    SceneGfx rec;
    Gfx* saved = nullptr;
    std::vector<planet_draw_call> planets;
    std::unique_ptr<zrModel> model;
    std::vector<platform::handle32> inserted;
    object_head* planetTail = nullptr;
};

TEST_F(SceneDraw, LightsInSpace) {
    scene_draw_region(space());
    const std::vector<std::string> expected = {
        "create 0",
        "create 1",
        "type 0 3",
        "direction 0 -0 -0 -1",  // towards the sun: against its direction
        "range 0 1.84467e+19",
        "specular 0 00FFFFFF",
        "ambient 0 FF7F7F7F",
        "diffuse 0 FFFFFFFE",
        "attenuation 0 1 0 0",
        "position 0 0 0 0",
        "falloff 0 0",
        "enable 0 1",
        "type 1 1",
        "range 1 1.84467e+19",
        "ambient 1 00000000",
        "diffuse 1 FFFFFFFF",
        "specular 1 00000000",
        "attenuation 1 1 0 0",
        "position 1 0 0 0",
        "falloff 1 0",
        "enable 1 1",
        // The object pass switches both off when it is done.
        "enable 0 0",
        "enable 1 0",
    };
    EXPECT_EQ(rec.lights, expected);
    EXPECT_EQ(scene_planet_diffuse, 0xFFFFFFFFu);
    // The shaders' light travels the same way as the device's (away from
    // the sun), normalised: the shaders light a surface by N . -L.
    sun_direction = vec3d(0, 3, 4);
    scene_draw_region(space());
    const zrVector& shader_sun = zrDirLight::instance().direction;
    EXPECT_NEAR(shader_sun.x, 0.0f, 1e-6f);
    EXPECT_NEAR(shader_sun.y, -0.6f, 1e-6f);
    EXPECT_NEAR(shader_sun.z, -0.8f, 1e-6f);
    sun_direction = vec3d(0, 0, 1);

    // Specular lighting off: the sun has none; nothing is made again.
    specular_lighting_fx = 0;
    planet_light_colour[0] = 0x12, planet_light_colour[1] = 0x34, planet_light_colour[2] = 0x56;
    rec.lights.clear();
    scene_draw_region(space());
    EXPECT_EQ(rec.lights.at(3), "specular 0 00000000");
    EXPECT_EQ(rec.lights.at(13), "diffuse 1 FF123456");
    for (const std::string& l : rec.lights) EXPECT_NE(l.rfind("create", 0), 0u) << l;
}

TEST_F(SceneDraw, LightsOnASurfaceAtNoon) {
    scene_draw_region(surface());
    // At noon (the local time without a loaded planet): full diffuse and specular, day ambient 63.
    const std::vector<std::string> sun(rec.lights.begin() + 2, rec.lights.begin() + 12);
    const std::vector<std::string> expected = {
        "type 0 3",           "direction 0 -0 -0 -1", "range 0 1.84467e+19", "ambient 0 FF3F3F3E",
        "diffuse 0 FFFFFFFE", "specular 0 00FFFFFE",  "attenuation 0 1 0 0", "position 0 0 0 0",
        "falloff 0 0",        "enable 0 1",
    };
    EXPECT_EQ(sun, expected);
    // The planet light is set up but stays off on a surface.
    EXPECT_EQ(rec.lights.at(20), "enable 1 0");
    EXPECT_NEAR(zrDirLight::instance().ambient[0], 63 * 2.01f / 255, 1e-6f);
    EXPECT_NEAR(zrDirLight::instance().ambient[1], 63 * 1.98f / 255, 1e-6f);
}

TEST_F(SceneDraw, SunLightOnASurfaceByLocalTime) {
    // With a planet loaded the sun follows the local time under the camera.
    struct {
        int minutes;
        bool specular;
        const char *ambient, *diffuse, *specular_line;
        int shader_ambient;
    } cases[] = {
        {0, true, "ambient 0 FF101010", "diffuse 0 FF000000", "specular 0 00000000", 16},       // night
        {390, true, "ambient 0 FF282828", "diffuse 0 FF7F7F7E", "specular 0 007F7F7E", 40},     // dawn
        {390, false, "ambient 0 FF282828", "diffuse 0 FF7F7F7E", "specular 0 00000000", 40},    // no specular
        {720, true, "ambient 0 FF3F3F3E", "diffuse 0 FFFFFFFE", "specular 0 00FFFFFE", 63},     // noon
        {1170, true, "ambient 0 FF282828", "diffuse 0 FF7F7F7E", "specular 0 007F7F7E", 40},    // dusk
    };
    qvtest::planet_clock clock(*surface(), location_handle(*space(), 0), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.minutes) + (c.specular ? " specular" : ""));
        clock.set(c.minutes);
        specular_lighting_fx = c.specular ? 1 : 0;
        rec.lights.clear();
        scene_draw_region(surface());
        std::vector<std::string> sun;
        for (const std::string& l : rec.lights)
            for (const char* what : {"ambient 0 ", "diffuse 0 ", "specular 0 "})
                if (l.rfind(what, 0) == 0) sun.push_back(l);
        EXPECT_EQ(sun, (std::vector<std::string>{c.ambient, c.diffuse, c.specular_line}));
        EXPECT_NEAR(zrDirLight::instance().ambient[0], float(c.shader_ambient) * 2.01f / 255, 1e-6f);
        EXPECT_NEAR(zrDirLight::instance().ambient[2], float(c.shader_ambient) * 1.98f / 255, 1e-6f);
    }
}

TEST_F(SceneDraw, DepthRangesOfNearAndFarObjects) {
    // Objects straight ahead of the camera at depth z (box radius 2, ranged
    // with 1.3 radii), planets of radius 1000; "player" is the player's craft.
    struct placed {
        const char* kind;
        double z;
    };
    struct {
        const char* what;
        std::vector<placed> objects;
        int external;
        float near, far;            // the objects' range
        float location_near, location_far;  // 0: no location seen
    } cases[] = {
        {"one craft", {{"craft", 2000}}, 0, 2000 - 2.6f - 500, 2002.6f + 500, 0, 0},
        {"a near and a far craft", {{"craft", 8000}, {"craft", 2000}}, 0, 1497.4f, 8502.6f, 0, 0},
        {"one behind the camera", {{"craft", 2000}, {"craft", -100}}, 0, 1497.4f, 2502.6f, 0, 0},
        {"one beyond the far limit", {{"craft", 2000}, {"craft", 3000000}}, 0, 1497.4f, 2502.6f, 0, 0},
        {"very near: at least 1", {{"craft", 300}}, 0, 1, 802.6f, 0, 0},
        {"the own craft in the cockpit", {{"player", 300}, {"craft", 2000}}, 0, 1497.4f, 2502.6f, 0, 0},
        {"the own craft in an external view", {{"player", 300}, {"craft", 2000}}, 1, 1, 2502.6f, 0, 0},
        {"only a planet", {{"planet", 10000}}, 0, 0.1f, 500, 4500, 11000},
        {"a craft and a planet", {{"craft", 2000}, {"planet", 10000}}, 0, 1497.4f, 2502.6f, 4500, 11000},
        {"a planet close by", {{"planet", 1500}}, 0, 0.1f, 500, 250, 2500},
        {"a planet very close: at least 100", {{"planet", 1100}}, 0, 0.1f, 500, 100, 2100},
    };
    obj_transform camera;
    sqrt_table_build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emptySpace();
        player = nullptr;
        external_view_active = c.external;
        view_mode = c.external ? view_external : 1;
        int record = 1, location = 0;
        for (const placed& p : c.objects) {
            if (std::string(p.kind) == "planet") {
                planet(40 + location, location, vec3d(0, 0, p.z));
                ++location;
                continue;
            }
            dynamic& d = craft(space(), record++, vec3d(0, 0, p.z));
            if (std::string(p.kind) == "player") player = &d;
        }
        scene_depth_ranges(space(), camera);
        // Distances go through the square root of seven mantissa bits.
        EXPECT_NEAR(scene_depth_near, c.near, c.near > 1 ? (c.near + 500) / 128 : 0.0f);
        EXPECT_NEAR(scene_depth_far, c.far, c.far / 128);
        if (c.location_far > 0) {
            EXPECT_NEAR(location_depth_near, c.location_near, c.location_near * 1e-3f);
            EXPECT_NEAR(location_depth_far, c.location_far, c.location_far * 1e-3f);
        } else {
            EXPECT_EQ(location_depth_far, 0.0f);
        }
    }
}

TEST_F(SceneDraw, ThePlanetLightIsMadeOnlyWithTheSunsLight) {
    scene_sun_light = 7;  // the sun's light is there already, the planet's is not
    scene_draw_region(space());
    EXPECT_EQ(scene_planet_light, -1);
    ASSERT_FALSE(rec.lights.empty());
    // Every call is the sun's: none makes a light, none sets up another.
    for (const std::string& l : rec.lights) EXPECT_EQ(l.substr(l.find(' '), 3), " 7 ") << l;
    EXPECT_EQ(rec.lights.back(), "enable 7 0");
}

TEST_F(SceneDraw, AtMostFourNearPlanetsAFrame) {
    // Straight ahead at 50, 3, 1.5, 2, 4 and 100 radii: the first four are
    // textured, the fifth near one and the far one untextured with the
    // coarsest mesh.
    const double radii[6] = {50, 3, 1.5, 2, 4, 100};
    for (int i = 0; i < 6; ++i) planet(20 + i, i, vec3d(0, 0, radii[i] * planet_radius));
    scene_draw_region(space());
    struct {
        int level;
        bool textured;
    } expected[6] = {{5, true}, {1, true}, {0, true}, {1, true}, {7, false}, {7, false}};
    ASSERT_EQ(planets.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(planets[size_t(i)].planet, &craft_records[20 + i]) << i;
        EXPECT_EQ(planets[size_t(i)].level, expected[i].level) << i;
        EXPECT_EQ(planets[size_t(i)].textured, expected[i].textured) << i;
    }
    EXPECT_EQ(planets_detailed, 4);
    // The next frame counts again; with planet drawing switched off none is drawn.
    planets.clear();
    disable_planet_rendering = 1;
    scene_draw_region(space());
    EXPECT_TRUE(planets.empty());
    EXPECT_EQ(planets_detailed, 0);
}

TEST_F(SceneDraw, DrawRulesOfOneObject) {
    struct {
        const char* what;
        int life;
        int cloak, flicker, countdown;
        bool docked;
        int person;
        int world;
        bool drawn;
    } cases[] = {
        {"active in the world", -128, 0, 0, 0, false, 0, 1, true},
        {"active on a HUD page", -128, 0, 0, 0, false, 0, 0, true},
        {"hidden", 127, 0, 0, 0, false, 0, 1, false},
        {"vanished", 126, 0, 0, 0, false, 0, 1, false},
        {"a hidden person", 127, 0, 0, 0, false, 1, 1, true},
        {"fading: effects only", 10, 0, 0, 0, false, 0, 1, false},
        {"cloaked", -128, 2, 0, 0, false, 0, 1, false},
        {"cloaked, flickering", -128, 2, 300, 0, false, 0, 1, true},
        {"cloaked while its change countdown runs", -128, 2, 0, 5000, false, 0, 1, true},
        {"engaging the cloak", -128, 1, 0, 0, false, 0, 1, true},
        {"engaging the cloak on a HUD page", -128, 1, 0, 0, false, 0, 0, false},
        {"docked", -128, 0, 0, 0, true, 0, 1, false},
        {"docked while its change countdown runs", -128, 0, 0, 5000, true, 0, 1, true},
        {"docked on a HUD page", -128, 0, 0, 0, true, 0, 0, true},
    };
    dynamic& d = craft(space(), 1, vec3d(0, 0, 30));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        d.life = uint8_t(int8_t(c.life));
        d.cloak_state = c.cloak;
        d.cloak_flicker_ms = c.flicker;
        d.countdown_1473 = c.countdown;
        d.state_bits = c.docked ? state_docked : 0;
        objdef_table[0].class_type = c.person ? 5 : 0;
        EXPECT_EQ(meshesDrawn(d, c.world), c.drawn);
    }
}

TEST_F(SceneDraw, EachObjectDrawsItsOwnModelAndKeepsTheFrame) {
    // The object code's handle of the model is no handle of the model's
    // nodes: another model listed first keeps the two apart.
    std::unique_ptr<zrModel> other = qvtest::load_model(box(), "other.3D");
    inserted.push_back(model_handles().insert(other.get()));
    dynamic& d = craft(space(), 1, vec3d(0, 0, 30));
    ASSERT_NE(uint32_t{d.model.raw}, model->handle().raw);
    ASSERT_TRUE(meshesDrawn(d, 1));
    zrMatrix kept;
    model->getWorldMatrix(&kept);
    EXPECT_FLOAT_EQ(kept.m[14], 30.0f);  // the frame's matrix stays on the model
    other->getWorldMatrix(&kept);
    EXPECT_FLOAT_EQ(kept.m[14], 0.0f);
    // Without a model nothing is drawn, and the matrix stack is left as it was.
    d.model = {};
    EXPECT_FALSE(meshesDrawn(d, 1));
}

TEST_F(SceneDraw, DamageOverlayStagesAndFactor) {
    dynamic& d = craft(space(), 1, vec3d(0, 0, 30));
    objdef_table[0].wreck_minutes = 10;
    d.rebuild_countdown = 5 * 60000;  // half the wreck time left
    d.damage_texture = 1;
    damage_texture_handles[1] = 77;
    const int cull = rec.stateCache()[GFX_STATE_CULLMODE].wanted;
    const int blend = rec.stateCache()[GFX_STATE_ALPHABLENDENABLE].wanted;
    rec.binds.clear();
    const size_t before = rec.stageStates.size();
    const bool drawn = meshesDrawn(d, 1);
    damage_texture_handles[1] = -1;
    ASSERT_TRUE(drawn);
    EXPECT_EQ(rec.factors, std::vector<uint32_t>{0x7F7F7F7Fu});
    // The overlay's stages, in order, before the mesh draws.
    const int expected[10][3] = {{1, 4, 2},  {1, 5, 2}, {1, 2, 2}, {1, 3, 1}, {1, 1, 14},
                                 {1, 11, 0}, {2, 1, 1}, {2, 4, 1}, {0, 2, 2}, {0, 3, 1}};
    ASSERT_GE(rec.stageStates.size(), before + 10);
    for (size_t i = 0; i < 10; ++i) {
        const auto& s = rec.stageStates[before + i];
        EXPECT_EQ((std::vector<int>{s.stage, s.type, s.value}),
                  (std::vector<int>{expected[i][0], expected[i][1], expected[i][2]}))
            << i;
    }
    EXPECT_LE(before + 10, rec.meshDraws.front().stageStatesBefore);
    // The mesh keeps the caller's blending and depth states (it sets its own culling).
    const auto& at = rec.meshDraws.front().states;
    EXPECT_EQ(at[GFX_STATE_ALPHABLENDENABLE], 1);
    EXPECT_EQ(at[GFX_STATE_SRCBLEND], 5);
    EXPECT_EQ(at[GFX_STATE_DESTBLEND], 6);
    EXPECT_EQ(at[GFX_STATE_ZENABLE], 1);
    EXPECT_EQ(at[GFX_STATE_ZWRITEENABLE], 1);
    // Stage 1 bound to the damage texture, then let go and switched off.
    ASSERT_GE(rec.binds.size(), 2u);
    EXPECT_EQ(rec.binds.front(), (std::array<int, 2>{1, 77}));
    EXPECT_EQ(rec.binds.back(), (std::array<int, 2>{1, -1}));
    const auto& last = rec.stageStates.back();
    EXPECT_EQ((std::vector<int>{last.stage, last.type, last.value}), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(rec.stateCache()[GFX_STATE_CULLMODE].wanted, cull);
    EXPECT_EQ(rec.stateCache()[GFX_STATE_ALPHABLENDENABLE].wanted, blend);

    // Without a rebuild countdown the overlay stays off.
    d.rebuild_countdown = 0;
    rec.factors.clear();
    rec.binds.clear();
    EXPECT_TRUE(meshesDrawn(d, 1));
    EXPECT_TRUE(rec.factors.empty());
    for (const auto& b : rec.binds) EXPECT_NE(b, (std::array<int, 2>{1, 77}));
}

TEST_F(SceneDraw, ExtremePointsOfASmallModel) {
    // A unit box with an arm (turned so that its z runs along the root's x,
    // 4 out along z) and a tip 3 out along the arm's z. Drawn, the tip lies
    // at x 2..4, z 3..5 of the root; placing it by the parents' pivots first
    // would put it at z 6..8.
    model_desc desc;
    desc.root = qvtest::box_node("Hull", 1);
    model_node_desc arm = qvtest::box_node("Arm", 1, {0, 0, 4});
    arm.pivot = {0, 0, -1, 0, 1, 0, 1, 0, 0, 0, 0, 4};
    arm.children.push_back(qvtest::box_node("Tip", 1, {0, 0, 3}));
    desc.root.children.push_back(arm);
    std::unique_ptr<zrModel> small = qvtest::load_model(desc, "small.3D");
    ASSERT_TRUE(small && small->getChildCount() == 1 && small->getChild(0)->getChildCount() == 1);
    small->updateTransforms(0);
    // Every vertex as drawn, in game axes ((x, y, z) of the model is (z, -x, y)).
    std::vector<vec3d> drawn;
    std::function<void(zrModel*)> collect = [&](zrModel* node) {
        zrMatrix world;
        node->getWorldMatrix(&world);
        for (const zrVertex& v : node->getMesh()->vertices) {
            const zrVector q = world.transformPoint(zrVector{v.x, v.y, v.z});
            drawn.push_back(vec3d(q.z, -q.x, q.y));
        }
        for (int i = 0; i < node->getChildCount(); ++i) collect(node->getChild(i));
    };
    collect(small.get());

    object_group* group = group_create("SMALL.3D");
    dynamic& d = craft_records[1];
    d.group = group->handle;
    group->flags = group_bounds_computed | group_bounds_valid;
    model_extreme_points(d, small.get(), nullptr);
    const std::array<vec3d, 8> e = group->extreme_points;
    EXPECT_EQ(group->flags, group_extremes_computed);  // the box is computed again next time
    EXPECT_DOUBLE_EQ(e[0].x, 5);   // the largest x: the arm's and the tip's far end
    EXPECT_DOUBLE_EQ(e[1].x, -1);  // the smallest: the hull's back
    for (int i = 0; i < 7; ++i) {
        bool on_model = false;
        for (const vec3d& p : drawn) on_model |= p.x == e[size_t(i)].x && p.y == e[size_t(i)].y && p.z == e[size_t(i)].z;
        EXPECT_TRUE(on_model) << i << ": " << e[size_t(i)].x << " " << e[size_t(i)].y << " " << e[size_t(i)].z;
    }
    EXPECT_TRUE(e[7].x == 0 && e[7].y == 0 && e[7].z == 0);
    // Kept until the flag goes: a second call changes nothing.
    group->extreme_points[0] = vec3d(99, 0, 0);
    model_extreme_points(d, small.get(), nullptr);
    EXPECT_DOUBLE_EQ(group->extreme_points[0].x, 99);
    group->flags = 0;
    model_extreme_points(d, small.get(), nullptr);
    EXPECT_DOUBLE_EQ(group->extreme_points[0].x, 5);
    d.group = {};
    group_free(group);
}

TEST_F(SceneDraw, ObjectPanelWithTheClassPanelFromTheTopOnly) {
    dynamic& d = craft(space(), 1, vec3d(0, 0, 30));
    dynamic& tower = craft(space(), 2, vec3d(0, 0, 60));
    objdef& def = objdef_table[0];
    def.shield_base = 300;
    def.class_flags = 0x4A;
    def.class_type = 2;
    def.max_speed = 900;
    def.surface_speed = 100;
    def.cruise_speed = 450;
    def.spin_rate[0] = 1, def.spin_rate[1] = 2, def.spin_rate[2] = 3;
    def.min_range = 12.5f;
    def.max_range = 8000.0f;
    d.towed_by = head_handle(&tower);
    const platform::handle32 list = block_alloc(2 * sizeof(platform::handle32), "test", __LINE__);
    const platform::handle32 tracked[2] = {head_handle(&tower), head_handle(&d)};
    std::memcpy(block_bytes(list).data(), tracked, sizeof tracked);
    d.tracked = list;
    d.tracked_count = 2;
    object_class_list.assign(1, object_class_entry{"SKEWER.3D", "", 0});

    // The texts as drawn, without their shadows.
    auto drawn = [&] {
        std::vector<RecordingGfx::Text> out;
        for (const auto& t : rec.texts)
            if (uint32_t(t.colour) != 0xFF000000u) out.push_back(t);
        return out;
    };
    auto find = [&](const std::vector<RecordingGfx::Text>& texts, const std::string& prefix) {
        for (const auto& t : texts)
            if (t.text.rfind(prefix, 0) == 0) return &t;
        return static_cast<const RecordingGfx::Text*>(nullptr);
    };
    object_debug_panel(&d, 12, "SHIP");
    std::vector<RecordingGfx::Text> texts = drawn();
    // The class panel: 17 lines at x 500 from y 479 - 18 x 12, 12 apart.
    const struct {
        const char* text;
        int line;
    } panel[] = {{"ENERGY 300", 0},      {"FLAGS 004A", 1},  {"CLASS 2", 2},        {"VMAX 900", 6},
                 {"VMIN 100", 7},        {"VCRS 450", 8},    {"SPIN 1,2,3", 9},     {"MIN R 12", 15},
                 {"MAX R 8000", 16}};
    for (const auto& p : panel) {
        const RecordingGfx::Text* t = find(texts, p.text);
        ASSERT_NE(t, nullptr) << p.text;
        EXPECT_EQ(t->text, p.text);
        EXPECT_EQ(t->x, 500) << p.text;
        EXPECT_EQ(t->y, 263 + 12 * p.line) << p.text;
    }
    const RecordingGfx::Text* name = find(texts, "SHIP");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->y, 2 * (12 + 2));
    // The first line names the class from the class list.
    bool classNamed = false;
    for (const auto& t : texts) classNamed |= t.text.find("(SKEWER.3D)id:") != std::string::npos;
    EXPECT_TRUE(classNamed);
    ASSERT_NE(find(texts, "Tracking: "), nullptr);
    EXPECT_EQ(find(texts, "Tracking: ")->text, "Tracking: SKEWER.3D SKEWER.3D");
    ASSERT_NE(find(texts, "TRACTORED BY: "), nullptr);
    EXPECT_EQ(find(texts, "TRACTORED BY: ")->text, std::string("TRACTORED BY: ") + full_name(&tower));

    // A panel lower down (a nested one) has no class panel of its own.
    rec.texts.clear();
    object_debug_panel(&d, 40, "LEADER");
    EXPECT_EQ(find(drawn(), "ENERGY"), nullptr);
    EXPECT_NE(find(drawn(), "LEADER"), nullptr);
    object_class_list.clear();
    d.tracked_count = 0;
    block_free(d.tracked);
}

}  // namespace
