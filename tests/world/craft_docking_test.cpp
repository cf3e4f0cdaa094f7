// Launches of the carrier's fighters, their landing (at once with the flight
// deck powered, holding otherwise) and a second launch; the player's docking
// command's target kinds and refusals; an AI craft docking at its home
// station; capture; item counts by owner; docking by slot kind and the
// places people take; the capture and delivery questions; recovery; the
// hand-over at the base; boarding a landed fighter on foot.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"
#include "tests/support/demo_tables.h"
#include "tests/world/world_fixture.h"
#include "world/craft_docking.h"
#include "world/craft_stores.h"
#include "world/restart.h"

namespace {

// Fixture for docking and launching. SetUp puts the carrier, record 0, into the region at (5000,
// 0, 0) and hooks the imports, so that the_player stands for the player's craft and each opened
// screen lands in `screens`. The tests then place other records and objects around the carrier.
// Records, regions, the class table and the gamer pointer are globals, so what a test leaves in
// them must be undone there or in TearDown.
class Docking : public qvtest::WorldFixture {
protected:
    // The extra classes start at class_total, behind the ones WorldFixture sets up, so plain_class
    // stays usable. The last enumerator is one past the end and serves as the new size of
    // objdef_table.
    enum : int { fighter_class = class_total, carrier_class, station_class, person_class, docking_class_total };

    void SetUp() override {
        WorldFixture::SetUp();
        objdef_table.resize(docking_class_total);
        objdef_table[fighter_class].class_type = 19;
        objdef_table[fighter_class].turnaround = 1200000;
        objdef_table[carrier_class].class_type = 24;
        objdef_table[station_class].class_type = 26;
        objdef_table[person_class].class_type = 5;
        objdef_count = docking_class_total;
        qvtest::demo_tables_load(dir);
        // A fatal assertion inside a helper leaves just that helper, so SetUp has to stop by
        // itself here. TearDown still runs after this return, with `state` still empty, and has to
        // cope with that.
        if (HasFatalFailure()) return;
        state = std::make_unique<GAMER_CLASS>();
        state->create_lists();
        std::strcpy(state->asset_model, "Maravel fleet carrier");
        gamer = state.get();
        // A fixed seed makes whatever the new game draws from this generator come out the same on
        // every run.
        crt::srand(7);
        state->new_game(0);
        set_deck_power(5);
        update_craft_availability();
        // Both import tables are emptied before hooks are set, so no hook from earlier code
        // remains in an entry that this fixture does not fill.
        restart_import = {};
        transit_import = {};
        screens.clear();
        // Records a screen as "screen>return_to text", for example "5>20 Depot Nine". The hooks
        // capture nothing, which is why `screens` and the_player are static members.
        transit_import.open_screen = [](int screen, int return_to, const char* text) {
            screens.push_back(std::to_string(screen) + ">" + std::to_string(return_to) + " " + text);
        };
        restart_import.player_craft = [] { return the_player; };
        // Docking and craft switches change the player's craft through this hook, so the tests see
        // a switch as a new value of the_player.
        restart_import.set_player_craft = [](dynamic* craft) { the_player = craft; };
        load(space);
        craft_record& carrier = craft_records[0];
        carrier.class_index = int16_t(carrier_class);
        carrier.objdef = carrier.core_def = objdef_handle(carrier_class);
        carrier.region = region_handle(space);
        carrier.radius = 100;
        carrier.life = life_active;
        carrier.flags = object_placed | object_is_dynamic;
        carrier.slot_state = slot_in_space;
        regions[space].add_dynamic(&carrier, nullptr);
        // With the nose along world +y, the carrier's own x axis is world +y and its own y axis is
        // world -x. The launch test relies on this turn to tell the carrier's frame from the
        // world's.
        carrier.place_facing(vec3d{5000, 0, 0}, vec3d{5000, 1000, 0});  // nose along world +y
        the_player = &carrier;
        // The fighters' class by the asset's fighter name (the carrier is out).
        class_table.clear();
        class_table.emplace_back();
        // The class entry carries the asset's fighter name with underscores for spaces and leads
        // to fighter_class. It has to be built from fc_asset_name after new_game, once the gamer's
        // state exists.
        std::string name = fc_asset_name(0);
        for (char& c : name) c = c == ' ' ? '_' : c;
        class_table.back().name = std::make_unique<char[]>(name.size() + 1);
        std::strcpy(class_table.back().name.get(), name.c_str());
        class_table.back().object_type = int16_t(fighter_class);
    }
    void TearDown() override {
        restart_import = {};
        transit_import = {};
        object_class_list.clear();
        the_player = nullptr;
        class_table.clear();
        // The global pointer is cleared before its object is destroyed, so it does not dangle. The
        // base fixture is torn down last because the steps before it still use the world it set
        // up.
        gamer = nullptr;
        state.reset();
        qvtest::demo_tables_reset();
        WorldFixture::TearDown();
    }

    // The setting's index in the power table is looked up for system 14 rather than fixed. The
    // tests use 5 for a powered flight deck and 0 for an unpowered one.
    void set_deck_power(int setting) { state->power[state->power_index_of(14)] = int16_t(setting); }
    // Walks the region's linked list and compares addresses. It does not look at slot_state, so
    // the tests can check separately that a record's state and its place in the list agree.
    static bool in_region(const dynamic& d) {
        for (dynamic* o = dynamic_resolve(regions[space].objects); o; o = dynamic_resolve(o->next))
            if (o == &d) return true;
        return false;
    }
    // Finds the text anywhere in a post, so the channel in front can be left out: "ZRV81KFO"
    // matches "2:ZRV81KFO:500:15". Tests that need the exact posts compare radio_posts as a whole.
    static bool said(const std::string& start) {
        for (const std::string& p : qvtest::radio_posts)
            if (p.find(start) != std::string::npos) return true;
        return false;
    }

