// The region scene on Mesa's software renderer with the demo data's shader
// programs and a demo ship: the sun lights the ship from its own side. The
// ship's hull is turned half a right angle off the line of sight, so
// two of its sides face the camera, one on each half of its picture; the sun
// comes from one side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "effects/effects.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/scene/region_frame_gl.h"
#include "tests/support/box_node.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/regions_fixture.h"
#include "world/world.h"

namespace {

int screen_w = 800, screen_h = 600;
constexpr double ship_depth = 40;  // metres ahead of the camera

class RegionSceneGl : public qvgl::DeviceFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::parse_demo_setup()) << "the demo data did not build";
        qvgl::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        saved = ::gfx;
        ::gfx = gfx.get();
        ShaderMgr::instance()->init();
        shader_fx_register();
        scene_host_hooks = {};
        scene_host_hooks.screen_width = &screen_w;
        scene_host_hooks.screen_height = &screen_h;

        std::vector<connect_region_desc> list(2);
        list[0].names = {"Orrin", "Orrin", "orrin", "", ""};
        list[1].names = {"NulSpace", "", "", "", ""};
        ASSERT_NO_FATAL_FAILURE(qvtest::load_regions_and_craft(list));
        region_scene_reset();
        scene_sun_light = -1;
        camera_frame.reset();
        render_origin = vec3d(0, 0, 0);
        objdef_table.assign(1, objdef{});

        ship = std::make_unique<zrModel>("SKEWER.3D");
        ASSERT_NE(ship->getMesh(), nullptr) << "no SKEWER.3D in the demo sets";
        // The class's group with its own copy of the model, as the world
        // loads it: each draw starts from the group model's transform.
        shared = std::make_unique<zrModel>("SKEWER.3D");
        group = group_create("SKEWER.3D");
        group->model = model_handles().insert(shared.get());
        dynamic& d = craft_records[1];
        d.flags = object_placed | object_is_dynamic;
        d.life = life_active;
        d.position = d.transform.origin = vec3d(0, 0, ship_depth);
        d.radius = 6;
        d.objdef = d.core_def = objdef_handle(0);
        d.group = group->handle;
        // Nose away from the camera and to the right, its top up: the
        // stern on the picture's left half, the starboard side on its right.
        const double s = std::sqrt(0.5);
        d.transform.set_axis(0, s, 0, s);
        d.transform.set_axis(1, s, 0, -s);
        d.transform.set_axis(2, 0, 1, 0);
        model = d.model = model_handles().insert(ship.get());
        region_from_handle(region_handle(0))->add_dynamic(&d, nullptr);
    }
    void TearDown() override {
        if (region* r = region_from_handle(region_handle(0))) r->objects = {}, r->dynamic_count = 0;
        if (model) model_handles().erase(model);
        craft_records[1].model = {};
        craft_records[1].group = {};
        if (group) {
            model_handles().erase(group->model);
            group->model = {};
            group_free(group);
        }
        if (gfx) {
            ship.reset();
            shared.reset();
            ShaderMgr::instance()->releaseShaders();
            SkinnedShaderSet::instance()->release();
            g2d_current_material = nullptr;
            ::gfx = saved;
        }
        objdef_table.clear();
        scene_sun_light = -1;
        region_scene_reset();
        scene_host_hooks = {};
        craft_records_free_targets();
        craft_records_static_tear_down();
        qvgl::DeviceFixture::TearDown();
        resfs_close_all();
    }

    // One frame of the region on black; the back buffer read back.
    std::vector<uint32_t> frame() {
        return qvtest::region_frame_gl(*gfx, region_from_handle(region_handle(0)), screen_w, screen_h);
    }

    Gfx* saved = nullptr;
    std::unique_ptr<zrModel> ship, shared;
    object_group* group = nullptr;
    platform::handle32 model;
};

// The mean of each channel over the ship's pixels (anything not black) of
// the picture's left or right half, and how many there were.
struct half_mean {
    double channel[3] = {0, 0, 0};
    int pixels = 0;
};

