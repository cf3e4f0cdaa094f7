// The registry stand-in (see registry.h).
#include "platform/registry.h"

#include <cstdlib>

#include "platform/ascii.h"
#include "platform/profile.h"

namespace platform {

std::string config_folder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // Unset, empty and relative values all fail this test and fall through to HOME.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return {};
        base = std::string(home) + "/.config";
    }
    // Both branches leave a base that starts with '/', so back() has a character to read.
    // "/home/u/.config" gains a slash and one that ends in '/' does not get a second.
    if (base.back() != '/') base += '/';
    return base + "quorvex/";
}

std::string registry_file() {
    const std::string folder = config_folder();
    // Passes emptiness on, since the bare file name would point into the working folder.
    return folder.empty() ? std::string() : folder + "registry.ini";
}

registry_read_result registry_read(std::string_view key, std::string_view name, std::string& value) {
    value.clear();
    const std::string file = registry_file();
    if (file.empty()) return registry_read_result::no_key;
    bool has_key = false;
    // The section is looked for separately because profile_get_string gives the same empty string
    // for a missing section as for a missing value.
    for (const std::string& section : profile_section_names(file)) has_key = has_key || equal_nocase(section, key);
    if (!has_key) return registry_read_result::no_key;
    value = profile_get_string(key, name, "", file);
    return value.empty() ? registry_read_result::no_value : registry_read_result::found;
}

}  // namespace platform
