/*
 * Keeps typed options and key bindings in step with an INI file and turns polled device states
 * into command numbers. open fills the tables from the caller's definitions and then runs load,
 * which takes texts from the file or a fallback: option texts become typed values, key texts go
 * through bindKey into the keyboard, mouse and controller maps. save puts the tables back into the
 * file's text. At run time nextCommand polls the devices and starts a scan, and nextPressedCommand
 * continues it through those maps until it gives 0. bindKey turns a text into a map slot, and
 * keyNameOfCommand turns a slot into a text.
 */
#include "core/config_mgr.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

// The position is the scan code, so an entry must never be inserted or removed, only replaced; the
// number at the end of a row is the code of its first entry. bindKey takes the first match, so an
// empty key name ends at code 0.
const char* const key_names[key_name_count] = {
    "",       "ESC",  "1",    "2",      "3",       "4",      "5",     "6",     "7",     "8",      // 0
    "9",      "0",    "MINUS", "EQUAL", "BACK",    "TAB",    "Q",     "W",     "E",     "R",      // 10
    "T",      "Y",    "U",    "I",      "O",       "P",      "[",     "]",     "RETURN", "LCONTROL",  // 20
    "A",      "S",    "D",    "F",      "G",       "H",      "J",     "K",     "L",     ";",      // 30
    "'",      "`",    "LSHIFT", "\\",   "Z",       "X",      "C",     "V",     "B",     "N",      // 40
    "M",      ",",    ".",    "/",      "RSHIFT",  "NUM*",   "LALT",  "SPACE", "CAPS",  "F1",     // 50
    "F2",     "F3",   "F4",   "F5",     "F6",      "F7",     "F8",    "F9",    "F10",   "NUM",    // 60
    "SCROLL", "NUM7", "NUM8", "NUM9",   "NUM-",    "NUM4",   "NUM5",  "NUM6",  "NUM+",  "NUM1",   // 70
    "NUM2",   "NUM3", "NUM0", "NUM.",   "",        "",       "",      "F11",   "F12",   "",       // 80
    "",       "",     "",     "",       "",        "",       "",      "",      "",      "",       // 90
    "F13",    "F14",  "F15",  "",       "",        "",       "",      "",      "",      "",       // 100
    "",       "",     "",     "",       "",        "",       "",      "",      "",      "",       // 110
    "",       "",     "",     "",       "",        "",       "",      "",      "",      "",       // 120
    "",       "",     "",     "",       "",        "",       "",      "",      "",      "",       // 130
    "",       "",     "",     "",       "",        "",       "",      "",      "",      "",       // 140
    "",       "",     "",     "",       "",        "",       "NUMENTER", "RCONTROL", "", "",     // 150
    "",       "",     "",     "",       "",        "",       "",      "",      "",      "",       // 160
    "",       "",     "",     "",       "",        "",       "",      "",      "",      "",       // 170
    "",       "NUM/", "",     "SYSRQ",  "RALT",    "",       "",      "",      "",      "",       // 180
    "",       "",     "",     "",       "",        "",       "",      "PAUSE", "",      "HOME",   // 190
    "UP",     "PGUP", "",     "LEFT",   "",        "RIGHT",  "",      "END",   "DOWN",  "PGDN",   // 200
    "INS",    "DEL",  "",     "",       "",        "",       "",      "",      "",      "LWIN",   // 210
    "RWIN",   "",     "",     "",       "",        "",       "",      "",      "",      "",       // 220
    "",       "",     "",     "",       "",        "",       "",      "",      "",      "",       // 230
    "",       "",     "",     "",       "",        "",       "",      "",      "",      "",       // 240
    "",       "",     "",     "",       "",                                                       // 250
};

namespace {

// Changes ASCII letters only, independent of the locale; other bytes pass through unchanged.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string cut(const char* text) {
    // Null definitions become empty texts here, so callers need no check of their own.
    if (!text) return {};
    // At most 255 characters are kept, which leaves room for the terminator in the 256-byte
    // key_text.
    return std::string(text, strnlen(text, config_text_max));
}

// A value ends at a line break: one written into the file would start a line
// of its own (a key or a section of the writer's choosing).
std::string one_line(const char* text) {
    // The length is cut before the line break is looked for; without a break find_first_of gives
    // npos and substr keeps the whole text.
    std::string s = cut(text);
    return s.substr(0, s.find_first_of("\r\n"));
}

