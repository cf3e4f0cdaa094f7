// The single-player game over a real window on the demo data: start-up, the
// main menu, Escape, the orderly shutdown; a run from the menu into the 3D
// view, through a computer screen and the options and back, left with Alt+Q
// and Y; and a new commander made in the new-profile form.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "world/world.h"
#include "tests/game/support/demo_folder.h"
#include "tests/game/support/demo_game.h"
#include "tests/game/support/demo_window.h"
#include "tests/support/test_support.h"

namespace {

std::vector<int> exits;

// The stepped clock of the frames that wait for the quit question.
uint32_t quit_clock = 0;

// Presses Escape on the main window every 50 ms until stopped, as a player
// would: presses during start-up are emptied by keyboard_open, and the menu
// reads a later one. SDL_PushEvent may be called from any thread.
class escape_presser {
public:
    explicit escape_presser(uint32_t window_id)
        : thread_([this, window_id] {
              while (!stop_) {
                  for (bool down : {true, false}) {
                      SDL_Event e{};
                      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
                      e.key.windowID = window_id;
                      e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
                      e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
                      e.key.keysym.sym = SDLK_ESCAPE;
                      SDL_PushEvent(&e);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          }) {}
    ~escape_presser() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(MenuWindow, EscapeQuitsWithOneShutdownAndWritesNoSaveGame) {
    qvtest::TempDir dir;
    ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
    qvtest::ScopedCwd cwd(dir.path());
    const std::string profile = qvtest::read_file(dir.path() / "save" / "player0.sgd");
    ASSERT_FALSE(profile.empty());
    shell_reset();
    log_reset();
    startup_reset();
    exits.clear();
    process_exit = [](int code) { exits.push_back(code); };
    ASSERT_EQ(resfs_parse_setup(), 0);
    parse_command_line(qvrn_command_line, "-n -w1 -d2");
    ASSERT_EQ(create_main_window(1), 0);
    {
        escape_presser presser(SDL_GetWindowID(static_cast<SDL_Window*>(platform::native_window(main_window))));
        game_main();
    }
    qvtest::pin_gl_driver_libraries();
    EXPECT_TRUE(exits.empty());
    // The single-player game draws through the OpenGL device.
    auto* device = dynamic_cast<GfxD3D*>(gfx);
    ASSERT_NE(device, nullptr);
    EXPECT_NE(device->getDevice(), nullptr);
    std::string log = qvtest::read_file(dir.path() / "qvdebug.log");
    EXPECT_NE(log.find("init() completed\n"), std::string::npos) << log;
    size_t first = log.find("-- Game shutting down --\n");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("-- Game shutting down --", first + 1), std::string::npos);
    game_shutdown();  // a second call writes nothing more
    EXPECT_EQ(qvtest::read_file(dir.path() / "qvdebug.log"), log);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "save" / "player.sav"));
    // The demo folder's profile 0 was loaded (a failed load says why) and,
    // quitting from the menu, is left as the build wrote it.
    EXPECT_EQ(log.find("not loaded"), std::string::npos) << log;
    EXPECT_TRUE(qvtest::read_file(dir.path() / "save" / "player0.sgd") == profile);
    startup_reset();  // the device goes while its window and context still exist
    // The video stays on (see pin_gl_driver_libraries).
    platform::destroy_window(main_window);
    shell_reset();
    log_reset();
}

// The single-player program's globals (as programs/qvrn.cpp sets them up).
const static_setup_step setup_steps[] = {
    sqrt_table_setup_step,
    {"craft records", craft_records_static_build, craft_records_static_tear_down},
    {"waypoint sets", waypoints_static_build, waypoints_static_tear_down},
    resource_sets_setup_step,
    config_setup_step,
};

void tap(int dik) {
    platform::input_script_key(dik, true);
    platform::input_script_key(dik, false);
}

// Runs frames until `done` or the loop ends (then false), at most `limit`.
template <typename F>
bool frames_until(F done, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        if (main_loop_frame() == 0) return false;
    }
    return done();
}

