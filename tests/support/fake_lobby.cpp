// A stand-in for the lobby library, built as a shared object by the tests.
// It knows the server record by its byte offsets alone (not through the
// game's own struct), so a misplaced field shows.
//
// Driven by the environment, read at every call:
//   QV_FAKE_LOBBY_LOG    file that each call is appended to, one line each
//                        (the clock is not recorded: it is read every step)
//   QV_FAKE_LOBBY_FAIL   the step that fails: new_client, open, login,
//                        record, register
//   QV_FAKE_LOBBY_ID     the server id that registration hands out (4242)
//   QV_FAKE_LOBBY_CLOCK  the clock in seconds (1000)
// Built with FAKE_LOBBY_OUT_OF_DATE it lacks the registration entry point.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool fails(const char* step) { return std::strcmp(env("QV_FAKE_LOBBY_FAIL"), step) == 0; }

void record_call(const std::string& line) {
    const char* path = env("QV_FAKE_LOBBY_LOG");
    if (!path[0]) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

std::string narrow(const uint16_t* text) {
    std::string out;
    for (int i = 0; text && i < 1024 && text[i]; ++i) out += text[i] < 128 ? char(text[i]) : '?';
    return out;
}

int32_t field_int(const void* record, size_t offset) {
    int32_t v;
    std::memcpy(&v, static_cast<const char*>(record) + offset, sizeof v);
    return v;
}

void set_int(void* record, size_t offset, int32_t v) { std::memcpy(static_cast<char*>(record) + offset, &v, sizeof v); }

// A 512-byte text field, up to its first zero; line breaks shown as '|'.
std::string field_text(const void* record, size_t offset) {
    const char* p = static_cast<const char*>(record) + offset;
    std::string out(p, strnlen(p, 512));
    for (char& c : out)
        if (c == '\n') c = '|';
    return out;
}

std::string describe(const void* record) {
    return "id=" + std::to_string(field_int(record, 4)) + " head=" + std::to_string(field_int(record, 0)) + "," +
           std::to_string(field_int(record, 8)) + "," + std::to_string(field_int(record, 12)) +
           " name=" + field_text(record, 16) + " description=" + field_text(record, 528) +
           " unused=" + field_text(record, 1552) + " port=" + std::to_string(field_int(record, 2064)) +
           " limit=" + std::to_string(field_int(record, 2068)) + " count=" + std::to_string(field_int(record, 2072)) +
           " clock=" + std::to_string(field_int(record, 2076)) + " extra=" + field_text(record, 2080) +
           " word=" + std::to_string(field_int(record, 2592)) + " rules=" + field_text(record, 1040);
}

int32_t next_client = 0;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t lobby_lib_new_client() {
    const int32_t client = fails("new_client") ? 0 : ++next_client;
    record_call("new_client -> " + std::to_string(client));
    return client;
}

__attribute__((visibility("default"))) int32_t lobby_lib_open(int32_t client, const uint16_t* host, int32_t port) {
    const int32_t result = fails("open") ? -1 : 0;
    record_call("open " + std::to_string(client) + " host=" + narrow(host) + " port=" + std::to_string(port) +
                " -> " + std::to_string(result));
    return result;
}

__attribute__((visibility("default"))) int32_t lobby_lib_login(int32_t client, const uint16_t* login,
                                                                const uint16_t* password) {
    const int32_t result = fails("login") ? -3 : 0;
    record_call("login " + std::to_string(client) + " login=" + narrow(login) + " password=" + narrow(password) +
                " -> " + std::to_string(result));
    return result;
}

__attribute__((visibility("default"))) void lobby_lib_select_game(int32_t client, int32_t game) {
    record_call("select_game " + std::to_string(client) + " " + std::to_string(game));
}

__attribute__((visibility("default"))) void* lobby_lib_new_server_record(void* record) {
    const bool fail = fails("record");
    record_call(std::string("new_server_record") + (fail ? " -> none" : ""));
    if (fail) return nullptr;
    set_int(record, 2592, 77);  // the library's own word
    return record;
}

__attribute__((visibility("default"))) void lobby_lib_update(void* record) { record_call("update " + describe(record)); }

#ifndef FAKE_LOBBY_OUT_OF_DATE
__attribute__((visibility("default"))) int32_t lobby_lib_register(int32_t client, void* record) {
    const int32_t result = fails("register") ? -1 : 0;
    if (result == 0) set_int(record, 4, env("QV_FAKE_LOBBY_ID")[0] ? std::atoi(env("QV_FAKE_LOBBY_ID")) : 4242);
    record_call("register " + std::to_string(client) + " -> " + std::to_string(result) + " " + describe(record));
    return result;
}
#endif

__attribute__((visibility("default"))) void lobby_lib_close(int32_t client) {
    record_call("close " + std::to_string(client));
}

__attribute__((visibility("default"))) void lobby_lib_delete_record(void* record) {
    record_call("delete_record id=" + std::to_string(field_int(record, 4)));
}

__attribute__((visibility("default"))) void lobby_lib_delete_client(int32_t client) {
    record_call("delete_client " + std::to_string(client));
}

__attribute__((visibility("default"))) void lobby_lib_close_delete(int32_t client) {
    record_call("close_delete " + std::to_string(client));
}

__attribute__((visibility("default"))) int32_t lobby_lib_time() {
    return env("QV_FAKE_LOBBY_CLOCK")[0] ? std::atoi(env("QV_FAKE_LOBBY_CLOCK")) : 1000;
}

}  // extern "C"
