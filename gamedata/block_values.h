#pragma once
// Reading the values of one block of a block text in order (private to
// gamedata/). The first value that is missing (the block ended, or an empty
// value) ends the reading: that value and every later one keep their zero.
// A value too long for its field, or a whole number outside 32 bits, is a
// fault: the table refuses the file rather than cut or wrap the value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class block_values {
public:
    // `what` names the block in a fault: "WEAPON 3 DESC".
    block_values(const char* text, std::string& fault, std::string what)
        : pos_(text), fault_(fault), what_(std::move(what)) {}

    // A text value into a field of `size` characters with its NUL.
    bool text(char* out, size_t size);
    template <size_t N>
    bool text(char (&out)[N]) {
        return text(out, N);
    }
    // A text value of at most `max` characters.
    bool text(std::string& out, size_t max = 255);
    // Decimal text: blanks, an optional sign, digits up to the first other
    // character (no digit gives 0).
    bool integer(int32_t& out);
    bool real(float& out);

    // Where the next value would begin (for the search of the next block).
    const char* position() const { return pos_; }
    // False once a value was missing or faulty.
    bool more() const { return !ended_; }

private:
    // The next raw value, or false (ended or faulty).
    bool next(std::string& out);

    const char* pos_;
    std::string& fault_;
    std::string what_;
    bool ended_ = false;
};

class Parseable;

// A signed block text: the digest check, then the parser on the body. 0, or
// 1 with the fault ("File ItemMgr.INI authenticity verification failed", or
// the parser's fault); `shown_name` is the file's name in the messages.
int block_table_read(std::string_view image, const char* shown_name, Parseable& parser, std::string& fault);

// The same from the resource set: -1 when the file is missing (no message),
// 1 after the fault has gone to FatalError.log, 0 on success.
int block_table_load(int set, const char* file_name, const char* shown_name, Parseable& parser, std::string& fault);
