// The scenario's string table: lookups by index, the table loaded on first
// use from the scenario's file and again after it is freed, scenario names a
// server may send refused, and damaged files refused without reading past
// their end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/test_support.h"
#include "world/script_strings.h"

namespace {

// Four entries, with empty ones at 0 and 2, so an empty text inside the table can be compared with
// the empty answer for an index outside it. The last entry has text, and the damage cases below
// rely on its end being the end of the file.
const std::vector<std::string> texts = {"", "Hold position.", "", "Dock at Orrin Prime"};

class ScriptStrings : public testing::Test {
protected:
    void SetUp() override {
        auto bytes = strings_file_bytes(texts);
        ASSERT_TRUE(bytes);
        dir.write("data/ALPHA.DAT", std::string(bytes->begin(), bytes->end()));
        auto mp = strings_file_bytes({"", "Server text"});
        ASSERT_TRUE(mp);
        dir.write("data/MP0000.DAT", std::string(mp->begin(), mp->end()));
        resfs_parse_setup_text("[resource]\narchive=reslib1a\ndirectory=data\\\ninclude=*.*\n", dir.str());
        gamedata_set = resfs_open("RESLIB1A.RES");
        ASSERT_NE(gamedata_set, 0);
        // Zeroed raw bytes stand in for a constructed object, and only scenario_file is then
        // filled in. The fixture owns the buffer and gamer merely points into it, so TearDown
        // clears gamer before the buffer goes.
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        std::strcpy(gamer->scenario_file, "ALPHA");
        multiplayer_program = false;
    }
    void TearDown() override {
        // The table is global and stays loaded until freed, so without this the next test would
        // see this one's texts.
        script_strings_free();
        gamer = nullptr;
        mp_scenario_name = nullptr;
        program_mode_reset();
        multiplayer_program = false;
        resfs_static_tear_down();
        gamedata_set = 0;
    }

    qvtest::TempDir dir;
    std::unique_ptr<uint8_t[]> gamer_bytes;
};

TEST_F(ScriptStrings, EntriesByIndexFromTheScenariosFile) {
    struct row {
        int index;
        const char* text;
    };
    // Index 4 is one past the last entry and index 2 is a real but empty one; both give "", so a
    // caller cannot tell them apart by the text.
    for (const row& c : {row{1, "Hold position."}, row{3, "Dock at Orrin Prime"}, row{2, ""}, row{0, ""},
                         row{-1, ""}, row{4, ""}, row{32767, ""}}) {
        EXPECT_STREQ(script_string(c.index), c.text) << c.index;
    }
    EXPECT_EQ(script_strings.size(), 4u);
    // Freed, the table is read again at the next lookup: now the server's.
    script_strings_free();
    EXPECT_TRUE(script_strings.empty());
    multiplayer_program = true;
    network_client = 1;
    EXPECT_STREQ(script_string(1), "Server text");
    script_strings_free();
    // With the hook set, a client takes the scenario name from it, so the same index 1 now comes
    // from ALPHA.DAT.
    mp_scenario_name = [] { return "ALPHA"; };
    EXPECT_STREQ(script_string(1), "Hold position.");
}

TEST_F(ScriptStrings, ScenarioNamesAServerMaySendAreRefused) {
    multiplayer_program = true;
    network_client = 1;
    struct row {
        const char* name;
        bool good;
    };
    // Static because the hook below is a lambda without captures, which can read a static local
    // but not an ordinary one.
    static const char* sent = nullptr;
    mp_scenario_name = [] { return sent; };
    // The length limit lies between the two digit strings: 31 characters pass, 32 do not. Letters
    // of either case, digits and underscores pass; dots, backslashes and spaces do not.
    for (const row& c : {row{"MP0001", true}, row{"a_b_9", true}, row{"1234567890123456789012345678901", true},
                         row{"12345678901234567890123456789012", false}, row{"", false}, row{nullptr, false},
                         row{"..\\SAVE", false}, row{"A B", false}, row{"X.DAT", false}}) {
        sent = c.name;
        EXPECT_EQ(scenario_name() != nullptr, c.good) << (c.name ? c.name : "(null)");
    }
    sent = "../x";
    // The load runs in a child process, so its exit leaves this test running and the table here
    // untouched.
    EXPECT_EXIT(script_strings_load(), testing::ExitedWithCode(1), "SCRIPT_BAD_ACM");
    // A well-formed name with no file behind it gets past the name check and fails at the file,
    // which the message then names.
    sent = "GONE";
    EXPECT_EXIT(script_strings_load(), testing::ExitedWithCode(1), "SCRIPT_BAD_ACM GONE.DAT");
}

TEST_F(ScriptStrings, DamagedFilesAreRefusedAndNeverReadPast) {
    const std::vector<uint8_t> good = *strings_file_bytes(texts);
    // Copies the valid image and overwrites four bytes at `at`, which must be at most size - 4.
    auto with = [&](size_t at, int32_t v) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    std::vector<uint8_t> unended = good;
    unended.back() = 'x';
    struct row {
        const char* what;
        std::vector<uint8_t> image;
        bool good;
    };
    // A four-byte count comes first, then records of 20 bytes that start with their text's offset:
    // 4 + 20 = 24 is the offset of entry 1, 4 + 20 * 3 = 64 that of entry 3. The last row's offset
    // lies inside the file with only two bytes left after it, so being in range is not enough.
    const row table[] = {
        {"valid", good, true},
        {"no entries", *strings_file_bytes({}), true},
        {"negative count", with(0, -1), false},
        {"count past the file", with(0, 100000), false},
        {"offset past the end", with(4 + 20, int32_t(good.size())), false},
        {"negative offset", with(4 + 20, -5), false},
        {"text without its end", unended, false},
        {"record of only its two bytes", with(4 + 20 * 3, int32_t(good.size() - 2)), false},
    };
    for (const row& c : table) {
        SCOPED_TRACE(c.what);
        // Filled beforehand to show that a refused image leaves the caller's table as it was.
        std::vector<std::string> out = {"kept"};
        const std::string fault = script_strings_read(c.image, out);
        EXPECT_EQ(fault.empty(), c.good) << fault;
        if (!c.good) {
            EXPECT_EQ(out, std::vector<std::string>{"kept"});
        }
    }
    // Every shorter prefix must fail, from the empty one to the one lacking just the final byte,
    // which ends the last text.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<std::string> out;
        EXPECT_NE(script_strings_read(std::span(good.data(), cut), out), "") << cut;
    }
    // A damaged scenario file ends the program like a missing one.
    dir.write("data/BROKEN.DAT", "\x05\x00\x00\x00");
    std::strcpy(gamer->scenario_file, "BROKEN");
    // The resource set is opened anew now that BROKEN.DAT has been written, so that it is built
    // with that file present.
    resfs_static_tear_down();
    resfs_parse_setup_text("[resource]\narchive=reslib1a\ndirectory=data\\\ninclude=*.*\n", dir.str());
    gamedata_set = resfs_open("RESLIB1A.RES");
    EXPECT_EXIT(script_strings_load(), testing::ExitedWithCode(1), "SCRIPT_BAD_ACM BROKEN.DAT");
}

}  // namespace