// The length test comes first, so a text shorter than the prefix fails instead of comparing a
// shortened piece.
bool starts_nocase(const std::string& text, const char* prefix) {
    size_t n = std::strlen(prefix);
    return text.size() >= n && platform::equal_nocase(std::string_view(text).substr(0, n), prefix);
}

// The standard text-to-integer reading (leading blanks and sign, then
// digits, 0 for none), clamped instead of overflowing.
long leading_long(const char* text) {
    errno = 0;
    // strtol itself saturates at the limits of long. Where long is wider than int the two tests
    // below clamp further; where both have 32 bits they never fire and the result is the same.
    long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return v;
}

// Left and right Shift (42, 54), Ctrl (29, 157) and Alt (56, 184). These codes choose the column
// of the key map and are never looked up as keys themselves.
bool is_modifier_code(int code) { return code == 42 || code == 54 || code == 29 || code == 157 || code == 56 || code == 184; }

// The order keyNameOfCommand tests a row's slots in, with the texts it writes.
struct modifier_slot {
    int column;
    const char* prefix;  // before the key's name
    const char* alone;   // for code 0, which has no name
};
// The columns are those of modifier_column: SHIFT+CTRL is 4 + 2 = 6. Fewer modifiers come first,
// so a command bound to both F1 and SHIFT+F1 is shown as F1.
const modifier_slot slot_order[8] = {
    {0, "", ""},
    {4, "SHIFT+", "SHIFT"},
    {2, "CTRL+", "CTRL"},
    {1, "ALT+", "ALT"},
    {6, "SHIFT+CTRL+", "SHIFT+CTRL"},
    {5, "SHIFT+ALT+", "SHIFT+ALT"},
    {3, "CTRL+ALT+", "CTRL+ALT"},
    {7, "SHIFT+CTRL+ALT+", "SHIFT+CTRL+ALT"},
};

}  // namespace

// ---- option records ----

bool config_option::assign_bool(bool v) {
    // The first assignment fixes the type of an untyped record. A later one of another type
    // returns false before anything is touched; the other assign methods keep the same rule.
    if (type != config_none && type != config_bool) return false;
    type = config_bool;
    bool_value = v;
    has_value = true;
    return true;
}

bool config_option::assign_int(int32_t v) {
    if (type != config_none && type != config_int) return false;
    type = config_int;
    int_value = v;
    has_value = true;
    return true;
}

bool config_option::assign_float(double v) {
    if (type != config_none && type != config_float) return false;
    type = config_float;
    float_value = v;
    has_value = true;
    return true;
}

// Shares int_value with plain integers; only the type tells them apart, so getInt gives 0 for a
// level and getLevel gives 0 for an integer.
bool config_option::assign_level(int32_t v) {
    if (type != config_none && type != config_level) return false;
    type = config_level;
    int_value = v;
    has_value = true;
    return true;
}

bool config_option::assign_string(const char* v) {
    if (type != config_none && type != config_string) return false;
    type = config_string;
    // The value is shortened to one line of at most 255 characters before it is stored, so the
    // file and getString see the same text.
    string_value = one_line(v);
    has_value = true;
    return true;
}

// ---- value texts ----

std::string config_format_float(double value) {
    char text[64];
    // Five significant digits survive a save: 0.1234567 is written as 0.12346 and reads back as
    // that.
    std::snprintf(text, sizeof text, "%.5g", value);
    // The file keeps a float recognisable as one: "1" is written "1.0".
    bool plain_digits = true;
    // A minus counts as plain only in first place. 12345 gives "12345" and becomes "12345.0",
    // while 100000 gives "1e+05", whose letter already marks it as a float.
    for (const char* p = text; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || (*p == '-' && p == text))) plain_digits = false;
    std::string out = text;
    if (plain_digits) out += ".0";
    return out;
}

// The inverse of config_parse_level; a number outside the three named levels reads as NONE.
const char* config_level_text(int level) {
    switch (level) {
        case level_low: return "LOW";
        case level_medium: return "MEDIUM";
        case level_high: return "HIGH";
        default: return "NONE";
    }
}

// The comparison is exact, so the text must already be upper case, as load makes it. Any other
// word, a misspelt one included, means false.
bool config_parse_bool(const std::string& t) { return t == "TRUE" || t == "YES" || t == "ON" || t == "1"; }