    // Record `slot` out in the region at `at`, as a launch leaves it.
    static craft_record& put_out(int slot, vec3d at, int class_index) {
        // Fills in the record directly, with no launch checks and no change to the gamer's bay
        // status; a test that needs craft_deployed sets it itself. The record should not be in the
        // region's list yet, so a test that reuses one takes it out first.
        craft_record& c = craft_records[slot];
        c.class_index = int16_t(class_index);
        c.objdef = c.core_def = objdef_handle(class_index);
        c.region = region_handle(space);
        c.radius = 10;
        c.life = life_active;
        c.flags = object_placed | object_is_dynamic;
        c.slot_state = slot_in_space;
        regions[space].add_dynamic(&c, nullptr);
        c.set_position(at);
        return c;
    }
    // Fighter 1 launched from the carrier (again, when it is aboard) and
    // moved to `at`.
    craft_record& launched_fighter(vec3d at) {
        // Record 1 belongs to bay 0: fighter record n goes with fc[n - 1]. A fighter already out
        // is just moved. One aboard is made ready and launched, which needs deck power, and the
        // position is set afterwards because the launch places the fighter beside the carrier.
        craft_record& f = craft_records[1];
        if (f.slot_state != slot_in_space) {
            state->fc[0].status = craft_ready;
            update_craft_availability();
            launch_fighter(0);
        }
        EXPECT_EQ(int(f.slot_state), slot_in_space);
        f.set_position(at);
        return f;
    }
    // A station of class type `type` whose model names the site `site`, in
    // the region 300 from the carrier.
    dynamic* site_station(int type, const char* site) {
        // The type belongs to the class, not to the object, so a call also changes the type of
        // stations made earlier from station_class.
        objdef_table[station_class].class_type = int16_t(type);
        class_table.reserve(4);
        class_entry& entry = class_table.emplace_back();
        class_var_node& node = entry.var_nodes.emplace_back();
        // Variable 24 holds the site name as a string. The length leaves out the closing zero,
        // while the buffer has room for it. Without this name a station is no dock target,
        // whatever its class type.
        node.number = 24;
        node.var.tag = class_var_string;
        node.var.length = uint16_t(std::strlen(site));
        node.var.text = std::make_unique<char[]>(std::strlen(site) + 1);
        std::strcpy(node.var.text.get(), site);
        dynamic* station = make(station_class);
        station->class_entry = class_tree_handle(&entry);
        station->radius = 200;
        regions[space].add_dynamic(station, nullptr);
        station->set_position(vec3d{5300, 0, 0});
        return station;
    }

