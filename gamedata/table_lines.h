#pragma once
// Line and column reading shared by the older tables' readers (private to
// gamedata/). A line never holds its line end; a CR before the LF is dropped
// too, so every column rule sees the same text whatever the file's line ends.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace table_text {

// Walks a body line by line and knows each line's number in the file.
class lines {
public:
    lines(std::string_view body, int first_line, const char* file, size_t max_length)
        : rest_(body), number_(first_line - 1), file_(file), max_(max_length) {}

    // The next line, or false at the end of the body or on a line longer than
    // the table allows (then fault() says so).
    bool next(std::string_view& line);
    int number() const { return number_; }
    const std::string& fault() const { return fault_; }

    // "ITEMS.INI line 12: text"
    std::string at(const std::string& text) const;

private:
    std::string_view rest_;
    int number_;
    const char* file_;
    size_t max_;
    std::string fault_;
};

// A number read from column `column`: blanks passed over, an optional sign,
// then at least one digit, up to the first other character. False when there
// is no digit or the value lies outside lo..hi.
bool column_number(std::string_view line, size_t column, int64_t lo, int64_t hi, int64_t& out);
// The same over a whole piece, which may hold blanks after the digits too.
bool piece_number(std::string_view piece, int64_t lo, int64_t hi, int64_t& out);

// The word from `column`: blanks passed over, then up to the next blank or
// the end of the line.
std::string_view column_word(std::string_view line, size_t column);

// The pieces of `text` between `delimiter`s; empty pieces are not pieces.
std::vector<std::string_view> pieces_of(std::string_view text, char delimiter);

// The character at `column`, or '\0' past the line's end.
inline char column_char(std::string_view line, size_t column) { return column < line.size() ? line[column] : '\0'; }

// Copies `text` into a fixed field with its NUL; false when it does not fit.
bool copy_field(char* field, size_t size, std::string_view text);
template <size_t N>
bool copy_field(char (&field)[N], std::string_view text) {
    return copy_field(field, N, text);
}

}  // namespace table_text

namespace table_text {

using body_parser = std::string (*)(std::string_view body, int first_line);

// Checks a signed image and parses its body: "" or the fault.
std::string read_signed_table(std::string_view image, const char* upper_name, body_parser parse);

// The common steps of a start-up reader: the file (by its lower-case name)
// from the set, the digest check, the body. 0 on success; 1 after the fault
// has gone to FatalError.log and to gamedata_fault.
int16_t load_signed_table(int set, const char* upper_name, body_parser parse);

}  // namespace table_text
