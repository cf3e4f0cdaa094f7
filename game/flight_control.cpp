// Flight control of the player's craft (see flight_control.h).
#include "game/flight_control.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/craft_keys.h"
#include "game/key_queue.h"
#include "game/shell.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"

// Carried from frame to frame: the thrust key latch, the gun aim, the hover floor and the altitude
// key countdown.
flight_module_state flight_state;
// Nonzero makes the controller's x axis roll instead of yaw; it matters only without a twist axis,
// which otherwise takes over the yaw.
uint8_t stick_rolls = 0;
// Nonzero gives a ground vehicle's controller axes to its selected gun, and step 10 then keeps
// them out of the steering demands.
uint8_t alt_control = 0;

namespace {

// DirectInput scan codes.
enum : int {
    key_q = 16, key_w = 17, key_e = 18, key_lcontrol = 29, key_a = 30, key_s = 31, key_d = 32, key_f = 33,
    key_lshift = 42, key_z = 44, key_lalt = 56, num7 = 71, num8 = 72, num9 = 73, num4 = 75, num5 = 76,
    num6 = 77, num1 = 79, num2 = 80, num3 = 81, num0 = 82, num_dot = 83,
};

// A full turn is 2^32, so one degree is 2^32 / 360 and angles wrap by themselves in 32 bits.
constexpr double degree = 11930464.0;  // binary-angle units
constexpr int engine_power_system = 3;

// The demands run to about 500 either way for a held key. Positive means pitch up, roll right and
// yaw left, which is why left keys store +500 in yaw and -500 in roll.
int16_t& pitch_demand(craft_record& c) { return c.control_axes[0]; }
int16_t& roll_demand(craft_record& c) { return c.control_axes[1]; }
int16_t& yaw_demand(craft_record& c) { return c.control_axes[2]; }

bool flies(const craft_record& c) { return c.kind_carrier || c.kind_fighter || c.kind_support; }
bool on_foot(const craft_record& c) { return c.kind_body; }
bool vehicle(const craft_record& c) { return c.kind_vehicle; }
bool hover(const craft_record& c) { return c.flight_mode == 1; }

const objdef* class_of(const dynamic& d) { return d.definition(); }
// An object without a definition reads as having no flags set.
uint32_t class_flags(const dynamic& d) {
    const objdef* def = class_of(d);
    return def ? def->class_flags : 0;
}

bool on_surface_region(const dynamic& d) {
    const region* r = region_from_handle(d.region);
    return r && r->surface_kind != 0;
}

// The forward speed: the velocity along the craft's own x axis.
double forward_speed(const dynamic& d) { return obj_transform_unrotate(d.velocity, d.transform).x; }

bool external_view_on() { return external_view_active != 0 || view_mode == view_mode_tactical_map; }

// The speed limit the engines and the tow allow (muldiv of the class speed).
int speed_cap(const craft_record& c) {
    // Two percentages are multiplied, hence 10000: class speed 400 with engines at 50 and towing
    // at 80 gives 400 * 4000 / 10000 = 160.
    return muldiv_sat(craft_max_speed(c), engine_efficiency(c) * towing_speed_percent(c), 10000);
}

// Goes through a signed integer because converting a negative floating value straight to unsigned
// is undefined; -1 degree becomes 2^32 - 11930464, the same turn backwards.
uint32_t angle_of(double v) { return uint32_t(int32_t(v)); }

// The held-key steering of step 11.
void key_steering(craft_record& c, bool surfaced, bool swap, bool left, bool right, bool roll_left, bool roll_right,
                  bool pitch_up, bool pitch_down) {
    // With swap, keypad 4 and 6 yaw while 0 and the dot roll; without it the pairs change places.
    // Surfaced craft get no roll from either layout. The values are assigned, not added, so a held
    // key overrides what the controller left in the demand.
    if (swap) {
        if (!surfaced) {
            if (vehicle(c)) {
                if (key_down(num0)) yaw_demand(c) = 500;
                if (key_down(num_dot)) yaw_demand(c) = -500;
            } else if (!on_foot(c)) {
                if (key_down(num0) || roll_left) roll_demand(c) = -500;
                if (key_down(num_dot) || roll_right) roll_demand(c) = 500;
            }
        }
        if (key_down(num4) || left) yaw_demand(c) = 500;
        if (key_down(num6) || right) yaw_demand(c) = -500;
    } else {
        if (!surfaced) {
            if (vehicle(c)) {
                if (key_down(num4) || left) yaw_demand(c) = 500;
                if (key_down(num6) || right) yaw_demand(c) = -500;
            } else {
                if (key_down(num4) || roll_left) roll_demand(c) = -500;
                if (key_down(num6) || roll_right) roll_demand(c) = 500;
            }
        }
        if (!on_foot(c)) {
            if (key_down(num0) || left) yaw_demand(c) = 500;
            if (key_down(num_dot) || right) yaw_demand(c) = -500;
        }
    }
    if (key_down(num2) || pitch_up) pitch_demand(c) = 500;
    if (key_down(num8) || pitch_down) pitch_demand(c) = -500;
}

// Step 14: the throttle, thrust keys, speed matching and automatic braking.
void throttle_and_thrust(craft_record& c, int frame_ms, int32_t old_throttle, bool thrust_key, bool reverse_key) {
    // Out of contact with the ground, a craft needs class flag 0x8 to have a throttle; without it
    // the speed setting and both thrust marks are cleared on each frame.
    if (!c.landed && !(class_flags(c) & 0x8)) {
        c.current_speed = 0;
        c.flight_state &= uint8_t(~1u);
        c.flight_state_2 = 0;
        return;
    }
    // a. Speed matching.
    dynamic* match = dynamic_resolve(speed_match_target);
    // A match target in another region is forgotten for good, not just skipped for this frame.
    if (match && match->region != c.region) {
        speed_match_target = {};
        match = nullptr;
    }
    if (match) {
        const double ft = forward_speed(*match);
        const double fo = forward_speed(c);
        // Matching works only while both move forward. It adds the speed difference per second:
        // target 120, own 100 and a 50 ms frame raise the setting by 1. The throttle goes to 100
        // so that the setting counts in full.
        if (ft > 0 && fo > 0) {
            c.throttle_percent = 100;
            c.current_speed = int32_t((ft - fo) * frame_ms * 0.001 + c.current_speed);
        }
    }
    // b.
    c.current_speed = std::min(std::max(0, int(c.current_speed)), speed_cap(c));
    // c.
    c.flight_state &= uint8_t(~1u);
    // Bit 0 of flight_state is forward thrust and flight_state_2 is reverse thrust. Both are
    // rebuilt here on each frame from keys or braking, and the motion step reads them afterwards,
    // so this must run before it.
    c.flight_state_2 = 0;
    if (!c.engines_on) return;
    // A craft of owner slot 0 depends on the gamer's engine power; below 5 its thrust keys are
    // ignored, in line with craft_thrust_and_turn, which then gives it no thrust.
    const bool powerless = c.owner_slot == 0 && gamer && gamer->system_power(engine_power_system) < 5;
    if (!powerless) {
        if (reverse_key) {
            c.flight_state_2 = 1;
            flight_state.thrust_key_latch = 1;
        }
        if (thrust_key) {
            c.flight_state |= 1;
            flight_state.thrust_key_latch = 1;
        }
        // The latch marks the first frame after release, so the speed is taken over once and later
        // throttle changes are not overwritten.
        if (!reverse_key && !thrust_key && flight_state.thrust_key_latch) {
            // The speed reached becomes the new throttle setting.
            c.current_speed = int32_t(vec3d_length(c.velocity));
            flight_state.thrust_key_latch = 0;
        }
    }
    // d. Automatic braking.
    if (!(c.flight_state & 1) && !c.flight_state_2 && !hover(c) && !(c.autopilot & 1) &&
        muldiv_sat(c.throttle_percent, c.current_speed, 100) == 0) {
        // Faster drift is met with the opposite thruster: reverse when moving forward, forward
        // when moving back. The forward part is truncated, so anything between -1 and 1 fires
        // neither. Below the threshold a craft that is not moving forward loses half its velocity
        // per frame instead.
        if (c.velocity.longer_than(10000.0f)) {
            const int forward = int(forward_speed(c));
            if (forward >= 1) c.flight_state_2 = 1;
            else if (forward < 0) c.flight_state |= 1;
        } else if (vec3d_dot(c.transform.axis(0), c.velocity) <= 0) {
            c.velocity = vec3d_scale(c.velocity, 0.5f);
        }
    }
    // e.
    if (c.current_speed != old_throttle && c.current_speed != 0 && !c.engines_on) c.engines_start();
}

// Step 15: the external camera's elevation and distance.
void external_camera_keys(int frame_ms) {
    const bool fine = key_down(key_lalt);
    // The step fills the upper 16 bits of a binary angle. A 20 ms frame gives 200 of 65536 parts,
    // about 1.1 degrees, or a tenth of that with Alt held.
    const uint32_t step = uint32_t(uint32_t(frame_ms * (fine ? 1 : 10)) & 0xffffu) << 16;
    const float factor = fine ? 0.002f : 0.02f;
    if (key_down(num2)) camera_pitch += step;
    if (key_down(num8)) camera_pitch -= step;
    // Keypad 7 and 1 move the camera at a twentieth of the rate of 9 and 3.
    if (key_down(num7)) camera_distance += float(frame_ms) * factor * 0.05f;
    if (key_down(num1)) camera_distance -= float(frame_ms) * factor * 0.05f;
    if (key_down(num9)) camera_distance += float(frame_ms) * factor;
    if (key_down(num3)) camera_distance -= float(frame_ms) * factor;
    const dynamic* followed = dynamic_resolve(view_target);
    // A person lets the camera come no closer than 1.1, other targets 0.5. The limit is applied
    // even with no key held, so a change of target takes effect at once.
    const float floor = followed && followed->is_person() ? 1.1f : 0.5f;
    if (camera_distance < floor) camera_distance = floor;
}

// Step 17 for a ground vehicle with the selected mount: the aim (degrees)
// comes from the cursor or the controller, the selected mount turns towards
// it and the others towards rest.
void vehicle_gun_aim(craft_record& c) {
    // On this path the two aim fields hold degrees; the other path of gun_aim keeps binary-angle
    // units in them.
    float& yaw = flight_state.aim_yaw;
    float& pitch = flight_state.aim_pitch;
    const bool joystick = input_state.controller == 1;
    if (mouse_flight) {
        const int half_w = scene_screen_width() / 2;
        const int half_h = scene_screen_height() / 2;
        // The screen centre is straight ahead. The right edge gives -180 degrees and the left edge
        // +180, the top -45 and the bottom +45; a zero screen size gives 0 instead of a division
        // by zero.
        yaw = half_w ? float(cursor_x - half_w) * -180.0f / float(half_w) : 0.0f;
        pitch = half_h ? float(cursor_y - half_h) * 45.0f / float(half_h) : 0.0f;
    } else if (alt_control) {
        // An axis at 500 gives -180 degrees of yaw, since 500 * 0.002 is 1. The throttle adds up
        // to -60 degrees of pitch at 100 percent.
        yaw = -180.0f * 0.002f * float(input_has_twist_axis() ? input_axis(3) : input_axis(0));
        pitch = -45.0f * 0.002f * float(input_axis(1));
        if (input_has_throttle_axis()) pitch += -60.0f * 0.01f * float(c.throttle_percent);
    } else {
        // Here the yaw drops to 0 without a twist axis, while the pitch keeps its last value
        // unless the throttle supplies one.
        yaw = joystick && input_has_twist_axis() ? -180.0f * 0.002f * float(input_axis(3)) : 0.0f;
        if (joystick && c.throttle_percent >= 1 && input_has_throttle_axis())
            pitch = -60.0f * 0.01f * float(c.throttle_percent);
    }
    const float pitch_demand_deg = input_state.mouse_invert_y ? pitch : -pitch;
    // Mounts are numbered four to a set, so set 1, barrel 2 is number 6; the loop below and
    // gun_mounts use the same numbering.
    const int selected = 4 * c.key_value_a + c.key_value_b;
    for (int set = 0; set < 3; ++set) {
        for (int barrel = 0; barrel < 4; ++barrel) {
            if (!c.gun_mount_present(set, barrel)) continue;
            gun_mount& mount = c.gun_mounts[4 * set + barrel];
            if (4 * set + barrel == selected) mount.steer(pitch_demand_deg, yaw);
            else mount.steer(0, 0);
        }
    }
}

// Step 17: the gun aim.
void gun_aim(craft_record& c, int frame_ms) {
    // Without gun control the aim returns to zero, and aim_active limits the reset of transform_2
    // to the first such frame.
    if (!vehicle(c) && !c.key_state) {
        if (flight_state.aim_active) {
            flight_state.aim_active = 0;
            c.transform_2.reset();
        }
        flight_state.aim_pitch = flight_state.aim_yaw = 0;
        return;
    }
    if (vehicle(c) && c.gun_mount_present(c.key_value_a, c.key_value_b)) {
        vehicle_gun_aim(c);
        return;
    }
    // The controller aims the guns, or a ground vehicle without the selected
    // mount: the demands move the aim.
    auto follow = [frame_ms](float& aim, int16_t demand) {
        // The aim covers frame_ms / 500 of the remaining way, so 4 percent in a 20 ms frame, and
        // slows as it gets near. A demand of 500 aims at about 44 degrees; the clamp, 2^29, is 45
        // degrees.
        aim += float(muldiv_sat(int(float(demand) * 1048576.0f - aim), frame_ms, 500));
        aim = std::clamp(aim, -536870912.0f, 536870912.0f);
    };
    follow(flight_state.aim_pitch, pitch_demand(c));
    follow(flight_state.aim_yaw, yaw_demand(c));
    // Rebuilt from the identity on each frame, as the aim is an absolute angle and rotations left
    // in place would add up. The fixed first turn is about 3.5 degrees.
    c.transform_2.reset();
    flight_state.aim_active = 1;
    obj_transform_rotate_y(c.transform_2, 0x2800000u);
    if (flight_state.aim_pitch != 0) obj_transform_rotate_y(c.transform_2, angle_of(flight_state.aim_pitch));
    if (flight_state.aim_yaw != 0) obj_transform_rotate_z(c.transform_2, angle_of(flight_state.aim_yaw));
    if (!vehicle(c)) {
        // The craft turns after its guns: the player's demands are replaced by the aim scaled
        // down, at most 2^29 / 2^21 = 256, so the nose follows with about half of a full key's
        // demand.
        pitch_demand(c) = int16_t(int(flight_state.aim_pitch / 2097152.0f));
        yaw_demand(c) = int16_t(int(flight_state.aim_yaw / 2097152.0f));
    }
}

}  // namespace

