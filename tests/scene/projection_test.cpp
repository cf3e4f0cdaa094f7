// Day light, projection, frame matrices, world lines and the depth extent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "scene/scene.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/demo_working.h"
#include "world/world.h"

namespace {

// Checks scene code against numbers worked out by hand, mostly as tables of cases run through one
// call and compared field by field. The code under test keeps much of its state in globals, such
// as the palette, the projection matrix, the render origin and the depth extent. A test therefore
// sets what it needs first, and several put a default back at the end. Later tests build models,
// classes and groups of their own and follow a node or a tag through to the placed object or the
// texture name.
class Projection : public qvtest::SceneFixture {};

// With a length of 1000 the brightness climbs from 10 to 60 over minutes 240 to 290 and falls
// again over 710 to 760, one step a minute. Minute 265 is 25 steps up, so 35. Minutes past the end
// wrap: 1720 counts as 720, 10 steps into the evening, so 50. A length of zero or less gives 0,
// below the night value of 10.
TEST_F(Projection, BrightnessOverADay) {
    struct {
        int minutes, length, brightness;
    } cases[] = {
        {720, 1440, 60}, {0, 1440, 10},   {240, 1000, 10}, {265, 1000, 35}, {290, 1000, 60}, {710, 1000, 60},
        {735, 1000, 35}, {760, 1000, 10}, {999, 1000, 10}, {1720, 1000, 50},
        {500, 0, 0},     {500, -5, 0},
    };
    for (auto c : cases)
        EXPECT_EQ(daylight_brightness(c.minutes, c.length), c.brightness) << c.minutes << "/" << c.length;
}

// The gradient runs over entries 240 to 254, and 247 is the midpoint: at brightness 60 its red is
// (45 + 63) / 2 = 54 and its green 52.5 cut to 52. Red at the 254 end does not scale with the
// brightness: it is 63 at 60, 40 at 20 and 12 at 10.
TEST_F(Projection, SkyGradientEntries) {
    struct {
        int b, entry;
        palette_colour colour;
    } cases[] = {
        {60, 240, {45, 45, 60}}, {60, 247, {54, 52, 60}}, {60, 254, {63, 60, 60}},
        {10, 240, {7, 7, 10}},   {10, 254, {12, 10, 10}}, {20, 254, {40, 20, 20}},
    };
    for (auto c : cases) {
        palette_daylight_gradient(c.b);
        const palette_colour p = palette[size_t(c.entry)];
        EXPECT_EQ(int(p.r), c.colour.r) << c.b << " @" << c.entry;
        EXPECT_EQ(int(p.g), c.colour.g) << c.b << " @" << c.entry;
        EXPECT_EQ(int(p.b), c.colour.b) << c.b << " @" << c.entry;
    }
    // The neighbours on either side of the gradient must keep their values, which catches a loop
    // that runs one entry too far.
    EXPECT_EQ(int(palette[239].r), int(base_palette[239].r));
    EXPECT_EQ(int(palette[255].g), 63);
}

// The hooks set in SetUp capture nothing and read these variables, so a test changes the craft,
// the day length or the time by plain assignment.
dynamic* daylight_player = nullptr;
int day_length = 1440;
int minutes = 720;

// Puts the player's craft on a surface region with a working day cycle at midday, so that each
// case needs to break just one condition.
class Daylight : public qvtest::SceneFixture {
protected:
    void SetUp() override {
        qvtest::SceneFixture::SetUp();
        std::vector<connect_region_desc> list(3);
        list[0].names = {"Sol", "", "", "", ""};
        list[1].names = {"Sol surface", "", "", "", ""};
        list[1].surface_kind = 3;
        list[2].names = {"NulSpace", "", "", "", ""};
        auto bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        ASSERT_EQ(craft_records_static_build(), 0);
        surface = region_from_handle(region_handle(1));
        // The value that gives the region a day cycle; the cases in the test show that 0 and 1
        // leave the palette alone.
        surface->flags = 2;
        craft_records[0].region = region_handle(1);
        daylight_player = &craft_records[0];
        dynamics_import.player_craft = [] { return daylight_player; };
        scene_planet_day_length = [](const region*) { return day_length; };
        scene_host_hooks.game_minutes = &minutes;
        day_length = 1440;
        minutes = 720;
        // No brightness has been applied yet, so the next update differs from the stored level and
        // writes the palette.
        daylight_level = -1;
        view_services_reset();
    }
    void TearDown() override {
        dynamics_import.player_craft = nullptr;
        scene_planet_day_length = nullptr;
        tacops_region = nullptr;
        tacops_detail = 0;
        craft_records_static_tear_down();
        qvtest::SceneFixture::TearDown();
    }
    region* surface = nullptr;
};

TEST_F(Daylight, FollowsTheRegionOnShowOncePerChange) {
    palette_update_daylight();
    EXPECT_EQ(daylight_level, 60);
    EXPECT_EQ(int(palette[254].r), 63);
    // The altered entry serves as a marker: a second write of the gradient would bring 63 back.
    palette[254].r = 1;  // the same brightness again: nothing is written
    palette_update_daylight();
    EXPECT_EQ(int(palette[254].r), 1);
    minutes = 0;
    palette_update_daylight();
    EXPECT_EQ(daylight_level, 10);
    EXPECT_EQ(int(palette[254].r), 12);

    struct {
        const char* name;
        void (*arrange)(region* surface);
    } nothing[] = {
        {"a day length of 0", [](region*) { day_length = 0; }},
        {"a negative day length", [](region*) { day_length = -60; }},
        {"no day cycle", [](region* s) { s->flags = 1; }},
        {"no flags", [](region* s) { s->flags = 0; }},
        {"no player craft", [](region*) { daylight_player = nullptr; }},
        {"the map in detail mode 0", [](region* s) {
             // This case has to stay last: the loop does not undo the view mode or the map's
             // region, and the check after the loop relies on both.
             view_mode = 32;
             tacops_region = s;
         }},
    };
    for (const auto& c : nothing) {
        SCOPED_TRACE(c.name);
        daylight_level = -1;
        minutes = 720;
        // Reloading sets the red of entry 254 to 0, so a gradient written by mistake would show as
        // 63.
        palette_load(0);
        c.arrange(surface);
        palette_update_daylight();
        EXPECT_EQ(daylight_level, -1);
        EXPECT_EQ(int(palette[254].r), 0);
        // Undoes whatever the case changed, so the next one starts with a single condition broken.
        day_length = 1440;
        surface->flags = 2;
        daylight_player = &craft_records[0];
    }
    // The map in a detail mode shows its own region's sky.
    tacops_detail = 2;
    // Without a player craft the sky can come from the map's region alone.
    daylight_player = nullptr;
    palette_update_daylight();
    EXPECT_EQ(daylight_level, 60);
}

TEST_F(Projection, ProjectThenUnproject) {
    g2d_projection.m[0] = 1.5f;
    g2d_projection.m[5] = 2.0f;
    // This term is added to z to make the divisor, hence the depths of 99.5 and 49.5, which divide
    // by 100 and 50. The third case gives 1.5 * -30 * 320 / 50 = -288 from the centre.
    g2d_projection.m[14] = 0.5f;
    struct {
        double x, y, z;
        int sx, sy;
    } cases[] = {
        {0, 0, 10, 320, 240},
        {10, 5, 99.5, 320 + 48, 240 - 24},  // 1.5 * 10 * 320 / 100, 2 * 5 * 240 / 100
        {-30, -20, 49.5, 320 - 288, 240 + 192},
    };
    for (auto c : cases) {
        int sx = 0, sy = 0;
        g2d_project(c.x, c.y, c.z, sx, sy);
        EXPECT_EQ(sx, c.sx) << c.x;
        EXPECT_EQ(sy, c.sy) << c.y;
        vec3d back;
        // The cases are chosen to land on whole pixels. One pixel at a divisor of 100 is worth
        // about 0.2 units across, so a rounded position would miss the tolerance by far.
        g2d_unproject(back, sx, sy, float(c.z));
        EXPECT_NEAR(back.x, c.x, 1e-4) << c.x;
        EXPECT_NEAR(back.y, c.y, 1e-4) << c.y;
        EXPECT_EQ(back.z, float(c.z));
    }
    // The projection is a global, so the default matrix goes back for the tests that follow.
    g2d_projection = zrMatrix();
}

TEST_F(Projection, FrameMatricesOfATurnedFrame) {
    obj_transform f;
    const float o[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // a quarter turn about z
    std::memcpy(f.r, o, sizeof o);
    f.origin.set(1, 2, 3);
    zrMatrix m;
    // The rows are columns 1, 2 and 0 of the turn above, read as three rows of three, followed by
    // the origin as the translation.
    const float plain[16] = {-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 2, 3, 1};
    matrix_from_frame_plain(m, f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], plain[i]) << i;
    matrix_from_frame(m, f);
    // Just the first row changes sign. Adding 0.0f turns a negative zero into a plain one; the
    // comparison would hold either way.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], i < 3 ? -plain[i] + 0.0f : plain[i]) << i;
    // The same columns in their own order, 0, 1 and 2, with the origin copied unchanged.
    const float view[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    view_matrix_from_frame(m, f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], view[i]) << i;
}

// The render origin is taken from each end and then the view's origin is added: in the last case x
// is 90 - 100 = -10 and z is -49995 + 5 = -49990. With the limit on, one factor scales both ends,
// here 50000 / 100000, so each end stays on its own line of sight from the camera.
TEST_F(Projection, WorldLinesThroughTheViewAndTheirLimit) {
    render_origin.set(100, 0, 0);
    struct {
        double viewZ;
        vec3d a, b;
        bool limit;
        float ax, az, bx, bz;
    } cases[] = {
        {0, {100, 0, 100000}, {110, 0, 50000}, true, 0, 50000, 5, 25000},  // both halved
        {0, {100, 0, 100000}, {110, 0, 50000}, false, 0, 100000, 10, 50000},
        {5, {100, 0, 1000}, {90, 0, -49995}, true, 0, 1005, -10, -49990},  // inside the limit
    };
    for (const auto& c : cases) {
        obj_transform view;
        view.origin.set(0, 0, c.viewZ);
        // Emptied for each case, so the count of one below belongs to this call.
        rec.lines3d.clear();
        g2d_world_line(view, c.a, c.b, 0xFF00FF00u, c.limit);
        ASSERT_EQ(rec.lines3d.size(), 1u);
        const auto& l = rec.lines3d[0];
        EXPECT_FLOAT_EQ(l.x1, c.ax);
        EXPECT_FLOAT_EQ(l.z1, c.az);
        EXPECT_FLOAT_EQ(l.x2, c.bx);
        EXPECT_FLOAT_EQ(l.z2, c.bz);
        EXPECT_EQ(uint32_t(l.colour), 0xFF00FF00u);
    }
    render_origin.set(0, 0, 0);
}

TEST_F(Projection, DepthExtentAndSmallHelpers) {
    sqrt_table_build();
    // The extent starts inside out, so the first sphere sets both ends: 100 - 10 and 100 + 10.
    scene_depth_near = 1e9f;
    scene_depth_far = 0;
    depth_range_include(0, 0, 100, 10);
    EXPECT_NEAR(scene_depth_near, 90, 0.5);
    EXPECT_NEAR(scene_depth_far, 110, 0.5);
    depth_range_include(0, 0, 3000000, 10);  // the far end is left out beyond 2,000,000
    EXPECT_NEAR(scene_depth_far, 110, 0.5);
    EXPECT_NEAR(scene_depth_near, 90, 0.5);

    // A sphere that just touches the camera's plane still counts as in front: -5 + 5 is 0, while
    // -5.5 + 5 falls below it.
    EXPECT_TRUE(sphere_not_behind(vec3d{0, 0, -5}, 5));
    EXPECT_FALSE(sphere_not_behind(vec3d{0, 0, -5.5}, 5));

    const char* path = "a\\b\\c.tga";
    // The string has backslashes at 1 and 3, so a search from the front would give the wrong one.
    EXPECT_EQ(find_last_char(path, '\\'), path + 3);
    EXPECT_EQ(find_last_char(path, 'x'), nullptr);
    EXPECT_EQ(find_last_char(nullptr, 'x'), nullptr);
}

}  // namespace

