// The mission file: round trips through the writer, damaged files refused
// without reading past their end, a region's mission objects made once with
// their texts, states and scripts, the wing entries, debris and initial
// events, and the objectives' sequencer on a fake campaign clock with its HQ
// entries in the player log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/test_support.h"
#include "tests/world/world_fixture.h"
#include "world/connect.h"
#include "world/connect_writer.h"
#include "world/mission_file.h"
#include "world/mission_objectives.h"
#include "world/script_builder.h"
#include "world/script_records.h"
#include "world/script_strings.h"
#include "world/wings.h"

namespace {

// Builds a script with two blocks: a start block that ends its navigation part, then block 1,
// where the on_destroyed handler sends a signal. The second block matters because the loader must
// find an objective block before it sets handler_start. finish() is dereferenced unchecked, so the
// sequence must stay one the builder accepts.
std::vector<uint8_t> fighter_script() {
    script_builder b;
    b.start(0, placement_random).nav_end();
    b.block(1).handler(script_code::on_destroyed, {4096}).action("signal", {100, 0});
    return *b.finish();
}

// Sets just the id and the class; the other fields keep their defaults, so a test states what it
// cares about and nothing else.
mission_object_desc object(int16_t id, uint16_t type) {
    mission_object_desc o;
    o.mission_id = id;
    o.object_class = type;
    return o;
}

// Adds a scenario to the world fixture: a connect table with two locations, two object classes
// with round base values, and a scenario name. The tests write a mission image with
// write_scenario, run one of the mis_load_ functions and look at the globals it filled. Those
// globals outlive a test, so TearDown has to empty each of them.
class MissionFile : public qvtest::WorldFixture {
protected:
    // Counting starts at class_total, so the two new classes come after the ones the world fixture
    // defines and do not replace them.
    enum : int { fighter_type = class_total, station_type, type_total };

    void SetUp() override {
        WorldFixture::SetUp();
        // Space holds two locations (ids 100 and 101).
        std::vector<connect_region_desc> list(region_total);
        list[space].names = {"Sol", "", "", "", ""};
        list[space].location_base = 100;
        list[space].locations.resize(2);
        list[space].locations[0].id = 100;
        list[space].locations[0].name = "Slag Reef";
        list[space].locations[1].id = 101;
        list[space].locations[1].name = "Gate";
        list[other_space].names = {"Vega", "", "", "", ""};
        list[surface].names = {"Sol surface", "", "", "", ""};
        list[surface].surface_kind = 3;
        list[nulspace].names = {"NulSpace", "", "", "", ""};
        ASSERT_EQ(connect_read(*connect_file_bytes(list), "connect.dat"), "");

        // Growing the table keeps the entries already in it, and the loop below fills just the two
        // new ones.
        objdef_table.resize(type_total);
        for (int t : {fighter_type, station_type}) {
            objdef& d = objdef_table[size_t(t)];
            d.class_type = t == fighter_type ? 22 : 15;
            // Round bases make the percentages in sample() easy to check: shield 50 of 200 is 100,
            // armour 25 of 1000 is 250.
            d.shield_base = 200;
            d.hull_base = 1000;
            d.bottom_distance = -1;
            d.turret_count = d.mount_count = d.tube_count = d.bay_count = d.pod_count = -1;
        }
        objdef_count = type_total;
        object_class_list.resize(type_total);
        object_class_list[fighter_type] = {"FIGHTER.3D", "", 0};
        object_class_list[station_type] = {"STATION.3D", "", 0};
        // The order counts: the station is second here, and sample() refers to it with
        // class_tree_index 2.
        const std::vector<class_desc> classes = {{"FIGHTER", 500, int16_t(fighter_type)},
                                                 {"STATION", 501, int16_t(station_type)}};
        ASSERT_EQ(class_read(*class_file_bytes(classes), "objclass.dat"), "");

        make_gamer();
        // The loaders add the extension to this name, giving ALPHA.MIS and ALPHA.DAT. Tests that
        // need an absent file change this string.
        std::strcpy(gamer->scenario_file, "ALPHA");
        multiplayer_program = false;
        game_folder = dir.str();
        // The recorded calls start empty because the sequencer test compares the whole list of
        // user events, not just its tail.
        script_calls = {};
        load(space);
    }
    void TearDown() override {
        mission_objectives_free();
        events_free_all(minute_event_queue);
        location_debris.clear();
        // Wing entries hang on the global regions, so setting the count to 0 drops what
        // mis_load_debris put there.
        for (int r = 0; r < region_total; ++r) region_set_wing_count(regions[r], 0);
        script_strings_free();
        resfs_static_tear_down();
        gamedata_set = 0;
        game_folder.clear();
        dynamics_import = {};
        class_free_all();
        object_class_list.clear();
        // The base fixture goes last, the reverse of SetUp, so the world it made still exists
        // while the mission's additions to it are released.
        WorldFixture::TearDown();
    }

