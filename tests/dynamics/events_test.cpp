// The timed event queues: order, firing by type, repeats and muting, the
// resupply, forgetting an object, and the save record with its faults.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/world.h"

namespace {

// The values index both the descriptor list built in SetUp and the global regions array.
// region_total sizes that list, which is why the damaged region saves expect "of 2" in their fault
// text.
enum : int { sol, nulspace, region_total };

// The fake world clock, in milliseconds. The lambda that SetUp installs captures nothing, so the
// clock has to live at namespace scope, and a test moves time just by assigning to it.
int32_t clock_ms = 0;
// Name and volume of each sound the queue played, in playing order. SetUp clears it, since it
// outlives a single test.
std::vector<std::pair<std::string, int>> played;

// Gives each test a small world: two regions read from bytes built in memory, a settable clock, a
// recorder in place of the sound player and zeroed script counters. Tests post to the two global
// queues and then fire them by hand with a time of their choice. TearDown empties the queues,
// frees the objects and then expects no head and no block to remain, so a leak in the tested code
// fails the test that caused it.
class Events : public testing::Test {
protected:
    void SetUp() override {
        std::vector<connect_region_desc> list(region_total);
        list[sol].names = {"Sol", "", "", "", ""};
        list[nulspace].names = {"NulSpace", "", "", "", ""};
        // The region table goes through the real writer and reader rather than being filled by
        // hand. connect_read reports a fault as text, so the empty string is the success case.
        std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");
        // Sol gets two wings and NulSpace none. Wing 1 is therefore the last valid index, wing 2
        // is the first bad one, and in NulSpace even wing 0 is refused.
        region_set_wing_count(regions[sol], 2);
        clock_ms = 0;
        dynamics_import.world_clock = [] { return clock_ms; };
        played.clear();
        event_sound_play = [](const char* name, int volume) {
            played.emplace_back(name, volume);
            return 0;
        };
        // The script counters are global and add up, so they must start from zero for the exact
        // counts that the tests expect.
        script_calls = {};
    }
    // The order matters: events go first because they may refer to objects, then the objects, then
    // the region data. The leak counts come after that, and the handle table is reset only once
    // they have been read.
    void TearDown() override {
        events_free_all(minute_event_queue);
        events_free_all(timed_event_queue);
        for (dynamic* d : objects) {
            // The object leaves Sol's list before its delete, so the region never holds a pointer
            // to freed memory.
            regions[sol].remove_dynamic(d, false);
            delete d;
        }
        region_set_wing_count(regions[sol], 0);
        connect_free();
        dynamics_import = {};
        EXPECT_EQ(head_count(), 0u);
        EXPECT_EQ(block_count(), 0u);
        object_handles_reset();
    }
    // Makes an active object listed in Sol and remembers it for TearDown, so a test must not
    // delete it. The owner slot of -1 marks it as belonging to no player.
    dynamic* make(int16_t script_id) {
        auto* d = new dynamic;
        d->flags = object_placed | object_is_dynamic;
        d->owner_slot = -1;
        d->life = life_active;
        d->script_id_main = script_id;
        regions[sol].add_dynamic(d, nullptr);
        objects.push_back(d);
        return d;
    }
    // Reads the ids from the head on, so comparing the result checks the order of the queue as
    // well as its contents.
    static std::vector<int> ids(const event* queue) {
        std::vector<int> out;
        for (; queue; queue = queue->next) out.push_back(queue->id);
        return out;
    }
    // Owned by the fixture: TearDown takes each one off Sol's list and deletes it.
    std::vector<dynamic*> objects;
};

TEST_F(Events, OrderBySignedTimeLaterPostFirstAmongEquals) {
    event_post(event_one_off, nullptr, 5, minute_event_queue, 0, 1, 0);
    event_post(event_one_off, nullptr, 3, minute_event_queue, 0, 2, 0);
    event_post(event_one_off, nullptr, 5, minute_event_queue, 0, 3, 0);
    event_post(event_one_off, nullptr, -2, minute_event_queue, 0, 4, 0);
    // Event 3 was posted after event 1 for the same time 5 and stands before it, so equal times
    // come out last in, first out. The -2 sorts below 3, which an unsigned comparison would get
    // wrong.
    EXPECT_EQ(ids(minute_event_queue), (std::vector<int>{4, 2, 3, 1}));
    // A negative time is due (it must not block the queue).
    EXPECT_EQ(events_fire_due(minute_event_queue, 4), 2);
    EXPECT_EQ(script_calls.user_event, 2);
    // Events 4 (time -2) and 2 (time 3) are due at 4 and fire from the head, so the last id the
    // script sees is 2. At 5 the pair 3 and 1 follows, ending with 1.
    EXPECT_EQ(script_calls.last_user_event, 2);
    EXPECT_EQ(events_fire_due(minute_event_queue, 5), 2);
    EXPECT_EQ(script_calls.last_user_event, 1);
    EXPECT_EQ(minute_event_queue, nullptr);
    EXPECT_EQ(events_fire_due(minute_event_queue, 100), 0);
}

TEST_F(Events, CyclicRepostsAtTheClockPlusItsPeriod) {
    // For a cyclic event the param is the period in minutes: due first at 100, then each 5
    // minutes, with the id handed on to the new event.
    event_post(event_cyclic, nullptr, 100, minute_event_queue, 5, 9, 0);
    for (int minute : {100, 105, 110}) {
        // The next time is computed from the world clock and not only from the minute passed to
        // the call, so the clock is set before firing. 100 minutes are 6,000,000 ms, and the
        // repeat lands on 105.
        clock_ms = minute * 60000;
        // One minute early nothing fires. The call at the exact minute then returns 1 and not
        // more, because the new event lies 5 minutes ahead and is not due in the same pass.
        EXPECT_EQ(events_fire_due(minute_event_queue, minute - 1), 0);
        EXPECT_EQ(events_fire_due(minute_event_queue, minute), 1);
        ASSERT_NE(minute_event_queue, nullptr);
        EXPECT_EQ(minute_event_queue->time, minute + 5);
        EXPECT_EQ(minute_event_queue->param, 5);
        EXPECT_EQ(minute_event_queue->id, 9);
    }
    EXPECT_EQ(script_calls.user_event, 3);
    // A period of 0 or less fires once.
    events_free_all(minute_event_queue);
    // Re-posting with such a period would make the event due again at once or in the past, so it
    // has to leave the queue after its single firing.
    for (int period : {0, -3}) {
        event_post(event_cyclic, nullptr, 7, minute_event_queue, period, 1, 0);
        EXPECT_EQ(events_fire_due(minute_event_queue, 7), 1);
        EXPECT_EQ(minute_event_queue, nullptr);
    }
}

TEST_F(Events, SetSoundRepeatsMutesAndUpdatesByKey) {
    // Here the arguments after the queue are the repeat count, the period in ms, the volume and
    // the key. Three plays are due at 100, 150 and 200; the remaining steps up to 400 find
    // nothing.
    event_post_sound("hum.wav", 100, timed_event_queue, 3, 50, 80, 0);
    for (clock_ms = 100; clock_ms <= 400; clock_ms += 50) events_fire_due(timed_event_queue, clock_ms);
    EXPECT_EQ(played, (std::vector<std::pair<std::string, int>>(3, {"hum.wav", 80})));
    EXPECT_EQ(timed_event_queue, nullptr);

    played.clear();
    // A repeat count of 0 means without end. The clock takes the values 500 to 1400 in steps of
    // 100, which makes ten plays, and the event stays queued for the next one.
    event_post_sound("loop.wav", 500, timed_event_queue, 0, 100, 60, 0);
    for (clock_ms = 500; clock_ms < 1500; clock_ms += 100) events_fire_due(timed_event_queue, clock_ms);
    EXPECT_EQ(played.size(), 10u);
    // Updated in place by key (its volume): name, period, repeat; time kept.
    const int32_t time = timed_event_queue->time;
    // Key 60 matches the volume of the queued loop, so no second event is made and the same node
    // is returned. The time 99999 is ignored, and the new volume 70 replaces the old one in id,
    // the field the key is compared with.
    EXPECT_EQ(event_post_sound("other.wav", 99999, timed_event_queue, 0, 200, 70, 60), timed_event_queue);
    EXPECT_EQ(timed_event_queue->time, time);
    EXPECT_EQ(timed_event_queue->sound_name, "other.wav");
    EXPECT_EQ(timed_event_queue->id, 70);
    EXPECT_EQ(timed_event_queue->next, nullptr);
    // Muting does not unlink the event. It still comes due and counts as fired, but it makes no
    // sound and is not re-posted, so the endless loop ends here and the play count stays at 10.
    events_mute_sounds(timed_event_queue);
    EXPECT_EQ(events_fire_due(timed_event_queue, time), 1);
    EXPECT_EQ(played.size(), 10u);
    EXPECT_EQ(timed_event_queue, nullptr);
    // Period 0 plays once and is not re-posted.
    event_post_sound("once.wav", 10, timed_event_queue, 0, 0, 1, 0);
    // The repeat count is 0 here too, which would otherwise loop forever; the period of 0 wins.
    events_fire_due(timed_event_queue, 10);
    EXPECT_EQ(timed_event_queue, nullptr);
    EXPECT_EQ(played.back().first, "once.wav");
}

TEST_F(Events, ResupplyByFlagsAndForgottenTargets) {
    dynamic* craft = make(7);
    // Only the maxima are set, so shield and armour start at 0 and any later value must come from
    // the repair.
    craft->shield_max = 300;
    craft->armour_max = 200;
    craft->health_systems = 10;
    craft->derelict = 1;
    craft->bay_capacity = 5;
    // The bay table is a counted block that the test owns. It is freed by hand below, because
    // TearDown expects a block count of 0.
    craft->bay_craft = block_alloc(5 * sizeof(bay_entry), "test", 0);
    auto* bays = reinterpret_cast<bay_entry*>(block_bytes(craft->bay_craft).data());
    for (int i = 0; i < 5; ++i) {
        // One bay for each state from 0 to 4, all with the same ready time, so a change shows
        // exactly which states the resupply touches.
        bays[i].state = int16_t(i);
        bays[i].ready_time = 77;
    }
    // Two events with one flag each, a minute apart, so the effect of each flag can be seen by
    // itself.
    event_post(event_resupply, craft, 5, minute_event_queue, 0, 0, resupply_bays);
    event_post(event_resupply, craft, 6, minute_event_queue, 0, 0, resupply_repair);
    events_fire_due(minute_event_queue, 5);
    // The bay flag resets only the bay in state 4, to state 0 and ready time 0. States 0 to 3 keep
    // their state, and bay 3 shows that the ready time is kept as well.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(int{bays[i].state}, i);
    EXPECT_EQ(int{bays[4].state}, 0);
    EXPECT_EQ(int{bays[4].ready_time}, 0);
    EXPECT_EQ(int{bays[3].ready_time}, 77);
    // Repair was not asked for in the first event, so the shield is still empty at minute 5.
    EXPECT_EQ(int{craft->shield}, 0);
    events_fire_due(minute_event_queue, 6);
    // Repair raises shield and armour to the craft's own maxima, sets the systems to 100 and
    // clears the derelict mark.
    EXPECT_EQ(int{craft->shield}, 300);
    EXPECT_EQ(int{craft->armour}, 200);
    EXPECT_EQ(int{craft->health_systems}, 100);
    EXPECT_EQ(int{craft->derelict}, 0);
    block_free(craft->bay_craft);

    // Leaving the world drops the object's events, and only those.
    dynamic* other = make(8);
    // Four events share minute 9: two for the craft, one for the other object and one without an
    // object. The two detection events differ in their param, 40 and 41, so the offset seen by the
    // script tells which of them survived.
    event_post(event_resupply, craft, 9, minute_event_queue, 0, 0, resupply_repair);
    event_post(event_rst_detect, other, 9, minute_event_queue, 40, 0, 0);
    event_post(event_rst_detect, craft, 9, minute_event_queue, 41, 0, 0);
    event_post(event_one_off, nullptr, 9, minute_event_queue, 0, 3, 0);
    forget_dynamic(craft, true);
    // The other object's event and the one without an object remain. An event with an empty handle
    // must not be taken for one of the forgotten object.
    EXPECT_EQ(ids(minute_event_queue).size(), 2u);
    events_fire_due(minute_event_queue, 9);
    EXPECT_EQ(script_calls.rearm_detection, 1);
    EXPECT_EQ(script_calls.last_rearm_object, other);
    EXPECT_EQ(script_calls.last_rearm_offset, 40);
}

TEST_F(Events, AgEventsComeBackAfterTheirPeriod) {
    // The wing generator runs for the pass's region; with the AG switch off
    // it only queues the entry's next attempt.
    region_wing(sol, 1)->period = 7;
    // The pass's region is NulSpace on purpose while the wing belongs to Sol: the event queued
    // again must still name Sol's wing and not the region of the pass.
    event_ag_region_source = [] { return &regions[nulspace]; };
    event_post_ag(region_wing(sol, 1), 4, minute_event_queue);
    events_fire_due(minute_event_queue, 4);
    // Cleared before the first ASSERT, which returns from the test on failure and would leave the
    // global hook set for later tests.
    event_ag_region_source = nullptr;
    ASSERT_NE(minute_event_queue, nullptr);
    EXPECT_EQ(minute_event_queue->type, event_ag);
    // The clock still stands at 0, so the next attempt is at 0 + 7 = 7. Counting from the event's
    // own time would give 4 + 7 = 11.
    EXPECT_EQ(minute_event_queue->time, 7);  // game minute 0 + the period
    // The event stores a region and an index instead of a pointer. Resolving the pair must lead
    // back to the same wing entry.
    EXPECT_EQ(region_wing(minute_event_queue->wing_region, minute_event_queue->wing_index), region_wing(sol, 1));
    EXPECT_EQ(minute_event_queue->next, nullptr);
}

TEST_F(Events, SaveThenLoadEveryType) {
    dynamic* craft = make(7);
    craft->region = region_handle(sol);
    dynamic* watcher = make(12);
    watcher->region = region_handle(sol);
    dynamic* unsaved = make(13);
    event_post(event_region_update, nullptr, 1, minute_event_queue, 0, 0, 0);
    event_post(event_reach, nullptr, 2, minute_event_queue, 0, 0, 0);
    event_post_ag(region_wing(sol, 1), 3, minute_event_queue);
    event_post(event_one_off, nullptr, 4, minute_event_queue, 0, 21, 0);
    event_post(event_resupply, craft, 5, minute_event_queue, 0, 0, resupply_missiles | resupply_repair);
    event_post(event_cyclic, nullptr, 6, minute_event_queue, 15, 22, 0);
    event_post(event_rst_detect, watcher, 7, minute_event_queue, 300, 0, 0);
    event_post(event_rst_detect, unsaved, 8, minute_event_queue, 301, 0, 0);
    // With the clock at 1000 the sound due at 1500 lies 500 ms ahead, and that difference is what
    // the save has to hold.
    clock_ms = 1000;
    event_post_sound("hum.wav", 1500, timed_event_queue, 3, 250, 90, 0);
    // Takes the event at minute 8 out of the queue before saving, which is why the expected table
    // jumps from 7 to 9.
    forget_dynamic(unsaved, true);
    // The craft leaves the world behind the events' back: its Resupply event
    // then loads without a target.
    event_post(event_resupply, watcher, 9, minute_event_queue, 0, 0, resupply_repair)->object = {};

    std::vector<uint8_t> minutes, timed;
    // The last argument chooses how times are written: false keeps the minutes as they are, true
    // stores them relative to the clock.
    events_save(minutes, minute_event_queue, false);
    events_save(timed, timed_event_queue, true);
    events_free_all(minute_event_queue);
    events_free_all(timed_event_queue);

    std::string fault;
    // The reader returns the number of bytes it used. Equality with the full size shows that
    // writer and reader agree on the length of each record type.
    EXPECT_EQ(events_read(minutes, minute_event_queue, fault), minutes.size());
    EXPECT_EQ(fault, "");
    EXPECT_EQ(events_read(timed, timed_event_queue, fault), timed.size());
    struct expected {
        int32_t type, time, param;
        int16_t id;
        dynamic* object;
    };
    // Listed in queue order, by time. The param column holds whatever the type needs: the resupply
    // flags, the period of the cyclic event or the offset of the detection.
    const expected table[] = {
        {event_region_update, 1, 0, 0, nullptr}, {event_reach, 2, 0, 0, nullptr},
        {event_ag, 3, 0, 0, nullptr},           {event_one_off, 4, 0, 21, nullptr},
        {event_resupply, 5, resupply_missiles | resupply_repair, 0, craft},
        {event_cyclic, 6, 15, 22, nullptr},     {event_rst_detect, 7, 300, 0, watcher},
        {event_resupply, 9, resupply_repair, 0, nullptr},
    };
    const event* e = minute_event_queue;
    for (const expected& x : table) {
        ASSERT_NE(e, nullptr);
        SCOPED_TRACE(event_type_name(x.type));
        EXPECT_EQ(e->type, x.type);
        EXPECT_EQ(e->time, x.time);
        EXPECT_EQ(e->param, x.param);
        EXPECT_EQ(e->id, x.id);
        // An empty handle resolves to nullptr, so one comparison covers events with and without a
        // target.
        EXPECT_EQ(dynamic_resolve(e->object), x.object);
        e = e->next;
    }
    EXPECT_EQ(e, nullptr);
    // The AG event is the third in the queue. Its region and wing are not part of the table, so
    // they are checked here.
    EXPECT_EQ(minute_event_queue->next->next->wing_region, sol);
    EXPECT_EQ(minute_event_queue->next->next->wing_index, 1);
    ASSERT_NE(timed_event_queue, nullptr);
    EXPECT_EQ(timed_event_queue->time, 500);  // relative to the clock at saving
    EXPECT_EQ(timed_event_queue->sound_name, "hum.wav");
    EXPECT_EQ(timed_event_queue->param, 250);
    EXPECT_EQ(timed_event_queue->id, 90);
    // It was posted with a repeat of 3, but the sound record has no field for the count, so a
    // loaded sound comes back with 1.
    EXPECT_EQ(timed_event_queue->repeat, 1);

    // The Resupply without its craft fires as a no-op.
    craft->shield_max = 5;
    watcher->shield_max = 9;
    // This fires the whole loaded queue. The craft's own Resupply at minute 5 fills its shield to
    // 5, while the watcher stays at 0: had the event at minute 9 kept its target, the watcher
    // would have 9.
    events_fire_due(minute_event_queue, 100);
    EXPECT_EQ(int{craft->shield}, 5);
    EXPECT_EQ(int{watcher->shield}, 0);
}

TEST_F(Events, DamagedSavesAreRefusedWithNothingKept) {
    // Writes two records, a good one-off event followed by an AG event with the given region and
    // index. The fault thus comes after one event has already been read, and that event must not
    // stay in the queue.
    auto ag = [](int16_t r, int32_t index) {
        byte_writer w;
        w.i32(2);
        w.i32(event_one_off);
        w.i32(1);
        w.i16(5);
        w.i32(event_ag);
        w.i32(2);
        w.i16(r);
        w.i32(index);
        return w.take();
    };
    // The stated name length and the number of bytes written are separate arguments, so the length
    // can disagree with the data behind it.
    auto sound = [](int32_t n, size_t bytes) {
        byte_writer w;
        w.i32(1);
        w.i32(event_set_sound);
        w.i32(1);
        w.i32(n);
        for (size_t i = 0; i < bytes; ++i) w.u8('a');
        w.i32(0);
        w.i16(0);
        return w.take();
    };
    struct bad {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* fault;
    };
    // The index fault shows the index, the region name and the number of wings. Sol with index 2
    // gives (2,Sol,2), and NulSpace gives (0,NulSpace,0) since index 0 is already past a count of
    // 0.
    const bad table[] = {
        {"region out of range", ag(2, 0), "Loading out of bounds region (2 of 2)"},
        {"negative region", ag(-1, 0), "Loading out of bounds region (-1 of 2)"},
        {"wing index out of range", ag(sol, 2), "Loading out of bounds index (2,Sol,2)"},
        {"region without wings", ag(nulspace, 0), "Loading out of bounds index (0,NulSpace,0)"},
        {"count past the bytes", {0xff, 0xff, 0, 0}, "Event count out of range"},
        {"negative count", {0xff, 0xff, 0xff, 0xff}, "Event count out of range"},
        {"truncated record", {1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0}, "Event record past the end of the save"},
        {"name longer than the save", sound(1000, 3), "Event sound name out of range"},
        {"empty name length", sound(0, 0), "Event sound name out of range"},
    };
    for (const bad& b : table) {
        SCOPED_TRACE(b.what);
        std::string fault;
        // Starts as a non-null value that is no event, so the nullptr expected below can only come
        // from the reader. The reader must overwrite it without following it.
        event* queue = reinterpret_cast<event*>(&fault);  // emptied by the reader
        EXPECT_EQ(events_read(b.bytes, queue, fault), 0u);
        EXPECT_EQ(fault, b.fault);
        EXPECT_EQ(queue, nullptr);
    }
    // A name without its zero keeps the bytes it has.
    std::string fault;
    // The length 3 fits the data, so a missing terminator is no fault: the name is taken as the
    // three bytes present.
    events_read(sound(3, 3), timed_event_queue, fault);
    EXPECT_EQ(fault, "");
    ASSERT_NE(timed_event_queue, nullptr);
    EXPECT_EQ(timed_event_queue->sound_name, "aaa");
    // The program's load ends it as a failure.
    EXPECT_EXIT(events_load(ag(sol, 9), minute_event_queue), testing::ExitedWithCode(1), "");
}

}  // namespace

