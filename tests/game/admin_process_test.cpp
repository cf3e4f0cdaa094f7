// The qvadmin tool against the dedicated server as a process, both on
// loopback: with a remote password, two scripted players logged on from
// 127.0.0.2 and 127.0.0.3 and the tool from 127.0.0.1: status lists every
// connected peer with the tool's own slot, a ban drops the player with its
// notice and refuses its next logon, the list, an unban of an address not
// listed, an echo, a wrong password that grants nothing, no server. Without
// a remote password, or from an address not allowed, the tool is refused
// while the players go on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "tests/game/support/server_process.h"
#include "tests/support/net_peer.h"
#include "tests/support/test_support.h"

namespace {

using qvtest::net_peer;

struct admin_result {
    int code = -1;
    std::string output;
};

// Runs qvadmin with the password in its environment (none for ""), pumping
// the scripted players meanwhile: a peer that goes unserviced while the tool
// runs would time out.
admin_result admin_run(const std::string& arguments, const std::string& password,
                       std::initializer_list<net_peer*> peers = {}) {
    const std::string command = (password.empty() ? "env -u QV_ADMIN_PASSWORD " : "QV_ADMIN_PASSWORD=" + password + " ") +
                                QV_BINARY_DIR + "/tools/qvadmin/qvadmin " + arguments + " 2>/dev/null";
    admin_result r;
    std::atomic<bool> done{false};
    std::thread tool([&] {
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            size_t n = 0;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
            const int status = pclose(pipe);
            r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        done = true;
    });
    while (!done) {
        for (net_peer* p : peers) p->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    tool.join();
    return r;
}

std::vector<std::string> admin_chat(const net_peer& p) {
    std::vector<std::string> out;
    for (const std::string& bytes : p.payloads(session_channel_game)) {
        mp_decoded d;
        if (mp_decode(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), d) == mp_decode_result::ok &&
            d.message().type == 10)
            out.push_back(d.as<mpm_send_chat>().text);
    }
    return out;
}

bool admin_pump_until(const std::function<bool()>& done, std::initializer_list<net_peer*> peers) {
    return qvtest::net_until(done, nullptr, peers, 10000);
}

// A scripted player from `from`, logged on with its name.
std::unique_ptr<net_peer> admin_player(uint16_t port, const char* from, const char* name, const char* ship) {
    auto p = std::make_unique<net_peer>(port, net_peer::protocol, from);
    net_peer* raw = p.get();
    EXPECT_TRUE(admin_pump_until([&] { return !raw->payloads(session_channel_game).empty(); }, {raw}));
    const mpm_logon_ok own = mp_logon_message(1, 2, name, ship, "fig", 0, raw->id, 0, 0);
    raw->send_session(session_channel_game,
                      std::string(reinterpret_cast<const char*>(own.wire_data()), size_t(own.wire_length())));
    EXPECT_TRUE(admin_pump_until([&] { return !admin_chat(*raw).empty(); }, {raw}));
    return p;
}

TEST(AdminProcess, TheToolAdministersARunningServer) {
    qvtest::TempDir dir;
    qvtest::server_process server;
    ASSERT_NO_FATAL_FAILURE(
        server.start(dir, "[server]\nserver_port=0\nserver_client_limit=8\nremote_password=Kestrel9\n"));
    const std::string at = "127.0.0.1:" + std::to_string(server.port) + " ";
    auto ann = admin_player(server.port, "127.0.0.2", "Ann", "Ark");
    auto bob = admin_player(server.port, "127.0.0.3", "Bob", "Bay");

    admin_result r = admin_run(at + "status", "Kestrel9", {ann.get(), bob.get()});
    EXPECT_EQ(r.code, 0) << r.output;
    const size_t header = r.output.find("\nZUDI ");
    ASSERT_NE(header, std::string::npos) << r.output;
    EXPECT_EQ(r.output.substr(0, header), "Server version 1.00.05");
    EXPECT_NE(r.output.find(" : players 3/8\nAnn (Ark) : 127.0.0.2\nBob (Bay) : 127.0.0.3\n () : 127.0.0.1\n"
                            "End of players\n"),
              std::string::npos)
        << r.output;
    r = admin_run(at + "version", "", {ann.get(), bob.get()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output, "Server version 1.00.05\n");

    for (int twice = 0; twice < 2; ++twice) {
        r = admin_run(at + "ban 127.0.0.2", "Kestrel9", {ann.get(), bob.get()});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.output, "Server version 1.00.05\nDone\n");
    }
    ASSERT_TRUE(admin_pump_until([&] { return ann->disconnected; }, {ann.get(), bob.get()}));
    EXPECT_EQ(ann->drop_code, uint32_t(platform::net_drop_banned));
    EXPECT_EQ(admin_chat(*ann).back(), "You are banned from this server");
    net_peer again(server.port, net_peer::protocol, "127.0.0.2");
    ASSERT_TRUE(admin_pump_until([&] { return again.disconnected; }, {&again, bob.get()}));
    EXPECT_EQ(again.drop_code, uint32_t(platform::net_drop_banned));

    r = admin_run(at + "list", "Kestrel9", {bob.get()});
    EXPECT_EQ(r.output, "Server version 1.00.05\n127.0.0.2\nDone\n");
    r = admin_run(at + "unban 10.9.8.7", "Kestrel9", {bob.get()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output, "Server version 1.00.05\nDone\n");
    r = admin_run(at + "echo 'are you there'", "Kestrel9", {bob.get()});
    EXPECT_EQ(r.output, "Server version 1.00.05\nare you there\n");

    // A wrong password answers so and grants nothing.
    r = admin_run(at + "ban 127.0.0.3", "Kestrel8", {bob.get()});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.output, "Server version 1.00.05\nPassword wrong\n");
    r = admin_run(at + "list", "Kestrel9", {bob.get()});
    EXPECT_EQ(r.output, "Server version 1.00.05\n127.0.0.2\nDone\n");
    r = admin_run(at + "status", "", {bob.get()});
    EXPECT_EQ(r.code, 1);  // no password: the tool asks for one and sends nothing

    const size_t before = bob->payloads(session_channel_game).size();
    EXPECT_TRUE(admin_pump_until([&] { return bob->payloads(session_channel_game).size() > before; }, {bob.get()}));
    EXPECT_FALSE(bob->disconnected);
    const std::string log = server.stopped();
    EXPECT_NE(log.find("QVRSA Ban IP 127.0.0.2"), std::string::npos) << log;
    EXPECT_EQ(log.find("Kestrel9"), std::string::npos);

    // Nobody listens at the port any more.
    EXPECT_EQ(admin_run(at + "version", "").code, 3);
}

// Remote administration off, or not from this address: the tool is refused
// and the player goes on.
TEST(AdminProcess, OffOrFromAnotherAddressTheToolIsRefused) {
    for (const char* settings : {"[server]\nserver_port=0\n",
                                 "[server]\nserver_port=0\nremote_password=Kestrel9\nremote_admin_from=127.0.0.2\n"}) {
        SCOPED_TRACE(settings);
        qvtest::TempDir dir;
        qvtest::server_process server;
        ASSERT_NO_FATAL_FAILURE(server.start(dir, settings));
        auto bob = admin_player(server.port, "127.0.0.3", "Bob", "Bay");
        const admin_result r = admin_run("127.0.0.1:" + std::to_string(server.port) + " status", "Kestrel9", {bob.get()});
        EXPECT_EQ(r.code, 4) << r.output;
        const size_t before = bob->payloads(session_channel_game).size();
        EXPECT_TRUE(
            admin_pump_until([&] { return bob->payloads(session_channel_game).size() > before; }, {bob.get()}));
        EXPECT_FALSE(bob->disconnected);
    }
}

}  // namespace