    // The scenario's two files in the first resource set.
    void write_scenario(const std::vector<uint8_t>& mis, const std::vector<std::string>& texts = {"", "Hold."}) {
        // May be called several times in one test: it overwrites both files, then closes the
        // resource sets and opens them again, so the next load reads the new image and not the old
        // one.
        dir.write("data/ALPHA.MIS", std::string(mis.begin(), mis.end()));
        auto dat = strings_file_bytes(texts);
        dir.write("data/ALPHA.DAT", std::string(dat->begin(), dat->end()));
        resfs_static_tear_down();
        resfs_parse_setup_text("[resource]\narchive=reslib1a\ndirectory=data\\\ninclude=*.*\n", dir.str());
        gamedata_set = resfs_open("RESLIB1A.RES");
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on.
        ASSERT_NE(gamedata_set, 0);
    }

    // One mission that touches each section: objects in two regions, wings, debris, events and two
    // objectives. Many expected values and byte offsets below are worked out from these numbers,
    // so a change here has to be carried through to them.
    static mission_file_desc sample() {
        mission_file_desc m;
        m.regions.resize(region_total);
        mission_object_desc station = object(2048, station_type);
        station.class_tree_index = 2;
        // The five texts land in differently named fields: in order text_5, text_1, custom_name,
        // text_3 and text_4. The fourth is empty on purpose, to show that no block is made for it.
        station.texts = {"STATION", "portrait7", "Orrin Hold", "", "kept"};
        station.shield_percent = 50;
        station.armour_percent = 25;
        station.engines = 90;
        station.weapons = 80;
        station.structure = 70;
        station.systems = 60;
        station.race = 3;
        station.caste = 4;
        station.reserved = 9;
        station.script = {62, 127};  // no end record of its own
        mission_object_desc fighter = object(2049, fighter_type);
        fighter.script = fighter_script();
        m.regions[space] = {station, fighter};
        m.regions[other_space] = {object(2050, fighter_type)};
        wing_entry w;
        w.period = 30;
        w.file_value = 7;
        // Larger than a signed 16-bit number can hold: read as one it would come back as -25536,
        // and the check in the wing test would fail.
        w.chance = 40000;
        w.race = 2;
        w.caste = 1;
        w.class_code = 1;
        w.file_bytes[0] = 5;
        w.boarder_mask = 0x0C;
        w.boarder_chance = 9;
        m.wings = {{int16_t(space), {w, w}}};
        m.debris = {{100, int16_t(space), {{-5, 1, 2, 3, 4}, {6, 7, 8, 9, 10}}}};
        // The pairs are a time and a parameter. The wing test expects the one with parameter 0 to
        // be queued as type 3 and the one with 30 as type 5.
        m.events = {{100, {{60, 0}, {90, 30}}}};
        mission_objective o1;
        o1.key = 1;
        o1.region = other_space;
        o1.start_event = 11;
        o1.end_event = 12;
        o1.completion_event = 13;
        o1.reminder_event = 14;
        o1.run_time = 5;
        o1.wrap_up_time = 2;
        o1.pause = 3;
        o1.lines = {1, 9};
        // The second objective copies the first, so it shares the wrap-up of 2 and the pause of 3
        // minutes; its own events tell the two apart in the recorded calls.
        mission_objective o2 = o1;
        o2.key = 2;
        o2.start_event = 21;
        o2.end_event = 22;
        o2.completion_event = 23;
        o2.reminder_event = 24;
        o2.run_time = 0;
        o2.lines = {};
        m.objectives = {o1, o2};
        return m;
    }

