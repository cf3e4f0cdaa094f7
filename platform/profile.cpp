/*
 * Parses INI text into a list of classified lines, answers lookups from it, and writes it back.
 * Each line keeps its raw text beside the parsed name and value, so lines that are not edited come
 * out with their own text. Lookups and edits find their place through section_ranges, which
 * rescans the list on each call. The free functions keep no cache: a read loads the file again
 * every time, and a write loads it, edits the document and replaces the file whole.
 */
#include "platform/profile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace platform {

namespace {

// Strips spaces and tabs only. The result is a view into `s`, so it lives no longer than that
// text.
std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

std::string unquote(std::string_view v) {
    // The size test keeps a lone quote character from counting as both ends. "\"a b\"" loses its
    // quotes, while a value that opens with one kind and closes with the other stays whole.
    if (v.size() > 1 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// A file that is missing or cannot be read reads as empty, as the profile API
// does; an odd file in its place is reported.
profile_document load(std::string_view file) {
    read_error why = read_error::none;
    auto bytes = read_whole_file(file, profile_file_cap, &why);
    if (bytes) return profile_document(*bytes);
    if (why != read_error::missing) {
        std::string line = "Profile " + std::string(file) + " " + read_error_text(why, profile_file_cap) +
                           ": its settings read as defaults\n";
        report(line.c_str());
    }
    return profile_document();
}

// Either character counts alone, since parsing splits at '\n' and drops a '\r' before it.
bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Returns false every time, so a caller can report and fail in one return statement.
bool refuse_write(std::string_view file, const std::string& reason) {
    std::string line = "Profile " + std::string(file) + " not written: " + reason + "\n";
    report(line.c_str());
    return false;
}

}  // namespace

profile_document::line profile_document::classify(std::string raw) {
    line l;
    l.raw = std::move(raw);
    // `t` views l.raw, so raw must be set first and left alone while the parts are cut out.
    std::string_view t = trim(l.raw);
    if (!t.empty() && t.front() == '[') {
        size_t close = t.find(']');
        l.kind = line::section_header;
        // "[ Video ] x" gives "Video": the text after the bracket is ignored. Without a closing
        // bracket the rest of the line is the name.
        l.name = std::string(trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1)));
    } else if (!t.empty() && t.front() != ';') {
        // The first '=' splits, so "a=b=c" has key "a" and value "b=c". A line without one stays
        // `other`, as blank lines and ';' comments do.
        size_t eq = t.find('=');
        if (eq != std::string_view::npos) {
            l.kind = line::key_value;
            l.name = std::string(trim(t.substr(0, eq)));
            l.value = unquote(trim(t.substr(eq + 1)));
        }
    }
    return l;
}

profile_document::profile_document(std::string_view text) {
    // One "\r\n" anywhere selects that ending for all lines text() writes.
    if (text.find("\r\n") != std::string_view::npos) eol_ = "\r\n";
    // Remembers whether the last line was ended, so text() can end it the same way. Empty text
    // counts as ended, which gives a first added line its line break.
    final_eol_ = text.empty() || text.back() == '\n';
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view raw = text.substr(pos, end - pos);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        lines_.push_back(classify(std::string(raw)));
        // Steps over the '\n'. For "a\n" this gives 2, the text's size, so the loop ends with one
        // line and no empty one after it.
        pos = end + 1;
    }
}

std::vector<std::pair<size_t, size_t>> profile_document::section_ranges(std::string_view section) const {
    std::vector<std::pair<size_t, size_t>> ranges;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != line::section_header || !equal_nocase(lines_[i].name, section)) continue;
        size_t end = i + 1;
        while (end < lines_.size() && lines_[end].kind != line::section_header) ++end;
        ranges.emplace_back(i, end);
        // The loop's ++i then lands on the header that ended this range. With headers at 0 and 4,
        // the first range is [0, 4), i becomes 3, and the next pass looks at 4.
        i = end - 1;
    }
    return ranges;
}

// Within a section the first matching line wins when a key is repeated. A key with an empty value
// is found and gives an empty string, not nullopt.
std::optional<std::string> profile_document::get(std::string_view section, std::string_view key) const {
    for (auto [begin, end] : section_ranges(section))
        for (size_t i = begin + 1; i < end; ++i)
            if (lines_[i].kind == line::key_value && equal_nocase(lines_[i].name, key)) return lines_[i].value;
    return std::nullopt;
}

