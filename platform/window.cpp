/*
 * Turns SDL windows and events into a Win32-style message interface. Each call to peek_message
 * drains SDL's events, which become input-state notes and entries in one shared queue; the caller
 * then passes a message through translate_message and dispatch_message, which runs the window's
 * procedure. Scripted input enters the same queue through post_key_event and post_pointer_event,
 * sharing the tracked Alt, Ctrl and button state with real events. Windows may be headless, with
 * no SDL window behind them, and need video_start only when they are not. A picture may also be
 * shown scaled, in which case sizes and pointer positions are given in picture pixels.
 */
#include "platform/window.h"

#include "platform/files.h"
#include "platform/input.h"
#include "platform/input_script.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace platform {

// Owned by the `windows` list, and a window_handle is a plain pointer to it. A destroyed window
// stays in the list with `alive` false until video_stop, so its handle still points at an object
// and its address is not given to a new window meanwhile.
struct window {
    // Null for a headless window and again after destruction, so it is tested before SDL calls
    // that need a window.
    SDL_Window* sdl = nullptr;
    window_procedure proc = nullptr;
    window_style style = window_style::captioned;
    bool headless = false;
    bool alive = true;
    int width = 0;  // the client size of a headless window
    int height = 0;
    // The size of the picture shown scaled into the window (0: none, the
    // client area is the picture).
    int picture_width = 0;
    // Scaling counts only while both picture sizes are above zero.
    int picture_height = 0;
    // Compared with the next fallback text so that asking for the same mode again does not repeat
    // the report.
    std::string mode_line;  // the last line told about the display mode
    std::string title;
};