namespace {

// The world's queues keep a time index; a queue of no index is walked. The
// same random posts, firings and forgettings on both give the same queue.
TEST_F(Events, TheIndexedQueueMatchesAWalkedOne) {
    // The fixed seed makes each run take the same steps, so the step number in a failure message
    // can be reproduced.
    std::mt19937 random(17);
    std::vector<dynamic*> owners = {make(1), make(2), make(3)};
    // A local head is not one of the world's queues, which is what makes it the walked one.
    event* walked = nullptr;
    auto listed = [](const event* queue) {
        std::vector<std::pair<int32_t, int>> out;
        for (; queue; queue = queue->next) out.push_back({queue->time, queue->id});
        return out;
    };
    int16_t id = 0;
    for (int step = 0; step < 4000; ++step) {
        // Of ten picks six post, two fire and one forgets an owner. The last empties both queues
        // only once in twenty times, so that they usually have time to grow long.
        const int pick = int(random() % 10);
        if (pick < 6) {
            // Times run from -20 to 179. With thousands of posts over 200 values many fall on the
            // same time, which exercises the order among equals as well as negative times.
            const int32_t time = int32_t(random() % 200) - 20;
            dynamic* owner = random() % 3 == 0 ? owners[random() % owners.size()] : nullptr;
            // A fresh id for each post tells events of equal time apart in the comparison. At most
            // 4000 are used, which fits an int16_t.
            ++id;
            event_post(event_region_update, owner, time, minute_event_queue, 0, id, 0);
            event_post(event_region_update, owner, time, walked, 0, id, 0);
        } else if (pick < 8) {
            const int32_t now = int32_t(random() % 200) - 20;
            ASSERT_EQ(events_fire_due(minute_event_queue, now), events_fire_due(walked, now));
        } else if (pick < 9) {
            dynamic* owner = owners[random() % owners.size()];
            events_forget_pointer(minute_event_queue, owner);
            events_forget_pointer(walked, owner);
        } else if (random() % 20 == 0) {
            events_free_all(minute_event_queue);
            events_free_all(walked);
        }
        // Compared after each step, so a mismatch is reported at the operation that caused it and
        // not at the end.
        ASSERT_EQ(listed(minute_event_queue), listed(walked)) << "step " << step;
    }
    // TearDown knows only the two global queues, so the local one is freed here.
    events_free_all(walked);
}

}  // namespace
