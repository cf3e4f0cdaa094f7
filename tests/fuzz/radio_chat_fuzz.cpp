// Radio texts and chat lines come from data files, scripts and peers: any
// post (any channel or speaker id, control bytes, long voice names, any
// display time and prompt), any sequence of frames, answers, chat lines from
// any slot, scrolls and row lookups keeps the queues and the log in bounds,
// and freeing leaves nothing behind. Input: records of a kind byte, four
// argument bytes and a text up to a zero byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "command/command.h"
#include "core/core.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/recording_gfx.h"

namespace {

int radio_fuzz_w = 640, radio_fuzz_h = 480, radio_fuzz_ms = 100;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static RecordingGfx rec(640, 480);
    gfx = &rec;
    rec.draws.clear();
    rec.texts.clear();
    scene_host_hooks.screen_width = &radio_fuzz_w;
    scene_host_hooks.screen_height = &radio_fuzz_h;
    scene_host_hooks.frame_ms = &radio_fuzz_ms;
    g2d_set_clip(0, 0, 639, 479);
    in_game = 0;  // no command state: every post queues
    console_mode = 0;
    radio_messages_reset();
    size_t at = 0;
    while (at + 5 <= size) {
        const int kind = data[at], a = data[at + 1], b = data[at + 2], c = data[at + 3], d = data[at + 4];
        at += 5;
        std::string text;
        while (at < size && data[at] != 0) text.push_back(char(data[at++]));
        ++at;
        switch (kind % 9) {
            case 0:
                radio_message_post(a - 64, text.c_str(), text.c_str(), b & 1 ? "VOICE" : nullptr, (c & 7) * 100,
                                   d | (b & 1) << 8, b >> 4);
                break;
            case 1:
                for (int i = 0; i <= (a & 15); ++i) radio_messages_draw(b, b + c, d & 63, (d & 63) + 24);
                break;
            case 2: radio_message_end(); break;
            case 3: radio_message_release(); break;
            case 4: chat_add_line(int64_t(a) << 20, b - 8, text.c_str()); break;
            case 5: chat_scroll(a % 8); break;
            case 6: {
                const char* col = chat_log_line(a - 8, b % 10);
                if (col) (void)std::string(col);
                break;
            }
            case 7: {
                bool up = false, down = false;
                int lines = 0, unread = 0;
                chat_scroll_state(up, down, lines, unread, a % 20);
                if (lines < 0 || unread < 0 || unread > lines) std::abort();
                break;
            }
            default:
                comm_delay = a % 10;
                comm_lines = 2 + b % 7;
                comm_icons = 1 + c % 8;
                break;
        }
        if (chat_bytes > chat_bytes_limit + 4096) std::abort();
        if (radio_recent.size() > radio_recent_size) std::abort();
        for (int n = 0; n < radio_channel_count; ++n)
            if (radio_current[size_t(n)] != radio_queues[size_t(n)]) std::abort();
    }
    radio_messages_free_all();
    for (radio_message* q : radio_queues)
        if (q) std::abort();
    if (chat_count != 0 || radio_prompt != 0) std::abort();
    radio_messages_reset();
    comm_delay = 5;
    comm_lines = comm_icons = 8;
    program_mode_reset();
    scene_host_hooks = {};
    gfx = nullptr;
    return 0;
}
