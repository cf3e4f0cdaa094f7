// The dedicated server's settings file (see server_settings.h).
#include "multiplayer/server_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "multiplayer/clients.h"
#include "multiplayer/network.h"
#include "platform/platform.h"
#include "world/world.h"

// Reads the server's settings from one ini file through the platform's profile functions and
// leaves them in globals or hands them back as strings. The file is reached through
// mp_settings_path, so mp_settings_path_build has to run before the readers. The scenario and the
// remote administration keys are read before the world starts; the server and session settings
// follow in two steps when the session is created.
std::string mp_settings_path;
// These starting values are repeated as fallbacks in the readers and again in
// mp_server_settings_reset, so a changed default has to be changed in all three places.
char server_name[256] = "QV Server";
char server_password[256] = {};
char server_welcome_message[256] = {};
int32_t server_type = 0;
int32_t server_dedicated = 1;
int32_t server_fleet = 0;
int32_t spawn_time = 20;
int32_t start_delay = 20;
int32_t server_bandwidth_limit = 0;
int32_t server_port = 2302;

namespace {

constexpr const char* settings_server = "server";
constexpr const char* settings_game = "game";
constexpr const char* settings_scenarios = "game.scenarios";
char settings_master_host[256] = {};

int settings_int(const char* section, const char* key, int fallback) {
    return platform::profile_get_int(section, key, fallback, mp_settings_path);
}

void settings_text(const char* section, const char* key, const char* fallback, char (&out)[256]) {
    platform::profile_get_string(section, key, fallback, out, sizeof out, mp_settings_path);
}

// A password in a file that others may read is a password they know.
void settings_warn_if_readable() {
    if (platform::file_readable_by_others(mp_settings_path))
        log_printf("Warning: %s holds a password and can be read by other users (chmod 600 it)\n",
                   mp_settings_path.c_str());
}

}  // namespace

void mp_settings_path_build() {
    mp_settings_path = (game_folder.empty() ? std::string(".") : game_folder) + "\\qvsetupmp.ini";
}

void mp_read_server_settings() {
    mp_client_count = 0;
    // 0 or less would refuse everyone: at least one client gets in.
    server_client_limit = std::clamp(settings_int(settings_server, "server_client_limit", 32), 1, 32);
    settings_text(settings_server, "server_name", "QV Server", server_name);
    settings_text(settings_server, "server_password", "", server_password);
    settings_text(settings_server, "server_welcome_message", "", server_welcome_message);
    server_type = settings_int(settings_server, "server_type", 0);
    server_dedicated = settings_int(settings_server, "server_dedicated", 1);
    server_fleet = settings_int(settings_server, "server_fleet", 0);
    spawn_time = settings_int(settings_game, "spawn_time", 20);
    start_delay = settings_int(settings_game, "start_delay", 20);
    allow_ag = settings_int(settings_game, "allow_ag", 0);
    if (server_password[0]) settings_warn_if_readable();
}

void mp_read_session_settings() {
    // The port is stored as read, even when out of range; mp_server_create checks it when it sets
    // the listening port.
    server_port = settings_int(settings_server, "server_port", 2302);
    server_bandwidth_limit = settings_int(settings_server, "server_bandwidth_limit", 0);
    mp_rate_cap = settings_int(settings_server, "server_maxconnection", 0);
}

void mp_choose_scenario() {
    if (mp_scenario[0]) return;
    std::snprintf(mp_scenario, sizeof mp_scenario, "%s", "MP0000");
    // One read of the section's keys instead of 10,000 lookups.
    int first = 10000;
    for (const std::string& key : platform::profile_key_names(settings_scenarios, mp_settings_path)) {
        // Twelve characters are the eight of "scenario" and four digits; the length test comes
        // first because the next test starts at the ninth character.
        if (key.size() != 12 || !platform::equal_nocase(std::string_view(key).substr(0, 8), "scenario")) continue;
        if (!std::all_of(key.begin() + 8, key.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        const int n = std::stoi(key.substr(8));
        // The lowest number wins whatever the order of the keys in the file: with scenario0012
        // before scenario0003, 12 is taken first and then replaced by 3.
        if (n >= first) continue;
        // A key without a value is passed over, so an empty scenario0000 leaves the choice to the
        // next higher number that has one.
        if (platform::profile_get_string(settings_scenarios, key, "", mp_settings_path).empty()) continue;
        first = n;
    }
    // 10000 is one above the highest number four digits can hold, so finding it unchanged means no
    // key qualified and MP0000 stays.
    if (first == 10000) return;
    char key[16];
    std::snprintf(key, sizeof key, "scenario%04d", first);
    const std::string name = platform::profile_get_string(settings_scenarios, key, "", mp_settings_path);
    std::snprintf(mp_scenario, sizeof mp_scenario, "%.8s", name.c_str());
}

std::string mp_read_remote_password() {
    char text[256];
    settings_text(settings_server, "remote_password", "", text);
    if (text[0]) settings_warn_if_readable();
    std::string password = text;
    // Writing through a volatile pointer keeps the compiler from dropping the clearing of a buffer
    // that is not read again; the returned string still holds the password.
    volatile char* wipe = text;
    for (size_t i = 0; i < sizeof text; ++i) wipe[i] = 0;
    return password;
}

std::string mp_read_remote_admin_from() {
    char text[256];
    settings_text(settings_server, "remote_admin_from", "127.0.0.1", text);
    return text;
}

const char* mp_master_host() {
    settings_text(settings_server, "metaserverIP", "127.0.0.1", settings_master_host);
    return settings_master_host;
}

int mp_lobby_server_port() { return settings_int(settings_server, "metaserverPORT", 9000); }

std::string mp_lan_query_address() {
    char text[256];
    settings_text(settings_server, "lan_query_address", "127.0.0.1", text);
    return text;
}

// Clears the path too, so mp_settings_path_build has to run again before the next read. The
// scenario, mp_rate_cap and the client count keep their values.
void mp_server_settings_reset() {
    mp_settings_path.clear();
    std::snprintf(server_name, sizeof server_name, "%s", "QV Server");
    server_password[0] = 0;
    server_welcome_message[0] = 0;
    server_type = 0;
    server_dedicated = 1;
    server_fleet = 0;
    spawn_time = 20;
    start_delay = 20;
    server_bandwidth_limit = 0;
    server_port = 2302;
    server_client_limit = 32;
    allow_ag = 0;
}
