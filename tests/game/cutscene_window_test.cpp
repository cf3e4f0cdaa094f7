// The cutscene player over a real window (SDL's offscreen driver) and the
// loopback sound output: a generated four-frame movie with a tone, played on
// a clock the test advances, so each round shows a known frame.
#include "game/cutscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

// Frame n is one flat colour: red, green, blue, then white.
const uint8_t cutscene_colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

std::string cutscene_movie(bool video, bool sound) {
    platform::avi_writer_input in;
    if (video) {
        in.width = 8;
        in.height = 6;
        in.rate = 10;
        for (const auto& c : cutscene_colours) {
            std::vector<uint8_t> rgba;
            for (int i = 0; i < 8 * 6; ++i) rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
            in.frames_rgba.push_back(rgba);
        }
    }
    if (sound) {
        in.channels = 1;
        in.sample_rate = 8000;
        for (int i = 0; i < 3200; ++i) in.sound.push_back(int16_t(20000 * std::sin(i * 0.3)));
    }
    return platform::avi_write(in);
}

struct cutscene_watch {
    uint32_t clock_ms = 0;
    std::vector<int> frames;             // the frame of every round
    std::vector<std::vector<uint8_t>> centre;  // the screen's centre pixel per round (empty without a copy)
    double loudest = 0;
    int key_at_frame = -1;  // an Escape is pressed on the first round showing this frame
    bool key_sent = false;
    std::vector<std::string> boxes;
};
cutscene_watch* watch = nullptr;

class Cutscene : public ::testing::Test {
protected:
    void SetUp() override {
        // The later window tests of this program draw through the X server:
        // the driver chosen here is put back when the test ends.
        if (const char* driver = std::getenv("SDL_VIDEODRIVER")) saved_driver = driver;
        had_driver = std::getenv("SDL_VIDEODRIVER") != nullptr;
        qvtest::use_offscreen_video();
        platform::set_sound_output(platform::sound_output::loopback);
        watch = &state;
        cutscene_hooks.now_ms = [] { return watch->clock_ms; };
        cutscene_hooks.sleep_ms = [](uint32_t ms) { watch->clock_ms += ms; };
        cutscene_hooks.error_box = [](const char*, const char* text) { watch->boxes.push_back(text); };
        cutscene_hooks.round = [](const cutscene_round& r) {
            if (watch->frames.empty()) qvtest::pin_gl_driver_libraries();
            r.screen->keep_copies(true);
            watch->frames.push_back(r.frame);
            int w = 0, h = 0;
            r.screen->output_size(w, h);
            uint8_t rgb[3];
            if (r.screen->copy_pixel(w / 2, h / 2, rgb))
                watch->centre.push_back({rgb[0], rgb[1], rgb[2]});
            else
                watch->centre.push_back({});
            if (r.sound) {
                std::vector<float> mix(2 * 256);
                if (r.sound->render(mix.data(), 256))
                    for (float v : mix) watch->loudest = std::max(watch->loudest, double(std::fabs(v)));
            }
            if (r.frame == watch->key_at_frame && !watch->key_sent) {
                watch->key_sent = true;
                platform::post_key_event(1, true);  // Escape
            }
        };
    }
    void TearDown() override {
        cutscene_hooks = cutscene_hook_table{};
        platform::set_sound_output(platform::sound_output::device);
        watch = nullptr;
        log_reset();
        if (had_driver)
            setenv("SDL_VIDEODRIVER", saved_driver.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }

    bool had_driver = false;
    std::string saved_driver;

    cutscene_watch state;
    qvtest::TempDir dir;
};

TEST_F(Cutscene, PlaysEveryFrameAtItsTimeWithItsSound) {
    const std::string file = dir.write("movie.avi", cutscene_movie(true, true)).string();
    EXPECT_EQ(cutscene_play(file.c_str()), 0);
    EXPECT_TRUE(state.boxes.empty());
    ASSERT_FALSE(state.frames.empty());
    // At 10 frames a second on the test's clock: frames 0 to 3 in order, each shown.
    EXPECT_TRUE(std::is_sorted(state.frames.begin(), state.frames.end()));
    EXPECT_EQ(state.frames.front(), 0);
    EXPECT_EQ(state.frames.back(), 3);
    EXPECT_GE(state.clock_ms, 400u);
    // Every copied picture shows its frame's colour in the middle of the screen.
    int checked = 0;
    for (size_t i = 0; i < state.frames.size(); ++i) {
        if (state.centre[i].empty()) continue;
        const uint8_t* want = cutscene_colours[state.frames[i]];
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(state.centre[i][size_t(c)], want[c], 8) << "round " << i;
        ++checked;
    }
    EXPECT_GT(checked, 2);
    // The tone reached the loopback output.
    EXPECT_GT(state.loudest, 0.05);
}

TEST_F(Cutscene, AKeyMidMovieEndsIt) {
    state.key_at_frame = 1;
    const std::string file = dir.write("movie.avi", cutscene_movie(true, false)).string();
    EXPECT_EQ(cutscene_play(file.c_str()), 0);
    ASSERT_TRUE(state.key_sent);
    EXPECT_LT(state.frames.back(), 3);
    EXPECT_LT(state.clock_ms, 400u);
}

// Failures: each gives its code, and all but the null name show a box that
// names the file.
TEST_F(Cutscene, FailuresGiveTheirCodes) {
    const std::string sound_only = dir.write("sound.avi", cutscene_movie(false, true)).string();
    const std::string damaged = dir.write("damaged.avi", cutscene_movie(true, false).substr(0, 100)).string();
    const std::string missing = (dir.path() / "missing.avi").string();
    struct failure {
        const char* file;
        uint32_t code;
        const char* text;
    };
    const failure cases[] = {
        {nullptr, cutscene_e_pointer, nullptr},
        {missing.c_str(), cutscene_e_file_not_found, "RenderFile"},
        {damaged.c_str(), cutscene_e_bad_file, "shorter than its RIFF"},
        {sound_only.c_str(), cutscene_e_no_video, "The selected file has no video to play."},
    };
    for (const failure& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "null");
        state.boxes.clear();
        EXPECT_EQ(uint32_t(cutscene_play(c.file)), c.code);
        if (!c.text) {
            EXPECT_TRUE(state.boxes.empty());
            continue;
        }
        ASSERT_EQ(state.boxes.size(), 1u);
        EXPECT_NE(state.boxes[0].find(c.text), std::string::npos) << state.boxes[0];
        EXPECT_NE(state.boxes[0].find(c.file), std::string::npos) << state.boxes[0];
    }
    EXPECT_TRUE(state.frames.empty());  // nothing played
}

}  // namespace
