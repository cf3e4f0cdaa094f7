// The view modes, the switches between cockpit and external views, and the
// camera placement of every frame.
#include "scene/camera.h"

#include <algorithm>
#include <cmath>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "render/render.h"
#include "scene/projection.h"
#include "scene/scene_services.h"
#include "world/world.h"

// Each frame goes through camera_place and then camera_finalise. The first resolves the followed
// object, seeds camera_frame from it and fills the eye offset and anchor through the external or
// the cockpit branch; the second turns that frame into the world-to-camera transform. The key
// handlers between frames only change the shared view state below, which the next placement reads.
// Anchor and eye offset are kept apart until the end, and the eye lies at anchor minus offset.
// camera_place must therefore seed the frame anew before every camera_finalise.
int view_mode = -1;
int view_submode = submode_locked;
int external_view_active = 0;
// Held as a handle and resolved again by every external placement. When it no longer resolves,
// camera_place falls back to the player's craft while the external view stays on.
platform::handle32 view_target;
platform::handle32 camera_secondary;
vec3d spectator_point;
region* spectator_region = nullptr;
uint32_t camera_yaw = 0, camera_pitch = 0, camera_roll = 0;
float camera_distance = 0;
// Has two meanings within a frame: during placement its axis 0 is the viewing direction in the
// world, and after camera_finalise it maps world to camera space. Code that reads it has to know
// which stage has run.
obj_transform camera_frame;
vec3d camera_anchor;
vec3d camera_eye_offset;
// Survives from frame to frame because the static submode does not recompute it but uses it as the
// fixed place of the camera.
vec3d camera_follow_point;
vec3d static_view_target;
int hud_center_y = 0;
uint8_t hud_hidden = 0;
uint8_t stars_ready = 0;
// Exactly 1.0 means no zoom; place_cockpit compares for equality, so any other value turns on the
// aiming step on foot.
float weapon_zoom = 1.0f;
camera_debug_hook_table camera_debug_hooks;
vec3d player_body_view_offset;
obj_transform player_head_frame;

