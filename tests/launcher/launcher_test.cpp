// The lobby launcher: the word split and checks, the settings and their
// failure codes, the argument vectors, and the program itself over a stub
// game and a stub lobby that record how they were started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

TEST(LauncherWords, SplitAtBlankRunsIntoAtMostEightWords) {
    struct split_case {
        const char* line;
        std::vector<std::string> words;
    };
    const split_case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"srv 2302 tok", {"srv", "2302", "tok"}},
        {"  srv \t 2302   tok  minimize ", {"srv", "2302", "tok", "minimize"}},
        {"a b c d e f g h i j", {"a", "b", "c", "d", "e", "f", "g", "h"}},
    };
    for (const split_case& c : cases) EXPECT_EQ(launcher_split(c.line), c.words) << '"' << c.line << '"';
}

TEST(LauncherWords, HostsPortsTokensNamesAndFolders) {
    struct word_case {
        bool (*check)(std::string_view);
        std::string word;
        bool ok;
    };
    const word_case cases[] = {
        {launcher_host_ok, "srv", true},
        {launcher_host_ok, "127.0.0.1", true},
        {launcher_host_ok, "game-1.example.org.", true},
        {launcher_host_ok, "[::1]", true},
        {launcher_host_ok, "[fe80::1:2]", true},
        {launcher_host_ok, std::string(63, 'a') + "." + std::string(63, 'b'), true},
        {launcher_host_ok, "", false},
        {launcher_host_ok, "-rf", false},
        {launcher_host_ok, "srv;reboot", false},
        {launcher_host_ok, "srv:2302", false},
        {launcher_host_ok, "a..b", false},
        {launcher_host_ok, "$(id)", false},
        {launcher_host_ok, "[::1", false},
        {launcher_host_ok, "[]", false},
        {launcher_host_ok, "[g::1]", false},
        {launcher_host_ok, std::string(64, 'a'), false},
        {launcher_host_ok, std::string(128, 'a') + "." + std::string(127, 'b'), false},
        {launcher_port_ok, "2302", true},
        {launcher_port_ok, "1", true},
        {launcher_port_ok, "65535", true},
        {launcher_port_ok, "0", false},
        {launcher_port_ok, "65536", false},
        {launcher_port_ok, "", false},
        {launcher_port_ok, "+80", false},
        {launcher_port_ok, "23a", false},
        {launcher_port_ok, "002302", false},
        {launcher_token_ok, "tok", true},
        {launcher_token_ok, "A-b_9", true},
        {launcher_token_ok, std::string(64, 't'), true},
        {launcher_token_ok, std::string(65, 't'), false},
        {launcher_token_ok, "", false},
        {launcher_token_ok, "a;b", false},
        {launcher_token_ok, "../x", false},
        {launcher_file_name_ok, "lobby", true},
        {launcher_file_name_ok, "lobby.bin", true},
        {launcher_file_name_ok, "bin/lobby", false},
        {launcher_file_name_ok, "..", false},
        {launcher_file_name_ok, "lob\tby", false},
        {launcher_folder_ok, "/opt/game/", true},
        {launcher_folder_ok, "opt/game", false},
        {launcher_folder_ok, "/opt/\ngame", false},
    };
    for (const word_case& c : cases) EXPECT_EQ(c.check(c.word), c.ok) << '"' << c.word << '"';
}