    qvtest::TempDir dir;
    // Owns the gamer's state; the global `gamer` merely points at it while a test runs.
    std::unique_ptr<GAMER_CLASS> state;
    static inline dynamic* the_player = nullptr;
    static inline std::vector<std::string> screens;
};

TEST_F(Docking, AFighterLaunchesBesideTheCarrierLandsAndLaunchesAgain) {
    craft_record& fighter = craft_records[1];
    launch_fighter(0);
    ASSERT_EQ(int(fighter.slot_state), slot_in_space) << fc_available(0) << " " << testing::PrintToString(qvtest::radio_posts);
    EXPECT_TRUE(in_region(fighter));
    EXPECT_EQ(int(state->fc[0].status), craft_deployed);
    EXPECT_EQ(int(fighter.owner_slot), 1);
    EXPECT_EQ(int(fighter.script_id_alt), 0x1004);
    // Slot 1's offset (-1280, 640, 0) in the carrier's frame, whose x axis is world +y.
    EXPECT_NEAR(double(fighter.position.x), 5000 - 640, 1.0);
    // The offset's -1280 lies along the carrier's x axis, world +y, and gives y = -1280. Its 640
    // lies along the carrier's y axis, world -x, and gives x = 5000 - 640 = 4360.
    EXPECT_NEAR(double(fighter.position.y), -1280, 1.0);
    EXPECT_EQ(fighter.home, head_handle(&craft_records[0]));  // its dock reference

    // The player takes it, comes back in reach and docks with the carrier.
    player_switch_craft(1);
    ASSERT_EQ(the_player, &fighter);
    EXPECT_EQ(int(state->craft_group), 1);
    // This is 300 from the carrier and within reach; the refusal test uses 2000 for a fighter that
    // is too far away.
    fighter.set_position(vec3d{5000, -300, 0});
    fighter.target = head_handle(&craft_records[0]);
    transit_player_dock();
    EXPECT_EQ(int(fighter.slot_state), slot_aboard);
    EXPECT_FALSE(in_region(fighter));
    EXPECT_EQ(the_player, &craft_records[0]);
    EXPECT_NE(int(state->fc[0].status), craft_deployed);  // back in its bay, being readied

    // Readied again, it goes out once more.
    state->fc[0].status = craft_ready;
    // The status is written straight into the bay, so availability has to be worked out again
    // before the launch.
    update_craft_availability();
    launch_fighter(0);
    EXPECT_EQ(int(fighter.slot_state), slot_in_space);
    EXPECT_TRUE(in_region(fighter));
}

TEST_F(Docking, WithoutDeckPowerTheFighterHoldsUntilItsCountdownEnds) {
    craft_record& fighter = craft_records[1];
    launch_fighter(0);
    ASSERT_EQ(int(fighter.slot_state), slot_in_space);
    // The power goes off after the launch, because a ready fighter would be refused a launch
    // without it.
    set_deck_power(0);
    the_player = &fighter;
    fc_landing_request(1);
    EXPECT_EQ(int(fighter.landing_hold_ms), 30000);
    EXPECT_TRUE(said("ZRV96PCE"));
    EXPECT_TRUE(said("FC-1 TRANSIT_HOLD_PATTERN"));
    EXPECT_EQ(int(fighter.slot_state), slot_in_space);
    // A world tick at a time: the player's fighter asks again when the
    // countdown runs out, and lands once the deck has power.
    for (int tick = 0; tick < 299; ++tick) craft_hold_countdowns();
    // A tick takes 100 ms off the hold: 30000 - 299 * 100 = 100. Power returns before the 300th
    // tick, so the request repeated at zero finds a working deck and the fighter lands.
    EXPECT_EQ(int(fighter.landing_hold_ms), 100);
    set_deck_power(5);
    craft_hold_countdowns();
    EXPECT_EQ(int(fighter.slot_state), slot_aboard);
    EXPECT_EQ(the_player, &craft_records[0]);
}

TEST_F(Docking, LaunchRefusalsByTheGamersStatus) {
    struct row {
        int16_t status;
        int deck;
        bool launches;
        const char* told;
    } rows[] = {
        {craft_ready, 5, true, nullptr},
        {craft_readying, 5, false, "FC-1 (SKEWER) TRANSIT_LAUNCH_NOT_READY"},
        {craft_ready, 0, false, "PAPI_LCNEEDPOWER"},  // the gamer's own refusal
        {craft_deployed, 0, true, nullptr},  // out already: no readiness checks
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.status);
        craft_record& fighter = craft_records[1];
        // Every row starts with the fighter aboard, out of the region's list and released, since
        // the row before may have launched it.
        fighter.slot_state = slot_aboard;
        regions[space].remove_dynamic(&fighter, true);
        fighter.release(false);
        state->fc[0].status = r.status;
        set_deck_power(r.deck);
        qvtest::radio_posts.clear();
        const double before = fighter.position.x;
        launch_fighter(0);
        EXPECT_EQ(fighter.slot_state == slot_in_space, r.launches);
        EXPECT_EQ(in_region(fighter), r.launches);
        if (!r.launches) {
            EXPECT_EQ(double(fighter.position.x), before);  // nothing was touched
            // `told` is null in the rows that launch, and a std::string must not be built from
            // null, so this check has to stay inside the refusal branch.
            EXPECT_TRUE(said(r.told)) << (qvtest::radio_posts.empty() ? "" : qvtest::radio_posts.back());
        }
    }
}

TEST_F(Docking, DockTargetKindsAndTheCommandsRefusals) {
    dynamic* station = make(station_class);
    dynamic* plain = make(plain_class);
    struct row {
        const dynamic* object;
        int16_t owner;
        const char* name;
        int kind;
    } rows[] = {
        {nullptr, -1, nullptr, 0},  {&craft_records[0], 0, nullptr, 4}, {&craft_records[3], 3, nullptr, 8},
        {&craft_records[20], 20, nullptr, 6}, {&craft_records[40], 40, nullptr, 7}, {plain, -1, "Depot", 0},
        // A station's class type alone is not enough: it needs a site name.
        {station, -1, nullptr, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind);
        if (r.object) {
            // The kind of a player's craft follows from its owner slot: 0 gives 4, fighter slot 3
            // gives 8, shuttle slot 20 gives 6 and vehicle slot 40 gives 7. The casts are needed
            // because the rows hold const pointers, as dock_target_kind only reads the object.
            const_cast<dynamic*>(r.object)->owner_slot = r.owner;
            const_cast<dynamic*>(r.object)->flags |= object_is_dynamic;
        }
        if (r.name) {
            // The name is a block owned by the object, so the old one is freed before a new one
            // takes its place. The size includes the closing zero.
            block_free(plain->custom_name);
            plain->custom_name = block_alloc(std::strlen(r.name) + 1, "Test", __LINE__);
            std::memcpy(block_bytes(plain->custom_name).data(), r.name, std::strlen(r.name) + 1);
        }
        EXPECT_EQ(dock_target_kind(r.object), r.kind);
    }
    // No target; a hostile station that has not surrendered.
    transit_player_dock();
    EXPECT_TRUE(said("ZRV81KFO"));
    // Race 2 and caste 7 put the station on a side hostile to the carrier. As `surrendered` is not
    // set, the command refuses it outright and asks no capture question.
    station->race = 2;
    station->caste = 7;
    regions[space].add_dynamic(station, nullptr);
    craft_records[0].target = head_handle(station);
    qvtest::radio_posts.clear();
    transit_player_dock();
    EXPECT_TRUE(said("TRANSIT_INVALID_DOCK_TARGET"));
    regions[space].add_dynamic(plain, nullptr);
}

