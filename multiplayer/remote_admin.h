#pragma once
// Remote administration of the dedicated server on session channel 125: an
// administration tool joins the session as a peer, says hello, logs in with
// the remote password and asks for the status and the players, or bans,
// unbans and lists IPv4 addresses. The server side is `qvrsa_server`; the
// tool's side is `QVRSAClient` (tools/qvadmin).
//
// Every request and reply is one packet whose payload is a sequence of
// fields without padding: int (4 bytes, little-endian), text (characters and
// one zero byte), address (4 bytes a, b, c, d of a.b.c.d), password (an int
// length n, then n bytes). The first int is the code.
//
// The password travels in clear, so the server takes channel 125 only from
// the addresses `remote_admin_from` names, serves nothing but the hello
// before a right password, and drops a peer after three wrong ones within a
// minute.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "multiplayer/session_channel.h"

enum qvrsa_code : int32_t {
    qvrsa_hello = 1,           // tool: int 1
    qvrsa_hello_answer = 2,    // server: text version
    qvrsa_login = 3,           // tool: password
    qvrsa_password_wrong = 4,  // server
    qvrsa_password_right = 5,  // server
    qvrsa_echo = 6,            // tool: any; the server returns the payload unchanged
    qvrsa_status = 7,          // tool
    qvrsa_status_header = 8,   // server: text "ZUDI %s : players %d/%d"
    qvrsa_player = 9,          // server: text "%s (%s) : %s"
    qvrsa_player_end = 10,     // server
    qvrsa_ban = 11,            // tool: address
    qvrsa_unban = 12,          // tool: address
    qvrsa_done = 13,           // server
    qvrsa_list = 14,           // tool
    qvrsa_banned = 15,         // server: address
};

// The longest password a login carries; a longer one counts as wrong.
inline constexpr int32_t qvrsa_password_max = 254;
inline constexpr size_t qvrsa_buffer_size = 1024;

// Reads fields from a received payload; a field that reaches past the end
// fails, and the reader stays failed.
class qvrsa_reader {
public:
    qvrsa_reader() = default;
    qvrsa_reader(const uint8_t* data, size_t size) : at_(data), end_(data + (data ? size : 0)) {}
    bool read_int(int32_t& value);
    bool read_text(std::string& text);
    bool read_address(uint32_t& ipv4);  // host order
    bool read_bytes(size_t count, const uint8_t*& bytes);
    bool ok() const { return ok_; }
    size_t remaining() const { return size_t(end_ - at_); }

private:
    bool fail() { return ok_ = false; }
    const uint8_t* at_ = nullptr;
    const uint8_t* end_ = nullptr;
    bool ok_ = true;
};

// Writes fields into `out_buffer`; a field that does not fit is left out and
// the writer fails.
class qvrsa_writer {
public:
    void reset() { size_ = 0, ok_ = true; }
    bool write_int(int32_t value);
    bool write_text(std::string_view text);
    bool write_address(uint32_t ipv4);  // host order
    bool write_password(std::string_view password);
    bool write_bytes(const void* bytes, size_t count);
    const uint8_t* data() const { return out_buffer; }
    size_t size() const { return size_; }
    bool ok() const { return ok_; }

    uint8_t out_buffer[qvrsa_buffer_size] = {};

private:
    bool put(const void* bytes, size_t count);
    size_t size_ = 0;
    bool ok_ = true;
};

// What both sides share: the cursors and the log line.
class QVRSACommon {
public:
    virtual ~QVRSACommon() = default;
    virtual void log(const char* /*format*/, ...) __attribute__((format(printf, 2, 3))) {}

    qvrsa_reader in;
    qvrsa_writer out;
};

class QVRSAServer : public QVRSACommon {
public:
    // The server run switches it on with the remote password (empty: off)
    // and the addresses allowed to administer ("a.b.c.d" separated by commas
    // or blanks).
    void start(std::string_view remote_password, std::string_view allowed_from);
    // Off, no administrator, no password, the failure memory empty.
    void stop();

    // Serves one message of channel 125 from `channel`'s session; true when
    // the request was served. A sender it refuses is dropped.
    bool handle(SessionChannel& channel, const SessionChannel::Message& message);
    // Drops a peer (the kit's drop with `code`; its client record, when it
    // has one, is removed); the administrator's role ends with it.
    void drop(SessionChannel& channel, int32_t session, uint32_t code);
    // Shows the line on the server's console and in its debug log.
    void log(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    uint8_t enabled = 0;
    std::string password;  // never logged
    int32_t admin_session = -1;  // said hello last (or logged in)
    bool admin_logged_in = false;
    // A peer that said hello while a logged-in administrator holds the role:
    // it takes the role only with the right password.
    int32_t candidate_session = -1;
    std::vector<uint32_t> allowed;  // host order

private:
    // Wrong passwords are counted by the sender's address: a new
    // connection does not start a fresh count.
    struct failure {
        uint32_t ipv4;
        double time;
    };
    bool sender_allowed(SessionChannel& channel, int32_t session) const;
    bool password_matches(const uint8_t* bytes, int32_t length) const;
    // Counts a wrong password; true when it was the third within a minute.
    bool count_failure(SessionChannel& channel, int32_t session);
    bool reply(SessionChannel& channel, int32_t to);
    bool serve(SessionChannel& channel, int32_t from, int32_t code, const SessionChannel::Message& message);
    void serve_status(SessionChannel& channel, int32_t to);
    void serve_ban(uint32_t ipv4);
    std::vector<failure> failures_;
};

// The one server instance, off until the server run starts it.
extern QVRSAServer qvrsa_server;

// A host-order address of "a.b.c.d" (false for anything else); the way
// back is `platform::ms_dotted`.
bool qvrsa_parse_dotted(std::string_view text, uint32_t& ipv4);

// The tool's side: joins a server, says hello, logs in and makes one
// request, gathering the replies as lines.
enum qvrsa_exit : int {
    qvrsa_exit_ok = 0,
    qvrsa_exit_usage = 1,
    qvrsa_exit_wrong_password = 2,
    qvrsa_exit_no_server = 3,   // no connection, or no answer in time
    qvrsa_exit_refused = 4,     // the server dropped the tool
};

struct qvrsa_request {
    std::string address;   // "host[:port]"
    std::string command;   // version, status, ban, unban, list, echo
    std::string argument;  // the address of ban and unban, the text of echo
    std::string password;
};

class QVRSAClient : public QVRSACommon {
public:
    // Runs the request; `lines` gets one line per reply. `idle` runs between
    // polls (a short sleep in the tool; the server's step in a test).
    int run(const qvrsa_request& request, std::vector<std::string>& lines, const std::function<void()>& idle,
            int timeout_ms = 5000);
    // False for an unknown command or a missing or bad argument.
    static bool valid(const qvrsa_request& request);
};