TEST(LauncherSettings, ValuesAndTheirFailureCodes) {
    const std::string good = "[install]\npath=/opt/game/\npostcommand=-console -l2\nlobbypath=/opt/lobby\nlobbyprogram=lobby\n";
    struct settings_case {
        std::string text;
        std::optional<uint32_t> code;
    };
    const settings_case cases[] = {
        {good, std::nullopt},
        // Section and keys match without case; a missing postcommand is empty.
        {"[INSTALL]\nPath=/g\nLobbyPath=/l\nLobbyProgram=lobby\n", std::nullopt},
        {"", launcher_code_not_found},
        {"[other]\npath=/g\n", launcher_code_not_found},
        {"[install]\nlobbypath=/l\nlobbyprogram=lobby\n", launcher_code_not_found},
        {"[install]\npath=/g\nlobbyprogram=lobby\n", launcher_code_not_found},
        {"[install]\npath=/g\nlobbypath=/l\n", launcher_code_not_found},
        {"[install]\npath=/" + std::string(255, 'g') + "\nlobbypath=/l\nlobbyprogram=lobby\n", launcher_code_too_long},
        {"[install]\npath=/g\npostcommand=" + std::string(300, 'x') + "\nlobbypath=/l\nlobbyprogram=lobby\n",
         std::nullopt},
        {"[install]\npath=relative\nlobbypath=/l\nlobbyprogram=lobby\n", launcher_code_bad_value},
        {"[install]\npath=/g\nlobbypath=/l\nlobbyprogram=../bin/sh\n", launcher_code_bad_value},
        {"[install]\npath=/g\nlobbypath=l\nlobbyprogram=lobby\n", launcher_code_bad_value},
    };
    for (const settings_case& c : cases) {
        launcher_settings s;
        EXPECT_EQ(launcher_read_settings(c.text, s), c.code) << c.text;
    }
    launcher_settings s;
    ASSERT_EQ(launcher_read_settings(good, s), std::nullopt);
    EXPECT_EQ(s.path, "/opt/game/");
    EXPECT_EQ(s.postcommand, "-console -l2");
    // An over-long postcommand reads as empty.
    ASSERT_EQ(launcher_read_settings(cases[8].text, s), std::nullopt);
    EXPECT_EQ(s.postcommand, "");
}

TEST(LauncherSettings, GameAndLobbyArgumentVectors) {
    launcher_settings s{"/opt/game/", "", "/opt/lobby", "lobby"};
    EXPECT_EQ(launcher_game_arguments(s, "srv", "2302"),
              (std::vector<std::string>{"/opt/game/qvrnmp", "+connect", "srv:2302"}));
    s.postcommand = "  -console\t -l2 ";
    s.path = "/opt/game";
    EXPECT_EQ(launcher_game_arguments(s, "[::1]", "7"),
              (std::vector<std::string>{"/opt/game/qvrnmp", "+connect", "[::1]:7", "-console", "-l2"}));
    EXPECT_EQ(launcher_lobby_arguments(s, "tok"), (std::vector<std::string>{"/opt/lobby/lobby", "-s", "tok"}));
    EXPECT_EQ(launcher_error_line(launcher_code_command_line), "Launcher error $deadf00d\n");
    EXPECT_EQ(launcher_error_line(launcher_code_start_failed), "Launcher error $badc0de\n");
    EXPECT_EQ(launcher_error_line(launcher_code_bad_value), "Launcher error $0\n");
}

// The launcher program copied into an install of its own, with the stub as
// the game and as the lobby.
class LauncherProgram : public testing::Test {
protected:
    void SetUp() override {
        const fs::path build = QV_BINARY_DIR;
        bin = root.path() / "bin";
        game = root.path() / "game";
        lobby = root.path() / "lobby";
        for (const fs::path& f : {bin, game, lobby}) fs::create_directories(f);
        fs::copy_file(build / "launcher" / "launcher", bin / "launcher");
        fs::copy_file(build / "tests" / "qv_stub_program", game / "qvrnmp");
        fs::copy_file(build / "tests" / "qv_stub_program", lobby / "lobby");
        settings("-console  -l2");
    }
    void settings(const std::string& postcommand) {
        root.write("bin/launcher.ini", "[install]\npath=" + game.string() + "/\npostcommand=" + postcommand +
                                           "\nlobbypath=" + lobby.string() + "/\nlobbyprogram=lobby\n");
    }
    // Runs the launcher with `args`; its exit code, its standard error in `err`.
    int run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {(bin / "launcher").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string err_file = (root.path() / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return -1000;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
        }
        err = qvtest::read_file(err_file);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
    }
    std::string record(const fs::path& file) {
        for (int waited = 0; waited < 20000 && !fs::exists(file); waited += 20) platform::sleep_ms(20);
        return qvtest::read_file(file);
    }
    qvtest::TempDir root;
    fs::path bin, game, lobby;
    std::string err;
};