// The single-player game started from its menu as game_main starts it,
// with the frames driven here; the keys are the input script's.
class MenuGame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qvtest::build_demo_folder(dir.path()));
        cwd = std::make_unique<qvtest::ScopedCwd>(dir.path());
    }
    // Start-up with the command line `words` (full screen without "-w").
    void start(const char* words) {
        object_record_layout = record_layout::single_player;
        ASSERT_EQ(static_setup_run(setup_steps), 0);
        shell_reset();
        log_reset();
        startup_reset();
        fe_reset();
        // The computer's screens leave at once for the 3D view.
        fe_stand_in_player = [](int) { return int(screen_3d_view); };
        frontend_glue_reset();
        process_exit = [](int) {};
        program_hooks_install(false);
        ASSERT_EQ(resfs_parse_setup(), 0);
        parse_command_line(qvrn_command_line, words);
        ASSERT_EQ(create_main_window(1), 0);
        game_start_up();
        qvtest::ignore_window_focus();
        started = true;
    }
    void TearDown() override {
        if (!started) return;
        stop_driving();
        qvtest::end_demo_game();
        fe_reset();
        frontend_glue_reset();
    }
    // The front end's own screens (no stand-in) with `script` at every pump
    // of their loops, the pointer they read being the script's.
    void drive() {
        fe_stand_in_player = nullptr;
        platform::input_script_enable(true);
        qvtest::computer_window_pump = fe_host.pump_and_tick;
        qvtest::active_computer_script = &script;
        saved_mouse = {scene_host_hooks.mouse_x, scene_host_hooks.mouse_y, scene_host_hooks.mouse_buttons};
        scene_host_hooks.mouse_x = &script.shown.x;
        scene_host_hooks.mouse_y = &script.shown.y;
        scene_host_hooks.mouse_buttons = &script.shown.buttons;
        fe_host.pump_and_tick = [] {
            if (qvtest::computer_window_pump) qvtest::computer_window_pump();
            if (qvtest::active_computer_script) qvtest::active_computer_script->pass();
        };
        driving = true;
    }
    void stop_driving() {
        if (!driving) return;
        driving = false;
        qvtest::active_computer_script = nullptr;
        scene_host_hooks.mouse_x = saved_mouse[0];
        scene_host_hooks.mouse_y = saved_mouse[1];
        scene_host_hooks.mouse_buttons = saved_mouse[2];
        fe_host.pump_and_tick = qvtest::computer_window_pump;
        qvtest::computer_window_pump = nullptr;
        platform::input_script_pointer(0, 0, 0);
        platform::input_script_key(1, false);
        platform::input_script_enable(false);
    }
    // Text typed into the window, a character at a time as its text-input
    // events bring them, while a key is down (the field reads a character
    // only then).
    void type_text(const std::string& text) {
        script.steps.push_back({[] { platform::input_script_key(dik_held, true); }, 2});
        for (char c : text)
            script.steps.push_back({[c] {
                                        SDL_Event e{};
                                        e.type = SDL_TEXTINPUT;
                                        e.text.windowID = SDL_GetWindowID(
                                            static_cast<SDL_Window*>(platform::native_window(main_window)));
                                        e.text.text[0] = c;
                                        SDL_PushEvent(&e);
                                    },
                                    3});
        script.steps.push_back({[] { platform::input_script_key(dik_held, false); }, 2});
    }
    static constexpr int dik_held = 30;  // A: the kit reads no shift key as held
    // The middle of the first spot that `match` takes, {-1, -1} for none.
    static std::array<int, 2> spot_where(const std::function<bool(const fe_hotspot&)>& match) {
        for (fe_hotspot* layer : fe_layers)
            for (fe_hotspot* s = layer; s; s = s->next)
                if (match(*s)) return {(s->left + s->right) / 2, (s->top + s->bottom) / 2};
        return {-1, -1};
    }
    // A click on the spot with `callback` and `value` where the script finds it then.
    void click_spot(fe_callback callback, int value) {
        click_at([=](const fe_hotspot& s) { return s.callback == callback && s.value == value; });
    }
    void click_at(std::function<bool(const fe_hotspot&)> match) {
        auto at = std::make_shared<std::array<int, 2>>();
        script.then([=] {
            *at = spot_where(match);
            if ((*at)[0] < 0) ADD_FAILURE() << "nothing to click";
        });
        for (int buttons : {0, 1, 0})
            script.steps.push_back({[=, this] {
                                        if ((*at)[0] >= 0) script.post_pointer((*at)[0], (*at)[1], buttons);
                                    },
                                    buttons ? 1 : 3});
    }
    // Picks the entry of a list field whose text is `text`, as its pop-up would.
    static bool choose(int field, const std::string& text) {
        if (roster_choice_text(field) == text) return true;
        const size_t offered = roster_field_offer(field).size();
        for (size_t i = 0; i < offered; ++i) {
            roster_field_choose(field, int(i));
            if (roster_choice_text(field) == text) return true;
        }
        return false;
    }
    // The menu answers `key`; the run starts as game_main starts it, and
    // runs until the world is up in the 3D view.
    bool play_from_menu(int key, bool new_profile) {
        tap(key);
        const int choice = main_menu();
        game_run_start(choice, new_profile);
        main_loop_enter();
        return frames_until([] { return player_craft != nullptr && active_screen == screen_3d_view; }, 40);
    }
    std::string log() const { return qvtest::read_file(dir.path() / "qvdebug.log"); }
    // Alt and `dik` pressed until a frame has run a computer screen, at most
    // `limit` frames; whether one ran. The keys go through the display's
    // focus here (the script is off until the case drives a screen): when
    // another test's window takes the focus in the frame that reads them,
    // the input layer lets go of every held key and the game sees the key
    // without Alt. So the focus is given back and the keys pressed again in
    // each frame that ran no screen; a press taken twice would show as a
    // screen run twice.
    static bool alt_key_runs_a_screen(int dik, int limit = 20) {
        for (int i = 0; i < limit && fe_screens_run.empty(); ++i)
            if (alt_key_frame(dik) != 1) return false;
        return !fe_screens_run.empty();
    }
    // One frame with Alt and `dik` pressed, the focus given back first; the
    // frame's result.
    static int alt_key_frame(int dik) {
        platform::input_script_focus(true);
        platform::input_script_key(56, true);
        tap(dik);
        const int result = main_loop_frame();
        platform::input_script_key(56, false);
        return result;
    }
    // Whether the quit question (prompt 1) waits in, or heads, channel 0's queue.
    static bool quit_question_queued() {
        for (const radio_message* m = radio_queues[0]; m; m = m->next)
            if (m->prompt == 1) return true;
        return radio_prompt == 1;
    }
    // Alt+Q, then Y at every frame until the run ends; whether it ended. The
    // question waits in the radio's queue behind the messages of the start
    // (about 20 seconds of them), whose display times count down by each
    // frame's time, so these frames run on a clock stepped half a second a
    // frame, a slow machine's: the wait takes the same few dozen frames on
    // every machine, where on the real clock the software renderer's quick
    // frames made it hundreds, most of a run's time.
    static bool quit_with_y() {
        // Alt+Q as the Alt keys above: pressed again while no question is
        // queued (the press lost to another window's focus).
        for (int attempt = 0; attempt < 3 && !quit_question_queued(); ++attempt) EXPECT_EQ(alt_key_frame(16), 1);
        EXPECT_TRUE(quit_question_queued());
        const auto real_clock = loop_clock;
        quit_clock = loop_clock();
        loop_clock = [] { return quit_clock; };
        bool left = false;
        for (int i = 0; i < 600 && !left; ++i) {
            quit_clock += 500;
            platform::input_script_focus(true);
            tap(21);
            left = main_loop_frame() == 0;
        }
        loop_clock = real_clock;
        return left;
    }

    qvtest::TempDir dir;
    std::unique_ptr<qvtest::ScopedCwd> cwd;
    bool started = false;
    qvtest::computer_script script;
    std::array<const int*, 3> saved_mouse{};
    bool driving = false;
};

