// A region's object lists: the walk, linking, the purge, release, the cycle
// check, trail markers, TI tags, field locations and statics, groups, and
// forgetting an object across every loaded region.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "tests/support/test_support.h"
#include "world/connect.h"
#include "world/connect_writer.h"
#include "world/group.h"
#include "world/imports.h"
#include "world/objects.h"
#include "world/region.h"
#include "world/region_records.h"
#include "world/walk_ahead.h"

namespace {

using platform::handle32;

// no_class is index 0, which the field test below relies on as the mark of a static without a
// class. The other names say what a purge should make of an object of that class.
enum : int { no_class, fighter_2min, fighter_90min, no_wreck, hidden_wreck, class_count };
enum : int { sol, nulspace, surface, vega, region_total };

// At namespace scope because the hook that counts is a lambda without captures.
int contact_rebuilds = 0;

// The fixture builds four regions and a small class table, but loads no region; a test does that
// with load where it needs a group. TearDown then demands that no object head and no block is
// left, so whatever a test takes out of a region's lists it must delete itself.
class RegionObjects : public testing::Test {
protected:
    void SetUp() override {
        std::vector<connect_region_desc> list(region_total);
        list[sol].names = {"Sol", "", "", "", ""};
        // The band limits are percentages of the body's radius: with a radius of 1,000 the ring's
        // 200 to 300 becomes 2,000 to 3,000.
        list[sol].locations = {
            {.id = 0, .kind = 10, .name = "Equal band", .field_inner = 50, .field_outer = 50},
            {.id = 1, .kind = 10, .name = "Ring", .field_inner = 200, .field_outer = 300},
            {.id = 2, .kind = 12, .name = "Cloud", .field_inner = 0, .field_outer = 100},
        };
        list[nulspace].names = {"NulSpace", "", "", "", ""};
        list[surface].names = {"Sol surface", "", "", "", ""};
        list[surface].surface_kind = 3;
        list[vega].names = {"Vega", "", "", "", ""};
        std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");

        objdef_table.assign(class_count, objdef{});
        objdef_table[fighter_2min].wreck_minutes = 2;
        objdef_table[fighter_90min].wreck_minutes = 90;
        objdef_table[hidden_wreck].wreck_minutes = 2;
        objdef_table[hidden_wreck].class_flags = 0x100000;
        objdef_count = class_count;
        contact_rebuilds = 0;
        // Emptying the table first drops hooks set by an earlier test, some of which point at data
        // that is gone by now.
        world_import = {};
        world_import.contact_list_rebuild = [] { ++contact_rebuilds; };
        multiplayer_program = true;
    }
    // The order matters. Unloading the regions leaves their groups cached, so these are flushed
    // next; craft records survive the unload and are destroyed here. After that the head and block
    // counts must be zero.
    void TearDown() override {
        region_unload_all();
        // One call frees one group and answers false when it finds none to free. Groups marked as
        // kept are passed over, so a test that marks one has to unmark it again.
        while (group_flush_one()) {
        }
        for (auto& record : craft) record.reset();
        world_import = {};
        connect_free();
        objdef_table.clear();
        objdef_count = 0;
        multiplayer_program = false;
        EXPECT_EQ(head_count(), 0u);
        EXPECT_EQ(block_count(), 0u);
        object_handles_reset();
    }

