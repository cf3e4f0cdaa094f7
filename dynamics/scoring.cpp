// Scoring of kills and captures by class type, race and caste.
#include "dynamics/scoring.h"

#include <limits>
#include <span>

#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/object.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "world/world.h"

namespace {

// Points by the victim's class type for the four kill tables: K1 (the
// player's side against race 10), K2 (against an enemy), K3 (a friend:
// penalties), K4 (a friend lost in a patrol region).
struct kill_row {
    int16_t type;
    // Indexed by the `table` value score_kill picks: k[0] is K1 and k[3] is K4. The column order
    // and those numbers must change together.
    int32_t k[4];
};
constexpr kill_row kill_table[] = {
    {3, {125, 125, -1000, -250}},    {5, {100, 100, -500, -200}},      {7, {50, 50, -500, -100}},
    {8, {50, 50, -500, -100}},       {9, {75, 75, -500, -150}},        {10, {15, 15, -50, -30}},
    {11, {500, 500, -2500, -850}},   {12, {5, 5, -100, -10}},          {13, {100, 100, -1500, -200}},
    {14, {150, 150, -500, -300}},    {15, {150, 150, -350, -300}},     {17, {250, 250, -1000, -500}},
    {18, {150, 125, -500, -250}},    {19, {50, 50, -150, -100}},       {21, {100, 100, -500, -200}},
    {22, {50, 50, -75, -100}},       {23, {500, 350, -500, -700}},     {24, {2000, 1500, -2500, -3000}},
    {25, {5500, 3500, -7500, -7000}}, {26, {7500, 5500, -8500, -8500}}, {28, {25, 25, -100, -50}},
    {32, {500, 500, -2500, -500}},   {33, {25, 25, -25, -25}},         {34, {75, 75, -500, -75}},
    {35, {150, 150, -500, -150}},    {36, {100, 100, -500, -100}},     {37, {50, 50, -500, -50}},
};

// Points and credits by the captured craft's class type for the tables C1
// (race 10), C2 (the opposed castes), C3 (an enemy), C4 (a disabled craft).
struct capture_award {
    int32_t points;
    int64_t credits;
};
// score_capture picks the column as it does for kills: c[0] is C1 and c[3] is C4. A class type
// without a row earns nothing, since score_capture returns when it finds none.
struct capture_row {
    int16_t type;
    capture_award c[4];
};
constexpr capture_row capture_table[] = {
    {21, {{250, 2500}, {300, 5000}, {200, 2500}, {500, 3500}}},
    {22, {{150, 1000}, {250, 500}, {100, 250}, {250, 500}}},
    {23, {{500, 15000}, {750, 12500}, {500, 7500}, {750, 15000}}},
    {24, {{1500, 50000}, {2000, 75000}, {1000, 25000}, {1000, 50000}}},
};

// The station-capture streak: points and the medal at each count.
struct streak_row {
    int32_t count;
    int32_t points;
    // An index into gamer->campaign_counters, as add_medal uses it. Index 0 carries an extra
    // condition in score_station_capture.
    int medal;
};
constexpr streak_row streak_table[] = {{3, 10000, 5}, {6, 20000, 3}, {9, 30000, 1}, {10, 50000, 0}};

// A linear search by class type. Null means the type has no points, so callers test the row before
// reading k.
const kill_row* kill_row_of(int type) {
    for (const kill_row& row : kill_table)
        if (row.type == type) return &row;
    return nullptr;
}

// Points saturate at the int32 limits; they may go negative.
void add_points(int32_t delta) {
    // The sum is taken in 64 bits because the int32 sum could overflow before it is compared. With
    // 2147483000 points, an award of 5000 gives 2147488000, which is stored as 2147483647.
    const int64_t sum = int64_t(gamer->points) + delta;
    if (sum > std::numeric_limits<int32_t>::max()) gamer->points = std::numeric_limits<int32_t>::max();
    else if (sum < std::numeric_limits<int32_t>::min()) gamer->points = std::numeric_limits<int32_t>::min();
    else gamer->points = int32_t(sum);
}

// The counter stops at 32767 instead of wrapping to a negative count.
void add_medal(int medal) {
    int16_t count = gamer->campaign_counters[medal];
    if (count < std::numeric_limits<int16_t>::max()) gamer->campaign_counters[medal] = int16_t(count + 1);
}

// The race and caste the scoring takes for the player: those of the object
// the player controls, else the command state's.
void player_side(int& race, int& caste) {
    // The fallback reads `gamer` without a test, so callers check it first, as the three scoring
    // functions do.
    if (const dynamic* p = dynamics_player_craft()) {
        race = p->race;
        caste = p->caste;
    } else {
        race = gamer->race;
        caste = gamer->caste;
    }
}

const dynamic* carrier() { return craft_record_at(0); }

// Gives -1 when the object's region handle resolves to no region.
int region_index_of(const dynamic& object) {
    const region* r = region_from_handle(object.region);
    return r ? r->index : -1;
}

bool in_patrol_regions(const dynamic& victim) {
    const dynamic* c = carrier();
    return c && score_list_contains(region_index_of(victim), c);
}

}  // namespace

// The regions are int16 entries packed in an owned block of the craft. A null craft or a count of
// zero or less contains nothing.
bool score_list_contains(int region_index, const dynamic* craft) {
    if (!craft || craft->patrol_region_count <= 0) return false;
    std::span<uint8_t> bytes = block_bytes(craft->patrol_regions);
    // The count is capped by what the block holds, so a count larger than the block cannot read
    // past its end. A count of 6 with an 8-byte block checks 4 entries.
    const size_t count = std::min<size_t>(size_t(craft->patrol_region_count), bytes.size() / sizeof(int16_t));
    for (size_t i = 0; i < count; ++i) {
        int16_t entry;
        // Copied out because the block is plain bytes; memcpy needs neither alignment nor an
        // int16_t object there.
        std::memcpy(&entry, bytes.data() + i * sizeof entry, sizeof entry);
        if (entry == region_index) return true;
    }
    return false;
}

