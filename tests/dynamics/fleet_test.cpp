// Fleet command checks and craft availability over a new game's crew on the
// demo carrier.
#include <string>
#include <vector>

#include "tests/dynamics/damage_fixture.h"
#include "tests/support/demo_tables.h"

namespace qvtest {
namespace {

// Kept at namespace scope because the capture-less lambdas that SetUp installs can reach only
// globals. SetUp empties it, so each test sees just its own messages.
std::vector<std::string> radio;
int rebuilds = 0;

class Fleet : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        demo_tables_load(dir);
        // A fatal assertion inside a helper returns only from that helper, so it has to be checked
        // here. Stopping leaves `state` null, which TearDown can still reset.
        if (HasFatalFailure()) return;
        state = std::make_unique<GAMER_CLASS>();
        state->create_lists();
        std::strcpy(state->asset_model, "Maravel fleet carrier");
        gamer = state.get();
        // Seeded before new_game, so that any random draws it takes from this generator repeat
        // from run to run.
        crt::srand(51);
        state->new_game(1);

        carrier = player_record(0, warship);
        the_player = carrier;
        radio.clear();
        rebuilds = 0;
        // Text and voice are logged as one string joined by a space, as in "SYS_FLEETC&C_ON
        // BEEP12.WAV". A null voice leaves the trailing space.
        world_import.radio_message_post = [](int, const char* text, const char* voice, const char*, int, int, int) {
            radio.push_back(std::string(text) + " " + (voice ? voice : ""));
        };
        world_import.contact_list_rebuild = [] { ++rebuilds; };
        // Starting out of command makes the first grant a change, and only a change is announced.
        fleet_cc_state = 0;
        fleet_command_switch = 0;
    }
    void TearDown() override {
        // The global is cleared before the game it points to is destroyed, so it never dangles.
        gamer = nullptr;
        state.reset();
        demo_tables_reset();
        DamageFixture::TearDown();
    }

    // Every prerequisite met: rank, crew on station, components fit, power.
    void ready_for_command() {
        state->rank = 2;
        state->status = 0;
        for (int slot : {0, 3, 8}) state->person(slot)->duty = duty_code::on_station;
        for (int index : {2, 3, 4, 12}) state->component(index)->condition = 100;
        // Power is raised only where a system has none, so an allocation made by new_game stays as
        // it was.
        for (int system : {4, 6})
            if (state->system_power(system) <= 0) state->power[state->power_index_of(system)] = 10;
    }
    // Copies only the counted entries, and as strings, so that tests compare text rather than
    // pointers and a result survives the next check.
    std::vector<std::string> refusals() const {
        std::vector<std::string> out;
        for (int i = 0; i < fleet_cc_refusal_count; ++i) out.push_back(fleet_cc_refusals[i]);
        return out;
    }

    TempDir dir;
    // Must stay declared after `dir`: members are built in this order and destroyed in reverse, so
    // the directory outlives its use as working directory.
    ScopedCwd cwd{dir.path()};
    std::unique_ptr<GAMER_CLASS> state;
    craft_record* carrier = nullptr;
};