namespace {

// ---- the key table ----

// One row per key: its DirectInput scan code (extended keys at +128), its
// virtual key, and the virtual key it gives while NumLock is on (keypad only).
struct key_row {
    SDL_Scancode sdl;
    uint8_t dik;
    uint8_t vk;
    // Zero means NumLock makes no difference, and virtual_key_of then falls back on `vk`.
    uint8_t vk_numlock;
};

// The PC set-1 layout as DirectInput numbers it.
const key_row key_rows[] = {
    {SDL_SCANCODE_ESCAPE, 1, VK_ESCAPE, 0},
    {SDL_SCANCODE_1, 2, '1', 0},
    {SDL_SCANCODE_2, 3, '2', 0},
    {SDL_SCANCODE_3, 4, '3', 0},
    {SDL_SCANCODE_4, 5, '4', 0},
    {SDL_SCANCODE_5, 6, '5', 0},
    {SDL_SCANCODE_6, 7, '6', 0},
    {SDL_SCANCODE_7, 8, '7', 0},
    {SDL_SCANCODE_8, 9, '8', 0},
    {SDL_SCANCODE_9, 10, '9', 0},
    {SDL_SCANCODE_0, 11, '0', 0},
    {SDL_SCANCODE_MINUS, 12, VK_OEM_MINUS, 0},
    {SDL_SCANCODE_EQUALS, 13, VK_OEM_PLUS, 0},
    {SDL_SCANCODE_BACKSPACE, 14, VK_BACK, 0},
    {SDL_SCANCODE_TAB, 15, VK_TAB, 0},
    {SDL_SCANCODE_Q, 16, 'Q', 0},
    {SDL_SCANCODE_W, 17, 'W', 0},
    {SDL_SCANCODE_E, 18, 'E', 0},
    {SDL_SCANCODE_R, 19, 'R', 0},
    {SDL_SCANCODE_T, 20, 'T', 0},
    {SDL_SCANCODE_Y, 21, 'Y', 0},
    {SDL_SCANCODE_U, 22, 'U', 0},
    {SDL_SCANCODE_I, 23, 'I', 0},
    {SDL_SCANCODE_O, 24, 'O', 0},
    {SDL_SCANCODE_P, 25, 'P', 0},
    {SDL_SCANCODE_LEFTBRACKET, 26, VK_OEM_4, 0},
    {SDL_SCANCODE_RIGHTBRACKET, 27, VK_OEM_6, 0},
    {SDL_SCANCODE_RETURN, 28, VK_RETURN, 0},
    {SDL_SCANCODE_LCTRL, 29, VK_CONTROL, 0},
    {SDL_SCANCODE_A, 30, 'A', 0},
    {SDL_SCANCODE_S, 31, 'S', 0},
    {SDL_SCANCODE_D, 32, 'D', 0},
    {SDL_SCANCODE_F, 33, 'F', 0},
    {SDL_SCANCODE_G, 34, 'G', 0},
    {SDL_SCANCODE_H, 35, 'H', 0},
    {SDL_SCANCODE_J, 36, 'J', 0},
    {SDL_SCANCODE_K, 37, 'K', 0},
    {SDL_SCANCODE_L, 38, 'L', 0},
    {SDL_SCANCODE_SEMICOLON, 39, VK_OEM_1, 0},
    {SDL_SCANCODE_APOSTROPHE, 40, VK_OEM_7, 0},
    {SDL_SCANCODE_GRAVE, 41, VK_OEM_3, 0},
    {SDL_SCANCODE_LSHIFT, 42, VK_SHIFT, 0},
    {SDL_SCANCODE_BACKSLASH, 43, VK_OEM_5, 0},
    {SDL_SCANCODE_Z, 44, 'Z', 0},
    {SDL_SCANCODE_X, 45, 'X', 0},
    {SDL_SCANCODE_C, 46, 'C', 0},
    {SDL_SCANCODE_V, 47, 'V', 0},
    {SDL_SCANCODE_B, 48, 'B', 0},
    {SDL_SCANCODE_N, 49, 'N', 0},
    {SDL_SCANCODE_M, 50, 'M', 0},
    {SDL_SCANCODE_COMMA, 51, VK_OEM_COMMA, 0},
    {SDL_SCANCODE_PERIOD, 52, VK_OEM_PERIOD, 0},
    {SDL_SCANCODE_SLASH, 53, VK_OEM_2, 0},
    {SDL_SCANCODE_RSHIFT, 54, VK_SHIFT, 0},
    {SDL_SCANCODE_KP_MULTIPLY, 55, VK_MULTIPLY, 0},
    {SDL_SCANCODE_LALT, 56, VK_MENU, 0},
    {SDL_SCANCODE_SPACE, 57, VK_SPACE, 0},
    {SDL_SCANCODE_CAPSLOCK, 58, VK_CAPITAL, 0},
    {SDL_SCANCODE_F1, 59, VK_F1, 0},
    {SDL_SCANCODE_F2, 60, VK_F1 + 1, 0},
    {SDL_SCANCODE_F3, 61, VK_F1 + 2, 0},
    {SDL_SCANCODE_F4, 62, VK_F1 + 3, 0},
    {SDL_SCANCODE_F5, 63, VK_F1 + 4, 0},
    {SDL_SCANCODE_F6, 64, VK_F1 + 5, 0},
    {SDL_SCANCODE_F7, 65, VK_F1 + 6, 0},
    {SDL_SCANCODE_F8, 66, VK_F1 + 7, 0},
    {SDL_SCANCODE_F9, 67, VK_F1 + 8, 0},
    {SDL_SCANCODE_F10, 68, VK_F1 + 9, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69, VK_NUMLOCK, 0},
    {SDL_SCANCODE_SCROLLLOCK, 70, VK_SCROLL, 0},
    {SDL_SCANCODE_KP_7, 71, VK_HOME, VK_NUMPAD0 + 7},
    {SDL_SCANCODE_KP_8, 72, VK_UP, VK_NUMPAD0 + 8},
    {SDL_SCANCODE_KP_9, 73, VK_PRIOR, VK_NUMPAD0 + 9},
    {SDL_SCANCODE_KP_MINUS, 74, VK_SUBTRACT, 0},
    {SDL_SCANCODE_KP_4, 75, VK_LEFT, VK_NUMPAD0 + 4},
    {SDL_SCANCODE_KP_5, 76, VK_CLEAR, VK_NUMPAD0 + 5},
    {SDL_SCANCODE_KP_6, 77, VK_RIGHT, VK_NUMPAD0 + 6},
    {SDL_SCANCODE_KP_PLUS, 78, VK_ADD, 0},
    {SDL_SCANCODE_KP_1, 79, VK_END, VK_NUMPAD0 + 1},
    {SDL_SCANCODE_KP_2, 80, VK_DOWN, VK_NUMPAD0 + 2},
    {SDL_SCANCODE_KP_3, 81, VK_NEXT, VK_NUMPAD0 + 3},
    {SDL_SCANCODE_KP_0, 82, VK_INSERT, VK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, 83, VK_DELETE, VK_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, 86, VK_OEM_102, 0},
    {SDL_SCANCODE_F11, 87, VK_F1 + 10, 0},
    {SDL_SCANCODE_F12, 88, VK_F1 + 11, 0},
    {SDL_SCANCODE_F13, 100, VK_F1 + 12, 0},
    {SDL_SCANCODE_F14, 101, VK_F1 + 13, 0},
    {SDL_SCANCODE_F15, 102, VK_F1 + 14, 0},
    {SDL_SCANCODE_KP_ENTER, 156, VK_RETURN, 0},
    {SDL_SCANCODE_RCTRL, 157, VK_CONTROL, 0},
    {SDL_SCANCODE_KP_DIVIDE, 181, VK_DIVIDE, 0},
    {SDL_SCANCODE_PRINTSCREEN, 183, VK_SNAPSHOT, 0},
    {SDL_SCANCODE_RALT, 184, VK_MENU, 0},
    {SDL_SCANCODE_PAUSE, 197, VK_PAUSE, 0},
    {SDL_SCANCODE_HOME, 199, VK_HOME, 0},
    {SDL_SCANCODE_UP, 200, VK_UP, 0},
    {SDL_SCANCODE_PAGEUP, 201, VK_PRIOR, 0},
    {SDL_SCANCODE_LEFT, 203, VK_LEFT, 0},
    {SDL_SCANCODE_RIGHT, 205, VK_RIGHT, 0},
    {SDL_SCANCODE_END, 207, VK_END, 0},
    {SDL_SCANCODE_DOWN, 208, VK_DOWN, 0},
    {SDL_SCANCODE_PAGEDOWN, 209, VK_NEXT, 0},
    {SDL_SCANCODE_INSERT, 210, VK_INSERT, 0},
    {SDL_SCANCODE_DELETE, 211, VK_DELETE, 0},
    {SDL_SCANCODE_LGUI, 219, VK_LWIN, 0},
    {SDL_SCANCODE_RGUI, 220, VK_RWIN, 0},
    {SDL_SCANCODE_APPLICATION, 221, VK_APPS, 0},
};

// Finds a key's row by direct lookup. The table is built on the first call by walking key_rows
// once; scancodes without a row keep the null they were initialised with, so callers must check
// the result.
const key_row* row_for(SDL_Scancode code) {
    static const std::array<const key_row*, SDL_NUM_SCANCODES> index = [] {
        std::array<const key_row*, SDL_NUM_SCANCODES> table{};
        for (const key_row& row : key_rows) table[row.sdl] = &row;
        return table;
    }();
    // The bounds are tested before indexing because the scancode comes straight from an event.
    return code >= 0 && code < SDL_NUM_SCANCODES ? index[code] : nullptr;
}

// The virtual key a key gives now: keypad keys depend on NumLock.
int virtual_key_of(const key_row& row, bool numlock) { return numlock && row.vk_numlock ? row.vk_numlock : row.vk; }

// The unshifted character of a virtual key on a US layout.
unsigned vk_char(unsigned vk) {
    // The virtual keys of digits and capital letters equal their ASCII codes, so they pass through
    // unchanged.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
    // Keypad digits are a consecutive run: VK_NUMPAD0 + 7 gives '0' + 7, which is '7'.
    if (vk >= unsigned(VK_NUMPAD0) && vk <= unsigned(VK_NUMPAD9)) return '0' + (vk - VK_NUMPAD0);
    switch (vk) {
        case VK_BACK: return 8;
        case VK_TAB: return 9;
        case VK_RETURN: return 13;
        case VK_ESCAPE: return 27;
        case VK_SPACE: return ' ';
        case VK_MULTIPLY: return '*';
        case VK_ADD: return '+';
        case VK_SUBTRACT: return '-';
        case VK_DECIMAL: return '.';
        case VK_DIVIDE: return '/';
        case VK_OEM_1: return ';';
        case VK_OEM_PLUS: return '=';
        case VK_OEM_COMMA: return ',';
        case VK_OEM_MINUS: return '-';
        case VK_OEM_PERIOD: return '.';
        case VK_OEM_2: return '/';
        case VK_OEM_3: return '`';
        case VK_OEM_4: return '[';
        case VK_OEM_5: return '\\';
        case VK_OEM_6: return ']';
        case VK_OEM_7: return '\'';
        case VK_OEM_102: return '\\';
        default: return 0;
    }
}

// ---- state ----

bool video_on = false;
// Entries leave this list only in video_stop; destroy_window just marks them dead.
std::vector<std::unique_ptr<window>> windows;
// Messages are taken from the front. New ones go to the back, except the character message that
// translate_message puts in front.
std::deque<message> queue;
// Kept apart from the queue so that WM_QUIT is handed out only once the queue has run empty.
bool quit_posted = false;
int quit_code = 0;

// Modifier and button state as the key and mouse events told it (pushed
// events do not change SDL's own state, so it is tracked here).
bool alt_held = false;
bool ctrl_held = false;
// A set of MK_LBUTTON, MK_RBUTTON and MK_MBUTTON bits; the side buttons are not tracked here.
uintptr_t buttons_held = 0;

// Matches the event's window id first. An id that belongs to no living window falls back to the
// first living window that is not headless, so the event still has a receiver. The result is null
// when there is none, and queue_message then drops the message.
window_handle window_for(uint32_t sdl_id) {
    SDL_Window* sdl = SDL_GetWindowFromID(sdl_id);
    for (auto& w : windows)
        if (w->alive && sdl && w->sdl == sdl) return w.get();
    for (auto& w : windows)
        if (w->alive && !w->headless) return w.get();
    return nullptr;
}

// Puts x in the low 16 bits and y in the next 16, as signed values. Clamping keeps a far-off
// coordinate from wrapping to the other side, and the unsigned cast stops a negative x from
// spreading its sign bits over y: (-1, 2) packs to 0x2FFFF.
intptr_t pack_point(int x, int y) {
    return intptr_t(uint16_t(int16_t(std::clamp(x, -32768, 32767)))) |
           (intptr_t(uint16_t(int16_t(std::clamp(y, -32768, 32767)))) << 16);
}

// Keeps the low 16 bits of each size without clamping: 640 x 480 packs to 0x01E00280.
intptr_t pack_size(int w, int h) { return intptr_t(uint16_t(w)) | (intptr_t(uint16_t(h)) << 16); }

// A point of the window's client area in the pixels of the picture it
// shows (unchanged without a scaled picture).
intptr_t pack_pointer(window_handle w, int x, int y) {
    // Undoes the fitting of the picture. For a 640 x 480 picture in a 1920 x 1080 window the
    // fitted rectangle is 1440 x 1080 at x = 240, so window point (960, 540) becomes ((960 - 240)
    // * 640 / 1440, 540 * 480 / 1080) = (320, 240). A point on the bars beside the picture comes
    // out negative or beyond the picture's size.
    if (w && w->sdl && w->picture_width > 0 && w->picture_height > 0) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(w->sdl, &ww, &wh);
        const fitted_rect r = fit_keeping_aspect(ww, wh, w->picture_width, w->picture_height);
        // An extreme aspect ratio can round one side of the fitted rectangle down to zero, which
        // would divide by zero below.
        if (r.width > 0 && r.height > 0) {
            // The product is formed in 64 bits, since a coordinate times a picture size may exceed
            // an int.
            x = int((int64_t(x) - r.x) * w->picture_width / r.width);
            y = int((int64_t(y) - r.y) * w->picture_height / r.height);
        }
    }
    return pack_point(x, y);
}

