// The world frame on the recording device: viewports, the render origin, the
// backdrop's sun, stars, flares and sky box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "effects/effects.h"
#include "scene/scene.h"
#include "tests/support/recording_gfx.h"
#include "tests/support/regions_fixture.h"
#include "world/world.h"

namespace {

dynamic* frame_player = nullptr;
int frame_clock = 0;

// Records the viewports the frame sets.
class FrameGfx : public RecordingGfx {
public:
    struct Viewport {
        int index;
        float fov, nearZ, farZ;
        int width, height;
    };
    void setViewport(int index, const GfxViewport* v) override {
        viewports.push_back({index, v->fov, v->nearZ, v->farZ, v->width, v->height});
        note("viewport");
    }
    void clear(unsigned flags) override {
        RecordingGfx::clear(flags);
        note("clear");
    }
    int drawPrimitives(int buffer, int start, int count, int type) override {
        note("draw");
        return RecordingGfx::drawPrimitives(buffer, start, count, type);
    }
    int drawPrimitivesUP(const void* vertices, int count, int stride, int fvf, int type) override {
        note("draw");
        return RecordingGfx::drawPrimitivesUP(vertices, count, stride, fvf, type);
    }
    // The kinds of call in order, a run of one kind noted once.
    void note(const char* kind) {
        if (order.empty() || order.back() != kind) order.push_back(kind);
    }
    std::vector<Viewport> viewports;
    std::vector<std::string> order;
};

// One sprite draw: the top-left corner drawn and the colour.
struct sprite_draw {
    float left, top, right, bottom;
    uint32_t colour;
};

// The 2D layer's state back to its start.
void reset_2d() {
    frame2d_reset();
    g2d_kinds_reset();
    g2d_fonts_shutdown();
    for (g2d_font_slot& f : g2d_fonts) f = {};
    disable_font_display = 0;
    palette_load(0);
}

class WorldFrame : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gfx;
        gfx = &rec;
        sqrt_table_build();  // the static set-up's table the star placement reads
        reset_2d();
        scene_host_hooks = {};
        scene_host_hooks.frame_clock_ms = &frame_clock;
        std::vector<connect_region_desc> list(4);
        list[0].names = {"Sol", "SolSystem", "sky\\sol", "", ""};
        list[1].names = {"Sol surface", "SolSystem", "sky\\sol", "", ""};
        list[1].surface_kind = 3;
        list[2].names = {"Vega", "VegaSystem", "sky\\vega", "", ""};
        list[3].names = {"NulSpace", "", "", "", ""};
        ASSERT_NO_FATAL_FAILURE(qvtest::load_regions_and_craft(list));
        region_from_handle(region_handle(1))->surface_flag = 1;
        dynamics_import.player_craft = [] { return frame_player; };
        view_services_reset();
        world_frame_reset();
        render_origin = {};
        fly(0, 0);
        for (const char* name : {"flare3.bmp", "flare4.bmp", "flare6.bmp"}) {
            bitmap* b = bitmap_new(4, 4, name, BITMAP_1555, false);
            b->next = bitmap_list;
            bitmap_list = b;
        }
    }
    void TearDown() override {
        skybox_release();
        bitmap_free_all();
        dynamics_import.player_craft = nullptr;
        world_frame_hooks = {};
        frame_player = nullptr;
        tacops_region = nullptr;
        view_services_reset();
        world_frame_reset();
        craft_records_free_targets();
        craft_records_static_tear_down();
        reset_2d();
        scene_host_hooks = {};
        gfx = saved;
    }
    craft_record& fly(int slot, int region_index) {
        craft_record& c = craft_records[size_t(slot)];
        c.flags |= object_is_dynamic;
        c.transform.reset();
        c.position = c.transform.origin = vec3d(0, 0, 0);
        c.radius = 5;
        c.region = region_handle(region_index);
        frame_player = &c;
        camera_select_cockpit_view(1);
        return c;
    }
    // The screen sprites drawn from draw `first` on (two triangles each).
    std::vector<sprite_draw> sprites(size_t first = 0) const {
        std::vector<sprite_draw> out;
        for (size_t i = first; i < rec.draws.size(); ++i) {
            const auto& d = rec.draws[i];
            if (d.buffer != -1 || d.vertices.size() != 6 * sizeof(GFXVERTEXTM)) continue;
            GFXVERTEXTM v[6];
            std::memcpy(v, d.vertices.data(), sizeof v);
            out.push_back({v[0].x, v[0].y, v[2].x, v[2].y, v[0].colour});
        }
        return out;
    }
    FrameGfx rec;
    Gfx* saved = nullptr;
};