    region& at(int index) { return regions[index]; }
    // Loads a region by hand. The group must be linked for the flush to find it, and the region
    // must join the loaded list for the walks over loaded regions to reach it.
    object_group* load(int index) {
        object_group* g = group_create(std::string(at(index).name()) + ".3DC");
        group_link(g);
        at(index).group = g->handle;
        at(index).loaded = 1;
        loaded_regions_append(&at(index));
        return g;
    }
    // A heap object of the world (not a craft record).
    static dynamic* make(int class_index = no_class) {
        auto* d = new dynamic;
        d->flags = object_placed | object_is_dynamic;
        // -1 marks an object that belongs to no craft slot, so a purge or an unload deletes it. A
        // slot of 0 or more marks a craft record, which is taken off the list but not freed.
        d->owner_slot = -1;
        d->class_index = int16_t(class_index);
        d->objdef = d->core_def = objdef_handle(class_index);
        d->life = life_active;
        return d;
    }
    static object_core* make_shot(int16_t class_index) {
        auto* s = new object_core;
        s->flags = object_placed | object_is_shot;
        s->class_index = class_index;
        return s;
    }
    // The region itself keeps the place of this walk, so a second one started on the same region
    // before the first has ended would disturb it.
    static std::vector<object_head*> walk(region& r) {
        std::vector<object_head*> seen;
        for (object_head* h = r.first_object(); h; h = r.next_object()) seen.push_back(h);
        return seen;
    }
    // Follows the links directly and leaves the region's own walk untouched. It shows dynamics
    // alone, and since it returns a copy, a caller may remove objects while going through it.
    static std::vector<dynamic*> listed(region& r) {
        std::vector<dynamic*> seen;
        for (dynamic* d = dynamic_resolve(r.objects); d; d = dynamic_resolve(d->next)) seen.push_back(d);
        return seen;
    }
    // Static craft records, as the craft table keeps them.
    std::unique_ptr<dynamic> craft[3];
};

TEST_F(RegionObjects, WalkVisitsStaticsDynamicsShotsAndMarkersInOrder) {
    EXPECT_EQ(at(vega).first_object(), nullptr);
    EXPECT_EQ(at(vega).next_object(), nullptr);

    // A region that is not loaded can still hold markers, and the walk reaches them although there
    // are no statics, dynamics or shots before them.
    trail_marker* only = at(vega).new_trail_marker();
    EXPECT_EQ(walk(at(vega)), std::vector<object_head*>{only});

    object_group* g = load(sol);
    auto* s1 = new object_core;
    auto* s2 = new object_core;
    // Statics go in at the head, so s2 is added first to come out second. Markers do the same,
    // which is why m1, made last, is expected before m2, while dynamics join at the tail.
    group_add_static(*g, s2);
    group_add_static(*g, s1);
    EXPECT_EQ(g->object_count, 2);
    dynamic* a = make();
    dynamic* b = make();
    at(sol).add_dynamic(a, nullptr);
    at(sol).add_dynamic(b, nullptr);
    object_core* shot = make_shot(3);
    at(sol).add_shot(shot);
    trail_marker* m2 = at(sol).new_trail_marker();
    trail_marker* m1 = at(sol).new_trail_marker();
    std::vector<object_head*> expected{s1, s2, a, b, shot, m1, m2};
    EXPECT_EQ(walk(at(sol)), expected);
    EXPECT_EQ(int{at(sol).walk_phase}, 3);
    // Asking again after the end gives null once more and does not start the walk over.
    EXPECT_EQ(at(sol).next_object(), nullptr);
    // Two statics, two dynamics and one shot; the two markers are not counted among the group's
    // objects.
    EXPECT_EQ(g->object_count, 5);
}

TEST_F(RegionObjects, AddDynamicPlacesByAnchorAndSetsRegionAndHome) {
    load(sol);
    dynamic* first = make();
    dynamic* second = make();
    dynamic* outsider = make();
    // A record whose head says it is no full object, as a shot's does.
    dynamic* not_full = make();
    not_full->flags &= ~object_is_dynamic;
    // The return value reports an insertion behind an anchor, not success: without an anchor the
    // object is listed and the answer is still null.
    EXPECT_EQ(at(sol).add_dynamic(first, nullptr), nullptr);
    EXPECT_EQ(at(sol).add_dynamic(second, nullptr), nullptr);

    struct anchor_case {
        const char* what;
        dynamic* anchor;
        bool inserted;
    };
    // With first and second listed, the good anchor gives first, d, second. The two unusable
    // anchors put the object at the tail instead of refusing it.
    const anchor_case cases[] = {
        {"anchor in the list", first, true},
        {"anchor not in the list", outsider, false},
        {"anchor that is not a full dynamic", not_full, false},
    };
    for (const anchor_case& c : cases) {
        SCOPED_TRACE(c.what);
        dynamic* d = make();
        dynamic* answer = at(sol).add_dynamic(d, c.anchor);
        std::vector<dynamic*> seen = listed(at(sol));
        if (c.inserted) {
            EXPECT_EQ(answer, d);
            EXPECT_EQ(seen[1], d);
        } else {
            EXPECT_EQ(answer, nullptr);
            EXPECT_EQ(seen.back(), d);
        }
        EXPECT_EQ(d->region, region_handle(sol));
        EXPECT_EQ(d->home_region, region_handle(sol));
        EXPECT_EQ(int{d->contact_index}, -1);
    }
    // Two objects to begin with and one from each of the three cases; the contact list was rebuilt
    // once for each of these five.
    EXPECT_EQ(int{at(sol).dynamic_count}, 5);
    EXPECT_EQ(contact_rebuilds, 5);
    // These two served as anchors without ever being listed, so no region will free them.
    delete outsider;
    delete not_full;

    // Nulspace (any case) and planet surfaces are nobody's home.
    for (int index : {nulspace, surface}) {
        dynamic* d = make();
        // A home set beforehand shows that it is left alone, while the region is still updated.
        d->home_region = region_handle(vega);
        at(index).add_dynamic(d, nullptr);
        EXPECT_EQ(d->home_region, region_handle(vega)) << index;
        EXPECT_EQ(d->region, region_handle(index));
    }
}

TEST_F(RegionObjects, RemoveDynamicUnlinksOnlyListedObjects) {
    object_group* g = load(sol);
    dynamic* a = make();
    dynamic* b = make();
    dynamic* c = make();
    for (dynamic* d : {a, b, c}) at(sol).add_dynamic(d, nullptr);
    // A value other than zero, to show that the coverage is reset even though neither of the next
    // two calls unlinks anything.
    at(sol).probe_coverage = 7;
    dynamic* stranger = make();
    at(sol).remove_dynamic(stranger, true);
    at(sol).remove_dynamic(nullptr, true);
    EXPECT_EQ(int{at(sol).probe_coverage}, 0);
    EXPECT_EQ(int{at(sol).dynamic_count}, 3);
    EXPECT_EQ(listed(at(sol)), (std::vector<dynamic*>{a, b, c}));

    // Taking b from the middle has to join a to c, and taking a next has to move the head of the
    // list. The removed object's own link is cleared so that it no longer leads into the list.
    at(sol).remove_dynamic(b, true);
    EXPECT_EQ(listed(at(sol)), (std::vector<dynamic*>{a, c}));
    EXPECT_FALSE(b->next);
    at(sol).remove_dynamic(a, true);
    EXPECT_EQ(listed(at(sol)), (std::vector<dynamic*>{c}));
    EXPECT_EQ(int{at(sol).dynamic_count}, 1);
    EXPECT_EQ(g->object_count, 1);
    // Removing unlinks but does not free, so the objects taken off remain the test's to delete.
    delete a;
    delete b;
    delete stranger;
    // An empty list: nothing to do.
    at(vega).remove_dynamic(c, true);
}

TEST_F(RegionObjects, ShotsNeedALoadedGroupAndGatherBehindTheFirstOfTheirClass) {
    // Without a loaded group the region does not take the shot, and since it is on no list the
    // caller still owns it.
    object_core* lost = make_shot(1);
    at(vega).add_shot(lost);
    EXPECT_FALSE(at(vega).shots);
    delete lost;

    load(sol);
    object_core* a1 = make_shot(1);
    object_core* b1 = make_shot(2);
    object_core* a2 = make_shot(1);
    object_core* a3 = make_shot(1);
    object_core* b2 = make_shot(2);
    // The list grows as a1; a1 b1; a1 a2 b1; a1 a3 a2 b1; and at last b2 at the tail. Shots of one
    // class stay together, but not in the order in which they were fired.
    for (object_core* s : {a1, b1, a2, a3, b2}) at(sol).add_shot(s);
    std::vector<object_core*> seen;
    for (object_core* s = static_cast<object_core*>(head_resolve(at(sol).shots)); s;
         s = static_cast<object_core*>(head_resolve(s->next))) {
        seen.push_back(s);
    }
    // a2 goes behind a1 (which has a successor); a3 behind a1 again; b2 has
    // no earlier b with a successor until a1's run: b1 has none, so the tail.
    EXPECT_EQ(seen, (std::vector<object_core*>{a1, a3, a2, b1, b2}));
    EXPECT_EQ(a1->region, region_handle(sol));
}

// One row sets up a single dead object and says what the purge should make of it. For a freed
// object the countdown and life columns are not read; for a kept one, life 0 stands for
// life_active.
struct purge_case {
    const char* what;
    bool multiplayer;
    bool keep;
    int class_index;
    uint32_t extra_flags;
    int32_t tag_flags;  // -1: no TI tag
    bool kept;
    int32_t countdown;
    uint8_t life;
};

TEST_F(RegionObjects, PurgeTurnsWrecksIntoDerelictsOrFreesTheDead) {
    // The countdown is the class's wreck minutes in milliseconds: 2 × 60,000 = 120,000. In
    // multiplayer 90 minutes are held to 540,000, which is 9 minutes, while single player gives
    // the full 5,400,000.
    const purge_case cases[] = {
        {"keep wrecks, 2 minutes", true, true, fighter_2min, 0, -1, true, 120000, 0},
        {"keep wrecks, 90 minutes", true, true, fighter_90min, 0, -1, true, 540000, 0},
        {"single player, 90 minutes", false, true, fighter_90min, 0, -1, true, 5400000, 0},
        {"hidden wreck", true, true, hidden_wreck, 0, -1, true, 120000, life_deactivated},
        {"network-mastered wreck", true, true, fighter_2min, object_remote, -1, false, 0, 0},
        {"network-mastered, single player", false, true, fighter_2min, object_remote, -1, true, 120000, 0},
        {"keep wrecks off", true, false, fighter_2min, 0, -1, false, 0, 0},
        {"no wreck life", true, true, no_wreck, 0, -1, false, 0, 0},
        {"TI tag gone", true, true, fighter_2min, 0, ti_tag_gone, false, 0, 0},
        {"TI tag unsaved", true, true, fighter_2min, 0, ti_tag_unsaved, false, 0, 0},
        {"TI tag plain", true, true, fighter_2min, 0, 0, true, 120000, 0},
    };
    load(sol);
    for (const purge_case& c : cases) {
        SCOPED_TRACE(c.what);
        multiplayer_program = c.multiplayer;
        dynamic* alive = make(no_wreck);
        dynamic* dead = make(c.class_index);
        dead->flags |= c.extra_flags;
        // A lifetime of -1 is what makes this object dead for the purge; the one named alive keeps
        // its default.
        dead->lifetime = -1;
        ti_tag* tag = nullptr;
        if (c.tag_flags >= 0) {
            tag = new ti_tag(1, 2, dead, c.tag_flags);
            at(sol).add_ti_tag(tag);
            // The tie runs both ways: the tag was made with the object, and the object needs the
            // tag's handle for the purge to find the tag's flags.
            dead->keyed_record = tag->handle;
        }
        at(sol).add_dynamic(dead, nullptr);
        at(sol).add_dynamic(alive, nullptr);
        // Taken before the purge, because the pointer may be freed by it. A handle can still be
        // asked afterwards and then gives null.
        handle32 dead_h = head_handle(dead);
        at(sol).purge_dead(c.keep);
        if (c.kept) {
            ASSERT_EQ(listed(at(sol)), (std::vector<dynamic*>{dead, alive}));
            EXPECT_EQ(int{dead->rebuild_countdown}, c.countdown);
            EXPECT_EQ(int{dead->derelict}, 1);
            EXPECT_EQ(int{dead->life}, c.life ? c.life : life_active);
            // A kept wreck would still be listed in the next case, so it is unlinked and deleted
            // here.
            at(sol).remove_dynamic(dead, true);
            delete dead;
        } else {
            EXPECT_EQ(listed(at(sol)), (std::vector<dynamic*>{alive}));
            EXPECT_EQ(head_resolve(dead_h), nullptr);
            // Freeing the object does not by itself mark the tag: the unsaved tag goes in without
            // the gone flag and must come out without it.
            if (tag) {
                // A tag whose object is gone for good (no wreck life) says so.
                EXPECT_EQ(tag->flags & ti_tag_gone, c.class_index == no_wreck || (c.tag_flags & ti_tag_gone) ? 1 : 0);
            }
        }
        if (tag) at(sol).remove_ti_tag(tag);
        at(sol).remove_dynamic(alive, true);
        delete alive;
    }
}

TEST_F(RegionObjects, PurgeSelectsCandidatesAndKeepsCraftRecords) {
    load(sol);
    dynamic* vanished = make(no_wreck);
    vanished->life = life_vanished;
    dynamic* rebuilding = make(no_wreck);
    rebuilding->life = life_vanished;
    // With a rebuild still counting down, a vanished object is waiting to return and must stay
    // listed; the first one, without a countdown, is freed.
    rebuilding->rebuild_countdown = 10;
    dynamic* arriving = make(no_wreck);
    arriving->lifetime = -1;
    // The running arrival timer protects this object although its lifetime has run out.
    arriving->arrival_fx_timer = 5;
    craft[0] = std::make_unique<dynamic>();
    dynamic* record = craft[0].get();
    record->flags = object_placed | object_is_dynamic;
    record->owner_slot = 66;
    record->lifetime = -1;
    // The record's model handle holds the record itself, not a real model:
    // the release hook a model loaded by an earlier test left must not
    // delete it.
    void (*const loaded_models_release)(zrModel*) = model_release;
    model_release = nullptr;
    record->model = model_handles().insert(reinterpret_cast<zrModel*>(record));
    record->items = block_alloc(8, "Test", 1);  // stands for the on-foot item manager
    items_release = [](handle32 items, zrModel*) { block_free(items); };
    for (dynamic* d : {vanished, record, rebuilding, arriving}) at(sol).add_dynamic(d, nullptr);
    handle32 vanished_h = head_handle(vanished);
    at(sol).purge_dead(true);
    EXPECT_EQ(listed(at(sol)), (std::vector<dynamic*>{rebuilding, arriving}));
    EXPECT_EQ(head_resolve(vanished_h), nullptr);
    // The record has left the region's list but not memory: its handle still leads to it, while
    // its model and items have been given up.
    EXPECT_EQ(head_resolve(head_handle(record)), record);
    EXPECT_FALSE(record->model);
    EXPECT_FALSE(record->items);
    EXPECT_EQ(model_handles().size(), 0u);
    EXPECT_EQ(block_count(), 0u);
    // Both hooks are globals and are put back, so that a later test does not run this one's.
    items_release = nullptr;
    model_release = loaded_models_release;
    for (dynamic* d : {rebuilding, arriving}) d->lifetime = 0;
}

TEST_F(RegionObjects, PurgeRemovesDeadShots) {
    object_group* g = load(sol);
    object_core* expired = make_shot(1);
    expired->lifetime = -1;
    object_core* drained = make_shot(1);
    // Shots are dropped at a lifetime of -1, and this one at -2 must stay. A test for anything
    // below zero would wrongly remove it.
    drained->lifetime = -2;
    object_core* vanished = make_shot(2);
    vanished->life = life_vanished;
    object_core* flying = make_shot(2);
    for (object_core* s : {expired, drained, vanished, flying}) at(sol).add_shot(s);
    int before = g->object_count;
    at(sol).purge_dead(false);
    std::vector<object_core*> seen;
    for (object_core* s = static_cast<object_core*>(head_resolve(at(sol).shots)); s;
         s = static_cast<object_core*>(head_resolve(s->next))) {
        seen.push_back(s);
    }
    EXPECT_EQ(seen.size(), 2u);
    // Membership is checked instead of order, because adding a shot sorts it in with its class.
    EXPECT_NE(std::find(seen.begin(), seen.end(), drained), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), flying), seen.end());
    EXPECT_EQ(g->object_count, before - 2);
}