half_mean mean_of_half(const std::vector<uint32_t>& picture, bool right) {
    half_mean m;
    for (int y = 0; y < screen_h; ++y)
        for (int x = right ? screen_w / 2 : 0; x < (right ? screen_w : screen_w / 2); ++x) {
            const uint32_t p = picture[size_t(y) * size_t(screen_w) + size_t(x)];
            if ((p & 0xFFFFFFu) == 0) continue;
            ++m.pixels;
            for (int c = 0; c < 3; ++c) m.channel[c] += double((p >> (16 - 8 * c)) & 255);
        }
    for (double& c : m.channel) c /= std::max(1, m.pixels);
    return m;
}

TEST_F(RegionSceneGl, TheShipsSunwardSideReadsBrighterThanItsFarSide) {
    // The sun on the camera's right, then on its left, each a little beyond
    // the ship (camera space: x right, y up, z ahead).
    for (const double side : {1.0, -1.0}) {
        SCOPED_TRACE(side > 0 ? "the sun on the right" : "the sun on the left");
        sun_direction = vec3d_normalize(vec3d(side, 0.2, 0.3));
        const std::vector<uint32_t> picture = frame();
        ASSERT_FALSE(picture.empty());
        const half_mean sunward = mean_of_half(picture, side > 0), far = mean_of_half(picture, side < 0);
        // The ship stands across the middle of the view, on both halves.
        ASSERT_GT(sunward.pixels, 500);
        ASSERT_GT(far.pixels, 500);
        // Every channel reads clearly brighter on the sun's side: the side
        // turned away has the ambient alone, no grey-white highlight of light
        // passing behind it.
        for (int c = 0; c < 3; ++c)
            EXPECT_GT(sunward.channel[c], far.channel[c] * 1.3 + 5)
                << "channel " << c << ": " << sunward.channel[0] << " " << sunward.channel[1] << " "
                << sunward.channel[2] << " / " << far.channel[0] << " " << far.channel[1] << " " << far.channel[2];
        // The hull's own colour (red, the texture's) shows on both sides.
        EXPECT_GT(sunward.channel[0], sunward.channel[1] + 20);
        EXPECT_GT(far.channel[0], far.channel[1] + 10);
    }
}

// A raider of the demo's Skewer class (its model from the demo sets, above)
// cloaking. Engaging, it fades through the cloak program with its shimmer;
// on, it is not drawn; a hit while its cloak is not ready makes it flicker
// back with electric arcs crawling over the hull.
uint32_t cloak_clock_ms = 0;
int cloak_program_draws = 0, cloak_arcs = 0;
void (*real_cloak_constants)(zrMesh*, float) = nullptr;
int32_t (*real_create_arc)(zrModel*, const zrVector&, const zrVector&, float, float, float, float,
                           const char*) = nullptr;

// The lit pixels of a picture and the mean of each channel over them.
half_mean mean_of_all(const std::vector<uint32_t>& picture) {
    half_mean a = mean_of_half(picture, false), b = mean_of_half(picture, true);
    half_mean m;
    m.pixels = a.pixels + b.pixels;
    for (int c = 0; c < 3; ++c)
        m.channel[c] = (a.channel[c] * a.pixels + b.channel[c] * b.pixels) / std::max(1, m.pixels);
    return m;
}

