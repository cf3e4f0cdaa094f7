/*
 * Reads the game's text tables from a resource set. A loader passes its file name and body parser
 * to load_signed_table, which fetches the file, has its digest checked and hands the text behind
 * the digest to the parser. The parsers in this code collect rows locally and replace the shared
 * table only after the last line has passed, so a fault leaves the old one in place. They return
 * an empty text for success, else the fault, which load_signed_table keeps in gamedata_fault.
 * gamedata_load runs all loaders and ends the program on the first failure; gamedata_free empties
 * the tables so that they can be read again.
 */
#include "gamedata/ini_tables.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "core/core.h"
#include "gamedata/markets.h"
#include "gamedata/navchart.h"
#include "gamedata/parseable.h"
#include "gamedata/place_names.h"
#include "gamedata/table_lines.h"
#include "gamedata/weapons.h"
#include "platform/platform.h"

using namespace table_text;

// The resource set that gamedata_load passes to every loader.
int gamedata_set = 0;
std::vector<system_entry> system_table;
std::vector<item_entry> item_table;
std::vector<base_entry> base_table;
std::vector<loadout_entry> loadout_table;
std::vector<sound_entry> sound_table;
// Result of the last load_signed_table call, empty after success. A loader that returns early
// because its table is already filled leaves it as it was.
std::string gamedata_fault;

