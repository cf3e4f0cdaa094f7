// The control step of the player's body on foot (see foot_control.h).
#include "ai/foot_control.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>

#include "ai/craft_ai.h"
#include "ai/item_manager.h"
#include "ai/person_orders.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "player/player.h"
#include "render/render.h"
#include "world/world.h"

// Runs one control step of the player's body on foot: it samples keys and mouse, turns them into
// posture, speed, velocity, turn rates and a status text, then updates the fuse, jet-pack flame,
// footsteps and fatigue. fp_player_control drives the sequence and fp_read_keys gives it one key
// snapshot, which the helpers share so that they agree within the step. State that outlives a step
// sits in the body, in its person_foot_state and in the globals below. The order matters: the
// jet-pack mode is settled before flight uses it, and velocity is reset before the sideways
// impulse is added at the end.
foot_control_hooks foot_control_import;
int look_pitch = 0;
obj_transform wrist_aim;
uint8_t foot_recentre_request = 0;
void (*foot_sound_hook)(const char* name, dynamic* at, float pan) = nullptr;

namespace foot_control_detail {

using namespace foot_posture;
// DirectInput scan codes.
enum : int {
    key_tab = 15, key_q = 16, key_w = 17, key_e = 18, key_lcontrol = 29, key_a = 30, key_s = 31, key_d = 32,
    key_f = 33, key_lshift = 42, key_z = 44, key_lalt = 56, pad_7 = 71, pad_8 = 72, pad_9 = 73, pad_4 = 75,
    pad_6 = 77, pad_2 = 80, pad_0 = 82, pad_dot = 83,
};
// Jet-pack modes: bit 1 doubles the thrust.
constexpr int jetpack_off = 0, jetpack_on = 1, jetpack_double = 3;
constexpr int right_button = 2, middle_button = 4;
// Look pitch is divided by 4096 to give a rise against a horizontal length of 1, so the limit is
// 7936 / 4096 = 1.9375, a slope of about 63 degrees up or down.
constexpr int look_pitch_limit = 7936;
constexpr int mouse_limit = 0x7000;
// The row just above the grenade rows 24 to 27. grenade_fuse leaves a body with this selection
// alone, so its fuse_time does not run down there.
constexpr int mine_row = 28;

// An installed foot_sound_hook replaces the normal sound call; it does not run in addition to it.
void play(const char* name, dynamic* at, float pan) {
    if (foot_sound_hook) foot_sound_hook(name, at, pan);
    else sound_play(name, nullptr, at, pan, 1.0f, 0);
}

// The input hooks may be unset, so these wrappers supply a neutral answer: view mode 0, zoom 1.0,
// no buttons, and false for the yes/no questions. Code in this file should ask through them and
// not call the hooks directly.
int view_mode_now() { return input_hooks.view_mode ? input_hooks.view_mode() : 0; }
bool in_foot_view() { return view_mode_now() == view_mode_on_foot; }
float zoom() { return foot_control_import.weapon_zoom ? foot_control_import.weapon_zoom() : 1.0f; }
int buttons() { return foot_control_import.mouse_buttons ? foot_control_import.mouse_buttons() : 0; }
bool external_view() { return foot_control_import.external_view && foot_control_import.external_view(); }
bool popup_open() { return foot_control_import.popup_open && foot_control_import.popup_open(); }
bool in_test_mode() { return foot_control_import.test_mode && foot_control_import.test_mode(); }
void place_cursor(int x, int y) {
    if (foot_control_import.place_cursor) foot_control_import.place_cursor(x, y);
}
// The body animation the item manager shows (-1 none).
int shown_animation(const dynamic& body) {
    const zrItemMgr* m = item_manager_of(body);
    return m ? m->animation : -1;
}
// The 640 by 480 default stands unless a hook overwrites it, which also gives mouse_look a
// non-zero width and height to divide by when no hook is set.
void screen(int& w, int& h) {
    w = 640, h = 480;
    if (input_hooks.screen_size) input_hooks.screen_size(w, h);
}
void cursor(int& x, int& y) {
    x = y = 0;
    if (input_hooks.cursor) input_hooks.cursor(x, y);
}

bool surface_region(const dynamic& d) { return !d.in_space(); }

// Looks at the record of person 0, not at the body being controlled; one jet pack or more in its
// item counts is enough.
bool jetpack_worn() {
    const PERSON_CLASS* p = person_by_id(0);
    return p && p->items[item_jetpack] > 0;
}

// Without an option hook, or when it returns null, contrails count as on. The comparison ignores
// case, and the unsigned char parameter keeps tolower defined for characters above 127.
bool contrails_off() {
    const char* v = contrail_fx_option ? contrail_fx_option() : nullptr;
    if (!v) return false;
    std::string s(v);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s == "off";
}

vec3d scaled(const vec3d& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
vec3d plus(const vec3d& a, const vec3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3d minus(const vec3d& a, const vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// A binary angle from a product that may leave the int range: truncated,
// then wrapped.
uint32_t angle(double v) {
    // The negated test also catches NaN. The bound lies just under 2^63, so the int64 conversion
    // stays defined; the cut to 32 bits then wraps, so -1.0 becomes 0xFFFFFFFF, a tiny turn the
    // other way.
    if (!(std::fabs(v) < 9.0e18)) return 0;
    return uint32_t(uint64_t(int64_t(v)));
}

// The heading of a facing axis in table angles (65,536 a turn).
int heading_of(const vec3d& facing) {
    // A facing straight up or down has no heading and yields 0. The mask folds negative angles
    // into range: a facing along -y is -0.25 turns, -16384, and comes out as 49152.
    if (facing.x == 0 && facing.y == 0) return 0;
    const double turns = std::atan2(facing.y, facing.x) / (2 * M_PI);
    return int(std::lround(turns * 65536.0)) & 0xffff;
}
// The direction of a heading (table angles) with a rise.
vec3d direction_of(int heading, double rise) {
    int c = 0, s = 0;
    sincos_bam(c, s, uint32_t(heading) << 16);
    return {c / 1073741824.0, s / 1073741824.0, rise};
}

// Step 20: the mouse turns the body or looks round.
void mouse_look(craft_record& body, person_foot_state& s, const foot_keys& k) {
    int h = heading_of(body.transform.axis(0));
    int w = 0, ht = 0, cx = 0, cy = 0;
    screen(w, ht);
    cursor(cx, cy);
    // A requested recentring moves the cursor sideways only, keeps its height and gives up this
    // step's mouse input, so the jump of the cursor is not taken for a turn.
    if (foot_recentre_request) {
        place_cursor(w / 2, cy);
        foot_recentre_request = 0;
        return;
    }
    // Offsets are scaled by the screen size, so the same fraction of the screen turns the body
    // equally at any resolution. Half a width gives about 16383 and half a height about 10922.
    int dx = muldiv_sat(w / 2 - cx, 0x7FFF, w);
    int dy = muldiv_sat(ht / 2 - cy, 21845, ht);
    if (input_state.mouse_invert_y) dy = -dy;
    dx = std::clamp(dx, -mouse_limit, mouse_limit);
    dy = std::clamp(dy, -mouse_limit, mouse_limit);
    if (k.free_look && zoom() == 1.0f) {
        // Looking round: the body levels on its heading and the cursor stays.
        obj_transform_set_direction(body.transform, direction_of(h, 0));
    } else {
        // On a 640 wide screen, a cursor 64 pixels right of centre gives dx of about -3277 and
        // raises the heading by about 4369, or 24 degrees. Because the cursor is put back at the
        // centre afterwards, the next step sees only new movement. Afloat, the look pitch is held
        // at 0.
        h -= dx * 100 / 75;
        look_pitch = body.is_afloat() ? 0 : look_pitch + dy * 100 / 75;
        look_pitch = std::clamp(look_pitch, -look_pitch_limit, look_pitch_limit);
        obj_transform_set_direction(body.transform, direction_of(h & 0xffff, look_pitch / 4096.0));
        s.mouse_turn_active = true;
        place_cursor(w / 2, ht / 2);
    }
    // The wrist item is aimed apart from the body, by this step's vertical offset alone. A
    // negative dy wraps as an unsigned binary angle and so turns the other way; half a screen
    // height is about 10922 * 0x4000, or 15 degrees.
    const int item = fp_current_item(body);
    if (item == 0) {
        wrist_aim.reset();
        obj_transform_rotate_y(wrist_aim, uint32_t(dy) * 0x4000u);
    }
}

// Step 22: the grenade held ready ticks and may go off in the hand.
void grenade_fuse(craft_record& body, int t) {
    if (body.fuse_time == 0 || body.item_selection == mine_row) return;
    // Ticks once for each step that crosses a whole second. With 2010 left and t of 16, 10 - 16 is
    // negative and it sounds; with 2016 left the result is exactly 0, so it waits for the next
    // step, which starts at 2000.
    if (body.fuse_time % 1000 - t < 0) play("GRENADE_TICK.WAV", &body, 0);
    body.fuse_time -= t;
    // A fuse run down to exactly 0 has run out too: left at 0 it would
    // read as no grenade held, and the armed grenade would never go off.
    if (body.fuse_time > 0) return;
    static const char* const models[] = {"GRENADE_FRAG.3D", "GRENADE_SMOKE.3D", "GRENADE_PROX.3D", "GRENADE_FLASH.3D"};
    const int armed = body.item_selection;
    // Rows 24 to 27 index the four models in order. The launched object is lifted by the eye
    // height along the body's own up axis, so it appears at the head even when the body is tilted.
    if (armed >= 24 && armed <= 27) {
        if (object_core* g = launch_object(region_from_handle(body.region), 9, 0, nullptr, &body, 0,
                                           models[armed - 24], 1.0f, -1)) {
            g->lifetime = 500;
            g->set_position(plus(g->position, scaled(body.transform.axis(2), fp_eye_height(body))));
        }
    }
    body.fuse_time = 0;
    body.item_selection = -1;
    if (zrItemMgr* m = item_manager_of(body)) m->set_busy(false);
}

// Step 23: the jet pack's flame follows its mode.
void jetpack_effect(craft_record& body, zrModel* model) {
    // foot_flag_1656 remembers that the flame was handled, so effects are attached or released
    // only when the mode goes between off and on. It is set even when contrails are off or nothing
    // could be attached, which stops a new try on every step until the pack goes off.
    if (body.foot_flag_1656 && body.exertion == jetpack_off) {
        if (model) model_release_tag_effects(model);
        body.foot_flag_1656 = 0;
    } else if (!body.foot_flag_1656 && body.exertion != jetpack_off) {
        if (!contrails_off()) {
            bool attached = false;
            if (model) model_attach_tag_effects(model, "jetpack", &attached, 0);
            if (!attached) body.state_bits = uint8_t(body.state_bits | state_trail_none);
        }
        body.state_bits = uint8_t(body.state_bits | state_trail_attached);
        body.foot_flag_1656 = 1;
    }
}

// Steps 13-14 with the jet pack on.
void jetpack_flight(craft_record& body, const foot_keys& k, std::string& status, int t, bool surface) {
    if (surface) bank_into_turn(body, t);
    // m is both the thrust per second and, with a push key held, the speed at which drag and push
    // balance: 15 on a surface and 100 in space, doubled in double mode. With t of 20, drag takes
    // 2% of the velocity and push adds m * 0.02.
    const double m = (surface ? 15.0 : 100.0) * (body.exertion == jetpack_double ? 2 : 1);
    const auto drag = [&] { body.velocity = minus(body.velocity, scaled(body.velocity, t * 0.001)); };
    const bool lshift = key_down(key_lshift);
    // Any movement or turning key takes precedence over climbing and sinking: with forward and
    // jump both held there is drag and push, but no lift.
    if (k.forward || k.turn_left || k.turn_right || k.back || k.left || k.roll_left || k.roll_right || k.pitch_up ||
        k.pitch_down || k.right) {
        drag();
    } else {
        const double v = vec3d_length(body.velocity);
        if (surface && v != 0) body.velocity = minus(body.velocity, scaled(body.velocity, t * 0.005 / m));
        const double lift = t * m * 0.001;
        // The pack stays on only while fp_jetpack_demand holds. With no movement key down, that
        // leaves jump or crouch, so no crouch here means that jump is held. Both together hover,
        // and crouch alone descends until landed.
        if (!k.crouch) {
            status = "FLY ASCEND";
            if (!surface) drag();
            if (surface) body.velocity.z += lift;
            else body.velocity = plus(body.velocity, scaled(body.transform.axis(2), lift));
        } else if (k.jump) {
            status = "FLY HOVER";
            drag();
        } else {
            if (!surface) drag();
            if (!body.landed) {
                status = "FLY DESCEND";
                if (surface) body.velocity.z -= lift;
                else body.velocity = minus(body.velocity, scaled(body.transform.axis(2), lift));
            }
        }
    }
    const double push = t * m * 0.001;
    int16_t& pitch = body.control_axes[0];
    int16_t& roll = body.control_axes[1];
    int16_t& yaw = body.control_axes[2];
    // On a surface, left Shift with forward or back means pitching, so the push is left out; the
    // drag above still applies. In space the same keys pitch and push at once.
    if (k.forward && !(surface && lshift)) {
        status = "FLY AHEAD";
        body.velocity = plus(body.velocity, scaled(body.transform.axis(0), push));
    }
    if (k.back && !(surface && lshift)) {
        status = "FLY BACK";
        body.velocity = minus(body.velocity, scaled(body.transform.axis(0), push));
    }
    if (k.left) {
        status = "FLY LEFT";
        body.velocity = minus(body.velocity, scaled(body.transform.axis(1), push));
    }
    if (k.right) {
        status = "FLY RIGHT";
        body.velocity = plus(body.velocity, scaled(body.transform.axis(1), push));
    }
    // Rolling and pitching clear the yaw axis. When opposite keys are held, the later line wins,
    // so right beats left and up beats down.
    if (k.roll_left) status = "FLY ROLL LEFT", yaw = 0, roll = -250;
    if (k.roll_right) status = "FLY ROLL RIGHT", yaw = 0, roll = 250;
    if (k.pitch_down) status = "FLY PITCH DOWN", yaw = 0, pitch = -250;
    if (k.pitch_up) status = "FLY PITCH UP", yaw = 0, pitch = 250;
}

// Steps 10-14, skipped while left Ctrl or left Alt is held: the gait G and
// the animation chosen.
void body_input(craft_record& body, person_foot_state& s, const foot_keys& k, int t, int& gait, int& animation,
                zrModel* model) {
    std::string& status = s.movement_text;
    const bool surface = surface_region(body);
    const double step = t * 0.05;
    const bool lshift = key_down(key_lshift);
    // 10. Into the water.
    if (is_in_water(body) && !body.landed) {
        const int p = fp_posture(body);
        // A jump or prone dive must play past half of its animation before the body goes over to
        // swimming or wading; other postures change at once. Without a model, a jump or dive
        // counts as not settled.
        const bool settled = (p != jump && p != prone_dive) || (model && model->getAnimationPhase() > 0.5f);
        if (k.run) fp_select_item(body, -1, -1);
        if (settled && k.run) {
            fp_set_posture(body, swim);
            animation = shown_animation(body);
            body.speed = lshift && (program_log || in_test_mode()) ? 50.0f : 5.0f;
        } else if (settled) {
            fp_select_item(body, -1, -1);
            fp_set_posture(body, wade);
            animation = shown_animation(body);
        }
    }
    // 11. Water movement without the forward key.
    if (!k.forward) {
        // Thrust in water is t * 0.05, so a 20 ms step adds 1.0. It builds up from step to step
        // only in the wade and jump postures, because step 16 clears the velocity for the others.
        const bool afloat = body.is_afloat();
        if (afloat) {
            status = "TREAD WATER";
            if (k.back) {
                body.velocity = minus(body.velocity, scaled(body.transform.axis(0), step));
                status = "WADE BACK";
            }
            if (k.left) {
                body.velocity = minus(body.velocity, scaled(body.transform.axis(1), step));
                status = "WADE LEFT";
            }
            if (k.right) {
                body.velocity = plus(body.velocity, scaled(body.transform.axis(1), step));
                status = "WADE RIGHT";
            }
        }
        if (!k.jump) {
            if (k.crouch && afloat) {
                status = "WADE DESCEND";
                body.velocity.z -= step;
            }
        } else if (body.is_on_seabed()) {
            fp_set_posture(body, jump);
        } else if (afloat && body.position.z < -1.35) {
            status = "WADE ASCEND";
            body.velocity.z += step;
        }
    }
    // 12. Forward: the gait and its speed.
    const int p = fp_posture(body);
    if (k.forward && p != jump && p != fly) {
        if (body.is_afloat()) {
            body.velocity = plus(body.velocity, scaled(body.transform.axis(0), step));
            status = "WADE AHEAD";
        }
        // Water is tested before landed, so running in water always gets speed 5 and leaves the
        // gait alone. On the ground, running gives 9 and walking 2.5; in the air only 0.25 and
        // 0.2.
        if (k.run && is_in_water(body)) body.speed = 5.0f;
        else if (k.run && body.landed) gait = 2, body.speed = 9.0f;
        else if (k.run) gait = 1, body.speed = 0.25f;
        else if (body.landed) gait = 1, body.speed = 2.5f;
        else gait = 1, body.speed = 0.2f;
    }
    // 13. The jet pack.
    if (!fp_jetpack_demand(body, k) || !jetpack_worn() || (body.is_afloat() && body.position.z <= -5.0) ||
        body.is_on_seabed()) {
        body.exertion = jetpack_off;
    } else if (body.exertion != jetpack_off) {
        body.exertion = body.foot_value_1586 ? jetpack_double : jetpack_on;
        if (body.stamina < 1) {
            body.velocity.z = 0;
            body.exertion = jetpack_off;
        }
    } else if (body.stamina >= muldiv_sat(surface ? 2 : 15, 60000, 100)) {
        body.exertion = body.foot_value_1586 ? jetpack_double : jetpack_on;
        body.landed = 0;
        fp_set_posture(body, fly);
    }
    // 14. Flight, swimming and falling.
    if (body.exertion != jetpack_off) {
        jetpack_flight(body, k, status, t, surface);
    } else if (fp_posture(body) == swim) {
        status = "SWIM AHEAD";
        if (k.forward) body.control_axes[2] = 0, body.control_axes[0] = -250, status = "SWIM DOWN";
        if (k.back) body.control_axes[2] = 0, body.control_axes[0] = 250, status = "SWIM UP";
    } else if (!body.landed && !is_in_water(body)) {
        if (surface) {
            status = "FALL";
            bank_into_turn(body, t);
        } else {
            status = "DRIFT";
        }
    }
}

// Step 16.2: one of left, right and back alone steps sideways or back; true
// when one decided.
bool side_step(craft_record& body, person_foot_state& s, const foot_keys& k, int& animation) {
    // Two or three of these keys together decide nothing, and the caller falls back to the gait.
    // The speed goes into s.impulse rather than velocity, since the caller clears velocity after
    // this returns.
    if (int(k.left) + int(k.right) + int(k.back) != 1) return false;
    std::string word;
    const char* suffix = "";
    const double side = k.run ? 3.0 : 1.5;
    if (k.left) {
        s.impulse = scaled(body.transform.axis(1), -side);
        s.walk_direction = 1;
        animation = fp_walk(body, &word);
        suffix = " LEFT";
    } else if (k.right) {
        s.impulse = scaled(body.transform.axis(1), side);
        s.walk_direction = 3;
        animation = fp_walk(body, &word);
        suffix = " RIGHT";
    } else if (k.run && fp_posture(body) != jump) {
        s.impulse = scaled(body.transform.axis(0), -0.5 * 4.5);
        s.walk_direction = 6;
        animation = fp_run(body, &word);
        suffix = " BACKWARDS";
    } else {
        s.impulse = scaled(body.transform.axis(0), -1.2);
        s.walk_direction = 2;
        animation = fp_walk(body, &word);
        suffix = " BACKWARDS";
    }
    s.movement_text = word + suffix;
    return true;
}

// Rates are binary angles per second and ms is the step length. Rotations about different axes do
// not commute, so changing the order yaw, pitch, roll changes the resulting attitude.
void turn(obj_transform& t, int ms, double yaw, double pitch, double roll) {
    obj_transform_rotate_z(t, angle(ms * yaw * 0.001));
    obj_transform_rotate_y(t, angle(ms * pitch * 0.001));
    obj_transform_rotate_x(t, angle(ms * roll * 0.001));
}

}  // namespace foot_control_detail

foot_keys fp_read_keys(const dynamic& body) {
    using namespace foot_control_detail;
    const bool v24 = in_foot_view();
    const bool space = body.in_space();
    const bool lctrl = key_down(key_lcontrol), lalt = key_down(key_lalt), lshift = key_down(key_lshift);
    const bool unzoomed = zoom() == 1.0f;
    const int b = buttons();
    foot_keys k;
    // The pad keys count only in the on-foot view. The right button walks forward only without
    // left Ctrl, because with Ctrl it means free look further down.
    k.forward = key_down(key_w) || (!space && v24 && (key_down(pad_8) || ((b & right_button) && !lctrl)));
    k.back = (key_down(key_s) && !lalt) || (!space && v24 && key_down(pad_2));
    k.turn_left = (key_down(key_q) && !lalt) || (v24 && key_down(pad_4));
    k.turn_right = key_down(key_e) || (v24 && key_down(pad_6));
    k.left = key_down(key_a) || (v24 && unzoomed && key_down(pad_7));
    k.right = key_down(key_d) || (v24 && unzoomed && key_down(pad_9));
    k.jump = key_down(key_f) || (v24 && key_down(pad_0));
    k.crouch = (key_down(key_z) && !fp_die_mode(body)) || (v24 && key_down(pad_dot));
    // Landed on a slope where the up axis has z below 0.81, about 36 degrees of tilt, the body
    // cannot run. Otherwise a non-zero foot_value_1586 inverts left Shift: running becomes the
    // default and Shift walks.
    const bool tilted = body.landed && body.transform.axis(2).z < 0.81;
    k.run = !tilted && lshift != (body.foot_value_1586 != 0) && !fp_is_tired(body);
    k.pitch_down = lshift && (key_down(key_w) || (v24 && key_down(pad_8)));
    k.pitch_up = lshift && (key_down(key_s) || (v24 && key_down(pad_2)));
    k.roll_left = space && ((lshift && key_down(key_a)) || (v24 && key_down(pad_4)));
    k.roll_right = space && ((lshift && key_down(key_d)) || (v24 && key_down(pad_6)));
    k.free_look = ((b & right_button) && lctrl) || (b & middle_button);
    return k;
}

bool fp_jetpack_demand(const dynamic& body, const foot_keys& k) {
    using namespace foot_control_detail;
    // On a surface, crouch counts only in the air, where it means descending; on the ground it
    // must not start the pack. In space, a landed body lifts off only by jump, while a floating
    // one uses the pack for every movement.
    if (surface_region(body)) return k.jump || (k.crouch && !body.landed);
    if (body.landed) return k.jump;
    return k.forward || k.turn_left || k.turn_right || k.jump || k.crouch || k.back || k.roll_left || k.roll_right ||
           k.pitch_up || k.pitch_down || k.left || k.right;
}

bool fp_jetpack_demand(const dynamic& body) { return fp_jetpack_demand(body, fp_read_keys(body)); }

bool fp_die_mode(const dynamic& person) { return person.foot_view_mode == 1; }

void fp_set_die_mode(dynamic& person, bool on) {
    using namespace foot_control_detail;
    // The timer restarts on every call, even when the mode does not change. The sounds compare the
    // old mode with the new one, so they must come before the assignment at the end.
    command_timers[8] = 0.5f;
    if (&person == dynamics_player_craft()) {
        if (fp_die_mode(person) && !on) play("DIE_OFF.WAV", &person, 0);
        if (!fp_die_mode(person) && on) play("DIE_ON.WAV", &person, 0);
    }
    person.foot_view_mode = on ? 1 : 0;
}

void fp_footsteps(dynamic& body, int t) {
    using namespace foot_control_detail;
    if (&body != dynamics_player_craft()) return;
    // Time beyond the interval is dropped, not carried over: 575 with 20 ms steps sounds every 580
    // ms. While no step is due the timer rests at 0, so the first footfall comes as soon as
    // movement starts.
    body.footstep_timer = std::max(0, body.footstep_timer - t);
    if (body.footstep_timer > 0) return;
    const zrItemMgr* m = item_manager_of(body);
    const int posture = m ? m->getPosture() : fp_posture(body);
    const int movement = m ? m->getMotion() : -1;
    const bool foot = body.footstep_value != 0;
    int interval = 0;
    if (posture == stand || posture == crouch) {
        switch (movement) {
            case 1: case 4: interval = 575; break;   // walk, walk back
            // Sideways steps are uneven: footstep_value alternates between the feet, giving gaps
            // of 500 and 250, in the opposite order for left and right.
            case 2: interval = foot ? 500 : 250; break;  // walk left
            case 3: interval = foot ? 250 : 500; break;  // walk right
            case 5: interval = 250; break;
            case 6: interval = 400; break;
            default: break;
        }
    } else if (posture == prone) {
        if (movement == 5) interval = 250;
        if (movement == 6) interval = 400;
    }
    if (interval == 0) return;
    if (foot) play("PLAYER_STEP5.WAV", &body, 0.5f);
    else play("PLAYER_STEP6.WAV", &body, -0.5f);
    body.footstep_timer = interval;
    body.footstep_value = foot ? 0 : 1;
}

void fp_player_control(craft_record& body, int t) {
    using namespace foot_control_detail;
    person_foot_state& s = person_state(body);
    zrModel* model = model_handles().resolve(body.model);
    // 1.
    body.speed = 0;
    // 2. Beamed down: nothing until the beam's effect ends.
    if (body.state == 13) {
        const float progress = model ? model->effectProgress() : 1.0f;
        // Only a progress strictly between 0 and 1 keeps the body waiting; without a model it
        // counts as finished. The step that ends the wait still returns, so control begins with
        // the next one.
        if (progress > 0 && progress < 1) return;
        body.arrival_fx_timer = 5000;
        body.event_bits = uint8_t(body.event_bits & ~0x20);
        body.state = body.order == 12 || body.order == 29 ? 14 : 6;
        return;
    }
    // 3.
    // While a station visit runs (not its cooldown afterwards).
    if (body.station_use != 0 || popup_open()) return;
    const bool surface = surface_region(body);
    // 4. Air that kills ends the step at once: nothing more moves a
    // destroyed body.
    if (surface && foot_control_import.lethal_atmosphere && foot_control_import.lethal_atmosphere(body)) {
        body.destroy(nullptr, false, "Atmosphere");
        return;
    }
    // 5.
    std::string& status = s.movement_text;
    status.clear();
    // 6. Landed from floating or flying.
    const int p = fp_posture(body);
    if (body.landed && surface && (p == wade || p == fly)) {
        fp_set_posture(body, stand);
        status = "STAND";
    }
    // 7.
    s.walk_direction = 255;
    // -2 means that no animation was chosen and the current one is left alone; -1 means that one
    // was wanted but not found, and step 19 then shows the idle one.
    int animation = -2;
    // 8.
    if (t == 0) return;
    // Only pitch and roll are cleared. The yaw axis keeps the value it came in with, unless a
    // roll, pitch or swim key zeroes it.
    body.control_axes[0] = body.control_axes[1] = 0;
    int gait = 0;
    const foot_keys k = fp_read_keys(body);
    // 9.-14.
    if (!key_down(key_lcontrol) && !key_down(key_lalt)) body_input(body, s, k, t, gait, animation, model);
    const bool in_water = is_in_water(body);
    bool turn_suffix = false;
    // 15. Turning off the ground.
    if (!body.landed) {
        if (program_log && key_down(key_tab)) body.velocity.z = 0;
        if (body.exertion != jetpack_off || fp_posture(body) == swim) {
            body.rate_input[0] = float(body.control_axes[0] * 0x100000);
            body.rate_input[1] = float(body.control_axes[2] * 0x80000);
            body.rate_input[2] = float(body.control_axes[1] * 0x100000);
        } else {
            body.rate_input[0] = body.rate_input[1] = body.rate_input[2] = 0;
            if (!surface) body.velocity = minus(body.velocity, scaled(body.velocity, t * 0.001));
        }
        vec3d rate = body.rate_damped;
        // Half of the last rate carries over, so a held input settles at twice its value: 250 *
        // 0x100000 grows towards 524,288,000, about 44 degrees per second. The axes change places
        // on the way: input 0 is pitch (y), 1 is yaw (z) and 2 is roll (x).
        rate.x = body.rate_input[2] + 0.5 * rate.x;
        rate.y = body.rate_input[0] + 0.5 * rate.y;
        rate.z = body.rate_input[1] + 0.5 * rate.z;
        body.rate_damped = rate;
        body.rate_applied = rate;
        turn(body.transform, t, rate.z, rate.y, rate.x);
    }
    // 16. On the ground or in the water.
    if (body.landed || in_water) {
        vec3d rate = body.rate_damped;
        rate.z = body.control_axes[2] * 0x80000 + 0.5 * rate.z;
        body.rate_damped = rate;
        vec3d applied = body.rate_applied;
        applied.z = rate.z;
        body.rate_applied = applied;
        turn(body.transform, t, rate.z, 0, 0);
        turn_suffix = true;
        bool decided = false;
        if (!in_water && !k.forward) {
            body.velocity = vec3d();
            decided = side_step(body, s, k, animation);
        }
        if (!decided && !in_water) {
            if (gait == 0) s.walk_direction = 255, animation = fp_stand(body, &status);
            else if (gait == 1) s.walk_direction = 0, animation = fp_walk(body, &status);
            else s.walk_direction = 4, animation = fp_run(body, &status);
        }
        const int now = fp_posture(body);
        // Ground movement does not build up in velocity. Wading and jumping in water are exempt,
        // so the thrust added in step 11 survives there.
        if (!(in_water && (now == wade || now == jump))) body.velocity = vec3d();
    }
    // 17. In the air.
    if (!body.landed && !in_water) animation = fp_stand(body, nullptr);
    // 18.
    if (turn_suffix) {
        if (k.turn_left) status += " TURN LEFT";
        else if (k.turn_right) status += " TURN RIGHT";
    }
    // 19. No animation for the action: the idle one.
    if (animation == -1 && model) {
        const int idle = model->findAnimation(body.in_space() && !body.landed ? "FlyIdle" : "StandIdle");
        model->setAnimation(idle, 1);
        model->setAnimationFrame(0);
    }
    // 20. The mouse.
    if (!in_water) {
        if (!external_view() && in_foot_view()) {
            mouse_look(body, s, k);
        } else if (s.mouse_turn_active) {
            s.mouse_turn_active = false;
            if (body.landed) obj_transform_set_direction(body.transform, direction_of(heading_of(body.transform.axis(0)), 0));
        }
    }
    // 21. A hand weapon other than the wrist's sits at the hand's origin.
    if (fp_current_item(body) != 0 && model) {
        if (zrModel* hand = model->findNode("~rweapon")) {
            if (zrModel* weapon = hand->getChild(0)) {
                weapon->setRotation(zrVector(0, 0, 0));
                weapon->setPosition(zrVector(0, 0, 0));
            }
        }
    }
    // 22.-23.
    grenade_fuse(body, t);
    jetpack_effect(body, model);
    // 24.
    fp_footsteps(body, t);
    // Repeated small rotations let the axes drift from unit length and right angles, so they are
    // restored after the last turn of the step.
    if (body.transform.rotated) obj_transform_orthonormalize(body.transform);
    fp_fatigue_step(body, t);
    // Added after all the velocity resets, then cleared, so that a sideways step acts for this
    // step only.
    body.velocity = plus(body.velocity, s.impulse);
    s.impulse = vec3d();
}

bool fp_player_aim(vec3d& direction) {
    const dynamic* body = dynamics_player_craft();
    // On false, direction is left untouched. The aim is what mouse_look last set, with pitch alone
    // and no body heading in it.
    if (!body || !body->is_person() || fp_current_item(*body) != 0) return false;
    direction = wrist_aim.axis(0);
    return true;
}

void foot_control_reset() {
    look_pitch = 0;
    wrist_aim.reset();
    foot_recentre_request = 0;
}