TEST_F(RegionSceneGl, TheCloakingRaiderShimmersAwayAndSparksWhenItsCloakFlickers) {
    sun_direction = vec3d_normalize(vec3d(1, 0.2, 0.3));
    const auto saved_import = render_import;
    uint32_t (*const saved_clock)() = node_effect_clock;
    void (*const saved_release_effect)(int32_t) = tag_release_effect;
    void (*const saved_release_emitter)(zrFastParticles*) = tag_release_emitter;
    zrFastParticleManager& manager = *zrFastParticleManager::instance();
    dynamic& d = craft_records[1];
    // Whatever the checks find, the next test gets the raider uncloaked.
    struct on_exit {
        std::function<void()> undo;
        ~on_exit() { undo(); }
    } restore{[&] {
        sfx_manager.clearAll();
        manager.releaseShaders();
        ship->setNodeEffectFlag(false);
        ship->setNodeEffect(0, 0, 0, nullptr, false, false, false);
        d.cloak_state = cloak_off;
        d.cloak_flicker_ms = 0;
        d.event_bits = 0;
        render_import = saved_import;
        node_effect_clock = saved_clock;
        tag_release_effect = saved_release_effect;
        tag_release_emitter = saved_release_emitter;
    }};
    tag_fx_register();
    cloak_clock_ms = 100000;
    node_effect_clock = [] { return cloak_clock_ms; };
    cloak_program_draws = cloak_arcs = 0;
    real_cloak_constants = render_import.setCloakConstants;
    ASSERT_NE(real_cloak_constants, nullptr);
    render_import.setCloakConstants = [](zrMesh* mesh, float t) {
        ++cloak_program_draws;
        real_cloak_constants(mesh, t);
    };
    real_create_arc = render_import.createElectricity;
    ASSERT_NE(real_create_arc, nullptr);
    render_import.createElectricity = [](zrModel* node, const zrVector& from, const zrVector& to, float thickness,
                                         float speed, float spread, float strength, const char* texture) {
        ++cloak_arcs;
        return real_create_arc(node, from, to, thickness, speed, spread, strength, texture);
    };
    // The cloak and jump programs, as the shader manager's set-up makes them
    // (made afresh: an earlier test's set-up may have left programs of a
    // renderer that is gone).
    manager.releaseShaders();
    manager.createShaders();
    ASSERT_NE(manager.cloakShader, nullptr) << "no cloak program";

    const half_mean plain = mean_of_all(frame());
    ASSERT_GT(plain.pixels, 1000);
    EXPECT_EQ(cloak_program_draws, 0) << "an uncloaked hull draws with its own technique";

    cloak_engage(d);
    EXPECT_EQ(int{d.cloak_state}, cloak_engaging);
    // The fade starts with the first frame that draws it.
    const half_mean begun = mean_of_all(frame());
    EXPECT_GT(cloak_program_draws, 0) << "the engaging hull draws through the cloak program";
    cloak_clock_ms += 1500;  // half of the 3 s fade
    const half_mean half = mean_of_all(frame());
    cloak_clock_ms += 1200;
    const half_mean late = mean_of_all(frame());
    // The hull fades through the program's shimmer: whole and untinted at
    // the start, a blue-white light over it half way, nearly gone near the
    // end (the default technique would draw it the same throughout).
    EXPECT_GT(begun.pixels, plain.pixels * 9 / 10);
    EXPECT_GT(begun.channel[0], begun.channel[2] + 30) << "the hull's red";
    EXPECT_GT(half.channel[2], half.channel[0] + 10) << "the shimmer's blue";
    EXPECT_GT(half.channel[2], begun.channel[2] * 2);
    for (int c = 0; c < 3; ++c) EXPECT_LT(late.channel[c], std::min(begun.channel[c], half.channel[c]) / 2) << c;
    EXPECT_EQ(cloak_arcs, 0);

    // The fade run: the cloak is on and nothing of the raider is drawn.
    cloak_clock_ms += 400;
    cloak_update(d, 100);
    EXPECT_EQ(int{d.cloak_state}, cloak_on);
    EXPECT_EQ(mean_of_all(frame()).pixels, 0);

    // A hit disturbs the cloak, which is not ready: the raider flickers back
    // for 500 ms, sparking; an arc starts on one frame in ten or so.
    crt::srand(5);
    cloak_interrupt(d);
    EXPECT_EQ(int{d.cloak_flicker_ms}, 500);
    for (int i = 0; i < 60 && cloak_arcs == 0; ++i) frame();
    EXPECT_GT(cloak_arcs, 0) << "no arc in 60 frames";
    const half_mean without = mean_of_all(frame());
    region* r = region_from_handle(region_handle(0));
    const half_mean with =
        mean_of_all(qvtest::region_frame_gl(*gfx, r, screen_w, screen_h, [] { sfx_manager_frame(); }));
    EXPECT_EQ(without.pixels, 0) << "the cloaked hull stays faded while it flickers";
    EXPECT_GT(with.pixels, 50) << "the arcs crawl where the hull is faded";

    // The flicker runs out: the sparking stops and the raider is gone again.
    cloak_update(d, 500);
    EXPECT_EQ(int{d.cloak_flicker_ms}, 0);
    const int arcs = cloak_arcs;
    sfx_manager.clearAll();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(mean_of_all(frame()).pixels, 0);
    EXPECT_EQ(cloak_arcs, arcs);
}

}  // namespace

