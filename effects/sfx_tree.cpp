/*
 * Parses sectioned key=value text into the global sfx_tree, looks values up in it and writes it
 * out again. Reading goes from qvsfx_read, which handles the headers, to sfx_read_keys, which
 * stores each line through zrSFXBase::setString; the typed setters format their value and end in
 * the same function. Values stay text in the tree, and the typed getters convert them anew on each
 * call through getString. Reading empties the tree first, so no section pointer or value text
 * obtained earlier may be used after it.
 */
#include "effects/sfx_tree.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <strings.h>

#include "effects/effects_services.h"

std::vector<sfxModel> sfx_tree;

namespace {

// The reader's line buffers: 256 characters for a header and 255 for a key
// line, terminator included; a longer line fails the stream.
constexpr std::streamsize sfx_header_buffer = 256;
constexpr std::streamsize sfx_key_buffer = 255;
// Each of the three names of a header holds at most this many characters.
constexpr size_t sfx_name_limit = 63;
// Keys and values are cut to this many characters.
constexpr size_t sfx_text_limit = 255;

// Strips every non-alphanumeric character at the ends of a key, so " [Size] " becomes "Size",
// while signs inside a key stay. The cast matters because isalnum is undefined for negative char
// values.
bool sfx_key_edge(char c) { return !std::isalnum(static_cast<unsigned char>(c)); }
// Blanks and control characters; bytes above 127 (UTF-8) are kept.
bool sfx_value_edge(char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; }

// Text made only of edge characters comes out empty, which setString refuses. The length cut comes
// after the trimming, so leading blanks do not use up the limit.
template <typename Edge>
std::string sfx_trimmed(const char* text, Edge edge) {
    const char* end = text + std::strlen(text);
    while (text < end && edge(*text)) ++text;
    while (end > text && edge(end[-1])) --end;
    return std::string(text, std::min<size_t>(size_t(end - text), sfx_text_limit));
}

// The first match wins. The result points into the vector and dies when the vector grows.
template <typename Record>
Record* sfx_find_named(std::vector<Record>& records, const char* name) {
    for (Record& r : records)
        if (r.matches(name)) return &r;
    return nullptr;
}

// A new record keeps the spelling it first appeared with; "[A.b.c]" followed by "[a.B.C]" gives
// one section under the first spelling.
template <typename Record>
Record& sfx_find_or_append(std::vector<Record>& records, const char* name) {
    if (Record* r = sfx_find_named(records, name)) return *r;
    return records.emplace_back(name);
}

// A null section is accepted, so the getters can take the result of a failed findMod directly.
const sfxParamData* sfx_find_param(const sfxMod* mod, const char* key) {
    if (!mod || !key) return nullptr;
    for (const sfxParamData& p : mod->params)
        if (p.matches(key)) return &p;
    return nullptr;
}

void sfx_skip_line_feeds(std::istream& in) {
    while (in.peek() == '\n') in.get();
}

// Text mode on the original platform drops the carriage return of a CR LF
// pair; here the reader drops it.
void sfx_drop_carriage_return(char* line) {
    size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\r') line[n - 1] = '\0';
}

// Splits "[model.effect.mod]..." into its three names; false when a
// separator is missing or a name is longer than the name buffers.
bool sfx_split_header(const char* line, std::string& model, std::string& effect, std::string& mod) {
    // The caller has checked the opening bracket. Only the first two dots separate, so
    // "[ship.Shield.main.2]" gives the mod "main.2"; text after the closing bracket is ignored.
    const char* start = line + 1;
    const char* dot1 = std::strchr(start, '.');
    if (!dot1) return false;
    const char* dot2 = std::strchr(dot1 + 1, '.');
    if (!dot2) return false;
    const char* close = std::strchr(dot2 + 1, ']');
    if (!close) return false;
    if (size_t(dot1 - start) > sfx_name_limit || size_t(dot2 - dot1 - 1) > sfx_name_limit ||
        size_t(close - dot2 - 1) > sfx_name_limit)
        return false;
    model.assign(start, dot1);
    effect.assign(dot1 + 1, dot2);
    mod.assign(dot2 + 1, close);
    return true;
}

// Key lines up to the next header, the end or a failed stream.
void sfx_read_keys(std::istream& in, sfxMod* mod) {
    char line[sfx_key_buffer];
    while (!in.fail()) {
        sfx_skip_line_feeds(in);
        // The bracket is only peeked at, so the header line is still there for qvsfx_read.
        if (in.peek() == '[') return;
        // A line that does not fit sets the stream's fail bit, which ends the loop in qvsfx_read
        // as well as this one.
        if (!in.getline(line, sfx_key_buffer)) return;
        sfx_drop_carriage_return(line);
        // Only a semicolon in the first column marks a comment line.
        if (line[0] == ';') continue;
        // The first equals sign splits the line, so "A=b=c" stores "b=c" under A.
        char* equals = std::strchr(line, '=');
        if (!equals) continue;
        *equals = '\0';
        // The result is ignored on purpose of the format: a line with an empty key or value stores
        // nothing and leaves an earlier value in place.
        zrSFXBase::setString(mod, line, equals + 1);
    }
}

}  // namespace

