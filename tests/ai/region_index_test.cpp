// The searches of the think step over the region's spatial index give what
// the plain walk of the region's list gives: the same attacker (the nearest,
// the first in the list on a tie), the same target lists in the same order,
// and over whole ticks the same targets, goals, orders and random draws.
// Random regions: clusters and spread, equal positions and distances, large
// hulls, a planet surface, objects that move, arrive and leave mid-tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/ai/ai_fixture.h"

namespace {

using aitest::AiFixture;

class RegionIndex : public AiFixture {
protected:
    void TearDown() override {
        region_index_enabled = true;
        region_index_compact_build = true;
        AiFixture::TearDown();
    }

    // A random region of `count` objects around a few cluster centres at
    // the given scale; some share a position, some are large, some are out
    // of the searches (inactive, docked, cloaked); two sides at war, some
    // grudges, targets pointing anywhere.
    std::vector<dynamic*> populate(std::mt19937& random, int where, int count, double scale) {
        std::vector<dynamic*> made;
        const int kinds[] = {fighter, fighter, fighter, cruiser, carrier, station, tank, trooper, scout, missile};
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<vec3d> centres;
        for (int i = 0; i < 4; ++i) centres.push_back(vec3d(unit(random) * scale, unit(random) * scale, unit(random) * scale));
        for (int i = 0; i < count; ++i) {
            vec3d at;
            const int pick = int(random() % 10);
            if (pick < 2 && !made.empty()) {
                at = made[random() % made.size()]->position;  // a tie in distance
            } else if (pick < 8) {
                const vec3d& c = centres[random() % centres.size()];
                const double spread = scale * 0.02;
                at = vec3d(c.x + unit(random) * spread, c.y + unit(random) * spread, c.z + unit(random) * spread);
            } else {
                at = vec3d(unit(random) * scale * 3, unit(random) * scale * 3, unit(random) * scale * 3);
            }
            dynamic* d = make(kinds[random() % std::size(kinds)], where, at);
            const int size = int(random() % 20);
            d->radius = size == 0 ? float(scale * 0.6) : size < 3 ? float(scale * 0.05) : float(random() % 50);
            d->race = random() % 2 ? 1 : 2;
            d->caste = d->race == 1 ? 0 : 7;
            switch (random() % 12) {
            case 0: d->life = life_deactivated; break;
            case 1: d->state_bits = state_docked; break;
            case 2: d->cloak_state = cloak_on; break;
            default: break;
            }
            track(d, 1 + int(random() % 24));
            made.push_back(d);
        }
        for (dynamic* d : made) {
            if (random() % 3 == 0) d->target = head_handle(made[random() % made.size()]);
            if (random() % 10 == 0) d->add_relation(made[random() % made.size()], true);
        }
        return made;
    }

    // The attacker searches and the target list of `d` with and without
    // the index, compared.
    static void compare_searches(dynamic& d, dynamic& centre, const char* where) {
        const std::pair<int, int> searches[] = {{0, 0}, {0, 2}, {75000, 2}, {(1 << 30) - 1, 2}, {75000, 4}, {3000, 0}};
        for (auto [range, filter] : searches) {
            region_index_enabled = true;
            dynamic* indexed = find_attacker(d, centre, range, filter);
            region_index_enabled = false;
            dynamic* walked = find_attacker(d, centre, range, filter);
            ASSERT_EQ(indexed, walked) << where << " range " << range << " filter " << filter;
        }
        region_index_enabled = true;
        build_target_list(d);
        const std::vector<platform::handle32> indexed(tracked(&d).begin(), tracked(&d).end());
        region_index_enabled = false;
        build_target_list(d);
        const std::vector<platform::handle32> walked(tracked(&d).begin(), tracked(&d).end());
        ASSERT_TRUE(indexed == walked) << where << " target list of " << tracked(&d).size();
        region_index_enabled = true;
    }