int craft_max_speed(const dynamic& craft) {
    const objdef* def = craft.definition();
    return def ? def->max_speed : 0;
}

void flight_control_reset() {
    flight_state = {};
    speed_match_target = {};
    stick_rolls = 0;
    alt_control = 0;
}

// A primary request is used up by each call. For a store weapon the latch allows one launch and is
// not lifted here, so a request that stays set does not fire again until the latch is cleared
// elsewhere.
void player_fire_requests() {
    if (fire_primary_request) launch_requests |= launch_main_weapon;
    fire_primary_request = 0;
    if (fire_secondary_request && !fire_secondary_latch) {
        launch_requests |= launch_store_weapon;
        fire_secondary_latch = 1;
    }
}

// One frame of control, in an order that matters: old demands decay, the controller writes over
// them, keys write over the controller, throttle and gun aim follow, and only then does one motion
// model move the craft from the finished demands. A towed craft leaves right after its fire
// requests, so its demands and timers stand still.
void player_flight_control(craft_record& c, int frame_ms) {
    // A towed craft still fires.
    player_fire_requests();
    // 1.
    if (is_towed(c)) return;
    // 2. The hover switch.
    if (flies(c)) {
        // Two thresholds keep the mode from flickering: hover starts below 40 and ends above 50,
        // so a craft at 45 stays in the mode it has. Flight mode 2 is left alone here.
        const float f = vec3d_dot(c.transform.axis(0), c.velocity);
        if (c.flight_mode == 0 && f > -40 && f < 40) c.flight_mode = 1;
        else if (c.flight_mode == 1 && (f < -50 || f > 50)) c.flight_mode = 0;
    }
    // 3. Key flags.
    const bool mod = key_down(key_lalt) || key_down(key_lcontrol);
    // Alt or Ctrl turns the letters into commands, so they stop steering. Shift changes W and S
    // from thrust to pitch.
    const bool shift = key_down(key_lshift);
    const bool pitch_down = !mod && shift && key_down(key_w);
    const bool pitch_up = !mod && shift && key_down(key_s);
    const bool thrust_key = !mod && !shift && key_down(key_w);
    const bool reverse_key = !mod && !shift && key_down(key_s);
    const bool left = !mod && key_down(key_q);
    const bool right = !mod && key_down(key_e);
    // In plain flight A and D roll by themselves. In hover they push sideways in
    // craft_flight_step, so rolling there needs Shift.
    const bool plain_roll = flies(c) && c.flight_mode == 0;
    const bool roll_left = !mod && key_down(key_a) && (plain_roll ? !shift : shift);
    const bool roll_right = !mod && key_down(key_d) && (plain_roll ? !shift : shift);
    // 4.
    const bool swap = !config.defaultRollYaw();
    // 5.
    c.control_countdown_ms = std::max(0, c.control_countdown_ms - frame_ms);
    // 6.
    const bool surfaced = flies(c) && (c.landed || c.is_afloat());
    // 7.
    const int32_t old_throttle = c.current_speed;
    input_hat_poll();
    c.throttle_percent = input_throttle();
    joystick_hat_views();
    // 8. Held keys keep the demand; released ones decay by half a frame.
    for (int16_t& d : c.control_axes) d = int16_t(d - (d >> 1));
    // 9.
    bool x_rolls = stick_rolls != 0;
    // With controller 2, a held Shift swaps roll and yaw for as long as it is down.
    if (input_state.controller == 2 && key_down(key_lshift)) x_rolls = !x_rolls;
    if (surfaced || c.landed || on_foot(c) || vehicle(c)) x_rolls = false;
    // 10. Controller axes.
    if (!on_foot(c) && !(vehicle(c) && alt_control) && !surfaced) {
        // With a twist axis, x rolls and twist yaws. Without one, x drives a single demand and the
        // other is left to decay. Yaw takes the negated value because positive yaw is to the left.
        const int x = input_axis(0);
        const int twist = input_axis(3);
        if (input_has_twist_axis() && !vehicle(c)) {
            roll_demand(c) = int16_t(x);
            yaw_demand(c) = int16_t(-twist);
        } else if (x_rolls) {
            roll_demand(c) = int16_t(x);
        } else {
            yaw_demand(c) = int16_t(-x);
        }
        pitch_demand(c) = int16_t(input_axis(1));
        // The low 16 bits of the pull are read as a signed amount and added before the keys are
        // handled, so a held roll key replaces it.
        roll_demand(c) = int16_t(roll_demand(c) + int16_t(wormhole_pull & 0xffff));
    }
    // 11. Keypad and keys.
    if (external_view_on()) {
        // In an external view the keypad turns the camera and key_steering is skipped; Q and E
        // still steer on the ground and on foot through the steps below.
        const uint32_t step = uint32_t(uint32_t(frame_ms * (key_down(key_lalt) ? 1 : 10)) & 0xffffu) << 16;
        if (key_down(num6)) camera_yaw += step;
        if (key_down(num4)) camera_yaw -= step;
        if (key_down(num0)) camera_roll += step;
        if (key_down(num_dot)) camera_roll -= step;
    } else {
        key_steering(c, surfaced, swap, left, right, roll_left, roll_right, pitch_up, pitch_down);
    }
    // 12. Ground steering.
    if (vehicle(c) || surfaced) {
        const objdef* def = class_of(c);
        // Steering softens with speed: 400 at rest, 225 at half the class speed, 50 at full speed.
        // A class without flag 0x20 keeps 400, and a surfaced flying craft gets an eighth. For Q
        // and E this replaces the 500 from key_steering.
        int s = 400 - muldiv_sat(350, int(vec3d_length(c.velocity)), def ? def->max_speed : 0);
        if (!(class_flags(c) & 0x20)) s = 400;
        if (!vehicle(c)) s /= 8;
        if (left) yaw_demand(c) = int16_t(s);
        if (right) yaw_demand(c) = int16_t(-s);
    }
    // 13. On foot.
    if (on_foot(c)) {
        if (!external_view_on()) {
            if (key_down(num4)) yaw_demand(c) = int16_t(yaw_demand(c) + 250);
            if (key_down(num6)) yaw_demand(c) = int16_t(yaw_demand(c) - 250);
        }
        // Adding to a demand that step 8 halves makes the turn swell while the key is held: 250,
        // 375, 438 and on towards 500, when nothing else writes the yaw.
        if (left) yaw_demand(c) = int16_t(yaw_demand(c) + 250);
        if (right) yaw_demand(c) = int16_t(yaw_demand(c) - 250);
    }
    // 14.
    if (!on_foot(c)) throttle_and_thrust(c, frame_ms, old_throttle, thrust_key, reverse_key);
    // 15.
    if (external_view_active) external_camera_keys(frame_ms);
    // 16. Auto-level.
    bool levelled = false;
    if (key_down(num5)) {
        if (!external_view_active && !c.landed) {
            roll_level(c, frame_ms);
            // Levelling replaces the motion step for this frame, except on foot, where the person
            // keeps moving.
            levelled = !on_foot(c);
        }
        if (vehicle(c)) {
            // The mouse aims a vehicle's gun by the cursor's distance from the centre, so centring
            // it brings the gun straight ahead as well.
            cursor_x = scene_screen_width() / 2;
            cursor_y = scene_screen_height() / 2;
            place_os_cursor();
        }
    }
    // 17.
    gun_aim(c, frame_ms);
    // 18.-19. The motion model.
    const bool disabled = object_is_disabled(c) && !c.is_person();
    // With autopilot bit 0 set, or a disabled craft, the demands are still worked out but move
    // nothing. A flying craft that is landed or afloat uses the ground model like a vehicle.
    if (!disabled && !levelled && !(c.autopilot & 1)) {
        const float dt = float(frame_ms) * 0.001f;
        if (on_foot(c)) fp_player_control(c, frame_ms);
        else if (surfaced || vehicle(c) || (c.flight_mode == 2 && !c.is_afloat())) craft_ground_step(c, dt);
        else craft_flight_step(c, frame_ms);
    }
    // 20.
    const float dt = float(frame_ms) * 0.001f;
    // A timer stops at its first value below 0, so negative means it has run out: 0.01 less a 20
    // ms frame ends at -0.01.
    for (float& t : command_timers)
        if (t >= 0) t -= dt;
}

