// The shell without a display: rings, the window procedure's key handling,
// the pump, the throttle of present_frame, resizing, and the programs run
// headless.
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/core.h"
#include "game/game.h"
#include "platform/platform.h"
#include "tests/game/support/demo_folder.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

// Exit codes that reached process_exit instead of ending the test.
std::vector<int> exits;

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        shell_reset();
        log_reset();
        clear_message_queue();
        exits.clear();
        process_exit = [](int code) { exits.push_back(code); };
    }
    void TearDown() override {
        if (window_alive(main_window)) {
            multiplayer_program = false;
            destroy_window(main_window);
        }
        clear_message_queue();
        log_reset();
        shell_reset();
    }
    // A headless main window run by the shell's window procedure.
    void open_window(int mode = 2) {
        window_mode = mode;
        main_window = create_window("test", 640, 480, window_style::captioned, true, window_proc, nullptr);
        ASSERT_NE(main_window, nullptr);
    }
    static intptr_t key_lparam(int scan, bool up = false) {
        return 1 | (intptr_t(scan) << 16) | (up ? KF_REPEAT | KF_UP : 0);
    }
    void key(unsigned id, int vk, int scan) { send_message(main_window, id, uintptr_t(vk), key_lparam(scan)); }
    void chr(int c) { send_message(main_window, WM_CHAR, uintptr_t(c), 1); }
    static std::vector<int> drain(int (*next)()) {
        std::vector<int> out;
        for (int v; (v = next()) != 0;) out.push_back(v);
        return out;
    }

    std::string trace;  // what a recording renderer was asked
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
};