TEST_F(RegionObjects, ACyclicListWithTheDebugLogOpenEndsTheProgram) {
    qvtest::TempDir dir;
    // The fatal error log is written to the current directory, so the test moves into a temporary
    // one and reads the file there.
    qvtest::ScopedCwd cwd(dir.path());
    load(sol);
    dynamic* a = make();
    dynamic* b = make();
    at(sol).add_dynamic(a, nullptr);
    at(sol).add_dynamic(b, nullptr);
    // Now a leads to b and b back to a, so a plain walk along the links would not end.
    b->next = head_handle(a);
    // Closed log: no check, no end.
    at(sol).check_cycles();
    program_log = std::fopen((dir.path() / "qvdebug.log").c_str(), "w");
    ASSERT_NE(program_log, nullptr);
    // The exit is checked in a child process, so this one lives on. The child's log files stay on
    // disk and are read below.
    EXPECT_EXIT(at(sol).check_cycles(), testing::ExitedWithCode(1), "");
    std::fclose(program_log);
    program_log = nullptr;
    EXPECT_EQ(qvtest::read_file(dir.path() / "qvdebug.log"), "Cyclic Dynamic List suspected\n");
    EXPECT_EQ(qvtest::read_file(dir.path() / "qvFatalError.log"),
              "Game terminated due to FATAL error:\nCyclic Dynamic List suspected\n\n");
    // The loop must be opened before TearDown, which goes through this list to free its objects.
    b->next = {};
}