// The result is zero for a mask that holds only side buttons; translate_mouse_button relies on
// this to queue no message for them.
uintptr_t mk_buttons(uint32_t sdl_mask) {
    uintptr_t mk = 0;
    if (sdl_mask & SDL_BUTTON_LMASK) mk |= MK_LBUTTON;
    if (sdl_mask & SDL_BUTTON_RMASK) mk |= MK_RBUTTON;
    if (sdl_mask & SDL_BUTTON_MMASK) mk |= MK_MBUTTON;
    return mk;
}

// Shift is read from SDL's modifier state, while Ctrl comes from the tracked flag, which also
// follows keys sent by post_key_event.
uintptr_t mk_modifiers() {
    uintptr_t mk = 0;
    SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) mk |= MK_SHIFT;
    if (ctrl_held) mk |= MK_CONTROL;
    return mk;
}

// A null window drops the message, so callers may pass on the result of window_for unchecked.
// Whether the window is alive is not tested here; post_message does that for outside callers.
void queue_message(window_handle w, unsigned id, uintptr_t wparam, intptr_t lparam) {
    if (w) queue.push_back({w, id, wparam, lparam});
}

// The key message of a key event, with alt_held and ctrl_held already set.
void queue_key_message(window_handle w, const key_row* row, bool down, bool repeat) {
    // `row` must not be null; both callers return early when a key has no row.
    bool is_alt = row->vk == VK_MENU;
    int vk = virtual_key_of(*row, numlock_on());
    // The low bits hold a repeat count of 1 and bits 16 to 22 the scan code without its extended
    // offset. The right arrow, 205, gives 205 & 0x7F = 77 there, and its high bit becomes
    // KF_EXTENDED instead.
    intptr_t lparam = 1 | (intptr_t(row->dik & 0x7F) << 16);
    if (row->dik & 0x80) lparam |= KF_EXTENDED;
    if (alt_held) lparam |= KF_ALTDOWN;
    // A key being released was down before, so its message carries KF_REPEAT along with KF_UP.
    if (!down) lparam |= KF_REPEAT | KF_UP;
    else if (repeat) lparam |= KF_REPEAT;

    // Keys pressed with Alt held (but not Ctrl+Alt), Alt itself and F10
    // arrive as system key messages.
    bool alt_only = alt_held && (!ctrl_held || is_alt);
    // When Alt itself is released alt_held is already false, so is_alt is what makes that message
    // a WM_SYSKEYUP. F10 counts as a system key on the press alone: without Alt its release is a
    // plain WM_KEYUP.
    bool system = down ? (alt_only || vk == VK_F10) : (alt_only || is_alt);
    unsigned id = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    queue_message(w, id, uintptr_t(vk), lparam);
}

