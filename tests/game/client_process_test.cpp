// Players meet on a server, as processes: qvrnmp -s -console -nms on a free
// port, then two headless clients "qvrnmp +connect 127.0.0.1:PORT -console"
// named Ivo and Mara log on, played by input scripts (+input) and dumping
// their worlds at the end (+dump); each learns of the other, they chat and
// Ivo flies; Ivo quits and the server tells Mara; stopping the server
// brings Mara the disconnected notice.
// A scripted player beside a headless client docks, hits, trades cargo
// and is destroyed through the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"
#include "multiplayer/multiplayer.h"
#include "tests/game/support/demo_folder.h"
#include "tests/support/net_peer.h"
#include "tests/support/net_server_peer.h"
#include "tests/support/headless_process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Starts qvrnmp in `folder` without a display.
platform::process client_process_start(const fs::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), std::string(QV_BINARY_DIR) + "/programs/qvrnmp");
    return qvtest::start_headless(folder, args);
}

bool client_process_wait(const std::function<bool()>& done, int ms = 60000) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (done()) return true;
        platform::sleep_ms(50);
    }
    return done();
}

// The game messages of one type a scripted player received, in order (by
// type and length only: this process has no world to check ids against).
template <typename T>
std::vector<T> client_received(const qvtest::net_peer& p) {
    std::vector<T> out;
    for (const std::string& bytes : p.payloads(session_channel_game)) {
        T m;
        int32_t type = 0;
        if (bytes.size() != size_t(m.wire_length())) continue;
        std::memcpy(&type, bytes.data(), sizeof type);
        if (type != T::message_type) continue;
        std::memcpy(m.wire_data(), bytes.data(), bytes.size());
        out.push_back(m);
    }
    return out;
}

template <typename T>
void client_send(qvtest::net_peer& p, const T& m, qvtest::net_delivery how) {
    p.send_session(session_channel_game, std::string(reinterpret_cast<const char*>(m.wire_data()), size_t(m.wire_length())),
                   how);
}