TEST_F(RegionObjects, TrailMarkersAreCappedAgedAndCleared) {
    load(sol);
    dynamic* d = make();
    at(sol).add_dynamic(d, nullptr);
    std::vector<trail_marker*> made;
    for (int i = 0; i < region_trail_cap; ++i) {
        trail_marker* m = at(sol).new_trail_marker();
        ASSERT_NE(m, nullptr) << i;
        EXPECT_EQ(int{m->life_ms}, 5000);
        made.push_back(m);
    }
    // At the cap the region answers null and does not recycle its oldest marker, so callers have
    // to expect null.
    EXPECT_EQ(at(sol).new_trail_marker(), nullptr);
    EXPECT_EQ(int{at(sol).trail_count}, 512);

    // Half of them age out first; the object's newest marker goes with them.
    for (size_t i = 0; i < made.size(); i += 2) made[i]->life_ms = 1000;
    d->last_marker = head_handle(made[0]);
    handle32 survivor = head_handle(made[1]);
    at(sol).age_trails(1000);
    EXPECT_EQ(int{at(sol).trail_count}, 256);
    // The object pointed at a marker that has just been freed, so the ageing must clear that
    // reference as well.
    EXPECT_FALSE(d->last_marker);
    EXPECT_EQ(head_resolve(survivor), made[1]);
    EXPECT_EQ(int{made[1]->life_ms}, 4000);
    EXPECT_NE(at(sol).new_trail_marker(), nullptr);

    // Set to a living marker this time, to show that clearing the trails resets the object's
    // reference too.
    d->last_marker = survivor;
    at(sol).clear_trails();
    EXPECT_EQ(int{at(sol).trail_count}, 0);
    EXPECT_FALSE(at(sol).trails);
    EXPECT_FALSE(d->last_marker);
    EXPECT_EQ(head_resolve(survivor), nullptr);
}

