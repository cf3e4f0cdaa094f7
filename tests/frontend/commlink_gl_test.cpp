// COMMLINK on the OpenGL device with the demo data: the log view at its
// newest page with its arrows and tabs, and a notice of the high command,
// read back from the frame.
#include <gtest/gtest.h>

#include <string>

#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/kit_gl_fixture.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t gl_grey = 0xffaaaaaau;

class CommlinkGl : public KitDataGl {
protected:
    void SetUp() override {
        KitDataGl::SetUp();
        if (HasFatalFailure()) return;
        saved_folder = game_folder;
        game_folder = dir.str();
        new_carrier();
        active_screen = screen_commlink;
        return_screen = screen_3d_view;
        loop_exit_state = 0;
    }
    void TearDown() override {
        commlink_close(0);
        commlink_reset();
        loop_exit_state = 0;
        game_folder = saved_folder;
        unload_data();
        KitDataGl::TearDown();
    }
    qvtest::TempDir dir;
    std::string saved_folder;
};

TEST_F(CommlinkGl, TheLogViewAtItsNewestPage) {
    // Thirty events of three records, each day's date: more than one page.
    for (int i = 0; i < 30; ++i) {
        if (i % 10 == 0) gamer->log_date_line();
        gamer->log_event("Patrol", ("Sector sweep number " + std::to_string(i) + " found nothing.").c_str());
    }
    fe_commlink_target.clear();
    commlink_open();
    ASSERT_EQ(commlink_mode, commlink_mode_log);
    ASSERT_GT(commlink_top, 0);
    const int shown = int(commlink_log.size()) - commlink_top;
    // The lines from y 80: text where a line stands.
    int y = 80, lines = 0;
    for (int i = 0; i < shown; ++i) {
        const std::string& line = commlink_log[size_t(commlink_top + i)];
        if (line.find_first_not_of(' ') != std::string::npos) lines += count(45, y, 400, y + 12, gl_grey) > 10;
        y += line.find_first_not_of(' ') == std::string::npos ? 7 : 14;
    }
    int texts = 0;
    for (int i = 0; i < shown; ++i)
        texts += commlink_log[size_t(commlink_top + i)].find_first_not_of(' ') != std::string::npos;
    EXPECT_EQ(lines, texts);
    EXPECT_GT(lines, 3);
    // Nothing below the last line.
    EXPECT_LT(count(45, y + 2, 595, 420, gl_grey), 5);
    // The up arrow acts (highlighted), the down arrow is plain; the tabs' captions.
    EXPECT_GT(ink(41 - fe_arrows[0][1].width, 80, 40, 99), 20);
    EXPECT_GT(ink(52, 427, 219, 458), 100);
}

TEST_F(CommlinkGl, ARulesOfEngagementNotice) {
    gamer->violations = 3;
    fe_commlink_target = "M";
    commlink_open();
    ASSERT_EQ(commlink_mode, commlink_mode_violation);
    // The header's labels at x 100 and values at 220, y 90 to 135.
    for (int y : {90, 105, 120, 135}) {
        EXPECT_GT(count(100, y, 200, y + 12, gl_grey), 10) << y;
        EXPECT_GT(count(220, y, 400, y + 12, gl_grey), 10) << y;
    }
    // The violations, the subject and the seven lines of the notice.
    EXPECT_GT(count(220, 150, 240, 162, gl_grey), 3) << "the count";
    for (int y : {165, 195, 210, 225, 240, 255, 270, 285}) EXPECT_GT(count(100, y, 400, y + 12, gl_grey), 10) << y;
    // The continue button's caption from the panel.
    EXPECT_GT(ink(50, 430, 220, 460), 100);
}

}  // namespace
