#pragma once
// Stand-ins for the chat message and transmit until the message set lands
// (its `mpm_send_chat` and `transmit` replace them): each chat message and
// transmission is recorded.
#include <cstdint>
#include <string>
#include <vector>

// A chat message built from a line and a recipient mask (bit n-1 = player n).
struct mp_chat_message {
    std::string text;
    uint32_t mask = 0;
};
// Every message built (building one also adds the line to the local chat log).
extern std::vector<mp_chat_message> mp_chat_built;
// The chat log's lines.
extern std::vector<std::string> mp_chat_log;
// Every message transmitted to the server: its text, reliability and channel.
struct mp_transmission {
    std::string text;
    bool reliable = false;
    int channel = 0;
};
extern std::vector<mp_transmission> mp_transmitted;

// Builds a chat message (added to the local chat log; on the dedicated server
// the real message also goes to each connected client in the mask).
mp_chat_message mpm_send_chat(const char* text, uint32_t mask);
// Sends a chat message to the server.
void transmit(const mp_chat_message& message, bool reliable, int channel);

// Forgets the recorded messages (tests).
void mp_chat_reset();