TEST_F(MenuGame, FromTheMenuIntoTheGameThroughAComputerScreenAndOutWithAltQ) {
    start("-n -w1 -d2");
    ASSERT_NE(gamer, nullptr);
    ASSERT_EQ(gamer_load_profile(), 0);

    // L resumes the profile: into the game at the 3D view.
    ASSERT_TRUE(play_from_menu(38, false)) << loop_exit_state;
    EXPECT_EQ(int(return_screen), 20);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1);

    // Alt+M: the mission screen of the front end, and back to the 3D view.
    ASSERT_TRUE(alt_key_runs_a_screen(50));
    // The screen answers 20, the computer dispatches it and closes.
    EXPECT_EQ(fe_screens_run, (std::vector<int>{10, 20}));
    EXPECT_EQ(main_loop_frame(), 1);
    EXPECT_EQ(int(active_screen), 20);
    EXPECT_EQ(loop_exit_state, 0);
    EXPECT_FALSE(frontend_entered);
    ASSERT_NE(player_craft, nullptr);

    // Alt+O: the options screen, and back to the 3D view.
    fe_screens_run.clear();
    ASSERT_TRUE(alt_key_runs_a_screen(24));
    // The screen answers 20, the computer dispatches it and closes.
    EXPECT_EQ(fe_screens_run, (std::vector<int>{7, 20}));
    EXPECT_EQ(main_loop_frame(), 1);
    EXPECT_EQ(int(active_screen), 20);
    EXPECT_EQ(loop_exit_state, 0);
    ASSERT_NE(player_craft, nullptr);

    // Alt+Q asks; Y (once the question has been heard) leaves the run.
    const bool left = quit_with_y();
    EXPECT_TRUE(left);
    // The end of a local game, asked at debug level 2 (the end of a client's
    // game, 4, is the network's).
    EXPECT_EQ(loop_exit_state, 2);
    const std::string log = this->log();
    EXPECT_NE(log.find("Initializing frontend with 10\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Active Screen is 20\n"), std::string::npos) << log;
}

