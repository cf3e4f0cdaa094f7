// The on-foot HUD: the icon of the item in hand and its counts, the
// armour, fuel and stat figures, the reticle's lock-on, the scope and
// vision texts and layout, the bottom strip drawn for a person.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/hud/hud_fixture.h"
#include "tests/support/held_item.h"

namespace {

TEST(OnFootIcon, SwapsWithinHalfASecondDropsInAfterAndSlidesWhenEmpty) {
    struct step {
        const char* what;
        int item, frame_ms;
        const char* icon;
        int slide_ms, drop_ms;  // after the frame
    };
    const step steps[] = {
        {"the first rifle drops in", 5, 100, "zs10ico.tga", 100, 150},
        {"a second rifle at once: no new drop-in", 6, 100, "zs12ico.tga", 100, 50},
        {"empty hand: the icon slides", -1, 300, "zs12ico.tga", 400, 0},
        {"an item without icon slides on", 31, 200, "zs12ico.tga", 600, 0},
        {"past 500 ms the next icon drops in again", 3, 50, "m310ico.tga", 50, 200},
        {"a grenade within 500 ms", 24, 10, "grenadeico.tga", 10, 190},
    };
    foot_icon_state s;
    for (const step& t : steps) {
        SCOPED_TRACE(t.what);
        foot_icon_take(s, t.item, 0, 12, 3);
        foot_icon_advance(s, t.frame_ms);
        EXPECT_EQ(s.icon, t.icon);
        EXPECT_EQ(s.slide_ms, t.slide_ms);
        EXPECT_EQ(s.drop_ms, t.drop_ms);
    }
    // A bad frame time moves nothing backwards.
    foot_icon_advance(s, -500);
    EXPECT_EQ(s.slide_ms, 10);
    EXPECT_EQ(s.drop_ms, 190);
}

TEST(OnFootIcon, ItemFlags) {
    struct flags_case {
        int item;
        bool icon, fire_mode, count, rounds, small;
    };
    const flags_case cases[] = {
        {0, true, false, false, false, false},  // the wrist laser: its icon only
        {1, true, false, false, true, false},   {5, true, true, false, true, false},
        {23, true, true, false, true, false},   {24, true, false, true, false, true},
        {28, true, false, true, false, true},   {29, false, false, false, true, false},
        {32, false, false, false, true, false}, {36, false, false, false, true, false},
    };
    for (const flags_case& c : cases) {
        SCOPED_TRACE(c.item);
        const foot_item_entry* e = foot_item(c.item);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->icon != nullptr, c.icon);
        EXPECT_EQ(e->fire_mode, c.fire_mode);
        EXPECT_EQ(e->count, c.count);
        EXPECT_EQ(e->rounds, c.rounds);
        EXPECT_EQ(e->small, c.small);
    }
    EXPECT_EQ(foot_item(-1), nullptr);
    EXPECT_EQ(foot_item(37), nullptr);
    // The stored state: fire mode is the state plus one.
    foot_icon_state s;
    foot_icon_take(s, 8, 2, 30, 4);
    EXPECT_EQ(s.fire_mode, 3);
    EXPECT_TRUE(s.fire_mode_flag);
    EXPECT_EQ(s.rounds, 30);
    EXPECT_EQ(s.magazines, 4);
}

TEST(OnFootReadouts, DigitsArmourFuelStatsAndPacks) {
    struct digits_case {
        int value, count;
        const char* text;
    };
    const digits_case digits[] = {{7, 2, "07"}, {42, 2, "42"}, {123, 2, "23"}, {-5, 2, "00"}, {3, 1, "3"}, {0, 3, "000"}};
    for (const digits_case& c : digits) EXPECT_EQ(hud_digits(c.value, c.count), c.text) << c.value;
    const digits_case armour[] = {{100, 0, "100"}, {99, 0, "99"}, {5, 0, "05"}, {-1, 0, "00"}, {1234, 0, "234"}};
    for (const digits_case& c : armour) EXPECT_EQ(foot_armour_digits(c.value), c.text) << c.value;

    const int fuel[][2] = {{60000, 100}, {30000, 50}, {599, 0}, {0, 0}, {-100, 0}, {120000, 100}};
    for (auto f : fuel) EXPECT_EQ(foot_fuel_percent(f[0]), f[1]) << f[0];

    foot_stat_row rows[3];
    foot_stat_rows(25, 50, 7, 40, 3, rows);
    EXPECT_EQ(rows[0].letter, 'T');
    EXPECT_EQ(rows[0].figure, 60);
    EXPECT_EQ(rows[1].letter, 'M');
    EXPECT_EQ(rows[1].figure, 97);
    EXPECT_EQ(rows[2].letter, 'N');
    EXPECT_EQ(rows[2].value, 7);
    EXPECT_EQ(rows[2].figure, -1);
    int t = 1, m = 1, n = 1;
    foot_stat_values(nullptr, t, m, n);
    EXPECT_EQ(t + m + n, 0);

    // jetpacks, backpacks -> 0 nothing, 1 jetpack, 2 backpack
    const int packs[][3] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {2, 1, 1}, {-1, 3, 2}};
    for (auto p : packs) EXPECT_EQ(foot_pack_kind(p[0], p[1]), p[2]) << p[0] << "," << p[1];

    EXPECT_EQ(foot_rank_line("ENSIGN", "KAI", 120, 5), "ENSIGN KAI ( 120 ) ZS10");
    EXPECT_EQ(foot_rank_line("ENSIGN", "KAI", 120, -1), "ENSIGN KAI ( 120 ) ");
}

