// Attack wings under a fixed seed: a crowded region retries each minute, a
// generated wing is one craft or one or two fighters, the switches that stop
// it, and boarders that come as the chances say and give up without a
// location.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/world/world_fixture.h"
#include "world/wings.h"

namespace {

// Runs wing_generate and spawn_intruders_aboard against a small built world and checks what they
// leave behind: craft in the region's object list, AG events in the minute queue and persons in
// the player's intruder slots. SetUp adds two classes and one wing entry for the space region,
// with a fixed clock and seed; a test then changes the fields it cares about and calls the code.
// Craft and queued events outlive a call, so the tests empty the region between calls, while the
// event times pile up and are compared as a whole list.
class Wings : public qvtest::WorldFixture {
protected:
    // Class list: FIGHTER (class code 0, class type 22), TANK (code 1).
    enum : int { fighter_type = class_total, tank_type, type_total };

    // The base set-up comes first because it builds the regions and the four base classes. The
    // resizes below append two more, so the new type numbers start at class_total and the base
    // entries keep their places.
    void SetUp() override {
        WorldFixture::SetUp();
        objdef_table.resize(type_total);
        for (int t : {fighter_type, tank_type}) {
            objdef& d = objdef_table[size_t(t)];
            d.class_type = t == fighter_type ? 22 : 3;
            d.bottom_distance = -1;
            d.turret_count = d.mount_count = d.tube_count = d.bay_count = d.pod_count = -1;
        }
        objdef_count = type_total;
        object_class_list.resize(type_total);
        object_class_list[fighter_type] = {"FIGHTER.3D", "", 0};
        object_class_list[tank_type] = {"TANK.3D", "", 0};
        const std::vector<class_desc> classes = {{"FIGHTER", 500, int16_t(fighter_type)},
                                                 {"TANK", 501, int16_t(tank_type)}};
        auto bytes = class_file_bytes(classes);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(class_read(*bytes, "objclass.dat"), "");

        region_set_wing_count(regions[space], 1);
        // Fetched after the count is set, since the entry has to exist first. TearDown sets the
        // count back to 0, which ends the use of this pointer.
        entry = region_wing(space, 0);
        entry->period = 30;
        // The top of the range, so the chance holds no wing back unless a test lowers it.
        entry->chance = 65535;
        entry->race = 3;
        entry->caste = 7;
        load(space);
        ag_enabled = 1;
        allow_ag = 0;
        multiplayer_program = false;  // the single-player program unless a test says otherwise
        // Minute 10, in milliseconds. Queued times are in minutes, so a retry one minute later
        // reads 11 and one after the period of 30 reads 40.
        clock_ms = 10 * 60000;
        dynamics_import.world_clock = [] { return clock_ms; };
        // The tests that expect each possible count to turn up within a few rounds rely on this
        // seed. Another seed, or an extra draw before theirs, can change the outcome.
        crt::srand(5);
    }
    void TearDown() override {
        // What this fixture added goes before the base tear-down, which unloads the regions and
        // then expects no heads or blocks left over.
        events_free_all(minute_event_queue);
        region_set_wing_count(regions[space], 0);
        dynamics_import = {};
        ag_enabled = 0;
        multiplayer_program = false;
        persons.clear();
        if (asset_handle) asset_class_handles.erase(asset_handle);
        class_free_all();
        object_class_list.clear();
        WorldFixture::TearDown();
    }

    std::vector<dynamic*> listed() const {
        std::vector<dynamic*> out;
        for (dynamic* d = dynamic_resolve(regions[space].objects); d; d = dynamic_resolve(d->next)) out.push_back(d);
        return out;
    }
    void clear_region() {
        // Removal changes the head of the list, so the loop reads it afresh until nothing is left.
        // The object is unlinked before the delete, so the list does not keep a freed object.
        while (dynamic* d = dynamic_resolve(regions[space].objects)) {
            regions[space].remove_dynamic(d, false);
            d->release(false);
            delete d;
        }
    }
    // The minute times of the AG events queued for the entry.
    std::vector<int32_t> ag_times() const {
        std::vector<int32_t> out;
        for (const event* e = minute_event_queue; e; e = e->next)
            if (e->type == event_ag) out.push_back(e->time);
        return out;
    }

    // A player with 40 vacant intruder slots and an asset class.
    void board_ready() {
        // The player object starts as zero bytes; the loop fills slots 197 to 236 with handles,
        // while persons owns the objects behind them.
        GAMER_CLASS& g = make_gamer();
        for (int k = 0; k < 40; ++k) {
            auto* p = new INTRUDER_CLASS;
            persons.emplace_back(p);
            *g.person_slot(197 + k) = p->handle();
            // Vacant from the start, so intruders() gives 0 until boarders come.
            p->vacate();
        }
        asset_handle = asset_class_handles.insert(&asset);
        g.asset_cache = asset_handle;
    }
    int intruders() const {
        int n = 0;
        for (int k = 0; k < 40; ++k)
            if (!(gamer->person(197 + k)->flags() & person_vacant)) ++n;
        return n;
    }

