/*
 * Splits a source text into tokens, groups them into fields and blocks with their line numbers,
 * and reads single fields back as typed values. read_source() loads a file and hands its text to
 * parse_source(), which gives a source_doc or nothing. A caller then puts a field_set over the
 * head or one block, reads it key by key and calls finish() last. Problems go to the shared
 * diagnostics and reading goes on, so one run can show several of them. A field_set holds
 * references to the document, its fields and the diagnostics, so all three must outlive it.
 */
#include "tools/databuild/source.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace databuild {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The tokens of one line; false (reported) on an unterminated quote or a
// control character.
bool tokenize(std::string_view line, const std::string& where, diagnostics& diag, std::vector<token>& out) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (is_blank(c)) {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '[' || c == ']') {
            out.push_back({c == '[' ? token::open : token::close, std::string(1, c)});
            ++i;
        } else if (c == '"') {
            std::string text;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // A backslash is dropped only before a quote or another backslash: a\"b in the
                // source becomes a"b, while the backslash in C:\new stays, since 'n' follows it.
                if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) d = line[i++];
                text += d;
            }
            if (!closed) {
                diag.error(where, "a quoted text without its closing quote");
                return false;
            }
            out.push_back({token::quoted, std::move(text)});
        } else {
            size_t start = i;
            // A word needs no blank after it, because brackets, quotes and '#' end it too:
            // list[1]#x gives the tokens list, [, 1 and ].
            while (i < line.size() && !is_blank(line[i]) && line[i] != '#' && line[i] != '[' && line[i] != ']' &&
                   line[i] != '"')
                ++i;
            out.push_back({token::word, std::string(line.substr(start, i - start))});
        }
    }
    // The check runs over the finished tokens, so control characters in a comment pass, as do tabs
    // between words, but a tab inside quotes fails. Without the cast, bytes from 0x80 up could be
    // negative as char and would count as below 0x20.
    for (const token& t : out) {
        for (char c : t.text) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                diag.error(where, "a control character");
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// A bad line clears ok and the loop goes on, so later lines are still checked, but the document is
// dropped at the end.
std::optional<source_doc> parse_source(std::string_view text, const std::string& shown, diagnostics& diag) {
    source_doc doc;
    doc.shown = shown;
    bool ok = true;
    int number = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a newline runs to the end of the text; pos then passes the size and
        // ends the loop. A text that ends in a newline gives no extra empty line.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<token> tokens;
        if (!tokenize(line, doc.where(number), diag, tokens)) {
            ok = false;
            continue;
        }
        if (tokens.empty()) continue;
        if (tokens.front().kind == token::open) {
            // The shortest header is three tokens, as in [end], which leaves block.header empty;
            // [planet Rhea] gives the kind planet and the header Rhea. After a refused header the
            // fields below it join the block before, which does no harm because the document is
            // not returned.
            if (tokens.size() < 3 || tokens.back().kind != token::close || tokens[1].kind != token::word) {
                diag.error(doc.where(number), "a block header is \"[kind name ...]\"");
                ok = false;
                continue;
            }
            source_block block;
            block.line = number;
            block.kind = tokens[1].text;
            block.header.assign(tokens.begin() + 2, tokens.end() - 1);
            doc.blocks.push_back(std::move(block));
            continue;
        }
        if (tokens.front().kind != token::word) {
            diag.error(doc.where(number), "a field begins with its key word");
            ok = false;
            continue;
        }
        source_field field;
        field.line = number;
        field.key = tokens.front().text;
        field.values.assign(tokens.begin() + 1, tokens.end());
        (doc.blocks.empty() ? doc.head : doc.blocks.back().fields).push_back(std::move(field));
    }
    if (!ok) return std::nullopt;
    return doc;
}

std::optional<source_doc> read_source(const std::filesystem::path& file, const std::string& shown,
                                      diagnostics& diag) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        diag.error(shown, "cannot be read");
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse_source(text.str(), shown, diag);
}

// The sign and the 0x are taken off by hand and every digit is checked, since strtoull alone would
// also accept blanks, signs and trailing text. "-0x10" gives -16, "010" is decimal 10, and "0x",
// "-" and "+5" are refused. The magnitude must fit INT64_MAX before it is negated.
std::optional<int64_t> parse_integer(std::string_view text, int64_t lo, int64_t hi) {
    std::string s(text);
    if (s.empty()) return std::nullopt;
    bool negative = s[0] == '-';
    size_t start = negative ? 1 : 0;
    int base = 10;
    if (s.size() > start + 2 && s[start] == '0' && (s[start + 1] == 'x' || s[start + 1] == 'X')) {
        base = 16;
        start += 2;
    }
    if (start >= s.size()) return std::nullopt;
    for (size_t i = start; i < s.size(); ++i) {
        char c = s[i];
        bool digit = (c >= '0' && c <= '9') ||
                     (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) return std::nullopt;
    }
    errno = 0;
    unsigned long long magnitude = std::strtoull(s.c_str() + start, nullptr, base);
    if (errno == ERANGE || magnitude > static_cast<unsigned long long>(INT64_MAX)) return std::nullopt;
    int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (value < lo || value > hi) return std::nullopt;
    return value;
}

