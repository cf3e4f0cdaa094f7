#pragma once
// The text sources of the demo data set (data/*.txt), one simple format for
// every kind of file:
//
//   # a comment runs from '#' to the end of the line (outside quotes)
//   key value value ...          a field: a key word and its values
//   [kind name ...]              starts a block; the fields below belong to it
//
// Values are words (numbers, names) or "quoted texts" (\" and \\ inside);
// '[' and ']' stand alone as brackets, so a field can nest values
// ("list [ number 1 number 2 ]"). Fields before the first block belong to the
// file itself. Every error names the file and line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace databuild {

// Collects the errors of a build, each "file:line: text"; a build with any
// error writes nothing.
class diagnostics {
public:
    void error(const std::string& where, const std::string& text) { messages_.push_back(where + ": " + text); }
    bool failed() const { return !messages_.empty(); }
    const std::vector<std::string>& messages() const { return messages_; }

private:
    std::vector<std::string> messages_;
};

struct token {
    enum kind_t { word, quoted, open, close } kind = word;
    std::string text;
};

struct source_field {
    int line = 0;
    std::string key;
    std::vector<token> values;
};

struct source_block {
    int line = 0;
    std::string kind;           // the first word of the header
    std::vector<token> header;  // the header's tokens after the kind
    std::vector<source_field> fields;
};

struct source_doc {
    std::string shown;                // the file as messages name it
    std::vector<source_field> head;   // fields before the first block
    std::vector<source_block> blocks;

    std::string where(int line) const { return shown + ":" + std::to_string(line); }
};

// Reads a source text; nothing when it has errors (reported).
std::optional<source_doc> parse_source(std::string_view text, const std::string& shown, diagnostics& diag);
std::optional<source_doc> read_source(const std::filesystem::path& file, const std::string& shown,
                                      diagnostics& diag);

// A decimal or 0x-hexadecimal integer, optionally negative, within lo..hi.
std::optional<int64_t> parse_integer(std::string_view text, int64_t lo, int64_t hi);
// A finite decimal number.
std::optional<double> parse_real(std::string_view text);

// Letters, digits and '_', at least one: keys and class names.
bool is_identifier(std::string_view text);
// Printable ASCII of at most `max` characters: the texts the binary files
// store, whose code page nobody has settled.
bool is_plain_text(std::string_view text, size_t max);
// Plain text that fits a 260-byte text field of the game's records.
bool good_text(std::string_view text);

// A value a source may give by name or by number.
struct named_value {
    const char* name;
    int64_t value;
};
std::optional<int64_t> named_or_number(std::string_view word, std::span<const named_value> names, int64_t lo,
                                       int64_t hi);

// The fields of one block (or of a file's head) by key. Each typed read
// reports a missing required field, a repeated key and a malformed value, and
// gives the default instead; finish() reports every key nobody asked for, so a
// misspelt key never passes silently.
class field_set {
public:
    field_set(const source_doc& doc, const std::vector<source_field>& fields, int line, diagnostics& diag);

    // The one field of `key`, or null (a repeated key is reported).
    const source_field* one(std::string_view key, bool required = false);
    // Every field of `key`, in file order (keys that may repeat).
    std::vector<const source_field*> all(std::string_view key);

    int64_t integer(std::string_view key, int64_t lo, int64_t hi, int64_t fallback, bool required = false);
    double real(std::string_view key, double fallback, bool required = false);
    // A quoted text or a single word.
    std::string text(std::string_view key, std::string fallback = {}, bool required = false);
    // The words of a field, each a word or a quoted text.
    std::vector<std::string> words(std::string_view key, bool required = false);
    // n numbers.
    std::vector<double> reals(std::string_view key, size_t n, bool required = false);

    void finish();

    // Reports against a field's line.
    void error(const source_field& field, const std::string& text);
    void error(const std::string& text);  // against the block's line

private:
    const source_field* single_value(std::string_view key, bool required);

    const source_doc& doc_;
    const std::vector<source_field>& fields_;
    int line_;
    diagnostics& diag_;
    std::vector<bool> used_;
};

// The text of a token list for messages.
std::string joined(const std::vector<token>& tokens);

}  // namespace databuild
