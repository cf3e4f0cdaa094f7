// The commander on the carrier's deck seen through his own eyes (the on-foot
// view) over a real window on the demo data: he leaves the carrier, stands on
// its deck facing aft, and the saved frame shows the grey deck plates below
// and the blue bridge ahead. During a medical visit's surgery the world is
// gone from the view and only the treatment's text shows. A rifle he draws
// shows at his right hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/ai.h"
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
#include "tests/game/support/window_picture.h"
#include "tests/support/test_support.h"

namespace {

using picture = qvtest::window_picture;
using qvtest::read_picture;

int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

// The pixels inside a rectangle (fractions of the picture) that `test` takes.
template <class Test>
int pixels(const picture& p, double x1, double y1, double x2, double y2, Test test) {
    int n = 0;
    for (int y = int(y1 * p.height); y < int(y2 * p.height); ++y)
        for (int x = int(x1 * p.width); x < int(x2 * p.width); ++x) n += test(p.at(x, y)) ? 1 : 0;
    return n;
}

// Grey plates: lit, and no channel far from the others.
bool deck_grey(uint32_t c) {
    const int r = channel(c, 16), g = channel(c, 8), b = channel(c, 0);
    return std::max({r, g, b}) >= 40 && std::max({r, g, b}) - std::min({r, g, b}) <= 40;
}
// The bridge's blue: blue well above red.
bool bridge_blue(uint32_t c) { return channel(c, 0) >= 60 && channel(c, 0) >= channel(c, 16) + 40; }

class DeckViewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
        cwd = std::make_unique<qvtest::ScopedCwd>(dir.path());
        qvtest::start_demo_game();
        if (HasFatalFailure()) return;
        // A stopped clock: no world tick moves the carrier or the body
        // between the frames.
        loop_clock = [] { return 1000u; };
        main_loop_enter();
    }
    void TearDown() override {
        loop_clock = saved_clock;
        look_pitch = 0;
        qvtest::end_demo_game();
    }

    picture frame_shot() {
        request_screenshot();
        EXPECT_EQ(main_loop_frame(), 1);
        char name[32];
        std::snprintf(name, sizeof name, "PHOTO%03d.PNG", screenshot_number);
        return read_picture(dir.path() / "SHOTS" / name);
    }

    uint32_t (*saved_clock)() = loop_clock;
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ScopedCwd> cwd;
};

// Puts the body on the carrier's deck at `ahead` metres along the ship,
// facing aft and level with the deck, and lands it there.
void stand_on_deck(dynamic& body, dynamic& carrier, double ahead) {
    const obj_transform& k = carrier.transform;
    body.set_position(vec3d_add(carrier.position, obj_transform_rotate(vec3d(ahead, 0, 8.1), k)));
    const vec3d aft = vec3d_scale(k.axis(0), -1.0);
    const vec3d right = vec3d_scale(k.axis(1), -1.0);
    const vec3d up = k.axis(2);
    body.transform.set_axis(0, aft.x, aft.y, aft.z);
    body.transform.set_axis(1, right.x, right.y, right.z);
    body.transform.set_axis(2, up.x, up.y, up.z);
    body.velocity = vec3d();
    land_on(body, &carrier, false);
}

// Leaves the carrier and stands on its deck forty metres ahead of the
// bridge's front, facing aft, seen through his own eyes; the body, or null.
dynamic* on_deck_through_his_eyes(dynamic*& carrier) {
    carrier = player_craft;
    if (!carrier) return nullptr;
    carrier->speed = 0;
    carrier->velocity = vec3d();
    const region* r = region_from_handle(carrier->region);
    if (!r) return nullptr;
    player_exit_craft(int(r - regions), 1);
    dynamic* body = player_craft;
    if (!body || !body->is_commander_body()) return nullptr;
    stand_on_deck(*body, *carrier, 0.0);
    view_mode = view_base_foot;
    camera_select_cockpit_view(1);
    if (main_loop_frame() != 1) return nullptr;
    // The control step may have turned the body by the pointer: set again.
    stand_on_deck(*body, *carrier, 0.0);
    look_pitch = 0;
    return body;
}

TEST_F(DeckViewWindow, OnTheDeckTheCommanderSeesThePlatesBelowAndTheBridgeAhead) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    dynamic* carrier = nullptr;
    dynamic* body = on_deck_through_his_eyes(carrier);
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(dynamic_resolve(body->standing_on), carrier);
    const picture shot = frame_shot();
    ASSERT_GT(shot.width, 0);
    ASSERT_EQ(view_mode, view_base_foot);

    // The deck fills the bottom of the view, grey plates across its width.
    const int below = pixels(shot, 0.2, 0.72, 0.8, 0.82, deck_grey);
    const int below_area = int(0.6 * shot.width) * int(0.1 * shot.height);
    EXPECT_GT(below, below_area / 2) << below << " of " << below_area;
    // The bridge stands ahead on the deck, just above the middle: a blue
    // block there, no blue on the deck before it, and in the sky beside it
    // at most a few bluish stars.
    const int ahead = pixels(shot, 0.45, 0.42, 0.55, 0.52, bridge_blue);
    const int ahead_area = int(0.1 * shot.width) * int(0.1 * shot.height);
    EXPECT_GT(ahead, ahead_area * 3 / 4) << ahead << " of " << ahead_area;
    EXPECT_EQ(pixels(shot, 0.3, 0.6, 0.7, 0.82, bridge_blue), 0);
    EXPECT_LT(pixels(shot, 0.25, 0.3, 0.38, 0.5, bridge_blue), 20);
    EXPECT_LT(pixels(shot, 0.62, 0.3, 0.75, 0.5, bridge_blue), 20);
}