int config_parse_level(const std::string& t) {
    if (t == "HIGH") return level_high;
    if (t == "MEDIUM") return level_medium;
    if (t == "LOW") return level_low;
    return level_none;
}

namespace {

std::string format_value(const config_option& o) {
    // A record without a name gives an empty text whatever value it holds.
    if (o.name.empty()) return {};
    switch (o.type) {
        case config_bool: return o.bool_value ? "TRUE" : "FALSE";
        case config_int: return std::to_string(o.int_value);
        case config_float: return config_format_float(o.float_value);
        case config_level: return config_level_text(o.int_value);
        case config_string: return o.string_value;
        default: return {};
    }
}

// Assigns a value read from the file (already upper-cased unless a string).
void assign_text(config_option& o, const std::string& text) {
    // open has already set the type from the definition, so the matching assign call is accepted.
    // An option defined with config_none falls to the default case and stays without a value.
    switch (o.type) {
        case config_bool: o.assign_bool(config_parse_bool(text)); break;
        // leading_long has clamped the number to the int range, so the cast loses nothing:
        // "99999999999" becomes 2147483647.
        case config_int: o.assign_int(static_cast<int32_t>(leading_long(text.c_str()))); break;
        // Text without a leading number gives 0.0.
        case config_float: o.assign_float(std::strtod(text.c_str(), nullptr)); break;
        case config_level: o.assign_level(config_parse_level(text)); break;
        case config_string: o.assign_string(text.c_str()); break;
        default: break;
    }
}

}  // namespace

// ---- the manager ----

ConfigMgr::ConfigMgr() = default;

ConfigMgr::~ConfigMgr() {
    closeDevices();
    clear_tables();
}

void ConfigMgr::clear_tables() {
    keys.clear();
    options.clear();
    std::memset(key_map, 0, sizeof key_map);
    std::memset(joystick_map, 0, sizeof joystick_map);
    std::memset(mouse_map, 0, sizeof mouse_map);
    // The devices must be unacquired before the next line replaces the whole state, since that
    // assignment destroys the device objects. After a preceding closeDevices the slots are empty
    // and this does nothing.
    closeDevices();
    devices = config_device_state{};
    opened = false;
    changed = false;
}

bool ConfigMgr::writeHeader(std::FILE* file) {
    if (!file) return false;
    return std::fputs("; Game Configuration File\n"
                      "; Written by the game; lines may be edited by hand while it is not running.\n\n",
                      file) >= 0;
}

bool ConfigMgr::open(const char* file_name, const key_binding* key_defs, int key_count, const config_option_def* option_defs,
                     int option_count, bool with_modifiers) {
    // Must be set before load runs, because bindKey reads it to decide whether SHIFT, CTRL and ALT
    // are modifiers or key names.
    modifiers = with_modifiers;
    // The full path is kept whole: a cut path would name another file.
    path = platform::current_folder() + "\\" + (file_name ? file_name : "");
    // Without definitions the option table is left as it is, and the key table below follows the
    // same rule.
    if (option_defs && option_count > 0) {
        options.assign(static_cast<size_t>(option_count), config_option{});
        for (int i = 0; i < option_count; ++i) {
            config_option& o = options[static_cast<size_t>(i)];
            o.section = cut(option_defs[i].section);
            // Setting the type now, before any value exists, is what lets assign_text choose how
            // to read the file's text.
            o.type = option_defs[i].type;
            o.name = cut(option_defs[i].name);
            o.default_text = option_defs[i].default_text ? option_defs[i].default_text : "";
        }
    }
    // The records are copied, but section and key stay pointers to the caller's strings, which
    // must outlive this table. The copied key_text serves as the default binding.
    if (key_defs && key_count > 0) keys.assign(key_defs, key_defs + key_count);
    // Must come before load: when the file is missing load calls save, and save refuses to run
    // while opened is false.
    opened = true;
    return load();
}

