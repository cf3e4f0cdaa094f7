// Flight-path trail markers: which views show whose trail, the spacing of
// two radii between markers, the region's cap of 512 and the marker's shape.
#include <functional>

#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;

// The import hooks set in SetUp are lambdas without captures, so they read these file-scope
// variables. A test changes the view, the switch or the map region by assigning here, even after
// the hooks are installed.
int trail_test_view = trail_view_external;
bool trail_test_on = true;
region* trail_test_map = nullptr;

class TrailMarkers : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        trail_test_view = trail_view_external;
        trail_test_on = true;
        trail_test_map = nullptr;
        trail_import.trails_on = [] { return trail_test_on; };
        trail_import.view_mode = [] { return trail_test_view; };
        // A contact index of 3 gives colour 43, the value the first test expects, and a negative
        // index gives -1 for a craft without a contact.
        trail_import.contact_colour = [](const dynamic& d) { return d.contact_index >= 0 ? 40 + d.contact_index : -1; };
        trail_import.map_region = [] { return trail_test_map; };
        player = player_record(1, fighter);
        qvtest::the_player = player;
        craft = make(fighter);
        // Every distance in these tests follows from this radius: markers lie 20 behind the craft
        // and need more than 20 of travel between them.
        craft->radius = 10;
        craft->contact_index = 3;
        craft->velocity = vec3d(50, 0, 0);
    }
    void TearDown() override {
        // The hooks are emptied before the base teardown, so none that reads this file's variables
        // stays installed after the test.
        trail_import = {};
        DamageFixture::TearDown();
    }
    static int markers() { return region_from_handle(region_handle(space))->trail_count; }
    dynamic* craft = nullptr;
    craft_record* player = nullptr;
};

TEST_F(TrailMarkers, FirstMarkerSitsTwoRadiiBehindWithTheContactColour) {
    craft->position = vec3d(100, 0, 0);
    craft->drop_trail_marker();
    ASSERT_EQ(markers(), 1);
    const auto* m = static_cast<const trail_marker*>(head_resolve(craft->last_marker));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, trail_marker_flags);
    EXPECT_EQ(m->life_ms, 5000);
    EXPECT_EQ(m->colour, 43u);
    // The craft at x = 100 flies along +x, so two radii of 10 behind it is 80. The forward corner
    // then lies one radius ahead of the marker, at 90.
    EXPECT_DOUBLE_EQ(m->position.x, 80.0);
    // Forward tip and the two lateral corners, one radius out.
    EXPECT_DOUBLE_EQ(m->corners[0].x, 90.0);
    EXPECT_DOUBLE_EQ(m->corners[1].y, 10.0);
    EXPECT_DOUBLE_EQ(m->corners[2].y, -10.0);
}

// A new marker only once the craft is more than two radii (20) from the last.
TEST_F(TrailMarkers, SpacingOfTwoRadii) {
    struct step {
        double x;
        int total;
    };
    // Distances count from the craft's place at the last drop. From 0, moving to 15 or exactly 20
    // adds nothing and 21 adds the second marker; from 21, 30 is only 9 away, while 42 is 21 away
    // and adds the third.
    for (const step s : {step{0, 1}, step{15, 1}, step{20, 1}, step{21, 2}, step{30, 2}, step{42, 3}}) {
        craft->position = vec3d(s.x, 0, 0);
        craft->drop_trail_marker();
        EXPECT_EQ(markers(), s.total) << "at " << s.x;
    }
}

TEST_F(TrailMarkers, CapOf512KeepsTheLastMarker) {
    region* r = region_from_handle(region_handle(space));
    while (r->trail_count < region_trail_cap - 1) r->new_trail_marker();
    // The region was filled to one below the cap, so this drop takes the last free place.
    craft->drop_trail_marker();
    EXPECT_EQ(markers(), region_trail_cap);
    const platform::handle32 last = craft->last_marker;
    // This is far beyond the spacing of 20, so only the cap can refuse the next drop. The refused
    // drop must also leave the craft's handle on its old marker.
    craft->position = vec3d(1000, 0, 0);
    craft->drop_trail_marker();
    EXPECT_EQ(markers(), region_trail_cap);
    EXPECT_EQ(craft->last_marker, last);
}

// Who leaves a trail, by view and state.
TEST_F(TrailMarkers, ViewAndStateRules) {
    struct rule {
        const char* what;
        int view;
        bool map_shows_space, keep_target, targeted;
        // Runs after the row's craft has its passing defaults, so a change breaks just the one
        // condition the row is about.
        std::function<void(dynamic&)> change;
        bool drops;
    };
    const auto none = [](dynamic&) {};
    const std::vector<rule> rules = {
        {"external view", 31, false, false, false, none, true},
        {"trails off", 31, false, false, false, [](dynamic&) { trail_test_on = false; }, false},
        {"no contact", 31, false, false, false, [](dynamic& d) { d.contact_index = -1; }, false},
        {"fixed orbit", 31, false, false, false, [](dynamic& d) { d.maneuver = 5; }, false},
        {"cloaked", 31, false, false, false, [](dynamic& d) { d.cloak_state = 1; }, false},
        {"too slow", 31, false, false, false, [](dynamic& d) { d.velocity = vec3d(10, 0, 0); }, false},
        {"cockpit, kept target", 0, false, true, true, none, true},
        {"cockpit, target not kept", 0, false, false, true, none, false},
        {"cockpit, not the target", 6, false, true, false, none, false},
        {"map showing the region", 32, true, false, false, none, true},
        {"map closed", 32, false, false, false, none, false},
        {"other view", 2, false, false, false, none, false},
    };
    for (const rule& r : rules) {
        // Set again for each row, because the "trails off" row clears the switch and would silence
        // the rows after it.
        trail_test_on = true;
        trail_test_view = r.view;
        trail_test_map = r.map_shows_space ? region_from_handle(region_handle(space)) : nullptr;
        // A new craft per row starts without a marker, so its last_marker handle alone tells
        // whether this row's drop made one. Counting the region's markers would mix in those of
        // earlier rows.
        dynamic* d = make(fighter);
        d->radius = 10;
        d->contact_index = 1;
        d->velocity = vec3d(50, 0, 0);
        r.change(*d);
        player->keep_target = r.keep_target ? 1 : 0;
        player->craft_target = r.targeted ? head_handle(d) : platform::handle32{};
        d->drop_trail_marker();
        EXPECT_EQ(bool(d->last_marker), r.drops) << r.what;
    }
}

}  // namespace
