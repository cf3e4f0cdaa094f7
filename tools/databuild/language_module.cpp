// text/NAME.txt: the language files NAME.LNG of the working folder. Each
// line of a source is a key and its quoted text; LANGUAGE.txt is the base
// language and every other language may only translate its keys.
//
// The language file's own grammar eats some texts (leading and trailing
// blanks, a first character that it takes for a delimiter, a '{' block, a
// backslash at the line end), so each text is written in the form that comes
// back unchanged, and every written file is read back with the game's reader
// to prove it.
#include <algorithm>
#include <map>
#include <optional>

#include "core/core.h"
#include "platform/platform.h"
#include "tools/databuild/modules.h"

namespace databuild {

namespace {

// The language files the game knows, by index.
constexpr const char* language_stems[] = {"LANGUAGE", "GERMAN", "FRENCH", "SPANISH", "ITALIAN",
                                          "RUSSIAN",  "LANG6",  "LANG7",  "LANG8",   "LANG9"};

constexpr size_t max_lng_line = 1023;

bool is_delimiter(char c, const std::string& key) {
    return c == '"' || c == '\'' || c == '/' || c == '\\' || c == '`' || (c == '|' && key.rfind("MENU_", 0) != 0);
}

// The line that gives `text` back for `key`, or nothing with the reason.
std::optional<std::string> lng_line(const std::string& key, const std::string& text, std::string& why) {
    // Texts are plain ASCII: which code page the font layer draws is not
    // settled, and '{' opens a block that the reader drops.
    for (char c : text) {
        if (c < ' ' || c > '~') {
            why = "texts are printable ASCII";
            return std::nullopt;
        }
        if (c == '{') {
            why = "a text cannot hold '{'";
            return std::nullopt;
        }
    }
    bool plain = !text.empty() && text.front() != ' ' && text.back() != ' ' && text.back() != '\\' &&
                 !is_delimiter(text.front(), key);
    std::string line;
    if (plain) {
        line = key + " " + text;
    } else {
        const char candidates[] = {'"', '\'', '`', '/', '|'};
        auto d = std::find_if(std::begin(candidates), std::end(candidates), [&](char c) {
            return is_delimiter(c, key) && text.find(c) == std::string::npos;
        });
        if (d == std::end(candidates)) {
            why = "the text holds every delimiter the language file knows";
            return std::nullopt;
        }
        line = key + " " + *d + text + *d;
    }
    if (line.size() > max_lng_line) {
        why = "the line is longer than " + std::to_string(max_lng_line) + " characters";
        return std::nullopt;
    }
    return line;
}

struct language_source {
    std::string stem;  // "LANGUAGE"
    std::string shown;
    std::vector<std::pair<std::string, std::string>> texts;  // key, text, in file order
    std::vector<int> lines;
};

std::optional<language_source> read_language(build_context& ctx, const std::filesystem::path& file,
                                             const std::string& stem) {
    std::optional<source_doc> doc = read_source(file, ctx.shown(file), ctx.diag);
    if (!doc) return std::nullopt;
    language_source src{stem, doc->shown, {}, {}};
    if (!doc->blocks.empty()) ctx.diag.error(doc->where(doc->blocks.front().line), "a language source has no blocks");
    std::map<std::string, int> seen;  // upper-case key, line
    for (const source_field& f : doc->head) {
        std::string where = doc->where(f.line);
        // The game's keys are identifiers, but a few of its texts carry '&'
        // (the fleet command's SYS_FLEETC&C_ keys), and the questions the
        // player answers end in '?' ("MAINLOOP_QUIT?").
        std::string plain = f.key;
        std::replace(plain.begin(), plain.end(), '&', '_');
        if (!plain.empty() && plain.back() == '?') plain.pop_back();
        if (!is_identifier(plain)) {
            ctx.diag.error(where, "\"" + f.key + "\" is no key: letters, digits, '_', '&' and a last '?'");
            continue;
        }
        if (f.values.size() != 1 || f.values[0].kind != token::quoted) {
            ctx.diag.error(where, "a key takes one quoted text");
            continue;
        }
        // The game merges keys without regard to case.
        auto [it, fresh] = seen.emplace(platform::upper_ascii(f.key), f.line);
        if (!fresh) {
            ctx.diag.error(where, f.key + " is given twice (first on line " + std::to_string(it->second) + ")");
            continue;
        }
        src.texts.emplace_back(f.key, f.values[0].text);
        src.lines.push_back(f.line);
    }
    return src;
}

// Reads the written file back with the game's reader and compares every text.
void check_round_trip(build_context& ctx, const language_source& src, const std::string& bytes) {
    msgtree_free();
    msgtree_read_buffer(bytes);
    for (size_t i = 0; i < src.texts.size(); ++i) {
        const auto& [key, text] = src.texts[i];
        const char* got = msgtree_lookup(key.c_str());
        if (got == key.c_str() || text != got)
            ctx.diag.error(src.shown + ":" + std::to_string(src.lines[i]),
                           key + " does not read back as written from " + src.stem + ".LNG");
    }
    msgtree_free();
}

}  // namespace

void build_languages(build_context& ctx) {
    std::filesystem::path folder = ctx.data / "text";
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
    std::sort(files.begin(), files.end());

    std::vector<language_source> sources;
    for (const auto& file : files) {
        std::string stem = file.stem().string();
        if (std::find(std::begin(language_stems), std::end(language_stems), stem) == std::end(language_stems)) {
            ctx.diag.error(ctx.shown(file), "is no language the game knows (LANGUAGE, GERMAN, FRENCH, SPANISH, "
                                            "ITALIAN, RUSSIAN, LANG6 .. LANG9)");
            continue;
        }
        if (auto src = read_language(ctx, file, stem)) sources.push_back(std::move(*src));
    }
    auto base = std::find_if(sources.begin(), sources.end(), [](const auto& s) { return s.stem == "LANGUAGE"; });
    if (base == sources.end()) {
        if (!ctx.diag.failed()) ctx.diag.error(ctx.shown(folder / "LANGUAGE.txt"), "the base language is missing");
        return;
    }
    std::map<std::string, bool> base_keys;
    for (const auto& [key, text] : base->texts) base_keys[key] = true;

    for (const language_source& src : sources) {
        std::string bytes = "# " + src.stem + ".LNG, written by qvdatabuild from " + src.shown +
                            ": change that file, not this one.\n";
        bool clean = true;
        for (size_t i = 0; i < src.texts.size(); ++i) {
            const auto& [key, text] = src.texts[i];
            std::string where = src.shown + ":" + std::to_string(src.lines[i]);
            if (&src != &*base && !base_keys.count(key)) {
                ctx.diag.error(where, key + " is not a key of the base language");
                clean = false;
                continue;
            }
            std::string why;
            std::optional<std::string> line = lng_line(key, text, why);
            if (!line) {
                ctx.diag.error(where, key + ": " + why);
                clean = false;
                continue;
            }
            bytes += *line + "\n";
        }
        if (clean) check_round_trip(ctx, src, bytes);
        ctx.out.add_working(src.stem + ".LNG", std::move(bytes), src.shown);
    }
}

}  // namespace databuild