namespace {

// A model point (x, y, z) becomes (-z, x, 0.99 * y) in the object's frame. In the second case the
// pivot turns (10, 20, 30) into (-20, 10, 30), its translation makes that (80, 110, 130), and the
// result is (-130, 80, 108.9).
TEST_F(Projection, ModelNodePlacementOnADemoNode) {
    struct {
        float local[16], pivot[16];
        vec3d position;
        float r[9];
    } cases[] = {
        {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         {-30, 10, 19.8},
         {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
        // A node turned a quarter about its z axis under a pivot turned the
        // same way: the local translation turns with the pivot, the pivot's
        // own translation is added and the two turns make half a turn.
        {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1},
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 100, 100, 100, 1},
         {-130, 80, 108.9},
         {1, 0, 0, 0, -1, 0, 0, 0, -1}},
        // A node whose place is its pivot's translation alone (as the model
        // files give it) and whose local matrix is the identity.
        {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -14, 8, 40, 1},
         {-40, -14, 7.92},
         {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        zrModel node;
        zrMatrix local, pivot;
        std::memcpy(local.m, c.local, sizeof local.m);
        std::memcpy(pivot.m, c.pivot, sizeof pivot.m);
        node.setLocalMatrix(&local);
        node.setPivotMatrix(&pivot);
        auto member = std::make_unique<object_core>();
        model_node_placement(node, *member);
        const vec3d at = member->position, origin = member->transform.origin;
        EXPECT_NEAR(at.x, c.position.x, 1e-5);
        EXPECT_NEAR(at.y, c.position.y, 1e-5);
        EXPECT_NEAR(at.z, c.position.z, 1e-5);
        // The position is held twice, on the object and in its transform, and the two must agree
        // exactly.
        EXPECT_EQ(origin.x, at.x);
        EXPECT_EQ(origin.z, at.z);
        float r[9];
        std::memcpy(r, member->transform.r, sizeof r);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(r[i], c.r[i], 1e-6) << i;
    }
}

// The members of a group built from the demo carrier's nodes stand where
// the nodes stand, apart from each other: the bridge aft and up, the two
// turrets forward on either side, the engine at the stern.
TEST_F(Projection, DemoCarrierNodesPlaceTheirMembersApart) {
    ASSERT_TRUE(qvtest::parse_demo_setup()) << "the demo data did not build";
    const int set = resfs_open("RESLIB4.RES");
    std::span<const uint8_t> image;
    ASSERT_TRUE(resource_image(set, "MARAVEL.3D", image));
    const std::vector<uint8_t> bytes(image.begin(), image.end());
    {
        // The inner block ends the carrier's life before the resource sets are closed.
        zrModel carrier;
        byte_reader in(bytes);
        carrier.load(in, "MARAVEL.3D", nullptr, false);
        ASSERT_NE(carrier.getMesh(), nullptr);
        // Forward is negative x here, and heights carry the factor of 0.99: a model height of 12
        // gives the bridge 11.88, and 8 gives the turrets 7.92.
        struct {
            const char* node;
            vec3d at;
        } cases[] = {
            {"Bridge", {50, 0, 11.88}}, {"Turret1", {-40, -14, 7.92}}, {"Turret2", {-40, 14, 7.92}}, {"Engine", {87, 0, 0}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.node);
            zrModel* node = carrier.findNode(c.node);
            ASSERT_NE(node, nullptr);
            auto member = std::make_unique<object_core>();
            model_node_placement(*node, *member);
            EXPECT_NEAR(member->position.x, c.at.x, 1e-4);
            EXPECT_NEAR(member->position.y, c.at.y, 1e-4);
            EXPECT_NEAR(member->position.z, c.at.z, 1e-4);
        }
    }
    resfs_close_all();
}

}  // namespace

namespace {

// The class values' model hook: the last kind-10 tag of the class's group
// model names the effect texture; a class whose model has none, or whose
// index lies outside the class list, has none.
TEST(ClassValues, EffectTextureFromTheLastSingleFrameTagOfTheModel) {
    objdef_models_install();
    zrModel model;
    // Two single-frame tags with another kind after each: taking the first match, or simply the
    // last tag, would give the wrong answer.
    for (const char* text : {"SINGLEFRAME-FIRST,1", "/STROBE:RED", "SINGLEFRAME-LASER_GREEN,2", "/ENGINE"}) {
        zrTag t;
        parseTag(&t, text);
        model.addTag(&t);
    }
    ASSERT_EQ(model.getTag(2)->kind, TAG_SINGLEFRAME);
    const std::string wanted = model.getTag(2)->animationName();
    ASSERT_FALSE(wanted.empty());
    // The group carries the same name as the class entry below; that name ties the class to its
    // model.
    object_group* group = group_create("LASER.3D");
    group->model = model_handles().insert(&model);
    group_link(group);
    object_group* bare = group_create("BARE.3D");  // a model without tags
    zrModel plain;
    bare->model = model_handles().insert(&plain);
    group_link(bare);
    object_class_list.resize(2);
    object_class_list[0].name = "LASER.3D";
    object_class_list[1].name = "BARE.3D";
    objdef_table.assign(2, objdef{});

    EXPECT_EQ(objdef_models.effect_tag_name(0), wanted);
    EXPECT_EQ(objdef_models.effect_tag_name(1), nullptr);
    // The list has two entries, so 2 is the first index past its end.
    EXPECT_EQ(objdef_models.effect_tag_name(2), nullptr);
    EXPECT_EQ(objdef_models.effect_tag_name(-1), nullptr);
    // The texture name is the tag's name with the extension added, all in lower case.
    EXPECT_EQ(objdef_table[0].effect_texture_name(), platform::lower_ascii(wanted + ".tga"));

    // Both models live on this test's stack, so their handles are erased and cleared before the
    // groups are flushed.
    for (object_group* g : {group, bare}) {
        model_handles().erase(g->model);
        g->model = {};
    }
    while (group_flush_one()) {
    }
    objdefs_free();
    // Takes the installed hooks out again, so later tests start without them.
    objdef_models = {};
}

}  // namespace
