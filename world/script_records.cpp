// Record lengths and the walks over an object script.
#include "world/script_records.h"

#include <cstring>

namespace {

// Every action record with its operands; the lengths of the walk come from
// these layouts, so the walk and the builder cannot disagree.
constexpr script_action_info actions[] = {
    {12, "escort", "wb"},
    {14, "jump", "w"},
    {15, "navigate near", "wwb"},
    {16, "navigate on planet", "wwwffdwb"},
    {17, "dock", "wd"},
    {18, "hyperjump", "w"},
    {47, "add_store", "wNp"},
    {48, "del_store", "wNp"},
    {49, "move_store", "wwNp"},
    {50, "move_all_store", "ww"},
    {51, "jettison_store", "w"},
    {52, "resupply", "dwwb"},
    {54, "alliance", "www"},
    {55, "activate", "w"},
    {56, "autogen", "bw"},
    {57, "deactivate", "w"},
    {58, "say", "bww"},
    {59, "broadcast", "bww"},
    {60, "create", "xxxxxxxxxxNxxxxxxxxl"},
    {61, "destroy", "wdb"},
    {62, "flee", ""},
    {63, "launch", "wwwbwwww"},
    {64, "patrolz", "wxxxxNl"},
    {65, "invincible", "bw"},
    {66, "ignore", "bw"},
    {67, "violation_add", "d"},
    {68, "ep_add", "d"},
    {69, "ep_dec", "d"},
    {70, "courtmartial", "b"},
    {71, "takeover", "ww"},
    {73, "tow", "wbwb"},
    {74, "patrol ", "w"},
    {75, "lay", "wb"},
    {76, "sar", "wb"},
    {77, "minesweep", "wb"},
    {78, "sad", "wb"},
    {79, "sead", "wb"},
    {80, "cap", "wb"},
    {81, "rtb", "w"},
    {82, "attack", "w"},
    {83, "defend", "w"},
    {84, "halt", "bw"},
    {85, "emit sos", "bw"},
    {86, "cloaking", "bw"},
    {87, "cloak", "bw"},
    {88, "weapons", "bw"},
    {89, "launches", "bw"},
    {90, "flag1", "bw"},
    {91, "flag2", "bw"},
    {92, "flag3", "bw"},
    {93, "flag4", "bw"},
    {94, "flag5", "bw"},
    {95, "flag6", "bw"},
    {96, "flag7", "bw"},
    {97, "flag8", "bw"},
    {98, "flag9", "bw"},
    {102, "signal", "wd"},
    {103, "sleep", "w"},
    {104, "wakeup", "w"},
    {105, "rebuild", "w"},
    {106, "acm_off", "b"},
    {107, "acm_next", ""},
    {108, "acm_skip_enable", "b"},
    {109, "set_career", "bw"},
    {110, "set_career_f", "bw"},
    {111, "add_medal", "bb"},
    {112, "reenable", "d"},
    {113, "reset under attack", "w"},
    {114, "create_hostile", "wwwww"},
    {115, "clear_intruder", "w"},
    {116, "clear_prisoner", "w"},
    {117, "clear_guest", "w"},
    {118, "create_intruder", "ww"},
    {119, "create_prisoner", "ww"},
    {120, "create_guest", "www"},
    {121, "set_fc_loadout", "b"},
    {122, "fleetrtb", "w"},
    {123, "damage system", "bbb"},
    {124, "damage object", "wbbbbbbb"},
    {125, "repair object", "w"},
    {126, "relocate", "wbwwffdw"},
    {127, "nop", ""},
    {128, "recover", "wb"},
    {129, "violation_dec", "d"},
    {130, "capture", "w"},
    {131, "slave", "bw"},
    {132, "set_rank", "b"},
    {133, "set_race", "b"},
    {134, "set_caste", "b"},
    {135, "set_craft", "w"},
    {136, "set_region", "wwwffdw"},
    {137, "set_item", "Np"},
    {138, "set_weather", "b"},
    {139, "set_tod", "w"},
    {140, "set_sound", "wbdbw"},
    {141, "set_playername", "w"},
    {142, "set_assetname", "w"},
    {143, "mod_racecaste", "www"},
    {144, "destroy planet", "w"},
    {145, "fleetcmd", "b"},
    {146, "dockwith", "wb"},
    {162, "return", ""},
    {163, "skip", "w"},
};

// Built at compile time from the action table, so a lookup by code is a single array read. The
// index is one byte and the array has 256 entries, so no code read from a script can fall outside
// it. A code without a row keeps its null pointer, and callers must test for that.
struct action_index {
    const script_action_info* by_code[256] = {};
    constexpr action_index() {
        for (const script_action_info& a : actions) by_code[a.code] = &a;
    }
};
constexpr action_index action_by_code;

// Key fields of the handler headers after their i16 length.
const char* handler_keys(uint8_t code) {
    // Null and "" mean different things here: null says the code has no fixed handler layout,
    // while "" is a valid header with no keys, three bytes long. The two filter headers fall to
    // the default because raw_length counts their list itself.
    switch (code) {
    case script_code::on_start:
    case script_code::on_scenario_start:
        return "";
    case script_code::on_damage_band:
        return "wb";
    case script_code::on_reach:
        return "bw";
    case script_code::on_destroyed_by:
    case script_code::on_picked_up_by:
        return "ww";
    case script_code::on_user_event:
    case script_code::on_attacked:
    case script_code::on_enter_region:
    case script_code::on_crippled:
    case script_code::on_detect:
    case script_code::on_detect_fired:
    case script_code::on_seen:
    case script_code::on_destroyed:
    case script_code::on_unused:
    case script_code::on_region_clear:
    case script_code::on_docked:
    case script_code::on_landed:
        return "w";
    default:
        return nullptr;
    }
}

// The list characters 'l' and 'p' count as 0 bytes, since their size depends on the count stored
// in the record; raw_length adds the list afterwards. A character outside the set gives -1.
int layout_char_bytes(char c) {
    switch (c) {
    case 'b':
    case 'x':
        return 1;
    case 'w':
    case 'N':
        return 2;
    case 'd':
    case 'f':
        return 4;
    case 'l':
    case 'p':
        return 0;
    default:
        return -1;
    }
}

// The length of a record whose count sits at `count_at` and whose list
// entries are `entry` bytes each; 0 when the count is negative or cannot be
// read.
size_t counted_length(std::span<const uint8_t> s, size_t at, size_t fixed, size_t count_at, size_t entry) {
    // The two bytes of the count must lie inside the script before they are read. Whether the list
    // itself fits is not tested here; script_record_length does that with the returned length.
    if (at + count_at + 2 > s.size()) return 0;
    const int16_t n = script_i16(s, at + count_at);
    if (n < 0) return 0;
    return fixed + entry * size_t(n);
}

// The placement kind sits at byte 5 of the record and decides its length. When that byte lies past
// the end, or holds a kind not listed, the length is 1, so the walk goes on with the very next
// byte.
size_t start_length(std::span<const uint8_t> s, size_t at) {
    if (at + 6 > s.size()) return 1;
    switch (s[at + 5]) {
    case placement_near:
        return 14;
    case placement_map_zone:
        return 24;
    case placement_circle:
        return 20;
    case placement_random:
        return 6;
    case placement_formation:
        return 13;
    default:
        return 1;
    }
}

// Codes that are neither handlers nor table actions are settled first, then handler headers, then
// the action table. The caller must have checked that `at` is inside the script, because the code
// is read at once. A result of 0 means no usable length.
size_t raw_length(std::span<const uint8_t> s, size_t at) {
    const uint8_t code = s[at];
    switch (code) {
    case script_code::start:
        return start_length(s, at);
    case script_code::nav_end:
    case script_code::separator:
        return 1;
    case script_code::circle:
        return 15;
    case script_code::objective_block:
        return 5;
    case script_code::on_detect_filter:
    case script_code::on_detect_filter_fired:
        // The count stands at byte 11 and the list follows 21 fixed bytes: a count of 3 gives 21 +
        // 2 * 3 = 27.
        return counted_length(s, at, 21, 11, 2);
    case script_code::if_holds:
    case script_code::if_fails:
        return 8;
    default:
        break;
    }
    // The 3 is the code byte plus the i16 length of the handler. Keys "bw" add 3 more, so an
    // on_reach header takes 6 bytes.
    if (const char* keys = handler_keys(code)) return 3 + size_t(script_layout_bytes(keys));
    const script_action_info* a = action_by_code.by_code[code];
    if (!a) return 0;
    const size_t fixed = 1 + size_t(script_layout_bytes(a->layout));
    const char* count = std::strchr(a->layout, 'N');
    if (!count) return fixed;
    // The offset of the count is the code byte plus all operands before 'N'. For add_store, "wNp",
    // that is 1 + 2 = 3; the fixed part is 5, and two pairs of 4 bytes make the record 13 bytes
    // long.
    size_t count_at = 1;
    for (const char* c = a->layout; c != count; ++c) count_at += size_t(layout_char_bytes(*c));
    const size_t entry = std::strchr(a->layout, 'p') ? 4 : 2;
    return counted_length(s, at, fixed, count_at, entry);
}

}  // namespace