// The stay decides what becomes of the craft after docking. With 0 it vanishes, with 60000 it
// remains with life 127 and a countdown of 60000, and with -1 it remains with the largest
// countdown. Its bay entry is freed and given a ready time in all of these cases.
TEST_F(Docking, AnAIFighterDocksIntoItsHomeBayOrStaysForItsTime) {
    dynamic* station = make(station_class);
    regions[space].add_dynamic(station, nullptr);
    station->bay_capacity = 2;
    station->bay_craft = block_alloc(2 * sizeof(bay_entry), "Test", __LINE__);
    struct row {
        int16_t condition;
        int32_t stay;
        int ready_in;      // minutes after now; -1 no bay entry
        uint8_t life;      // after docking
        int32_t countdown;
    } rows[] = {
        {100, 0, 200, 0, 0},
        {40, 0, 800, 0, 0},
        {100, 60000, 200, 127, 60000},
        {100, -1, 200, 127, 0x7fffffff},
    };
    // A base other than 0 shows that ready_time is an absolute minute: condition 100 gives 1000 +
    // 200 = 1200, and condition 40 gives 1000 + 800 = 1800.
    minute_counter = 1000;
    for (const row& r : rows) {
        SCOPED_TRACE(r.condition);
        dynamic* craft = make(fighter_class);
        regions[space].add_dynamic(craft, nullptr);
        craft->home = head_handle(station);
        craft->condition = r.condition;
        craft->dock_stay_ms = r.stay;
        auto* bays = reinterpret_cast<bay_entry*>(block_bytes(station->bay_craft).data());
        // The craft sits in the second entry, so dock() has to find it by its handle and cannot
        // simply take the first. The entry is rebuilt each round because docking moves its state
        // from 2 to 3 and clears the handle.
        bays[1] = {};
        bays[1].state = 2;
        bays[1].craft = head_handle(craft);
        craft->dock(*station);
        EXPECT_EQ(int(bays[1].state), 3);
        EXPECT_FALSE(bays[1].craft);
        EXPECT_EQ(int(bays[1].ready_time), 1000 + r.ready_in);
        if (r.life) {
            EXPECT_EQ(craft->life, r.life);
            EXPECT_EQ(int(craft->rebuild_countdown), r.countdown);
        } else {
            EXPECT_NE(craft->life, life_active);  // vanished
        }
    }
    // The counter is a global, so it goes back to 0 for the tests that follow.
    minute_counter = 0;
}

TEST_F(Docking, ACaptureChangesSidesAndCutsTheOthersLinks) {
    dynamic* prize = make(station_class);
    dynamic* capturer = make(fighter_class);
    dynamic* guard = make(fighter_class);     // the prize's side
    dynamic* attacker = make(fighter_class);  // hostile to the prize
    for (dynamic* d : {prize, capturer, guard, attacker}) regions[space].add_dynamic(d, nullptr);
    prize->race = guard->race = 2;
    prize->caste = guard->caste = 7;
    capturer->race = attacker->race = 1;
    capturer->caste = attacker->caste = 2;
    // The guard follows and escorts the prize, while the attacker has it as target and goal. After
    // the capture the attacker is on the prize's own side, race 1 and caste 2, so it must let go
    // of both.
    guard->leader = guard->escorted = head_handle(prize);
    attacker->target = attacker->goal = head_handle(prize);
    attacker->add_relation(prize, true);
    prize->surrendered = 1;
    prize->state_bits = 0xbc;
    prize->capture(*capturer);
    EXPECT_EQ(prize->race, 1);
    EXPECT_EQ(prize->caste, 2);
    EXPECT_EQ(prize->surrendered, 0);
    // 0xbc has bits 2 to 5 and bit 7 set. The capture clears all of these and sets bit 6, which
    // was not set before, so 0x40 is left.
    EXPECT_EQ(prize->state_bits, 0x40);
    EXPECT_EQ(int(prize->hit_timer_ms), 600000);
    EXPECT_EQ(int(prize->systems_condition), 100);
    EXPECT_FALSE(attacker->target);
    EXPECT_FALSE(attacker->goal);
    // The guard's links are checked just when it counts the capturer as an enemy; for other cases
    // this test fixes no result.
    if (guard->is_enemy(capturer, false)) {
        EXPECT_FALSE(guard->leader);
        EXPECT_FALSE(guard->escorted);
    }
    EXPECT_TRUE(said("CAPTURED"));
}

TEST_F(Docking, ItemCountsByOwner) {
    // An AI object: its own cargo pairs, only the first of which changes.
    dynamic* pod = make(plain_class);
    pod->cargo_kinds = 2;
    pod->cargo = block_alloc(8, "Test", __LINE__);
    // The cargo is a row of kind and count pairs of 16 bits each: 12 of item 83, then 4 of item
    // 100. Two pairs make the 8 bytes of the block.
    const int16_t pairs[4] = {83, 12, 100, 4};
    std::memcpy(block_bytes(pod->cargo).data(), pairs, sizeof pairs);
    EXPECT_EQ(pod->item_count(83), 12);
    EXPECT_EQ(pod->item_count(100), 4);
    EXPECT_EQ(pod->item_count(5), 0);
    // Taking 20 from 12 would give -8; the count stops at 0.
    pod->use_items(83, -20);
    EXPECT_EQ(pod->item_count(83), 0);  // never below 0
    pod->use_items(100, 3);
    EXPECT_EQ(pod->item_count(100), 4);  // only the first entry is looked at
    // The player's craft: the carrier's stores, a fighter holds nothing, a
    // shuttle its hold.
    craft_records[0].owner_slot = 0;
    craft_records[2].owner_slot = 2;
    craft_records[18].owner_slot = 18;
    // A person id of -1 marks the records as craft rather than people, so that owner_slot decides
    // which store is counted.
    craft_records[0].person_id = craft_records[2].person_id = craft_records[18].person_id = -1;
    EXPECT_EQ(craft_records[0].item_count(71), state->get_item_count(71));
    EXPECT_EQ(craft_records[2].item_count(71), 0);
    // Shuttle record n goes with sc[n - 17], so record 18 uses sc[1]. Taking 4 from its 9 leaves 5
    // in that same hold.
    state->sc[1].cargo[71] = 9;
    EXPECT_EQ(craft_records[18].item_count(71), 9);
    craft_records[18].use_items(71, -4);
    EXPECT_EQ(int(state->sc[1].cargo[71]), 5);
    // The pod was never added to a region, so the test releases and deletes it itself.
    pod->release(false);
    delete pod;
}