TEST_F(LauncherProgram, StartsTheGameThenTheLobbyInTheInstallFolder) {
    // A descriptor the launcher inherits must not reach the game.
    const fs::path marker = root.write("marker.txt", "x");
    const int fd = ::open(marker.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const int code = run({"srv", "2302", "tok"});
    ::close(fd);
    ASSERT_EQ(code, 0) << err;
    EXPECT_EQ(err, "");
    const std::string expected_start = "folder " + game.string() + "\nown_group 1\n";
    const std::string game_record = qvtest::read_file(game / "qvrnmp.record");
    EXPECT_EQ(game_record.rfind(expected_start, 0), 0u) << game_record;
    EXPECT_EQ(game_record.find("marker.txt"), std::string::npos) << game_record;
    EXPECT_NE(game_record.find("arg +connect\narg srv:2302\narg -console\narg -l2\n"), std::string::npos)
        << game_record;
    // The lobby comes back after the game, in the same folder, with the token.
    const std::string lobby_record = record(game / "lobby.record");
    EXPECT_EQ(lobby_record.rfind(expected_start, 0), 0u) << lobby_record;
    EXPECT_NE(lobby_record.find("arg -s\narg tok\n"), std::string::npos) << lobby_record;
}

TEST_F(LauncherProgram, MinimizeKeepsTheLobbyAwayOnlyWhenSpelledSo) {
    settings("");
    ASSERT_EQ(run({"srv", "2302", "tok", "minimize"}), 0) << err;
    EXPECT_TRUE(fs::exists(game / "qvrnmp.record"));
    const std::string game_record = qvtest::read_file(game / "qvrnmp.record");
    EXPECT_NE(game_record.find("arg +connect\narg srv:2302\n"), std::string::npos);
    EXPECT_EQ(game_record.find("arg -"), std::string::npos) << game_record;
    platform::sleep_ms(200);
    EXPECT_FALSE(fs::exists(game / "lobby.record"));
    ASSERT_EQ(run({"srv", "2302", "tok", "Minimize"}), 0) << err;
    EXPECT_NE(record(game / "lobby.record").find("arg tok\n"), std::string::npos);
}

TEST_F(LauncherProgram, EachFailurePrintsItsLineAndStartsNothing) {
    struct failure_case {
        std::vector<std::string> args;
        std::string settings;  // empty: the good ones
        const char* line;
    };
    const std::string good = qvtest::read_file(bin / "launcher.ini");
    const failure_case cases[] = {
        {{"srv", "2302"}, "", "Launcher error $deadf00d\n"},
        {{}, "", "Launcher error $deadf00d\n"},
        {{"srv;id", "2302", "tok"}, "", "Launcher error $deadf00d\n"},
        {{"srv", "99999", "tok"}, "", "Launcher error $deadf00d\n"},
        {{"srv", "2302", "$(id)"}, "", "Launcher error $deadf00d\n"},
        {{"-oProxy", "2302", "tok"}, "", "Launcher error $deadf00d\n"},
        // Settings are reported before the command line.
        {{"srv"}, "[install]\nlobbypath=/l\nlobbyprogram=lobby\n", "Launcher error $2\n"},
        {{"srv", "2302", "tok"}, "[install]\npath=game\nlobbypath=/l\nlobbyprogram=lobby\n", "Launcher error $0\n"},
        {{"srv", "2302", "tok"}, "[install]\npath=/nonexistent/\nlobbypath=/l\nlobbyprogram=lobby\n",
         "Launcher error $badc0de\n"},
    };
    for (const failure_case& c : cases) {
        root.write("bin/launcher.ini", c.settings.empty() ? good : c.settings);
        EXPECT_EQ(run(c.args), 255) << c.line;
        EXPECT_EQ(err, c.line);
        EXPECT_FALSE(fs::exists(game / "qvrnmp.record")) << c.line;
        EXPECT_FALSE(fs::exists(game / "lobby.record")) << c.line;
    }
    fs::remove(bin / "launcher.ini");
    EXPECT_EQ(run({"srv", "2302", "tok"}), 255);
    EXPECT_EQ(err, "Launcher error $2\n");
}

}  // namespace
