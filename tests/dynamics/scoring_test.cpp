// Scoring: the kill tables by the killer's side and the relations to the
// carrier, the patrol-region rules, captures with 64-bit credits, and the
// station-capture streak with its medals.
#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;
using qvtest::the_player;

class Scoring : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        make_gamer();
        carrier = player_record(0, warship);
        carrier->race = 1;
        carrier->caste = 0;
        player = player_record(5, fighter);
        player->race = 1;
        player->caste = 0;
        the_player = player;
        // Races 1 and 2 are hostile both ways, 1 and 3 friendly.
        race_relations[1][2] = race_relations[2][1] = 0;
        race_relations[1][3] = race_relations[3][1] = 200;
        race_relations[1][4] = race_relations[4][1] = 120;  // neither
        caste_relations[0][1] = caste_relations[1][0] = 1;  // the races decide
    }
    // The carrier's patrol regions.
    void patrol(std::initializer_list<int16_t> list) {
        carrier->patrol_regions = block_alloc(list.size() * 2, "test", 0);
        std::memcpy(block_bytes(carrier->patrol_regions).data(), list.begin(), list.size() * 2);
        carrier->patrol_region_count = int16_t(list.size());
    }
    dynamic* victim(int cls, uint8_t race, uint8_t caste, int where = space) {
        dynamic* d = make(cls, where);
        d->race = race;
        d->caste = caste;
        return d;
    }
    craft_record* carrier = nullptr;
    dynamic* player = nullptr;
};

TEST_F(Scoring, KillsByThePlayersSide) {
    struct row {
        int cls;
        uint8_t race, caste;
        uint8_t player_caste;
        int32_t points;
    } rows[] = {
        {warship, 10, 0, 0, 125},    // race 10: K1
        {fighter, 2, 0, 0, 50},      // an enemy of the carrier: K2
        {station, 2, 0, 0, 5500},    // K2 of a station
        {fighter, 3, 0, 0, -75},     // a friend: K3
        {fighter, 2, 7, 0, 50},      // caste 7 against caste 0: K2
        {cargo_pod, 2, 0, 0, 0},     // no entry in K2: nothing, and no fall-through
        {warship, 4, 0, 0, 0},       // neither hostile nor friendly, outside the patrol regions
        {warship, 2, 9, 5, -5000},   // caste 9 in the player's region
    };
    for (const row& r : rows) {
        gamer->points = 0;
        player->caste = r.player_caste;
        score_kill(victim(r.cls, r.race, r.caste), player);
        EXPECT_EQ(int{gamer->points}, r.points) << r.cls << " race " << int{r.race} << " caste " << int{r.caste};
    }
}

TEST_F(Scoring, KillsByOthersCountInThePatrolRegionsOnly) {
    patrol({3, int16_t(regions[space].index)});
    dynamic* enemy = victim(fighter, 2, 0);
    struct row {
        dynamic* killer;
        int cls;
        uint8_t race, caste;
        int where;
        int32_t points;
    } rows[] = {
        {nullptr, warship, 3, 0, space, -250},    // a friend lost in a patrol region: K4
        {enemy, fighter, 3, 0, space, -100},      // killed by an enemy: the same
        {nullptr, warship, 3, 0, surface, 0},     // outside the patrol regions
        {nullptr, warship, 2, 0, space, 0},       // not a friend
        {nullptr, warship, 2, 9, surface, 0},     // caste 9 outside both regions
    };
    for (const row& r : rows) {
        gamer->points = 0;
        score_kill(victim(r.cls, r.race, r.caste, r.where), r.killer);
        EXPECT_EQ(int{gamer->points}, r.points) << r.cls << " " << r.where;
    }
    gamer->points = 0;
    player->caste = 5;  // the patrol rule is for caste 0 only
    score_kill(victim(warship, 3, 0), nullptr);
    EXPECT_EQ(int{gamer->points}, 0);
}

