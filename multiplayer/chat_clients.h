#pragma once
// Stand-ins for the multiplayer connection's client table, chat message and
// transmit until the network lands (its client records and messages replace
// them): the table is plain data the tests fill, and each chat message and
// transmission is recorded.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int mp_client_slots = 32;

// One client slot (1..32).
struct mp_client {
    bool connected = false;
    int player_number = 0;  // 1..32; bit (number - 1) of a recipient mask
    std::string name;
    std::string second_name;
    int race = 0;
    int caste = 0;
    int region = -1;  // the region index of the client's craft
    uint8_t selected = 0;  // chosen in the multiple-player menu
};
// Index 0 is unused; slots 1..32.
extern mp_client mp_clients[mp_client_slots + 1];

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
// Opens the players-online list (records a count of openings).
void mp_show_online_menu();
extern int mp_online_menu_shown;

// Empty table and records (tests).
void mp_chat_reset();