TEST_F(Docking, CraftDockByTheirSlotKindAndPeopleTakeTheirHostsPlaces) {
    struct craft_row {
        int slot, host;
        bool docked;
        const char* told;  // posted when it waits beside the host
    } crafts[] = {
        {1, 0, true, nullptr},    // a fighter into its bay
        {18, 0, true, nullptr},   // a shuttle into the carrier
        {34, 20, true, nullptr},  // a ground vehicle into an empty shuttle
        {35, 21, false, "0:TRANSIT_DOCK_FAILED:1000:15"},  // the shuttle carries one already
    };
    // 99 means that the shuttle carries no vehicle. 0 cannot mean that, because it is the index of
    // the first vehicle, and sc[4] is loaded with exactly that one below.
    state->sc[3].oc = 99;
    // Room for the vehicle: the test tables give the shuttles no hold of
    // their own, so the asset's stands for it.
    std::memset(state->sc[3].cargo, 0, sizeof state->sc[3].cargo);
    state->capital_command = 0;
    // A shuttle without free space could not take the vehicle even with oc at 99, so the room is
    // checked before the rows rely on it.
    ASSERT_GT(state->sc_free_space(3), 0);
    state->sc[4].oc = 0;
    for (const craft_row& r : crafts) {
        SCOPED_TRACE(r.slot);
        craft_record& host = r.host == 0 ? craft_records[0] : put_out(r.host, vec3d{5000, 500, 0}, fighter_class);
        craft_record& craft = r.slot == 1 ? launched_fighter(vec3d{5000, 100, 0})
                                          : put_out(r.slot, vec3d{5000, 100, 0}, fighter_class);
        if (r.slot >= 33) state->oc[r.slot - 33].status = craft_deployed;
        // Cleared after the craft are placed, because a launch can post as well and the refusal is
        // compared with the complete list of posts.
        qvtest::radio_posts.clear();
        EXPECT_EQ(transit_dock_into(host, craft), r.docked) << testing::PrintToString(qvtest::radio_posts);
        EXPECT_EQ(in_region(craft), !r.docked);
        EXPECT_EQ(craft.slot_state == slot_aboard, r.docked);
        if (r.docked) continue;
        // A craft that cannot dock is not just turned away: it stays in the region with the host
        // as its leader and waits there.
        EXPECT_EQ(int(craft.order), 3);  // it waits at the host
        EXPECT_EQ(int(craft.state), 7);
        EXPECT_EQ(craft.leader, head_handle(&host));
        EXPECT_EQ(qvtest::radio_posts, std::vector<std::string>{r.told});
    }
    // Vehicle record n goes with index n - 33, so record 34 is stored as 1. The loaded shuttle
    // still holds vehicle 0.
    EXPECT_EQ(int(state->sc[3].oc), 1);
    EXPECT_EQ(int(state->sc[4].oc), 0);
    // A record already aboard does not dock twice.
    qvtest::radio_posts.clear();
    // This refusal is silent, unlike the one for the loaded shuttle, which posts a message.
    EXPECT_FALSE(transit_dock_into(craft_records[0], craft_records[1]));
    EXPECT_TRUE(qvtest::radio_posts.empty());

    // People: the duty and the place of the host's slot; an AI host has none.
    struct person_row {
        int host, location, duty;
    } people[] = {{0, 3, 744}, {5, 63, 749}, {20, 78, 845}, {40, 98, 890}, {-1, -1, -1}};
    put_out(5, vec3d{5000, 900, 0}, fighter_class);
    put_out(40, vec3d{5000, 1100, 0}, fighter_class);
    dynamic* station = make(station_class);
    regions[space].add_dynamic(station, nullptr);
    for (const person_row& r : people) {
        SCOPED_TRACE(r.host);
        dynamic* marine = make(person_class);
        regions[space].add_dynamic(marine, nullptr);
        marine->person_id = 77;
        PERSON_CLASS* crew = state->person(77);
        // The same crew member is used in every round, so his place is read just before docking.
        // At the AI station he must stay where the round before left him, at 98 after vehicle slot
        // 40.
        const int was_at = crew->location_id;
        dynamic& host = r.host < 0 ? *station : craft_records[r.host];
        const bool docked = transit_dock_into(host, *marine);
        EXPECT_EQ(docked, r.location >= 0);
        EXPECT_EQ(int(crew->location_id), r.location >= 0 ? r.location : was_at);
        if (!docked) continue;
        EXPECT_EQ(int(crew->duty), r.duty);
        // The world object goes, while the crew record lives on with its new place and duty. The
        // gamer's group and index move to the host's slot as well.
        EXPECT_NE(marine->life, life_active);  // gone from the world
        EXPECT_EQ(int(state->craft_group), restart_slot_group(r.host));
        EXPECT_EQ(int(state->craft_index), restart_slot_index(r.host));
    }
}

