// The server's advertised description (see advertise.h).
#include "multiplayer/advertise.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "multiplayer/browser.h"
#include "multiplayer/clients.h"
#include "multiplayer/logon.h"
#include "multiplayer/network.h"
#include "multiplayer/server_settings.h"
#include "multiplayer/session_channel.h"
#include "world/world.h"

// Publishes the server's name, rules and players as key and value pairs, both to those who query
// the game port and to a master server. A periodic check rebuilds the shared pair list and encodes
// it into ready datagrams held by the advertiser object. The datagram handler then answers queries
// from those stored replies, and the heartbeat step sends the master its copy once per rebuild.
// Starting creates the object and installs the handler; stopping undoes both. The game-side
// functions add their pairs only while advertising_on is set, so it must be set before the first
// check for the description to have any content.
uint8_t advertising_on = 0;
std::vector<platform::ms_pair> advertise_description;
uint8_t advertise_via_master = 0;
double advertise_last_refresh = 0;

namespace {

int advertise_player_count = 0;

// The advertiser: what the game port answers and what goes to the master.
struct advertiser {
    bool master_known = false;
    uint32_t master_ip = 0;
    uint16_t master_port = 0;
    std::vector<std::string> answer;  // the description as information replies
    std::string heartbeat;            // the server keys and rules, for the master
    bool heartbeat_due = false;
    // Queries and pings answered per asking address and second: a query
    // with a forged sender would otherwise aim our answers at someone else.
    platform::ms_rate_cap asked{advertise_queries_per_second};
};
std::unique_ptr<advertiser> advertise_object;

platform::net_session* advertise_kit() { return session_channel ? session_channel->getSession() : nullptr; }

// Needs a live advertise_object; the caller tests for it. Each rebuild starts from an empty list
// and a player count of 0, so nothing is carried over from the one before.
void advertise_refresh() {
    advertise_description.clear();
    advertise_player_count = 0;
    mp_advertise_server_info();
    mp_advertise_rules();
    // This copy must be taken before the players are added: the master receives only server keys
    // and rules, while information replies carry the whole description.
    const std::vector<platform::ms_pair> keys_and_rules = advertise_description;
    mp_advertise_players();
    advertise_object->answer = platform::ms_encode(platform::ms_info_reply, advertise_description);
    // The keys and rules fit one datagram: a hostname is under 256 bytes.
    advertise_object->heartbeat = platform::ms_encode(platform::ms_heartbeat, keys_and_rules).front();
    advertise_object->heartbeat_due = advertise_via_master != 0;
}

// A query or a ping at the game port: answered to the asker only.
void advertise_answer(uint32_t ip, uint16_t port, const uint8_t* data, size_t size) {
    platform::net_session* kit = advertise_kit();
    platform::ms_kind kind{};
    std::vector<platform::ms_pair> pairs;
    // The allowance is spent before the datagram is decoded, so malformed input counts against the
    // asking address as well.
    if (!kit || !advertise_object || !advertise_object->asked.allow(ip, kit->time())) return;
    if (!platform::ms_decode(data, size, kind, pairs)) return;
    if (kind == platform::ms_info_query) {
        for (const std::string& d : advertise_object->answer) kit->send_datagram(ip, port, d.data(), d.size());
    } else if (kind == platform::ms_ping && pairs.size() == 1 && pairs[0].key == "token") {
        const std::string pong = platform::ms_encode(platform::ms_pong, pairs).front();
        kit->send_datagram(ip, port, pong.data(), pong.size());
    }
}

void advertise_process_cleanup() {
    browser_close();
    advertise_stop();
}

// Takes both strings by value and moves them into the list, so callers may pass temporaries or
// buffers they reuse.
void advertise_pair(std::string key, std::string value) {
    advertise_description.push_back({std::move(key), std::move(value)});
}

}  // namespace

void advertise_server_info(const char* hostname, const char* game, const char* map, const char* game_version,
                           const char* password, int client_count, int client_limit) {
    advertise_pair("hostname", hostname);
    advertise_pair("game", game);
    advertise_pair("map", map);
    advertise_pair("gamever", game_version);
    advertise_pair("password", password);
    advertise_pair("clients", std::to_string(client_count));
    advertise_pair("maxclients", std::to_string(client_limit));
}

void advertise_rule(const char* key, const char* value) { advertise_pair(std::string("rule.") + key, value); }

// Each call takes the next row number and adds two pairs under it, such as "player.0.name" and
// "player.0.detail". The detail is five fields, each closed by a semicolon; text beyond 255
// characters is cut off.
void advertise_player(const char* name, const char* team, const char* skin, const char* score, const char* ping,
                      const char* time) {
    char detail[256];
    std::snprintf(detail, sizeof detail, "%s;%s;%s;%s;%s;", team, skin, score, ping, time);
    const std::string row = "player." + std::to_string(advertise_player_count++);
    advertise_pair(row + ".name", name);
    advertise_pair(row + ".detail", detail);
}

void mp_advertise_server_info() {
    if (!advertising_on) return;
    // Only "1" or "0" is published for the password, according to whether its first character is
    // set; the password text itself does not enter the description.
    advertise_server_info(server_name, "ZUDI", mp_scenario, mp_version_text, server_password[0] ? "1" : "0",
                          int(mp_client_count), int(server_client_limit));
}

