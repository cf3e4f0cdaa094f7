// The game messages: layouts, the type table, describe and the decoder
// (see messages.h).
#include "multiplayer/messages.h"

#include <cmath>
#include <cstdio>

#include "gamedata/gamedata.h"
#include "multiplayer/object_ids.h"
#include "world/world.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// Each struct's wire image: its length and the offsets of its fields, 4
// bytes on from the struct's own (behind `size`).
#define MP_WIRE_SIZE(T, bytes) static_assert(sizeof(T) - sizeof(int32_t) == (bytes), #T " wire length")
// Offsets given here are wire offsets, the same numbers the field tables and `describe` use. For
// example, `name` at wire offset 22 of `mpm_logon_ok` is byte 26 of the struct. Changing a field's
// type or order stops the build here instead of silently moving what the other side reads.
#define MP_AT(T, field, wire) static_assert(offsetof(T, field) == sizeof(int32_t) + (wire), #T "::" #field)

// The fields follow one another without padding: `player_no` is one byte at 182, so the 4-byte
// `challenge` starts at 183, an unaligned offset. Default alignment would move it and fail the
// check.
MP_WIRE_SIZE(mpm_logon_ok, 232);
MP_AT(mpm_logon_ok, version, 6);
MP_AT(mpm_logon_ok, name, 22);
MP_AT(mpm_logon_ok, ship_name, 86);
MP_AT(mpm_logon_ok, appearance, 150);
MP_AT(mpm_logon_ok, player_no, 182);
MP_AT(mpm_logon_ok, challenge, 183);
MP_AT(mpm_logon_ok, spawn_time, 187);
MP_AT(mpm_logon_ok, rate_cap, 191);
MP_AT(mpm_logon_ok, session_id, 195);
MP_AT(mpm_logon_ok, reserved, 199);
MP_AT(mpm_logon_ok, address, 216);
MP_WIRE_SIZE(mpm_logoff, 4);
MP_WIRE_SIZE(mpm_time, 20);
MP_AT(mpm_time, connected, 16);
MP_WIRE_SIZE(mpm_get_time, 4);
MP_WIRE_SIZE(mpm_create_object, 102);
MP_AT(mpm_create_object, race, 10);
MP_AT(mpm_create_object, position, 12);
MP_AT(mpm_create_object, orientation, 36);
MP_AT(mpm_create_object, ground_height, 84);
MP_AT(mpm_create_object, gear_low, 88);
MP_AT(mpm_create_object, wreck_ms, 96);
MP_AT(mpm_create_object, state_flags, 100);
MP_WIRE_SIZE(mpm_create_laser, 98);
MP_AT(mpm_create_laser, launcher, 8);
MP_AT(mpm_create_laser, objdef_index, 12);
MP_AT(mpm_create_laser, position, 14);
MP_AT(mpm_create_laser, orientation, 38);
MP_AT(mpm_create_laser, velocity, 86);
MP_WIRE_SIZE(mpm_destroy_object, 9);
MP_AT(mpm_destroy_object, reason, 8);
MP_WIRE_SIZE(mpm_populate_region, 6);
// The text takes 129 bytes, 4 to 132, so `time` follows at 133, `mask` at 141 and `sender` is the
// last byte, 145.
MP_WIRE_SIZE(mpm_send_chat, 146);
MP_AT(mpm_send_chat, time, 133);
MP_AT(mpm_send_chat, mask, 141);
MP_AT(mpm_send_chat, sender, 145);
MP_WIRE_SIZE(mpm_reposition_orbit, 47);
MP_AT(mpm_reposition_orbit, speed, 14);
MP_AT(mpm_reposition_orbit, orbit_c, 18);
MP_AT(mpm_reposition_orbit, position, 22);
MP_AT(mpm_reposition_orbit, sender, 46);
MP_WIRE_SIZE(mpm_reposition_hyperspace, 61);
MP_AT(mpm_reposition_hyperspace, second, 30);
MP_AT(mpm_reposition_hyperspace, limit, 54);
MP_AT(mpm_reposition_hyperspace, counter, 58);
MP_AT(mpm_reposition_hyperspace, sender, 60);
MP_WIRE_SIZE(mpm_pos_update, 61);
MP_AT(mpm_pos_update, time, 8);
MP_AT(mpm_pos_update, position, 12);
MP_AT(mpm_pos_update, velocity, 36);
MP_AT(mpm_pos_update, axis1, 48);
MP_AT(mpm_pos_update, axis2, 51);
MP_AT(mpm_pos_update, ground_height, 54);
MP_AT(mpm_pos_update, state_flags, 58);
MP_AT(mpm_pos_update, sender, 60);
MP_WIRE_SIZE(mpm_status_update, 20);
MP_AT(mpm_status_update, condition, 7);
MP_AT(mpm_status_update, state_flags, 9);
MP_AT(mpm_status_update, subsystems, 13);
MP_AT(mpm_status_update, contents_revision, 17);
MP_AT(mpm_status_update, nav_reference, 18);
MP_WIRE_SIZE(mpm_send_create, 8);
MP_WIRE_SIZE(mpm_tractor, 9);
MP_WIRE_SIZE(mpm_character_state, 152);
MP_AT(mpm_character_state, orientation, 36);
MP_AT(mpm_character_state, velocity, 84);
MP_AT(mpm_character_state, ground_height, 96);
MP_AT(mpm_character_state, posture, 100);
MP_AT(mpm_character_state, sender, 103);
MP_AT(mpm_character_state, weapon_position, 108);
MP_AT(mpm_character_state, weapon_rotation, 128);
MP_AT(mpm_character_state, gear_low, 144);
MP_AT(mpm_character_state, gear_high, 148);
MP_WIRE_SIZE(mpm_create_armor_anim, 114);
MP_AT(mpm_create_armor_anim, axis2, 32);
MP_AT(mpm_create_armor_anim, point, 56);
MP_AT(mpm_create_armor_anim, direction, 80);
MP_AT(mpm_create_armor_anim, mark_size, 104);
MP_AT(mpm_create_armor_anim, life_ms, 108);
MP_AT(mpm_create_armor_anim, kind, 112);
MP_AT(mpm_create_armor_anim, sender, 113);
MP_WIRE_SIZE(mpm_damage_object, 13);
MP_AT(mpm_damage_object, amount, 8);
MP_AT(mpm_damage_object, options, 12);
// Both names are 65 bytes here, 16 to 80 and 81 to 145, against 64 in `mpm_logon_ok`, so the
// offsets of one message can't be reused for the other.
MP_WIRE_SIZE(mpm_client_update, 195);
MP_AT(mpm_client_update, name, 16);
MP_AT(mpm_client_update, ship_name, 81);
MP_AT(mpm_client_update, address, 146);
MP_AT(mpm_client_update, race, 162);
MP_AT(mpm_client_update, experience, 164);
MP_AT(mpm_client_update, own, 168);
MP_AT(mpm_client_update, session_id, 169);
MP_AT(mpm_client_update, career, 173);
MP_AT(mpm_client_update, rank, 175);
MP_AT(mpm_client_update, craft_choice, 177);
MP_WIRE_SIZE(mpm_send_client, 8);
MP_WIRE_SIZE(mpm_password, 36);
MP_WIRE_SIZE(mpm_observe_region, 6);
MP_WIRE_SIZE(mpm_name_object, 72);
MP_AT(mpm_name_object, name, 8);
MP_WIRE_SIZE(mpm_create_turret_fire, 10);
MP_AT(mpm_create_turret_fire, sender, 9);
MP_WIRE_SIZE(mpm_delegate_request, 96);
MP_AT(mpm_delegate_request, key2, 10);
MP_AT(mpm_delegate_request, class_index, 14);
MP_AT(mpm_delegate_request, position, 18);
MP_AT(mpm_delegate_request, orientation, 42);
MP_AT(mpm_delegate_request, ground_height, 90);
MP_AT(mpm_delegate_request, state_flags, 94);
MP_WIRE_SIZE(mpm_delegate_acknowledge, 16);
MP_AT(mpm_delegate_acknowledge, mp_id, 14);
MP_WIRE_SIZE(mpm_dock_station, 11);
MP_AT(mpm_dock_station, mp_id, 5);
MP_AT(mpm_dock_station, station, 7);
MP_AT(mpm_dock_station, state_flags, 9);
MP_WIRE_SIZE(mpm_client_experience, 12);
MP_WIRE_SIZE(mpm_client_region, 12);
MP_WIRE_SIZE(mpm_client_extra, 30);
MP_AT(mpm_client_extra, craft_choice, 12);
MP_WIRE_SIZE(mpm_init_environment, 261);
MP_AT(mpm_init_environment, zero, 229);
MP_WIRE_SIZE(mpm_req_upgrades, 6);
MP_WIRE_SIZE(mpm_send_upgrades, 14);
MP_AT(mpm_send_upgrades, hull_max, 10);
MP_WIRE_SIZE(mpm_send_intruders, 9);
MP_AT(mpm_send_intruders, count, 5);
MP_WIRE_SIZE(mpm_req_contents, 6);
MP_WIRE_SIZE(mpm_send_contents, 71);
MP_AT(mpm_send_contents, items, 36);
MP_AT(mpm_send_contents, mp_id, 68);
MP_AT(mpm_send_contents, contents_revision, 70);

