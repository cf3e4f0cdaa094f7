#pragma once
// Writing zip archives for the demo data builder. The same members always
// give the same bytes: every member carries one fixed date and time, so an
// archive never depends on when or in which time zone it was built.
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct zip_new_member {
    std::string name;  // path inside the archive, '/' between folders
    std::string bytes;
    bool stored = false;  // kept uncompressed instead of deflated
};

// The date and time every member is stamped with, as the archive stores them
// (no time zone). Noon keeps the stamp clear of daylight-saving changes.
struct zip_stamp {
    int year = 2024, month = 1, day = 1;
    int hour = 12, minute = 0, second = 0;  // seconds are stored in steps of 2
};

// The bytes of an archive holding `members` in the given order, deflated
// unless a member asks to be stored.
// Nothing, with the reason in `error` when given, when a name is empty or
// repeated or the archive cannot be made.
std::optional<std::string> zip_archive_bytes(const std::vector<zip_new_member>& members,
                                             const zip_stamp& stamp = {}, std::string* error = nullptr);

}  // namespace platform
