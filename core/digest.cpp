#include "core/digest.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/platform.h"

char digest_text[33];

namespace {

uint32_t rotate_left(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The four rounds' steps, each written out with its constant word index,
// shift and sine constant, which lets the compiler keep the state in
// registers. The hash is one long chain through `b`: every step first adds its
// word and constant to `a` (neither waits on `b`), and only then the round
// function, so the chain holds the function, one addition and the rotation.
// F and G are selections written as xor and as two disjoint halves added (the
// half without `b` is ready early); the bits are those of the plain forms.

// Holds a value apart from what follows it. Without it the compiler folds
// the constant into the addition after the round function, merges G's two
// halves back into one selection (c ^ (d & (b ^ c)): three operations after
// `b` instead of one) and regroups H's xors to share `b ^ c` with the next
// step: each a cycle or two more on the chain, together about a tenth of the
// hash's time.
inline void settled(uint32_t& value) { asm("" : "+r"(value)); }

inline void step_f(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
    a += x + t;
    settled(a);
    a += d ^ (b & (c ^ d));
    a = b + rotate_left(a, s);
}
inline void step_g(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
    a += x + t;
    settled(a);
    a += c & ~d;
    settled(a);
    a += b & d;
    a = b + rotate_left(a, s);
}
inline void step_h(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
    a += x + t;
    settled(a);
    uint32_t cd = c ^ d;
    settled(cd);
    a += b ^ cd;
    a = b + rotate_left(a, s);
}
inline void step_i(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
    a += x + t;
    settled(a);
    a += c ^ (b | ~d);
    a = b + rotate_left(a, s);
}

// `count` 64-byte blocks into the state. The state stays in registers from
// one block to the next: stored and loaded again between blocks, it would
// put a store and a load on the chain every block.
void md5_transform(uint32_t state[4], const uint8_t* blocks, size_t count) {
    uint32_t sa = state[0], sb = state[1], sc = state[2], sd = state[3];
    for (; count > 0; --count, blocks += 64) {
        uint32_t x[16];
        // The words are little-endian, as this machine's are.
        static_assert(std::endian::native == std::endian::little);
        std::memcpy(x, blocks, sizeof x);
        uint32_t a = sa, b = sb, c = sc, d = sd;

        step_f(a, b, c, d, x[0], 7, 0xd76aa478);
        step_f(d, a, b, c, x[1], 12, 0xe8c7b756);
        step_f(c, d, a, b, x[2], 17, 0x242070db);
        step_f(b, c, d, a, x[3], 22, 0xc1bdceee);
        step_f(a, b, c, d, x[4], 7, 0xf57c0faf);
        step_f(d, a, b, c, x[5], 12, 0x4787c62a);
        step_f(c, d, a, b, x[6], 17, 0xa8304613);
        step_f(b, c, d, a, x[7], 22, 0xfd469501);
        step_f(a, b, c, d, x[8], 7, 0x698098d8);
        step_f(d, a, b, c, x[9], 12, 0x8b44f7af);
        step_f(c, d, a, b, x[10], 17, 0xffff5bb1);
        step_f(b, c, d, a, x[11], 22, 0x895cd7be);
        step_f(a, b, c, d, x[12], 7, 0x6b901122);
        step_f(d, a, b, c, x[13], 12, 0xfd987193);
        step_f(c, d, a, b, x[14], 17, 0xa679438e);
        step_f(b, c, d, a, x[15], 22, 0x49b40821);

        step_g(a, b, c, d, x[1], 5, 0xf61e2562);
        step_g(d, a, b, c, x[6], 9, 0xc040b340);
        step_g(c, d, a, b, x[11], 14, 0x265e5a51);
        step_g(b, c, d, a, x[0], 20, 0xe9b6c7aa);
        step_g(a, b, c, d, x[5], 5, 0xd62f105d);
        step_g(d, a, b, c, x[10], 9, 0x02441453);
        step_g(c, d, a, b, x[15], 14, 0xd8a1e681);
        step_g(b, c, d, a, x[4], 20, 0xe7d3fbc8);
        step_g(a, b, c, d, x[9], 5, 0x21e1cde6);
        step_g(d, a, b, c, x[14], 9, 0xc33707d6);
        step_g(c, d, a, b, x[3], 14, 0xf4d50d87);
        step_g(b, c, d, a, x[8], 20, 0x455a14ed);
        step_g(a, b, c, d, x[13], 5, 0xa9e3e905);
        step_g(d, a, b, c, x[2], 9, 0xfcefa3f8);
        step_g(c, d, a, b, x[7], 14, 0x676f02d9);
        step_g(b, c, d, a, x[12], 20, 0x8d2a4c8a);

        step_h(a, b, c, d, x[5], 4, 0xfffa3942);
        step_h(d, a, b, c, x[8], 11, 0x8771f681);
        step_h(c, d, a, b, x[11], 16, 0x6d9d6122);
        step_h(b, c, d, a, x[14], 23, 0xfde5380c);
        step_h(a, b, c, d, x[1], 4, 0xa4beea44);
        step_h(d, a, b, c, x[4], 11, 0x4bdecfa9);
        step_h(c, d, a, b, x[7], 16, 0xf6bb4b60);
        step_h(b, c, d, a, x[10], 23, 0xbebfbc70);
        step_h(a, b, c, d, x[13], 4, 0x289b7ec6);
        step_h(d, a, b, c, x[0], 11, 0xeaa127fa);
        step_h(c, d, a, b, x[3], 16, 0xd4ef3085);
        step_h(b, c, d, a, x[6], 23, 0x04881d05);
        step_h(a, b, c, d, x[9], 4, 0xd9d4d039);
        step_h(d, a, b, c, x[12], 11, 0xe6db99e5);
        step_h(c, d, a, b, x[15], 16, 0x1fa27cf8);
        step_h(b, c, d, a, x[2], 23, 0xc4ac5665);

        step_i(a, b, c, d, x[0], 6, 0xf4292244);
        step_i(d, a, b, c, x[7], 10, 0x432aff97);
        step_i(c, d, a, b, x[14], 15, 0xab9423a7);
        step_i(b, c, d, a, x[5], 21, 0xfc93a039);
        step_i(a, b, c, d, x[12], 6, 0x655b59c3);
        step_i(d, a, b, c, x[3], 10, 0x8f0ccc92);
        step_i(c, d, a, b, x[10], 15, 0xffeff47d);
        step_i(b, c, d, a, x[1], 21, 0x85845dd1);
        step_i(a, b, c, d, x[8], 6, 0x6fa87e4f);
        step_i(d, a, b, c, x[15], 10, 0xfe2ce6e0);
        step_i(c, d, a, b, x[6], 15, 0xa3014314);
        step_i(b, c, d, a, x[13], 21, 0x4e0811a1);
        step_i(a, b, c, d, x[4], 6, 0xf7537e82);
        step_i(d, a, b, c, x[11], 10, 0xbd3af235);
        step_i(c, d, a, b, x[2], 15, 0x2ad7d2bb);
        step_i(b, c, d, a, x[9], 21, 0xeb86d391);

        sa += a;
        sb += b;
        sc += c;
        sd += d;
    }
    state[0] = sa;
    state[1] = sb;
    state[2] = sc;
    state[3] = sd;
}

// md5_update takes 32-bit counts; bytes past 4 GiB go in pieces.
void md5_update_all(md5_context* context, std::string_view bytes) {
    for (size_t done = 0; done < bytes.size();) {
        uint32_t piece = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, 0x40000000));
        md5_update(context, bytes.data() + done, piece);
        done += piece;
    }
}