#undef MP_AT
#undef MP_WIRE_SIZE

#pragma GCC diagnostic pop

// `mp_decode` copies a whole message behind its 4-byte size into `storage` without a length check
// of its own, so the longest type must fit. That is `mpm_init_environment`: 261 wire bytes plus 4
// make 265. A new type longer than this needs its own assert.
static_assert(sizeof(mpm_init_environment) <= sizeof(mp_decoded::storage));
static_assert(sizeof(mpm_logon_ok) <= sizeof(mp_decoded::storage));

namespace {

using F = mp_field;
using D = mp_delivery;
constexpr uint8_t both = mp_from_client | mp_from_server;

// Each entry is a wire offset, a kind and, where given, a count: bytes for a text, elements for
// numbers and items. A field that isn't listed passes the decoder with any value, so the code that
// acts on the message has to cope with whatever it holds.
constexpr mp_field_check f_logon_ok[] = {{4, F::race},        {5, F::caste},         {6, F::text, 16},
                                         {22, F::text, 64},   {86, F::text, 64},     {150, F::text, 32},
                                         {182, F::player8}};
// Counts must match the layout asserted above: 3 doubles from 12 end at 36, 6 doubles from 36 end
// at 84, where the float `ground_height` starts.
constexpr mp_field_check f_create_object[] = {{4, F::subject16}, {6, F::region16}, {8, F::class_index},
                                              {10, F::race},     {11, F::caste},   {12, F::f64, 3},
                                              {36, F::f64, 6},   {84, F::f32}};
constexpr mp_field_check f_create_laser[] = {{8, F::subject16},   {10, F::region16}, {12, F::objdef_index},
                                             {14, F::f64, 3},     {38, F::f64, 6},   {86, F::f32, 3}};
constexpr mp_field_check f_destroy[] = {{4, F::subject16}, {6, F::id16}, {8, F::reason}};
// Shared by types 9 and 24. The region check lets -1 through, which `describe` reports as "observe
// off" for type 24.
constexpr mp_field_check f_region_at_4[] = {{4, F::region16}};
constexpr mp_field_check f_chat[] = {{4, F::text, 129}, {145, F::sender}};
constexpr mp_field_check f_orbit[] = {{4, F::subject16}, {6, F::region16}, {22, F::f64, 3}, {46, F::sender}};
constexpr mp_field_check f_hyperspace[] = {{4, F::subject16}, {6, F::f64, 3}, {30, F::f64, 3}, {60, F::sender}};
constexpr mp_field_check f_pos[] = {{4, F::subject16}, {6, F::region16}, {12, F::f64, 3},
                                    {36, F::f32, 3},   {54, F::f32},     {60, F::sender}};
// The navigation reference at 18 may be -1, unlike the subject at 4, which must be a real id.
constexpr mp_field_check f_status[] = {{4, F::subject16}, {6, F::sender}, {18, F::id16_none}};
constexpr mp_field_check f_id32_at_4[] = {{4, F::id32}};
constexpr mp_field_check f_tractor[] = {{4, F::subject16}, {6, F::id16}, {8, F::sender}};
constexpr mp_field_check f_character[] = {{4, F::subject16}, {6, F::region16}, {12, F::f64, 3},
                                          {36, F::f64, 6},   {84, F::f32, 3},   {96, F::f32},
                                          {103, F::sender},  {108, F::f32, 4},  {128, F::f32, 4}};
// One run of 12 doubles from 8 to 103 covers four vectors of three: the one at 8, `axis2` at 32,
// `point` at 56 and `direction` at 80. Moving one of them means splitting this entry.
constexpr mp_field_check f_armor[] = {{4, F::id32}, {8, F::f64, 12}, {104, F::f32}, {113, F::sender}};
constexpr mp_field_check f_damage[] = {{4, F::id16}, {6, F::id16}};
constexpr mp_field_check f_client_update[] = {{4, F::player32}, {8, F::region32},  {12, F::id32},
                                              {16, F::text, 65}, {81, F::text, 65}, {162, F::race},
                                              {163, F::caste},  {177, F::text, 18}};
// Shared by types 22 and 31, which both carry a 32-bit player number straight after the type.
constexpr mp_field_check f_player_at_4[] = {{4, F::player32}};
constexpr mp_field_check f_name_object[] = {{4, F::subject16}, {8, F::text, 64}};
constexpr mp_field_check f_turret[] = {{4, F::subject16}, {6, F::id16}, {9, F::sender}};
// The two 32-bit values at 6 and 10 have no entry, so they arrive as sent; `describe` prints them.
constexpr mp_field_check f_delegate_request[] = {{4, F::region16}, {14, F::class_index}, {16, F::race},
                                                 {17, F::caste},   {18, F::f64, 3},     {42, F::f64, 6},
                                                 {90, F::f32}};
constexpr mp_field_check f_delegate_ack[] = {{4, F::region16}, {14, F::id16}};
// The sender byte comes first, which puts the 16-bit ids at odd offsets 5 and 7. The station at 7
// may be -1.
constexpr mp_field_check f_dock[] = {{4, F::sender}, {5, F::subject16}, {7, F::id16_none}};
constexpr mp_field_check f_client_region[] = {{4, F::player32}, {8, F::region32}};
constexpr mp_field_check f_client_extra[] = {{4, F::player32}, {12, F::text, 18}};
constexpr mp_field_check f_id16_at_4[] = {{4, F::id16}};
// `subject16` and `id16` have the same range in `messages_check`; the kind marks which id the
// message is about.
constexpr mp_field_check f_subject16_at_4[] = {{4, F::subject16}};
// 16 items of 2 bytes from 36 end at 68, where the object's own id starts.
constexpr mp_field_check f_contents[] = {{36, F::item16, 16}, {68, F::subject16}};

// A row holds the type number, name, wire length, delivery, permitted senders and field checks.
// `mp_decode` uses the number, length and checks only; delivery and senders are data for callers
// that look the row up. The lengths repeat the asserted layouts by hand, so change both together.
// Numbers have gaps, such as 21 and 30, so a row's position is not its type.
constexpr mp_type_info type_table[] = {
    {2, "mpm_logon_ok", 232, D::reliable, both, f_logon_ok},
    {3, "mpm_logoff", 4, D::certain, mp_from_client, {}},
    {4, "mpm_time", 20, D::plain, mp_from_server, {}},
    {5, "mpm_get_time", 4, D::none, mp_from_client, {}},
    {6, "mpm_create_object", 102, D::certain, both, f_create_object},
    {7, "mpm_create_laser", 98, D::plain, both, f_create_laser},
    {8, "mpm_destroy_object", 9, D::certain, both, f_destroy},
    {9, "mpm_populate_region", 6, D::certain, mp_from_client, f_region_at_4},
    {10, "mpm_send_chat", 146, D::certain, both, f_chat},
    {11, "mpm_reposition_orbit", 47, D::state, both, f_orbit},
    {12, "mpm_reposition_hyperspace", 61, D::state, both, f_hyperspace},
    {13, "mpm_pos_update", 61, D::state, both, f_pos},
    {14, "mpm_status_update", 20, D::state, both, f_status},
    {15, "mpm_send_create", 8, D::certain, both, f_id32_at_4},
    {16, "mpm_tractor", 9, D::state, both, f_tractor},
    {17, "mpm_character_state", 152, D::state, both, f_character},
    {18, "mpm_create_armor_anim", 114, D::plain, both, f_armor},
    {19, "mpm_damage_object", 13, D::plain, both, f_damage},
    {20, "mpm_client_update", 195, D::certain, mp_from_server, f_client_update},
    {22, "mpm_send_client", 8, D::certain, mp_from_client, f_player_at_4},
    {23, "mpm_password", 36, D::certain, mp_from_client, {}},
    {24, "mpm_observe_region", 6, D::certain, mp_from_client, f_region_at_4},
    {25, "mpm_name_object", 72, D::certain, both, f_name_object},
    {26, "mpm_create_turret_fire", 10, D::state, both, f_turret},
    {27, "mpm_delegate_request", 96, D::certain, mp_from_client, f_delegate_request},
    {28, "mpm_delegate_acknowledge", 16, D::plain, mp_from_server, f_delegate_ack},
    {29, "mpm_dock_station", 11, D::certain, both, f_dock},
    {31, "mpm_client_experience", 12, D::certain, both, f_player_at_4},
    {32, "mpm_client_region", 12, D::certain, both, f_client_region},
    {33, "mpm_client_extra", 30, D::certain, both, f_client_extra},
    {34, "mpm_init_environment", 261, D::plain, mp_from_server, {}},
    {35, "mpm_req_upgrades", 6, D::certain, both, f_id16_at_4},
    {36, "mpm_send_upgrades", 14, D::certain, both, f_subject16_at_4},
    {37, "mpm_send_intruders", 9, D::certain, mp_from_server, {}},
    {38, "mpm_req_contents", 6, D::certain, both, f_id16_at_4},
    {39, "mpm_send_contents", 71, D::certain, both, f_contents},
};
// Catches a row dropped or added by accident. It does not notice a repeated number, in which case
// `mp_type_info_of` would return the first row.
static_assert(std::size(type_table) == 36);

// Copies the bytes out because many wire offsets are unaligned, such as 5 or 183, where reading
// through a cast pointer would be undefined behaviour. The value is taken in the machine's own
// byte order, and the caller must know that `offset` lies inside the message.
template <typename T>
T messages_read(const uint8_t* wire, int offset) {
    T v;
    std::memcpy(&v, wire + offset, sizeof v);
    return v;
}

// Both ends are included. Signed 16-bit values widen with their sign, so the bytes FF FF arrive
// here as -1 and not 65535.
bool messages_in(int v, int low, int high) { return v >= low && v <= high; }

// The check of one field; `ok` or why it fails.
mp_decode_result messages_check(const uint8_t* wire, const mp_field_check& f) {
    using R = mp_decode_result;
    // There is no bounds check on the offset: `mp_decode` has already compared the length with the
    // table, so an entry must lie wholly inside its type's `wire_bytes`.
    const int at = f.offset;
    auto range = [](bool ok) { return ok ? R::ok : R::out_of_range; };
    switch (f.kind) {
        case F::id16:
        case F::subject16: return range(messages_in(messages_read<int16_t>(wire, at), 0, mp_id_count - 1));
        // Here -1 stands for no object, while the plain id kinds above refuse it.
        case F::id16_none: return range(messages_in(messages_read<int16_t>(wire, at), -1, mp_id_count - 1));
        case F::id32:
        case F::subject32: return range(messages_in(messages_read<int32_t>(wire, at), 0, mp_id_count - 1));
        // -1 is accepted as no region, so code that indexes `regions` with a decoded value must
        // test for it first.
        case F::region16: return range(messages_in(messages_read<int16_t>(wire, at), -1, region_count - 1));
        case F::region32: return range(messages_in(messages_read<int32_t>(wire, at), -1, region_count - 1));
        case F::sender: {
            // Read as an unsigned byte: 0 to 32 and 255 pass, 33 to 254 are refused.
            const int v = wire[at];
            return range(v <= 32 || v == 255);
        }
        // Unlike a sender, a player number of 255 is refused.
        case F::player8: return range(wire[at] <= 32);
        case F::player32: return range(messages_in(messages_read<int32_t>(wire, at), 0, 32));
        // The limit is the size of the list at the time of the call. The size becomes an int
        // before 1 is taken off, so an empty list gives the range 0 to -1 and refuses every index
        // instead of wrapping to a huge limit.
        case F::class_index:
            return range(messages_in(messages_read<int16_t>(wire, at), 0, int(object_class_list.size()) - 1));
        case F::objdef_index:
            return range(messages_in(messages_read<int16_t>(wire, at), 0, int(objdef_table.size()) - 1));
        case F::item16:
            // One bad item refuses the whole message. Item 0 is valid and -1 is not.
            for (int i = 0; i < f.count; ++i)
                if (!messages_in(messages_read<int16_t>(wire, at + 2 * i), 0, item_row_count - 1)) return R::out_of_range;
            return R::ok;
        // 255 passes as well as the real races, so a decoded race can't index a table before that
        // value is ruled out. The caste below follows the same rule.
        case F::race: return range(wire[at] < race_count || wire[at] == 255);
        case F::caste: return range(wire[at] < caste_name_count || wire[at] == 255);
        case F::reason: return range(wire[at] <= 2);
        // The end must fall within the field's own bytes, so later code can treat the field as a C
        // string. A 64-byte name with 64 non-zero bytes is refused, and an empty text passes.
        // Which characters it holds is not checked.
        case F::text: return std::memchr(wire + at, 0, f.count) ? R::ok : R::open_text;
        // Refuses NaN and infinity, which would spread through any arithmetic done with them. Size
        // is not limited: 1e300 passes.
        case F::f64:
            for (int i = 0; i < f.count; ++i)
                if (!std::isfinite(messages_read<double>(wire, at + 8 * i))) return R::not_finite;
            return R::ok;
        case F::f32:
            for (int i = 0; i < f.count; ++i)
                if (!std::isfinite(messages_read<float>(wire, at + 4 * i))) return R::not_finite;
            return R::ok;
    }
    // A kind without a case above ends here, so a new one refuses its messages until its check is
    // written.
    return R::out_of_range;
}

const char* messages_region_name(int id) {
    // The id and the `regions` pointer are tested before the index, so -1 or a world that isn't
    // loaded gives an empty name. A region whose name is null does too.
    const char* name = id >= 0 && regions && id < region_count ? regions[id].name() : nullptr;
    return name ? name : "";
}

}  // namespace