namespace {

// The program's system numbering: rows 0-64 the carrier, 65-80 a fighter,
// 81-92 a shuttle, 93-106 a ground or other craft.
const char* const system_names[system_row_count] = {
    // carrier
    "BRIDGEVIEWER", "BRIDGE", "NAVITRON COMPUTER", "MAIN COMPUTER", "COMMLINK COMPUTER", "AUX. LIFE SUPPORT",
    "TRANSPORTER ROOM", "OPERATIONS", "PERSONNEL QTRS 1", "TROOP QTRS", "PERSONNEL QTRS 2", "GUEST QTRS",
    "TACTICAL COMPUTER", "WEAPONS COMPUTER", "MAIN LIFE SUPPORT", "LOGISTIX COMPUTER", "OFFICERS QTRS", "MEDIBAY",
    "RESEARCH LAB", "DETENTION HOLD", "CLOAKING SYSTEM", "CARGO BAY 1", "CARGO BAY 2", "CLONING MODULE",
    "ION-DISRUPTOR ARRAY", "WEAPONS POD 1", "MINE LAUNCH BAY", "PRIMARY TURRET ARRAY", "WEAPONS POD 2",
    "TRACTOR BEAM CONTROL", "PROBE LAUNCH BAY", "ENGINEERING", "FC CHARGER 1", "FC CHARGER 2", "FC BAY 1",
    "FC BAY 2", "FC BAY 3", "FC BAY 4", "FC BAY 5", "FC BAY 6", "FC BAY 7", "FC BAY 8", "FC BAY 9", "FC BAY 10",
    "FC BAY 11", "FC BAY 12", "FC BAY 13", "FC BAY 14", "FC BAY 15", "FC BAY 16", "N/REACTOR COOLING SYSTEM",
    "N/REACTOR", "ENGINE", "S/REACTOR", "N/REACTOR CORE", "FLIGHT DECK", "SOLAR PANEL 1", "AUXILIARY CHARGER",
    "SHUTTLE LAUNCH BAY", "SOLAR PANEL 2", "TROOP DEPLOYMENT BAY", "SECONDARY TURRET ARRAY",
    "AUXILIARY TURRET ARRAY", "HULL/ARMOR", "SHIELD",
    // fighter craft
    "HEADS UP DISPLAY", "INBOUND LAUNCH DISPLAY", "ELECTROMAGNETICDISRUPTOR", "COMPUTER VIDEO DISPLAY",
    "COMMUNICATIONS", "WEAPON PODS", "NUCLEAR REACTOR", "ENGINE", "SHIELD", "MAIN LIFE SUPPORT", "MAIN COMPUTER",
    "GUN", "NAVIGATION COMPUTER", "HULL INTEGRITY DISPLAY", "TACSCAN COMPUTER", "HULL/ARMOR",
    // shuttle craft
    "HEADS UP DISPLAY", "COMPUTER VIDEO DISPLAY", "COMMUNICATIONS", "NUCLEAR REACTOR", "ENGINE",
    "NAVIGATION COMPUTER", "HULL INTEGRITY DISPLAY", "TACSCAN COMPUTER", "MAIN COMPUTER", "MAIN LIFE SUPPORT",
    "TRACTOR BEAM", "HULL/ARMOR",
    // ground and other craft
    "HEADS UP DISPLAY", "INBOUND LAUNCH DISPLAY", "COMPUTER VIDEO DISPLAY", "COMMUNICATIONS", "WEAPON PODS",
    "NUCLEAR REACTOR", "ENGINE", "NAVIGATION COMPUTER", "GUN", "HULL INTEGRITY DISPLAY", "TACSCAN COMPUTER",
    "MAIN COMPUTER", "MAIN LIFE SUPPORT", "HULL/ARMOR",
};

template <typename T>
const T* row_of(const std::vector<T>& table, int row) {
    // The pointer goes into the vector's storage, so it is good only until the table is read again
    // or cleared. A row out of range gives null, which also covers a table not yet loaded.
    return row >= 0 && static_cast<size_t>(row) < table.size() ? &table[static_cast<size_t>(row)] : nullptr;
}

// A number value of a field, for the messages.
std::string columns_fault(size_t column) { return "no number in range at column " + std::to_string(column); }

// Trailing blanks, control characters and bytes above 0x7F removed, as the
// older tables' text fields are.
template <size_t N>
void trimmed_field(char (&field)[N], std::string_view line, size_t first) {
    // The zero fill supplies the closing NUL, since at most N - 1 characters are copied over it. A
    // line that ends before the column leaves the field empty and is no fault.
    std::memset(field, 0, N);
    if (first >= line.size()) return;
    std::string_view text = line.substr(first, N - 1);
    if (text.empty()) return;
    std::memcpy(field, text.data(), text.size());
    // The last argument is the index of the last character, not the length: a text of 5 characters
    // passes 4.
    trim_trailing_blanks(field, static_cast<int16_t>(text.size() - 1));
}

bool is_comment(std::string_view line, char mark) { return !line.empty() && line[0] == mark; }

struct table_kind {
    const char* upper_name;
    body_parser parse;
};

// Serves the lookup by name in parser_of. The loaders further down name their parsers directly, so
// a new table needs an entry here and a loader of its own.
const table_kind table_kinds[] = {
    {"SYSTEMS.INI", systems_parse}, {"ITEMS.INI", items_parse},       {"NAVCHART.INI", navchart_parse},
    {"NAVDATA.INI", navdata_parse}, {"SOUNDFX.INI", soundfx_parse},   {"LBASES.INI", bases_parse},
    {"LOADOUTS.INI", loadouts_parse},
};

}  // namespace

// ---------------------------------------------------------------------------
// Row access

const char* system_name(int row) { return row >= 0 && row < system_row_count ? system_names[row] : nullptr; }
const system_entry* system_row(int row) { return row_of(system_table, row); }
const item_entry* item_row(int item) { return row_of(item_table, item); }
const loadout_entry* loadout_row(int row) { return row_of(loadout_table, row); }
const sound_entry* sound_row(int row) { return row_of(sound_table, row); }

// Assigning a fresh entry makes every field absent, so the cleared entry passes empty().
void base_entry::clear() { *this = base_entry{}; }

void base_entry::copy(const base_entry& other) {
    if (this != &other) *this = other;
}

// True only when all seven fields are absent. bases_parse closes the table with such an entry, so
// a walk over the bases can stop at it.
bool base_entry::empty() const {
    return !name && !location && !race && !caste && !text1 && !text2 && !text3;
}

// ---------------------------------------------------------------------------
// Body readers