bool ConfigMgr::load() {
    platform::read_error why = platform::read_error::none;
    std::optional<std::string> bytes = platform::read_whole_file(path, platform::profile_file_cap, &why);
    std::string fault;
    // A missing file is the normal first run and no fault; any other failure to read is reported.
    if (!bytes && why != platform::read_error::missing)
        fault = "Settings file " + path + " " + platform::read_error_text(why, platform::profile_file_cap) +
                ": the game runs on its defaults and leaves the file as it is\n";
    // Said once, not at every reload of the same file.
    if (!fault.empty() && fault != load_fault) platform::report(fault.c_str());
    // Stored even when empty, so after a good load the same fault is reported again if it returns.
    load_fault = fault;
    // Without readable bytes the document is empty and the lookups below give their fallbacks.
    platform::profile_document doc(bytes.value_or(std::string{}));
    auto read = [&](const std::string& section, const std::string& key, const std::string& fallback) {
        std::string v = doc.get(section, key).value_or(fallback);
        if (v.size() > config_text_max) v.resize(config_text_max);
        return v;
    };
    // The fallback is the binding's current text, so on a reload a key absent from the file keeps
    // its present binding, whereas an absent option returns to its default text.
    for (key_binding& k : keys) {
        std::string text = read(cut(k.section), cut(k.key), k.key_text);
        bindKey(k.command, text.c_str());
    }
    for (config_option& o : options) {
        std::string text = read(o.section, o.name, o.default_text);
        // Bool and level words are compared in upper case; strings keep the case they have in the
        // file.
        if (o.type != config_string) text = upper(text);
        assign_text(o, text);
    }
    // Only a missing file is written; an odd one in its place (a FIFO, a
    // device, one past the cap) is left as it is and its settings read as defaults.
    if (why == platform::read_error::missing && !save()) return false;
    // The tables now match what was read or just written, whatever was set before the load.
    changed = false;
    return true;
}

bool ConfigMgr::save() {
    if (!opened) return false;
    platform::read_error why = platform::read_error::none;
    std::optional<std::string> text = platform::read_whole_file(path, platform::profile_file_cap, &why);
    if (!text && why != platform::read_error::missing) return false;  // there but unreadable: never replace it blind
    // The values are set into the file's present text rather than into an empty document; only a
    // missing file starts empty.
    platform::profile_document doc(text.value_or(std::string{}));
    for (const key_binding& k : keys) doc.set(cut(k.section), cut(k.key), k.key_text);
    for (const config_option& o : options) doc.set(o.section, o.name, format_value(o));
    // On failure changed keeps its value, so settings not yet written are still marked as such.
    if (!platform::write_file_atomic(path, doc.text())) return false;
    changed = false;
    return true;
}

// Names are compared without case and without their section, so of two options with the same name
// in different sections the first always answers.
config_option* ConfigMgr::find(const char* name) {
    if (!name) return nullptr;
    for (config_option& o : options)
        if (platform::equal_nocase(o.name, name)) return &o;
    return nullptr;
}

// The cast is sound because the other overload only searches and modifies nothing.
const config_option* ConfigMgr::find(const char* name) const { return const_cast<ConfigMgr*>(this)->find(name); }

// config_none is the answer both for an unknown name and for an option that has no type yet.
int ConfigMgr::getType(const char* name) const {
    const config_option* o = find(name);
    return o ? o->type : config_none;
}

bool ConfigMgr::getBool(const char* name) const {
    const config_option* o = find(name);
    return o && o->has_value && o->type == config_bool && o->bool_value;
}

int ConfigMgr::getInt(const char* name) const {
    const config_option* o = find(name);
    return o && o->has_value && o->type == config_int ? o->int_value : 0;
}

double ConfigMgr::getFloat(const char* name) const {
    const config_option* o = find(name);
    return o && o->has_value && o->type == config_float ? o->float_value : 0.0;
}

int ConfigMgr::getLevel(const char* name) const {
    const config_option* o = find(name);
    return o && o->has_value && o->type == config_level ? o->int_value : 0;
}

const char* ConfigMgr::getString(const char* name) const {
    const config_option* o = find(name);
    return o && o->has_value && o->type == config_string ? o->string_value.c_str() : nullptr;
}

// The result is true even when no option has the name or its type differs, so it doesn't tell
// whether a value was stored. The other setters answer the same way.
bool ConfigMgr::setBool(const char* name, bool value) {
    changed = true;
    if (config_option* o = find(name)) o->assign_bool(value);
    return true;
}

bool ConfigMgr::setInt(const char* name, int value) {
    changed = true;
    if (config_option* o = find(name)) o->assign_int(value);
    return true;
}

bool ConfigMgr::setFloat(const char* name, double value) {
    changed = true;
    if (config_option* o = find(name)) o->assign_float(value);
    return true;
}