namespace {

// A model of the game's winding: a closed hull box with a core box inside,
// a marker on the port side (model +x: the frame matrix puts a model's +x
// to port) and one above. Seen from behind, by a camera looking along the
// craft's heading with its top up, the marker must stand on the left, the
// top one above, and the hull must show its near outside, hiding the core,
// under the mesh drawing's culling. The hull names no texture: it shows its
// material colour, lit, on the shader path and on the fixed-function path.
class WindingGl : public RegionSceneGl {
protected:
    std::unique_ptr<zrModel> marked() {
        model_desc desc;
        desc.root = qvtest::box_node("Hull", 3);
        desc.root.mesh.materials[0].record.colours[0] = 0x00C8783C;  // 0xRRGGBB 3C78C8, stored blue first
        desc.root.children.push_back(qvtest::box_node("Core", 1));
        desc.root.children.push_back(qvtest::box_node("Port", 0.5f, {5, 0, 0}));
        desc.root.children.push_back(qvtest::box_node("Top", 0.5f, {0, 5, 0}));
        std::unique_ptr<zrModel> m = qvtest::load_model(desc, "marked.3D");
        const uint32_t colours[3] = {0xFF00FF00, 0xFFFF0000, 0xFF0000FF};
        for (int i = 0; i < 3; ++i) {
            const int t = gfx->createTexture(4, 4, nullptr, 0, 0);
            writeTexture(t, std::vector<uint32_t>(16, colours[i]));
            m->getChild(i)->mesh->materials[0].textures[0] = t;
        }
        m->prepare(false);
        m->updateTransforms(0);
        return m;
    }
};

struct blob {
    int pixels = 0;
    double x = 0, y = 0;
};

// The centre of the pixels that `is` picks.
template <typename Pick>
blob find_blob(const std::vector<uint32_t>& p, Pick is) {
    blob b;
    for (int y = 0; y < screen_h; ++y)
        for (int x = 0; x < screen_w; ++x)
            if (is(p[size_t(y) * size_t(screen_w) + size_t(x)])) ++b.pixels, b.x += x, b.y += y;
    if (b.pixels) b.x /= b.pixels, b.y /= b.pixels;
    return b;
}

int red_of(uint32_t c) { return int(c >> 16 & 255); }
int green_of(uint32_t c) { return int(c >> 8 & 255); }
int blue_of(uint32_t c) { return int(c & 255); }

TEST_F(WindingGl, APortMarkerLandsOnTheLeftAndTheHullShowsItsOutsideInItsColour) {
    std::unique_ptr<zrModel> m = marked(), base = marked();
    model_handles().erase(model);
    model_handles().erase(group->model);
    model = craft_records[1].model = model_handles().insert(m.get());
    group->model = model_handles().insert(base.get());
    dynamic& d = craft_records[1];
    d.transform.reset();  // heading along world x, local y across, z up
    d.position = d.transform.origin = vec3d(40, 0, 0);
    // The camera behind it, as the camera places one: its rows are the
    // frame's axes 1, 2 and 0 (across, up, ahead).
    const float rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    std::memcpy(camera_frame.r, rows, sizeof rows);
    sun_direction = vec3d_normalize(vec3d(-1, 0.2, 0.3));  // behind the camera: the near face is lit
    for (const bool shaders : {true, false}) {
        SCOPED_TRACE(shaders ? "shader path" : "fixed-function path");
        static_cast<GfxD3D*>(gfx.get())->pixelShadersOn = shaders;
        const std::vector<uint32_t> p = frame();
        ASSERT_FALSE(p.empty());
        const blob port = find_blob(p, [](uint32_t c) { return red_of(c) > 100 && green_of(c) < 60 && blue_of(c) < 60; });
        const blob top = find_blob(p, [](uint32_t c) { return blue_of(c) > 100 && red_of(c) < 40 && green_of(c) < 40; });
        const blob core = find_blob(p, [](uint32_t c) { return green_of(c) > 40 && red_of(c) < 20 && blue_of(c) < 20; });
        ASSERT_GT(port.pixels, 20);
        ASSERT_GT(top.pixels, 20);
        EXPECT_LT(port.x, screen_w / 2 - 40) << "the port marker stands left of the hull";
        EXPECT_NEAR(port.y, screen_h / 2, 10);
        EXPECT_LT(top.y, screen_h / 2 - 40) << "the top marker stands above";
        EXPECT_NEAR(top.x, screen_w / 2, 10);
        EXPECT_EQ(core.pixels, 0) << "the core shows through the hull";
        // The hull's near face, in its material colour (blue over red), lit.
        const uint32_t centre = p[size_t(screen_h / 2) * size_t(screen_w) + size_t(screen_w / 2)];
        EXPECT_GT(blue_of(centre), 120) << std::hex << centre;
        EXPECT_GT(blue_of(centre), red_of(centre) + 60) << std::hex << centre;
    }
    // The fixture's models back in place for its tear-down.
    model_handles().erase(model);
    model_handles().erase(group->model);
    model = craft_records[1].model = model_handles().insert(ship.get());
    group->model = model_handles().insert(shared.get());
}

}  // namespace

