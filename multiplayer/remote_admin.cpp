// Remote administration on session channel 125 (see remote_admin.h).
#include "multiplayer/remote_admin.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/core.h"
#include "multiplayer/ban_list.h"
#include "multiplayer/clients.h"
#include "multiplayer/logon.h"
#include "multiplayer/messages.h"
#include "multiplayer/network.h"
#include "platform/platform.h"

// Lets an administrator log in over the session channel, see the players and edit the ban list,
// and holds the command line side that sends one such request. On the server, handle checks that
// the service is enabled and the sender's address is listed, reads the request code and passes it
// to serve, where a hello must come before a login and a login before the rest. Requests are read
// through in and replies are built in out, which reply empties after each send. The client's run
// goes through the same steps in order: connect, hello, login, request, then replies until the
// closing code.
QVRSAServer qvrsa_server;

namespace {

constexpr int qvrsa_channel = session_channel_admin;
constexpr double qvrsa_failure_window_s = 60.0;
constexpr int qvrsa_failure_limit = 3;
constexpr char qvrsa_banned_notice[] = "You are banned from this server";

// The writes go through a volatile pointer so that they are kept even though the bytes are not
// read again; a plain memset before a buffer dies may be dropped.
void qvrsa_wipe(void* bytes, size_t count) {
    volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) p[i] = 0;
}

// The IPv4 address a peer sends from: its client record's (every joined peer
// is admitted), else the kit's view of it; 0 when neither knows it.
uint32_t qvrsa_peer_ipv4(SessionChannel& channel, int32_t session) {
    for (int slot = 1; slot <= mp_client_slots; ++slot)
        if (mp_clients[slot].session_id == session) return mp_address_ipv4(mp_clients[slot].address);
    platform::net_session* kit = channel.getSession();
    if (!kit) return 0;
    // A throwaway record lets the kit's address text go through the same parsing as a real
    // client's, so both ways yield comparable numbers.
    mp_client probe;
    mp_set_address(probe, kit->peer_address(session).c_str());
    return mp_address_ipv4(probe.address);
}

}  // namespace

// ---- fields ----

bool qvrsa_reader::read_bytes(size_t count, const uint8_t*& bytes) {
    // A failed read makes the later ones fail too, so a caller may read several fields and test
    // the last result. The bytes are not copied: the pointer leads into the message, which must
    // outlive its use.
    if (!ok_ || count > remaining()) return fail();
    bytes = at_;
    at_ += count;
    return true;
}

bool qvrsa_reader::read_int(int32_t& value) {
    const uint8_t* b = nullptr;
    if (!read_bytes(4, b)) return false;
    // Lowest byte first: the bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
    value = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

bool qvrsa_reader::read_text(std::string& text) {
    if (!ok_) return false;
    // The search stops at the end of the message, so a text without its closing zero is a failure
    // and not a read past the buffer.
    const void* zero = std::memchr(at_, 0, remaining());
    if (!zero) return fail();
    const uint8_t* end = static_cast<const uint8_t*>(zero);
    text.assign(reinterpret_cast<const char*>(at_), size_t(end - at_));
    at_ = end + 1;
    return true;
}

bool qvrsa_reader::read_address(uint32_t& ipv4) {
    const uint8_t* b = nullptr;
    if (!read_bytes(4, b)) return false;
    ipv4 = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return true;
}

bool qvrsa_writer::write_bytes(const void* bytes, size_t count) { return put(bytes, count); }

bool qvrsa_writer::put(const void* bytes, size_t count) {
    // size_ never exceeds the buffer, so the subtraction cannot wrap; comparing size_ + count
    // instead could overflow. Once a write has failed, later ones through here fail as well.
    if (!ok_ || count > sizeof out_buffer - size_) return ok_ = false;
    if (count) std::memcpy(out_buffer + size_, bytes, count);
    size_ += count;
    return true;
}

bool qvrsa_writer::write_int(int32_t value) {
    const uint32_t v = uint32_t(value);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return put(b, 4);
}

bool qvrsa_writer::write_text(std::string_view text) {
    // find gives npos when there is no zero inside, and min then picks the full size. A text with
    // an inner zero is cut there, since the reader would stop at it anyway.
    const size_t n = std::min(text.size(), text.find('\0'));
    // Text and terminator are checked together, so a text that does not fit leaves no unterminated
    // piece behind.
    if (n + 1 > sizeof out_buffer - size_) return ok_ = false;
    put(text.data(), n);
    return put("", 1);
}

bool qvrsa_writer::write_address(uint32_t ipv4) {
    const uint8_t b[4] = {uint8_t(ipv4 >> 24), uint8_t(ipv4 >> 16), uint8_t(ipv4 >> 8), uint8_t(ipv4)};
    return put(b, 4);
}

bool qvrsa_writer::write_password(std::string_view password) {
    // The four length bytes and the password are checked as one, so a length is not written
    // without the bytes it announces. No terminator follows; the length alone marks the end.
    if (4 + password.size() > sizeof out_buffer - size_) return ok_ = false;
    write_int(int32_t(password.size()));
    return put(password.data(), password.size());
}

// Accepts exactly four decimal parts of 0 to 255 with single dots and nothing around them; ipv4 is
// written only on success. "1.2.3" fails for its missing dot, and "1.2.3.4." fails because a
// character is left over.
bool qvrsa_parse_dotted(std::string_view text, uint32_t& ipv4) {
    uint32_t value = 0;
    int parts = 0;
    size_t at = 0;
    while (parts < 4) {
        size_t digits = 0;
        uint32_t part = 0;
        // Three digits at most keep part at 999 or below, so it cannot overflow. A fourth digit is
        // left standing and fails as a missing dot or as leftover text.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
            part = part * 10 + uint32_t(text[at] - '0');
            ++at, ++digits;
        }
        if (digits == 0 || part > 255) return false;
        value = value << 8 | part;
        if (++parts < 4) {
            if (at >= text.size() || text[at] != '.') return false;
            ++at;
        }
    }
    if (at != text.size()) return false;
    ipv4 = value;
    return true;
}