TEST_F(RegionObjects, TiTagsAreFoundByBothKeysAndRemoved) {
    ti_tag* a = new ti_tag(5, 1, nullptr, 0x80);
    ti_tag* b = new ti_tag(5, 2, nullptr, 0);
    at(vega).add_ti_tag(a);
    at(vega).add_ti_tag(b);
    EXPECT_EQ(at(vega).find_ti_tag(5, 1), a);
    EXPECT_EQ(at(vega).find_ti_tag(5, 2), b);
    // The two keys are not interchangeable: 5 and 1 find the tag, 1 and 5 do not.
    EXPECT_EQ(at(vega).find_ti_tag(1, 5), nullptr);
    b->keep_alive();
    EXPECT_EQ(b->keep_alive_ms, 15000);
    // The tag is freed by its removal, so its handle is kept to ask about it afterwards.
    handle32 ha = a->handle;
    at(vega).remove_ti_tag(a);
    EXPECT_EQ(ti_tag_from_handle(ha), nullptr);
    EXPECT_EQ(at(vega).find_ti_tag(5, 1), nullptr);
    EXPECT_EQ(at(vega).find_ti_tag(5, 2), b);
}

TEST_F(RegionObjects, FieldLocationsHoldThePointInsideTheirBand) {
    object_group* g = load(sol);
    std::span<region_location> locations = region_locations(at(sol));
    ASSERT_EQ(locations.size(), 3u);
    for (region_location& location : locations) {
        auto* body = new object_core;
        body->class_index = 1;
        body->radius = 1000.9f;  // truncated to 1000
        location.static_object = head_handle(body);
        group_add_static(*g, body);
    }
    struct point_case {
        double distance;
        int location;  // -1 none
    };
    // Location 0 (50..50) is never chosen; the ring spans 2000..3000, the
    // cloud 0..1000.
    const point_case cases[] = {{0, 2}, {500, 2}, {1000, 2}, {1000.5, -1}, {1999, -1}, {2000, 1},
                                {3000, 1}, {3000.5, -1}};
    for (const point_case& c : cases) {
        region_location* found = at(sol).field_location_near(vec3d(c.distance, 0, 0));
        if (c.location < 0) EXPECT_EQ(found, nullptr) << c.distance;
        else EXPECT_EQ(found, &locations[c.location]) << c.distance;
    }
    // A static without a class, and a radius beyond every integer.
    static_cast<object_core*>(head_resolve(locations[2].static_object))->class_index = 0;
    EXPECT_EQ(at(sol).field_location_near(vec3d(10, 0, 0)), nullptr);
    auto* cloud = static_cast<object_core*>(head_resolve(locations[2].static_object));
    cloud->class_index = 1;
    cloud->radius = 3e38f;
    EXPECT_EQ(at(sol).field_location_near(vec3d(1e15, 0, 0)), &locations[2]);
    // 1e30 is less than the radius of 3e38 and is still not found, so the radius is cut to a limit
    // that lies above 1e15 and below 1e30.
    EXPECT_EQ(at(sol).field_location_near(vec3d(1e30, 0, 0)), nullptr);
}

TEST_F(RegionObjects, StaticsSortFarthestFirstAndRelinkFromLocations) {
    object_group* g = load(sol);
    std::vector<object_core*> members;
    for (double z : {5.0, 20.0, 5.0, 10.0}) {
        auto* m = new object_core;
        m->position = vec3d(0, 0, z);
        members.push_back(m);
    }
    // Statics go in at the head, so adding them backwards leaves the list in the order of members:
    // distances 5, 20, 5, 10.
    for (auto it = members.rbegin(); it != members.rend(); ++it) group_add_static(*g, *it);
    obj_transform view;
    at(sol).sort_statics_by_distance(view, vec3d(0, 0, 0));
    std::vector<object_head*> order = walk(at(sol));
    // Sorted to 20, 10, 5, 5. The two at equal distance keep the order they had, member 0 before
    // member 2.
    EXPECT_EQ(order, (std::vector<object_head*>{members[1], members[3], members[0], members[2]}));

    std::span<region_location> locations = region_locations(at(sol));
    locations[0].static_object = head_handle(members[2]);
    locations[2].static_object = head_handle(members[0]);
    // The list is rebuilt from the locations in their order. Location 1 has no static and is
    // passed over, and members without a location drop out of the list.
    at(sol).link_location_statics();
    EXPECT_EQ(walk(at(sol)), (std::vector<object_head*>{members[2], members[0]}));
    // The others still belong to the group: relink them so it frees them.
    members[0]->next = head_handle(members[1]);
    members[1]->next = head_handle(members[3]);
    // After the sort member 3 still led to member 0. Left so, the relinked chain would run in a
    // circle and the group would not come to its end.
    members[3]->next = {};
}

