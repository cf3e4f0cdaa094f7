// The cloak: its state machine, the fades on the world tick with nothing
// drawn, disturbances and flicker, towing, the saved-game re-engage and the
// sensor officer's detection rolls.
#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;
using qvtest::the_player;

std::vector<std::string> radio;
uint32_t clock_ms = 0;  // the effects' clock

class Cloak : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        node_effects_reset();
        clock_ms = 0;
        node_effect_clock = [] { return clock_ms; };
        radio.clear();
        world_import.radio_message_post = [](int channel, const char* text, const char* voice, const char*, int, int,
                                             int) {
            radio.push_back(std::to_string(channel) + " " + text + " " + (voice ? voice : ""));
        };
    }
    void TearDown() override {
        node_effects_reset();
        node_effect_clock = &platform::time_ms;
        DamageFixture::TearDown();
    }
    // One world tick of `ms` for the object's cloak, with the model's
    // transition clock first, as the object update runs them.
    static void tick(dynamic& d, int32_t ms) {
        clock_ms += uint32_t(ms);
        node_effect_tick(model_handles().resolve(d.model));
        cloak_update(d, ms);
    }
    // An object with a model that nobody draws.
    dynamic* cloaker() {
        dynamic* d = make(warship);
        d->model = model_handles().insert(new zrModel);
        return d;
    }
};

TEST_F(Cloak, TheStateMachine) {
    enum event { engage, disengage, now, off_now, after_load };
    struct row {
        int32_t state;
        bool shimmer;
        event e;
        int32_t after;
    } rows[] = {
        {0, false, engage, 1},     {1, true, engage, 1},      {2, true, engage, 2},
        {3, true, engage, 1},      {4, false, engage, 1},     {0, false, disengage, 0},
        {1, true, disengage, 3},   {2, true, disengage, 3},   {2, false, disengage, 0},
        {3, true, disengage, 3},   {0, false, now, 2},        {3, true, now, 2},
        {2, true, off_now, 0},     {1, true, after_load, 4},  {2, true, after_load, 4},
        {3, true, after_load, 0},  {0, false, after_load, 0},
    };
    for (const row& r : rows) {
        dynamic* d = cloaker();
        d->cloak_state = r.state;
        d->event_bits = r.shimmer ? event_shimmer : 0;
        switch (r.e) {
        case engage: cloak_engage(*d); break;
        case disengage: cloak_disengage(*d); break;
        case now: cloak_now(*d); break;
        case off_now: cloak_off_now(*d); break;
        case after_load: cloak_after_load(*d); break;
        }
        EXPECT_EQ(int64_t(d->cloak_state), r.after) << r.state << " event " << int(r.e);
    }
    dynamic* jumping = cloaker();  // a transit drops the cloak at once
    jumping->cloak_state = cloak_on;
    jumping->event_bits = event_shimmer;
    jumping->transit = head_handle(make(fighter));  // any transit record
    EXPECT_EQ(cloak_disengage(*jumping), cloak_off);
}

TEST_F(Cloak, FadesRunOnTheWorldTickWithNothingDrawn) {
    dynamic* d = cloaker();
    zrModel* model = model_handles().resolve(d->model);
    dynamic* hunter = make(fighter);
    hunter->target = head_handle(d);
    // Ticks of 100 ms until the state leaves `from`; the milliseconds it took.
    auto run = [&](int32_t from) {
        uint32_t begun = clock_ms;
        for (int n = 0; n < 1000 && d->cloak_state == from; ++n) tick(*d, 100);
        return clock_ms - begun;
    };
    cloak_engage(*d);
    EXPECT_EQ(model->effectMode, 2);
    // The fade's clock starts at its first step (the next tick), then runs 3 s.
    EXPECT_EQ(run(cloak_engaging), 3100u);
    EXPECT_EQ(int64_t(d->cloak_state), cloak_on);
    EXPECT_EQ(int64_t(d->arrival_fx_timer), 5000);
    EXPECT_FALSE(hunter->target);  // no longer anyone's target
    EXPECT_EQ(model->effectMode, 2);  // the cloak stays drawn cloaked

    cloak_disengage(*d);
    EXPECT_EQ(model->effectMode, 3);
    EXPECT_EQ(run(cloak_disengaging), 1600u);
    EXPECT_EQ(int64_t(d->cloak_state), cloak_off);
    EXPECT_EQ(d->event_bits & event_shimmer, 0);
    tick(*d, 100);  // past its duration the fade-in hands the model back to ordinary drawing
    EXPECT_EQ(model->effectMode, 0);
    EXPECT_EQ(model->effectPhase, 0);

    dynamic* bare = make(warship);  // no model at all: nothing to fade
    cloak_engage(*bare);
    tick(*bare, 100);
    EXPECT_EQ(int64_t(bare->cloak_state), cloak_on);
}