// Updates three things in a fixed order: the input state, then alt_held and ctrl_held, then the
// queue, because queue_key_message reads the flags. Keys without a row are ignored altogether.
void translate_key(const SDL_KeyboardEvent& key) {
    const key_row* row = row_for(key.keysym.scancode);
    if (!row) return;
    window_handle w = window_for(key.windowID);
    bool down = key.type == SDL_KEYDOWN;
    // Noted even when no window is found, so the held-key state does not depend on a message being
    // queued.
    input_note_key(row->dik, down, (key.keysym.mod & KMOD_NUM) != 0);
    // For Alt the event's own direction decides. For other keys the modifiers sent with the event
    // are taken, which also brings the flag back in step after a change that was not seen as a key
    // event.
    if (row->vk == VK_MENU)
        alt_held = down;
    else
        alt_held = (key.keysym.mod & KMOD_ALT) != 0;
    // Ctrl follows the same rule as Alt.
    ctrl_held = row->vk == VK_CONTROL ? down : (key.keysym.mod & KMOD_CTRL) != 0;
    queue_key_message(w, row, down, key.repeat != 0);
}

// SDL's mouse buttons in the order of the mouse state: left, right, middle, side buttons.
int mouse_index_of(uint8_t sdl_button) {
    // The index is the one mouse_button_held takes in get_async_key_state, where 0, 1 and 2 are
    // left, right and middle; -1 stands for a button outside the five.
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        case SDL_BUTTON_X2: return 4;
        default: return -1;
    }
}

// Characters from the text input, as the ANSI code page of the original
// platform would give them: one byte each, characters beyond Latin-1 dropped.
void translate_text(const SDL_TextInputEvent& text) {
    // Decodes SDL's UTF-8 text and queues one character message for each code from 1 to 255.
    window_handle w = window_for(text.windowID);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.text);
    // The scan is bounded by the event's fixed buffer, so it ends there even if no terminator is
    // found.
    size_t n = strnlen(text.text, sizeof text.text);
    for (size_t i = 0; i < n;) {
        unsigned c = s[i];
        unsigned code = 0;
        size_t len = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
            // Five bits come from the lead byte and six from the next: 0xC3 0xA9 gives (3 << 6) |
            // 0x29 = 0xE9.
            code = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            len = 2;
        } else {
            // Longer sequences are beyond Latin-1; skip the whole sequence.
            len = (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
            // Zero marks the sequence as dropped. A stray or malformed byte takes the length 1, so
            // decoding picks up again at the very next byte.
            code = 0;
        }
        // Advances before the `continue` below, without which a dropped character would loop
        // forever. A sequence cut off at the end may carry i past n, which the loop condition
        // accepts.
        i += len;
        // Two-byte sequences reach up to 0x7FF, so codes above 0xFF still have to be filtered out
        // here.
        if (code == 0 || code > 0xFF) continue;
        queue_message(w, alt_held ? WM_SYSCHAR : WM_CHAR, code, 1);
    }
}