void md5_hex_of(std::string_view prefix, std::string_view bytes, char out[33]) {
    md5_context context;
    md5_init(&context);
    md5_update_all(&context, prefix);
    md5_update_all(&context, bytes);
    uint8_t digest[16];
    md5_final(digest, &context);
    hex_encode(digest, 16, out);
}

// The digest of the program string followed by `body`, as hex into digest_text.
void digest_of_body(std::string_view body) {
    md5_hex_of(std::string_view(digest_program_string, digest_program_string_length), body, digest_text);
}

// The first line may hold at most this many characters before its line feed.
constexpr size_t max_digest_line = 255;

bool digest_line_matches(std::string_view line) { return platform::equal_nocase(line, digest_text); }

}  // namespace

void md5_init(md5_context* context) {
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->count[0] = context->count[1] = 0;
}

void md5_update(md5_context* context, const void* bytes, uint32_t count) {
    const uint8_t* input = static_cast<const uint8_t*>(bytes);
    uint32_t used = (context->count[0] >> 3) & 63;
    uint32_t low = context->count[0] + (count << 3);
    if (low < context->count[0]) ++context->count[1];
    context->count[0] = low;
    context->count[1] += count >> 29;

    uint32_t free_space = 64 - used;
    uint32_t i = 0;
    if (count >= free_space) {
        std::memcpy(context->buffer + used, input, free_space);
        md5_transform(context->state, context->buffer, 1);
        const uint32_t blocks = (count - free_space) / 64;
        md5_transform(context->state, input + free_space, blocks);
        i = free_space + blocks * 64;
        used = 0;
    }
    if (count > i) std::memcpy(context->buffer + used, input + i, count - i);
}

void md5_final(uint8_t digest[16], md5_context* context) {
    uint8_t bits[8];
    for (int i = 0; i < 8; ++i) bits[i] = static_cast<uint8_t>(context->count[i / 4] >> (8 * (i % 4)));
    // Pad to 56 bytes modulo 64: one 0x80 byte, then zeros.
    static const uint8_t padding[64] = {0x80};
    uint32_t used = (context->count[0] >> 3) & 63;
    uint32_t pad = used < 56 ? 56 - used : 120 - used;
    md5_update(context, padding, pad);
    md5_update(context, bits, 8);
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(context->state[i / 4] >> (8 * (i % 4)));
    std::memset(context, 0, sizeof *context);
}

