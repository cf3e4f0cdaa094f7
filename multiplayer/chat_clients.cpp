/*
 * Records chat traffic in place of sending it: building a message stores it and logs its text,
 * transmitting stores text, reliability and channel, and one reset empties all three lists.
 */
#include "multiplayer/chat_clients.h"

std::vector<mp_chat_message> mp_chat_built;
std::vector<std::string> mp_chat_log;
std::vector<mp_transmission> mp_transmitted;

mp_chat_message mpm_send_chat(const char* text, uint32_t mask) {
    mp_chat_message m{text ? text : "", mask};
    mp_chat_built.push_back(m);
    mp_chat_log.push_back(m.text);
    return m;
}

void transmit(const mp_chat_message& message, bool reliable, int channel) {
    mp_transmitted.push_back({message.text, reliable, channel});
}

void mp_chat_reset() {
    mp_chat_built.clear();
    mp_chat_log.clear();
    mp_transmitted.clear();
}
