#pragma once
// The one message pipe between this process and its peers in a multiplayer
// session, over the networking kit's session (platform/net.h). It adds a
// 5-byte header to every packet (int32 running number, uint8 channel), a
// queue of received messages that callers take by sender and channel, and a
// memory of lost peers, so that the first send to a peer the kit reported
// lost fails instead of reaching the kit. Messages to the process's own id
// never reach the network: they are queued as if received, without header.
//
// Session channels: 125 remote administration, 126 game messages, 127 the
// server's refusal text to a peer it cannot admit.
//
// Main thread only: the kit hands packets over only when it is polled.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

#include "platform/platform.h"

inline constexpr int session_header_size = 5;
// The largest payload that travels: the receive side reads each packet into
// 8,192 bytes, the header among them.
inline constexpr int session_max_payload = int(platform::net_max_packet) - session_header_size;

inline constexpr int session_channel_admin = 125;
inline constexpr int session_channel_game = 126;
inline constexpr int session_channel_refusal = 127;

// `send` flags: bit 4 asks for reliable delivery, otherwise bit 0 for certain.
inline constexpr int32_t session_send_reliable = 16;
inline constexpr int32_t session_send_certain = 1;

class SessionChannel {
public:
    class Message {
    public:
        Message() = default;
        Message(int32_t from, int32_t channel, const void* data, int32_t length);
        virtual ~Message() = default;
        int32_t getFrom() const { return from; }
        int32_t getChannel() const { return channel; }
        int32_t getLength() const { return length; }
        // Null when `length` is 0.
        const uint8_t* getData() const { return length <= 0 ? nullptr : data ? data.get() : inline_bytes; }

        // Payloads up to this size travel inside the message, so most
        // messages cost one allocation instead of two.
        static constexpr int32_t inline_capacity = 256;

        int32_t from = -1;
        int32_t channel = -1;
        int32_t length = 0;  // payload bytes

    private:
        std::unique_ptr<uint8_t[]> data;  // a payload above `inline_capacity`, else null
        uint8_t inline_bytes[inline_capacity];
    };

    SessionChannel() = default;
    // Deletes the queue; with a session, drops every peer and deletes it.
    virtual ~SessionChannel();
    SessionChannel(const SessionChannel&) = delete;
    SessionChannel& operator=(const SessionChannel&) = delete;

    void setSession(std::unique_ptr<platform::net_session> kit_session);
    platform::net_session* getSession() const { return session.get(); }

    // Sends `length` bytes to `target` on `channel` (flags above). False,
    // with `trouble` set, for the first send to a peer the kit reported lost,
    // while the session is in error, or when the kit refuses the packet;
    // false without trouble for a payload above `session_max_payload`. A
    // send to the own id is queued locally, without header.
    bool send(int32_t target, int32_t channel, const void* data, int32_t length, int32_t flags);
    // Builds the packet (header, then the payload; only the header for no
    // data or a length below 1) and hands it to the kit: the kit's answer.
    // Takes the next running number; no checks beyond the size.
    bool sendRaw(int32_t target, int32_t channel, int32_t length, const void* data, bool reliable, bool certain);
    // Removes and returns the oldest message from `from` (any sender for -1)
    // on `channel` (any for -1); null when none. The kit is drained first
    // only when the queue holds no such message (what is queued arrived
    // before anything the kit holds, so the order is the same).
    std::unique_ptr<Message> take(int32_t from, int32_t channel);
    // Polls the kit and queues every waiting packet; a packet shorter than
    // the header is reported malformed and dropped. Then forgets the lost
    // peers' queued messages and remembers them for the next send.
    void receiveAll();
    // One packet the kit received from `from`: queued as a message, or,
    // shorter than the header, reported malformed and dropped.
    void intake(int32_t from, const uint8_t* packet, size_t length);
    int32_t takeTrouble();

    std::deque<std::unique_ptr<Message>> queue;  // oldest first
    std::unique_ptr<platform::net_session> session;
    int32_t trouble = 0;
    std::vector<int32_t> lost_peers;
};

// The channel of the running session; null outside one.
extern std::unique_ptr<SessionChannel> session_channel;
// The process-wide running number of packets handed to the kit: every
// packet, whatever its channel or target, takes the value and raises it.
extern int32_t session_packet_number;

// ---- the multiplayer trace ----
// An optional text file, open only when it could be created; flushed after
// every line. Lines begin "Time %f: %s %d: " (the kit's session time, the
// module, the line number).
extern FILE* mp_trace_file;
// Opens "sess<own id>_<kind>.txt" (kind "server" or "client") in the
// "Debugging" folder of the game folder, when that folder exists.
void mp_trace_open(const char* kind, int own_id);
void mp_trace_close();
void mp_trace(const char* module, int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Forgets the channel, the running number and the trace (tests).
void session_channel_reset();
