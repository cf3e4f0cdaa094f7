// Health and treatment on foot: who needs care, the medikit, booster and
// armour kit on oneself and on others, the armour ceiling, the full restore,
// the medical and armour station visits step by step, and the player's two
// treatment keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "player/player.h"
#include "tests/ai/ai_fixture.h"
#include "tests/support/demo_tables.h"

namespace {

using aitest::AiFixture;

std::vector<std::string> heard;
std::vector<std::string> said;

class Health : public AiFixture {
protected:
    void SetUp() override {
        AiFixture::SetUp();
        qvtest::demo_tables_load(dir);
        if (HasFatalFailure()) return;
        state = std::make_unique<GAMER_CLASS>();
        state->create_lists();
        gamer = state.get();
        state->new_game(1);
        heard.clear();
        said.clear();
        foot_health_sound_hook = [](const char* name, dynamic*) { heard.push_back(name); };
        world_import.radio_message_post = [](int, const char* text, const char*, const char*, int, int, int) {
            said.push_back(text);
        };
        station_notice_text = nullptr;
        body = player_record(66, trooper, surface);
        body->owner_slot = 66;
        body->person_id = 0;
        body->kind_body = 1;
        body->armour_max = 200;
        the_player_is(body);
        self().set_health(100);
        self().set_injury(0);
        self().hunger_minutes = 0;
        self().state = int16_t(self().state & ~(person_infected | person_radiated));
        for (int item : {item_medikit, item_booster, item_armor_kit, 290, 291, 292, 293}) self().items[item] = 0;
    }
    void TearDown() override {
        foot_health_sound_hook = nullptr;
        station_notice_text = nullptr;
        person_standins_reset();
        gamer = nullptr;
        state.reset();
        qvtest::demo_tables_reset();
        AiFixture::TearDown();
    }
    PERSON_CLASS& self() { return *gamer->person(0); }
    // An AI person (no crew record) with health `h`.
    static dynamic* ai_person(int h) {
        dynamic* d = make(trooper, surface);
        d->inventory = block_alloc(size_t(zrItemMgr::inventory_size) * sizeof(int16_t), "test", 0);
        d->health_structure = uint8_t(h);
        d->armour_max = 100;
        return d;
    }
    // A crew member other than the player, with its record.
    dynamic* crew_person(int id) {
        dynamic* d = make(trooper, surface);
        d->person_id = int16_t(id);
        d->armour_max = 100;
        return d;
    }
    // Runs the visit in frames of `ms` until it ends; the health after each
    // frame by clock value.
    void run_visit(int ms) {
        for (int guard = 0; body->station_use != 0 && guard < 1000; ++guard) fp_use_station(*body, ms);
    }

    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> state;
    craft_record* body = nullptr;
};

TEST_F(Health, WhoNeedsCare) {
    struct row {
        const char* name;
        int who;  // 0 the player, 1 a crew member, 2 an AI person
        int health, ff, flags;
        bool medikit;
        bool medikit_only;
        bool expected;
    };
    const row rows[] = {
        {"player well", 0, 100, 0, 0, false, false, false},
        {"player scratched", 0, 99, 0, 0, false, true, true},  // the player: any harm, no medikit needed
        {"player infected", 0, 100, 0, person_infected, false, true, true},
        {"crew hurt below 60", 1, 59, 0, 0, false, false, true},
        {"crew hurt at 60", 1, 60, 0, 0, false, false, false},
        {"crew tired over 80", 1, 100, 81, 0, false, false, true},
        {"crew radiated", 1, 100, 0, person_radiated, false, false, true},
        {"crew hurt without medikit", 1, 30, 0, 0, false, true, false},
        {"crew hurt with medikit", 1, 30, 0, 0, true, true, true},
        {"AI below 60", 2, 59, 0, 0, false, false, true},
        {"AI below 60 without medikit", 2, 59, 0, 0, false, true, false},
        {"AI below 60 with medikit", 2, 59, 0, 0, true, true, true},
        {"AI at 60", 2, 60, 0, 0, true, true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        dynamic* d = r.who == 0 ? body : r.who == 1 ? crew_person(9) : ai_person(r.health);
        if (r.who != 2) {
            PERSON_CLASS* p = gamer->person(d->person_id);
            ASSERT_NE(p, nullptr);
            p->set_health(r.health);
            p->set_injury(r.ff);
            p->state = int16_t((p->state & ~(person_infected | person_radiated)) | r.flags);
            p->items[item_medikit] = 0;
        }
        if (r.medikit) d->medkit_uses = 1;
        EXPECT_EQ(fp_health_low(*d, r.medikit_only, 60, 80), r.expected);
        if (r.who == 0) d->medkit_uses = 0;
    }
    // A crew member whose record is gone is never treated.
    dynamic* lost = crew_person(9999);
    EXPECT_FALSE(fp_health_low(*lost, false, 60, 80));
    EXPECT_FALSE(fp_use_medikit(*lost, *body));
}

TEST_F(Health, ExhaustionAndArmourTests) {
    self().hunger_minutes = 479;
    EXPECT_FALSE(fp_is_exhausted(*body));
    self().hunger_minutes = 480;
    EXPECT_TRUE(fp_is_exhausted(*body));
    dynamic* crew = crew_person(9);
    gamer->person(9)->hunger_minutes = 900;
    EXPECT_FALSE(fp_is_exhausted(*crew));  // only the player's body tires this way

    // The ceiling by the best armour carried.
    struct ceiling_row {
        int item;
        int ceiling;
    };
    for (const ceiling_row& r : {ceiling_row{0, 0}, {290, 50}, {293, 100}, {292, 150}, {291, 200}}) {
        SCOPED_TRACE(r.item);
        for (int item = 290; item <= 293; ++item) self().items[item] = 0;
        if (r.item) self().items[r.item] = 1;
        EXPECT_EQ(fp_armor_ceiling(*body), r.ceiling);
    }
    self().items[291] = 0;
    self().items[292] = 1;  // ceiling 150
    body->armour = 149;
    EXPECT_TRUE(fp_armor_low(*body, true));  // the player: below the ceiling
    body->armour = 150;
    EXPECT_FALSE(fp_armor_low(*body, true));

    dynamic* ai = ai_person(100);
    ai->use_items(291, 1);  // ceiling 100, half 50
    ai->armour = 49;
    EXPECT_TRUE(fp_armor_low(*ai, false));
    EXPECT_FALSE(fp_armor_low(*ai, true));  // no kit to use
    ai->armour_kit_uses = 2;
    EXPECT_TRUE(fp_armor_low(*ai, true));
    ai->armour = 50;
    EXPECT_FALSE(fp_armor_low(*ai, false));
}

TEST_F(Health, MedikitsHealTwiceEachAndBoostersTakeAShift) {
    dynamic* crew = crew_person(9);
    PERSON_CLASS& other = *gamer->person(9);
    other.set_health(50);
    other.set_injury(20);
    other.state = int16_t(other.state | person_infected | person_radiated);
    self().items[item_medikit] = 1;
    crew->choke_ms = 700;
    crew->condition = crew->systems_condition = 40;

    ASSERT_TRUE(fp_use_medikit(*crew, *body));  // the player treats another: +34, FF -15
    EXPECT_EQ(int(other.health), 84);
    EXPECT_EQ(int(other.fatigue), 5);
    EXPECT_EQ(other.state & (person_infected | person_radiated), 0);
    EXPECT_EQ(+crew->choke_ms, 0);
    EXPECT_EQ(+crew->condition, 84);  // restored, then following its person's health
    EXPECT_EQ(+body->medkit_uses, 1);
    EXPECT_EQ(int(self().items[item_medikit]), 1);  // the first use begins the kit

    self().set_health(50);
    ASSERT_TRUE(fp_use_medikit(*body, *body));  // the player's own body: +10
    EXPECT_EQ(int(self().health), 60);
    EXPECT_EQ(int(other.fatigue), 5);
    EXPECT_EQ(+body->medkit_uses, 0);
    EXPECT_EQ(int(self().items[item_medikit]), 0);  // the second use takes it
    EXPECT_FALSE(fp_use_medikit(*body, *body));  // none left

    // An AI patient heals its health byte, capped at 100.
    dynamic* ai = ai_person(80);
    self().items[item_medikit] = 1;
    ASSERT_TRUE(fp_use_medikit(*ai, *body));
    EXPECT_EQ(+ai->health_structure, 100);

    // A booster takes 480 minutes off the patient and one booster from the user.
    EXPECT_FALSE(fp_use_booster(*body, *body));
    self().items[item_booster] = 2;
    self().hunger_minutes = 600;
    ASSERT_TRUE(fp_use_booster(*body, *body));
    EXPECT_EQ(int(self().hunger_minutes), 120);
    EXPECT_EQ(int(self().items[item_booster]), 1);
}

TEST_F(Health, ArmourKitsServeFourUsesUpToTheCeiling) {
    dynamic* ai = ai_person(100);
    ai->use_items(291, 1);  // ceiling 100
    self().items[item_armor_kit] = 1;
    self().items[292] = 1;  // the player's ceiling 150
    const int expected_ai[] = {34, 68, 100};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(fp_use_armor_kit(*ai, *body));
        EXPECT_EQ(+ai->armour, expected_ai[i]);
    }
    EXPECT_EQ(int(self().items[item_armor_kit]), 1);
    ASSERT_TRUE(fp_use_armor_kit(*body, *body));  // the fourth use takes the kit
    EXPECT_EQ(+body->armour, 10);
    EXPECT_EQ(int(self().items[item_armor_kit]), 0);
    EXPECT_EQ(+body->armour_kit_uses, 0);
    EXPECT_FALSE(fp_use_armor_kit(*body, *body));

    // Without armour items the ceiling is 0: a kit gives nothing.
    dynamic* bare = ai_person(100);
    self().items[item_armor_kit] = 1;
    ASSERT_TRUE(fp_use_armor_kit(*bare, *body));
    EXPECT_EQ(+bare->armour, 0);
}

TEST_F(Health, PlayerKeysTreatHimselfOrThePersonAhead) {
    self().set_health(40);
    self().items[item_medikit] = 1;
    player_fp_medikit();
    EXPECT_EQ(int(self().health), 50);
    EXPECT_EQ(heard, (std::vector<std::string>{"MEDIKIT_START.WAV", "MEDIKIT_MID.WAV"}));

    // Well and rested: the key does nothing and plays nothing.
    self().set_health(100);
    heard.clear();
    player_fp_medikit();
    EXPECT_TRUE(heard.empty());

    // The armour key: the own body below the ceiling gets the kit.
    self().items[292] = 1;
    self().items[item_armor_kit] = 1;
    body->armour = 0;
    player_fp_recharge_armor();
    EXPECT_EQ(+body->armour, 10);
    EXPECT_EQ(heard, (std::vector<std::string>{"WCHARGE_MID.WAV"}));
}

TEST_F(Health, FullRestoreAtASupplyPlatform) {
    dynamic* crew = crew_person(9);
    PERSON_CLASS& other = *gamer->person(9);
    other.set_health(30);
    other.set_injury(60);
    other.items[292] = 1;
    other.items[item_medikit] = 5;
    crew->medkit_uses = 1;
    crew->armour_kit_uses = 3;
    crew->health_structure = 20;
    fp_restore_full(*crew);
    EXPECT_EQ(+crew->armour, 75);
    EXPECT_EQ(int(other.health), 100);
    EXPECT_EQ(int(other.fatigue), 0);
    EXPECT_EQ(+crew->health_structure, 100);
    EXPECT_EQ(int(other.items[item_medikit]), 2);
    EXPECT_EQ(int(other.items[item_armor_kit]), 1);
    EXPECT_EQ(+crew->medkit_uses, 0);
    EXPECT_EQ(+crew->armour_kit_uses, 0);
}

TEST_F(Health, MedicalVisitStepByStep) {
    self().set_health(20);
    self().set_injury(90);
    self().state = int16_t(self().state | person_infected | person_radiated);
    fp_station_refill(*body, station_medical);
    ASSERT_EQ(+body->station_use, 1);
    fp_station_refill(*body, station_armour);  // a second visit while one runs does nothing
    EXPECT_EQ(+body->station_refill, station_medical);

    struct probe {
        int clock;  // checked once the clock passed it
        bool radiated, infected;
        int health, ff;
        bool blank;
    };
    const probe probes[] = {
        {1400, true, true, 20, 90, false},     {1600, false, true, 20, 90, false},
        {5400, false, true, 20, 90, false},    {5600, false, false, 20, 90, false},
        {10600, false, false, 20, 90, true},   {10700, false, false, 20, 90, true},
        {10800, false, false, 20, 90, true},   {11000, false, false, 30, 90, true},
        {24700, false, false, 100, 90, true},  {25200, false, false, 100, 90, false},
        {28200, false, false, 100, 90, false}, {29500, false, false, 100, 0, false},
    };
    size_t next = 0;
    while (body->station_use != 0 && next < std::size(probes)) {
        fp_use_station(*body, 100);
        if (body->station_use <= probes[next].clock) continue;
        const probe& p = probes[next++];
        SCOPED_TRACE(p.clock);
        EXPECT_EQ((self().state & person_radiated) != 0, p.radiated);
        EXPECT_EQ((self().state & person_infected) != 0, p.infected);
        EXPECT_EQ(int(self().health), p.health);
        EXPECT_EQ(int(self().fatigue), p.ff);
        EXPECT_EQ(body->station_state != 0, p.blank);  // the byte the scene blanks the view by
    }
    EXPECT_EQ(next, std::size(probes));
    EXPECT_STREQ(station_notice_text, " ADMINISTERING FF BOOSTERS ");
    run_visit(100);
    EXPECT_EQ(said, (std::vector<std::string>{"SYS_MAX_HEALTH_GIVEN"}));
    EXPECT_EQ(+body->station_service_ms, 300000);
    EXPECT_EQ(station_notice_text, nullptr);
    EXPECT_EQ(+body->station_state, 0);

    // Now fully well: the next visit is refused and ends at once.
    said.clear();
    fp_station_refill(*body, station_medical);
    EXPECT_EQ(+body->station_use, 0);
    EXPECT_EQ(said, (std::vector<std::string>{"SYS_HAVE_MAX_HEALTH"}));
}

TEST_F(Health, LongFramesFireOnlyTheFirstStepPassed) {
    self().set_health(10);
    fp_station_refill(*body, station_medical);
    // 1 -> 10601 passes the starts of steps 1 to 12: only step 1 fires.
    fp_use_station(*body, 10600);
    EXPECT_EQ(heard, (std::vector<std::string>{"WEAPON_ZOOM_IN.WAV"}));
    EXPECT_EQ(int(self().health), 10);
    fp_use_station(*body, 1);  // 10602 passes nothing
    EXPECT_EQ(heard.size(), 1u);
    fp_use_station(*body, 600);  // 11202: steps 14 to 16 start inside; 14 fires
    EXPECT_EQ(int(self().health), 20);
    EXPECT_EQ(heard.back(), "KNIFEMISS.WAV");
}

TEST_F(Health, ArmourVisitHoldsNoArmourUntilItEnds) {
    self().items[291] = 1;  // ceiling 200
    body->armour = 120;
    fp_station_refill(*body, station_armour);
    int calls = 0;
    while (body->station_use != 0 && calls < 200) {
        fp_use_station(*body, 100);
        ++calls;
        if (body->station_use != 0) EXPECT_EQ(+body->armour, 0);
    }
    EXPECT_EQ(+body->armour, 200);
    EXPECT_EQ(said, (std::vector<std::string>{"SYS_MAX_ARMOR_GIVEN"}));
    EXPECT_GE(calls, 106);  // the table runs to 10600 ms

    // At the ceiling, or without armour at all, there is nothing to do.
    said.clear();
    body->station_service_ms = 0;
    fp_station_refill(*body, station_armour);
    EXPECT_EQ(+body->station_use, 0);
    self().items[291] = 0;
    body->armour = 0;
    fp_station_refill(*body, station_armour);
    EXPECT_EQ(said, (std::vector<std::string>{"SYS_HAVE_MAX_ARMOR", "SYS_HAVE_MAX_ARMOR"}));
}

TEST_F(Health, TablesEndWhereTheirLastStepEnds) {
    struct row {
        int kind;
        int steps;
        int end_ms;
    };
    for (const row& r : {row{station_medical, 49, 32400}, row{station_armour, 28, 10600}}) {
        const station_step* t = station_table(r.kind);
        ASSERT_NE(t, nullptr);
        int n = 0, end = 0;
        for (; t[n].ms != 0; ++n) end += t[n].ms;
        EXPECT_EQ(n, r.steps);
        EXPECT_EQ(end, r.end_ms);
    }
    EXPECT_EQ(station_table(station_ammunition), nullptr);
}

}  // namespace

