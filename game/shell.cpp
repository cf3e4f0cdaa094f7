/*
 * Runs the process from command line to exit and stands between the system's window and the game.
 * program_main does the static set-up and calls WinMain, which installs the hooks, parses the
 * command line, makes the window and runs game_main until it returns. Meanwhile pump_messages
 * feeds window messages to window_proc, which turns them into key events, typed characters, mouse
 * state and screen sizes held in globals, so long-running loops have to keep calling it. Drawing
 * goes through shell_gfx and calls into other modules through shell_hooks; either may be unset, so
 * both are tested before use.
 */
#include "game/shell.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/client_script.h"
#include "game/command_line.h"
#include "game/cutscene.h"
#include "game/startup.h"
#include "game/game_text.h"
#include "game/key_input.h"
#include "game/main_loop.h"
#include "game/sound_game.h"
#include "game/world_start.h"
#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "world/world.h"

using namespace platform;
using game_text::copy_text;
using game_text::leading_number;

int full_screen = 1;
window_handle main_window = nullptr;
char work_folder[260] = "";
int screen_width = 640, screen_height = 480;
// Derived from the screen size; change them through store_screen_size so that the three pairs stay
// in step.
int screen_half_width = 320, screen_half_height = 240;
int screen_centre_x = 320, screen_centre_y = 240;
// Client coordinates; -1 in both means the pointer has moved onto the window's frame.
int cursor_x = 0, cursor_y = 0;
// Bit 1 is the left button, 2 the right, 4 the middle.
int mouse_buttons = 0, mouse_buttons_before = 0;
uint8_t window_inactive = 0;
uint8_t cursor_visible = 1;
// Texture number of the off-screen picture, -1 for none. present_frame uses it only while
// virtual_backbuffer_on is set.
int virtual_backbuffer = -1;
int virtual_backbuffer_on = 0;
// Centres a 640x480 picture in a larger window: 1024x768 gives 192 and 144.
int frame_offset_x = 0, frame_offset_y = 0;
// Guards WindowResize in window mode 0. It is set while game_main runs and cleared during a mode
// change.
int resize_allowed = 0;

shell_renderer* shell_gfx = nullptr;
shell_hook_table shell_hooks{};

namespace {

// The one accelerator of the main window: Alt+F4 becomes a command that the
// window procedure does not handle, so Alt+F4 never closes the game.
constexpr int alt_f4_command = 58112;

// Only a flag: pump_messages applies keyboard_hook_swallows itself while it is set.
bool keyboard_hook_installed = false;
uint32_t last_present_ms = 0;

void end_process(int code) {
    // Closing the window skips the game shutdown, but the command state's crew
    // lives in handle tables that exit frees: it goes first, while they stand.
    if (gamer) {
        gamer->destroy(1);
        gamer = nullptr;
    }
    static_teardown();
    video_stop();
    std::fflush(nullptr);
    std::exit(code);
}

// ---- window helpers ----

bool is_key_message(unsigned id) {
    return id == WM_KEYDOWN || id == WM_KEYUP || id == WM_SYSKEYDOWN || id == WM_SYSKEYUP;
}

// True means the key press is used up, and the pump then neither translates nor dispatches it.
bool translate_accelerator(const message& m) {
    if (m.id != WM_SYSKEYDOWN || m.wparam != uintptr_t(VK_F4) || !(m.lparam & KF_ALTDOWN)) return false;
    send_message(m.window, WM_COMMAND, alt_f4_command, 0);
    return true;
}

void store_screen_size(int width, int height) {
    screen_width = width;
    screen_height = height;
    screen_half_width = screen_centre_x = width / 2;
    screen_half_height = screen_centre_y = height / 2;
}

// The key event of a key-down (Shift keys only note that Shift is down).
void key_down_event(intptr_t lparam, int vk, bool with_chars) {
    // Bits 16 to 23 of lparam hold the scan code; 42 and 54 are the left and right Shift keys.
    int scan = int((lparam >> 16) & 0xFF);
    if (scan == 42 || scan == 54) {
        shift_down = 1;
        return;
    }
    // The mapping gives letters in upper case, so without Shift they are lowered. The event holds
    // the scan code above the character: a plain A key has scan code 30 and character 97, which
    // makes 30 * 256 + 97 = 7777.
    int character = int(map_virtual_key(unsigned(vk), MAPVK_VK_TO_CHAR) & 0xFF);
    if (!shift_down) character = static_cast<unsigned char>(lower_ascii(static_cast<char>(character)));
    key_event_push(scan << 8 | character);
    if (!with_chars) return;
    // Each ordinary key-down decides afresh whether the WM_CHAR that follows it counts.
    drop_next_char = 0;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        // The digit is pushed here and the WM_CHAR that follows is dropped, or it would be typed
        // twice.
        typed_char_push('0' + (vk - VK_NUMPAD0));
        drop_next_char = 1;
        return;
    }
    // These are function and keypad keys that must not type anything. The gaps at 74 and 78, the
    // keypad's minus and plus, let those two characters through.
    bool function_or_keypad = (scan >= 59 && scan <= 67) || (scan >= 71 && scan <= 73) ||
                              (scan >= 75 && scan <= 77) || (scan >= 79 && scan <= 83) || scan == 87 || scan == 88;
    if (function_or_keypad) drop_next_char = 1;
}


