#pragma once
// Stand-in for the crew radio until the command interface lands (its radio
// messages replace this here): a posted message goes to the program log, and
// the channel-0 messages posted with a kind queue up as the prompts the key
// dispatchers answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Queues a crew radio message on channel 0..24 (0 general). The stand-in
// writes "radio %d: %s\n" to the program log; a channel-0 message with a
// non-zero kind joins the prompt queue.
void radio_message_post(int channel, const char* text, const char* voice1, const char* voice2, int lifetime_ms,
                        int colour, int kind);
// Radio chatter of the pilot of fighter slot 1..16; `variants` is "n,v" (the
// message number and how many variants it has). The stand-in posts "FC-<slot>:
// <variants>" on channel 0 with no voice (2000 ms, colour 15); false for
// another slot or a text not of that form.
bool pilot_radio_message(int slot, const char* variants);
// Forgets the queues, portraits and chat lines (`chat_delete_all`).
void radio_messages_reset();
// The prompt waiting for an answer (0 none).
extern int prompt_kind;
// A prompt waits for its answer: the cockpit's hotspots stay still.
bool radio_modal_message();
// The texts of the last posted messages, oldest first (the commlink menu
// lists them).
inline constexpr size_t radio_history_size = 15;
extern std::vector<std::string> radio_history;
// The pointer rests on the Commlink bar: the radio strip shows its box.
extern uint8_t radio_message_box;

// Each post while `radio_recording` is on (tests).
struct radio_post {
    int channel = 0;
    std::string text;
    std::string voice;  // the first voice, empty for none
    int lifetime_ms = 0;
    int colour = 0;
    int kind = 0;
};
extern bool radio_recording;
extern std::vector<radio_post> radio_posts;

// The current channel-0 message with a kind: shown until its display time
// runs out, then waiting for its answer.
struct radio_prompt_message {
    std::string text;
    int kind = 0;
    int remaining_ms = 0;
    bool ending = false;
};
// The current one, null when none.
radio_prompt_message* radio_current_message();
// The current channel-0 message ends at once and `prompt_kind` becomes 0
// (the next message becomes due at the service's next frame).
void radio_message_end();
// `prompt_kind` becomes 0 and the message goes on to its end (the stand-in
// shows nothing, so it leaves the queue as well).
void radio_message_release();
// The service's frame: counts the current message down; when its time has
// run out `prompt_kind` takes its kind.
void radio_messages_step(int frame_ms);