void mp_advertise_rules() {
    if (!advertising_on) return;
    const auto number = [](int32_t v) { return std::to_string(v); };
    const std::pair<const char*, std::string> rules[] = {
        {"dedicated", number(server_dedicated)},
        {"spawn_time", number(spawn_time)},
        {"start_delay", number(start_delay)},
        {"private", server_password[0] ? "1" : "0"},
        {"version", mp_version_text},
        {"fleet", number(server_fleet)},
        {"allow_ag", number(allow_ag)},
        {"server_bandwidth_limit", number(server_bandwidth_limit)},
        {"server_maxconnection", number(mp_rate_cap)},
    };
    for (const auto& [key, value] : rules) advertise_rule(key, value.c_str());
}

void mp_advertise_players() {
    if (!advertising_on) return;
    advertise_player_count = 0;
    // The upper bound is inclusive, so slot mp_client_slots is visited too. Rows are numbered by
    // players listed, not by slot: if only slots 0 and 3 qualify, they become player.0 and
    // player.1.
    for (int slot = 0; slot <= mp_client_slots; ++slot) {
        const mp_client& c = mp_clients[slot];
        // Race and caste are checked against 128 before they are used for the code lookups below;
        // a client outside that range is left out entirely.
        if (!c.is_connected() || c.race >= 128 || c.caste >= 128) continue;
        char name[160], team[16];
        std::snprintf(name, sizeof name, "%s (%s)", c.name, c.ship_name);
        std::snprintf(team, sizeof team, "%s/%s", race_code(c.race), caste_code(c.caste));
        // Skin, ping and time are sent empty but keep their places, so a score of 120 gives a
        // detail of the form "team;;120;;;".
        advertise_player(name, team, std::to_string(c.experience).c_str(), "", "", "");
    }
}

// The flag keeps repeated starts from stacking up exit handlers. Registration happens at run time,
// after advertise_object was constructed, so at exit the cleanup runs before that pointer is
// destroyed.
void advertise_register_cleanup() {
    static bool registered = false;
    if (!registered) std::atexit(advertise_process_cleanup);
    registered = true;
}

void mp_start_advertising(int port) {
    platform::sleep_ms(100);
    // With no_master_server set, nothing is started at all: no handler is installed and queries go
    // unanswered by this code. Otherwise a nonzero server_type decides whether the master is used
    // as well.
    if (no_master_server) return;
    advertise_start(port, server_type != 0, nullptr);
    advertising_on = 1;
}

// The port and the last argument are ignored. While an advertiser exists, a further call changes
// neither its master address nor its via_master choice; advertise_stop has to come first for new
// values to take effect.
bool advertise_start(int, bool via_master, const char*) {
    if (!advertise_object) {
        advertise_object = std::make_unique<advertiser>();
        advertise_via_master = via_master ? 1 : 0;
        if (via_master) {
            const char* master = mp_master_host();
            advertise_object->master_known = platform::ms_resolve(
                master, platform::ms_default_port, advertise_object->master_ip, advertise_object->master_port);
            if (!advertise_object->master_known)
                log_printf("Master server %s not found: the server is found on the LAN only\n", master);
        }
        advertise_last_refresh = -1e9;  // the first check refreshes
        // The session should already exist at this point, because later calls skip this block for
        // as long as the object lives.
        if (platform::net_session* kit = advertise_kit()) kit->set_datagram_handler(advertise_answer);
    }
    advertise_register_cleanup();
    return true;
}

bool advertise_heartbeat(const char*) {
    if (!advertise_object) return false;
    platform::net_session* kit = advertise_kit();
    // The due flag is set by a refresh and cleared below whether or not anything was sent. A
    // heartbeat that could not go out is therefore dropped, and the next refresh makes a new one.
    if (advertise_object->heartbeat_due && advertise_object->master_known && kit) {
        const std::string& d = advertise_object->heartbeat;
        kit->send_datagram(advertise_object->master_ip, advertise_object->master_port, d.data(), d.size());
    }
    advertise_object->heartbeat_due = false;
    return true;
}

bool advertise_check() {
    browser_busy = browser_exists() && browser_working() ? 1 : 0;
    platform::net_session* kit = advertise_kit();
    if (advertise_object && kit) {
        const double now = kit->time();
        // The description is rebuilt once more than 5 seconds have passed when a master is used,
        // or more than 1 second otherwise. As each rebuild allows one heartbeat, this interval
        // also paces the traffic to the master.
        if (now - advertise_last_refresh > (advertise_via_master ? 5.0 : 1.0)) {
            advertise_last_refresh = now;
            advertise_refresh();
        }
    }
    return true;
}

// The removal notice goes out only if the master's address was resolved, and it is flushed before
// the handler and the object are taken away. Calling this again is harmless: without an object it
// returns at once.
void advertise_stop() {
    if (!advertise_object) return;
    if (platform::net_session* kit = advertise_kit()) {
        if (advertise_via_master && advertise_object->master_known) {
            const std::string removal = platform::ms_encode(platform::ms_removal, {}).front();
            kit->send_datagram(advertise_object->master_ip, advertise_object->master_port, removal.data(),
                               removal.size());
            kit->flush();
        }
        kit->set_datagram_handler(nullptr);
    }
    advertise_object.reset();
}

void mp_advertise_step() {
    if (!advertising_on) return;
    advertise_check();
    // The check has to run first, since it may prepare the heartbeat sent here. The object is
    // tested because advertise_stop removes it without clearing advertising_on.
    if (advertise_object) advertise_heartbeat(nullptr);
}