// ---- the server ----

void QVRSAServer::start(std::string_view remote_password, std::string_view allowed_from) {
    // A start on a running server begins from nothing: the old password, roles, address list and
    // failure counts are gone before the new settings are read.
    stop();
    password.assign(remote_password);
    // An empty password switches the service off; it does not mean that no password is needed.
    enabled = password.empty() ? 0 : 1;
    size_t at = 0;
    while (at < allowed_from.size()) {
        const size_t end = allowed_from.find_first_of(", \t", at);
        const std::string_view item = allowed_from.substr(at, end == std::string_view::npos ? std::string_view::npos
                                                                                             : end - at);
        uint32_t ipv4 = 0;
        if (!item.empty()) {
            if (qvrsa_parse_dotted(item, ipv4)) allowed.push_back(ipv4);
            else log("QVRSA remote_admin_from: \"%.*s\" is no IPv4 address", int(item.size()), item.data());
        }
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
}

void QVRSAServer::stop() {
    enabled = 0;
    // The wipe must come before clear, which sets the length to 0 and need not erase the
    // characters.
    qvrsa_wipe(password.data(), password.size());
    password.clear();
    admin_session = -1;
    admin_logged_in = false;
    candidate_session = -1;
    allowed.clear();
    failures_.clear();
}

void QVRSAServer::log(const char* format, ...) {
    char text[2056];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    console_print(text);
    // The finished text goes in as an argument, not as the format, because it may hold percent
    // signs from names or settings.
    log_printf("%s\n", text);
}

void QVRSAServer::drop(SessionChannel& channel, int32_t session, uint32_t code) {
    // The roles are given up before the peer goes, so a later peer that gets the same session
    // number does not inherit a login.
    if (session == admin_session) {
        admin_session = -1;
        admin_logged_in = false;
    }
    if (session == candidate_session) candidate_session = -1;
    // The kit's drop comes first, so the record's removal keeps its code.
    if (platform::net_session* kit = channel.getSession()) kit->drop(session, code);
    for (int slot = 1; slot <= mp_client_slots; ++slot)
        if (mp_clients[slot].session_id == session) remove(mp_clients[slot]);
}

bool QVRSAServer::sender_allowed(SessionChannel& channel, int32_t session) const {
    const uint32_t ipv4 = qvrsa_peer_ipv4(channel, session);
    for (uint32_t a : allowed)
        if (a == ipv4 && ipv4 != 0) return true;
    return false;
}

// The caller must keep length within 0 to qvrsa_password_max; the copy into given relies on it.
// With two spare bytes, the copy of the login then always ends in a zero.
bool QVRSAServer::password_matches(const uint8_t* bytes, int32_t length) const {
    // Both sides zero-padded to one length and compared whole, so the time
    // taken tells nothing of how much of the password was right.
    uint8_t given[qvrsa_password_max + 2] = {};
    uint8_t expected[qvrsa_password_max + 2] = {};
    if (length > 0) std::memcpy(given, bytes, size_t(length));
    // The login is compared as a zero-terminated text.
    const size_t given_length = strnlen(reinterpret_cast<const char*>(given), sizeof given);
    std::memset(given + given_length, 0, sizeof given - given_length);
    const size_t n = std::min(password.size(), sizeof expected);
    std::memcpy(expected, password.data(), n);
    // A configured password over the maximum starts with a difference, so it cannot be matched by
    // a login equal to its cut-off beginning.
    uint8_t difference = password.size() > qvrsa_password_max ? 1 : 0;
    // Differences are gathered with or, so one unequal byte anywhere leaves the result nonzero and
    // the loop still runs to the end.
    for (size_t i = 0; i < sizeof given; ++i) difference = uint8_t(difference | (given[i] ^ expected[i]));
    qvrsa_wipe(given, sizeof given);
    qvrsa_wipe(expected, sizeof expected);
    return difference == 0;
}

// Records a wrong password and tells whether its address has reached the limit within the window.
// Failures at 0, 20 and 50 seconds make three and return true; at 0, 20 and 65 the first has
// expired and the count is two. Counting by address instead of session means that a new connection
// does not start afresh.
bool QVRSAServer::count_failure(SessionChannel& channel, int32_t session) {
    const platform::net_session* kit = channel.getSession();
    const double now = kit ? kit->time() : 0.0;
    std::erase_if(failures_, [&](const failure& f) { return now - f.time > qvrsa_failure_window_s; });
    const uint32_t ipv4 = qvrsa_peer_ipv4(channel, session);
    failures_.push_back({ipv4, now});
    int count = 0;
    for (const failure& f : failures_)
        if (f.ipv4 == ipv4) ++count;
    return count >= qvrsa_failure_limit;
}

bool QVRSAServer::reply(SessionChannel& channel, int32_t to) {
    const bool sent = channel.sendRaw(to, qvrsa_channel, int32_t(out.size()), out.data(), true, false);
    // The buffer is emptied whether or not the send worked, so the next reply does not begin with
    // the remains of this one.
    out.reset();
    return sent;
}

// The answer is a series of replies: a header, one for each connected player, then an end marker.
// The client stops at that marker, so it must be sent even when no player is connected.
void QVRSAServer::serve_status(SessionChannel& channel, int32_t to) {
    char line[256];
    std::snprintf(line, sizeof line, "ZUDI %s : players %d/%d", mp_scenario, int(mp_client_count),
                  int(server_client_limit));
    out.write_int(qvrsa_status_header);
    out.write_text(line);
    reply(channel, to);
    for (int slot = 1; slot <= mp_client_slots; ++slot) {
        const mp_client& c = mp_clients[slot];
        if (!c.is_connected()) continue;
        // Both names are cut at 64 characters, so the line needs at most 64 + 2 + 64 + 4 + 15 =
        // 149 characters and the address at its end is not cut off.
        std::snprintf(line, sizeof line, "%.64s (%.64s) : %s", c.name, c.ship_name,
                      platform::ms_dotted(mp_address_ipv4(c.address)).c_str());
        out.write_int(qvrsa_player);
        out.write_text(line);
        reply(channel, to);
    }
    out.write_int(qvrsa_player_end);
    reply(channel, to);
}

void QVRSAServer::serve_ban(uint32_t ipv4) {
    for (int slot = 1; slot <= mp_client_slots; ++slot) {
        mp_client& c = mp_clients[slot];
        // The administrator's own connection stays, so it hears its answer.
        if (!c.is_connected() || c.session_id == admin_session || mp_address_ipv4(c.address) != ipv4) continue;
        // The notice to this client alone, then the banned code: what was
        // queued to it still arrives before the drop.
        if (c.player_no >= 1 && c.player_no <= 32) mpm_send_chat notice(qvrsa_banned_notice, 1u << (c.player_no - 1));
        if (session_channel && session_channel->getSession())
            session_channel->getSession()->drop(c.session_id, platform::net_drop_banned);
        remove(c);
    }
    // The address is listed even if nobody is connected from it, so a ban can be set ahead of
    // time.
    ban_list.add(ipv4);
}

// Returns true when the request was answered as asked, and false after a refusal, a malformed
// request or a wrong password. False does not always mean that the peer was dropped: one wrong
// password leaves it connected.
bool QVRSAServer::serve(SessionChannel& channel, int32_t from, int32_t code, const SessionChannel::Message& message) {
    const auto truncated = [&] {
        log("QVRSA request %d from xps%d is cut short", int(code), int(from));
        drop(channel, from, platform::net_drop_malformed);
        return false;
    };
    const auto refused = [&] {
        drop(channel, from, platform::net_drop_refused);
        return false;
    };
    uint32_t ipv4 = 0;
    switch (code) {
        case qvrsa_hello: {
            int32_t value = 0;
            if (!in.read_int(value)) return truncated();
            // Only the value 1 is accepted, which is what the client sends after its hello code.
            if (value != 1) return refused();
            // A logged-in administrator keeps the role until another peer
            // gives the right password.
            if (admin_logged_in && admin_session != from) {
                candidate_session = from;
            } else {
                admin_session = from;
                admin_logged_in = false;
                candidate_session = -1;
            }
            out.write_int(qvrsa_hello_answer);
            out.write_text(mp_version_text);
            reply(channel, from);
            return true;
        }
        case qvrsa_login: {
            // A login without a hello before it is refused, as is one from a peer whose place
            // another hello has taken since.
            if (from != admin_session && from != candidate_session) return refused();
            int32_t length = 0;
            if (!in.read_int(length)) return truncated();
            bool right = false;
            // A length outside the range counts as a wrong password without its bytes being read,
            // so it also adds to the failure count.
            if (length >= 0 && length <= qvrsa_password_max) {
                const uint8_t* bytes = nullptr;
                if (!in.read_bytes(size_t(length), bytes)) return truncated();
                right = password_matches(bytes, length);
            }
            if (!right) {
                log("QVRSA wrong password from xps%d (%s)", int(from),
                    platform::ms_dotted(qvrsa_peer_ipv4(channel, from)).c_str());
                // A wrong password costs the sender its role, even if it was logged in, so it must
                // say hello again before the next try. A candidate's failure leaves the current
                // administrator alone.
                if (from == admin_session) {
                    admin_session = -1;
                    admin_logged_in = false;
                }
                if (from == candidate_session) candidate_session = -1;
                out.write_int(qvrsa_password_wrong);
                reply(channel, from);
                // The answer goes out before the count, because reaching the limit drops the peer.
                if (count_failure(channel, from)) {
                    log("QVRSA xps%d dropped after %d wrong passwords", int(from), qvrsa_failure_limit);
                    drop(channel, from, platform::net_drop_refused);
                }
                return false;
            }
            // The role moves here and not at the hello. A former administrator stays connected,
            // but its next request other than a hello is refused.
            admin_session = from;
            admin_logged_in = true;
            candidate_session = -1;
            log("QVRSA administrator logged in from %s", platform::ms_dotted(qvrsa_peer_ipv4(channel, from)).c_str());
            out.write_int(qvrsa_password_right);
            reply(channel, from);
            return true;
        }
        default: break;
    }
    // Everything else waits for the right password.
    if (from != admin_session || !admin_logged_in) return refused();
    switch (code) {
        case qvrsa_echo:
            // The whole message goes back with its request code in front, and that code is what
            // the client waits for.
            channel.sendRaw(from, qvrsa_channel, message.getLength(), message.getData(), false, false);
            return true;
        case qvrsa_status: serve_status(channel, from); return true;
        case qvrsa_ban:
            if (!in.read_address(ipv4)) return truncated();
            log("QVRSA Ban IP %s", platform::ms_dotted(ipv4).c_str());
            // The ban is carried out before the answer is written; the answer can still arrive
            // because serve_ban passes over the administrator's session.
            serve_ban(ipv4);
            out.write_int(qvrsa_done);
            reply(channel, from);
            return true;
        case qvrsa_unban:
            if (!in.read_address(ipv4)) return truncated();
            log("QVRSA Unban IP %s", platform::ms_dotted(ipv4).c_str());
            ban_list.remove(ipv4);
            out.write_int(qvrsa_done);
            reply(channel, from);
            return true;
        case qvrsa_list:
            // Each address is a reply of its own, so the length of the ban list is not bound by
            // the size of one buffer. The closing qvrsa_done also answers an empty list.
            for (uint32_t banned : ban_list.addresses()) {
                out.write_int(qvrsa_banned);
                out.write_address(banned);
                reply(channel, from);
            }
            out.write_int(qvrsa_done);
            reply(channel, from);
            return true;
        default:
            log("QVRSA unknown request %d from xps%d", int(code), int(from));
            drop(channel, from, platform::net_drop_malformed);
            return false;
    }
}

bool QVRSAServer::handle(SessionChannel& channel, const SessionChannel::Message& message) {
    const int32_t from = message.getFrom();
    in = qvrsa_reader(message.getData(), size_t(std::max(message.getLength(), 0)));
    // Clears whatever an earlier request left unsent, so that each request starts with an empty
    // reply.
    out.reset();
    if (!enabled) {
        drop(channel, from, platform::net_drop_refused);
        return false;
    }
    // The address is tested before any field is read, so a peer that is not listed does not get as
    // far as a password try.
    if (!sender_allowed(channel, from)) {
        log("QVRSA xps%d (%s) may not administer this server", int(from),
            platform::ms_dotted(qvrsa_peer_ipv4(channel, from)).c_str());
        drop(channel, from, platform::net_drop_refused);
        return false;
    }
    int32_t code = 0;
    if (!in.read_int(code)) {
        drop(channel, from, platform::net_drop_malformed);
        return false;
    }
    return serve(channel, from, code, message);
}

// ---- the tool ----

bool QVRSAClient::valid(const qvrsa_request& request) {
    uint32_t ipv4 = 0;
    const std::string& c = request.command;
    if (c == "version" || c == "status" || c == "list") return request.argument.empty();
    if (c == "ban" || c == "unban") return qvrsa_parse_dotted(request.argument, ipv4);
    return c == "echo";
}

namespace {

// One connection of the tool: the kit session under a session channel of
// its own, and the wait for the server's next reply.
struct qvrsa_link {
    SessionChannel channel;
    // This is a reference to the caller's function, which must therefore outlive the link.
    const std::function<void()>& idle;
    // Set once for the whole run: connecting, login and all replies share the one timeout, and a
    // reply does not extend it.
    std::chrono::steady_clock::time_point deadline;
    int failure = qvrsa_exit_ok;

    qvrsa_link(const std::function<void()>& idle_step, int timeout_ms)
        : idle(idle_step), deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms)) {}

    platform::net_session* kit() { return channel.getSession(); }
    // Polls once; false (with `failure`) once the connection is gone or the
    // time is up.
    bool turn() {
        if (idle) idle();
        channel.receiveAll();
        // The game messages the server sends every admitted peer mean
        // nothing here.
        while (channel.take(-1, session_channel_game)) {
        }
        const int error = kit()->error_state();
        // A drop by the server counts as a refusal and other errors as no server. The clock is
        // looked at only while the connection is healthy, so a drop is not reported as a timeout.
        if (error >= platform::net_error_dropped) failure = qvrsa_exit_refused;
        else if (error != platform::net_healthy) failure = qvrsa_exit_no_server;
        else if (std::chrono::steady_clock::now() > deadline) failure = qvrsa_exit_no_server;
        return failure == qvrsa_exit_ok;
    }
    bool send(const qvrsa_writer& w) {
        return channel.sendRaw(platform::net_server_id, qvrsa_channel, int32_t(w.size()), w.data(), true, false);
    }
    // The next reply on channel 125, or null once the connection failed.
    std::unique_ptr<SessionChannel::Message> next() {
        for (;;) {
            // Replies already queued are handed out before the connection is polled again, so
            // several that came together are all read in order.
            if (auto m = channel.take(platform::net_server_id, qvrsa_channel)) return m;
            if (!turn()) return nullptr;
            kit()->flush();
        }
    }
};

}  // namespace

