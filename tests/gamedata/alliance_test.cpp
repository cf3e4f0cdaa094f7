// Race and caste relations and the race, caste and officer name tables.
#include "gamedata/alliance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/core.h"
#include "platform/platform.h"
#include "gamedata/names.h"
#include "tests/support/test_support.h"

namespace {

// Checks the race and caste relation tables, the log written from them and the name lookups,
// against global state that each test gets rebuilt. The fixture moves into a temporary directory,
// empties the text table, seeds the generator and runs alliance_init, so the tables are filled
// before a test body starts. Tests then read race_relations directly, or overwrite single cells
// and ask the hostility and friendship queries what follows. The seed must come before
// alliance_init, because the jitter is drawn there.
class Alliance : public ::testing::Test {
protected:
    void SetUp() override {
        msgtree_free();
        crt::srand(1);
        alliance_init();
    }
    void TearDown() override { msgtree_free(); }

    qvtest::TempDir dir;
    // Declared after dir because it uses dir.path(); members are built in this order and destroyed
    // in reverse, so the working directory is restored before dir goes.
    qvtest::ScopedCwd cwd{dir.path()};
};

// The fixed attitude before the jitter.
int fixed_attitude(int r, int s) {
    struct v {
        int r, s, value;
    };
    // Only pairs that differ from 100 are listed, and each direction is its own entry: (9, 5) is
    // 166 while (5, 9) is absent and so falls through to 100.
    static const v values[] = {{1, 2, 166}, {1, 3, 166}, {1, 4, 33},  {1, 8, 33},  {2, 1, 166}, {2, 3, 33},
                               {2, 10, 33}, {2, 11, 166}, {2, 12, 166}, {3, 1, 166}, {3, 2, 33}, {3, 4, 33},
                               {3, 7, 166}, {4, 1, 33},  {4, 5, 166}, {4, 7, 33},  {5, 6, 166}, {5, 8, 33},
                               {5, 10, 33}, {6, 5, 166}, {6, 8, 33},  {6, 10, 33}, {7, 3, 166}, {7, 4, 33},
                               {8, 1, 33},  {8, 5, 33},  {8, 6, 33},  {8, 10, 166}, {9, 5, 166}, {9, 6, 166},
                               {9, 8, 33},  {9, 10, 33}, {10, 5, 33}, {10, 6, 33}, {10, 8, 166}, {10, 9, 33},
                               {10, 11, 33}, {10, 12, 33}, {11, 2, 166}, {11, 8, 33}, {11, 10, 33}, {11, 12, 166},
                               {12, 2, 166}, {12, 8, 33}, {12, 10, 33}, {12, 11, 166}};
    for (const v& e : values)
        if (e.r == r && e.s == s) return e.value;
    return 100;
}

TEST_F(Alliance, TheRaceTableIsJitteredWithinItsBands) {
    // This pair is exactly 0 in both directions and takes no jitter, so the banded check below has
    // to skip it.
    EXPECT_EQ(race_relations[1][10], 0);
    EXPECT_EQ(race_relations[10][1], 0);
    for (int i = 0; i < alliance_races; ++i) {
        EXPECT_EQ(race_relations[i][i], 200);
        for (int edge : {13, 14}) {
            // The diagonal cell of 13 or 14 is 200, as checked above, not the neutral 100.
            if (i == edge) continue;
            EXPECT_EQ(race_relations[i][edge], 100);
            EXPECT_EQ(race_relations[edge][i], 100);
        }
        if (i != 0) {
            EXPECT_EQ(race_relations[0][i], 100);
        }
    }
    int changed = 0;
    for (int r = 1; r <= 12; ++r)
        for (int s = 1; s <= 12; ++s) {
            if (r == s || (r == 1 && s == 10) || (r == 10 && s == 1)) continue;
            // A listed 166 may land anywhere from 142 to 190, a 33 from 9 to 57 and a neutral 100
            // from 76 to 124.
            EXPECT_LE(std::abs(race_relations[r][s] - fixed_attitude(r, s)), 24) << r << " " << s;
            changed += race_relations[r][s] != fixed_attitude(r, s);
        }
    // Without this, a table with no jitter at all would pass the band check.
    EXPECT_GT(changed, 0);
}

TEST_F(Alliance, TheLogIsTheSameBytesOnEveryRun) {
    // Serves only as an open program log, which is what makes alliance_init write its own file;
    // the bytes compared come from qv_alliance.log.
    std::FILE* log = std::tmpfile();
    program_log = log;
    crt::srand(7);
    alliance_init();
    std::string first = qvtest::read_file(dir.path() / "qv_alliance.log");
    // The same seed again, so the second run draws the same jitter and must print the same
    // numbers.
    crt::srand(7);
    alliance_init();
    std::string second = qvtest::read_file(dir.path() / "qv_alliance.log");
    // The global pointer is cleared before the stream is closed, so later calls can't write to a
    // closed file.
    program_log = nullptr;
    std::fclose(log);

    EXPECT_EQ(first, second);
    ASSERT_EQ(first.rfind(std::string(15, ' ') + ":MUL TER EMP VES CRE KAN MAN ZEL VAL FAL GAM SYR DRO GAL \n", 0), 0u)
        << first;
    // Names come from the text table: without one, each name is its key.
    std::string terran = "\n     INFO_R_TER:" ;
    // The leading newline ties the match to a line start. Five spaces and the ten letters of the
    // key make 15 columns, the same as the header's indent.
    size_t at = first.find(terran);
    ASSERT_NE(at, std::string::npos);
    char row[64];
    std::snprintf(row, sizeof row, "%03d %03d %03d ", race_relations[1][0], race_relations[1][1], race_relations[1][2]);
    // Three cells of three digits and a space each give the 12 characters compared.
    EXPECT_EQ(first.substr(at + terran.size(), 12), row);
    EXPECT_EQ(first.back(), '\n');
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 15);

