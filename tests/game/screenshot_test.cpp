// The screenshot key: the first free number from the last one on, the SHOTS
// folder made when missing, no file overwritten, nothing past PHOTO998.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/game.h"
#include "render/render.h"
#include "tests/support/recording_gfx.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

class Screenshot : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gfx;
        gfx = &rec;
        screenshot_number = 0;
        screenshot_requested = 0;
    }
    void TearDown() override {
        gfx = saved;
        screenshot_number = 0;
        screenshot_requested = 0;
    }
    static std::string photo(int n) {
        char name[32];
        std::snprintf(name, sizeof name, "PHOTO%03d.PNG", n);
        return name;
    }
    static void touch(const fs::path& file) { std::ofstream(file) << "x"; }
    // The file the device was asked to write, by its bare name.
    std::string written() const {
        if (rec.screenshots.empty()) return "";
        return fs::path(rec.screenshots.back()).filename().string();
    }

    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
    RecordingGfx rec;
    Gfx* saved = nullptr;
};

TEST_F(Screenshot, OnlyARequestTakesOneAndTheFolderIsMade) {
    take_screenshot();
    EXPECT_TRUE(rec.screenshots.empty());
    request_screenshot();
    take_screenshot();
    ASSERT_EQ(rec.screenshots.size(), 1u);
    EXPECT_EQ(written(), photo(0));
    EXPECT_TRUE(fs::is_directory(dir.path() / "SHOTS"));
    take_screenshot();  // the request was used up
    EXPECT_EQ(rec.screenshots.size(), 1u);
}

TEST_F(Screenshot, NumbersPastExistingFilesAndStopsAfter998) {
    fs::create_directories(dir.path() / "SHOTS");
    for (int n : {0, 1, 3}) touch(dir.path() / "SHOTS" / photo(n));
    request_screenshot();
    take_screenshot();
    EXPECT_EQ(written(), photo(2));
    // The recording device writes no file: make PHOTO002 as the game's would.
    touch(dir.path() / "SHOTS" / photo(2));
    request_screenshot();
    take_screenshot();
    EXPECT_EQ(written(), photo(4));

    for (int n = 0; n <= 998; ++n) touch(dir.path() / "SHOTS" / photo(n));
    rec.screenshots.clear();
    screenshot_number = 0;
    request_screenshot();
    take_screenshot();
    EXPECT_TRUE(rec.screenshots.empty());
    EXPECT_FALSE(fs::exists(dir.path() / "SHOTS" / photo(999)));
    EXPECT_EQ(screenshot_requested, 0);
}

}  // namespace