// True for modes 1 and 2. Mode 1 also sets full_screen, so the two tests are not opposites.
bool windowed() { return window_mode != 0; }

}  // namespace

// Held as a pointer so that another function can take its place; shell_reset puts end_process
// back.
void (*process_exit)(int code) = end_process;

// The default is written first, so a false return leaves 640x480 in the outputs and not the
// caller's values. "1024x768" parses; "1024" and "1024X768" fail for want of a small x.
bool parse_resolution(std::string_view text, int& width, int& height) {
    width = 640;
    height = 480;
    size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    long long w = leading_number(text.substr(0, x));
    long long h = leading_number(text.substr(x + 1));
    // A size no display could show is a damaged setting, not a window size.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The parse result can be ignored, because a bad setting has already become 640x480.
void configured_resolution(int& width, int& height) {
    config.load();
    const char* text = config.resolution();
    parse_resolution(text ? text : "640x480", width, height);
}


// ---- the window procedure ----

intptr_t window_proc(window_handle window, unsigned message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
        case WM_CREATE:
            // Stored here because create_main_window keeps the handle only in a local variable,
            // and messages may need main_window before creation has returned.
            main_window = window;
            return 0;
        case WM_DESTROY:
            if (multiplayer_program) log_printf("Received WM_DESTROY\n");
            // graphics_shutdown calls this hook again when a renderer exists, so the hook has to
            // bear a second call.
            if (shell_hooks.terrain_stop) shell_hooks.terrain_stop();
            graphics_shutdown();
            if (multiplayer_program) {
                // Deleted only after graphics_shutdown has released the device through it. The
                // null pointer keeps later messages from using it.
                delete shell_gfx;
                shell_gfx = nullptr;
            }
            // The pump meets the resulting WM_QUIT and ends the process there.
            post_quit_message(0);
            return 0;
        case WM_SIZE:
            if (wparam == SIZE_MINIMIZED) {
                // Minimising marks the device lost, and the next message with a real size resets
                // it. Returning here also keeps the last usable screen size.
                if (shell_gfx && shell_gfx->is_direct3d()) shell_gfx->set_device_lost(true);
                return 0;
            }
            store_screen_size(int(lparam & 0xFFFF), int((lparam >> 16) & 0xFFFF));
            if (shell_gfx && shell_gfx->is_direct3d() && shell_gfx->device_lost()) {
                // Drawing into a texture has to end before the device is reset.
                shell_gfx->end_render_to_texture();
                shell_gfx->reset_device();
            }
            return 0;
        case WM_SETFOCUS:
            // Mode 0 leaves window_inactive alone, both here and when focus is lost.
            if (windowed()) window_inactive = 0;
            if (shell_gfx) shell_gfx->flip(-1, 0, 0);
            return 0;
        case WM_KILLFOCUS:
            if (windowed()) window_inactive = 1;
            return 0;
        case WM_SETCURSOR:
            if (!shell_gfx || console_mode) return def_window_proc(window, message, wparam, lparam);
            // The renderer shows its own cursor, so the system's is hidden. The answer 1 tells the
            // system that the cursor is dealt with.
            show_os_cursor(false);
            shell_gfx->show_cursor(cursor_visible != 0);
            return 1;
        case WM_NCMOUSEMOVE:
            // While a button is held the position stays, so a drag across the frame does not lose
            // its place.
            if (mouse_buttons == 0) cursor_x = cursor_y = -1;
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            // Saved on plain moves too: a left press gives before 0 and now 1, and the next move
            // makes both 1.
            mouse_buttons_before = mouse_buttons;
            mouse_buttons = ((wparam & MK_LBUTTON) ? 1 : 0) | ((wparam & MK_RBUTTON) ? 2 : 0) |
                            ((wparam & MK_MBUTTON) ? 4 : 0);
            // The signed casts keep positions left of or above the window negative: 0xFFFB becomes
            // -5.
            cursor_x = int16_t(lparam & 0xFFFF);
            cursor_y = int16_t((lparam >> 16) & 0xFFFF);
            if (window_mode == 0 && shell_gfx) shell_gfx->set_cursor_position(cursor_x, cursor_y);
            return 0;
        case WM_KEYDOWN:
            key_down_event(lparam, int(wparam), true);
            return 0;
        case WM_KEYUP:
            if (wparam == uintptr_t(VK_SHIFT)) shift_down = 0;
            if (wparam == uintptr_t(VK_MENU)) alt_down = 0;
            return 0;
        case WM_CHAR:
            // The flag is not cleared here but by the next ordinary key-down, so everything typed
            // by the current one is dropped.
            if (drop_next_char) return 0;
            if (wparam & 0xFF) typed_char_push(int(wparam & 0xFF));
            return 0;
        // Keys pressed with Alt held give a key event but no typed character. F10 arrives as a
        // system key even without Alt; 0x4400 is its scan code 68 above an empty character.
        case WM_SYSKEYDOWN:
            // Nothing reaches the default handling, so F10 and Alt never open a system menu.
            if (wparam == uintptr_t(VK_MENU)) alt_down = 8;
            else if (wparam == uintptr_t(VK_F10)) key_event_push(0x4400);
            else if (alt_down) key_down_event(lparam, int(wparam), false);
            return 0;
        case WM_SYSKEYUP:
            if (wparam == uintptr_t(VK_MENU)) alt_down = 0;
            return 0;
        // Answered here because the default handling of WM_SYSCHAR looks for a menu shortcut and
        // beeps when there is none.
        case WM_SYSCHAR:
        case WM_EXITSIZEMOVE:
        case WM_ACTIVATEAPP:
            return 0;
        default:
            return def_window_proc(window, message, wparam, lparam);
    }
}

