// The lobby launcher's steps: the command line, the settings, the two
// programs it starts.
#include "launcher/launcher.h"

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace {

// Turns one command line and one settings file into two program starts, the game and then the
// lobby. A run splits the line into words, loads and checks the settings, checks the first three
// words, starts the game and waits for it to end before the lobby is started. Each step hands back
// an optional code where an empty value means success, and the first fault ends the run. Nothing
// below the entry point prints or exits, apart from the failure routine that the entry calls with
// that code.
bool launcher_blank(char c) { return c == ' ' || c == '\t'; }
bool launcher_digit(char c) { return c >= '0' && c <= '9'; }
bool launcher_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool launcher_hex(char c) { return launcher_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The cast matters where char is signed: bytes from 128 up, as in UTF-8 names, would otherwise
// compare as negative and be taken for control characters.
bool launcher_has_control(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return true;
    return false;
}

// Accepts 1 to 63 characters with no '-' at either end. The empty case must be tested first,
// because front() and back() need at least one character.
bool launcher_label_ok(std::string_view label) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
        if (!launcher_letter(c) && !launcher_digit(c) && c != '-') return false;
    return true;
}

// A folder with a final '/' (one is added when missing).
std::string launcher_with_slash(const std::string& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

// Stops after launcher_max_words words and drops the rest of the line. Leading and trailing blanks
// produce no empty words, so a blank line gives an empty list.
std::vector<std::string> launcher_split(std::string_view line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (words.size() < launcher_max_words) {
        while (at < line.size() && launcher_blank(line[at])) ++at;
        if (at >= line.size()) break;
        const size_t start = at;
        while (at < line.size() && !launcher_blank(line[at])) ++at;
        words.emplace_back(line.substr(start, at - start));
    }
    return words;
}

bool launcher_host_ok(std::string_view host) {
    if (host.empty() || host.size() > launcher_host_chars) return false;
    if (host.front() == '[') {
        // The shortest form accepted is "[::]", four characters. Inside the brackets the test is
        // on characters plus at least one colon: "[::1]" passes, while "[1.2]" fails for want of a
        // colon.
        if (host.size() < 4 || host.back() != ']') return false;
        const std::string_view inner = host.substr(1, host.size() - 2);
        bool colon = false;
        for (char c : inner) {
            if (c == ':') colon = true;
            else if (!launcher_hex(c) && c != '.') return false;
        }
        return colon;
    }
    // Host names and dotted addresses: labels of letters, digits and '-'.
    if (host.back() == '.') host.remove_suffix(1);
    // Takes one label per turn. When no dot is left, substr with npos covers the whole remainder,
    // which is checked before returning. "a..b" fails on the empty label in the middle, and "a.b."
    // passes because one final dot was removed above, from this view only.
    for (;;) {
        const size_t dot = host.find('.');
        if (!launcher_label_ok(host.substr(0, dot))) return false;
        if (dot == std::string_view::npos) return true;
        host.remove_prefix(dot + 1);
    }
}

bool launcher_port_ok(std::string_view port) {
    // The limit of five characters also bounds the sum at 99999, so it cannot overflow a long
    // before the range test. Leading zeros are accepted within that length: "00080" counts as 80.
    if (port.empty() || port.size() > 5) return false;
    long value = 0;
    for (char c : port) {
        if (!launcher_digit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

bool launcher_token_ok(std::string_view token) {
    if (token.empty() || token.size() > launcher_token_chars) return false;
    for (char c : token)
        if (!launcher_letter(c) && !launcher_digit(c) && c != '-' && c != '_') return false;
    return true;
}

bool launcher_file_name_ok(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && !launcher_has_control(name);
}

bool launcher_folder_ok(std::string_view folder) {
    return !folder.empty() && folder.front() == '/' && !launcher_has_control(folder);
}

// Fills a local copy and assigns it to out at the very end, so a caller's settings stay untouched
// on any failure. The required keys are tried in table order, and the first missing or overlong
// one decides the code.
std::optional<uint32_t> launcher_read_settings(std::string_view text, launcher_settings& out) {
    const platform::profile_document settings(text);
    if (settings.section_names().empty()) return launcher_code_not_found;
    bool section = false;
    for (const std::string& name : settings.section_names()) section = section || platform::equal_nocase(name, launcher_section);
    if (!section) return launcher_code_not_found;
    struct value_slot {
        const char* key;
        std::string* into;
        bool required;
    };
    launcher_settings read;
    const value_slot slots[] = {{"path", &read.path, true},
                                {"postcommand", &read.postcommand, false},
                                {"lobbypath", &read.lobbypath, true},
                                {"lobbyprogram", &read.lobbyprogram, true}};
    for (const value_slot& slot : slots) {
        const std::optional<std::string> value = settings.get(launcher_section, slot.key);
        // A value that cannot be read whole is missing: a required one fails,
        // the optional one reads as empty.
        std::optional<uint32_t> fault;
        if (!value) fault = launcher_code_not_found;
        else if (value->size() > launcher_value_bytes) fault = launcher_code_too_long;
        if (fault) {
            if (slot.required) return fault;
            continue;
        }
        *slot.into = *value;
    }
    // An empty required value gets through the loop above and is refused here, since both the
    // folder and the file name checks reject empty text. The code returned is 0, which still
    // counts as a failure because callers test whether the optional holds a value, not what the
    // value is.
    if (!launcher_folder_ok(read.path) || !launcher_folder_ok(read.lobbypath) ||
        !launcher_file_name_ok(read.lobbyprogram) || launcher_has_control(read.postcommand))
        return launcher_code_bad_value;
    out = read;
    return std::nullopt;
}

std::optional<uint32_t> launcher_load_settings(const std::string& file, launcher_settings& out) {
    const std::optional<std::string> text = platform::read_whole_file(file, platform::profile_file_cap);
    if (!text) return launcher_code_not_found;
    return launcher_read_settings(*text, out);
}

// The first element is the program's full path, followed by the address as a single word such as
// "[::1]:2000"; the brackets keep the port's colon apart from those of the address. The
// postcommand is split here rather than with launcher_split, which would stop at eight words.
// Quotes have no special meaning, so a word cannot contain a blank.
std::vector<std::string> launcher_game_arguments(const launcher_settings& s, const std::string& host,
                                                 const std::string& port) {
    std::vector<std::string> args = {launcher_with_slash(s.path) + launcher_game_program, "+connect",
                                     host + ":" + port};
    std::string_view rest = s.postcommand;
    // Every word of the postcommand, however many.
    for (;;) {
        while (!rest.empty() && launcher_blank(rest.front())) rest.remove_prefix(1);
        if (rest.empty()) break;
        size_t end = 0;
        while (end < rest.size() && !launcher_blank(rest[end])) ++end;
        args.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    return args;
}

std::vector<std::string> launcher_lobby_arguments(const launcher_settings& s, const std::string& token) {
    return {launcher_with_slash(s.lobbypath) + s.lobbyprogram, "-s", token};
}

std::optional<uint32_t> launcher_run(std::string_view command_line, const std::string& settings_file) {
    const std::vector<std::string> words = launcher_split(command_line);
    launcher_settings settings;
    // Settings problems are reported before the command line's.
    if (const std::optional<uint32_t> fault = launcher_load_settings(settings_file, settings)) return fault;
    // The token is required even when "minimize" means that it will not be used.
    if (words.size() < 3) return launcher_code_command_line;
    if (!launcher_host_ok(words[0]) || !launcher_port_ok(words[1]) || !launcher_token_ok(words[2]))
        return launcher_code_command_line;
    const platform::process game =
        platform::start_process_in(launcher_game_arguments(settings, words[0], words[1]), settings.path);
    if (!game.valid()) return launcher_code_start_failed;
    // The lobby start must come after this wait, or both programs would run at once. The result of
    // the wait is not looked at, so the lobby returns however the game ended.
    platform::wait_process(game);
    if (words.size() >= 4 && words[3] == "minimize") return std::nullopt;
    // The lobby's own failure is not reported.
    platform::start_process_in(launcher_lobby_arguments(settings, words[2]), settings.path);
    return std::nullopt;
}

// Prints the code in lower-case hex without padding: 234 becomes "$ea". The longest line is 16
// characters of text, 8 digits and the newline, which fits the buffer with room to spare.
std::string launcher_error_line(uint32_t code) {
    char line[48];
    std::snprintf(line, sizeof line, "Launcher error $%x\n", static_cast<unsigned>(code));
    return line;
}

void launcher_fail(uint32_t code) {
    const std::string line = launcher_error_line(code);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // On POSIX systems the parent sees the low eight bits of this value, 255.
    std::exit(-1);
}

int launcher_main(std::string_view command_line) {
    // The two parts are joined with no separator, so the folder has to arrive with its own
    // trailing one.
    const std::string settings_file = platform::program_folder() + launcher_settings_name;
    if (const std::optional<uint32_t> fault = launcher_run(command_line, settings_file)) launcher_fail(*fault);
    return 0;
}
