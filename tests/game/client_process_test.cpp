// Players meet on a server, as processes: qvrnmp -s -console -nms on a free
// port, then two headless clients "qvrnmp +connect 127.0.0.1:PORT -console"
// named Ivo and Mara log on; each learns of the other; Ivo quits and the
// server tells Mara; stopping the server brings Mara the disconnected notice.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "platform/platform.h"
#include "multiplayer/multiplayer.h"
#include "tests/game/support/demo_folder.h"
#include "tests/support/net_server_peer.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Starts qvrnmp in `folder` without a display.
platform::process client_process_start(const fs::path& folder, std::vector<std::string> args) {
    if (!getenv("LSAN_OPTIONS"))
        setenv("LSAN_OPTIONS", (std::string("suppressions=") + QV_SOURCE_DIR + "/tools/lsan.supp").c_str(), 1);
    const std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    args.insert(args.begin(), std::string(QV_BINARY_DIR) + "/programs/qvrnmp");
    platform::process p;
    {
        qvtest::ScopedCwd cwd(folder);
        p = platform::start_process(args);
    }
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    return p;
}

bool client_process_wait(const std::function<bool()>& done, int ms = 60000) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (done()) return true;
        platform::sleep_ms(50);
    }
    return done();
}

bool client_file_has(const fs::path& file, const std::string& text) {
    return qvtest::read_file(file).find(text) != std::string::npos;
}

class ClientProcess : public testing::Test {
protected:
    void TearDown() override {
        for (platform::process* p : {&server, &ivo, &mara})
            if (p->valid() && int(kill(p->pid, 0)) == 0) {
                kill(p->pid, SIGKILL);
                platform::wait_process(*p);
            }
    }
    // A client's working folder with its player name.
    fs::path client_folder(const char* name) {
        const fs::path folder = root.path() / name;
        fs::create_directories(folder);
        EXPECT_TRUE(qvtest::build_demo_folder(folder));
        root.write(std::string(name) + "/qvconfig.ini", std::string("[multiplayer]\nMPName=") + name + "\n");
        return folder;
    }
    // A server on a free port in its demo folder (-l2 and `extra`): its
    // address once it reported the port, else "".
    std::string start_server(const fs::path& folder, std::vector<std::string> extra) {
        fs::create_directories(folder);
        if (!qvtest::build_demo_folder(folder)) return "";
        std::vector<std::string> args = {"-s", "-console", "-nms", "-l2"};
        args.insert(args.end(), extra.begin(), extra.end());
        server = client_process_start(folder, args);
        if (!server.valid()) return "";
        int port = 0;
        const bool up = client_process_wait([&] {
            const std::string log = qvtest::read_file(folder / "qvsdebug.log");
            const size_t at = log.find(" Init Succeeded");
            if (at == std::string::npos) return false;
            port = std::atoi(log.c_str() + log.rfind(" : ", at) + 3);
            return true;
        });
        return up ? "127.0.0.1:" + std::to_string(port) : "";
    }
    qvtest::TempDir root;
    platform::process server, ivo, mara;
};

TEST_F(ClientProcess, TwoPlayersMeetAndTheLeaversGo) {
    const fs::path server_dir = root.path() / "server";
    const std::string address = start_server(server_dir, {"/logchat"});
    ASSERT_FALSE(address.empty());
    const fs::path ivo_dir = client_folder("Ivo");
    const fs::path mara_dir = client_folder("Mara");
    ivo = client_process_start(ivo_dir, {"+connect", address, "-console", "-l2", "/logchat"});
    ASSERT_TRUE(client_process_wait([&] { return client_file_has(server_dir / "qvsdebug.log", ": Ivo ("); }));
    mara = client_process_start(mara_dir, {"+connect", address, "-console", "-l2", "/logchat"});
    ASSERT_TRUE(client_process_wait([&] { return client_file_has(server_dir / "qvsdebug.log", ": Mara ("); }));
    const std::string server_log = qvtest::read_file(server_dir / "qvsdebug.log");
    EXPECT_NE(server_log.find("connected as player no 1"), std::string::npos) << server_log;
    EXPECT_NE(server_log.find("connected as player no 2"), std::string::npos);
    // Ivo hears of Mara's arrival in his chat log.
    EXPECT_TRUE(client_process_wait([&] { return client_file_has(ivo_dir / "mpchatclient.log", "Mara ("); }))
        << qvtest::read_file(ivo_dir / "mpchatclient.log");

    // Ivo quits: the server drops him and tells Mara.
    kill(ivo.pid, SIGTERM);
    EXPECT_TRUE(client_process_wait([&] { return client_file_has(mara_dir / "mpchatclient.log", "Disconnecting Ivo"); }))
        << qvtest::read_file(mara_dir / "mpchatclient.log");

    // The server stops: Mara's client shows that the server disconnected.
    kill(server.pid, SIGTERM);
    EXPECT_EQ(platform::wait_process(server), 0);
    EXPECT_TRUE(client_process_wait(
        [&] { return client_file_has(mara_dir / "qvdebug.log", "Notice: The server disconnected"); }))
        << qvtest::read_file(mara_dir / "qvdebug.log");
}