// Stops at the first bad character instead of returning a partial sum, so a caller can tell a
// broken layout from a short one. The code byte is not part of the result.
int script_layout_bytes(const char* layout) {
    int n = 0;
    for (const char* c = layout; *c; ++c) {
        const int b = layout_char_bytes(*c);
        if (b < 0) return -1;
        n += b;
    }
    return n;
}

size_t script_record_length(std::span<const uint8_t> script, size_t at) {
    // The range test has to come first, since the second half reads the byte at `at`. That order
    // also makes an empty script give 0.
    if (at >= script.size() || script[at] == script_code::end) return 0;
    const size_t n = raw_length(script, at);
    // A record reaching past the end counts as the end record.
    if (n == 0 || n > script.size() - at) return 0;
    return n;
}

long script_next_record(std::span<const uint8_t> script, size_t at) {
    const size_t n = script_record_length(script, at);
    // A record that ends exactly at the script's last byte has no successor, so this gives -1 too.
    // An offset returned from here is therefore always inside the script, and callers read its
    // code byte without another test.
    if (n == 0 || at + n >= script.size()) return -1;
    return long(at + n);
}

namespace {

// The code is compared before the record's length is checked, so a match may still be a record cut
// off by the script's end. Callers that read operands must check the length themselves. The empty
// test is needed because the loop starts by reading byte 0.
long find_code(std::span<const uint8_t> script, uint8_t code) {
    if (script.empty()) return -1;
    for (long at = 0; at >= 0; at = script_next_record(script, size_t(at)))
        if (script[size_t(at)] == code) return at;
    return -1;
}

}  // namespace

