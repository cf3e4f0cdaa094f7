// The profile screens on the OpenGL device with the demo data, played with
// the mouse and read back from the frame: the restore screen with a profile
// and a slot selected, the confirmation prompt, and the store screen's name
// box.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/kit_gl_fixture.h"

namespace {

// A step of the script: a click at (x, y), or a look at the frame.
struct roster_gl_step {
    int x, y;
    std::function<void()> look;
};
std::vector<roster_gl_step> roster_gl_steps;
int roster_gl_looks = 0;

class RosterProfileGl : public KitGl {
protected:
    void SetUp() override {
        KitGl::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(config.build());
        gamedata_set = set;
        multiplayer_program = false;
        gamedata_load();
        assets_load(set);
        Initialize_System();
        roster_profile_reset();
        roster_form_reset();
        saved_folder = game_folder;
        game_folder = saves.path().string();
        roster_gl_steps.clear();
        roster_gl_looks = 0;
        // Four passes a step: move, press, let go twice; back (x 240, y 444)
        // once the steps are used up.
        fe_host.pump_and_tick = [] {
            const int pump = gl_pumps++;
            const size_t step = size_t(pump / 4);
            if (step < roster_gl_steps.size() && roster_gl_steps[step].look) {
                if (pump % 4 == 0) {
                    roster_gl_steps[step].look();
                    ++roster_gl_looks;
                }
                return;
            }
            const bool scripted = step < roster_gl_steps.size();
            gl_mouse_x = scripted ? roster_gl_steps[step].x : 240;
            gl_mouse_y = scripted ? roster_gl_steps[step].y : 444;
            gl_buttons = pump % 4 == 1 ? 1 : 0;
        };
        // A commander in profile 7 with a slot 2 named "BEFORE THE JUMP".
        gamer = new GAMER_CLASS();
        std::strcpy(gamer->asset_model, "Maravel fleet carrier");
        gamer->new_game(7);
        std::strcpy(gamer->name, "Kell Arden");
        config.setPlayerProfile(7);
        ASSERT_EQ(gamer->save_game(7), 0);
        roster_store_slot(2, "BEFORE THE JUMP");
    }
    void TearDown() override {
        if (gamer) gamer->destroy(1);
        gamer = nullptr;
        game_folder = saved_folder;
        roster_profile_reset();
        roster_form_reset();
        roster_flag = 0;
        entity_table.clear();
        fe_release_system();
        fe_release_shared_bitmaps();
        gamedata_free();
        asset_manager.clear();
        gamedata_set = 0;
        config.tear_down();
        KitGl::TearDown();
    }

public:
    uint32_t shown(int x, int y) {
        gfx->flushText();
        gfx->flushStates();
        return pixel(x, y);
    }
    // Pixels of the rectangle whose every channel is near grey 0xaa (text).
    int grey_ink(int x0, int y0, int x1, int y1) {
        gfx->flushText();
        gfx->flushStates();
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += qvgl::channels_near(pixel(x, y), 0xffaaaaaau, 40);
        return n;
    }
    // Pixels of the rectangle with a channel above 0x60 (text on the dark field).
    int light_ink(int x0, int y0, int x1, int y1) {
        gfx->flushText();
        gfx->flushStates();
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const uint32_t p = pixel(x, y);
                n += (p >> 16 & 255) > 0x60 || (p >> 8 & 255) > 0x60 || (p & 255) > 0x60;
            }
        return n;
    }

protected:
    qvtest::TempDir saves;
    std::string saved_folder;
};

// The row button 0x1c2c3c brightened twice by half.
constexpr uint32_t roster_gl_lit = 0xff3f6387u;

