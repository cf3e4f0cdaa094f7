// The dedicated server with -gtl as a process, its registry entry pointing
// at the fake lobby library (tests/support/fake_lobby.cpp), which records
// every call to a file: the server publishes its record at start, a scripted
// client's logon publishes at once with the player counted, and SIGTERM logs
// out. A lobby library that others may write is refused with its status line
// and the server runs on without the lobby.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "tests/game/support/demo_folder.h"
#include "tests/support/headless_process.h"
#include "tests/support/net_peer.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using qvtest::net_peer;

// Each test calls start_server() itself, so it can still change the library or the environment
// that SetUp prepared; the child process reads both only once it is started.
class LobbyProcess : public testing::Test {
protected:
    void SetUp() override {
        lobby_dir = config.path() / "lobby";
        calls_file = config.path() / "calls.txt";
        fs::create_directories(lobby_dir);
        // Permissions are set explicitly because the modes left by creating and copying depend on
        // the umask and the source file. 0755 leaves out write access for group and others, which
        // the second test shows to be grounds for refusing the library.
        fs::permissions(lobby_dir, fs::perms(0755));
        fs::copy_file(std::string(QV_BINARY_DIR) + "/tests/fake_lobby/liblobby.so", lobby_dir / "liblobby.so");
        fs::permissions(lobby_dir / "liblobby.so", fs::perms(0755));
        config.write("lobby/lobby_login.ini", "[lobby]\nlogin=operator\npassword=s3cret\n");
        fs::permissions(lobby_dir / "lobby_login.ini", fs::perms(0600));
        config.write("xdg/quorvex/registry.ini", "[lobby]\npath=" + lobby_dir.string() + "\n");
        set_env("XDG_CONFIG_HOME", (config.path() / "xdg").c_str());
        set_env("QV_FAKE_LOBBY_LOG", calls_file.c_str());
        // A value inherited from the calling shell would otherwise reach the server and change how
        // the fake library behaves.
        for (const char* name : {"QV_FAKE_LOBBY_FAIL", "QV_FAKE_LOBBY_ID", "QV_FAKE_LOBBY_CLOCK"}) set_env(name, nullptr);
    }
    void TearDown() override {
        // Once `ended` is set, the process has been waited for, and its pid may belong to another
        // process, so it must not be signalled again.
        if (process.valid() && !ended) {
            kill(process.pid, SIGKILL);
            platform::wait_process(process);
        }
        for (auto& [name, value] : saved_env)
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
    }
    void set_env(const std::string& name, const char* value) {
        // Only the first call for a name saves the old value; a second call would otherwise record
        // the test's own value as the one to restore. An empty optional means the variable was not
        // set, so TearDown unsets it.
        if (!saved_env.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_env[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name.c_str(), value, 1);
        else unsetenv(name.c_str());
    }
    // qvrnmp -s -console -gtl with server_type 1 (so without -nms); the
    // master and LAN addresses stay on loopback.
    void start_server() {
        // A failed ASSERT here returns only from this helper, which is why the tests wrap the call
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(qvtest::build_demo_folder(game.path()));
        game.write("qvsetupmp.ini",
                   "[server]\nserver_port=0\nserver_type=1\nserver_client_limit=8\nserver_name=Lobby Test\n"
                   "metaserverIP=127.0.0.1\nmetaserverPORT=9100\nlan_query_address=127.0.0.1\n");
        process = qvtest::start_headless(
            game.path(), {std::string(QV_BINARY_DIR) + "/programs/qvrnmp", "-s", "-console", "-l2", "-gtl"});
        ASSERT_TRUE(process.valid());
        ASSERT_TRUE(wait_for([&] {
            const std::string log = debug_log();
            const size_t at = log.find(" Init Succeeded");
            if (at == std::string::npos) return false;
            // The configured port is 0, so the port in use is taken from the log: the last " : "
            // before the success text is found, its three characters are skipped, and atoi stops
            // at the first non-digit. A line with " : 5000 Init Succeeded" gives 5000.
            port = uint16_t(std::atoi(log.c_str() + log.rfind(" : ", at) + 3));
            return true;
        })) << debug_log();
    }
    // With WNOHANG, waitpid returns 0 while the child runs. When it has exited, the same call
    // reaps it, so the caller must then set `ended`.
    bool running() {
        int status = 0;
        return waitpid(process.pid, &status, WNOHANG) == 0;
    }
    // Polls up to 1200 times with 50 ms sleeps, about 60 seconds. The condition is tested before
    // the process, so a result already reached counts even if the server has just exited. A
    // timeout returns false without recording a failure; the caller has to assert on it.
    bool wait_for(const std::function<bool()>& done, const std::function<void()>& step = nullptr) {
        for (int i = 0; i < 1200; ++i) {
            if (done()) return true;
            if (!running()) {
                ended = true;
                ADD_FAILURE() << "the server ended:\n" << debug_log();
                return false;
            }
            if (step) step();
            platform::sleep_ms(50);
        }
        return false;
    }
    int stop() {
        kill(process.pid, SIGTERM);
        // Set before the wait, so TearDown leaves the reaped process alone.
        ended = true;
        return platform::wait_process(process);
    }
    std::string debug_log() const { return qvtest::read_file(game.path() / "qvsdebug.log"); }
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::istringstream in(qvtest::read_file(calls_file));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::vector<std::string> registrations() const {
        std::vector<std::string> out;
        for (const std::string& line : calls())
            if (line.rfind("register ", 0) == 0) out.push_back(line);
        return out;
    }

    qvtest::TempDir game, config;
    fs::path lobby_dir, calls_file;
    std::map<std::string, std::optional<std::string>> saved_env;
    platform::process process;
    bool ended = false;
    uint16_t port = 0;
};

TEST_F(LobbyProcess, TheServerPublishesALogonAtOnceAndLogsOutOnSigterm) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_TRUE(wait_for([&] { return registrations().size() == 1; })) << qvtest::read_file(calls_file);
    EXPECT_NE(registrations()[0].find(" name=Lobby Test description=1.00.05: Dedicated "), std::string::npos);
    EXPECT_NE(registrations()[0].find(" port=" + std::to_string(port) + " limit=8 count=0 "), std::string::npos)
        << registrations()[0];
    EXPECT_TRUE(wait_for([&] { return debug_log().find(": Lobby Server ID 4242\n") != std::string::npos; }))
        << debug_log();

