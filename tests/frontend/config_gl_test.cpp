// CONFIG on the OpenGL device with the demo data: the option page's labels,
// values and arrows, and a key row lit while it waits for a button, read
// back from the frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/config_screen.h"
#include "gamedata/gamedata.h"
#include "tests/support/kit_gl_fixture.h"

namespace {

constexpr uint32_t cg_green = 0xff55ff55u, cg_yellow = 0xffffff00u, cg_white = 0xffffffffu;

class ConfigGl;
ConfigGl* config_gl_self = nullptr;
int config_gl_white = -1;

class ConfigGl : public KitGl {
protected:
    void SetUp() override {
        KitGl::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(config.build());
        gamedata_set = set;
        gamedata_load();
        Initialize_System();
        ASSERT_TRUE(fe_font_create(fe_font));
        config_screen_reset();
        active_screen = screen_options;
        return_screen = screen_3d_view;
        options_from_game = 0;
    }
    void TearDown() override {
        config_leave();
        config_screen_reset();
        config.devices.joystick = {};
        fe_release_system();
        fe_release_shared_bitmaps();
        fe_font_delete(fe_font);
        gamedata_free();
        gamedata_set = 0;
        config.tear_down();
        loop_exit_state = 0;
        KitGl::TearDown();
    }

public:
    int count(int x0, int y0, int x1, int y1, uint32_t colour, int tolerance = 40) {
        gfx->flushText();
        gfx->flushStates();
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += qvgl::channels_near(pixel(x, y), colour, tolerance);
        return n;
    }
};

TEST_F(ConfigGl, TheOptionPage) {
    config.setInt("FullScreenAA", 4);
    config_enter();
    // Labels in green right of x 200 and 500, values in yellow from x 236 and 536.
    for (int row : {0, 9, 17}) {
        const int y = 80 + 18 * row;
        EXPECT_GT(count(100, y, 200, y + 14, cg_green), 20) << row;
        EXPECT_GT(count(236, y, 300, y + 14, cg_yellow), 4) << row;
        EXPECT_EQ(count(40, y, 98, y + 14, cg_yellow), 0) << row;
    }
    for (int row : {18, 26}) {
        const int y = 80 + 18 * (row - 18);
        EXPECT_GT(count(400, y, 500, y + 14, cg_green), 20) << row;
        EXPECT_GT(count(536, y, 600, y + 14, cg_yellow), 4) << row;
    }
    // The arrows of every row: two spots each on layer 3.
    int arrows = 0;
    for (const fe_hotspot* s = fe_layers[3]; s; s = s->next) ++arrows;
    EXPECT_EQ(arrows, 2 * config_option_rows);
    EXPECT_EQ(config_values[9], 2);  // "4"
    // The five buttons on the panel's captions.
    int buttons = 0;
    for (const fe_hotspot* s = fe_layers[1]; s; s = s->next) buttons += s->top == 430 && s->bottom == 456;
    EXPECT_EQ(buttons, 5);
    EXPECT_GT(ink(227, 430, 305, 456), 40);
}

TEST_F(ConfigGl, AKeyRowInCapture) {
    config_enter();
    config_key_page_show();
    const int y = 80 + 18 * 9;  // CLOSEST ENEMY TARGET, JBUTTON5
    EXPECT_GT(count(150, y, 330, y + 14, cg_green), 30);
    EXPECT_GT(count(340, y, 420, y + 14, cg_yellow), 10);
    EXPECT_EQ(count(150, y, 420, y + 14, cg_white, 20), 0);
    // The controller options take the first rows.
    EXPECT_GT(count(370, 80, 450, 94, cg_yellow), 10);
    config_gl_self = this;
    config_gl_white = -1;
    scene_host_hooks.present_frame = [] {
        // The first frame shows the row lit, waiting.
        if (config_gl_white < 0) config_gl_white = config_gl_self->count(150, 80 + 18 * 9, 420, 94 + 18 * 9, cg_white, 20);
    };
    gl_pumps = 0;
    fe_host.pump_and_tick = [] {
        ++gl_pumps;
        config.devices.joystick.buttons[10] = gl_pumps > 5 && gl_pumps < 9 ? 0x80 : 0;
        if (gl_pumps > 1000) loop_exit_state = 3;
    };
    fe_hotspot spot{};
    spot.value = 9;
    config_capture_key(&spot);
    EXPECT_EQ(loop_exit_state, 0);
    EXPECT_GT(config_gl_white, 30);
    EXPECT_STREQ(config_key_pages[0].entries[9].key, "JBUTTON11");
    EXPECT_EQ(count(150, y, 420, y + 14, cg_white, 20), 0);
    EXPECT_GT(count(340, y, 440, y + 14, cg_yellow), 10);
}

}  // namespace