TEST_F(WorldFrame, ViewportPerView) {
    struct {
        const char* name;
        int slot, region, view;
        float zoom, fov, nearZ;
    } cases[] = {
        {"carrier in space", 0, 0, 0, 1.0f, 60.0f, 2.0f},
        {"fighter on a planet", 1, 1, 6, 1.0f, 60.0f, 0.6f},
        {"on foot", 66, 0, 24, 1.0f, 85.0f, 0.05f},
        {"on foot zoomed", 66, 0, 24, 2.0f, 42.5f, 0.6f},
        {"on foot looking left", 66, 0, 26, 2.0f, 60.0f, 2.0f},
    };
    for (const auto& c : cases) {
        fly(c.slot, c.region);
        view_mode = c.view;
        weapon_zoom = c.zoom;
        rec.viewports.clear();
        draw_all();
        ASSERT_FALSE(rec.viewports.empty()) << c.name;
        const auto& v = rec.viewports.back().index == 0 ? rec.viewports.back() : rec.viewports.front();
        EXPECT_EQ(v.index, 0) << c.name;
        EXPECT_FLOAT_EQ(v.fov, c.fov) << c.name;
        EXPECT_FLOAT_EQ(v.nearZ, c.nearZ) << c.name;
        EXPECT_FLOAT_EQ(v.farZ, 90000.0f) << c.name;
        EXPECT_EQ(v.width, 640);
        EXPECT_FLOAT_EQ(camera_fov, c.fov) << c.name;
    }
}

// The frame in space: its viewport, the clear, the backdrop and scene, then
// the cockpit layer on top. With the personnel scanner up in the carrier's
// cockpit the screen is cleared and the cockpit layer drawn, nothing else.
TEST_F(WorldFrame, CallOrderInSpaceAndUnderThePersonnelScanner) {
    static FrameGfx* log = nullptr;
    log = &rec;
    world_frame_hooks.cockpit_view_draw = [](region*, const obj_transform&) { log->note("cockpit"); };
    stars_init();
    stars_ready = 1;
    dynamic_stars_fx = 1;
    view_mode = 0;
    draw_all();
    const auto at = [&](const char* kind) {
        return size_t(std::find(rec.order.begin(), rec.order.end(), kind) - rec.order.begin());
    };
    ASSERT_LT(at("draw"), rec.order.size()) << "the stars at least";
    EXPECT_LT(at("viewport"), at("clear"));
    EXPECT_LT(at("clear"), at("draw"));
    EXPECT_EQ(rec.order.back(), "cockpit");

    rec.order.clear();
    perscan_shown = 1;
    draw_all();
    EXPECT_EQ(rec.order, (std::vector<std::string>{"viewport", "clear", "cockpit"}));

    // The scanner covers only the carrier's cockpit view.
    rec.order.clear();
    view_mode = 1;
    draw_all();
    EXPECT_LT(at("draw"), rec.order.size());
    dynamic_stars_fx = 0;
}

// While a station's treatment runs, the world is cleared away once more
// before the cockpit layer, in space and on a surface alike.
TEST_F(WorldFrame, AStationBlackoutLeavesOnlyTheCockpitLayerOverAClearedScreen) {
    static FrameGfx* log = nullptr;
    log = &rec;
    world_frame_hooks.cockpit_view_draw = [](region*, const obj_transform&) { log->note("cockpit"); };
    for (int region_index : {0, 1}) {
        size_t clears[2] = {};
        for (uint8_t blackout : {uint8_t(0), uint8_t(1)}) {
            craft_record& c = fly(0, region_index);
            c.station_state = blackout;
            view_mode = 1;
            rec.order.clear();
            rec.clears.clear();
            draw_all();
            clears[blackout] = rec.clears.size();
            ASSERT_GE(rec.order.size(), 2u);
            EXPECT_EQ(rec.order.back(), "cockpit");
            if (blackout) EXPECT_EQ(rec.order[rec.order.size() - 2], "clear") << region_index;
            c.station_state = 0;
        }
        EXPECT_EQ(clears[1], clears[0] + 1) << region_index;
    }
}