bool sfxNameData::matches(const char* text) const { return text && strcasecmp(name.c_str(), text) == 0; }

int qvsfx_read(std::istream& in) {
    sfx_tree.clear();
    char line[sfx_header_buffer];
    std::string model, effect, mod;
    while (!in.eof() && !in.fail()) {
        sfx_skip_line_feeds(in);
        if (!in.getline(line, sfx_header_buffer)) break;
        if (line[0] != '[') continue;
        sfx_drop_carriage_return(line);
        // After a rejected header its key lines are passed over one by one, since they do not
        // start with a bracket, until the next header.
        if (!sfx_split_header(line, model, effect, mod)) continue;
        // A section that appears twice is continued, not replaced: its later keys override equal
        // ones and the others stay.
        sfxMod* section = zrSFXBase::findMod(model.c_str(), effect.c_str(), mod.c_str());
        if (!section) section = zrSFXBase::findOrCreateMod(model.c_str(), effect.c_str(), mod.c_str());
        sfx_read_keys(in, section);
    }
    return 0;
}

void qvsfx_read(const char* file_name) {
    std::ifstream in;
    // Binary mode hands carriage returns to the reader on every platform. With a null name the
    // stream is unopened but not failed, so it goes on to qvsfx_read, which empties the tree and
    // meets the end at once.
    if (file_name) in.open(file_name, std::ios::binary);
    if (!in) {
        sfx_tree.clear();  // every effect keeps its own defaults
        return;
    }
    qvsfx_read(in);
}

int qvsfx_write(std::ostream& out) {
    if (out.fail()) return -1;
    for (const sfxModel& model : sfx_tree)
        for (const sfxEffect& effect : model.effects)
            for (const sfxMod& mod : effect.mods) {
                out << '[' << model.name << '.' << effect.name << '.' << mod.name << "]\n" << std::flush;
                for (const sfxParamData& p : mod.params) out << p.name << '=' << p.value << '\n' << std::flush;
                out << '\n' << std::flush;
            }
    return 0;
}

sfxMod* zrSFXBase::findMod(const char* model, const char* effect, const char* mod) {
    if (!model || !effect || !mod) return nullptr;
    sfxModel* m = sfx_find_named(sfx_tree, model);
    sfxEffect* e = m ? sfx_find_named(m->effects, effect) : nullptr;
    return e ? sfx_find_named(e->mods, mod) : nullptr;
}

sfxMod* zrSFXBase::findOrCreateMod(const char* model, const char* effect, const char* mod) {
    if (!model || !effect || !mod) return nullptr;
    // The reference e stays valid while a mod is appended, because only the vector inside it
    // reallocates.
    sfxEffect& e = sfx_find_or_append(sfx_find_or_append(sfx_tree, model).effects, effect);
    return &sfx_find_or_append(e.mods, mod);
}

// The text belongs to the tree: setting the same key again or clearing the tree invalidates it.
const char* zrSFXBase::getString(const sfxMod* mod, const char* key) {
    const sfxParamData* p = sfx_find_param(mod, key);
    return p ? p->value.c_str() : nullptr;
}