TEST_F(Scoring, PointsGoNegativeAndSaturate) {
    gamer->points = 100;
    score_kill(victim(station, 3, 0), player);  // K3 -8500
    EXPECT_EQ(int{gamer->points}, -8400);
    gamer->points = INT32_MIN + 10;
    score_kill(victim(station, 3, 0), player);
    EXPECT_EQ(int{gamer->points}, INT32_MIN);
    gamer->points = INT32_MAX - 10;
    score_kill(victim(station, 2, 0), player);
    EXPECT_EQ(int{gamer->points}, INT32_MAX);
}

TEST_F(Scoring, CapturesAddPointsAndCredits) {
    struct row {
        int16_t type;
        uint8_t race, caste;
        int16_t systems;
        int32_t points;
        int64_t credits;
    } rows[] = {
        {24, 2, 0, 100, 1000, 25000},   // hostile: C3
        {24, 3, 0, 16, 0, 0},           // not hostile and in a fair state: nothing
        {24, 3, 0, 15, 1000, 50000},    // disabled: C4
        {21, 10, 0, 100, 250, 2500},    // race 10: C1
        {23, 3, 7, 100, 750, 12500},    // caste 7 for a caste-0 player: C2
        {26, 2, 0, 100, 0, 0},          // a station is no capture here
    };
    for (const row& r : rows) {
        objdef_table[warship].class_type = r.type;
        gamer->points = 0;
        gamer->credits = 0xFFFFFFF0;  // past 2^32 the sum carries on
        dynamic* craft = victim(warship, r.race, r.caste);
        craft->systems_condition = r.systems;
        score_capture(craft);
        EXPECT_EQ(int{gamer->points}, r.points) << r.type << " " << r.systems;
        EXPECT_EQ(int64_t{gamer->credits}, int64_t{0xFFFFFFF0} + r.credits) << r.type;
    }
}

TEST_F(Scoring, StationCapturesScoreTheStreakOnce) {
    gamer->career = 1;
    int32_t expected = 0;
    const int32_t bonus[12] = {0, 0, 10000, 0, 0, 20000, 0, 0, 30000, 50000, 0, 0};
    for (int n = 0; n < 11; ++n) {
        score_station_capture(victim(station, 2, 0));
        expected += 5000 + bonus[n];
        EXPECT_EQ(int{gamer->points}, expected) << n + 1;
    }
    EXPECT_EQ(station_capture_count, 11);
    EXPECT_EQ(int{gamer->campaign_counters[6]}, 11);
    EXPECT_EQ(int{gamer->campaign_counters[5]}, 1);
    EXPECT_EQ(int{gamer->campaign_counters[3]}, 1);
    EXPECT_EQ(int{gamer->campaign_counters[1]}, 1);
    EXPECT_EQ(int{gamer->campaign_counters[0]}, 0);  // only for a commander
}

TEST_F(Scoring, StationCapturesBySideAndCaste) {
    struct row {
        uint8_t station_race, station_caste, player_race, player_caste;
        bool scores, medals;
    } rows[] = {
        {2, 0, 1, 0, true, true},   // hostile both ways by the tables
        {3, 0, 1, 0, false, false},  // friends: nothing, the count stays
        {2, 0, 1, 1, true, false},  // caste 1 scores without medals
        {3, 7, 1, 0, true, true},   // caste 7 taken by a race-1 caste-0 player
    };
    for (const row& r : rows) {
        gamer->points = 0;
        gamer->campaign_counters[6] = 0;
        station_capture_count = 0;
        player->race = r.player_race;
        player->caste = r.player_caste;
        score_station_capture(victim(station, r.station_race, r.station_caste));
        EXPECT_EQ(gamer->points == 5000, r.scores) << int{r.station_race} << "/" << int{r.player_caste};
        EXPECT_EQ(station_capture_count, r.scores ? 1 : 0);
        EXPECT_EQ(gamer->campaign_counters[6] == 1, r.medals);
    }
}

TEST_F(Scoring, NothingWithoutALocalPlayer) {
    gamer = nullptr;
    score_kill(victim(station, 2, 0), player);
    score_capture(victim(warship, 2, 0));
    score_station_capture(victim(station, 2, 0));
    EXPECT_EQ(station_capture_count, 0);
    gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
    EXPECT_EQ(int{gamer->points}, 0);
}

}  // namespace