// Without a living window to receive it the event is dropped whole, focus notes included.
void translate_window_event(const SDL_WindowEvent& e) {
    window_handle w = window_for(e.windowID);
    if (!w) return;
    int width = 0, height = 0;
    switch (e.event) {
        // Closing is just a request: the window lives on until its procedure, for instance through
        // def_window_proc, destroys it.
        case SDL_WINDOWEVENT_CLOSE: queue_message(w, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            input_note_focus(true);
            // Activation comes before the keyboard focus here, and the loss below runs in the
            // reverse order.
            queue_message(w, WM_ACTIVATEAPP, 1, 0);
            queue_message(w, WM_SETFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            input_note_focus(false);
            queue_message(w, WM_KILLFOCUS, 0, 0);
            queue_message(w, WM_ACTIVATEAPP, 0, 0);
            break;
        case SDL_WINDOWEVENT_MINIMIZED: queue_message(w, WM_SIZE, SIZE_MINIMIZED, 0); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
            // Gives the picture size while a scaled picture is shown, so the procedure is not told
            // the size of the desktop-wide window around it.
            window_client_size(w, width, height);
            queue_message(w, WM_SIZE, SIZE_RESTORED, pack_size(width, height));
            break;
        // Leaving the window is told as a move outside the client area, without a position.
        case SDL_WINDOWEVENT_LEAVE: queue_message(w, WM_NCMOUSEMOVE, 0, 0); break;
        default: break;
    }
}

// Notes the button for the input state first, so side buttons are recorded there although they
// return before a message is queued.
void translate_mouse_button(const SDL_MouseButtonEvent& b) {
    window_handle w = window_for(b.windowID);
    uint32_t mask = SDL_BUTTON(b.button);
    bool down = b.type == SDL_MOUSEBUTTONDOWN;
    input_note_mouse_button(mouse_index_of(b.button), down);
    uintptr_t mk = mk_buttons(mask);
    if (!mk) return;
    // Updated before the message is built: a press message therefore includes its own button, and
    // a release message no longer does.
    buttons_held = down ? (buttons_held | mk) : (buttons_held & ~mk);
    unsigned id = 0;
    // The mask was made from a single button, so `mk` holds exactly one bit and can be compared
    // for equality.
    if (mk == MK_LBUTTON) id = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    else if (mk == MK_RBUTTON) id = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    else id = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    queue_message(w, id, buttons_held | mk_modifiers(), pack_pointer(w, b.x, b.y));
}

// What the scripted source stands in for: the display's own pointer (its
// motion, buttons, wheel, entering and leaving the window) and the display's
// focus. On a display shared with other windows both change as those come
// and go.
bool script_stands_in_for(const SDL_Event& e) {
    // Keys, text, closing and size changes are not listed, so they still come through from the
    // display while a script runs.
    switch (e.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL: return true;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_ENTER:
                case SDL_WINDOWEVENT_LEAVE:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST: return true;
                default: return false;
            }
        default: return false;
    }
}

// Translation notes input and queues messages but calls no window procedure; that waits for
// dispatch_message.
void translate_event(const SDL_Event& e) {
    // While the script drives the input, the display's pointer would land
    // between the script's messages (a press seen at another spot, or with
    // no button held), and the display's focus loss would let go of the
    // script's held keys and buttons: only the script counts.
    if (input_script_on() && script_stands_in_for(e)) return;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: translate_key(e.key); break;
        case SDL_TEXTINPUT: translate_text(e.text); break;
        case SDL_WINDOWEVENT: translate_window_event(e.window); break;
        case SDL_MOUSEMOTION: {
            window_handle w = window_for(e.motion.windowID);
            // The relative motion goes to the input state in SDL's own units, not scaled to the
            // picture as the message position is.
            input_note_mouse_motion(e.motion.xrel, e.motion.yrel, 0);
            // Taken afresh from the event instead of adjusted, so a press or release that was
            // missed is corrected by the next motion.
            buttons_held = mk_buttons(e.motion.state);
            queue_message(w, WM_SETCURSOR, 0, 0);
            queue_message(w, WM_MOUSEMOVE, buttons_held | mk_modifiers(), pack_pointer(w, e.motion.x, e.motion.y));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: translate_mouse_button(e.button); break;
        case SDL_MOUSEWHEEL: {
            // A flipped wheel reports the opposite sign, so it is turned back first. One notch
            // counts 120: y = -1 on a flipped wheel notes +120. The wheel reaches the input state
            // alone; no message is queued.
            int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            input_note_mouse_motion(0, 0, notches * 120);
            break;
        }
        default: break;  // SDL_QUIT follows the window's own close event: nothing more to do
    }
}

// Without video there are no SDL events to read, and headless windows live on posted messages.
void poll_events() {
    if (!video_on) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) translate_event(e);
}

}  // namespace

// ---- video ----

void use_offscreen_video() {
    // Has an effect only before video_start, since the driver is chosen when the video subsystem
    // starts. It replaces any value already set in the environment.
    if (!video_on) SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

// Starting twice is harmless: the second call returns true at once.
bool video_start(std::string* error) {
    if (video_on) return true;
    // The program handles SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only drivers that show something: SDL would otherwise fall back to its
    // offscreen driver and run an invisible window. SDL_VIDEODRIVER still
    // chooses any driver (the OpenGL tests run offscreen).
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland,KMSDRM");
    // On failure video_on stays false, so a later call tries again.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    video_on = true;
    return true;
}


// Drops all windows without sending WM_DESTROY, together with the queue and held input. The window
// objects are freed here, so no handle may be used afterwards.
void video_stop() {
    for (auto& w : windows) {
        if (w->sdl) SDL_DestroyWindow(w->sdl);
        w->sdl = nullptr;
        w->alive = false;
    }
    windows.clear();
    queue.clear();
    quit_posted = false;
    alt_held = ctrl_held = false;
    buttons_held = 0;
    input_clear_held();
    if (video_on) {
        // The SDL windows are already destroyed by this point, as they must be before their
        // subsystem goes. SDL_Quit then shuts down every other SDL subsystem too, so anything else
        // using SDL has to be finished first.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        video_on = false;
    }
}

// ---- windows ----

window_handle create_window(const char* title, int client_width, int client_height, window_style style,
                            bool headless, window_procedure proc, std::string* error) {
    // Until the window is added to the list, the unique_ptr frees it on the early error returns.
    auto w = std::make_unique<window>();
    w->proc = proc;
    w->style = style;
    w->headless = headless;
    w->width = client_width;
    w->height = client_height;
    w->title = title ? title : "";
    if (!headless) {
        if (!video_on) {
            if (error) *error = "video is not started";
            return nullptr;
        }
        // Created hidden; show_window makes it visible.
        uint32_t flags = SDL_WINDOW_HIDDEN;
        if (style == window_style::full_screen) flags |= SDL_WINDOW_FULLSCREEN;
        if (style == window_style::popup) flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
        // The graphics device draws with OpenGL into this window; X11 picks the
        // window's visual at creation, so the depth and stencil it needs are asked for now.
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // These attributes apply to windows created after them, so they must stay ahead of
        // SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        w->sdl = SDL_CreateWindow(w->title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, client_width,
                                  client_height, flags | SDL_WINDOW_OPENGL);
        if (!w->sdl)  // a display without OpenGL still gets its window
            w->sdl = SDL_CreateWindow(w->title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      client_width, client_height, flags);
        if (!w->sdl) {
            if (error) *error = SDL_GetError();
            return nullptr;
        }
    }
    window_handle handle = w.get();
    // Must come before WM_CREATE: send_message looks the window up in this list and would
    // otherwise drop the message.
    windows.push_back(std::move(w));
    // The procedure runs before the caller has the handle, so it must use the one passed to it.
    send_message(handle, WM_CREATE, 0, 0);
    // These stay 0 if the WM_CREATE handler destroyed the window; the WM_SIZE below is then not
    // delivered, and the returned handle is that of a dead window.
    int width = 0, height = 0;
    window_client_size(handle, width, height);
    send_message(handle, WM_SIZE, SIZE_RESTORED, pack_size(width, height));
    return handle;
}

