#pragma once
// The small modal inputs of the game view that take keys from the key
// dispatchers: the multiplayer message line with its recipients, the order
// menu that gives the targeted craft a quick order with the function keys,
// the players-online list and the answers to prompts (the channel-0 radio
// messages posted with a prompt kind). One state machine, stepped once for
// every key code and once a frame with code 0.
#include <cstdint>
#include <string>
#include <vector>

// 0 idle; 1 open the message line; 2 message line; 3 build the recipient
// menu; 4 choose the recipient; 5 open the single-player menu; 6 open the
// multiple-player menu; 10 players online; 11 build the order menu; 12 order
// keys; 13 orders refused. 7, 8 and 9 behave as 0.
extern int chat_state;
inline constexpr int chat_line_max = 128;
extern char chat_line[chat_line_max + 2];  // the text, the cursor mark '_' and a zero
extern int chat_length;                    // characters, without the mark
extern uint8_t chat_line_full;
// 1 all, 2 all in a region, 3 the race and caste team, 4 one player, 5 several.
extern int chat_recipient_kind;
extern int chat_previous_kind;  // 0 none
extern char chat_previous_text[129];
extern int chat_single_slot;
extern int pause_counter;

// Offers a key (and the frame's code 0) to the popup menus, the chat and the
// prompts; true when taken (the dispatcher then ends its frame).
bool keys_to_popup_or_chat(int code, int character);
void chat_input_step(int code, int character);
// 0 opens the message line, 1 the players-online list; other modes nothing.
void chat_input_open(int mode);
// The message line's editing: 1 Enter, 2 Esc, 3..8 the chat log's scroll
// keys, 9 Delete (program log open), else 0.
int text_entry_key(int character, bool reset, int scan_code);
// Sends the line to the recipients of `chat_recipient_kind`.
void chat_send();
// How a sent line is cut into chat messages of at most 72 characters.
std::vector<std::string> chat_cut(const std::string& text);
// The recipient menus' handlers (null menu: build and open).
struct popup_menu;
popup_menu* chat_select_player_menu(popup_menu* menu, int row);
popup_menu* chat_select_players_menu(popup_menu* menu, int row);
// The font slot of the message line's narrower style (the menus' own is 2).
inline constexpr int chat_narrow_font = 0;

// The pause prompt's wait calls this before each read of a key code (tests
// inject the key that ends it); by default it sleeps 10 ms.
extern void (*pause_pump)();
// Set by the order keys (the on-foot keys read it).
extern uint8_t number_key_held;

// Start values (tests and a new run).
void chat_input_reset();
