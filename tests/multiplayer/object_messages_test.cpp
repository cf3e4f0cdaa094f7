// The event, status and person messages of networked objects, in process:
// a shot's age, turret fire across regions, the end of objects and its chat
// lines, status sent on change only, damage applied by the master alone,
// tows, docking, a person on foot and cargo in batches, and what a client
// may not state. Received messages go through the whole intake (decoder,
// checks, action); transmissions are recorded.
#include "multiplayer/object_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/replication.h"
#include "multiplayer/state_flags.h"
#include "multiplayer/step_standins.h"
#include "render/render.h"
#include "world/world.h"
#include "tests/multiplayer/net_objects_fixture.h"
#include "tests/support/held_item.h"

namespace {

using mp_fixture::fighter_type;
using mp_fixture::person_type;
using mp_fixture::region_a;
using mp_fixture::region_b;
using mp_fixture::replication_chat;
using mp_fixture::replication_decoded;
using mp_fixture::replication_name_set;
using mp_fixture::replication_received;
using mp_fixture::replication_wire;
using mp_fixture::station_type;

// Runs networked-object messages inside one process. A test first takes the server's or a client's
// role, then makes objects under chosen network ids and passes messages to receive, after which it
// reads the object state and the recorded transmissions. An expected entry of sent is a pair: the
// slot of the addressee and whether the send was forced. Regions, groups, the class table and the
// clock are global, so what a test puts there has to be taken out again in TearDown.
class ObjectMessages : public mp_fixture::NetObjects {
protected:
    // A class life of 2000 ms gives the shot test a known figure to take ages from.
    void SetUp() override {
        NetObjects::SetUp();
        objdef_table[fighter_type].lifetime_ms = 2000;
        person_standins_reset();
    }
    // Shots and groups made by a test are freed here, before the base fixture takes down its own
    // state. The regions' group handles are emptied before the groups are flushed, so no region is
    // left holding the handle of a flushed group.
    void TearDown() override {
        for (int i = 0; i < region_count; ++i) {
            // The head moves to the next shot before the current one is deleted, because the link
            // is stored in the shot itself. An empty region resolves to null and the loop ends at
            // once.
            while (object_head* shot = head_resolve(regions[i].shots)) {
                regions[i].shots = shot->next;
                delete static_cast<object_core*>(shot);
            }
            regions[i].group = {};
        }
        // The work is in the condition: each call flushes one group, and the loop ends when a call
        // reports that none was left.
        while (group_flush_one()) {
        }
        person_standins_reset();
        NetObjects::TearDown();
    }
    // The region keeps shots once its objects are loaded.
    static void load_group(int r) {
        // The group takes its name from the region, is linked, and its handle is then stored in
        // the region.
        object_group* g = group_create(std::string(regions[r].name()) + ".3DC");
        group_link(g);
        regions[r].group = g->handle;
    }
    // Two turret records on an object of a class with two turrets.
    static void give_turrets(dynamic& d) {
        // The count belongs to the class, not to the object, so it holds for all objects of that
        // class in the test. The pointer difference turns the object's definition into an index,
        // through which the table entry can be written.
        objdef_table[size_t(d.definition() - objdef_table.data())].turret_count = 2;
        block_free(d.turrets);
        // The block has to hold as many records as turret_count says, here two; the earlier block
        // is freed first so that it does not leak.
        d.turrets = block_alloc(2 * sizeof(turret_entry), "object_messages_test", __LINE__);
    }
    // Builds a shot message in region_a from a given launcher and launch time. The x position of 5
    // and the x velocity of 100 are the values the shot test later finds on the object.
    static mpm_create_laser laser(int launcher, int32_t time) {
        mpm_create_laser m;
        m.time = time;
        m.launcher = int16_t(launcher);
        m.region = region_a;
        m.objdef_index = fighter_type;
        m.position[0] = 5;
        const double axes[6] = {1, 0, 0, 0, 1, 0};
        // The orientation is two unit vectors at right angles, (1, 0, 0) and (0, 1, 0), copied as
        // one run of six doubles.
        std::memcpy(m.orientation, axes, sizeof axes);
        m.velocity[0] = 100;
        return m;
    }
    // Follows the handles from the region's head and keeps the order of the list. The shot test
    // takes the last element as the newest, so it depends on new shots being added at the end.
    static std::vector<object_core*> shots_in(int r) {
        std::vector<object_core*> out;
        for (object_head* h = head_resolve(regions[r].shots); h; h = head_resolve(h->next))
            out.push_back(static_cast<object_core*>(h));
        return out;
    }
    // Connects a client and names it; chat lines show the two texts together, as in "Ann (Ark)".
    static mp_client& player(int slot, const char* name, int region_id) {
        mp_client& c = connect(slot, region_id);
        mp_set_text(c.name, name);
        mp_set_text(c.ship_name, "Ark");
        return c;
    }
};

// ---- shots, turrets, impact marks ----

TEST_F(ObjectMessages, AShotArrivesWithItsAgeOffItsLifeAndOneFromTheFutureIsDropped) {
    as_server();
    load_group(region_a);
    mp_client& owner = player(1, "Ann", region_a);
    player(2, "Bob", region_a);
    // The id lies in Ann's own range, which lets her speak for the launcher; the same message
    // about an object of the server is refused in a later test.
    const int launcher_id = owner.id_first + 1;
    make(fighter_type, region_a, launcher_id, true);
    // The clock is far enough from zero that even the oldest row has a positive launch time: 10000
    // - 5000 = 5000.
    tick_clock_ms = 10000;
    // An age of 0 is dropped just like one of -40, so a shot must be strictly older than the
    // present tick. An age of 5000, beyond the whole life of 2000, still makes a shot.
    const struct {
        int32_t age;
        bool made;
    } rows[] = {{300, true}, {0, false}, {-40, false}, {5000, true}};
    for (const auto& row : rows) {
        // Shots of earlier rows stay in the region, so a row checks the growth of the list and not
        // its length.
        const size_t before = shots_in(region_a).size();
        mp_transmissions.clear();
        // The result is true for the dropped shots too; whether a shot was made shows only in the
        // list and in the relays.
        ASSERT_TRUE(receive(owner, laser(launcher_id, tick_clock_ms - row.age)));
        const std::vector<object_core*> shots = shots_in(region_a);
        ASSERT_EQ(shots.size(), before + (row.made ? 1 : 0)) << row.age;
        // Relayed exactly when made, plainly, to the other observer.
        const std::vector<std::pair<int, bool>> relayed =
            row.made ? std::vector<std::pair<int, bool>>{{2, false}} : std::vector<std::pair<int, bool>>{};
        EXPECT_EQ(sent(7), relayed) << row.age;
        if (!row.made) continue;
        const object_core* shot = shots.back();
        // Older than its whole life: ended, for the purge.
        EXPECT_EQ(+shot->lifetime, row.age < 2000 ? 2000 - row.age : -1) << row.age;
        // The stamp is the time of launch and not of arrival: 9700 for the first row.
        EXPECT_EQ(+shot->stamp, tick_clock_ms - row.age);
        EXPECT_TRUE(shot->flags & object_remote);
        EXPECT_DOUBLE_EQ(double(shot->velocity.x), 100.0);
        EXPECT_DOUBLE_EQ(double(shot->position.x), 5.0);
    }
}

// Ann's station fires on four targets in turn. A relay can go to Bob, who watches the same region;
// Cid watches the other region, so a relay to him would show up as an extra pair with slot 3.
TEST_F(ObjectMessages, TurretFireFiresWithinOneRegionOnly) {
    as_server();
    mp_client& owner = player(1, "Ann", region_a);
    player(2, "Bob", region_a);
    player(3, "Cid", region_b);
    dynamic* gun = make(station_type, region_a, owner.id_first + 1, true);
    // With two turrets, index 1 is the last valid one and index 2 the first beyond the end.
    give_turrets(*gun);
    // Objects are made for 20 and 21 but not for 22, so a lookup of 22 finds nothing on the
    // server.
    const int near = 20, far = 21, unknown = 22;
    make(fighter_type, region_a, near);
    make(fighter_type, region_b, far);
    const struct {
        int target;
        int turret;
        bool fired;
        std::vector<std::pair<int, bool>> relayed;
    } rows[] = {
        {near, 1, true, {{2, false}}},
        {far, 1, false, {}},
        {unknown, 1, false, {{2, false}}},  // relayed, asked for, not fired
        {near, 2, false, {}},               // no such turret: dropped
    };
    for (const auto& row : rows) {
        std::span<turret_entry> turrets = mp_turrets(*gun);
        // A nonzero byte_155 is this test's sign that a turret fired, so it is zeroed to keep one
        // row's shot from counting in the next.
        for (turret_entry& t : turrets) t.byte_155 = 0;
        mp_transmissions.clear();
        mpm_create_turret_fire m;
        m.mp_id = int16_t(gun->mp_id);
        m.target = int16_t(row.target);
        m.turret = uint8_t(row.turret);
        // The sender is Ann's slot, the same client the message is received from.
        m.sender = 1;
        ASSERT_TRUE(receive(owner, m));
        EXPECT_EQ(turrets[1].byte_155 != 0, row.fired) << row.target << " " << row.turret;
        EXPECT_EQ(sent(26), row.relayed) << row.target << " " << row.turret;
    }
    // Transmissions were cleared at the start of each row, so the list now holds what the last row
    // caused: a turret that does not exist leads to no request.
    EXPECT_EQ(sent(15).size(), 0u);  // the unknown id was asked for in its own row
}

// The gun's id is from this client's own range, which makes the client its master. Sending
// consumes the mark in byte_156, so the second call finds nothing to tell.
TEST_F(ObjectMessages, ATurretThatFiredIsAnnouncedOnceByItsMaster) {
    as_client();
    dynamic* gun = make(station_type, region_a, mp_clients[1].id_first + 1);
    give_turrets(*gun);
    dynamic* target = make(fighter_type, region_a, 30, true);
    std::span<turret_entry> turrets = mp_turrets(*gun);
    turrets[0].byte_156 = 1;
    turrets[0].target = head_handle(target);
    // The mark is used up without a target as well, which the last check confirms; it does not
    // wait for a later target.
    turrets[1].byte_156 = 1;  // no target: nothing told
    mp_send_turret_fire(*gun);
    mp_send_turret_fire(*gun);
    const auto told = sent_as<mpm_create_turret_fire>();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(int(told[0].target), 30);
    EXPECT_EQ(int(told[0].turret), 0);
    EXPECT_EQ(+turrets[1].byte_156, 0);
}

// A mark that came over the network must not go back out, or the machines would keep passing it to
// one another. The object is a copy on a client, and the message comes in through slot 0.
TEST_F(ObjectMessages, AReceivedImpactMarkIsKeptAndNeverSentOn) {
    as_client();
    dynamic* hit = make(fighter_type, region_a, 40, true);
    mpm_create_armor_anim m;
    m.mp_id = 40;
    m.point[2] = 3;
    m.mark_size = 2.5f;
    m.life_ms = 1500;
    m.kind = 4;
    m.sender = 255;
    ASSERT_TRUE(receive(mp_clients[0], m));
    const impact_mark* mark = impact_mark_from_handle(hit->impact_marks);
    ASSERT_NE(mark, nullptr);
    // The flags are compared as a whole, so a further bit set during the intake would fail here.
    EXPECT_EQ(+mark->flags, 8u);
    EXPECT_DOUBLE_EQ(double(mark->position.z), 3.0);
    EXPECT_EQ(+mark->lifetime, 1500);
    EXPECT_EQ(+mark->kind, 4);
    // This is the pass that announces new marks; it runs after the receipt and must pass over the
    // received one.
    mp_send_new_impact_marks();
    EXPECT_TRUE(sent_as<mpm_create_armor_anim>().empty());
}

// ---- the end of objects ----

TEST_F(ObjectMessages, DestructionIsRelayedAnnouncedAndReleasesTheId) {
    // All rows share the relay and the release of the id. A chat line needs both reason 1 and an
    // object that is still active, and it ends with the killer's name when there is one. The line
    // names the player whether the player's own body or the place it was docked at is destroyed.
    const struct {
        const char* what;
        bool docked_location;  // the object is the station Ann's body docked at
        bool active;
        int reason;
        bool with_killer;
        const char* chat;  // null: none
    } rows[] = {
        {"body", false, true, 1, true, "Player Ann (Ark) destroyed"},
        {"location", true, true, 1, false, "Player Ann (Ark) destroyed when docked location was destroyed"},
        {"vanished", true, true, 0, false, nullptr},
        {"new life", false, true, 2, false, nullptr},
        {"inactive", false, false, 1, true, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The framework sets the fixture up once per test, so the rows renew it by hand to get
        // unused ids, clients and regions. TearDown comes first because a SetUp has already run,
        // and the framework's own TearDown undoes the last one.
        TearDown();
        SetUp();
        as_server();
        mp_client& ann = player(1, "Ann", region_a);
        mp_client& bob = player(2, "Bob", region_a);
        dynamic* body = make(fighter_type, region_a, ann.id_first + 1, true);
        // Making the craft Ann's body ties its end to her name in the chat.
        ann.set_body(body);
        // A carrier of Bob's that Ann's craft docked at.
        dynamic* station = make(station_type, region_a, bob.id_first + 1, true);
        dynamic* killer = make(fighter_type, region_a, 51);
        replication_name_set(*killer, "Raider");
        dynamic* target = body;
        mp_client* master = &ann;
        // In the docked rows the station belongs to Bob, so he is the one who reports its end,
        // while the chat line is about Ann.
        if (row.docked_location) {
            body->state_bits |= state_docked;
            // The link is by network id, and the state bit is set beside it; a received dock
            // message leaves the same two marks.
            ann.docked_at = int16_t(station->mp_id);
            target = station;
            master = &bob;
        }
        // The object is already deactivated when the message comes. Its life must then stay as it
        // is, with no chat line, but the relay and the release still happen.
        if (!row.active) target->life = life_deactivated;
        // Lines written while the players and objects were being made must not count.
        replication_chat.clear();
        mpm_destroy_object m;
        m.mp_id = int16_t(target->mp_id);
        m.killer = int16_t(row.with_killer ? 51 : 0);
        m.reason = uint8_t(row.reason);
        // The id is kept aside because the action sets the object's own field to 0.
        const int id = target->mp_id;
        ASSERT_TRUE(receive(*master, m));
        // Forced to every other client.
        EXPECT_EQ(sent(8), (std::vector<std::pair<int, bool>>{{master == &ann ? 2 : 1, true}}));
        // The release is seen from both ends: the id no longer finds the object, and the object no
        // longer carries the id.
        EXPECT_EQ(mp_object(id), nullptr);
        EXPECT_EQ(+target->mp_id, 0);
        const std::string by = row.with_killer ? std::string(" by ") + full_name(killer) : "";
        if (row.chat) EXPECT_EQ(replication_chat, std::vector<std::string>{row.chat + by});
        else EXPECT_TRUE(replication_chat.empty()) << replication_chat[0];
        // Reason 1 destroys (its explosion takes its course), 0 and 2 vanish.
        if (!row.active) EXPECT_EQ(+target->life, +life_deactivated);
        else EXPECT_EQ(target->life == life_vanished, row.reason != 1);
        // Released before the removal: nothing was announced back.
        EXPECT_EQ(sent(8).size(), 1u);
    }
}

// Announcing the end also gives up the network id. The second call meets an object with id 0 and
// sends nothing, so two causes of one destruction make one message.
TEST_F(ObjectMessages, AMasterAnnouncesTheEndOfItsObjectOnce) {
    as_client();
    dynamic* own = make(fighter_type, region_a, mp_clients[1].id_first + 1);
    dynamic* killer = make(fighter_type, region_a, 60, true);
    // The reason passed in is 7, yet the message carries 1, as checked below.
    mp_object_destroyed(own, killer, 7);
    mp_object_destroyed(own, killer, 1);  // the id is gone
    const auto told = sent_as<mpm_destroy_object>();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(int(told[0].killer), 60);
    EXPECT_EQ(int(told[0].reason), 1);
    // The announcement of a client goes to slot 0 alone, forced.
    EXPECT_EQ(sent(8), (std::vector<std::pair<int, bool>>{{0, true}}));
    EXPECT_EQ(+own->mp_id, 0);
}

// ---- status ----

TEST_F(ObjectMessages, AStatusIsSentOnlyWhenItChanged) {
    // A status is compared with the one sent before it. Of three sends the first goes out, the
    // second is identical and is held back, and the third carries a changed weapon health.
    as_client();
    dynamic* own = make(fighter_type, region_a, mp_clients[1].id_first + 1);
    // Armour of 100 out of 400 is sent as 25 percent.
    own->armour_max = 400;
    own->armour = 100;
    // A maximum of zero with 50 points left would mean a division by zero; the percentage is given
    // as 0 instead.
    own->shield_max = 0;
    own->shield = 50;
    mp_send_status(*own);
    mp_send_status(*own);
    // The smallest possible change to a single field is enough to make a status worth sending.
    own->health_weapons = uint8_t(own->health_weapons + 1);
    mp_send_status(*own);
    const auto told = sent_as<mpm_status_update>();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(int(told[0].hull_percent), 25);
    EXPECT_EQ(int(told[0].shield_percent), 0);  // a zero maximum
    EXPECT_TRUE(differs(told[0], told[1]));
    // Other values for the object and the sender do not make two statuses differ, so the
    // comparison covers only what is stated about the object.
    mpm_status_update same = told[1];
    same.mp_id = 9;
    same.sender = 7;
    EXPECT_FALSE(differs(told[1], same));
}

// The percentages are applied to the maxima of the receiving copy, and the revision of the
// contents is compared with the copy's own.
TEST_F(ObjectMessages, AStatusSetsTheCopyAndAsksForChangedContents) {
    as_server();
    mp_client& ann = player(1, "Ann", region_a);
    player(2, "Bob", region_a);
    dynamic* copy = make(fighter_type, region_a, ann.id_first + 1, true);
    copy->armour_max = 500;
    copy->shield_max = 0;
    // The message will state revision 4 against this 3, and that difference is what triggers the
    // request for the contents.
    copy->contents_revision = 3;
    mpm_status_update m;
    m.mp_id = int16_t(copy->mp_id);
    m.sender = 1;
    m.condition = 70;
    m.hull_percent = 40;
    // 90 percent of a maximum of 0 stays 0, while 40 percent of the 500 armour gives 200.
    m.shield_percent = 90;
    m.subsystems[2] = 11;
    m.contents_revision = 4;
    m.state_flags = mp_flag_model_shown;
    ASSERT_TRUE(receive(ann, m));
    EXPECT_EQ(+copy->armour, 200);
    EXPECT_EQ(+copy->shield, 0);
    EXPECT_EQ(+copy->condition, 70);
    EXPECT_EQ(+copy->health_structure, 11);
    EXPECT_EQ(+copy->mp_nav_reference_id, -1);
    // The request goes back to Ann as the owner, forced, while the status itself is relayed
    // plainly to Bob.
    EXPECT_EQ(sent(38), (std::vector<std::pair<int, bool>>{{1, true}}));
    EXPECT_EQ(sent(14), (std::vector<std::pair<int, bool>>{{2, false}}));
}

// ---- damage and tows ----

TEST_F(ObjectMessages, OnlyTheMasterAppliesDamageAndAFriendsHitEarnsFourfoldGrudge) {
    // Both objects receive the same hit, but only the one with an id from this client's range
    // loses armour. The other is a copy, whose master decides on its damage.
    as_client();
    dynamic* own = make(fighter_type, region_a, mp_clients[1].id_first + 1);
    own->owner_slot = -1;
    // Without a shield the hit reaches the armour, where the test looks for it.
    own->shield = 0;
    own->armour = own->armour_max = 1000;
    dynamic* friendly = make(fighter_type, region_a, 70, true);
    // The relation filter and the same race and caste make the source a friend of the object it
    // hits.
    friendly->relation_filter = 1;
    friendly->race = own->race;
    friendly->caste = own->caste;
    dynamic* copy = make(fighter_type, region_a, 71, true);
    copy->armour = copy->armour_max = 1000;
    for (dynamic* hit : {own, copy}) {
        mpm_damage_object m;
        m.mp_id = int16_t(hit->mp_id);
        m.source = 70;
        m.amount = 30;
        m.options = 1;
        ASSERT_TRUE(receive(mp_clients[0], m));
    }
    // Only a fall in armour is required here; the exact loss is left open.
    EXPECT_LT(+own->armour, 1000);
    EXPECT_EQ(+copy->armour, 1000);
    const relation_node* node = own->find_relation(friendly);
    ASSERT_NE(node, nullptr);
    // The amount of 30 counts four times for a friend: 30 * 4 = 120.
    EXPECT_EQ(+node->grudge_points, 120);
    EXPECT_EQ(own->find_relation(copy), nullptr);
}

// One tug is told to tow three objects in turn. A new tow first undoes the old link on both ends,
// so a tug has one target and the released object no longer names its tug.
TEST_F(ObjectMessages, ATowIsLinkedRelinkedOrRefused) {
    as_client();
    dynamic* tug = make(fighter_type, region_a, 80, true);
    dynamic* first = make(fighter_type, region_a, 81, true);
    dynamic* second = make(station_type, region_a, 82, true);
    dynamic* own = make(fighter_type, region_a, mp_clients[1].id_first + 1);
    auto tow = [&](const dynamic& towed) {
        mpm_tractor m;
        m.mp_id = 80;
        m.towed = int16_t(towed.mp_id);
        m.sender = 255;
        EXPECT_TRUE(receive(mp_clients[0], m));
    };
    tow(*first);  // two copies: linked whatever the class
    EXPECT_EQ(dynamic_resolve(tug->tow_target), first);
    EXPECT_EQ(dynamic_resolve(first->towed_by), tug);
    tow(*second);  // re-linked
    EXPECT_EQ(dynamic_resolve(tug->tow_target), second);
    EXPECT_EQ(dynamic_resolve(first->towed_by), nullptr);
    // The answer is asked for before the message arrives, so the expectation rests on the same
    // state that the intake meets.
    const bool can = own->can_be_towed();
    tow(*own);  // an own object only when it can be towed
    // A refusal does not restore the earlier tow: the tug then has no target, and the second
    // object is free in either case.
    EXPECT_EQ(dynamic_resolve(tug->tow_target), can ? own : nullptr);
    EXPECT_EQ(dynamic_resolve(second->towed_by), nullptr);
}

// ---- docking ----

TEST_F(ObjectMessages, ADockMessageSetsTheStationAnnouncesAndReturnsToItsSender) {
    // Docking is told beyond the region it happens in. Bob watches another region and still gets
    // the message, and Ann gets her own back as well.
    as_server();
    mp_client& ann = player(1, "Ann", region_a);
    player(2, "Bob", region_b);
    dynamic* craft = make(fighter_type, region_a, ann.id_first + 1, true);
    dynamic* station = make(station_type, region_a, 90);
    replication_name_set(*station, "Port Ceres");
    mpm_dock_station m;
    m.sender = 1;
    m.mp_id = int16_t(craft->mp_id);
    m.station = 90;
    // The docked flag of the message becomes the state bit of the craft, and the station's id is
    // stored with the client.
    m.state_flags = mp_flag_docked | mp_flag_model_shown;
    ASSERT_TRUE(receive(ann, m));
    EXPECT_EQ(+ann.docked_at, 90);
    EXPECT_TRUE(craft->state_bits & state_docked);
    ASSERT_FALSE(replication_chat.empty());
    // Only the last line is compared, since other lines may have been written before it.
    EXPECT_EQ(replication_chat.back(), std::string("Ann (Ark) has logged on at ") + full_name(station));
    EXPECT_EQ(sent(29), (std::vector<std::pair<int, bool>>{{1, true}, {2, true}}));
}

TEST_F(ObjectMessages, ThePlayersCraftDocksAndLeavesItsStation) {
    as_client();
    // A lambda without captures can be used as the hook but can reach only static variables, hence
    // the static pointer. It is set outside its declaration so that a repeated run gets the new
    // craft.
    static dynamic* craft = nullptr;
    craft = make(fighter_type, region_a, mp_clients[1].id_first + 1);
    dynamics_import.player_craft = [] { return craft; };
    dynamic* station = make(station_type, region_a, 91, true);
    // The client marks its own craft and slot as docked in this same call and does not wait for an
    // answer from the server.
    const bool refused = mp_send_dock_station(station);
    EXPECT_TRUE(craft->state_bits & state_docked);
    EXPECT_EQ(+mp_clients[1].docked_at, 91);
    const auto told = sent_as<mpm_dock_station>();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(int(told[0].station), 91);
    EXPECT_TRUE(told[0].state_flags & mp_flag_docked);
    EXPECT_EQ(sent(29), (std::vector<std::pair<int, bool>>{{0, true}}));
    EXPECT_EQ(refused, mp_transmissions.back().refused);  // the answer is the transmit's
    mp_transmissions.clear();
    // Leaving clears the state bit locally and sends nothing.
    mp_clear_docked();
    EXPECT_FALSE(craft->state_bits & state_docked);
    EXPECT_TRUE(mp_transmissions.empty());
}

// ---- a person on foot ----

TEST_F(ObjectMessages, APersonsPoseReachesItsCopy) {
    // Three messages in order drive one copy through drawing, holstering and death. Each row
    // starts from what the row before left on the item manager.
    as_client();
    dynamic* person = make(person_type, region_a, 100, true);
    zrItemMgr& items = qvtest::carry_items(*person, {7});
    items.inventory[300] = 4;  // kept although the master dropped it
    // The model's hand holds the weapon node.
    auto* root = new zrModel;
    auto* hand = new zrModel;
    // The weapon node is found through its parent: the pose is written to the child of the node
    // whose mesh has this name, not to the named node itself.
    hand->mesh = new zrMesh;
    hand->mesh->name = "~rweapon";
    hand->mesh->refCount = 1;
    auto* weapon = new zrModel;
    hand->addChild(weapon);
    root->addChild(hand);
    // The person holds the model by handle, so the tree has to be entered in the handle table
    // before the intake can find it.
    person->model = model_handles().insert(root);

    mpm_character_state m;
    m.mp_id = 100;
    m.region = region_a;
    m.sender = 255;
    const double axes[6] = {1, 0, 0, 0, 1, 0};
    std::memcpy(m.orientation, axes, sizeof axes);
    // Each gear item is one bit. The low word starts at item 290 and the high word at 322, so item
    // 291 is bit 1 of the low word and item 330 is bit 8 of the high word.
    m.gear_low = 1u << (291 - 290);
    m.gear_high = 1u << (330 - 322);
    m.weapon_position[0] = 0.5f;
    m.weapon_position[3] = 1;
    m.weapon_rotation[1] = 30;
    m.weapon_rotation[3] = 1;
    tick_clock_ms = 5000;
    // The stamp follows the later of the message time and the local clock: 4000 against a clock of
    // 5000 gives 5000, while 6000 and 6200 are taken as they are.
    const struct {
        int32_t time;
        uint8_t posture, motion, item;
        int32_t stamp;
    } rows[] = {
        {4000, 1, 5, 7, 5000},     // an old message: the receiver's clock
        {6000, 2, 1, 255, 6000},   // holster starts
        {6200, 6, 3, 255, 6200},   // dead: movement 7
    };
    for (const auto& row : rows) {
        m.time = row.time;
        m.posture = row.posture;
        m.motion = row.motion;
        m.item = row.item;
        ASSERT_TRUE(receive(mp_clients[0], m));
        EXPECT_EQ(+person->stamp, row.stamp);
        // Item 255 stands for an empty hand, but the held item remains 7 because holstering has
        // only begun.
        EXPECT_EQ(items.held_item(), 7);  // drawn, then holstering
        EXPECT_EQ(items.getPosture(), row.posture);
        // Posture 6 overrides the movement in the message: 3 is sent and 7 is set.
        EXPECT_EQ(items.getMotion(), row.posture == 6 ? 7 : row.motion);
    }
    // Gear only grows; the weapon pose came with the item in hand.
    EXPECT_EQ(items.inventory[291], 1);
    EXPECT_EQ(items.inventory[330], 1);
    // Item 300 has no bit in the message and keeps its count of 4.
    EXPECT_EQ(items.inventory[300], 4);
    zrVector at, turn;
    weapon->getPosition(&at);
    weapon->getRotation(&turn);
    EXPECT_FLOAT_EQ(at.x, 0.5f);
    EXPECT_FLOAT_EQ(turn.y, 30.0f);
    item_manager_release(*person);
    // The weapon table is global, so its rows would otherwise reach the tests that follow.
    weapon_table.clear();
}

// For a person in a commander's slot the regular object update carries a pose and no position
// message at all. The body has a manager but no model, so the weapon pose falls back to fixed
// values.
TEST_F(ObjectMessages, ACommanderOnFootSendsItsPoseInPlaceOfItsPosition) {
    as_client();
    dynamic* body = make(person_type, region_a, mp_clients[1].id_first + 1);
    body->owner_slot = 66;
    zrItemMgr& items = item_manager_make(*body, 0);
    items.set_posture(1);
    items.set_movement(5);
    // Item 295 is bit 295 - 290 = 5 of the low gear word.
    items.inventory[295] = 1;
    tick_clock_ms = 1;
    mp_send_object_updates(body);
    EXPECT_TRUE(sent_as<mpm_pos_update>().empty());
    const auto told = sent_as<mpm_character_state>();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(int(told[0].posture), 1);
    EXPECT_EQ(int(told[0].motion), 5);
    // Nothing was selected on this manager, and an empty hand is sent as 255.
    EXPECT_EQ(int(told[0].item), 255);
    EXPECT_EQ(+told[0].gear_low, 1u << 5);
    // Without the weapon node: 0, 0, 0 and w 1; the padding stays zero.
    EXPECT_EQ(float(told[0].weapon_position[3]), 1.0f);
    EXPECT_EQ(float(told[0].weapon_position[0]), 0.0f);
    const uint8_t zero[4] = {};
    // The padding is compared byte by byte, so leftover memory cannot travel in the message.
    EXPECT_EQ(std::memcmp(told[0].zero_a, zero, 4), 0);
    EXPECT_EQ(std::memcmp(told[0].zero_b, zero, 4), 0);
    item_manager_release(*body);
}

// A person with an item manager: the message carries the manager's pose,
// the item it holds ready and its counts, and a copy's manager takes them
// (a copy without one gets one); a pose outside its tables is not taken.
TEST_F(ObjectMessages, APersonsItemManagerSendsAndTakesThePose) {
    as_client();
    // The table needs a row for each item number the manager may look up; row 7 is the weapon used
    // throughout.
    weapon_table.assign(zrItemMgr::rows, weapon_entry{});
    weapon_table[7].item = 330;  // carried as gear item 330
    weapon_table[7].mode_count = 1;
    dynamic* body = make(person_type, region_a, mp_clients[1].id_first + 1);
    body->owner_slot = 66;
    zrItemMgr& sender = item_manager_make(*body, 0);
    // The sender has two of this item, but one bit cannot carry a count, so the copy will end up
    // with one.
    sender.inventory[295] = 2;
    sender.inventory[330] = 1;
    sender.set_posture(1);
    sender.set_movement(5);
    // Selecting works here because gear item 330, which row 7 names, is already in the inventory.
    ASSERT_TRUE(sender.select_item(7));
    sender.set_ready(true);
    tick_clock_ms = 1;
    mp_send_object_updates(body);
    const auto told = sent_as<mpm_character_state>();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(int(told[0].posture), 1);
    EXPECT_EQ(int(told[0].motion), 5);
    EXPECT_EQ(int(told[0].item), 7);
    EXPECT_EQ(+told[0].gear_low, 1u << (295 - 290));
    EXPECT_EQ(+told[0].gear_high, 1u << (330 - 322));

    dynamic* copy = make(person_type, region_a, 100, true);
    zrItemMgr& taker = item_manager_make(*copy, 0);
    taker.inventory[300] = 4;  // kept although the master dropped it
    // The message just sent serves as the template for the copy, so both halves of the test use
    // the same gear bits; only the addressed object and the sender change.
    mpm_character_state m = told[0];
    m.mp_id = 100;
    m.sender = 255;
    // The steps build on one another. The pose outside the tables is expected to leave posture 1
    // and movement 5 from the step before it, and the held item stays 7 throughout. In
    // weapon_motion, 2 follows the draw and 1 the holstering.
    struct step {
        const char* what;
        uint8_t posture, motion, item;
        int posture_after, motion_after, held, weapon_motion;
    } steps[] = {
        {"draws the item the gear brought", 1, 5, 7, 1, 5, 7, 2},
        {"a pose outside the tables is not taken", 200, 90, 7, 1, 5, 7, 2},
        {"an empty hand holsters", 2, 1, 255, 2, 1, 7, 1},
        {"holstering already: nothing is selected", 2, 1, 255, 2, 1, 7, 1},
        {"dead: movement 7", 6, 3, 255, 6, 7, 7, 1},
    };
    for (const step& st : steps) {
        SCOPED_TRACE(st.what);
        m.posture = st.posture;
        m.motion = st.motion;
        m.item = st.item;
        m.time = tick_clock_ms;
        ASSERT_TRUE(receive(mp_clients[0], m));
        EXPECT_EQ(taker.getPosture(), st.posture_after);
        EXPECT_EQ(taker.getMotion(), st.motion_after);
        EXPECT_EQ(taker.held_item(), st.held);
        EXPECT_EQ(taker.weapon_motion, st.weapon_motion);
    }
    // The count is 1 although the sender had 2: presence is told, not quantity.
    EXPECT_EQ(taker.inventory[295], 1);
    EXPECT_EQ(taker.inventory[330], 1);
    EXPECT_EQ(taker.inventory[300], 4);
    // A copy made without a manager gets one with the gear it was told.
    dynamic* bare = make(person_type, region_a, 101, true);
    // The gear bits are still those of the first message, so the new manager can draw item 7
    // straight away.
    m.mp_id = 101;
    m.item = 7;
    m.posture = 2;
    ASSERT_TRUE(receive(mp_clients[0], m));
    const zrItemMgr* made = item_manager_of(*bare);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->inventory[295], 1);
    EXPECT_EQ(made->inventory[330], 1);
    EXPECT_EQ(made->held_item(), 7);
    EXPECT_EQ(made->getPosture(), 2);
    // Managers are released by the test for all three persons, including the one that the intake
    // made.
    item_manager_release(*bare);
    item_manager_release(*body);
    item_manager_release(*copy);
    weapon_table.clear();
}

// ---- cargo ----

TEST_F(ObjectMessages, CargoTravelsInBatchesOfSixteenAndIsNeverCleared) {
    // The server answers a request for the contents with as many messages as the kinds of cargo
    // need, all of them to the client that asked.
    as_server();
    mp_client& ann = player(1, "Ann", region_a);
    dynamic* hold = make(station_type, region_a, 110);
    hold->owner_slot = -1;
    // The scratch rows are shared, so counts from an earlier use must go before new ones are
    // entered.
    cargo_scratch_clear();
    // Seventeen kinds are one more than a batch holds. They sit at items 10, 13, 16 and so on up
    // to 58, with counts from 1 to 17, so that a shifted row would show.
    for (int item = 0; item < 17; ++item) cargo_scratch[10 + 3 * item] = int16_t(item + 1);
    cargo_from_scratch(*hold);
    hold->contents_revision = 6;
    mpm_req_contents ask;
    ask.mp_id = 110;
    ASSERT_TRUE(receive(ann, ask));
    const auto batches = sent_as<mpm_send_contents>();
    ASSERT_EQ(batches.size(), 2u);
    // The last row of the first batch is the sixteenth kind: item 10 + 3 * 15 = 55 with a count of
    // 16. The seventeenth opens the second batch, and the row after it is zero.
    EXPECT_EQ(int(batches[0].counts[15]), 16);
    EXPECT_EQ(int(batches[0].items[15]), 10 + 3 * 15);
    EXPECT_EQ(int(batches[1].counts[0]), 17);
    EXPECT_EQ(int(batches[1].counts[1]), 0);
    EXPECT_EQ(int(batches[1].contents_revision), 6);
    EXPECT_EQ(sent(39), (std::vector<std::pair<int, bool>>{{1, true}, {1, true}}));

    // On a copy: rows raised and lowered, a zero count leaves its row, bad
    // rows are no rows.
    mpm_send_contents m;
    m.mp_id = 110;
    m.contents_revision = 9;
    // Item 10 rises from 1 to 50 and item 13 falls from 2 to 1. Item 16 is sent with 0 and keeps
    // its 3, and items 462 and -3 are outside the rows and are passed over.
    const int16_t counts[] = {50, 1, 0, 7, 8};
    const int16_t items[] = {10, 13, 16, 462, -3};
    for (int i = 0; i < 5; ++i) {
        m.counts[i] = counts[i];
        m.items[i] = items[i];
    }
    // The action is called on the decoded message itself, so the checks of the intake play no part
    // here.
    mpm_send_contents_action(replication_decoded(m), ann);
    EXPECT_EQ(hold->item_count(10), 50);
    EXPECT_EQ(hold->item_count(13), 1);
    EXPECT_EQ(hold->item_count(16), 3);
    // Item 19 does not appear in the message and keeps its count: what is left out is not removed.
    EXPECT_EQ(hold->item_count(19), 4);
    EXPECT_EQ(int(hold->contents_revision), 9);
}

// ---- what a client may state ----

TEST_F(ObjectMessages, AClientStatesFactsOnlyAboutItsOwnObjects) {
    // Ann sends one message of each kind about an object of the server. Statements about its state
    // or its end are refused, while hits on it are accepted.
    as_server();
    mp_client& ann = player(1, "Ann", region_a);
    dynamic* server_object = make(fighter_type, region_a, 120);
    dynamic* own = make(fighter_type, region_a, ann.id_first + 1, true);
    const int other = server_object->mp_id;
    // The counter runs on through the test, so a refusal shows as a rise across one receipt. The
    // receipt itself reports true even then.
    auto refused = [&](auto m) {
        const int before = mp_range_refusals;
        EXPECT_TRUE(receive(ann, m));
        return mp_range_refusals > before;
    };
    mpm_status_update status;
    status.mp_id = int16_t(other);
    status.sender = 1;
    mpm_tractor tractor;
    tractor.mp_id = int16_t(other);
    // The towed object is Ann's own, so the refusal can only come from the tug, which is not hers.
    tractor.towed = int16_t(own->mp_id);
    tractor.sender = 1;
    mpm_dock_station dock;
    dock.mp_id = int16_t(other);
    dock.sender = 1;
    mpm_character_state pose;
    pose.mp_id = int16_t(other);
    pose.sender = 1;
    mpm_create_turret_fire turret;
    turret.mp_id = int16_t(other);
    turret.sender = 1;
    mpm_destroy_object destroy;
    destroy.mp_id = int16_t(other);
    destroy.reason = 1;
    EXPECT_TRUE(refused(status));
    EXPECT_TRUE(refused(tractor));
    EXPECT_TRUE(refused(dock));
    EXPECT_TRUE(refused(pose));
    EXPECT_TRUE(refused(turret));
    // The shot is 10 ms old, an age at which it would not be dropped for its time.
    EXPECT_TRUE(refused(laser(other, tick_clock_ms - 10)));
    EXPECT_TRUE(refused(destroy));
    // The refused destruction had no effect on the object.
    EXPECT_EQ(+server_object->life, +life_active);
    // Hits name others' objects.
    mpm_damage_object damage;
    damage.mp_id = int16_t(other);
    damage.source = int16_t(own->mp_id);
    damage.amount = 1;
    mpm_create_armor_anim mark;
    mark.mp_id = other;
    mark.sender = 1;
    EXPECT_FALSE(refused(damage));
    EXPECT_FALSE(refused(mark));
    // The mark was not just let through but really placed on the server's object.
    EXPECT_NE(impact_mark_from_handle(server_object->impact_marks), nullptr);
}

// ---- over loopback ----

class ObjectMessagesLoopback : public mp_fixture::NetObjectsLoopback {
protected:
    // The world clock moves a tick a step, so the state sender comes due.
    bool ticking_until(const std::function<bool()>& done, std::initializer_list<qvtest::net_peer*> peers) {
        // Repeats the step and the pumping of the peers until the condition holds; a step moves
        // the clock 100 ms and processes messages for the same span.
        return qvtest::net_until(
            done,
            [] {
                tick_clock_ms += 100;
                mp_process_messages(100);
            },
            peers);
    }
    void TearDown() override {
        person_standins_reset();
        NetObjectsLoopback::TearDown();
    }
};

// A commander walking on foot in a region a player watches: that player's
// machine receives its pose, posture and movement in place of positions.
TEST_F(ObjectMessagesLoopback, ACommanderOnFootWalksOnTheWatchersScreen) {
    // The peer states which region it watches before the person exists, so it should see the
    // person's poses from the first one on.
    auto mara = player("Mara", 1, {});
    mpm_observe_region watch;
    watch.region = region_a;
    mara->send_session(session_channel_game, replication_wire(watch), qvtest::net_delivery::certain);
    dynamic* body = make(person_type, region_a, 300);
    body->owner_slot = 66;
    zrItemMgr& items = item_manager_make(*body, 0);
    items.set_posture(0);
    items.set_movement(1);
    // The first pose must arrive before the posture is changed; otherwise the front of the list
    // could already show the second one.
    ASSERT_TRUE(ticking_until([&] { return !replication_received<mpm_character_state>(*mara).empty(); }, {mara.get()}));
    items.set_posture(1);
    items.set_movement(5);
    // Reading the last message is valid because the wait above has ensured that at least one is
    // there.
    ASSERT_TRUE(ticking_until(
        [&] {
            const auto got = replication_received<mpm_character_state>(*mara);
            return got.back().posture == 1 && got.back().motion == 5;
        },
        {mara.get()}));
    // The list is read anew and now spans both phases: its front still shows posture 0 with
    // movement 1.
    const auto got = replication_received<mpm_character_state>(*mara);
    EXPECT_EQ(int(got.front().posture), 0);
    EXPECT_EQ(int(got.front().motion), 1);
    EXPECT_EQ(int(got.front().mp_id), 300);
    EXPECT_TRUE(replication_received<mpm_pos_update>(*mara).empty());
    item_manager_release(*body);
}

}  // namespace