    // Follows the region's object chain by handle until one resolves to nothing. The order is that
    // of the chain, which the tests rely on to tell station from fighter.
    std::vector<dynamic*> listed(int r) const {
        std::vector<dynamic*> out;
        for (dynamic* d = dynamic_resolve(regions[r].objects); d; d = dynamic_resolve(d->next)) out.push_back(d);
        return out;
    }
    // A handle without a block gives "(null)", so a text that was never stored can be told from
    // one stored as empty. The block must end with a zero byte, since it is read as a C string.
    static std::string text(platform::handle32 h) {
        const auto b = block_bytes(h);
        return b.empty() ? "(null)" : std::string(reinterpret_cast<const char*>(b.data()));
    }

    qvtest::TempDir dir;
};

// Reading and writing again must give the same bytes, which covers the written fields without
// comparing them one by one. The few direct checks guard against a reader and a writer that are
// wrong in the same way.
TEST_F(MissionFile, RoundTripsAndStringsOfLengthZero) {
    const auto bytes = mission_file_bytes(sample());
    ASSERT_TRUE(bytes);
    mission_file_desc back;
    ASSERT_EQ(mission_file_read(*bytes, region_total, back), "");
    EXPECT_EQ(mission_file_bytes(back), bytes);
    ASSERT_EQ(back.regions[space].size(), 2u);
    EXPECT_EQ(back.regions[space][0].texts[2], "Orrin Hold");
    EXPECT_EQ(back.regions[space][0].texts[3], "");
    EXPECT_EQ(back.debris[0].items[0], (debris_item{-5, 1, 2, 3, 4}));
    EXPECT_EQ(back.objectives[0].lines, (std::vector<int16_t>{1, 9}));

    struct row {
        std::vector<uint8_t> bytes;
        std::string text;
        size_t consumed;  // 0: refused
    };
    // A string is a 16-bit length, that many bytes and a zero byte. The first row uses 3 bytes and
    // leaves the 'x' unread. The refused rows are a length of -1, a length of 3 with two bytes
    // left, a byte other than zero where the end should be, and a length of 0 without its zero
    // byte.
    const row strings[] = {
        {{0, 0, 0, 'x'}, "", 3}, {{2, 0, 'h', 'i', 0}, "hi", 5}, {{0xff, 0xff, 0}, "", 0},
        {{3, 0, 'a', 'b'}, "", 0}, {{1, 0, 'a', 'b'}, "", 0},    {{0, 0}, "", 0},
    };
    for (const row& c : strings) {
        byte_reader in(c.bytes);
        std::string out;
        const std::string fault = mis_read_string(in, out);
        EXPECT_EQ(fault.empty(), c.consumed != 0) << fault;
        if (c.consumed) {
            EXPECT_EQ(out, c.text);
            EXPECT_EQ(in.offset(), c.consumed);
        }
    }
}

TEST_F(MissionFile, DamagedFilesAreRefusedWithoutReadingPastTheirEnd) {
    const std::vector<uint8_t> good = *mission_file_bytes(sample());
    // Each shorter prefix must fail, including the empty one. The span has exactly the cut length,
    // so the reader is told where the data stops.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        mission_file_desc out;
        EXPECT_NE(mission_file_read(std::span(good.data(), cut), region_total, out), "") << cut;
    }
    // The header starts with 32-bit offsets: the wing section's at byte 0, the objectives' at byte
    // 8, and from byte 12 one per region. They are read from the image rather than fixed, so the
    // damage lands in the right section if the sample grows.
    int32_t block, wings, objectives;
    std::memcpy(&block, good.data() + 12 + 4 * space, 4);
    std::memcpy(&wings, good.data(), 4);
    std::memcpy(&objectives, good.data() + 8, 4);
    // Both helpers patch a fresh copy of the good image, so each row has exactly one fault.
    auto with16 = [&](size_t at, int16_t v) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &v, 2);
        return b;
    };
    auto with32 = [&](size_t at, int32_t v) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // Distance from the region's block to the station's script length: the object count and the
    // fields before the texts take 8 bytes, the five texts 10 + 12 + 13 + 3 + 7 = 45, and the
    // fields after them 12, together 65. Changing a text of the sample's station moves this
    // position.
    const size_t script_length_at = size_t(block) + 2 + 2 + 4 + (2 + 7 + 1) + (2 + 9 + 1) + (2 + 10 + 1) + 3 + (2 + 4 + 1) + 7 + 2 + 3;
    // Each row breaks one count, length or offset, either below zero or beyond the data. The
    // objective count of 1 << 28 also tests the arithmetic: at 40 bytes or more per objective the
    // total does not fit in 32 bits, so a size check must not wrap. An objective's line count
    // follows 36 bytes of other fields.
    const struct {
        const char* what;
        std::vector<uint8_t> image;
    } table[] = {
        {"negative object count", with16(size_t(block), -1)},
        {"object count past the file", with16(size_t(block), 30000)},
        {"negative script length", with16(script_length_at, -2)},
        {"script past the file", with16(script_length_at, 30000)},
        {"block offset past the end", with32(12 + 4 * space, int32_t(good.size() + 1))},
        {"negative block offset", with32(12 + 4 * space, -12)},
        {"negative wing region count", with16(size_t(wings), -1)},
        {"wing entries past the file", with16(size_t(wings) + 4, 30000)},
        {"wing section outside the file", with32(0, int32_t(good.size()) + 5)},
        {"objective count past the file", with32(size_t(objectives), 1 << 28)},
        {"negative line count", with32(size_t(objectives) + 4 + 36, -1)},
        {"line count past the file", with32(size_t(objectives) + 4 + 36, 1000)},
    };
    for (const auto& c : table) {
        mission_file_desc out;
        EXPECT_NE(mission_file_read(c.image, region_total, out), "") << c.what;
    }
    // A header without an entry for the region.
    std::vector<mission_object_desc> objects;
    // Region numbers above and below the header's range are refused, while a region that simply
    // has no objects is read without a fault and gives an empty list.
    EXPECT_NE(mission_region_read(good, 5000, objects), "");
    EXPECT_NE(mission_region_read(good, -1, objects), "");
    EXPECT_EQ(mission_region_read(good, surface, objects), "");
    EXPECT_TRUE(objects.empty());
}

