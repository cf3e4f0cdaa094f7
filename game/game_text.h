#pragma once
// Small text helpers the application's modules share (not part of the folder's contract).
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace game_text {

// The decimal number a text begins with, as atoi reads it (saturating far
// beyond int, so that callers can clamp).
inline long long leading_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = std::min(value * 10 + (text[i] - '0'), 1LL << 40);
    return negative ? -value : value;
}

template <size_t N>
void copy_text(char (&target)[N], std::string_view text) {
    size_t n = std::min(text.size(), N - 1);
    std::memcpy(target, text.data(), n);
    target[n] = 0;
}

}  // namespace game_text
