// Identity texts, rank thresholds, pay steps, age and race standing, and
// the profile keys written into the configuration's section "player".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "player/gamer.h"
#include "tests/player/demo_state.h"
#include "tests/support/test_support.h"

namespace {

// Each test writes fields straight into one gamer object, g, and checks what its methods make of
// them. Tables put inputs beside expected results, and since g carries over from row to row, each
// row must set the fields its method reads. The profile tests go a step further: they publish g
// through the global gamer, let gamer_store_profile write it out, and read the keys back from
// qvconfig.ini. That needs the static configuration built after the base fixture is set up and
// torn down before it.
struct rank_case {
    int career, caste, mode, points;
    int rank;
    const char* title;
    int pay;
};

TEST_F(DemoState, RankFollowsThePointsOfTheCareersGroup) {
    // Neighbouring rows pin the thresholds: 49999 points give rank 1 and 50000 rank 2 in career 0.
    // Pay is 75000 at rank 0 and otherwise 125000 times the rank, so rank 3 gives 375000. Caste 3
    // stays at rank 0 with no pay, even at 900000 points.
    const std::vector<rank_case> cases = {
        {0, 2, 0, 49999, 1, "FLEET COMMANDER", 125000}, {0, 2, 1, 50000, 2, "STRATEGIC COMMANDER", 250000},
        {0, 0, 0, 200000, 4, "SUPREME COMMANDER", 500000}, {1, 2, 0, 14999, 0, "ENSIGN", 75000},
        {2, 6, 1, 75000, 3, "LT.COMMANDER", 375000},    {5, 1, 0, 100000, 4, "COMMAND SERGEANT", 500000},
        {9, 2, 0, 15000, 1, "LANCE CORPORAL", 125000},  {0, 3, 0, 900000, 0, "COMMANDER", 0},
    };
    for (const rank_case& c : cases) {
        g->career = static_cast<int16_t>(c.career);
        g->caste = static_cast<int16_t>(c.caste);
        g->mode = static_cast<int16_t>(c.mode);
        g->points = c.points;
        g->status = 0;
        EXPECT_EQ(g->update_rank(), c.rank) << c.career << " " << c.points;
        EXPECT_STREQ(g->rank_title(), c.title) << c.career << " " << c.points;
        EXPECT_EQ(int{g->pay}, c.pay) << c.career << " " << c.points;
    }
    // Status 1 keeps the rank.
    g->status = 1;
    // Caste 3, left over from the last row, gave rank 0 above, so getting 3 back shows that
    // nothing was recomputed.
    g->rank = 3;
    g->points = 0;
    EXPECT_EQ(g->update_rank(), 3);
    // Out of range.
    g->rank = 5;
    EXPECT_STREQ(g->rank_title(), "UNKNOWN");
    // The rank is made valid again so that career 10 alone causes the second UNKNOWN.
    g->rank = 0;
    g->career = 10;
    EXPECT_STREQ(g->rank_title(), "UNKNOWN");
}

TEST_F(DemoState, PayComesEveryTwelveHoursToTheRankedCastes) {
    g->pay = 125000;
    g->points = 1000;
    g->caste = 2;
    g->status = 0;
    g->credits = 0;
    g->pay_countdown = 0;
    // These are 719 calls, one short of the twelve hours, so the credits must still be zero; the
    // call after the loop is the 720th and pays.
    for (int minute = 1; minute < 720; ++minute) g->pay_step();
    EXPECT_EQ(int64_t{g->credits}, 0);
    g->pay_step();
    // Half of the pay of 125000 is 62500; the other 2500 is credited on top of it.
    EXPECT_EQ(int64_t{g->credits}, 62500 + 2500);
    EXPECT_EQ(int{g->pay_countdown}, 0);
    // Each value switches on one exclusion: 3 sets caste 3, -1 sets status 1 and -2 makes the
    // points negative. The countdown starts at 719, so payment is due on the very next step and
    // zero credits can't come from waiting.
    for (int caste_or_status : {3, -1, -2}) {
        g->credits = 0;
        g->pay_countdown = 719;
        g->caste = static_cast<int16_t>(caste_or_status == 3 ? 3 : 2);
        g->status = static_cast<int16_t>(caste_or_status == -1 ? 1 : 0);
        g->points = caste_or_status == -2 ? -5 : 1000;
        g->pay_step();
        EXPECT_EQ(int64_t{g->credits}, 0) << caste_or_status;
    }
}

TEST_F(DemoState, AgeAndRaceStanding) {
    // The boundary is exclusive: exactly 527040 minutes past 10080 is still 25, and one minute
    // more makes 26.
    g->clock_minutes = 10080 + 527040;
    EXPECT_EQ(g->age_years(), 25);
    g->clock_minutes = 10080 + 527041;
    EXPECT_EQ(g->age_years(), 26);
    // A clock below the 10080 offset must not pull the age under 25.
    g->clock_minutes = 0;
    EXPECT_EQ(g->age_years(), 25);
    EXPECT_EQ(race_standing(13, 5), 100);
    EXPECT_EQ(race_standing(1, 2), 174);
    EXPECT_EQ(race_standing(21, 21), 0);
    // An index outside the table gives -1, which differs from the valid standing 0: 21 is
    // accepted, 22 and -1 are not.
    EXPECT_EQ(race_standing(22, 0), -1);
    EXPECT_EQ(race_standing(0, -1), -1);
}

TEST_F(DemoState, NamesOfEveryKindAndOutOfRange) {
    enum field { race, caste, career, mode, status };
    struct name_case {
        field which;
        int value;
        const char* expected;
    };
    // The numbering differs by kind: race starts at 1, while caste accepts 0 and has a gap at 4
    // before 15.
    const name_case cases[] = {
        {race, 1, "TERRAN"},       {race, 12, "DROIDAN"},
        {race, 0, "UNKNOWN"},      {race, 13, "UNKNOWN"},
        {caste, 0, "EARTHCOM"},    {caste, 4, "UNKNOWN"},
        {caste, 15, "COMMERCIAL"}, {caste, 16, "UNKNOWN"},
        {career, 8, "MEDICAL CORPS MARINE"}, {career, -1, "UNKNOWN"},
        {mode, 2, "INSTANT ACTION"}, {mode, 3, "UNKNOWN"},
        {status, 2, "PAPI_STATUSKIA"}, {status, 6, "UNKNOWN"},
    };
    for (const name_case& c : cases) {
        const auto v = static_cast<int16_t>(c.value);
        std::string text;
        switch (c.which) {
        case race: g->race = v; text = g->race_name(); break;
        case caste: g->caste = v; text = g->caste_name(); break;
        case career: g->career = v; text = g->career_name(); break;
        case mode: g->mode = v; text = g->mode_name(); break;
        case status: g->status = v; text = g->status_text(); break;
        }
        EXPECT_EQ(text, c.expected) << c.which << " " << c.value;
    }
}

// --- the profile keys

class ProfileKeys : public DemoState {
protected:
    void SetUp() override {
        // The base fixture comes first. A failed assertion here skips the test body, but TearDown
        // still runs.
        DemoState::SetUp();
        ASSERT_EQ(config_static_build(), 0);
    }
    void TearDown() override {
        config_static_tear_down();
        DemoState::TearDown();
    }
    static std::string key(const char* name) {
        return platform::profile_get_string("player", name, "(none)", "qvconfig.ini");
    }
};

TEST_F(ProfileKeys, NoGamerLeavesTheFileAlone) {
    gamer = nullptr;
    const std::string before = qvtest::read_file("qvconfig.ini");
    // This change exists only in memory, so a store that wrote anyway would show up in the file
    // comparison.
    config.setName("unsaved");
    EXPECT_EQ(gamer_store_profile(), 0);
    EXPECT_EQ(qvtest::read_file("qvconfig.ini"), before);
}

TEST_F(ProfileKeys, TheStateIsWrittenIntoSectionPlayer) {
    gamer = g.get();
    std::strcpy(g->name, "Mara Quill");
    g->sex = 2;
    g->race = 3;
    g->caste = 2;
    g->career = 1;
    g->rank = 2;
    g->status = 0;
    g->mode = 1;
    // Two full spans and one minute past the offset give 25 + 2 = 27.
    g->clock_minutes = 10080 + 2 * 527040 + 1;
    std::strcpy(g->asset_model, "Skewer interceptor");
    std::memcpy(g->asset_class_name, "SKEWERSKEWERSKEWER", 18);  // a full field without its NUL
    std::strcpy(g->nav_target, "ORLO");
    std::strcpy(g->scenario_file, "psp_R0000");
    EXPECT_EQ(gamer_store_profile(), 0);
    EXPECT_EQ(key("Name"), "Mara Quill");
    EXPECT_EQ(key("Sex"), "FEMALE");
    EXPECT_EQ(key("Age"), "27");
    EXPECT_EQ(key("Race"), "VESPERON");
    EXPECT_EQ(key("Rank"), "MAJOR");
    EXPECT_EQ(key("Caste"), "MILITARY");
    EXPECT_EQ(key("Career"), "PLANETARY SUPPORT PILOT");
    EXPECT_EQ(key("AssetModel"), "Skewer interceptor");
    // Exactly 18 characters must come back: the copy is bounded by the field's width and doesn't
    // run on into whatever follows it.
    EXPECT_EQ(key("AssetClass"), "SKEWERSKEWERSKEWER");
    EXPECT_EQ(key("Sethsdnavpoint"), "ORLO");
    EXPECT_EQ(key("ScenarioFile"), "psp_R0000");
    EXPECT_EQ(key("Assignment"), "CAMPAIGN");

    // Instant action with an odd flag: Assignment keeps its value.
    g->mode = 2;
    g->instant_action = 7;
    g->sex = 0;
    gamer_store_profile();
    EXPECT_EQ(key("Assignment"), "CAMPAIGN");
    // Sex did change in the same call, so the unchanged Assignment is not the result of a skipped
    // store.
    EXPECT_EQ(key("Sex"), "MALE");
    g->instant_action = 1;
    gamer_store_profile();
    EXPECT_EQ(key("Assignment"), "INSTANT ACTION");
}

}  // namespace