// The span views the constant table, so it stays valid for the whole run.
std::span<const mp_type_info> mp_message_types() { return type_table; }

// Searches by number and returns null for one that isn't in the table. The pointer leads into the
// constant table and must not be freed.
const mp_type_info* mp_type_info_of(int type) {
    for (const mp_type_info& t : type_table)
        if (t.type == type) return &t;
    return nullptr;
}

// Checks run from cheap to detailed: type readable, type known, exact length, then each listed
// field. `out` is written only after all of them pass, so a refused message leaves its former
// contents. `bad_offset` is set only when a field fails, so a caller that prints it should give it
// a starting value.
mp_decode_result mp_decode(const uint8_t* bytes, int length, mp_decoded& out, int* bad_offset) {
    if (!bytes || length < 4) return mp_decode_result::short_image;
    const mp_type_info* info = mp_type_info_of(messages_read<int32_t>(bytes, 0));
    if (!info) return mp_decode_result::unknown_type;
    // The length must match exactly, longer being refused like shorter. The field checks below
    // rely on this to stay inside `bytes`.
    if (length != info->wire_bytes) return mp_decode_result::wrong_length;
    // Stops at the first failure in table order, so the offset reported may not be the only bad
    // one.
    for (const mp_field_check& f : info->fields) {
        const mp_decode_result r = messages_check(bytes, f);
        if (r != mp_decode_result::ok) {
            if (bad_offset) *bad_offset = f.offset;
            return r;
        }
    }
    // Clears all of the storage, so a short message leaves no bytes of a longer one behind it.
    std::memset(out.storage, 0, sizeof out.storage);
    // The size is not on the wire; it is rebuilt here to give the struct's layout. It counts
    // itself: a 4-byte `mpm_get_time` gets 8 and a 232-byte `mpm_logon_ok` gets 236.
    const int32_t size = int32_t(sizeof(int32_t)) + length;
    std::memcpy(out.storage, &size, sizeof size);
    std::memcpy(out.storage + sizeof size, bytes, size_t(length));
    return mp_decode_result::ok;
}