TEST_F(MissionFile, RegionObjectsAreMadeOnceWithTheirTextsStatesAndScripts) {
    write_scenario(*mission_file_bytes(sample()));
    mis_load_region(&regions[space]);
    std::vector<dynamic*> made = listed(space);
    ASSERT_EQ(made.size(), 2u);
    dynamic& station = *made[0];
    EXPECT_EQ(int{station.script_id_main}, 2048);
    EXPECT_EQ(int{station.script_id_alt}, 0);
    EXPECT_EQ(int{station.class_index}, station_type);
    // The index in the file counts from one: 2 means the second entry of the class table.
    EXPECT_EQ(class_tree_from_handle(station.class_entry), &class_table[1]);
    EXPECT_EQ(text(station.text_5), "STATION");
    EXPECT_EQ(text(station.text_1), "portrait7");
    EXPECT_EQ(text(station.custom_name), "Orrin Hold");
    // The empty text gets no block at all, unlike the texts around it.
    EXPECT_EQ(text(station.text_3), "(null)");
    EXPECT_EQ(text(station.text_4), "kept");
    EXPECT_EQ(int{station.shield}, 100);
    EXPECT_EQ(int{station.armour}, 250);
    EXPECT_EQ(int{station.health_engines}, 90);
    EXPECT_EQ(int{station.health_systems}, 60);
    EXPECT_EQ(int{station.race}, 3);
    EXPECT_EQ(int{station.caste}, 4);
    // Every script ends with the end record, the file's own or not.
    EXPECT_EQ(int{station.script_length}, 2);
    const auto bytes = block_bytes(station.script);
    // The end record 0xDD is in the block but not in script_length: length 2, block of 3 bytes.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), (std::vector<uint8_t>{62, 127, 0xDD}));
    EXPECT_EQ(uint32_t{station.handler_start}, 0u);  // no objective block: no handlers
    dynamic& fighter = *made[1];
    const auto script = fighter_script();
    // The stored start is one more than the position script_find_objective_block returns for the
    // same bytes.
    EXPECT_EQ(uint32_t{fighter.handler_start}, uint32_t(script_find_objective_block(script) + 1));
    EXPECT_EQ(block_bytes(fighter.script).back(), 0xDD);

    // Loaded again, the region makes no object twice.
    mis_load_region(&regions[space]);
    EXPECT_EQ(listed(space).size(), 2u);
    EXPECT_TRUE(listed(surface).empty());
}