    static inline int32_t clock_ms = 0;
    wing_entry* entry = nullptr;
    AssetClass asset;
    platform::handle32 asset_handle;
    std::vector<std::unique_ptr<PERSON_CLASS>> persons;
};

TEST_F(Wings, ACrowdedRegionRetriesEachMinuteWithoutAWing) {
    // Seventeen objects are enough to count as crowded. The call then adds no craft and queues its
    // retry at minute 10 + 1 = 11 instead of waiting out the period.
    for (int i = 0; i < 17; ++i) regions[space].add_dynamic(make(plain_class), nullptr);
    wing_generate(entry, &regions[space]);
    EXPECT_EQ(ag_times(), std::vector<int32_t>{11});
    EXPECT_EQ(listed().size(), 17u);
    clear_region();
    // Flag 0x08 holds the wings back the same way.
    regions[space].flags = 0x08;
    wing_generate(entry, &regions[space]);
    // The first retry is still in the queue, so the second call adds another 11 beside it.
    EXPECT_EQ(ag_times(), (std::vector<int32_t>{11, 11}));
    EXPECT_TRUE(listed().empty());
}

TEST_F(Wings, AWingIsOneCraftOrOneOrTwoFighters) {
    std::set<size_t> fighter_counts;
    // Twelve rounds with two calls each give the 24 events checked at the end, at minute 10 + 30 =
    // 40. The region is emptied after each call so that listed() shows a single wing.
    for (int round = 0; round < 12; ++round) {
        entry->class_code = 0;
        wing_generate(entry, &regions[space]);
        std::vector<dynamic*> wing = listed();
        ASSERT_TRUE(wing.size() == 1 || wing.size() == 2) << wing.size();
        fighter_counts.insert(wing.size());
        EXPECT_EQ(int{wing[0]->class_index}, fighter_type);
        EXPECT_EQ(int{wing[0]->race}, 3);
        EXPECT_EQ(int{wing[0]->caste}, 7);
        clear_region();
        entry->class_code = 1;
        wing_generate(entry, &regions[space]);
        ASSERT_EQ(listed().size(), 1u);
        EXPECT_EQ(int{listed()[0]->class_index}, tank_type);
        clear_region();
    }
    EXPECT_EQ(fighter_counts, (std::set<size_t>{1, 2}));
    // Every attempt comes back after the period.
    EXPECT_EQ(ag_times(), std::vector<int32_t>(24, 40));
}

TEST_F(Wings, NothingSpawnsWhileASwitchOrTheChanceSaysNo) {
    struct row {
        const char* what;
        int32_t ag;
        uint16_t chance;
        int given;
        bool mp;
        int32_t allow;
        size_t spawned;
    };
    const row table[] = {
        {"all set", 1, 65535, space, false, 0, 1},
        {"AG off", 0, 65535, space, false, 0, 0},
        {"chance 0", 1, 0, space, false, 0, 0},
        {"another region's pass", 1, 65535, other_space, false, 0, 0},
        {"multiplayer without allow_ag", 1, 65535, space, true, 0, 0},
        {"multiplayer with allow_ag", 1, 65535, space, true, 1, 1},
    };
    // A tank wing is one craft, so the table can ask for exactly 0 or 1.
    entry->class_code = 1;
    for (const row& c : table) {
        SCOPED_TRACE(c.what);
        ag_enabled = c.ag;
        entry->chance = c.chance;
        multiplayer_program = c.mp;
        allow_ag = c.allow;
        wing_generate(entry, &regions[c.given]);
        EXPECT_EQ(listed().size(), c.spawned);
        clear_region();
    }
    // A refused attempt still queues the next one, so six rows leave six events whichever switch
    // said no.
    EXPECT_EQ(ag_times().size(), std::size(table));
    // Chances are out of 65535: half of them meets about half the draws.
    entry->chance = 32768;
    multiplayer_program = false;
    ag_enabled = 1;
    int wings = 0;
    for (int i = 0; i < 400; ++i) {
        wing_generate(entry, &regions[space]);
        wings += int(listed().size());
        // Left in place, the craft would add up until the region counted as crowded, long before
        // the 400 attempts were through.
        clear_region();
    }
    // About 200 wings are expected. The standard deviation is sqrt(400 x 0.5 x 0.5) = 10, so the
    // limits lie four deviations to either side.
    EXPECT_GT(wings, 160);
    EXPECT_LT(wings, 240);
}

TEST_F(Wings, BoardersComeAsTheChancesSay) {
    board_ready();
    entry->class_code = 1;
    entry->boarder_mask = 3;
    entry->boarder_chance = 65535;
    std::set<int> counts;
    // Stops once four different counts have been seen, or after 20 rounds at the latest.
    for (int i = 0; i < 20 && counts.size() < 4; ++i) {
        for (int k = 0; k < 40; ++k) gamer->person(197 + k)->vacate();
        // Slots and boarding state are cleared in each round, so the count and the 3 checked below
        // come from this call.
        craft_records[0].boarding_state = 0;
        wing_generate(entry, &regions[space]);
        // Boarders are persons in the player's slots, not objects of the region, so they remain
        // when the wing's craft is deleted.
        clear_region();
        const int n = intruders();
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 4);
        counts.insert(n);
        EXPECT_EQ(int{craft_records[0].boarding_state}, 3);
    }
    EXPECT_EQ(counts, (std::set<int>{1, 2, 3, 4}));
    // Without a mask or without the chance: none.
    for (int k = 0; k < 40; ++k) gamer->person(197 + k)->vacate();
    // Either value is enough to keep boarders away: first mask 0 with the highest chance, then
    // mask 3 with chance 0.
    for (auto [mask, chance] : {std::pair<uint8_t, uint16_t>{0, 65535}, {3, 0}}) {
        entry->boarder_mask = mask;
        entry->boarder_chance = chance;
        wing_generate(entry, &regions[space]);
        clear_region();
        EXPECT_EQ(intruders(), 0);
    }
    // The multiplayer program: a client takes none; a dedicated server's
    // multiplayer layer sends them to a client craft in the region; a host
    // that runs the game takes them aboard.
    static int sent = 0;
    // Static, as sent is, because the table's lambdas become plain function pointers and so cannot
    // capture locals.
    static region* sent_to = nullptr;
    entry->boarder_mask = 1;
    entry->boarder_chance = 65535;
    multiplayer_program = true;
    allow_ag = 1;
    struct row {
        const char* what;
        uint8_t client;
        bool (*send)(region*, int, int);
        // Compared as yes or no, not as numbers.
        int aboard, sent;
    };
    // A send that returns true has taken the boarders, so none come aboard here; false leaves them
    // to this program. The sum adds n for race 3, the entry's race, so a wrong race shows up as
    // nothing sent.
    const row table[] = {
        {"client", 1, nullptr, 0, 0},
        {"dedicated server", 0, [](region* r, int race, int n) { sent += n * (race == 3); sent_to = r; return true; }, 0, 1},
        {"host", 0, [](region*, int, int) { return false; }, 1, 0},
    };
    for (const row& c : table) {
        SCOPED_TRACE(c.what);
        for (int k = 0; k < 40; ++k) gamer->person(197 + k)->vacate();
        network_client = c.client;
        world_import.mp_send_boarders = c.send;
        sent = 0;
        wing_generate(entry, &regions[space]);
        clear_region();
        EXPECT_EQ(intruders() > 0, c.aboard > 0);
        EXPECT_EQ(sent > 0, c.sent > 0);
        if (c.sent) {
            EXPECT_EQ(sent_to, &regions[space]);
        }
    }
    // Neither TearDown resets this global, so it is cleared here for the tests that follow.
    network_client = 0;
}

