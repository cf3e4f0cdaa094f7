// The player's body on foot: the key tests and the jet-pack demand, the
// gait the keys give on the ground (standing, sidesteps, cancelling keys),
// the jet pack's start fuel and flight, the grenade held until it goes off,
// the footsteps, the mouse turning and pitching the body, the frozen input
// under Ctrl and Alt, the beam-down wait, the lethal air and the DIE
// overlay's sounds; the gait actions by posture.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "player/player.h"
#include "tests/ai/ai_fixture.h"
#include "tests/support/demo_tables.h"
#include "tests/support/held_keys.h"

namespace {

using aitest::AiFixture;

// DirectInput scan codes.
enum : int {
    // Keys whose tests depend on the state around them: the pad keys act by view, Shift flips the
    // run lock, and Ctrl or Alt switches other key tests off.
    Q = 16, W = 17, E = 18, LCTRL = 29, A = 30, S = 31, D = 32, F = 33, LSHIFT = 42, Z = 44, LALT = 56,
    PAD7 = 71, PAD8 = 72, PAD9 = 73, PAD4 = 75, PAD6 = 77, PAD2 = 80, PAD0 = 82, PAD_DOT = 83,
};

// One sound passed to foot_sound_hook. The hook's body argument is dropped, so a test that needs
// to know who made a sound must clear the list and let one body act.
struct heard {
    std::string name;
    float pan;
};
// The hooks installed by SetUp capture nothing, so what they read and record has to live at
// namespace scope. SetUp restores these variables before each test.
std::vector<heard> sounds;
int view = view_mode_on_foot;
// Starts at the centre of the 640 by 480 screen that the screen_size hook reports. An offset from
// this point is what the control code sees as mouse movement.
int cursor_at[2] = {320, 240};
// A bit mask: the key table uses 2 for the right button and 4 for the middle one.
int buttons_held = 0;
float zoom = 1.0f;
std::vector<std::string> cursor_moves;

// Runs the real foot control on one player body inside the AI test world, with view, cursor, mouse
// buttons and zoom supplied by hooks. A test holds scan codes, calls step() or a single fp_
// function, then reads the body, its foot state and the recorded sounds and cursor moves. The body
// is reused within a test, so on_planet() must run before a case that needs a fresh start.
class FootControl : public AiFixture {
protected:
    void SetUp() override {
        AiFixture::SetUp();
        qvtest::demo_tables_load(dir);
        // A fatal failure inside the loader returns only from the loader, so SetUp has to stop by
        // itself before it builds a game on missing tables. TearDown still runs after this return
        // and copes with a null state.
        if (HasFatalFailure()) return;
        state = std::make_unique<GAMER_CLASS>();
        state->create_lists();
        // gamer borrows the object that state owns; TearDown clears it before destroying state so
        // that no dangling global is left.
        gamer = state.get();
        state->new_game(1);
        sounds.clear();
        cursor_moves.clear();
        view = view_mode_on_foot;
        cursor_at[0] = 320, cursor_at[1] = 240;
        buttons_held = 0;
        zoom = 1.0f;
        foot_control_reset();
        foot_sound_hook = [](const char* name, dynamic*, float pan) { sounds.push_back({name, pan}); };
        input_hooks.view_mode = [] { return view; };
        input_hooks.cursor = [](int& x, int& y) { x = cursor_at[0], y = cursor_at[1]; };
        input_hooks.screen_size = [](int& w, int& h) { w = 640, h = 480; };
        // Writes the new position back as a real cursor would. An offset therefore lasts for one
        // step once the control code recentres, and a test that wants steady mouse movement must
        // set cursor_at again before each step.
        foot_control_import.place_cursor = [](int x, int y) {
            cursor_at[0] = x, cursor_at[1] = y;
            cursor_moves.push_back(std::to_string(x) + "," + std::to_string(y));
        };
        foot_control_import.mouse_buttons = [] { return buttons_held; };
        foot_control_import.weapon_zoom = [] { return zoom; };
        command_timers[8] = 0;
        regions[surface].surface_flag = 1;
        on_planet(true);
    }
    void TearDown() override {
        // Keys are released here as well as in the tests, because a failed ASSERT leaves a test
        // before its own release and the held keys would leak into the next one.
        qvtest::release_held_keys();
        foot_sound_hook = nullptr;
        foot_control_import = {};
        input_hooks = {};
        foot_control_reset();
        person_standins_reset();
        gamer = nullptr;
        state.reset();
        qvtest::demo_tables_reset();
        AiFixture::TearDown();
    }

