// Space effects in the single-player game over a real window on the demo
// data: the rocks of the field the carrier starts in (drawn, turning, and
// the same rocks again after the carrier has left and come back), the
// fading flight-path trails that moving craft leave in their radar colours,
// and the scrolling beam on a fighter's engine tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "effects/effects.h"
#include "game/game.h"
#include "hud/hud.h"
#include "platform/platform.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"
#include "tests/game/support/demo_folder.h"
#include "tests/game/support/demo_game.h"
#include "tests/game/support/window_picture.h"
#include "tests/game/support/world_point.h"
#include "tests/support/test_support.h"

namespace {

using picture = qvtest::window_picture;

uint32_t space_clock = 1000;

int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

// The largest difference of a channel between two colours.
int lift(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {16, 8, 0}) most = std::max(most, std::abs(channel(a, shift) - channel(b, shift)));
    return most;
}

class SpaceEffectsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
        if (const char* settings = config_text()) dir.write("qvconfig.ini", settings);
        cwd = std::make_unique<qvtest::ScopedCwd>(dir.path());
        qvtest::start_demo_game(profile());
        if (HasFatalFailure()) return;
        space_clock = 1000;
        loop_clock = [] { return space_clock; };
        main_loop_enter();
    }
    void TearDown() override {
        loop_clock = saved_clock;
        hud_hidden = 0;
        qvtest::end_demo_game();
    }
    virtual int profile() const { return -1; }
    // The working folder's qvconfig.ini (null: none).
    virtual const char* config_text() const { return nullptr; }

    // `frames` frames, the clock stepped by `ms` before each.
    void run(int frames, uint32_t ms) {
        for (int i = 0; i < frames; ++i) {
            space_clock += ms;
            ASSERT_EQ(main_loop_frame(), 1) << "frame " << i;
        }
    }
    // One frame (clock held) saved and read back.
    picture frame_shot() {
        request_screenshot();
        EXPECT_EQ(main_loop_frame(), 1);
        char name[32];
        std::snprintf(name, sizeof name, "PHOTO%03d.PNG", screenshot_number);
        return qvtest::read_picture(dir.path() / "SHOTS" / name);
    }
    region* player_region() const { return player_craft ? region_from_handle(player_craft->region) : nullptr; }

    uint32_t (*saved_clock)() = loop_clock;
    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ScopedCwd> cwd;
};

// ---- the field's rocks ----

struct rock_seen {
    int cls = 0;
    long x = 0, y = 0, z = 0;
    bool operator==(const rock_seen&) const = default;
};
using rock_key = std::pair<int32_t, int>;  // cell, index in the cell

std::map<rock_key, rock_seen> rocks_of(const region* r) {
    std::map<rock_key, rock_seen> out;
    for (const asteroid_cell* cell = asteroid_cells_of(r); cell; cell = cell->next)
        for (int i = 0; i < cell->rock_count; ++i)
            if (const auto* rock = static_cast<const object_core*>(head_resolve(cell->rocks[size_t(i)])))
                out[{cell->id, i}] = {rock->class_index, std::lround(rock->position.x), std::lround(rock->position.y),
                                      std::lround(rock->position.z)};
    return out;
}

std::vector<object_core*> rock_objects(const region* r) {
    std::vector<object_core*> out;
    for (const asteroid_cell* cell = asteroid_cells_of(r); cell; cell = cell->next)
        for (int i = 0; i < cell->rock_count; ++i)
            if (auto* rock = static_cast<object_core*>(head_resolve(cell->rocks[size_t(i)]))) out.push_back(rock);
    return out;
}