TEST_F(Docking, EveryRefusalOfTheDockCommandIsToldAndChangesNothing) {
    const auto by_fighter = [this](vec3d at, bool cloaked) {
        craft_record& f = launched_fighter(at);
        // Written on every call, so the cloaked row does not carry over into the later landing.
        f.cloak_state = cloaked ? 1 : 0;
        f.target = head_handle(&craft_records[0]);
        the_player = &f;
    };
    const auto on_foot_at_fighter = [this](bool piloted) {
        craft_record& body = put_out(66, vec3d{5000, 2000, 0}, person_class);
        // On foot, 40 units are out of reach and 15 are within it. The piloted fighter stands at
        // 15, so the refusal there comes from its pilot and not from the distance.
        craft_record& f = put_out(3, vec3d{5000, piloted ? 2015.0 : 2040.0, 0}, fighter_class);
        // Duty pilot_first + 2 makes person 9 the pilot of fc[2], which is record 3.
        if (piloted) state->person(9)->set_duty(duty_code::pilot_first + 2);
        f.landed = 1;
        body.target = head_handle(&f);
        the_player = &body;
    };
    struct row {
        const char* name;
        std::function<void()> setup;
        const char* told;
    } rows[] = {
        {"out of reach", [&] { by_fighter(vec3d{5000, 2000, 0}, false); }, "0:TRANSIT_DOCK_RANGE_EXCEEDED:1000:15"},
        {"cloaked", [&] { by_fighter(vec3d{5000, 300, 0}, true); }, "0:TRANSIT_DOCK_CLOAKED:1100:15"},
        {"on foot, out of reach", [&] { on_foot_at_fighter(false); }, "0:TRANSIT_FP_DOCK_RANGE_EXCEEDED:1000:15"},
        {"on foot, a piloted fighter", [&] { on_foot_at_fighter(true); }, "0:TRANSIT_INVALID_DOCK_TARGET:500:15"},
        {"a vehicle at a loaded shuttle",
         [&] {
             put_out(20, vec3d{5000, 3000, 0}, fighter_class);
             craft_record& v = put_out(34, vec3d{5000, 3010, 0}, fighter_class);
             // Shuttle record 20 is sc[3], and 0 means that it carries vehicle 0. The message
             // counts from one and so says SC-4. The vehicle is 10 away, so the range is not what
             // stops it.
             state->sc[3].oc = 0;
             v.target = head_handle(&craft_records[20]);
             the_player = &v;
         },
         "0:SC-4 TRANSIT_ATV_DOCK_CONFLICT:1000:15"},
        {"no target", [&] { craft_records[0].target = {}; }, "2:ZRV81KFO:500:15"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // These records are put out again by the setups, so they first have to leave the region.
        // Record 1 is not among them because launched_fighter reuses a fighter that is already
        // out.
        for (int slot : {3, 20, 34, 66}) {
            regions[space].remove_dynamic(&craft_records[slot], true);
            craft_records[slot].slot_state = slot_aboard;
        }
        the_player = &craft_records[0];
        r.setup();
        // Taken after the setup has chosen the player's craft, so the check below shows that the
        // refusal itself switched nothing.
        dynamic* player = the_player;
        qvtest::radio_posts.clear();
        transit_player_dock();
        EXPECT_EQ(qvtest::radio_posts, std::vector<std::string>{r.told});
        EXPECT_EQ(the_player, player);
        EXPECT_TRUE(player == &craft_records[0] || in_region(*player));
        EXPECT_TRUE(screens.empty());
    }
    // With the debug log open the range is never checked: the fighter lands.
    by_fighter(vec3d{5000, 20000, 0}, false);
    start_log();
    transit_player_dock();
    stop_log();
    EXPECT_EQ(int(craft_records[1].slot_state), slot_aboard);
    EXPECT_EQ(the_player, &craft_records[0]);
}

TEST_F(Docking, StationsOpenTheirScreensAfterTheCaptureAndDeliveryQuestions) {
    // The carrier's kind of station (type 24) does not take the carrier.
    dynamic* yard = site_station(24, "Slipway");
    craft_records[0].target = head_handle(yard);
    transit_player_dock();
    EXPECT_TRUE(said("TRANSIT_INVALID_DOCK_TARGET"));
    EXPECT_TRUE(screens.empty());
    // The station stays in the region after its part of the test and is moved far away, so that
    // the next one is alone near the carrier.
    yard->set_position(vec3d{90000, 0, 0});

    // A hostile station that surrendered: asked first; the answer captures
    // it or not, and the station's screen opens either way.
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        dynamic* station = site_station(26, "Depot Nine");
        station->race = 2;
        station->caste = 7;
        station->surrendered = 1;
        station->add_relation(&craft_records[0], true);
        craft_records[0].target = head_handle(station);
        qvtest::radio_posts.clear();
        screens.clear();
        transit_player_dock();
        EXPECT_EQ(qvtest::radio_posts, std::vector<std::string>{"0:TRANSIT_CAPTURE?:0:271"});
        EXPECT_TRUE(screens.empty());
        // The place is remembered when the question is asked, because the screen that opens after
        // the answer needs its name.
        EXPECT_EQ(std::string(state->dock_location), "Depot Nine");
        // The capture question is answered through transit_dock_cancel and the delivery question
        // below through transit_dock_confirm. In both, the argument is the player's yes or no.
        transit_dock_cancel(yes);
        EXPECT_EQ(int(station->race), yes ? int(craft_records[0].race) : 2);
        EXPECT_EQ(screens, std::vector<std::string>{"5>20 Depot Nine"});
        station->set_position(vec3d{-90000, 0, 0});
    }
    // Still under fire after a capture it is no dock target.
    dynamic* hot = site_station(26, "Ember Post");
    hot->race = 2;
    hot->caste = 7;
    hot->surrendered = 1;
    // A capture sets this timer to 600000. While it is above 0, even a surrendered station is
    // refused and the capture question is not asked.
    hot->hit_timer_ms = 5000;
    hot->add_relation(&craft_records[0], true);
    craft_records[0].target = head_handle(hot);
    qvtest::radio_posts.clear();
    transit_player_dock();
    EXPECT_EQ(qvtest::radio_posts, std::vector<std::string>{"0:TRANSIT_INVALID_DOCK_TARGET:500:15"});
    hot->set_position(vec3d{0, 90000, 0});

    // A friendly outpost (type 28) and a towed prize: the delivery question;
    // yes scores and takes the prize, then the outpost's own screen opens.
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        dynamic* outpost = site_station(28, "Relay Four");
        outpost->race = craft_records[0].race;
        outpost->caste = craft_records[0].caste;
        dynamic* prize = make(fighter_class);
        regions[space].add_dynamic(prize, nullptr);
        // A tow is recorded at both ends, so both handles are set here and both are cleared at the
        // end of the round. A "no" leaves the prize alive and still in tow.
        prize->towed_by = head_handle(&craft_records[0]);
        craft_records[0].tow_target = head_handle(prize);
        craft_records[0].target = head_handle(outpost);
        qvtest::radio_posts.clear();
        screens.clear();
        transit_player_dock();
        EXPECT_EQ(qvtest::radio_posts, std::vector<std::string>{"0:TRANSIT_DELIVER?:0:271"});
        transit_dock_confirm(yes);
        EXPECT_EQ(prize->life == life_active, !yes);
        EXPECT_EQ(screens, std::vector<std::string>{"4>20 Relay Four"});
        craft_records[0].tow_target = {};
        prize->towed_by = {};
        outpost->set_position(vec3d{0, -90000, 0});
    }
}

