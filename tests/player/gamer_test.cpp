// The command-state record: its layout is the player-state file's, so fields
// are found at their byte offsets; the list container, construction with the
// demo tables, the accessors, the slot mapping and the message and check lists.
#include "player/gamer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "tests/player/demo_state.h"
#include "tests/support/test_support.h"

namespace {

// Checks the command-state record from its bytes up to its behaviour. The layout tests write
// through the struct and read back by numeric offset with bytes_at, which copies the bytes because
// fields may lie unaligned, as the 64-bit credits do at 2083. The list and slot tests use elements
// that count their own destructions, which makes ownership visible. The other record tests work on
// the fixture's game g and on tables outside it, such as person_handles, sound_table and the
// markets, so a result can depend on both.
template <typename T>
T bytes_at(const void* record, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

// Counts its destructions, so ownership shows.
struct counted {
    explicit counted(int* deaths) : deaths(deaths) {}
    ~counted() { ++*deaths; }
    int* deaths;
};

TEST(ObjectList, CursorAppendPrependAndItemAt) {
    int deaths = 0;
    object_list<counted> list;
    EXPECT_EQ(list.item_at(0), nullptr);
    EXPECT_TRUE(list.at_end());
    auto* a = new counted(&deaths);
    auto* b = new counted(&deaths);
    auto* c = new counted(&deaths);
    list.append(a);
    // The first item appended to an empty list becomes the current one; later additions at either
    // end leave the cursor where it is.
    EXPECT_EQ(list.current(), a);
    list.prepend(b);  // the cursor stays on a
    EXPECT_EQ(list.current(), a);
    list.append(c);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.item_at(0), b);
    EXPECT_EQ(list.item_at(1), a);
    EXPECT_EQ(list.item_at(2), c);
    EXPECT_EQ(list.item_at(3), nullptr);
    EXPECT_EQ(list.item_at(-1), nullptr);

    list.rewind();
    EXPECT_EQ(list.current(), b);
    EXPECT_EQ(list.advance(), a);
    EXPECT_EQ(list.advance(), c);
    EXPECT_EQ(list.advance(), nullptr);
    EXPECT_TRUE(list.at_end());
    EXPECT_EQ(list.advance(), b);  // from the end back to the head

    list.remove_current();  // b goes, the cursor moves to a
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(list.current(), a);
    EXPECT_EQ(list.count(), 2);

    int other_deaths = 0;
    // Never put in the list and not on the heap, so remove must answer false without deleting it.
    counted stranger(&other_deaths);
    EXPECT_FALSE(list.remove(&stranger));
    EXPECT_EQ(list.count(), 2);
    EXPECT_TRUE(list.remove(c));
    EXPECT_EQ(deaths, 2);
    // b and c are already gone, so release deletes only a and brings the count to 3.
    list.release();
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.at_end());
}

// The constructor argument true turns ownership off. Neither remove nor the list's destructor may
// delete these stack objects; the inner block ends the list's life before the last check.
TEST(ObjectList, ANotOwnerListLeavesItsItems) {
    int deaths = 0;
    counted a(&deaths), b(&deaths);
    {
        object_list<counted> list(true);
        list.append(&a);
        list.append(&b);
        list.remove(&a);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 0);
}

