/*
 * Puts the process-wide state of the multiplayer code into a known condition before each test and
 * clears it afterwards, so that tests can share one process. `NetObjects` resets the globals, then
 * fills the regions and class tables; a test next picks a role, adds player records and objects,
 * and reads back what was recorded or hands a message to `Dispatch`. `NetObjectsLoopback` builds
 * on it but turns recording off and opens a server port, so its messages travel between the server
 * step and scripted peers. Both work on globals such as `mp_clients`, `mp_objects` and `regions`,
 * so the base `SetUp` has to run before a derived fixture sets its own role or hooks.
 */
#pragma once
// Networked objects in process: three regions, four classes (a fighter, a
// station, a marine and none), the player records standing for connected
// players without a network, and recorded transmissions. The tests of the
// object messages derive their fixtures from `NetObjects`.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "multiplayer/logon.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/replication.h"
#include "multiplayer/session.h"
#include "world/world.h"
#include "tests/multiplayer/loopback_server.h"
#include "tests/support/net_peer.h"

namespace mp_fixture {

// These values index `objdef_table` and are the third field of the class rows in `SetUp`. Index 0
// gets an entry too but has no class row, and `type_total` sizes the tables, so a new type goes
// before it.
enum : int { fighter_type = 1, station_type = 2, person_type = 3, type_total = 4 };
enum : int { region_a, region_b, region_nul, region_total };

// Filled by the chat hook that `SetUp` installs, with the text alone: the sender is dropped. Being
// inline, it is one list for all the test sources of a program.
inline std::vector<std::string> replication_chat;

inline void replication_name_set(dynamic& d, const char* text) {
    // The record owns its name block, so the old one is given back before the handle is
    // overwritten.
    block_free(d.custom_name);
    d.custom_name = block_alloc(std::strlen(text) + 1, "replication_test", __LINE__);
    std::memcpy(block_bytes(d.custom_name).data(), text, std::strlen(text));
}

template <typename T>
mp_decoded replication_decoded(const T& m) {
    // Copies the message object itself, not its wire image, and skips `mp_decode` with its checks.
    // It suits tests that call an action directly; `receive` takes the full path.
    mp_decoded d;
    std::memcpy(d.storage, &m, sizeof m);
    return d;
}

class NetObjects : public testing::Test {
protected:
    void SetUp() override {
        mp_clients_reset();
        mp_ids_reset();
        mp_network_reset();
        mp_logon_reset();
        mp_replication_reset();
        session_channel_reset();
        standin_reset();
        standin_recording = true;
        multiplayer_program = true;
        tick_clock_ms = 0;
        replication_chat.clear();
        mp_host_hooks.chat_add_line = [](int64_t, int, const char* text) { replication_chat.push_back(text); };
        world_import = {};

        // Placing each name by its enum value keeps the region numbers equal to `region_a`,
        // `region_b` and `region_nul`. The list is turned into file bytes and read back, so the
        // regions come from the real reader.
        std::vector<connect_region_desc> list(region_total);
        list[region_a].names = {"Sol", "", "", "", ""};
        list[region_b].names = {"Vega", "", "", "", ""};
        list[region_nul].names = {"NulSpace", "", "", "", ""};
        auto bytes = connect_file_bytes(list);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(connect_read(*bytes, "connect.dat"), "");

        objdef_table.assign(type_total, objdef{});
        objdef_table[person_type].class_type = 5;
        objdef_table[fighter_type].class_type = 22;
        objdef_table[fighter_type].class_flags = 0x20;
        objdef_table[fighter_type].shield_base = 100;
        objdef_table[fighter_type].hull_base = 500;
        objdef_table[station_type].class_type = 24;
        objdef_table[station_type].wreck_minutes = 3;
        for (objdef& d : objdef_table) d.turret_count = d.mount_count = d.tube_count = d.bay_count = d.pod_count = -1;
        object_class_list.assign(type_total, {"", "", 0});
        objdef_count = type_total;
        std::vector<class_desc> classes = {
            {"FIGHTER", 1201, fighter_type}, {"STATION", 1301, station_type}, {"MARINE", 1501, person_type}};
        auto class_bytes = class_file_bytes(classes);
        ASSERT_TRUE(class_bytes);
        ASSERT_EQ(class_read(*class_bytes, "objclass.dat"), "");
        // Transmissions now land in `mp_transmissions`, where `sent` and `sent_as` look. A fixture
        // that needs real traffic sets this to false after calling this `SetUp`, not before.
        mp_transmit_recording = true;
    }
    void TearDown() override {
        // Objects and tags are removed while the regions and class tables still stand; those
        // tables are freed further down.
        for (int i = 0; i < region_count; ++i) {
            region& r = regions[i];
            // The head of the list is looked up afresh on each round, because the object just
            // found has been unlinked and deleted.
            while (dynamic* d = dynamic_resolve(r.objects)) {
                r.remove_dynamic(d, true);
                d->release(false);
                delete d;
            }
            while (ti_tag* tag = ti_tag_from_handle(r.ti_tags)) r.remove_ti_tag(tag);
        }
        session_channel_reset();
        mp_clients_reset();
        mp_ids_reset();
        mp_network_reset();
        mp_replication_reset();
        mp_host_hooks = {};
        world_import = {};
        dynamics_import.player_craft = nullptr;
        program_mode_reset();
        class_free_all();
        objdef_table.clear();
        object_class_list.clear();
        objdef_count = 0;
        connect_free();
        standin_reset();
        standin_recording = false;
        tick_clock_ms = 0;
    }

