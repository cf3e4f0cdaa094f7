// The player records (see clients.h).
#include "multiplayer/clients.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/session.h"
#include "world/world.h"

mp_client mp_clients[mp_client_slots + 1];
int32_t mp_client_count = 0;
int32_t mp_own_slot = 0;
int32_t server_client_limit = 32;

namespace {

// Gives -1 both for a null object and for one whose region handle does not resolve.
int16_t clients_region_id(const dynamic* object) {
    const region* r = object ? region_from_handle(object->region) : nullptr;
    return r ? r->index : int16_t(-1);
}

void clients_contact_list_stale() {
    if (world_import.contact_list_rebuild) world_import.contact_list_rebuild();
}

// The record's address as "a.b.c.d" and its port; false for an address that
// holds no IPv4 address.
bool clients_address_text(const mp_client& c, char* out, size_t size, int& port) {
    const uint8_t* a = c.address;
    // The port is written even when the function returns false, so a caller may use it without an
    // address text.
    port = (a[2] << 8) | a[3];
    if (a[4] == 0 && a[5] == 0 && a[6] == 0 && a[7] == 0) return false;
    std::snprintf(out, size, "%u.%u.%u.%u", a[4], a[5], a[6], a[7]);
    return true;
}

// The range and the table are tested before indexing, so an id of -1, as an unset region has,
// gives "Undefined".
const char* clients_region_name(int id) {
    const char* name = id >= 0 && regions && id < region_count ? regions[id].name() : nullptr;
    return name ? name : "Undefined";
}

}  // namespace

void mp_client::reset() {
    name[0] = ship_name[0] = appearance[0] = 0;
    chat_recipient = 0;
    player_no = session_id = -1;
    experience = 0;
    region = observed_region = populated_region = docked_at = -1;
    race = caste = 255;
    craft_class = -1;
    body = craft = {};
    last_time_sent = 0;
    password_attempts = challenge = 0;
    sent_count = received_count = received_bytes = 0;
    received_rate = sent_rate = received_bytes_rate = 0;
    removing = 0;
    logged_on = 0;
    career = career_sent = rank = rank_sent = 0;
    craft_choice[0] = craft_choice_sent[0] = 0;
    needs_environment = 1;
    // The count drops on every call, even if the record was already empty, so call this once for
    // each client that leaves.
    if (mp_client_count > 0) --mp_client_count;
    dock_target = {};
}

void mp_client::set_id_range(int slot) {
    if (is_server) {
        id_first = 0;
        id_end = mp_server_id_end;
    } else {
        // The ranges follow the server's without gaps: slot 1 starts at mp_server_id_end and slot
        // 3 two spans later. The slot must be at least 1 here, and is_server must be set
        // beforehand for the server's own record.
        id_first = mp_server_id_end + mp_client_id_span * (slot - 1);
        id_end = id_first + mp_client_id_span;
    }
    for (int id = id_first; id < id_end; ++id)
        if (mp_id_valid(id)) mp_id_stamp[id] = mp_stamp_new_range;
}

dynamic* mp_client::body_object() const { return dynamic_resolve(body); }
dynamic* mp_client::craft_object() const { return dynamic_resolve(craft); }

void mp_client::set_body(dynamic* object) {
    // The old body loses its flag before the handle is overwritten, since afterwards it could not
    // be found. Passing the same object again is harmless to the flag, which is cleared and then
    // set. A null object leaves the record without a body and with region -1.
    if (dynamic* previous = body_object()) previous->flags &= ~object_client_body;
    body = object ? head_handle(object) : platform::handle32{};
    if (object) object->flags |= object_client_body;
    region = reported_region = clients_region_id(object);
    clients_contact_list_stale();
}

void mp_client::set_craft(dynamic* object) {
    const platform::handle32 h = object ? head_handle(object) : platform::handle32{};
    // An unchanged craft returns early and so spares the contact list a rebuild.
    if (h == craft) return;
    craft = h;
    clients_contact_list_stale();
}

// Works at most once for each value of the clock second. Any different value counts as one step,
// so after a gap of several seconds the rates still decay only once.
void mp_client::update_rates_at(int64_t now_second) {
    if (now_second == stats_second) return;
    stats_second = now_second;
    // Packed fields: read and written by value.
    auto decayed = [](int32_t count, int32_t rate) {
        // A burst fades instead of vanishing. With a rate of 100, a count of 0 gives 25, a count
        // of 20 also gives 25, and a count of 30 gives 30.
        rate /= 4;
        return count - rate > 0 ? count : rate;
    };
    received_rate = decayed(received_count, received_rate);
    sent_rate = decayed(sent_count, sent_rate);
    received_bytes_rate = decayed(received_bytes, received_bytes_rate);
    received_count = sent_count = received_bytes = 0;
}

void mp_client::update_rates() {
    using clock = std::chrono::system_clock;
    update_rates_at(std::chrono::duration_cast<std::chrono::seconds>(clock::now().time_since_epoch()).count());
}

mp_client* mp_client_at(int slot) { return slot >= 0 && slot <= mp_client_slots ? &mp_clients[slot] : nullptr; }

int32_t mp_get_client_limit() { return server_client_limit; }
int32_t mp_get_client_count() { return mp_client_count; }