std::string systems_parse(std::string_view body, int first_line) {
    std::vector<system_entry> rows(system_row_count);
    lines in(body, first_line, "SYSTEMS.INI", 92);
    std::string_view line;
    int row = 0;
    // The row count is tested first, so no line is read once the last row is filled, and text
    // after it does not matter.
    while (row < system_row_count && in.next(line)) {
        if (is_comment(line, ';')) continue;
        system_entry& e = rows[static_cast<size_t>(row)];
        // Clearing by bytes works only while system_entry holds plain data; a string or vector
        // member would be destroyed by it. The name then comes from the program's own list by row
        // number, so the order of the lines decides which system a row describes.
        std::memset(&e, 0, sizeof e);
        std::strcpy(e.name, system_names[row]);
        int16_t values[22];
        // Value 1 stands in columns 4-6 and value 22 in columns 88-90. The limits -99 and 999 are
        // the extremes that three characters can spell.
        for (int k = 1; k <= 22; ++k) {
            // Value k stands in the three columns from 4 x k.
            size_t column = static_cast<size_t>(4 * k);
            int64_t v = 0;
            // The length test has to come first, because substr throws when the column lies beyond
            // the end of the line.
            if (column >= line.size() || !piece_number(line.substr(column, 3), -99, 999, v))
                return in.at("no number in columns " + std::to_string(column) + "-" + std::to_string(column + 2));
            values[k - 1] = static_cast<int16_t>(v);
        }
        // values[0] is the part count and values[21] the repair time, which leaves values[1] to
        // values[20] for the parts; the parts array must not grow past those 20 values.
        e.part_count = values[0];
        std::memcpy(e.parts, values + 1, sizeof e.parts);
        e.repair_hours = values[21];
        ++row;
    }
    // Asked before the row count, so that a fault noted by the line reader is reported itself and
    // not as a table with too few rows.
    if (!in.fault().empty()) return in.fault();
    if (row < system_row_count)
        return "SYSTEMS.INI: " + std::to_string(row) + " rows, not " + std::to_string(system_row_count);
    system_table = std::move(rows);
    return "";
}

std::string items_parse(std::string_view body, int first_line) {
    std::vector<item_entry> rows(item_row_count);
    // Rows the file does not fill stay all zero, and fewer rows than item_row_count are accepted.
    // The byte fill again requires item_entry to stay plain data.
    std::memset(rows.data(), 0, rows.size() * sizeof(item_entry));
    lines in(body, first_line, "ITEMS.INI", 255);
    std::string_view line;
    int row = 0;
    while (row < item_row_count && in.next(line)) {
        if (is_comment(line, ';')) continue;
        // A line starting with '$' ends the table, and what follows is not read.
        if (is_comment(line, '$')) break;
        line = line.substr(0, 88);  // nothing past column 87 is read
        item_entry& e = rows[static_cast<size_t>(row)];
        trimmed_field(e.name, line, 3);  // columns 3-22
        trimmed_field(e.category, line, 61);  // 61-69
        trimmed_field(e.item_type, line, 36);  // 36-37
        trimmed_field(e.sys_component, line, 42);  // 42-51
        // Each number's start column with the limits of the member that receives it, so the casts
        // below lose nothing: the value at column 30 goes into a uint8_t and must lie in 0 to 255.
        struct number {
            size_t column;
            int64_t lo, hi;
            int64_t value = 0;
        } n[] = {{23, INT32_MIN, INT32_MAX}, {30, 0, 255},         {55, INT16_MIN, INT16_MAX},
                 {75, INT16_MIN, INT16_MAX}, {81, INT16_MIN, INT16_MAX}};
        for (number& f : n)
            if (!column_number(line, f.column, f.lo, f.hi, f.value)) return in.at(columns_fault(f.column));
        char index = column_char(line, 60);
        if (index < '1' || index > '9') return in.at("no index digit 1-9 in column 60");
        e.price = static_cast<int32_t>(n[0].value);
        e.hold_category_ = static_cast<uint8_t>(n[1].value);
        e.unit_size_ = static_cast<int16_t>(n[2].value);
        e.default_inventory_ = static_cast<int16_t>(n[3].value);
        e.maximum_inventory_ = static_cast<int16_t>(n[4].value);
        // Stored from 0: the digit '1' becomes 0 and '9' becomes 8.
        e.index_number = static_cast<uint8_t>(index - '1');
        ++row;
    }
    if (!in.fault().empty()) return in.fault();
    item_table = std::move(rows);
    return "";
}