// Turns the demands into rate inputs, adds the hover pushes and the cruise altitude keys, and
// leaves thrust and turning to craft_thrust_and_turn. A frame of 0 ms changes nothing.
void craft_flight_step(craft_record& c, int frame_ms) {
    // 1.
    const bool any_mod = key_down(key_lalt) || key_down(key_lcontrol) || key_down(key_lshift);
    const bool kf = !any_mod && key_down(key_f);
    const bool kz = !any_mod && key_down(key_z);
    const bool kw = !any_mod && key_down(key_w);
    const bool ks = !any_mod && key_down(key_s);
    const bool ka = !any_mod && key_down(key_a);
    const bool kd = !any_mod && key_down(key_d);
    const int32_t kept_percent = c.throttle_percent;
    flight_state.altitude_key_ms = std::max(0, flight_state.altitude_key_ms - frame_ms);
    if (frame_ms == 0) return;
    const float dt = float(frame_ms) * 0.001f;
    // 2. Rate inputs.
    const objdef* def = class_of(c);
    const float pitch_rate = def ? def->pitch_rate : 0;
    const float roll_rate = def ? def->roll_rate : 0;
    const float yaw_rate = def ? def->yaw_rate : 0;
    // A demand of 500 times 0.002 is 1, so a full demand asks for the class rate in degrees
    // divided by 1.65. The smoothing in craft_thrust_and_turn raises the result again.
    const float pitch = float(pitch_demand(c) * degree * pitch_rate * 0.002 / 1.65);
    const float roll = float(roll_demand(c) * degree * roll_rate * 0.002 / 1.5);
    const float yaw = float(yaw_demand(c) * degree * yaw_rate * 0.002 / 1.75);
    if (!hover(c)) {
        // 3.
        c.rate_input[0] = pitch;
        // The order differs from the demands: rate_input holds pitch, yaw, roll, while
        // control_axes holds pitch, roll, yaw.
        c.rate_input[1] = yaw;
        c.rate_input[2] = roll;
        dynamic* player = dynamics_player_craft();
        if (c.cruise_altitude > 0 && player && on_surface_region(*player)) {
            if (kf) c.cruise_altitude += dt * 5 + 1, flight_state.altitude_key_ms = 1000;
            if (kz) c.cruise_altitude -= dt * 5 + 1, flight_state.altitude_key_ms = 1000;
            // The lower bound lies just above the limit it tests and well above 0, so the Z key
            // can never switch cruise altitude off.
            if (c.cruise_altitude <= 30.48f) c.cruise_altitude = 30.6324f;
        }
    } else {
        // 4. Hover.
        int16_t lift = 0, side = 0, forward = 0;
        float scale = 1;
        if (on_surface_region(c)) {
            // The probe runs along the craft's own up axis, from one radius above its position to
            // one radius below it.
            const vec3d up = c.transform.axis(2);
            const vec3d from = vec3d_add(c.position, vec3d_scale(up, c.radius));
            const vec3d to = vec3d_sub(c.position, vec3d_scale(up, c.radius));
            const float height =
                crash_surface_probe(region_from_handle(c.region), from, to, dynamic_resolve(c.standing_on));
            const float ground = std::max(0.0f, height + c.model_bottom_offset());
            const float above = float(c.position.z) - ground;
            if (flight_state.hover_floor > above) {
                // Z held near the ground lowers the floor by 5 units a second, letting the craft
                // sink slowly; without Z the floor springs back to 15.24.
                if (kz) flight_state.hover_floor = std::max(0.0f, flight_state.hover_floor - float(frame_ms) * 0.005f);
                else flight_state.hover_floor = 15.24f;
                lift = int16_t(lift + 50);
                // Close to the ground the downward push shrinks with height. At throttle 50 and
                // height 2, Z takes away 50 * 2 * 0.4 = 40 from the lift of 50, so the craft still
                // rises.
                scale = above * 0.2f;
                roll_level(c, frame_ms);
            }
        }
        const int pct = c.throttle_percent;
        if (kz) lift = int16_t(int(float(lift) - float(pct) * 2 * scale));
        if (kf) lift = int16_t(lift + 2 * pct);
        if (ka) side = int16_t(int(side - 2 * pct));
        if (kd) side = int16_t(side + 2 * pct);
        if (ks) forward = int16_t(int(forward - 2 * pct));
        if (kw) forward = int16_t(forward + 2 * pct);
        if (lift || side || forward) {
            // The throttle sets how hard the keys push: W at 50 percent gives forward 100, and 4 *
            // 100 * 0.1 is 40 units of speed per second. The push is built in the craft's own axes
            // and then rotated into the world.
            const vec3d local = vec3d_scale(vec3d(4.0 * forward, 4.0 * side, 10.0 * lift), 0.1f * dt);
            c.velocity = vec3d_add(c.velocity, obj_transform_rotate(local, c.transform));
        }
        c.rate_input[0] = pitch;
        c.rate_input[1] = yaw;
        c.rate_input[2] = roll;
        // Hover drift dies away by the frame's share of a second, 2 percent in 20 ms.
        c.velocity = vec3d_sub(c.velocity, vec3d_scale(c.velocity, dt));
    }
    // 5.
    craft_thrust_and_turn(c, dt);
    c.throttle_percent = kept_percent;
    // Small turns applied frame after frame gather rounding errors, so the axes are made square
    // and of unit length again.
    if (c.transform.rotated) obj_transform_orthonormalize(c.transform);
}