TEST_F(Shell, RingsKeepOrderAcrossTheWrapAndDropThe16thUnread) {
    for (int round = 0; round < 3; ++round) {
        for (int i = 1; i <= 10; ++i) typed_char_push(i);
        EXPECT_EQ(drain(next_typed_char), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    }
    for (int i = 1; i <= 16; ++i) typed_char_push(i);
    std::vector<int> kept = drain(next_typed_char);
    ASSERT_EQ(kept.size(), 15u);  // the ring never reads as empty after a full push
    EXPECT_EQ(kept.back(), 15);

    for (int i = 1; i <= 20; ++i) key_event_push(i << 8);
    EXPECT_EQ(drain(key_event_next).size(), 15u);

    typed_char_push('a');
    typed_char_ring_clear();
    EXPECT_EQ(next_typed_char(), 0);
}

TEST_F(Shell, KeyEventsCarryShiftAndAltBits) {
    shift_down = 1;
    key_event_push(0x1E41);
    alt_down = 8;
    key_event_push(0x1E41);
    shift_down = 0;
    key_event_push(0x1E61);
    EXPECT_EQ(drain(key_event_next), (std::vector<int>{0x11E41, 0x31E41, 0x21E61}));
}

TEST_F(Shell, KeyDownsBecomeEventsAndCharacters) {
    open_window();
    // A letter: lower case without Shift; its character message follows.
    key(WM_KEYDOWN, 'P', 25);
    chr('p');
    // Shift alone queues nothing but marks the next event.
    key(WM_KEYDOWN, VK_SHIFT, 42);
    key(WM_KEYDOWN, 'P', 25);
    chr('P');
    send_message(main_window, WM_KEYUP, VK_SHIFT, key_lparam(42, true));
    // Keypad 5 with NumLock: '5' once, its character message dropped.
    key(WM_KEYDOWN, VK_NUMPAD0 + 5, 76);
    chr('5');
    // F1 and the arrows type nothing (their character messages, if any, are dropped).
    key(WM_KEYDOWN, VK_F1, 59);
    chr('x');
    key(WM_KEYDOWN, VK_UP, 72);
    // Enter types its control character.
    key(WM_KEYDOWN, VK_RETURN, 28);
    chr(13);
    EXPECT_EQ(drain(key_event_next),
              (std::vector<int>{25 << 8 | 'p', 0x10000 | 25 << 8 | 'P', 76 << 8 | '5', 59 << 8, 72 << 8, 28 << 8 | 13}));
    EXPECT_EQ(drain(next_typed_char), (std::vector<int>{'p', 'P', '5', 13}));
}

TEST_F(Shell, AltKeysGoThroughSystemMessagesAndAltF4DoesNothing) {
    open_window();
    post_message(main_window, WM_SYSKEYDOWN, VK_MENU, key_lparam(56) | KF_ALTDOWN);
    post_message(main_window, WM_SYSKEYDOWN, 'P', key_lparam(25) | KF_ALTDOWN);
    post_message(main_window, WM_SYSKEYDOWN, VK_F4, key_lparam(62) | KF_ALTDOWN);
    post_message(main_window, WM_SYSKEYUP, VK_MENU, key_lparam(56, true));
    post_message(main_window, WM_SYSKEYDOWN, VK_F10, key_lparam(68));
    pump_messages();
    EXPECT_EQ(drain(key_event_next), (std::vector<int>{0x20000 | 25 << 8 | 'p', 0x4400}));
    EXPECT_TRUE(window_alive(main_window));
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(alt_down, 0);
}

TEST_F(Shell, FullScreenHookSwallowsTaskSwitchKeys) {
    struct {
        bool full;
        unsigned msg;
        int vk;
        bool alt, ctrl, swallowed;
    } cases[] = {
        {true, WM_SYSKEYDOWN, VK_TAB, true, false, true},     {false, WM_SYSKEYDOWN, VK_TAB, true, false, false},
        {true, WM_KEYDOWN, VK_TAB, false, false, false},      {true, WM_SYSKEYDOWN, VK_ESCAPE, true, false, true},
        {true, WM_KEYDOWN, VK_ESCAPE, false, true, true},     {true, WM_KEYDOWN, VK_ESCAPE, false, false, false},
        {true, WM_KEYDOWN, VK_LWIN, false, false, true},      {true, WM_KEYUP, VK_RWIN, false, false, true},
        {true, WM_SYSKEYDOWN, VK_LWIN, true, false, false},   {false, WM_KEYDOWN, VK_LWIN, false, false, false},
        {true, WM_KEYDOWN, 'A', false, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyboard_hook_swallows(c.full, c.msg, c.vk, c.alt, c.ctrl), c.swallowed)
            << c.full << " " << c.msg << " " << c.vk;
}

TEST_F(Shell, MouseAndFocusMessages) {
    open_window(2);
    send_message(main_window, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 100 | (50 << 16));
    EXPECT_EQ(mouse_buttons, 1);
    EXPECT_EQ(cursor_x, 100);
    EXPECT_EQ(cursor_y, 50);
    send_message(main_window, WM_NCMOUSEMOVE, 0, 0);  // held button: the cursor stays
    EXPECT_EQ(cursor_x, 100);
    send_message(main_window, WM_MOUSEMOVE, MK_RBUTTON | MK_MBUTTON, 3 | (4 << 16));
    EXPECT_EQ(mouse_buttons, 6);
    EXPECT_EQ(mouse_buttons_before, 1);
    send_message(main_window, WM_MOUSEMOVE, 0, 3 | (4 << 16));
    send_message(main_window, WM_NCMOUSEMOVE, 0, 0);
    EXPECT_EQ(cursor_x, -1);
    EXPECT_EQ(cursor_y, -1);

    send_message(main_window, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(window_inactive, 1);
    send_message(main_window, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(window_inactive, 0);
    window_mode = 0;  // full screen never marks itself inactive
    send_message(main_window, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(window_inactive, 0);
}

TEST_F(Shell, CloseDestroysThenQuitsWithCode0) {
    debug_log_open();
    open_window();
    post_message(main_window, WM_CLOSE, 0, 0);
    pump_messages();
    EXPECT_FALSE(window_alive(main_window));
    EXPECT_EQ(exits, (std::vector<int>{0}));
    EXPECT_EQ(qvtest::read_file(dir.path() / "qvsdebug.log"), "Received WM_DESTROY\nReceived WM_QUIT\n");
}

TEST_F(Shell, ATerminationSignalClosesTheWindow) {
    open_window();
    install_quit_signal_handler();
    std::raise(SIGTERM);
    EXPECT_TRUE(window_alive(main_window));  // nothing happens inside the handler
    pump_messages();
    EXPECT_FALSE(window_alive(main_window));
    EXPECT_EQ(exits, (std::vector<int>{0}));
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

// The set-up steps of ASignalDuringTheStaticSetUpTakesTheQuitPath: SIGTERM arrives inside the first one.
const static_setup_step signal_steps[] = {{"signal", [] { return std::raise(SIGTERM); }, nullptr}};

TEST_F(Shell, ASignalDuringTheStaticSetUpTakesTheQuitPath) {
    // The dedicated server's console needs no display. Without the handler in
    // place before the first step, the signal would kill the program; with
    // it, the first pump after the window opens closes it and the quit path
    // ends the process with 0.
    char name[] = "qvrnmp", server[] = "-s", console[] = "-console";
    char* argv[] = {name, server, console};
    EXPECT_EXIT(
        {
            shell_reset();  // the real quit path
            // The pump's quit or, when the set-up itself stops on the signal, program_main's 0.
            std::exit(program_main(signal_steps, qvrnmp_command_line, 3, argv));
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Shell, PresentThrottle) {
    struct {
        uint32_t now, last;
        bool other_active, multiplayer, due;
    } cases[] = {
        {1000, 999, false, true, false},  {1000, 998, false, true, true},  {1000, 961, true, true, false},
        {1000, 960, true, true, true},    {1000, 500, true, false, false}, {1, 0xFFFFFFF0u, false, true, true},
        {5, 0xFFFFFFF0u, true, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(present_frame_due(c.now, c.last, c.other_active, c.multiplayer), c.due) << c.now << " " << c.last;
}

struct recording_renderer : shell_renderer {
    std::string* trace;
    explicit recording_renderer(std::string* t) : trace(t) {}
    void flip(int texture, int x, int y) override {
        *trace += "flip(" + std::to_string(texture) + "," + std::to_string(x) + "," + std::to_string(y) + ") ";
    }
    void begin_scene() override { *trace += "begin "; }
    void end_scene() override { *trace += "end "; }
    void reset_device() override { *trace += "reset "; }
    void show_cursor(bool show) override { *trace += show ? "cursor-on " : "cursor-off "; }
};

TEST_F(Shell, PresentFlipsTheVirtualBackBufferCentred) {
    open_window();
    present_frame();  // without a renderer: nothing
    shell_gfx = new recording_renderer(&trace);
    virtual_backbuffer = 7;
    virtual_backbuffer_on = 1;
    frame_offset_x = 80;
    frame_offset_y = 60;
    present_frame();
    EXPECT_EQ(trace, "end flip(7,80,60) begin ");
    trace.clear();
    sleep_ms(3);
    virtual_backbuffer_on = 0;
    present_frame();
    EXPECT_EQ(trace, "flip(-1,80,60) ");

    trace.clear();
    set_cursor_visible(true);  // unchanged: no call
    set_cursor_visible(false);
    EXPECT_EQ(trace, "cursor-off ");
}

TEST_F(Shell, WindowedResizeFollowsTheConfiguredResolution) {
    open_window(2);
    WindowResize(800, 600);  // no Resolution configured: the arguments stand
    EXPECT_EQ(screen_width, 800);
    EXPECT_EQ(screen_height, 600);
    EXPECT_EQ(screen_centre_x, 400);
    EXPECT_EQ(frame_offset_x, 80);
    EXPECT_EQ(frame_offset_y, 60);
    WindowResize(320, 200);  // never below 640x480
    EXPECT_EQ(screen_width, 640);
    EXPECT_EQ(frame_offset_x, 0);

    dir.write("qvconfig.ini", "[config]\nResolution=1024x768\n");
    config.build();
    WindowResize(800, 600);
    config.tear_down();
    EXPECT_EQ(screen_width, 1024);
    EXPECT_EQ(screen_height, 768);
    EXPECT_EQ(frame_offset_y, 144);
}

TEST_F(Shell, FullScreenResizeOnlyWhileAllowed) {
    open_window(0);
    shell_gfx = new recording_renderer(&trace);
    WindowResize(1024, 768);
    EXPECT_EQ(screen_width, 640);
    resize_allowed = 1;
    WindowResize(1024, 768);
    EXPECT_EQ(screen_width, 1024);
    EXPECT_EQ(screen_height, 768);
    EXPECT_EQ(resize_allowed, 1);
    EXPECT_EQ(trace, "reset ");
    trace.clear();
    WindowResize(1024, 768);  // same size: nothing
    EXPECT_EQ(trace, "");
}

TEST(KeyTable, OneTableServesKeyMessagesAndTheDeviceState) {
    struct {
        SDL_Scancode key;
        int dik;
    } keys[] = {
        {SDL_SCANCODE_ESCAPE, 1},  {SDL_SCANCODE_1, 2},       {SDL_SCANCODE_0, 11},      {SDL_SCANCODE_Q, 16},
        {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_LCTRL, 29},  {SDL_SCANCODE_A, 30},      {SDL_SCANCODE_LSHIFT, 42},
        {SDL_SCANCODE_Z, 44},      {SDL_SCANCODE_RSHIFT, 54}, {SDL_SCANCODE_LALT, 56},   {SDL_SCANCODE_F1, 59},
        {SDL_SCANCODE_F10, 68},    {SDL_SCANCODE_KP_8, 72},   {SDL_SCANCODE_KP_PERIOD, 83},
        {SDL_SCANCODE_F11, 87},    {SDL_SCANCODE_F12, 88},    {SDL_SCANCODE_KP_ENTER, 156},
        {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_RALT, 184},  {SDL_SCANCODE_UP, 200},    {SDL_SCANCODE_LEFT, 203},
        {SDL_SCANCODE_RIGHT, 205}, {SDL_SCANCODE_DOWN, 208},  {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_LGUI, 219},
        {SDL_SCANCODE_AUDIONEXT, 0},
    };
    for (const auto& k : keys) EXPECT_EQ(dik_from_sdl_scancode(k.key), k.dik) << int(k.key);
    EXPECT_EQ(dik_from_sdl_scancode(-1), 0);
    EXPECT_EQ(dik_from_sdl_scancode(100000), 0);
}

TEST(KeyTable, VirtualKeyMappings) {
    // Scan code to virtual key: no left/right distinction, keypad codes give cursor keys.
    EXPECT_EQ(map_virtual_key(72, MAPVK_VSC_TO_VK), unsigned(VK_UP));
    EXPECT_EQ(map_virtual_key(83, MAPVK_VSC_TO_VK), unsigned(VK_DELETE));
    EXPECT_EQ(map_virtual_key(42, MAPVK_VSC_TO_VK), unsigned(VK_SHIFT));
    EXPECT_EQ(map_virtual_key(54, MAPVK_VSC_TO_VK), unsigned(VK_SHIFT));
    EXPECT_EQ(map_virtual_key(29, MAPVK_VSC_TO_VK), unsigned(VK_CONTROL));
    EXPECT_EQ(map_virtual_key(30, MAPVK_VSC_TO_VK), unsigned('A'));
    EXPECT_EQ(map_virtual_key(0, MAPVK_VSC_TO_VK), 0u);
    EXPECT_EQ(map_virtual_key(VK_NUMPAD0 + 8, MAPVK_VK_TO_VSC), 72u);
    // Virtual key to its unshifted character.
    EXPECT_EQ(map_virtual_key('A', MAPVK_VK_TO_CHAR), unsigned('A'));
    EXPECT_EQ(map_virtual_key(VK_NUMPAD0 + 5, MAPVK_VK_TO_CHAR), unsigned('5'));
    EXPECT_EQ(map_virtual_key(VK_OEM_COMMA, MAPVK_VK_TO_CHAR), unsigned(','));
    EXPECT_EQ(map_virtual_key(VK_RETURN, MAPVK_VK_TO_CHAR), 13u);
    EXPECT_EQ(map_virtual_key(VK_F1, MAPVK_VK_TO_CHAR), 0u);
    // Without video nothing is held.
    EXPECT_FALSE(virtual_key_down(72));
}

// ---- the programs, headless ----

std::string program(const char* name) { return std::string(QV_BINARY_DIR) + "/programs/" + name; }

// Runs a program in the folder, with DISPLAY and SDL_VIDEODRIVER as given
// (null removes them); `until` is waited for (at most 20 s) before SIGTERM
// when given. Returns the exit code; standard error lands in `err`.
int run_program(const qvtest::TempDir& dir, std::vector<std::string> argv, const char* display,
                const char* video_driver, const char* until, std::string* err = nullptr) {
    std::string saved_display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    std::string saved_driver = getenv("SDL_VIDEODRIVER") ? getenv("SDL_VIDEODRIVER") : "";
    bool had_display = getenv("DISPLAY"), had_driver = getenv("SDL_VIDEODRIVER");
    auto set = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
    set("DISPLAY", display);
    set("SDL_VIDEODRIVER", video_driver);
    unsetenv("WAYLAND_DISPLAY");
    if (!getenv("LSAN_OPTIONS"))
        setenv("LSAN_OPTIONS", (std::string("suppressions=") + QV_SOURCE_DIR + "/tools/lsan.supp").c_str(), 1);

    int saved_err = dup(2);
    std::string err_path = (dir.path() / "stderr.txt").string();
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err_fd, 2);
    close(err_fd);
    qvtest::ScopedCwd cwd(dir.path());
    process p = start_process(argv);
    dup2(saved_err, 2);
    close(saved_err);
    set("DISPLAY", had_display ? saved_display.c_str() : nullptr);
    set("SDL_VIDEODRIVER", had_driver ? saved_driver.c_str() : nullptr);
    if (!p.valid()) return -1000;

    if (until) {
        for (int i = 0; i < 400 && !std::filesystem::exists(dir.path() / until); ++i) sleep_ms(50);
        sleep_ms(300);
        int status = 0;
        EXPECT_EQ(waitpid(p.pid, &status, WNOHANG), 0) << "the program ended before it was asked to";
        kill(p.pid, SIGTERM);
    }
    int code = wait_process(p);
    if (err) *err = qvtest::read_file(err_path);
    return code;
}

class Programs : public ::testing::Test {
protected:
    void SetUp() override { dir.write("qvsetup.ini", "[RESOURCE]\n"); }
    qvtest::TempDir dir;
};

TEST_F(Programs, DedicatedServerConsoleRunsWithoutADisplay) {
    ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
    dir.write("qvFatalError.log", "stale");
    int code = run_program(dir, {program("qvrnmp"), "-s", "-console", "-l2"}, nullptr, nullptr, "qvsdebug.log");
    EXPECT_EQ(code, 0);
    std::string log = qvtest::read_file(dir.path() / "qvsdebug.log");
    // The quit, then the server's closing line (and its uptime once it listened).
    const size_t quit = log.find("Received WM_DESTROY\nReceived WM_QUIT\n");
    ASSERT_NE(quit, std::string::npos) << log;
    const std::string tail = log.substr(quit);
    EXPECT_NE(tail.find(": Server closing connections\n"), std::string::npos) << tail;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "qvFatalError.log"));  // deleted at every start
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "qvdebug.log"));
}

// qvconfig.ini as a FIFO or as a link to /dev/zero: the +connect write is
// refused at once (no hang, no gigabytes read) and the odd file stays.
TEST_F(Programs, OddConfigurationFileNeitherHangsNorFillsMemory) {
    ASSERT_EQ(::mkfifo((dir.path() / "qvconfig.ini").c_str(), 0644), 0);
    for (bool fifo : {true, false}) {
        if (!fifo) {
            std::filesystem::remove(dir.path() / "qvconfig.ini");
            std::filesystem::create_symlink("/dev/zero", dir.path() / "qvconfig.ini");
        }
        std::string err;
        int code = run_program(dir, {"timeout", "60", program("qvrnmp"), "+connect", "host"}, nullptr, "x11",
                               nullptr, &err);
        EXPECT_EQ(code, 254) << err;  // no display: -2, after the command line was taken
        EXPECT_EQ(std::filesystem::is_fifo(dir.path() / "qvconfig.ini"), fifo);
        EXPECT_EQ(std::filesystem::is_symlink(dir.path() / "qvconfig.ini"), !fifo);
    }
}

TEST_F(Programs, NoVideoDisplayGivesMinus2WithOneLine) {
    std::string err;
    int code = run_program(dir, {program("qvrn"), "-n", "-w1"}, nullptr, "x11", nullptr, &err);
    EXPECT_EQ(code, 254);  // -2
    EXPECT_NE(err.find("no video display could be opened"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