// EXPECT_EXIT runs its statement in a child process, so the fatal loaders can be called one after
// another while this process keeps its world. The region loader reports SCRIPT_BAD_MISSION, the
// debris and objective loaders SCRIPT_BAD_ACM.
TEST_F(MissionFile, MissingAndBadFilesEndTheProgram) {
    write_scenario(*mission_file_bytes(sample()));
    std::strcpy(gamer->scenario_file, "GONE");
    EXPECT_EXIT(mis_load_region(&regions[space]), testing::ExitedWithCode(1), "SCRIPT_BAD_MISSION GONE.MIS");
    EXPECT_EXIT(mis_load_debris(), testing::ExitedWithCode(1), "SCRIPT_BAD_ACM GONE.MIS");
    EXPECT_EXIT(mis_load_objectives(), testing::ExitedWithCode(1), "SCRIPT_BAD_ACM GONE.MIS");
    std::strcpy(gamer->scenario_file, "ALPHA");
    std::vector<uint8_t> bad = *mission_file_bytes(sample());
    // One byte short at the end of the file, which is enough for the objective loader to refuse
    // it.
    bad.resize(bad.size() - 1);
    write_scenario(bad);
    EXPECT_EXIT(mis_load_objectives(), testing::ExitedWithCode(1), "SCRIPT_BAD_ACM ALPHA.MIS");
    bad = *mission_file_bytes(sample());
    // One past the end of the image, written over the wing section's offset first and over the
    // region's block offset further down.
    const int32_t past = int32_t(bad.size()) + 1;
    std::memcpy(bad.data(), &past, 4);
    write_scenario(bad);
    EXPECT_EXIT(mis_load_debris(), testing::ExitedWithCode(1), "SCRIPT_BAD_ACM ALPHA.MIS");
    std::memcpy(bad.data() + 12 + 4 * space, &past, 4);
    write_scenario(bad);
    EXPECT_EXIT(mis_load_region(&regions[space]), testing::ExitedWithCode(1), "SCRIPT_BAD_MISSION ALPHA.MIS");
    // Wings of a region the list does not have.
    mission_file_desc m = sample();
    m.wings[0].region = 99;
    write_scenario(*mission_file_bytes(m));
    EXPECT_EXIT(mis_load_debris(), testing::ExitedWithCode(1), "SCRIPT_BAD_ACM ALPHA.MIS");
    m = sample();
    // The space region has locations 100 and 101, so 102 is the first id past them.
    m.debris[0].location_id = 102;
    write_scenario(*mission_file_bytes(m));
    EXPECT_EXIT(mis_load_debris(), testing::ExitedWithCode(1), "SCRIPT_BAD_ACM ALPHA.MIS");
}

