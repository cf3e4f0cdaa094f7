#pragma once
// The MD5 message digest and the signed data files built on it.
//
// A signed data file is the game's own text with one line in front: 32 hex
// digits and a bare line feed. The digits are the MD5 of the program string
// below followed by every byte after that line, so a table edited by hand no
// longer matches and is refused at load. This is an integrity check of the
// game's own tables, not a secret: the program string only ties the tables
// to this program.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

namespace platform {
class file_buffer;
enum class read_error;
}  // namespace platform

// Hashed in front of every signed body; the signer and every checker share it.
inline constexpr char digest_program_string[] = "QUORVEX-TABLES-01";
inline constexpr size_t digest_program_string_length = sizeof digest_program_string - 1;
static_assert(digest_program_string_length == 17, "the program string is 17 characters");

// The MD5 state.
struct md5_context {
    uint32_t state[4];  // A, B, C, D
    uint32_t count[2];  // bits hashed so far: low word, high word
    uint8_t buffer[64]; // input not yet hashed
};

void md5_init(md5_context* context);
// Adds `count` bytes; every complete 64-byte block is hashed at once.
void md5_update(md5_context* context, const void* bytes, uint32_t count);
// Pads, appends the bit count, writes the 16 digest bytes and clears the context.
void md5_final(uint8_t digest[16], md5_context* context);

// Two upper-case hex digits per byte, high nibble first, then a NUL; `out`
// holds 2 * count + 1 characters. Returns count.
int hex_encode(const uint8_t* bytes, int count, char* out);

// The MD5 of `bytes` as 32 upper-case hex digits.
std::string md5_hex(std::string_view bytes);

// The hex text of the most recent digest computed by a check or a signing;
// valid until the next one (copy it to keep it).
extern char digest_text[33];

// Checks a signed image read from `in` (positioned at the start of the file).
// Returns the offset of the body (just after the digest line) when the digest
// line matches, -1 otherwise. On success the stream is left at the end of its
// data; the caller seeks to the returned offset before it parses.
long digest_check_stream(std::istream& in);

// The same check over `length` bytes in memory (not copied). The body starts at
// buffer + result.
long digest_check_buffer(const char* buffer, size_t length);

// The signed file at `game_path` read whole into `out`, as
// platform::read_whole_file reads it, and checked as its pieces land: the
// same answer as digest_check_buffer over the whole image afterwards, without
// a second pass over it. -1 when the file cannot be read (`why` says why; the
// check is not made and digest_text stays as it was) or does not match (`why`
// is none).
long digest_read_and_check(std::string_view game_path, uint64_t max_bytes, platform::file_buffer& out,
                           platform::read_error* why = nullptr);

// The signed file image of `body`: its digest line followed by the body.
std::string digest_signed_image(std::string_view body);

// Puts the digest line in front of the whole content of the file at `path` (a
// game path). The file is replaced through a temporary file, so a failure leaves
// the unsigned file as it was. False when the file cannot be read or written.
// Files past digest_sign_file_cap are refused.
bool digest_sign_file(std::string_view path);
inline constexpr uint64_t digest_sign_file_cap = 256u << 20;

// Reads text lines from a stream it does not own (the scenario descriptions).
class line_reader {
public:
    explicit line_reader(std::istream& stream) : stream(stream) { line[0] = '\0'; }

    // The next line without its line end (cut at its first CR), or null once
    // the stream has ended or failed. A line longer than 2,047 characters gives
    // its first 2,047 characters, and every later call gives null.
    char* next_line();

    // The next line that begins with `prefix` (case-sensitive, at most 255
    // characters of it compared), or null when no remaining line does.
    char* find_prefix(const char* prefix);

private:
    std::istream& stream;
    char line[2048];
};