std::string md5_hex(std::string_view bytes) {
    char hex[33];
    md5_hex_of({}, bytes, hex);
    return hex;
}

int hex_encode(const uint8_t* bytes, int count, char* out) {
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < count; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    out[2 * (count > 0 ? count : 0)] = '\0';
    return count;
}

long digest_check_stream(std::istream& in) {
    std::string line;
    for (;;) {
        int c = in.get();
        if (c == std::char_traits<char>::eof()) return -1;  // no line feed: no digest line
        if (c == '\n') break;
        if (line.size() == max_digest_line) return -1;
        line.push_back(static_cast<char>(c));
    }
    std::streamoff body_start = in.tellg();
    if (body_start < 0 || !in.seekg(0, std::ios::end)) return -1;
    std::streamoff end = in.tellg();
    if (end < body_start || !in.seekg(body_start)) return -1;

    // The body is hashed in chunks through one small buffer: the check never
    // holds the whole file, so it costs what the hashing costs.
    md5_context context;
    md5_init(&context);
    md5_update_all(&context, std::string_view(digest_program_string, digest_program_string_length));
    std::vector<char> chunk(1u << 18);
    for (uint64_t left = static_cast<uint64_t>(end - body_start); left > 0;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
        if (!in.read(chunk.data(), static_cast<std::streamsize>(n))) return -1;
        md5_update(&context, chunk.data(), static_cast<uint32_t>(n));
        left -= n;
    }
    uint8_t digest[16];
    md5_final(digest, &context);
    hex_encode(digest, 16, digest_text);
    return digest_line_matches(line) ? static_cast<long>(body_start) : -1;
}

long digest_check_buffer(const char* buffer, size_t length) {
    if (!buffer) return -1;
    std::string_view image(buffer, length);
    size_t line_end = image.find('\n');
    if (line_end == std::string_view::npos || line_end > max_digest_line) return -1;
    {
        // A large image is often a file mapped in place, whose pages can
        // cost a trap each at their first touch: they are touched on a
        // thread of their own while the hash reads from the front.
        platform::page_prefill touch(buffer, length, platform::page_prefill::use::reading);
        digest_of_body(image.substr(line_end + 1));
    }
    return digest_line_matches(image.substr(0, line_end)) ? static_cast<long>(line_end + 1) : -1;
}

long digest_read_and_check(std::string_view game_path, uint64_t max_bytes, platform::file_buffer& out,
                           platform::read_error* why) {
    // The digest line is gathered from the first pieces; every byte after
    // its line feed goes to the hash while it is still in the cache.
    std::string line;
    bool line_done = false, line_too_long = false;
    md5_context context;
    md5_init(&context);
    md5_update_all(&context, std::string_view(digest_program_string, digest_program_string_length));
    const bool read = platform::read_whole_file(
        game_path, max_bytes, out,
        [&](const char* bytes, size_t count) {
            size_t body = 0;
            if (!line_done) {
                if (line_too_long) return;
                const void* feed = std::memchr(bytes, '\n', count);
                const size_t take = feed ? static_cast<size_t>(static_cast<const char*>(feed) - bytes) : count;
                if (line.size() + take > max_digest_line) {
                    line_too_long = true;
                    return;
                }
                line.append(bytes, take);
                if (!feed) return;
                line_done = true;
                body = take + 1;
            }
            md5_update_all(&context, std::string_view(bytes + body, count - body));
        },
        why);
    if (!read || !line_done) return -1;
    uint8_t digest[16];
    md5_final(digest, &context);
    hex_encode(digest, 16, digest_text);
    return digest_line_matches(line) ? static_cast<long>(line.size() + 1) : -1;
}

std::string digest_signed_image(std::string_view body) {
    digest_of_body(body);
    std::string image;
    image.reserve(33 + body.size());
    image.append(digest_text, 32);
    image.push_back('\n');
    image.append(body);
    return image;
}

bool digest_sign_file(std::string_view path) {
    std::optional<std::string> body = platform::read_whole_file(path, digest_sign_file_cap);
    if (!body) return false;
    return platform::write_file_atomic(path, digest_signed_image(*body));
}

char* line_reader::next_line() {
    if (!stream.good()) return nullptr;
    stream.getline(line, sizeof line);
    // Nothing read at the end of the input: there was no further line.
    if (stream.gcount() == 0 && stream.eof()) return nullptr;
    if (char* cr = std::strchr(line, '\r')) *cr = '\0';
    return line;
}

char* line_reader::find_prefix(const char* prefix) {
    char wanted[256];
    std::strncpy(wanted, prefix ? prefix : "", sizeof wanted - 1);
    wanted[sizeof wanted - 1] = '\0';
    size_t length = std::strlen(wanted);
    for (;;) {
        if (stream.eof()) return nullptr;
        char* text = next_line();
        if (!text) return nullptr;
        if (std::strncmp(text, wanted, length) == 0) return text;
    }
}
