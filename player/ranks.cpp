/*
 * Turns the player's stored numbers into display names, rank, pay and age, and looks up how one
 * race stands with another. Experience points pass through the career group's thresholds to give a
 * rank, which in turn selects the pay that the periodic pay step credits. That step uses the
 * stored pay, so new points change the salary part only after the rank is updated. Codes without a
 * name read as "UNKNOWN".
 */
#include <cstdint>

#include "core/core.h"
#include "player/career_gear.h"
#include "player/gamer.h"

namespace {

// Both an index outside the table and a null gap inside it give "UNKNOWN", so callers need no
// check of their own.
template <size_t N>
const char* name_in(const char* const (&table)[N], int i) {
    return i >= 0 && static_cast<size_t>(i) < N && table[i] ? table[i] : "UNKNOWN";
}

// The caste numbers that hold a rank and draw pay.
bool ranked_caste(int caste) { return caste == 0 || caste == 1 || caste == 2 || caste == 6; }

// The career's group: 0 commanders, 1 pilots, 2 marines; -1 outside 0..9.
int career_group(int career) {
    if (career == 0) return 0;
    if (career == 1 || career == 2) return 1;
    if (career >= 3 && career <= 9) return 2;
    return -1;
}

const char* const rank_title_tables[3][5] = {
    {"COMMANDER", "FLEET COMMANDER", "STRATEGIC COMMANDER", "TACOPS COMMANDER", "SUPREME COMMANDER"},
    {"ENSIGN", "LIEUTENANT", "MAJOR", "LT.COMMANDER", "COMMANDER"},
    {"PRIVATE", "LANCE CORPORAL", "CORPORAL", "SERGEANT", "COMMAND SERGEANT"}};

// Rows follow career_group. Four thresholds separate five ranks, so the count of those reached is
// 0..4 and fits the title and pay tables.
constexpr int32_t rank_point_tables[3][4] = {
    {25000, 50000, 100000, 200000}, {15000, 50000, 75000, 100000}, {15000, 50000, 75000, 100000}};

// Pay by rank: the campaign column and the other modes'.
constexpr int32_t campaign_pay[5] = {90000, 150000, 250000, 375000, 600000};
constexpr int32_t other_pay[5] = {75000, 125000, 200000, 300000, 500000};

// Direction matters: [0][1] is 117 but [1][0] is 89. Unlisted cells are zero, so columns 13 to 21
// and rows 14 to 21 give 0, while an index outside 0..21 gives -1.
constexpr int32_t race_standing_table[22][22] = {
    {200, 117, 114, 98, 92, 110, 100, 85, 110, 102, 83, 109, 124},
    {89, 200, 174, 145, 41, 100, 87, 92, 22, 85, 0, 111, 106},
    {82, 180, 200, 10, 100, 106, 119, 112, 123, 100, 18, 142, 163},
    {124, 149, 122, 200, 29, 99, 79, 180, 123, 108, 121, 77, 80},
    {76, 14, 80, 106, 200, 142, 122, 42, 86, 106, 105, 94, 77},
    {107, 116, 81, 108, 81, 200, 157, 102, 51, 111, 12, 76, 111},
    {106, 84, 100, 101, 124, 170, 200, 120, 17, 82, 43, 119, 103},
    {118, 123, 85, 166, 33, 89, 96, 200, 118, 90, 118, 77, 107},
    {85, 40, 99, 87, 100, 28, 34, 83, 200, 94, 158, 124, 122},
    {98, 92, 96, 79, 77, 176, 189, 88, 10, 200, 25, 79, 103},
    {118, 0, 97, 119, 99, 50, 46, 123, 166, 57, 200, 55, 30},
    {122, 96, 171, 117, 81, 120, 77, 78, 20, 84, 22, 200, 183},
    {91, 93, 152, 107, 97, 79, 115, 98, 30, 99, 46, 165, 200},
    {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
};

}  // namespace

const char* GAMER_CLASS::race_name() const {
    static const char* const names[13] = {nullptr,     "TERRAN",    "EMPIRIAN", "VESPERON", "CREDIAN",
                                          "KANDORIAN", "MANDORIAN", "ZELON",    "VALKERIE", "FALKERIE",
                                          "GAMMULAN",  "SYRION",    "DROIDAN"};
    return name_in(names, race);
}

const char* GAMER_CLASS::caste_name() const {
    static const char* const names[16] = {"EARTHCOM", "INSURGENT", "MILITARY", "EXPLORER",  nullptr,   "SCIENTIST",
                                          "POLICE",   "RAIDER",    "ASSASSIN", "DIPLOMAT",  "MERCENARY", "PARAMEDIC",
                                          nullptr,    "TRADER",    nullptr,    "COMMERCIAL"};
    return name_in(names, caste);
}

const char* GAMER_CLASS::career_name() const {
    const char* name = roster_career_name(career);
    return name ? name : "UNKNOWN";
}

const char* GAMER_CLASS::mode_name() const {
    static const char* const names[3] = {"ZUDI", "CAMPAIGN", "INSTANT ACTION"};
    return name_in(names, mode);
}

const char* GAMER_CLASS::status_text() const {
    static const char* const keys[6] = {"PAPI_STATUSACT", "PAPI_STATUSCMA", "PAPI_STATUSKIA",
                                        "PAPI_STATUSRET", "PAPI_STATUSMIS", "PAPI_STATUSINC"};
    return status >= 0 && status < 6 ? msgtree_lookup(keys[status]) : "UNKNOWN";
}

const char* GAMER_CLASS::rank_title() const {
    const int group = career_group(career);
    return group >= 0 && rank >= 0 && rank <= 4 ? rank_title_tables[group][rank] : "UNKNOWN";
}

// Status 1 freezes both rank and pay; an unranked caste loses both.
int GAMER_CLASS::update_rank() {
    if (status == 1) return rank;
    if (!ranked_caste(caste)) {
        rank = 0;
        pay = 0;
        return rank;
    }
    // A career outside 0..9 takes the thresholds of the marines' group.
    const int group = career_group(career) < 0 ? 2 : career_group(career);
    // A pilot with 60000 points passes 15000 and 50000, so reached is 2: MAJOR, paid 250000 in
    // campaign mode or 200000 otherwise.
    int reached = 0;
    for (int32_t threshold : rank_point_tables[group])
        if (points >= threshold) ++reached;
    rank = static_cast<int16_t>(reached);
    pay = mode == 1 ? campaign_pay[reached] : other_pay[reached];
    return rank;
}

void GAMER_CLASS::pay_step() {
    pay_countdown = static_cast<int16_t>(pay_countdown + 1);
    if (pay_countdown < 720) return;
    // The counter runs upwards and is reduced before the eligibility test, so a period that earns
    // nothing is still used up.
    pay_countdown = static_cast<int16_t>(pay_countdown - 720);
    if (status == 1 || points < 0 || !ranked_caste(caste)) return;
    // Half the pay plus two and a half credits per point: pay 250000 with 60000 points adds 125000
    // + 150000 = 275000. The 64-bit product keeps points * 5 from overflowing.
    credits = credits + static_cast<int64_t>(static_cast<uint32_t>(pay) / 2) + int64_t{points} * 5 / 2;
}

int GAMER_CLASS::age_years() const {
    int64_t r = int64_t{clock_minutes} - 10080;
    int age = 25;
    // Each further year needs more than 527040 minutes (366 days), so a clock of 537120 still
    // gives 25 and 537121 gives 26. A clock below 10080 makes r negative and also gives 25.
    while (r > 527040) {
        r -= 527040;
        ++age;
    }
    return age;
}

int32_t race_standing(int a, int b) {
    return a >= 0 && a < 22 && b >= 0 && b < 22 ? race_standing_table[a][b] : -1;
}