TEST(OnFootReticle, ItemsAndTheLockCountdown) {
    for (int item = -1; item <= 37; ++item) {
        const bool reticle = (item >= 1 && item <= 23) || item == 32;
        EXPECT_EQ(foot_item_has_reticle(item), reticle) << item;
        const bool locks = item == 18 || item == 19 || item == 20 || item == 23 || item == 32;
        EXPECT_EQ(foot_item_locks_on(item), locks) << item;
    }
    struct lock_step {
        const char* what;
        uint32_t candidate;
        int frame_ms;
        bool debug;
        int countdown;
        bool sound;
    };
    const lock_step steps[] = {
        {"a new candidate restarts at 500", 7, 200, false, 300, false},
        {"runs down", 7, 200, false, 100, false},
        {"completes once with the sound", 7, 200, false, 0, true},
        {"and stays done", 7, 200, false, 0, false},
        {"another object starts again", 9, 100, false, 400, false},
        {"nothing aimed at: the lock waits", 0, 100, false, 500, false},
        {"with the debug log 100 ms", 7, 40, true, 60, false},
        {"", 7, 60, true, 0, true},
    };
    platform::handle32 lock{};
    int countdown = 0;
    for (const lock_step& s : steps) {
        SCOPED_TRACE(s.what);
        platform::handle32 candidate{};
        candidate.raw = s.candidate;
        EXPECT_EQ(foot_lock_step(lock, countdown, candidate, s.frame_ms, s.debug), s.sound);
        EXPECT_EQ(countdown, s.countdown);
    }
    EXPECT_EQ(foot_lock_countdown_text(1230), " 1:23 ");
    EXPECT_EQ(foot_lock_countdown_text(90), " 0:09 ");
    EXPECT_EQ(foot_timer_text(300000), " 5:00 ");
    EXPECT_EQ(foot_timer_text(61500), " 1:01 ");
}

// The reticle marks where the held weapon's muzzle line points: its
// direction in the body's frame (x ahead, y right, z up), turned by the
// body, seen through the view and projected. Ahead of a view that looks
// along the body it is the screen's centre; a line pointing beside or behind
// the view leaves the pixel as it was.
TEST(OnFootReticle, FollowsTheMuzzlesDirection) {
    const zrMatrix kept = g2d_projection;
    g2d_projection.setIdentity();
    g2d_projection.m[14] = -0.05f;  // the near plane's offset: far along, it moves nothing
    const int cx = scene_screen_width() / 2, cy = scene_screen_height() / 2;
    // The view of a camera frame K: rows K's side, up and forward axes.
    auto view_of = [](const obj_transform& k) {
        obj_transform v;
        v.reset();
        const float rows[9] = {k.r[1], k.r[4], k.r[7], k.r[2], k.r[5], k.r[8], k.r[0], k.r[3], k.r[6]};
        std::memcpy(v.r, rows, sizeof rows);
        return v;
    };
    obj_transform straight;
    straight.reset();
    obj_transform turned = straight;
    obj_transform_rotate_z(turned, bam_90_degrees);
    const vec3d muzzle{0.9, 0.2, 0.1};
    struct aim_case {
        const char* what;
        const obj_transform* body;
        const obj_transform* view;
        vec3d ahead;
        bool seen;
        int dx, dy;  // from the centre, pixels
    };
    const aim_case cases[] = {
        {"along the view", &straight, &straight, {1.9, 0.2, 0.1}, true, 0, 0},
        {"raised a tenth", &straight, &straight, {1.9, 0.2, 0.2}, true, 0, -cy / 10},
        {"a tenth to the right", &straight, &straight, {1.9, 0.3, 0.1}, true, cx / 10, 0},
        {"body and view turned together", &turned, &turned, {1.9, 0.2, 0.1}, true, 0, 0},
        {"body turned, view not: beside the eye", &turned, &straight, {1.9, 0.2, 0.1}, false, 0, 0},
        {"backwards", &straight, &straight, {-0.1, 0.2, 0.1}, false, 0, 0},
        {"no length", &straight, &straight, muzzle, false, 0, 0},
    };
    for (const aim_case& c : cases) {
        SCOPED_TRACE(c.what);
        int sx = cx, sy = cy;
        EXPECT_EQ(foot_muzzle_screen_point(view_of(*c.view), *c.body, muzzle, c.ahead, sx, sy), c.seen);
        EXPECT_NEAR(sx, cx + c.dx, 1);
        EXPECT_NEAR(sy, cy + c.dy, 1);
    }
    g2d_projection = kept;
}

