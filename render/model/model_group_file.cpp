/*
 * Turns the text of a group file into a list of entries, and that list into placed models or plain
 * file names. Both loaders copy the text out of the primary resource set and pass it to the
 * parser, which walks it with a forward-only cursor. A file that can't be read gives an empty list
 * and a count of 0. A parse that stops early keeps the entries completed before the fault.
 */
#include "render/model/model_group_file.h"

#include <cctype>
#include <cstdlib>
#include <span>

#include "render/gfx.h"
#include "render/gfx_log.h"
#include "render/model/model.h"

namespace {

// A cursor over the text that never passes its end.
struct group_text {
    // A view, not a copy: the text must outlive the cursor and the words taken from it.
    std::string_view text;
    size_t at = 0;

    bool end() const { return at >= text.size(); }
    void skip_space() {
        while (!end() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    }
    // Past the next `c`; false when the text has none.
    bool past(char c) {
        const size_t found = text.find(c, at);
        if (found == std::string_view::npos) {
            // Leaving the cursor at the end makes every later read fail too.
            at = text.size();
            return false;
        }
        at = found + 1;
        return true;
    }
    // Only white space ends a word, so a brace or colon touching it stays part of it. An empty
    // result means that the text has run out.
    std::string_view word() {
        skip_space();
        const size_t start = at;
        while (!end() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        return text.substr(start, at - start);
    }
    // A number at the start of the next word; the rest of the word stays for
    // the next read (so "10}" gives 10 and leaves the "}").
    template <typename T, typename Parse>
    bool number(T& out, Parse parse) {
        skip_space();
        size_t stop = at;
        while (stop < text.size() && !std::isspace(static_cast<unsigned char>(text[stop]))) ++stop;
        // The copy ends in a zero, which the C parsers need and a view does not promise; it also
        // keeps them inside this word.
        const std::string token(text.substr(at, stop - at));
        char* tail = nullptr;
        out = parse(token.c_str(), &tail);
        // Nothing was consumed, so the word is not a number and the cursor stays at its start.
        if (tail == token.c_str()) return false;
        at += size_t(tail - token.c_str());
        return true;
    }
    bool decimal(double& out) {
        return number(out, [](const char* s, char** tail) { return std::strtod(s, tail); });
    }
    bool integer(long long& out) {
        return number(out, [](const char* s, char** tail) { return std::strtoll(s, tail, 10); });
    }
};

// The group file's text, copied: the models loaded next reuse the shared
// read buffer.
bool group_file_text(const char* file, std::string& out) {
    std::span<const uint8_t> image;
    if (!file || !resource_image(Gfx::primaryResourceSet(), file, image)) return false;
    out.assign(reinterpret_cast<const char*>(image.data()), image.size());
    return true;
}

}  // namespace

std::vector<model_group_entry> model_group_parse(std::string_view text, const char* file) {
    std::vector<model_group_entry> entries;
    group_text in{text};
    long long counted = 0;
    // A missing, zero or negative count gives an empty list without a log line.
    if (!in.integer(counted) || counted <= 0) return entries;
    const char* stop = nullptr;
    // Each entry takes at least its two braces, so the text bounds the loop.
    for (long long i = 0; i < counted; ++i) {
        // Whatever stands between two entries is skipped up to the next brace.
        if (!in.past('{')) {
            stop = "the file ends";
            break;
        }
        const std::string_view word = in.word();
        if (word.empty()) {
            stop = "the file ends";
            break;
        }
        // The length is taken before the split, so a tag counts towards the limit.
        if (word.size() > model_group_word_max) {
            stop = "a file name is longer than 259 characters";
            break;
        }
        model_group_entry e;
        const size_t colon = word.find(':');
        // The first colon splits the word: "hull.3d:left" gives the file "hull.3d" and the tag
        // "left". Without a colon the whole word is the file.
        e.file = std::string(word.substr(0, colon));
        if (colon != std::string_view::npos) e.tag = std::string(word.substr(colon + 1));
        double v[6];
        bool whole = true;
        // After one failed read the rest are not tried and their values stay unset, so none may be
        // used before the check below.
        for (double& d : v) whole = whole && in.decimal(d);
        if (!whole) {
            stop = "an entry's numbers are missing";
            break;
        }
        e.rotation = zrVector(float(v[0]), float(v[1]), float(v[2]));
        e.position = zrVector(float(v[3]), float(v[4]), float(v[5]));
        // Anything after the sixth number is passed over up to the closing brace; an entry is kept
        // only once that brace is found.
        if (!in.past('}')) {
            stop = "the file ends";
            break;
        }
        entries.push_back(std::move(e));
    }
    if (stop)
        log_printf("Model group %s: %s after %zu of %lld entries\n", file ? file : "", stop, entries.size(), counted);
    return entries;
}

std::vector<std::string> model_load_instance_names(const char* file, int* count) {
    std::vector<std::string> names;
    std::string text;
    if (group_file_text(file, text))
        for (model_group_entry& e : model_group_parse(text, file)) names.push_back(std::move(e.file));
    if (count) *count = static_cast<int>(names.size());
    return names;
}

std::vector<zrModel*> model_load_instances(const char* file, int* count, std::vector<std::string>* names) {
    std::vector<zrModel*> models;
    // Cleared before the file is read, so a failed load leaves no old names behind.
    if (names) names->clear();
    std::string text;
    if (group_file_text(file, text)) {
        for (const model_group_entry& e : model_group_parse(text, file)) {
            // Added before the lookup, so that names and models keep the same index even when a
            // model is missing.
            if (names) names->push_back(e.file);
            if (!resfs_find(Gfx::primaryResourceSet(), e.file.c_str())) {
                // An operator must see which model is missing: the program
                // log gets the lines the graphics log drops.
                gfx_log.error("Can't load instance");
                gfx_log.error(e.file.c_str());
                log_printf("Can't load instance\n%s\n", e.file.c_str());
                models.push_back(nullptr);
                continue;
            }
            auto* model = new zrModel(e.file.c_str());
            model->setPosition(e.position);
            model->setRotation(e.rotation);
            models.push_back(model);
        }
    }
    // Missing models are counted as well, so callers must test each pointer for null.
    if (count) *count = static_cast<int>(models.size());
    return models;
}