namespace {

// The effects pass on the device: a trail marker, a stretched laser bolt,
// an impact sprite, a muzzle flash and a towing pair, each in its own part
// of the view and each textured in its own colour, so every one is found
// where it was placed. The camera looks along +z with y up.
class EffectsGl : public RegionSceneGl {
protected:
    static constexpr double depth = 40;

    void SetUp() override {
        RegionSceneGl::SetUp();
        if (HasFatalFailure()) return;
        crt::srand(1);
        palette_load(0);
        objdef_table.assign(2, objdef{});
        objdef_table[1].class_flags = 0x40400;  // a laser, stretched
        saved_hooks = objdef_models;
        objdef_models.effect_tag_name = [](int index) -> const char* { return index == 1 ? "Bolt" : nullptr; };
        r = region_from_handle(region_handle(0));
        r->objects = {}, r->dynamic_count = 0;
        // The host of the sprites draws no model of its own.
        host = &craft_records[1];
        host->model = {};
        host->group = {};
        host->transform.reset();
        host->position = host->transform.origin = vec3d(0, 0, depth);
        r->add_dynamic(host, nullptr);
        // The tow pair on the lower right, the load behind the tug (a strand
        // is widened across its length and its leading axis).
        tug = &craft_records[2];
        load = &craft_records[3];
        for (dynamic* d : {tug, load}) {
            d->flags = object_placed | object_is_dynamic;
            d->life = life_active;
            d->objdef = d->core_def = objdef_handle(0);
            d->transform.reset();
            d->radius = 40;  // strands one unit wide
            r->add_dynamic(d, nullptr);
        }
        tug->position = vec3d(12, -8, depth);
        load->position = vec3d(6, -8, depth + 30);
        tug->tow_target = head_handle(load);
        load->towed_by = head_handle(tug);
    }
    void TearDown() override {
        if (r) {
            r->objects = {}, r->dynamic_count = 0;
            r->shots = {};
            r->clear_trails();
        }
        impact_mark_free_all();
        tug->tow_target = load->towed_by = {};
        objdef_models = saved_hooks;
        bitmap_free_all();
        RegionSceneGl::TearDown();
    }
    void impact_mark_free_all() {
        while (impact_mark* m = impact_mark_from_handle(host->impact_marks)) {
            platform::handle32 dead = host->impact_marks;
            host->impact_marks = m->next;
            block_free(dead);
        }
    }

    // An opaque texture of one colour in the bitmap list under `name`.
    static void texture(const char* name, uint32_t argb) {
        bitmap* b = bitmap_new(8, 8, name, BITMAP_8888, false);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) std::memcpy(b->row[size_t(y)] + 4 * x, &argb, 4);
        b->next = bitmap_list;
        bitmap_list = b;
    }

