#pragma once
// The scenario's mission file ("<scenario>.MIS" of the first resource set):
// the mission objects of every region with their scripts, the regions'
// attack-wing entries, the debris fields, the initial timed events and the
// mission objectives.
//
// Header: i32 offset of the wing-and-debris section, i32 offset of the
// initial-events section, i32 offset of the objectives section, then per
// region index r the i32 offset of the region's object block (0: none). The
// initial events follow the debris list directly; their header offset names
// the same place. A string is an i16 length n, n bytes and a NUL (n = 0: no
// text, only the NUL follows).
//
// Every offset, count, length and string is checked against the file; a bad
// file ends the program like a missing one.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "world/mission_objectives.h"
#include "world/wings.h"

struct region;
class byte_reader;

// One object record of a region's block.
struct mission_object_desc {
    int16_t mission_id = 0;
    int32_t class_tree_index = 0;  // 1-based; 0 or less: none
    // In file order: the fifth text (text_5), the portrait (text_1), the
    // name (custom_name), the third and fourth texts. Empty: no text.
    std::array<std::string, 5> texts;
    int8_t shield_percent = 100;
    int8_t armour_percent = 100;
    uint8_t engines = 100, weapons = 100, structure = 100, systems = 100;
    uint8_t cloak = 0;
    uint16_t object_class = 0;  // the class list type the object is made from
    uint8_t race = 0, caste = 0, reserved = 0;
    std::vector<uint8_t> script;  // as the file holds it, without the added end record
};

// A region's wing entries as the file holds them (the entries' own region
// fields are not in the file).
struct mission_wings_desc {
    int16_t region = 0;
    std::vector<wing_entry> entries;
};

// One debris item of a location (the meaning of its values belongs to the
// debris-field code).
struct debris_item {
    int32_t e = 0;
    int16_t b = 0, c = 0, d = 0;
    uint16_t a = 0;
    bool operator==(const debris_item&) const = default;
};
struct mission_debris_desc {
    int16_t location_id = 0;  // region-wide id
    int16_t region = 0;
    std::vector<debris_item> items;
};

// A user-event key and its {fire time in game minutes, period} pairs
// (period 0: one-off).
struct mission_event_group {
    int16_t key = 0;
    std::vector<std::array<int32_t, 2>> times;
};

struct mission_file_desc {
    std::vector<std::vector<mission_object_desc>> regions;  // by region index; empty: no block
    std::vector<mission_wings_desc> wings;
    std::vector<mission_debris_desc> debris;
    std::vector<mission_event_group> events;
    std::vector<mission_objective> objectives;
};

// A .MIS string into `out` ("" for no text); the fault, "" when none.
std::string mis_read_string(byte_reader& in, std::string& out);

// The readers of the sections: the fault, "" when none (`out` may hold a
// part then). `region_index` selects the header entry.
std::string mission_region_read(std::span<const uint8_t> image, int region_index,
                                std::vector<mission_object_desc>& out);
std::string mission_debris_read(std::span<const uint8_t> image, std::vector<mission_wings_desc>& wings,
                                std::vector<mission_debris_desc>& debris, std::vector<mission_event_group>& events);
std::string mission_objectives_read(std::span<const uint8_t> image, std::vector<mission_objective>& out);
// All of it, with `region_count` header entries.
std::string mission_file_read(std::span<const uint8_t> image, int region_count, mission_file_desc& out);

// The bytes of a .MIS file; nothing when a field does not fit its width
// (a script or string longer than 32,767 bytes, counts past i16) or the file
// would pass 2 GiB.
std::optional<std::vector<uint8_t>> mission_file_bytes(const mission_file_desc& desc);

// Creates the mission objects of `r` from its block of "<scenario>.MIS"; an
// object whose mission id the region already holds is not made again. A
// missing or bad file ends the program: "SCRIPT_BAD_MISSION NAME", exit 1.
void mis_load_region(region* r);
// The wing entries into the regions' wing tables, the debris into the
// locations and the initial events into the minute queue. A missing or bad
// file: "SCRIPT_BAD_ACM NAME", exit 1.
void mis_load_debris();
// The objectives (current: the first); the gear profile back to -1. A
// missing or bad file: "SCRIPT_BAD_ACM NAME", exit 1.
void mis_load_objectives();

// The debris array of each location, by region-wide location id (the
// location record has no room for it).
extern std::map<int16_t, std::vector<debris_item>> location_debris;
