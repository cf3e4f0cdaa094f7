#pragma once
// ASCII case folding, the one folding of every name the game compares (file
// names, keys, class names, command-line words). It never depends on the
// locale: only 'A'..'Z' and 'a'..'z' change.
#include <string>
#include <string_view>

namespace platform {

constexpr char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string lower_ascii(std::string_view s);
std::string upper_ascii(std::string_view s);

bool equal_nocase(std::string_view a, std::string_view b);

}  // namespace platform