TEST_F(MissionFile, WingsDebrisAndInitialEvents) {
    write_scenario(*mission_file_bytes(sample()));
    start_log();
    // The debris lines checked below are written at this log level; it goes back to 0 straight
    // after the load so that nothing later is logged.
    log_level = 2;
    mis_load_debris();
    log_level = 0;
    const std::string log = stop_log();
    ASSERT_EQ(int{regions[space].wing_count}, 2);
    // The second entry is the one checked, because a wrong record size would shift it while the
    // first still looked right.
    const wing_entry& w = region_wings(regions[space])[1];
    EXPECT_EQ(int{w.period}, 30);
    // sample() leaves the entry's own region unset; the expected value is that of the list the
    // entry stands in.
    EXPECT_EQ(int{w.region}, space);
    EXPECT_EQ(int{w.chance}, 40000);
    EXPECT_EQ(int{w.boarder_mask}, 0x0C);
    EXPECT_EQ(int{w.boarder_chance}, 9);
    EXPECT_EQ(int{w.file_bytes[0]}, 5);
    EXPECT_EQ(location_debris[100], (std::vector<debris_item>{{-5, 1, 2, 3, 4}, {6, 7, 8, 9, 10}}));
    EXPECT_NE(log.find("Reading Debris Field Info\n"), std::string::npos);
    EXPECT_NE(log.find("Debris 0,100,2,Slag Reef\n"), std::string::npos);
    EXPECT_NE(log.find("Debris 0,100,4,1,2,3,-5\n"), std::string::npos);
    std::vector<std::string> queued;
    // Each queued event becomes "type@time parameter id", so one comparison covers both the
    // contents and the order of the queue.
    for (const event* e = minute_event_queue; e; e = e->next)
        queued.push_back(std::to_string(e->type) + "@" + std::to_string(e->time) + " " + std::to_string(e->param) +
                         " " + std::to_string(e->id));
    EXPECT_EQ(queued, (std::vector<std::string>{"3@60 0 100", "5@90 30 100"}));
}

TEST_F(MissionFile, TheSequencerRunsObjectivesThroughTheirPhases) {
    write_scenario(*mission_file_bytes(sample()), {"", "Hold the gate.", "Unused"});
    mis_load_objectives();
    EXPECT_EQ(script_gear_profile, -1);
    ASSERT_EQ(mission_objectives.objectives.size(), 2u);
    EXPECT_EQ(mission_current_objective()->key, 1);
    // Static, because a lambda without captures is needed for the import's function pointer and
    // can still reach a static. It is cleared below since it would survive a repeated run.
    static std::vector<std::string> radio;
    radio.clear();
    world_import.radio_message_post = [](int channel, const char* text, const char* voice, const char*, int ms,
                                         int colour, int priority) {
        radio.push_back(std::to_string(channel) + text + voice + std::to_string(ms) + "/" + std::to_string(colour) +
                        "/" + std::to_string(priority));
    };
    // Minute 600 is 10:00, which is where the times in the log entries at the end come from.
    gamer->clock_minutes = 600;
    auto tick_at = [](int32_t minute) {
        gamer->clock_minutes = minute;
        mission_objectives_tick();
    };
    // The first tick sets the start one minute ahead.
    tick_at(600);
    EXPECT_EQ(mission_objectives.phase, objective_not_started);
    EXPECT_EQ(mission_objectives.next_time, 601);
    tick_at(601);
    EXPECT_EQ(mission_objectives.phase, objective_running);
    // Started at 601 with a run time of 5, so the phase is due to end at 606.
    EXPECT_EQ(mission_objectives.next_time, 606);
    EXPECT_EQ(radio, (std::vector<std::string>{"0ZRV24ZRV24.WAV1000/15/4"}));
    // The reminder never fires in phase 1; ticks before the time change nothing.
    for (int i = 0; i < 60; ++i) tick_at(602);
    // At 100 ms a tick these are 6,000 ms, more than a whole reminder period, and still just the
    // start event 11 has been sent.
    EXPECT_EQ(script_calls.user_events, (std::vector<int>{11}));
    // Refused, as skip_allowed has not been set yet.
    EXPECT_FALSE(mission_objective_skip());
    tick_at(606);
    EXPECT_EQ(mission_objectives.phase, objective_ended);
    // In phase 2 the reminder fires every 5,000 ms: 51 ticks of 100 ms.
    for (int i = 0; i < 51; ++i) tick_at(606);
    EXPECT_EQ(script_calls.user_events, (std::vector<int>{11, 12, 14}));
    // Skipping needs the script's permission; then the phase ends at once.
    mission_objectives.skip_allowed = 1;
    EXPECT_TRUE(mission_objective_skip());
    EXPECT_EQ(mission_objectives.phase, objective_completed);
    // The clock stands at 606 and the pause is 3 minutes; the wrap-up still left is dropped.
    EXPECT_EQ(mission_objectives.next_time, 609);
    EXPECT_FALSE(mission_objective_skip());
    // Closing ends the pause: objective 2 starts, and with run time 0 its
    // phase 1 ends on the next tick.
    EXPECT_TRUE(mission_objective_close());
    // Objective 2 starts at minute 606 and not at 609, and its log entry is stamped 10:06
    // accordingly.
    EXPECT_EQ(mission_current_objective()->key, 2);
    EXPECT_EQ(mission_objectives.phase, objective_running);
    tick_at(606);
    EXPECT_EQ(mission_objectives.phase, objective_ended);
    // The wrap-up of 2 minutes runs from 606, so 608 completes the objective; the pause of 3 then
    // ends at 611, with no further objective to start.
    tick_at(608);
    tick_at(611);
    // After the last completion the sequencer stays in phase 3.
    for (int m = 612; m < 700; m += 10) tick_at(m);
    EXPECT_EQ(mission_objectives.phase, objective_completed);
    EXPECT_EQ(mission_current_objective()->key, 2);
    // Objective 1's completion event 13 comes from the skip. Event 24 is absent: objective 2 has
    // too few ticks in phase 2 to reach its reminder.
    EXPECT_EQ(script_calls.user_events, (std::vector<int>{11, 12, 14, 13, 21, 22, 23}));

    // The HQ entries, in the log's byte form: objective 1's two lines (9 is
    // outside the table), objective 2's none.
    const std::string log = qvtest::read_file(dir.path() / "save" / "player.log");
    using namespace std::string_literals;
    const std::string one = "    10:01 - SCRIPT_LOG_HQ\0    Hold the gate.\0    \0 \0"s;
    const std::string two = "    10:06 - SCRIPT_LOG_HQ\0 \0"s;
    EXPECT_EQ(log, one + two);
}