// R (a new profile) starts a new game: a new commander in the first free
// profile, on the demo scenario, and the demo's own profile stays as it was.
TEST_F(MenuGame, RStartsANewGameInTheFirstFreeProfile) {
    const std::string demo_profile = qvtest::read_file(dir.path() / "save" / "player0.sgd");
    ASSERT_FALSE(demo_profile.empty());
    start("-n -w1 -d2");
    ASSERT_FALSE(game_profile_load_step());
    ASSERT_TRUE(play_from_menu(19, false)) << loop_exit_state << "\n" << log();
    ASSERT_NE(gamer, nullptr);
    EXPECT_EQ(config.playerProfile(), 8);  // the demo holds profiles 0-7 and 9
    EXPECT_STREQ(gamer->scenario_file, "cmdr_R0000");
    EXPECT_STREQ(gamer->asset_class_name, "MARAVEL");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "save" / "player8.sgd"));
    EXPECT_TRUE(qvtest::read_file(dir.path() / "save" / "player0.sgd") == demo_profile);
    const craft_record* carrier = craft_record_of(player_craft);
    ASSERT_NE(carrier, nullptr);
    EXPECT_TRUE(carrier->kind_carrier);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1);
    EXPECT_NE(log().find("New player in profile save\\player8.sgd"), std::string::npos) << log();
}

