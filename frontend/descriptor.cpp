// Scenario descriptors read from bytes in memory.
#include "frontend/descriptor.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/platform.h"

// Turns a descriptor's raw text and file name into what the mission lists show. The title and
// description readers cut the text into lines first, then find a section header by its prefix and
// read on from the line after it. The other helpers take a single string and need no parsed text.
// Lines, tab pieces and the scenario id are views into the caller's bytes, which must outlive
// them, while titles and descriptions are copied out.
std::vector<std::string_view> des_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // Computed before `end` is clamped, so a last line without LF moves on to text.size() and
        // ends the loop. "a\nb" gives the starts 0 and 2, then stops at 3.
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (const size_t cr = line.find('\r'); cr != std::string_view::npos) line = line.substr(0, cr);
        lines.push_back(line.substr(0, des_line_max));
        at = next;
    }
    return lines;
}

namespace {

bool des_starts_with(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

// The index of the first line starting with `header`, or lines.size().
size_t des_find_header(const std::vector<std::string_view>& lines, std::string_view header) {
    size_t i = 0;
    while (i < lines.size() && !des_starts_with(lines[i], header)) ++i;
    return i;
}

}  // namespace

std::string des_title(std::string_view text, std::string_view fallback) {
    const std::vector<std::string_view> lines = des_lines(text);
    // A missing header gives lines.size(), so the loop starts past the end, reads nothing and
    // leaves the fallback.
    for (size_t i = des_find_header(lines, "[scenario]") + 1; i < lines.size(); ++i)
        if (!lines[i].empty()) return std::string(lines[i]);
    return std::string(fallback);
}

bool des_description(std::string_view text, std::vector<std::string>& lines) {
    lines.clear();
    const std::vector<std::string_view> all = des_lines(text);
    size_t i = des_find_header(all, "[description]");
    if (i == all.size()) return false;
    // Empty lines inside the section are kept, as they space out the description.
    for (++i; i < all.size() && !des_starts_with(all[i], "["); ++i) lines.emplace_back(all[i]);
    return true;
}

void des_title_columns(std::string_view title, std::string& first, std::string& second) {
    // For "Raid [easy]" the bracket is at 5, so the first column takes 4 characters, "Raid", and
    // the second is "[easy]".
    const size_t bracket = title.find('[');
    if (bracket == std::string_view::npos) {
        first.assign(title);
        second.clear();
        return;
    }
    // A title that begins with '[' has nothing before its blank: the first
    // column stays empty.
    first.assign(title.substr(0, std::min(bracket == 0 ? 0 : bracket - 1, des_first_column_max)));
    second.assign(title.substr(bracket));
}

bool des_is_campaign_name(std::string_view file_name) {
    const size_t underscore = file_name.find('_');
    return underscore != std::string_view::npos && underscore + 1 < file_name.size() &&
           platform::upper_ascii(file_name[underscore + 1]) == 'C';
}

des_kind des_kind_of(std::string_view file_name) {
    // Tested before the campaign letter, so "ia_c1.des" is instant action.
    if (file_name.size() >= 2 && platform::equal_nocase(file_name.substr(0, 2), "ia")) return des_kind::instant_action;
    return des_is_campaign_name(file_name) ? des_kind::campaign : des_kind::zudi;
}

// Without a '.' find gives npos and the whole name is returned.
std::string_view des_scenario_id(std::string_view file_name) { return file_name.substr(0, file_name.find('.')); }

const char* des_career_prefix(int career) {
    switch (career) {
        case 0: return "cmdr";
        case 1: return "psp";
        case 2: return "efp";
        case 9: return "sfm";
        default: return "mrn";
    }
}

std::vector<des_tab_piece> des_tab_layout(std::string_view line, int x, int tab_width,
                                          int (*width)(std::string_view piece)) {
    std::vector<des_tab_piece> pieces;
    // 64-bit sums keep the position from overflowing before it is clamped to int.
    const int64_t tab = std::max(tab_width, 1);
    int64_t at = x;
    size_t from = 0;
    for (;;) {
        const size_t tab_at = line.find('\t', from);
        const std::string_view piece = line.substr(from, tab_at == std::string_view::npos ? line.npos : tab_at - from);
        pieces.push_back({piece, int(std::clamp<int64_t>(at, INT_MIN, INT_MAX))});
        if (tab_at == std::string_view::npos) break;
        const int64_t w = std::max(width ? width(piece) : 0, 0);
        // Rounds the width up to whole tabs, at least one: with a tab of 8 the widths 0, 8 and 9
        // give 1, 1 and 2 steps.
        const int64_t steps = std::max<int64_t>(1, (w + tab - 1) / tab);
        // Far past any screen: the positions stop growing instead of wrapping.
        at = std::min<int64_t>(at + steps * tab, INT_MAX);
        from = tab_at + 1;
    }
    return pieces;
}
