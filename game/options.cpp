/*
 * Reads single settings from qvconfig.ini; the typed readers fetch the text with an empty default,
 * so a missing key and an empty value both give the caller's fallback.
 */
#include "game/options.h"

#include "game/game_text.h"
#include "platform/platform.h"

std::string option_text(const char* key, const char* fallback, const char* section) {
    return platform::profile_get_string(section, key, fallback, "qvconfig.ini");
}

bool option_bool(const char* key, bool fallback, const char* section) {
    std::string text = option_text(key, "", section);
    if (text.empty()) return fallback;
    // Other non-empty text counts as false, even when the fallback is true.
    return platform::equal_nocase(text, "TRUE") || platform::equal_nocase(text, "YES") ||
           platform::equal_nocase(text, "ON") || text == "1";
}

int option_int(const char* key, int fallback, const char* section) {
    std::string text = option_text(key, "", section);
    if (text.empty()) return fallback;
    long long v = game_text::leading_number(text);
    // Clamped before narrowing, so 3000000000 gives 2147483647.
    return v < -2147483647LL ? -2147483647 : v > 2147483647LL ? 2147483647 : int(v);
}
