#pragma once
// The dedicated server's side in the test process: a kit session listening
// on 127.0.0.1 with a free port as the session channel, and record 0 as the
// server's own record.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "multiplayer/multiplayer.h"
#include "platform/platform.h"

namespace qvtest {

// The port the server listens on; 0 when the host could not be made.
inline uint16_t open_loopback_server() {
    session_channel = std::make_unique<SessionChannel>();
    auto kit = std::make_unique<platform::net_session>();
    kit->set_listen_address("127.0.0.1");
    kit->set_listen_port(0);
    EXPECT_TRUE(kit->create("Ravelin_1"));
    const uint16_t port = kit->listen_port();
    session_channel->setSession(std::move(kit));
    mp_client& server = mp_clients[0];
    server.is_server = 1;
    server.session_id = 0;
    server.player_no = 0;
    server.set_id_range(0);
    return port;
}

}  // namespace qvtest