namespace {

TEST_F(Health, AmmunitionVisitRefillsAModeASecond) {
    // The first weapon row 1-23 whose first mode takes magazines.
    int row = -1;
    for (int r = 1; r <= 23 && row < 0; ++r) {
        const weapon_entry* w = weapon_row(r);
        if (w && w->item > 0 && w->mode_count > 0 && w->modes[0].rounds_per_item > 0 && w->modes[0].max_rounds > 0)
            row = r;
    }
    ASSERT_GE(row, 0);
    self().items[weapon_row(row)->item] = 1;
    zrItemMgr& m = item_manager_make(*body, 0);
    ASSERT_TRUE(m.has_item(row));
    for (int mode = 0; mode < zrItemMgr::modes; ++mode) m.reserve[row][mode] = m.loaded[row][mode] = 0;
    const int ammo = weapon_row(row)->modes[0].ammo_item;
    if (ammo > 0) self().items[ammo] = 0;

    fp_station_refill(*body, station_ammunition);
    ASSERT_EQ(+body->station_use, 1);
    for (int i = 0; i < 9; ++i) fp_use_station(*body, 100);  // the first second: nothing yet
    EXPECT_EQ(m.reserve[row][0] + m.loaded[row][0], 0);
    fp_use_station(*body, 100);
    EXPECT_GT(m.reserve[row][0] + m.loaded[row][0], 0);
    run_visit(100);
    EXPECT_EQ(said.back(), "SYS_MAX_AMMO_GIVEN");
    said.clear();
    fp_station_refill(*body, station_ammunition);  // now full
    EXPECT_EQ(said, (std::vector<std::string>{"SYS_HAVE_MAX_AMMO"}));
    // A person without an item manager has nothing to refill.
    dynamic* bare = crew_person(9);
    said.clear();
    fp_station_refill(*bare, station_ammunition);
    EXPECT_EQ(said, (std::vector<std::string>{"SYS_HAVE_MAX_AMMO"}));
}

}  // namespace
