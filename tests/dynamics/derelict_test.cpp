// Activation and deactivation, derelicts, the disabled object's countdown
// and the condition of an object.
#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;

class Derelicts : public DamageFixture {};

// The first call only hides the object and the second, finding it already hidden, makes it vanish.
// The log keeps the two steps apart by their wording.
TEST_F(Derelicts, DeactivatingTwiceHidesThenVanishes) {
    dynamic* d = make(fighter);
    start_log();
    d->deactivate();
    EXPECT_EQ(int64_t(d->life), life_deactivated);
    // The largest int32 value stands in the countdown while the object is hidden; activate()
    // replaces it with 1.
    EXPECT_EQ(int64_t(d->rebuild_countdown), 0x7fffffff);
    d->deactivate();
    EXPECT_EQ(int64_t(d->life), life_vanished);
    EXPECT_EQ(int64_t(d->lifetime), -1);
    EXPECT_EQ(stop_log(), "deactivate hiding MUL/MIL FIGHTER\ndeactivate vanishing MUL/MIL FIGHTER\n");
}

// Hiding clears the handles that others hold on the object, wherever they are kept: fields of
// another object, relations, craft records and globals. The object's own home handle is kept.
TEST_F(Derelicts, AHiddenObjectIsNobodysReference) {
    dynamic* hidden = make(fighter);
    dynamic* home = make(station);
    hidden->home = head_handle(home);
    const platform::handle32 h = head_handle(hidden);
    dynamic* other = make(fighter, surface);  // any loaded region
    // Every field gets the same handle h, so a single deactivate() has to clear them all. A field
    // left out of that sweep would still test true below.
    other->target = other->leader = other->goal = other->escorted = h;
    other->tow_target = other->towed_by = other->tow_destination = h;
    other->standing_on = other->standing_on_2 = other->route_gate = other->tractor_candidate = h;
    other->add_relation(hidden, true);
    craft_record* fighter_record = player_record(3, fighter);
    fighter_record->targets()[0].target = h;
    fighter_record->craft_target = h;
    craft_record* carrier = craft_record_at(0);
    carrier->probes[2].object = h;
    carrier->probes[2].state = 2;
    carrier->drones[1] = h;
    dock_target = h;
    last_launched = h;

    hidden->deactivate();

    for (platform::handle32 ref : {other->target, other->leader, other->goal, other->escorted, other->tow_target,
                                   other->towed_by, other->tow_destination, other->standing_on, other->standing_on_2,
                                   other->route_gate, other->tractor_candidate})
        EXPECT_FALSE(ref);
    EXPECT_EQ(other->find_relation(hidden), nullptr);
    EXPECT_FALSE(fighter_record->targets()[0].target);
    EXPECT_FALSE(fighter_record->craft_target);
    EXPECT_FALSE(carrier->probes[2].object);
    // Clearing the probe's handle also resets its state, here from 2 to 0.
    EXPECT_EQ(int64_t(carrier->probes[2].state), 0);
    EXPECT_FALSE(carrier->drones[1]);
    EXPECT_FALSE(dock_target);
    EXPECT_FALSE(last_launched);
    EXPECT_TRUE(hidden->home == head_handle(home));  // it comes back with its home
}

TEST_F(Derelicts, ActivateBringsBackOnlyAHiddenObject) {
    dynamic* d = make(fighter);
    start_log();
    // The object is still active, so this call changes nothing: the countdown stays 0 and the
    // expected log begins with the later hiding.
    d->activate();
    EXPECT_EQ(int64_t(d->rebuild_countdown), 0);
    d->deactivate();
    d->activate();
    EXPECT_EQ(int64_t(d->rebuild_countdown), 1);
    EXPECT_EQ(stop_log(), "deactivate hiding MUL/MIL FIGHTER\nactivate MUL/MIL FIGHTER\n");
}