// One call makes at most one award. The caste 9 penalty comes first, then a kill by a player craft
// or a person through K1 to K3, and last a friend's loss in a patrol region through K4.
void score_kill(dynamic* victim, dynamic* killer) {
    if (!gamer || !victim) return;
    int race = 0, caste = 0;
    player_side(race, caste);
    const dynamic* player = dynamics_player_craft();
    const dynamic* c = carrier();
    const kill_row* row = kill_row_of(class_type_of(*victim));

    // The player's region handle must be set, otherwise two objects without a region would count
    // as being in the same one.
    const bool in_player_region = player && player->region && victim->region == player->region;
    // The killer is not looked at here: for a player of caste 0 or 5 the loss costs 5000 points
    // whoever caused it, even with a null killer.
    if (victim->caste == 9 && (caste == 0 || caste == 5) && (in_player_region || in_patrol_regions(*victim))) {
        add_points(-5000);
        return;
    }
    if (killer && (killer->owner_slot >= 0 || killer->person_id >= 0)) {
        int table = -1;
        // The first match wins, so a race 10 victim pays K1 even if it is also an enemy. The enemy
        // and friend tests are asked of the victim about the carrier, so the filters of is_enemy
        // and is_friend apply. A surrendered victim with no hostile link to the carrier is
        // neither, and leaves `table` at -1.
        if ((caste == 0 || caste == 7 || caste == 4) && victim->race == 10) table = 0;
        else if (victim->caste == 7 && caste == 0) table = 1;
        else if (victim->caste == 0 && caste == 7) table = 1;
        else if (c && victim->is_enemy(c, false)) table = 1;
        else if (c && victim->is_friend(c)) table = 2;
        // A matched table ends the scoring even when the class type has no row; the kill then
        // changes nothing and does not go on to K4.
        if (table >= 0) {
            if (row) add_points(row->k[table]);
            return;
        }
    }
    // A friend killed by a player craft or a person has already returned with K3, so K4 is left
    // for friends lost to other causes. A type 24 friend costs 2500 points in the first case and
    // 3000 in this one.
    if (caste != 0 || !in_patrol_regions(*victim)) return;
    if (victim->caste == 9) add_points(-5000);
    else if (c && victim->is_friend(c) && row) add_points(row->k[3]);
}

// Pays points and credits from one column. The side tests come before the condition test, so a
// disabled craft that is also an enemy pays C3, and C4 is left for a craft none of them matched
// whose systems_condition is 15 or less. A type 23 craft of race 10 pays a player of caste 0 500
// points and 15000 credits.
void score_capture(dynamic* craft) {
    if (!gamer || !craft) return;
    const int type = class_type_of(*craft);
    const capture_row* row = nullptr;
    for (const capture_row& r : capture_table)
        if (r.type == type) row = &r;
    if (!row) return;
    int race = 0, caste = 0;
    player_side(race, caste);
    const dynamic* c = carrier();
    int table = -1;
    if ((caste == 0 || caste == 4 || caste == 7) && craft->race == 10) table = 0;
    else if (caste == 0 && craft->caste == 7) table = 1;
    else if (caste == 7 && craft->caste == 0) table = 1;
    else if (c && craft->is_enemy(c, false)) table = 2;
    else if (craft->systems_condition <= 15) table = 3;
    if (table < 0) return;
    // Points clamp at their limit, while a credit award that would pass the int64 limit is left
    // out whole.
    add_points(row->c[table].points);
    // Credits are a signed 64-bit sum; an award never overflows it in play.
    if (gamer->credits <= std::numeric_limits<int64_t>::max() - row->c[table].credits)
        gamer->credits += row->c[table].credits;
}

void score_station_capture(dynamic* station) {
    if (!gamer || !station || class_type_of(*station) != 26) return;
    int race = 0, caste = 0;
    player_side(race, caste);
    const bool medals = caste == 0 || caste == 4 || caste == 7 || caste >= 19;
    // These two pairings count as opposed whatever the alliance tables say. Other stations must be
    // hostile by table in both directions, or the capture scores nothing.
    const bool opposed = (station->caste == 7 && caste == 0 && race == 1) ||
                         (station->caste == 0 && station->race == 1 && caste == 7);
    if (!opposed && !(alliance_hostile_by_table(station->race, station->caste, race, caste) &&
                      alliance_hostile_by_table(race, caste, station->race, station->caste)))
        return;
    add_points(5000);
    if (medals) add_medal(6);
    // Counted whether or not the player's caste earns medals, and before the streak rows are read,
    // so the third capture finds count 3.
    if (station_capture_count < std::numeric_limits<int32_t>::max()) ++station_capture_count;
    for (const streak_row& s : streak_table) {
        // An exact match pays each row once as the count passes it. Ten captures from zero give 10
        // x 5000 plus 10000, 20000, 30000 and 50000: 160000 points. Later captures pay only the
        // 5000.
        if (s.count != station_capture_count) continue;
        add_points(s.points);
        // Medal 0, the one at ten captures, is also held back unless gamer->career is 0; its
        // points are paid regardless.
        if (medals && (s.medal != 0 || gamer->career == 0)) add_medal(s.medal);
    }
}