// One object is planted in every kind of place that this test knows to hold a reference, then
// removed once. A new handle field on a dynamic belongs in both the setting and the checking list.
TEST_F(RegionObjects, ForgetDynamicClearsEveryReferenceInEveryLoadedRegion) {
    load(sol);
    load(vega);
    dynamic* gone = make(no_wreck);
    at(sol).add_dynamic(gone, nullptr);
    handle32 h = head_handle(gone);
    dynamic* other = make();
    at(vega).add_dynamic(other, nullptr);
    for (handle32* reference : {&other->target, &other->goal, &other->grace_object, &other->leader, &other->escorted,
                                &other->tow_target, &other->tractor_candidate, &other->standing_on,
                                &other->standing_on_2, &other->towed_by, &other->tow_destination, &other->route_gate,
                                &other->orbit_centre, &other->home, &other->dock_station}) {
        *reference = h;
    }
    other->add_relation(gone, true);
    // Room for six handles of four bytes, with the one to be forgotten at byte 8, the third entry.
    // An entry beyond the first shows that the search goes on through the block.
    other->tracked = block_alloc(4 * 6, "Test", 1);
    std::memcpy(block_bytes(other->tracked).data() + 8, &h, 4);
    other->turrets = block_alloc(2 * turret_entry_bytes, "Test", 1);
    // The second turret's target is used, so a search that stops after the first entry would fail.
    std::memcpy(block_bytes(other->turrets).data() + turret_entry_bytes + turret_target_offset, &h, 4);
    other->attached = block_alloc(sizeof(attachment_node), "Test", 1);
    std::memcpy(block_bytes(other->attached).data() + 4, &h, 4);
    object_core* shot = make_shot(1);
    shot->home = h;
    at(vega).add_shot(shot);
    object_id_table[17] = h;
    dock_target = h;
    last_launched = h;
    // Both flags are set so that the result shows what forgetting does: the unsaved mark goes, the
    // gone mark stays and the forgotten mark is added.
    ti_tag* tag = new ti_tag(1, 1, gone, ti_tag_unsaved | ti_tag_gone);
    at(sol).add_ti_tag(tag);
    std::vector<object_core*> told;
    world_import.view_forget_object = [](object_core* o, bool) { static_cast<void>(o); };

    at(sol).remove_dynamic(gone, true);

    for (handle32 reference : {other->target, other->goal, other->grace_object, other->leader, other->escorted,
                               other->tow_target, other->tractor_candidate, other->standing_on, other->standing_on_2,
                               other->towed_by, other->tow_destination, other->route_gate, other->orbit_centre,
                               other->home, other->dock_station, shot->home, object_id_table[17], dock_target,
                               last_launched}) {
        EXPECT_FALSE(reference);
    }
    EXPECT_EQ(other->find_relation(gone), nullptr);
    for (size_t at_byte : {size_t{8}}) {
        handle32 v;
        std::memcpy(&v, block_bytes(other->tracked).data() + at_byte, 4);
        EXPECT_FALSE(v);
    }
    handle32 turret_target, carried;
    // The handles lie inside byte blocks, so they are copied out and not read through a cast
    // pointer.
    std::memcpy(&turret_target, block_bytes(other->turrets).data() + turret_entry_bytes + turret_target_offset, 4);
    std::memcpy(&carried, block_bytes(other->attached).data() + 4, 4);
    EXPECT_FALSE(turret_target);
    EXPECT_FALSE(carried);
    EXPECT_EQ(tag->flags, ti_tag_gone | ti_tag_forgotten);
    EXPECT_FALSE(tag->object);
    // Two objects added and one removed make three rebuilds.
    EXPECT_EQ(contact_rebuilds, 3);

    // A link left stale resolves to null once the object is freed.
    other->target = h;
    // Release gives up what the object holds and comes before the delete; the removal above did
    // neither.
    gone->release(false);
    delete gone;
    EXPECT_EQ(dynamic_resolve(other->target), nullptr);
}

TEST_F(RegionObjects, ForgettingARebuiltWreckKeepsWhatCirclesIt) {
    load(sol);
    // The class has wreck life, and that is the difference here: in the test before, the object
    // had none and the orbit reference to it was cleared as well.
    dynamic* wreck = make(fighter_2min);
    dynamic* ship = make();
    dynamic* person = make();
    objdef_table[no_class].class_type = 5;  // persons are of class 0 here
    objdef_table[no_wreck].class_type = 22;
    // The type comes from the object's definition, so pointing the ship at another one makes it
    // type 22 while the person stays type 5.
    ship->objdef = objdef_handle(no_wreck);
    for (dynamic* d : {wreck, ship, person}) at(sol).add_dynamic(d, nullptr);
    handle32 h = head_handle(wreck);
    for (dynamic* d : {ship, person}) d->orbit_centre = d->home = d->dock_station = h;
    // A full forgetting takes home and dock from the ship but leaves them to the person; both keep
    // the orbit.
    forget_dynamic(wreck, true);
    EXPECT_EQ(ship->orbit_centre, h);
    EXPECT_FALSE(ship->home);
    EXPECT_FALSE(ship->dock_station);
    EXPECT_EQ(person->orbit_centre, h);
    EXPECT_EQ(person->home, h);
    EXPECT_EQ(person->dock_station, h);
    // Not full: the orbit references stay whatever the object is.
    ship->home = h;
    forget_dynamic(wreck, false);
    EXPECT_EQ(ship->home, h);
}