    void place_effects() {
        // The trail: a triangle on the upper left in white.
        trail_marker* m = r->new_trail_marker();
        m->flags = trail_marker_flags;
        m->colour = 255;
        m->corners[0] = vec3d(-12, 12, depth);
        m->corners[1] = vec3d(-8, 6, depth);
        m->corners[2] = vec3d(-16, 6, depth);
        // The bolt on the upper right, running away from the camera: a
        // bolt is widened across its length and the world's y axis.
        bolt = std::make_unique<object_core>();
        bolt->flags = object_placed | object_is_shot;
        bolt->class_index = 1;
        bolt->core_def = objdef_handle(1);
        bolt->radius = 1;
        bolt->position = vec3d(12, 9, depth);
        bolt->collision_start = vec3d(12, 12, depth + 30);
        // The multiplayer program takes the tail one frame back along the
        // velocity: the same point.
        bolt->velocity = vec3d(0, -30, -300);
        bolt->region = region_handle(0);
        r->shots = head_handle(bolt.get());
        ASSERT_STREQ(objdef_table[1].effect_texture_name(), "bolt.tga");
        // An impact (kind 2, frame 5) on the lower left, a muzzle flash
        // (kind 4) at the bottom centre: offsets from the host.
        impact_mark* hit = impact_mark_append(host->impact_marks, __LINE__);
        hit->kind = 2;
        hit->size = 2;
        hit->lifetime = 1000;
        hit->position = vec3d(-12, -8, 0);
        impact_mark* flash = impact_mark_append(host->impact_marks, __LINE__);
        flash->kind = 4;
        flash->lifetime = 125;
        flash->position = vec3d(0, -8, 0);
        flash->axes[0] = vec3d(2, 0, 0);
        flash->axes[1] = vec3d(0, 2, 0);
    }

    region* r = nullptr;
    dynamic *host = nullptr, *tug = nullptr, *load = nullptr;
    std::unique_ptr<object_core> bolt;
    objdef_model_hooks saved_hooks;
};

TEST_F(EffectsGl, EachEffectShowsWherePlacedInItsColour) {
    texture("trail.tga", 0xFFFF0000);            // red
    texture("bolt.tga", 0xFF00FF00);             // green
    texture("impact1_05.tga", 0xFF0000FF);       // blue
    texture("muzzle1.tga", 0xFFFFFF00);          // yellow
    texture("flare_blue_contrail.tga", 0xFF00FFFF);  // cyan
    place_effects();
    const std::vector<uint32_t> picture = frame();
    ASSERT_FALSE(picture.empty());
    struct expect {
        const char* what;
        bool (*is)(uint32_t);
        bool left, top;
        bool centre;  // in the middle third across
    };
    const expect effects[] = {
        {"trail", [](uint32_t c) { return red_of(c) > 120 && green_of(c) < 60 && blue_of(c) < 60; }, true, true, false},
        {"bolt", [](uint32_t c) { return green_of(c) > 120 && red_of(c) < 60 && blue_of(c) < 60; }, false, true, false},
        {"impact", [](uint32_t c) { return blue_of(c) > 120 && red_of(c) < 60 && green_of(c) < 60; }, true, false,
         false},
        {"muzzle flash", [](uint32_t c) { return red_of(c) > 120 && green_of(c) > 120 && blue_of(c) < 60; }, false,
         false, true},
        {"tow strands", [](uint32_t c) { return green_of(c) > 120 && blue_of(c) > 120 && red_of(c) < 60; }, false,
         false, false},
    };
    for (const expect& e : effects) {
        const blob b = find_blob(picture, e.is);
        EXPECT_GT(b.pixels, 20) << e.what;
        if (b.pixels <= 20) continue;
        EXPECT_EQ(b.y < screen_h / 2, e.top) << e.what << " at " << b.x << ", " << b.y;
        if (e.centre) {
            EXPECT_NEAR(b.x, screen_w / 2, screen_w / 6) << e.what;
        } else {
            EXPECT_EQ(b.x < screen_w / 2, e.left) << e.what << " at " << b.x << ", " << b.y;
            EXPECT_GT(std::fabs(b.x - screen_w / 2), screen_w / 8) << e.what;
        }
    }
}

