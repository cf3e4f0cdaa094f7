#pragma once
// The game messages between the server and its clients (session channel
// 126): one packed struct per type, whose bytes from `type` on are the wire
// image, little-endian and without padding. Wire offsets below count from
// the first byte of `type`; in the structs every field lies 4 bytes further
// on, behind `size`.
//
// A received image becomes a message only through `mp_decode`: the exact
// length of its type, then the ranges of the fields the type table marks
// (ids, regions, player numbers, table indexes), texts ended inside their
// field and finite floats. The actions of the messages come with the family
// issues; this header is their common ground.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>

#pragma pack(push, 1)

struct mp_message {
    int32_t size = 0;  // the whole struct's size
    int32_t type = 0;  // 2..39: the first field of the wire image

    const uint8_t* wire_data() const { return reinterpret_cast<const uint8_t*>(&type); }
    uint8_t* wire_data() { return reinterpret_cast<uint8_t*>(&type); }
    // The wire image's length: `size` less the bytes before `type`.
    int32_t wire_length() const { return size - int32_t(sizeof size); }
    // A short text for the logs; texts with values share one buffer, valid
    // until the next call.
    const char* describe() const;
};

// Zero-fills a text field and copies the text, cut to leave the terminator.
template <size_t N>
void mp_set_text(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N ? text.size() : N - 1);
}

template <int Type, typename Self>
struct mp_typed : mp_message {
    static constexpr int message_type = Type;
    mp_typed() : mp_message{int32_t(sizeof(Self)), Type} {}
};

struct mpm_logon_ok : mp_typed<2, mpm_logon_ok> {
    uint8_t race = 0, caste = 0;
    char version[16] = {};
    char name[64] = {};
    char ship_name[64] = {};
    char appearance[32] = {};
    uint8_t player_no = 0;
    int32_t challenge = 0;
    int32_t spawn_time = 0;
    int32_t rate_cap = 0;
    int32_t session_id = 0;
    uint8_t reserved[17] = {};
    uint8_t address[16] = {};
};
struct mpm_logoff : mp_typed<3, mpm_logoff> {};
struct mpm_time : mp_typed<4, mpm_time> {
    int32_t world_time = 0;
    int32_t minute_counter = 0;
    int32_t minute_countdown = 0;
    uint32_t connected = 0;  // bit n-1: player n
};
struct mpm_get_time : mp_typed<5, mpm_get_time> {};
struct mpm_create_object : mp_typed<6, mpm_create_object> {
    int16_t mp_id = 0, region = -1, class_index = 0;
    uint8_t race = 0, caste = 0;
    double position[3] = {};
    double orientation[6] = {};
    float ground_height = 0;
    uint32_t gear_low = 0, gear_high = 0;
    int32_t wreck_ms = 0;
    uint16_t state_flags = 0;
};
struct mpm_create_laser : mp_typed<7, mpm_create_laser> {
    int32_t time = 0;
    int16_t launcher = 0, region = -1, objdef_index = 0;
    double position[3] = {};
    double orientation[6] = {};
    float velocity[3] = {};
};
struct mpm_destroy_object : mp_typed<8, mpm_destroy_object> {
    int16_t mp_id = 0, killer = 0;
    uint8_t reason = 0;  // 1 destroyed, 0 or 2 vanished
};
struct mpm_populate_region : mp_typed<9, mpm_populate_region> {
    int16_t region = -1;
};
struct mpm_send_chat : mp_typed<10, mpm_send_chat> {
    mpm_send_chat() = default;
    // Builds a line (cut to 128 characters), shows it at once and, on the
    // server, sends it with certain delivery to every connected player whose
    // bit the mask sets (multiplayer/chat.cpp).
    mpm_send_chat(std::string_view line, uint32_t recipients);