TEST(OnFootOptics, ZoomTextsVisionLayoutAndModes) {
    struct ammo_case {
        int item, state, rounds, magazines;
        const char* text;
    };
    const ammo_case ammo[] = {
        {5, 0, 12, 3, " 1:12/3 "}, {9, 2, 0, 0, " 3:0/0 "}, {10, 0, 150, 2, " 150/2 "}, {4, 1, 7, 1, " 7/1 "},
    };
    for (const ammo_case& a : ammo) EXPECT_EQ(foot_zoom_ammo_text(a.item, a.state, a.rounds, a.magazines), a.text);
    EXPECT_EQ(foot_zoom_text(4.0f), " X4.00 ");
    EXPECT_EQ(foot_zoom_text(1.25f), " X1.25 ");

    struct layout_case {
        int width, height;
        foot_vision_layout l;
    };
    const layout_case layouts[] = {
        {640, 480, {53, 587, 176, 152, 328}},
        {1024, 768, {85, 939, 283, 242, 525}},
    };
    for (const layout_case& c : layouts) {
        const foot_vision_layout l = foot_vision_layout_of(c.width, c.height);
        EXPECT_EQ(l.a, c.l.a);
        EXPECT_EQ(l.e, c.l.e);
        EXPECT_EQ(l.b, c.l.b);
        EXPECT_EQ(l.top, c.l.top);
        EXPECT_EQ(l.bottom, c.l.bottom);
    }
    struct mode_case {
        int mode;
        const char *text, *mask;
    };
    const mode_case modes[] = {{1, " TVM ", "mask03.tga"}, {2, " EVM ", "mask03.tga"}, {3, " IVM ", "mask04.tga"},
                               {0, " TVM ", "mask03.tga"}, {200, " TVM ", "mask03.tga"}};
    for (const mode_case& m : modes) {
        EXPECT_STREQ(foot_vision_text(m.mode), m.text) << m.mode;
        EXPECT_STREQ(foot_vision_mask(m.mode), m.mask) << m.mode;
    }
}

// Drawn for a person on foot on the recording device: no bitmaps exist, so
// every icon and mask is left out and the rest is drawn.
class OnFootDraw : public qvtest::HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        body = &board(66);
        qvtest::hold_item(*body, 19, 0, 4, 2);
    }
    void TearDown() override {
        item_manager_release(*body);
        weapon_table.clear();
        HudFixture::TearDown();
    }
    person_foot_state& person() { return person_state(*body); }
    bool has_text(const std::string& text) const {
        for (const auto& t : rec.texts)
            if (t.text == text) return true;
        return false;
    }
    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : cockpit_calls) n += c == call;
        return n;
    }
    craft_record* body = nullptr;
};

TEST_F(OnFootDraw, LockOnPlaysItsSoundOnceAndNamesTheTarget) {
    // A craft ahead of the body, in its line of fire.
    dynamic& aimed = *craft_record_at(1);
    aimed.flags |= object_is_dynamic | object_placed;
    aimed.life = life_active;
    aimed.radius = 3;
    aimed.region = body->region;
    aimed.set_position({20, 0, 1.2});
    regions[0].add_dynamic(&aimed, nullptr);
    for (int frame = 0; frame < 8; ++frame) hud_draw_weapon_reticle();
    regions[0].remove_dynamic(&aimed, false);
    EXPECT_EQ(count("sound MENU_SELECT.WAV"), 1);
    EXPECT_EQ(uint32_t{person().lock_object.raw}, uint32_t{head_handle(&aimed).raw});
    EXPECT_TRUE(has_text(" 0:40 "));  // the first frame's countdown
    EXPECT_TRUE(has_text(" " + std::string(full_name(&aimed)) + " "));
}

