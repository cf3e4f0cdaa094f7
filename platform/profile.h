#pragma once
// INI files with the semantics of the Windows profile API: sections and keys
// match without regard to case, values are trimmed (a value wholly enclosed in
// one kind of quote loses the quotes), a missing file reads as empty, and a
// write changes one line and keeps every other line as it was.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The largest INI profile read (qvconfig.ini, qvsetupmp.ini, ...): real ones
// hold a few kilobytes. A larger file reads as empty and is never rewritten.
inline constexpr uint64_t profile_file_cap = 4u << 20;

// One INI text held in memory. The file functions below are built on it.
class profile_document {
public:
    profile_document() = default;
    explicit profile_document(std::string_view text);

    // The value of `key` in `section`; nothing when either is missing. When a
    // section occurs twice, its first occurrence is searched first.
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    // Replaces the key's line, or adds "key=value" at the end of its section,
    // creating the section at the end of the text. A section, key or value that
    // holds a line break would add lines of its own: it is refused (false) and
    // nothing changes.
    bool set(std::string_view section, std::string_view key, std::string_view value);
    void remove_key(std::string_view section, std::string_view key);
    void remove_section(std::string_view section);

    std::vector<std::string> section_names() const;                      // in file order, each once
    std::vector<std::string> key_names(std::string_view section) const;  // in file order

    std::string text() const;

private:
    struct line {
        std::string raw;
        enum kind_t { other, section_header, key_value } kind = other;
        std::string name;   // section name or key, trimmed
        std::string value;  // key_value only, trimmed and unquoted
    };
    static line classify(std::string raw);
    // Index range [begin, end) of the lines of each occurrence of `section`
    // (begin is the header line).
    std::vector<std::pair<size_t, size_t>> section_ranges(std::string_view section) const;

    std::vector<line> lines_;
    std::string eol_ = "\n";
    bool final_eol_ = true;
};

// GetPrivateProfileString: copies the value (or `fallback` when missing) into
// `out`, at most size-1 characters and a terminating NUL; returns the count copied.
size_t profile_get_string(std::string_view section, std::string_view key, std::string_view fallback,
                          char* out, size_t size, std::string_view file);
std::string profile_get_string(std::string_view section, std::string_view key, std::string_view fallback,
                               std::string_view file);
// GetPrivateProfileInt: the decimal number the value begins with (0 when it
// begins with none); `fallback` when the key is missing or its value is empty.
int profile_get_int(std::string_view section, std::string_view key, int fallback, std::string_view file);
// WritePrivateProfileString: a null key removes the section, a null value
// removes the key. The file is rewritten whole through a temporary file. A
// file that exists but cannot be read (no permission, not a regular file,
// past the cap) is never replaced: the write fails and reports a line. A name
// or value with a line break is refused the same way.
bool profile_write_string(std::string_view section, const char* key, const char* value, std::string_view file);

std::vector<std::string> profile_section_names(std::string_view file);
std::vector<std::string> profile_key_names(std::string_view section, std::string_view file);

}  // namespace platform
