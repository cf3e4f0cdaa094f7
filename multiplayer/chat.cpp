// The chat line (type 10): built, shown at once and, on the server, sent by
// its mask; received, shown unless it is the receiver's own, and forwarded
// by the server.
#include <chrono>

#include "multiplayer/messages.h"
#include "multiplayer/network.h"
#include "multiplayer/session.h"

namespace {

void chat_show(const mpm_send_chat& m) {
    if (mp_host_hooks.chat_add_line) mp_host_hooks.chat_add_line(m.time, m.sender, m.text);
}

// The server's sends by mask: a bit whose player has no connected record
// reaches nobody.
void chat_send_by_mask(const mpm_send_chat& m) {
    for (int slot = 1; slot <= mp_client_slots; ++slot) {
        mp_client& c = mp_clients[slot];
        if (!c.is_connected() || c.player_no < 1 || c.player_no > 32) continue;
        if (m.mask & (1u << (c.player_no - 1))) transmit(c, m, true);
    }
}

}  // namespace

mpm_send_chat::mpm_send_chat(std::string_view line, uint32_t recipients) {
    mp_set_text(text, line);
    using clock = std::chrono::system_clock;
    time = std::chrono::duration_cast<std::chrono::seconds>(clock::now().time_since_epoch()).count();
    sender = uint8_t(mp_is_server() ? 0 : mp_own_slot);
    chat_show(*this);
    mask = recipients;
    if (mp_is_server()) chat_send_by_mask(*this);
}

void mpm_send_chat_action(const mp_decoded& message, mp_client&) {
    const mpm_send_chat& m = message.as<mpm_send_chat>();
    const int own = mp_is_server() ? 0 : mp_own_slot;
    if (m.sender != own) chat_show(m);
    if (mp_is_server()) chat_send_by_mask(m);
}
