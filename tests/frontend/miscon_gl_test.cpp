// MISCON on the OpenGL device with the demo data: the commander's list with
// a row under the mouse and a wrapped title, the instant-action columns and
// a description in tab columns, read back from the frame.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/kit_gl_fixture.h"

namespace {

class MisconGl : public KitGl {
protected:
    void SetUp() override {
        KitGl::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(config.build());
        ASSERT_TRUE(fe_font_create(fe_font));
        gamedata_set = set;
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        active_screen = screen_mission;
        return_screen = screen_3d_view;
    }
    void TearDown() override {
        miscon_reset();
        fe_release_shared_bitmaps();
        fe_font_delete(fe_font);
        gamer = nullptr;
        gamedata_set = 0;
        config.tear_down();
        KitGl::TearDown();
    }
    void command(int career, int flag, const char* id) {
        gamer->career = int16_t(career);
        gamer->instant_action = flag;
        std::snprintf(gamer->scenario_file, sizeof gamer->scenario_file, "%s", id);
        miscon_scan_scenarios();
    }
    int text_height() { return gfx->getTextHeight("W", 1); }
    std::unique_ptr<uint8_t[]> gamer_bytes;
};

int miscon_gl_width(std::string_view text) { return ::gfx->getTextWidth(text.data(), int(text.size())); }

TEST_F(MisconGl, TheListWithAHighlightedRowAndAWrappedTitle) {
    command(0, 0, "cmdr_R0001");
    ASSERT_EQ(miscon_scenarios.size(), 2u);
    miscon_draw_list();
    const int h = text_height();
    ASSERT_GT(h, 4);
    // The selected second title wraps: its second line is printed 17 pixels
    // below its first, and nothing follows the second.
    const std::string& title = miscon_scenarios[1].title;
    ASSERT_GT(miscon_gl_width(title), miscon_wrap_width);
    EXPECT_GT(ink(95, 97, 95 + 300, 97 + h - 1), 20);
    EXPECT_GT(ink(95, 114, 95 + 300, 114 + h - 1), 20);
    EXPECT_EQ(ink(95, 131, 95 + 300, 131 + h - 1), 0);
    // The kind labels end at x 80.
    EXPECT_GT(ink(40, 80, 80, 80 + h - 1), 10);
    EXPECT_EQ(ink(81, 80, 92, 80 + h - 1), 0);
    // The mouse over the first row: its extent filled grey, its text black on it.
    const int before = ink(95, 81, 95 + miscon_gl_width(miscon_scenarios[0].title) - 1, 80 + h - 2);
    fe_pass_button = 0;
    fe_hotspot over{};
    over.value = 0;
    miscon_row_clicked(&over);
    const int right = 95 + miscon_gl_width(miscon_scenarios[0].title) - 1;
    const int lit = ink(95, 81, right, 80 + h - 2);
    EXPECT_GT(lit, before * 2);
    EXPECT_LT(lit, (right - 95 + 1) * (h - 2));  // the black text shows through the fill
    EXPECT_TRUE(qvgl::channels_near(backPixel(right, 79), 0xffaaaaaa, 8)) << std::hex << backPixel(right, 79);
    // Moving on puts the row back: the fill is gone, the text as before (its
    // smoothed edges drawn once more over the restored background).
    over.value = 1;
    miscon_row_clicked(&over);
    EXPECT_NEAR(ink(95, 81, right, 80 + h - 2), before, before / 10);
    EXPECT_FALSE(qvgl::channels_near(backPixel(right, 79), 0xffaaaaaa, 8));
}

TEST_F(MisconGl, TheInstantActionColumns) {
    command(0, 1, "");
    ASSERT_EQ(miscon_scenarios.size(), 2u);
    miscon_draw_list();
    const int h = text_height();
    // Bracketed names from x 85, titles from x 160; only the second title
    // has a column at x 320.
    for (int y : {80, 97}) {
        EXPECT_GT(ink(85, y, 150, y + h - 1), 20) << y;
        EXPECT_GT(ink(160, y, 230, y + h - 1), 20) << y;
    }
    EXPECT_EQ(ink(300, 80, 500, 80 + h - 1), 0);
    EXPECT_GT(ink(320, 97, 500, 97 + h - 1), 20);
    EXPECT_EQ(ink(305, 97, 319, 97 + h - 1), 0);
}

TEST_F(MisconGl, ADescriptionInTabColumns) {
    command(0, 0, "cmdr_R0000");
    miscon_choosing = true;
    miscon_chosen = 0;
    miscon_show_description();
    const int h = text_height();
    // Line 3 of the demo descriptor: "Objectives", "Region", "Reward" at the
    // stops of eight "W" from x 40.
    const int y = 80 + 14 * 3;
    const auto pieces = des_tab_layout("Objectives\tRegion\tReward", 40, 8 * miscon_gl_width("W"), miscon_gl_width);
    ASSERT_EQ(pieces.size(), 3u);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const int x = pieces[i].x, w = miscon_gl_width(pieces[i].text);
        EXPECT_GT(ink(x, y, x + w - 1, y + h - 1), 10) << pieces[i].text;
        if (i > 0) EXPECT_EQ(ink(pieces[i - 1].x + miscon_gl_width(pieces[i - 1].text) + 2, y, x - 2, y + h - 1), 0) << i;
    }
    // The panel's accept and back captions on their buttons.
    EXPECT_GT(ink(60, 435, 125, 452), 20);
    EXPECT_GT(ink(145, 435, 215, 452), 20);
}

}  // namespace