    alliance_init();  // the program log closed: no file is written
    // Removes what the logged runs left behind; otherwise the old text would still be read below.
    std::remove((dir.path() / "qv_alliance.log").c_str());
    alliance_init();
    EXPECT_EQ(qvtest::read_file(dir.path() / "qv_alliance.log"), "");
}

// A global, because the report hook is a plain function pointer and has no context to carry a
// buffer.
std::string alliance_reports;
void capture_alliance_report(const char* line) { alliance_reports += line; }

// A FIFO in the table's place is refused at once with a line that names it:
// the start-up never waits for a reader.
TEST_F(Alliance, AFifoInTheLogsPlaceIsSkippedWithALine) {
    ASSERT_EQ(::mkfifo((dir.path() / "qv_alliance.log").c_str(), 0644), 0);
    // The program log has to be open, or the log step would be skipped before it reached the FIFO.
    std::FILE* log = std::tmpfile();
    program_log = log;
    platform::set_report_hook(capture_alliance_report);
    alliance_reports.clear();
    alliance_write_log();
    platform::set_report_hook(nullptr);
    program_log = nullptr;
    std::fclose(log);
    EXPECT_NE(alliance_reports.find("qv_alliance.log is not a regular file"), std::string::npos) << alliance_reports;
}

TEST_F(Alliance, RandomRacesAndCastesByKind) {
    bool race1 = false;
    // The draws are random, so each rule is tried 500 times; race1 gathers whether race 1 ever
    // came up.
    for (int i = 0; i < 500; ++i) {
        int allied = alliance_random_race(15);
        race1 |= allied == 1;
        // Either direction above 165 is enough. Jitter can pull a listed 166 below that mark, so
        // the allied set depends on the seed.
        EXPECT_TRUE(race_relations[allied][1] > 165 || race_relations[1][allied] > 165) << allied;
        int hostile = alliance_random_race(17);
        EXPECT_TRUE(alliance_race_matches(hostile, 17)) << hostile;
        int any = alliance_random_race(0);
        EXPECT_TRUE(any >= 1 && any <= 12);
        uint8_t race = 0, caste = 0;
        EXPECT_EQ(alliance_random_identity(race, caste, 0, 21), caste);
        // Caste 4 may be drawn only together with race 1.
        EXPECT_TRUE(caste != 4 || race == 1);
        EXPECT_TRUE(alliance_caste_matches(caste, 21));
        EXPECT_TRUE(alliance_caste_matches(alliance_random_caste(20), 20));
        EXPECT_LT(alliance_random_caste(22), 20);
    }
    EXPECT_TRUE(race1);  // race 1 is allied with itself
    // Numbers that don't name a kind come back unchanged, even negative ones.
    EXPECT_EQ(alliance_random_race(7), 7);
    EXPECT_EQ(alliance_random_race(19), 19);
    EXPECT_EQ(alliance_random_race(-3), -3);
    EXPECT_EQ(alliance_random_caste(9), 9);
    EXPECT_FALSE(alliance_caste_matches(4, 20));
    EXPECT_TRUE(alliance_race_matches(5, 18));
    EXPECT_FALSE(alliance_race_matches(13, 16));
}

