// The frame clock and the world tick under a fake clock, and the main menu's
// buttons and choices.
#include <gtest/gtest.h>

#include "game/game.h"
#include "dynamics/dynamics.h"
#include "world/world.h"

namespace {

uint32_t fake_now = 0;
uint32_t fake_clock() { return fake_now; }

class FrameClock : public ::testing::Test {
protected:
    void SetUp() override {
        main_loop_reset();
        fake_now = 5000;
        loop_clock = fake_clock;
        main_loop_enter();
    }
    void TearDown() override { main_loop_reset(); }
    // One frame of `ms` as the loop runs it: the tick step at the top, the
    // measurement at the end. True when the frame ticked.
    bool frame(int ms) {
        bool ticked = frame_tick_step();
        fake_now += uint32_t(ms);
        frame_measure();
        return ticked;
    }
};

TEST_F(FrameClock, FramesTickByTheirLength) {
    struct {
        int frame_ms;
        int frames;
        int ticks;  // over the frames after the first
    } cases[] = {{100, 20, 20}, {50, 20, 10}, {101, 20, 20}, {25, 40, 10}, {200, 10, 10}};
    for (auto c : cases) {
        SCOPED_TRACE(c.frame_ms);
        main_loop_enter();
        frame(c.frame_ms);
        int ticks = 0;
        for (int i = 0; i < c.frames; ++i) ticks += frame(c.frame_ms);
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_LT(real_ms - consumed_ms, 100 + c.frame_ms);
    }
}

TEST_F(FrameClock, AStallRunsOneTickAndDropsTheRest) {
    frame(16);
    fake_now += 1000;  // a one-second stall
    frame_measure();
    int game_before = game_clock_ms;
    EXPECT_TRUE(frame_tick_step());
    EXPECT_LT(real_ms - consumed_ms, 100);
    EXPECT_GE(real_ms - consumed_ms, 0);
    EXPECT_FALSE(frame_tick_step());
    EXPECT_EQ(game_clock_ms - game_before, 100);
}

TEST_F(FrameClock, WaitUntilTheNextTick) {
    frame(30);
    EXPECT_EQ(ms_to_next_tick(), 70);
    fake_now += 50;
    EXPECT_EQ(ms_to_next_tick(), 20);
    fake_now += 40;
    EXPECT_EQ(ms_to_next_tick(), 0);
}

TEST_F(FrameClock, MinuteEventsFireOncePerMinute) {
    // One user event due at each of the first three minutes.
    for (int minute = 1; minute <= 3; ++minute)
        event_post(event_one_off, nullptr, minute, minute_event_queue, 0, int16_t(minute), 0);
    const int before = script_calls.user_event;
    minute_countdown = 150;
    world_tick();
    EXPECT_EQ(script_calls.user_event, before);
    world_tick();  // crosses the minute by 50 ms
    EXPECT_EQ(script_calls.user_event, before + 1);
    EXPECT_EQ(minute_counter, 1);
    EXPECT_EQ(minute_countdown, 60000 - 50);
    for (int i = 0; i < 600; ++i) {
        world_tick();
        EXPECT_GE(minute_countdown, 0);
    }
    EXPECT_EQ(script_calls.user_event, before + 2);
    EXPECT_EQ(script_calls.last_user_event, 2);
    EXPECT_EQ(minute_counter, 2);
    events_free_all(minute_event_queue);
}

TEST_F(FrameClock, ClockCatchUpSlowsTheGameClock) {
    clock_catch_up = 80;
    world_tick();  // 80 is not below half a tick: both lose a quarter tick
    EXPECT_EQ(game_clock_ms, 75);
    EXPECT_EQ(clock_catch_up, 55);
    world_tick();
    EXPECT_EQ(game_clock_ms, 150);
    EXPECT_EQ(clock_catch_up, 30);
    world_tick();  // below half a tick: cleared, full step
    EXPECT_EQ(game_clock_ms, 250);
    EXPECT_EQ(clock_catch_up, 0);
}

TEST_F(FrameClock, PeriodicCountersWrap) {
    for (int i = 0; i < 30; ++i) world_tick();
    // 3000 ms: the first eight wrap at 500, 250, 200, 150, 350, 300, 400, 2500.
    const int expected[8] = {500, 250, 200, 150, 200, 300, 200, 500};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(periodic_counters[i], expected[i]) << i;
    EXPECT_EQ(periodic_counters[8], 3000);
    EXPECT_EQ(periodic_counters[10], 30 * 106);
    EXPECT_FLOAT_EQ(tick_ramp, 0.3f);
}

}  // namespace
