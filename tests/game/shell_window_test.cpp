// The shell over a real window (an X display): SDL events injected into the
// main window arrive in the rings as the game reads them, and the programs
// run until closed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include "core/core.h"
#include "game/game.h"
#include "platform/platform.h"
#include "tests/game/support/demo_folder.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

std::vector<int> exits;

class ShellWindow : public ::testing::Test {
protected:
    void SetUp() override {
        shell_reset();
        log_reset();
        exits.clear();
        process_exit = [](int code) { exits.push_back(code); };
        parse_command_line(qvrn_command_line, "-n -w1");
        ASSERT_EQ(create_main_window(1), 0);
        window_id = SDL_GetWindowID(static_cast<SDL_Window*>(native_window(main_window)));
        // Let the window settle (focus, exposure), then start from empty rings.
        for (int i = 0; i < 10; ++i) {
            pump_messages();
            sleep_ms(10);
        }
        typed_char_ring_clear();
        while (key_event_next()) {
        }
        shift_down = alt_down = 0;
    }
    void TearDown() override {
        video_stop();
        log_reset();
        shell_reset();
    }

    void key(SDL_Scancode code, bool down, uint16_t mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = window_id;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void tap(SDL_Scancode code, uint16_t mod = KMOD_NONE) {
        key(code, true, mod);
        key(code, false, mod);
    }
    void text(const char* s) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window_id;
        SDL_strlcpy(e.text.text, s, sizeof e.text.text);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void button(uint8_t which, bool down, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = window_id;
        e.button.button = which;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void window_event(uint8_t what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window_id;
        e.window.event = what;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static std::vector<int> drain(int (*next)()) {
        std::vector<int> out;
        for (int v; (v = next()) != 0;) out.push_back(v);
        return out;
    }

    uint32_t window_id = 0;
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
};

TEST_F(ShellWindow, OpensA640x480CaptionedWindow) {
    auto* sdl = static_cast<SDL_Window*>(native_window(main_window));
    ASSERT_NE(sdl, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    uint32_t flags = SDL_GetWindowFlags(sdl);
    EXPECT_FALSE(flags & SDL_WINDOW_BORDERLESS);
    EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(sdl)).rfind("QUORVEX (Version 1.00.05 of ", 0), 0u)
        << SDL_GetWindowTitle(sdl);
    EXPECT_EQ(screen_width, 640);
    EXPECT_EQ(screen_height, 480);
}

TEST_F(ShellWindow, TypedKeysArriveInTheRings) {
    // Keypad 5 with NumLock: the digit once, the text that follows dropped.
    tap(SDL_SCANCODE_KP_5, KMOD_NUM);
    text("5");
    // Shift+A: Shift in bit 16, the capital typed.
    key(SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT);
    tap(SDL_SCANCODE_A, KMOD_LSHIFT);
    text("A");
    key(SDL_SCANCODE_LSHIFT, false);
    // The arrows share the keypad's codes; Delete is 83; F11 is 87.
    tap(SDL_SCANCODE_UP);
    tap(SDL_SCANCODE_DELETE);
    tap(SDL_SCANCODE_F11);
    // Enter and Backspace type their control characters.
    tap(SDL_SCANCODE_RETURN);
    tap(SDL_SCANCODE_BACKSPACE);
    // A letter typed after all that.
    tap(SDL_SCANCODE_Q);
    text("q");
    EXPECT_EQ(drain(key_event_next), (std::vector<int>{76 << 8 | '5', 0x10000 | 30 << 8 | 'A', 72 << 8, 83 << 8,
                                                       87 << 8, 28 << 8 | 13, 14 << 8 | 8, 16 << 8 | 'q'}));
    EXPECT_EQ(drain(next_typed_char), (std::vector<int>{'5', 'A', 13, 8, 'q'}));
}

TEST_F(ShellWindow, AltF4DoesNothingAndAltKeysCarryBit17) {
    key(SDL_SCANCODE_LALT, true, KMOD_LALT);
    tap(SDL_SCANCODE_F4, KMOD_LALT);
    tap(SDL_SCANCODE_P, KMOD_LALT);
    key(SDL_SCANCODE_LALT, false);
    EXPECT_EQ(drain(key_event_next), (std::vector<int>{0x20000 | 25 << 8 | 'p'}));
    EXPECT_TRUE(window_alive(main_window));
    EXPECT_TRUE(exits.empty());
    tap(SDL_SCANCODE_F10);
    EXPECT_EQ(drain(key_event_next), (std::vector<int>{0x4400}));

    // Ctrl+Alt+C: ordinary key messages (Ctrl has its own event), Alt in bit 17, nothing typed.
    key(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
    key(SDL_SCANCODE_LALT, true, KMOD_LCTRL | KMOD_LALT);
    tap(SDL_SCANCODE_C, KMOD_LCTRL | KMOD_LALT);
    key(SDL_SCANCODE_LALT, false, KMOD_LCTRL);
    key(SDL_SCANCODE_LCTRL, false);
    EXPECT_EQ(drain(key_event_next), (std::vector<int>{29 << 8, 0x20000 | 46 << 8 | 'c'}));
    EXPECT_EQ(next_typed_char(), 0);
}

// Other windows coming and going on a shared display move its pointer over
// this window and take its focus: while the script drives the input, none
// of that may land between the script's messages (a scripted press then
// seen elsewhere, or with no button held, was a lost click) or let go of
// what the script holds.
TEST_F(ShellWindow, TheScriptStandsInForTheDisplaysPointerAndFocus) {
    auto display_input = [this](int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window_id;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = 7;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        button(SDL_BUTTON_RIGHT, true, x, y);
        button(SDL_BUTTON_RIGHT, false, x, y);
        window_event(SDL_WINDOWEVENT_LEAVE);
        window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    };
    auto mouse = input_create_device(input_interface_create(), input_kind::mouse, nullptr);
    // The script's focus from the start, whatever the display did before.
    input_script_enable(true);
    ASSERT_TRUE(input_has_focus());
    ASSERT_EQ(mouse->acquire(), input_ok);
    mouse_state m;
    mouse->read(&m);
    input_script_key(42, true);  // left Shift, held by the script
    const uint8_t inactive = window_inactive;  // as the display left it before the script
    input_script_pointer(200, 150, 1);
    display_input(320, 240);
    tap(SDL_SCANCODE_Q);
    text("q");
    pump_messages();
    EXPECT_EQ(cursor_x, 200);
    EXPECT_EQ(cursor_y, 150);
    EXPECT_EQ(mouse_buttons, 1);
    EXPECT_EQ(mouse_buttons_before, 0);
    EXPECT_EQ(get_async_key_state(VK_RBUTTON), 0);
    EXPECT_TRUE(input_has_focus());
    EXPECT_EQ(window_inactive, inactive);
    EXPECT_EQ(get_async_key_state(VK_LSHIFT), 0x8000);
    EXPECT_EQ(mouse->read(&m), input_ok);
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.buttons[0], 0x80);
    // The keyboard is not the pointer: its keys and text still arrive, with
    // the script's Shift still held.
    EXPECT_EQ(drain(key_event_next), (std::vector<int>{0x10000 | 16 << 8 | 'Q'}));
    EXPECT_EQ(drain(next_typed_char), (std::vector<int>{'q'}));
    input_script_pointer(200, 150, 0);
    input_script_key(42, false);
    pump_messages();
    EXPECT_EQ(mouse_buttons, 0);
    input_script_enable(false);
}

TEST_F(ShellWindow, FocusMouseAndClose) {
    window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    pump_messages();
    EXPECT_EQ(window_inactive, 1);
    window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    pump_messages();
    EXPECT_EQ(window_inactive, 0);

    button(SDL_BUTTON_RIGHT, true, 120, 90);
    pump_messages();
    EXPECT_EQ(mouse_buttons, 2);
    EXPECT_EQ(cursor_x, 120);
    EXPECT_EQ(cursor_y, 90);

    window_event(SDL_WINDOWEVENT_CLOSE);
    pump_messages();
    EXPECT_FALSE(window_alive(main_window));
    EXPECT_EQ(exits, (std::vector<int>{0}));
}

// ---- the programs in a window ----

std::string program(const char* name) { return std::string(QV_BINARY_DIR) + "/programs/" + name; }

// Starts the program in the folder, waits until it is ready (its shell has
// removed the stale qvFatalError.log the folder starts with, so its signal
// handler is in place) and until `ready` exists (holding `ready_text`, when
// given) when one is named, checks it still runs, sends SIGTERM and returns
// its exit code, or 128 plus the signal that ended it.
int run_until_sigterm(const qvtest::TempDir& dir, const std::vector<std::string>& argv, const char* ready,
                      const char* ready_text = nullptr) {
    if (!getenv("LSAN_OPTIONS"))
        setenv("LSAN_OPTIONS", (std::string("suppressions=") + QV_SOURCE_DIR + "/tools/lsan.supp").c_str(), 1);
    dir.write("qvFatalError.log", "stale");
    process p;
    {
        qvtest::ScopedCwd cwd(dir.path());
        p = start_process(argv);
    }
    if (!p.valid()) return -1000;
    auto waiting = [&] {
        return std::filesystem::exists(dir.path() / "qvFatalError.log") ||
               (ready && !std::filesystem::exists(dir.path() / ready)) ||
               (ready_text && qvtest::read_file(dir.path() / ready).find(ready_text) == std::string::npos);
    };
    for (int i = 0; i < 1200 && waiting(); ++i) sleep_ms(50);
    EXPECT_FALSE(waiting()) << "the program never became ready";
    int status = 0;
    EXPECT_EQ(waitpid(p.pid, &status, WNOHANG), 0) << "the program ended before it was asked to";
    kill(p.pid, SIGTERM);
    while (waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// SIGTERM ends the program in order (0) where it takes the signal in time,
// else the signal itself ends it once platform::quit_grace_ms is over: while
// it is still starting (creating the device can take that long under the
// sanitizers and a software OpenGL), or on a machine so busy that one frame
// outlasts the grace.
bool ended_on_sigterm(int code) { return code == 0 || code == 128 + SIGTERM; }

class Programs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qvtest::build_demo_folder(dir.path())); }
    qvtest::TempDir dir;
};

TEST_F(Programs, SinglePlayerWindowRunsUntilTerminated) {
    EXPECT_PRED1(ended_on_sigterm, run_until_sigterm(dir, {program("qvrn"), "-n", "-w1"}, nullptr));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "qvdebug.log"));
}