TEST_F(RegionObjects, UnloadAllFreesEveryDynamicButTheCraftRecords) {
    for (int index : {sol, vega}) {
        object_group* g = load(index);
        group_add_static(*g, new object_core);
        for (int i = 0; i < 3; ++i) {
            dynamic* d = make();
            // The two blocks hang on the object and are freed with it, which the block count after
            // the unload confirms.
            d->custom_name = block_alloc(16, "Test", 1);
            d->mounts = block_alloc(16, "Test", 1);
            at(index).add_dynamic(d, nullptr);
        }
        object_core* shot = make_shot(1);
        at(index).add_shot(shot);
        at(index).new_trail_marker();
        at(index).add_ti_tag(new ti_tag(1, 2, nullptr, 0));
        at(index).craters = block_alloc(40, "Test", 1);
        at(index).flags = 0x12;
    }
    craft[1] = std::make_unique<dynamic>();
    craft[1]->flags = object_placed | object_is_dynamic;
    // Slot 0 is the lowest craft slot, so this catches a check that treats it as no slot at all.
    craft[1]->owner_slot = 0;
    at(vega).add_dynamic(craft[1].get(), nullptr);
    bool tacops_cleared = false;
    // The hook cannot capture the local flag, so it reaches it through a static pointer that is
    // set anew on each run.
    static bool* cleared = nullptr;
    cleared = &tacops_cleared;
    world_import.tacops_clear_region = [] { *cleared = true; };

    region_unload_all();
    world_import.tacops_clear_region = nullptr;  // the flag lives only as long as this test
    EXPECT_TRUE(tacops_cleared);
    EXPECT_FALSE(loaded_regions);
    for (int index = 0; index < region_total; ++index) {
        region& r = at(index);
        EXPECT_EQ(int{r.loaded}, 0);
        EXPECT_FALSE(r.objects || r.shots || r.trails || r.ti_tags || r.craters || r.group);
        EXPECT_EQ(int{r.flags}, 0);
        EXPECT_EQ(int{r.dynamic_count}, 0);
    }
    // The craft record remains; the groups stay cached until the flush.
    EXPECT_EQ(head_resolve(head_handle(craft[1].get())), craft[1].get());
    EXPECT_EQ(block_count(), 0u);
    int flushed = 0;
    while (group_flush_one()) ++flushed;
    // Two regions were loaded and each left one group behind, though neither region refers to it
    // any more.
    EXPECT_EQ(flushed, 2);
    EXPECT_EQ(group_list_oldest, nullptr);
    EXPECT_EQ(group_list_newest, nullptr);
}

TEST_F(RegionObjects, RegionFindIgnoresCaseAndReportsAMissingName) {
    EXPECT_EQ(region_find("sOL"), &at(sol));
    EXPECT_EQ(region_find("nulspace"), &at(nulspace));
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd(dir.path());
    // A missing name is written to the fatal error log, yet the call returns null and the program
    // goes on, so a caller still has to handle null.
    EXPECT_EQ(region_find("Sirius"), nullptr);
    EXPECT_EQ(qvtest::read_file(dir.path() / "qvFatalError.log"),
              "Game terminated due to FATAL error:\nCould not find Region Sirius\n");
}

TEST_F(RegionObjects, GroupsFlushOldestFirstAndSkipKeptOnes) {
    object_group* a = group_create("A.3DC");
    object_group* b = group_create("B.3DC");
    object_group* sub = group_create("SUB.3D");
    // The sub-group is not linked into the list itself. It belongs to b and has to go when b is
    // freed.
    b->sub_groups.push_back(sub);
    b->data = block_alloc(32, "Test", 1);
    group_add_static(*b, new object_core);
    group_link(a);
    group_link(b);
    // Linking a group again neither adds it twice nor moves it to the newest end, so a remains the
    // oldest.
    group_link(a);  // once only
    EXPECT_EQ(group_list_oldest, a);
    EXPECT_EQ(group_list_newest, b);
    a->flags |= group_kept;
    group_free(b);  // listed: left alone
    EXPECT_EQ(group_from_handle(b->handle), b);
    handle32 hb = b->handle, hsub = sub->handle;
    // The oldest group is kept, so the flush passes over it and frees b together with its
    // sub-group, its static and its data block.
    EXPECT_TRUE(group_flush_one());
    EXPECT_EQ(group_from_handle(hb), nullptr);
    EXPECT_EQ(group_from_handle(hsub), nullptr);
    // One group is still listed, but it is kept: false means nothing could be freed, not that the
    // list is empty.
    EXPECT_FALSE(group_flush_one());
    EXPECT_EQ(group_list_oldest, a);
    a->flags &= ~group_kept;
    EXPECT_TRUE(group_flush_one());
    EXPECT_EQ(group_list_oldest, nullptr);
    group_free(nullptr);
}

}  // namespace