// R opens the profile screen of a new career, and the first free profile's
// row the new-profile form in its roster layout (every list field with its
// arrow). A Terran military commander takes a launch region in space, the
// second base of its list through the base pop-up, the carrier, and a name
// and a ship's name typed into their fields; OK goes on to the mission list
// of his career, whose first scenario is accepted: play starts in that
// region from that base with the carrier under its prefixed name, and the
// next start loads the new profile.
TEST_F(MenuGame, RMakesACommanderInTheFormWhoPlaysFromHisBaseAndLoadsAgain) {
    start("-n -w1 -d2");
    ASSERT_FALSE(game_profile_load_step());
    drive();
    int zudi = -1, arrows = 0, base_choice = -1, row_h = 0;
    bool picked = false, refused_without_name = false;
    std::string region_name, base, asset_type;
    std::vector<std::string> listed;
    std::array<int, 4> arrow{};
    const auto profile_row = [](int row) {
        return [row](const fe_hotspot& s) { return s.value == row && s.top == 80 + 30 * row && s.left == 25; };
    };
    const auto form_field = [](int y) {
        return [y](const fe_hotspot& s) { return (s.flags & fe_spot_text_field) && s.top == y; };
    };
    script.when([] { return roster_screen_mode == roster_mode_new && fe_layers[2]; }, [&] {
        click_at(profile_row(8));
        script.when([] { return roster_form_open && spot_where([](const fe_hotspot& s) {
                                     return s.callback == roster_field_popup;
                                 })[0] >= 0; }, [&] {
            zudi = roster_flag;
            for (fe_hotspot* s = fe_layers[5]; s; s = s->next) arrows += s->callback == roster_field_popup;
            picked = choose(roster_field_race, "TERRAN") && choose(roster_field_caste, "MILITARY") &&
                     choose(roster_field_career, "COMMANDER") && choose(roster_field_region, "VERGEZ");
            region_name = roster_choice_text(roster_field_region);
            for (fe_hotspot* s = fe_layers[5]; s; s = s->next)
                if (s->callback == roster_field_popup && s->value == roster_field_base)
                    arrow = {s->top, s->left, s->bottom, s->right};
            row_h = gfx->getTextHeight("W", 1) + 2;
            // The base arrow pressed: its tree list opens when the button is
            // let go, here over the list's second row (a list the pointer
            // leaves closes); a press there takes the second base.
            const auto at_arrow = [&](int buttons) {
                script.post_pointer((arrow[1] + arrow[3]) / 2, (arrow[0] + arrow[2]) / 2, buttons);
            };
            const auto base_row = [&](int buttons) {
                script.post_pointer(arrow[3] + 30, arrow[0] + fe_corners[0].height + row_h * 2 + row_h / 2, buttons);
            };
            script.steps.push_back({[=] { at_arrow(0); }, 3});
            script.steps.push_back({[=] { at_arrow(1); }, 2});
            script.steps.push_back({[=] { base_row(0); }, 1});
            script.wait_ms(1200);
            script.steps.push_back({[=] { base_row(1); }, 1});
            script.steps.push_back({[=] { base_row(0); }, 3});
            script.then([&] {
                base_choice = roster_choice[roster_field_base];
                base = roster_choice_text(roster_field_base);
                choose(roster_field_asset_class, "FLEET CARRIER");
                asset_type = roster_choice_text(roster_field_asset_type);
            });
            // OK without a name keeps the form open.
            click_at([](const fe_hotspot& s) { return s.top == 385 && s.left == 390; });
            script.then([&] { refused_without_name = roster_form_open; });
            click_at(form_field(85 - 2));
            type_text("Ada Quill");
            click_at(form_field(85 + 15 * 12 - 2));
            type_text("Valiant");
            click_at([](const fe_hotspot& s) { return s.top == 385 && s.left == 390; });
            script.when([] { return active_screen == screen_mission &&
                                    spot_where([](const fe_hotspot& s) { return s.callback == miscon_row_clicked; })[0] >= 0; },
                        [&] {
                            for (const scenario_entry& e : miscon_scenarios) listed.push_back(e.file_name);
                            click_spot(miscon_row_clicked, 0);
                            // The description's accept button (its left one).
                            const auto accept = [](const fe_hotspot& s) {
                                return s.callback == miscon_description_clicked && s.left == 52 && s.top == 429;
                            };
                            script.when([=] { return spot_where(accept)[0] >= 0; }, [=, this] { click_at(accept); });
                        });
        });
    });
    tap(19);
    const int choice = main_menu();
    game_run_start(choice, false);
    main_loop_enter();
    const bool playing =
        frames_until([this] { return script.gave_up || (player_craft != nullptr && active_screen == screen_3d_view); }, 400);
    ASSERT_FALSE(script.gave_up) << script.gave_up_on << "\n" << log();
    ASSERT_TRUE(playing) << loop_exit_state << "\n" << log();

    EXPECT_EQ(zudi, 1);
    EXPECT_EQ(arrows, int(roster_field_count));
    EXPECT_TRUE(picked);
    EXPECT_TRUE(refused_without_name);
    EXPECT_EQ(region_name, "VERGEZ");
    EXPECT_EQ(base_choice, 1);
    EXPECT_FALSE(base.empty());
    EXPECT_FALSE(asset_type.empty());
    ASSERT_FALSE(listed.empty());
    for (const std::string& name : listed) EXPECT_EQ(name.rfind("cmdr", 0), 0u) << name;

    ASSERT_NE(gamer, nullptr);
    EXPECT_EQ(config.playerProfile(), 8);
    EXPECT_STREQ(gamer->name, "Ada Quill");
    EXPECT_STREQ(gamer->asset_class_name, asset_type.c_str());
    char prefixed[32] = "Valiant";
    craft_name_set_prefix(prefixed, sizeof prefixed, gamer->caste, gamer->race);
    EXPECT_STRNE(prefixed, "Valiant");
    EXPECT_STREQ(gamer->asset_name, prefixed);
    EXPECT_EQ(std::string(gamer->launch_base, strnlen(gamer->launch_base, sizeof gamer->launch_base)), base);
    const craft_record* carrier = craft_record_of(player_craft);
    ASSERT_NE(carrier, nullptr);
    EXPECT_TRUE(carrier->kind_carrier);
    const region* where = region_from_handle(carrier->region);
    ASSERT_NE(where, nullptr);
    EXPECT_STREQ(where->name(), "VERGEZ");
    EXPECT_EQ(std::string(player_craft->display_name(false)), prefixed);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1);

    // Alt+Q and Y leave the game, whose end keeps the profile; the next
    // start loads it.
    stop_driving();
    const bool left = quit_with_y();
    ASSERT_TRUE(left);
    // What game_main does when its loop ends.
    ASSERT_TRUE(save_profile());
    qvtest::end_demo_game();
    fe_reset();
    frontend_glue_reset();
    started = false;
    start("-n -w1 -d2");
    EXPECT_EQ(config.playerProfile(), 8);
    EXPECT_FALSE(game_profile_load_step()) << log();
    ASSERT_NE(gamer, nullptr);
    EXPECT_STREQ(gamer->name, "Ada Quill");
    EXPECT_STREQ(gamer->asset_name, prefixed);
}