    // The commander's body standing level, facing +x, with its item
    // manager and the jet pack in its crew record.
    void on_planet(bool surface_region) {
        const int where = surface_region ? surface : sol;
        // The first call creates the body and later calls move that same record, so `body` stays
        // valid throughout the test.
        if (!body) {
            body = player_record(66, trooper, where);
        } else if (body->region.raw != region_handle(where).raw) {
            // The body is in one of two regions, so the one to leave is whichever is not `where`.
            // It is removed before its region handle changes and added afterwards, which keeps the
            // handle and the region's list in agreement.
            regions[where == surface ? sol : surface].remove_dynamic(body, false);
            body->region = region_handle(where);
            regions[where].add_dynamic(body, nullptr);
        }
        // From here the body returns to a known state whether or not it moved. Per-person foot
        // state goes first, since the inventory and posture calls below set it up again. Values a
        // test needs to differ, such as landed or the run lock, must be set after on_planet().
        person_standins_reset();
        body->life = life_active;
        body->velocity = {};
        body->speed = 0;
        body->exertion = 0;
        body->foot_flag_1656 = 0;
        body->foot_value_1586 = 0;
        body->foot_view_mode = 0;
        body->state_bits = 0;
        body->fuse_time = 0;
        body->control_axes[0] = body->control_axes[1] = body->control_axes[2] = 0;
        body->rate_damped = body->rate_applied = {};
        body->owner_slot = 66;
        body->kind_body = 1;
        body->person_id = 0;
        body->landed = 1;
        body->transform.reset();
        body->set_position({0, 0, 0});
        body->item_selection = -1;
        // The jet pack draws its fuel from stamina. 60000 is far above the 9000 needed to start in
        // space, so fuel does not limit a test that leaves this alone.
        body->stamina = 60000;
        gamer->person(0)->items[item_jetpack] = 1;
        the_player_is(body);
        fp_init_inventory(*body, 0, 0, 0);
        fp_set_posture(*body, foot_posture::stand);
        // -1 means no movement, so a gait seen after a step comes from that step and not from the
        // previous case.
        if (zrItemMgr* m = item_manager_of(*body)) m->movement = -1;
    }
    // Held keys stay down over any number of steps until release() or release_held_keys(), so a
    // second hold() adds to the first.
    static void hold(std::initializer_list<int> keys) {
        for (int k : keys) qvtest::hold_key(k, true);
    }
    static void release(std::initializer_list<int> keys) {
        for (int k : keys) qvtest::hold_key(k, false);
    }
    // One frame of the whole player control. The default of 100 ms is part of the expected
    // numbers, such as the jet pack's lift of 1.5.
    void step(int ms = 100) { fp_player_control(*body, ms); }
    person_foot_state& foot() { return person_state(*body); }
    std::string status() { return foot().movement_text; }
    // An absolute tolerance on each axis, which absorbs rounding in the transform and velocity
    // arithmetic.
    static bool near(const vec3d& a, const vec3d& b) {
        return std::fabs(a.x - b.x) < 1e-4 && std::fabs(a.y - b.y) < 1e-4 && std::fabs(a.z - b.z) < 1e-4;
    }