// WM_DESTROY is sent while the window is still alive, so its handler can use the SDL window and
// query sizes. The queue is purged last, which also removes what that handler posted to this
// window.
void destroy_window(window_handle w) {
    if (!window_alive(w)) return;
    send_message(w, WM_DESTROY, 0, 0);
    if (w->sdl) SDL_DestroyWindow(w->sdl);
    w->sdl = nullptr;
    w->alive = false;
    std::erase_if(queue, [w](const message& m) { return m.window == w; });
}

// Searches the list by address and reads `w` only after finding it there, so an unknown pointer is
// not dereferenced.
bool window_alive(window_handle w) {
    if (!w) return false;
    for (auto& each : windows)
        if (each.get() == w) return w->alive;
    return false;
}

void show_window(window_handle w) {
    if (!window_alive(w) || !w->sdl) return;
    SDL_ShowWindow(w->sdl);
    SDL_RaiseWindow(w->sdl);
}

// Returns false for a dead window and leaves both sizes as they were, so callers set defaults
// beforehand. A scaled picture takes precedence over the real window size.
bool window_client_size(window_handle w, int& width, int& height) {
    if (!window_alive(w)) return false;
    if (w->picture_width > 0 && w->picture_height > 0) {
        width = w->picture_width;
        height = w->picture_height;
    } else if (w->sdl) {
        SDL_GetWindowSize(w->sdl, &width, &height);
    } else {
        width = w->width;
        height = w->height;
    }
    return true;
}

// The size is stored for headless windows as well, where it is all there is. A picture size set by
// set_window_display_mode stays in force and remains what window_client_size reports.
void set_window_client_size(window_handle w, int width, int height, bool topmost) {
    if (!window_alive(w)) return;
    w->width = width;
    w->height = height;
    if (!w->sdl) return;
    SDL_SetWindowSize(w->sdl, width, height);
    SDL_SetWindowAlwaysOnTop(w->sdl, topmost ? SDL_TRUE : SDL_FALSE);
}

namespace {

// Compares width and height alone, whatever the refresh rate or pixel format. A failed query gives
// a negative count, so the loop does not run and the answer is false.
bool display_has_mode(int display, int width, int height) {
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(display, i, &m) == 0 && m.w == width && m.h == height) return true;
    }
    return false;
}

}  // namespace

// Tries three ways in turn: a real mode switch, the picture scaled into the desktop's full screen,
// and a plain window. The result tells the caller which one took effect.
display_mode_result set_window_display_mode(window_handle w, int width, int height) {
    if (!window_alive(w)) return display_mode_result::failed;
    w->width = width;
    w->height = height;
    // Cleared first because only the scaled desktop result needs it; left over from an earlier
    // call, it would distort sizes and pointer positions in the other two.
    w->picture_width = w->picture_height = 0;
    // Without a display any size is met exactly.
    if (!w->sdl) return display_mode_result::exact;
    // SDL answers with a negative number on failure, which becomes display 0.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(w->sdl));
    // The exact size is checked beforehand because SDL's closest mode may be larger than the one
    // asked for.
    if (display_has_mode(display, width, height)) {
        SDL_DisplayMode mode{};
        mode.w = width;
        mode.h = height;
        SDL_DisplayMode closest{};
        // The mode has to be set on the window before it goes full screen, as
        // SDL_WINDOW_FULLSCREEN switches to the mode stored there.
        if (SDL_GetClosestDisplayMode(display, &mode, &closest) && SDL_SetWindowDisplayMode(w->sdl, &closest) == 0 &&
            SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN) == 0) {
            SDL_SetWindowSize(w->sdl, width, height);
            // Forgetting the line lets a later fallback be reported again, even with the same
            // text.
            w->mode_line.clear();
            return display_mode_result::exact;
        }
    }
    // No such mode (or the switch was refused): the picture keeps its size
    // and is scaled into the desktop's full screen, or shown in a window.
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(display, &desktop);
    char line[200];
    if (SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
        // From here on window_client_size and pack_pointer work in picture pixels.
        w->picture_width = width;
        w->picture_height = height;
        std::snprintf(line, sizeof line,
                      "The display has no %d x %d mode: the %d x %d picture is scaled into the desktop's full "
                      "screen of %d x %d\n",
                      width, height, width, height, desktop.w, desktop.h);
        if (w->mode_line != line) report(line);
        w->mode_line = line;
        return display_mode_result::scaled_desktop;
    }
    // Leaves any full screen first, so that the size and position set next apply to an ordinary
    // window.
    SDL_SetWindowFullscreen(w->sdl, 0);
    SDL_SetWindowSize(w->sdl, width, height);
    SDL_SetWindowPosition(w->sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    std::snprintf(line, sizeof line,
                  "The display has no %d x %d mode and refuses its desktop's full screen: the game runs in a "
                  "window of %d x %d\n",
                  width, height, width, height);
    if (w->mode_line != line) report(line);
    w->mode_line = line;
    return display_mode_result::scaled_window;
}

