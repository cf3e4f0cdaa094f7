// The server's advertised description (see advertise.h).
#include "multiplayer/advertise.h"

#include <cstdio>
#include <string>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "multiplayer/clients.h"
#include "multiplayer/logon.h"
#include "multiplayer/network.h"
#include "multiplayer/server_settings.h"
#include "world/world.h"

uint8_t advertising_on = 0;
std::vector<platform::ms_pair> advertise_description;

namespace {

int advertise_player_count = 0;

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
    for (int slot = 0; slot <= mp_client_slots; ++slot) {
        const mp_client& c = mp_clients[slot];
        if (!c.is_connected() || c.race >= 128 || c.caste >= 128) continue;
        char name[160], team[16];
        std::snprintf(name, sizeof name, "%s (%s)", c.name, c.ship_name);
        std::snprintf(team, sizeof team, "%s/%s", race_code(c.race), caste_code(c.caste));
        advertise_player(name, team, std::to_string(c.experience).c_str(), "", "", "");
    }
}
