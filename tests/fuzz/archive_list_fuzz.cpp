// Archive lists of any shape: the setup-file grammar must stay in bounds, and
// what it builds keeps its shape (lower-case names, folder paths that names
// can be appended to, no empty patterns). Folders are listed from a small
// made-up tree, so "/s" and "/z" run without touching the disk.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/core.h"

namespace {

std::vector<platform::folder_entry> made_up_tree(std::string_view path) {
    if (std::count(path.begin(), path.end(), '/') > 6) return {};
    return {{"Sub", true, false, 0, 0}, {"a.zip", false, false, 1, 0}, {"B.ZIP", false, false, 1, 0},
            {"loop", true, true, 0, 0}, {"c.txt", false, false, 1, 0}};
}

bool has_upper(const std::string& s) {
    for (char c : s)
        if (c >= 'A' && c <= 'Z') return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    resfs_parse_setup_text(text, "/w", made_up_tree);
    for (const resfs_archive_def& def : resfs_archive_defs) {
        if (def.name.empty() || has_upper(def.name) || def.name.size() > 1023) std::abort();
        for (const resfs_directory_source& src : def.sources) {
            if (src.path.empty() || src.path[0] != '/') std::abort();
            if (!src.is_zip && src.path.back() != '/') std::abort();
            for (const std::string& pattern : src.includes)
                if (pattern.empty() || has_upper(pattern)) std::abort();
        }
    }
    resfs_archive_defs.clear();
    return 0;
}