    // This process as the dedicated server, or as the client of slot 1.
    static void as_server() {
        dedicated_server = 1;
        network_client = 0;
        mp_clients[0].is_server = 1;
        mp_clients[0].session_id = 0;
        mp_clients[0].player_no = 0;
        mp_clients[0].set_id_range(0);
    }
    // Call this after `SetUp`, whose resets come first. Slot 0 stands for the server with session
    // id 0, and this process takes slot 1, which `connect` gives session id 101.
    static void as_client() {
        dedicated_server = 0;
        network_client = 1;
        mp_own_slot = 1;
        mp_clients[0].is_server = 1;
        mp_clients[0].session_id = 0;
        mp_clients[0].player_no = 0;
        mp_clients[0].set_id_range(0);
        connect(1);
    }
    // A connected player record (no network: transmissions are recorded).
    static mp_client& connect(int slot, int region_id = -1) {
        mp_client& c = mp_clients[slot];
        // Slot 2 gets session id 102, for example, which keeps player records distinct from each
        // other and from the server's 0.
        c.session_id = 100 + slot;
        c.player_no = slot;
        c.set_id_range(slot);
        c.region = int16_t(region_id);
        return c;
    }
    // An object of class type `type` listed in region `r` with id `id`.
    static dynamic* make(int type, int r, int id, bool remote = false) {
        // The region's list is what lets `TearDown` find and delete the object, so a test must not
        // delete it while it is still listed.
        auto* d = new dynamic;
        d->init(&regions[r], type, nullptr, false, false);
        regions[r].add_dynamic(d, nullptr);
        d->life = life_active;
        d->mp_id = uint16_t(id);
        // Id 0 means not networked here: the object is in its region but cannot be found through
        // `mp_objects`.
        if (id) mp_objects[id] = head_handle(d);
        if (remote) d->flags |= object_remote;
        return d;
    }
    // The slots and forces of the recorded transmissions of one type.
    static std::vector<std::pair<int, bool>> sent(int type) {
        std::vector<std::pair<int, bool>> out;
        for (const mp_transmission& t : mp_transmissions) {
            int32_t wire_type = 0;
            // A wire image begins with its four-byte type; copying it out avoids an unaligned
            // read.
            std::memcpy(&wire_type, t.wire.data(), sizeof wire_type);
            if (wire_type == type) out.emplace_back(t.slot, t.force);
        }
        return out;
    }
    template <typename T>
    static std::vector<T> sent_as() {
        std::vector<T> out;
        for (const mp_transmission& t : mp_transmissions) {
            int32_t wire_type = 0;
            std::memcpy(&wire_type, t.wire.data(), sizeof wire_type);
            if (wire_type != T::message_type) continue;
            T m;
            // Overwrites the message with as many bytes as were recorded, relying on the type
            // match above for the length to fit `T`.
            std::memcpy(m.wire_data(), t.wire.data(), t.wire.size());
            out.push_back(m);
        }
        return out;
    }
    // A received message through the whole intake (checks and action).
    template <typename T>
    static bool receive(mp_client& from, const T& m) {
        // The packet carries the session id of `from`, so it looks as if that record sent it. A
        // true result does not prove that the message acted: a type held back by the password gate
        // also returns true, so check the effect itself.
        SessionChannel::Message packet(from.session_id, session_channel_game, m.wire_data(), m.wire_length());
        return Dispatch(packet, from);
    }
    static mpm_create_object creation(int id, int r = region_a, int type = fighter_type) {
        mpm_create_object m;
        m.mp_id = int16_t(id);
        m.region = int16_t(r);
        m.class_index = int16_t(type);
        m.race = 2;
        m.caste = 3;
        m.position[0] = 10;
        m.position[1] = 20;
        m.position[2] = 300;
        // Two axes, forward (0, 1, 0) and then (-1, 0, 0), which is a heading of 90 degrees. The
        // motion test starts its master at the same yaw, so a change here must be made there too.
        const double axes[6] = {0, 1, 0, -1, 0, 0};
        std::memcpy(m.orientation, axes, sizeof axes);
        m.ground_height = 50;
        return m;
    }
};


// ---- over loopback: the server in this process, scripted players ----

template <typename T>
inline std::string replication_wire(const T& m) {
    return std::string(reinterpret_cast<const char*>(m.wire_data()), size_t(m.wire_length()));
}

// The game messages of one type a peer received, in order.
template <typename T>
inline std::vector<T> replication_received(const qvtest::net_peer& p) {
    std::vector<T> out;
    for (const std::string& bytes : p.payloads(session_channel_game)) {
        mp_decoded d;
        // Payloads that fail to decode are skipped silently, so the size of the result counts only
        // well-formed messages of this type.
        if (mp_decode(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), d) != mp_decode_result::ok)
            continue;
        if (d.message().type == T::message_type) out.push_back(d.as<T>());
    }
    return out;
}