TEST_F(WorldFrame, RenderOriginJumpsOnlyPast30000) {
    craft_record& c = fly(0, 0);
    c.position = c.transform.origin = vec3d(29000, 0, 0);
    draw_all();
    EXPECT_EQ(render_origin.x, 0.0);
    c.position = c.transform.origin = vec3d(31000, 0, 0);
    draw_all();
    EXPECT_EQ(render_origin.x, 31000.0);
    c.position = c.transform.origin = vec3d(50000, 0, 0);
    draw_all();
    EXPECT_EQ(render_origin.x, 31000.0);
    EXPECT_EQ(view_centre_x, 320);
    EXPECT_EQ(view_half_height, 240);
}

TEST_F(WorldFrame, NoRegionIsFatal) {
    frame_player = nullptr;
    EXPECT_EXIT(draw_all(), ::testing::ExitedWithCode(1), "");
}

// Drawing another region than the one the tactical map drew last hides and
// shows again the models of the map's region: their tag effects are let go
// and the models stay shown. Objects that are not placed, and trail markers,
// are left alone; so is everything while the map drew the frame's region.
TEST_F(WorldFrame, ARegionChangeLetsGoOfTheMapRegionsTagEffects) {
    static std::vector<int32_t> released;
    released.clear();
    tag_release_effect = [](int32_t e) { released.push_back(e); };
    region* vega = region_from_handle(region_handle(2));
    struct {
        int slot;
        uint32_t flags;
        int32_t effect;
    } objects[] = {
        {3, object_placed | object_is_dynamic, 31},
        {4, object_is_dynamic, 41},                        // not placed
        {5, object_placed | object_is_dynamic | 0x100000u, 51},  // the trail-marker bit
        {6, object_placed | object_is_dynamic, 0},         // no model
    };
    std::vector<std::unique_ptr<zrModel>> models;
    for (const auto& o : objects) {
        dynamic& d = craft_records[size_t(o.slot)];
        d.flags = o.flags;
        if (o.effect) {
            auto m = std::make_unique<zrModel>();
            zrTag light;
            parseTag(&light, "/SPOTLIGHT");
            m->addTag(&light);
            m->getTag(0)->effect = o.effect;
            d.model = model_handles().insert(m.get());
            models.push_back(std::move(m));
        }
        vega->add_dynamic(&d, nullptr);
    }
    last_drawn_region = vega;
    draw_all();  // the player's craft is in Sol
    EXPECT_EQ(released, (std::vector<int32_t>{31}));
    EXPECT_TRUE(models[0]->shown);
    EXPECT_EQ(models[0]->getTag(0)->effect, 0);
    EXPECT_EQ(models[1]->getTag(0)->effect, 41);
    EXPECT_EQ(models[2]->getTag(0)->effect, 51);

    models[0]->getTag(0)->effect = 32;
    last_drawn_region = region_from_handle(region_handle(0));
    draw_all();
    EXPECT_EQ(released.size(), 1u);

    tag_release_effect = nullptr;
    for (const auto& o : objects) {
        model_handles().erase(craft_records[size_t(o.slot)].model);
        craft_records[size_t(o.slot)].model = {};
    }
    vega->objects = {};
    vega->dynamic_count = 0;
}