// ---- the pump ----

int pump_messages() {
    // Runs on every pump, so sound is also served during long work that only pumps messages.
    if (sound_device) sound_device->update();
    // SIGINT and SIGTERM close the window as its close box would.
    if (quit_signal_received() && window_alive(main_window)) {
        // Cleared first, so one signal asks for one close.
        clear_quit_signal();
        destroy_window(main_window);
    }
    message m;
    while (peek_message(m)) {
        if (m.id == WM_QUIT) {
            if (multiplayer_program) {
                log_printf("Received WM_QUIT\n");
                // The script and the server are closed before process_exit, which by default does
                // not return.
                client_script_finish();
                if (shell_hooks.mp_server_close) shell_hooks.mp_server_close();
            }
            process_exit(int(m.wparam));
            // Reached only when process_exit has been replaced by a function that returns; the
            // quit message is not dispatched.
            continue;
        }
        // Swallowed keys are dropped before translation, so they yield neither a key event nor a
        // character.
        if (keyboard_hook_installed && is_key_message(m.id) &&
            keyboard_hook_swallows(full_screen != 0, m.id, int(m.wparam), (m.lparam & KF_ALTDOWN) != 0,
                                   (get_async_key_state(VK_CONTROL) & 0x8000) != 0))
            continue;
        if (translate_accelerator(m)) continue;
        translate_message(m);
        dispatch_message(m);
    }
    return 1;
}

void wait_for_buttons_released() {
    // Only the pump changes mouse_buttons. The window test ends the wait when the window is gone,
    // since no release could arrive any more.
    while (mouse_buttons != 0 && window_alive(main_window)) {
        pump_messages();
        platform::sleep_ms(10);
    }
}