TEST_F(Fleet, CommandGrantedAndEachRefusalInItsOrder) {
    ready_for_command();
    ASSERT_TRUE(state->is_aboard(3) && state->is_aboard(8));
    fleet_cc_check();
    EXPECT_EQ(refusals(), std::vector<std::string>{});
    EXPECT_EQ(fleet_cc_state, 1);
    EXPECT_EQ(radio, std::vector<std::string>{"SYS_FLEETC&C_ON BEEP12.WAV"});
    EXPECT_EQ(rebuilds, 1);
    fleet_cc_check();  // no change: nothing announced again
    EXPECT_EQ(radio.size(), 1u);

    state->person(3)->duty = 0;
    state->person(8)->duty = 0;
    // 89 is refused although the component is nearly whole, so a damaged component can cost
    // command long before it reaches 0.
    state->component(4)->condition = 89;
    state->component(2)->condition = 0;
    fleet_cc_check();
    // The comparison is exact, so it fixes the order too: officers come before components, however
    // the faults were set.
    EXPECT_EQ(refusals(), (std::vector<std::string>{"SYS_FLEETC&C_CMO_OFFSTATION", "SYS_FLEETC&C_TO_OFFSTATION",
                                                    "SYS_FLEETC&C_NEED_COMMLINK", "SYS_FLEETC&C_NEED_NAVITRON"}));
    EXPECT_EQ(fleet_cc_state, 0);
    EXPECT_EQ(radio.back(), "SYS_FLEETC&C_OFF BEEP12.WAV");
    // One rebuild for the grant and one for the loss; the unchanged check between them added none.
    EXPECT_EQ(rebuilds, 2);

    carrier->caste = 3;  // a caste that has no tactical officer to ask for
    fleet_cc_check();
    EXPECT_EQ(refusals(), (std::vector<std::string>{"SYS_FLEETC&C_CMO_OFFSTATION", "SYS_FLEETC&C_NEED_COMMLINK",
                                                    "SYS_FLEETC&C_NEED_NAVITRON"}));

    // An empty post is a missing officer, not a crash.
    const platform::handle32 comms = state->officers[3];
    // The same post now gives a different refusal: NEED_CMO when empty, CMO_OFFSTATION when its
    // officer is merely off duty.
    state->officers[3] = {};
    fleet_cc_check();
    EXPECT_EQ(refusals().front(), "SYS_FLEETC&C_NEED_CMO");
    state->officers[3] = comms;

    // Flying another craft, only a commander keeps command, and is told nothing more.
    dynamic* fighter_craft = make(fighter);
    fighter_craft->owner_slot = 1;
    the_player = fighter_craft;
    state->career = 1;
    fleet_cc_check();
    // The officers and components are still as bad as above, so a list of one shows that this
    // refusal replaces the others.
    EXPECT_EQ(refusals(), std::vector<std::string>{"SYS_FLEETC&C_NEED_RANK"});
    fighter_craft->owner_slot = -1;
    the_player = carrier;
}

TEST_F(Fleet, TheSwitchGrantsCommandWhateverTheCrew) {
    state->rank = 0;
    state->person(0)->duty = 0;
    fleet_command_switch = 1;
    fleet_cc_check();
    EXPECT_EQ(fleet_cc_state, 1);
    EXPECT_EQ(fleet_cc_refusal_count, 0);
    EXPECT_EQ(fleet_cc_refusals[0], nullptr);
}

// Each row starts from granted command, applies one cause of loss, and checks separately whether
// command goes and whether the fleet member is sent home.
TEST_F(Fleet, LosingCommandSendsTheFleetHomeOnlyForRankOrCourtMartial) {
    dynamic* member = make(fighter);
    member->event_bits |= event_fleet_member;
    dynamic* outsider = make(fighter);
    struct row {
        const char* what;
        void (*lose)(GAMER_CLASS&, craft_record&);
        bool loses, sent_home;
    };
    const row rows[] = {
        {"rank", [](GAMER_CLASS& g, craft_record&) { g.rank = 1; }, true, true},
        {"court-martial", [](GAMER_CLASS& g, craft_record& c) { g.status = 1; c.fleet_command = 1; }, true, true},
        // A court-martial counts only while the carrier holds fleet command.
        {"court-martial without fleet", [](GAMER_CLASS& g, craft_record& c) { g.status = 1; c.fleet_command = 0; },
         false, false},
        {"officer", [](GAMER_CLASS& g, craft_record&) { g.person(3)->duty = 0; }, true, false},
    };
    for (const row& r : rows) {
        // Undoes what the previous row did to rank, status, duty and components, so the rows do
        // not depend on their order.
        ready_for_command();
        carrier->fleet_command = 0;
        fleet_cc_check();
        ASSERT_EQ(fleet_cc_state, 1) << r.what;
        // Any order but 0 would do: 0 means docking, so a member sent home can be told from one
        // left alone.
        member->order = outsider->order = 4;
        member->home = outsider->home = head_handle(carrier);
        r.lose(*state, *carrier);
        fleet_cc_check();
        EXPECT_EQ(fleet_cc_state, r.loses ? 0 : 1) << r.what;
        // Sent home: docking (order 0) at the carrier; the outsider stays.
        EXPECT_EQ(member->order == 0, r.sent_home) << r.what;
        EXPECT_EQ(int(outsider->order), 4) << r.what;
    }
}