// The object panel's lines about the object's links: its group number, the
// platform it came from, what it hit last, the region it heads for and its
// turrets' targets; without those links the lines are left out.
TEST_F(WorldFrame, ObjectPanelNamesTheObjectsLinks) {
    const auto drawn = [&](const std::string& start) {
        for (const auto& t : rec.texts)
            if (t.text.rfind(start, 0) == 0) return t.text;
        return std::string();
    };
    dynamic& d = craft_records[3];
    dynamic& launcher = craft_records[4];
    dynamic& hit = craft_records[5];
    for (dynamic* o : {&d, &launcher, &hit}) o->flags = object_placed | object_is_dynamic;
    objdef def;
    def.turret_count = 2;
    objdef_table.assign(1, def);
    d.objdef = objdef_handle(0);
    d.script_id_main = 7;
    d.home = head_handle(&launcher);
    d.dock_station = head_handle(&launcher);
    d.person_id = 77;  // the first marine
    d.grace_object = head_handle(&hit);
    d.goal_region = 2;
    d.turrets = block_alloc(2 * turret_entry_bytes, "test", 1);
    const platform::handle32 target = head_handle(&hit);
    std::memcpy(block_bytes(d.turrets).data() + turret_entry_bytes + turret_target_offset, &target, sizeof target);

    object_debug_panel(&d, 30, "SHIP");
    EXPECT_NE(drawn(full_name(&d)).find(")id:7,"), std::string::npos);
    EXPECT_EQ(drawn("LAUNCH"), std::string("LAUNCH PLATFORM: ") + full_name(&launcher));
    EXPECT_EQ(drawn("SUPPORT"), std::string("SUPPORT PLATFORM: ") + full_name(&launcher));
    char pilot[64];
    const std::string name = person_name(pilot, sizeof pilot, 77);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(drawn("PILOT"), "PILOT: " + name);
    EXPECT_EQ(drawn("Last"), std::string("Last collided with:") + full_name(&hit));
    EXPECT_EQ(drawn("Navigating"), std::string("Navigating to ") + region_from_handle(region_handle(2))->name());
    EXPECT_EQ(drawn("Turrets"), std::string("Turrets (2): ") + full_name(&hit) + " ");

    d.home = d.grace_object = d.dock_station = {};
    d.person_id = 9;  // a pilot's slot without a name (no player's roster): no line
    d.goal_region = -1;
    block_free(d.turrets);
    rec.texts.clear();
    object_debug_panel(&d, 30, "SHIP");
    for (const char* gone : {"LAUNCH", "SUPPORT", "PILOT", "Last", "Navigating", "Turrets"})
        EXPECT_EQ(drawn(gone), "") << gone;
    EXPECT_NE(drawn("SIZE"), "");
    d.objdef = {};
    d.person_id = 0;
    objdef_table.clear();
}

// A person's speed line ends with the action (none kept yet), posture,
// movement and animation names; a value outside the tables shows empty.
TEST_F(WorldFrame, APersonsLineNamesPostureMovementAndAnimation) {
    dynamic& body = craft_records[66];
    EXPECT_EQ(person_panel_suffix(body), "");  // no item manager
    zrItemMgr& items = item_manager_make(body, 0);
    struct {
        int posture, movement;
        const char* suffix;
    } cases[] = {
        {2, 5, "  Prone Run UNKNOWN ANIMATION"},
        {8, 3, "  ProneDive WalkRight UNKNOWN ANIMATION"},
        {9, 4, "    UNKNOWN ANIMATION"},
        {-1, 8, "    UNKNOWN ANIMATION"},
    };
    for (const auto& c : cases) {
        items.posture = c.posture;
        items.movement = c.movement;
        EXPECT_EQ(person_panel_suffix(body), c.suffix) << c.posture << " " << c.movement;
    }
    item_manager_release(body);
}

// With the debug log at level 3 or more the frame-rate line starts with
// what the last tick's collision passes did.
TEST_F(WorldFrame, TheCollisionPrefixNeedsTheLogAtLevelThreeAndSomePairs) {
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    FILE* saved_log = program_log;
    const int saved_level = log_level;
    struct {
        bool open;
        int level, tests, pairs;
        const char* start;
    } cases[] = {
        {true, 3, 30, 120, "CD 25%  000120  v"},
        {true, 5, 0, 7, "CD 0%  000007  v"},
        {true, 2, 30, 120, "v"},
        {true, 3, 0, 0, "v"},
        {false, 3, 30, 120, "v"},
    };
    fps_display = 1;
    for (const auto& c : cases) {
        program_log = c.open ? log : nullptr;
        log_level = c.level;
        crash_counters = {c.tests, c.pairs};
        rec.texts.clear();
        draw_all();
        std::string line;
        for (const auto& t : rec.texts)
            if (t.text.find(" FPS") != std::string::npos) line = t.text;
        EXPECT_EQ(line.rfind(c.start, 0), 0u) << line;
    }
    program_log = saved_log;
    log_level = saved_level;
    crash_counters = {};
    std::fclose(log);
}

