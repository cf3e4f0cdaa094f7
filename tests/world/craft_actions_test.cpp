// The player's craft actions: the shield setting by mode with its voices and
// the tow it drops, shields down, engines that need the reactor, power and
// fuel, the reactor that shuts the rest down in order, and the engaged state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "player/player.h"
#include "tests/support/voice_queue.h"
#include "tests/world/world_fixture.h"
#include "world/craft_actions.h"

namespace {

std::vector<std::string> posts;  // "channel:text:voice:ms:priority"
dynamic* flown = nullptr;

class CraftActions : public qvtest::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        make_gamer();
        gamer->power[19] = 10;  // without an asset every system reads the last power entry
        posts.clear();
        world_import.radio_message_post = [](int channel, const char* text, const char* voice, const char*, int ms,
                                             int, int priority) {
            posts.push_back(std::to_string(channel) + ":" + text + ":" + (voice ? voice : "") + ":" +
                            std::to_string(ms) + ":" + std::to_string(priority));
        };
        flown = nullptr;
        dynamics_import.player_craft = [] { return flown; };
        craft_action_calls.clear();
        sound_effects_enabled = 1;  // the voice queue fills without a device
    }
    void TearDown() override {
        sound_effects_enabled = 0;
        dynamics_import.player_craft = nullptr;
        flown = nullptr;
        clear_voices();
        WorldFixture::TearDown();
    }
    static craft_record& carrier() { return *craft_record_at(0); }
    static craft_record& fighter() { return *craft_record_at(1); }
    static std::vector<std::string> voices() { return qvtest::queued_voices(); }
    static void clear_voices() { qvtest::clear_voices(); }
};

TEST_F(CraftActions, ShieldModesMoveTheCommandWithinItsRange) {
    struct row {
        int before, mode, percent, after;
    };
    // shield_max 1000: a quarter is 250.
    for (const row& r : {row{900, 1, 0, 1000}, row{100, 3, 0, 0}, row{500, 1, 0, 750}, row{500, 3, 0, 250},
                         row{0, 2, 0, 1000}, row{700, 4, 0, 0}, row{0, 0, 33, 330}, row{0, 0, 100, 1000},
                         row{400, 7, 0, 400}, row{400, -1, 50, 400}}) {
        craft_record& c = fighter();
        c.shield_max = 1000;
        c.shield_command = int16_t(r.before);
        c.set_shields(r.mode, r.percent);
        EXPECT_EQ(int(c.shield_command), r.after) << r.before << " mode " << r.mode;
    }
    // A quarter rounds towards zero: 1003 / 4 = 250.
    fighter().shield_max = 1003;
    fighter().shield_command = 1000;
    fighter().set_shields(3, 0);
    EXPECT_EQ(int(fighter().shield_command), 750);
    // A craft without shields keeps its command; the player's entry does not
    // ask for shields.
    fighter().shield_max = 0;
    fighter().shield_command = 5;
    fighter().set_shields(4, 0);
    EXPECT_EQ(int(fighter().shield_command), 5);
    flown = &fighter();
    player_set_shields(4, 0);
    EXPECT_EQ(int(fighter().shield_command), 0);
    EXPECT_TRUE(posts.empty());  // a fighter confirms nothing
}

TEST_F(CraftActions, TheCarrierConfirmsChangesAndNeedsShieldPower) {
    craft_record& c = carrier();
    c.shield_max = 800;
    c.shield_command = 0;
    flown = &c;
    player_set_shields(2, 0);
    player_set_shields(2, 0);  // unchanged: no voice
    player_set_shields(3, 0);
    player_set_shields(4, 0);
    EXPECT_EQ(posts, (std::vector<std::string>{"8:ZRV87FTO:ZRV87FTO.WAV:500:4", "8:ZRV87HTO:ZRV87HTO.WAV:500:4",
                                               "8:ZRV87GTO:ZRV87GTO.WAV:500:4"}));
    // Without shield power neither entry changes anything.
    gamer->power[19] = 0;
    player_set_shields(2, 0);
    c.set_shields(2, 0);
    EXPECT_EQ(int(c.shield_command), 0);
    // The carrier not flown by the player says nothing.
    gamer->power[19] = 10;
    flown = &fighter();
    posts.clear();
    c.set_shields(2, 0);
    EXPECT_EQ(int(c.shield_command), 800);
    EXPECT_TRUE(posts.empty());
}

TEST_F(CraftActions, RaisedShieldsDropTheTowAndShieldsDownKeepsIt) {
    load(space);
    craft_record& c = carrier();
    c.shield_max = 800;
    fighter().flags = object_placed | object_is_dynamic;
    c.tow_target = head_handle(&fighter());
    fighter().towed_by = head_handle(&c);
    c.set_shields(4, 0);  // a zero command keeps the tow
    EXPECT_TRUE(c.tow_target);
    c.set_shields(0, 10);
    EXPECT_FALSE(c.tow_target);
    EXPECT_FALSE(fighter().towed_by);

    // Shields down: both values 0 at once, no tow release; the player's craft
    // hears two voices, only when something dropped.
    craft_action_calls.clear();
    c.tow_target = head_handle(&fighter());
    c.shield_level = 30000;
    c.shield_command = 500;
    flown = &c;
    c.shields_down();
    EXPECT_EQ(int(c.shield_level), 0);
    EXPECT_EQ(int(c.shield_command), 0);
    EXPECT_TRUE(c.tow_target);
    EXPECT_TRUE(craft_action_calls.empty());
    EXPECT_EQ(voices(), (std::vector<std::string>{"ZRV15.WAV", "ZRV29.WAV"}));
    c.shields_down();
    EXPECT_EQ(voices().size(), 2u);
    c.tow_target = {};
}

