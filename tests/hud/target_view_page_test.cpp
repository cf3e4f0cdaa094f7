// The target view drawn on the recording device: the scanning bar of a
// target still being identified, the read-outs of a full object (health
// fields, the shield clamped and written back, the state word, the name),
// and the manifest's refusal for a stranger and its empty header.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ai/ai.h"
#include "tests/support/radar_fixture.h"

namespace {

class TargetPage : public radartest::RadarFixture {
protected:
    void SetUp() override {
        RadarFixture::SetUp();
        scene_host_hooks.blink_phase = &radartest::blink;
        radartest::blink = 0;
        rec.texts.clear();
    }
    bool drawn(const std::string& text) const {
        for (const RecordingGfx::Text& t : rec.texts)
            if (t.text == text && uint32_t(t.colour) != 0xFF000000u) return true;
        return false;
    }
    static target_view_request request(dynamic* d, bool manifest, int8_t* page) {
        target_view_request q;
        q.left = 444, q.right = 635, q.top = 346, q.bottom = 475;
        q.object = d;
        q.manifest = manifest;
        q.manifest_page = page;
        return q;
    }
};

TEST_F(TargetPage, ScanningBarWhileTheTargetIsIdentified) {
    craft_record& c = board(0, carrier);
    dynamic* t = make(fighter, {0, 0, 5000}, hostile);
    t->model = platform::handle32{1};  // a picture to show once identified
    t->identification = 0x7fffff / 100 * 40 + 1000;
    c.craft_target = head_handle(t);
    hud_page_target_view(444, 635, 346, 475, false);
    EXPECT_TRUE(drawn("HUD_SCANNING"));
    EXPECT_TRUE(drawn("40%"));
    // The blink's other half hides the word, never the number.
    rec.texts.clear();
    radartest::blink = 1;
    hud_page_target_view(444, 635, 346, 475, false);
    EXPECT_FALSE(drawn("HUD_SCANNING"));
    EXPECT_TRUE(drawn("40%"));
    // No target at all.
    c.craft_target = {};
    rec.texts.clear();
    hud_page_target_view(444, 635, 346, 475, true);
    EXPECT_TRUE(drawn("HUD_NO_TARGET"));
}

TEST_F(TargetPage, ReadoutsOfAFullObject) {
    board(0, carrier);
    dynamic* t = make(fighter, {0, 0, 5000}, hostile);
    t->shield = -5;
    t->shield_max = 200;
    t->armour = 300;
    t->armour_max = 1;  // no armour gauge: left as it is
    t->order = 26;
    hud_draw_craft_status(request(t, false, nullptr));
    EXPECT_EQ(int32_t{t->shield}, 0);
    EXPECT_EQ(int32_t{t->armour}, 300);
    EXPECT_TRUE(drawn("S"));
    EXPECT_FALSE(drawn("A"));
    // The state word is black on its box.
    EXPECT_TRUE(std::any_of(rec.texts.begin(), rec.texts.end(), [](const RecordingGfx::Text& x) { return x.text == " FLEE "; }));
    EXPECT_TRUE(drawn(full_name(t)));
}

// The health line follows the mask of the object's own class, and turns
// to palette colour 4 below 10 % condition.
TEST_F(TargetPage, HealthLineByTheClassMaskAndCondition) {
    board(0, carrier);
    g2d_text_pal("reference", 0, 0, 8, 0, 4, false);
    const int colour_4 = rec.texts.back().colour;
    struct health_case {
        int class_index;
        int16_t condition;
        const char* line;
        bool low;
    };
    const health_case cases[] = {
        {fighter, 80, "075 011 022 ---", false},  // engines, weapons, structure
        {freighter, 80, "075 ", false},          // the systems byte alone
        {freighter, 9, "075 ", true},
        {blank, 10, "--- --- --- ---", false},
    };
    for (const health_case& c : cases) {
        SCOPED_TRACE(c.line);
        dynamic* t = make(c.class_index, {0, 0, 5000}, hostile);
        t->health_engines = 11;
        t->health_weapons = 22;
        t->health_structure = 33;
        t->health_systems = 75;
        t->condition = c.condition;
        rec.texts.clear();
        hud_draw_craft_status(request(t, false, nullptr));
        const auto line = std::find_if(rec.texts.begin(), rec.texts.end(),
                                       [&](const RecordingGfx::Text& x) {
                                           return x.text == c.line && uint32_t(x.colour) != 0xFF000000u;  // not its shadow
                                       });
        ASSERT_NE(line, rec.texts.end());
        EXPECT_EQ(line->colour == colour_4, c.low);
    }
}

TEST_F(TargetPage, ManifestRefusedToAStrangerAndEmptyForAFriend) {
    board(0, carrier);
    dynamic* stranger = make(fighter, {0, 0, 5000}, hostile);
    int8_t page = 3;
    hud_draw_craft_status(request(stranger, true, &page));
    EXPECT_TRUE(drawn("HUD_NO_STORES_INFO"));
    EXPECT_FALSE(drawn("HUD_CARGO_MANIFEST"));
    rec.texts.clear();
    dynamic* friendly_one = make(fighter, {0, 0, 5000}, friendly);
    hud_draw_craft_status(request(friendly_one, true, &page));
    EXPECT_TRUE(drawn("HUD_CARGO_MANIFEST"));
    EXPECT_TRUE(drawn("0/0"));
    EXPECT_EQ(page, -1);
    // Twelve kinds of items at nine rows a page: a stored page of 7 shows
    // the last page, its three rows.
    cargo_scratch_clear();
    for (int i = 0; i < 12; ++i) cargo_scratch[i * 3] = int16_t(i + 1);
    cargo_from_scratch(*friendly_one);
    rec.texts.clear();
    page = 7;
    hud_draw_craft_status(request(friendly_one, true, &page));
    EXPECT_EQ(page, 1);
    EXPECT_TRUE(drawn("2/2"));
    EXPECT_TRUE(drawn("10: "));
    EXPECT_TRUE(drawn("12: "));
    EXPECT_FALSE(drawn("9: "));
}

}  // namespace
