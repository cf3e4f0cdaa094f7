// Visitors: placing guests, prisoners and intruders in their own slots under
// a script id, refusing a guest whose name is aboard, replacing a script's
// person, removing by id or slot, and the save records read back in order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "player/player.h"
#include "tests/world/world_fixture.h"
#include "world/visitors.h"

namespace {

using entries = std::vector<std::pair<int, int>>;  // {script id, crew slot} from the head

// Copies a list from its head, so a comparison checks the order as well as the contents. A type
// without a list gives an empty result.
entries list_of(int type) {
    entries out;
    for (const visitor_node* n = visitor_list(type); n; n = n->next) out.emplace_back(n->script_id, n->crew_slot);
    return out;
}

// Gives the gamer 40 free persons of each kind: guests in slots 117 to 156, prisoners in 157 to
// 196 and intruders in 197 to 236. The tests then add and remove visitors and check both the list
// of the kind and the person in the slot.
class Visitors : public qvtest::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        GAMER_CLASS& g = make_gamer();
        for (int k = 0; k < 40; ++k) {
            auto* guest = new GUEST_CLASS;
            // Each person is made vacant, here and with vacate() below, because visitor_add looks
            // for a free slot. With all of them free, the first guest gets 117.
            guest->dismiss();
            put(g, 117 + k, guest);
            put(g, 157 + k, new PRISONER_CLASS);
            put(g, 197 + k, new INTRUDER_CLASS);
            g.person(157 + k)->vacate();
            g.person(197 + k)->vacate();
        }
    }
    // The lists go first, then the hook, which must not outlive the test that set it, and then the
    // persons that the slots refer to.
    void TearDown() override {
        visitors_free_all();
        visitor_release_slot = nullptr;
        persons.clear();
        WorldFixture::TearDown();
    }
    // The slot holds only a handle. The object belongs to persons and lives until TearDown clears
    // it.
    void put(GAMER_CLASS& g, int slot, PERSON_CLASS* p) {
        persons.emplace_back(p);
        *g.person_slot(slot) = p->handle();
    }
    // The cast holds only for slots 117 to 156, where SetUp put guests.
    static const char* guest_name(int slot) { return static_cast<GUEST_CLASS*>(gamer->person(slot))->name; }

    std::vector<std::unique_ptr<PERSON_CLASS>> persons;
};

TEST_F(Visitors, EachKindTakesItsOwnSlotsNewestFirst) {
    EXPECT_TRUE(visitor_add(visitor_guest, 1, 20, "Envoy Halvarsen"));
    EXPECT_TRUE(visitor_add(visitor_guest, 2, 20, nullptr));
    EXPECT_TRUE(visitor_add(visitor_prisoner, 3, 19, nullptr));
    EXPECT_TRUE(visitor_add(visitor_intruder, 4, 30, nullptr));
    // Slots are filled from the lowest free one, while a new entry goes to the head of its list,
    // so guest 2 in slot 118 comes before guest 1 in 117.
    EXPECT_EQ(list_of(visitor_guest), (entries{{2, 118}, {1, 117}}));
    EXPECT_EQ(list_of(visitor_prisoner), (entries{{3, 157}}));
    EXPECT_EQ(list_of(visitor_intruder), (entries{{4, 197}}));
    EXPECT_STREQ(guest_name(117), "Envoy Halvarsen");
    EXPECT_TRUE(gamer->person(197)->is_alive());
    // A type outside the three kinds is refused on either side of the range, and asking for its
    // list gives null.
    EXPECT_FALSE(visitor_add(3, 5, 20, nullptr));
    EXPECT_FALSE(visitor_add(-1, 5, 20, nullptr));
    EXPECT_EQ(visitor_list(3), nullptr);

    // A full kind places nobody and lists nothing.
    for (int k = 1; k < 40; ++k) ASSERT_TRUE(visitor_add(visitor_intruder, 100 + k, 30, nullptr));
    EXPECT_FALSE(visitor_add(visitor_intruder, 200, 30, nullptr));
    EXPECT_EQ(list_of(visitor_intruder).size(), 40u);
    // The last one to fit has k = 39, so its id is 100 + 39 = 139 and its slot 197 + 39 = 236.
    EXPECT_EQ(list_of(visitor_intruder).front(), (std::pair<int, int>{139, 236}));
}

TEST_F(Visitors, AGuestWhoseNameIsAboardIsRefusedAndTheListsStay) {
    ASSERT_TRUE(visitor_add(visitor_guest, 1, 20, "Envoy Halvarsen"));
    // The comparison of names ignores case, and a different script id does not help.
    EXPECT_FALSE(visitor_add(visitor_guest, 2, 20, "ENVOY halvarsen"));
    EXPECT_FALSE(visitor_add(visitor_guest, 1, 20, "Envoy Halvarsen"));  // not even for its own script id
    EXPECT_EQ(list_of(visitor_guest), (entries{{1, 117}}));
    EXPECT_TRUE(gamer->person(117)->is_alive());
    // The refusal comes before a slot is taken: 118, the next free one, is still vacant.
    EXPECT_FALSE(gamer->person(118)->is_alive());
    // An empty name is never aboard.
    EXPECT_TRUE(visitor_add(visitor_guest, 3, 20, ""));
    EXPECT_TRUE(visitor_add(visitor_guest, 4, 20, ""));
}

