#pragma once
// The records of an object script: one code byte each, whose length follows
// from the code (and, for the counted records, from a count inside the
// record). A script is walked by offsets into its bytes, never by pointers:
// a walk that would leave the script stops as if it met the end record.
//
// Layout of a script: records before the start record (ignored); the start
// record (5) with its placement, the navigation list ended by record 6; the
// handler list, objective blocks (19) each followed by its handlers (a block
// may be preceded by the separator 45); the end record 0xDD.
#include <cstddef>
#include <cstdint>
#include <span>

namespace script_code {
enum : uint8_t {
    start = 5,
    nav_end = 6,
    circle = 10,
    escort = 12,
    jump = 14,
    navigate_near = 15,
    navigate_on_planet = 16,
    dock = 17,
    hyperjump = 18,
    objective_block = 19,
    on_start = 20,
    on_user_event = 21,
    on_attacked = 22,
    on_damage_band = 23,
    on_reach = 24,
    on_enter_region = 25,
    on_destroyed_by = 26,
    on_picked_up_by = 27,
    on_crippled = 28,
    on_detect = 29,
    on_detect_fired = 30,
    on_detect_filter = 31,
    on_detect_filter_fired = 32,
    on_seen = 33,
    on_destroyed = 34,
    on_unused = 35,
    on_region_clear = 36,
    on_scenario_start = 37,
    separator = 45,
    add_store = 47,
    del_store = 48,
    move_store = 49,
    create = 60,
    patrolz = 64,
    on_docked = 99,
    on_landed = 100,
    signal = 102,
    set_item = 137,
    if_holds = 0x9D,
    if_fails = 0x9E,
    return_ = 162,
    skip = 0xA3,
    end = 0xDD,
};
}  // namespace script_code

// Placement kinds of the start record.
inline constexpr int placement_near = 8, placement_map_zone = 9, placement_circle = 10, placement_random = 11,
                     placement_formation = 12;

// The length of the record at `at`: 0 for an invalid code, the end record
// 0xDD, a negative count and a record that reaches past the script's end.
size_t script_record_length(std::span<const uint8_t> script, size_t at);
// The offset of the record after the one at `at`, or -1 where the walk ends
// (see script_record_length).
long script_next_record(std::span<const uint8_t> script, size_t at);
// The offset of the first objective block (code 19) walking from the
// script's start, or -1 when there is none (the script has no handlers).
long script_find_objective_block(std::span<const uint8_t> script);
// The offset of the start record (code 5), or -1.
long script_find_start(std::span<const uint8_t> script);
// Handler headers (20-37, 99, 100).
bool script_is_handler(uint8_t code);
// Records that may stand in a handler's body: the actions, the navigation
// records 14-18, the conditions, "return" and the skip record.
bool script_is_action(uint8_t code);

// Little-endian operands at `at` of a script already checked to hold them.
inline int16_t script_i16(std::span<const uint8_t> s, size_t at) { return int16_t(s[at] | (s[at + 1] << 8)); }
inline int32_t script_i32(std::span<const uint8_t> s, size_t at) {
    return int32_t(uint32_t(s[at]) | uint32_t(s[at + 1]) << 8 | uint32_t(s[at + 2]) << 16 | uint32_t(s[at + 3]) << 24);
}

// An action record's name (as the interpreter logs it) and operand layout,
// one character per operand: 'w' i16 (or u16), 'b' a byte, 'd' i32, 'f' f32,
// 'x' a byte without meaning (written 0), 'N' the i16 count of the list at
// the layout's end, 'l' that list of i16, 'p' that list of {i16, i16} pairs.
struct script_action_info {
    uint8_t code;
    const char* name;
    const char* layout;
};
// Null for a code that is no action record (handlers, conditions, the
// navigation-only records 6 and 10 and invalid codes).
const script_action_info* script_action(uint8_t code);
// By name without regard to trailing blanks ("patrol" finds "patrol "), a
// blank also written '_' ("emit_sos"); null when no action has it.
const script_action_info* script_action_named(const char* name);
// The action's name, or "" for another code.
const char* script_opcode_name(uint8_t code);
// The key fields after a handler header's length, in the layout characters
// above ("" for the start events); null for a code that is no handler and
// for the detect-by-filter headers 31 and 32, whose length is counted.
const char* script_handler_keys(uint8_t code);
// Bytes of a layout without its list; -1 for a bad layout character.
int script_layout_bytes(const char* layout);