bool ConfigMgr::setLevel(const char* name, int value) {
    changed = true;
    // A level out of range becomes level_none instead of the nearest level: 7 is stored as 0, not
    // 3.
    if (config_option* o = find(name)) o->assign_level(value < level_none || value > level_high ? level_none : value);
    return true;
}

bool ConfigMgr::setString(const char* name, const char* text) {
    changed = true;
    if (config_option* o = find(name)) o->assign_string(text ? text : "");
    return true;
}

// Works in three steps: store the text in the command's record, split it into modifiers and a key
// name, then enter the command in one map. A name that matches nothing leaves the maps alone,
// though the stored text has already changed.
void ConfigMgr::bindKey(int command, const char* key_text) {
    std::string text = cut(key_text);
    for (key_binding& k : keys) {
        if (k.command == command) {
            // A line feed separates words as '+' does; stored as '+', it never
            // breaks the line the file keeps the text on.
            std::string stored = text;
            for (char& c : stored)
                if (c == '\n' || c == '\r') c = '+';
            // cut has limited the text to 255 characters and the replacement above keeps its
            // length, so with the terminator it fits the 256 bytes of key_text.
            std::memcpy(k.key_text, stored.c_str(), stored.size() + 1);
            break;
        }
    }

    // Words are separated by '_', '+', tab and line feed; empty words do not
    // count, so "NUM+" names the NumLock key.
    bool shift = false, ctrl = false, alt = false;
    // The last word that is not a modifier wins, so "A+B" names B.
    std::string key_name;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find_first_of("_+\t\n", i);
        if (end == std::string::npos) end = text.size();
        // For "SHIFT+ESC" the first word runs from 0 to 5 and sets shift; the next starts at 6 and
        // becomes the key name; then i is 10, past the size of 9, and the loop ends.
        std::string word = text.substr(i, end - i);
        i = end + 1;
        if (word.empty()) continue;
        // With modifiers off the three flags stay false and the last word is the key, so
        // "SHIFT+ESC" binds plain ESC.
        if (!modifiers) {
            key_name = word;
        } else if (platform::equal_nocase(word, "ALT")) {
            alt = true;
        } else if (platform::equal_nocase(word, "CTRL")) {
            ctrl = true;
        } else if (platform::equal_nocase(word, "SHIFT")) {
            shift = true;
        } else {
            key_name = word;
        }
    }

    // Button names are tested before the key table and return early; modifiers in the text have no
    // effect on them.
    if (starts_nocase(key_name, "MBUTTON")) {
        // A negative number binds nothing, as a number past the last button does.
        long n = leading_long(key_name.c_str() + 7);
        // Mouse buttons count from 0 in the text as in the map: "MBUTTON02" is mouse_map[2], and
        // "MBUTTON" without digits is button 0.
        if (n >= 0 && n < 8) mouse_map[n] = command;
        return;
    }
    if (starts_nocase(key_name, "JBUTTON")) {
        // Controller buttons count from 1 in the text, so "JBUTTON3" is joystick_map[2]. Without
        // digits the result is -1, which binds nothing.
        long n = leading_long(key_name.c_str() + 7) - 1;
        if (n >= 0 && n < 128) joystick_map[n] = command;
        return;
    }
    for (int code = 0; code < key_name_count; ++code) {
        if (platform::equal_nocase(key_names[code], key_name)) {
            // A command already in this slot is replaced. "SHIFT+ESC" writes key_map[1][4];
            // "SHIFT" alone has an empty key name and writes key_map[0][4].
            key_map[code][modifier_column(shift, ctrl, alt)] = command;
            return;
        }
    }
}