TEST_F(Docking, TheBaseTakesPrisonersAndIntrudersOffTheCarrier) {
    struct row {
        int64_t credits;
        int64_t credits_after;
        int points_after;
    } rows[] = {
        {8000, 3000, 2 - 250},      // the intruders' fine comes out of the balance
        {3000, 3000, 2 - 250 - 250},  // too little money: further points lost
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.credits);
        dynamic* base = make(plain_class);
        const char name[] = "StelkorHQ";
        base->identification = 0x7fffffff;  // known by name
        base->custom_name = block_alloc(sizeof name, "Test", __LINE__);
        std::memcpy(block_bytes(base->custom_name).data(), name, sizeof name);
        regions[space].add_dynamic(base, nullptr);
        base->set_position(vec3d{5200, 0, 0});
        const int prisoner = state->find_free_prisoner_slot(19);
        const int intruder = state->find_free_intruder_slot(30);
        ASSERT_NE(prisoner, 255);
        ASSERT_NE(intruder, 255);
        // Balance and score start afresh in each round. The fine is 5000: 8000 becomes 3000 for 2
        // - 250 = -248 points, while 3000 cannot cover it, stays untouched and costs another 250,
        // giving -498.
        state->credits = r.credits;
        state->points = 0;
        craft_records[0].target = head_handle(base);
        screens.clear();
        // The base is known by its name, not by its class: the same plain_class object named
        // "Depot" has kind 0.
        ASSERT_EQ(dock_target_kind(base), 1);
        transit_player_dock();
        EXPECT_TRUE(said("TRANSIT_GHQ_DOCK_ZR"));
        EXPECT_EQ(screens, std::vector<std::string>{"1>20 STELKORHQ"});
        EXPECT_FALSE(state->person(prisoner)->is_alive());
        EXPECT_FALSE(state->person(intruder)->is_alive());
        EXPECT_EQ(int64_t(state->credits), r.credits_after);
        EXPECT_EQ(int(state->points), r.points_after);
        base->set_position(vec3d{-90000, 0, 0});
    }
}