int zrSFXBase::getFloat(const sfxMod* mod, const char* key, float& out) {
    const char* text = getString(mod, key);
    if (!text) return 0;
    // Text that is no number still counts as found: "abc" sets 0 and answers 1.
    out = float(std::atof(text));
    return 1;
}

int zrSFXBase::getBool(const sfxMod* mod, const char* key, bool& out) {
    const char* text = getString(mod, key);
    if (!text) return 0;
    // Any other text, "1" included, sets false and still answers 1.
    out = strcasecmp(text, "yes") == 0 || strcasecmp(text, "on") == 0 || strcasecmp(text, "true") == 0;
    return 1;
}

int zrSFXBase::getInt(const sfxMod* mod, const char* key, int& out) {
    const char* text = getString(mod, key);
    if (!text) return 0;
    out = int(std::strtol(text, nullptr, 10));
    return 1;
}

int zrSFXBase::getUInt(const sfxMod* mod, const char* key, unsigned& out) {
    const char* text = getString(mod, key);
    if (!text) return 0;
    // A negative number wraps: "-1" becomes the largest unsigned value.
    out = unsigned(std::strtol(text, nullptr, 10));
    return 1;
}

int zrSFXBase::getVector(const sfxMod* mod, const char* key, zrVector& out) {
    const char* text = getString(mod, key);
    if (!text) return 0;
    // Starting from the caller's values lets a short text set only its leading parts: "1, 2"
    // changes x and y and leaves z.
    float x = out.x, y = out.y, z = out.z;
    std::sscanf(text, "%f, %f, %f", &x, &y, &z);
    out.x = x, out.y = y, out.z = z;
    return 1;
}

int zrSFXBase::setString(sfxMod* mod, const char* key, const char* value) {
    if (!mod || !key || !value) return -1;
    std::string k = sfx_trimmed(key, sfx_key_edge);
    std::string v = sfx_trimmed(value, sfx_value_edge);
    // Both parts are checked before the search, so an empty value cannot erase a stored one.
    if (k.empty() || v.empty()) return -1;
    for (sfxParamData& p : mod->params)
        if (p.matches(k.c_str())) {
            // The value is replaced in place, so the key keeps its position when the tree is
            // written.
            p.value = std::move(v);
            return 0;
        }
    mod->params.emplace_back(std::move(k)).value = std::move(v);
    return 0;
}

int zrSFXBase::setFloat(sfxMod* mod, const char* key, float value) {
    char text[32];
    // Large and small values are both rounded to significant digits: 1234.56 is stored as "1235"
    // and 0.123456 as "0.1235".
    std::snprintf(text, sizeof text, "%.4g", double(value));
    return setString(mod, key, text);
}

int zrSFXBase::setBool(sfxMod* mod, const char* key, bool value) { return setString(mod, key, value ? "yes" : "no"); }

int zrSFXBase::setInt(sfxMod* mod, const char* key, int value) {
    return setString(mod, key, std::to_string(value).c_str());
}

int zrSFXBase::setVector(sfxMod* mod, const char* key, const zrVector& value) {
    char text[128];
    std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", double(value.x), double(value.y), double(value.z));
    return setString(mod, key, text);
}

sfxMod* sfx_find_mod(const char* model, const char* effect, const char* mod) {
    return zrSFXBase::findMod(model, effect, mod);
}

bool sfx_has_mod(const char* model, const char* effect, const char* mod) {
    return zrSFXBase::findMod(model, effect, mod) != nullptr;
}

const char* sfx_get_param(const sfxMod* mod, const char* key) { return zrSFXBase::getString(mod, key); }

// The pointer is only relabelled, so sfx_mod_of must be given what sfx_record_of returned. Null
// stays null, and sfx_record_param then answers null.
const sfx_record* sfx_record_of(const sfxMod* mod) { return reinterpret_cast<const sfx_record*>(mod); }
const sfxMod* sfx_mod_of(const sfx_record* record) { return reinterpret_cast<const sfxMod*>(record); }
const char* sfx_record_param(const sfx_record* record, const char* key) {
    return sfx_get_param(sfx_mod_of(record), key);
}