TEST_F(Alliance, HostilityAndFriendshipByTheTables) {
    // Caste 7 and race-1 caste 0 are enemies whatever the tables say.
    caste_relations[7][0] = caste_relations[0][7] = 2;
    EXPECT_TRUE(alliance_is_hostile_to(5, 7, 1, 0));
    EXPECT_TRUE(alliance_is_hostile_to(1, 0, 5, 7));
    EXPECT_FALSE(alliance_is_friendly_to(1, 0, 5, 7));
    // Rebuilds the caste table, so the two cells overwritten above don't reach the checks below.
    alliance_caste_init();

    // Castes 6 and 10 leave it to the races (code 1 both ways).
    race_relations[2][3] = 70;
    // Friendship reads only the asker's own direction: 3 towards 2 is 140 and friendly, 2 towards
    // 3 is 70 and not.
    race_relations[3][2] = 140;
    EXPECT_FALSE(alliance_is_hostile_to(2, 6, 3, 10));
    EXPECT_FALSE(alliance_is_hostile_to(3, 10, 2, 6));
    EXPECT_TRUE(alliance_is_friendly_to(3, 10, 2, 6));   // 140
    EXPECT_FALSE(alliance_is_friendly_to(2, 6, 3, 10));  // 70
    race_relations[3][2] = 120;
    EXPECT_FALSE(alliance_is_friendly_to(3, 10, 2, 6));
    race_relations[2][3] = 65;
    // Hostility counts from either side: 2 towards 3 is now 65, so race 3 is hostile too, though
    // its own cell reads 120.
    EXPECT_TRUE(alliance_is_hostile_to(3, 10, 2, 6));
    EXPECT_TRUE(alliance_hostile_by_table(2, 6, 3, 10));

    EXPECT_TRUE(alliance_is_hostile_to(1, 5, 1, 14));  // caste code 10
    EXPECT_TRUE(alliance_hostile_by_table(1, 5, 1, 6));
    EXPECT_FALSE(alliance_hostile_by_table(1, 1, 1, 2));  // code 0
    EXPECT_TRUE(alliance_is_friendly_to(1, 5, 9, 1));     // code 4
    EXPECT_FALSE(alliance_is_hostile_to(1, 20, 1, 0));    // outside the tables
    EXPECT_EQ(alliance_class_relation(1, 33), 1);
    EXPECT_EQ(alliance_class_relation(33, 1), 0);
    EXPECT_EQ(alliance_class_relation(43, 1), 0);
    EXPECT_EQ(caste_levels[4], 5);
}

TEST_F(Alliance, NameTablesComeFromTheTextTable) {
    msgtree_read_buffer("INFO_R_TER Terran\nINFO_U_INS Insurgent\nINFO_CE Chief engineer\n");
    // The three name tables are filled from the text table, so they must be set up again after the
    // buffer is read; the fixture's setup ran without any text.
    race_names_init();
    caste_names_init();
    officer_titles_init();
    EXPECT_STREQ(race_code(1), "TER");
    EXPECT_STREQ(race_code(15), "---");
    EXPECT_STREQ(caste_code(22), "ANY");
    EXPECT_STREQ(caste_code(-1), "---");
    EXPECT_STREQ(race_name(1), "Terran");
    EXPECT_STREQ(race_name(14), "UNEXPLORED");
    EXPECT_STREQ(race_name(15), "---");
    EXPECT_STREQ(caste_name(7), "Insurgent");
    EXPECT_STREQ(caste_name(0), "INFO_U_MIL");  // a key the table lacks stands for itself
    EXPECT_STREQ(officer_title(1), "Chief engineer");
    EXPECT_EQ(race_index_by_name("TERRAN"), 1);
    // An unknown name gives 0, which is also a valid race index, so callers can't tell the two
    // apart.
    EXPECT_EQ(race_index_by_name("nobody"), 0);
    EXPECT_EQ(caste_index_by_name("insurgent"), 7);
}

}  // namespace