// Leaves the speed change for this step in c.speed without touching the velocity, then turns the
// transform by the smoothed rates. With either of the two low order bits set, the thrust part is
// skipped but the turn still happens.
void craft_thrust_and_turn(craft_record& c, float dt) {
    // 1.
    const bool drag = flies(c) && (c.landed || c.is_afloat());
    const int efficiency = engine_efficiency(c);
    const int towing = towing_speed_percent(c);
    // 2.
    if (!(c.order_bits & 3)) {
        float target = float(muldiv_sat(c.throttle_percent, c.current_speed, 100));
        float speed = vec3d_length(c.velocity);
        if (speed == 0) speed = 1;
        const float signed_speed = forward_speed(c) < 0 ? -speed : speed;
        float cap = float(muldiv_sat(craft_max_speed(c), efficiency * towing, 10000));
        const objdef* def = class_of(c);
        float gain = def ? def->thrust_gain : 0;
        if (c.owner_slot == 0) {
            // Power 8 leaves 80 percent of the cap, and below 5 there is no thrust at all. Without
            // a gamer full power is assumed.
            const int power = gamer ? gamer->system_power(engine_power_system) : 10;
            if (power < 5) cap = gain = 0;
            else cap = cap * float(power) / 10.0f;
        }
        // This lowers the stored setting itself, so it does not return by itself when power or
        // efficiency recovers.
        if (float(c.current_speed) > cap) c.current_speed = int32_t(cap);
        if (speed > cap) target = cap;
        const bool forward_thrust = c.flight_state & 1;
        const bool reverse_thrust = c.flight_state_2 != 0;
        if (!hover(c) && (forward_thrust || reverse_thrust)) {
            // The thrust key closes four fifths of the gap between the gain and 1: 0.5 becomes
            // 0.9. On the ground or water the gain falls to a tenth instead. Reverse aims at -cap
            // with a quarter of the gain.
            gain = drag ? gain * 0.1f : 1.0f - (1.0f - gain) * 0.2f;
            if (forward_thrust) {
                target = cap;
                craft_add_rate(c, 3, int32_t(gain));
            } else {
                target = -cap;
                gain *= 0.25f;
                craft_add_rate(c, 4, int32_t(gain));
            }
        } else if (!forward_thrust && !reverse_thrust) {
            craft_add_rate(c, 3, int32_t(gain / 50));
        }
        // The change is in proportion to what is missing: target 200, speed 100, both percentages
        // 100, gain 0.5 and 20 ms give 100 * 0.5 * 0.02 = 1.
        c.speed = gain >= 0 ? (target - signed_speed) * float(efficiency) * float(towing) * 0.0001f * gain * dt : 0.0f;
    }
    // 3. Rate smoothing.
    if (config.flightDynamics() == 1) {
        c.rate_damped.x = 0.5 * c.rate_input[2] + double(0.9f) * c.rate_damped.x;
        c.rate_damped.y = c.rate_input[0] + double(0.65f) * c.rate_damped.y;
        // In this model the yaw is also held back by the rate applied in the step before, and a
        // roll input takes a tenth of itself from it. rate_applied must therefore be read here
        // before it is replaced.
        c.rate_damped.z = c.rate_input[1] + 0.75 * c.rate_damped.z - 0.25 * c.rate_applied.z - 0.1 * c.rate_input[2];
        // Each step turns by a scaled copy of the damped rates; scaling the
        // applied rates again every step would spin the craft up for ever.
        c.rate_applied = vec3d(c.rate_damped.x * 1.25, c.rate_damped.y * 1.25, c.rate_damped.z * 2.0);
    } else {
        // The vectors hold roll, pitch, yaw as x, y, z. A held input builds up to input / (1 -
        // factor): 2 times for roll, about 2.9 for pitch and 4 for yaw.
        c.rate_damped.x = c.rate_input[2] + 0.5 * c.rate_damped.x;
        c.rate_damped.y = c.rate_input[0] + double(0.65f) * c.rate_damped.y;
        c.rate_damped.z = c.rate_input[1] + 0.75 * c.rate_damped.z;
        c.rate_applied = c.rate_damped;
    }
    // 4. The turn.
    obj_transform_rotate_z(c.transform, angle_of(dt * c.rate_applied.z));
    // Rotations about different axes do not commute, so the order of yaw, pitch, roll is part of
    // how the craft handles.
    obj_transform_rotate_y(c.transform, angle_of(dt * c.rate_applied.y));
    obj_transform_rotate_x(c.transform, angle_of(dt * c.rate_applied.x));
}