TEST(ObjectList, AnOwningListDestroysThroughTheVirtualDestructor) {
    // Static because a local class cannot use an automatic variable of the enclosing function; it
    // keeps its value between runs, hence the reset below.
    static int deaths = 0;
    struct room : LOCATION {
        ~room() override { ++deaths; }
    };
    deaths = 0;
    {
        object_list<LOCATION> list;
        list.append(new room);
        list.append(new room);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(Layout, RecordSizesAndPositions) {
    // The static_asserts hold every offset; the positions most often quoted:
    EXPECT_EQ(offsetof(GAMER_CLASS, fc), 5546u);
    // The arrays follow each other without gaps: 5546 + 16 * 870 = 19466, then 65 * 52 more gives
    // 22846, 16 * 1561 more gives 47822 and 16 * 1683 more gives 74750. A change in one record's
    // size moves everything after it.
    EXPECT_EQ(offsetof(GAMER_CLASS, components), 19466u);
    EXPECT_EQ(offsetof(GAMER_CLASS, sc), 22846u);
    EXPECT_EQ(offsetof(GAMER_CLASS, oc), 47822u);
    EXPECT_EQ(offsetof(GAMER_CLASS, drones), 74750u);
    EXPECT_EQ(sizeof(GAMER_CLASS), 75626u);
}

TEST(Layout, SampleFieldsLieAtTheirFileOffsets) {
    // A plain byte buffer runs neither the record's constructor nor its destructor, so the bytes
    // are zero except where the lines below write.
    auto g = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
    std::memset(g.get(), 0, sizeof(GAMER_CLASS));
    auto* rec = reinterpret_cast<GAMER_CLASS*>(g.get());  // raw bytes, as the file holds them
    rec->clock_minutes = 0x01020304;
    rec->items[461] = 777;
    rec->credits = 0x1122334455667788LL;
    rec->fc[1].status = 7;
    rec->fc[15].mission = 3;
    rec->components[64].condition = 42;
    rec->sc[2].cargo[5] = 9;
    rec->oc[15].site = 31;
    rec->drones[3].counts[9] = 55;
    rec->environment_state = 4;
    rec->market_level = -5;
    rec->instant_action = 1;
    rec->asset_cache = platform::handle32{0xABCDEF01u};
    std::strcpy(rec->nav_target, "NAV7");

    EXPECT_EQ(bytes_at<int32_t>(g.get(), 32), 0x01020304);
    EXPECT_EQ(bytes_at<int16_t>(g.get(), 38 + 2 * 461), 777);
    EXPECT_EQ(bytes_at<int64_t>(g.get(), 2083), 0x1122334455667788LL);
    // Array start plus index times record size plus the field's place in the record: 5546 + 870 +
    // 858 = 7274 for fc[1].status.
    EXPECT_EQ(bytes_at<int16_t>(g.get(), 5546 + 870 + 858), 7);
    EXPECT_EQ(bytes_at<int16_t>(g.get(), 5546 + 15 * 870 + 866), 3);
    EXPECT_EQ(bytes_at<int8_t>(g.get(), 19466 + 64 * 52 + 6), 42);
    // cargo starts 631 bytes into its record, and entry 5 lies 10 bytes further because each entry
    // takes two.
    EXPECT_EQ(bytes_at<int16_t>(g.get(), 22846 + 2 * 1561 + 631 + 10), 9);
    EXPECT_EQ(bytes_at<int16_t>(g.get(), 47822 + 15 * 1683 + 1681), 31);
    EXPECT_EQ(bytes_at<int16_t>(g.get(), 74750 + 3 * 45 + 23 + 18), 55);
    EXPECT_EQ(bytes_at<int16_t>(g.get(), 75538), 4);
    EXPECT_EQ(bytes_at<int32_t>(g.get(), 75482), -5);
    EXPECT_EQ(bytes_at<int32_t>(g.get(), 75618), 1);
    EXPECT_EQ(bytes_at<uint32_t>(g.get(), 75622), 0xABCDEF01u);
    EXPECT_STREQ(reinterpret_cast<const char*>(g.get() + 75526), "NAV7");
}

using Gamer = DemoState;

// A crew member that counts its destructions (each registers its own handle).
struct test_person : PERSON_CLASS {
    explicit test_person(int* deaths) : deaths(deaths) {}
    ~test_person() override { ++*deaths; }
    int* deaths;
};

TEST_F(Gamer, ConstructionSetsTheDocumentedDefaults) {
    // Set beforehand so that the check after construction proves the constructor clears it.
    new_game_flag = 1;
    GAMER_CLASS fresh;
    EXPECT_EQ(new_game_flag, 0);
    // The braces make a copy, since EXPECT_EQ takes its operands by reference and a field of this
    // record may be unaligned.
    EXPECT_EQ(int{fresh.career}, 0);
    EXPECT_EQ(int{fresh.race}, 1);
    EXPECT_EQ(int{fresh.caste}, 2);
    EXPECT_EQ(int{fresh.pay}, 75000);
    EXPECT_EQ(int{fresh.capital_command}, 1);
    EXPECT_EQ(int{fresh.environment_state}, 1);
    EXPECT_EQ(int64_t{fresh.credits}, 0);
    EXPECT_FALSE(fresh.market);
    EXPECT_FALSE(fresh.messages);
    EXPECT_EQ(fresh.person(0), nullptr);
    EXPECT_STREQ(fresh.asset_model, "");
    // The tables were loaded by the construction.
    EXPECT_EQ(item_table.size(), 462u);
    EXPECT_EQ(markets::count(), static_cast<int>(nav_points.size()));
}

TEST_F(Gamer, AssetClassIsFoundWithoutRegardToCaseAndCached) {
    EXPECT_EQ(g->asset_class(), nullptr);
    EXPECT_FALSE(g->asset_cache);  // nothing cached for an empty model

    std::strcpy(g->asset_model, "MARAVEL FLEET CARRIER");
    const AssetClass* carrier = g->asset_class();
    ASSERT_NE(carrier, nullptr);
    EXPECT_STREQ(carrier->class_name, "MARAVEL");
    EXPECT_TRUE(g->asset_cache);

    // The cache answers until it is cleared.
    std::strcpy(g->asset_model, "Skewer interceptor");
    // The model name is not compared with the cached class, so code that changes asset_model must
    // also clear asset_cache to get the new class.
    EXPECT_EQ(g->asset_class(), carrier);
    g->asset_cache = platform::handle32{};
    ASSERT_NE(g->asset_class(), nullptr);
    EXPECT_STREQ(g->asset_class()->class_name, "SKEWER");
    EXPECT_EQ(asset_class_by_name("no such asset"), nullptr);

    std::strcpy(g->asset_model, "no such asset");
    g->asset_cache = platform::handle32{};
    EXPECT_EQ(g->asset_class(), nullptr);
    EXPECT_FALSE(g->asset_cache);
    EXPECT_EQ(g->power_index_of(3), 19);  // no asset: the catch-all entry
}

TEST_F(Gamer, SlotsMapToTheirArraysAndPilotsToSlotsNineOn) {
    int deaths = 0;
    std::vector<test_person*> people;
    for (int slot = 0; slot < personnel_slot_count; ++slot) {
        people.push_back(new test_person(&deaths));
        *g->person_slot(slot) = people.back()->handle();
    }
    // These ten have no slot number of their own; with the 237 numbered slots they make the 247
    // objects that destroy has to delete.
    for (int i = 0; i < 10; ++i) *g->spare_engineer_slot(i) = (new test_person(&deaths))->handle();

    struct mapping {
        int slot;
        const platform::handle32* entry;
    };
    // Mostly the edges of each block, where an off-by-one would show: slot 16 is pilots[16 - 9],
    // and 236 is intruders[39] because that block starts at 197.
    for (mapping m : {mapping{0, &g->officers[0]}, {8, &g->officers[8]}, {9, &g->pilots[0]}, {16, &g->pilots[7]},
                      {17, &g->system_engineers[0]}, {36, &g->system_engineers[19]}, {37, &g->flight_engineers[0]},
                      {57, &g->medics[0]}, {77, &g->marines[0]}, {117, &g->guests[0]}, {157, &g->prisoners[0]},
                      {236, &g->intruders[39]}})
        EXPECT_EQ(g->person(m.slot), person_handles.resolve(*m.entry)) << m.slot;
    EXPECT_EQ(g->person(37), people[37]);  // the first flight engineer, not a spare engineer
    EXPECT_EQ(g->person(237), nullptr);
    EXPECT_EQ(g->person(-1), nullptr);

    EXPECT_EQ(g->pilot(0), people[9]);
    EXPECT_EQ(g->pilot(7), people[16]);
    // 253 is a special pilot number that stands for slot 0; apart from it, only 0 to 7 give a
    // pilot, found at slot 9 + n.
    EXPECT_EQ(g->pilot(253), people[0]);
    EXPECT_EQ(g->pilot(8), nullptr);
    EXPECT_EQ(g->pilot(-1), nullptr);

    // destroy(0) deletes the lists and all 247 crew objects; the record stays.
    g->add_check(1, 2, 3);
    g->destroy(0);
    EXPECT_EQ(deaths, 247);
    EXPECT_EQ(g->person(0), nullptr);
    EXPECT_FALSE(g->messages);
    EXPECT_FALSE(g->checks);
    // Each deleted crew object has also left the handle registry, so no old handle can resolve to
    // it.
    EXPECT_EQ(person_handles.size(), 0u);
}

TEST_F(Gamer, AdvanceClockMovesTheDateCountdownBack) {
    struct step {
        int countdown, n, clock_after, countdown_after;
    };
    // The countdown stays within 1 to 1440: n is subtracted and whole days are added until the
    // result is above zero. From 180, 180 minutes give 0 and so 1440; from 1440, 4330 minutes give
    // -2890, and three days more make 1430.
    for (step s : {step{180, 1440, 1440, 180}, {180, 180, 180, 1440}, {180, 1, 1, 179}, {1, 2, 2, 1439},
                   {1440, 1440 * 3 + 10, 1440 * 3 + 10, 1430}, {5, 0, 0, 5}}) {
        g->clock_minutes = 0;
        g->date_countdown = static_cast<int16_t>(s.countdown);
        g->advance_clock(s.n);
        EXPECT_EQ(int{g->clock_minutes}, s.clock_after) << s.countdown << " + " << s.n;
        EXPECT_EQ(int{g->date_countdown}, s.countdown_after) << s.countdown << " + " << s.n;
    }
}

TEST_F(Gamer, ComponentIndicesNameTheirRecords) {
    struct where {
        int index;
        const component_record* record;
    };
    // The first and last index of each block. The fc records take 16 indices each from 65, the sc
    // records 12 each from 321 and the oc records 14 each from 513, so the last is 513 + 15 * 14 +
    // 13 = 736.
    for (where w : {where{0, &g->components[0]}, {64, &g->components[64]}, {65, &g->fc[0].components[0]},
                    {320, &g->fc[15].components[15]}, {321, &g->sc[0].components[0]},
                    {512, &g->sc[15].components[11]}, {513, &g->oc[0].components[0]},
                    {736, &g->oc[15].components[13]}})
        EXPECT_EQ(g->component(w.index), w.record) << w.index;
    EXPECT_EQ(g->component(-1), nullptr);
    EXPECT_EQ(g->component(737), nullptr);
}

TEST_F(Gamer, MessagesQueueInOrderWithTheirRowsTexts) {
    ASSERT_NE(sound_row(180), nullptr);
    // True means there is nothing to read; with messages waiting it returns false and puts the
    // cursor on the oldest.
    EXPECT_TRUE(g->rewind_messages());  // empty
    g->queue_message(4, 180);
    g->queue_message(2, 164);
    ASSERT_FALSE(g->rewind_messages());
    EXPECT_EQ(g->message_category(), 4);
    EXPECT_EQ(std::string(g->message_text()), sound_row(180)->text);
    EXPECT_EQ(std::string(g->message_sound()), sound_row(180)->name);
    EXPECT_EQ(g->message_extra(), nullptr);
    // Popping removes the current message and moves on to the next, so no second rewind is needed
    // before reading category 2.
    g->pop_message();
    EXPECT_EQ(g->message_category(), 2);
    g->pop_message();
    EXPECT_TRUE(g->rewind_messages());
    EXPECT_EQ(g->message_text(), nullptr);
}

TEST(ComposedText, TheSubjectReplacesTheFirstPlaceholderOnly) {
    struct row {
        const char* templ;
        const char* subject;
        const char* text;
    };
    // The template is not treated as a printf format: only the first %s is replaced, while %d, %%
    // and %n stay as written. In the third row the search passes over "%d%% %n " before it puts in
    // BRIDGE.
    for (row r : {row{"%s IS DAMAGED", "ENGINE", "ENGINE IS DAMAGED"},
                  {"REPORT: %s AT %s", "SHIELD", "REPORT: SHIELD AT %s"},
                  {"%d%% %n %s", "BRIDGE", "%d%% %n BRIDGE"},
                  {"NO PLACEHOLDER", "X", "NO PLACEHOLDER"},
                  {"", "X", ""}})
        EXPECT_EQ(compose_message_text(r.templ, r.subject), r.text) << r.templ;
}

TEST_F(Gamer, ComposedMessagesTakeTheSubjectsSoundAndTheTemplatesAsExtra) {
    sound_table[300].text = "%s NEEDS REPAIR %d%n";
    sound_table[301].text = "ENGINE";
    // The arguments are category, subject row and template row. The text joins both rows, but the
    // message's own sound and sound_row come from the subject.
    g->queue_composed_message(1, 301, 300);
    ASSERT_FALSE(g->rewind_messages());
    EXPECT_STREQ(g->message_text(), "ENGINE NEEDS REPAIR %d%n");
    EXPECT_EQ(std::string(g->message_sound()), sound_row(301)->name);
    EXPECT_EQ(std::string(g->message_extra()), sound_row(300)->name);
    EXPECT_EQ(g->message_list()->current()->sound_row, 301);
}

TEST_F(Gamer, ChecksAreTriplesAddedWithoutDuplicateTest) {
    EXPECT_FALSE(g->check_exists(5, 0, 0));
    g->add_check(5, 0, 0);
    g->add_check(5, 0, 0);
    g->add_check(5, 1, 0);
    EXPECT_TRUE(g->check_exists(5, 0, 0));
    g->remove_check(5, 0, 0);
    EXPECT_TRUE(g->check_exists(5, 0, 0));  // one of the two stays
    g->remove_check(5, 0, 0);
    EXPECT_FALSE(g->check_exists(5, 0, 0));
    EXPECT_TRUE(g->check_exists(5, 1, 0));
    g->remove_check(9, 9, 9);  // absent: nothing changes
    EXPECT_EQ(g->check_list()->count(), 1);

    // advise speaks once until re-armed.
    g->advise(183, 4);
    g->advise(183, 4);
    EXPECT_EQ(g->message_list()->count(), 1);
    g->rearm(183);
    EXPECT_FALSE(g->check_exists(183, 0, 0));
    g->advise(183, 4);
    EXPECT_EQ(g->message_list()->count(), 2);
}

TEST_F(Gamer, TheBoundMarketKeepsItsBindingAndClampsItsStock) {
    EXPECT_EQ(g->market_stock(1), 0);  // unbound
    EXPECT_EQ(g->market_price(1), 0);
    EXPECT_EQ(g->change_market_stock(1, 5), 0);

    g->set_market_base(0);
    ASSERT_TRUE(g->market);
    const market* m0 = markets::at(0);
    // Binding copies the market's level into the record, while stock and prices are read through
    // the handle.
    EXPECT_EQ(int32_t{g->market_level}, static_cast<int32_t>(m0->level));
    EXPECT_EQ(g->market_stock(1), m0->stock[1]);
    EXPECT_EQ(g->market_price(1), m0->prices[1]);

    g->set_market_base(99);  // no such base: the binding stays
    EXPECT_EQ(market_from_handle(g->market), m0);
    g->set_market_base(-1);
    EXPECT_EQ(market_from_handle(g->market), m0);

    // The return value is the new stock, not the change, and it is held between 0 and 0x3FFFFFFF.
    // Each line starts from the one before: 0, then 2000000000 cut to 1073741823, then that less
    // 1073741816, which leaves 7.
    EXPECT_EQ(g->change_market_stock(1, -2000000000), 0);
    EXPECT_EQ(g->change_market_stock(1, 2000000000), 0x3FFFFFFF);
    EXPECT_EQ(g->change_market_stock(1, -0x3FFFFFFF + 7), 7);
    EXPECT_EQ(g->market_stock(464), 0);
}

}  // namespace
