// Menu texts carry names and texts from data files and peers: any text, on
// any screen, with any sequence of keys and pointer events, is laid out,
// drawn and driven without reading outside the menus, and closing the chain
// leaves nothing behind. Input: screen width and height bytes, a flags byte
// (bit 0 sorted, bit 1 keep case), the menu text up to a zero byte, then
// events of four bytes (kind, x, y, buttons).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "command/command.h"
#include "render/render.h"
#include "scene/scene.h"
#include "tests/support/recording_gfx.h"

namespace {

int fuzz_w = 640, fuzz_h = 480, fuzz_ms = 16;
std::string fuzz_text;
int fuzz_action = 0;

// Acts as the game's handlers do: opens a submenu, closes the chain, toggles
// the row or stays, by the last event's byte.
popup_menu* fuzz_handler(popup_menu* m, int) {
    switch (fuzz_action & 3) {
        case 0: {
            popup_menu* sub = popup_menu_open(nullptr, popup_menu_new(1), fuzz_text.c_str(), menu_anchor_x,
                                              menu_anchor_y, true, false);
            sub->handler = fuzz_handler;
            return m;
        }
        case 1: popup_menu_close_all(); return nullptr;
        case 2: m->toggle_current(); return m;
        default: m->set_all_checks(true); return m;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static RecordingGfx rec(640, 480);
    gfx = &rec;
    rec.draws.clear();
    rec.texts.clear();
    fuzz_w = 160 + data[0] * 4;
    fuzz_h = 120 + data[1] * 3;
    scene_host_hooks.screen_width = &fuzz_w;
    scene_host_hooks.screen_height = &fuzz_h;
    scene_host_hooks.frame_ms = &fuzz_ms;
    const bool sort = data[2] & 1;
    const uint32_t flags = (data[2] & 2) ? 3 : 1;
    size_t at = 3;
    fuzz_text.clear();
    while (at < size && data[at] != 0) fuzz_text.push_back(char(data[at++]));
    ++at;
    g2d_set_clip(0, 0, fuzz_w - 1, fuzz_h - 1);

    int32_t slot = 0;
    popup_menu* m = popup_menu_open(&slot, popup_menu_new(flags), fuzz_text.c_str(), fuzz_w / 2, fuzz_h / 2, true, sort);
    m->handler = fuzz_handler;
    m->focus = true;
    int previous = 0;
    for (; at + 4 <= size; at += 4) {
        const int kind = data[at], x = data[at + 1] * fuzz_w / 255, y = data[at + 2] * fuzz_h / 255,
                  buttons = data[at + 3] & 3;
        fuzz_action = kind >> 4;
        if (!popup_menu_chain) break;
        switch (kind & 7) {
            case 0:
            case 1:
                if (!popup_menu_chain->mouse(x, y, buttons, previous)) popup_menu_close_all();
                previous = buttons;
                if (popup_menu_current) popup_menu_current->release(buttons);
                break;
            case 2: popup_menu_chain->key(data[at + 1] & 0x7F); break;
            case 3: popup_menu_chain->draw(); break;
            case 4: popup_menu_chain->layout(x, y, 1 + y); break;
            case 5: popup_menu_chain->center(data[at + 1] & 1, data[at + 2] & 1); break;
            case 6: popup_menu_chain->choose_value(data[at + 1]); break;
            default: popup_menu_chain->move(data[at + 1] - 128, data[at + 2] - 128); break;
        }
        // The current row, when there is one, lies inside its menu's rows.
        for (popup_menu* p = popup_menu_chain; p; p = p->child)
            if (p->current && (p->current < p->rows.data() || p->current >= p->rows.data() + p->count)) std::abort();
    }
    if (popup_menu_chain) popup_menu_chain->draw();
    popup_menu_close_all();
    if (popup_menu_chain || popup_menu_current) std::abort();

    // The two helpers: a plain text holds none of the language's bytes, and
    // a fill never reads past its values.
    const std::string plain = popup_text_plain(fuzz_text);
    if (plain.find_first_of("|\xDD\x1b@*~\t") != std::string::npos) std::abort();
    const std::string filled = popup_text_fill(fuzz_text, {"a", "b"});
    if (filled.size() > fuzz_text.size() + 2 * 1001) std::abort();
    popup_menus_reset();
    scene_host_hooks = {};
    gfx = nullptr;
    return 0;
}