TEST_F(Visitors, TheSameScriptIdReplacesItsPerson) {
    ASSERT_TRUE(visitor_add(visitor_guest, 5, 20, "First"));
    ASSERT_TRUE(visitor_add(visitor_guest, 6, 20, "Other"));
    ASSERT_TRUE(visitor_add(visitor_guest, 5, 20, "Second"));
    // Script 5's first guest left (its slot is vacant again) and the new one took it.
    EXPECT_EQ(list_of(visitor_guest), (entries{{5, 117}, {6, 118}}));
    EXPECT_STREQ(guest_name(117), "Second");
    ASSERT_TRUE(visitor_add(visitor_prisoner, 7, 19, nullptr));
    // Adding the same id again leaves one entry, not two, and the person goes back into the slot
    // that was just freed.
    ASSERT_TRUE(visitor_add(visitor_prisoner, 7, 19, nullptr));
    EXPECT_EQ(list_of(visitor_prisoner), (entries{{7, 157}}));
}

TEST_F(Visitors, RemovingByScriptIdThenBySlotReleasesTheSlot) {
    // Static, so that the lambda below can reach it without a capture. It keeps its contents if
    // the test is repeated in one process, hence the clear.
    static std::vector<std::pair<int, int>> released;
    released.clear();
    visitor_release_slot = [](int type, int slot) { released.emplace_back(type, slot); };
    for (int id : {1, 2, 3}) ASSERT_TRUE(visitor_add(visitor_prisoner, id, 19, nullptr));
    ASSERT_TRUE(visitor_add(visitor_intruder, 9, 30, nullptr));
    // Id 2 sits in slot 158, while slot 157 belongs to id 1. The entry removed is the one in 158.
    EXPECT_TRUE(visitor_remove(visitor_prisoner, 2, 157));  // the id wins over the slot
    EXPECT_TRUE(visitor_remove(visitor_prisoner, 99, 157));  // no such id: by slot
    EXPECT_FALSE(visitor_remove(visitor_prisoner, 99, 200));
    EXPECT_FALSE(visitor_remove(visitor_intruder, 1, 157));  // only the type's own list
    EXPECT_FALSE(visitor_remove(5, 9, 197));
    // The hook gets the slot stored in the entry, not the one passed by the caller, so the first
    // removal reports 158. The refused calls report nothing.
    EXPECT_EQ(released, (std::vector<std::pair<int, int>>{{visitor_prisoner, 158}, {visitor_prisoner, 157}}));
    EXPECT_EQ(list_of(visitor_prisoner), (entries{{3, 159}}));

    // Without the crew-slot operations the person is vacated.
    visitor_release_slot = nullptr;
    EXPECT_TRUE(visitor_remove(visitor_intruder, 9, -1));
    EXPECT_FALSE(gamer->person(197)->is_alive());
    visitors_free_all();
    EXPECT_EQ(visitor_list(visitor_prisoner), nullptr);
}

TEST_F(Visitors, SaveThenLoadKeepsEachListsOrder) {
    for (int id : {1, 2, 3}) ASSERT_TRUE(visitor_add(visitor_guest, id, 20, nullptr));
    for (int id : {4, 5}) ASSERT_TRUE(visitor_add(visitor_intruder, id, 30, nullptr));
    byte_writer out;
    visitors_save(out);
    // Each of the three lists starts with a count of two bytes, and each of the five entries takes
    // four: 6 + 20 = 26.
    EXPECT_EQ(out.data().size(), 3 * 2 + 5 * 4u);
    // Copied before the lists are freed, to compare with what the load builds.
    entries guests = list_of(visitor_guest), intruders = list_of(visitor_intruder);
    visitors_free_all();
    visitor_prisoners = new visitor_node{nullptr, 77, 170};  // a count of 0 leaves a list as it is

    byte_reader in(out.data());
    EXPECT_EQ(visitors_load(in), "");
    // Nothing may be left over, since whatever follows in a save would then be read from the wrong
    // place.
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(list_of(visitor_guest), guests);
    EXPECT_EQ(list_of(visitor_intruder), intruders);
    EXPECT_EQ(list_of(visitor_prisoner), (entries{{77, 170}}));
}

TEST_F(Visitors, ADamagedRecordIsRefusedAndChangesNoList) {
    ASSERT_TRUE(visitor_add(visitor_guest, 1, 20, nullptr));
    // The records come as guests, prisoners, intruders, with the low byte first. In "count past
    // the end" the guests' entry and the empty prisoners' count are sound, and the intruders'
    // count of 2 needs 8 bytes where 2 are left. In the huge count, FF 7F is 32767, which has to
    // be refused before any entry is read.
    struct row {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* fault;
    };
    const row rows[] = {
        {"empty", {}, "visitor list of guests: the count is cut short"},
        {"negative count", {0xFF, 0xFF}, "visitor list of guests: a negative count"},
        {"count past the end", {1, 0, 2, 0, 3, 0, 0, 0, 2, 0, 1, 0}, "visitor list of intruders: 2 entries do not fit in the bytes left"},
        {"third record missing", {1, 0, 2, 0, 3, 0, 0, 0}, "visitor list of intruders: the count is cut short"},
        {"huge count", {0xFF, 0x7F, 1, 2}, "visitor list of guests: 32767 entries do not fit in the bytes left"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        byte_reader in(r.bytes);
        EXPECT_EQ(visitors_load(in), r.fault);
        // Some rows carry a sound guest record before the fault. The old guest must still be
        // there, so no list may change until all three have been read.
        EXPECT_EQ(list_of(visitor_guest), (entries{{1, 117}}));
        EXPECT_EQ(visitor_list(visitor_prisoner), nullptr);
    }
}

}  // namespace