// In the multiplayer program the frame-rate line has a network line below it
// while a session exists; its merge counters count 42-byte units.
TEST_F(WorldFrame, NetworkLineWhileASessionExists) {
    static bool session = false;
    static double seconds = 4;
    session = false;
    world_frame_hooks.session_statistics = [](session_stats& s) {
        s.round_trip_s = 0.0425;
        s.send_rate = 1.5;
        s.receive_rate = 2.25;
        s.lost_packets = 3;
        s.compression[0] = 10;
        s.compression[1] = 4;
        s.merge[0] = 2;
        s.merge[1] = 5;
        s.session_s = seconds;
        return session;
    };
    // The line itself, drawn after its shadow.
    const auto ping = [&]() -> const RecordingGfx::Text* {
        const RecordingGfx::Text* last = nullptr;
        for (const auto& t : rec.texts)
            if (t.text.rfind("Ping", 0) == 0) last = &t;
        return last;
    };
    multiplayer_program = true;
    fps_display = 1;
    draw_all();
    EXPECT_EQ(ping(), nullptr);

    session = true;
    rec.texts.clear();
    draw_all();
    ASSERT_NE(ping(), nullptr);
    EXPECT_EQ(ping()->text, "Ping 42.50ms Sent 1.50 Recv 2.25 Resent 3 compd 6 merg 84:210 (21.00:52.50/sec) Lost 3");
    EXPECT_EQ(ping()->y, 16);

    seconds = 0;  // no measurable session time yet: nothing divided by it
    rec.texts.clear();
    draw_all();
    ASSERT_NE(ping(), nullptr);
    EXPECT_NE(ping()->text.find("(0.00:0.00/sec)"), std::string::npos);

    multiplayer_program = false;
    world_frame_hooks = {};
}

TEST_F(WorldFrame, FlaresForASunAtTheCentreAndOffIt) {
    view_half_width = view_centre_x = 320;
    view_centre_y = 240;
    sun_visible = 1;
    sun_view_direction = vec3d(0, 0, 1);
    lens_flares_draw(region_from_handle(region_handle(0)));
    std::vector<sprite_draw> s = sprites();
    ASSERT_EQ(s.size(), 14u);
    // a = 18: radius 16 on the centre; size 0 + halo 128.
    EXPECT_FLOAT_EQ(s[0].left, 304);
    EXPECT_FLOAT_EQ(s[0].top, 224);
    EXPECT_FLOAT_EQ(s[0].right, 337);  // the bitmap spans right - left + 1 pixels
    EXPECT_EQ(s[0].colour >> 24, 128u);
    const palette_colour& p = base_palette[1];
    const auto tint = [](int c, int size) { return uint32_t(((4 * c * (256 - size / 2) + (size / 2) * 256) * size) >> 16); };
    EXPECT_EQ((s[0].colour >> 16) & 0xFF, tint(p.r, 128));
    EXPECT_EQ(s[0].colour & 0xFF, tint(p.b, 128));
    // a = 12: small size -128 + 128 = 0, held at 1.
    EXPECT_EQ(s[3].colour >> 24, 1u);
    // a = -13: the large sprite, radius 160, size 2 + 128.
    EXPECT_FLOAT_EQ(s[13].left, 320 - 160);
    EXPECT_EQ(s[13].colour >> 24, 130u);

    // Off the centre: a = 12 lies on the sun, negative a across the centre.
    rec.draws.clear();
    sun_view_direction = vec3d_normalize(vec3d(0.2, 0.1, 1));
    lens_flares_draw(region_from_handle(region_handle(0)));
    s = sprites();
    ASSERT_EQ(s.size(), 14u);
    const int ox = float_muldiv(320, float(sun_view_direction.x), float(sun_view_direction.z));
    const int oy = float_muldiv(320, float(sun_view_direction.y), float(sun_view_direction.z));
    EXPECT_FLOAT_EQ(s[3].left, float(320 + ox - 64));
    EXPECT_FLOAT_EQ(s[3].top, float(240 - oy - 64));
    const int halo = muldiv_sat(320, 64, int(std::sqrt(double(ox * ox + oy * oy)) + 10));
    EXPECT_EQ(s[0].colour >> 24, uint32_t(halo));
    EXPECT_LT(s[13].left, 320 - 160);  // across the centre from the sun

    // No sun sprite this frame: no flares.
    rec.draws.clear();
    sun_visible = 0;
    lens_flares_draw(region_from_handle(region_handle(0)));
    EXPECT_TRUE(sprites().empty());
}

