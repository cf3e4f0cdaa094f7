/*
 * Walks a block of text one token at a time and turns each token into a bounded string, a 32-bit
 * integer or a finite float. The typed readers share one cursor and one ended flag, so the first
 * missing or faulty value stops the reads after it, and callers must ask for values in file order.
 * A fault already recorded is kept, so the earliest message survives. The table functions check a
 * file's digest before handing its body to a parser.
 */
#include "gamedata/block_values.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>

#include "core/core.h"
#include "gamedata/parseable.h"

namespace {

// Tells a value that is absent from one that was refused: blanks and unprintable bytes are
// skipped, and a separator, closing brace or end of text means nothing was there.
bool value_is_empty(const char* p) {
    while (*p && (*p == ' ' || static_cast<unsigned char>(*p) < 32 || static_cast<unsigned char>(*p) > 126)) ++p;
    return *p == '\0' || *p == ';' || *p == ',' || *p == '}';
}

}  // namespace

bool block_values::next(std::string& out) {
    out.clear();
    if (ended_ || !pos_) {
        ended_ = true;
        return false;
    }
    static char value[4096];
    int step = Parseable::next_token(pos_, value);
    // A zero step has two causes, so the text at the cursor decides. An absent value ends the
    // reading quietly, while real characters there mean the token did not fit the buffer.
    if (step == 0) {
        if (!value_is_empty(pos_) && fault_.empty()) fault_ = what_ + ": a value longer than 4,095 characters";
        ended_ = true;
        return false;
    }
    pos_ += step;
    out = value;
    return true;
}

bool block_values::text(char* out, size_t size) {
    std::string v;
    if (!next(v)) return false;
    // The NUL needs a place too: a field of 32 takes 31 characters, and 32 are refused.
    if (v.size() >= size) {
        if (fault_.empty())
            fault_ = what_ + ": \"" + v.substr(0, 40) + "\" is longer than " + std::to_string(size - 1) + " characters";
        ended_ = true;
        return false;
    }
    std::memcpy(out, v.c_str(), v.size() + 1);
    return true;
}

bool block_values::text(std::string& out, size_t max) {
    std::string v;
    if (!next(v)) return false;
    if (v.size() > max) {
        if (fault_.empty())
            fault_ = what_ + ": \"" + v.substr(0, 40) + "\" is longer than " + std::to_string(max) + " characters";
        ended_ = true;
        return false;
    }
    out = std::move(v);
    return true;
}

bool block_values::integer(int32_t& out) {
    std::string v;
    if (!next(v)) return false;
    const char* p = v.c_str();
    while (*p == ' ' || (static_cast<unsigned char>(*p) < 32 && *p)) ++p;
    // strtoll sets errno only on overflow and leaves it alone on success, so an old ERANGE would
    // otherwise condemn a good number.
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(p, &end, 10);
    if (end == p) n = 0;  // no digits
    if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX) {
        if (fault_.empty()) fault_ = what_ + ": " + v.substr(0, 40) + " does not fit in 32 bits";
        ended_ = true;
        return false;
    }
    out = static_cast<int32_t>(n);
    return true;
}

bool block_values::real(float& out) {
    std::string v;
    if (!next(v)) return false;
    char* end = nullptr;
    float f = std::strtof(v.c_str(), &end);
    if (end != v.c_str() && !std::isfinite(f)) {
        if (fault_.empty()) fault_ = what_ + ": " + v.substr(0, 40) + " is not a finite number";
        ended_ = true;
        return false;
    }
    out = end == v.c_str() ? 0.0f : f;
    return true;
}

int block_table_read(std::string_view image, const char* shown_name, Parseable& parser, std::string& fault) {
    fault.clear();
    // The parser reads the body as one string: a private copy with a NUL after it.
    std::string copy(image);
    long body = digest_check_buffer(copy.data(), copy.size());
    if (body < 0) {
        fault = std::string("File ") + shown_name + " authenticity verification failed";
        return 1;
    }
    // The parser may have put its own message in the same string, so the general one is used only
    // when that is still empty.
    if (parser.parse(copy.c_str() + body) != 0 && fault.empty()) fault = std::string(shown_name) + ": refused";
    return fault.empty() ? 0 : 1;
}

int block_table_load(int set, const char* file_name, const char* shown_name, Parseable& parser, std::string& fault) {
    std::span<const uint8_t> image;
    if (!resource_image(set, file_name, image) || image.empty()) {
        fault = resource_access_fault(set, file_name, shown_name, image.data() && image.empty());
        return -1;
    }
    int result = block_table_read({reinterpret_cast<const char*>(image.data()), image.size()}, shown_name, parser,
                                  fault);
    if (result != 0) fatal_error_log(fault.c_str());
    return result;
}