// Each object qualifies by one rule at most, so that a failure points to the rule that broke.
TEST_F(Fleet, WhoTakesThePlayersOrders) {
    state->race = 1;
    state->caste = 0;
    auto side = [](dynamic* d, int race) {
        d->race = uint8_t(race);
        d->caste = 0;
        return d;
    };
    dynamic* own_fighter = side(make(fighter), 1);
    dynamic* own_cargo = side(make(cargo_pod), 1);
    dynamic* other_fighter = side(make(fighter), 2);
    dynamic* follower = side(make(cargo_pod), 2);
    // Another side's cargo pod fails on both race and class, so only its leader, the player's
    // carrier, can make it obey.
    follower->leader = head_handle(carrier);
    dynamic* probe_object = side(make(probe), 2);
    carrier->probes[4].object = head_handle(probe_object);
    dynamic* scripted = side(make(fighter), 1);
    scripted->script = block_alloc(4, "fleet_test", __LINE__);

    fleet_cc_state = 0;
    EXPECT_TRUE(carrier->takes_player_orders());  // his own craft
    EXPECT_TRUE(follower->takes_player_orders());
    EXPECT_TRUE(probe_object->takes_player_orders());
    EXPECT_FALSE(own_fighter->takes_player_orders());  // no fleet command

    fleet_cc_state = 1;
    EXPECT_TRUE(own_fighter->takes_player_orders());
    EXPECT_FALSE(own_cargo->takes_player_orders());      // not a combat class
    EXPECT_FALSE(other_fighter->takes_player_orders());  // another side
    EXPECT_FALSE(scripted->takes_player_orders());       // its mission keeps it
    scripted->takes_orders = 1;
    EXPECT_TRUE(scripted->takes_player_orders());
    // Cleared again so that the running log is the only reason left for the scripted fighter to
    // obey.
    scripted->takes_orders = 0;
    start_log();
    EXPECT_TRUE(scripted->takes_player_orders());
    stop_log();
    // Emptied so that the carrier's record keeps no handle to this test's probe.
    carrier->probes[4].object = {};
}

// In the values used here, a craft in slot n has location 58 + n, and the duty at its post is the
// location plus 686. Slot 1 gives 59 and 745, slot 17 gives 75 and 761, slot 21 gives 79 and 765.
TEST_F(Fleet, CraftAvailabilityFromCrewAndRecords) {
    // Nobody assigned anywhere; then fighter 1 (slot 1) gets the pilot of
    // slot 9, assigned and at its post.
    for (int slot = 0; slot < personnel_slot_count; ++slot) {
        if (PERSON_CLASS* p = state->person(slot)) {
            p->location_id = -1;
            p->duty = 0;
        }
    }
    PERSON_CLASS* pilot = state->person(9);
    PERSON_CLASS* engineer = state->person(40);
    PERSON_CLASS* marine = state->person(80);
    // With every record ready, only the crew can decide the first results.
    for (int i = 0; i < 16; ++i) state->fc[i].status = state->sc[i].status = state->oc[i].status = craft_ready;
    pilot->location_id = 59;
    pilot->duty = 745;
    engineer->location_id = 60;  // fighter 2: not a pilot
    engineer->duty = 746;
    marine->location_id = 75;  // support craft 1 (slot 17)
    marine->duty = 761;
    update_craft_availability();
    EXPECT_EQ(fc_available(0), 1);
    // The raw query counts slots from 1, while fc_available counts fighters from 0, so both lines
    // ask about the same craft.
    EXPECT_TRUE(fc_available_raw(1));
    EXPECT_EQ(fc_available(1), 0);
    EXPECT_EQ(sc_available(0), 1);

    // A record not ready, or an intruder aboard, takes the craft away.
    state->sc[0].status = craft_readying;
    update_craft_availability();
    EXPECT_EQ(sc_available(0), 0);
    state->sc[0].status = craft_ready;
    PERSON_CLASS* intruder = state->person(200);
    if (intruder) {
        const int8_t health = intruder->health;
        intruder->health = 50;
        // The marine is still at his post in the same craft, so the intruder alone makes it
        // unavailable.
        intruder->location_id = 75;
        update_craft_availability();
        EXPECT_EQ(sc_available(0), 0);
        intruder->health = health;
        intruder->location_id = -1;
    }
    // Records past the fourth are judged by crew alone.
    marine->location_id = 79;  // support craft 5 (slot 21)
    marine->duty = 765;
    // This is the fifth record, and the same status that took support craft 1 away has no effect
    // here.
    state->sc[4].status = craft_readying;
    update_craft_availability();
    EXPECT_EQ(sc_available(4), 1);
    // Both are just past the end: sixteen craft of a kind are numbered 0 to 15, and three kinds
    // fill slots 1 to 48.
    EXPECT_EQ(sc_available(16), 0);
    EXPECT_FALSE(fc_available_raw(49));
}

}  // namespace
}  // namespace qvtest