// A running process's CPU time so far (user and system), in ms; -1 when its
// /proc entry cannot be read.
long client_cpu_ms(pid_t pid) {
    const std::string text = qvtest::read_file("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the command name, which sits in parentheses and may
    // hold spaces: utime and stime are the 12th and 13th after it.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    long utime = -1, stime = -1;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i == 12) utime = std::atol(field.c_str());
        if (i == 13) stime = std::atol(field.c_str());
    }
    if (utime < 0 || stime < 0) return -1;
    return (utime + stime) * 1000 / sysconf(_SC_CLK_TCK);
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

// Ivo's script, once he knows both players, types a chat line to all and
// opens the "Online" list; Mara's opens the list. Each list holds the
// other; the line reaches Mara and the server once and shows once on Ivo's.
TEST_F(ClientProcess, TwoPlayersMeetChatAndTheLeaversGo) {
    const fs::path server_dir = root.path() / "server";
    const std::string address = start_server(server_dir, {"/logchat"});
    ASSERT_FALSE(address.empty());
    const fs::path ivo_dir = client_folder("Ivo");
    const fs::path mara_dir = client_folder("Mara");
    root.write("ivo.txt",
               "0 call wait_players 2\n1 type ESC\n2 text Hello from Ivo\n30 type RETURN\n32 type A\n"
               "34 type SHIFT+ESC\n");
    root.write("mara.txt", "0 call wait_players 2\n1 type SHIFT+ESC\n");
    ivo = client_process_start(ivo_dir, {"+connect", address, "-console", "-l2", "/logchat", "+input",
                                         (root.path() / "ivo.txt").string()});
    ASSERT_TRUE(client_process_wait([&] { return client_file_has(server_dir / "qvsdebug.log", ": Ivo ("); }));
    mara = client_process_start(mara_dir, {"+connect", address, "-console", "-l2", "/logchat", "+input",
                                           (root.path() / "mara.txt").string()});
    ASSERT_TRUE(client_process_wait([&] { return client_file_has(server_dir / "qvsdebug.log", ": Mara ("); }));
    const std::string server_log = qvtest::read_file(server_dir / "qvsdebug.log");
    EXPECT_NE(server_log.find("connected as player no 1"), std::string::npos) << server_log;
    EXPECT_NE(server_log.find("connected as player no 2"), std::string::npos);
    // Ivo hears of Mara's arrival in his chat log.
    EXPECT_TRUE(client_process_wait([&] { return client_file_has(ivo_dir / "mpchatclient.log", "Mara ("); }))
        << qvtest::read_file(ivo_dir / "mpchatclient.log");

    // Each "Online" list holds the other player (the log names its rows
    // when they change).
    auto online_list_with = [](const fs::path& log, const std::string& name) {
        const std::string text = qvtest::read_file(log);
        for (size_t at = text.find("Popup list: Online|"); at != std::string::npos;
             at = text.find("Popup list: Online|", at + 1))
            if (text.substr(at, text.find('\n', at) - at).find(" " + name + " ") != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(client_process_wait([&] { return online_list_with(ivo_dir / "qvdebug.log", "Mara"); }))
        << qvtest::read_file(ivo_dir / "qvdebug.log");
    EXPECT_TRUE(client_process_wait([&] { return online_list_with(mara_dir / "qvdebug.log", "Ivo"); }))
        << qvtest::read_file(mara_dir / "qvdebug.log");
    // The chat line reaches Mara.
    ASSERT_TRUE(client_process_wait([&] { return client_file_has(mara_dir / "mpchatclient.log", "Hello from Ivo"); }))
        << qvtest::read_file(mara_dir / "mpchatclient.log");

    // Ivo quits: the server drops him and tells Mara, whose list loses him.
    kill(ivo.pid, SIGTERM);
    EXPECT_TRUE(client_process_wait([&] { return client_file_has(mara_dir / "mpchatclient.log", "Disconnecting Ivo"); }))
        << qvtest::read_file(mara_dir / "mpchatclient.log");
    EXPECT_TRUE(client_process_wait([&] {
        const std::string log = qvtest::read_file(mara_dir / "qvdebug.log");
        const size_t last = log.rfind("Popup list: Online|");
        return last != std::string::npos && log.substr(last, log.find('\n', last) - last).find(" Ivo ") == std::string::npos;
    })) << qvtest::read_file(mara_dir / "qvdebug.log");

    // The line was shown once everywhere: Mara's and the server's chat
    // logs, and Ivo's own.
    auto count = [](const fs::path& file, const std::string& text) {
        const std::string all = qvtest::read_file(file);
        int n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(mara_dir / "mpchatclient.log", "Hello from Ivo"), 1);
    EXPECT_EQ(count(server_dir / "mpchatserver.log", "Hello from Ivo"), 1);
    EXPECT_EQ(count(ivo_dir / "mpchatclient.log", "Ivo>Hello from Ivo"), 1);

    // The server stops: Mara's client shows that the server disconnected.
    kill(server.pid, SIGTERM);
    EXPECT_EQ(platform::wait_process(server), 0);
    EXPECT_TRUE(client_process_wait(
        [&] { return client_file_has(mara_dir / "qvdebug.log", "Notice: The server disconnected"); }))
        << qvtest::read_file(mara_dir / "qvdebug.log");
}

// A script file with a bad line stops the client before it connects, with
// the file, the line and the reason on standard error.
TEST_F(ClientProcess, ABadInputScriptIsRefusedBeforeConnecting) {
    const fs::path ivo_dir = client_folder("Ivo");
    root.write("bad.txt", "0 type ESC\n1 text\n");
    const std::string script = (root.path() / "bad.txt").string();
    const std::string command = "cd '" + ivo_dir.string() + "' && '" + QV_BINARY_DIR + "/programs/qvrnmp' +connect 127.0.0.1:1 -console +input '" +
                                script + "' 2>&1";
    unsetenv("DISPLAY");
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string said;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) said.append(buffer, n);
    const int status = pclose(out);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 2) << said;
    EXPECT_NE(said.find("qvrnmp: +input " + script + ": line 2: expected key down"), std::string::npos) << said;
}

// The position after "WHAT (" in the object block of a dump that carries
// `net_line` ("     net 8449" or "     net 8449 copy").
std::vector<double> client_dump_vector(const std::string& dump, const std::string& net_line, const char* what) {
    const size_t net = dump.find(net_line + "\n");
    if (net == std::string::npos) return {};
    const size_t object = dump.rfind("\n  #", net);
    const size_t at = dump.find(std::string(what) + " (", object);
    double x = 0, y = 0, z = 0;
    if (object == std::string::npos || at == std::string::npos || at > net ||
        std::sscanf(dump.c_str() + at + std::strlen(what), " (%lf, %lf, %lf)", &x, &y, &z) != 3)
        return {};
    return {x, y, z};
}

double client_distance(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != 3 || b.size() != 3) return -1;
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

int client_dump_number(const std::string& dump, const std::string& before) {
    const size_t at = dump.find(before);
    return at == std::string::npos ? 0 : std::atoi(dump.c_str() + at + before.size());
}

// Each player's craft becomes a network copy on the server and on the other
// player's machine, made once from the creation its master answers. Ivo
// flies by his script; both clients end together and their world dumps
// agree on where his craft went, within a second of its flight.
TEST_F(ClientProcess, EachPlayersCraftIsCopiedOnTheOthersMachine) {
    const fs::path server_dir = root.path() / "server";
    const std::string address = start_server(server_dir, {});
    ASSERT_FALSE(address.empty());
    const fs::path ivo_dir = client_folder("Ivo");
    const fs::path mara_dir = client_folder("Mara");
    // Ivo holds the thrust key; after five seconds of it he says so.
    root.write("ivo.txt", "0 call wait_players 2\n1 key down W\n50 type ESC\n51 text Flown\n70 type RETURN\n72 type A\n");
    root.write("mara.txt", "0 call wait_players 2\n");
    const fs::path ivo_dump = root.path() / "ivo_dump.txt";
    const fs::path mara_dump = root.path() / "mara_dump.txt";
    ivo = client_process_start(ivo_dir, {"+connect", address, "-console", "-l2", "+input",
                                         (root.path() / "ivo.txt").string(), "+dump", ivo_dump.string()});
    ASSERT_TRUE(client_process_wait([&] { return client_file_has(server_dir / "qvsdebug.log", ": Ivo ("); }));
    mara = client_process_start(mara_dir, {"+connect", address, "-console", "-l2", "/logchat", "+input",
                                           (root.path() / "mara.txt").string(), "+dump", mara_dump.string()});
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

    // Mara only waits while Ivo flies: her client, which draws nothing,
    // sleeps between its ticks and so uses a small share of one core (one
    // that started each frame at once used all the core it was given).
    const long mara_cpu_before = client_cpu_ms(mara.pid);
    const auto waited_from = std::chrono::steady_clock::now();

    // Ivo has flown; both clients end at once and write their dumps.
    ASSERT_TRUE(client_process_wait([&] { return client_file_has(mara_dir / "mpchatclient.log", "Flown"); }))
        << qvtest::read_file(mara_dir / "mpchatclient.log");
    const long waited_ms = long(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - waited_from).count());
    const long mara_cpu_after = client_cpu_ms(mara.pid);
    ASSERT_GE(mara_cpu_before, 0);
    ASSERT_GE(mara_cpu_after, 0);  // an unreadable second figure must not pass as no CPU
    const long mara_cpu = mara_cpu_after - mara_cpu_before;
    EXPECT_LT(mara_cpu, waited_ms / 2) << "Mara's client used " << mara_cpu << " ms of CPU in " << waited_ms << " ms";
    kill(mara.pid, SIGTERM);
    kill(ivo.pid, SIGTERM);
    EXPECT_EQ(platform::wait_process(mara), 0);
    EXPECT_EQ(platform::wait_process(ivo), 0);
    mara = ivo = {};
    const std::string ivo_world = qvtest::read_file(ivo_dump);
    const std::string mara_world = qvtest::read_file(mara_dump);
    const int ivo_craft = client_dump_number(ivo_world, "player object net ");
    const int mara_craft = client_dump_number(mara_world, "player object net ");
    ASSERT_GE(ivo_craft, 8192) << ivo_world;
    ASSERT_LT(ivo_craft, 8448);
    ASSERT_GE(mara_craft, 8448) << mara_world;
    const std::string ivo_own = "     net " + std::to_string(ivo_craft);
    const std::string ivo_copy = ivo_own + " copy";
    // Each copy made once: one object a machine under the other's id.
    auto lines = [](const std::string& dump, const std::string& line) {
        int n = 0;
        for (size_t at = dump.find(line + "\n"); at != std::string::npos; at = dump.find(line + "\n", at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(lines(mara_world, ivo_copy), 1) << mara_world;
    EXPECT_EQ(lines(ivo_world, "     net " + std::to_string(mara_craft) + " copy"), 1) << ivo_world;
    EXPECT_EQ(copies_in(qvtest::read_file(mara_dir / "qvdebug.log"), 8192), 1);
    EXPECT_EQ(copies_in(qvtest::read_file(ivo_dir / "qvdebug.log"), 8448), 1);

    // Where Ivo started, where his own dump has him and where Mara's copy
    // is: he flew, and the copy is where he is, within a second of his flight.
    std::vector<double> start(3);
    const size_t start_at = ivo_world.find("player start (");
    ASSERT_NE(start_at, std::string::npos) << ivo_world;
    ASSERT_EQ(std::sscanf(ivo_world.c_str() + start_at, "player start (%lf, %lf, %lf)", &start[0], &start[1], &start[2]), 3);
    const std::vector<double> own = client_dump_vector(ivo_world, ivo_own, "position");
    const std::vector<double> velocity = client_dump_vector(ivo_world, ivo_own, "velocity");
    const std::vector<double> copy = client_dump_vector(mara_world, ivo_copy, "position");
    const double flown = client_distance(own, start);
    const double speed = client_distance(velocity, {0, 0, 0});
    EXPECT_GT(flown, 100.0) << ivo_world;
    EXPECT_GT(speed, 20.0) << ivo_world;
    EXPECT_GE(client_distance(copy, own), 0.0);
    EXPECT_LE(client_distance(copy, own), speed + 10.0) << "flown " << flown << " m at " << speed << " m/s";
    EXPECT_NEAR(client_distance(copy, start), flown, speed + 10.0);
}

// Nobody listens at the port: the join times out, and the client shows the
// connect-failed notice after the connecting one (the console closes it at
// once) and ends its run in order, not with a fatal error.
TEST_F(ClientProcess, NoServerAtThePortBringsTheConnectFailedNotice) {
    uint16_t port = 0;
    {
        // A port just free: the kit's own socket, opened and closed again.
        platform::net_session probe;
        probe.set_listen_address("127.0.0.1");
        ASSERT_TRUE(probe.create("probe"));
        port = probe.listen_port();
    }
    const fs::path ivo_dir = client_folder("Ivo");
    ivo = client_process_start(ivo_dir, {"+connect", "127.0.0.1:" + std::to_string(port), "-console", "-l2"});
    ASSERT_TRUE(ivo.valid());
    int status = -1;
    ASSERT_TRUE(client_process_wait([&] { return waitpid(ivo.pid, &status, WNOHANG) == ivo.pid; }, 180000))
        << qvtest::read_file(ivo_dir / "qvdebug.log");
    ivo = {};
    EXPECT_TRUE(WIFEXITED(status));
    const std::string log = qvtest::read_file(ivo_dir / "qvdebug.log");
    const size_t connecting = log.find("Notice: Connecting to the server...");
    const size_t failed = log.find("Notice: Could not log on to the server|OK");
    ASSERT_NE(connecting, std::string::npos) << log;
    ASSERT_NE(failed, std::string::npos) << log;
    EXPECT_LT(connecting, failed);
    EXPECT_EQ(log.find("FATAL ERROR"), std::string::npos) << log;
    EXPECT_NE(log.find("-- Game shutting down --"), std::string::npos) << log;
}

// A server that takes the connection but never answers the logon: the
// client gives up and shows the connect-failed notice (with its close row)
// after the connecting one.
TEST_F(ClientProcess, ALogonNobodyAnswersBringsTheConnectFailedNotice) {
    qvtest::net_server_peer silent;  // welcomes the peer, never answers its logon
    const fs::path ivo_dir = client_folder("Ivo");
    ivo = client_process_start(ivo_dir, {"+connect", "127.0.0.1:" + std::to_string(silent.port), "-console", "-l2"});
    ASSERT_TRUE(ivo.valid());
    const fs::path log = ivo_dir / "qvdebug.log";
    EXPECT_TRUE(client_process_wait(
        [&] {
            silent.pump();
            return client_file_has(log, "Notice: Could not log on to the server|OK");
        },
        180000))
        << qvtest::read_file(log);
    const std::string text = qvtest::read_file(log);
    EXPECT_LT(text.find("Notice: Connecting to the server..."), text.find("Notice: Could not log on to the server|OK"));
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

// A scripted player (Pia) and a headless client (Ivo) meet on a server. Pia
// tows and the server links the tow; she docks and the others hear it; her
// hits on an object the server masters are applied there, whose status
// brings her the lower hull, and a hit past the hull destroys it; her hits
// on Ivo's craft are applied by his machine; her craft's end is announced with
// who did it; last, her damage past the hull of Ivo's craft ends it on his
// machine and everybody hears of it.
TEST_F(ClientProcess, HitsDockingAndDestructionPassBetweenPlayers) {
    const fs::path server_dir = root.path() / "server";
    const std::string address = start_server(server_dir, {});
    ASSERT_FALSE(address.empty());
    const fs::path ivo_dir = client_folder("Ivo");
    ivo = client_process_start(ivo_dir, {"+connect", address, "-console", "-l2", "/logchat"});
    // Ivo's craft is copied on the server (ids from 8192).
    ASSERT_TRUE(client_process_wait([&] {
        const std::string log = qvtest::read_file(server_dir / "qvsdebug.log");
        return log.find("mp_id 819") != std::string::npos && log.find("assigned to (") != std::string::npos;
    })) << qvtest::read_file(server_dir / "qvsdebug.log");

    qvtest::net_peer pia(uint16_t(std::atoi(address.c_str() + address.rfind(':') + 1)));
    // Every wait from here on services Pia's end of the link, also while it
    // watches Ivo's files: a peer that leaves the server's reliable packets
    // unanswered for the link's timeout is dropped, as a real client's would
    // be, and a loaded machine can take that long to write Ivo's lines.
    auto until = [&](const std::function<bool()>& done, int ms = 30000) {
        return client_process_wait([&] {
            pia.pump();
            return done();
        }, ms);
    };
    ASSERT_TRUE(until([&] { return !client_received<mpm_logon_ok>(pia).empty(); }));
    client_send(pia, mp_logon_message(1, 2, "Pia", "Ark", "fig", 0, pia.id, 0, 0), qvtest::net_delivery::reliable);
    ASSERT_TRUE(until([&] {
        for (const mpm_send_chat& m : client_received<mpm_send_chat>(pia))
            if (std::string(m.text).find("Pia (Ark) connected") != std::string::npos) return true;
        return false;
    }));
    // Ivo's craft: the first of his ids the server made a copy of; its
    // creation tells its region, which Pia then watches.
    int craft = 0;
    {
        const std::string log = qvtest::read_file(server_dir / "qvsdebug.log");
        for (size_t at = log.find("assigned to ("); at != std::string::npos && craft == 0;
             at = log.find("assigned to (", at + 1)) {
            const int id = std::atoi(log.c_str() + log.rfind("mp_id ", at) + 6);
            if (id >= 8192 && id < 8448) craft = id;
        }
    }
    ASSERT_NE(craft, 0);
    // Pia's own craft beside Ivo's, of its class, as her body.
    mpm_send_create ask;
    ask.mp_id = craft;
    client_send(pia, ask, qvtest::net_delivery::certain);
    mpm_req_upgrades maxima;
    maxima.mp_id = int16_t(craft);
    client_send(pia, maxima, qvtest::net_delivery::certain);
    ASSERT_TRUE(until([&] {
        return !client_received<mpm_create_object>(pia).empty() && !client_received<mpm_send_upgrades>(pia).empty();
    })) << client_received<mpm_create_object>(pia).size() << " " << client_received<mpm_send_upgrades>(pia).size();
    mpm_observe_region watch;
    watch.region = client_received<mpm_create_object>(pia).back().region;
    client_send(pia, watch, qvtest::net_delivery::certain);
    mpm_create_object own = client_received<mpm_create_object>(pia).back();
    const int pia_craft = 8448 + 1;
    own.mp_id = int16_t(pia_craft);
    own.position[0] += 500;
    own.state_flags = 0x0008 | 0x0200 | 0x0040;
    client_send(pia, own, qvtest::net_delivery::certain);
    // Her motion makes Ivo's machine ask for her craft.
    for (int i = 0; i < 4; ++i) {
        mpm_pos_update move;
        move.mp_id = int16_t(pia_craft);
        move.region = own.region;
        std::memcpy(move.position, own.position, sizeof move.position);
        move.axis1[0] = 127;
        move.axis2[1] = 127;
        move.state_flags = own.state_flags;
        move.sender = 2;
        client_send(pia, move, qvtest::net_delivery::plain);
        // Let it travel.
        for (int ms = 0; ms < 500; ms += 50) {
            pia.pump();
            platform::sleep_ms(50);
        }
    }

    // Pia's craft takes a second object of hers in tow: the server links
    // the two, and what it tells of the towed object says it is towed.
    {
        mpm_create_object second = own;
        second.mp_id = int16_t(pia_craft + 1);
        second.position[0] += 200;
        second.state_flags = 0;
        client_send(pia, second, qvtest::net_delivery::certain);
        mpm_tractor tow;
        tow.mp_id = int16_t(pia_craft);
        tow.towed = int16_t(pia_craft + 1);
        tow.sender = 2;
        client_send(pia, tow, qvtest::net_delivery::certain);
        mpm_send_create tell;
        tell.mp_id = pia_craft + 1;
        client_send(pia, tell, qvtest::net_delivery::certain);
        EXPECT_TRUE(until([&] {
            for (const mpm_create_object& m : client_received<mpm_create_object>(pia))
                if (m.mp_id == pia_craft + 1 && (m.state_flags & 0x0010)) return true;
            return false;
        })) << qvtest::read_file(server_dir / "qvsdebug.log");
    }

    // Pia docks at Ivo's craft: the dock message returns to her and the
    // others hear where she logged on.
    mpm_dock_station dock;
    dock.sender = 2;
    dock.mp_id = int16_t(pia_craft);
    dock.station = int16_t(craft);
    dock.state_flags = uint16_t(own.state_flags | 0x0080);
    client_send(pia, dock, qvtest::net_delivery::certain);
    ASSERT_TRUE(until([&] { return !client_received<mpm_dock_station>(pia).empty(); }));
    EXPECT_EQ(int(client_received<mpm_dock_station>(pia).back().station), craft);
    EXPECT_TRUE(until([&] { return client_file_has(ivo_dir / "mpchatclient.log", "Pia (Ark) has logged on at"); }, 60000))
        << qvtest::read_file(ivo_dir / "mpchatclient.log");

    // A hit on the hull alone of an object the server masters, moving where
    // Pia watches: the server applies it and its status brings the hull;
    // then a hit past the hull destroys it, and the others hear of it. The
    // world goes on meanwhile: a server object can leave Pia's view (a jump,
    // a collision) or dock and vanish before a hit arrives; then the next
    // one that moves where she watches is tried.
    int target = 0;
    std::vector<int> tried;
    mpm_damage_object hit;
    bool hurt = false;
    bool destroyed = false;
    for (int attempt = 0; attempt < 4 && !destroyed; ++attempt) {
        target = 0;
        ASSERT_TRUE(until([&] {
            for (const mpm_pos_update& m : client_received<mpm_pos_update>(pia))
                if (m.mp_id > 0 && m.mp_id < 8192 && std::find(tried.begin(), tried.end(), int(m.mp_id)) == tried.end())
                    target = m.mp_id;
            return target != 0;
        }));
        tried.push_back(target);
        maxima.mp_id = int16_t(target);
        client_send(pia, maxima, qvtest::net_delivery::certain);
        ASSERT_TRUE(until([&] { return client_received<mpm_send_upgrades>(pia).back().mp_id == target; }));
        const int32_t target_hull = client_received<mpm_send_upgrades>(pia).back().hull_max;
        ASSERT_GT(target_hull, 0);
        hit.mp_id = int16_t(target);
        hit.source = int16_t(pia_craft);
        hit.amount = target_hull / 4 + 1;
        hit.options = 1;
        client_send(pia, hit, qvtest::net_delivery::certain);
        hurt = until([&] {
            for (const mpm_status_update& m : client_received<mpm_status_update>(pia))
                if (m.mp_id == target && m.hull_percent < 100 && m.hull_percent > 0) return true;
            return false;
        }, 8000);
        if (!hurt) continue;
        // Past the hull at once. The server tells every removal of the id
        // from here on: a destruction, or the object leaving the world.
        const size_t heard = client_received<mpm_destroy_object>(pia).size();
        hit.amount = 4 * target_hull;
        client_send(pia, hit, qvtest::net_delivery::certain);
        int reason = -1;
        ASSERT_TRUE(until([&] {
            const std::vector<mpm_destroy_object> removals = client_received<mpm_destroy_object>(pia);
            for (size_t i = heard; i < removals.size() && reason < 0; ++i)
                if (removals[i].mp_id == target) reason = removals[i].reason;
            return reason >= 0;
        })) << qvtest::read_file(server_dir / "qvsdebug.log");
        destroyed = reason == 1;
    }
    EXPECT_TRUE(hurt) << [&] {
        std::string seen;
        for (const mpm_status_update& m : client_received<mpm_status_update>(pia))
            seen += std::to_string(m.mp_id) + ":" + std::to_string(m.hull_percent) + " ";
        return seen;
    }();
    ASSERT_TRUE(destroyed) << qvtest::read_file(server_dir / "qvsdebug.log");

    // Hits of ten units on Ivo's craft, past its shield, go through the
    // server to his machine, its master, which applies them; his status
    // brings Pia the lower hull. A craft's hit takes a share from the hull
    // and the rest, up to a component's whole condition, from one component
    // drawn at random, which may be the one whose loss ends the craft: a
    // small hit lowers the hull without that lottery, while the world's own
    // fire on his craft goes on for as long as the test runs. Hits and
    // statuses travel as plain datagrams, sent once (a status only on a
    // change), which a loaded machine may still lose. A hit that landed
    // shows in his log, which he writes as he goes; a hit is sent again only
    // when it never landed or its status never came back, at most six times.
    {
        mpm_damage_object on_ivo;
        on_ivo.mp_id = int16_t(craft);
        on_ivo.source = int16_t(pia_craft);
        on_ivo.amount = 10;
        on_ivo.options = 1;
        // His log's lines of Pia's hits of that size (her craft's name there
        // follows its state, such as "(deployed)").
        auto landed = [&] {
            const std::string log = qvtest::read_file(ivo_dir / "qvdebug.log");
            const std::string start = std::to_string(on_ivo.amount) + " unit hit on ";
            int n = 0;
            for (size_t at = 0; at < log.size();) {
                size_t end = log.find('\n', at);
                if (end == std::string::npos) end = log.size();
                const std::string_view line(log.data() + at, end - at);
                if (line.starts_with(start) && line.find(" by TER/MIL Pia (") != std::string_view::npos) ++n;
                at = end + 1;
            }
            return n;
        };
        auto lower_hull = [&] {
            for (const mpm_status_update& m : client_received<mpm_status_update>(pia))
                if (m.mp_id == craft && m.hull_percent < 100 && m.hull_percent > 0) return true;
            return false;
        };
        bool lowered = false;
        for (int attempt = 0; attempt < 6 && !lowered; ++attempt) {
            const int before = landed();
            client_send(pia, on_ivo, qvtest::net_delivery::certain);
            if (!until([&] { return landed() > before; }, 20000)) continue;  // lost on the way
            lowered = until(lower_hull, 30000);
        }
        EXPECT_GE(landed(), 1) << qvtest::read_file(ivo_dir / "qvdebug.log");
        EXPECT_TRUE(lowered) << qvtest::read_file(ivo_dir / "qvdebug.log");
    }

    // Pia's hold of 17 rows goes to the server in two batches and comes
    // back so when she asks for it.
    for (int first = 0; first < 17; first += 16) {
        mpm_send_contents hold;
        hold.mp_id = int16_t(pia_craft);
        hold.contents_revision = 5;
        for (int row = first; row < std::min(17, first + 16); ++row) {
            hold.counts[row - first] = int16_t(row + 1);
            hold.items[row - first] = int16_t(100 + row);
        }
        client_send(pia, hold, qvtest::net_delivery::certain);
    }
    mpm_req_contents ask_hold;
    ask_hold.mp_id = int16_t(pia_craft);
    // After both batches (certain delivery keeps their order).
    client_send(pia, ask_hold, qvtest::net_delivery::certain);
    ASSERT_TRUE(until([&] { return client_received<mpm_send_contents>(pia).size() >= 2; }));
    {
        const auto back = client_received<mpm_send_contents>(pia);
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(int(back[0].counts[15]), 16);
        EXPECT_EQ(int(back[0].items[15]), 115);
        EXPECT_EQ(int(back[1].counts[0]), 17);
        EXPECT_EQ(int(back[1].items[0]), 116);
        EXPECT_EQ(int(back[1].counts[1]), 0);
        EXPECT_EQ(int(back[1].contents_revision), 5);
    }

    // Pia's craft, her body, is destroyed by Ivo's: the server tells
    // everybody who did it, and Ivo's machine removes its copy.
    mpm_destroy_object end;
    end.mp_id = int16_t(pia_craft);
    end.killer = int16_t(craft);
    end.reason = 1;
    client_send(pia, end, qvtest::net_delivery::certain);
    ASSERT_TRUE(until([&] {
        for (const mpm_send_chat& m : client_received<mpm_send_chat>(pia))
            if (std::string(m.text).rfind("Player Pia (Ark) destroyed by ", 0) == 0) return true;
        return false;
    }));
    EXPECT_TRUE(until([&] { return client_file_has(ivo_dir / "qvdebug.log", "mp_id 8449 ("); }, 60000))
        << qvtest::read_file(ivo_dir / "qvdebug.log");

    // Damage past the hull of Ivo's craft: his machine destroys it, and
    // the server and Pia get the destruction and the line of whose it was.
    mpm_damage_object past;
    past.mp_id = int16_t(craft);
    past.amount = 1000000;
    past.options = 1;
    bool gone = false;
    for (int attempt = 0; attempt < 4 && !gone; ++attempt) {
        client_send(pia, past, qvtest::net_delivery::certain);
        gone = client_process_wait([&] {
            pia.pump();
            for (const mpm_destroy_object& m : client_received<mpm_destroy_object>(pia))
                if (m.mp_id == craft && m.reason == 1) return true;
            return false;
        }, 10000);
    }
    EXPECT_TRUE(gone) << qvtest::read_file(ivo_dir / "qvdebug.log");
    EXPECT_TRUE(until([&] {
        for (const mpm_send_chat& m : client_received<mpm_send_chat>(pia))
            if (std::string(m.text).rfind("Player Ivo (", 0) == 0) return true;
        return false;
    })) << qvtest::read_file(server_dir / "qvsdebug.log");
}

}  // namespace