// Looks for the object as a player's body and as a player's craft. Both at once means the player
// is flying the ship; body alone means on foot or in a deployed craft; craft alone means the ship
// without its player in control. The result points into a static buffer or the player's record, so
// copy it if it must outlast a later change.
const char* mp_owner_text(const dynamic* object) {
    static char pair_text[160];
    static char deployed_text[160];
    if (!object) return nullptr;
    for (int slot = 1; slot <= mp_client_slots; ++slot) {
        const mp_client& c = mp_clients[slot];
        if (!c.is_connected()) continue;
        const bool is_body = c.body_object() == object;
        const bool is_craft = c.craft_object() == object;
        if (is_body && is_craft) {
            std::snprintf(pair_text, sizeof pair_text, "%s (%s)", c.name, c.ship_name);
            return pair_text;
        }
        if (is_body) {
            if (object->is_person()) return c.name;
            if (const char* slot_name = object->craft_slot_name())
                std::snprintf(deployed_text, sizeof deployed_text, "%s (%s)", c.name, slot_name);
            else
                std::snprintf(deployed_text, sizeof deployed_text, "%s (deployed)", c.name);
            return deployed_text;
        }
        if (is_craft) return c.ship_name;
    }
    return nullptr;
}

const char* mp_owner_name(const dynamic* object) {
    if (!object) return "";
    for (const mp_client& c : mp_clients)
        if (c.is_connected() && c.body_object() == object) return c.appearance;
    return "";
}

void mp_client_race_text(int slot, char* out, size_t size) {
    if (size == 0) return;
    // The output is emptied first, so each early return below leaves a valid empty string. A size
    // of 0 is turned away before that write.
    out[0] = 0;
    const mp_client* c = mp_client_at(slot);
    if (slot == 0 || !c || !c->is_connected()) return;
    std::snprintf(out, size, "%s/%s", race_code(c->race), caste_code(c->caste));
}

void mp_client_name_text(int slot, char* out, size_t size) {
    if (size == 0) return;
    out[0] = 0;
    const mp_client* c = mp_client_at(slot);
    if (!c || !c->is_connected()) return;
    std::snprintf(out, size, "%s", slot == 0 ? "SERVER" : c->name);
}

dynamic* mp_random_client_craft() {
    // Each slot adds at most one entry, so the array cannot overflow.
    dynamic* candidates[mp_client_slots];
    int count = 0;
    for (int slot = 1; slot <= mp_client_slots; ++slot) {
        const mp_client& c = mp_clients[slot];
        dynamic* body = c.is_connected() ? c.body_object() : nullptr;
        if (!body || (body->state_bits & state_docked)) continue;
        const region* r = region_from_handle(body->region);
        if (region_is_surface(r)) continue;
        candidates[count++] = body;
    }
    // The test of count also prevents a modulo by zero when nobody qualifies.
    return count ? candidates[crt::rand() % count] : nullptr;
}

void mp_online_row(int slot, char* out, size_t size) {
    if (size == 0) return;
    out[0] = 0;
    const mp_client* c = mp_client_at(slot);
    if (!c || !c->is_connected()) return;
    char address[32];
    int port = 0;
    if (!clients_address_text(*c, address, sizeof address, port)) std::snprintf(address, sizeof address, "unkown socket");
    if (slot == 0) {
        // The server's row keeps its unused columns as bare tabs, so the address and traffic
        // figures fall in the same columns as in a client's row.
        std::snprintf(out, size, "%d\t%2d,%2d\t\tSERVER\t\t\t\t\t\t\t[%s : %d]\t%05d %05d %05d %05d", slot, c->session_id,
                      c->player_no, address, 0, c->received_rate, c->sent_rate, c->received_bytes_rate / 128, 0);
        return;
    }
    std::snprintf(out, size, "%d\t%2d,%2d\t%s/%s\t%s\t%s\t%s\t%s\t%s\tEP %d\t%s\t[%s : %d]\t%05d %05d %05d %05d", slot,
                  c->session_id, c->player_no, race_code(c->race), caste_code(c->caste), career_code(c->career),
                  c->name, c->ship_name, c->craft_choice, rank_title(c->career, c->rank), c->experience,
                  clients_region_name(c->reported_region), address, port, c->received_rate, c->sent_rate,
                  c->received_bytes_rate / 128, 0);
}

void mp_show_online_menu() {
    std::vector<std::string> rows;
    char row[512];
    for (int slot = 0; slot <= mp_client_slots; ++slot) {
        mp_online_row(slot, row, sizeof row);
        // An empty row is how mp_online_row marks a free slot, so such rows are left out of the
        // list.
        if (row[0]) rows.emplace_back(row);
    }
    if (mp_host_hooks.open_list) mp_host_hooks.open_list("Online", rows);
}

const char* mp_time_text() {
    static char text[32];
    const std::time_t now = std::time(nullptr);
    const char* formatted = std::ctime(&now);
    // ctime's text is 25 characters with its line end and fits the buffer. If ctime fails and
    // returns null, the result is an empty string.
    std::snprintf(text, sizeof text, "%s", formatted ? formatted : "");
    if (char* end = std::strchr(text, '\n')) *end = 0;
    return text;
}

void mp_clients_reset() {
    // Assigning a fresh record clears the id range and stats_second too, which reset() keeps, and
    // leaves mp_client_count to be set directly below.
    for (mp_client& c : mp_clients) c = mp_client{};
    mp_client_count = 0;
    mp_own_slot = 0;
    server_client_limit = 32;
}
