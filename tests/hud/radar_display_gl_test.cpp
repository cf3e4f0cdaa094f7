// The radar scope through GfxD3D on Mesa's software renderer at 800 x 600,
// read back: in the carrier, a fighter and a ground vehicle each contact's
// blip in its contact colour where the scope put it, and the lock diamond
// of the selected store weapon on the range ring; the target view's globe
// of a map location and its stores manifest with the demo's font.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>

#include "ai/ai.h"
#include "tests/hud/weapons_fixture.h"
#include "tests/support/demo_working.h"
#include "tests/support/gl_fixture.h"

namespace {

int gl_screen_w = 800, gl_screen_h = 600;
int gl_mouse[2] = {400, 550};
int gl_blink_phase = 0;

class ScopeGl : public weaponstest::WeaponsFixture {
protected:
    void SetUp() override {
        WeaponsFixture::SetUp();
        if (HasFatalFailure()) return;
        qvtest::use_offscreen_video();
        std::string error;
        ASSERT_TRUE(platform::video_start(&error)) << error;
        window = platform::create_window("scope test", 800, 600, platform::window_style::captioned, false,
                                         qvgl::quiet_procedure, &error);
        ASSERT_NE(window, nullptr) << error;
        device = std::make_unique<GfxD3D>();
        ASSERT_EQ(device->createDevice(nullptr, window), 1) << device->getLastError();
        device->defaultTextureFormat = 21;
        qvgl::pin_driver_libraries();
        gfx = device.get();
        g2d_kinds_reset();
        frame2d_reset();
        scene_host_hooks.screen_width = &gl_screen_w;
        scene_host_hooks.screen_height = &gl_screen_h;
        scene_host_hooks.mouse_x = &gl_mouse[0];
        scene_host_hooks.mouse_y = &gl_mouse[1];
        scene_host_hooks.blink_phase = &gl_blink_phase;
        scene_host_hooks.hud_blink = [] { return 1; };
        hud_view_rect = {w_units(190), h_units(110), w_units(450), h_units(325)};
    }
    void TearDown() override {
        if (device) {
            g2d_kinds_reset();
            gfx = &rec;
            device.reset();
        }
        if (window) platform::destroy_window(window);
        WeaponsFixture::TearDown();
    }
    uint32_t pixel(int x, int y) {
        gpu::device* d = device->getDevice();
        gpu::rect r{x, y, x + 1, y + 1};
        gpu::locked_rect locked;
        if (gpu::failed(d->lock_rect(d->back_buffer(), &r, gpu::LOCK_READONLY, &locked))) return 0xDEADBEEF;
        gpu::surface_desc desc;
        d->describe(d->back_buffer(), &desc);
        const uint32_t p = gpu::pixel_to_argb(desc.format, static_cast<const uint8_t*>(locked.bits));
        d->unlock_rect(d->back_buffer());
        return p;
    }
    // Whether a pixel within one of (x, y) has the colour (a line's pixels
    // fall on either side of its exact path).
    bool near(int x, int y, uint32_t argb) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (qvgl::channels_near(pixel(x + dx, y + dy), argb, 8)) return true;
        return false;
    }
    static uint32_t base_argb(int index) {
        const palette_colour& c = base_palette[size_t(index)];
        return 0xFF000000u | uint32_t(c.r << 2) << 16 | uint32_t(c.g << 2) << 8 | uint32_t(c.b << 2);
    }
    static const contact_entry* entry_of(const object_core* o) {
        for (int i = 0; i < contact_count; ++i)
            if (contact_buffer[i].object == o) return &contact_buffer[i];
        return nullptr;
    }

    std::unique_ptr<GfxD3D> device;
    platform::window_handle window = nullptr;
    obj_transform camera;
};

TEST_F(ScopeGl, BlipsInTheirColoursInEachCockpitAndTheLockDiamond) {
    struct Case {
        const char* name;
        int slot;
        int craft_class, contact_class, where, mode;
    };
    const Case cases[] = {{"carrier", 0, carrier, fighter, sol, 2},
                          {"fighter", 1, fighter, fighter, sol, 2},
                          {"rover", 33, tank, tank, surface, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        craft_record& c = board(k.slot, k.craft_class, k.where, k.mode);
        c.owner_slot = int16_t(k.slot == 0 ? -1 : k.slot);  // powered through its engines
        engines_on(c) = 1;
        dynamic* hostile_one = make(k.contact_class, {1500, 0, 3000}, hostile, k.where);
        dynamic* friendly_one = make(k.contact_class, {-1500, 800, 3000}, friendly, k.where);
        contact_count = -1;
        device->beginScene();
        g2d_clear();
        g2d_set_clip(0, 0, 799, 599);
        g2d_poly_alpha batch;
        hud_draw_radar_display(batch, w_units(220), w_units(419), h_units(344), h_units(477), camera);
        batch.flush();
        g2d_untextured_end();
        for (const object_core* o : {static_cast<object_core*>(hostile_one), static_cast<object_core*>(friendly_one)}) {
            const contact_entry* e = entry_of(o);
            ASSERT_NE(e, nullptr);
            ASSERT_GE(e->screen_x, 0);
            EXPECT_TRUE(qvgl::channels_near(pixel(e->screen_x, e->screen_y), base_argb(e->colour), 8))
                << std::hex << pixel(e->screen_x, e->screen_y) << " colour " << std::dec << e->colour;
        }
        device->endScene();
        regions[k.where].remove_dynamic(hostile_one, false);
        regions[k.where].remove_dynamic(friendly_one, false);
        regions[k.where].remove_dynamic(&c, false);
        delete hostile_one;
        delete friendly_one;
    }
    // The fighter's missile acquired on a hostile target: its diamond on the
    // ring in the HUD colour.
    craft_record& c = fly_fighter();
    engines_on(c) = 1;
    dynamic* t = make(fighter, {0, 0, 5000}, hostile);
    c.craft_target = head_handle(t);
    gamer->fc[0].weapons[0] = 196;
    target_slot& slot = c.targets()[0];
    slot.target = head_handle(t);
    slot.store_slot = 0;
    slot.state = 1;
    slot.screen_x = 400;
    slot.screen_y = 250;
    device->beginScene();
    g2d_clear();
    g2d_set_clip(0, 0, 799, 599);
    EXPECT_EQ(hud_draw_range_ring(400, 300, w_units(40)), 1);
    g2d_untextured_end();
    const int s = w_units(6);
    // The middle of each side of the diamond.
    for (const auto& m : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}})
        EXPECT_TRUE(near(400 + m.first * s / 2, 250 + m.second * s / 2, base_argb(hud_color()))) << m.first << m.second;
    EXPECT_FALSE(near(400, 250, base_argb(hud_color()))) << "the diamond is open";
    device->endScene();
}