TEST_F(OnFootDraw, NoReticleItemsStillDrawTheMarkersWithoutAnItemManagerNothing) {
    struct reticle_case {
        int item;
        bool manager;
        int markers;
        bool tdu;
    };
    const reticle_case cases[] = {{25, true, 1, false}, {0, true, 1, false}, {32, true, 1, true}, {5, false, 0, false}};
    for (const reticle_case& c : cases) {
        SCOPED_TRACE(c.item);
        cockpit_calls.clear();
        rec.texts.clear();
        if (c.manager) qvtest::hold_item(*body, c.item);
        else item_manager_release(*body);
        hud_draw_weapon_reticle();
        EXPECT_EQ(count("hud_draw_object_markers"), c.markers);
        EXPECT_EQ(has_text(" TDU "), c.tdu);
    }
}

// The icon and the scope's ammunition come from the item the body's manager
// holds ready (its mode, rounds and magazines); while the item is still being
// drawn nothing is in hand, and a body without a manager shows no hand.
TEST_F(OnFootDraw, TheReadoutsReadTheItemManager) {
    item_manager_release(*body);
    weapon_table.assign(zrItemMgr::rows, weapon_entry{});
    weapon_table[5].mode_count = 2;
    weapon_table[5].modes[1].rounds_per_item = 30;
    weapon_table[5].modes[1].ammo_item = 450;
    zrItemMgr& m = item_manager_make(*body, 0);
    ASSERT_NE(m.inventory, nullptr);
    m.inventory[450] = 4;
    m.hand = 5;
    m.mode[5] = 1;
    m.loaded[5][1] = 21;
    m.reserve[5][1] = 60;
    m.set_ready(true);
    foot_hand hand;
    ASSERT_TRUE(foot_hand_of(*body, hand));
    EXPECT_EQ(hand.item, 5);
    EXPECT_EQ(hand.state, 1);
    EXPECT_EQ(hand.loaded, 21);
    EXPECT_EQ(hand.left, 6);  // two in reserve, four carried
    hud_draw_on_foot_readouts();
    EXPECT_EQ(foot_icon.icon, "zs10ico.tga");
    weapon_zoom = 2.5f;
    hud_draw_weapon_zoom();
    EXPECT_TRUE(has_text(" 2:21/6 "));
    m.set_ready(false);
    ASSERT_TRUE(foot_hand_of(*body, hand));
    EXPECT_EQ(hand.item, -1);
    weapon_zoom = 1.0f;
    item_manager_release(*body);
    EXPECT_FALSE(foot_hand_of(*body, hand));
    EXPECT_EQ(hand.item, -1);
}

TEST_F(OnFootDraw, ReadoutsStripAndOverlaysWithoutBitmaps) {
    person().movement_text = "CROUCH";
    body->foot_value_1586 = 1;  // the run lock frames the text
    hud_draw_on_foot_readouts();
    EXPECT_EQ(foot_icon.icon, "hornetico.tga");
    EXPECT_TRUE(has_text(" CROUCH "));
    EXPECT_TRUE(has_text("Sol"));  // the location
    rec.texts.clear();
    qvtest::hold_item(*body, 5, 1, 21, 6);
    weapon_zoom = 2.5f;
    hud_draw_weapon_zoom();
    EXPECT_TRUE(has_text(" X2.50 "));
    EXPECT_TRUE(has_text(" 2:21/6 "));
    // Vision mode 1 turns the three displays on and draws them.
    radar_display_on(*body) = nav_display_on(*body) = vdd_display_on(*body) = 0;
    body->vision_mode = 1;
    cockpit_calls.clear();
    hud_draw_vision_overlay();
    EXPECT_TRUE(radar_display_on(*body) && nav_display_on(*body) && vdd_display_on(*body));
    EXPECT_EQ(count("hud_draw_object_markers"), 0);
    EXPECT_TRUE(has_text(" TVM "));
    body->vision_mode = 3;
    cockpit_calls.clear();
    hud_draw_vision_overlay();
    EXPECT_EQ(count("hud_draw_object_markers"), 1);
    EXPECT_TRUE(has_text(" IVM "));
    weapon_zoom = 1.0f;
}

}  // namespace
