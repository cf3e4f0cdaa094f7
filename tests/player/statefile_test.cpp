// The player-state file over a new game on the demo carrier: a save, a load
// into a fresh state and a second save give the same file; the player log
// and the save game come back byte for byte or are deleted; damaged files
// are refused with the state left as it was.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/gamer.h"
#include "player/statefile.h"
#include "tests/player/demo_state.h"

namespace {

constexpr size_t record_at = 4 + 32;  // version and save name before the record

class StateFile : public DemoState {
protected:
    void SetUp() override {
        DemoState::SetUp();
        ASSERT_EQ(config_static_build(), 0);
        start(*g);
    }
    void TearDown() override {
        player_state_hooks = {};
        gamer_phase = 0;
        multiplayer_program = false;
        config_static_tear_down();
        DemoState::TearDown();
    }
    void start(GAMER_CLASS& state) {
        std::strcpy(state.asset_model, "Maravel fleet carrier");
        gamer = &state;
        state.new_game(7);
    }
    static bool exists(const std::string& path) { return std::filesystem::exists(platform::resolve_path(path)); }
    static std::string file(const std::string& path) {
        return exists(path) ? qvtest::read_file(platform::resolve_path(path)) : std::string("(missing)");
    }
    static void put(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories("save");
        std::ofstream(platform::resolve_path(path), std::ios::binary) << bytes;
    }
    static void remove(const std::string& path) { std::filesystem::remove(platform::resolve_path(path)); }
    // The body of a signed file.
    static std::string body_of(const std::string& image) {
        const long at = digest_check_buffer(image.data(), image.size());
        return at < 0 ? std::string() : image.substr(static_cast<size_t>(at));
    }
    // A state's record bytes with its handles (which differ between any two
    // states) read as the file would hold them.
    static std::string record_bytes(int profile) {
        return body_of(file(player_state_path(profile))).substr(record_at, sizeof(GAMER_CLASS));
    }
};

TEST_F(StateFile, SaveLoadSaveGivesTheSameFileAndRestoresLogAndSaveGame) {
    g->queue_message(2, 164);
    g->message_list()->append(new crew_message{5, 3, std::string(200, 'x'), std::string("voice"), std::nullopt});
    g->add_check(1, 2, 3);
    g->items[26] = 77;
    const std::string log = std::string("[04/04/3035]\0 \0", 15) + std::string(300, 'L') + '\0';
    const std::string sav(2500, '\x5a');
    put(player_log_path(), log);
    put(player_save_game_path(), sav);
    ASSERT_EQ(g->save_game(3), 0);
    const std::string first = file(player_state_path(3));

    remove(player_log_path());
    remove(player_save_game_path());
    auto loaded = std::make_unique<GAMER_CLASS>();
    gamer = loaded.get();
    ASSERT_EQ(loaded->load_game(3), 0);
    // The log's long entry comes back cut to 254 characters.
    EXPECT_EQ(file(player_log_path()), std::string("[04/04/3035]\0 \0", 15) + std::string(254, 'L') + '\0');
    EXPECT_EQ(file(player_save_game_path()), sav);
    EXPECT_EQ(loaded->items[26], 77);
    EXPECT_TRUE(loaded->check_exists(1, 2, 3));
    ASSERT_EQ(int{loaded->location_list()->count()}, 109);
    // Persons and components stand in their locations again.
    EXPECT_EQ(loaded->person(0)->get_location(), loaded->location_list()->item_at(loaded->person(0)->location_id));
    EXPECT_EQ(loaded->component(17)->get_location()->get_id(), g->component(17)->location_id);
    EXPECT_EQ(loaded->location_list()->item_at(3)->neighbours().count(),
              g->location_list()->item_at(3)->neighbours().count());
    ASSERT_EQ(int{loaded->message_list()->count()}, 2);
    const crew_message* last = nullptr;
    loaded->message_list()->for_each([&](const crew_message* m) { last = m; });
    EXPECT_EQ(last->text, std::string(127, 'x'));  // cut to what a record holds
    EXPECT_EQ(last->sound_name, std::string("voice"));
    EXPECT_FALSE(last->extra_sound);

    // Saved again from the loaded state: the same bytes.
    loaded->message_list()->prepend(new crew_message{});  // an empty message is not stored
    ASSERT_EQ(loaded->save_game(3), 0);
    const std::string second = file(player_state_path(3));
    EXPECT_EQ(second.size(), first.size());
    EXPECT_TRUE(second == first);
}

TEST_F(StateFile, AnEmptyLogAndAShortSaveGameAreDeletedOnLoad) {
    for (const std::string& sav : {std::string(), std::string("x")}) {
        remove(player_log_path());
        put(player_save_game_path(), sav);
        ASSERT_EQ(g->save_game(1), 0);
        const std::string body = body_of(file(player_state_path(1)));
        EXPECT_EQ(body.substr(body.size() - sav.size() - 13), std::string("<END OF LOG>\0", 13) + sav);
        put(player_log_path(), "stale");
        put(player_save_game_path(), "stale");
        ASSERT_EQ(g->load_game(1), 0);
        EXPECT_FALSE(exists(player_log_path()));
        EXPECT_FALSE(exists(player_save_game_path()));
    }
}

TEST_F(StateFile, DamagedFilesAreRefusedAndTheStateStays) {
    ASSERT_EQ(g->save_game(2), 0);
    const std::string good = body_of(file(player_state_path(2)));
    ASSERT_FALSE(good.empty());
    const size_t components = record_at + offsetof(GAMER_CLASS, components);
    const size_t after_record = record_at + sizeof(GAMER_CLASS);
    const size_t end_mark = good.rfind(std::string("<END OF LOG>", 12));
    struct Case {
        const char* what;
        std::string body;
    };
    auto patched = [&](size_t at, std::string bytes) {
        std::string b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    const std::vector<Case> cases = {
        {"wrong version", patched(0, std::string("\x69\xa0\x05\x00", 4))},  // 368745
        {"record cut short", good.substr(0, record_at + 1000)},
        {"crew cut short", good.substr(0, (after_record + end_mark) / 2)},
        {"no end of log", good.substr(0, end_mark)},
        {"component location 500",
         patched(components + offsetof(component_record, location_id), std::string("\xf4\x01", 2))},
        {"message text length 200", patched(after_record, std::string("~\x10\x00\x02\xc8", 5))},
        {"locations not from 0", patched(good.find("VARNHULL") - 2, std::string("\x05\x00", 2))},
    };
    const std::string before = record_bytes(2);
    const int persons_at_bridge = g->location_list()->item_at(3)->persons().count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(player_state_path(5), digest_signed_image(c.body));
        remove("FatalError.log");
        EXPECT_EQ(g->load_game(5), 1);
        EXPECT_FALSE(exists("FatalError.log"));
        ASSERT_EQ(g->save_game(2), 0);
        EXPECT_TRUE(record_bytes(2) == before);
        EXPECT_EQ(g->location_list()->item_at(3)->persons().count(), persons_at_bridge);
    }
    // A changed byte behind a good digest line: the one failure written to FatalError.log.
    std::string tampered = file(player_state_path(2));
    tampered[tampered.size() / 2] ^= 1;
    put(player_state_path(5), tampered);
    EXPECT_EQ(g->load_game(5), 1);
    EXPECT_NE(file("FatalError.log").find("Savegame authenticity verification failed"), std::string::npos);
    EXPECT_EQ(g->load_game(6), 1);  // no file at all
}

TEST_F(StateFile, AWrongListByteIsReportedAndSkipped) {
    ASSERT_EQ(g->save_game(2), 0);
    std::string body = body_of(file(player_state_path(2)));
    const size_t after_record = record_at + sizeof(GAMER_CLASS);
    ASSERT_EQ(body[after_record], '#');
    body.insert(after_record, "?");
    put(player_state_path(5), digest_signed_image(body));
    EXPECT_EQ(g->load_game(5), 0);
    EXPECT_NE(file("FatalError.log").find("error loading COMLST"), std::string::npos);
}

TEST_F(StateFile, TheOtherProgramsFileLoadsWithoutItsSaveGame) {
    multiplayer_program = true;
    put(player_save_game_path(), std::string(100, 'm'));
    ASSERT_EQ(g->save_game(4), 0);
    multiplayer_program = false;
    g->items[3] = 1234;
    ASSERT_EQ(g->load_game(4), 0);
    EXPECT_NE(g->items[3], 1234);
    EXPECT_FALSE(exists(player_save_game_path()));
}

TEST_F(StateFile, WritingFinishesTheMinuteCycleAndKeepsTheReturnScreen) {
    static int16_t screen = 0;
    player_state_hooks.return_screen = [] { return int16_t{21}; };
    player_state_hooks.set_return_screen = [](int16_t s) { screen = s; };
    // Phases 3 and 4 run and the cycle stops at 0, before the next minute's
    // phase 0 would move the clock; a save at phase 0 runs nothing.
    const int32_t clock = g->clock_minutes;
    for (int16_t phase : {3, 0}) {
        gamer_phase = phase;
        ASSERT_EQ(g->save_game(2), 0);
        EXPECT_EQ(gamer_phase, 0);
        EXPECT_EQ(g->clock_minutes, clock);
    }
    ASSERT_EQ(g->load_game(2), 0);
    EXPECT_EQ(screen, 21);
    EXPECT_EQ(g->save_game(99), 1);
    EXPECT_FALSE(exists(player_state_path(99)));
}

// The save game that a profile carries is written after the profile: when
// the disk takes the smaller save game but not the profile (here a limit on
// file sizes between the two), neither changes, so the next start, which
// puts the profile's copy back, loses nothing; with room, both agree.
std::string fresh_save;
bool give_fresh_save(std::string& bytes) {
    bytes = fresh_save;
    return true;
}

TEST_F(StateFile, TheProfileIsWrittenBeforeTheSaveGameItCarries) {
    put(player_save_game_path(), "older save");
    ASSERT_EQ(g->save_game(5), 0);
    const std::string profile_before = file(player_state_path(5));
    fresh_save = std::string(150000, 'n');
    player_state_hooks.save_game_image = give_fresh_save;
    ASSERT_GT(profile_before.size() + fresh_save.size() - 10, size_t(200000));
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = 200000;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const bool refused = g->save_game(5) == 1;
            const bool unchanged =
                file(player_save_game_path()) == "older save" && file(player_state_path(5)) == profile_before;
            // The fixture's state is freed by the parent: no leak check here.
            ::_exit(refused ? (unchanged ? 0 : 2) : 3);
        },
        testing::ExitedWithCode(0), "");
    ASSERT_EQ(g->save_game(5), 0);
    EXPECT_EQ(file(player_save_game_path()), fresh_save);
    remove(player_save_game_path());
    ASSERT_EQ(g->load_game(5), 0);
    EXPECT_EQ(file(player_save_game_path()), fresh_save);
}

TEST_F(StateFile, ProfileNumbersOutsideTheRangeBecomeZero) {
    ASSERT_EQ(g->save_game(0), 0);
    config.setPlayerProfile(12);
    EXPECT_EQ(gamer_load_profile(), 0);
    EXPECT_EQ(config.playerProfile(), 0);
    EXPECT_EQ(platform::profile_get_string("reserved", "PlayerProfile", "?", "qvconfig.ini").substr(0, 1), "0");
    config.setPlayerProfile(8);  // no such file
    EXPECT_EQ(gamer_load_profile(), 1);
    EXPECT_EQ(config.exitOption(), 16384);
}

TEST_F(StateFile, TheLogWritersAppendTheirEntries) {
    g->clock_minutes = game_date_to_minutes(4, 5, 3035, 9, 7);
    g->log_date_line();
    g->log_event("System: ", "Save Game Profile 0");
    const std::string expected = "[" + std::string(format_game_day(g->clock_minutes)) + "]" + '\0' + " " + '\0' +
                                 "    09:07 - System: " + '\0' + "    Save Game Profile 0" + '\0' + " " + '\0';
    EXPECT_EQ(file(player_log_path()), expected);
}

}  // namespace