int QVRSAClient::run(const qvrsa_request& request, std::vector<std::string>& lines, const std::function<void()>& idle,
                     int timeout_ms) {
    // A malformed request ends here, before any connection is made.
    if (!valid(request)) return qvrsa_exit_usage;
    qvrsa_link link(idle, timeout_ms);
    link.channel.setSession(std::make_unique<platform::net_session>());
    if (!link.kit()->join(request.address)) {
        lines.push_back("No server at " + request.address);
        return qvrsa_exit_no_server;
    }
    while (!link.kit()->connected())
        if (!link.turn()) {
            lines.push_back("No server at " + request.address);
            return link.failure;
        }
    // Common exit once connected: adds the line that explains a refusal or a missing answer,
    // closes the session, and polls and flushes once more so that the farewell is sent before the
    // link is destroyed.
    const auto finish = [&](int code) {
        if (code == qvrsa_exit_refused) lines.push_back("The server refused the administration");
        else if (code == qvrsa_exit_no_server) lines.push_back("The server did not answer");
        link.kit()->drop(-1, platform::net_drop_plain);
        link.kit()->poll();
        link.kit()->flush();
        return code;
    };
    // Waits for a reply of one of `codes` and reads from it; false when the
    // connection failed. The reply is kept while `in` reads it.
    int32_t code = 0;
    // Owns the bytes that in points to. Taking the next reply frees them, so a field must be read
    // or copied before expect is called again.
    std::unique_ptr<SessionChannel::Message> current;
    const auto expect = [&](std::initializer_list<int32_t> codes) {
        while ((current = link.next())) {
            in = qvrsa_reader(current->getData(), size_t(std::max(current->getLength(), 0)));
            // A reply too short for a code is passed over, and so is one with a code not asked
            // for; the wait then goes on until the shared deadline.
            if (!in.read_int(code)) continue;
            for (int32_t c : codes)
                if (c == code) return true;
        }
        code = 0;
        return false;
    };

    out.reset();
    out.write_int(qvrsa_hello);
    out.write_int(1);
    link.send(out);
    std::string text;
    if (!expect({qvrsa_hello_answer})) return finish(link.failure);
    in.read_text(text);
    lines.push_back("Server version " + text);
    if (request.command == "version") return finish(qvrsa_exit_ok);

    out.reset();
    out.write_int(qvrsa_login);
    out.write_password(request.password);
    link.send(out);
    // The password was written into this buffer in plain form, so it is cleared as soon as the
    // message has been handed over.
    qvrsa_wipe(out.out_buffer, sizeof out.out_buffer);
    if (!expect({qvrsa_password_wrong, qvrsa_password_right})) return finish(link.failure);
    if (code == qvrsa_password_wrong) {
        lines.push_back("Password wrong");
        return finish(qvrsa_exit_wrong_password);
    }

    out.reset();
    uint32_t ipv4 = 0;
    if (request.command == "status") {
        out.write_int(qvrsa_status);
    } else if (request.command == "list") {
        out.write_int(qvrsa_list);
    } else if (request.command == "echo") {
        out.write_int(qvrsa_echo);
        // Text too long for the buffer ends the run as a usage error, with nothing sent for the
        // echo.
        if (!out.write_bytes(request.argument.data(), request.argument.size())) return finish(qvrsa_exit_usage);
        link.send(out);
        if (!expect({qvrsa_echo})) return finish(link.failure);
        const uint8_t* bytes = nullptr;
        // expect has already read the code, so what remains is the text alone; it is taken by
        // length because the echo was written without a terminator.
        const size_t count = in.remaining();
        in.read_bytes(count, bytes);
        lines.emplace_back(reinterpret_cast<const char*>(bytes), count);
        return finish(qvrsa_exit_ok);
    } else {
        // The result needs no test: valid has already accepted this same text, and the other
        // commands were handled above.
        qvrsa_parse_dotted(request.argument, ipv4);
        out.write_int(request.command == "ban" ? qvrsa_ban : qvrsa_unban);
        out.write_address(ipv4);
    }
    link.send(out);
    // The code that ends the answer depends on the request: status closes with the end of players,
    // while list, ban and unban close with done. For a list of two banned addresses the loop below
    // reads three replies.
    const int32_t last = request.command == "status" ? qvrsa_player_end : qvrsa_done;
    for (;;) {
        if (!expect({qvrsa_status_header, qvrsa_player, qvrsa_player_end, qvrsa_done, qvrsa_banned}))
            return finish(link.failure);
        if (code == qvrsa_status_header || code == qvrsa_player) {
            if (in.read_text(text)) lines.push_back(text);
        } else if (code == qvrsa_banned) {
            if (in.read_address(ipv4)) lines.push_back(platform::ms_dotted(ipv4));
        } else if (code == qvrsa_player_end) {
            lines.push_back("End of players");
        } else {
            lines.push_back("Done");
        }
        // Tested after the line is added, so the closing "Done" or "End of players" is part of the
        // output.
        if (code == last) return finish(qvrsa_exit_ok);
    }
}