    // What a tick decided for each object; objects by their place in the
    // list (handles differ from run to run).
    struct decision {
        int target, goal;
        int order, state;
        std::vector<int> slots;
        bool operator==(const decision&) const = default;
    };
    static std::vector<decision> decisions(int where) {
        std::vector<const object_head*> listed;
        for (dynamic* d = dynamic_resolve(regions[where].objects); d; d = dynamic_resolve(d->next)) listed.push_back(d);
        auto place = [&](platform::handle32 h) {
            const object_head* o = head_resolve(h);
            if (!o) return -1;
            const auto it = std::find(listed.begin(), listed.end(), o);
            return it == listed.end() ? -2 : int(it - listed.begin());
        };
        std::vector<decision> out;
        for (dynamic* d = dynamic_resolve(regions[where].objects); d; d = dynamic_resolve(d->next)) {
            decision x{place(d->target), place(d->goal), d->order, d->state, {}};
            for (platform::handle32 h : tracked(d)) x.slots.push_back(place(h));
            out.push_back(x);
        }
        return out;
    }
    void clear_region(int where) {
        while (dynamic* d = dynamic_resolve(regions[where].objects)) {
            regions[where].remove_dynamic(d, true);
            d->release(false);
            delete d;
        }
    }
};

// Every other round builds the index from the objects' own positions (the
// older build): both builds give what the plain walk gives.
TEST_F(RegionIndex, SearchesMatchThePlainWalkOverRandomRegions) {
    std::mt19937 random(11);
    for (int round = 0; round < 24; ++round) {
        region_index_compact_build = round % 2 == 0;
        const int where = round % 4 == 3 ? surface : sol;
        const double scale = round % 3 == 0 ? 500.0 : round % 3 == 1 ? 60000.0 : 3.0e6;
        std::vector<dynamic*> made = populate(random, where, 1 + int(random() % 300), scale);
        // Inside a tick of the region, as the think step runs.
        region_index_scope tick(regions[where]);
        for (int i = 0; i < 40; ++i) {
            dynamic& d = *made[random() % made.size()];
            dynamic& centre = random() % 3 ? d : *made[random() % made.size()];
            compare_searches(d, centre, "still");
            // Objects move on (a small step or a jump across the region),
            // arrive and leave between the searches.
            for (int m = 0; m < 5; ++m) {
                dynamic& o = *made[random() % made.size()];
                const double step = random() % 4 ? scale * 0.001 : scale;
                o.set_position(vec3d_add(o.position, vec3d(step, -step / 2, step / 3)));
            }
            if (i % 10 == 9) {
                made.push_back(make(fighter, where, vec3d(0, 0, 0)));
                track(made.back(), 4);
                made.back()->race = 2;
                made.back()->caste = 7;
            }
            compare_searches(d, centre, "after moves");
        }
        clear_region(where);
    }
}

// Objects linked (at the list's end, after a listed object, many after the
// same one, at the place of one just unlinked) and unlinked within a tick:
// the index follows them without a build, and the searches still give
// what the plain walk gives, ties in distance broken by the new places.
TEST_F(RegionIndex, SearchesFollowObjectsLinkedAndUnlinkedMidTick) {
    std::mt19937 random(23);
    for (int round = 0; round < 6; ++round) {
        std::vector<dynamic*> made = populate(random, sol, 60 + int(random() % 200), round % 2 ? 500.0 : 60000.0);
        region_index_scope tick(regions[sol]);
        auto some = [&] { return made[random() % made.size()]; };
        auto fresh = [&](const vec3d& at, dynamic* anchor) {
            dynamic* d = make(fighter, nulspace, at);
            regions[nulspace].remove_dynamic(d, false);
            regions[sol].add_dynamic(d, anchor);
            d->race = 2;
            d->caste = 7;
            track(d, 1 + int(random() % 8));
            made.push_back(d);
            return d;
        };
        for (int step = 0; step < 60; ++step) {
            dynamic& d = *some();
            compare_searches(d, random() % 2 ? d : *some(), "before");
            switch (random() % 5) {
            case 0:  // at the end, where another stands: a tie the places break
                fresh(some()->position, nullptr);
                break;
            case 1:  // after a listed object, beside it
                if (dynamic* anchor = some(); anchor->next) fresh(anchor->position, anchor);
                break;
            case 2: {  // a run after the same object, more than the places between fit
                dynamic* anchor = some();
                for (int k = 0; k < 30 && anchor->next; ++k) fresh(anchor->position, anchor);
                break;
            }
            default: {  // unlinked and freed; the next object made may take its memory
                if (made.size() < 10) break;
                const size_t at = random() % made.size();
                dynamic* gone = made[at];
                const vec3d where = gone->position;
                made.erase(made.begin() + std::ptrdiff_t(at));
                for (dynamic* o : made)
                    if (o->target == head_handle(gone)) o->target = {};
                regions[sol].remove_dynamic(gone, true);
                gone->release(false);
                delete gone;
                if (random() % 2) fresh(where, nullptr);
                break;
            }
            }
            compare_searches(d, d, "after the list changed");
        }
        clear_region(sol);
    }
}

TEST_F(RegionIndex, TicksDecideAsThePlainWalkDoes) {
    std::vector<decision> runs[2];
    for (int run = 0; run < 2; ++run) {
        region_index_enabled = run == 0;
        std::mt19937 random(5);
        std::vector<dynamic*> made = populate(random, sol, 400, 60000.0);
        for (dynamic* d : made) {
            d->order = 4;
            d->state = 8;
            d->think_countdown = int32_t(random() % 3000);
        }
        crt::srand(3);
        for (int t = 0; t < 40; ++t) {
            region_update_dynamics(100, regions[sol], true);
            const std::vector<decision> now = decisions(sol);
            runs[run].insert(runs[run].end(), now.begin(), now.end());
        }
        runs[run].push_back({crt::rand(), 0, 0, 0, {}});  // the same draws were made
        clear_region(sol);
    }
    EXPECT_EQ(runs[0].size(), runs[1].size());
    EXPECT_TRUE(runs[0] == runs[1]);
}

}  // namespace