void pump_and_tick() {
    pump_messages();
    if (shell_hooks.pump_mp_tick) shell_hooks.pump_mp_tick();
}

// Applies to full screen only: Ctrl+Esc, Alt+Tab, Alt+Esc and the Windows keys are kept from the
// system. Either Windows key is swallowed both going down and coming up.
bool keyboard_hook_swallows(bool full_screen_flag, unsigned message, int vk, bool alt_flag, bool ctrl_held) {
    if (!full_screen_flag) return false;
    if (vk == VK_ESCAPE && ctrl_held) return true;
    if ((vk == VK_TAB || vk == VK_ESCAPE) && alt_flag) return true;
    return (vk == VK_LWIN || vk == VK_RWIN) && (message == WM_KEYDOWN || message == WM_KEYUP);
}

void accessibility_keys(bool) {}

// ---- frames and the window's size ----

bool present_frame_due(uint32_t now_ms, uint32_t last_present_ms, bool other_window_active, bool multiplayer) {
    // Without focus the single-player program presents nothing, while a multiplayer one goes on at
    // 40 ms or more between frames, at most 25 a second. With focus 2 ms are enough.
    if (other_window_active && !multiplayer) return false;
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFFE to 3 is 5 ms.
    uint32_t since = now_ms - last_present_ms;
    if (other_window_active && since < 40) return false;
    return since >= 2;
}

void present_frame() {
    if (!shell_gfx) return;
    uint32_t now = time_ms();
    // A skipped frame leaves last_present_ms alone, so the waiting time adds up until a frame is
    // due.
    if (!present_frame_due(now, last_present_ms, !window_has_focus(main_window), multiplayer_program)) return;
    // The scene is closed around the flip and opened again after it, so callers can go on drawing
    // into an open scene.
    if (virtual_backbuffer_on) shell_gfx->end_scene();
    shell_gfx->flip(virtual_backbuffer_on ? virtual_backbuffer : -1, frame_offset_x, frame_offset_y);
    if (virtual_backbuffer_on) shell_gfx->begin_scene();
    last_present_ms = now;
}

void keep_window_placement(window_handle window) {
    int width = 640, height = 480;
    if (windowed()) {
        window_client_size(window, width, height);
        accessibility_keys(true);
    } else {
        configured_resolution(width, height);
        accessibility_keys(false);
    }
    // A window smaller than 640x480 gets offset 0, not a negative one.
    frame_offset_x = std::max(0, (width - 640) / 2);
    frame_offset_y = std::max(0, (height - 480) / 2);
}

void WindowResize(int width, int height) {
    width = std::max(width, 640);
    height = std::max(height, 480);
    // Cleared even when the call goes on to change nothing.
    if (shell_hooks.texture_cache_clear) shell_hooks.texture_cache_clear();
    if (window_mode == 0) {
        if (!resize_allowed || (width == screen_width && height == screen_height)) return;
        // Closed during the change, so a resize that comes in meanwhile returns at the test above.
        resize_allowed = 0;
        set_window_display_mode(main_window, width, height);
        store_screen_size(width, height);
        if (shell_gfx) shell_gfx->reload_textures();
        keep_window_placement(main_window);
        if (shell_gfx) {
            // The new mode has to be set before the reset that puts it into effect.
            shell_gfx->set_display_mode(width, height, 32, true);
            shell_gfx->reset_device();
        }
        resize_allowed = 1;
        return;
    }
    // The configured size wins; the arguments only stand when it is missing.
    const char* text = config.resolution();
    // Text that does not parse gives 640x480, because parse_resolution writes its default first.
    if (text && *text) parse_resolution(text, width, height);
    // Mode 1 covers the desktop, so the desktop's size replaces both the setting and the
    // arguments.
    if (window_mode == 1) desktop_size(width, height);
    set_window_client_size(main_window, width, height, window_mode == 1);
    int client_w = width, client_h = height;
    // Read back because the system may grant a different size than was asked for; the picture must
    // fit the real one.
    window_client_size(main_window, client_w, client_h);
    store_screen_size(client_w, client_h);
    keep_window_placement(main_window);
    if (shell_gfx) shell_gfx->reset_device();
}