TEST_F(CraftActions, EnginesNeedTheReactorPowerAndFuel) {
    craft_record& c = carrier();
    c.reactor_on = 1;
    c.power_store = 0;
    gamer->items[71] = 0;
    c.engines_start();  // no fuel
    EXPECT_EQ(int(c.engines_on), 0);
    gamer->items[71] = 1;
    gamer->power[19] = 4;
    c.engines_start();  // engine power below 5
    EXPECT_EQ(int(c.engines_on), 0);
    gamer->power[19] = 5;
    c.derelict = 1;
    c.engines_start();
    EXPECT_EQ(int(c.engines_on), 0);
    c.derelict = 0;
    c.reactor_on = 0;
    c.engines_start();
    EXPECT_EQ(int(c.engines_on), 0);
    c.reactor_on = 1;
    crt::srand(7);
    c.engines_start();
    EXPECT_EQ(int(c.engines_on), 1);
    for (auto& row : c.glitches)
        for (uint8_t g : row) EXPECT_LE(int(g), 10);

    // Small craft need stored power; a support craft also flies disabled.
    struct row {
        int slot, power_store, maneuver;
        bool runs;
    };
    for (const row& r : {row{1, 0, 0, false}, row{1, 100, 0, true}, row{1, 100, 11, false}, row{17, 100, 11, true},
                         row{33, 100, 7, false}, row{33, 100, 8, false}}) {
        craft_record& s = *craft_record_at(r.slot);
        s.engines_on = 0;
        s.reactor_on = 1;
        s.power_store = r.power_store;
        s.maneuver = uint8_t(r.maneuver);
        s.engines_start();
        EXPECT_EQ(s.engines_on != 0, r.runs) << r.slot << " " << r.maneuver;
    }

    // Stop: speed 0; nothing when already stopped.
    c.current_speed = 300;
    c.engines_stop();
    EXPECT_EQ(int(c.engines_on), 0);
    EXPECT_EQ(int(c.current_speed), 0);
    c.current_speed = 300;
    c.engines_stop();
    EXPECT_EQ(int(c.current_speed), 300);
}

TEST_F(CraftActions, TheReactorStartsOnAnActiveFuelledCarrierAndStopsEverything) {
    load(space);
    craft_record& c = carrier();
    c.power_store = 10;
    c.reactor_start();  // slot state 0: aboard
    EXPECT_EQ(int(c.reactor_on), 0);
    c.slot_state = slot_in_space;
    fighter().slot_state = slot_in_space;
    fighter().power_store = 10;
    fighter().reactor_start();  // only the carrier has a reactor to start
    EXPECT_EQ(int(fighter().reactor_on), 0);
    c.reactor_start();
    EXPECT_EQ(int(c.reactor_on), 1);
    EXPECT_EQ(int(gamer->reactor_output), 100);

    c.engines_on = 1;
    c.current_speed = 200;
    c.shield_level = 1000;
    c.shield_command = 100;
    c.event_bits = 0x81;
    c.cloak_state = cloak_on;
    c.tow_target = head_handle(&fighter());
    flown = &c;
    c.reactor_stop();
    EXPECT_EQ(int(c.reactor_on), 0);
    EXPECT_EQ(int(c.engines_on), 0);
    EXPECT_EQ(int(c.current_speed), 0);
    EXPECT_EQ(int(c.shield_command), 0);
    EXPECT_EQ(int(c.shield_level), 0);
    EXPECT_EQ(int(c.event_bits), 0x01);
    EXPECT_EQ(int(gamer->reactor_output), 0);
    EXPECT_FALSE(c.tow_target);
    EXPECT_NE(int(c.cloak_state), cloak_on);
    c.reactor_on = 0;
    c.cloak_state = cloak_on;
    c.reactor_stop();  // not running: nothing to shut down
    EXPECT_EQ(int(c.cloak_state), cloak_on);
}

TEST_F(CraftActions, EngagedStateByKind) {
    craft_record& c = carrier();
    c.weapons_engaged = 0;
    c.engage();
    c.engage();
    EXPECT_EQ(posts, std::vector<std::string>{"8:ZRV87MTO:ZRV87MTO.WAV:500:4"});
    craft_record& shuttle = *craft_record_at(17);
    shuttle.engage();
    EXPECT_EQ(int(shuttle.weapons_engaged), 1);
    EXPECT_EQ(posts.size(), 1u);
    shuttle.clear_engaged();
    EXPECT_EQ(int(shuttle.weapons_engaged), 0);

    // The carrier and fighters stay engaged; with the player on the carrier
    // its target slots 1 to 8 are reset, slot 0 stays.
    flown = &c;
    std::span<target_slot> slots = c.targets();
    ASSERT_EQ(slots.size(), 9u);
    for (target_slot& s : slots) s.store_slot = 3;
    fighter().weapons_engaged = 1;
    fighter().clear_engaged();
    EXPECT_EQ(int(fighter().weapons_engaged), 1);
    EXPECT_EQ(int(slots[0].store_slot), 3);
    for (size_t i = 1; i < 9; ++i) EXPECT_EQ(int(slots[i].store_slot), 255) << i;
    for (target_slot& s : slots) s.store_slot = 3;
    flown = &fighter();
    c.clear_engaged();
    EXPECT_EQ(int(slots[1].store_slot), 3);
    EXPECT_EQ(int(c.weapons_engaged), 1);
}

}  // namespace