// Each player's craft becomes a network copy on the server and on the other
// player's machine, made once from the creation its master answers.
TEST_F(ClientProcess, EachPlayersCraftIsCopiedOnTheOthersMachine) {
    const fs::path server_dir = root.path() / "server";
    const std::string address = start_server(server_dir, {});
    ASSERT_FALSE(address.empty());
    const fs::path ivo_dir = client_folder("Ivo");
    const fs::path mara_dir = client_folder("Mara");
    ivo = client_process_start(ivo_dir, {"+connect", address, "-console", "-l2"});
    ASSERT_TRUE(client_process_wait([&] { return client_file_has(server_dir / "qvsdebug.log", ": Ivo ("); }));
    mara = client_process_start(mara_dir, {"+connect", address, "-console", "-l2"});
    ASSERT_TRUE(client_process_wait([&] { return client_file_has(server_dir / "qvsdebug.log", ": Mara ("); }));
    // Ivo is player 1 (ids from 8192), Mara player 2 (ids from 8448).
    auto copies_in = [](const std::string& log, int first) {
        int n = 0;
        for (size_t at = log.find("assigned to ("); at != std::string::npos; at = log.find("assigned to (", at + 1)) {
            const size_t id_at = log.rfind("mp_id ", at);
            const int id = std::atoi(log.c_str() + id_at + 6);
            n += id >= first && id < first + 256 ? 1 : 0;
        }
        return n;
    };
    EXPECT_TRUE(client_process_wait([&] {
        const std::string log = qvtest::read_file(server_dir / "qvsdebug.log");
        return copies_in(log, 8192) >= 1 && copies_in(log, 8448) >= 1;
    })) << qvtest::read_file(server_dir / "qvsdebug.log");
    EXPECT_TRUE(client_process_wait([&] { return copies_in(qvtest::read_file(mara_dir / "qvdebug.log"), 8192) >= 1; }))
        << qvtest::read_file(mara_dir / "qvdebug.log");
    EXPECT_TRUE(client_process_wait([&] { return copies_in(qvtest::read_file(ivo_dir / "qvdebug.log"), 8448) >= 1; }))
        << qvtest::read_file(ivo_dir / "qvdebug.log");
    // Made once each.
    EXPECT_EQ(copies_in(qvtest::read_file(mara_dir / "qvdebug.log"), 8192), 1);
    EXPECT_EQ(copies_in(qvtest::read_file(ivo_dir / "qvdebug.log"), 8448), 1);
}

// A server of another version: the client shows the mismatch notice, which
// the console closes, and the run ends.
TEST_F(ClientProcess, AnotherVersionShowsTheMismatchAndTheRunEnds) {
    qvtest::net_server_peer scripted;
    const fs::path ivo_dir = client_folder("Ivo");
    ivo = client_process_start(ivo_dir, {"+connect", "127.0.0.1:" + std::to_string(scripted.port), "-console", "-l2"});
    ASSERT_TRUE(ivo.valid());
    ASSERT_TRUE(client_process_wait([&] {
        scripted.pump();
        return scripted.has_client();
    }));
    mpm_logon_ok ack = mp_logon_message(0, 0, "", "", "", 1, 1, 0, 0);
    mp_set_text(ack.version, "2.00.00");
    scripted.send(std::string(reinterpret_cast<const char*>(ack.wire_data()), size_t(ack.wire_length())));
    int status = -1;
    ASSERT_TRUE(client_process_wait([&] {
        scripted.pump();
        return waitpid(ivo.pid, &status, WNOHANG) == ivo.pid;
    }));
    ivo = {};
    EXPECT_TRUE(WIFEXITED(status));
    const std::string log = qvtest::read_file(ivo_dir / "qvdebug.log");
    EXPECT_NE(log.find("Notice: CLIENT VERSION 1.00.05 INCOMPATIBLE WITH SERVER VERSION 2.00.00|OK"), std::string::npos)
        << log;
}

}  // namespace
