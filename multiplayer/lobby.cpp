// The lobby-service client (see lobby.h).
#include "multiplayer/lobby.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "multiplayer/clients.h"
#include "multiplayer/logon.h"
#include "multiplayer/network.h"
#include "multiplayer/server_settings.h"
#include "platform/platform.h"

namespace {

using wide_text = std::vector<uint16_t>;

// Typed pointers into the lobby library, looked up by name in lobby_load and emptied by
// lobby_reset. The lookup casts a bare address to the field's type, so nothing checks a signature:
// a declaration changed here must still match the list in lobby.h, or the call goes wrong at run
// time.
struct lobby_entry_points {
    int32_t (*new_client)();
    int32_t (*open)(int32_t client, const uint16_t* host, int32_t port);
    int32_t (*login)(int32_t client, const uint16_t* login, const uint16_t* password);
    void (*select_game)(int32_t client, int32_t game);
    void* (*new_server_record)(void* record);
    void (*update)(void* record);
    int32_t (*register_server)(int32_t client, void* record);
    void (*close)(int32_t client);
    void (*delete_record)(void* record);
    void (*delete_client)(int32_t client);
    void (*close_delete)(int32_t client);
    int32_t (*time)();
};

// One client's whole state, shared by all the functions below. It moves from nothing, to a loaded
// library, to an active client with a record; lobby_logout goes back to a loaded library and
// lobby_reset to nothing.
struct lobby_state {
    platform::shared_library library;
    // May be part-filled after a failed load, so use it only behind loaded or active.
    lobby_entry_points calls{};
    // Set once every entry point has been found; later lobby_load calls then return at once.
    bool loaded = false;
    bool failed = false;  // loading failed: never tried again
    std::string folder;   // the registry's lobby/path
    std::string status;   // the last status line
    // The library's handle; 0 means there is none.
    int32_t client = 0;
    // Set after login and before the record exists, so lobby_publish and lobby_status_text test
    // both.
    bool active = false;
    // On the heap, so its address stays the same while the library works on it.
    std::unique_ptr<lobby_server_record> record;
    // In seconds of the library's clock, not the system's, because lobby_publish compares the two.
    int32_t last_publish = 0;
    // A failed library load or a refused login file gives no code here: only the steps of
    // lobby_start_client do.
    uint32_t last_error = 0;
};
lobby_state lobby;

// The server's connection-speed classes, by the names the rules text gives them.
constexpr const char* lobby_speed_names[] = {"NO LIMIT", "28.8K", "64K", "128K", "256K", "384K", "1.5Mbps"};

// On the console in console mode, when the debug log is open.
void lobby_show(const char* line) {
    if (console_mode && program_log) console_print(line);
}

// Each byte becomes one 16-bit unit. The cast through unsigned char keeps bytes from 128 up from
// being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9. The added zero ends the text for the
// library.
wide_text lobby_widen(const std::string& text) {
    wide_text wide;
    wide.reserve(text.size() + 1);
    for (const char c : text) wide.push_back(uint16_t(static_cast<unsigned char>(c)));
    wide.push_back(0);
    return wide;
}

// The writes go through a volatile pointer so that the compiler can't drop them as dead stores.
// They must come before clear, which sets the size to 0 and would leave the loop nothing to do.
void lobby_wipe(std::string& text) {
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

// strncpy into a 512-byte field: a text of 512 characters or more fills it
// without a terminating zero, as the library expects.
template <size_t N>
void lobby_copy(char (&field)[N], const std::string& text) {
    // Clearing the whole field first keeps the tail of a longer, earlier text from showing behind
    // a shorter one, which matters for the rules, rewritten at each publication.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(N, text.size()));
}

// F is deduced from the field passed in, so one function serves all the signatures.
template <typename F>
bool lobby_find(F& out, const char* name) {
    out = reinterpret_cast<F>(lobby.library.symbol(name));
    return out != nullptr;
}

// Returns false so that lobby_load can report, give up and return in one statement. After this,
// lobby_load returns before it clears the status line, so the reason stays readable through
// lobby_status_text.
bool lobby_load_failed(const std::string& text) {
    lobby_report(text.c_str());
    lobby.failed = true;
    lobby.library.close();
    return false;
}

// A dedicated server with a password gives the version text and then ": Dedicated Password ", with
// the trailing space. The word tells players that a password is needed; the password itself is not
// in the text.
std::string lobby_description() {
    std::string text = std::string(mp_version_text) + ": ";
    if (server_dedicated != 0) text += "Dedicated ";
    if (server_fleet != 0) text += "Fleet ";
    if (server_password[0]) text += "Password ";
    return text;
}

// The login file's name and password; false (reported) when the file is
// missing, empty or readable by others.
bool lobby_read_login(std::string& login, std::string& password) {
    const std::string file = lobby.folder + "/" + lobby_login_file;
    if (!platform::file_exists(file)) {
        lobby_report(("Unable to get lobby config: " + file + " is missing").c_str());
        return false;
    }
    // Tested before the file is read, so a refused file's login and password never enter the
    // strings.
    if (platform::file_readable_by_others(file)) {
        lobby_report(("Unable to get lobby config: " + file + " can be read by other users (chmod 600 it)").c_str());
        return false;
    }
    login = platform::profile_get_string("lobby", "login", "", file);
    password = platform::profile_get_string("lobby", "password", "", file);
    if (login.empty()) {
        // lobby_start returns without wiping when this function fails, so a password read beside
        // an empty login has to be wiped here.
        lobby_wipe(password);
        lobby_report(("Unable to get lobby config: " + file + " names no login").c_str());
        return false;
    }
    return true;
}

// The start's steps after the login file; the error code, 0 when they all
// went through.
uint32_t lobby_start_client(int port, int game, const std::string& login, const std::string& password) {
    // A failing step just returns its code and leaves the client handle as it is; lobby_start does
    // the cleaning up for all of them.
    lobby_show("Attempting to start lobby client.");
    lobby.client = lobby.calls.new_client();
    if (lobby.client == 0) {
        lobby_report("Could not create a lobby client.");
        return lobby_error_client;
    }
    const int lobby_port = mp_lobby_server_port();
    // The widened host is a temporary that lives until the end of this full expression, so its
    // pointer is good for the length of the call and no longer.
    if (lobby.calls.open(lobby.client, lobby_widen(mp_master_host()).data(), lobby_port) < 0) {
        lobby_report("Could not complete the lobby client's open.");
        return lobby_error_open;
    }
    {
        wide_text wide_login = lobby_widen(login), wide_password = lobby_widen(password);
        const int32_t result = lobby.calls.login(lobby.client, wide_login.data(), wide_password.data());
        // Done before the result is looked at, so the failing path clears the wide copy too.
        std::fill(wide_password.begin(), wide_password.end(), uint16_t(0));
        if (result < 0) {
            lobby_report("Could not complete the lobby client's login.");
            return lobby_error_login;
        }
    }
    lobby.calls.select_game(lobby.client, game);
    lobby.active = true;
    auto record = std::make_unique<lobby_server_record>();
    // The record stays in the local pointer until the library has set it up. On failure it is
    // freed by the return and lobby.record is not touched.
    if (!lobby.calls.new_server_record(record.get())) {
        lobby_report("Could not publish server information to the lobby server.");
        return lobby_error_record;
    }
    // These fields are written after the library's set-up call, so that its values don't replace
    // ours.
    record->zero_first = 0;
    record->server_id = 0;
    record->three = 3;
    record->zero_second = 0;
    lobby_copy(record->name, server_name);
    lobby_copy(record->description, lobby_description());
    lobby_copy(record->rules, "");
    // The game server's own port, not the lobby server's port used for the open above.
    record->port = port;
    record->client_limit = mp_get_client_limit();
    record->client_count = mp_get_client_count();
    record->published_clock = lobby.calls.time();
    lobby_copy(record->extra, "Test");
    lobby.record = std::move(record);
    // The move has emptied the local pointer, so the call has to go through lobby.record; the
    // record's address is still the same.
    lobby.calls.update(lobby.record.get());
    return 0;
}

}  // namespace

// Can be called at any time: lobby_start, lobby_publish and lobby_logout all begin with it.
// Trailing slashes of the folder are dropped before the file names are added, so "/a/b//" becomes
// "/a/b", while a lone "/" stays.
bool lobby_load() {
    if (lobby.failed) return false;
    // Runs on each call that gets past the test above, so a status line lasts until the next load,
    // publication or logout.
    lobby.status.clear();
    if (lobby.loaded) return true;
    switch (platform::registry_read("lobby", "path", lobby.folder)) {
        case platform::registry_read_result::no_key:
            return lobby_load_failed("Could not open the lobby registry key.");
        case platform::registry_read_result::no_value:
            return lobby_load_failed("Could not open the lobby/path registry value.");
        case platform::registry_read_result::found: break;
    }
    while (lobby.folder.size() > 1 && lobby.folder.back() == '/') lobby.folder.pop_back();
    std::string why;
    if (!lobby.library.open(lobby.folder + "/" + lobby_library_file, &why))
        return lobby_load_failed("Could not load the lobby library (" + why + ").");
    lobby_entry_points& c = lobby.calls;
    // Every entry point, the clock too: a missing one would be a call through null.
    const bool complete = lobby_find(c.new_client, "lobby_lib_new_client") && lobby_find(c.open, "lobby_lib_open") &&
                          lobby_find(c.login, "lobby_lib_login") &&
                          lobby_find(c.select_game, "lobby_lib_select_game") &&
                          lobby_find(c.new_server_record, "lobby_lib_new_server_record") &&
                          lobby_find(c.update, "lobby_lib_update") &&
                          lobby_find(c.register_server, "lobby_lib_register") && lobby_find(c.close, "lobby_lib_close") &&
                          lobby_find(c.delete_record, "lobby_lib_delete_record") &&
                          lobby_find(c.delete_client, "lobby_lib_delete_client") &&
                          lobby_find(c.close_delete, "lobby_lib_close_delete") && lobby_find(c.time, "lobby_lib_time");
    // The search stops at the first name not found. The failure closes the library, so pointers
    // already found lead nowhere, but loaded and active stay false and keep them from being
    // called.
    if (!complete) return lobby_load_failed("The lobby library is out of date.");
    lobby.loaded = true;
    return true;
}

// True does not mean that a client is active: it is also returned when there is nothing to
// publish, and when the first registration is refused and lobby_publish logs out again.
// lobby_is_active tells the difference.
bool lobby_start(int port, int game) {
    if (!lobby_load()) return false;
    if (no_master_server || server_type != 1) return true;
    lobby.last_error = 0;
    std::string login, password;
    if (!lobby_read_login(login, password)) return false;
    const uint32_t error = lobby_start_client(port, game, login, password);
    // Wiped before the error is examined, so success and failure both pass here.
    lobby_wipe(login);
    lobby_wipe(password);
    if (error == 0) {
        lobby_publish(true);
        return true;
    }
    // The handle is 0 when the client could not be created, and then there is nothing to close.
    if (lobby.client != 0) lobby.calls.close_delete(lobby.client);
    lobby.client = 0;
    lobby.active = false;
    lobby.record.reset();
    lobby.last_error = error;
    char line[64];
    // The code is printed signed: 0xdeadbeef appears as -559038737.
    std::snprintf(line, sizeof line, "Lobby failed with '%d'\n", int32_t(error));
    lobby_show(line);
    log_printf("%s", line);
    return false;
}

void lobby_publish(bool force) {
    lobby_load();
    if (!lobby.active || !lobby.record) return;
    const int32_t clock = lobby.calls.time();
    // The sum is made in 64 bits so that a clock near the top of its range can't overflow. After a
    // publication at 1000, a call at 1059 returns and one at 1060 goes on.
    if (!force && int64_t(clock) < int64_t(lobby.last_publish) + 60) return;
    // Set before the registration and by forced calls too, so a forced publication at 1030 puts
    // the next regular one at 1090.
    lobby.last_publish = clock;
    lobby_server_record& r = *lobby.record;
    r.client_limit = mp_get_client_limit();
    r.client_count = mp_get_client_count();
    r.published_clock = clock;
    lobby_copy(r.rules, mp_lobby_rules_text());
    // The library has to take the changed fields before the registration sends them.
    lobby.calls.update(&r);
    // A result of 0 or more is not enough: the record started with id 0, so a zero here means that
    // the lobby gave none.
    if (lobby.calls.register_server(lobby.client, &r) >= 0 && r.server_id != 0) {
        char line[64];
        std::snprintf(line, sizeof line, "Lobby: Our server ID is %u", uint32_t(r.server_id));
        lobby_show(line);
    } else {
        // This deletes the record, so r must not be used after it. Later publications do nothing
        // until lobby_start has succeeded again.
        lobby_logout();
    }
}

void lobby_logout() {
    lobby_load();
    if (!lobby.active) return;
    lobby.calls.close(lobby.client);
    // The library lets go of the record while its memory still exists; the reset below then frees
    // it.
    if (lobby.record) lobby.calls.delete_record(lobby.record.get());
    lobby.record.reset();
    lobby.calls.delete_client(lobby.client);
    lobby.client = 0;
    lobby.active = false;
}

std::string lobby_status_text() {
    if (lobby.active && lobby.record) return "Lobby Server ID " + std::to_string(lobby.record->server_id);
    return lobby.status;
}

void lobby_report(const char* text) {
    lobby.status = std::string("Lobby: ") + text;
    lobby_show(lobby.status.c_str());
}

// The record's field holds 512 characters, so lobby_copy cuts a longer text at its end. With the
// settings first, it is the last players' lines that get lost.
std::string mp_lobby_rules_text() {
    std::string text = "server_bandwidth_limit=";
    text += server_bandwidth_limit == 0 ? std::string("NO LIMIT") : std::to_string(server_bandwidth_limit);
    // A cap outside the classes names the nearest one.
    text += "\nserver_maxconnection=";
    text += lobby_speed_names[std::clamp(int(mp_rate_cap), 0, 6)];
    text += "\nspawn_time=" + std::to_string(spawn_time) + "\nstart_delay=" + std::to_string(start_delay) +
            "\nallow_ag=" + std::to_string(allow_ag) + "\n";
    // Slot 0 is included, unlike in the admission loop of new_client, so the table holds
    // mp_client_slots + 1 records.
    for (int slot = 0; slot <= mp_client_slots; ++slot) {
        const mp_client& c = mp_clients[slot];
        // Races and castes from 128 up are passed over before race_name and caste_name are called
        // with them.
        if (!c.is_connected() || c.race >= 128 || c.caste >= 128) continue;
        // snprintf cuts a long line at 511 characters and still ends it with a zero, which the
        // loop below needs to stop.
        char line[512];
        std::snprintf(line, sizeof line, "%s %s (%s %s) %s:%s/%s:%d", career_code(c.career), c.name, c.ship_name,
                      c.craft_choice, rank_title(c.career, c.rank), race_name(c.race), caste_name(c.caste),
                      int(c.experience));
        // The names are the players' own: a line break in one would add rules lines of its own.
        for (char* p = line; *p; ++p)
            if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) *p = ' ';
        text += line;
        text += '\n';
    }
    return text;
}

// Only a server publishes: a client given "-gtl" never loads the library.
void mp_lobby_step() {
    if (lobby_on && mp_is_server()) lobby_publish(false);
}

void mp_lobby_publish_now() {
    if (lobby_on && mp_is_server()) lobby_publish(true);
}

bool lobby_is_active() { return lobby.active; }

uint32_t lobby_last_error() { return lobby.last_error; }

// Makes no library call for an open client or its record; lobby_logout does that and must come
// first if it is wanted. Clearing failed lets the next lobby_load try again.
void lobby_reset() {
    lobby.library.close();
    // The pointers lead into the library just closed.
    lobby.calls = {};
    lobby.loaded = lobby.failed = lobby.active = false;
    lobby.folder.clear();
    lobby.status.clear();
    lobby.client = 0;
    lobby.record.reset();
    lobby.last_publish = 0;
    lobby.last_error = 0;
}