// A medical visit's surgery steps blank the view: no deck, no bridge, only
// the treatment's text in the middle. Once the visit is over he sees the
// deck again.
TEST_F(DeckViewWindow, DuringSurgeryOnlyTheTreatmentsTextShows) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    dynamic* carrier = nullptr;
    dynamic* body = on_deck_through_his_eyes(carrier);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(gamer, nullptr);
    gamer->person(0)->set_health(20);
    fp_station_refill(*body, station_medical);
    ASSERT_NE(int(body->station_use), 0);
    // The stopped clock runs no tick: the visit is stepped here, up to the
    // first surgery step.
    const craft_record* record = craft_record_of(body);
    ASSERT_NE(record, nullptr);
    for (int i = 0; i < 200 && body->station_use != 0 && record->station_state == 0; ++i) fp_use_station(*body, 100);
    ASSERT_NE(int(record->station_state), 0) << "no surgery step fired";
    ASSERT_NE(station_notice_text, nullptr);

    const picture blank = frame_shot();
    ASSERT_GT(blank.width, 0);
    const auto lit = [](uint32_t c) { return std::max({channel(c, 16), channel(c, 8), channel(c, 0)}) >= 40; };
    EXPECT_EQ(pixels(blank, 0.2, 0.72, 0.8, 0.82, deck_grey), 0);
    EXPECT_EQ(pixels(blank, 0.45, 0.42, 0.55, 0.48, bridge_blue), 0);
    // The text stands on the middle row.
    EXPECT_GT(pixels(blank, 0.3, 0.49, 0.7, 0.53, lit), 20);

    for (int i = 0; i < 400 && body->station_use != 0; ++i) fp_use_station(*body, 100);
    ASSERT_EQ(int(body->station_use), 0);
    EXPECT_EQ(int(record->station_state), 0);
    stand_on_deck(*body, *carrier, 0.0);
    const picture after = frame_shot();
    ASSERT_GT(after.width, 0);
    EXPECT_GT(pixels(after, 0.2, 0.72, 0.8, 0.82, deck_grey), int(0.6 * after.width) * int(0.1 * after.height) / 2);
}


// The rifle he draws shows in his own view: its view model rides before his
// eye at the right hand, below the middle and to the right, where the frame
// differs from the same frame with the hand emptied. The rifle on his body's
// hand hangs below his view and changes nothing there.
TEST_F(DeckViewWindow, TheRifleInHisHandShowsInHisView) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
    dynamic* carrier = nullptr;
    dynamic* body = on_deck_through_his_eyes(carrier);
    ASSERT_NE(body, nullptr);
    zrItemMgr* m = item_manager_of(*body);
    ASSERT_NE(m, nullptr);
    m->inventory[item_id_from_symbol("ITM_FPW_ZS10_RIFLE")] = 1;
    m->inventory[item_id_from_symbol("ITM_FPW_AMMO_T3CLIP")] = 2;
    ASSERT_TRUE(m->select_item(5));
    // The stopped clock runs no tick: the body's animation step is run
    // here, as the tick would, until the rifle is ready.
    int32_t clock = body->animation_start;
    for (int i = 0; i < 200 && m->current_item() != 5; ++i) animate_to(*body, clock += 50);
    ASSERT_EQ(m->current_item(), 5);
    ASSERT_NE(m->view_model, nullptr);
    stand_on_deck(*body, *carrier, 0.0);
    const picture held = frame_shot();
    ASSERT_GT(held.width, 0);
    EXPECT_TRUE(m->first_person);
    // The view model sits at rest, swaying a little, in front of the eye.
    zrVector at;
    m->view_model->getPosition(&at);
    EXPECT_NEAR(at.z, m->rest_position.z, 0.02f);

    // The same frame with the hand emptied, the rifle's models kept.
    zrModel* view = m->view_model;
    m->view_model = nullptr;
    const picture empty = frame_shot();
    m->view_model = view;
    ASSERT_EQ(empty.width, held.width);
    const auto differ = [&](double x1, double y1, double x2, double y2) {
        int n = 0;
        for (int y = int(y1 * held.height); y < int(y2 * held.height); ++y)
            for (int x = int(x1 * held.width); x < int(x2 * held.width); ++x) n += held.at(x, y) != empty.at(x, y);
        return n;
    };
    const int lower_right = differ(0.5, 0.5, 1, 1);
    EXPECT_GT(lower_right, held.width * held.height / 100);
    // (The planet on the left turns between the frames: the deck is looked at.)
    EXPECT_LT(differ(0, 0.6, 0.45, 1), lower_right / 10) << "nothing of it on the deck's left";
    EXPECT_LT(differ(0.5, 0, 1, 0.4), lower_right / 10) << "nor high up";
}
}  // namespace
