#include "core/digest.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/files.h"

char digest_text[33];

namespace {

// Per-round shift amounts and the sine-derived constants T[1..64].
constexpr uint32_t shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
constexpr uint32_t sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

uint32_t rotate_left(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

// One 64-byte block into the state.
void md5_transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
               uint32_t(block[4 * i + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int k;
        switch (i / 16) {
        case 0: f = (b & c) | (~b & d); k = i; break;
        case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        uint32_t rotated = rotate_left(a + f + sines[i] + x[k], shifts[i / 16][i % 4]);
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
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
        md5_transform(context->state, context->buffer);
        for (i = free_space; i + 63 < count; i += 64) md5_transform(context->state, input + i);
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

    std::string body(static_cast<size_t>(end - body_start), '\0');
    if (!in.read(body.data(), static_cast<std::streamsize>(body.size()))) return -1;
    digest_of_body(body);
    return digest_line_matches(line) ? static_cast<long>(body_start) : -1;
}

long digest_check_buffer(const char* buffer, size_t length) {
    if (!buffer) return -1;
    std::string_view image(buffer, length);
    size_t line_end = image.find('\n');
    if (line_end == std::string_view::npos || line_end > max_digest_line) return -1;
    digest_of_body(image.substr(line_end + 1));
    return digest_line_matches(image.substr(0, line_end)) ? static_cast<long>(line_end + 1) : -1;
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
    std::optional<std::string> body = platform::read_whole_file(path);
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