// The planet of Sol in the target view's picture: the globe's lines in its
// map colour inside the page's rectangle, nothing outside it, the name
// line at the top.
TEST_F(ScopeGl, MapLocationDrawsAsAGlobeInsideThePage) {
    board(0, carrier, sol, 2);
    object_core* planet = nullptr;
    for (region_location& l : region_locations(regions[sol]))
        if (l.id == 1000) planet = static_cast<object_core*>(head_resolve(l.static_object));
    ASSERT_NE(planet, nullptr);
    ASSERT_TRUE(planet->is_map_location());
    const int left = 552, right = 796, top = 430, bottom = 596;
    device->beginScene();
    g2d_clear();
    g2d_set_clip(0, 0, 799, 599);
    target_view_request q;
    q.left = left, q.right = right, q.top = top, q.bottom = bottom;
    obj_transform_rotate_y(q.view, bam_one_degree * 20);
    q.object = planet;
    q.map_location = true;
    hud_draw_craft_status(q);
    g2d_kinds_reset();
    const uint32_t green = 0xFF00FF00u;
    int inside = 0, outside = 0;
    for (int y = 300; y < 600; y += 2)
        for (int x = 400; x < 800; x += 2) {
            if (!qvgl::channels_near(pixel(x, y), green, 40)) continue;
            (x >= left && x <= right && y >= top && y <= bottom ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
    device->endScene();
}

// A friendly fighter carrying ten kinds of items, at nine rows a page: the
// header, on the first page nine rows written, on the second one row and
// the eight below it empty; nothing outside the page's rectangle.
TEST_F(ScopeGl, ManifestRowsOfBothPages) {
    resfs_archive_defs.push_back({"hudart", {{(qvtest::demo_working() / "reslib3").string() + "/", false, {"*"}}}});
    device->textureSetB = resfs_open("hudart");
    ASSERT_GT(device->textureSetB, 0);
    board(0, carrier, sol, 2);
    dynamic* friendly_one = make(fighter, {0, 0, 5000}, friendly);
    friendly_one->owner_slot = -1;  // its own hold, not the command state's stores
    cargo_scratch_clear();
    for (int i = 0; i < 10; ++i) cargo_scratch[i * 3 + 1] = int16_t(i + 1);
    cargo_from_scratch(*friendly_one);
    const int left = 552, right = 796, top = 430, bottom = 596;
    auto lit = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t p = pixel(x, y);
                n += (p >> 16 & 255) + (p >> 8 & 255) + (p & 255) > 300;
            }
        return n;
    };
    const int first = top + h_units(4), rh = h_units(12);
    for (const int shown : {0, 1}) {
        SCOPED_TRACE(shown);
        device->beginScene();
        g2d_clear();
        g2d_set_clip(0, 0, 799, 599);
        int8_t page = int8_t(shown);
        target_view_request q;
        q.left = left, q.right = right, q.top = top, q.bottom = bottom;
        q.object = friendly_one;
        q.manifest = true;
        q.manifest_page = &page;
        hud_draw_craft_status(q);
        g2d_kinds_reset();
        device->endScene();  // the text batch is drawn by the scene's end
        EXPECT_EQ(page, shown);
        EXPECT_GT(lit(left, first, right + 1, first + rh), 10) << "the header";
        const int rows_written = shown == 0 ? 9 : 1;
        for (int row = 1; row <= 9; ++row) {
            SCOPED_TRACE(row);
            const int y = first + row * rh;
            if (row <= rows_written) EXPECT_GT(lit(left, y, right + 1, y + rh), 5);
            else EXPECT_EQ(lit(left, y, right + 1, std::min(y + rh, bottom + 1)), 0);
        }
        EXPECT_EQ(lit(left - 40, top, left - 1, bottom), 0);
        EXPECT_EQ(lit(left, top - 20, right, top - 1), 0);
    }
    g2d_fonts_shutdown();
    g2d_texture_cache_clear();
    resfs_close_set(device->textureSetB);
    device->textureSetB = 0;
    resfs_archive_defs.pop_back();
}

}  // namespace