// Returns the largest centred rectangle with the inner proportions. Fitting 640 x 480 into 1280 x
// 1024 compares 1280 * 480 = 614400 with 1024 * 640 = 655360, so the width binds: the height is
// 480 * 1280 / 640 = 960 and y is (1024 - 960) / 2 = 32.
fitted_rect fit_keeping_aspect(int outer_w, int outer_h, int inner_w, int inner_h) {
    // With a size of zero or less there is no ratio to keep, so the whole outer area is returned,
    // negative sides raised to 0.
    if (outer_w <= 0 || outer_h <= 0 || inner_w <= 0 || inner_h <= 0) return {0, 0, std::max(0, outer_w), std::max(0, outer_h)};
    if (outer_w == inner_w && outer_h == inner_h) return {0, 0, outer_w, outer_h};
    fitted_rect r;
    // The smaller of the two scales, in integers: width-bound or height-bound.
    if (int64_t(outer_w) * inner_h <= int64_t(outer_h) * inner_w) {
        r.width = outer_w;
        // Division rounds down, so the rectangle does not grow past the outer area.
        r.height = int(int64_t(inner_h) * outer_w / inner_w);
    } else {
        r.height = outer_h;
        r.width = int(int64_t(inner_w) * outer_h / inner_h);
    }
    r.x = (outer_w - r.width) / 2;
    r.y = (outer_h - r.height) / 2;
    return r;
}

// Both outputs are set in any case: 640 x 480 stands in when video is off or the query fails.
void desktop_size(int& width, int& height) {
    width = 640;
    height = 480;
    SDL_DisplayMode mode{};
    if (video_on && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    }
}

