#pragma once
// The crew's radio: the general channel (0: the ship's computer, notices,
// the player's own lines), the eight officer stations (1..8) and the fighter
// pilots (9..24, FC1..FC16). Each channel keeps a queue; every frame the
// current message of each channel plays its voice once, stays on screen for
// its time, then goes to the player log and `radio_recent` and is freed.
// Messages that ask something (prompts) wait until the key code answers them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int radio_channel_count = 25;

// One queued message.
struct radio_message {
    radio_message* next = nullptr;
    std::string voice[2];  // ".WAV" names, empty for none
    int32_t duration_ms = 0;  // left on screen; 0 waits (a prompt) or ends at once; < 0 finished
    int32_t channel = 0;      // the speaker: channel 0..24, or a person id of marine chatter
    std::string sender;       // the speaker's call sign (the player log's title)
    std::string text;         // without control characters
    int16_t phase = 4;        // 4..1 before display, 0 displayed, -1..-6 after
    int16_t colour = 0;       // low byte palette index; 0x100 blinks
    int16_t prompt = 0;       // the prompt code the key code answers, 0 none
    int16_t line_slot = -1;
    int16_t icon_slot = -1;
    int16_t flags = 0;  // radio_for_officer, radio_for_pilot
};
inline constexpr int16_t radio_for_officer = 2;
inline constexpr int16_t radio_for_pilot = 4;

extern std::array<radio_message*, radio_channel_count> radio_queues;
extern std::array<radio_message*, radio_channel_count> radio_current;
// The prompt shown on channel 0 (0 none); the key code answers it with
// `radio_message_end` or `radio_message_release`.
extern int radio_prompt;
// The texts of the last retired messages, oldest first (the commlink menu
// lists them).
inline constexpr size_t radio_recent_size = 15;
extern std::vector<std::string> radio_recent;
// The commlink options: display-time factor 0..9, text lines 2..8,
// portrait boxes 1..8.
extern int comm_delay, comm_lines, comm_icons;
// The pointer rests on the Commlink hotspot (no menu open): the strip shows
// its box; every panel draw clears it.
extern uint8_t radio_panel_highlight;
// A crew portrait panel drew this frame: the radio's portrait boxes stay away.
extern bool crew_panel_drawn;

// What the radio asks of the game above it; null entries answer "in the 3D
// view" and "no transition".
struct radio_host_hooks {
    bool (*world_view)() = nullptr;          // the active screen is the 3D view
    bool (*transition_running)() = nullptr;  // the player's transition sequence runs
};
extern radio_host_hooks radio_hooks;

// Queues a message for channel 0..24 (or a person id of marine chatter):
// text, up to two voice files, display ms (0 = waits when a prompt, else
// ends at once), colour (0x100 blinks) and prompt code.
void radio_message_post(int channel, const char* text, const char* voice1, const char* voice2, int ms, int colour,
                        int prompt);
// The chatter of the pilots of fighter slot 1..16; the text is "n,m" (the
// message number and its count of variants). False only for another slot.
bool pilot_radio_message(int slot, const char* text);
// The chatter of a shuttle's, ground vehicle's or team's crew (slots 17..236).
bool marine_radio_message(int slot, const char* text);
// The panel rectangle in pixels: steps and draws every channel.
void radio_messages_draw(int x0, int x1, int y0, int y1);
// One channel's frame; true when its message was drawn.
bool radio_channel_update(int x0, int x1, int y0, int y1, int channel);
// Frees the recent texts, the prompt and every queued message, and deletes
// the chat lines.
void radio_messages_free_all();
// At start-up: forgets everything.
void radio_messages_reset();

// A portrait box `offset` 640-units from the left edge (the radio's box b
// sits at 63 x b): a dark translucent square with the bitmap `name` on it;
// nothing while the HUD's priority-target overlay runs or a crew panel drew
// this frame. A missing bitmap leaves the box empty.
void radio_portrait_box(int offset, const char* name);

// The prompt waits for its answer: the cockpit's hotspots stay still.
bool radio_modal_message();
// Answers the prompt: channel 0's current message ends (display time 0 to
// -1) and `radio_prompt` becomes 0.
void radio_message_end();
// Cancels the prompt: channel 0's current message leaves at once (phase
// -127, no display time, no prompt) and `radio_prompt` becomes 0.
void radio_message_release();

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
// Tests: the next n allocations of a message or a chat line fail (the
// program ends).
extern int radio_fail_allocations;
