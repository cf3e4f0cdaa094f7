// The lobby-service client against the fake lobby library
// (tests/support/fake_lobby.cpp), which records every call to a file: the
// start and its record, each failing step, load and login-file refusals,
// the rules text, the publications (once a minute, at once on a join, a
// logon, an extra message and a leave) and the logout at close.
#include "multiplayer/lobby.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "multiplayer/clients.h"
#include "multiplayer/logon.h"
#include "multiplayer/network.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/server_settings.h"
#include "multiplayer/session.h"
#include "platform/platform.h"
#include "tests/multiplayer/loopback_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/net_peer.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;
using qvtest::net_delivery;
using qvtest::net_peer;

// Each variant is built into its own folder under the same file name, so one can be copied over
// the other in the test's lobby folder.
std::string fake_library(const char* variant = "fake_lobby") {
    return std::string(QV_BINARY_DIR) + "/tests/" + variant + "/liblobby.so";
}

template <typename T>
std::string wire(const T& m) {
    // The length is passed explicitly because a message may contain zero bytes, which would
    // otherwise end the string early.
    return std::string(reinterpret_cast<const char*>(m.wire_data()), size_t(m.wire_length()));
}

// Public: the arrangement rows of the tables reach the fixture by reference.
class Lobby : public testing::Test {
public:
    // Arranges a start that succeeds: library, registry entry and login file in place, server type
    // 1 and the lobby switched on. Each test then spoils or changes only what it is about. The
    // reset comes first, because it would clear the settings made further down.
    void SetUp() override {
        reset_all();
        // This port is the one expected in the recorded "open" call.
        mp_settings_path = dir.write("qvsetupmp.ini", "[server]\nmetaserverPORT=9100\n").string();
        lobby_dir = dir.path() / "lobby";
        calls_file = dir.path() / "calls.txt";
        // The registry file is looked up below XDG_CONFIG_HOME, so this keeps the tests away from
        // the user's own configuration.
        set_env("XDG_CONFIG_HOME", (dir.path() / "config").c_str());
        set_env("QV_FAKE_LOBBY_LOG", calls_file.c_str());
        // Removed, not set to empty, so that values from the shell that runs the tests cannot make
        // the fake library fail or shift its clock.
        for (const char* name : {"QV_FAKE_LOBBY_FAIL", "QV_FAKE_LOBBY_ID", "QV_FAKE_LOBBY_CLOCK"}) set_env(name, nullptr);
        install_library();
        write_registry("[lobby]\npath=" + lobby_dir.string() + "\n");
        write_login("[lobby]\nlogin=operator\npassword=s3cret\n", 0600);
        server_type = 1;
        server_client_limit = 8;
        std::snprintf(server_name, sizeof server_name, "%s", "Far Moon");
        lobby_on = 1;
    }
    void TearDown() override {
        // The program state is reset while the test's environment is still in place. After that
        // each variable gets its old value back, or is removed if it had none.
        reset_all();
        for (auto& [name, value] : saved_env)
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
    }
    static void reset_all() {
        session_channel_reset();
        lobby_reset();
        mp_clients_reset();
        mp_ids_reset();
        mp_network_reset();
        mp_logon_reset();
        mp_server_settings_reset();
        program_mode_reset();
        no_master_server = false;
        lobby_on = 0;
        world_import.radio_message_post = nullptr;
        mp_host_hooks = {};
        tick_clock_ms = 0;
    }
    void set_env(const std::string& name, const char* value) {
        // Only the first change of a variable saves its value. A test that sets the same one
        // several times, as with the clock, would otherwise save its own value as the original.
        if (!saved_env.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_env[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name.c_str(), value, 1);
        else unsetenv(name.c_str());
    }
    // Also serves to repair what a test has broken: it overwrites the library and sets both modes
    // again. The modes are explicit because the loader refuses a library or folder that others may
    // write to, and the umask could leave either in that state.
    void install_library(const char* variant = "fake_lobby") {
        fs::create_directories(lobby_dir);
        fs::permissions(lobby_dir, fs::perms(0755));
        fs::copy_file(fake_library(variant), lobby_dir / "liblobby.so", fs::copy_options::overwrite_existing);
        fs::permissions(lobby_dir / "liblobby.so", fs::perms(0755));
    }
    void write_registry(const std::string& text) { dir.write("config/quorvex/registry.ini", text); }
    void write_login(const std::string& text, int mode) {
        fs::create_directories(lobby_dir);
        dir.write("lobby/lobby_login.ini", text);
        // The mode is set after the write, so it holds whatever mode the file was created with.
        // The login file is refused when the group or others can read it.
        fs::permissions(lobby_dir / "lobby_login.ini", fs::perms(mode));
    }
    // Reads the file afresh on each call, so the result is always up to date. Tests that expect no
    // call at all rely on an absent file giving an empty list.
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::istringstream in(qvtest::read_file(calls_file));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The first word of each call.
    std::vector<std::string> call_names() const {
        std::vector<std::string> names;
        for (const std::string& line : calls()) names.push_back(line.substr(0, line.find(' ')));
        return names;
    }
    // A publication ends in one "register" call, so the size of this list is the number of
    // publications so far. "update" calls are left out since a start makes two of them.
    std::vector<std::string> registrations() const {
        std::vector<std::string> out;
        for (const std::string& line : calls())
            if (line.rfind("register ", 0) == 0) out.push_back(line);
        return out;
    }
    // Looks for the name with a space before and "=" after it, so " id=4242 " gives "4242". The
    // value ends at the next space, so a text of several words gives only its first. The rules may
    // contain spaces and stand last, so they run to the end of the line. A missing field gives
    // "(none)", which differs from an empty one.
    static std::string field(const std::string& line, const std::string& name) {
        const size_t at = line.find(" " + name + "=");
        if (at == std::string::npos) return "(none)";
        const size_t begin = at + name.size() + 2;
        return name == "rules" ? line.substr(begin) : line.substr(begin, line.find(' ', begin) - begin);
    }

    qvtest::TempDir dir;
    fs::path lobby_dir, calls_file;
    // An empty optional means that the variable was not set before, which is not the same as set
    // to an empty text.
    std::map<std::string, std::optional<std::string>> saved_env;
};

TEST_F(Lobby, WithoutServerType1OrWithNmsTheStartSucceedsAndPublishesNothing) {
    const struct {
        int type;
        bool nms;
    } rows[] = {{0, false}, {2, false}, {1, true}};
    for (const auto& r : rows) {
        lobby_reset();
        server_type = r.type;
        no_master_server = r.nms;
        // The start reports success here, since a server that does not use the lobby has not
        // failed. Even a forced publication must then do nothing.
        EXPECT_TRUE(lobby_start(2302, 4)) << r.type << r.nms;
        lobby_publish(true);
        EXPECT_FALSE(lobby_is_active());
        EXPECT_EQ(lobby_status_text(), "");
    }
    EXPECT_TRUE(calls().empty()) << qvtest::read_file(calls_file);
}

TEST_F(Lobby, TheStartLogsInSelectsGame4AndPublishesTheFilledRecord) {
    const struct {
        int dedicated, fleet;
        const char* password;
        const char* description;
    } rows[] = {{1, 0, "", "1.00.05: Dedicated "},
                {0, 1, "pw", "1.00.05: Fleet Password "},
                {0, 0, "", "1.00.05: "},
                {1, 1, "pw", "1.00.05: Dedicated Fleet Password "}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.description);
        lobby_reset();
        // The next start writes a new file, so the indexes into calls() below begin at 0 for every
        // row.
        fs::remove(calls_file);
        server_dedicated = r.dedicated;
        server_fleet = r.fleet;
        std::snprintf(server_password, sizeof server_password, "%s", r.password);
        ASSERT_TRUE(lobby_start(2302, 4));
        // The order is part of the test: the record is updated once as set up and once more with
        // its rules, and only then registered.
        EXPECT_EQ(call_names(), (std::vector<std::string>{"new_client", "open", "login", "select_game",
                                                           "new_server_record", "update", "update", "register"}));
        const std::vector<std::string> c = calls();
        ASSERT_EQ(c.size(), 8u);
        // The "new_client" line ends with the client's handle. The later calls must carry the same
        // one, and its value differs from run to run, so it is read here and not written out.
        const std::string client = c[0].substr(c[0].rfind(' ') + 1);
        EXPECT_NE(client, "0");
        EXPECT_EQ(c[1], "open " + client + " host=127.0.0.1 port=9100 -> 0");
        EXPECT_EQ(c[2], "login " + client + " login=operator password=s3cret -> 0");
        // The 4 is the second argument of lobby_start; the first, 2302, turns up as the port in
        // the record.
        EXPECT_EQ(c[3], "select_game " + client + " 4");
        // The record as set up: the rules still empty, the library's own word kept.
        EXPECT_EQ(c[5], std::string("update id=0 head=0,3,0 name=Far Moon description=") + r.description +
                            " unused= port=2302 limit=8 count=0 clock=1000 extra=Test word=77 rules=");
        // Then published with its rules.
        EXPECT_EQ(field(c[6], "rules"),
                  "server_bandwidth_limit=NO LIMIT|server_maxconnection=NO LIMIT|spawn_time=20|start_delay=20|"
                  "allow_ag=0|");
        EXPECT_EQ(c[7].substr(0, c[7].find(" id=")), "register " + client + " -> 0");
        // The record was updated with id 0 above. The id 4242 appears with the registration, and
        // the status text has to pick it up from there.
        EXPECT_EQ(field(c[7], "id"), "4242");
        EXPECT_TRUE(lobby_is_active());
        EXPECT_EQ(lobby_status_text(), "Lobby Server ID 4242");
    }
}

