// TRADCOM on the OpenGL device with the demo data, docked at Lantern Hold:
// the trade page with an item's information box, the category strip
// unrolled by a scripted mouse, and the information page, read back from
// the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "frontend/tradcom.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/kit_gl_fixture.h"

namespace {

constexpr uint32_t gl_grey = 0xffaaaaaau, gl_white = 0xffffffffu, gl_finance = 0xff55ff55u, gl_yellow = 0xffffff00u;

class TradcomGl;
TradcomGl* tradcom_gl_self = nullptr;
int tradcom_gl_presents = 0;
int tradcom_gl_strip_yellow = 0;

class TradcomGl : public KitDataGl {
protected:
    void SetUp() override {
        KitDataGl::SetUp();
        if (HasFatalFailure()) return;
        new_carrier();
        gamer->race = 1;
        gamer->caste = 2;
        gamer->career = 0;
        gamer->credits = 250000;
        std::snprintf(gamer->dock_location, sizeof gamer->dock_location, "%s", "Lantern Hold");
        active_screen = screen_trade;
        fe_update_ship_mode();
        fe_select_start_location();
    }
    void TearDown() override {
        tradcom_leave();
        tradcom_reset();
        unload_data();
        KitDataGl::TearDown();
    }
};

TEST_F(TradcomGl, TheTradePageWithAnInformationBox) {
    tradcom_enter();
    // A commander of the military caste starts on the equipment.
    EXPECT_EQ(tradcom_category, 2);
    market* shop = market_from_handle(gamer->market);
    ASSERT_NE(shop, nullptr);
    // White headers and their two lines, grey rows, the credits in green.
    EXPECT_GT(count(55, 86, 200, 98, gl_white), 20);
    EXPECT_GT(count(55, 100, 580, 102, gl_white), 800);
    EXPECT_GT(count(55, 112, 280, 124, gl_grey) + count(55, 112, 280, 124, 0xff5a5f64u, 12), 20);
    EXPECT_GT(count(45, 400, 300, 414, gl_finance), 20);
    // The hold labels in grey at the foot.
    EXPECT_GT(count(35, 350, 120, 362, gl_grey), 20);
    // Buy and sell buttons on the first row.
    EXPECT_GT(ink(412, 110, 455, 122), 40);
    EXPECT_GT(ink(460, 110, 503, 122), 40);
    // The box of the first row's item, empty before.
    EXPECT_EQ(count(340, 352, 630, 440, gl_grey, 20), 0);
    tradcom_info_box(tradcom_first_item);
    EXPECT_GT(count(340, 352, 480, 364, gl_grey, 20), 20);
    EXPECT_GT(count(480, 366, 580, 378, gl_grey, 20), 10);  // the prices
    tradcom_info_box(-1);
    EXPECT_EQ(count(340, 352, 630, 440, gl_grey, 20), 0);
}

TEST_F(TradcomGl, TheCategoryStripUnrolled) {
    tradcom_enter();
    const fe_bitmap& button = logistix_category_buttons[2][1];
    ASSERT_GT(button.height, 0);
    tradcom_gl_self = this;
    tradcom_gl_presents = 0;
    tradcom_gl_strip_yellow = 0;
    // The mouse on the strip's sixth entry (category 5, contraband: a commander sees it).
    gl_mouse_x = 230 + button.width / 2;
    gl_mouse_y = 40 + 5 * button.height + button.height / 2;
    gl_buttons = 0;
    scene_host_hooks.present_frame = [] {
        ++tradcom_gl_presents;
        tradcom_gl_strip_yellow =
            std::max(tradcom_gl_strip_yellow, tradcom_gl_self->count(230, 40, 357, 40 + 8 * 22, gl_yellow));
    };
    gl_pumps = 0;
    fe_host.pump_and_tick = [] {
        ++gl_pumps;
        // Click once the strip has shown a few frames, then let go (a strip
        // that never presents fails, it does not hang).
        if (tradcom_gl_presents >= 8 || gl_pumps > 2000000) gl_buttons = gl_buttons ? 0 : 1;
    };
    fe_pass_button = 1;
    fe_hotspot spot{};
    spot.value = 0;
    gl_buttons = 0;
    tradcom_category_menu(&spot);
    fe_pass_button = 0;
    EXPECT_GE(tradcom_gl_presents, 8);
    EXPECT_GT(tradcom_gl_strip_yellow, 20) << "the category under the mouse lit";
    EXPECT_EQ(tradcom_category, 5);
    EXPECT_EQ(tradcom_first_item, 416);
    // Lantern Hold stocks contraband: the rows show the market's stock.
    EXPECT_GT(count(55, 112, 280, 124, gl_grey), 20);
}

TEST_F(TradcomGl, TheInformationPage) {
    tradcom_enter();
    // The trade page was shown (its texts drawn) before the tab is clicked.
    gfx->flushText();
    tradcom_info_page();
    // The left column from y 90, 20 apart: labels and values in grey.
    EXPECT_GT(count(30, 90, 150, 102, gl_grey), 20);
    EXPECT_GT(count(200, 90, 310, 102, gl_grey), 10);
    EXPECT_GT(count(30, 90 + 20 * 13, 150, 102 + 20 * 13, gl_grey), 20);
    // The station's column: five lines from y 90, nothing below them.
    EXPECT_GT(count(340, 90, 460, 102, gl_grey), 20);
    EXPECT_GT(count(340, 90 + 20 * 4, 460, 102 + 20 * 4, gl_grey), 20);
    EXPECT_EQ(count(340, 90 + 20 * 5, 610, 102 + 20 * 5, gl_grey, 20), 0);
    // No buttons of the trade page remain.
    for (int layer = 2; layer < fe_layer_count; ++layer) EXPECT_EQ(fe_layers[layer], nullptr) << layer;
}

}  // namespace