// C opens the same form in its campaign layout: the two names only, no
// list field or arrow. Cancel leaves the profile screen, whose back button
// ends the run without a profile made.
TEST_F(MenuGame, COpensTheFormInItsCampaignLayout) {
    start("-n -w1 -d2");
    ASSERT_FALSE(game_profile_load_step());
    drive();
    int flag = -1, arrows = -1, fields = 0, ship_top = -1;
    bool closed = false;
    script.when([] { return roster_screen_mode == roster_mode_new && fe_layers[2]; }, [&] {
        click_at([](const fe_hotspot& s) { return s.value == 8 && s.top == 80 + 30 * 8 && s.left == 25; });
        script.when([] { return roster_form_open && fe_layers[4]; }, [&] {
            flag = roster_flag;
            arrows = 0;
            for (fe_hotspot* layer : fe_layers)
                for (fe_hotspot* s = layer; s; s = s->next) {
                    arrows += s->callback == roster_field_popup;
                    if (s->flags & fe_spot_text_field) {
                        ++fields;
                        if (s->top != 85 - 2) ship_top = s->top;
                    }
                }
            click_at([](const fe_hotspot& s) { return s.top == 385 && s.left == 470; });  // cancel
            script.then([&] { closed = !roster_form_open; });
            click_at([](const fe_hotspot& s) { return s.top == 430 && s.left == 200 && s.value == -1; });  // back
        });
    });
    tap(46);
    const int choice = main_menu();
    game_run_start(choice, false);
    main_loop_enter();
    bool running = true;
    for (int i = 0; i < 200 && running && !script.gave_up; ++i) running = main_loop_frame() == 1;
    ASSERT_FALSE(script.gave_up) << script.gave_up_on;
    EXPECT_FALSE(running);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(arrows, 0);
    EXPECT_EQ(fields, 2);
    EXPECT_EQ(ship_top, 85 + 15 - 2) << "the ship's name on the row below the player's";
    EXPECT_TRUE(closed);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "save" / "player8.sgd"));
}