// Drives vehicles and surfaced craft: works out a target speed from throttle, thrust marks or
// pitch demand, stores the change in c.speed, and then moves, steers and rocks the craft if it has
// contact with the ground.
void craft_ground_step(craft_record& c, float dt) {
    const int efficiency = engine_efficiency(c);
    const int towing = towing_speed_percent(c);
    const objdef* def = class_of(c);
    const uint32_t flags = class_flags(c);
    // 1.
    const int speed = int(vec3d_length(c.velocity));
    // Unlike in flight, the throttle is a share of the present speed: at 40 with 50 percent the
    // target is 20, so the craft slows, while 100 percent lets it roll on.
    int target = muldiv_sat(c.throttle_percent, speed, 100);
    const int signed_speed = forward_speed(c) < 0 ? -speed : speed;
    float cap = float(muldiv_sat(craft_max_speed(c), efficiency * towing, 10000));
    float gain = def ? def->thrust_gain : 0;
    bool reverse = false;
    const bool forward_thrust = c.flight_state & 1;
    const bool reverse_thrust = c.flight_state_2 != 0;
    // 2.
    if (forward_thrust || reverse_thrust) {
        // A flying craft on the surface is held to 1.1 times its surface speed and gains almost
        // nothing from the key (0.5 becomes 0.505); a vehicle gets the strong gain, 0.9.
        if (!vehicle(c)) {
            cap = float(def ? def->surface_speed : 0) * 1.1f;
            gain = 1.0f - (1.0f - gain) * 0.99f;
        } else {
            gain = 1.0f - (1.0f - gain) * 0.2f;
        }
        if (forward_thrust) {
            target = int(cap);
            craft_add_rate(c, 3, int32_t(gain));
        } else {
            reverse = true;
        }
    } else {
        // 3.
        float factor = 0.02f;
        if (vehicle(c)) {
            const int demand = pitch_demand(c);
            // The pitch demand is a vehicle's pedal, in percent: -50 with a cap of 60 aims at 30,
            // and from -100 on the full cap applies. A positive demand scales the cap in the same
            // way and selects reverse.
            if (demand < 0) target = std::min(int(-cap * float(demand) / 100.0f), int(cap));
            else if (demand > 0) {
                cap = std::min(float(demand) * cap / 100.0f, cap);
                reverse = true;
            }
            if (std::abs(demand) > 250) gain = 1.0f - (1.0f - gain) * 0.2f;
            factor = 0.99f;
        }
        craft_add_rate(c, 3, int32_t(gain * factor));
    }
    // 4.
    if (reverse) {
        // While still rolling forward the target is the full -cap, for hard braking; after that,
        // backing up is limited to half. With a cap of 60 that is -60, then -30.
        target = vec3d_dot(c.transform.axis(0), c.velocity) > 0 ? -int(cap) : int(cap * -0.5f);
        craft_add_rate(c, 4, int32_t(gain));
    }
    // 5.
    const float g = gain >= 0 ? gain * float(efficiency) * float(towing) * 0.0001f : gain;
    c.speed = float(target - signed_speed) * g * dt;
    const float yaw_rate = def ? def->yaw_rate : 0;
    // 6.
    if (c.landed || !(flags & 0x20)) {
        // A craft with flag 0x20 gets here only when landed, so in the air it neither drives nor
        // steers.
        c.velocity = vec3d_add(c.velocity, vec3d_scale(c.transform.axis(0), c.speed * dt));
        // Plain degrees here, not the binary-angle units of craft_flight_step; the factor is
        // applied when the transform is turned below.
        c.rate_input[1] = float(yaw_demand(c)) * yaw_rate * 0.002f;
        c.rate_damped.z = c.rate_input[1] + 0.25 * c.rate_damped.z;
        c.rate_applied = c.rate_damped;
        if (flags & 0x20) {
            // 7. Tilt and bank of a wheeled or floating craft.
            int tilt = std::clamp(int(float(target - signed_speed) * dt * 150), -1000, 800);
            // Tilt and bank count 65536ths of a turn, so the limit of 1000 is about 5.5 degrees
            // per step.
            int bank = std::clamp(int(float(std::abs(target)) * dt * 2 * float(c.rate_applied.z)), -1000, 1000);
            if (flags & 0x80000) {
                tilt /= 4;
                bank /= 4;
                // On water (ground at or below 0) the rocking is calmer still,
                // and the water holds the craft back: the drift (`push`, taken
                // once by the next water motion step) is against the velocity.
                float ground = 1;
                // An unresolved region, an unset hook or a failed height query leaves ground at 1,
                // which counts as dry land.
                const region* r = region_from_handle(c.region);
                if (r && world_import.planet_surface_height &&
                    !world_import.planet_surface_height(r, c.position.x, c.position.y, &ground))
                    ground = 1;
                if (ground <= 0) {
                    c.push = vec3d_scale(c.velocity, dt * -0.1f);
                    tilt /= 5;
                    bank /= 5;
                }
            }
            if (vehicle(c)) obj_transform_rotate_y(c.transform, uint32_t(tilt) << 16);
            obj_transform_rotate_x(c.transform, uint32_t(bank) << 16);
            const float f = vec3d_dot(c.transform.axis(0), c.velocity);
            bool any = false;
            // The wheels are collected on the first step that finds none built; a model without
            // tires is searched again each time.
            for (const wheel& w : c.wheels) any = any || w.built;
            if (!any) {
                int counter = 0;
                c.collect_tires(model_handles().resolve(c.model), counter);
            }
            for (wheel& w : c.wheels)
                if (w.built) wheel_joint_update(w, dt * f, float(c.rate_applied.z));
            // A wheeled turn needs travel: it is nothing at a standstill, reverses when backing
            // up, and equals the plain rate at a forward speed of 10, where f * 0.1 is 1.
            obj_transform_rotate_z(c.transform, angle_of(dt * degree * c.rate_applied.z * f * 0.1));
        } else {
            obj_transform_rotate_z(c.transform, angle_of(dt * degree * c.rate_applied.z));
        }
    }
    // 8.
    if (c.transform.rotated) obj_transform_orthonormalize(c.transform);
}

void wheel_joint_update(wheel& joint, float travel, float yaw_rate) {
    // Advanced before the node is looked up, so the wheel's angle stays current even while its
    // model node does not resolve.
    joint.rolling_angle += joint.radius_factor * travel;
    zrModel* node = zrModel::fromHandle(joint.tire_node);
    if (!node) return;
    zrMatrix m;
    node->getLocalMatrix(&m);
    const float tx = m.m[12], ty = m.m[13], tz = m.m[14];
    // The rotation is rebuilt from the total angle on each call and only the position is carried
    // over; turning the old matrix further would gather rounding errors and repeat the steering.
    m = zrMatrix();
    m.m[12] = tx;
    m.m[13] = ty;
    m.m[14] = tz;
    // Steering joints sit above the axle line.
    if (tz > 0) m.rotateY(yaw_rate);
    m.rotateX(joint.rolling_angle);
    node->setLocalMatrix(&m);
}