// A bolt riding with a launcher that is gone, and one running along the
// world's y axis (no direction across it), draw nothing.
TEST_F(EffectsGl, BoltsWithoutAParentOrAWidthDrawNothing) {
    texture("bolt.tga", 0xFF00FF00);
    place_effects();
    const auto green = [](uint32_t c) { return green_of(c) > 120 && red_of(c) < 60 && blue_of(c) < 60; };
    ASSERT_GT(find_blob(frame(), green).pixels, 20) << "the bolt as placed";
    struct variant {
        const char* what;
        void (*change)(object_core& bolt);
    };
    const variant variants[] = {
        {"riding without a parent", [](object_core& b) { b.flags |= 0x20000u, b.home = {}; }},
        {"along the y axis",
         [](object_core& b) { b.collision_start = vec3d(12, 12, depth), b.velocity = vec3d(0, -30, 0); }},
    };
    for (const variant& v : variants) {
        place_effects();
        v.change(*bolt);
        EXPECT_EQ(find_blob(frame(), green).pixels, 0) << v.what;
    }
}

// A turret of the host firing its beam across the upper half of the view
// at a target: the pass queues it and the particle manager draws it with
// the demo's beam and flare textures; once its time has run out, nothing.
TEST_F(EffectsGl, AFiringTurretsBeamCrossesTheView) {
    objdef_table[0].class_type = 22;  // a fighter's narrow beam
    objdef_table[0].turret_count = 1;
    host->objdef = host->core_def = objdef_handle(0);
    host->turrets = block_alloc(sizeof(turret_entry), "test", __LINE__);
    turret_entry t;
    t.weapon_class = 1;
    t.aiming_ms = 200;
    t.target = head_handle(load);
    t.muzzle = vec3d(-15, 10, depth);
    t.aim_point = vec3d(15, 10, depth);
    std::memcpy(block_bytes(host->turrets).data(), &t, sizeof t);
    // The manager's beam buffers, as the shader manager's set-up makes them;
    // the program kind and the buffers go back at the end.
    struct restore {
        bool multiplayer = multiplayer_program;
        ~restore() {
            multiplayer_program = multiplayer;
            zrFastParticleManager::instance()->clearBeams();
            zrFastParticleManager::instance()->releaseShaders();
        }
    } restored;
    zrFastParticleManager& manager = *zrFastParticleManager::instance();
    manager.createShaders();
    ASSERT_GT(manager.beamCapacity, 0) << "the beam buffers were not made";
    const auto beams = [] { zrFastParticleManager::instance()->drawBeams(false); };
    const auto lit = [](uint32_t c) { return std::max({red_of(c), green_of(c), blue_of(c)}) > 40; };
    // The tow strands stay out of the picture; the single-player program
    // draws the beam the turret's record holds.
    load->towed_by = {};
    multiplayer_program = false;
    const std::vector<uint32_t> firing = qvtest::region_frame_gl(*gfx, r, screen_w, screen_h, beams);
    ASSERT_FALSE(firing.empty());
    const blob b = find_blob(firing, lit);
    EXPECT_GT(b.pixels, 200);
    EXPECT_LT(b.y, screen_h / 2 - 60) << "the beam runs across the upper half";
    EXPECT_NEAR(b.x, screen_w / 2, 30) << "centred across the view";
    // Lit on both sides of the centre along its line, dark below the middle.
    int left = 0, right = 0, below = 0;
    for (int y = 0; y < screen_h; ++y)
        for (int x = 0; x < screen_w; ++x) {
            if (!lit(firing[size_t(y) * size_t(screen_w) + size_t(x)])) continue;
            if (y > screen_h / 2) ++below;
            else if (x < screen_w / 4) ++left;
            else if (x > 3 * screen_w / 4) ++right;
        }
    EXPECT_GT(left, 20);
    EXPECT_GT(right, 20);
    EXPECT_EQ(below, 0);

    t.aiming_ms = 0;
    std::memcpy(block_bytes(host->turrets).data(), &t, sizeof t);
    EXPECT_EQ(find_blob(qvtest::region_frame_gl(*gfx, r, screen_w, screen_h, beams), lit).pixels, 0);
    block_free(host->turrets);
    objdef_table[0] = objdef{};
}

TEST_F(EffectsGl, WithoutTexturesTheFrameStillDraws) {
    place_effects();
    const std::vector<uint32_t> picture = frame();
    ASSERT_EQ(picture.size(), size_t(screen_w) * size_t(screen_h));
    EXPECT_EQ(trail_texture, nullptr);
    // Nothing was there to draw with: the view stays black.
    EXPECT_EQ(find_blob(picture, [](uint32_t c) { return (c & 0xFFFFFFu) != 0; }).pixels, 0);
}

}  // namespace