// The carrier starts inside Orrin's rock field: rocks of the field's models
// stand around it in the cockpit view and turn as the game runs; the carrier
// flies off until every cell has aged away, comes back, and meets the very
// same rocks (class and place) in the cells it sees again.
TEST_F(SpaceEffectsWindow, RocksTurnAroundTheCarriersStartAndAreTheSameAfterLeavingAndComingBack) {
    run(3, 0);
    ASSERT_NE(player_craft, nullptr);
    region* r = player_region();
    ASSERT_NE(r, nullptr);
    const vec3d start = player_craft->position;
    const obj_transform heading = player_craft->transform;
    auto hold = [&](const vec3d& at) {
        player_craft->position = player_craft->transform.origin = player_craft->tick_start = at;
        player_craft->transform = heading;
        player_craft->transform.origin = at;
        player_craft->speed = 0;
        player_craft->velocity = vec3d(0, 0, 0);
    };
    hold(start);
    camera_select_cockpit_view(1);
    hud_hidden = 1;
    run(1, 0);
    const std::map<rock_key, rock_seen> first = rocks_of(r);
    ASSERT_GT(first.size(), 20u) << "no rock field around the carrier's start";
    int close = 0;
    for (const object_core* rock : rock_objects(r)) {
        const int cls = rock->class_index;  // a packed field: read by value
        EXPECT_GE(cls, asteroid_class_index);
        EXPECT_LT(cls, asteroid_class_index + 24);
        close += vec3d_length(vec3d_sub(rock->position, start)) < 3000;
    }
    EXPECT_GT(close, 5) << "rocks within 3 km of the carrier";

    // Drawn: the picture with the rocks against the same frame with them
    // hidden, where the rocks in view project.
    const picture shown = frame_shot();
    ASSERT_GT(shown.width, 0);
    std::vector<std::pair<object_core*, uint8_t>> lives;
    for (object_core* rock : rock_objects(r)) lives.push_back({rock, rock->life}), rock->life = 127;
    const picture hidden = frame_shot();
    for (auto& [rock, life] : lives) rock->life = life;
    int in_view = 0, changed = 0;
    for (const object_core* rock : rock_objects(r)) {
        int x = 0, y = 0;
        if (!qvtest::world_point_on_picture(shown, rock->position, x, y)) continue;
        ++in_view;
        for (int j = std::max(0, y - 2); j <= std::min(shown.height - 1, y + 2); ++j)
            for (int i = std::max(0, x - 2); i <= std::min(shown.width - 1, x + 2); ++i)
                changed += lift(shown.at(i, j), hidden.at(i, j)) > 12;
    }
    EXPECT_GT(in_view, 3);
    EXPECT_GT(changed, 20) << in_view << " rocks in view";

    // Turning: a second of ticks turns every rock about its axis and moves
    // none of them.
    std::vector<std::pair<object_core*, obj_transform>> poses;
    for (object_core* rock : rock_objects(r)) poses.push_back({rock, rock->transform});
    for (int i = 0; i < 10; ++i) {
        hold(start);
        run(1, 100);
    }
    int turned = 0;
    for (auto& [rock, pose] : poses) {
        const double x = rock->transform.origin.x, was = pose.origin.x;
        EXPECT_EQ(x, was);
        const vec3d a = rock->transform.axis(0), b = pose.axis(0);
        turned += vec3d_length(vec3d_sub(a, b)) > 1e-3;
    }
    EXPECT_EQ(turned, int(poses.size()));

    // Away: 100 km off, out of the field; the cells age out.
    const vec3d away = vec3d_add(start, vec3d(100000, 0, 0));
    for (int i = 0; i < 40 && asteroid_cells_of(r); ++i) {
        hold(away);
        run(1, 100);
    }
    EXPECT_EQ(asteroid_cells_of(r), nullptr) << "the cells never aged out";
    // Back at the start, facing as before.
    hold(start);
    run(1, 0);
    hold(start);
    run(1, 0);
    const std::map<rock_key, rock_seen> again = rocks_of(r);
    int both = 0;
    for (const auto& [key, rock] : again) {
        const auto found = first.find(key);
        if (found == first.end()) continue;
        ++both;
        EXPECT_EQ(rock, found->second) << "cell " << key.first << " rock " << key.second;
    }
    EXPECT_GT(both, int(first.size()) * 3 / 4) << again.size() << " rocks again";
}

// ---- the flight-path trails ----

class TrailsWindow : public SpaceEffectsWindow {
protected:
    const char* config_text() const override { return "[config]\nFlightPathTrails=true\n"; }
};