std::string bases_parse(std::string_view body, int first_line) {
    std::vector<base_entry> entries;
    lines in(body, first_line, "LBASES.INI", 255);
    std::string_view line;
    bool last_was_continuation = false;
    while (in.next(line)) {
        if (line.empty() || is_comment(line, ';')) continue;
        // text_field is given a plain character pointer, so the line is copied into a string that
        // ends with a NUL.
        std::string text(line);
        // A leading blank marks a continuation only when a base has been read; before the first
        // base such a line is taken as a base line.
        if (line[0] == ' ' && !entries.empty()) {
            // A continuation gives the base one more entry with its own texts.
            if (last_was_continuation) entries.push_back(entries.back());
            // Columns count from behind the leading blank, so text2 at 32 stands in columns 33-64
            // of the line itself.
            const char* rest = text.c_str() + 1;
            // Taken after the push_back, which may move the entries. The first continuation
            // overwrites the texts of the base line itself and only later ones add a copy: a base
            // line with two continuations gives two entries with the same name, location, race and
            // caste, the first with the texts of continuation one, the second with those of
            // continuation two.
            base_entry& e = entries.back();
            e.text1 = text_field(rest, 0, 32, true);
            e.text2 = text_field(rest, 32, 32, true);
            e.text3 = text_field(rest, 64, 32, true);
            last_was_continuation = true;
            continue;
        }
        base_entry& e = entries.emplace_back();
        const char* t = text.c_str();
        e.name = text_field(t, 16, 16, true);
        e.location = text_field(t, 0, 16, true);
        e.race = text_field(t, 32, 10, true);
        e.caste = text_field(t, 42, 12, true);
        e.text1 = text_field(t, 54, 32, true);
        e.text2 = text_field(t, 86, 32, true);
        e.text3 = text_field(t, 118, 32, true);
        last_was_continuation = false;
    }
    if (!in.fault().empty()) return in.fault();
    // This also makes the table non-empty for a file without bases, so bases_load does not read
    // that file again.
    entries.emplace_back();  // the end: every field absent
    base_table = std::move(entries);
    return "";
}

std::string navdata_parse(std::string_view body, int first_line) {
    // Places wait here until the whole body has been accepted, because inserting them directly
    // would mix new names with old ones if a later line failed.
    struct place {
        std::string name;
        int16_t key;
    };
    std::vector<place> places;
    lines in(body, first_line, "NAVDATA.INI", 254);
    std::string_view line;
    while (in.next(line)) {
        if (is_comment(line, '$')) break;
        if (is_comment(line, ':')) continue;
        std::vector<std::string_view> fields = pieces_of(line, ',');
        // Only the second field, the name, and the third, the location id, are used; further
        // fields are ignored.
        if (fields.size() < 3) return in.at("fewer than three fields");
        int64_t key = 0;
        if (!piece_number(fields[2], INT16_MIN, INT16_MAX, key)) return in.at("the third field is not a location id");
        places.push_back({std::string(fields[1]), static_cast<int16_t>(key)});
    }
    if (!in.fault().empty()) return in.fault();
    // The old names go only now that no line can fail any more; the new ones are then inserted in
    // file order.
    place_names_free();
    for (const place& p : places) place_names_insert(p.name, p.key);
    return "";
}