TEST_F(Wings, BoardersStayOffAHiddenCloakedOrMovingCarrierAndGiveUpWithoutALocation) {
    board_ready();
    craft_record& carrier = craft_records[0];
    struct row {
        const char* what;
        // Changes one condition of the ready state. The objects come in as references because a
        // plain function pointer cannot reach the fixture's members.
        void (*set)(craft_record&, AssetClass&, GAMER_CLASS&);
        int placed;
    };
    const row table[] = {
        {"ready", [](craft_record&, AssetClass&, GAMER_CLASS&) {}, 2},
        {"hidden", [](craft_record& c, AssetClass&, GAMER_CLASS&) { c.life = life_deactivated; }, 0},
        {"cloaked", [](craft_record& c, AssetClass&, GAMER_CLASS&) { c.cloak_state = 2; }, 0},
        {"in transit", [](craft_record& c, AssetClass&, GAMER_CLASS&) { c.transit = platform::handle32{7}; }, 0},
        {"no asset", [](craft_record&, AssetClass&, GAMER_CLASS& g) { g.asset_cache = {}; }, 0},
        {"no location", [](craft_record&, AssetClass& a, GAMER_CLASS&) {
             // With 1 to 58 excluded no location is left to choose, and the call has to end
             // without placing anyone.
             for (int l = 1; l <= 58; ++l) a.location_excludes.push_back(l);
         }, 0},
    };
    for (const row& c : table) {
        SCOPED_TRACE(c.what);
        for (int k = 0; k < 40; ++k) gamer->person(197 + k)->vacate();
        // These lines undo what an earlier row's set did, so a row differs from the ready case in
        // one point.
        carrier.life = life_active;
        carrier.cloak_state = 0;
        carrier.transit = {};
        carrier.boarding_state = 0;
        asset.location_excludes.clear();
        gamer->asset_cache = asset_handle;
        c.set(carrier, asset, *gamer);
        // Called directly, without a wing. The outcome is both boarders or none; the first
        // argument, 9, ends up in boarding_state on success, and a refusal leaves that at 0.
        spawn_intruders_aboard(9, 2);
        EXPECT_EQ(intruders(), c.placed);
        EXPECT_EQ(int{carrier.boarding_state}, c.placed ? 9 : 0);
    }
    carrier.transit = {};
}

}  // namespace
