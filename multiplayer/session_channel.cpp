// The session message channel (see session_channel.h).
#include "multiplayer/session_channel.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "gamedata/gamedata.h"

// Carries messages between the game and the network kit, told apart by sender and channel number.
// A sent message gets a header of a four-byte packet number and a channel byte and goes to the
// kit, or straight into the queue when it is for this machine. On the way back receiveAll empties
// the kit into the queue through intake, and take removes the first match. receiveAll also
// remembers lost peers for the next send to them, and a failed send can raise a trouble mark that
// takeTrouble hands over once.
std::unique_ptr<SessionChannel> session_channel;
// One count runs over all targets and channels; the receiving side uses it for the trace only, not
// for ordering or loss.
int32_t session_packet_number = 0;
FILE* mp_trace_file = nullptr;

namespace {

constexpr const char* channel_module = "SessionChannel";

void session_put32(uint8_t* p, int32_t v) {
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}

int32_t session_get32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

// A negative count becomes 0. Up to inline_capacity bytes are kept in the object and more go to
// the heap; null bytes with a positive count give a zero-filled message.
SessionChannel::Message::Message(int32_t sender, int32_t on_channel, const void* bytes, int32_t count)
    : from(sender), channel(on_channel), length(count > 0 ? count : 0) {
    if (length <= 0) return;
    uint8_t* to = inline_bytes;
    if (length > inline_capacity) {
        data = std::make_unique_for_overwrite<uint8_t[]>(size_t(length));
        to = data.get();
    }
    if (bytes)
        std::memcpy(to, bytes, size_t(length));
    else
        std::memset(to, 0, size_t(length));
}

SessionChannel::~SessionChannel() {
    queue.clear();
    if (session) {
        session->drop(-1);
        session.reset();
    }
}

void SessionChannel::setSession(std::unique_ptr<platform::net_session> kit_session) { session = std::move(kit_session); }

bool SessionChannel::send(int32_t target, int32_t channel, const void* data, int32_t length, int32_t flags) {
    if (length > session_max_payload) return false;
    if (auto lost = std::find(lost_peers.begin(), lost_peers.end(), target); lost != lost_peers.end()) {
        // Only the first send after the loss is refused this way.
        trouble = 1;
        lost_peers.erase(lost);
        mp_trace(channel_module, __LINE__, "Send reports kXPS_QMNOSUCHPEER, trouble\n");
        return false;
    }
    if (!session || session->error_state() != platform::net_healthy) {
        trouble = 1;
        return false;
    }
    // A message to this machine skips the kit and gets no packet number; it waits in the queue for
    // take like a received one.
    if (target == session->own_id()) {
        queue.push_back(std::make_unique<Message>(target, channel, data, length));
        return true;
    }
    const bool reliable = (flags & session_send_reliable) != 0;
    const bool certain = !reliable && (flags & session_send_certain) != 0;
    if (sendRaw(target, channel, length, data, reliable, certain)) return true;
    trouble = 1;
    return false;
}

bool SessionChannel::sendRaw(int32_t target, int32_t channel, int32_t length, const void* data, bool reliable,
                             bool certain) {
    if (!session || length > session_max_payload) return false;
    const int32_t payload = data && length > 0 ? length : 0;
    const int32_t number = session_packet_number;
    // Counted up in unsigned arithmetic, so after 2147483647 it wraps to -2147483648 instead of
    // overflowing a signed value. A failed send uses up its number too.
    session_packet_number = int32_t(uint32_t(session_packet_number) + 1u);
    mp_trace(channel_module, __LINE__, "Send message to sessid%d len=%d rel%d cer%d num=%d\n", target, payload,
             int(reliable), int(certain), number);
    uint8_t packet[platform::net_max_packet];
    session_put32(packet, number);
    // Only one byte travels, so a channel has to lie in 0..255 for take to find the message under
    // the same number.
    packet[4] = uint8_t(channel);
    if (payload > 0) std::memcpy(packet + session_header_size, data, size_t(payload));
    return session->send(target, packet, size_t(session_header_size + payload), reliable, certain);
}

void SessionChannel::receiveAll() {
    if (!session) return;
    session->poll();
    uint8_t packet[platform::net_max_packet];
    int from = -1;
    uint8_t kit_channel = 0;
    size_t length = 0;
    while (session->receive(from, kit_channel, packet, sizeof packet, length))
        intake(from, packet, std::min(length, sizeof packet));
    // Losses are handled after the packets are taken in, so messages of a lost peer that arrived
    // in this same poll are discarded too.
    for (int lost = session->next_lost_peer(); lost != -1; lost = session->next_lost_peer()) {
        lost_peers.push_back(lost);
        std::erase_if(queue, [lost](const std::unique_ptr<Message>& m) { return m->from == lost; });
    }
}

void SessionChannel::intake(int32_t from, const uint8_t* packet, size_t length) {
    if (length < size_t(session_header_size)) {
        if (session) session->report_malformed(from);
        return;
    }
    const int32_t number = session_get32(packet);
    const int32_t payload = int32_t(std::min(length, platform::net_max_packet)) - session_header_size;
    queue.push_back(std::make_unique<Message>(from, packet[4], packet + session_header_size, payload));
    mp_trace(channel_module, __LINE__, "Got message from sessid%d num=%d\n", from, number);
}

// -1 matches any sender or any channel. The earliest match is returned and then belongs to the
// caller; the others keep their order, and null means nothing matched even after a poll.
std::unique_ptr<SessionChannel::Message> SessionChannel::take(int32_t from, int32_t channel) {
    // What is queued arrived before anything the kit still holds, so a match
    // in the queue is served without asking the kit again; the kit is polled
    // only when the queue has none. A step that takes until nothing is left
    // polls once at its end instead of once a message.
    auto find = [&] {
        return std::find_if(queue.begin(), queue.end(), [&](const std::unique_ptr<Message>& m) {
            return (from == -1 || m->from == from) && (channel == -1 || m->channel == channel);
        });
    };
    auto it = find();
    if (it == queue.end()) {
        receiveAll();
        it = find();
        if (it == queue.end()) return nullptr;
    }
    std::unique_ptr<Message> m = std::move(*it);
    queue.erase(it);
    return m;
}

int32_t SessionChannel::takeTrouble() {
    const int32_t t = trouble;
    trouble = 0;
    return t;
}

// The Debugging folder is the switch: without it no file is opened and mp_trace does nothing. Id 3
// with kind "server" gives sess3_server.txt.
void mp_trace_open(const char* kind, int own_id) {
    mp_trace_close();
    const std::string folder = game_folder.empty() ? std::string("Debugging") : game_folder + "\\Debugging";
    if (!platform::folder_exists(folder)) return;
    char name[64];
    std::snprintf(name, sizeof name, "\\sess%d_%s.txt", own_id, kind);
    mp_trace_file = platform::open_file(folder + name, "w");
}

void mp_trace_close() {
    if (mp_trace_file) std::fclose(mp_trace_file);
    mp_trace_file = nullptr;
}

void mp_trace(const char* module, int line, const char* fmt, ...) {
    if (!mp_trace_file) return;
    const double now = session_channel && session_channel->session ? session_channel->session->time() : 0.0;
    std::fprintf(mp_trace_file, "Time %f: %s %d: ", now, module, line);
    va_list args;
    va_start(args, fmt);
    std::vfprintf(mp_trace_file, fmt, args);
    va_end(args);
    // Flushed after each line, so the lines already written are kept if the program ends abruptly.
    std::fflush(mp_trace_file);
}

void session_channel_reset() {
    session_channel.reset();
    session_packet_number = 0;
    mp_trace_close();
}