TEST_F(WorldFrame, SunSpriteOnlyInFront) {
    region* space = region_from_handle(region_handle(0));
    stars_ready = 1;
    obj_transform any;
    horizon_draw(space, any);
    // In space the sun comes from one fixed direction.
    obj_transform sun;
    obj_transform_rotate_z(sun, 0xC4D00000u);
    obj_transform_rotate_y(sun, 0x105B0000u);
    const vec3d fixed = vec3d_normalize(sun.axis(0));
    EXPECT_NEAR(sun_direction.x, fixed.x, 1e-6);
    EXPECT_NEAR(sun_direction.z, fixed.z, 1e-6);

    // A view frame (rows side, up, forward) looking at the sun, then away.
    obj_transform look;
    obj_transform_set_direction(look, fixed);
    const vec3d axes[3] = {look.axis(1), look.axis(2), look.axis(0)};
    for (int away = 0; away < 2; ++away) {
        obj_transform view;
        for (int i = 0; i < 3; ++i) {
            const double sign = (away && i != 0) ? -1.0 : 1.0;
            view.r[3 * i] = float(sign * axes[i].x);
            view.r[3 * i + 1] = float(sign * axes[i].y);
            view.r[3 * i + 2] = float(sign * axes[i].z);
        }
        rec.draws.clear();
        horizon_draw(space, view);
        const std::vector<sprite_draw> s = sprites();
        if (!away) {
            EXPECT_EQ(sun_visible, 1);
            ASSERT_EQ(s.size(), 1u);
            EXPECT_NEAR(s[0].left, 320 - 10, 1.0);  // at the centre, radius 10 H-units
            EXPECT_NEAR(s[0].top, 240 - 10, 1.0);
        } else {
            EXPECT_EQ(sun_visible, 0);
            EXPECT_TRUE(s.empty());
        }
    }
}

TEST_F(WorldFrame, StarsLeftBehindReappearAt27000) {
    region* space = region_from_handle(region_handle(0));
    obj_transform camera;
    stars_init();
    stars_ready = 1;
    dynamic_stars_fx = 1;
    view_mode = 0;
    camera_anchor = vec3d(100, 0, 0);
    star_positions[5] = vec3d(100 + 30001, 0, 0);
    star_positions[6] = vec3d(100 + 29000, 0, 0);
    horizon_draw(space, camera);
    // The table square root is good to about 3 per cent.
    EXPECT_NEAR(vec3d_length(vec3d_sub(star_positions[5], camera_anchor)), 27000, 27000 * 0.03);
    EXPECT_EQ(star_positions[6].x, 29100.0);
    dynamic_stars_fx = 0;
}

TEST_F(WorldFrame, SkyBoxRebuiltOnlyForANewSystem) {
    obj_transform camera;
    skybox_draw(camera, region_from_handle(region_handle(0)));
    zrSkyBox* first = skybox_object;
    ASSERT_NE(first, nullptr);
    skybox_draw(camera, region_from_handle(region_handle(1)));  // the same system's second name
    EXPECT_EQ(skybox_object, first);
    skybox_draw(camera, region_from_handle(region_handle(2)));
    EXPECT_NE(skybox_object, nullptr);
    EXPECT_EQ(skybox_region, region_from_handle(region_handle(2)));
    EXPECT_EQ(skybox_ambient, 0x001F1F1Fu);  // no skybox.ini in any set
}

}  // namespace