TEST_F(Cloak, ASavedGameReengagesAfterOneVisibleUpdate) {
    dynamic* d = cloaker();
    d->cloak_state = cloak_on;
    cloak_after_load(*d);
    tick(*d, 50);
    EXPECT_EQ(int64_t(d->cloak_state), cloak_engaging);
    tick(*d, 100);  // 0.1 s
    EXPECT_EQ(int64_t(d->cloak_state), cloak_on);
}

TEST_F(Cloak, TowingOrTheScriptSwitchDisengages) {
    dynamic* towing = cloaker();
    cloak_now(*towing);
    towing->event_bits = event_shimmer;
    towing->tow_target = head_handle(make(cargo_pod));
    tick(*towing, 10);
    EXPECT_EQ(int64_t(towing->cloak_state), cloak_disengaging);

    dynamic* forbidden = cloaker();
    cloak_now(*forbidden);  // no shimmer: off at once
    forbidden->cloak_switch = 1;
    tick(*forbidden, 10);
    EXPECT_EQ(int64_t(forbidden->cloak_state), cloak_off);
}

TEST_F(Cloak, HitsMakeTheCloakFlicker) {
    int rebuilds = 0;
    static int* counter = nullptr;
    counter = &rebuilds;
    world_import.contact_list_rebuild = [] { ++*counter; };
    dynamic* d = cloaker();
    cloak_now(*d);
    rebuilds = 0;
    d->damage(1, nullptr, "test", false, false);
    EXPECT_EQ(int64_t(d->cloak_flicker_ms), 500);
    EXPECT_TRUE(model_handles().resolve(d->model)->sparking);
    EXPECT_EQ(rebuilds, 1);
    d->cloak_detect_ms = 100000;  // no detection and no random flicker now
    tick(*d, 600);
    EXPECT_EQ(int64_t(d->cloak_flicker_ms), 0);
    EXPECT_FALSE(model_handles().resolve(d->model)->sparking);

    dynamic* off = cloaker();  // an object without a cloak is not disturbed
    cloak_interrupt(*off);
    EXPECT_EQ(int64_t(off->cloak_flicker_ms), 0);

    dynamic* tactician = cloaker();  // drops its cloak on the second disturbance
    tactician->cloak_tactics = 0x04;
    tactician->event_bits = event_shimmer;
    tactician->cloak_state = cloak_on;
    cloak_interrupt(*tactician);
    EXPECT_EQ(int64_t(tactician->cloak_state), cloak_on);
    EXPECT_EQ(tactician->cloak_tactics, 0x06);
    cloak_interrupt(*tactician);
    EXPECT_EQ(int64_t(tactician->cloak_state), cloak_disengaging);
    EXPECT_EQ(int64_t(tactician->think_period), 30000);
}

TEST_F(Cloak, TheSensorOfficerReportsFromTheCarrierOnly) {
    GAMER_CLASS& g = make_gamer();
    PERSON_CLASS* officer = new PERSON_CLASS;
    *g.person_slot(8) = officer->handle();
    officer->state = 0x002;  // alive
    craft_record* carrier = player_record(0, warship);
    the_player = carrier;
    struct row {
        bool from_carrier;
        int16_t post;
        uint8_t skill;
        uint8_t defence_off;
        double distance;
        const char* report;
    } rows[] = {
        {true, 744, 100, 0, 5000, "8 ZRV86ITO ZRV86ITO.WAV"},
        {true, 744, 100, 0, 200000, "8 ZRV86JTO ZRV86JTO.WAV"},
        {true, 744, 0, 0x80, 5000, nullptr},    // no skill, no roll won
        {true, 100, 100, 0, 5000, nullptr},     // not at his post
        {false, 744, 100, 0, 5000, nullptr},    // the player flies a fighter
    };
    for (const row& r : rows) {
        radio.clear();
        carrier->kind_carrier = r.from_carrier ? 1 : 0;
        officer->location_id = r.post;
        officer->skill = r.skill;
        carrier->event_bits = r.defence_off;
        dynamic* d = cloaker();
        d->position.set(r.distance, 0, 0);
        cloak_now(*d);
        tick(*d, 10);  // the first update rolls
        EXPECT_GE(int64_t(d->cloak_detect_ms), 60000);
        EXPECT_LT(int64_t(d->cloak_detect_ms), 90000);
        if (r.report) {
            EXPECT_EQ(radio, std::vector<std::string>{r.report});
        } else {
            EXPECT_TRUE(radio.empty()) << r.post << " " << int{r.skill};
        }
        radio.clear();
        tick(*d, 10);  // not again before the next interval
        EXPECT_TRUE(radio.empty());
    }
    *g.person_slot(8) = {};
    delete officer;
}

}  // namespace