class NetObjectsLoopback : public NetObjects {
protected:
    void SetUp() override {
        NetObjects::SetUp();
        dedicated_server = 1;
        network_client = 0;
        mp_transmit_recording = false;
        mp_host_hooks.ms_to_next_tick = [] { return 0; };
        port = qvtest::open_loopback_server();
        ASSERT_NE(port, 0);
    }
    // Runs the server's network step between checks of `done`; the result is false if the
    // condition was not met, so callers should assert on it.
    bool step_until(const std::function<bool()>& done, std::initializer_list<qvtest::net_peer*> peers) {
        return qvtest::net_until(done, [] { mp_process_messages(100); }, peers);
    }
    // A scripted player admitted and logged on as `name`.
    std::unique_ptr<qvtest::net_peer> player(const char* name, int slot, std::initializer_list<qvtest::net_peer*> others) {
        // `slot` is the caller's forecast of where the server will put the peer, and the first
        // wait fails if it lands elsewhere. Peers already connected go in `others` so that they
        // are pumped meanwhile.
        auto p = std::make_unique<qvtest::net_peer>(port);
        qvtest::net_peer* raw = p.get();
        auto pump_all = [&] {
            mp_process_messages(100);
            for (qvtest::net_peer* o : others) o->pump();
        };
        // The logon below carries the peer's id, so admission has to finish first. These are
        // EXPECT checks because an ASSERT cannot be used in a function that returns a value; after
        // a failure the peer is still returned.
        EXPECT_TRUE(qvtest::net_until([&] { return mp_clients[slot].session_id == raw->id && raw->welcomed; }, pump_all,
                                      {raw}));
        p->send_session(session_channel_game,
                        replication_wire(mp_logon_message(3, 4, name, "Ark", "fig", 0, raw->id, 0, 0)));
        EXPECT_TRUE(qvtest::net_until([&] { return mp_clients[slot].logged_on != 0; }, pump_all, {raw}));
        return p;
    }
    uint16_t port = 0;
};


}  // namespace mp_fixture