std::string soundfx_parse(std::string_view body, int first_line) {
    // The table has its full size from the start, so sounds the file does not give are rows with
    // empty texts, and soundfx_load sees a filled table even if no line held a sound.
    std::vector<sound_entry> rows(sound_row_count);
    lines in(body, first_line, "SOUNDFX.INI", 254);
    std::string_view line;
    size_t row = 0;
    while (in.next(line)) {
        if (is_comment(line, '$')) break;
        if (is_comment(line, '!')) continue;
        // On a line of blanks both searches find nothing and std::min turns that into the line
        // length. Name and rest are then empty and the line is skipped further down.
        size_t begin = std::min(line.find_first_not_of(' '), line.size());
        size_t end = std::min(line.find(' ', begin), line.size());
        std::string_view name = line.substr(begin, end - begin);
        // Drops the extension from the first dot on: "boom.wav" becomes "boom". A name without a
        // dot stays whole.
        name = name.substr(0, name.find('.'));
        std::string_view rest = end < line.size() ? line.substr(end + 1) : std::string_view();
        // The rest cut at double quotes, empty pieces dropped: the second piece
        // is the text (so the name and the quoted text stand two blanks apart).
        std::vector<std::string_view> pieces = pieces_of(rest, '"');
        // For boom.wav, two blanks and "Hit", the rest is a blank and the quoted text, cut into
        // the pieces " " and "Hit". With one blank the rest begins at the quote, only "Hit"
        // remains, and the line is passed over without a fault.
        if (pieces.size() < 2) continue;
        if (row == sound_row_count) return in.at("more than " + std::to_string(sound_row_count) + " sounds");
        std::string text(pieces[1]);
        // Upper-cases the text but keeps the character right after a '%', so that a printf-style
        // placeholder survives: "Shot %s fired" becomes "SHOT %s FIRED".
        for (size_t i = 0; i < text.size(); ++i)
            if (i == 0 || text[i - 1] != '%') text[i] = platform::upper_ascii(text[i]);
        rows[row].text = std::move(text);
        rows[row].name = std::string(name);
        ++row;
    }
    if (!in.fault().empty()) return in.fault();
    sound_table = std::move(rows);
    return "";
}

std::string loadouts_parse(std::string_view body, int first_line) {
    std::vector<loadout_entry> rows;
    lines in(body, first_line, "LOADOUTS.INI", 255);
    std::string_view line;
    while (in.next(line)) {
        if (line.empty() || is_comment(line, ';')) continue;
        loadout_entry& e = rows.emplace_back();
        size_t pos = 0;
        for (size_t i = 0; i < e.size(); ++i) {
            // The first nine numbers end at a comma, the last at the end of the line. A missing
            // comma gives npos, which must be caught before it is used as a length.
            size_t end = i + 1 < e.size() ? line.find(',', pos) : line.size();
            int64_t v = 0;
            if (end == std::string_view::npos ||
                !piece_number(line.substr(pos, end - pos), INT32_MIN, INT32_MAX, v))
                return in.at("a loadout row is ten item numbers separated by commas");
            e[i] = static_cast<int32_t>(v);
            pos = end + 1;
        }
    }
    if (!in.fault().empty()) return in.fault();
    loadout_table = std::move(rows);
    return "";
}

// ---------------------------------------------------------------------------
// Signed files

namespace table_text {

std::string read_signed_table(std::string_view image, const char* upper_name, body_parser parse) {
    long body = digest_check_buffer(image.data(), image.size());
    if (body < 0) return std::string("File ") + upper_name + " authenticity verification failed";
    return parse(image.substr(static_cast<size_t>(body)), 2);
}

// Returns 0 on success and 1 for any failure, whose text is then in gamedata_fault and in the
// fatal error log. It does not end the program; that is left to the caller.
int16_t load_signed_table(int set, const char* upper_name, body_parser parse) {
    std::span<const uint8_t> image;
    const std::string file_name = platform::lower_ascii(upper_name);
    // An image without bytes counts as a failure too; the last argument below tells it apart from
    // one that has no data pointer at all.
    if (!resource_image(set, file_name.c_str(), image) || image.empty()) {
        gamedata_fault = resource_access_fault(set, file_name.c_str(), upper_name, image.data() && image.empty());
    } else {
        // A private copy: the set's shared read buffer is reused by the next read.
        std::string copy(reinterpret_cast<const char*>(image.data()), image.size());
        // The copy ends with this block, so a parser must store strings of its own and never keep
        // a view into the body.
        gamedata_fault = read_signed_table(copy, upper_name, parse);
    }
    if (gamedata_fault.empty()) return 0;
    fatal_error_log(gamedata_fault.c_str());
    return 1;
}

}  // namespace table_text

