#pragma once
// The older signed data tables of the game-data set: ship systems
// (SYSTEMS.INI), items (ITEMS.INI), bases (LBASES.INI), place names
// (NAVDATA.INI), crew-message sounds (SOUNDFX.INI) and fighter loadouts
// (LOADOUTS.INI); the navigation chart (NAVCHART.INI) is in navchart.h.
//
// Every file begins with its digest line (core/digest.h); the body is read by
// lines and fixed columns, columns counted from 0. A reader refuses the whole
// file on a failed digest, a missing file, a line longer than its limit or a
// row whose fields do not fit: the table then stays empty and FatalError.log
// gets one line naming the file (and the line, for a bad row). The tables are
// read on the game thread and are read-only after loading.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The resource set the tables are read from (a copy of the RESLIB1x set
// number); start-up sets it before the first gamedata_load.
extern int gamedata_set;

// ---------------------------------------------------------------------------
// SYSTEMS.INI: one row per ship system, in the program's system numbering.

constexpr int system_row_count = 107;

struct system_entry {
    char name[30];       // built in, not from the file
    int16_t part_count;  // value 1
    int16_t parts[20];   // values 2..21: item numbers of the parts a repair uses
    int16_t repair_hours;  // value 22: hours per 100 points of damage
};

// The built-in name of system row r (0..106); null outside.
const char* system_name(int row);

extern std::vector<system_entry> system_table;  // 107 rows once loaded
// Row r, or null when r is outside the table.
const system_entry* system_row(int row);

// ---------------------------------------------------------------------------
// ITEMS.INI: row number = item number.

constexpr int item_row_count = 462;

#pragma pack(push, 1)
struct item_entry {
    char name[21];
    char category[10];
    int32_t price;
    uint8_t hold_category_;  // 0, 1 cargo bays; 2, 3 weapon bays; 4 and above none
    char item_type[3];       // compared with a place's origin code by the markets
    char sys_component[11];
    int16_t unit_size_;
    uint8_t index_number;
    int16_t default_inventory_;
    int16_t maximum_inventory_;

    int32_t price_of() const { return price; }
    uint8_t hold_category() const { return hold_category_; }
    int16_t unit_size() const { return unit_size_; }
    int16_t default_inventory() const { return default_inventory_; }
    int16_t maximum_inventory() const { return maximum_inventory_; }
};
#pragma pack(pop)
static_assert(sizeof(item_entry) == 57, "item rows are packed");

extern std::vector<item_entry> item_table;  // 462 rows once loaded; rows no line filled are zero
const item_entry* item_row(int item);

// ---------------------------------------------------------------------------
// LBASES.INI: base i belongs with place i of the chart and market i.

struct base_entry {
    // Each field is absent (the table's last entry) or a string.
    std::optional<std::string> name, location, race, caste, text1, text2, text3;

    void clear();  // every field absent
    void free() { clear(); }
    void copy(const base_entry& other);  // clears, then copies each present field
    bool empty() const;                  // every field absent: the table's end
};

// The entries read, then one entry with every field absent.
extern std::vector<base_entry> base_table;

// ---------------------------------------------------------------------------
// LOADOUTS.INI: ten item numbers per row, the weapons of a fighter loadout.

using loadout_entry = std::array<int32_t, 10>;
extern std::vector<loadout_entry> loadout_table;
// Row i, or null when i is not below the row count.
const loadout_entry* loadout_row(int row);

// ---------------------------------------------------------------------------
// SOUNDFX.INI: crew-message texts and their sounds, rows in file order.

constexpr int sound_row_count = 483;

struct sound_entry {
    std::string text;  // capitals, except the letter after each '%'
    std::string name;  // the sound's name without its extension
};

extern std::vector<sound_entry> sound_table;  // 483 rows once loaded
const sound_entry* sound_row(int row);

// ---------------------------------------------------------------------------
// Readers.
//
// NAME_parse reads a body (the text after the digest line) into the table and
// returns "" on success, else the fault's text naming the file and line; the
// table is left as it was on a fault. `first_line` is the body's first line
// number in the file (2 after a digest line).
std::string systems_parse(std::string_view body, int first_line = 2);
std::string items_parse(std::string_view body, int first_line = 2);
std::string bases_parse(std::string_view body, int first_line = 2);
std::string navdata_parse(std::string_view body, int first_line = 2);
std::string soundfx_parse(std::string_view body, int first_line = 2);
std::string loadouts_parse(std::string_view body, int first_line = 2);

// A signed image of the table whose upper-case file name is given (for
// example "ITEMS.INI"): checks the digest, then parses the body. Returns ""
// or the fault ("File ITEMS.INI authenticity verification failed", or a row
// fault). The data builder and the tests read a whole file through it.
std::string ini_table_read(std::string_view image, const char* upper_name);
// The body alone (the data builder names its source's lines: first_line 1).
std::string ini_table_parse(std::string_view body, const char* upper_name, int first_line);

// The start-up readers (argument: the resource set): 0 on success or when the
// table is already loaded (LOADOUTS.INI is read again on every call), 1 on
// failure after the fault has gone to FatalError.log.
int16_t systems_load(int set);
int16_t items_load(int set);
int16_t navdata_load(int set);
int16_t soundfx_load(int set);
int16_t bases_load(int set);
int16_t loadouts_load(int set);

// The fault of the most recent failed table load ("" after a success).
extern std::string gamedata_fault;

// Reads every table from gamedata_set in a fixed order (SYSTEMS, ITEMS,
// NAVCHART, NAVDATA, SOUNDFX, LBASES, LOADOUTS, then ItemMgr.ini and
// FPGear.ini afresh, then the markets) and returns 0. A table that cannot be
// read ends the program with its fault (exit code 1): every later user of the
// tables reads them by row number and could not go on with an empty one.
int16_t gamedata_load();

// Frees every table (sounds, place names, chart, loadouts, items, systems,
// bases, weapons); a later gamedata_load reads them all again.
void gamedata_free();