    qvtest::TempDir dir;
    std::unique_ptr<GAMER_CLASS> state;
    craft_record* body = nullptr;
};

// The key tests that hold, as words in a fixed order.
std::string keys_of(const foot_keys& k) {
    // The words follow the order of the put() calls, not the order of pressing: Shift with W reads
    // "forward run pitch_down". A single space separates them, so expected strings must match this
    // order exactly.
    std::string out;
    const auto put = [&](bool on, const char* word) {
        if (on) out += out.empty() ? word : std::string(" ") + word;
    };
    put(k.forward, "forward"), put(k.back, "back"), put(k.turn_left, "turn_left"), put(k.turn_right, "turn_right");
    put(k.left, "left"), put(k.right, "right"), put(k.jump, "jump"), put(k.crouch, "crouch"), put(k.run, "run");
    put(k.pitch_down, "pitch_down"), put(k.pitch_up, "pitch_up"), put(k.roll_left, "roll_left");
    put(k.roll_right, "roll_right"), put(k.free_look, "free_look");
    return out;
}

TEST_F(FootControl, KeyTestsWithTheirModifiersAndOnFootViewAlternatives) {
    struct row {
        const char* name;
        std::vector<int> keys;
        bool space;
        int view_mode;
        int mouse;
        float weapon_zoom;
        bool run_lock, die_mode;
        const char* expected;
    };
    // Neighbouring rows differ in one condition to show what each test depends on. Pad 8 means
    // forward in view 24, but not in view 0 or in space, while W has no such limit in these rows.
    // Shift inverts the run lock: either one alone gives run, both together give none. In space
    // pad 4 turns and rolls at once, and Shift adds rolls to the sidesteps.
    const row rows[] = {
        {"nothing", {}, false, 24, 0, 1, false, false, ""},
        {"W", {W}, false, 24, 0, 1, false, false, "forward"},
        {"pad 8 in view 24", {PAD8}, false, 24, 0, 1, false, false, "forward"},
        {"pad 8 in another view", {PAD8}, false, 0, 0, 1, false, false, ""},
        {"pad 8 in space", {PAD8}, true, 24, 0, 1, false, false, ""},
        {"right button", {}, false, 24, 2, 1, false, false, "forward"},
        {"right button with Ctrl", {LCTRL}, false, 24, 2, 1, false, false, "free_look"},
        {"middle button", {}, false, 24, 4, 1, false, false, "free_look"},
        {"S", {S}, false, 24, 0, 1, false, false, "back"},
        {"S with Alt", {S, LALT}, false, 24, 0, 1, false, false, ""},
        {"pad 2 in space", {PAD2}, true, 24, 0, 1, false, false, ""},
        {"Q", {Q}, false, 24, 0, 1, false, false, "turn_left"},
        {"Q with Alt", {Q, LALT}, false, 24, 0, 1, false, false, ""},
        {"E", {E}, false, 0, 0, 1, false, false, "turn_right"},
        {"pad 4 and 6", {PAD4, PAD6}, false, 24, 0, 1, false, false, "turn_left turn_right"},
        {"pad 4 in space rolls too", {PAD4}, true, 24, 0, 1, false, false, "turn_left roll_left"},
        {"A and D", {A, D}, false, 0, 0, 1, false, false, "left right"},
        {"pad 7 and 9 unzoomed", {PAD7, PAD9}, false, 24, 0, 1, false, false, "left right"},
        {"pad 7 and 9 zoomed", {PAD7, PAD9}, false, 24, 0, 2, false, false, ""},
        {"F and pad 0", {F}, false, 0, 0, 1, false, false, "jump"},
        {"pad 0", {PAD0}, false, 24, 0, 1, false, false, "jump"},
        {"Z", {Z}, false, 24, 0, 1, false, false, "crouch"},
        {"Z with the DIE overlay", {Z}, false, 24, 0, 1, false, true, ""},
        {"pad point with the DIE overlay", {PAD_DOT}, false, 24, 0, 1, false, true, "crouch"},
        {"Shift", {LSHIFT}, false, 24, 0, 1, false, false, "run"},
        {"run lock", {}, false, 24, 0, 1, true, false, "run"},
        {"Shift against the run lock", {LSHIFT}, false, 24, 0, 1, true, false, ""},
        {"Shift with W", {LSHIFT, W}, false, 24, 0, 1, false, false, "forward run pitch_down"},
        {"Shift with S", {LSHIFT, S}, false, 24, 0, 1, false, false, "back run pitch_up"},
        {"Shift with A on a planet", {LSHIFT, A}, false, 24, 0, 1, false, false, "left run"},
        {"Shift with A and D in space", {LSHIFT, A, D}, true, 24, 0, 1, false, false,
         "left right run roll_left roll_right"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        on_planet(!r.space);
        view = r.view_mode;
        buttons_held = r.mouse;
        zoom = r.weapon_zoom;
        // These two fields carry the run lock and the DIE overlay. They are set after on_planet(),
        // which zeroes both.
        body->foot_value_1586 = r.run_lock;
        body->foot_view_mode = r.die_mode;
        for (int k : r.keys) qvtest::hold_key(k, true);
        // The keys are read without a step, so nothing moves and the result depends on the row's
        // settings alone.
        EXPECT_EQ(keys_of(fp_read_keys(*body)), r.expected);
        qvtest::release_held_keys();
    }
}

TEST_F(FootControl, NoRunOnTiltedGroundNorWhenTired) {
    hold({LSHIFT});
    EXPECT_TRUE(fp_read_keys(*body).run);
    // The axis has unit length (0.36 + 0.64 = 1) and its z of 0.8 lies just under the limit, so a
    // small change of that limit would show here.
    body->transform.set_axis(2, 0.6, 0, 0.8);  // up axis below 0.81
    EXPECT_FALSE(fp_read_keys(*body).run);
    body->landed = 0;  // off the ground the slope does not count
    EXPECT_TRUE(fp_read_keys(*body).run);
    body->transform.reset();
    // landed is still 0 and the body is level again, so the slope cannot be the cause: fatigue
    // alone stops the run, even off the ground.
    gamer->person(0)->fatigue = 86;
    EXPECT_FALSE(fp_read_keys(*body).run);
}

TEST_F(FootControl, JetpackDemandByPlaceAndGround) {
    struct row {
        const char* name;
        bool surface, landed;
        std::vector<int> keys;
        bool demand;
    };
    // On the ground a jump is what starts the pack. Once in the air the place decides: in space
    // forward or a sidestep asks for thrust, while on a planet forward does not and crouch does,
    // since it is needed to control height.
    const row rows[] = {
        {"space, ground, jump", false, true, {F}, true},
        {"space, ground, forward", false, true, {W}, false},
        {"space, air, forward", false, false, {W}, true},
        {"space, air, right", false, false, {D}, true},
        {"space, air, nothing", false, false, {}, false},
        {"planet, ground, jump", true, true, {F}, true},
        {"planet, ground, crouch", true, true, {Z}, false},
        {"planet, air, crouch", true, false, {Z}, true},
        {"planet, air, forward", true, false, {W}, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        on_planet(r.surface);
        body->landed = r.landed;
        for (int k : r.keys) qvtest::hold_key(k, true);
        EXPECT_EQ(fp_jetpack_demand(*body), r.demand);
        qvtest::release_held_keys();
    }
}

TEST_F(FootControl, GroundKeysGiveGaitSidestepsAndStatus) {
    struct row {
        const char* name;
        std::vector<int> keys;
        const char* status;
        int walk_direction;
        float speed;
        vec3d velocity;  // after the step: the sidestep's impulse
    };
    // Walking ahead shows up in speed, whereas a sidestep or a step back shows up in velocity. The
    // body faces +x and its left is -y, so A gives y = -1.5 and Shift with D doubles that to 3.0
    // the other way. Directions 0 to 3 are ahead, left, back and right; running ahead is 4 and
    // running back 6, but a fast sidestep keeps its walking number. 255 is standing. "RUN " ends
    // in a space, hence the two spaces in "RUN  BACKWARDS".
    const row rows[] = {
        {"no key stands", {}, "STAND", 255, 0, {}},
        {"W walks", {W}, "WALK", 0, 2.5f, {}},
        {"W with Shift runs", {W, LSHIFT}, "RUN ", 4, 9.0f, {}},
        {"W and A walk ahead without a sidestep", {W, A}, "WALK", 0, 2.5f, {}},
        {"A steps left", {A}, "WALK LEFT", 1, 0, {0, -1.5, 0}},
        {"D with Shift steps right faster", {D, LSHIFT}, "WALK RIGHT", 3, 0, {0, 3.0, 0}},
        {"S steps back", {S}, "WALK BACKWARDS", 2, 0, {-1.2, 0, 0}},
        {"S with Shift runs back", {S, LSHIFT}, "RUN  BACKWARDS", 6, 0, {-2.25, 0, 0}},
        {"A and S cancel", {A, S}, "STAND", 255, 0, {}},
        {"A and D cancel", {A, D}, "STAND", 255, 0, {}},
        {"Q adds the turn", {Q}, "STAND TURN LEFT", 255, 0, {}},
        {"E adds the turn", {W, E}, "WALK TURN RIGHT", 0, 2.5f, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        on_planet(true);
        // A leftover velocity that the step must discard on the ground; if it were kept, the 5s
        // would show in the comparison below.
        body->velocity = {5, 5, 0};
        for (int k : r.keys) qvtest::hold_key(k, true);
        step();
        EXPECT_EQ(status(), r.status);
        EXPECT_EQ(int(foot().walk_direction), r.walk_direction);
        EXPECT_FLOAT_EQ(float(body->speed), r.speed);
        EXPECT_TRUE(near(body->velocity, r.velocity)) << double(body->velocity.x) << " " << double(body->velocity.y);
        // The impulse has been moved into velocity and cleared, so it cannot push the body again
        // in the next frame.
        EXPECT_TRUE(near(foot().impulse, {}));
        qvtest::release_held_keys();
    }
}

TEST_F(FootControl, CtrlOrAltFreezesGaitWhileTurningAndMouseLookGoOn) {
    for (int modifier : {LCTRL, LALT}) {
        SCOPED_TRACE(modifier);
        on_planet(true);
        body->control_axes[2] = -250;  // the turn-right key's yaw demand
        cursor_at[0] = 330;            // and the mouse a little right of the centre
        // Without the modifier W would give a speed of 2.5 and F would start the jet pack, so the
        // zeros below show that both were ignored.
        hold({modifier, W, F});
        step();
        EXPECT_FLOAT_EQ(float(body->speed), 0);  // no gait from W
        EXPECT_EQ(int(body->exertion), 0);     // no jet pack from F
        EXPECT_EQ(status(), "STAND");
        const vec3d facing = body->transform.axis(0);
        // A positive y is to the right, the same side as the D sidestep.
        EXPECT_GT(facing.y, 0.075);  // turned right by the yaw demand and the mouse
        EXPECT_EQ(cursor_moves.back(), "320,240");
        qvtest::release_held_keys();
    }
}

TEST_F(FootControl, JetpackStartFuelOnAPlanetAndInSpace) {
    struct row {
        bool surface;
        int fuel;
        bool starts;
    };
    // Each pair straddles a limit by one unit: 1200 is enough on a planet and 9000 in space. The
    // limits are inclusive.
    for (const row& r : {row{true, 1199, false}, row{true, 1200, true}, row{false, 8999, false}, row{false, 9000, true}}) {
        SCOPED_TRACE(std::to_string(r.surface) + " " + std::to_string(r.fuel));
        on_planet(r.surface);
        body->stamina = r.fuel;
        hold({F});
        step();
        EXPECT_EQ(int(body->exertion) != 0, r.starts);
        // A successful start takes the body off the ground in the same step; a refused one leaves
        // it landed.
        EXPECT_EQ(body->landed == 0, r.starts);
        qvtest::release_held_keys();
    }
    // Without the jet pack in the crew record nothing starts.
    on_planet(true);
    // on_planet() puts the pack back and refills the fuel, so the removal has to follow it, and
    // the missing pack is then the sole reason for no start.
    gamer->person(0)->items[item_jetpack] = 0;
    hold({F});
    step();
    EXPECT_EQ(int(body->exertion), 0);
}

TEST_F(FootControl, JetpackFlightAscendsHoversAndRunsDownToItsLastFuel) {
    // F stays down for the whole test, so the later stop comes from the fuel and not from a
    // released key.
    hold({F});
    step();
    ASSERT_EQ(int(body->exertion), 1);
    // Lift on a planet: 100 ms x 15 x 0.001 a frame.
    body->velocity = {};
    step();
    EXPECT_EQ(status(), "FLY ASCEND");
    EXPECT_NEAR(double(body->velocity.z), 1.5, 1e-9);
    // Jump and crouch together hover: drag only.
    hold({Z});
    step();
    EXPECT_EQ(status(), "FLY HOVER");
    // Worked out: 1.5 x (1 - 0.0333) = 1.45 after braking, and 1.45 x 0.9 = 1.305 after drag.
    EXPECT_NEAR(double(body->velocity.z), 1.5 * (1 - 0.5 / 15) * 0.9, 1e-9);  // braked, then drag
    release({Z});
    // The run lock doubles the thrust.
    body->foot_value_1586 = 1;
    step();
    // exertion is the pack's mode: 0 off, 1 normal thrust, 3 doubled thrust.
    EXPECT_EQ(int(body->exertion), 3);
    // Flying goes on down to a fuel of 1, then stops the climb.
    body->stamina = 1;
    step();
    EXPECT_EQ(int(body->exertion), 3);
    // Set by hand so that the test does not depend on how fast fuel burns. At 0 the pack shuts off
    // with F still held, and the upward speed is dropped at once.
    body->stamina = 0;
    step();
    EXPECT_EQ(int(body->exertion), 0);
    EXPECT_EQ(double(body->velocity.z), 0);
}

TEST_F(FootControl, JetpackEffectFollowsTheMode) {
    hold({F});
    step();
    // on_planet() cleared this flag and state_bits, so the step that started the pack has set
    // both. The flag must fall again when the mode returns to 0.
    EXPECT_EQ(int(body->foot_flag_1656), 1);
    EXPECT_EQ(body->state_bits & 0x3, 0x3);  // attached, and the body has no flame tag
    release({F});
    step();
    EXPECT_EQ(int(body->exertion), 0);
    EXPECT_EQ(int(body->foot_flag_1656), 0);
}

TEST_F(FootControl, HeldGrenadeTicksSixTimesThenGoesOffAMineNever) {
    body->item_selection = 24;
    body->fuse_time = 5000;
    int frames = 0;
    // With 30 ms frames the fuse never lands on 0: 166 frames use 4980 ms and the next one passes
    // the end. The frame limit keeps a fuse that does not run out from hanging the test.
    while (body->fuse_time != 0 && frames < 1000) {
        step(30);
        ++frames;
    }
    EXPECT_EQ(sounds.size(), 6u);
    for (const heard& h : sounds) EXPECT_EQ(h.name, "GRENADE_TICK.WAV");
    EXPECT_EQ(int(body->item_selection), -1);  // gone off in the hand
    // A fuse run down to exactly 0 goes off too, after five ticks.
    sounds.clear();
    // The explosion emptied the hand, so both the item and its fuse have to be set again. 50
    // frames of 100 ms use up exactly 5000 ms.
    body->item_selection = 25;
    body->fuse_time = 5000;
    for (int i = 0; i < 50; ++i) step(100);
    EXPECT_EQ(sounds.size(), 5u);
    EXPECT_EQ(int(body->item_selection), -1);
    EXPECT_EQ(int(body->fuse_time), 0);
    // The mine held ready never does.
    sounds.clear();
    // 100 frames of 100 ms are twice the fuse time, and the fuse still reads 5000: for this item
    // it does not count down at all.
    body->item_selection = 28;
    body->fuse_time = 5000;
    for (int i = 0; i < 100; ++i) step(100);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(int(body->fuse_time), 5000);
    EXPECT_EQ(int(body->item_selection), 28);
}

TEST_F(FootControl, FootstepIntervalsAndSidesByPostureAndGait) {
    struct row {
        int posture, movement;
        bool foot;
        int interval;  // 0: no step
    };
    // Movement 1 is ahead, 2 left, 3 right, 4 back, 5 running and 6 running back. The foot matters
    // just for the sidesteps: going left the true foot waits 500 ms and the other 250, going right
    // the reverse. Posture 2 makes no sound at movement 1 but does at 5 and 6, while postures 5
    // and 7 are silent in these rows.
    const row rows[] = {
        {0, 1, false, 575}, {1, 4, true, 575},  {0, 2, true, 500},  {0, 2, false, 250}, {0, 3, true, 250},
        {1, 3, false, 500}, {0, 5, false, 250}, {1, 6, true, 400},  {0, 0, false, 0},   {2, 1, false, 0},
        {2, 5, true, 250},  {2, 6, false, 400}, {5, 5, false, 0},   {7, 1, false, 0},
    };
    zrItemMgr* m = item_manager_of(*body);
    ASSERT_NE(m, nullptr);
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.posture) + " " + std::to_string(r.movement) + " " + std::to_string(r.foot));
        sounds.clear();
        m->posture = r.posture;
        m->movement = r.movement;
        body->footstep_value = r.foot;
        // A timer of 0 makes a step due at once. The timer is then loaded with the full interval;
        // the 16 ms of this frame are not taken off it.
        body->footstep_timer = 0;
        fp_footsteps(*body, 16);
        if (r.interval == 0) {
            EXPECT_TRUE(sounds.empty());
            EXPECT_EQ(int(body->footstep_timer), 0);
            // No sound was recorded, so the checks below would index an empty list.
            continue;
        }
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].name, r.foot ? "PLAYER_STEP5.WAV" : "PLAYER_STEP6.WAV");
        EXPECT_EQ(sounds[0].pan, r.foot ? 0.5f : -0.5f);
        EXPECT_EQ(int(body->footstep_timer), r.interval);
        // The step hands over to the other foot, which is what makes sound and pan alternate.
        EXPECT_EQ(int(body->footstep_value), r.foot ? 0 : 1);
    }
    // Walking left alternates the two intervals; another person hears none.
    m->posture = 0, m->movement = 2;
    body->footstep_timer = 0;
    std::vector<int> intervals;
    for (int i = 0; i < 4; ++i) {
        // Passing the remaining time as the frame length makes the timer expire exactly, so each
        // call is one footstep. The last table row left footstep_value at 0, which is why the
        // sequence begins with 250.
        fp_footsteps(*body, body->footstep_timer);
        intervals.push_back(body->footstep_timer);
    }
    EXPECT_EQ(intervals, (std::vector<int>{250, 500, 250, 500}));
    dynamic* other = make(trooper, surface);
    sounds.clear();
    fp_footsteps(*other, 1000);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(FootControl, MouseTurnsAThirdOfATurnForHalfAScreenAndPitchIsClamped) {
    cursor_at[0] = 0;  // half a screen left: dx 16383
    step();
    const double heading = std::atan2(body->transform.axis(0).y, body->transform.axis(0).x);
    // 16383 x 4/3 = 21844, which in units of 65536 to a turn is 120 degrees. Left is negative
    // because the body's left is -y.
    EXPECT_NEAR(heading, -21844 * 2 * M_PI / 65536, 4e-3);  // within a sine table step
    EXPECT_EQ(cursor_moves.back(), "320,240");
    EXPECT_TRUE(foot().mouse_turn_active);
    // Up and up: the pitch stops at 7936.
    for (int i = 0; i < 5; ++i) {
        cursor_at[1] = 0;
        step();
    }
    EXPECT_EQ(look_pitch, 7936);
    // More frames than for the climb, since the pitch has to cross the whole range from +7936 to
    // -7936.
    for (int i = 0; i < 10; ++i) {
        cursor_at[1] = 480;
        step();
    }
    EXPECT_EQ(look_pitch, -7936);
    // Outside the on-foot view the mouse turns nothing and the body levels.
    view = 0;
    cursor_at[0] = 0;
    // This axis is still pitched down from the loop above, so the heading is compared through
    // atan2 of x and y, which ignores the tilt that the step removes.
    const vec3d before = body->transform.axis(0);
    step();
    EXPECT_FALSE(foot().mouse_turn_active);
    EXPECT_NEAR(body->transform.axis(0).z, 0, 1e-6);
    EXPECT_NEAR(std::atan2(body->transform.axis(0).y, body->transform.axis(0).x), std::atan2(before.y, before.x), 4e-3);
}

