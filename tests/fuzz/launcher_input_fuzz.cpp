// Command lines and settings of any shape for the launcher: the split gives
// at most eight non-empty words without blanks, a word the checks pass
// holds only the characters they allow, and settings that read are within
// their limits and build argument vectors no word of which is empty.
// Input: the first half is a command line, the second a settings text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "launcher/launcher.h"

namespace {

bool launcher_fuzz_plain(std::string_view word) {
    for (char c : word)
        if (static_cast<unsigned char>(c) <= 32 || c == 127 || c == ';' || c == '$' || c == '/' || c == '`') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::string_view line = all.substr(0, size / 2), settings_text = all.substr(size / 2);
    const std::vector<std::string> words = launcher_split(line);
    if (words.size() > launcher_max_words) std::abort();
    for (const std::string& w : words) {
        if (w.empty() || w.find(' ') != std::string::npos || w.find('\t') != std::string::npos) std::abort();
        if (launcher_host_ok(w) && (w.size() > launcher_host_chars || (w[0] != '[' && !launcher_fuzz_plain(w))))
            std::abort();
        if (launcher_port_ok(w) && (w.size() > 5 || !launcher_fuzz_plain(w))) std::abort();
        if (launcher_token_ok(w) && (w.size() > launcher_token_chars || !launcher_fuzz_plain(w))) std::abort();
    }
    launcher_settings s;
    if (!launcher_read_settings(settings_text, s)) {
        for (const std::string* v : {&s.path, &s.postcommand, &s.lobbypath, &s.lobbyprogram})
            if (v->size() > launcher_value_bytes) std::abort();
        if (s.path.empty() || s.path[0] != '/' || s.lobbyprogram.find('/') != std::string::npos) std::abort();
        for (const std::string& a : launcher_game_arguments(s, "srv", "2302"))
            if (a.empty()) std::abort();
        for (const std::string& a : launcher_lobby_arguments(s, "tok"))
            if (a.empty()) std::abort();
    }
    return 0;
}