namespace {

// The comparison is exact, so the name must be given in upper case with its extension, as in
// "ITEMS.INI"; anything else gives null, which both callers turn into a fault text.
body_parser parser_of(const char* upper_name) {
    for (const table_kind& kind : table_kinds)
        if (std::strcmp(kind.upper_name, upper_name) == 0) return kind.parse;
    return nullptr;
}

}  // namespace

// Takes a whole file image with its digest, while ini_table_parse takes the bare body and the
// number of its first line. Both fill the same shared tables as the loaders, without looking
// whether they are already filled.
std::string ini_table_read(std::string_view image, const char* upper_name) {
    body_parser parse = parser_of(upper_name);
    return parse ? read_signed_table(image, upper_name, parse) : std::string("no table is called ") + upper_name;
}

std::string ini_table_parse(std::string_view body, const char* upper_name, int first_line) {
    body_parser parse = parser_of(upper_name);
    return parse ? parse(body, first_line) : std::string("no table is called ") + upper_name;
}

// A filled table is kept and counts as success. After a failed read the table is still empty, so
// the next call tries the file again.
int16_t systems_load(int set) {
    return system_table.empty() ? load_signed_table(set, "SYSTEMS.INI", systems_parse) : 0;
}
int16_t items_load(int set) { return item_table.empty() ? load_signed_table(set, "ITEMS.INI", items_parse) : 0; }
int16_t navdata_load(int set) {
    return place_names_count() == 0 ? load_signed_table(set, "NAVDATA.INI", navdata_parse) : 0;
}
int16_t soundfx_load(int set) {
    return sound_table.empty() ? load_signed_table(set, "SOUNDFX.INI", soundfx_parse) : 0;
}
int16_t bases_load(int set) { return base_table.empty() ? load_signed_table(set, "LBASES.INI", bases_parse) : 0; }
int16_t loadouts_load(int set) {
    // Cleared before the read, so a failure leaves no loadouts and not those of the previous call.
    loadout_table.clear();  // read again on every call
    return load_signed_table(set, "LOADOUTS.INI", loadouts_parse);
}

int16_t navchart_load(int set) {
    // Both lists must be filled for the chart to count as loaded. If either is empty, what is
    // there is freed and the file is read anew.
    if (!nav_systems.empty() && !nav_regions.empty()) return 0;
    navchart_free();
    return load_signed_table(set, "NAVCHART.INI", navchart_parse);
}

// Only returns 0, since every failure goes to fatal_exit with exit code 1. Calling it again
// without gamedata_free keeps the tables that are filled but reads the loadouts and the weapons
// once more.
int16_t gamedata_load() {
    using loader = int16_t (*)(int);
    const loader tables[] = {systems_load, items_load,  navchart_load, navdata_load,
                             soundfx_load, bases_load, loadouts_load};
    for (loader load : tables)
        if (load(gamedata_set) != 0) fatal_exit(gamedata_fault, 1);
    weapon_table_free();
    ItemMgrParser weapons;
    if (weapons.load(gamedata_set) != 0) fatal_exit(weapons.fault, 1);
    FPGearParser gear;
    if (gear.load(gamedata_set) != 0) fatal_exit(gear.fault, 1);
    // Runs last, when every table has been read without a fault.
    markets_setup();
    return 0;
}

// Pointers handed out by the row functions are invalid afterwards. With the tables empty, the
// loaders' checks let the files be read again; gamedata_set and gamedata_fault keep their values.
void gamedata_free() {
    sound_table.clear();
    place_names_free();
    navchart_free();
    loadout_table.clear();
    item_table.clear();
    system_table.clear();
    base_table.clear();
    weapon_table_free();
    gear_table.clear();
}
