#include "command/radio.h"

#include <cstdio>
#include <deque>

#include "command/chat_log.h"
#include "core/core.h"

int prompt_kind = 0;
std::vector<std::string> radio_history;
uint8_t radio_message_box = 0;
bool radio_recording = false;
std::vector<radio_post> radio_posts;

namespace {
std::deque<radio_prompt_message> prompt_queue;

// A message posted with a zero display time is due at once.
void take_due() {
    if (prompt_queue.empty()) return;
    radio_prompt_message& m = prompt_queue.front();
    if (!m.ending && m.remaining_ms <= 0) prompt_kind = m.kind;
}
}  // namespace

void radio_message_post(int channel, const char* text, const char* voice1, const char*, int lifetime_ms, int colour,
                        int kind) {
    log_printf("radio %d: %s\n", channel, text ? text : "");
    if (text && text[0]) {
        if (radio_history.size() == radio_history_size) radio_history.erase(radio_history.begin());
        radio_history.emplace_back(text);
    }
    if (radio_recording)
        radio_posts.push_back({channel, text ? text : "", voice1 ? voice1 : "", lifetime_ms, colour, kind});
    if (channel != 0 || kind == 0) return;
    prompt_queue.push_back({text ? text : "", kind, lifetime_ms, false});
    take_due();
}

bool pilot_radio_message(int slot, const char* variants) {
    int message = 0, count = 0;
    char tail = 0;
    if (slot < 1 || slot > 16 || !variants) return false;
    if (std::sscanf(variants, "%d,%d%c", &message, &count, &tail) != 2 || message < 0 || count < 1) return false;
    char text[64];
    std::snprintf(text, sizeof text, "FC-%d: %d,%d", slot, message, count);
    radio_message_post(0, text, nullptr, nullptr, 2000, 15, 0);
    return true;
}

void radio_messages_reset() {
    prompt_kind = 0;
    prompt_queue.clear();
    radio_posts.clear();
    radio_recording = false;
    radio_history.clear();
    chat_delete_all();
    radio_message_box = 0;
}

bool radio_modal_message() { return prompt_kind != 0; }

radio_prompt_message* radio_current_message() { return prompt_queue.empty() ? nullptr : &prompt_queue.front(); }

void radio_message_end() {
    if (!prompt_queue.empty()) prompt_queue.pop_front();
    prompt_kind = 0;
}

void radio_message_release() { radio_message_end(); }

void radio_messages_step(int frame_ms) {
    if (prompt_queue.empty()) return;
    radio_prompt_message& m = prompt_queue.front();
    if (m.remaining_ms > 0) m.remaining_ms -= frame_ms;
    take_due();
}