    char text[129] = {};
    int64_t time = 0;    // seconds since 1970, UTC
    uint32_t mask = 0;   // bit n-1: player n; all bits: everybody
    uint8_t sender = 0;  // the builder's player number; 0 the server
};
struct mpm_reposition_orbit : mp_typed<11, mpm_reposition_orbit> {
    int16_t mp_id = 0, region = -1, orbit_body = 0, orbit_a = 0, orbit_b = 0;
    int32_t speed = 0, orbit_c = 0;
    double position[3] = {};
    uint8_t sender = 0;
};
struct mpm_reposition_hyperspace : mp_typed<12, mpm_reposition_hyperspace> {
    int16_t mp_id = 0;
    double first[3] = {}, second[3] = {};
    int32_t limit = 0;
    int16_t counter = 0;
    uint8_t sender = 0;
};
struct mpm_pos_update : mp_typed<13, mpm_pos_update> {
    int16_t mp_id = 0, region = -1;
    int32_t time = 0;
    double position[3] = {};
    float velocity[3] = {};
    int8_t axis1[3] = {}, axis2[3] = {};  // components x 127
    float ground_height = 0;
    uint16_t state_flags = 0;
    uint8_t sender = 0;
};
struct mpm_status_update : mp_typed<14, mpm_status_update> {
    int16_t mp_id = 0;
    uint8_t sender = 0;
    int16_t condition = 0;
    uint16_t state_flags = 0;
    uint8_t hull_percent = 0, shield_percent = 0;
    uint8_t subsystems[4] = {};
    uint8_t contents_revision = 0;
    int16_t nav_reference = -1;
};
struct mpm_send_create : mp_typed<15, mpm_send_create> {
    int32_t mp_id = 0;
};
struct mpm_tractor : mp_typed<16, mpm_tractor> {
    int16_t mp_id = 0, towed = 0;
    uint8_t sender = 0;
};
struct mpm_character_state : mp_typed<17, mpm_character_state> {
    int16_t mp_id = 0, region = -1;
    int32_t time = 0;
    double position[3] = {};
    double orientation[6] = {};
    float velocity[3] = {};
    float ground_height = 0;
    uint8_t posture = 0, motion = 0, item = 255, sender = 0;
    uint8_t zero_a[4] = {};
    float weapon_position[4] = {};
    uint8_t zero_b[4] = {};
    float weapon_rotation[4] = {};
    uint32_t gear_low = 0, gear_high = 0;
};
struct mpm_create_armor_anim : mp_typed<18, mpm_create_armor_anim> {
    int32_t mp_id = 0;
    double axis1[3] = {}, axis2[3] = {}, point[3] = {}, direction[3] = {};
    float mark_size = 0;
    int32_t life_ms = 0;
    uint8_t kind = 0, sender = 0;
};
struct mpm_damage_object : mp_typed<19, mpm_damage_object> {
    int16_t mp_id = 0, source = 0;
    int32_t amount = 0;
    uint8_t options = 0;
};
struct mpm_client_update : mp_typed<20, mpm_client_update> {
    int32_t player_no = 0, region = -1, body = 0;
    char name[65] = {};
    char ship_name[65] = {};
    uint8_t address[16] = {};
    uint8_t race = 0, caste = 0;
    int32_t experience = 0;
    uint8_t own = 0;
    int32_t session_id = 0;
    int16_t career = 0, rank = 0;
    char craft_choice[18] = {};
};
struct mpm_send_client : mp_typed<22, mpm_send_client> {
    int32_t player_no = 0;
};
struct mpm_password : mp_typed<23, mpm_password> {
    uint8_t digest[32] = {};  // MD5 of "%d:%s", then 16 zero bytes
};
struct mpm_observe_region : mp_typed<24, mpm_observe_region> {
    int16_t region = -1;
};
struct mpm_name_object : mp_typed<25, mpm_name_object> {
    int16_t mp_id = 0, class_id = -1;
    char name[64] = {};
};
struct mpm_create_turret_fire : mp_typed<26, mpm_create_turret_fire> {
    int16_t mp_id = 0, target = 0;
    uint8_t turret = 0, sender = 0;
};
struct mpm_delegate_request : mp_typed<27, mpm_delegate_request> {
    int16_t region = -1;
    int32_t key1 = 0, key2 = 0;
    int16_t class_index = 0;
    uint8_t race = 0, caste = 0;
    double position[3] = {};
    double orientation[6] = {};
    float ground_height = 0;
    uint16_t state_flags = 0;
};
struct mpm_delegate_acknowledge : mp_typed<28, mpm_delegate_acknowledge> {
    int16_t region = -1;
    int32_t key1 = 0, key2 = 0;
    int16_t mp_id = 0;
};
struct mpm_dock_station : mp_typed<29, mpm_dock_station> {
    uint8_t sender = 0;
    int16_t mp_id = 0, station = -1;
    uint16_t state_flags = 0;
};
struct mpm_client_experience : mp_typed<31, mpm_client_experience> {
    int32_t player_no = 0, experience = 0;
};
struct mpm_client_region : mp_typed<32, mpm_client_region> {
    int32_t player_no = 0, region = -1;
};
struct mpm_client_extra : mp_typed<33, mpm_client_extra> {
    int32_t player_no = 0;
    int16_t career = 0, rank = 0;
    char craft_choice[18] = {};
};
struct mpm_init_environment : mp_typed<34, mpm_init_environment> {
    uint8_t relations[225] = {};  // 15 x 15, row race against column race
    uint8_t zero[32] = {};
};
struct mpm_req_upgrades : mp_typed<35, mpm_req_upgrades> {
    int16_t mp_id = 0;
};
struct mpm_send_upgrades : mp_typed<36, mpm_send_upgrades> {
    int16_t mp_id = 0;
    int32_t shield_max = 0, hull_max = 0;
};
struct mpm_send_intruders : mp_typed<37, mpm_send_intruders> {
    uint8_t alert = 0;
    int32_t count = 0;
};
struct mpm_req_contents : mp_typed<38, mpm_req_contents> {
    int16_t mp_id = 0;
};
struct mpm_send_contents : mp_typed<39, mpm_send_contents> {
    int16_t counts[16] = {};
    int16_t items[16] = {};
    int16_t mp_id = 0;
    uint8_t contents_revision = 0;
};