namespace {

// Angles are 32-bit fractions of a full turn, so 0x40000000 is 90 degrees and additions wrap by
// themselves. This value is about 0.088 degrees.
constexpr uint32_t default_yaw = 0x00100000u;
constexpr uint32_t default_pitch = 0xFC000000u;  // -5.625 degrees
constexpr uint32_t tactical_pitch_raise = 0x10000000u;  // 22.5 degrees
constexpr uint32_t forward_view_pitch = 0xFD800000u;  // -3.515625 degrees
constexpr int posture_crouch = 1, posture_prone = 2, posture_swim = 5, posture_prone_dive = 8;
constexpr double shortest_direction = 4.76837158203125e-7;  // 2^-21

vec3d scaled(const vec3d& v, double s) { return {v.x * s, v.y * s, v.z * s}; }

double length(const vec3d& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A zero vector comes back as zero instead of dividing by zero; place_tactical relies on this to
// notice two objects at the same spot.
vec3d unit(const vec3d& v) {
    const double l = length(v);
    return l > 0 ? scaled(v, 1.0 / l) : vec3d{};
}

// A float scaled to 2^n and cut to an int, saturating where 1.0 x 2^31
// would not fit.
int fixed_from(float v, double scale) {
    // 1.0 x 2^31 is 2147483648, one more than an int holds, so it becomes 2147483647, while -1.0
    // fits exactly.
    return int(std::clamp(std::trunc(double(v) * scale), -2147483648.0, 2147483647.0));
}

dynamic* player() { return dynamics_player_craft(); }

// The first kind byte that is set, in the order carrier, fighter, shuttle,
// ground vehicle, on foot; -1 without a craft record.
int player_view_base() {
    const craft_record* craft = craft_record_of(player());
    if (!craft) return -1;
    if (craft->kind_carrier) return view_base_carrier;
    if (craft->kind_fighter) return view_base_fighter;
    if (craft->kind_support) return view_base_shuttle;
    if (craft->kind_vehicle) return view_base_vehicle;
    if (craft->kind_body) return view_base_foot;
    return -1;
}

vec3d position_now(const dynamic& object) { return object.position_at(scene_frame_clock_ms()); }

// An object without a model counts as size 0, so the rear views simply do not move back.
float model_size(dynamic& object) {
    const zrModel* model = object.get_model();
    return model ? model->size : 0.0f;
}

// The preset turn: identity turned about Z, Y and X.
obj_transform preset_turn(uint32_t yaw, uint32_t pitch, uint32_t roll) {
    obj_transform t;
    obj_transform_rotate_z(t, yaw);
    obj_transform_rotate_y(t, pitch);
    obj_transform_rotate_x(t, roll);
    return t;
}

// Only the nine rotation values are copied; the origin and the other fields of the target stay as
// they are.
void set_rotation(obj_transform& k, const obj_transform& from) {
    for (int i = 0; i < 9; ++i) k.r[i] = from.r[i];
}

// The naval gun view: a naval craft in a gun mode with its second barrel,
// as the HUD reads it.
bool naval_gun_view(const craft_record& craft) { return craft.naval_second_barrel(); }

// The tactical views: the camera stands behind one object of the pair and
// looks at the other. False when the pair does not hold (the caller goes on
// as LOCKED).
bool place_tactical(dynamic& followed, dynamic* secondary, bool inverse, obj_transform& k) {
    // All the checks come before the first write to the frame, so that after a refusal place_orbit
    // still starts from the followed object's own rotation.
    if (!secondary || secondary == &followed || secondary->region != followed.region) return false;
    const vec3d d = inverse ? unit(vec3d_sub(followed.position, position_now(*secondary)))
                            : unit(vec3d_sub(secondary->transform.origin, position_now(followed)));
    // The direction is either of unit length or zero, so this rejects coinciding positions.
    // Written as a negated comparison, it also rejects a direction that is not a number.
    if (!(length(d) > shortest_direction)) return false;
    obj_transform_set_direction(k, d);
    const obj_transform t = preset_turn(camera_yaw, camera_pitch + tactical_pitch_raise, camera_roll);
    // The direction is taken into the camera's axes, turned back by the preset and returned to the
    // world. Only the offset is turned: the camera still looks along d, but stands off the line
    // between the two objects. With the default pitch the angle is -5.625 + 22.5 = 16.875 degrees.
    const vec3d w = obj_transform_rotate(obj_transform_unrotate(obj_transform_unrotate(d, k), t), k);
    // The near object is the one the camera stands behind, so its radius sets the distance: for
    // radius 10 and camera_distance 1.5 the eye is 30 units away.
    dynamic& near = inverse ? *secondary : followed;
    camera_eye_offset = scaled(w, 2.0 * near.radius * camera_distance);
    camera_follow_point = position_now(near);
    camera_anchor = camera_follow_point;
    return true;
}

void place_orbit(dynamic& followed, obj_transform& k) {
    // camera_place has copied the object's rotation into the frame. Floating drops it, so the
    // camera keeps its bearing in the world while the object turns; locked keeps it and turns
    // along.
    if (view_submode == submode_floating) set_rotation(k, obj_transform{});
    obj_transform_rotate_z(k, camera_yaw);
    obj_transform_rotate_y(k, camera_pitch);
    obj_transform_rotate_x(k, camera_roll);
    // Axis 0 is the viewing direction and the eye is anchor minus offset, so the camera ends up
    // behind the object, looking at it.
    camera_eye_offset = scaled(k.axis(0), 2.0 * followed.radius * camera_distance);
    camera_follow_point = position_now(followed);
    if (followed.is_person()) {
        if (fp_posture(followed) == posture_prone_dive) {
            const zrModel* model = followed.get_model();
            const double frame = model ? double(model->frame) : 0.0;
            // In this posture the point moves forward with the model's animation frame: at frame
            // 10 it is 10 x 0.04 x 1.5 = 0.6 units ahead. Without a model it does not move.
            camera_follow_point = vec3d_add(camera_follow_point, scaled(followed.transform.axis(0), frame * 0.04 * 1.5));
        }
        camera_follow_point =
            vec3d_add(camera_follow_point, scaled(followed.transform.axis(2), fp_eye_height(followed)));
    }
    // Copied last, after the shifts for a person, so that the eye orbits the raised point and not
    // the object's origin.
    camera_anchor = camera_follow_point;
}

// C3: the external views. Returns the region to draw.
region* place_external(dynamic& followed, region* draw_region) {
    obj_transform& k = camera_frame;
    switch (view_submode) {
        case submode_itactical:
        case submode_tactical: {
            const bool inverse = view_submode == submode_itactical;
            dynamic* secondary = nullptr;
            if (&followed == player()) {
                // For the player the other object of the pair is the current target; for any other
                // full object it is its navigation reference.
                secondary = dynamic_resolve(followed.target);
            } else if (followed.is_full()) {
                object_core* reference = nav_reference(followed);
                secondary = reference ? reference->as_dynamic() : nullptr;
            } else {
                return draw_region;  // nothing to look at: the view stays as it was
            }
            // Stored before the pair is checked, so it can name an object that place_tactical then
            // refuses; it is emptied when there is none.
            camera_secondary = secondary ? head_handle(secondary) : platform::handle32{};
            if (place_tactical(followed, secondary, inverse, k)) return draw_region;
            place_orbit(followed, k);
            return draw_region;
        }
        case submode_locked:
        case submode_floating:
            place_orbit(followed, k);
            return draw_region;
        case submode_static:
            static_view_target = position_now(followed);
            // The follow point is left from an earlier step and acts as the camera's position;
            // only the direction is renewed, so the camera turns in place to track the object.
            obj_transform_set_direction(k, vec3d_sub(static_view_target, camera_follow_point));
            camera_anchor = camera_follow_point;
            return draw_region;
        case submode_spectator:
            set_rotation(k, preset_turn(camera_yaw, camera_pitch, camera_roll));
            // Unlike the orbit, the distance is not multiplied by a radius here, because the
            // centre is a bare point: camera_distance is in world units.
            camera_eye_offset = scaled(k.axis(0), camera_distance);
            camera_follow_point = spectator_point;
            camera_anchor = spectator_point;
            // Replaces the caller's region, since the spectator point need not lie in the region
            // of the followed object.
            return spectator_region;
        default:
            return draw_region;
    }
}

// C2 on foot: the eye from the "~pov" node (or the posture's height), the
// held item's offset, then the head's look.
void place_own_eye_on_foot(dynamic& body) {
    const obj_transform& r = body.transform;
    zrModel* model = body.get_model();
    const zrModel* pov = model ? model->findNode("~pov") : nullptr;
    if (pov) {
        zrMatrix m;
        pov->getWorldMatrix(&m);
        // Reorders the model's axes into the object's: the matrix's third translation value
        // becomes x, the negated first becomes y and the second becomes z.
        const vec3d node(m.m[14], -m.m[12], m.m[13]);
        // Node and view offset are subtracted in reverse because the eye is anchor minus offset;
        // the eye ends up at the node less player_body_view_offset, turned with the body.
        camera_eye_offset = obj_transform_rotate(vec3d_sub(player_body_view_offset, node), r);
        vec3d w;
        if (body.items && held_item_eye_offset(person_icon_code(body.person_id), fp_current_item(body), w))
            camera_eye_offset = vec3d_add(camera_eye_offset, obj_transform_rotate(w, r));
    } else {
        const int posture = fp_posture(body);
        // Eye heights used when the model has no such node; the held item's offset is then not
        // applied either.
        const double h = posture == posture_crouch                                ? 0.9
                         : (posture == posture_prone || posture == posture_swim) ? 0.5
                                                                                  : 1.6;
        camera_eye_offset = obj_transform_rotate(vec3d(0, 0, -h), r);
    }
    if (!multiplayer_program && camera_debug_hooks.debug_view_offset_on && *camera_debug_hooks.debug_view_offset_on &&
        camera_debug_hooks.debug_view_offset)
        camera_eye_offset =
            vec3d_add(camera_eye_offset, obj_transform_rotate(*camera_debug_hooks.debug_view_offset, r));
    // The head's turn is applied on top of the body's rotation, so the view can look aside without
    // turning the body.
    obj_transform_compose(camera_frame, r, player_head_frame);
    camera_frame.rotated = r.rotated;
}

// C2 in a craft: the cockpit point (or the naval gun's sight line), pushed
// back in the rear views.
void place_own_eye_in_craft(dynamic& craft_object, const craft_record& craft) {
    const obj_transform& r = craft_object.transform;
    vec3d cockpit;
    if (const objdef* def = craft_object.core_definition()) cockpit = objdef_cockpit_point(*def);
    // Negated because camera_finalise subtracts the offset, which puts the eye at the cockpit
    // point. Without a definition the point keeps its default.
    vec3d l = scaled(cockpit, -1.0);
    bool oriented = false;
    if (naval_gun_view(craft)) {
        vec3d su, sv, u, v;
        int n = 0;
        for (int i = 0; i < 4; ++i) {
            // Mounts without tag vectors are skipped and not counted, so the mean below covers
            // just the barrels found.
            if (!gun_mount_tag_vectors(craft_object, 0, i, u, v)) continue;
            ++n;
            su = vec3d_add(su, u);
            sv = vec3d_add(sv, v);
        }
        if (n != 0) {
            su = scaled(su, 1.0 / n);
            sv = scaled(sv, 1.0 / n);
        }
        su.z += 3.0;
        sv.z += 3.0;
        // The eye goes eight times the u-to-v distance behind the mean u point. With means (10, 0,
        // 2) and (12, 0, 2), raised to z = 5, l is (-10, 0, -5) + 8 x (2, 0, 0) = (6, 0, -5), so
        // the eye sits at (-6, 0, 5) in the craft's axes.
        l = vec3d_add(scaled(su, -1.0), scaled(vec3d_sub(sv, su), 8.0));
        obj_transform_set_direction(camera_frame, unit(obj_transform_rotate(vec3d_sub(v, u), r)));
        oriented = true;
    }
    if (view_mode == 1 || view_mode == 7 || view_mode == 13) {
        const float size = model_size(craft_object);
        // Adding to x moves the eye backwards by the model's size. It is done in the craft's axes,
        // before place_cockpit turns the view by 180 degrees for these same modes.
        l.x += size;
        if (view_mode == 7 && !(craft.craft_bits & 0x02)) l.x += size;
    }
    camera_eye_offset = obj_transform_rotate(l, r);
    // The gun view has already set its own direction, which copying the craft's transform would
    // overwrite.
    if (!oriented) {
        camera_frame = r;
        camera_frame.origin = position_now(craft_object);
    }
}

// C4.2: the attitude read-outs of the player's craft from the camera frame.
// The record is packed: its ints are read and written through locals.
void attitude_readouts(craft_record& craft, const obj_transform& k) {
    const int pitch = asin_table(fixed_from(k.r[6], 2147483648.0));
    int cos_pitch = 0, sin_pitch = 0;
    // The pitch is a 16-bit fraction of a turn, moved into the upper half of a 32-bit one. The
    // cast drops the sign extension first: -1024 becomes 0xFC00 and then 0xFC000000, which is
    // -5.625 degrees.
    sincos_bam(cos_pitch, sin_pitch, uint32_t(uint16_t(pitch)) << 16);
    int sin_roll = craft.attitude_sin_roll, cos_roll = craft.attitude_cos_roll;
    int sin_heading = craft.attitude_sin_heading, cos_heading = craft.attitude_cos_heading;
    if (cos_pitch != 0) {
        // With a zero cosine the ratios keep their last values.
        sin_roll = std::clamp(fixed_div(fixed_from(k.r[7], 1073741824.0), cos_pitch), int(0xC0000001), 0x3FFFFFFF);
        // Dividing by the cosine of the pitch removes its share from the matrix entries. The two
        // sines are clamped to just under 2^30 in size so that doubling them for asin_table cannot
        // overflow an int: 2 x 0x3FFFFFFF is 0x7FFFFFFE.
        cos_roll = fixed_div(fixed_from(k.r[8], 1073741824.0), cos_pitch);
        sin_heading = std::clamp(fixed_div(fixed_from(k.r[3], 1073741824.0), cos_pitch), int(0xC0000001), 0x3FFFFFFF);
        cos_heading = fixed_div(fixed_from(k.r[0], 1073741824.0), cos_pitch);
    }
    int heading = asin_table(2 * sin_heading);
    // An arcsine covers only the half turn ahead, so a negative cosine mirrors it to the rear: 30
    // degrees, 0x1555, becomes 0x6AAB, or 150 degrees. The cast to 16 bits below wraps larger
    // results to negative angles.
    if (cos_heading < 0) heading = 0x8000 - heading;
    craft.attitude_pitch = int16_t(pitch);
    craft.attitude_roll = int16_t(asin_table(2 * sin_roll));
    craft.attitude_heading = int16_t(heading);
    craft.attitude_cos_pitch = cos_pitch;
    craft.attitude_sin_pitch = sin_pitch;
    craft.attitude_sin_roll = sin_roll;
    craft.attitude_cos_roll = cos_roll;
    craft.attitude_sin_heading = sin_heading;
    craft.attitude_cos_heading = cos_heading;
}

// C4.5: on foot, zoomed or with the sensor view, the camera looks along the
// held item's sight line (or the head's look).
void aim_step(dynamic& body) {
    const double h = fp_eye_height(body);
    // Both points have the same height, so without a muzzle or sensor view their difference is (1,
    // 0, 0), straight ahead of the body.
    vec3d u(1, 0, h), v(2, 0, h);
    vec3d mu, mv;
    if (fp_held_item_muzzle(body, mu, mv)) {
        u = mu;
        v = mv;
    } else if (fp_sensor_view(body)) {
        v = vec3d_add(u, obj_transform_rotate(vec3d_sub(v, u), player_head_frame));
    }
    obj_transform_set_direction(camera_frame, unit(obj_transform_rotate(vec3d_sub(v, u), body.transform)));
}

// C4: the cockpit views.
void place_cockpit(dynamic& own) {
    obj_transform& k = camera_frame;
    camera_follow_point = position_now(own);
    camera_anchor = camera_follow_point;
    // Must come before the switch, which turns the frame for the side, rear and vertical views;
    // the read-outs would otherwise follow the chosen view.
    if (craft_record* craft = craft_record_of(&own)) attitude_readouts(*craft, k);
    hud_center_y = scene_screen_height() / 2;
    switch (view_mode) {
        case 0: case 6: case 12: case 18:
            // Raises the centre by 20 lines of a 480-line screen: at a height of 960 it becomes
            // 480 - 40 = 440. The other views keep the middle of the screen.
            hud_center_y -= float_muldiv(20, float(scene_screen_height()), 480);
            obj_transform_rotate_y(k, forward_view_pitch);
            break;
        case 1: case 7: case 13: case 19: case 25:
            // Half a turn to the rear; the two groups that follow turn by a quarter to either
            // side.
            obj_transform_rotate_z(k, 0x80000000u);
            break;
        case 2: case 8: case 14: case 26: case 30:
            obj_transform_rotate_z(k, 0x40000000u);
            break;
        case 3: case 9: case 15: case 21: case 27:
            obj_transform_rotate_z(k, 0xC0000000u);
            break;
        case 4: case 10: case 16: case 22: case 28:
            obj_transform_rotate_y(k, 0x40010000u);
            break;
        case 5: case 11: case 17: case 23: case 29:
            obj_transform_rotate_y(k, 0xC0010000u);
            break;
        case 24:
            // Replaces the direction taken from the head; without zoom or sensor view the head's
            // look stands.
            if (weapon_zoom != 1.0f || fp_sensor_view(own)) aim_step(own);
            break;
        default:
            break;
    }
}

// A row applies when the person's code is one of up to three codes and the item lies in the range,
// both ends included.
struct eye_offset_row {
    uint16_t codes[3];
    int first_item, last_item;
    float x, y, z;
};

// The values are added to the eye offset and so move the eye the opposite way: code 0x1007 with
// item 13 gives z = -0.12, which raises the eye by 0.12.
constexpr eye_offset_row eye_offsets[] = {
    {{0x1007}, 1, 9, -0.09f, 0.02f, -0.05f},
    {{0x1007}, 12, 14, 0, 0, -0.12f},
    {{0x1007}, 15, 17, -0.09f, 0.02f, -0.05f},
    {{0x1008}, 1, 4, -0.02f, 0.03f, -0.04f},
    {{0x1009}, 1, 4, 0.02f, 0.05f, -0.13f},
    {{0x1009}, 8, 9, -0.01f, 0, -0.08f},
    {{0x1009}, 15, 17, 0.02f, 0.05f, -0.13f},
    {{0x100A, 0x100E, 0x100F}, 1, 4, 0.02f, 0.08f, -0.12f},
    {{0x100A, 0x100E, 0x100F}, 5, 7, 0.02f, 0, -0.09f},
    {{0x100A}, 10, 11, 0, 0, -0.12f},
    {{0x100A, 0x100E, 0x100F}, 15, 17, 0.03f, 0.02f, -0.12f},
    {{0x100B}, 23, 23, 0, 0, 0},
    {{0x100C}, 1, 4, 0, 0.06f, -0.09f},
    {{0x100C}, 15, 17, -0.04f, 0, -0.12f},
    {{0x100C}, 18, 19, -0.04f, 0, -0.16f},
    {{0x100C}, 20, 20, 0.06f, 0, 0.18f},
    {{0x100C}, 22, 22, 0.06f, 0, 0.18f},
    {{0x100C}, 21, 21, -0.04f, 0.01f, -0.1f},
    {{0x100D}, 1, 4, -0.18f, 0.01f, -0.08f},
    {{0x100D}, 12, 12, -0.11f, 0.01f, -0.13f},
    {{0x100D}, 13, 13, -0.02f, 0.01f, -0.18f},
    {{0x100D}, 14, 14, -0.08f, 0, -0.08f},
};

}  // namespace

bool held_item_eye_offset(int icon_code, int item, vec3d& out) {
    // The rows' unused code slots are 0, which no person's icon code is.
    if (icon_code <= 0) return false;
    // The first matching row wins. When none matches, out is left untouched, so the caller must
    // test the result.
    for (const eye_offset_row& row : eye_offsets) {
        if (item < row.first_item || item > row.last_item) continue;
        if (std::find(std::begin(row.codes), std::end(row.codes), uint16_t(icon_code)) == std::end(row.codes))
            continue;
        out = vec3d(row.x, row.y, row.z);
        return true;
    }
    return false;
}

void camera_select_cockpit_view(int key) {
    // The external state is cleared before the craft is looked up, so the external view ends even
    // when there is no craft and view_mode stays as it was.
    if (external_view_active) stars_ready = 0;
    external_view_active = 0;
    view_target = {};
    spectator_region = nullptr;
    const int base = player_view_base();
    if (base < 0) return;
    switch (key) {
        case 1:
            // The key has a second use: pressed while the forward view is already shown, it
            // toggles the HUD instead.
            if (view_mode == base)
                hud_hidden = hud_hidden ? 0 : 1;
            else
                view_mode = base;
            break;
        // View numbers run as base plus 0 to 5, except for the ground vehicle's left view, which
        // has a number of its own outside that block.
        case 2: view_mode = base == view_base_vehicle ? view_vehicle_left : base + 2; break;
        case 3: view_mode = base + 3; break;
        case 4: view_mode = base + 1; break;
        case 5: view_mode = base + 4; break;
        case 6: view_mode = base + 5; break;
        default: break;
    }
}

void camera_forget_object(const object_core* object, bool full) {
    if (!object) return;
    const platform::handle32 h = head_handle(object);
    if (camera_secondary == h) camera_secondary = {};
    // The secondary handle is dropped in either case, but the main target only on a full removal.
    if (!full || view_target != h) return;
    view_target = {};
    if (tacops_mode == 0) return;
    if (tacops_region)
        view_mode = view_mode_tactical_map;
    else if (object != player())
        camera_select_cockpit_view(1);
}

void camera_set_external_view(int preset, int submode_key, float distance) {
    dynamic* own = player();
    dynamic* target = own ? dynamic_resolve(own->target) : nullptr;
    // Without a target the target's view would hang an external camera
    // behind the cockpit view: nothing changes.
    if (preset == 5 && !target) return;
    if (own) own->weapon_attached = 0;
    stars_ready = 0;
    external_view_active = 1;
    camera_distance = distance;
    view_target = own ? head_handle(own) : platform::handle32{};
    switch (preset) {
        case 0: camera_yaw = default_yaw; camera_pitch = default_pitch; break;
        case 1: camera_yaw = 0x60000000u; camera_pitch = default_pitch; break;
        case 2: camera_yaw = 0xA0000000u; camera_pitch = default_pitch; break;
        case 3: camera_yaw = 0x80000000u; camera_pitch = default_pitch; break;
        case 4: camera_yaw = 0; camera_pitch = 0xC4000000u; break;
        case 5:
            // The camera moves to the target only at 100 percent identification; below that the
            // view stays on the player's craft. own cannot be null here, as the target was
            // resolved through it.
            view_target = identified_percent(target) <= 99 ? head_handle(own) : head_handle(target);
            camera_yaw = default_yaw;
            camera_pitch = default_pitch;
            camera_roll = 0;
            break;
        case 6:
            if (tacops_region) {
                dynamic* hovered = tacops_selected;
                view_target = hovered ? head_handle(hovered) : platform::handle32{};
            }
            break;
        default: break;
    }
    // Called while view_mode still holds the previous view: with key 8, coming from a cockpit
    // keeps a remembered submode of the cycle, and only a press within the external view steps on.
    camera_set_submode(submode_key);
    view_mode = view_external;
    if (!own) return;
    obj_transform t = own->transform;
    obj_transform_rotate_z(t, camera_yaw);
    obj_transform_rotate_y(t, camera_pitch);
    obj_transform_rotate_x(t, camera_roll);
    const double reach = double(own->radius) * camera_distance * distance;
    // Gives the static submode its fixed camera place behind the craft. The locked and floating
    // submodes overwrite it at the next placement.
    camera_follow_point = vec3d_sub(own->render_position(scene_frame_clock_ms()), scaled(t.axis(0), reach));
}

void camera_set_submode(int key) {
    if (key != 8) {
        view_submode = key;
        return;
    }
    const bool cycling = view_submode == 1 || view_submode == 2 || view_submode == 5 || view_submode == 6;
    // Outside the external view, key 8 leaves a submode that belongs to the cycle alone; any other
    // value falls through and becomes 1.
    if (view_mode != view_external && cycling) return;
    switch (view_submode) {
        case 1: view_submode = 5; break;
        case 5: view_submode = 2; break;
        case 2: view_submode = 6; break;
        // Closes the cycle 1, 5, 2, 6 and back to 1.
        case 6: view_submode = 1; break;
        default: view_submode = 1; break;
    }
}

region* camera_place(region* draw_region) {
    // Cleared every frame because some paths, such as the static submode with a resolved target,
    // never set it.
    camera_eye_offset = {};
    dynamic* followed = nullptr;
    dynamic* own = player();
    dynamic* target = external_view_active ? dynamic_resolve(view_target) : nullptr;
    if (target) {
        followed = target;
        // The region comes from the followed object, so the scene drawn is the one it is in,
        // whatever the caller passed.
        draw_region = region_from_handle(followed->region);
        camera_frame = followed->transform;
        camera_frame.origin = position_now(*followed);
    } else {
        followed = own;
        // With neither a target nor a player craft nothing is placed, and the frame keeps its last
        // contents.
        if (!own) return draw_region;
        const craft_record* craft = craft_record_of(own);
        if (craft && craft->kind_body) {
            place_own_eye_on_foot(*own);
        } else if (craft) {
            place_own_eye_in_craft(*own, *craft);
        } else {
            camera_frame = own->transform;
            camera_frame.origin = position_now(*own);
        }
    }
    if (external_view_active) return place_external(*followed, draw_region);
    // own is not null here: without the external view no target is resolved, so the check above
    // has been passed.
    place_cockpit(*own);
    return draw_region;
}

void camera_finalise() {
    obj_transform& k = camera_frame;
    // The axes are copied first because the loop overwrites the values they are read from.
    const vec3d a0 = k.axis(0), a1 = k.axis(1), a2 = k.axis(2);
    // The camera's order is side, up, forward, so the object's axis 0 becomes the third row and
    // depth is measured along it.
    const vec3d rows[3] = {a1, a2, a0};
    for (int i = 0; i < 3; ++i) {
        k.r[3 * i] = float(rows[i].x);
        k.r[3 * i + 1] = float(rows[i].y);
        k.r[3 * i + 2] = float(rows[i].z);
    }
    // Points arrive relative to render_origin O, so the translation is the rotated O - (A - E),
    // with A the anchor and E the offset; a point at the eye then maps to zero.
    const vec3d e = vec3d_add(vec3d_sub(camera_eye_offset, camera_anchor), render_origin);
    k.origin = obj_transform_rotate(e, k);
}

// Camera-space zero is the world point O - R'^T o (= A - E). Taken from the
// anchor instead, as A - R'^T o, it would stray by A - O (up to 30,000 units)
// whenever the render origin has not just been snapped to the anchor.
vec3d camera_world_point() {
    // Holds only after camera_finalise, when the frame's origin is the camera-space translation.
    return vec3d_sub(render_origin, obj_transform_unrotate(camera_frame.origin, camera_frame));
}

vec3d& vec3d_negate(vec3d& out, const vec3d& v) {
    // The result is built completely before it is assigned, so out and v may be the same vector.
    out = vec3d(-v.x, -v.y, -v.z);
    return out;
}

// Returns the view state to its starting values but leaves camera_debug_hooks as it is, so hooks
// once installed survive a reset.
void camera_reset() {
    view_mode = -1;
    view_submode = submode_locked;
    external_view_active = 0;
    view_target = {};
    camera_secondary = {};
    spectator_point = {};
    spectator_region = nullptr;
    camera_yaw = camera_pitch = camera_roll = 0;
    camera_distance = 0;
    camera_frame = obj_transform{};
    camera_anchor = camera_eye_offset = camera_follow_point = static_view_target = {};
    hud_center_y = 0;
    hud_hidden = 0;
    stars_ready = 0;
    weapon_zoom = 1.0f;
    player_body_view_offset = {};
    player_head_frame = obj_transform{};
}
