/*
 * Folds and compares strings character by character through the header's one-character functions.
 */
#include "platform/ascii.h"

namespace platform {

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    // The char argument selects the one-character overload, so this does not recurse.
    for (char& c : out) c = lower_ascii(c);
    return out;
}

std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper_ascii(c);
    return out;
}

}  // namespace platform