TEST_F(FootControl, FreeLookAndTheRecentreRequestLeaveTheHeading) {
    // The middle button looks round: the body keeps its heading, the cursor stays.
    buttons_held = 4;
    cursor_at[0] = 100;
    step();
    EXPECT_TRUE(near(body->transform.axis(0), {1, 0, 0}));
    EXPECT_TRUE(cursor_moves.empty());
    // A new scenario: the cursor's x goes to the centre and nothing turns.
    buttons_held = 0;
    // The cursor's x is still 100 from the free look, so an ordinary step would turn the body. The
    // request swallows that offset for one frame, keeps y as it is, and clears itself.
    foot_recentre_request = 1;
    cursor_at[1] = 100;
    step();
    EXPECT_EQ(cursor_moves, (std::vector<std::string>{"320,100"}));
    EXPECT_EQ(foot_recentre_request, 0);
    EXPECT_TRUE(near(body->transform.axis(0), {1, 0, 0}));
}

TEST_F(FootControl, BeamDownEndsIntoItsOrderState) {
    struct row {
        int order, state;
    };
    // The order decides where state 13 leads: 12 and 29 go to state 14, and 3 to state 6. Event
    // bit 0x20 triggers the change and is consumed by it.
    for (const row& r : {row{12, 14}, row{29, 14}, row{3, 6}}) {
        body->state = 13;
        body->order = uint8_t(r.order);
        body->event_bits = 0x20;
        // W would give a speed of 2.5 if the step went on to the gait, so the zero speed below
        // proves the early end.
        hold({W});
        step();
        EXPECT_EQ(int(body->state), r.state);
        EXPECT_EQ(int(body->arrival_fx_timer), 5000);
        EXPECT_EQ(body->event_bits & 0x20, 0);
        EXPECT_EQ(float(body->speed), 0);  // the step ended there
        qvtest::release_held_keys();
    }
}

