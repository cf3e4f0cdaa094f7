// Cargo: the scratch table's clears, each owner kind into and out of the
// table, the AI person's table and pairs, the transfers into the carrier
// and into a support craft (full hold, empty source, a pod removed) with
// their radio lines, and the jettison.
#include <gtest/gtest.h>

#include <memory>

#include "player/player.h"
#include "tests/ai/ai_fixture.h"
#include "tests/support/cargo_text.h"
#include "tests/support/demo_tables.h"

namespace {

using aitest::AiFixture;

std::vector<std::string> posts;

class Cargo : public AiFixture {
protected:
    void SetUp() override {
        AiFixture::SetUp();
        qvtest::demo_tables_load(dir);
        if (HasFatalFailure()) return;
        state = std::make_unique<GAMER_CLASS>();
        state->create_lists();
        std::strcpy(state->asset_model, "Maravel fleet carrier");
        gamer = state.get();
        state->new_game(1);
        posts.clear();
        world_import.radio_message_post = [](int channel, const char* text, const char*, const char*, int ms, int,
                                             int) { posts.push_back(std::to_string(channel) + " " + text + " " + std::to_string(ms)); };
        objdef_table[frigate].class_type = 4;  // a cargo pod here
        for (int i = 0; i < 4; ++i) gamer->bay_free[i] = 30000;
        cargo_scratch_clear();
    }
    void TearDown() override {
        objdef_table[frigate].class_type = 21;
        gamer = nullptr;
        state.reset();
        qvtest::demo_tables_reset();
        AiFixture::TearDown();
    }
    // Gives an object pairs (item, count) through the table.
    static void give(dynamic* d, std::initializer_list<std::pair<int, int>> items) {
        cargo_scratch_clear();
        for (auto [item, count] : items) cargo_scratch[item] = int16_t(count);
        cargo_from_scratch(*d);
    }
    static std::string pairs(dynamic* d) { return qvtest::cargo_text(*d); }
    static int scratch_of(dynamic* d, int item) {
        cargo_scratch_clear();
        cargo_to_scratch(*d);
        return cargo_scratch[item];
    }
    static void drop(dynamic* d) {
        regions[sol].remove_dynamic(d, true);
        d->release(false);
        delete d;
    }
    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> state;
};

TEST_F(Cargo, TheScratchClearsItsRangeOnlyWhereItMakesSense) {
    struct row {
        int first, last;
        std::vector<int> cleared;  // of items 0, 5, 6, 461
    } rows[] = {{5, 6, {5, 6}}, {-1, 5, {}}, {6, 5, {}}, {460, 9999, {461}}, {0, 0, {0}}};
    for (const row& r : rows) {
        for (int i : {0, 5, 6, 461}) cargo_scratch[i] = 1;
        cargo_scratch_clear_range(r.first, r.last);
        for (int i : {0, 5, 6, 461})
            EXPECT_EQ(cargo_scratch[i] == 0, std::count(r.cleared.begin(), r.cleared.end(), i) == 1)
                << r.first << ".." << r.last << " item " << i;
    }
}

TEST_F(Cargo, EachOwnerKindReadsAndWritesItsOwnCounts) {
    // Another object: its pairs, in item order; an all-zero table frees them.
    dynamic* pod = make(frigate);
    give(pod, {{300, 2}, {7, 4}});
    EXPECT_EQ(pairs(pod), "7x4 300x2");
    EXPECT_EQ(scratch_of(pod, 300), 2);
    give(pod, {});
    EXPECT_EQ(int(pod->cargo_kinds), 0);
    EXPECT_EQ(pod->cargo, platform::handle32{});
    // An AI person: the count table, and its non-zero count.
    dynamic* person = make(trooper);
    give(person, {{12, 1}, {40, 3}});
    EXPECT_EQ(int(person->cargo_kinds), 2);
    EXPECT_EQ(scratch_of(person, 40), 3);
    count_cargo_types(*person);
    EXPECT_EQ(pairs(person), "12x1 40x3");
    std::memset(block_bytes(person->inventory).data(), 0, block_bytes(person->inventory).size());
    init_cargo(*person);  // the table back from the pairs, as after a load
    EXPECT_EQ(scratch_of(person, 12), 1);
    EXPECT_TRUE(is_npc_person(*person));
    // A crew member: its crew record.
    dynamic* crew = make(trooper);
    crew->person_id = 20;
    EXPECT_FALSE(is_npc_person(*crew));
    give(crew, {{33, 5}});
    EXPECT_EQ(int(gamer->person(20)->items[33]), 5);
    EXPECT_EQ(crew->cargo, platform::handle32{});
    // The carrier: the player's stores; support craft 2 and vehicle 3: their holds.
    craft_record* flagship = player_record(0, carrier);
    const int before = gamer->get_item_count(100);
    EXPECT_EQ(scratch_of(flagship, 100), before);
    cargo_scratch[100] = int16_t(before + 1);
    cargo_from_scratch(*flagship);
    EXPECT_EQ(gamer->get_item_count(100), before + 1);
    craft_record* sc = player_record(18, scout);
    craft_record* ov = player_record(35, tank);
    give(sc, {{100, 2}});
    give(ov, {{101, 3}});
    EXPECT_EQ(int(gamer->sc[1].cargo[100]), 2);
    EXPECT_EQ(int(gamer->oc[2].cargo[101]), 3);
    EXPECT_EQ(scratch_of(ov, 101), 3);
    // A drone of the player's: read from its record, written into its pairs.
    objdef_table[scout].class_type = 18;
    dynamic* drone = make(scout);
    craft_record_at(0)->drones[4] = head_handle(drone);
    gamer->drones[4].items[0] = 150;
    gamer->drones[4].counts[0] = 6;
    EXPECT_EQ(scratch_of(drone, 150), 6);
    cargo_from_scratch(*drone);
    EXPECT_EQ(pairs(drone), "150x6");
    objdef_table[scout].class_type = 22;
    craft_record_at(0)->drones[4] = {};
    for (dynamic* d : {pod, person, crew, drone}) drop(d);
}

TEST_F(Cargo, TheCarrierTakesAPodsLoadLosingTheRangeAndRemovesThePod) {
    craft_record* flagship = player_record(0, carrier);
    dynamic* pod = make(frigate);
    give(pod, {{100, 2}, {450, 1}});
    const int before = gamer->get_item_count(100), crew_before = gamer->get_item_count(450);
    transfer_cargo(*flagship, pod, 445, 461);
    EXPECT_EQ(gamer->get_item_count(100), before + 2);
    EXPECT_EQ(gamer->get_item_count(450), crew_before);
    EXPECT_EQ(int(pod->cargo_kinds), 0);
    EXPECT_EQ(pod->life, life_vanished);
    // An AI object takes everything; a dead source gives nothing.
    dynamic* hauler = make(cruiser);
    dynamic* other = make(cruiser);
    give(other, {{5, 1}});
    give(hauler, {{5, 2}, {9, 1}});
    transfer_cargo(*hauler, other, 0, 0);
    EXPECT_EQ(pairs(hauler), "5x3 9x1");
    EXPECT_EQ(other->life, life_active);  // no pod: it stays
    give(other, {{6, 1}});
    other->life = life_deactivated;
    transfer_cargo(*hauler, other, 0, 0);
    EXPECT_EQ(pairs(hauler), "5x3 9x1");
    for (dynamic* d : {hauler, other}) drop(d);
}

TEST_F(Cargo, ASupportCraftLoadsWithinItsHoldAndReports) {
    craft_record* sc = player_record(17, scout);
    const int unit = item_row(100)->unit_size();
    ASSERT_GT(unit, 0);
    // Room for exactly three units of item 100.
    const int free0 = gamer->sc_free_space(0);
    ASSERT_GE(free0, 3 * unit);
    gamer->sc[0].cargo[100] = int16_t(free0 / unit - 3);
    dynamic* pod = make(frigate);
    give(pod, {{100, 5}});
    transfer_cargo(*sc, pod, 445, 461);
    EXPECT_EQ(int(gamer->sc[0].cargo[100]), free0 / unit);
    EXPECT_EQ(pairs(pod), "100x2");
    EXPECT_EQ(pod->life, life_active);
    EXPECT_EQ(posts, std::vector<std::string>{"0 SC-1: DYN_AI_FULL 1000"});
    EXPECT_EQ(int(sc->order), 0) << "it heads home (DOCK)";
    // An empty source: reported, and a pod goes all the same.
    posts.clear();
    dynamic* empty = make(frigate);
    transfer_cargo(*sc, empty, 445, 461);
    EXPECT_EQ(posts, std::vector<std::string>{"0 SC-1: DYN_AI_EMPTY 1000"});
    EXPECT_EQ(empty->life, life_vanished);
    // A vehicle loads an AI person's items through pairs made from its
    // table; the table keeps what was not loaded.
    posts.clear();
    craft_record* ov = player_record(33, tank);
    dynamic* person = make(trooper);
    give(person, {{100, 1}});
    transfer_cargo(*ov, person, 445, 461);
    EXPECT_EQ(posts, std::vector<std::string>{"0 OV-1: DYN_AI_LOADED 1000"});
    EXPECT_EQ(int(gamer->oc[0].cargo[100]), 1);
    EXPECT_EQ(scratch_of(person, 100), 0);
    for (dynamic* d : {pod, person}) drop(d);
}

TEST_F(Cargo, JettisonDropsNothingFromAnEmptyHoldAndKeepsTheLoadWithoutAPod) {
    craft_record* sc = player_record(17, scout);
    dynamic* before = dynamic_resolve(regions[sol].objects);
    jettison_cargo(*sc);
    EXPECT_EQ(dynamic_resolve(regions[sol].objects), before);
    // No pod class here: the launch fails and the hold keeps its load.
    gamer->sc[0].cargo[100] = 4;
    jettison_cargo(*sc);
    EXPECT_EQ(int(gamer->sc[0].cargo[100]), 4);
}

}  // namespace
