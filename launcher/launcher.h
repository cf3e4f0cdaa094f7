#pragma once
// The lobby launcher: started by the lobby when a player joins a server from
// it, it starts the multiplayer program connected to that server, waits for
// it to end and then starts the lobby program again.
//
// Where things are installed comes from the settings file "launcher.ini"
// beside the launcher's own file, section [install]: "path" (the game's
// folder, the working folder of both programs), "postcommand" (extra words
// for the game, optional), "lobbypath" (the lobby program's folder) and
// "lobbyprogram" (its file name). Every value is read up to 255 bytes.
//
// The command line: host, port, a token handed back to the lobby, and
// optionally "minimize" (the lobby is then not started again). Programs are
// started from argument vectors, never through a shell or a search path.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The error codes the failure line shows.
inline constexpr uint32_t launcher_code_not_found = 2;       // no settings file, section or required value
inline constexpr uint32_t launcher_code_too_long = 234;      // a required value longer than 255 bytes
inline constexpr uint32_t launcher_code_bad_value = 0;       // a required value that is not a usable one
inline constexpr uint32_t launcher_code_command_line = 0xdeadf00du;  // too few words, or a word refused
inline constexpr uint32_t launcher_code_start_failed = 0x0badc0deu;  // the game could not be started

inline constexpr size_t launcher_value_bytes = 255;
inline constexpr size_t launcher_max_words = 8;
inline constexpr size_t launcher_host_chars = 255;
inline constexpr size_t launcher_token_chars = 64;
inline constexpr char launcher_section[] = "install";
inline constexpr char launcher_settings_name[] = "launcher.ini";
inline constexpr char launcher_game_program[] = "qvrnmp";

struct launcher_settings {
    std::string path, postcommand, lobbypath, lobbyprogram;
};

// The words of a command line: split at blanks (runs of blanks and tabs are
// one separator), at most eight.
std::vector<std::string> launcher_split(std::string_view line);
// A host name, a dotted IPv4 address or a bracketed IPv6 address, at most
// 255 characters.
bool launcher_host_ok(std::string_view host);
// Digits only, 1 to 65535.
bool launcher_port_ok(std::string_view port);
// Letters, digits, '-' and '_', 1 to 64 of them.
bool launcher_token_ok(std::string_view token);
// A plain file name: no folder part, not "." or "..", no control character.
bool launcher_file_name_ok(std::string_view name);
// An absolute folder without control characters.
bool launcher_folder_ok(std::string_view folder);

// Reads the four values from the settings text; the failure code, or nothing.
std::optional<uint32_t> launcher_read_settings(std::string_view text, launcher_settings& out);
// Reads them from the settings file; a missing or unreadable file gives
// `launcher_code_not_found`.
std::optional<uint32_t> launcher_load_settings(const std::string& file, launcher_settings& out);

// The two argument vectors.
std::vector<std::string> launcher_game_arguments(const launcher_settings& s, const std::string& host,
                                                 const std::string& port);
std::vector<std::string> launcher_lobby_arguments(const launcher_settings& s, const std::string& token);

// What a run does, step by step, without ending the process: the failure
// code, or nothing after a run that started the game (and the lobby, unless
// the fourth word is exactly "minimize").
std::optional<uint32_t> launcher_run(std::string_view command_line, const std::string& settings_file);

// The failure line "Launcher error $%x" on standard error.
std::string launcher_error_line(uint32_t code);
// Prints the failure line and ends the process with exit code -1.
[[noreturn]] void launcher_fail(uint32_t code);
// The program's entry: runs and fails as above; 0 otherwise.
int launcher_main(std::string_view command_line);