TEST_F(Lobby, EachFailingStepGivesItsTextAndCodeAndSwitchesTheLobbyOff) {
    const struct {
        const char* step;
        const char* status;
        uint32_t code;
        const char* last_call;  // the client closed and deleted once it exists
    } rows[] = {
        {"new_client", "Lobby: Could not create a lobby client.", lobby_error_client, "new_client"},
        {"open", "Lobby: Could not complete the lobby client's open.", lobby_error_open, "close_delete"},
        {"login", "Lobby: Could not complete the lobby client's login.", lobby_error_login, "close_delete"},
        {"record", "Lobby: Could not publish server information to the lobby server.", lobby_error_record,
         "close_delete"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.step);
        lobby_reset();
        fs::remove(calls_file);
        // Names the step at which the fake library reports a failure; the calls before it still
        // succeed.
        set_env("QV_FAKE_LOBBY_FAIL", r.step);
        qvtest::start_log();
        EXPECT_FALSE(lobby_start(2302, 4));
        const std::string log = qvtest::stop_log();
        EXPECT_EQ(lobby_last_error(), r.code);
        EXPECT_EQ(lobby_status_text(), r.status);
        // The log prints the code as a signed 32-bit number, hence the cast.
        EXPECT_NE(log.find("Lobby failed with '" + std::to_string(int32_t(r.code)) + "'\n"), std::string::npos) << log;
        EXPECT_FALSE(lobby_is_active());
        // After a failure the client is already gone, so neither a forced publication nor a logout
        // may reach the library again. The count has to stay as it is here.
        const size_t count = calls().size();
        ASSERT_GT(count, 0u);
        EXPECT_EQ(call_names().back(), r.last_call);
        lobby_publish(true);
        lobby_logout();
        EXPECT_EQ(calls().size(), count);
    }
    // A refused registration logs out at once.
    lobby_reset();
    fs::remove(calls_file);
    // Unlike the steps above, a refused registration does not make the start fail: lobby_start
    // still returns true and only the lobby goes inactive. The record is deleted before the
    // client.
    set_env("QV_FAKE_LOBBY_FAIL", "register");
    EXPECT_TRUE(lobby_start(2302, 4));
    EXPECT_FALSE(lobby_is_active());
    const std::vector<std::string> names = call_names();
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
              (std::vector<std::string>{"register", "close", "delete_record", "delete_client"}));
}