// Searches keys by rising scan code, then mouse buttons, then controller buttons, and the first
// hit wins. The command must not be 0, since 0 marks a free slot and would match at once. Callers
// must use the returned pointer, because the buffer is not always filled.
const char* ConfigMgr::keyNameOfCommand(int command, char* buffer) const {
    for (int code = 0; code < 256; ++code) {
        for (const modifier_slot& slot : slot_order) {
            if (key_map[code][slot.column] != command) continue;
            // The map has 256 rows but the table only 255 names, so code 255 needs this check.
            const char* name = code < key_name_count ? key_names[code] : "";
            // An unmodified key returns the table's own string and leaves the buffer untouched.
            if (slot.column == 0) return name;
            if (code == 0)
                std::snprintf(buffer, key_text_buffer_size, "%s", slot.alone);
            else
                std::snprintf(buffer, key_text_buffer_size, "%s%s", slot.prefix, name);
            return buffer;
        }
    }
    for (int n = 0; n < 8; ++n) {
        if (mouse_map[n] == command) {
            std::snprintf(buffer, key_text_buffer_size, "MBUTTON%02d", n);
            return buffer;
        }
    }
    for (int n = 0; n < 128; ++n) {
        if (joystick_map[n] == command) {
            // Adds back the 1 that bindKey subtracted: slot 2 is shown as JBUTTON3.
            std::snprintf(buffer, key_text_buffer_size, "JBUTTON%d", n + 1);
            return buffer;
        }
    }
    return nullptr;
}

// Mouse buttons are tested before controller buttons, and both before keys. Nothing is consumed
// here, so a button still held is reported again by the next call.
const char* ConfigMgr::pressedKeyName(char* buffer) {
    poll();
    auto down = [](uint8_t state) { return (state & 0x80) != 0; };
    for (int n = 0; n < 8; ++n) {
        if (down(devices.mouse.buttons[n])) {
            std::snprintf(buffer, key_text_buffer_size, "MBUTTON%02d", n);
            return buffer;
        }
    }
    for (int n = 0; n < 128; ++n) {
        if (down(devices.joystick.buttons[n])) {
            std::snprintf(buffer, key_text_buffer_size, "JBUTTON%d", n + 1);
            return buffer;
        }
    }
    const uint8_t* kb = devices.keyboard;
    std::string text;
    // Either the left or the right key of a pair is enough, and the prefixes appear in the order
    // of the texts in slot_order.
    if (down(kb[42]) || down(kb[54])) text += "SHIFT+";
    if (down(kb[29]) || down(kb[157])) text += "CTRL+";
    if (down(kb[56]) || down(kb[184])) text += "ALT+";
    for (int code = 0; code < key_name_count; ++code) {
        // Modifiers are skipped because the prefix already names them: left Shift with F1 gives
        // "SHIFT+F1". With only modifiers held no key is found and the result is null, so the
        // caller can keep waiting.
        if (!down(kb[code]) || is_modifier_code(code) || key_names[code][0] == '\0') continue;
        text += key_names[code];
        std::snprintf(buffer, key_text_buffer_size, "%s", text.c_str());
        return buffer;
    }
    return nullptr;
}

// ---- the input devices ----

namespace {

bool held(uint8_t state) { return (state & 0x80) != 0; }

bool lost_or_unacquired(platform::input_result r) {
    return r == platform::input_lost || r == platform::input_not_acquired;
}

// One read of the keyboard or the mouse, acquiring once more after lost input.
template <class Clear>
void read_simple(platform::input_device* device, void* state, Clear clear) {
    // Returning before the clear is what leaves an absent device's state as it was.
    if (!device) return;
    // Cleared first, so that keys from the previous poll do not remain held when the read fails.
    clear();
    // One retry at most, and only if the device could be acquired again.
    if (lost_or_unacquired(device->read(state)) && device->acquire() == platform::input_ok) device->read(state);
}

}  // namespace

bool ConfigMgr::openDevices(platform::window_handle window, platform::input_interface* in) {
    if (!in) return false;
    using platform::input_kind;
    devices.keyboard_device = platform::input_create_device(in, input_kind::keyboard, window);
    devices.mouse_device = platform::input_create_device(in, input_kind::mouse, window);
    devices.joystick_device = platform::input_create_device(in, input_kind::joystick, window);
    // The results are ignored: a device that cannot be acquired yet is acquired by a later poll
    // when its read reports it as lost.
    for (auto* device : {devices.keyboard_device.get(), devices.mouse_device.get(), devices.joystick_device.get()})
        if (device) device->acquire();
    // An absent device gets default capabilities, so counts from a device opened earlier do not
    // linger.
    devices.keyboard_caps = devices.keyboard_device ? devices.keyboard_device->caps() : platform::input_caps{};
    devices.mouse_caps = devices.mouse_device ? devices.mouse_device->caps() : platform::input_caps{};
    devices.joystick_caps = devices.joystick_device ? devices.joystick_device->caps() : platform::input_caps{};
    return true;
}