namespace {

// The purge forgets its dead in one walk of the world; that leaves every
// reference as removing them one after the other does.
TEST_F(RegionObjects, APurgeForgetsAsRemovingEachDeadObjectInTurn) {
    objdef_table[no_class].class_type = 5;  // persons keep a wreck as home
    std::vector<std::vector<int>> results[2];
    for (int run = 0; run < 2; ++run) {
        load(sol);
        load(vega);
        // The fixed seed makes both runs draw the same numbers. The draws below must therefore not
        // depend on addresses or on which run it is.
        std::mt19937 random(41);
        std::vector<dynamic*> all;
        for (int i = 0; i < 120; ++i) {
            const int kinds[] = {no_class, no_wreck, fighter_2min};
            dynamic* d = make(kinds[random() % 3]);
            at(random() % 4 ? sol : vega).add_dynamic(d, nullptr);
            all.push_back(d);
        }
        for (dynamic* d : all) {
            auto any = [&] { return head_handle(all[random() % all.size()]); };
            d->target = any();
            d->goal = any();
            d->leader = any();
            d->home = any();
            d->dock_station = any();
            d->orbit_centre = any();
            for (int r = 0; r < 3; ++r) d->add_relation(all[random() % all.size()], random() % 2);
            // About a third of the objects in the first region die; the other region keeps its
            // objects, so references across regions are tested too.
            if (d->region == region_handle(sol) && random() % 3 == 0) d->lifetime = -1;
        }
        if (run == 0) {
            at(sol).purge_dead(false);
        } else {
            // The loop runs over a copy of the list, so deleting an object does not break it.
            // Unlinking, releasing and deleting have to come in this order.
            for (dynamic* d : listed(at(sol))) {
                if (d->lifetime >= 0) continue;
                at(sol).remove_dynamic(d, true);
                d->release(false);
                delete d;
            }
        }
        std::vector<dynamic*> kept = listed(at(sol));
        for (dynamic* d : listed(at(vega))) kept.push_back(d);
        // Addresses differ between the runs, so a reference is written as a position among the
        // survivors. -1 is an empty handle, and -2 is one that is set but leads to no survivor.
        auto place = [&](handle32 h) {
            const auto it = std::find(kept.begin(), kept.end(), dynamic_resolve(h));
            return h ? (it == kept.end() ? -2 : int(it - kept.begin())) : -1;
        };
        for (dynamic* d : kept) {
            std::vector<int> row{place(d->target), place(d->goal), place(d->leader), place(d->home),
                                 place(d->dock_station), place(d->orbit_centre)};
            for (handle32 h = d->relations; relation_node* n = relation_from_handle(h); h = n->next)
                row.push_back(place(n->object));
            results[run].push_back(row);
        }
        // The second run loads the same regions again and needs them empty, so everything of the
        // first is freed here.
        region_unload_all();
        while (group_flush_one()) {
        }
    }
    EXPECT_EQ(results[0], results[1]);
}

// The walks look two records ahead of where they are by handle: a record
// freed before the walk reaches it ends the look-ahead there (a pointer kept
// ahead would read freed memory, which the address checker reports), and
// the walk itself, by its own links, goes on as before.
TEST_F(RegionObjects, ALookAheadEndsAtARecordFreedBeforeItGotThere) {
    load(sol);
    std::vector<dynamic*> list;
    for (int i = 0; i < 5; ++i) {
        list.push_back(make(no_wreck));
        // Each record is anchored to the one before it, and the first has no anchor, so the
        // region's order equals that of list.
        at(sol).add_dynamic(list.back(), i ? list[size_t(i) - 1] : nullptr);
    }
    ASSERT_EQ(listed(at(sol)), list);
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "looking ahead" : "switched off");
        region_walk_ahead = on;
        // Built before the removal, so that it already holds the handle of the record that is
        // about to be freed.
        walk_ahead ahead(at(sol).objects);  // now at the third record
        dynamic* third = list[2];
        at(sol).remove_dynamic(third, true);
        third->release(false);
        delete third;
        // The local list follows the region, so the second pass starts with four records and again
        // frees the one in third place.
        list.erase(list.begin() + 2);
        std::vector<dynamic*> walked;
        // The look-ahead advances once per record but does not steer the walk, which goes by the
        // objects' own links. Both settings must therefore visit the same records.
        for (dynamic* d = dynamic_resolve(at(sol).objects); d; d = dynamic_resolve(d->next), ahead.step())
            walked.push_back(d);
        EXPECT_EQ(walked, list);
        // Past its end it stays ended.
        ahead.step();
    }
    // The switch is a global and goes back to on for the tests that follow.
    region_walk_ahead = true;
}

// The update's look-ahead finds what the next record leads to by handle as
// it runs: a target and blocks freed before it looks are asked for nothing
// (a pointer kept to them would read freed memory, which the address
// checker reports), and a record that is the last asks for nothing beyond.
TEST_F(RegionObjects, TheUpdatesLookAheadAsksNothingOfAFreedTargetOrFreedBlocks) {
    load(sol);
    // Counts above zero give the look-ahead a reason to want the blocks; with zero it could pass
    // without looking at a handle.
    objdef_table[no_wreck].tube_count = 2;
    objdef_table[no_wreck].turret_count = 2;
    objdef_table[no_wreck].mount_count = 2;
    dynamic* first = make(no_wreck);
    dynamic* second = make(no_wreck);
    at(sol).add_dynamic(first, nullptr);
    at(sol).add_dynamic(second, first);
    dynamic* gone = make(no_wreck);
    // The target is freed without having been in the region, so nothing clears this handle and it
    // goes stale.
    second->target = head_handle(gone);
    gone->release(false);
    delete gone;
    second->tracked_count = 4;
    for (handle32* block : {&second->tubes, &second->turrets, &second->mounts, &second->missile_stock, &second->tracked}) {
        const handle32 stale = block_alloc(512, "region_objects_test", __LINE__);
        // The block is freed through a copy, so the original handle keeps its old value and can be
        // stored as a stale one.
        handle32 freed = stale;
        block_free(freed);
        *block = stale;
    }
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "looking ahead" : "switched off");
        region_update_ahead = on;
        update_ahead_step(*first);
        // Second is the last in the list, so this call has no next record to look at.
        update_ahead_step(*second);
        EXPECT_EQ(dynamic_resolve(second->target), nullptr);
        // A stale handle gives an empty span, so code that checks the size before reading does not
        // touch the freed block.
        EXPECT_TRUE(block_bytes(second->mounts).empty());
        EXPECT_EQ(listed(at(sol)), (std::vector<dynamic*>{first, second}));
    }
    region_update_ahead = true;
}

}  // namespace