void place_os_cursor() { move_os_cursor(main_window, cursor_x, cursor_y); }

void set_cursor_visible(bool flag) {
    // Only a change reaches the renderer.
    if (uint8_t(flag) == cursor_visible) return;
    cursor_visible = flag;
    if (shell_gfx) shell_gfx->show_cursor(flag);
}

// Can run more than once, as when the window is destroyed and WinMain then finishes. Models and
// cached textures are freed even without a renderer. With one, the scene ends first and the device
// goes last, after the texture and the terrain that depend on it.
void graphics_shutdown() {
    if (shell_hooks.free_preloaded_models) shell_hooks.free_preloaded_models();
    if (shell_hooks.free_preloaded_person_models) shell_hooks.free_preloaded_person_models();
    if (shell_hooks.texture_cache_clear) shell_hooks.texture_cache_clear();
    if (!shell_gfx) return;
    shell_gfx->end_scene();
    if (virtual_backbuffer >= 0) shell_gfx->release_texture(virtual_backbuffer);
    // Forgotten at once, so a second call does not release the texture again.
    virtual_backbuffer = -1;
    if (shell_hooks.terrain_stop) shell_hooks.terrain_stop();
    shell_gfx->release_device();
}

// Start-up asks for the logo before and after the main window is made;
// the player sees it once, at the first of those calls.
bool logo_movie_played = false;

void play_logo_movie() {
    if (program_log || no_logo || logo_movie_played) return;
    // Set before the attempt, so a missing movie is reported once and not tried again.
    logo_movie_played = true;
    pump_messages();
    copy_text(work_folder, current_folder());
    char path[400];
    std::snprintf(path, sizeof path, "%s\\gfx\\avi\\%s.avi", work_folder, "qvlogo");
    if (!file_exists(path))
        log_printf("Logo movie %s not found: skipped\n", path);
    else if (shell_hooks.cutscene_play)
        shell_hooks.cutscene_play(path);
    else
        log_printf("No movie player: %s skipped\n", path);
    pump_messages();
}

// ---- WinMain ----

int create_main_window(int) {
    // Registering the window class empties both rings.
    typed_char_ring = key_ring{};
    // Keys typed earlier, for instance during the logo movie, are lost here.
    key_event_ring = key_ring{};

    char title[160];
    std::snprintf(title, sizeof title, "%s %s(Version %s%s of %s)", "QUORVEX", "", game_version, "", __DATE__);

    int width = 640, height = 480;
    configured_resolution(width, height);

    // The console needs no display: the dedicated server's window, and a
    // client's run with -console (a player without a screen: tests, bots),
    // are headless.
    bool headless = console_mode && (dedicated_server || network_client);
    std::string error;
    // A headless run skips the video start and passes the flag on to create_window.
    if (!headless && !video_start(&error)) {
        std::fprintf(stderr, "%s: no video display could be opened (%s)\n",
                     multiplayer_program ? "qvrnmp" : "qvrn", error.c_str());
        log_printf("No video display could be opened (%s)\n", error.c_str());
        return -2;
    }
    // Mode 1 is a borderless window, mode 2 has a caption, and other values mean full screen.
    window_style style = window_mode == 1   ? window_style::popup
                         : window_mode == 2 ? window_style::captioned
                                            : window_style::full_screen;
    window_handle window = create_window(title, width, height, style, headless, window_proc, &error);
    if (!window) {
        std::fprintf(stderr, "%s: the main window could not be created (%s)\n",
                     multiplayer_program ? "qvrnmp" : "qvrn", error.c_str());
        video_stop();
        return -2;
    }
    show_window(window);
    return 0;
}

int program_main(std::span<const static_setup_step> setup_steps, const command_line_table& program, int argc,
                 char** argv) {
    install_quit_signal_handler();
    // A set-up step may ask to quit, which counts as success and returns 0. Another non-zero code
    // goes back unchanged as the program's result, without entering WinMain.
    int code = static_setup_run(setup_steps);
    if (code == static_setup_quit) {
        clear_quit_signal();  // taken: the set-up ended in order
        return 0;
    }
    if (code != 0) return code;
    code = WinMain(program, join_arguments(argc, argv).c_str(), 1);
    static_teardown();
    return code;
}

