// The craft waypoint sets: inserting, deleting, advancing, heights, the order
// lists and their cycling, texts, a craft's own set and forgetting objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/world/world_fixture.h"
#include "world/waypoints.h"

namespace {

using platform::handle32;

// Works on the waypoint sets directly, by number. Most tests lay out a set with fill(), place its
// current and last-reached index by hand, run one operation and compare the fields after it.
class Waypoints : public qvtest::WorldFixture {
protected:
    // Fills set s with `orders`, point waypoints at x = 10 * index.
    static void fill(int s, const std::vector<int>& orders) {
        // Clearing first gives the waypoints beyond the given orders their unused order of 200 and
        // resets the current one, so a test that needs a current waypoint sets it after the fill.
        waypoints_clear_set(s);
        waypoint_set& set = *waypoint_sets(s);
        for (size_t i = 0; i < orders.size(); ++i) {
            set.orders[i] = uint8_t(orders[i]);
            set.kinds[i] = waypoint_point;
            set.points[i] = {10.0 * double(i), 0, 0};
        }
    }
    // Returns all eight orders with the unused ones, so a comparison also catches leftovers behind
    // the last waypoint.
    static std::vector<int> orders_of(int s) {
        std::vector<int> out;
        for (uint8_t o : waypoint_sets(s)->orders) out.push_back(o);
        return out;
    }
};

// One table for the editing operations: a set before, the operation, the
// orders, current and last-reached index after.
TEST_F(Waypoints, InsertDeleteAndAdvanceFollowTheirRules) {
    enum op { insert, remove, forward, backward };
    struct row {
        const char* name;
        std::vector<int> orders;
        int current, last_reached;
        op what;
        int result;  // insert's answer
        std::vector<int> orders_after;
        int current_after, last_after;
    };
    // The order of an unused waypoint. The first one ends the set, so a set with eight other
    // orders is full.
    const int E = 200;
    const std::vector<int> full{201, 202, 203, 204, 205, 207, 208, 209};
    // An insert puts order 201 behind the current waypoint and makes it the current one. A
    // last-reached index at or beyond the new waypoint drops to the one before it: inserting at 1
    // turns 2 into 0, while inserting at 2 leaves 0 as it is. A delete does the same, and when the
    // only waypoint goes after being reached, the index becomes -2 and not -1.
    const row rows[] = {
        {"insert into an empty set", {}, -1, -1, insert, 0, {201, E, E, E, E, E, E, E}, 0, -1},
        {"insert into a full set", full, 2, -1, insert, -1, full, 2, -1},
        {"insert after waypoint 7", {201}, 7, -1, insert, -1, {201, E, E, E, E, E, E, E}, 7, -1},
        {"insert in the middle", {203, 204, 205}, 0, 2, insert, 1, {203, 201, 204, 205, E, E, E, E}, 1, 0},
        {"insert keeps an earlier last reached", {203, 204}, 1, 0, insert, 2, {203, 204, 201, E, E, E, E, E}, 2, 0},
        {"delete the only waypoint", {203}, 0, -1, remove, 0, {E, E, E, E, E, E, E, E}, -1, -1},
        {"delete the only waypoint, reached", {203}, 0, 0, remove, 0, {E, E, E, E, E, E, E, E}, -1, -2},
        {"delete in the middle", {203, 204, 205}, 1, 2, remove, 0, {203, 205, E, E, E, E, E, E}, 1, 0},
        {"delete the last", {203, 204, 205}, 2, -1, remove, 0, {203, 204, E, E, E, E, E, E}, 1, -1},
        {"delete without a current one", {203}, -1, -1, remove, 0, {203, E, E, E, E, E, E, E}, -1, -1},
        {"forward", {203, 204, 205}, 1, -1, forward, 0, {203, 204, 205, E, E, E, E, E}, 2, -1},
        {"forward past the last wraps", {203, 204, 205}, 2, -1, forward, 0, {203, 204, 205, E, E, E, E, E}, 0, -1},
        {"forward from the eighth wraps", full, 7, -1, forward, 0, full, 0, -1},
        {"backward", {203, 204, 205}, 2, -1, backward, 0, {203, 204, 205, E, E, E, E, E}, 1, -1},
        {"backward from 0 to the last used", {203, 204, 205}, 0, -1, backward, 0, {203, 204, 205, E, E, E, E, E},
         2, -1},
        {"from none to the first", {203}, -1, -1, forward, 0, {203, E, E, E, E, E, E, E}, 0, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Every row uses set 9, so it is laid out afresh each time and only then given its two
        // indices, which the fill would reset.
        fill(9, r.orders);
        waypoint_set& set = *waypoint_sets(9);
        set.current = int8_t(r.current);
        set.last_reached = int8_t(r.last_reached);
        switch (r.what) {
            case insert: EXPECT_EQ(waypoints_insert(9), r.result); break;
            case remove: waypoints_delete_current(9); break;
            case forward: waypoints_advance(9, true); break;
            case backward: waypoints_advance(9, false); break;
        }
        EXPECT_EQ(orders_of(9), r.orders_after);
        EXPECT_EQ(int{set.current}, r.current_after);
        EXPECT_EQ(int{set.last_reached}, r.last_after);
    }
    // A set number below 0 is answered, not followed: -1 where an index is expected and 0 for an
    // order.
    EXPECT_EQ(waypoints_insert(-1), -1);
    EXPECT_EQ(waypoints_current(-1), -1);
    EXPECT_EQ(waypoints_order_at(-3), 0);
}

TEST_F(Waypoints, MovedWaypointsTakeTheirObjectPointAndRegion) {
    dynamic* ship = make(plain_class);
    fill(3, {203, 204});
    waypoint_set& set = *waypoint_sets(3);
    set.current = 0;
    // The setters act on the current waypoint, so the index is moved before each call.
    waypoints_set_object(&regions[space], 3, ship);
    set.current = 1;
    waypoints_set_position(&regions[other_space], 3, {5, 6, 7});
    // From waypoint 0 the later ones move up with all they hold.
    set.current = 0;
    ASSERT_EQ(waypoints_insert(3), 1);
    EXPECT_EQ(set.object_at(0), ship);
    // The new waypoint has an order but no place yet, and must not keep the point of the one that
    // moved up from 1 to 2.
    EXPECT_EQ(int{set.kinds[1]}, int{waypoint_none});
    EXPECT_EQ(int{set.kinds[2]}, int{waypoint_point});
    EXPECT_EQ(double{set.points[2].x}, 5.0);
    EXPECT_EQ(set.region_at(2), &regions[other_space]);
    set.current = 1;
    waypoints_delete_current(3);
    // Deleting it moves the later waypoint back down together with its region, undoing the insert.
    EXPECT_EQ(set.region_at(1), &regions[other_space]);
    EXPECT_EQ(waypoints_count(3), 2);
    delete ship;
}

TEST_F(Waypoints, WaitStampClearsOnlyWhenLeavingTheWaitJustReached) {
    fill(4, {201, 202, 203});
    waypoint_set& set = *waypoint_sets(4);
    set.last_reached = 0;
    set.current = 1;
    // The stamp belongs to the waypoint right after the last one reached. With 0 reached and 1
    // current, advancing clears it; the next advance starts from 2 and leaves it alone.
    set.wait_stamp = 500;
    waypoints_advance(4, true);
    EXPECT_EQ(int{set.wait_stamp}, 0);
    set.wait_stamp = 500;
    waypoints_advance(4, true);  // current 2 is not last reached + 1
    EXPECT_EQ(int{set.wait_stamp}, 500);
}

TEST_F(Waypoints, PositionsAndTerrainHeights) {
    load(surface);
    dynamic* craft = make(plain_class);
    dynamic* target = make(plain_class);
    regions[surface].add_dynamic(craft, nullptr);
    regions[surface].add_dynamic(target, nullptr);
    craft->position = {1, 2, 300};
    target->position = {50, 60, 70};
    target->radius = 25;

    fill(5, {201, 203, 201});
    waypoint_set& set = *waypoint_sets(5);
    // The set now has one waypoint of each kind: 0 without a place, 1 an object, 2 a point.
    set.kinds[0] = waypoint_none;
    set.current = 1;
    waypoints_set_object(&regions[surface], 5, target);
    set.current = 2;
    waypoints_set_position(&regions[surface], 5, {40, 30, 9999});
    EXPECT_EQ(double{set.points[2].z}, waypoint_point_height);  // a point waypoint always stores 1524
    EXPECT_EQ(set.object_radius(1), 25.0f);
    // A point has no object to take a radius from and answers with 100.
    EXPECT_EQ(set.object_radius(2), 100.0f);
    EXPECT_EQ(set.region_at(1), &regions[surface]);

    struct expect {
        double x, y, z;
    };
    // Asking for a position is not a pure read: with terrain heights available it can lift the
    // waypoint and set its flag, so the order of the checks below matters.
    auto check = [&](int n, expect e) {
        vec3d p = set.position_at(n, *craft);
        EXPECT_EQ(p.x, e.x) << n;
        EXPECT_EQ(p.y, e.y) << n;
        EXPECT_EQ(p.z, e.z) << n;
    };
    // Without terrain heights nothing is lifted.
    check(0, {0, 0, 300});
    check(1, {50, 60, 70});
    check(2, {40, 30, 300});
    EXPECT_EQ(int{set.lifted[1]} + set.lifted[2], 0);

    // Static, so that the lambda below can read it without a capture while the test changes it
    // between checks.
    static float ground = -5;
    world_import.planet_surface_height = [](const region*, double, double, float* h) {
        *h = ground;
        return true;
    };
    check(2, {40, 30, 300});
    EXPECT_EQ(double{set.points[2].z}, waypoint_point_height);  // a negative height counts as 0
    EXPECT_EQ(int{set.lifted[2]}, 1);
    ground = 200;
    // The object's height of 70 plus the ground's 200.
    check(1, {50, 60, 270});
    check(1, {50, 60, 70});  // lifted once only
    // The flag was set while the ground counted as 0, so it has to be cleared before the point can
    // be lifted again. The lift goes into the stored point, 1524 + 200, while the position still
    // has the craft's height.
    set.lifted[2] = 0;
    check(2, {40, 30, 300});
    EXPECT_EQ(double{set.points[2].z}, waypoint_point_height + 200);

    // In space no height is asked for.
    fill(6, {201});
    regions[surface].remove_dynamic(craft, true);
    // Only the craft's region decides here; its position keeps the z of 300 that the next line
    // expects.
    craft->region = region_handle(space);
    EXPECT_EQ(waypoint_sets(6)->position_at(0, *craft).z, 300.0);
    EXPECT_EQ(int{waypoint_sets(6)->lifted[0]}, 0);
    delete craft;
}

TEST_F(Waypoints, OrderListsByGroupAndCyclingForASupportCraftWithGroundVehicles) {
    // The lists end with a 0. A slot without a list gives null, which is turned into an empty
    // vector here.
    auto list = [](int slot) {
        std::vector<int> out;
        const uint8_t* l = waypoint_order_list(slot);
        if (!l) return out;
        for (; *l; ++l) out.push_back(*l);
        return out;
    };
    EXPECT_EQ(list(0), (std::vector<int>{201, 204, 203, 210, 207, 209, 234, 231, 236, 211, 233, 202, 237, 245}));
    EXPECT_EQ(list(40), (std::vector<int>{201, 230, 204, 203, 210, 207, 208, 209, 212, 235, 213, 217, 211, 202, 237}));
    EXPECT_EQ(list(64), (std::vector<int>{201, 204, 203, 210, 207, 208, 209, 211, 202, 237}));
    EXPECT_TRUE(list(65).empty());
    EXPECT_TRUE(list(-1).empty());
    EXPECT_EQ(list(17), (std::vector<int>{201, 209, 233, 212, 235, 216, 213, 217, 211, 202, 237, 245}));

    // An asset with two ground vehicles and six shuttle classes.
    GAMER_CLASS& g = make_gamer();
    AssetClass asset;
    // The tests below depend on how many classes there are, so every entry can simply point at the
    // asset itself.
    asset.oc_classes.assign(2, &asset);
    asset.sc_classes.assign(6, &asset);
    g.asset_cache = asset_class_handles.insert(&asset);
    // The lists are built from the gamer's asset, so they have to be built again once it is
    // registered.
    waypoint_order_lists_init();
    // The two ground vehicles add 222 and 223. The six shuttle classes add 218 to 221 and then 176
    // and 177, because the codes for the fifth and later ones lie in a separate range.
    EXPECT_EQ(list(20), (std::vector<int>{201, 209, 233, 215, 222, 223, 214, 218, 219, 220, 221, 176, 177, 212, 235,
                                          216, 213, 217, 211, 202, 237, 245}));

    fill(20, {233, 245});
    waypoint_set& set = *waypoint_sets(20);
    set.current = 0;
    std::vector<int> seen;
    // Each step looks up the present order in the list and takes the next: from 233 to 215, 222,
    // 223 and 214.
    for (int i = 0; i < 4; ++i) {
        waypoints_cycle_order(20, true);
        seen.push_back(set.orders[0]);
    }
    EXPECT_EQ(seen, (std::vector<int>{215, 222, 223, 214}));
    set.current = 1;
    waypoints_cycle_order(20, true);  // after the last: the first
    EXPECT_EQ(int{set.orders[1]}, 201);
    waypoints_cycle_order(20, false);  // before the first: the last
    EXPECT_EQ(int{set.orders[1]}, 245);
    set.orders[1] = 226;  // not in the list
    waypoints_cycle_order(20, true);
    // An order that is not in the list has no neighbour there, so cycling leaves it as it is.
    EXPECT_EQ(int{set.orders[1]}, 226);
    set.orders[1] = 200;
    waypoints_cycle_order(20, false);
    // An unassigned waypoint gets the first order of the list, even when cycling backward.
    EXPECT_EQ(int{set.orders[1]}, 201);

    // The asset is a local object, so its handle is withdrawn before it goes, and the lists are
    // built again so that later tests do not see its orders.
    asset_class_handles.erase(g.asset_cache);
    waypoint_order_lists_init();
}

TEST_F(Waypoints, OrderTextsAndObjectOrders) {
    struct row {
        int code;
        const char* text;
    };
    // The codes lie at the edges of the ranges: 176 to 187 are DRN5 to DRN16, 188 to 199 are OC5
    // to OC16, and the first four of each kind are in 218 to 225. The other rows fall in the gaps
    // and just past the end.
    for (const row& r : {row{176, "INFO_WS_COL_DRN5"}, row{187, "INFO_WS_COL_DRN16"}, row{188, "INFO_WS_COL_OC5"},
                         row{199, "INFO_WS_COL_OC16"}, row{200, "UNASSIGNED"}, row{201, "INFO_WS_PROCEED"},
                         row{206, "UNASSIGNED"}, row{218, "INFO_WS_COL_DRN1"}, row{225, "INFO_WS_COL_OC4"},
                         row{232, "UNASSIGNED"}, row{245, "INFO_WP_LAND"}, row{246, "UNASSIGNED"},
                         row{0, "UNASSIGNED"}}) {
        EXPECT_STREQ(tactical_order_text(r.code), r.text) << r.code;
    }
    std::vector<int> object_orders;
    // Tries every value a byte can hold, so a code added to the object orders by mistake shows up
    // as well.
    for (int code = 0; code < 256; ++code)
        if (waypoint_order_is_object(code)) object_orders.push_back(code);
    EXPECT_EQ(object_orders, (std::vector<int>{203, 204, 209, 216, 227, 228, 229, 230, 233, 234, 243}));

    fill(8, {209});
    // The set has a waypoint but no current one yet, which gives an empty text. An unused waypoint
    // in the same set reads UNASSIGNED instead.
    EXPECT_STREQ(waypoints_current_order_text(8), "");
    waypoints_set_current(8, 0);
    EXPECT_STREQ(waypoints_current_order_text(8), "INFO_WI_ESCORT");
    EXPECT_STREQ(waypoints_order_text(8, 1), "UNASSIGNED");
    EXPECT_STREQ(waypoints_order_text(-1, 0), "");
}

TEST_F(Waypoints, ACraftsOwnSetAndTheMarineTeams) {
    dynamic* fighter = make(plain_class);
    fighter->owner_slot = 3;
    dynamic* marine = make(plain_class);
    marine->person_id = 90;
    dynamic* stranger = make(plain_class);
    stranger->person_id = 400;

    fill(3, {203, 210});
    waypoint_sets(3)->kinds[0] = waypoint_none;
    // The second waypoint is in use, but the first one alone decides whether the craft has a set.
    EXPECT_EQ(fighter->waypoint_set(), nullptr);  // its first waypoint is empty
    waypoint_sets(3)->kinds[0] = waypoint_point;
    waypoint_sets(3)->last_reached = -2;
    EXPECT_EQ(fighter->waypoint_set(), waypoint_sets(3));
    // Fetching the set has a side effect: the -2 left by deleting a reached waypoint is turned
    // back into -1.
    EXPECT_EQ(int{waypoint_sets(3)->last_reached}, -1);
    EXPECT_EQ(fighter->waypoint_order(1), 210);
    // A set has eight waypoints, 0 to 7, so index 8 is answered with 0.
    EXPECT_EQ(fighter->waypoint_order(8), 0);

    EXPECT_EQ(marine->waypoint_set(), nullptr);
    team_waypoint_map[90] = 50;
    // A craft without an owner slot finds its set through its person: 90 is mapped to set 50. The
    // stranger's person id of 400 leads to none.
    EXPECT_EQ(marine->waypoint_set(), waypoint_sets(50));
    EXPECT_EQ(stranger->waypoint_set(), nullptr);

    waypoints_reset_all();
    // 255 means that the person is in no team, so the reset removes the link as well as the
    // waypoints.
    EXPECT_EQ(int{team_waypoint_map[90]}, 255);
    EXPECT_EQ(waypoints_count(3), 0);
    for (dynamic* d : {fighter, marine, stranger}) delete d;
}

TEST_F(Waypoints, AnObjectLeavingTheWorldBecomesAPointWaypoint) {
    load(space);
    dynamic* target = make(plain_class);
    regions[space].add_dynamic(target, nullptr);
    target->position = {7, 8, 9};
    fill(1, {203, 209});
    fill(2, {209});
    // Two sets share one target, so the removal has to go through all the sets and not stop at the
    // first match.
    for (int s : {1, 2}) {
        waypoint_sets(s)->current = 0;
        waypoints_set_object(&regions[space], s, target);
    }
    waypoint_sets(1)->orders[1] = 200;  // past the end of the list: left alone
    waypoint_sets(1)->kinds[1] = waypoint_object;
    waypoint_sets(1)->objects[1] = head_handle(target);

    regions[space].remove_dynamic(target, true);
    for (int s : {1, 2}) {
        const waypoint_set& set = *waypoint_sets(s);
        EXPECT_EQ(int{set.kinds[0]}, int{waypoint_point});
        // The point keeps the height the object had, 9. The fixed 1524 applies only to points set
        // with waypoints_set_position.
        EXPECT_EQ(double{set.points[0].z}, 9.0);
        EXPECT_EQ(set.region_at(0), &regions[space]);
    }
    EXPECT_EQ(int{waypoint_sets(1)->kinds[1]}, int{waypoint_object});
    delete target;
}

// The navigation's accessors: moving on, the current code and the wait on
// the ground at a surface waypoint.
TEST_F(Waypoints, NavigationAdvancesAndWaitsOnSurfaces) {
    // Unlike waypoints_advance, this does not wrap: on the last waypoint it answers false and
    // stays there. Order 211 with more to follow ends the route, so there is no current waypoint
    // afterwards, yet the answer is true.
    struct {
        const char* name;
        std::vector<int> orders;
        int current;
        bool moved;
        int current_after;
    } moves[] = {
        {"on to the next", {201, 203, 204}, 0, true, 1},
        {"211 finishes with more to follow", {201, 211, 204}, 1, true, -1},
        {"the last one has no next", {201, 203}, 1, false, 1},
        {"no current waypoint", {201, 203}, -1, false, -1},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        fill(3, m.orders);
        waypoint_set& set = *waypoint_sets(3);
        set.current = int8_t(m.current);
        EXPECT_EQ(set.advance(), m.moved);
        EXPECT_EQ(int(set.current), m.current_after);
    }
    // The last row above left the set without a current waypoint, and that gives code 0.
    EXPECT_EQ(waypoint_sets(3)->current_code(), 0);  // none current

    fill(3, {201});
    waypoint_set& set = *waypoint_sets(3);
    set.current = 0;
    // The codes fall into three groups: a wait of five minutes, one of ten seconds, and none at
    // all.
    struct {
        int code;
        int32_t ms;
    } waits[] = {{176, 300000}, {199, 300000}, {216, 300000}, {230, 300000}, {202, 10000}, {212, 10000},
                 {215, 10000},  {245, 10000},  {200, 0},      {211, 0},      {231, 0}};
    for (const auto& w : waits) {
        set.orders[0] = uint8_t(w.code);
        EXPECT_EQ(set.current_code(), w.code);
        set.regions[0] = region_handle(surface);
        EXPECT_EQ(set.wait_time(), w.ms) << w.code;
        // The same order in a space region must give 0, so the wait depends on the waypoint's
        // region as well as on its code.
        set.regions[0] = region_handle(space);
        EXPECT_EQ(set.wait_time(), 0) << w.code;  // no waiting in space
    }
}

TEST_F(Waypoints, OnlyThePlayersCraftClearTheirOwnersSet) {
    // The slots are the edges of the range: 0 and 48 clear their sets, -1 and 49 do not.
    for (int slot : {-1, 0, 48, 49}) {
        SCOPED_TRACE(slot);
        // Slot -1 has no set of the same number, so set 65 is filled in its place and has to keep
        // its two waypoints.
        const int set = slot < 0 ? 65 : slot;  // a set that slot would not own
        fill(set, {201, 203});
        dynamic* d = make(plain_class);
        d->owner_slot = int16_t(slot);
        d->clear_owner_waypoints();
        EXPECT_EQ(waypoints_count(set), slot >= 0 && slot <= 48 ? 0 : 2);
        delete d;
    }
}

}  // namespace