TEST_F(RosterProfileGl, RestoreScreenWithAProfileAndASlotSelectedThenThePrompt) {
    RosterProfileGl* t = this;
    roster_gl_steps = {
        {165, 80 + 30 * 7 + 13, nullptr},  // profile 7
        {470, 80 + 30 * 2 + 13, nullptr},  // its slot 2
        {0, 0,
         [t] {
             // Profile 7 and slot 2 lit; slot 0 has no file and no button.
             EXPECT_TRUE(qvgl::channels_near(t->shown(30, 80 + 30 * 7 + 12), roster_gl_lit, 14))
                 << std::hex << t->shown(30, 80 + 30 * 7 + 12);
             EXPECT_TRUE(qvgl::channels_near(t->shown(335, 80 + 30 * 2 + 12), roster_gl_lit, 14))
                 << std::hex << t->shown(335, 80 + 30 * 2 + 12);
             EXPECT_FALSE(qvgl::channels_near(t->shown(335, 80 + 12), 0xff1c2c3cu, 10));
             EXPECT_GT(t->grey_ink(360, 80 + 30 * 2 + 4, 600, 80 + 30 * 2 + 22), 20);  // "BEFORE THE JUMP"
             EXPECT_GT(t->grey_ink(40, 80 + 30 * 7 + 4, 300, 80 + 30 * 7 + 22), 20);   // name and date
             // Restore and delete active.
             EXPECT_TRUE(qvgl::channels_near(t->shown(135, 434), 0xff1c2c4cu, 10)) << std::hex << t->shown(135, 434);
             EXPECT_TRUE(qvgl::channels_near(t->shown(65, 434), 0xff3c1c1cu, 10)) << std::hex << t->shown(65, 434);
         }},
        {170, 444, nullptr},  // restore
        {0, 0,
         [t] {
             EXPECT_TRUE(roster_prompt_open);
             // The prompt centred (320 x 120 at y 180, x 160), no at a quarter, yes at three quarters.
             EXPECT_TRUE(qvgl::channels_near(t->shown(170, 190), 0xff22324au, 12)) << std::hex << t->shown(170, 190);
             EXPECT_TRUE(qvgl::channels_near(t->shown(210, 240), 0xff1c3c2cu, 10)) << std::hex << t->shown(210, 240);
             EXPECT_TRUE(qvgl::channels_near(t->shown(370, 240), 0xff1c3c2cu, 10)) << std::hex << t->shown(370, 240);
         }},
        {240, 240, nullptr},  // no
        {0, 0,
         [t] {
             // The prompt's background is back.
             EXPECT_FALSE(roster_prompt_open);
             EXPECT_FALSE(qvgl::channels_near(t->shown(170, 190), 0xff22324au, 12));
         }},
    };
    roster_profile_screen(false);
    EXPECT_EQ(roster_gl_looks, 3);
    EXPECT_EQ(config.playerProfile(), 7);
    loop_exit_state = 0;
}

TEST_F(RosterProfileGl, TheStoreScreensNameBox) {
    RosterProfileGl* t = this;
    active_screen = screen_profile_store;
    roster_gl_steps = {
        {470, 80 + 30 * 2 + 13, nullptr},  // slot 2
        {0, 0,
         [t] {
             // The box (300 x 120 at y 180, x 170) holding the slot's name in its field.
             EXPECT_TRUE(qvgl::channels_near(t->shown(180, 190), 0xff22324au, 12)) << std::hex << t->shown(180, 190);
             EXPECT_GT(t->light_ink(259, 228, 460, 244), 20);
             // OK at x 259, cancel at x 335, y 257.
             EXPECT_TRUE(qvgl::channels_near(t->shown(264, 271), 0xff1c3c2cu, 10)) << std::hex << t->shown(264, 271);
             EXPECT_TRUE(qvgl::channels_near(t->shown(340, 271), 0xff1c3c2cu, 10)) << std::hex << t->shown(340, 271);
         }},
        {375, 271, nullptr},  // cancel
        {0, 0, [t] { EXPECT_FALSE(qvgl::channels_near(t->shown(180, 190), 0xff22324au, 12)); }},
    };
    EXPECT_EQ(roster_store_screen(), 0);
    EXPECT_EQ(roster_gl_looks, 2);
    EXPECT_EQ(loop_exit_state, 2);
    loop_exit_state = 0;
}

}  // namespace