long script_find_objective_block(std::span<const uint8_t> script) {
    return find_code(script, script_code::objective_block);
}

long script_find_start(std::span<const uint8_t> script) { return find_code(script, script_code::start); }

bool script_is_handler(uint8_t code) {
    // The filter headers must be named here because handler_keys gives null for them.
    return handler_keys(code) != nullptr || code == script_code::on_detect_filter ||
           code == script_code::on_detect_filter_fired;
}

bool script_is_action(uint8_t code) {
    // The conditions have no row in the action table, so they are added by code; "return" and skip
    // do have rows.
    return action_by_code.by_code[code] != nullptr || code == script_code::if_holds || code == script_code::if_fails;
}

const script_action_info* script_action(uint8_t code) { return action_by_code.by_code[code]; }

// Only the table's name loses its trailing blanks; the argument is compared at its full length. An
// underscore in the argument matches a blank in the table, but a blank in the argument does not
// match an underscore: "emit_sos" finds "emit sos", while "add store" does not find "add_store".
const script_action_info* script_action_named(const char* name) {
    if (!name) return nullptr;
    const size_t n = std::strlen(name);
    for (const script_action_info& a : actions) {
        size_t m = std::strlen(a.name);
        while (m > 0 && a.name[m - 1] == ' ') --m;
        if (m != n) continue;
        size_t k = 0;
        while (k < n && (a.name[k] == name[k] || (a.name[k] == ' ' && name[k] == '_'))) ++k;
        if (k == n) return &a;
    }
    return nullptr;
}

// Gives "" and never null, so callers can build strings from the result or test its first
// character directly.
const char* script_opcode_name(uint8_t code) {
    const script_action_info* a = action_by_code.by_code[code];
    return a ? a->name : "";
}

const char* script_handler_keys(uint8_t code) { return handler_keys(code); }
