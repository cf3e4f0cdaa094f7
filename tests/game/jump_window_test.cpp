// The single-player game over a real window on the demo data: the carrier,
// the Calder Gate targeted, takes the test-mode jump key through it, and the
// view that follows shows Calder's sky box and stars, not Orrin's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/game.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"
#include "tests/game/support/demo_folder.h"
#include "tests/game/support/demo_game.h"
#include "tests/support/test_support.h"

namespace {

struct shot {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
};

shot read_shot(const std::filesystem::path& path) {
    const std::string bytes = qvtest::read_file(path);
    gpu::decoded_image image;
    shot s;
    if (!gpu::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, nullptr)) return s;
    s.width = image.width;
    s.height = image.height;
    s.argb = image.argb;
    return s;
}

uint32_t most_common_colour(const shot& s) {
    std::map<uint32_t, int> counts;
    for (uint32_t c : s.argb) ++counts[c & 0xFFFFFFu];
    if (counts.empty()) return 0;
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

int channel_of(uint32_t c, int shift) { return int((c >> shift) & 255); }

// The summed difference of the three channels.
int colour_distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {16, 8, 0}) d += std::abs(channel_of(a, shift) - channel_of(b, shift));
    return d;
}

// The mean green less the mean red of the dark pixels (the sky between the
// stars, the panels and their texts left out): Orrin's haze is purple, so
// its sky is redder than green; Calder's is blue-green.
double green_over_red(const shot& s) {
    double sum = 0;
    long n = 0;
    for (uint32_t c : s.argb) {
        if (channel_of(c, 16) > 60 || channel_of(c, 8) > 60 || channel_of(c, 0) > 60) continue;
        sum += channel_of(c, 8) - channel_of(c, 16);
        ++n;
    }
    return n ? sum / double(n) : 0;
}

bool bright(uint32_t c) { return channel_of(c, 16) > 150 && channel_of(c, 8) > 150 && channel_of(c, 0) > 150; }

// Turns `object` so that its forward axis points along `forward` (unit).
void turn_to(dynamic& object, const vec3d& forward) {
    const vec3d helper = std::fabs(forward.z) < 0.9 ? vec3d(0, 0, 1) : vec3d(1, 0, 0);
    const double along = vec3d_dot(helper, forward);
    const vec3d up = vec3d_normalize(
        vec3d(helper.x - forward.x * along, helper.y - forward.y * along, helper.z - forward.z * along));
    const vec3d left = vec3d_cross(up, forward);
    object.transform.set_axis(0, forward.x, forward.y, forward.z);
    object.transform.set_axis(1, left.x, left.y, left.z);
    object.transform.set_axis(2, up.x, up.y, up.z);
}

// The Shift+Alt+J key code (J is scan code 36; Shift adds 100, Alt 200).
constexpr int jump_key_code = 336;

uint32_t jump_clock_ms = 1000;

class JumpWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
        cwd = std::make_unique<qvtest::ScopedCwd>(dir.path());
        qvtest::start_demo_game();
        if (HasFatalFailure()) return;
        started = true;
        saved_test_mode = test_mode;
        test_mode = true;
        // Each frame 100 ms of game time: the jump's flash fades by the
        // frame's time.
        jump_clock_ms = 1000;
        loop_clock = [] { return jump_clock_ms; };
        main_loop_enter();
    }
    void TearDown() override {
        loop_clock = saved_clock;
        test_mode = saved_test_mode;
        if (started) qvtest::end_demo_game();
    }

    int frame() {
        jump_clock_ms += 100;
        return main_loop_frame();
    }
    // The view along `forward`, saved by the screenshot key and read back
    // (the craft turned once more just before the saved frame: flight
    // control may turn it between frames).
    shot shot_along(const vec3d& forward) {
        player_craft->speed = 0;
        turn_to(*player_craft, forward);
        EXPECT_EQ(frame(), 1);
        turn_to(*player_craft, forward);
        request_screenshot();
        EXPECT_EQ(frame(), 1);
        char name[32];
        std::snprintf(name, sizeof name, "PHOTO%03d.PNG", screenshot_number);
        return read_shot(dir.path() / "SHOTS" / name);
    }
    uint32_t sky_colour(const char* sky) {
        return most_common_colour(read_shot(dir.path() / "reslib4" / (std::string(sky) + "_BK.png")));
    }

    bool started = false;
    bool saved_test_mode = false;
    uint32_t (*saved_clock)() = loop_clock;
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ScopedCwd> cwd;
};

const char* region_name_of(const dynamic* craft) {
    const region* r = craft ? region_from_handle(craft->region) : nullptr;
    return r && r->name() ? r->name() : "";
}

TEST_F(JumpWindow, AJumpThroughTheCalderGateRedrawsTheSkyAndStarsOfCalder) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), 1) << "frame " << i << " exit state " << loop_exit_state;
    ASSERT_NE(player_craft, nullptr);
    ASSERT_STREQ(region_name_of(player_craft), "VERGEZ");
    camera_select_cockpit_view(1);
    const uint32_t orrin = sky_colour("orrin"), calder = sky_colour("calder");
    ASSERT_NE(orrin, calder);

    // Away from Orrin's sun (no sprite, no glare); the same direction is
    // shot in Calder, so the stars compare point by point.
    const vec3d away(-sun_direction.x, -sun_direction.y, -sun_direction.z);
    const shot before = shot_along(away);
    ASSERT_GT(before.width, 0);
    const uint32_t orrin_background = most_common_colour(before);
    EXPECT_LT(colour_distance(orrin_background, orrin), colour_distance(orrin_background, calder))
        << std::hex << orrin_background;
    EXPECT_LT(green_over_red(before), 0);

    // The Calder Gate targeted, as the HUD's target keys would leave it,
    // and the test-mode jump key.
    const region_location* gate = nullptr;
    for (const region_location& l : region_locations(*region_from_handle(player_craft->region)))
        if (l.kind >= 4 && l.kind <= 6) gate = &l;
    ASSERT_NE(gate, nullptr);
    player_craft->target = gate->static_object;
    if (craft_record* record = craft_record_of(player_craft)) record->craft_target = gate->static_object;
    key_inject(jump_key_code);
    // The frames run until the carrier stands in Calder and the jump's
    // flash has faded, however many that takes.
    for (int i = 0; i < 100 && (std::strcmp(region_name_of(player_craft), "DEEPZ") != 0 || screen_flash_level > 0); ++i)
        ASSERT_EQ(frame(), 1) << "frame " << i;
    ASSERT_STREQ(region_name_of(player_craft), "DEEPZ");
    ASSERT_EQ(screen_flash_level, 0);
    camera_select_cockpit_view(1);

    // The sky box is Calder's: its background colour, not Orrin's.
    const shot after = shot_along(away);
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    const uint32_t calder_background = most_common_colour(after);
    EXPECT_LT(colour_distance(calder_background, calder), colour_distance(calder_background, orrin))
        << std::hex << calder_background;
    EXPECT_GT(green_over_red(after), 0);
    // New stars: few of the bright points of the new view stand where
    // Orrin's stood (the two skies are seeded apart), and there are stars.
    int stars = 0, shared = 0;
    for (size_t i = 0; i < after.argb.size(); ++i) {
        if (!bright(after.argb[i])) continue;
        ++stars;
        shared += bright(before.argb[i]);
    }
    EXPECT_GT(stars, 50);
    EXPECT_LT(shared, stars / 4) << shared << " of " << stars;
}

}  // namespace
