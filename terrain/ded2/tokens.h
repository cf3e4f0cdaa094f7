#pragma once
// The line tokenizer that every terrain definition text shares
// (ptetypes.ini, ptedefs.ini, pteObjects.ini, pteScene.ini), over a text
// held in memory, and the conversions of its words to numbers.
#include <cstddef>
#include <cstdint>
#include <string_view>

// A definition text read whole, walked line by line; a section pass
// rewinds it to the start.
class ded2TextStream {
public:
    explicit ded2TextStream(std::string_view text) : text_(text) {}
    void rewind() { pos_ = 0; }
    bool atEnd() const { return pos_ >= text_.size(); }
    // The next line without its LF; false at the end of the text. A line
    // longer than `limit` characters is cut there (the rest of it is skipped).
    bool getLine(std::string_view& line, size_t limit, bool& cut);

private:
    std::string_view text_;
    size_t pos_ = 0;
};

inline constexpr int ded2TokenSlots = 68;     // words a line may hold
inline constexpr int ded2TokenLength = 64;    // characters of a word, its NUL included
inline constexpr int ded2LineLength = 512;    // characters of a line, its NUL included

// The words of the last line read by ded2ReadLine.
extern char ded2Tokens[ded2TokenSlots][ded2TokenLength];
extern int32_t ded2TokenCount;
// The last line read (by ded2ReadLine or ded2SeekSection).
extern char ded2LineBuffer[ded2LineLength];

// Reads the next line into ded2Tokens: the number of its words, 0 for a
// comment line (';' first) or a line without words, -1 at the end of the
// text. Every slot is emptied first, so a word the line lacks reads empty.
// Only a carriage return that ends the line is cut. Words split at space,
// ',', '=', ':' and tab; a word beginning with ';' ends the line. A longer
// line, word or more words than the slots are cut, each with a log line.
int32_t ded2ReadLine(ded2TextStream& in);

// Reads lines until one holds a word containing `section` (case-sensitive);
// 1 then (the stream stands after that line), -1 at the end of the text.
// Words split at space, '=', ':' and tab (not ',').
int32_t ded2SeekSection(const char* section, ded2TextStream& in);

// A word as a whole number: an optional sign and the digits up to the first
// other character; 0 when it starts with no number; held at the int32 range.
int32_t ded2WordInt(const char* word);
// A word as a decimal number (sign, digits, fraction, exponent); 0 when it
// starts with no number or does not give a finite float.
float ded2WordFloat(const char* word);
// Copies a word into a field of `size` characters (its NUL included),
// cutting a longer one with a log line naming `what`.
void ded2CopyName(char* field, size_t size, const char* word, const char* what);

// Word i of the last line read; empty for a word the line lacks.
inline const char* ded2Token(int i) { return i >= 0 && i < ded2TokenSlots ? ded2Tokens[i] : ""; }