const char* mp_decode_result_text(mp_decode_result r) {
    switch (r) {
        case mp_decode_result::ok: return "ok";
        case mp_decode_result::short_image: return "shorter than its type";
        case mp_decode_result::unknown_type: return "no message type";
        case mp_decode_result::wrong_length: return "not its type's length";
        case mp_decode_result::out_of_range: return "a field out of range";
        case mp_decode_result::open_text: return "a text without its end";
        case mp_decode_result::not_finite: return "a float that is not finite";
    }
    return "";
}

// Texts with values are built in one static buffer, so the next such call overwrites the last
// result. Copy it before describing another message, and don't call this from two threads at once.
const char* mp_message::describe() const {
    static char text[200];
    const uint8_t* wire = wire_data();
    auto i16 = [wire](int at) { return int(messages_read<int16_t>(wire, at)); };
    auto i32 = [wire](int at) { return messages_read<int32_t>(wire, at); };
    // The numbers are those of `type_table` and must be kept in step by hand; one without a case
    // gives an empty text.
    switch (type) {
        case 2: return "logon_ok";
        case 3: return "logoff";
        case 4: return "time";
        case 5: return "get_time";
        case 6: std::snprintf(text, sizeof text, "create_object %d", i16(4)); return text;
        case 7: return "create_laser";
        case 8: std::snprintf(text, sizeof text, "destroy_object %d,%d", i16(4), i16(6)); return text;
        case 9: return "populate_request";
        // The precision stops the read after 128 bytes, inside the 129-byte field, even if the
        // text has no end.
        case 10: std::snprintf(text, sizeof text, "chat '%.128s'", reinterpret_cast<const char*>(wire + 4)); return text;
        case 11: std::snprintf(text, sizeof text, "reposition_orbit %d", i16(4)); return text;
        case 12: std::snprintf(text, sizeof text, "reposition_hyperspace %d", i16(4)); return text;
        case 13: std::snprintf(text, sizeof text, "object_position %d", i16(4)); return text;
        case 14: std::snprintf(text, sizeof text, "object_status %d", i16(4)); return text;
        case 15: std::snprintf(text, sizeof text, "create_object_request %d", i32(4)); return text;
        case 16: std::snprintf(text, sizeof text, "tractor %d,%d", i16(4), i16(6)); return text;
        case 17: return "character_state";
        case 18: return "create_armor_impact";
        case 19: std::snprintf(text, sizeof text, "damage_object %d,%d", i16(4), i32(8)); return text;
        case 20: std::snprintf(text, sizeof text, "client_update %d", i32(4)); return text;
        case 22: std::snprintf(text, sizeof text, "send_client %d", i32(4)); return text;
        case 23: return "authorisation_request";
        case 24:
            // -1 has no region to name, so it is answered before the lookup.
            if (i16(4) == -1) return "observe off";
            std::snprintf(text, sizeof text, "observe %s", messages_region_name(i16(4)));
            return text;
        case 25:
            std::snprintf(text, sizeof text, "name_object %d,%.63s", i16(4), reinterpret_cast<const char*>(wire + 8));
            return text;
        case 26: return "turret_fire";
        case 27: std::snprintf(text, sizeof text, "delegate_req %d,%d", i32(6), i32(10)); return text;
        case 28: return "delegate_ack";
        // Prints the station at 7, not the docking object at 5; it shows -1 when there is no
        // station.
        case 29: std::snprintf(text, sizeof text, "dock_station %d", i16(7)); return text;
        case 31: std::snprintf(text, sizeof text, "mpm_client_experience %d", i32(4)); return text;
        case 32: std::snprintf(text, sizeof text, "mpm_client_region %d", i32(4)); return text;
        case 33: std::snprintf(text, sizeof text, "mpm_client_extra %d", i32(4)); return text;
        case 34: return "Initialise Environment";
        case 35: return "Request Upgrades";
        case 36: return "Send Upgrades";
        case 37: return "Send Intruders";
        case 38: return "request contents";
        case 39: return "send contents";
        default: return "";
    }
}
