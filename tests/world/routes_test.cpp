// Routes between regions on a connect.dat made by the writer: the shortest
// route of a branching graph, the cache and its references, marks cleared
// between searches, the first gate of a route, the navigation computer's
// course and the nearest reachable platform.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/world.h"
#include "tests/support/log_capture.h"

namespace {

// Alpha -> Beta -> Epsilon -> Delta and Alpha -> Gamma -> Delta; Zeta stands
// alone; Beta leads back to Alpha.
enum : int { alpha, beta, gamma_, delta, epsilon, zeta, nulspace, region_total };
enum : int { plain_class, station_class, fighter_class, class_total };

std::vector<std::string> radio;

class Routes : public testing::Test {
protected:
    void SetUp() override {
        std::vector<connect_region_desc> list(region_total);
        const char* names[region_total] = {"Alpha", "Beta", "Gamma", "DeltaZ", "Epsilon", "Zeta", "nulspace"};
        for (int i = 0; i < region_total; ++i) {
            list[size_t(i)].names = {names[i], "", "", "", ""};
            list[size_t(i)].location_base = int16_t(100 + 10 * i);
        }
        jump(list, alpha, {beta, gamma_});
        jump(list, beta, {alpha, epsilon});
        jump(list, gamma_, {delta});
        jump(list, epsilon, {delta});
        ASSERT_EQ(connect_read(*connect_file_bytes(list), "connect.dat"), "");
        objdef_table.assign(class_total, objdef{});
        objdef_table[station_class].class_type = 26;
        objdef_table[fighter_class].class_type = 22;
        objdef_count = class_total;
        radio.clear();
        world_import.radio_message_post = [](int channel, const char* text, const char* voice, const char*, int ms,
                                             int colour, int) {
            radio.push_back(std::to_string(channel) + ":" + text + ":" + voice + ":" + std::to_string(ms) + ":" +
                            std::to_string(colour));
        };
        ASSERT_EQ(craft_records_static_build(), 0);
        ASSERT_EQ(waypoints_static_build(), 0);
    }

    void TearDown() override {
        route_cache_free();
        region_unload_all();
        while (group_flush_one()) {
        }
        craft_records_static_tear_down();
        waypoints_static_tear_down();
        world_import = {};
        dynamics_import = {};
        connect_free();
        objdef_table.clear();
        objdef_count = 0;
        if (program_log) qvtest::stop_log();
        EXPECT_EQ(head_count(), 0u);
        EXPECT_EQ(block_count(), 0u);
        object_handles_reset();
    }

    // Jump points (kind 4) of a region, one to each region given, in order.
    static void jump(std::vector<connect_region_desc>& list, int from, std::vector<int16_t> to) {
        for (int16_t next : to) {
            connect_location_desc l;
            l.id = int16_t(list[size_t(from)].location_base + int16_t(list[size_t(from)].locations.size()));
            l.kind = 4;
            l.name = "gate";
            l.links = {next};
            list[size_t(from)].locations.push_back(l);
        }
    }

    // Loads a region with a static object on each of its locations.
    static void load(int index) {
        object_group* g = group_create(std::string(regions[index].name()) + ".3DC");
        group_link(g);
        regions[index].group = g->handle;
        regions[index].loaded = 1;
        loaded_regions_append(&regions[index]);
        for (region_location& l : region_locations(regions[index])) {
            auto* gate = new object_core;
            gate->region = region_handle(index);
            l.static_object = head_handle(gate);
            group_add_static(*g, gate);
        }
    }

    static dynamic* make(int class_index, int where) {
        auto* d = new dynamic;
        d->flags = object_placed | object_is_dynamic;
        d->owner_slot = -1;
        d->person_id = -1;
        d->class_index = int16_t(class_index);
        d->objdef = d->core_def = objdef_handle(class_index);
        d->life = life_active;
        d->region = region_handle(where);
        regions[where].add_dynamic(d, nullptr);
        return d;
    }

    static std::vector<int> hops(const region_route& r, int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) out.insert(out.end(), {r.hops[i][0], r.hops[i][1], r.hops[i][2]});
        return out;
    }
};

