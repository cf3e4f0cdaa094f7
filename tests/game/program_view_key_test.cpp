// A program's own keys of the 3D view come before both dispatchers' rows: a
// code the program takes skips its row, one it lets pass still acts.
#include "tests/game/keys_fixture.h"

namespace {

using namespace keys_test;

std::vector<int> offered;

bool take_k(int code) {
    offered.push_back(code);
    return code == 37;
}

class ProgramViewKey : public KeysFixture {
protected:
    void TearDown() override {
        program_view_key = nullptr;
        offered.clear();
        KeysFixture::TearDown();
    }
};

TEST_F(ProgramViewKey, ATakenCodeSkipsItsRowAndAPassedOneActs) {
    program_view_key = take_k;
    fps_display = 0;
    key_inject(447);  // Ctrl+V: seen, and its row flips the frame rate line
    key_inject(37);   // K: taken
    craft_key_dispatch();
    EXPECT_EQ(offered, (std::vector<int>{447, 37}));
    EXPECT_EQ(fps_display, 1);
    EXPECT_TRUE(radar_calls.empty());
    // The program without such keys: K targets as before.
    program_view_key = nullptr;
    key_inject(37);
    craft_key_dispatch();
    EXPECT_EQ(radar_calls, (std::vector<std::string>{"nearest 64"}));
}

}  // namespace