// With the option on, the external view shows the craft that move leaving
// trail markers behind them in their radar contact's colour; a marker fades
// over its five seconds, and with nobody moving they all go.
TEST_F(TrailsWindow, MovingCraftLeaveFadingTrailsInTheirRadarColours) {
    run(3, 0);
    ASSERT_NE(player_craft, nullptr);
    region* r = player_region();
    ASSERT_NE(r, nullptr);
    // A fighter parked off the station (the player's side) flies straight
    // ahead at 300 units a second.
    dynamic* mover = nullptr;
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next))
        if (std::string(d->display_name(false)) == "Picket One") mover = d;
    ASSERT_NE(mover, nullptr);
    // The cockpit lists the contacts (the game starts in the external view).
    camera_select_cockpit_view(1);
    run(2, 100);
    camera_set_external_view(3, 0, 6.0f);
    hud_hidden = 1;
    view_target = head_handle(mover);
    const vec3d ahead = mover->transform.axis(0);
    auto push = [&] {
        mover->speed = 300;
        mover->velocity = vec3d_scale(ahead, 300.0f);
    };
    // Any object made anywhere in the world empties the contact list, and
    // only the cockpit's radar lists the contacts again. The start's random
    // seed comes from the clock, so in some runs a patrol in another region
    // lays a mine in the first ticks: the test lists the contacts again as
    // the cockpit would, so the trail does not hang on that seed.
    for (int i = 0; i < 20; ++i) {
        push();
        run(1, 100);
        if (contact_count < 0) radar_build_contacts(r);
    }
    const int contact = mover->contact_index;  // a packed field: read by value
    ASSERT_GE(contact, 0) << "the cockpit never listed the craft";
    const int colour = int(contact_buffer[contact].colour);
    std::vector<const trail_marker*> markers;
    for (auto* m = static_cast<const trail_marker*>(head_resolve(r->trails)); m;
         m = static_cast<const trail_marker*>(head_resolve(m->next)))
        if (int(m->colour) == colour && vec3d_length(vec3d_sub(m->corners[0], mover->position)) < 1000)
            markers.push_back(m);
    ASSERT_GE(markers.size(), 4u) << "no trail behind " << mover->display_name(false);
    // Older markers have less life left: the trail fades towards its end.
    int youngest = 0, oldest = 5000;
    for (const trail_marker* m : markers) {
        const int life = m->life_ms;  // a packed field: read by value
        youngest = std::max(youngest, life);
        oldest = std::min(oldest, life);
    }
    EXPECT_GT(youngest, 4500);
    EXPECT_LT(oldest, youngest - 1000);

    // On the picture: the trail's pixels against the same frame without
    // the trails, tinted like the contact's palette colour.
    push();
    const picture shown = frame_shot();
    ASSERT_GT(shown.width, 0);
    const uint32_t hue = trail_vertex_colour(5000, colour);
    std::vector<std::pair<trail_marker*, int>> lives;
    for (auto* m = static_cast<trail_marker*>(head_resolve(r->trails)); m;
         m = static_cast<trail_marker*>(head_resolve(m->next)))
        lives.push_back({m, int(m->life_ms)}), m->life_ms = 0;
    push();
    const picture bare = frame_shot();
    for (auto& [m, life] : lives) m->life_ms = life;
    int lit = 0, tinted = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const uint32_t a = shown.at(x, y), b = bare.at(x, y);
            if (lift(a, b) <= 12) continue;
            ++lit;
            // The added light leans the way the palette colour does.
            int best = 16, best_hue = 16;
            for (int shift : {16, 8, 0}) {
                const int added = channel(a, shift) - channel(b, shift);
                if (best == 16 || added > channel(a, best) - channel(b, best)) best = shift;
                if (best_hue == 16 || channel(hue, shift) > channel(hue, best_hue)) best_hue = shift;
            }
            tinted += best == best_hue;
        }
    EXPECT_GT(lit, 100);
    EXPECT_GT(tinted, lit / 2) << "palette colour 0x" << std::hex << hue;

    // Held still, the craft drops no more; five seconds on every marker is gone.
    for (int i = 0; i < 55; ++i) {
        mover->speed = 0;
        mover->velocity = vec3d(0, 0, 0);
        run(1, 100);
    }
    int left = 0;
    for (auto* m = static_cast<const trail_marker*>(head_resolve(r->trails)); m;
         m = static_cast<const trail_marker*>(head_resolve(m->next)))
        left += int(m->colour) == colour && m->life_ms > 0 &&
                vec3d_length(vec3d_sub(m->corners[0], mover->position)) < 1000;
    EXPECT_EQ(left, 0);
}