TEST_F(Routes, TheShortestRouteOfABranchingGraph) {
    struct row {
        const char* name;
        int from, to;
        int length;
        std::vector<int> hops;
    } rows[] = {
        {"one hop", alpha, beta, 1, {100, alpha, beta}},
        {"two hops by Gamma, not three by Beta", alpha, delta, 2, {101, alpha, gamma_, 120, gamma_, delta}},
        {"back through Alpha", beta, gamma_, 2, {110, beta, alpha, 101, alpha, gamma_}},
        {"one way only", delta, alpha, route_not_found, {}},
        {"alone", alpha, zeta, route_not_found, {}},
        {"a bad index", alpha, 99, route_not_found, {}},
    };
    for (const row& r : rows) {
        region_route* route = route_between(r.from, r.to);
        EXPECT_EQ(route_length, r.length) << r.name;
        if (r.hops.empty()) {
            EXPECT_EQ(route, nullptr) << r.name;
            continue;
        }
        ASSERT_NE(route, nullptr) << r.name;
        EXPECT_EQ(hops(*route, r.length), r.hops) << r.name;
        EXPECT_EQ(route->hop_count, r.length) << r.name;
        route_release(route);
        EXPECT_EQ(route_cache, nullptr) << r.name;
    }
    // A limit below the route's length finds nothing.
    route_clear_marks();
    EXPECT_EQ(route_find(alpha, delta, "", 2), nullptr);
    EXPECT_EQ(route_length, route_not_found);
}

TEST_F(Routes, TheCacheCountsItsHoldersAndTheLastReleaseFreesTheRoute) {
    region_route* first = route_between(alpha, delta);
    ASSERT_NE(first, nullptr);
    // The route's regions stay marked until the next caller clears them.
    EXPECT_NE(regions[gamma_].flags & 0x01, 0);
    EXPECT_EQ(regions[beta].flags & 0x01, 0);  // tried and given up
    region_route* second = route_between(alpha, delta);
    EXPECT_EQ(second, first);
    EXPECT_EQ(route_length, 0);  // from the cache
    EXPECT_EQ(first->references, 2);
    route_hud_current = first;
    route_release(second);
    EXPECT_EQ(route_cache, first);
    EXPECT_EQ(route_hud_current, first);
    route_release(first);
    EXPECT_EQ(route_cache, nullptr);
    EXPECT_EQ(route_hud_current, nullptr);  // the HUD lets go of the freed route
    // Newest first.
    region_route* a = route_between(alpha, beta);
    region_route* b = route_between(alpha, gamma_);
    EXPECT_EQ(route_cache, b);
    EXPECT_EQ(b->next, a);
    route_release(a);
    EXPECT_EQ(route_cache, b);
    EXPECT_EQ(b->next, nullptr);
    route_release(b);
    // The search is logged with its label while the debug log is open.
    qvtest::start_log();
    route_release(route_find(alpha, beta, "Wing 1", 32));
    EXPECT_NE(qvtest::stop_log().find("Wing 1 Searching for route from Alpha to Beta\n"), std::string::npos);
}

TEST_F(Routes, TheFirstGateIsTheJumpPointOfHopZero) {
    load(alpha);
    dynamic* craft = make(fighter_class, alpha);
    object_core* gate = route_first_gate(*craft, alpha, delta);
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(head_handle(gate) == region_locations(regions[alpha])[1].static_object);
    EXPECT_EQ(int(craft->route_position), alpha);
    EXPECT_EQ(route_cache, nullptr);  // released before returning
    EXPECT_EQ(route_first_gate(*craft, alpha, zeta), nullptr);
}

TEST_F(Routes, TheNavigationComputerSetsACourseOrSaysItCannot) {
    load(alpha);
    static dynamic* player = nullptr;
    player = make(fighter_class, alpha);
    dynamics_import.player_craft = [] { return player; };
    route_autopilot_to(alpha, "delta");
    EXPECT_TRUE(player->target == region_locations(regions[alpha])[1].static_object);
    EXPECT_EQ(int(player->goal_region), delta);
    EXPECT_EQ(int(player->state), 2);
    EXPECT_EQ(int(player->order), 13);
    ASSERT_EQ(radio.size(), 1u);
    EXPECT_NE(radio[0].find(":ZRV82ANO.WAV:500:15"), std::string::npos) << radio[0];
    EXPECT_EQ(radio[0].rfind("4:", 0), 0u);
    EXPECT_EQ(route_cache, nullptr);
    // No region of that name, or no way there.
    route_autopilot_to(alpha, "Nowhere");
    route_autopilot_to(alpha, "zeta");  // "ZETAZ" does not exist either
    ASSERT_EQ(radio.size(), 3u);
    EXPECT_NE(radio[1].find("ZRV82BNO.WAV"), std::string::npos);
    EXPECT_NE(radio[2].find("ZRV82BNO.WAV"), std::string::npos);
    player = nullptr;
}

