#pragma once
// Flight control: once a frame the player's keys, controller axes and
// throttle lever become the steering demands, throttle and thrust flags of
// the controlled craft's record, and one motion model turns the craft and
// changes its speed demand (`speed`) and velocity: the air and space model,
// the ground and water model, or the on-foot control. Moving the craft along
// its velocity is the world tick's business.
#include <cstdint>

#include "platform/platform.h"

struct craft_record;
struct dynamic;
struct wheel;

// The module state (one set, for the player).
struct flight_module_state {
    uint8_t thrust_key_latch = 0;  // W or S was held in the last step
    uint8_t aim_active = 0;
    float aim_pitch = 0;  // binary-angle units
    float aim_yaw = 0;
    float hover_floor = 15.24f;  // the lowest height above ground hover keeps
    int32_t altitude_key_ms = 0;  // set to 1,000 by the altitude keys
};
extern flight_module_state flight_state;
// Ctrl+J: the stick's x axis rolls the craft instead of yawing it.
extern uint8_t stick_rolls;
// The controller's alternative mapping for ground vehicles (the alternative
// control key).
extern uint8_t alt_control;

// The fire keys of the frame become the craft's launch requests, which its
// next world-tick update serves: the main weapon whenever a key asks (the
// weapon energy sets the pace), the store weapon once a press (the latch
// holds a button kept down until it is let go). The per-frame step calls it.
void player_fire_requests();
// The per-frame step (the main loop's, with the frame time in ms).
void player_flight_control(craft_record& craft, int frame_ms);
// The air and space model: hover keys, rate inputs, then thrust and turn.
void craft_flight_step(craft_record& craft, int frame_ms);
// Speed demand, rate smoothing and the turn of the orientation (dt seconds).
void craft_thrust_and_turn(craft_record& craft, float dt);
// The ground, water and taxi model.
void craft_ground_step(craft_record& craft, float dt);
// The class's maximum speed (0 without a class).
int craft_max_speed(const dynamic& craft);
// Spins and steers one tyre joint.
void wheel_joint_update(wheel& joint, float travel, float yaw_rate);
// The whole state back to its start values (tests, restart).
void flight_control_reset();
