// The cockpit view on the recording device: what each view mode lays over
// the 3D view, the captions of every view and sub-mode, the on-foot weapon
// zoom by the wheel and the keypad keys with its sounds, hold-off and limits,
// the centre notices and the landing-point marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/hud/hud_fixture.h"
#include "tests/support/held_item.h"
#include "tests/support/held_keys.h"

namespace {

using Calls = std::vector<std::string>;

class CockpitView : public qvtest::HudFixture {
protected:
    // The text drawn at screen row y, or "" when none.
    std::string text_at(int y) const {
        for (const RecordingGfx::Text& t : rec.texts)
            if (t.y == y) return t.text;
        return "";
    }
    int count(const char* call) const { return int(std::count(cockpit_calls.begin(), cockpit_calls.end(), call)); }
    void frame() { cockpit_view_draw(nullptr, camera_frame); }
};

TEST_F(CockpitView, CockpitStationsDrawTheHudOtherViewsACaption) {
    board(0);
    struct mode_case {
        int mode;
        bool hud;
    };
    const mode_case cases[] = {{0, true}, {6, true}, {12, true}, {18, true}, {24, true},
                               {1, false}, {20, false}, {30, false}, {31, false}};
    for (const mode_case& c : cases) {
        cockpit_calls.clear();
        view_mode = c.mode;
        frame();
        EXPECT_EQ(count("hotspot_frame"), c.hud ? 1 : 0) << c.mode;
        // The radio strip once a frame in every view.
        EXPECT_EQ(count("radio_messages_draw 0,0,639,12"), 1) << c.mode;
    }
    // The personnel scanner takes the carrier's cockpit.
    cockpit_calls.clear();
    view_mode = 0;
    perscan_shown = 1;
    frame();
    EXPECT_EQ(calls(), Calls{"perscan_draw"});
}

TEST_F(CockpitView, CaptionsOfEveryViewAndSubMode) {
    craft_record& craft = board(1);
    const std::string name = full_name(&craft);
    struct caption_case {
        int mode, submode;
        const char* key;  // null: no caption
    };
    const caption_case cases[] = {
        {1, 0, "COCKPIT_REAR_VIEW"},   {7, 0, "COCKPIT_REAR_VIEW"},   {13, 0, "COCKPIT_REAR_VIEW"},
        {19, 0, "COCKPIT_REAR_VIEW"},  {25, 0, "COCKPIT_REAR_VIEW"},  {2, 0, "COCKPIT_LEFT_VIEW"},
        {8, 0, "COCKPIT_LEFT_VIEW"},   {14, 0, "COCKPIT_LEFT_VIEW"},  {26, 0, "COCKPIT_LEFT_VIEW"},
        {30, 0, "COCKPIT_LEFT_VIEW"},  {3, 0, "COCKPIT_RIGHT_VIEW"},  {21, 0, "COCKPIT_RIGHT_VIEW"},
        {27, 0, "COCKPIT_RIGHT_VIEW"}, {4, 0, "COCKPIT_UP_VIEW"},     {22, 0, "COCKPIT_UP_VIEW"},
        {28, 0, "COCKPIT_UP_VIEW"},    {5, 0, "COCKPIT_DOWN_VIEW"},   {23, 0, "COCKPIT_DOWN_VIEW"},
        {29, 0, "COCKPIT_DOWN_VIEW"},  {20, 0, nullptr},
    };
    for (const caption_case& c : cases) {
        rec.texts.clear();
        view_mode = c.mode;
        view_submode = c.submode;
        frame();
        EXPECT_EQ(text_at(444), c.key ? std::string(c.key) + ": " + name : "") << c.mode;
    }
    const char* const external[] = {nullptr,
                                    "COCKPIT_VIEW_LOCKED",
                                    "COCKPIT_VIEW_FLOATING",
                                    "COCKPIT_VIEW_STATIC",
                                    "COCKPIT_SPECTATOR_VIEW",
                                    "COCKPIT_VIEW_TACTICAL",
                                    "COCKPIT_VIEW_ITACTICAL",
                                    "COCKPIT_THIRD_PERSON_VIEW",
                                    nullptr};
    view_mode = view_external;
    for (int sub = 0; sub <= 8; ++sub) {
        rec.texts.clear();
        view_submode = sub;
        frame();
        EXPECT_EQ(text_at(444), external[sub] ? external[sub] : "") << sub;
    }
}

TEST_F(CockpitView, ExternalCaptionOfATargetWithItsRegionAndHeading) {
    craft_record& craft = board(1);
    view_mode = view_external;
    view_submode = 0;
    craft.flags |= object_is_dynamic;  // as a placed craft
    view_target = head_handle(&craft);
    hud_hidden = 1;  // the captions do not care
    frame();
    EXPECT_EQ(text_at(444), " COCKPIT_VIEW_OF " + std::string(full_name(&craft)));
    EXPECT_EQ(text_at(456), "REGION:Sol/NONE/NONE/NONE");
    EXPECT_EQ(text_at(468), "HEADING: 000");
    // The debug log adds the camera line at the right edge.
    FILE* saved = program_log;
    program_log = std::tmpfile();
    rec.texts.clear();
    camera_distance = 2.5f;
    camera_yaw = 0x40000000u;
    frame();
    bool found = false;
    for (const RecordingGfx::Text& t : rec.texts)
        if (t.text == "P,R,Y Dist: 2.5 (00000000,00000000,40000000)") found = true;
    EXPECT_TRUE(found);
    std::fclose(program_log);
    program_log = saved;
}

TEST_F(CockpitView, HeadingOfTheForwardAxis) {
    struct heading_case {
        float x, y, z;
        int degrees;
    };
    const heading_case cases[] = {
        {1, 0, 0, 0},       {0, 1, 0, 90},          {-1, 0, 0, 180},   {0, -1, 0, 270},
        {0, 0, 1, 0},       {0, 0, -1, 0},          // straight up or down reads 000
        {0.7071f, 0.7071f, 0, 45}, {0.6f, 0.0f, 0.8f, 0},
    };
    for (const heading_case& c : cases) {
        obj_transform k;
        k.r[0] = c.x;
        k.r[3] = c.y;
        k.r[6] = c.z;
        EXPECT_EQ(caption_heading(k), c.degrees) << c.x << "," << c.y << "," << c.z;
    }
}

class WeaponZoom : public CockpitView {
protected:
    void SetUp() override {
        CockpitView::SetUp();
        board(66);
        view_mode = view_base_foot;
        qvtest::hold_item(*craft_record_at(66), 5);  // up to 4.0
        wheel = 0;
        cockpit_hooks.mouse_wheel_delta = [] { return wheel; };
    }
    void TearDown() override {
        qvtest::release_held_keys();
        item_manager_release(*craft_record_at(66));
        weapon_table.clear();
        CockpitView::TearDown();
    }
    int sounds(const char* name) const { return count((std::string("sound ") + name).c_str()); }
    static inline int wheel = 0;
};

TEST_F(WeaponZoom, OneSoundPerPressAndTheHoldOff) {
    wheel = 120;
    frame();  // +1.2 for the notch, +0.3 for the frame
    EXPECT_FLOAT_EQ(weapon_zoom, 2.5f);
    EXPECT_EQ(sounds("WEAPON_ZOOM_IN.WAV"), 1);
    EXPECT_EQ(count("hud_draw_weapon_zoom"), 1);
    EXPECT_EQ(count("hotspot_frame"), 0);  // the zoom overlay instead of the HUD
    frame();
    EXPECT_FLOAT_EQ(weapon_zoom, 4.0f);  // held at the item's limit
    EXPECT_EQ(sounds("WEAPON_ZOOM_IN.WAV"), 1);
    // Released and pressed again within the second: no sound.
    wheel = 0;
    frame();
    EXPECT_EQ(zoom_in_latch, 0);
    wheel = -120;
    frame();
    EXPECT_EQ(sounds("WEAPON_ZOOM_OUT.WAV"), 0);
    EXPECT_FLOAT_EQ(weapon_zoom, 2.5f);
    // After the hold-off the next press sounds again.
    wheel = 0;
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(zoom_sound_holdoff_ms, 0);
    wheel = -120;
    frame();
    EXPECT_EQ(sounds("WEAPON_ZOOM_OUT.WAV"), 1);
    EXPECT_FLOAT_EQ(weapon_zoom, 1.0f);
    EXPECT_EQ(zoom_sound_holdoff_ms, 1000);
}

// Keypad 1 zooms in and keypad 7 out while held, at 0.003 a millisecond,
// with the same single sound per press as the wheel.
TEST_F(WeaponZoom, TheKeypadKeysZoomWhileHeld) {
    constexpr int keypad_7 = 0x47, keypad_1 = 0x4F;
    qvtest::hold_key(keypad_1, true);
    frame();
    EXPECT_FLOAT_EQ(weapon_zoom, 1.3f);
    frame();
    EXPECT_FLOAT_EQ(weapon_zoom, 1.6f);
    EXPECT_EQ(sounds("WEAPON_ZOOM_IN.WAV"), 1);
    EXPECT_EQ(zoom_in_latch, 1);
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_FLOAT_EQ(weapon_zoom, 4.0f);  // the item's limit
    EXPECT_EQ(sounds("WEAPON_ZOOM_IN.WAV"), 1);
    qvtest::hold_key(keypad_1, false);
    frame();
    EXPECT_EQ(zoom_in_latch, 0);
    EXPECT_FLOAT_EQ(weapon_zoom, 4.0f);
    qvtest::hold_key(keypad_7, true);
    frame();
    EXPECT_FLOAT_EQ(weapon_zoom, 3.7f);
    EXPECT_EQ(sounds("WEAPON_ZOOM_OUT.WAV"), 1);
    EXPECT_EQ(zoom_out_latch, 1);
    // Both held: out, then in, in the same frame.
    qvtest::hold_key(keypad_1, true);
    frame();
    EXPECT_FLOAT_EQ(weapon_zoom, 3.7f);
}

TEST_F(WeaponZoom, NoSoundAtTheLimits) {
    wheel = -120;
    frame();  // at 1.0: no sound, stays 1.0
    EXPECT_EQ(sounds("WEAPON_ZOOM_OUT.WAV"), 0);
    EXPECT_FLOAT_EQ(weapon_zoom, 1.0f);
    EXPECT_EQ(zoom_sound_holdoff_ms, 1000);  // the latch and hold-off are taken all the same
    wheel = 0;
    for (int i = 0; i < 11; ++i) frame();
    weapon_zoom = 4.0f;
    wheel = 120;
    frame();
    EXPECT_EQ(sounds("WEAPON_ZOOM_IN.WAV"), 0);
    EXPECT_FLOAT_EQ(weapon_zoom, 4.0f);
}

TEST_F(WeaponZoom, LeavingTheViewResetsTheZoomInTheSameFrame) {
    wheel = 120;
    frame();
    EXPECT_GT(weapon_zoom, 1.0f);
    view_mode = view_external;
    frame();
    EXPECT_FLOAT_EQ(weapon_zoom, 1.0f);
    // Back on foot without input: the plain HUD, no zoom overlay.
    cockpit_calls.clear();
    wheel = 0;
    view_mode = view_base_foot;
    frame();
    EXPECT_EQ(count("hud_draw_weapon_zoom"), 0);
    EXPECT_EQ(count("hotspot_frame"), 1);
}

TEST_F(WeaponZoom, ItemsWithoutAnEntryZoomOnlyWithTheVisionDevice) {
    qvtest::hold_item(*craft_record_at(66), 3);
    wheel = 120;
    frame();
    EXPECT_FLOAT_EQ(weapon_zoom, 1.0f);
    EXPECT_EQ(sounds("WEAPON_ZOOM_IN.WAV"), 0);
    craft_record_at(66)->foot_view_mode = 1;  // the DIE overlay
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_FLOAT_EQ(weapon_zoom, 8.0f);
    EXPECT_EQ(count("hud_draw_vision_overlay"), 10);
    EXPECT_EQ(count("hud_draw_weapon_zoom"), 0);
    // The table's limits.
    const struct {
        int item;
        float limit;
    } limits[] = {{5, 4}, {6, 4}, {7, 5}, {8, 5}, {9, 4}, {12, 8}, {13, 6}, {14, 6}, {23, 4}, {0, 0}, {10, 0}};
    for (auto l : limits) EXPECT_FLOAT_EQ(item_zoom_limit(l.item), l.limit) << l.item;
}

TEST_F(WeaponZoom, WithoutAnItemManagerOnlyTheHud) {
    item_manager_release(*craft_record_at(66));
    wheel = 120;
    frame();
    EXPECT_FLOAT_EQ(weapon_zoom, 1.0f);
    EXPECT_EQ(count("hotspot_frame"), 1);
}

TEST_F(CockpitView, StationNoticeBeforeTheMultiplayerNotice) {
    board(0);
    int notice_ms = 500;
    cockpit_hooks.mp_notice_ms = &notice_ms;
    frame();
    ASSERT_FALSE(rec.texts.empty());
    const RecordingGfx::Text& mp = rec.texts.back();
    EXPECT_EQ(mp.text, "MP_NOT_AVAILABLE");
    EXPECT_EQ(mp.x, 320);
    EXPECT_EQ(mp.y, 240);
    rec.texts.clear();
    station_notice_text = "Station 4";
    frame();
    int shown = 0;
    for (const RecordingGfx::Text& t : rec.texts) {
        EXPECT_NE(t.text, "MP_NOT_AVAILABLE");
        if (t.text == "Station 4") ++shown;
    }
    EXPECT_GE(shown, 1);
}

TEST_F(CockpitView, LandingMarkerWhileLandingOnAutopilot) {
    craft_record& craft = board(17);
    craft.state = 15;
    craft.landing_point = {0, 0, 500};  // straight ahead of the camera
    auto landing_tags = [&] {
        int n = 0;
        for (const RecordingGfx::Text& t : rec.texts) n += t.text.rfind("CALS : ", 0) == 0;
        return n;
    };
    frame();
    EXPECT_EQ(landing_tags(), 0);
    craft.autopilot = 1;
    frame();
    EXPECT_EQ(landing_tags(), 1);
}

}  // namespace
