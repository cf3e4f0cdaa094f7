/*
 * Walks a definition text line by line through two shared buffers. ded2ReadLine and
 * ded2SeekSection both take a line into ded2LineBuffer, but only ded2ReadLine refills ded2Tokens,
 * so its words stay valid until the next ded2ReadLine call. The usual path is a seek to a section,
 * a read of its lines, then the conversion of single words, where malformed numbers read as 0
 * instead of reporting an error.
 */
#include "terrain/ded2/tokens.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/core.h"

char ded2Tokens[ded2TokenSlots][ded2TokenLength];
int32_t ded2TokenCount = 0;
char ded2LineBuffer[ded2LineLength];

bool ded2TextStream::getLine(std::string_view& line, size_t limit, bool& cut) {
    cut = false;
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    // Steps over the LF, or stops at the end of a text that lacks one. "a\nb" and "a\nb\n" both
    // give two lines, with no empty line after the last LF.
    pos_ = end < text_.size() ? end + 1 : end;
    if (line.size() > limit) {
        line = line.substr(0, limit);
        cut = true;
    }
    return true;
}

namespace {

// Takes the next line into the line buffer, without the carriage return
// that may end it. False at the end of the text.
bool ded2TakeLine(ded2TextStream& in) {
    std::string_view line;
    bool cut = false;
    if (!in.getLine(line, ded2LineLength - 1, cut)) return false;
    // A cut line keeps its last character even if it is a carriage return, since that place is not
    // the line's end.
    if (cut) log_printf("DED2: a line longer than %d characters is cut\n", ded2LineLength - 1);
    else if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::memcpy(ded2LineBuffer, line.data(), line.size());
    ded2LineBuffer[line.size()] = 0;
    return true;
}

bool ded2IsSeparator(char c, bool comma) {
    return c == ' ' || c == '=' || c == ':' || c == '\t' || c == '\n' || (comma && c == ',');
}

}  // namespace

int32_t ded2ReadLine(ded2TextStream& in) {
    ded2TokenCount = 0;
    for (auto& slot : ded2Tokens) slot[0] = 0;
    if (!ded2TakeLine(in)) return -1;
    if (ded2LineBuffer[0] == ';') return 0;
    const char* p = ded2LineBuffer;
    bool dropped = false;
    while (*p) {
        while (*p && ded2IsSeparator(*p, true)) ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && !ded2IsSeparator(*p, true)) ++p;
        if (*start == ';') break;  // a comment runs to the end of the line
        // Tested only once a further word is found, so exactly 68 words followed by separators or
        // a comment log nothing.
        if (ded2TokenCount == ded2TokenSlots) {
            dropped = true;
            break;
        }
        ded2CopyName(ded2Tokens[ded2TokenCount], ded2TokenLength, std::string(start, size_t(p - start)).c_str(),
                     "word");
        ++ded2TokenCount;
    }
    if (dropped) log_printf("DED2: words past the %dth of a line are dropped\n", ded2TokenSlots);
    return ded2TokenCount;
}

// Searches from the stream's present position, so a section further up needs a rewind first. Lines
// starting with ';' are searched like any other, and part of a word is enough for a match.
int32_t ded2SeekSection(const char* section, ded2TextStream& in) {
    while (ded2TakeLine(in)) {
        const char* p = ded2LineBuffer;
        while (*p) {
            while (*p && ded2IsSeparator(*p, false)) ++p;
            const char* start = p;
            while (*p && !ded2IsSeparator(*p, false)) ++p;
            if (p > start && std::string_view(start, size_t(p - start)).find(section) != std::string_view::npos)
                return 1;
        }
    }
    return -1;
}

int32_t ded2WordInt(const char* word) {
    const char* p = word;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    // The running value is held at 2^32, so a long row of digits cannot overflow the 64-bit sum,
    // yet stays beyond the int32 range: "-5000000000" ends as the int32 minimum.
    for (; *p >= '0' && *p <= '9'; ++p) value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t(1) << 32);
    if (negative) value = -value;
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

float ded2WordFloat(const char* word) {
    const char* p = word;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // from_chars takes a minus of its own, so without this test "--5" would be read as -5 and
    // negated to 5.
    if (*p == '-' || *p == '+') return 0.0f;
    double value = 0.0;
    auto [end, ec] = std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
    if (end == p || (ec != std::errc() && ec != std::errc::result_out_of_range)) return 0.0f;
    // from_chars also accepts "inf" and "nan", and a double such as 1e39 is finite but too large
    // for a float.
    if (ec == std::errc::result_out_of_range || !std::isfinite(value) ||
        std::fabs(value) > double(std::numeric_limits<float>::max())) {
        log_printf("DED2: the number %s is out of range and reads as 0\n", word);
        return 0.0f;
    }
    return float(negative ? -value : value);
}

// The field needs room for at least the NUL: with size 0, size - 1 would wrap round.
void ded2CopyName(char* field, size_t size, const char* word, const char* what) {
    size_t n = std::strlen(word);
    if (n >= size) {
        log_printf("DED2: the %s %s is longer than %zu characters and is cut\n", what, word, size - 1);
        n = size - 1;
    }
    std::memcpy(field, word, n);
    field[n] = 0;
}