TEST_F(Routes, TheNearestPlatformIsTheFewestHopsAway) {
    for (int r : {epsilon, beta, alpha}) load(r);  // Epsilon is searched first
    dynamic* craft = make(fighter_class, alpha);
    dynamic* far = make(station_class, epsilon);
    dynamic* near = make(station_class, beta);
    dynamic* dead = make(station_class, alpha);
    dead->life = 0;  // not active: no home
    EXPECT_EQ(route_nearest_of_types(*craft, 26, 43, 43), near);
    near->derelict = 1;
    EXPECT_EQ(route_nearest_of_types(*craft, 26, 43, 43), far);
    // One in the craft's own region is taken at once.
    dead->life = life_active;
    EXPECT_EQ(route_nearest_of_types(*craft, 26, 43, 43), dead);
    // None of the types: none.
    EXPECT_EQ(route_nearest_of_types(*craft, 11, 25, 43), nullptr);
    EXPECT_EQ(route_cache, nullptr);
}

}  // namespace

// The route search gives the deepening walk's answer (the same hops, length
// and marks) on random charts: repeated and self links, gates of kind 5,
// regions marked before the search, limits below the route's length.
class RouteCharts : public testing::Test {
protected:
    void TearDown() override {
        route_cache_free();
        connect_free();
    }
    // The search as the deepening walk runs it.
    static region_route* deepening(int from, int to, int limit, int32_t& length) {
        auto* route = new region_route;
        for (int depth = 1; depth < limit && depth <= route_search_limit; ++depth) {
            if (!route_search_depth(*route, 0, depth, from, to)) continue;
            length = depth;
            return route;
        }
        delete route;
        length = route_not_found;
        return nullptr;
    }
    static std::vector<int16_t> flags() {
        std::vector<int16_t> out;
        for (int i = 0; i < region_count; ++i) out.push_back(regions[i].flags);
        return out;
    }
};

TEST_F(RouteCharts, TheSearchMatchesTheDeepeningWalk) {
    std::mt19937 random(23);
    for (int chart = 0; chart < 60; ++chart) {
        const int count = 2 + int(random() % 12);
        std::vector<connect_region_desc> list(size_t(count) + 1);
        for (int i = 0; i <= count; ++i) {
            list[size_t(i)].names = {i == count ? "nulspace" : "R" + std::to_string(i), "", "", "", ""};
            list[size_t(i)].location_base = int16_t(100 + 40 * i);
        }
        for (int i = 0; i < count; ++i) {
            const int gates = int(random() % 4);
            for (int g = 0; g < gates; ++g) {
                connect_location_desc l;
                l.id = int16_t(list[size_t(i)].location_base + int16_t(list[size_t(i)].locations.size()));
                const int kinds[] = {4, 4, 6, 5, 1};
                l.kind = int16_t(kinds[random() % 5]);
                l.name = "gate";
                l.links = {int16_t(random() % count)};
                list[size_t(i)].locations.push_back(l);
            }
        }
        ASSERT_EQ(connect_read(*connect_file_bytes(list), "connect.dat"), "");
        for (int search = 0; search < 30; ++search) {
            const int from = int(random() % count), to = int(random() % count);
            const int limit = random() % 4 == 0 ? int(random() % 4) : 32;
            std::vector<int16_t> marks(static_cast<size_t>(region_count));
            for (int16_t& m : marks) m = random() % 6 == 0 ? 1 : 0;
            for (int i = 0; i < region_count; ++i) regions[i].flags = marks[size_t(i)];
            int32_t expected_length = 0;
            region_route* expected = deepening(from, to, limit, expected_length);
            const std::vector<int16_t> expected_marks = flags();
            for (int i = 0; i < region_count; ++i) regions[i].flags = marks[size_t(i)];
            region_route* found = route_find(from, to, "", limit);
            ASSERT_EQ(found != nullptr, expected != nullptr) << chart << " " << from << " " << to;
            EXPECT_EQ(route_length, expected_length);
            EXPECT_EQ(flags(), expected_marks);
            if (found) {
                EXPECT_EQ(std::memcmp(found->hops, expected->hops, sizeof found->hops), 0);
                route_release(found);
            }
            delete expected;
        }
        connect_free();
    }
}
