// Received game traffic of any shape through the session layer's intake and
// the whole dispatch, as the server or as a client: no packet reads out of
// bounds, and whatever acts stays inside the tables.
// Input: a role byte (bit 0: a client), then packets, each a sender byte, an
// ENet channel byte, a 16-bit little-endian length and that many bytes.
// Fixture: three connected client records (slot 2 with its password
// pending), the server's record, ids taken by objects in the server's and in
// slot 1's range, four regions, one class and one object definition.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "world/world.h"

namespace {

struct fuzz_world {
    std::vector<std::unique_ptr<dynamic>> objects;
    fuzz_world() {
        region_count = 4;
        object_class_list.resize(1);
        objdef_table.resize(1);
        for (int i = 0; i < 4; ++i) {
            objects.push_back(std::make_unique<dynamic>());
            objects.back()->flags = object_is_dynamic;
        }
    }
};

void fuzz_fixture(fuzz_world& w, bool client) {
    session_channel_reset();
    mp_clients_reset();
    mp_ids_reset();
    mp_network_reset();
    multiplayer_program = true;
    network_client = client ? 1 : 0;
    dedicated_server = client ? 0 : 1;
    mp_own_slot = client ? 1 : 0;
    mp_client& server = mp_clients[0];
    server.is_server = 1;
    server.session_id = 0;
    server.player_no = 0;
    server.set_id_range(0);
    for (int slot = 1; slot <= 3; ++slot) {
        mp_client& c = mp_clients[slot];
        c.session_id = slot;
        c.player_no = slot;
        c.set_id_range(slot);
        ++mp_client_count;
    }
    mp_clients[2].password_attempts = 3;
    mp_clients[2].challenge = 1234;
    const int ids[] = {5, 8191, 8192, 8300};
    for (int i = 0; i < 4; ++i) {
        w.objects[size_t(i)]->mp_id = uint16_t(ids[i]);
        mp_objects[ids[i]] = head_handle(w.objects[size_t(i)].get());
    }
    session_channel = std::make_unique<SessionChannel>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz_world world;
    if (size < 1) return 0;
    const bool client = data[0] & 1;
    fuzz_fixture(world, client);
    size_t at = 1;
    while (at + 4 <= size) {
        const int sender = data[at];
        const uint8_t channel = data[at + 1];
        const size_t length = size_t(data[at + 2]) | size_t(data[at + 3]) << 8;
        at += 4;
        if (length > size - at) break;
        const uint8_t* packet = data + at;
        at += length;
        if (channel == platform::net_channel_control) {
            int id = 0;
            if (platform::net_read_welcome(packet, length, id) && id <= 0) std::abort();
            continue;
        }
        if (length > platform::net_max_packet) continue;  // the kit refuses larger packets
        session_channel->intake(sender, packet, length);
    }
    // The step's intake order: a client takes everything from its server;
    // the server takes channel 127, then 126, by the sender's record.
    if (client) {
        while (auto m = session_channel->take(-1, -1))
            if (m->getFrom() == mp_clients[0].session_id) Dispatch(*m, mp_clients[0]);
    } else {
        for (int channel : {session_channel_refusal, session_channel_game})
            while (auto m = session_channel->take(-1, channel))
                for (int slot = 1; slot <= mp_client_slots; ++slot)
                    if (mp_clients[slot].session_id == m->getFrom()) {
                        Dispatch(*m, mp_clients[slot]);
                        break;
                    }
    }
    for (const mp_client& c : mp_clients)
        if (c.is_connected() && (c.player_no < 0 || c.player_no > 32)) std::abort();
    session_channel_reset();
    return 0;
}
