// Networked objects between the machines, in process: the axis coding, the
// motion cadences, who receives an object's state, the state flags word on a
// copy, the creation of copies, a region change, delegation, boarders, and
// what a client may not state. Transmissions are recorded; the records stand
// for connected players without a network.
#include "multiplayer/replication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "multiplayer/logon.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/session.h"
#include "multiplayer/state_flags.h"
#include "multiplayer/step_standins.h"
#include "world/world.h"
#include "tests/multiplayer/loopback_server.h"
#include "tests/multiplayer/net_objects_fixture.h"
#include "tests/support/net_peer.h"

namespace {

using mp_fixture::fighter_type;
using mp_fixture::person_type;
using mp_fixture::region_a;
using mp_fixture::region_b;
using mp_fixture::region_nul;
using mp_fixture::replication_chat;
using mp_fixture::replication_decoded;
using mp_fixture::replication_name_set;
using mp_fixture::station_type;
using mp_fixture::type_total;

// Exercises the send and receive halves of object replication against a recorded list of
// transmissions. A test picks its side with as_server or as_client, fills player slots with
// connect, and places objects with make, whose last argument marks a copy mastered elsewhere.
// Input goes in through receive, as if from the given slot, or through a direct call. Output is
// read back with sent, which gives (slot, forced) pairs for a message number, or with sent_as,
// which gives the messages. The record grows until a test clears mp_transmissions, so later counts
// include earlier sends.
class Replication : public mp_fixture::NetObjects {};

// ---- data ----

TEST_F(Replication, AxisComponentsTravelAsSignedBytes) {
    // The component is clamped to -1..1, multiplied by 127 and cut toward zero, not rounded: 0.5
    // gives 63.5 and travels as 63, 0.999 gives 126.87 and travels as 126, and -0.004 gives -0.508
    // and travels as 0. The clamp keeps 1.5 from overflowing the signed byte.
    const struct {
        float component;
        int wire;
    } encode[] = {{1.0f, 127}, {-1.0f, -127}, {-0.5f, -63}, {0.5f, 63}, {0.999f, 126}, {0.0f, 0}, {-0.004f, 0}, {1.5f, 127}, {-1.5f, -127}};
    for (const auto& r : encode) EXPECT_EQ(int(mp_axis_encode(r.component)), r.wire) << r.component;

    vec3d axis{9, 9, 9};
    const int8_t unit[3] = {127, 0, 0};
    ASSERT_TRUE(mp_axis_decode(unit, axis));
    EXPECT_DOUBLE_EQ(axis.x, 1.0);
    // Decoding restores unit length, so the precision lost in the byte does not shrink the axis:
    // 63/127 is about 0.496 for each component, yet the result is 0.7071.
    const int8_t slanted[3] = {63, 63, 0};
    ASSERT_TRUE(mp_axis_decode(slanted, axis));
    EXPECT_NEAR(axis.x, std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(axis.y, std::sqrt(0.5), 1e-9);
    // A zero axis leaves the orientation as it was.
    const int8_t zero[3] = {0, 0, 0};
    // The false return is the caller's sign to keep its old orientation. The output argument is
    // left alone too, so it still holds the slanted axis from the call before.
    EXPECT_FALSE(mp_axis_decode(zero, axis));
    EXPECT_NEAR(axis.x, std::sqrt(0.5), 1e-9);
}

// ---- the sender ----

TEST_F(Replication, MotionCadencesUnderAFixedSeed) {
    as_client();
    const int first = mp_clients[1].id_first;
    dynamic* controlled = make(fighter_type, region_a, first + 1);
    dynamic* other = make(fighter_type, region_a, first + 2);
    dynamic* jumping = make(fighter_type, region_a, first + 3);
    dynamic* orbiting = make(station_type, region_a, first + 4);
    // Static so that the lambda can read it without a capture.
    static dynamic* player = nullptr;
    player = controlled;
    dynamics_import.player_craft = [] { return player; };
    jumping->transit = head_handle(other);  // any anomaly: its state reads 0
    // An orbit centre makes the sender state this object by orbit messages instead of positions,
    // which the orbit count further down relies on.
    orbiting->orbit_centre = head_handle(other);
    // The delays are random draws; the fixed seed makes every run see the same ones, so the spread
    // checks below cannot fail now and then.
    crt::srand(1234);
    // One row per kind of object: the bounds its delay must keep, the distinct delays seen so far,
    // and the last due time noticed.
    struct cadence {
        dynamic* object;
        int low, high;
        std::set<int> seen;
        int32_t due = 0;
    } rows[] = {{controlled, 125, 624, {}}, {other, 500, 999, {}}, {jumping, 2000, 3999, {}}, {orbiting, 5000, 9999, {}}};
    // The clock moves 1 ms at a time, so a new due time is noticed on the very tick it was drawn
    // and the difference to the clock is the exact delay. 400 seconds leave even the slowest row,
    // about 7500 ms on average, some fifty draws.
    for (tick_clock_ms = 1; tick_clock_ms < 400000; ++tick_clock_ms) {
        for (cadence& r : rows) {
            mp_send_object_updates(r.object);
            if (r.object->mp_next_pos_ms != r.due) {
                r.due = r.object->mp_next_pos_ms;
                r.seen.insert(r.due - tick_clock_ms);
            }
        }
    }
    for (const cadence& r : rows) {
        ASSERT_FALSE(r.seen.empty());
        EXPECT_GE(*r.seen.begin(), r.low) << r.low;
        EXPECT_LE(*r.seen.rbegin(), r.high) << r.low;
        // The draws spread over the range.
        EXPECT_LT(*r.seen.begin(), r.low + (r.high - r.low) / 10) << r.low;
        EXPECT_GT(*r.seen.rbegin(), r.high - (r.high - r.low) / 10) << r.low;
    }
    // Positions of the two flyers, orbits of the station, nothing in a jump
    // that is not under way; all to the server.
    int positions[2] = {}, orbits = 0;
    for (const auto& m : sent_as<mpm_pos_update>()) positions[m.mp_id == first + 1 ? 0 : 1] += 1;
    for (const auto& m : sent_as<mpm_reposition_orbit>()) orbits += m.mp_id == first + 4;
    // Average delays of about 375 and 750 ms predict roughly twice as many positions for the
    // controlled craft. Asking only for more than one and a half times leaves room for the random
    // draws.
    EXPECT_GT(positions[0], 3 * positions[1] / 2);
    EXPECT_GT(positions[1], 0);
    EXPECT_GT(orbits, 0);
    EXPECT_TRUE(sent_as<mpm_reposition_hyperspace>().empty());
    // A client has one addressee, the server in slot 0, and routine motion is not forced: a lost
    // position is made good by the next one.
    for (const mp_transmission& t : mp_transmissions) {
        EXPECT_EQ(t.slot, 0);
        EXPECT_FALSE(t.force);
    }
    // Takes the borrowed handle out again, so that the object does not enter teardown with a jump
    // still set.
    jumping->transit = {};
}

// Ownership follows from the id: one inside client 1's range makes slot 1 the owner, which already
// knows the motion and is left out. The others are chosen by the region they are in or the one
// they observe.
TEST_F(Replication, DistributionReachesObserversButNotTheOwner) {
    as_server();
    connect(1, region_a);          // owns the object
    connect(2, region_a);          // flies there
    connect(3, region_b).observed_region = region_a;  // watches it on the map
    connect(4, region_b);          // elsewhere
    dynamic* craft = make(fighter_type, region_a, mp_clients[1].id_first + 5, true);
    mp_distribute(craft, mp_pos_message(*craft));
    EXPECT_EQ(sent(13), (std::vector<std::pair<int, bool>>{{2, false}, {3, false}}));

    // Sent to all: every client but the owner, forced, until a position.
    mp_transmissions.clear();
    // The flag widens the audience to slot 4, which neither flies in the region nor watches it,
    // and turns on forced sending. An orbit message leaves the flag set; a position still goes out
    // under it and then clears it, so the next position reaches slots 2 and 3 alone.
    craft->mp_send_all = 1;
    mp_distribute(craft, mp_orbit_message(*craft));
    EXPECT_EQ(sent(11), (std::vector<std::pair<int, bool>>{{2, true}, {3, true}, {4, true}}));
    EXPECT_EQ(int(craft->mp_send_all), 1);
    mp_distribute(craft, mp_pos_message(*craft));
    EXPECT_EQ(int(craft->mp_send_all), 0);
    mp_transmissions.clear();
    mp_distribute(craft, mp_pos_message(*craft));
    EXPECT_EQ(sent(13).size(), 2u);

    // The server's own objects do not skip their motion; a client's copy on
    // the server sends none of its own.
    mp_transmissions.clear();
    // Id 7 lies outside the range of client 1, so no client is skipped as owner: slots 1, 2 and 3
    // each get a position, while slot 4 is in another region and gets none.
    dynamic* own = make(fighter_type, region_a, 7);
    // A new object is due from time 0, so one millisecond on the clock is enough for its first
    // send.
    tick_clock_ms = 1;
    mp_send_object_updates(own);
    mp_send_object_updates(craft);
    ASSERT_EQ(sent_as<mpm_pos_update>().size(), 3u);
    for (const auto& m : sent_as<mpm_pos_update>()) EXPECT_EQ(int(m.mp_id), 7);
}

TEST_F(Replication, AClientSendsItsOwnObjectsToTheServerOnly) {
    as_client();
    dynamic* own = make(fighter_type, region_a, mp_clients[1].id_first + 1);
    dynamic* server_object = make(fighter_type, region_a, 9, true);
    mp_distribute(own, mp_pos_message(*own));
    // Distribution itself drops an object that this client does not master, so the single recorded
    // send belongs to the client's own craft.
    mp_distribute(server_object, mp_pos_message(*server_object));
    EXPECT_EQ(sent(13), (std::vector<std::pair<int, bool>>{{0, false}}));
    tick_clock_ms = 1;
    mp_send_object_updates(server_object);  // mastered elsewhere: skipped
    EXPECT_EQ(sent(13).size(), 1u);
}

// ---- the state flags word ----

TEST_F(Replication, EachStateFlagOnACopy) {
    as_server();
    mp_client& owner = connect(1, region_a);
    // Each row prepares a fresh copy with before, applies the flags word and tests the outcome
    // with holds. The word states the whole condition, so an absent flag is an order to clear:
    // rows with 0 start from a set bit and expect it gone. Marker bits 0x81 must become 1, which
    // shows that only the top bit belongs to the flag. The cloak rows accept any state except the
    // one being left.
    const struct row {
        const char* what;
        uint16_t flags;
        std::function<void(dynamic&)> before;
        std::function<bool(const dynamic&)> holds;
    } rows[] = {
        {"marker", mp_flag_marker, nullptr, [](const dynamic& d) { return (d.marker_bits & 0x80) != 0; }},
        {"marker cleared", 0, [](dynamic& d) { d.marker_bits = 0x81; }, [](const dynamic& d) { return d.marker_bits == 1; }},
        {"relation override", mp_flag_relation_override, nullptr, [](const dynamic& d) { return d.relation_filter == 1; }},
        {"relation cleared", 0, [](dynamic& d) { d.relation_filter = 1; }, [](const dynamic& d) { return d.relation_filter == 0; }},
        {"cloak", mp_flag_cloaked, nullptr, [](const dynamic& d) { return d.cloak_state != cloak_off; }},
        {"cloak dropped", 0, [](dynamic& d) { d.cloak_state = cloak_on; },
         [](const dynamic& d) { return d.cloak_state != cloak_on; }},
        {"smoke", mp_flag_smoking, nullptr, [](const dynamic& d) { return (d.state_bits & 0x80) != 0; }},
        {"trail released", 0, [](dynamic& d) { d.state_bits = 0x01; },
         [](const dynamic& d) { return (d.state_bits & 0x01) == 0; }},
        {"model shown", mp_flag_model_shown, nullptr, [](const dynamic& d) { return (d.state_bits & 0x10) != 0; }},
        {"model hidden", 0, [](dynamic& d) { d.state_bits = 0x10; }, [](const dynamic& d) { return (d.state_bits & 0x10) == 0; }},
        {"in a jump nothing shows", mp_flag_model_shown | mp_flag_smoking, [](dynamic& d) { d.transit = d.region; },
         [](const dynamic& d) { return (d.state_bits & 0x90) == 0; }},
        {"vanished", mp_flag_vanished, nullptr,
         [](const dynamic& d) { return d.life == life_vanished && d.derelict && d.rebuild_countdown == 0; }},
    };
    // Ids are taken from client 1's range because owner is that client's record, and each row uses
    // a new one so that no state carries over between rows.
    int id = mp_clients[1].id_first + 1;
    for (const row& r : rows) {
        dynamic* d = make(fighter_type, region_a, id++, true);
        if (r.before) r.before(*d);
        mp_apply_state_flags(r.flags, d, &owner);
        EXPECT_TRUE(r.holds(*d)) << r.what;
        // The jump row sets transit; clearing it after each row leaves no object in a jump at
        // teardown.
        d->transit = {};
    }
    // A wreck keeps the wreck countdown of its class when it had none.
    dynamic* station = make(station_type, region_a, id++, true);
    mp_apply_state_flags(mp_flag_vanished, station, &owner);
    // The fighter in the table ended with a countdown of 0, the station gets 3 minutes, 180000 ms:
    // the value comes from the object's class, not from the flag.
    EXPECT_EQ(int32_t(station->rebuild_countdown), 3 * 60000);

    // Body and craft of the record; upgrades asked for, forced.
    dynamic* craft = make(fighter_type, region_a, id++, true);
    mp_apply_state_flags(mp_flag_player_controlled | mp_flag_command_craft | mp_flag_upgraded, craft, &owner);
    EXPECT_EQ(owner.body_object(), craft);
    EXPECT_EQ(owner.craft_object(), craft);
    EXPECT_EQ(sent(35), (std::vector<std::pair<int, bool>>{{1, true}}));
    // The same word without the command flag takes the craft out of the record again. A sender
    // must therefore repeat its flags in each message that carries them, or the server forgets
    // which craft is the player's.
    mp_apply_state_flags(mp_flag_player_controlled, craft, &owner);
    EXPECT_EQ(owner.craft_object(), nullptr);

    // A tow link the master no longer reports goes.
    dynamic* tug = make(fighter_type, region_a, id++, true);
    // A tow is linked from both ends, and both must be set for the pair to count as towing. The
    // word for the towed craft decides: with the towed flag the link stays, without it the tug is
    // released as well.
    tug->tow_target = head_handle(craft);
    craft->towed_by = head_handle(tug);
    mp_apply_state_flags(mp_flag_towed, craft, &owner);
    EXPECT_TRUE(tug->has_tow_link());
    mp_apply_state_flags(0, craft, &owner);
    EXPECT_FALSE(tug->has_tow_link());

    // Docking with the record's station: logged and announced.
    dynamic* station_copy = make(station_type, region_a, 40, true);
    replication_name_set(*station_copy, "Haven");
    owner.docked_at = 40;
    mp_set_text(owner.name, "Ivo");
    mp_set_text(owner.ship_name, "Kite");
    mp_apply_state_flags(mp_flag_docked, craft, &owner);
    EXPECT_TRUE(craft->state_bits & state_docked);
    mp_apply_state_flags(0, craft, &owner);
    EXPECT_FALSE(craft->state_bits & state_docked);
    // One line for docking and one for leaving: the announcements come from the change of the
    // docked bit, not from the flag's mere presence.
    ASSERT_EQ(replication_chat.size(), 2u);
    // A reverse search that may start only at position 0 is a prefix test; the wording after the
    // prefix is left open.
    EXPECT_EQ(replication_chat[0].rfind("Ivo (Kite) has logged on at ", 0), 0u) << replication_chat[0];
    EXPECT_EQ(replication_chat[1].rfind("Ivo (Kite) has deployed from ", 0), 0u) << replication_chat[1];

    // Nothing for an object this machine masters or without a record.
    dynamic* local = make(fighter_type, region_a, 41);
    mp_apply_state_flags(mp_flag_marker, local, &owner);
    mp_apply_state_flags(mp_flag_marker, craft, nullptr);
    EXPECT_EQ(local->marker_bits & 0x80, 0);
    EXPECT_EQ(craft->marker_bits & 0x80, 0);
}

// ---- creation ----

TEST_F(Replication, CreationMakesOneCopyAtTheMastersPose) {
    as_server();
    mp_client& ivo = connect(1, region_a);
    const int id = ivo.id_first + 3;
    mpm_create_object m = creation(id);
    m.state_flags = mp_flag_model_shown;
    ASSERT_TRUE(receive(ivo, m));
    dynamic* copy = mp_object(id);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->flags & object_remote);
    EXPECT_EQ(region_from_handle(copy->region), &regions[region_a]);
    EXPECT_EQ(int(copy->race), 2);
    EXPECT_EQ(int(copy->caste), 3);
    // The dedicated server stores the height less the ground height.
    EXPECT_DOUBLE_EQ(double(copy->position.z), 250.0);
    EXPECT_DOUBLE_EQ(double(copy->position.x), 10.0);
    EXPECT_NEAR(copy->transform.axis(0).y, 1.0, 1e-6);
    EXPECT_NEAR(copy->transform.axis(2).z, 1.0, 1e-6);  // (0,1,0) x (-1,0,0)
    EXPECT_TRUE(copy->state_bits & 0x10);
    EXPECT_EQ(int(regions[region_a].dynamic_count), 1);

    // A known id, id 0 and a vanished wreck.
    ASSERT_TRUE(receive(ivo, m));
    EXPECT_EQ(int(regions[region_a].dynamic_count), 1);
    mpm_create_object wreck = creation(id + 1, region_b, station_type);
    wreck.state_flags = mp_flag_vanished;
    // A countdown sent by the master wins over the class's own: the station would otherwise start
    // from 180000 ms.
    wreck.wreck_ms = 42000;
    ASSERT_TRUE(receive(ivo, wreck));
    dynamic* w = mp_object(id + 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(int(w->life), int(life_vanished));
    EXPECT_TRUE(w->derelict);
    EXPECT_EQ(int32_t(w->rebuild_countdown), 42000);
}

TEST_F(Replication, AClientMakesNoCopyOfItsOwnIdsAndStoresTheHeightAsSent) {
    as_client();
    mpm_create_object zero = creation(0);
    // The action is called directly, with slot 0, the server, as the sender. Id 0 means no id and
    // the next one lies in this client's own range, so neither may leave an object behind;
    // otherwise the client would hold a second copy of what it masters itself.
    mpm_create_object_action(replication_decoded(zero), mp_clients[0]);
    mpm_create_object own = creation(mp_clients[1].id_first + 2);
    mpm_create_object_action(replication_decoded(own), mp_clients[0]);
    EXPECT_EQ(int(regions[region_a].dynamic_count), 0);
    mpm_create_object server_object = creation(77);
    mpm_create_object_action(replication_decoded(server_object), mp_clients[0]);
    ASSERT_NE(mp_object(77), nullptr);
    EXPECT_DOUBLE_EQ(double(mp_object(77)->position.z), 300.0);
}

TEST_F(Replication, APersonsCopyCarriesTheGearItsMasterCarries) {
    as_client();
    mpm_create_object m = creation(60, region_a, person_type);
    // The gear words are a bit set over item numbers: the low word starts at item 290, the high
    // word 32 further on at 322. Item 300 is bit 10 of the low word, item 334 is bit 12 of the
    // high word.
    m.gear_low = 1u << (300 - 290);
    m.gear_high = 1u << (334 - 322);
    mpm_create_object_action(replication_decoded(m), mp_clients[0]);
    dynamic* marine = mp_object(60);
    ASSERT_NE(marine, nullptr);
    // The copy's item manager is made with that kit.
    const zrItemMgr* items = item_manager_of(*marine);
    ASSERT_NE(items, nullptr);
    EXPECT_NE(items->inventory[300], 0);
    EXPECT_NE(items->inventory[334], 0);
    // The neighbour of a carried item stays empty, which would show an offset wrong by one.
    EXPECT_EQ(items->inventory[299], 0);
    // The way back: the words built from the copy's inventory must equal those received, so the
    // kit survives being passed on to another machine.
    const mpm_create_object again = mp_create_message(*marine);
    EXPECT_EQ(uint32_t(again.gear_low), uint32_t(m.gear_low));
    EXPECT_EQ(uint32_t(again.gear_high), uint32_t(m.gear_high));
    // Any other object's gear words are 0.
    mpm_create_object craft = mp_create_message(*make(fighter_type, region_a, 61));
    EXPECT_EQ(uint32_t(craft.gear_low) | uint32_t(craft.gear_high), 0u);
    item_manager_release(*marine);
}

TEST_F(Replication, ACreationRequestBringsNameAndUpgradesOnlyWhenThereAreAny) {
    as_server();
    mp_client& mara = connect(2, region_a);
    dynamic* plain = make(fighter_type, region_a, 11);
    dynamic* named = make(fighter_type, region_a, 12);
    replication_name_set(*named, "Lantern");
    // With both values equal there is no unannounced change left to send. The newcomer must get
    // the upgrades all the same, so the answer to a request depends on there being upgrades at all
    // and not on their being new.
    named->shield_max = named->mp_sent_shield_max = 180;  // an upgrade announced before
    mpm_send_create ask;
    ask.mp_id = 11;
    ASSERT_TRUE(receive(mara, ask));
    // The plain object yields a creation and nothing else, sent forced and only to the slot that
    // asked.
    EXPECT_EQ(sent(6), (std::vector<std::pair<int, bool>>{{2, true}}));
    EXPECT_TRUE(sent(25).empty());
    EXPECT_TRUE(sent(36).empty());
    ask.mp_id = 12;
    ASSERT_TRUE(receive(mara, ask));
    ASSERT_EQ(sent_as<mpm_name_object>().size(), 1u);
    EXPECT_STREQ(sent_as<mpm_name_object>()[0].name, "Lantern");
    // The name message identifies the class by its id, 1201 for the fighter, whereas the creation
    // message uses the index into the class table.
    EXPECT_EQ(int(sent_as<mpm_name_object>()[0].class_id), 1201);
    ASSERT_EQ(sent_as<mpm_send_upgrades>().size(), 1u);
    EXPECT_EQ(int32_t(sent_as<mpm_send_upgrades>()[0].shield_max), 180);
    // Answering one client must leave the announced value as it is, since that value stands for
    // what the others were told.
    EXPECT_EQ(int32_t(named->mp_sent_shield_max), 180);
    (void)plain;
}

TEST_F(Replication, UpgradesAreAppliedAndRelayedToTheOthers) {
    as_server();
    mp_client& ivo = connect(1, region_a);
    connect(2, region_b);
    // Static for the lambda without a capture. It is set to 0 again just before the message, so
    // rebuilds caused by the setup are not counted.
    static int rebuilds = 0;
    world_import.contact_list_rebuild = [] { ++rebuilds; };
    dynamic* copy = make(fighter_type, region_a, ivo.id_first + 1, true);
    mpm_send_upgrades m;
    m.mp_id = int16_t(ivo.id_first + 1);
    m.shield_max = 300;
    m.hull_max = 900;
    rebuilds = 0;
    ASSERT_TRUE(receive(ivo, m));
    // The message's hull value lands in the armour field. The received shield is also noted as
    // announced, so that the server does not take it for a change of its own.
    EXPECT_EQ(int32_t(copy->armour_max), 900);
    EXPECT_EQ(int32_t(copy->mp_sent_shield_max), 300);
    EXPECT_GE(rebuilds, 1);
    // Unlike motion, upgrades ignore regions: slot 2 sits in another region and is still told,
    // forced, while the sender is left out.
    EXPECT_EQ(sent(36), (std::vector<std::pair<int, bool>>{{2, true}}));
}

// ---- motion ----

TEST_F(Replication, APositionMovesTheCopyAndIsRelayedToObservers) {
    as_server();
    mp_client& ivo = connect(1, region_a);
    connect(2, region_a);
    connect(3, region_b);
    dynamic* copy = make(fighter_type, region_a, ivo.id_first + 1, true);
    // Set by hand to show that the first position received clears it.
    copy->state_bits = state_initialised;
    mpm_pos_update m;
    m.mp_id = int16_t(ivo.id_first + 1);
    m.region = region_a;
    m.time = 777;
    m.position[0] = 1000;
    m.position[2] = 80;
    m.velocity[0] = 40;
    m.axis1[0] = 127;
    m.axis2[1] = 127;
    m.ground_height = 30;
    m.sender = 1;
    ASSERT_TRUE(receive(ivo, m));
    EXPECT_DOUBLE_EQ(double(copy->position.x), 1000.0);
    // Height 80 less ground 30, as for a creation on the server.
    EXPECT_DOUBLE_EQ(double(copy->position.z), 50.0);
    EXPECT_DOUBLE_EQ(double(copy->velocity.x), 40.0);
    EXPECT_EQ(int32_t(copy->stamp), 777);
    EXPECT_EQ(copy->state_bits & state_initialised, 0);
    // The orientation is the last received sample, at the message's time.
    EXPECT_EQ(int32_t(copy->blends[1].sample_time), 777);
    EXPECT_DOUBLE_EQ(double(copy->blends[1].forward_axis.x), 1.0);
    EXPECT_DOUBLE_EQ(double(copy->blends[1].lateral_axis.y), 1.0);
    EXPECT_EQ(sent(13), (std::vector<std::pair<int, bool>>{{2, false}}));

    // A zero axis keeps the orientation; the position still moves: the
    // copy, placed already, closes on it as it flies on, and one far off
    // jumps to it.
    m.axis1[0] = 0;
    m.time = 877;
    m.position[0] = 1100;
    ASSERT_TRUE(receive(ivo, m));
    EXPECT_EQ(int32_t(copy->blends[1].sample_time), 777);
    EXPECT_DOUBLE_EQ(double(copy->position.x), 1000.0);
    EXPECT_DOUBLE_EQ(double(copy->blends[1].position.x), 1100.0);
    m.position[0] = 9000;
    ASSERT_TRUE(receive(ivo, m));
    EXPECT_DOUBLE_EQ(double(copy->position.x), 9000.0);
}

TEST_F(Replication, ARegionChangeOfAPlayersBodyReachesEveryClient) {
    as_server();
    mp_client& ivo = connect(1, region_a);
    mp_set_text(ivo.name, "Ivo");
    connect(2, region_a);
    connect(3, region_nul);
    dynamic* body = make(fighter_type, region_a, ivo.id_first + 1, true);
    // The body link is what turns this move into a player's change of region; with it the server
    // updates the client's record, informs the others and writes the chat line.
    ivo.set_body(body);
    // The move loads the destination first; the fixture's regions have no
    // scene files, so Vega counts as loaded already.
    regions[region_b].loaded = 1;
    mpm_pos_update m;
    m.mp_id = int16_t(ivo.id_first + 1);
    m.region = region_b;
    m.axis1[0] = 127;
    m.axis2[1] = 127;
    m.sender = 1;
    ASSERT_TRUE(receive(ivo, m));
    EXPECT_EQ(region_from_handle(body->region), &regions[region_b]);
    EXPECT_EQ(int(regions[region_a].dynamic_count), 0);
    EXPECT_EQ(int(ivo.region), region_b);
    EXPECT_EQ(int(ivo.populated_region), region_b);
    EXPECT_EQ(int(ivo.reported_region), region_b);
    // Slot 3 is in neither region involved, yet it gets the position: everyone has to learn where
    // a player's body went, or their copies would stay in the old region.
    EXPECT_EQ(sent(13), (std::vector<std::pair<int, bool>>{{2, false}, {3, false}}));
    ASSERT_EQ(sent_as<mpm_client_region>().size(), 2u);
    // The region notice names the player in its text as slot 1, because it is the server that
    // sends it and the recipients could not tell from the sender.
    for (const auto& r : sent_as<mpm_client_region>()) {
        EXPECT_EQ(int32_t(r.player_no), 1);
        EXPECT_EQ(int32_t(r.region), region_b);
    }
    ASSERT_FALSE(replication_chat.empty());
    EXPECT_NE(replication_chat[0].find(" moved from Sol to Vega"), std::string::npos) << replication_chat[0];
}

TEST_F(Replication, ATowedCopyKeepsItsPlaceButTakesItsFlags) {
    as_server();
    mp_client& ivo = connect(1, region_a);
    dynamic* tug = make(fighter_type, region_a, ivo.id_first + 1, true);
    dynamic* towed = make(fighter_type, region_a, ivo.id_first + 2, true);
    tug->tow_target = head_handle(towed);
    towed->towed_by = head_handle(tug);
    mpm_pos_update m;
    m.mp_id = int16_t(ivo.id_first + 2);
    m.region = region_a;
    m.position[0] = 5000;
    // The towed flag has to be in the word, since its absence would release the tow. The marker
    // flag is the visible proof that the word was applied although the position of 5000 was not.
    m.state_flags = mp_flag_towed | mp_flag_marker;
    m.sender = 1;
    ASSERT_TRUE(receive(ivo, m));
    EXPECT_DOUBLE_EQ(double(towed->position.x), 0.0);
    EXPECT_TRUE(towed->marker_bits & 0x80);
}

// ---- what a client may state ----

TEST_F(Replication, AClientsStatementsAboutOtherRangesAndBadValuesAreDropped) {
    as_server();
    mp_client& ivo = connect(1, region_a);
    connect(2, region_a);
    dynamic* maras = make(fighter_type, region_a, mp_clients[2].id_first + 1, true);
    mpm_pos_update move;
    move.mp_id = int16_t(mp_clients[2].id_first + 1);
    move.region = region_a;
    move.position[0] = 999;
    move.sender = 1;
    // A true result says only that the message could be decoded. The refusal comes afterwards, in
    // the action, where the id is compared with the sender's range, and shows in the unchanged
    // object and in the refusal count.
    ASSERT_TRUE(receive(ivo, move));
    EXPECT_DOUBLE_EQ(double(maras->position.x), 0.0);
    ASSERT_TRUE(receive(ivo, creation(mp_clients[2].id_first + 2)));
    EXPECT_EQ(mp_object(mp_clients[2].id_first + 2), nullptr);
    EXPECT_EQ(mp_range_refusals, 2);

    // Decoding refuses a position that is not a number and a class index
    // past the table.
    mpm_create_object nan_position = creation(ivo.id_first + 1);
    // NaN compares false with everything, so it can slip past a plain range check and then spread
    // through all later arithmetic. It is stopped at decoding, before any object is touched.
    nan_position.position[1] = std::nan("");
    EXPECT_FALSE(receive(ivo, nan_position));
    // Indices run from 0 to type_total - 1, so this is the first invalid one.
    mpm_create_object bad_class = creation(ivo.id_first + 1, region_a, type_total);
    EXPECT_FALSE(receive(ivo, bad_class));
    mpm_pos_update nan_move;
    nan_move.mp_id = int16_t(ivo.id_first + 1);
    nan_move.velocity[2] = INFINITY;
    nan_move.sender = 1;
    EXPECT_FALSE(receive(ivo, nan_move));
    EXPECT_EQ(mp_object(ivo.id_first + 1), nullptr);
    EXPECT_TRUE(mp_transmissions.empty());
}

// ---- the world around the players ----

TEST_F(Replication, DelegationGivesOneIdPerKeyedObjectUpToTheCap) {
    as_server();
    mp_client& ivo = connect(1, region_a);
    mpm_delegate_request m;
    m.region = region_b;
    m.key1 = 7;
    m.key2 = 1;
    m.class_index = fighter_type;
    m.position[2] = 120;
    m.ground_height = 20;
    const double axes[6] = {1, 0, 0, 0, 1, 0};
    // Two axes of three doubles each, x then y; the third follows from them.
    std::memcpy(m.orientation, axes, sizeof axes);
    // Not a region Ivo is in or watches: nothing made, nothing answered.
    ASSERT_TRUE(receive(ivo, m));
    EXPECT_TRUE(sent(28).empty());
    EXPECT_EQ(int(regions[region_b].dynamic_count), 0);
    ivo.observed_region = region_b;
    ASSERT_TRUE(receive(ivo, m));
    // The same keys a second time: the request is answered again, but with the id already given
    // and without a second object. A client that lost the first answer can simply ask again.
    ASSERT_TRUE(receive(ivo, m));
    const auto acks = sent_as<mpm_delegate_acknowledge>();
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_EQ(int(acks[0].mp_id), int(acks[1].mp_id));
    EXPECT_GE(int(acks[0].mp_id), 1);
    EXPECT_LT(int(acks[0].mp_id), mp_server_id_end);
    EXPECT_EQ(sent(28), (std::vector<std::pair<int, bool>>{{1, false}, {1, false}}));
    dynamic* made = mp_object(acks[0].mp_id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(int(regions[region_b].dynamic_count), 1);
    // Height 120 less ground 20.
    EXPECT_DOUBLE_EQ(double(made->position.z), 100.0);
    EXPECT_EQ(int32_t(mp_id_stamp[acks[0].mp_id]), 20);
    // The server masters it: its motion goes out to who watches the region.
    EXPECT_EQ(made->flags & object_remote, 0u);
    mp_transmissions.clear();
    // Further than the longest delay of 999 ms for such an object, so a send is certainly due.
    tick_clock_ms += 1000;
    mp_send_object_updates(made);
    ASSERT_EQ(sent_as<mpm_pos_update>().size(), 1u);
    EXPECT_EQ(int(sent_as<mpm_pos_update>()[0].mp_id), int(acks[0].mp_id));
    mp_transmissions.clear();

    // The cap: no more objects for this client, none made.
    mp_delegated[1] = mp_delegation_cap;
    m.key2 = 2;
    ASSERT_TRUE(receive(ivo, m));
    EXPECT_TRUE(sent(28).empty());
    EXPECT_EQ(int(regions[region_b].dynamic_count), 1);
}

// A client that comes back for a new allowance again and again stops at the
// objects the server keeps alive for delegation; one gone frees a place.
TEST_F(Replication, ReconnectingNeverDelegatesMoreThanTheLiveLimit) {
    as_server();
    mp_client& ivo = connect(1, region_a);
    mpm_delegate_request m;
    m.region = region_a;
    m.class_index = fighter_type;
    const double axes[6] = {1, 0, 0, 0, 1, 0};
    std::memcpy(m.orientation, axes, sizeof axes);
    // A new first key on each pass forces a new object each time. Resetting the connection's count
    // at its cap plays the part of a reconnect, so only the limit over all live objects can end
    // the supply.
    for (int n = 0; n < mp_delegation_live_cap; ++n) {
        // Each admission starts the connection's own count anew.
        if (mp_delegated[1] == mp_delegation_cap) mp_delegated[1] = 0;
        m.key1 = n;
        ASSERT_TRUE(receive(ivo, m));
    }
    ASSERT_EQ(mp_delegated_live(), mp_delegation_live_cap);
    // With the connection's own allowance empty again, the refusal that follows can only come from
    // the live limit.
    mp_delegated[1] = 0;
    const int refused = mp_range_refusals;
    mp_transmissions.clear();
    m.key1 = mp_delegation_live_cap;
    ASSERT_TRUE(receive(ivo, m));
    EXPECT_TRUE(sent(28).empty());
    EXPECT_EQ(mp_range_refusals, refused + 1);
    EXPECT_EQ(int(regions[region_a].dynamic_count), mp_delegation_live_cap);
    // One of them goes: the next is made.
    mp_clear_id(dynamic_resolve(regions[region_a].objects));
    ASSERT_TRUE(receive(ivo, m));
    EXPECT_EQ(sent(28).size(), 1u);
    EXPECT_EQ(mp_delegated_live(), mp_delegation_live_cap);
}

TEST_F(Replication, AnAcknowledgementGivesTheClientsObjectItsId) {
    as_client();
    dynamic* rock = make(station_type, region_a, 0);
    rock->flags |= mp_object_awaiting_id;
    // The tag ties the key pair 7 and 1 to the rock. An object without an id cannot be looked up
    // by one, so the acknowledgement finds it through this pair, and both keys must match: 7 with
    // 2 finds nothing.
    auto* tag = new ti_tag(7, 1, rock, 0);
    regions[region_a].add_ti_tag(tag);
    mpm_delegate_acknowledge ack;
    ack.region = region_a;
    ack.key1 = 7;
    ack.key2 = 1;
    ack.mp_id = 321;
    ASSERT_TRUE(receive(mp_clients[0], ack));
    EXPECT_EQ(int(rock->mp_id), 321);
    EXPECT_EQ(rock->flags & mp_object_awaiting_id, 0u);
    // The server masters it from now on: here it is a copy.
    EXPECT_NE(rock->flags & object_remote, 0u);
    EXPECT_EQ(mp_object(321), rock);
    ack.key2 = 2;  // a record the client does not have
    ack.mp_id = 322;
    ASSERT_TRUE(receive(mp_clients[0], ack));
    EXPECT_EQ(mp_object(322), nullptr);
}

TEST_F(Replication, AClientObservesSendsItsCreationOnceAndRefreshesEvery5001Ms) {
    as_client();
    dynamic* craft = make(fighter_type, region_a, mp_clients[1].id_first + 1);
    mp_clients[1].set_body(craft);
    dynamic* generated = make(station_type, region_a, 0);
    generated->flags |= mp_object_awaiting_id;
    // The sender runs on 104 ticks, yet the craft's creation goes out once. The generated object
    // has no id so far and adds no creation of its own.
    for (tick_clock_ms = 100; tick_clock_ms <= 10400; tick_clock_ms += 100) mp_send_own_objects();
    EXPECT_EQ(sent(6), (std::vector<std::pair<int, bool>>{{0, true}}));
    EXPECT_EQ(int32_t(mp_clients[1].craft_class), 1201);
    // The first at once, then 5100 ms apart on 100 ms ticks.
    EXPECT_EQ(sent(24).size(), 3u);
    EXPECT_EQ(sent(27).size(), 2u);
    for (const auto& o : sent_as<mpm_observe_region>()) EXPECT_EQ(int(o.region), region_a);
    mpm_observe_region watch;
    watch.region = region_b;
    // The same test changes sides to follow the message to its effect: on the server it sets the
    // region this peer observes, which distribution consults.
    as_server();
    mp_client& peer = connect(2);
    ASSERT_TRUE(receive(peer, watch));
    EXPECT_EQ(int(peer.observed_region), region_b);
    EXPECT_TRUE(peer.observes(region_b));
}

TEST_F(Replication, BoardersGoToTheClientWhoseCraftIsThere) {
    as_server();
    connect(1, region_a).set_craft(make(fighter_type, region_a, mp_clients[1].id_first + 1, true));
    connect(2, region_b).set_craft(make(fighter_type, region_b, mp_clients[2].id_first + 1, true));
    // The return value tells whether a client's craft was found in the region. Slot 2's is there,
    // so it gets alert 4 and count 3, forced; the region without a craft gives false.
    EXPECT_TRUE(mp_send_boarders(&regions[region_b], 4, 3));
    EXPECT_EQ(sent(37), (std::vector<std::pair<int, bool>>{{2, true}}));
    EXPECT_EQ(int(sent_as<mpm_send_intruders>()[0].alert), 4);
    EXPECT_EQ(int32_t(sent_as<mpm_send_intruders>()[0].count), 3);
    EXPECT_FALSE(mp_send_boarders(&regions[region_nul], 4, 3));
}

TEST_F(Replication, TheEnvironmentReplacesTheRelationTableAndTheWatchedRegionsAreMarked) {
    as_client();
    // The relation table is global and outlives the test, so it is copied first and put back
    // before the test goes on.
    uint8_t saved[sizeof race_relations];
    std::memcpy(saved, race_relations, sizeof saved);
    mpm_init_environment e;
    // A repeating 0, 1, 2 pattern, so that a shifted or partly copied table would not compare
    // equal.
    for (int i = 0; i < 225; ++i) e.relations[i] = uint8_t(i % 3);
    ASSERT_TRUE(receive(mp_clients[0], e));
    EXPECT_EQ(std::memcmp(race_relations, e.relations, sizeof race_relations), 0);
    std::memcpy(race_relations, saved, sizeof saved);

    as_server();
    // One client holds two regions, the one it is in and the one populated for it, and both must
    // be marked. Region_a has neither claim and stays unmarked.
    connect(2, region_b).populated_region = region_nul;
    regions[region_a].flags = 0;
    mp_mark_client_regions();
    EXPECT_EQ(regions[region_a].flags & region_update_mark, 0);
    EXPECT_NE(regions[region_b].flags & region_update_mark, 0);
    EXPECT_NE(regions[region_nul].flags & region_update_mark, 0);
}

}  // namespace

// ---- over loopback ----

namespace {

using mp_fixture::replication_received;
using mp_fixture::replication_wire;

// Here the messages are encoded and cross a real loopback connection to the server, so a test must
// wait with step_until for each effect instead of reading it straight after the call.
class ReplicationLoopback : public mp_fixture::NetObjectsLoopback {};

}  // namespace

TEST_F(ReplicationLoopback, OnePlayersCraftAppearsOnTheOtherWithItsNameAndFollowsItsMotion) {
    auto ivo = player("Ivo", 1, {});
    // Ivo is handed in so that he is served as well while Mara logs on.
    auto mara = player("Mara", 2, {ivo.get()});
    mpm_observe_region watch;
    watch.region = region_a;
    mara->send_session(session_channel_game, replication_wire(watch), qvtest::net_delivery::certain);

    // Ivo announces his craft (his body and ship) and names it.
    const int id = mp_clients[1].id_first + 1;
    mpm_create_object craft = creation(id);
    craft.state_flags = mp_flag_player_controlled | mp_flag_command_craft;
    ivo->send_session(session_channel_game, replication_wire(craft), qvtest::net_delivery::certain);
    mpm_name_object name;
    name.mp_id = int16_t(id);
    name.class_id = 1201;
    mp_set_text(name.name, "Kite");
    ivo->send_session(session_channel_game, replication_wire(name), qvtest::net_delivery::certain);
    ASSERT_TRUE(step_until([&] { return mp_object(id) && mp_clients[1].craft_object() == mp_object(id); },
                           {ivo.get(), mara.get()}));

    // He flies along x; Mara sees each position the server passes on.
    for (int step = 1; step <= 5; ++step) {
        mpm_pos_update move;
        move.mp_id = int16_t(id);
        move.region = region_a;
        move.time = 100 * step;
        move.position[0] = 250.0 * step;
        move.position[2] = 300;
        move.ground_height = 50;
        move.axis1[1] = 127;
        move.axis2[0] = -127;
        // Each position carries the flags word again. Without the two flags the server would drop
        // the craft from Ivo's record.
        move.state_flags = craft.state_flags;
        move.sender = 1;
        ivo->send_session(session_channel_game, replication_wire(move), qvtest::net_delivery::plain);
        // Positions travel without guaranteed delivery, so each one is awaited before the next is
        // sent. That also makes the exact count of five below meaningful. Multiples of 250 are
        // exact in a double, so plain equality is fine.
        ASSERT_TRUE(step_until(
            [&] {
                const auto got = replication_received<mpm_pos_update>(*mara);
                return !got.empty() && got.back().position[0] == 250.0 * step;
            },
            {ivo.get(), mara.get()}));
    }
    // Mara asks for the object she does not know: creation and name come.
    mpm_send_create ask;
    ask.mp_id = id;
    mara->send_session(session_channel_game, replication_wire(ask), qvtest::net_delivery::certain);
    ASSERT_TRUE(step_until([&] { return !replication_received<mpm_name_object>(*mara).empty(); },
                           {ivo.get(), mara.get()}));
    const auto made = replication_received<mpm_create_object>(*mara);
    // One creation in the whole run: Ivo's own announcement was not passed on, and Mara learns of
    // the object only by asking.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(int(made[0].mp_id), id);
    EXPECT_EQ(int(made[0].region), region_a);
    EXPECT_EQ(int(made[0].class_index), fighter_type);
    // The answer is built from the server's present copy, 5 times 250, not from the position Ivo
    // first announced.
    EXPECT_DOUBLE_EQ(double(made[0].position[0]), 1250.0);
    EXPECT_STREQ(replication_received<mpm_name_object>(*mara)[0].name, "Kite");
    EXPECT_EQ(replication_received<mpm_pos_update>(*mara).size(), 5u);

    // The server's copy stands where Ivo is (its height less the ground);
    // Ivo gets his own motion back never, and the environment once.
    dynamic* copy = mp_object(id);
    EXPECT_DOUBLE_EQ(double(copy->position.x), 1250.0);
    EXPECT_DOUBLE_EQ(double(copy->position.z), 250.0);
    EXPECT_TRUE(replication_received<mpm_pos_update>(*ivo).empty());
    // Only the first player to log on receives the environment; Mara, who joins second, gets none.
    EXPECT_EQ(replication_received<mpm_init_environment>(*ivo).size(), 1u);
    EXPECT_TRUE(replication_received<mpm_init_environment>(*mara).empty());
}