TEST_F(Docking, TheCarrierRecoversOnlyItsOwnActiveTowedCraft) {
    dynamic* stranger = make(fighter_class);
    regions[space].add_dynamic(stranger, nullptr);
    struct row {
        const char* name;
        dynamic* towed;
        uint8_t life;
        bool recovered;
    } rows[] = {
        {"its fighter", &launched_fighter(vec3d{5000, 200, 0}), life_active, true},
        {"a wrecked fighter", &put_out(4, vec3d{5000, 250, 0}, fighter_class), 0, false},
        {"another's craft", stranger, life_active, false},
        {"nothing", nullptr, life_active, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A life of 0 makes fighter 4 a wreck. It is still the carrier's own craft and still in
        // tow, so its life alone decides the refusal.
        if (r.towed) r.towed->life = r.life;
        craft_records[0].tow_target = r.towed ? head_handle(r.towed) : platform::handle32{};
        qvtest::radio_posts.clear();
        transit_recover_target();
        EXPECT_EQ(said("TRANSIT_RECOVERY_FAILED"), !r.recovered);
        if (r.towed) EXPECT_EQ(in_region(*r.towed), !r.recovered);
    }
    // The record is a global, so its life is restored for later tests.
    craft_records[4].life = life_active;
}

TEST_F(Docking, AStolenCraftReachingAForeignStationIsLostToTheGamer) {
    dynamic* station = make(station_class);
    regions[space].add_dynamic(station, nullptr);
    craft_record& fighter = put_out(2, vec3d{5000, 700, 0}, fighter_class);
    fighter.slot_state = slot_stolen_away;
    state->fc[1].status = craft_deployed;
    // The call returns false although the craft leaves the world, since it does not dock for the
    // gamer. The record goes back to slot_aboard, and the loss shows in the bay status: fc[1],
    // which goes with record 2, becomes craft_destroyed.
    EXPECT_FALSE(transit_dock_into(*station, fighter));
    EXPECT_FALSE(in_region(fighter));
    EXPECT_EQ(int(fighter.slot_state), slot_aboard);
    EXPECT_EQ(int(state->fc[1].status), craft_destroyed);
}

TEST_F(Docking, OnFootTheCommanderTakesALandedFightersSeatFromItsPilot) {
    craft_record& body = put_out(66, vec3d{5000, 2000, 0}, person_class);
    body.person_id = 0;
    craft_record& fighter = put_out(3, vec3d{5000, 2015, 0}, fighter_class);
    state->fc[2].status = craft_deployed;
    state->person(9)->set_duty(duty_code::pilot_first + 2);
    ASSERT_EQ(state->fc_pilot_slot(2), 0);
    object_class_list.assign(size_t(docking_class_total), {});
    // Boarding puts the pilot out as a new object. His model name has to lead to person_class
    // here, and the class table needs an entry for that class.
    object_class_list[person_class].name = person_model_name(9);
    class_table.reserve(4);
    class_table.emplace_back().object_type = int16_t(person_class);
    body.target = head_handle(&fighter);
    the_player = &body;
    // In flight it cannot be boarded.
    player_board_target();
    EXPECT_EQ(the_player, &body);
    EXPECT_EQ(state->fc_pilot_slot(2), 0);

    fighter.landed = 1;
    player_board_target();
    // The pilot stands beside it, armed and ashore ...
    dynamic* pilot = nullptr;
    // The pilot's object is created during boarding, so the test has no pointer to it and looks
    // for his person id in the region.
    for (dynamic* o = dynamic_resolve(regions[space].objects); o; o = dynamic_resolve(o->next))
        if (o->person_id == 9 && o != &body) pilot = o;
    ASSERT_NE(pilot, nullptr);
    EXPECT_EQ(int(pilot->owner_slot), -1);
    EXPECT_NE(pilot->flags & object_evacuate, 0u);
    EXPECT_EQ(int(state->person(9)->duty), duty_code::away_at_site);
    // ... and the commander flies the fighter.
    EXPECT_EQ(the_player, &fighter);
    EXPECT_FALSE(in_region(body));
    // 61 is the place for fighter slot 3, in line with 63 for fighter slot 5 in the docking test.
    // The commander's body leaves the region, and his crew record shows where he is.
    EXPECT_EQ(int(state->person(0)->location_id), 61);
}

TEST_F(Docking, AWarshipDockingAtAStationRestocksTheMarketOfItsPlace) {
    objdef_table[plain_class].class_type = 21;  // the warship's class
    struct row {
        const char* station;
        int caste;
        const char* logged;  // null: nothing about resupply
    } rows[] = {
        {"Depot Nine", 1, "Depot Nine resupplied by "},
        {"Nowhere Post", 1, "Resupply failed to find planet for Nowhere Post"},
        {"Depot Nine", 3, nullptr},  // not a trading caste
    };
    nav_points.push_back({});
    // The station's custom name is looked up among the nav points. "Depot Nine" is found there and
    // "Nowhere Post" is not, which gives the second row its log line.
    nav_points.back().name = "Depot Nine";
    for (const row& r : rows) {
        SCOPED_TRACE(r.station);
        dynamic* station = site_station(26, "Site");
        station->identification = 0x7fffffff;
        station->custom_name = block_alloc(std::strlen(r.station) + 1, "Test", __LINE__);
        std::memcpy(block_bytes(station->custom_name).data(), r.station, std::strlen(r.station) + 1);
        dynamic* warship = make(plain_class);
        regions[space].add_dynamic(warship, nullptr);
        warship->caste = uint8_t(r.caste);
        start_log();
        warship->dock(*station);
        const std::string log = stop_log();
        // "esuppl" occurs in both "resupplied" and "Resupply", so its absence rules out the
        // success line and the failure line together, whatever the case of the first letter.
        if (r.logged) EXPECT_NE(log.find(r.logged), std::string::npos) << log;
        else EXPECT_EQ(log.find("esuppl"), std::string::npos) << log;
        EXPECT_NE(warship->life, life_active);  // no stay: it vanished into the station
    }
    // nav_points is a global list, so the added place is taken out again.
    nav_points.pop_back();
}

}  // namespace
