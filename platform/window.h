#pragma once
// The main window and its messages. The game's shell is written as a window
// procedure fed by a message pump; this layer creates the window over SDL2 and
// turns SDL's events into those messages, with the message numbers, virtual
// keys and key-message bits of the platform the game was written for:
// key messages carry the PC set-1 scan code of the key without its extended
// bit (the arrows share 72/75/77/80 with the keypad), characters arrive as
// separate character messages, and a quit request ends the pump's loop.
//
// A window can also be headless: it has a size and a message queue but no
// video at all, for the dedicated server's text console.
#include <cstdint>
#include <string>

namespace platform {

struct window;
using window_handle = window*;  // null: no window

// The window procedure: (window, message, wparam, lparam) -> result.
using window_procedure = intptr_t (*)(window_handle, unsigned, uintptr_t, intptr_t);

struct message {
    window_handle window = nullptr;
    unsigned id = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

// Message numbers.
inline constexpr unsigned WM_CREATE = 0x0001;
inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_SIZE = 0x0005;
inline constexpr unsigned WM_SETFOCUS = 0x0007;
inline constexpr unsigned WM_KILLFOCUS = 0x0008;
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_QUIT = 0x0012;
inline constexpr unsigned WM_ACTIVATEAPP = 0x001C;
inline constexpr unsigned WM_SETCURSOR = 0x0020;
inline constexpr unsigned WM_NCHITTEST = 0x0084;
inline constexpr unsigned WM_NCMOUSEMOVE = 0x00A0;
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_KEYUP = 0x0101;
inline constexpr unsigned WM_CHAR = 0x0102;
inline constexpr unsigned WM_SYSKEYDOWN = 0x0104;
inline constexpr unsigned WM_SYSKEYUP = 0x0105;
inline constexpr unsigned WM_SYSCHAR = 0x0106;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_SYSCOMMAND = 0x0112;
inline constexpr unsigned WM_VSCROLL = 0x0115;
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
inline constexpr unsigned WM_RBUTTONUP = 0x0205;
inline constexpr unsigned WM_MBUTTONDOWN = 0x0207;
inline constexpr unsigned WM_MBUTTONUP = 0x0208;
inline constexpr unsigned WM_EXITSIZEMOVE = 0x0232;

// WM_SIZE kinds.
inline constexpr uintptr_t SIZE_RESTORED = 0;
inline constexpr uintptr_t SIZE_MINIMIZED = 1;

// Mouse-message button bits (wparam).
inline constexpr uintptr_t MK_LBUTTON = 0x0001;
inline constexpr uintptr_t MK_RBUTTON = 0x0002;
inline constexpr uintptr_t MK_SHIFT = 0x0004;
inline constexpr uintptr_t MK_CONTROL = 0x0008;
inline constexpr uintptr_t MK_MBUTTON = 0x0010;

// Key-message bits (lparam): repeat count in bits 0-15, scan code in 16-23,
// then these.
inline constexpr intptr_t KF_EXTENDED = 1 << 24;
inline constexpr intptr_t KF_ALTDOWN = 1 << 29;
inline constexpr intptr_t KF_REPEAT = 1 << 30;
inline constexpr intptr_t KF_UP = intptr_t(1) << 31;

// Virtual keys.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SNAPSHOT = 0x2C;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
// '0'..'9' and 'A'..'Z' are their own virtual keys.
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
inline constexpr int VK_NUMPAD0 = 0x60;  // ..VK_NUMPAD9 = 0x69
inline constexpr int VK_NUMPAD9 = 0x69;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;  // ..VK_F15 = 0x7E
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
inline constexpr int VK_OEM_1 = 0xBA;  // ;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;  // /
inline constexpr int VK_OEM_3 = 0xC0;  // `
inline constexpr int VK_OEM_4 = 0xDB;  // [
inline constexpr int VK_OEM_5 = 0xDC;  // backslash
inline constexpr int VK_OEM_6 = 0xDD;  // ]
inline constexpr int VK_OEM_7 = 0xDE;  // '
inline constexpr int VK_OEM_102 = 0xE2;

// map_virtual_key kinds.
inline constexpr unsigned MAPVK_VK_TO_VSC = 0;
inline constexpr unsigned MAPVK_VSC_TO_VK = 1;
inline constexpr unsigned MAPVK_VK_TO_CHAR = 2;

// ---- video ----

// Starts SDL's video. False when no video driver opens; `error` then says why.
// Repeated calls after a success return true at once.
bool video_start(std::string* error);
// Destroys every window and stops the video (nothing when it never started).
void video_stop();
// Makes the next video_start use SDL's offscreen driver (tools that draw
// pictures without a display); nothing once the video runs.
void use_offscreen_video();

// ---- windows ----

enum class window_style {
    full_screen,  // exclusive full screen at the client size
    popup,        // borderless, kept on top
    captioned,    // a normal window with a caption, not resizable by the user
};

// Creates a window with the given client size, centred on the primary screen
// and hidden, and sends WM_CREATE then WM_SIZE to `proc`. A headless window
// needs no video. Null when the window cannot be created (the reason in `error`).
window_handle create_window(const char* title, int client_width, int client_height, window_style style,
                            bool headless, window_procedure proc, std::string* error);
// Sends WM_DESTROY to the window's procedure, then destroys it. The handle
// stays safe to pass to every function here (which then do nothing).
void destroy_window(window_handle w);
bool window_alive(window_handle w);
void show_window(window_handle w);

// The client size; for a window that shows a scaled picture (below), the
// picture's size, so the game's coordinates stay its own.
bool window_client_size(window_handle w, int& width, int& height);
// Resizes the client area, keeping the window's place (topmost: kept above others).
void set_window_client_size(window_handle w, int width, int height, bool topmost);

// How an exclusive full screen of a given size was reached.
enum class display_mode_result {
    exact,           // the display switched to that mode
    scaled_desktop,  // no such mode: the desktop's full screen shows the picture scaled
    scaled_window,   // no such mode and full screen refused: a window of that size
    failed,          // no window (or it is gone)
};
// Exclusive full screen at width x height. Where the display offers no mode
// of that size, the window covers the desktop at its own mode instead (a
// plain window of that size where even that is refused), and the picture of
// width x height is shown scaled into it with its aspect kept: the client
// size it reports and the pointer positions its messages carry stay in the
// picture's pixels. One line through `report` says which.
display_mode_result set_window_display_mode(window_handle w, int width, int height);

// Where a picture of inner_w x inner_h lands when scaled into an area of
// outer_w x outer_h with its aspect kept and centred (the whole area when
// the sizes are equal).
struct fitted_rect {
    int x = 0, y = 0, width = 0, height = 0;
};
fitted_rect fit_keeping_aspect(int outer_w, int outer_h, int inner_w, int inner_h);
void desktop_size(int& width, int& height);
// True while the window has the keyboard focus (a headless window always has it).
bool window_has_focus(window_handle w);
void raise_window(window_handle w);
// The SDL_Window behind a window (null for a headless one), for the graphics device.
void* native_window(window_handle w);

// Moves the system pointer onto a point of the window's client area.
void move_os_cursor(window_handle w, int client_x, int client_y);
// Shows or hides the system pointer over the game's windows.
void show_os_cursor(bool show);

// ---- messages ----

// Takes the next message of the thread's queue (new SDL events are translated
// first). A posted quit comes only once every other message was taken.
bool peek_message(message& out);
// Posts the character message a key press produces when the key types a
// control character (Enter, Backspace, Tab, Escape, Ctrl with a letter);
// printable characters arrive from the text input as their own WM_CHAR.
bool translate_message(const message& m);
intptr_t dispatch_message(const message& m);
intptr_t send_message(window_handle w, unsigned id, uintptr_t wparam, intptr_t lparam);
void post_message(window_handle w, unsigned id, uintptr_t wparam, intptr_t lparam);
void post_quit_message(int exit_code);
// The default handling: WM_CLOSE destroys the window, everything else gives 0.
intptr_t def_window_proc(window_handle w, unsigned id, uintptr_t wparam, intptr_t lparam);
// Forgets every queued message and a posted quit.
void clear_message_queue();

// ---- keyboard ----

// Like GetAsyncKeyState: 0x8000 while the virtual key is held (also the left
// and right variants of Shift, Ctrl and Alt, and the mouse buttons). Read from
// the held table of platform/input.h, which the translated events feed: SDL's
// own keyboard state never sees pushed events.
int get_async_key_state(int vk);
// Like MapVirtualKey: scan code to virtual key (no left/right distinction; a
// keypad scan code gives its cursor key), virtual key to scan code, and
// virtual key to its unshifted character on a US layout (0 for none).
unsigned map_virtual_key(unsigned code, unsigned kind);
// The keyboard as a 256-byte state indexed by DirectInput scan code, extended
// keys at +128 (200 Up, 211 Delete, 157 right Ctrl), 0x80 for each held key.
void keyboard_dik_state(uint8_t state[256]);
// Queues the key message a key event of that DirectInput scan code gives to
// the first living window (a headless one too) and notes the key in the held
// table, as a real key would (the scripted input source).
void post_key_event(int dik, bool down);
// Queues the mouse messages a pointer at (x, y) of the first living window's
// picture with those buttons held (bit 0 left, 1 right, 2 middle) gives: a
// move, then a press or release for each button that changed, noted in the
// held table (the scripted input source).
void post_pointer_event(int x, int y, int buttons);
// The DirectInput scan code of an SDL scancode (0 for a key without one).
int dik_from_sdl_scancode(int sdl_scancode);

}  // namespace platform