    net_peer peer(port);
    // The peer advances only when pumped, so the wait does it between checks. The logon below
    // needs the id, hence the wait for the welcome first.
    ASSERT_TRUE(wait_for([&] { return peer.welcomed; }, [&] { peer.pump(); }));
    const mpm_logon_ok own = mp_logon_message(1, 2, "Ann", "Ark", "fig", 0, peer.id, 0, 0);
    peer.send_session(session_channel_game,
                      std::string(reinterpret_cast<const char*>(own.wire_data()), size_t(own.wire_length())));
    // The join, then the logon with the player's line.
    ASSERT_TRUE(wait_for(
        [&] {
            // One snapshot serves both checks, since the server may append to the file between two
            // reads. The three registrations are the start, the join and the logon.
            const std::vector<std::string> r = registrations();
            return r.size() >= 3 && r.back().find("Ann (Ark ") != std::string::npos;
        },
        [&] { peer.pump(); }))
        << qvtest::read_file(calls_file);
    EXPECT_NE(registrations().back().find(" count=1 "), std::string::npos) << registrations().back();

    EXPECT_EQ(stop(), 0);
    std::vector<std::string> names;
    for (const std::string& line : calls()) names.push_back(line.substr(0, line.find(' ')));
    const std::vector<std::string> start = {"new_client", "open", "login", "select_game", "new_server_record",
                                            "update", "update", "register"};
    // Eight opening calls plus three closing ones: with at least 11 entries the two ranges
    // compared below stay in bounds and do not overlap.
    ASSERT_GE(names.size(), start.size() + 3);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + long(start.size())), start);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"close", "delete_record", "delete_client"}));
    EXPECT_NE(calls()[1].find("host=127.0.0.1 port=9100"), std::string::npos) << calls()[1];
}

TEST_F(LobbyProcess, ALibraryOthersMayWriteIsRefusedAndTheServerRunsOn) {
    // Must come before the start, and replaces the 0755 from SetUp with a mode that lets others
    // write.
    fs::permissions(lobby_dir / "liblobby.so", fs::perms(0777));
    ASSERT_NO_FATAL_FAILURE(start_server());
    const std::string line = ": Lobby: Could not load the lobby library (" +
                             fs::canonical(lobby_dir / "liblobby.so").string() + " is writable by other users).\n";
    EXPECT_TRUE(wait_for([&] { return debug_log().find(line) != std::string::npos; })) << debug_log();
    // A peer is still taken.
    net_peer peer(port);
    ASSERT_TRUE(wait_for([&] { return peer.welcomed; }, [&] { peer.pump(); }));
    EXPECT_EQ(stop(), 0);
    // Read after the server has exited, so a call made during shutdown would show up too.
    EXPECT_TRUE(calls().empty()) << qvtest::read_file(calls_file);
}

}  // namespace