// ---- a beam tag ----

// The beams on the tags of `model`'s nodes, the one tuned to scroll (the
// engine's) first.
std::vector<zrLaser*> beams_on(const zrModel* model) {
    std::vector<zrLaser*> out;
    for (zrParticleSystem* e : sfx_manager.effects) {
        auto* beam = dynamic_cast<zrLaser*>(e);
        if (!beam) continue;
        for (const zrModel* node = zrModel::fromHandle(beam->parentNode); node; node = node->parent)
            if (node == model) {
                out.insert(beam->params.scrollSpeed > 0 ? out.begin() : out.end(), beam);
                break;
            }
    }
    return out;
}

// Trails drawn as bitmap beams, the options screen's other contrail setting
// (the demo's configuration draws them as particles).
class BitmapTrailsWindow : public SpaceEffectsWindow {
protected:
    const char* config_text() const override { return "[config]\nContrailFX=BITMAP\n"; }
};

// A fighter under way wears its engine tag's tuned beam ("fighter.Laser.
// ENGINE"). With the game's clock held (no tick slows the parked craft and
// takes its trails off again) the trails are put on as a tick puts them on
// a craft under way; seen from behind, the beam lights pixels at the tail,
// and as frames are drawn the same beam's texture scrolls by the frames'
// own time, so those pixels change while nothing else moves.
TEST_F(BitmapTrailsWindow, AFightersEngineTagShowsItsScrollingBeam) {
    run(3, 0);
    ASSERT_NE(player_craft, nullptr);
    region* r = player_region();
    ASSERT_NE(r, nullptr);
    dynamic* fighter = nullptr;
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next))
        if (std::string(d->display_name(false)) == "Picket One") fighter = d;
    ASSERT_NE(fighter, nullptr);
    camera_set_external_view(3, 0, 4.0f);
    view_target = head_handle(fighter);
    hud_hidden = 1;
    run(1, 0);
    EXPECT_TRUE(beams_on(fighter->get_model()).empty()) << "a parked craft wears no trail";
    fighter->start_trail();
    run(1, 0);
    std::vector<zrLaser*> beams = beams_on(fighter->get_model());
    ASSERT_FALSE(beams.empty()) << "no beam on the fighter's tags";
    const platform::handle32 engine = beams.front()->handle;
    ASSERT_GT(beams.front()->params.scrollSpeed, 0.0f) << "the engine's tuned beam";
    EXPECT_NEAR(beams.front()->params.scrollSpeed, 1.5f, 1e-4f);
    EXPECT_NEAR(beams.front()->params.tiling, 2.0f, 1e-4f);

    const float scroll0 = beams.front()->scroll;
    const picture on = frame_shot();
    ASSERT_GT(on.width, 0);
    // The beams without width (a beam gone dark would end): what the beams
    // alone lit.
    std::vector<std::pair<zrLaser*, float>> widths;
    for (zrLaser* beam : beams) {
        widths.push_back({beam, beam->params.thickness});
        beam->params.thickness = 0;
    }
    const picture off = frame_shot();
    for (auto& [beam, width] : widths) beam->params.thickness = width;
    std::vector<std::pair<int, int>> beam_pixels;
    for (int y = 0; y < on.height; ++y)
        for (int x = 0; x < on.width; ++x)
            if (lift(on.at(x, y), off.at(x, y)) > 16) beam_pixels.push_back({x, y});
    ASSERT_GT(beam_pixels.size(), 30u) << "the beams light nothing";

    // Some frames on, the same beam has scrolled its texture.
    const uint32_t started = platform::time_ms();
    while (platform::time_ms() - started < 400) run(1, 0);
    const picture later = frame_shot();
    const auto* still = dynamic_cast<const zrLaser*>(zrSFXManager::fromHandle(engine));
    ASSERT_NE(still, nullptr) << "the engine's beam went";
    EXPECT_GT(still->scroll, scroll0 + 0.3f);
    int moved = 0;
    for (auto [x, y] : beam_pixels) moved += lift(later.at(x, y), on.at(x, y)) > 8;
    EXPECT_GT(moved, int(beam_pixels.size()) / 10) << beam_pixels.size() << " beam pixels";
}

}  // namespace