#pragma pack(pop)

// ---- the type table ----

// How a type travels (certain: forced; plain: unforced; reliable: the logon
// modes 17 and 18; state: as the state sender decides; none: never sent).
enum class mp_delivery : uint8_t { none, certain, plain, reliable, state };

// Who may send a type.
inline constexpr uint8_t mp_from_client = 1;  // client to server
inline constexpr uint8_t mp_from_server = 2;  // server to client

// The kinds of checked fields.
enum class mp_field : uint8_t {
    id16,           // int16 mp id: 0..16383
    id16_none,      // int16 mp id, or -1 for none
    id32,           // int32 mp id: 0..16383
    subject16,      // int16 mp id of the object whose facts the message states: 0..16383,
                    // and a client may state them only for ids of its own range
    subject32,      // the same, int32
    region16,       // int16 region id: -1 or a loaded region
    region32,       // int32 region id, likewise
    sender,         // uint8 sender player: 0..32, or 255 for the server
    player8,        // uint8 player number 0..32
    player32,       // int32 player number 0..32
    class_index,    // int16 index of the class list
    objdef_index,   // int16 index of the object definitions
    item16,         // int16 item number 0..461 (an array: `count` of them)
    race,           // uint8 race 0..14 or 255
    caste,          // uint8 caste 0..22 or 255
    text,           // char[count]: ended inside the field
    f64,            // `count` binary64 values: finite
    f32,            // `count` binary32 values: finite
    reason,         // uint8 0..2 (destroy)
};

struct mp_field_check {
    uint16_t offset;  // wire offset
    mp_field kind;
    uint8_t count = 1;  // elements (floats, items) or the text field's size
};

struct mp_type_info {
    int type;
    const char* name;      // the struct's name
    int wire_bytes;        // the wire image's length
    mp_delivery delivery;
    uint8_t senders;       // mp_from_client | mp_from_server
    std::span<const mp_field_check> fields;
};

// The 36 types in type order.
std::span<const mp_type_info> mp_message_types();
// The row of a type; null for a type that carries no message of the protocol
// (0, 1, 21, 30, below 0 or above 39).
const mp_type_info* mp_type_info_of(int type);

// ---- decoding ----

// A decoded message: the struct of its type, aligned, with `size` set.
struct mp_decoded {
    alignas(8) unsigned char storage[272];  // the largest struct (mpm_init_environment) fits
    const mp_message& message() const { return *reinterpret_cast<const mp_message*>(storage); }
    template <typename T>
    const T& as() const {
        return *reinterpret_cast<const T*>(storage);
    }
};

enum class mp_decode_result : uint8_t {
    ok,
    short_image,   // fewer than 4 bytes: no type
    unknown_type,  // a type that carries no message of the protocol
    wrong_length,  // not the type's exact length
    out_of_range,  // an id, region, player number, index, race or caste outside its range
    open_text,     // a text field without its terminator
    not_finite,    // a float that is infinite or not a number
};

// Decodes one received game message. `bad_offset` (when given) receives the
// wire offset of the field that failed a check.
mp_decode_result mp_decode(const uint8_t* bytes, int length, mp_decoded& out, int* bad_offset = nullptr);
const char* mp_decode_result_text(mp_decode_result r);
