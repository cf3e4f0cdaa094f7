#pragma once
// The effect tunables: "qvsfx.ini" read into one global tree of named
// records, model -> effect type -> mod (one effect instance) -> key=value.
// The graphics start-up reads the file once; effects and the object code
// only read the tree afterwards. Names and keys match without letter case.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/core.h"

// A named record of the tree.
class sfxNameData {
public:
    sfxNameData() = default;
    explicit sfxNameData(std::string n) : name(std::move(n)) {}
    sfxNameData(const sfxNameData&) = default;
    sfxNameData(sfxNameData&&) = default;
    sfxNameData& operator=(const sfxNameData&) = default;
    sfxNameData& operator=(sfxNameData&&) = default;
    virtual ~sfxNameData() = default;

    // True when `name` equals the text ignoring letter case.
    virtual bool matches(const char* text) const;

    std::string name;
};

// One key with its value text.
class sfxParamData : public sfxNameData {
public:
    using sfxNameData::sfxNameData;
    std::string value;
};

// One effect instance: a section "[model.effect.mod]" of the file.
class sfxMod : public sfxNameData {
public:
    using sfxNameData::sfxNameData;
    std::vector<sfxParamData> params;  // in order of first appearance
};

// An effect type of a model.
class sfxEffect : public sfxNameData {
public:
    using sfxNameData::sfxNameData;
    std::vector<sfxMod> mods;
};

class sfxModel : public sfxNameData {
public:
    using sfxNameData::sfxNameData;
    std::vector<sfxEffect> effects;
};

// The tree. A pointer to an sfxMod stays valid while nothing is added to
// the vector that holds it; look a section up again for each reading.
extern std::vector<sfxModel> sfx_tree;

// Empties the tree and reads the whole stream into it. A line longer than
// the reader's limit (255 characters in a header, 254 in a key line) stops
// the reading; what was read before stays. Returns 0.
int qvsfx_read(std::istream& in);
// Writes every section, its keys and an empty line. -1 when the stream has
// already failed, else 0.
int qvsfx_write(std::ostream& out);

// The tunables operations that every effect carries (it has no data; all of
// them work on `sfx_tree`). The getters answer 1 and set their output when
// the key exists, else 0 with the output unchanged: callers set their
// defaults first.
class zrSFXBase {
public:
    // Null when any name is null or any level is missing.
    static sfxMod* findMod(const char* model, const char* effect, const char* mod);
    // Null when any name is null; otherwise appends each missing level.
    static sfxMod* findOrCreateMod(const char* model, const char* effect, const char* mod);

    // The value text, null when the section or key is null or the key is missing.
    static const char* getString(const sfxMod* mod, const char* key);
    static int getFloat(const sfxMod* mod, const char* key, float& out);        // as atof reads it
    static int getBool(const sfxMod* mod, const char* key, bool& out);          // "yes", "on", "true"
    static int getInt(const sfxMod* mod, const char* key, int& out);            // base 10, as strtol
    static int getUInt(const sfxMod* mod, const char* key, unsigned& out);      // base 10, as strtol
    static int getVector(const sfxMod* mod, const char* key, zrVector& out);    // "%f, %f, %f"

    // Trims key and value as the file does; -1 and nothing stored when the
    // section or key is null or either is empty after trimming; otherwise
    // replaces the value of the key or appends it, and answers 0.
    static int setString(sfxMod* mod, const char* key, const char* value);
    static int setFloat(sfxMod* mod, const char* key, float value);             // 4 significant digits
    static int setBool(sfxMod* mod, const char* key, bool value);               // "yes" / "no"
    static int setInt(sfxMod* mod, const char* key, int value);
    static int setVector(sfxMod* mod, const char* key, const zrVector& value);  // "(x, y, z)", 3 decimals
};

// The same lookups for code that is not an effect.
sfxMod* sfx_find_mod(const char* model, const char* effect, const char* mod);
bool sfx_has_mod(const char* model, const char* effect, const char* mod);
const char* sfx_get_param(const sfxMod* mod, const char* key);

// The object code knows a section only as an opaque `sfx_record` (its
// imports table); these convert between the two.
struct sfx_record;
const sfx_record* sfx_record_of(const sfxMod* mod);
const sfxMod* sfx_mod_of(const sfx_record* record);
// The object code's reading of a key: its value as text, null when missing.
const char* sfx_record_param(const sfx_record* record, const char* key);
