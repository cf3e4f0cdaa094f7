/*
 * Cuts a table's text into lines, and lines into numbers, words and pieces, without copying: the
 * views handed out point into the caller's body, which must outlive them. A line that is too long
 * sets a fault that ends the walk for good, so a caller checks fault() once next() returns false.
 * The number readers share one digit scanner and write their result on success alone.
 */
#include "gamedata/table_lines.h"

#include <algorithm>
#include <cstring>

namespace table_text {

bool lines::next(std::string_view& line) {
    if (rest_.empty() || !fault_.empty()) return false;
    size_t end = rest_.find('\n');
    line = rest_.substr(0, end);
    // Without the npos test, end + 1 would wrap to 0 and hand out an unterminated last line
    // forever.
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Counted before the length check, so the fault names the line that is too long.
    ++number_;
    if (line.size() > max_) {
        fault_ = at("longer than " + std::to_string(max_) + " characters");
        return false;
    }
    return true;
}

std::string lines::at(const std::string& text) const {
    return std::string(file_) + " line " + std::to_string(number_) + ": " + text;
}

namespace {

bool read_number(std::string_view text, size_t& pos, int64_t lo, int64_t hi, int64_t& out) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    int64_t value = 0;
    size_t digits = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++digits) {
        value = value * 10 + (text[pos] - '0');
        // Checked at each digit: value is at most 2^40 before the multiplication, so value * 10 +
        // 9 cannot overflow 64 bits.
        if (value > int64_t{1} << 40) return false;  // far outside every field's range
    }
    if (digits == 0) return false;
    if (negative) value = -value;
    if (value < lo || value > hi) return false;
    out = value;
    return true;
}

}  // namespace

bool column_number(std::string_view line, size_t column, int64_t lo, int64_t hi, int64_t& out) {
    if (column >= line.size()) return false;
    size_t pos = column;
    return read_number(line, pos, lo, hi, out);
}

bool piece_number(std::string_view piece, int64_t lo, int64_t hi, int64_t& out) {
    size_t pos = 0;
    if (!read_number(piece, pos, lo, hi, out)) return false;
    while (pos < piece.size() && piece[pos] == ' ') ++pos;
    return pos == piece.size();
}

std::string_view column_word(std::string_view line, size_t column) {
    if (column >= line.size()) return {};
    size_t begin = line.find_first_not_of(' ', column);
    if (begin == std::string_view::npos) return {};
    size_t end = line.find(' ', begin);
    return line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

std::vector<std::string_view> pieces_of(std::string_view text, char delimiter) {
    std::vector<std::string_view> out;
    // "a,,b" with ',' gives "a" (0 to 1), nothing at 2, then "b" (3 to 4); pos becomes 5, past the
    // size of 4, and the loop ends.
    for (size_t pos = 0; pos <= text.size();) {
        size_t end = std::min(text.find(delimiter, pos), text.size());
        if (end > pos) out.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

bool copy_field(char* field, size_t size, std::string_view text) {
    // One byte stays free for the NUL, so a 32-byte field takes 31 characters. A NUL inside the
    // text would cut it short for later readers, so it is refused as well.
    if (text.size() >= size || text.find('\0') != std::string_view::npos) return false;
    std::memset(field, 0, size);
    if (!text.empty()) std::memcpy(field, text.data(), text.size());
    return true;
}

}  // namespace table_text