TEST_F(MissionFile, EnteringTheRegionEndsOnlyPhaseOne) {
    // The wrap-up keeps its default, and the checks below show it adds nothing: phase 2 begins at
    // minute 11 and is due at 11.
    mission_objective o;
    o.region = other_space;
    o.run_time = 50;
    o.end_event = 2;
    mission_objectives_set({o, o});
    // Static for the same reason as the radio list: the import takes a lambda that captures
    // nothing. TearDown resets dynamics_import.
    static dynamic* player = nullptr;
    player = make(plain_class);
    regions[other_space].add_dynamic(player, nullptr);
    dynamics_import.player_craft = [] { return player; };
    gamer->clock_minutes = 10;
    mission_objectives_tick();
    gamer->clock_minutes = 11;
    mission_objectives_tick();  // started
    ASSERT_EQ(mission_objectives.phase, objective_running);
    mission_objectives_tick();  // the player craft is there: the phase ends on the next tick
    // With a run time of 50 the phase would last until minute 61; a next time of 0 is already
    // past, so the following tick ends it.
    EXPECT_EQ(mission_objectives.next_time, 0);
    mission_objectives_tick();
    EXPECT_EQ(mission_objectives.phase, objective_ended);
    EXPECT_EQ(mission_objectives.next_time, 11);
    // Setting the clock back keeps 11 from being due. The player craft is still in the region, so
    // if phase 2 looked at it, next_time would drop to 0 here.
    gamer->clock_minutes = 10;  // the wrap-up runs on: phase 2 ignores the region
    mission_objectives_tick();
    EXPECT_EQ(mission_objectives.next_time, 11);
    EXPECT_EQ(mission_objectives.phase, objective_ended);
}

}  // namespace