TEST_F(FootControl, LethalAirDestroysTheBodyAndEndsTheStep) {
    foot_control_import.lethal_atmosphere = [](const dynamic&) { return true; };
    hold({W});
    step();
    EXPECT_NE(int(body->life), life_active);
    EXPECT_EQ(float(body->speed), 0);
    // The movement text was never written, so the step ended before the gait, not merely with a
    // gait of zero speed.
    EXPECT_EQ(status(), "");
    // In space the planet's air is not asked.
    on_planet(false);
    step();
    EXPECT_EQ(int(body->life), life_active);
}

TEST_F(FootControl, DieOverlayPlaysItsSoundsForThePlayerOnly) {
    fp_set_die_mode(*body, true);
    EXPECT_TRUE(fp_die_mode(*body));
    EXPECT_FLOAT_EQ(command_timers[8], 0.5f);
    fp_set_die_mode(*body, true);  // already on: silent
    fp_set_die_mode(*body, false);
    // Three calls, two sounds: a sound belongs to a change of the mode, not to the call.
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].name, "DIE_ON.WAV");
    EXPECT_EQ(sounds[1].name, "DIE_OFF.WAV");
    dynamic* other = make(trooper, surface);
    fp_set_die_mode(*other, true);
    EXPECT_TRUE(fp_die_mode(*other));
    EXPECT_EQ(sounds.size(), 2u);
}