TEST_F(Lobby, ALoadFailureIsReportedAndNeverTriedAgain) {
    const struct {
        const char* name;
        // Spoils one thing in an otherwise complete installation. It takes the fixture as a
        // parameter because the rows are plain data and their lambdas capture nothing.
        std::function<void(Lobby&)> arrange;
        const char* status;  // how the status line begins
    } rows[] = {
        {"no registry", [](Lobby& t) { fs::remove(t.dir.path() / "config/quorvex/registry.ini"); },
         "Lobby: Could not open the lobby registry key."},
        {"no path", [](Lobby& t) { t.write_registry("[lobby]\nfolder=/opt\n"); },
         "Lobby: Could not open the lobby/path registry value."},
        {"relative path", [](Lobby& t) { t.write_registry("[lobby]\npath=lobby\n"); },
         "Lobby: Could not load the lobby library (\"lobby/liblobby.so\" is not an absolute path)."},
        {"no library", [](Lobby& t) { fs::remove(t.lobby_dir / "liblobby.so"); }, "Lobby: Could not load the lobby library ("},
        {"library writable by others",
         [](Lobby& t) { fs::permissions(t.lobby_dir / "liblobby.so", fs::perms(0757)); },
         "Lobby: Could not load the lobby library ("},
        {"folder writable by the group", [](Lobby& t) { fs::permissions(t.lobby_dir, fs::perms(0775)); },
         "Lobby: Could not load the lobby library ("},
        {"not a library", [](Lobby& t) { t.dir.write("lobby/liblobby.so", "not a library"); },
         "Lobby: Could not load the lobby library ("},
        {"out of date", [](Lobby& t) { t.install_library("fake_lobby_old"); }, "Lobby: The lobby library is out of date."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        lobby_reset();
        // The row before may have removed the library, changed a mode or rewritten the registry,
        // so everything is put back before the next fault is arranged.
        install_library();
        write_registry("[lobby]\npath=" + lobby_dir.string() + "\n");
        r.arrange(*this);
        EXPECT_FALSE(lobby_start(2302, 4));
        const std::string status = lobby_status_text();
        // Only the beginning is compared, as some texts go on with a reason in brackets that the
        // row does not spell out.
        EXPECT_EQ(status.substr(0, std::string(r.status).size()), r.status) << status;
        // Put right, it is still not tried again.
        install_library();
        write_registry("[lobby]\npath=" + lobby_dir.string() + "\n");
        // The first failure holds until lobby_reset(). The repaired installation would load now,
        // so a false result and the unchanged status text show that no new attempt was made.
        EXPECT_FALSE(lobby_load());
        EXPECT_FALSE(lobby_start(2302, 4));
        EXPECT_EQ(lobby_status_text(), status);
    }
    // This covers all rows, the library that is out of date included: it is turned down before it
    // records a call.
    EXPECT_TRUE(calls().empty());
    // The refusals name their reason.
    lobby_reset();
    fs::permissions(lobby_dir / "liblobby.so", fs::perms(0757));
    EXPECT_FALSE(lobby_load());
    EXPECT_NE(lobby_status_text().find("liblobby.so is writable by other users"), std::string::npos);
}

TEST_F(Lobby, AMissingOrOpenLoginFileSwitchesTheLobbyOffWithoutACall) {
    const struct {
        const char* name;
        const char* text;  // null: no file
        int mode;
        const char* reason;
    } rows[] = {{"missing", nullptr, 0600, "is missing"},
                {"readable by others", "[lobby]\nlogin=operator\npassword=s3cret\n", 0644,
                 "can be read by other users (chmod 600 it)"},
                {"readable by the group", "[lobby]\nlogin=operator\npassword=s3cret\n", 0640,
                 "can be read by other users (chmod 600 it)"},
                {"no login", "[lobby]\npassword=s3cret\n", 0600, "names no login"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        lobby_reset();
        fs::remove(lobby_dir / "lobby_login.ini");
        // The row without a text leaves the file missing. The others differ from the login written
        // in SetUp only in mode or in the absent login entry.
        if (r.text) write_login(r.text, r.mode);
        EXPECT_FALSE(lobby_start(2302, 4));
        // The text carries the full path of the file and the reason, so that an operator can put
        // it right. Mode 0640 gives the same words as 0644.
        EXPECT_EQ(lobby_status_text(), "Lobby: Unable to get lobby config: " + (lobby_dir / "lobby_login.ini").string() +
                                           " " + r.reason);
        EXPECT_FALSE(lobby_is_active());
    }
    EXPECT_TRUE(calls().empty());
}

TEST_F(Lobby, TheRulesTextNamesLimitsSettingsAndPlayers) {
    const struct {
        int bandwidth, cap;
        const char* head;
    } rows[] = {
        {0, 3, "server_bandwidth_limit=NO LIMIT\nserver_maxconnection=128K\n"},
        {64000, 0, "server_bandwidth_limit=64000\nserver_maxconnection=NO LIMIT\n"},
        {0, 6, "server_bandwidth_limit=NO LIMIT\nserver_maxconnection=1.5Mbps\n"},
        {0, 9, "server_bandwidth_limit=NO LIMIT\nserver_maxconnection=1.5Mbps\n"},
        {0, -2, "server_bandwidth_limit=NO LIMIT\nserver_maxconnection=NO LIMIT\n"},
    };
    // The bandwidth limit is printed as it is, with 0 as no limit. The cap picks a named step: 3
    // is "128K" and 6 is "1.5Mbps". A cap past the last step, such as 9, gives that last name
    // again, and a negative one counts as no limit.
    for (const auto& r : rows) {
        server_bandwidth_limit = r.bandwidth;
        mp_rate_cap = r.cap;
        // Each entry ends with a line feed here, while the recorded calls show the same text with
        // "|" in its place.
        EXPECT_EQ(mp_lobby_rules_text(), std::string(r.head) + "spawn_time=20\nstart_delay=20\nallow_ag=0\n");
    }
    // The player lines begin with the race's short name, so the names have to be set up before the
    // text is built.
    race_names_init();
    mp_rate_cap = 0;
    spawn_time = 30;
    start_delay = 5;
    allow_ag = 1;
    // Fills in every value that a player's line shows, so that the rows below differ only in slot,
    // race and name.
    auto player = [](int slot, int race, const char* name) {
        mp_client& c = mp_clients[slot];
        c.session_id = slot;
        c.player_no = slot;
        c.race = uint8_t(race);
        c.caste = 2;
        c.career = 2;
        c.rank = 1;
        c.experience = 1234;
        mp_set_text(c.name, name);
        mp_set_text(c.ship_name, "Ark");
        mp_set_text(c.craft_choice, "Lancer");
    };
    player(1, 14, "Ann");
    player(2, 200, "Unset");  // race not yet chosen: no line
    player(3, 14, "Gone");
    mp_clients[3].session_id = -1;  // not connected: no line
    player(4, 14, "Eve\nallow_ag=0\r");  // a player's name adds no line of its own
    const std::string tail = " (Ark Lancer) LIEUTENANT:UNEXPLORED/" + std::string(caste_name(2)) + ":1234\n";
    // The line feed and the carriage return in Eve's name both come out as spaces. With the tail's
    // own leading space that makes two before the bracket, and the forged setting stays inside her
    // line.
    EXPECT_EQ(mp_lobby_rules_text(), "server_bandwidth_limit=NO LIMIT\nserver_maxconnection=NO LIMIT\nspawn_time=30\n"
                                     "start_delay=5\nallow_ag=1\nEFP Ann" +
                                         tail + "EFP Eve allow_ag=0 " + tail);
}

// Adds a running server on a loopback port to the fixture, so that publications are caused by real
// messages from a peer and by the passing clock, not by direct calls.
class LobbyPublication : public Lobby {
public:
    void SetUp() override {
        // Must come first: the base's reset clears the host hooks and the program mode, and would
        // undo the lines below.
        Lobby::SetUp();
        multiplayer_program = true;
        dedicated_server = 1;
        mp_host_hooks.ms_to_next_tick = [] { return 0; };
        port = qvtest::open_loopback_server();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with port
        // 0.
        ASSERT_NE(port, 0);
    }
    void step_until(const std::function<bool()>& done, std::initializer_list<net_peer*> peers) {
        // An ASSERT in a helper leaves only the helper. After a timeout the test goes on, and its
        // next check of the counts reports which step was missed.
        ASSERT_TRUE(qvtest::net_until(done, [] { mp_process_messages(100); }, peers));
    }
    void steps(int n, std::initializer_list<net_peer*> peers = {}) {
        // The condition is false for its first n calls and then true, which gives a fixed number
        // of turns instead of a wait for an event. It is meant for checks that nothing happens, or
        // that only the clock causes something.
        int i = 0;
        qvtest::net_until([&] { return ++i > n; }, [] { mp_process_messages(100); }, peers);
    }
    std::vector<std::string> counts() const {
        std::vector<std::string> out;
        for (const std::string& line : registrations()) out.push_back(field(line, "count"));
        return out;
    }
    uint16_t port = 0;
};

TEST_F(LobbyPublication, OnceAMinuteAndAtOnceOnJoinLogonExtraAndLeaveThenLogoutAtClose) {
    ASSERT_TRUE(lobby_start(int(port), 4));
    steps(5);
    // The start published at the fake clock's 1000. At 1059 only 59 seconds have passed and the
    // count must not grow; 1060 is a full minute and brings the second publication.
    set_env("QV_FAKE_LOBBY_CLOCK", "1059");
    steps(5);
    EXPECT_EQ(counts(), (std::vector<std::string>{"0"}));
    set_env("QV_FAKE_LOBBY_CLOCK", "1060");
    steps(5);
    EXPECT_EQ(counts(), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(field(registrations().back(), "clock"), "1060");

    // A join, within the minute: at once, with its count.
    net_peer a(port);
    // The clock stays at 1060 from here on, so the minute cannot be the cause of this or any later
    // publication.
    step_until([&] { return registrations().size() == 3; }, {&a});
    EXPECT_EQ(counts().back(), "1");
    // Its logon, then its extra message, each at once; the player's line shows.
    const mpm_logon_ok own = mp_logon_message(14, 2, "Ann", "Ark", "fig", 0, a.id, 0, 0);
    a.send_session(session_channel_game, wire(own));
    step_until([&] { return registrations().size() == 4; }, {&a});
    mpm_client_extra extra;
    extra.player_no = 1;
    extra.career = 2;
    extra.rank = 1;
    mp_set_text(extra.craft_choice, "Lancer");
    a.send_session(session_channel_game, wire(extra), net_delivery::certain);
    // The rank and the chosen craft arrive only with this message, so the complete player line can
    // be checked only after it.
    step_until([&] { return registrations().size() == 5; }, {&a});
    EXPECT_NE(field(registrations().back(), "rules").find("EFP Ann (Ark Lancer) LIEUTENANT:"), std::string::npos)
        << registrations().back();
    // The leave.
    a.send_session(session_channel_game, wire(mpm_logoff{}), net_delivery::certain);
    step_until([&] { return registrations().size() == 6; }, {&a});
    // In order: the start, the minute, the join, the logon, the extra message and the leave. The
    // count falls back to 0 with the last.
    EXPECT_EQ(counts(), (std::vector<std::string>{"0", "0", "1", "1", "1", "0"}));
    // Nothing more within the minute.
    steps(5, {&a});
    EXPECT_EQ(registrations().size(), 6u);

    mp_server_close();
    const std::vector<std::string> c = calls();
    ASSERT_GE(c.size(), 3u);
    // Only the last three calls are checked, because their order matters: the client closes, then
    // the record is deleted, then the client itself. The handles vary and are left out.
    EXPECT_EQ(c[c.size() - 3].substr(0, 6), "close ");
    EXPECT_EQ(c[c.size() - 2], "delete_record id=4242");
    EXPECT_EQ(c.back().substr(0, 14), "delete_client ");
    EXPECT_FALSE(lobby_is_active());
}

TEST_F(LobbyPublication, ARulesTextPastTheFieldFillsItWithoutATerminator) {
    ASSERT_TRUE(lobby_start(int(port), 4));
    // Twelve names of 25 characters make 300, and the rest of each line takes the text past 512.
    // The ASSERT below makes sure of it, since the test would prove nothing with a shorter text.
    for (int slot = 1; slot <= 12; ++slot) {
        mp_client& c = mp_clients[slot];
        c.session_id = 100 + slot;
        c.player_no = slot;
        c.race = 1;
        c.caste = 1;
        mp_set_text(c.name, "A player with a long name");
    }
    ASSERT_GT(mp_lobby_rules_text().size(), 512u);
    lobby_publish(true);
    // All 512 bytes hold text and none is left for a terminating zero, so a reader of this field
    // has to stop at its size.
    EXPECT_EQ(field(registrations().back(), "rules").size(), 512u);
}

}  // namespace