// The object's class decides which of the four health bytes count, and the divisor is the number
// counted. For the station, 10 + 20 + 30 + 41 = 101, and 101 >> 2 = 25.
TEST_F(Derelicts, ConditionIsTheMeanOfTheCountedBytes) {
    struct row {
        int cls;
        uint8_t engines, weapons, structure, systems;
        int16_t condition;
    } rows[] = {
        {mine, 0, 99, 0, 100, 99},        // weapons and systems: (99 + 100) >> 1
        {fighter, 90, 60, 0, 30, 60},     // three bytes: / 3
        {station, 10, 20, 30, 41, 25},    // four: >> 2
        {freighter, 0, 0, 0, 77, 77},     // systems only
        {cargo_pod, 50, 50, 50, 50, 0},   // none counted
        {person, 0, 0, 42, 0, 42},        // a person without crew record: structure
    };
    for (const row& r : rows) {
        dynamic* d = make(r.cls);
        set_health(*d, r.engines, r.weapons, r.structure, r.systems);
        d->update_condition();
        EXPECT_EQ(int{d->condition}, r.condition) << r.cls;
        EXPECT_EQ(int{d->systems_condition}, std::min<int>(100, r.condition));
    }
    dynamic* captured = make(freighter);  // a capture's timer keeps the lowest mark
    // A freighter counts systems alone, so condition drops to 10. With the hit timer running,
    // systems_condition stays at 100 instead of following it as in the rows above.
    captured->health_systems = 10;
    captured->hit_timer_ms = 5000;
    captured->update_condition();
    EXPECT_EQ(int{captured->condition}, 10);
    EXPECT_EQ(int{captured->systems_condition}, 100);
}

TEST_F(Derelicts, TheCountdownSparesThePlayersAndMissionObjects) {
    dynamic* plain = make(fighter);
    dynamic* mission = make(fighter);
    mission->script_id_main = 7;
    craft_record* own = player_record(2, fighter);
    // The cast gives the braced list one element type; a craft_record pointer beside dynamic
    // pointers would not deduce.
    for (dynamic* d : {plain, mission, static_cast<dynamic*>(own)}) d->set_expiry();
    EXPECT_EQ(int64_t(plain->expiry), 300000);
    EXPECT_EQ(int64_t(mission->expiry), 0);
    EXPECT_EQ(int64_t(own->expiry), 0);

    // Renewal needs a nonzero expiry, derelict and surrendered together. The first row has all
    // three and goes from 100 to 300000; each later row lacks one and keeps its value.
    struct row {
        int32_t expiry;
        uint8_t derelict, surrendered;
        int32_t after;
    } rows[] = {{100, 1, 1, 300000}, {100, 0, 1, 100}, {100, 1, 0, 100}, {0, 1, 1, 0}};
    for (const row& r : rows) {
        plain->expiry = r.expiry;
        plain->derelict = r.derelict;
        plain->surrendered = r.surrendered;
        plain->renew_expiry();
        EXPECT_EQ(int64_t(plain->expiry), r.after);
    }
}

TEST_F(Derelicts, ADerelictDropsItsTargetsAndIsRestoredOnClear) {
    dynamic* d = make(fighter);
    dynamic* foe = make(fighter);
    d->target = d->tow_target = head_handle(foe);
    // The mask is 0x2C. Becoming derelict clears the 0x0C bits and leaves 0x20.
    d->state_bits = 0x0C | 0x20;
    d->surrendered = 3;
    d->add_relation(foe, true);
    d->tracked_count = 2;
    // Eight bytes hold two 4-byte handles, matching tracked_count. The block stays allocated and
    // its bytes are zeroed.
    d->tracked = block_alloc(8, "test", 0);
    // The handle must be copied before set_derelict() empties target, or the block would start out
    // zeroed and the check below would prove nothing.
    std::memcpy(block_bytes(d->tracked).data(), &d->target, 4);
    d->set_derelict(true);
    EXPECT_EQ(int64_t(d->derelict), 1);
    EXPECT_FALSE(d->target);
    EXPECT_FALSE(d->tow_target);
    EXPECT_EQ(int64_t(d->state_bits), 0x20);
    EXPECT_EQ(int64_t(d->surrendered), 0);
    EXPECT_FALSE(d->relations);
    for (uint8_t b : block_bytes(d->tracked)) EXPECT_EQ(b, 0);

    // A low value shows that clear_derelict() refills systems health to 100, not merely resets the
    // flag.
    d->health_systems = 3;
    d->clear_derelict();
    EXPECT_EQ(int64_t(d->derelict), 0);
    EXPECT_EQ(int{d->health_systems}, 100);
    EXPECT_EQ(int{d->condition}, 100);

    dynamic* p = make(person);
    p->landed = 1;  // on the ground: in the air a person in space flies
    p->set_derelict(true);
    // A derelict person on the ground lies prone, posture 2, and returns to 0 once the state is
    // lifted.
    EXPECT_EQ(int64_t(p->posture), 2);
    p->set_derelict(false);
    EXPECT_EQ(int64_t(p->posture), 0);
}

}  // namespace