void program_hooks_install(bool multiplayer) {
    // The logs below the application reach its pump and its window through these.
    log_hooks.pump_messages = [] { pump_messages(); };
    // The handle is read when the hook is called, so installing it before the window exists is
    // fine.
    log_hooks.raise_main_window = [] { raise_window(main_window); };
    // A lost device waits for its return with the window still answering.
    gfxDeviceHooks.pumpMessages = [] { pump_messages(); };
    sound_game_install();
    // What the object code, the factory and the restart take from the game.
    world_imports_install(multiplayer);
    // New game opens the roster screen of the front end.
    new_game_screens_hook = [](int active, int back) {
        active_screen = static_cast<int16_t>(active);
        return_screen = static_cast<int16_t>(back);
    };
    // A rebuilt command state keeps the screen the front end shows.
    rebuild_active_screen = &active_screen;
    // The player-state file keeps the front end's return screen.
    player_state_hooks.return_screen = [] { return return_screen; };
    player_state_hooks.set_return_screen = [](int16_t screen) { return_screen = screen; };
    player_state_hooks.save_game_image = save_game_take;
    // Only the single-player program plays movies.
    shell_hooks.cutscene_play = multiplayer ? nullptr : cutscene_play;
}

// Returns 2 when the client script cannot be opened, create_main_window's code when there is no
// window, and otherwise 0.
int WinMain(const command_line_table& program, const char* command_line, int show_command) {
    // Before anything else, so that a signal at any moment ends in an orderly close.
    install_quit_signal_handler();
    program_hooks_install(program.multiplayer);
    remove_file("qvFatalError.log");
    // Parsed before the script, the logo and the window, which depend on the modes it sets.
    parse_command_line(program, command_line ? command_line : "");
    if (!client_script_open()) return 2;
    // The configuration was read before the log could exist.
    if (!config.load_fault.empty()) log_printf("%s", config.load_fault.c_str());
    if (!program.multiplayer) play_logo_movie();

    // Mode 1 counts as full screen here although it is a window, so the system keys are swallowed
    // there as well.
    full_screen = window_mode == 0 || window_mode == 1;
    accessibility_keys(!full_screen);
    keyboard_hook_installed = true;

    int code = create_main_window(show_command);
    if (code != 0) return code;
    // Opening a resource set can take long: keep the window answering.
    resfs_pump_messages = [] { pump_messages(); };

    // Does nothing when the logo was tried before the window was made. In the multiplayer program
    // this is the first call, but with no movie hook it can only log.
    play_logo_movie();
    pump_messages();

    elapsed_ms();
    resize_allowed = 1;
    game_main();
    resize_allowed = 0;

    post_quit_message(0);
    graphics_shutdown();
    keyboard_hook_installed = false;
    accessibility_keys(true);
    // The quit message posted above is met here, so with the default process_exit the process ends
    // inside this call with code 0. The lines below run only when process_exit has been replaced
    // by a function that returns.
    pump_messages();
    video_stop();
    return 0;
}

// Puts the shell back to its start values for another run in the same process. It releases neither
// device nor textures and does not destroy the window, so graphics_shutdown belongs before it.
void shell_reset() {
    program_mode_reset();
    command_line_reset();
    key_input_reset();
    full_screen = 1;
    main_window = nullptr;
    work_folder[0] = 0;
    logo_movie_played = false;
    store_screen_size(640, 480);
    cursor_x = cursor_y = 0;
    mouse_buttons = mouse_buttons_before = 0;
    window_inactive = 0;
    cursor_visible = 1;
    virtual_backbuffer = -1;
    virtual_backbuffer_on = 0;
    frame_offset_x = frame_offset_y = 0;
    resize_allowed = 0;
    delete shell_gfx;
    shell_gfx = nullptr;
    // The hooks are gone after this; program_hooks_install has to run again before they are
    // needed.
    shell_hooks = shell_hook_table{};
    resfs_pump_messages = [] {};
    log_hooks = log_host_hooks{};
    process_exit = end_process;
    keyboard_hook_installed = false;
    last_present_ms = 0;
    clear_quit_signal();
}