TEST_F(Programs, SinglePlayerDebugLog) {
    EXPECT_PRED1(ended_on_sigterm, run_until_sigterm(dir, {program("qvrn"), "-d2"}, "qvdebug.log"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "qvdebug.log"));
}

TEST_F(Programs, SinglePlayerStartsUpOnTheDemoData) {
    EXPECT_PRED1(ended_on_sigterm,
                 run_until_sigterm(dir, {program("qvrn"), "-n", "-w1", "-d2"}, "qvdebug.log", "init() completed"));
    std::string log = qvtest::read_file(dir.path() / "qvdebug.log");
    EXPECT_NE(log.find("Init new player object\n"), std::string::npos) << log;
    EXPECT_NE(log.find("init() completed\n"), std::string::npos) << log;
    // Closing the window (SIGTERM takes that path) skips the game shutdown.
    EXPECT_EQ(log.find("-- Game shutting down --"), std::string::npos) << log;
}

// FIFOs in place of the files the single-player program opens beside its
// data (the settings, the alliance table, the data tables' fault log, a
// music track): each is passed over with a line naming it, the program
// starts, and SIGTERM still ends it.
TEST_F(Programs, SinglePlayerStartsPastFifosInPlaceOfItsSideFiles) {
    std::filesystem::remove(dir.path() / "qvconfig.ini");
    std::filesystem::create_directories(dir.path() / "soundfx/music");
    const char* fifos[] = {"qvconfig.ini", "qv_alliance.log", "FatalError.log", "soundfx/music/fifo.ogg"};
    for (const char* name : fifos) ASSERT_EQ(::mkfifo((dir.path() / name).c_str(), 0644), 0) << name;
    EXPECT_PRED1(ended_on_sigterm,
                 run_until_sigterm(dir, {program("qvrn"), "-n", "-w1", "-d2"}, "qvdebug.log", "init() completed"));
    const std::string log = qvtest::read_file(dir.path() / "qvdebug.log");
    for (const char* line : {"qvconfig.ini is not a regular file", "qv_alliance.log is not a regular file",
                             "fifo.ogg is not a regular file: left out"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    for (const char* name : fifos) EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / name)) << name;
}

TEST_F(Programs, ClientConsoleWritesTheClientLog) {
    // Without a server address the kit cannot even join: a fatal error with
    // exit code 1, and the game shuts down in order (a server that does not
    // answer brings the connect-failed notice instead).
    process p;
    {
        qvtest::ScopedCwd cwd(dir.path());
        p = start_process({program("qvrnmp"), "-c", "-console", "-l2"});
    }
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(wait_process(p), 1);
    std::string log = qvtest::read_file(dir.path() / "qvdebug.log");
    EXPECT_NE(log.find("init() completed\n"), std::string::npos) << log;
    EXPECT_NE(log.find("FATAL ERROR: Server Connection Failed\n"), std::string::npos) << log;
    EXPECT_NE(log.find("-- Game shutting down --\n"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "qvsdebug.log"));
}

}  // namespace
