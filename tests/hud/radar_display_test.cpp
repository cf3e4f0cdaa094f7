// The radar display's steps on the recording device, and the system lamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/hud/weapons_fixture.h"

namespace {

using weaponstest::WeaponsFixture;

// These back the pointers installed in scene_host_hooks, so a test changes what the display sees
// by assigning them. They live at namespace scope because the hooks keep their addresses, and a
// captureless lambda can read them.
int scope_screen_width = 640;
int scope_mouse[2] = {300, 400};
int scope_hud_blink = 1;
int scope_clock = 0;

// A test sets up a craft and contacts, calls draw, and then reads the result back in two ways:
// texts and fills look at what the recording device received, while blip_placed looks at the
// screen points the display left in contact_buffer.
class RadarDisplay : public WeaponsFixture {
protected:
    // Width, blink and clock are reset for each test, but scope_mouse is not, so a test that moves
    // the pointer has to put it back.
    void SetUp() override {
        WeaponsFixture::SetUp();
        scope_screen_width = 640;
        scope_hud_blink = 1;
        scope_clock = 0;
        scene_host_hooks.screen_width = &scope_screen_width;
        scene_host_hooks.mouse_x = &scope_mouse[0];
        scene_host_hooks.mouse_y = &scope_mouse[1];
        scene_host_hooks.hud_blink = [] { return scope_hud_blink; };
        scene_host_hooks.frame_clock_ms = &scope_clock;
    }
    // The player's fighter, engines on, looking along +z.
    craft_record& pilot() {
        // The engaged flag is cleared explicitly; the lead marker test sets it again for itself.
        craft_record& c = fly_fighter();
        engines_on(c) = 1;
        engaged(c) = 0;
        return c;
    }
    // The recordings and the stored screen points are cleared first, so that every check after a
    // call concerns this one frame and no blip placed by an earlier draw can count. The craft
    // argument is not used; the display finds the player's craft itself.
    void draw(craft_record&) {
        rec.draws.clear();
        rec.texts.clear();
        contacts_clear_screen_positions();
        g2d_poly_alpha batch;
        hud_draw_radar_display(batch, 220, 419, 344, 477, camera);
        if (gfx) gfx->flushText();
    }
    // Each text once (a shadowed text is drawn twice).
    std::vector<std::string> texts() const {
        // Only neighbouring repeats are merged: A, A, B gives A, B, but A, B, A stays three
        // entries.
        std::vector<std::string> out;
        for (const auto& t : rec.texts)
            if (out.empty() || out.back() != t.text) out.push_back(t.text);
        return out;
    }
    // The whole string must match, so "R 0" is not found inside a longer read-out.
    bool has_text(const std::string& s) const {
        const auto all = texts();
        return std::find(all.begin(), all.end(), s) != all.end();
    }
    // The widths of the filled rectangles drawn in `argb`.
    std::vector<int> fills(uint32_t argb) const {
        // A rectangle is taken to be two triangles, six vertices in a row, and its colour is read
        // from the first of them. The width is the spread of x over all six, rounded to the
        // nearest pixel. Results come in drawing order, not by size.
        std::vector<int> out;
        for (size_t i = 0; i < rec.draws.size(); ++i) {
            if (rec.draws[i].primitiveType != GFX_TRIANGLE_LIST) continue;
            auto v = rec.drawn<GFXVERTEXT>(i);
            for (size_t k = 0; k + 5 < v.size(); k += 6) {
                if (v[k].colour != argb) continue;
                float lo = v[k].x, hi = v[k].x;
                for (size_t j = k; j < k + 6; ++j) {
                    lo = std::min(lo, v[j].x);
                    hi = std::max(hi, v[j].x);
                }
                out.push_back(int(hi - lo + 0.5f));
            }
        }
        return out;
    }
    // Palette components are scaled by four and made opaque, so a component of 63 becomes 252.
    // This reads base_palette; the marker and tag checks below read palette instead.
    static uint32_t base_argb(int index) {
        const palette_colour& c = base_palette[size_t(index)];
        return 0xFF000000u | uint32_t(c.r << 2) << 16 | uint32_t(c.g << 2) << 8 | uint32_t(c.b << 2);
    }
    // False covers two cases: the object is not listed at all, or it is listed with a negative
    // screen_x, meaning no point was stored for it.
    static bool blip_placed(const dynamic* d) {
        for (int i = 0; i < contact_count; ++i)
            if (contact_buffer[i].object == d) return contact_buffer[i].screen_x >= 0;
        return false;
    }
    obj_transform camera;
};

// Both sources of power are taken away, engines and energy. Comparing the whole text list also
// shows that no read-out is drawn beside the warning.
TEST_F(RadarDisplay, WithoutSensorPowerOnlyMalfunction) {
    craft_record& c = pilot();
    make(fighter, {0, 0, 2000}, hostile);
    engines_on(c) = 0;
    c.energy = 0;
    draw(c);
    EXPECT_EQ(texts(), std::vector<std::string>{"MALFUNCTION"});
    // Energy stays at 0, so the engines alone must be enough to bring the display back.
    engines_on(c) = 1;
    draw(c);
    EXPECT_FALSE(has_text("MALFUNCTION"));
    EXPECT_TRUE(has_text("R 0"));  // no target: the no-target read-outs
}

// Drawing also corrects the craft's state. A carrier in mode 4 or 5 falls back to 2, while a
// fighter keeps 4. The mode then decides which of the 0x1C00 bits remain: 0x800 for mode 0, 0x400
// for 1 and 4, 0x1000 for 2, and all three for 3. Mode 3 also releases the target lock.
TEST_F(RadarDisplay, ModeClampAndMaskBits) {
    struct Case {
        bool carrier;
        uint8_t mode;
        uint8_t mode_after;
        int32_t bits;
        bool lock_kept;
    };
    const Case cases[] = {
        {true, 4, 2, 0x1000, true},  {true, 5, 2, 0x1000, true}, {false, 4, 4, 0x400, true},
        {false, 0, 0, 0x800, true},  {false, 1, 1, 0x400, true}, {false, 3, 3, 0x1C00, false},
    };
    for (const Case& k : cases) {
        craft_record& c = k.carrier ? command_carrier() : pilot();
        c.owner_slot = -1;  // powered through its engines
        engines_on(c) = 1;
        radar_target_mode(c) = k.mode;
        // All three mode bits start set, so a case expecting only 0x400 shows that the draw
        // cleared the other two.
        c.radar_mask = 0x63FD | 0x1C00;
        target_lock(c) = 1;
        draw(c);
        EXPECT_EQ(int(radar_target_mode(c)), int(k.mode_after)) << int(k.mode);
        EXPECT_EQ(c.radar_mask & 0x1C00, k.bits) << int(k.mode);
        EXPECT_EQ(target_lock(c) != 0, k.lock_kept) << int(k.mode);
        // The craft is taken out of the region so that the next case starts without it.
        regions[sol].remove_dynamic(&c, false);
    }
}

// Both fighters are hostile and at the same depth, so only the lock can explain why one of them
// later loses its blip.
TEST_F(RadarDisplay, WhichContactsGetABlip) {
    craft_record& c = pilot();
    dynamic* ahead = make(fighter, {0, 0, 2000}, hostile);
    dynamic* other = make(fighter, {500, 0, 2000}, hostile);
    dynamic* buoy_object = make(buoy, {0, 500, 2000});
    draw(c);
    EXPECT_TRUE(blip_placed(ahead));
    EXPECT_TRUE(blip_placed(other));
    EXPECT_FALSE(blip_placed(buoy_object)) << "class flag 0x2: listed, never on the scope";
    // The lock shows the target alone.
    target(c, ahead);
    target_lock(c) = 1;
    draw(c);
    EXPECT_TRUE(blip_placed(ahead));
    EXPECT_FALSE(blip_placed(other));
    // The pointer outside the display stores no screen points.
    scope_mouse[0] = 10;
    draw(c);
    EXPECT_FALSE(blip_placed(ahead));
    scope_mouse[0] = 300;
}

// Two fills in the contact's colour are expected, the blip and the square round the target. They
// are 3 and 5 pixels wide at 640 and 800, and 5 and 7 at 1024.
TEST_F(RadarDisplay, BlipAndTargetSquareSizesByScreenWidth) {
    craft_record& c = pilot();
    dynamic* d = make(fighter, {0, 0, 2000}, hostile);
    target(c, d);
    const uint32_t colour = base_argb(79);  // a hostile contact
    for (int width : {640, 800, 1024}) {
        scope_screen_width = width;
        draw(c);
        std::vector<int> sizes = fills(colour);
        // The test fixes the two sizes, not which is drawn first.
        std::sort(sizes.begin(), sizes.end());
        const std::vector<int> expected = width >= 1024 ? std::vector<int>{5, 7} : std::vector<int>{3, 5};
        EXPECT_EQ(sizes, expected) << width;
    }
    scope_hud_blink = 0;  // the target's square blinks
    scope_screen_width = 640;
    draw(c);
    // With the blink off only the 3 remains, which shows that the 5 was the target's square.
    EXPECT_EQ(fills(colour), std::vector<int>{3});
}

// The zero read-outs and the target's name exclude each other: choosing a target must remove "R 0"
// as well as add the name.
TEST_F(RadarDisplay, TargetNameReadoutsOrNoTargetTexts) {
    craft_record& c = pilot();
    dynamic* d = make(fighter, {0, 0, 2000}, hostile);
    draw(c);
    for (const char* t : {"R 0", "C 0", "A 0"}) EXPECT_TRUE(has_text(t)) << t;
    target(c, d);
    draw(c);
    EXPECT_TRUE(has_text(full_name(d)));
    EXPECT_FALSE(has_text("R 0"));
    // The target is also expected in slot 0 of the craft's target array, as a handle to the same
    // object.
    EXPECT_EQ(c.targets()[0].target, head_handle(d));
}

// Engaged on a target 2,000 ahead: each gun leads it with a corner marker,
// green within the gun's range and red beyond it, beside the target for a
// moving target and on it for a still one; a guided weapon marks the
// boresight instead, green beyond the craft's least range and red inside it.
TEST_F(RadarDisplay, LeadAndGuidedMarkersByRangeAndWeapon) {
    craft_record& c = pilot();
    engaged(c) = 1;
    dynamic* d = make(fighter, {0, 0, 2000}, hostile);
    target(c, d);
    const int gun = space_weapon;  // a weapon class of the fixture, made a gun here
    objdef_table[size_t(fighter)].mount_count = 1;
    c.radius = 10;
    // The block holds exactly one mount_entry, matching the mount_count of 1 set above; a larger
    // count would need a larger block.
    c.mounts = block_alloc(sizeof(mount_entry), "test", __LINE__);
    mount_entry m;
    m.weapon_class = int16_t(gun);
    std::memcpy(block_bytes(c.mounts).data(), &m, sizeof m);
    const auto argb = [](int index) {
        const palette_colour& k = palette[size_t(index)];
        return 0xFF000000u | uint32_t(k.r << 2) << 16 | uint32_t(k.g << 2) << 8 | uint32_t(k.b << 2);
    };
    // The mean x of the line points drawn in a colour; NaN when none.
    const auto mean_x = [&](uint32_t colour) {
        // Averaging the line vertices gives the middle of a marker with even corners, so the test
        // need not know its size or the order of its lines.
        double sum = 0;
        int n = 0;
        for (size_t i = 0; i < rec.draws.size(); ++i) {
            if (rec.draws[i].primitiveType != GFX_LINE_LIST) continue;
            for (const GFXVERTEXT& v : rec.drawn<GFXVERTEXT>(i))
                if (v.colour == colour) sum += v.x, ++n;
        }
        return n ? sum / n : std::nan("");
    };
    int sx = 0, sy = 0;
    // The projected x of the target itself is the reference that the marker's position is measured
    // from.
    g2d_project(0, 0, 2000, sx, sy);
    struct lead_case {
        const char* what;
        uint32_t flags;
        int32_t gun_range;
        float least_range, target_speed;
        int colour;
        bool beside;
    };
    // The target is 2,000 away. A gun range of 3,000 covers it, giving colour 2, and 1,000 does
    // not, giving 4. With flag 0x20000 the least range decides instead: 100 is passed, giving 2,
    // and 5,000 is not, giving 4. The guided cases expect no offset although the target moves,
    // because the target lies on the boresight.
    const lead_case cases[] = {
        {"gun in range", 0, 3000, 100, 100, 2, true},
        {"gun out of range", 0, 1000, 100, 100, 4, true},
        {"still target", 0, 3000, 100, 0, 2, false},
        {"guided beyond the least range", 0x20000, 3000, 100, 100, 2, false},
        {"guided inside the least range", 0x20000, 3000, 5000, 100, 4, false},
    };
    for (const lead_case& k : cases) {
        SCOPED_TRACE(k.what);
        objdef& w = objdef_table[size_t(gun)];
        w.class_flags = k.flags;
        w.max_speed = 1000;
        w.weapon_range = k.gun_range;
        objdef_table[size_t(fighter)].min_range = k.least_range;
        // The target moves along x only, so any lead shows up in the x that mean_x measures.
        d->velocity = {k.target_speed, 0, 0};
        draw(c);
        const int other = k.colour == 2 ? 4 : 2;
        const double x = mean_x(argb(k.colour));
        ASSERT_FALSE(std::isnan(x)) << "no marker in colour " << k.colour;
        // The other colour must be absent altogether, so the two range states can never be shown
        // together.
        EXPECT_TRUE(std::isnan(mean_x(argb(other))));
        // A led marker has to be more than 4 pixels off and an unled one within 1, which leaves a
        // gap so that rounding cannot turn one into the other.
        if (k.beside) EXPECT_GT(std::fabs(x - sx), 4.0);
        else EXPECT_NEAR(x, sx, 1.0);
    }
    // The test allocated this block, so it frees it, and the handle is emptied so that the craft
    // does not keep one to a freed block.
    block_free(c.mounts);
    c.mounts = {};
}

TEST_F(RadarDisplay, PingTintAndTagBox) {
    craft_record& c = pilot();
    sensor_setting(c) = 1;
    objdef_table[size_t(tank)].class_flags = 0x200;
    objdef_table[size_t(tank)].class_type = 13;
    radar_target_mode(c) = 1;  // ground targets
    make(tank, {0, 0, 2000}, hostile);
    // Static, because the lambda below has no capture and could not read an ordinary local.
    static int ping = 0;
    hud_object_fields.ping_phase = [](const dynamic&) { return uint8_t(ping); };
    hud_object_fields.tag_countdown_ms = [](const dynamic&) { return 1000; };
    const palette_colour& pc = base_palette[79];
    for (int phase : {0, 1, 128}) {
        ping = phase;
        draw(c);
        // Phase 0 means no tint. Otherwise the colour starts near white and fades back as the
        // phase grows: a component of 100 becomes 253 at phase 1 and 176 at phase 128.
        auto tint = [&](int v) { return phase ? v + (255 - v) * (255 - phase) / 256 : v; };
        const uint32_t expected = 0xFF000000u | uint32_t(tint(pc.r << 2)) << 16 | uint32_t(tint(pc.g << 2)) << 8 |
                                  uint32_t(tint(pc.b << 2));
        // Exactly one fill, since no target is chosen and so no target square is drawn in the same
        // colour.
        EXPECT_EQ(fills(expected).size(), 1u) << phase;
    }
    // The running tag boxes the blip in palette colour 14.
    const palette_colour& box = palette[14];
    const uint32_t box_argb = 0xFF000000u | uint32_t(box.r << 2) << 16 | uint32_t(box.g << 2) << 8 | uint32_t(box.b << 2);
    // The box is made of lines, so only line lists are searched; a fill in the same colour would
    // not count.
    auto boxed = [&] {
        for (size_t i = 0; i < rec.draws.size(); ++i) {
            if (rec.draws[i].primitiveType != GFX_LINE_LIST) continue;
            for (const GFXVERTEXT& v : rec.drawn<GFXVERTEXT>(i))
                if (v.colour == box_argb) return true;
        }
        return false;
    };
    EXPECT_TRUE(boxed());
    // Without the hook no tag time can be read, and the display has to draw the blip without its
    // box.
    hud_object_fields.tag_countdown_ms = nullptr;
    draw(c);
    EXPECT_FALSE(boxed());
}

// ---- system lamps ----

class SystemLamps : public WeaponsFixture {};

// A lamp's list begins with its length, followed by component numbers. The lowest condition among
// the present components decides: 90 is sound, 30 worn, 20 badly damaged. An excluded component
// does not count, so 30 beside an excluded 10 is still only worn. State 4 overrides a condition of
// 95.
TEST_F(SystemLamps, CarrierLampColours) {
    command_carrier();
    struct Case {
        const char* what;
        std::vector<int32_t> list;
        int condition50, condition51;
        int16_t state50;
        bool excluded51;
        int blink;
        uint32_t colour;
    };
    const Case cases[] = {
        {"sound", {2, 50, 51}, 95, 90, 0, false, 0, 0xFF7F0000u},
        {"worn by the lowest", {2, 50, 51}, 95, 30, 0, false, 0, 0xFFFFFF00u},
        {"missing system passed over", {2, 51, 50}, 30, 10, 0, true, 0, 0xFFFFFF00u},
        {"badly damaged, dark half", {1, 50}, 20, 0, 0, false, 0, 0x0FFF0000u},
        {"badly damaged, bright half", {1, 50}, 20, 0, 0, false, 1, 0xFF7F0000u},
        {"destroyed", {2, 50, 51}, 95, 95, 4, false, 0, 0xFF3F3FFFu},
        {"none present", {1, 51}, 95, 95, 0, true, 0, 0xFF3F3F3Fu},
    };
    // Static, because the hook keeps its address after this function returns.
    static int blink = 0;
    scene_host_hooks.blink_phase = &blink;
    for (const Case& k : cases) {
        gamer->components[50].condition = int8_t(k.condition50);
        gamer->components[51].condition = int8_t(k.condition51);
        gamer->components[50].state = k.state50;
        everything.system_excludes.clear();
        if (k.excluded51) everything.system_excludes.push_back(51);
        blink = k.blink;
        // It starts as true, so finding false afterwards proves that the call wrote it.
        bool highlighted = true;
        EXPECT_EQ(hud_system_light_colour(k.list.data(), highlighted), k.colour) << k.what;
        EXPECT_FALSE(highlighted) << k.what;
    }
}

// The flash time lives on the craft, not on the lamp, so several lamps share one countdown that
// must advance by the frame's time only once.
TEST_F(SystemLamps, DamageFlashZoomsEveryListingLampOncePerFrame) {
    craft_record& c = command_carrier();
    set_last_damaged_component(c, 50);
    set_damage_flash_ms(c, 500);
    static int clock = 0;
    scene_host_hooks.frame_clock_ms = &clock;
    g2d_set_clip(0, 0, 639, 479);
    const int32_t lamps[2][3] = {{2, 50, 51}, {1, 50}};
    // Two lamps list component 50: one frame runs the flash down once.
    clock = 100;
    for (const auto& l : lamps) hud_draw_system_light(100, 100, 20, 12, 3, l);
    // 500 less the 100 ms since the last clock value. If each lamp took its own share, this would
    // be 300.
    EXPECT_EQ(damage_flash_ms(c), 400);
    clock = 200;
    for (const auto& l : lamps) hud_draw_system_light(100, 100, 20, 12, 3, l);
    EXPECT_EQ(damage_flash_ms(c), 300);
    // An unlisted lamp leaves it.
    clock = 300;
    const int32_t other[2] = {1, 12};
    hud_draw_system_light(100, 100, 20, 12, 3, other);
    // Another 100 ms have passed, yet the time stays at 300: only drawing a lamp that lists the
    // damaged component runs it down.
    EXPECT_EQ(damage_flash_ms(c), 300);
}

}  // namespace