std::optional<double> parse_real(std::string_view text) {
    std::string s(text);
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1.5x" leaves end short of the size
    // and is refused. It also accepts "inf" and "nan", which isfinite turns away.
    if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool is_identifier(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool is_plain_text(std::string_view text, size_t max) {
    return text.size() <= max && std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// 259 characters and the closing zero byte make 260.
bool good_text(std::string_view text) { return is_plain_text(text, 259); }

std::optional<int64_t> named_or_number(std::string_view word, std::span<const named_value> names, int64_t lo,
                                       int64_t hi) {
    for (const named_value& n : names)
        if (word == n.name) return n.value;
    return parse_integer(word, lo, hi);
}

// Quoted tokens get their quotes back, so a message can show why "5" was refused where 5 would do.
std::string joined(const std::vector<token>& tokens) {
    std::string out;
    for (const token& t : tokens) {
        if (!out.empty()) out += ' ';
        out += t.kind == token::quoted ? "\"" + t.text + "\"" : t.text;
    }
    return out;
}

field_set::field_set(const source_doc& doc, const std::vector<source_field>& fields, int line, diagnostics& diag)
    : doc_(doc), fields_(fields), line_(line), diag_(diag), used_(fields.size(), false) {}

void field_set::error(const source_field& field, const std::string& text) {
    diag_.error(doc_.where(field.line), text);
}

void field_set::error(const std::string& text) { diag_.error(doc_.where(line_), text); }

// The first field of the key wins. Repeats are marked as used as well, so finish() does not report
// them a second time as unknown.
const source_field* field_set::one(std::string_view key, bool required) {
    const source_field* found = nullptr;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].key != key) continue;
        used_[i] = true;
        if (found) {
            error(fields_[i], "\"" + std::string(key) + "\" is given twice (first on line " +
                                  std::to_string(found->line) + ")");
            continue;
        }
        found = &fields_[i];
    }
    if (!found && required) error("\"" + std::string(key) + "\" is missing");
    return found;
}

std::vector<const source_field*> field_set::all(std::string_view key) {
    std::vector<const source_field*> out;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].key != key) continue;
        used_[i] = true;
        out.push_back(&fields_[i]);
    }
    return out;
}

// Null means absent or malformed, and the malformed case is already reported here, so callers just
// take their fallback.
const source_field* field_set::single_value(std::string_view key, bool required) {
    const source_field* f = one(key, required);
    if (!f) return nullptr;
    if (f->values.size() != 1 || f->values[0].kind == token::open || f->values[0].kind == token::close) {
        error(*f, "\"" + std::string(key) + "\" takes one value");
        return nullptr;
    }
    return f;
}

// The range applies to a value given in the source; the fallback is returned unchecked. A quoted
// number is refused.
int64_t field_set::integer(std::string_view key, int64_t lo, int64_t hi, int64_t fallback, bool required) {
    const source_field* f = single_value(key, required);
    if (!f) return fallback;
    std::optional<int64_t> v = f->values[0].kind == token::word ? parse_integer(f->values[0].text, lo, hi)
                                                                 : std::nullopt;
    if (!v) {
        error(*f, "\"" + std::string(key) + "\" takes an integer from " + std::to_string(lo) + " to " +
                      std::to_string(hi) + ", not " + joined(f->values));
        return fallback;
    }
    return *v;
}

double field_set::real(std::string_view key, double fallback, bool required) {
    const source_field* f = single_value(key, required);
    if (!f) return fallback;
    std::optional<double> v = f->values[0].kind == token::word ? parse_real(f->values[0].text) : std::nullopt;
    if (!v) {
        error(*f, "\"" + std::string(key) + "\" takes a number, not " + joined(f->values));
        return fallback;
    }
    return *v;
}

std::string field_set::text(std::string_view key, std::string fallback, bool required) {
    const source_field* f = single_value(key, required);
    return f ? f->values[0].text : fallback;
}

std::vector<std::string> field_set::words(std::string_view key, bool required) {
    const source_field* f = one(key, required);
    std::vector<std::string> out;
    if (!f) return out;
    for (const token& t : f->values) {
        if (t.kind == token::open || t.kind == token::close) {
            error(*f, "\"" + std::string(key) + "\" takes words, not brackets");
            return {};
        }
        out.push_back(t.text);
    }
    return out;
}

std::vector<double> field_set::reals(std::string_view key, size_t n, bool required) {
    const source_field* f = one(key, required);
    std::vector<double> out;
    if (!f) return out;
    for (const token& t : f->values) {
        std::optional<double> v = t.kind == token::word ? parse_real(t.text) : std::nullopt;
        if (!v) break;
        out.push_back(*v);
    }
    // Both counts are needed: with n = 2, "1 2 x" stops at x with two numbers read, and the three
    // values of the field give it away.
    if (out.size() != n || f->values.size() != n) {
        error(*f, "\"" + std::string(key) + "\" takes " + std::to_string(n) + " numbers, not " + joined(f->values));
        return {};
    }
    return out;
}

// Call this after the last read, since a key counts as known once one() or all() has asked for it.
void field_set::finish() {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (!used_[i]) error(fields_[i], "unknown key \"" + fields_[i].key + "\"");
}

}  // namespace databuild
