// Remote administration requests of any shape through the server's handler:
// no request reads past its payload, and the ban list and the administrator
// stay consistent.
// Input: messages, each a sender byte (its low two bits: session 1, 2 or 3),
// a 16-bit little-endian length and that many payload bytes.
// Fixture: remote administration on with password "pw" from 127.0.0.1 and
// 10.1.2.3, two connected records (session 1 at 127.0.0.1, session 2 at
// 10.1.2.3; session 3 has none, so it may not administer), one banned
// address, no kit session (replies go nowhere).
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "multiplayer/multiplayer.h"

namespace {

void admin_fuzz_fixture() {
    session_channel_reset();
    mp_clients_reset();
    mp_ids_reset();
    mp_network_reset();
    multiplayer_program = true;
    network_client = 0;
    dedicated_server = 1;
    mp_clients[0].is_server = 1;
    mp_clients[0].session_id = 0;
    const char* addresses[] = {"UDP@127.0.0.1:5000", "UDP@10.1.2.3:5001"};
    for (int slot = 1; slot <= 2; ++slot) {
        mp_client& c = mp_clients[slot];
        c.session_id = slot;
        c.player_no = slot;
        c.set_id_range(slot);
        mp_set_address(c, addresses[slot - 1]);
        ++mp_client_count;
    }
    ban_list.clear();
    ban_list.add(0x0A000009u);
    qvrsa_server.start("pw", "127.0.0.1, 10.1.2.3");
    session_channel = std::make_unique<SessionChannel>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    admin_fuzz_fixture();
    size_t at = 0;
    while (at + 3 <= size) {
        const int sender = 1 + data[at] % 3;
        const size_t length = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
        at += 3;
        if (length > size - at) break;
        const SessionChannel::Message message(sender, session_channel_admin, data + at, int32_t(length));
        qvrsa_server.handle(*session_channel, message);
        at += length;
        if (qvrsa_server.admin_logged_in && qvrsa_server.admin_session < 1) std::abort();
        for (size_t i = 0; i < ban_list.addresses().size(); ++i)
            for (size_t j = i + 1; j < ban_list.addresses().size(); ++j)
                if (ban_list.addresses()[i] == ban_list.addresses()[j]) std::abort();
    }
    qvrsa_server.stop();
    ban_list.clear();
    session_channel_reset();
    return 0;
}