// A headless window counts as focused while it lives, so code that waits for focus also runs
// without a display.
bool window_has_focus(window_handle w) {
    if (!window_alive(w)) return false;
    if (!w->sdl) return true;
    return (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void raise_window(window_handle w) {
    if (window_alive(w) && w->sdl) SDL_RaiseWindow(w->sdl);
}

// The pointer is SDL's window, still owned here and valid until the window is destroyed; it is
// null for a headless window.
void* native_window(window_handle w) { return window_alive(w) ? w->sdl : nullptr; }

// The reverse of pack_pointer, taking picture pixels to window pixels. With the 640 x 480 picture
// in a 1920 x 1080 window, (320, 240) goes to 240 + 320 * 1440 / 640 = 960 and 240 * 1080 / 480 =
// 540.
void move_os_cursor(window_handle w, int client_x, int client_y) {
    if (!window_alive(w) || !w->sdl) return;
    if (w->picture_width > 0 && w->picture_height > 0) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(w->sdl, &ww, &wh);
        const fitted_rect r = fit_keeping_aspect(ww, wh, w->picture_width, w->picture_height);
        client_x = r.x + int(int64_t(client_x) * r.width / w->picture_width);
        client_y = r.y + int(int64_t(client_y) * r.height / w->picture_height);
    }
    SDL_WarpMouseInWindow(w->sdl, client_x, client_y);
}

void show_os_cursor(bool show) {
    if (video_on) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// ---- messages ----

bool peek_message(message& out) {
    // Runs on each call, so asking for messages is also what keeps the input state up to date.
    poll_events();
    if (!queue.empty()) {
        out = queue.front();
        queue.pop_front();
        return true;
    }
    if (quit_posted) {
        // Cleared on delivery, so one post_quit_message yields one WM_QUIT. That message has no
        // window, and dispatching it does nothing.
        quit_posted = false;
        out = {nullptr, WM_QUIT, uintptr_t(quit_code), 0};
        return true;
    }
    return false;
}

bool translate_message(const message& m) {
    // Ctrl+Alt (AltGr) with a key of the US layout types nothing.
    if (m.id != WM_KEYDOWN || (ctrl_held && alt_held)) return false;
    // Only control characters are made here. Printable ones arrive through translate_text, so
    // making them here too would type them twice.
    int vk = int(m.wparam);
    unsigned c = 0;
    // Ctrl with a letter gives its place in the alphabet: Ctrl+C is 'C' - 'A' + 1 = 3.
    if (ctrl_held && vk >= 'A' && vk <= 'Z') c = unsigned(vk - 'A' + 1);
    else if (vk == VK_RETURN) c = ctrl_held ? 10 : 13;
    else if (vk == VK_BACK) c = ctrl_held ? 127 : 8;
    else if (vk == VK_TAB && !ctrl_held) c = 9;
    else if (vk == VK_ESCAPE) c = 27;
    if (!c) return false;
    // Right behind its key message, where a character message belongs.
    queue.push_front({m.window, WM_CHAR, c, m.lparam});
    return true;
}

intptr_t dispatch_message(const message& m) { return send_message(m.window, m.id, m.wparam, m.lparam); }

// Calls the procedure at once, bypassing the queue. A dead window or one without a procedure gives
// 0, so a message whose window died after it was taken from the queue is dropped here.
intptr_t send_message(window_handle w, unsigned id, uintptr_t wparam, intptr_t lparam) {
    if (!window_alive(w) || !w->proc) return 0;
    return w->proc(w, id, wparam, lparam);
}

void post_message(window_handle w, unsigned id, uintptr_t wparam, intptr_t lparam) {
    if (window_alive(w)) queue_message(w, id, wparam, lparam);
}

// Just sets the flag; messages already queued are still delivered first. A second call before
// delivery replaces the exit code.
void post_quit_message(int exit_code) {
    quit_posted = true;
    quit_code = exit_code;
}

// A procedure that handles WM_CLOSE without passing it on keeps its window open.
intptr_t def_window_proc(window_handle w, unsigned id, uintptr_t, intptr_t) {
    if (id == WM_CLOSE) destroy_window(w);
    return 0;
}

void clear_message_queue() {
    // SDL's pending events go too, or the next peek_message would translate them into the emptied
    // queue.
    if (video_on) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    queue.clear();
    quit_posted = false;
}

// ---- keyboard ----

int get_async_key_state(int vk) {
    // The sided keys are asked by scan code, because the key table gives both sides the same
    // virtual key: 42 and 54 are both VK_SHIFT.
    switch (vk) {
        case VK_LBUTTON: return mouse_button_held(0) ? 0x8000 : 0;
        case VK_RBUTTON: return mouse_button_held(1) ? 0x8000 : 0;
        case VK_MBUTTON: return mouse_button_held(2) ? 0x8000 : 0;
        case VK_LSHIFT: return key_held(42) ? 0x8000 : 0;
        case VK_RSHIFT: return key_held(54) ? 0x8000 : 0;
        case VK_LCONTROL: return key_held(29) ? 0x8000 : 0;
        case VK_RCONTROL: return key_held(157) ? 0x8000 : 0;
        case VK_LMENU: return key_held(56) ? 0x8000 : 0;
        case VK_RMENU: return key_held(184) ? 0x8000 : 0;
        default: break;
    }
    // Any held key that gives `vk` now will do, so VK_SHIFT answers for either side. VK_UP is met
    // by the up arrow and, while NumLock is off, by keypad 8 as well.
    bool numlock = numlock_on();
    for (const key_row& row : key_rows)
        if (key_held(row.dik) && virtual_key_of(row, numlock) == vk) return 0x8000;
    return 0;
}

unsigned map_virtual_key(unsigned code, unsigned kind) {
    switch (kind) {
        // Codes from 0x80 up find nothing, so a scan code shared with the keypad gives the keypad
        // row's plain meaning: 72 is VK_UP.
        case MAPVK_VSC_TO_VK:
            for (const key_row& row : key_rows)
                if (row.dik == code && code < 0x80) return row.vk;
            return 0;
        // The first matching row wins and the extended offset is removed, so VK_SHIFT gives the
        // left key, 42. The sided virtual keys have no row and give 0.
        case MAPVK_VK_TO_VSC:
            for (const key_row& row : key_rows)
                if (row.vk == code || (row.vk_numlock && row.vk_numlock == code)) return row.dik & 0x7F;
            return 0;
        case MAPVK_VK_TO_CHAR: return vk_char(code);
        default: return 0;
    }
}

// The caller must provide all 256 bytes; a held key has the high bit set and the others are 0.
void keyboard_dik_state(uint8_t state[256]) {
    for (int code = 0; code < 256; ++code) state[code] = key_held(code) ? 0x80 : 0;
}

// Feeds a key in by its scan code as if it had been pressed. A code without a row is ignored. The
// message goes to the first living window, headless ones included, unlike in window_for.
void post_key_event(int dik, bool down) {
    const key_row* row = nullptr;
    for (const key_row& r : key_rows)
        if (r.dik == dik) row = &r;
    if (!row) return;
    window_handle w = nullptr;
    for (auto& candidate : windows)
        if (candidate->alive && !w) w = candidate.get();
    // Must precede the two lines below, which read the held keys back. Asking for both sides keeps
    // Alt or Ctrl set while its other key is still down.
    input_note_key(dik, down, numlock_on());
    alt_held = key_held(56) || key_held(184);
    ctrl_held = key_held(29) || key_held(157);
    queue_key_message(w, row, down, false);
}

// Takes a position already in picture pixels, so it is packed without pack_pointer, and the full
// set of held buttons: 1 left, 2 right, 4 middle.
void post_pointer_event(int x, int y, int buttons) {
    window_handle w = nullptr;
    for (auto& candidate : windows)
        if (candidate->alive && !w) w = candidate.get();
    // The move goes first and carries the old buttons, so that a press or release follows at a
    // spot the window already knows.
    queue_message(w, WM_MOUSEMOVE, buttons_held | mk_modifiers(), pack_point(x, y));
    struct button_row {
        int bit, index;
        uintptr_t mk;
        unsigned down, up;
    };
    const button_row rows[] = {{1, 0, MK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP},
                               {2, 1, MK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP},
                               {4, 2, MK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP}};
    for (const button_row& r : rows) {
        const bool down = (buttons & r.bit) != 0;
        // Only changes make messages. With left held and `buttons` = 3, left is skipped and right
        // sends WM_RBUTTONDOWN with both button bits set; repeating the call then gives just a
        // move.
        if (down == ((buttons_held & r.mk) != 0)) continue;
        input_note_mouse_button(r.index, down);
        buttons_held = down ? (buttons_held | r.mk) : (buttons_held & ~r.mk);
        queue_message(w, down ? r.down : r.up, buttons_held | mk_modifiers(), pack_point(x, y));
    }
}

int dik_from_sdl_scancode(int sdl_scancode) {
    // Range first: a number outside the enumeration is no SDL_Scancode at all.
    if (sdl_scancode < 0 || sdl_scancode >= SDL_NUM_SCANCODES) return 0;
    const key_row* row = row_for(static_cast<SDL_Scancode>(sdl_scancode));
    // No row uses scan code 0, so 0 clearly means that the key is not in the table.
    return row ? row->dik : 0;
}

}  // namespace platform