bool profile_document::set(std::string_view section, std::string_view key, std::string_view value) {
    if (has_line_break(section) || has_line_break(key) || has_line_break(value)) return false;
    std::string raw = std::string(key) + "=" + std::string(value);
    auto ranges = section_ranges(section);
    for (auto [begin, end] : ranges)
        for (size_t i = begin + 1; i < end; ++i)
            if (lines_[i].kind == line::key_value && equal_nocase(lines_[i].name, key)) {
                // Classifying the new text again keeps raw, name and value in step. It also means
                // get returns the value trimmed and unquoted, even right after a set.
                lines_[i] = classify(std::move(raw));
                return true;
            }
    if (ranges.empty()) {
        lines_.push_back(classify("[" + std::string(section) + "]"));
        lines_.push_back(classify(std::move(raw)));
        return true;
    }
    // After the last non-blank line of the first occurrence, so a blank line
    // that separates it from the next section stays where it is.
    auto [begin, end] = ranges.front();
    // Walks back over blank lines but never past the header. With the header at 0, a key at 1, a
    // blank at 2 and the end at 3, `at` drops to 2 and the new line goes between the key and the
    // blank.
    size_t at = end;
    while (at > begin + 1 && trim(lines_[at - 1].raw).empty()) --at;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), classify(std::move(raw)));
    return true;
}

// Removes the first match only, and must return at once: the erase shifts the lines, so the index
// ranges no longer fit.
void profile_document::remove_key(std::string_view section, std::string_view key) {
    for (auto [begin, end] : section_ranges(section))
        for (size_t i = begin + 1; i < end; ++i)
            if (lines_[i].kind == line::key_value && equal_nocase(lines_[i].name, key)) {
                lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
}

void profile_document::remove_section(std::string_view section) {
    auto ranges = section_ranges(section);
    // Goes from the last range to the first, because erasing lines shifts only those after them
    // and the earlier ranges stay valid. Comments inside the section go with it.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(it->first),
                     lines_.begin() + static_cast<std::ptrdiff_t>(it->second));
}

std::vector<std::string> profile_document::section_names() const {
    std::vector<std::string> names;
    // Names that differ only in case count as one, and the first spelling is kept.
    for (const line& l : lines_)
        if (l.kind == line::section_header &&
            std::none_of(names.begin(), names.end(), [&](const std::string& n) { return equal_nocase(n, l.name); }))
            names.push_back(l.name);
    return names;
}

// Unlike section_names this drops no duplicates: a key written twice is listed twice.
std::vector<std::string> profile_document::key_names(std::string_view section) const {
    std::vector<std::string> names;
    for (auto [begin, end] : section_ranges(section))
        for (size_t i = begin + 1; i < end; ++i)
            if (lines_[i].kind == line::key_value) names.push_back(lines_[i].name);
    return names;
}

std::string profile_document::text() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].raw;
        // Line breaks go between lines, and after the last one only if final_eol_ says so.
        if (i + 1 < lines_.size() || final_eol_) out += eol_;
    }
    return out;
}

size_t profile_get_string(std::string_view section, std::string_view key, std::string_view fallback,
                          char* out, size_t size, std::string_view file) {
    if (!out || size == 0) return 0;
    std::string value = profile_get_string(section, key, fallback, file);
    // One byte is kept for the NUL: "hello" into a size of 4 copies "hel" and returns 3.
    size_t n = std::min(value.size(), size - 1);
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return n;
}

std::string profile_get_string(std::string_view section, std::string_view key, std::string_view fallback,
                               std::string_view file) {
    auto value = load(file).get(section, key);
    // The fallback is used only for a missing key, so a key that is present but empty returns an
    // empty string. It is trimmed as a stored value would be, but keeps its quotes.
    return value ? *value : std::string(trim(fallback));
}

int profile_get_int(std::string_view section, std::string_view key, int fallback, std::string_view file) {
    auto value = load(file).get(section, key);
    if (!value || value->empty()) return fallback;
    // strtol stops at the first character that is no digit, so "12px" gives 12.
    return static_cast<int>(std::strtol(value->c_str(), nullptr, 10));
}

bool profile_write_string(std::string_view section, const char* key, const char* value, std::string_view file) {
    // Checked before the file is read, so set cannot refuse later and its result needs no test
    // below.
    if (has_line_break(section) || (key && has_line_break(key)) || (value && has_line_break(value)))
        return refuse_write(file, "a name or value holds a line break");
    // Only a missing file starts empty: replacing a file that could not be
    // read would lose every setting it holds.
    read_error why = read_error::none;
    auto bytes = read_whole_file(file, profile_file_cap, &why);
    if (!bytes && why != read_error::missing) return refuse_write(file, read_error_text(why, profile_file_cap));
    profile_document doc(bytes ? *bytes : std::string());
    if (!key)
        doc.remove_section(section);
    else if (!value)
        doc.remove_key(section, key);
    else
        doc.set(section, key, value);
    if (write_file_atomic(file, doc.text())) return true;
    return refuse_write(file, "the new file could not be written");
}

std::vector<std::string> profile_section_names(std::string_view file) { return load(file).section_names(); }

std::vector<std::string> profile_key_names(std::string_view section, std::string_view file) {
    return load(file).key_names(section);
}

}  // namespace platform