// I plays instant action: the mission screen lists the instant-action
// scenarios of the demo, the player opens the second one's description and
// accepts it, and play starts in the interceptor in the headquarters' region.
TEST_F(MenuGame, IStartsInstantActionInTheInterceptorAtTheHeadquarters) {
    start("-n -w1 -d2");
    ASSERT_FALSE(game_profile_load_step());
    static std::vector<std::string> listed;
    listed.clear();
    fe_stand_in_player = [](int screen) {
        if (screen != screen_mission) return int(screen_3d_view);
        for (const scenario_entry& e : miscon_scenarios) listed.push_back(e.file_name);
        fe_pass_button = 1;
        fe_hotspot row{};
        row.value = 1;
        miscon_row_clicked(&row);
        fe_hotspot accept{};
        accept.value = 200;
        const int answer = miscon_description_clicked(&accept);
        fe_pass_button = 0;
        return answer;
    };
    ASSERT_TRUE(play_from_menu(23, false)) << loop_exit_state << "\n" << log();
    EXPECT_EQ(listed, (std::vector<std::string>{"ia0000.des", "ia0001.des"}));
    ASSERT_NE(gamer, nullptr);
    EXPECT_STREQ(gamer->scenario_file, "ia0001");
    EXPECT_EQ(int(gamer->mode), 2);
    EXPECT_EQ(int(gamer->instant_action), 1);
    EXPECT_STREQ(gamer->asset_class_name, "ICMK2");
    const craft_record* craft = craft_record_of(player_craft);
    ASSERT_NE(craft, nullptr);
    const region* where = region_from_handle(craft->region);
    ASSERT_NE(where, nullptr);
    EXPECT_STREQ(where->name(), "EARTHZ");
    for (int i = 0; i < 3; ++i) ASSERT_EQ(main_loop_frame(), 1);
    // Instant action keeps no save game.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "save" / "player.sav"));
}

// A damaged profile is not loaded, the log says which file and why, and L
// then takes the new player's path instead of a world without a scenario.
TEST_F(MenuGame, ADamagedProfileIsNamedAndLTakesTheNewPlayersPath) {
    {
        std::string bytes = qvtest::read_file(dir.path() / "save" / "player0.sgd");
        ASSERT_GT(bytes.size(), 100u);
        bytes[bytes.size() / 2] ^= 0x5A;
        std::ofstream(dir.path() / "save" / "player0.sgd", std::ios::binary | std::ios::trunc) << bytes;
    }
    start("-n -w1 -d2");
    EXPECT_TRUE(game_profile_load_step());
    EXPECT_EQ(gamer, nullptr);
    EXPECT_NE(log().find("Player profile save\\player0.sgd not loaded: it fails its authenticity check\n"),
              std::string::npos)
        << log();
    ASSERT_TRUE(play_from_menu(38, true)) << loop_exit_state << "\n" << log();
    ASSERT_NE(gamer, nullptr);
    EXPECT_STREQ(gamer->scenario_file, "cmdr_R0000");
    // The damaged file stays for the player to look at; the new one is beside it.
    EXPECT_EQ(config.playerProfile(), 8);  // the demo holds profiles 0-7 and 9
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "save" / "player4.sgd"));
}

// Full screen on a display without the configured 800 x 600 mode (the test
// command's virtual screen of 1280 x 1024): the game keeps its 800 x 600,
// the desktop's full screen takes the window, and the main menu runs in it.
TEST_F(MenuGame, FullScreenWithoutTheModeShowsTheMenuScaledOnTheDesktop) {
    std::string error;
    ASSERT_TRUE(platform::video_start(&error)) << error;
    for (int i = 0; i < SDL_GetNumDisplayModes(0); ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w == 800 && m.h == 600) GTEST_SKIP() << "the display has 800 x 600";
    }
    start("-n -d2");
    EXPECT_NE(log().find("The display has no 800 x 600 mode: the 800 x 600 picture is scaled into the desktop's"),
              std::string::npos)
        << log();
    EXPECT_EQ(screen_width, 800);
    EXPECT_EQ(screen_height, 600);
    int w = 0, h = 0;
    ASSERT_TRUE(platform::window_client_size(main_window, w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    auto* device = dynamic_cast<GfxD3D*>(gfx);
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->getDevice(), nullptr);

    // The display settles into the desktop's full screen first (a window
    // system answers the switch later than it is asked).
    for (int i = 0; i < 30; ++i) {
        SDL_PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    tap(23);  // one frame of the menu, then instant action
    EXPECT_EQ(main_menu(), 5);
}

}  // namespace