bool ConfigMgr::pollDevices() {
    read_simple(devices.keyboard_device.get(), devices.keyboard,
                [this] { std::memset(devices.keyboard, 0, sizeof devices.keyboard); });
    read_simple(devices.mouse_device.get(), &devices.mouse, [this] { devices.mouse = platform::mouse_state{}; });
    platform::input_device* joystick = devices.joystick_device.get();
    // No controller counts as success; failed reads of the keyboard or the mouse are not reported
    // either.
    if (!joystick) return true;
    devices.joystick = platform::joystick_state{};
    // The controller has to be polled before its state is read; after lost input it is acquired
    // and polled once more.
    if (lost_or_unacquired(joystick->poll())) {
        joystick->acquire();
        joystick->poll();
    }
    platform::input_result r = joystick->read(&devices.joystick);
    // After lost input the state of this poll stays cleared: the second read
    // still finds the device unacquired, and only then is it acquired.
    while (lost_or_unacquired(r)) {
        joystick->read(&devices.joystick);
        r = joystick->acquire();
    }
    // Holds the result of the read, or of the last acquire if the loop ran, so a controller just
    // regained counts as success.
    return r == platform::input_ok;
}

int ConfigMgr::nextCommand() {
    // The scan is rewound only here. Callers take the first command from nextCommand and the rest
    // of the same poll from nextPressedCommand until it gives 0.
    devices.scan = 0;
    poll();
    return nextPressedCommand();
}

int ConfigMgr::nextPressedCommand() {
    // A reference, so the position outlasts the call and the next one resumes there. The ranges
    // leave gaps: 0 to 7, 256 to 383 and 512 to 767.
    int32_t& p = devices.scan;
    for (; p < 8; ++p) {
        uint8_t& state = devices.mouse.buttons[p];
        if (held(state) && p < devices.mouse_caps.buttons && mouse_map[p] != 0) {
            // The position is not advanced on return, so the next call looks at this button again;
            // clearing its state keeps the command from being given twice in one poll.
            state = 0;
            return mouse_map[p];
        }
    }
    // Skips the gap after the mouse buttons, while a scan already further on is not moved back.
    if (p < 256) p = 256;
    for (; p < 384; ++p) {
        int button = p - 256;
        uint8_t& state = devices.joystick.buttons[button];
        // Buttons beyond the number the controller reports are ignored even if their state byte is
        // set.
        if (held(state) && button < devices.joystick_caps.buttons && joystick_map[button] != 0) {
            state = 0;
            return joystick_map[button];
        }
    }
    if (p < 512) p = 512;
    const uint8_t* kb = devices.keyboard;
    for (; p < 768; ++p) {
        int code = p - 512;
        // Modifiers are passed over without being cleared, so they still count for the keys that
        // come later in the scan.
        if (is_modifier_code(code) || !held(devices.keyboard[code])) continue;
        devices.keyboard[code] = 0;
        // The modifiers must match exactly: with Shift and F1 held, key_map[59][4] is read, and a
        // command bound to plain F1 in column 0 is not given.
        int column = modifier_column(held(kb[42]) || held(kb[54]), held(kb[29]) || held(kb[157]),
                                     held(kb[56]) || held(kb[184]));
        if (int command = key_map[code][column]; command != 0) return command;
    }
    // The position is now 768, so further calls keep giving 0 until nextCommand rewinds it.
    return 0;
}

int ConfigMgr::joystickAxis(int kind) const {
    switch (kind) {
        case 0: return devices.joystick.x;
        case 1: return devices.joystick.y;
        case 2: return devices.joystick.z;
        case 3: return devices.joystick.rz;
        case 6: return devices.joystick.sliders[0];
        default: return 0;
    }
}

int ConfigMgr::joystickPov(int index) const {
    // The limit of 4 holds even if the controller reports more hats, which keeps the index within
    // the entries read here.
    if (index < 0 || index >= devices.joystick_caps.povs || index >= 4) return -1;
    return int(devices.joystick.pov[index]);
}

void ConfigMgr::closeDevices() {
    for (auto* slot : {&devices.keyboard_device, &devices.mouse_device, &devices.joystick_device}) {
        // Unacquire comes before the release. Empty slots are skipped, so a repeated call does
        // nothing; the last states and capabilities stay in place.
        if (*slot) (*slot)->unacquire();
        slot->reset();
    }
}