TEST_F(FootControl, GaitActionsByPostureAndDirection) {
    struct row {
        int posture, direction;
        bool walk;  // fp_walk, else fp_run
        const char* word;
        int movement;
    };
    // fp_walk handles directions 0 to 3; direction 4 turns it into a stand with movement -1.
    // Direction and movement are numbered differently, so a walk to the left is direction 1 but
    // movement 2. fp_run gives movement 6 for direction 2 as well as 6. Crawling left uses the
    // backward movement 4, and a swimming run gives 0 instead of a gait.
    const row rows[] = {
        {0, 0, true, "WALK", 1}, {0, 1, true, "WALK", 2},    {0, 2, true, "WALK", 4},     {0, 3, true, "WALK", 3},
        {0, 4, true, "STAND ", -1}, {1, 0, true, "CROUCH", 1}, {1, 2, true, "CROUCH", 4}, {2, 1, true, "CRAWL", 4},
        {2, 0, true, "CRAWL", 1}, {3, 0, true, "JUMP", -1},   {5, 0, true, "SWIM", -1},   {0, 4, false, "RUN ", 5},
        {0, 6, false, "RUN ", 6}, {1, 2, false, "RUN ", 6},  {5, 4, false, "SWIM", 0},
    };
    zrItemMgr* m = item_manager_of(*body);
    ASSERT_NE(m, nullptr);
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.posture) + " " + std::to_string(r.direction) + (r.walk ? " walk" : " run"));
        fp_set_posture(*body, r.posture);
        // Cleared after the posture is set, so that the movement read below is not left over from
        // the row before.
        m->movement = -1;
        foot().walk_direction = uint8_t(r.direction);
        std::string word;
        if (r.walk) fp_walk(*body, &word);
        else fp_run(*body, &word);
        EXPECT_EQ(word, r.word);
        EXPECT_EQ(m->getMotion(), r.movement);
    }
    // Off the ground in space a walk is a stand, which flies.
    on_planet(false);
    // on_planet() lands the body, so this has to come after it; on the ground the walk would not
    // become flight.
    body->landed = 0;
    std::string word;
    fp_walk(*body, &word);
    EXPECT_EQ(word, "FLY");
    EXPECT_EQ(fp_posture(*body), foot_posture::fly);
}

TEST_F(FootControl, FatigueRisesWhenRunningAndFallsAtRest) {
    PERSON_CLASS* p = gamer->person(0);
    p->health = 100;
    p->fatigue = 50;
    foot().walk_direction = 4;  // running: the load is positive
    // 200 seconds of running in 100 ms frames, long enough for small gains per frame to add up to
    // a whole point of fatigue.
    for (int i = 0; i < 2000; ++i) fp_fatigue_step(*body, 100);
    EXPECT_GT(p->fatigue, 50);
    const int tired = p->fatigue;
    foot().walk_direction = 255;  // standing idle recovers
    foot().fatigue_floor = 0;
    for (int i = 0; i < 20000; ++i) fp_fatigue_step(*body, 100);
    EXPECT_LT(p->fatigue, tired);
    // Rest stops one above the floor.
    p->fatigue = 3;
    foot().fatigue_floor = 1;
    for (int i = 0; i < 20000; ++i) fp_fatigue_step(*body, 100);
    EXPECT_EQ(p->fatigue, 2);
}

}  // namespace
