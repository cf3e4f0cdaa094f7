#pragma once
// The table of player records that every machine of a multiplayer game
// keeps: 33 records, one a slot. On the server slot 0 stands for the server
// itself and slots 1 to 32 for its clients; on a client slot 0 stands for the
// server connection and slots 1 to 32 mirror the players the server
// announced, the client's own among them (`mp_own_slot`).
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

struct dynamic;

inline constexpr int mp_client_slots = 32;  // client slots 1..32; slot 0 is the server's

#pragma pack(push, 1)
// One player record. The defaults are those `reset` sets, so the static
// table starts as 33 empty records without running any code.
struct mp_client {
    int32_t session_id = -1;  // the peer's session id; -1 marks a free slot
    int32_t player_no = -1;   // the slot (1..32); 0 in the server's own record; -1 free
    char name[65] = {};       // the player's MPName
    char ship_name[65] = {};
    char appearance[32] = {};  // the commander figures' appearance (model loader)
    // Two zero bytes, the UDP port (network order), the IPv4 address
    // (network order), eight zero bytes; copied whole into and out of messages.
    uint8_t address[16] = {};
    int16_t region = -1;            // region id of the object the player controls
    int16_t reported_region = -1;   // region id the client last reported ("Online" list)
    int16_t observed_region = -1;   // region id on the client's tactical map
    int16_t populated_region = -1;  // region id whose objects the client last asked for
    int32_t craft_class = -1;       // class id of the craft of the first creation message
    uint8_t race = 255;
    uint8_t caste = 255;
    platform::handle32 body;   // the dynamic the player controls (a person or a craft)
    platform::handle32 craft;  // the player's ship (not a person)
    int16_t docked_at = -1;    // mp id of the station the craft docked at
    uint8_t is_server = 0;     // 1 in the record that stands for the server
    uint8_t chat_recipient = 0;     // chosen as a chat recipient by the local player
    uint8_t needs_environment = 1;  // until the server sent the environment message
    int32_t experience = 0;
    int32_t id_first = 0;  // the slot's multiplayer id range
    int32_t id_end = 0;
    int32_t last_time_sent = 0;     // tick clock of the last time message to this client
    int32_t password_attempts = 0;  // attempts left while the password check is pending
    int32_t challenge = 0;          // the non-zero number for the password answer; 0 none
    int64_t stats_second = 0;       // wall-clock second of the traffic counts
    int32_t sent_count = 0;
    int32_t received_count = 0;
    int32_t received_bytes = 0;
    int32_t received_rate = 0;
    int32_t sent_rate = 0;
    int32_t received_bytes_rate = 0;
    uint8_t removing = 0;  // guards against a second removal
    int16_t career_sent = 0;
    int16_t career = 0;
    int16_t rank_sent = 0;
    int16_t rank = 0;
    char craft_choice_sent[18] = {};  // the chosen craft class ("NONE" none) as last sent
    char craft_choice[18] = {};
    // Set on the server when the client's own logon was accepted: a client
    // is announced once per connection: a new life's logon cannot rename or re-announce it.
    uint8_t logged_on = 0;

    // Empties the record (the range and `stats_second` stay), takes one off
    // `mp_client_count` while it is above 0 and clears the local player's
    // docking target.
    void reset();
    bool is_connected() const { return session_id != -1; }
    // The id range of slot `slot` (the server's when `is_server` is set) and
    // stamps of -600000 over it, so the first request for any id goes at once.
    void set_id_range(int slot);
    bool owns_id(int id) const { return id >= id_first && id < id_end; }
    bool observes(int region_id) const { return region_id == region || region_id == observed_region; }
    // The object the player controls: the client-body flag moves to it, its
    // region becomes `region` and `reported_region`; the radar rebuilds.
    void set_body(dynamic* object);
    void set_craft(dynamic* object);
    // Once a wall-clock second: each rate becomes the larger of a quarter of
    // itself and the second's count, and the counts start again.
    void update_rates();
    // The updated rates against the second `now_second` (tests give it).
    void update_rates_at(int64_t now_second);

    dynamic* body_object() const;
    dynamic* craft_object() const;
};
#pragma pack(pop)

static_assert(offsetof(mp_client, name) == 8);
static_assert(offsetof(mp_client, address) == 170);
static_assert(offsetof(mp_client, region) == 186);
static_assert(offsetof(mp_client, craft_class) == 194);
static_assert(offsetof(mp_client, race) == 198);
static_assert(offsetof(mp_client, body) == 200);
static_assert(offsetof(mp_client, craft) == 204);
static_assert(offsetof(mp_client, docked_at) == 208);
static_assert(offsetof(mp_client, is_server) == 210);
static_assert(offsetof(mp_client, experience) == 213);
static_assert(offsetof(mp_client, id_first) == 217);
static_assert(offsetof(mp_client, last_time_sent) == 225);
static_assert(offsetof(mp_client, stats_second) == 237);
static_assert(offsetof(mp_client, sent_count) == 245);
static_assert(offsetof(mp_client, received_rate) == 257);
static_assert(offsetof(mp_client, removing) == 269);
static_assert(offsetof(mp_client, career_sent) == 270);
static_assert(offsetof(mp_client, craft_choice_sent) == 278);
static_assert(offsetof(mp_client, craft_choice) == 296);
static_assert(offsetof(mp_client, logged_on) == 314);
static_assert(sizeof(mp_client) == 315);

extern mp_client mp_clients[mp_client_slots + 1];
extern int32_t mp_client_count;  // clients the server admitted
extern int32_t mp_own_slot;      // a client's own slot, from the server's acknowledgement
// The server's client limit (the settings file's `server_client_limit`,
// at most 32).
extern int32_t server_client_limit;

// The slot of a player number 0..32, or null outside that range.
mp_client* mp_client_at(int slot);

int32_t mp_get_client_limit();
int32_t mp_get_client_count();
// The label of a player-owned object for the HUD and menus: "name (ship)",
// the name of a player on foot, "name (FC-1)" for a deployed craft with a
// slot name, "name (deployed)" without one, the ship name for the ship
// alone; null for no player's object. One shared buffer per form.
const char* mp_owner_text(const dynamic* object);
// The appearance of the player whose body the object is; "" for none.
const char* mp_owner_name(const dynamic* object);
// "RACE/CASTE" codes of a connected slot 1..32; else empty.
void mp_client_race_text(int slot, char* out, size_t size);
// The name of a connected slot, "SERVER" for a connected slot 0; else empty.
void mp_client_name_text(int slot, char* out, size_t size);
// A random connected player's body that is not docked and not on a planet
// surface, from slots 1..32; null when none.
dynamic* mp_random_client_craft();
// The text of row `slot` (0..32) of the "Online" list; empty for a free slot.
void mp_online_row(int slot, char* out, size_t size);
// Opens the "Online" list: one row a connected slot 0..32, through the
// host's popup list (`mp_host_hooks.open_list`).
void mp_show_online_menu();
// The wall-clock time in ctime's form without its line end, in one shared
// buffer (valid until the next call): the time of log and notice lines.
const char* mp_time_text();

// Empty records and counts (tests, the start of a run).
void mp_clients_reset();
