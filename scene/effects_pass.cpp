// The scene's additive effects pass (see effects_pass.h).
#include "scene/effects_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>

#include "dynamics/dynamics.h"
#include "effects/effects.h"
#include "render/render.h"
#include "scene/batch.h"
#include "scene/bitmap2d.h"
#include "scene/camera.h"
#include "scene/frame2d.h"
#include "scene/palette.h"
#include "scene/projection.h"
#include "scene/region_scene.h"
#include "scene/scene_object.h"
#include "scene/scene_services.h"
#include "world/world.h"

// Turns one region's lists of trail markers, objects, impact marks and shots into camera-space
// geometry for the current frame. scene_effects_pass is the entry: it pushes the shared render
// states, sets an identity transform, runs the steps and pops the states again, so each step does
// its own view transform through fx_to_camera and relies on the caller's states. The flash sprites
// pass through small value helpers (frame, shape, corners) and switch to ordinary alpha blending
// while they draw. Beams take another path: effects_weapon_beams collects them and
// effects_queue_weapon_beams hands them to the particle manager. Clock-based positions are used in
// the multiplayer program, where objects move on between ticks.
uint8_t disable_beam_rendering = 0, disable_shield_anims = 0;
bitmap* trail_texture = nullptr;
int (*effects_anomaly_state)(const dynamic& object) = nullptr;

// The index is the mark's kind, and the code branches on that number: 0..3 add a frame number, 2
// and 3 face the viewer, 10 and above are long flashes. Entries cannot be reordered without
// changing those tests.
const char* const flash_sprite_names[16] = {"",        "",        "impact1_", "impact2_", "muzzle1",  "muzzle2",
                                            "muzzle3", "muzzle4", "muzzle5",  "muzzle6",  "muzzle1b", "muzzle2b",
                                            "muzzle3b", "muzzle4b", "muzzle5b", "muzzle6b"};

namespace {

// Stops just short of 1, since a coordinate of exactly 1 can sample the opposite edge when texture
// addressing wraps.
constexpr float fx_uv_edge = 0.998f;

GFXVERTEX1 fx_vertex(const vec3d& p, uint32_t colour, float u, float v) {
    return {float(p.x), float(p.y), float(p.z), colour, u, v};
}

// A quad (a, b, c, d) as the two triangles (a, b, c) and (a, c, d), mapped
// (0, 0), (1, 0), (1, 1), (0, 1).
void fx_quad(g2d_poly3d_mapped& batch, const vec3d& a, const vec3d& b, const vec3d& c, const vec3d& d,
             uint32_t colour) {
    // The corners must come in order around the outline; swapping two neighbours would make the
    // two triangles overlap instead of sharing the a-c diagonal.
    const GFXVERTEX1 va = fx_vertex(a, colour, 0, 0), vb = fx_vertex(b, colour, fx_uv_edge, 0),
                     vc = fx_vertex(c, colour, fx_uv_edge, fx_uv_edge), vd = fx_vertex(d, colour, 0, fx_uv_edge);
    batch.triangle(va, vb, vc);
    batch.triangle(va, vc, vd);
}

// A strand from a to b, `half_width` wide across `reference`; nothing when
// it runs along the reference axis.
void fx_strand(g2d_poly3d_mapped& batch, const vec3d& a, const vec3d& b, const vec3d& reference, double half_width,
               uint32_t colour) {
    // The cross product is at right angles to both the strand and the reference, and gives the
    // direction of the width. A strand along z with reference (0, 1, 0) and half width 0.5 widens
    // along x, from -0.5 to +0.5.
    const vec3d across = vec3d_cross(vec3d_sub(b, a), reference);
    const vec3d n = vec3d_normalize(across);
    if (n.x == 0 && n.y == 0 && n.z == 0) return;
    const vec3d w = vec3d_scale(n, float(half_width));
    // With this corner order the texture's v runs along the strand, 0 at a and 0.998 at b, and its
    // u runs across the width.
    fx_quad(batch, vec3d_sub(a, w), vec3d_add(a, w), vec3d_add(b, w), vec3d_sub(b, w), colour);
}

int32_t fx_clock() { return scene_frame_clock_ms(); }

// Where an object is drawn this frame: the single-player program draws
// stored positions.
vec3d fx_object_position(const dynamic& d) {
    return multiplayer_program ? d.render_position(fx_clock()) : d.position;
}

vec3d fx_to_camera(const obj_transform& camera, const vec3d& world) { return view_from_world(camera, world); }

// A direction in the object's frame, turned to camera space.
vec3d fx_direction_to_camera(const obj_transform& camera, const obj_transform& frame, const vec3d& v) {
    // Rotates twice, object to world and then world to camera, and adds no origin: a direction
    // must not pick up either frame's position, as a point does in fx_to_camera.
    return obj_transform_rotate(obj_transform_rotate(v, frame), camera);
}

// The effect textures are kept between frames (see bitmap_names.h).
bitmap* fx_load(const char* name) {
    // Built on the first call and never deleted, so the cache lives until the program ends.
    // Callers test the returned bitmap and skip the effect when it is null.
    static bitmap_name_cache* const kept = new bitmap_name_cache(1, BITMAP_FORMAT_8888, 1);
    return kept->get(name);
}

// The sprites of one bucket for this frame.
struct fx_sprite {
    int kind;
    flash_shape shape;
};

}  // namespace

// The masks wrap rather than clamp, so life_ms has to stay within 0..5000 and a palette component
// within 0..63, which the factor 4 widens to 0..252. With 2500 ms left, a red component of 40
// gives 2500 * 160 / 5000 = 80, half of its full 160.
uint32_t trail_vertex_colour(int life_ms, int palette_index) {
    const palette_colour& c = palette[size_t(palette_index & 0xFF)];
    const uint32_t a = uint32_t(muldiv_sat(life_ms, 255, 5000)) & 0xFF;
    const uint32_t r = uint32_t(muldiv_sat(life_ms, 4 * c.r, 5000)) & 0xFF;
    const uint32_t g = uint32_t(muldiv_sat(life_ms, 4 * c.g, 5000)) & 0xFF;
    const uint32_t b = uint32_t(muldiv_sat(life_ms, 4 * c.b, 5000)) & 0xFF;
    return a << 24 | r << 16 | g << 8 | b;
}

// The animated kinds play forward as the time runs out: 750 ms left gives 15 - 8 = 7, and 0 ms
// left gives the last frame, 15. At 1500 ms the result is -1, which makes
// effects_draw_flash_sprites leave the mark out for now.
int flash_sprite_frame(int kind, int remaining) {
    if (kind < 0 || kind > 3) return 0;
    const int f = 15 - muldiv_sat(16, remaining, 1500);
    return f < 0 || f > 15 ? -1 : f;
}

void flash_sprite_texture_name(int kind, int frame, char (&out)[32]) {
    // The mask keeps the index inside the 16 entries whatever kind is passed. The frame number is
    // used for kinds 0..3 alone.
    const char* stem = flash_sprite_names[kind & 15];
    if (kind >= 0 && kind <= 3) std::snprintf(out, sizeof out, "%s%02d.tga", stem, frame);
    else std::snprintf(out, sizeof out, "%s.tga", stem);
}

float long_flash_half_length(float size, int remaining) {
    // Past 125 ms left the rise would turn negative: a flash not yet begun
    // has no length.
    if (remaining >= 125) return 0;
    const float h = size / 2;
    // The rise is 16 times as fast as the fall: with 120 ms left t is 80 and the length 80/125 =
    // 0.64 of h. With 117 ms left t is 128, so the fall applies and gives 117/117.1875 of h. Both
    // formulas reach h at 117.1875 ms, so the length does not jump between them.
    const int t = 16 * (125 - remaining);
    if (t < 125) return h * float(t) / 125.0f;
    return h * float(remaining) / 117.1875f;
}

flash_shape flash_sprite_shape(int kind, float size, int remaining, const vec3d& centre, const vec3d& a,
                               const vec3d& b) {
    flash_shape s;
    s.centre = centre;
    // These kinds ignore the mark's axes and use the camera's own x and y, so they face the viewer
    // at a constant size while their frames animate.
    if (kind == 2 || kind == 3) {
        s.u = vec3d(0, size, 0);
        s.v = vec3d(size, 0, 0);
    } else if (kind >= 10) {
        const float h = long_flash_half_length(size, remaining);
        // In camera space z is the depth, so the cross product gives a width at right angles to
        // both the flash and the view axis, which keeps the quad's broad side turned to the
        // viewer. A flash pointing straight along the depth has no such direction and is marked as
        // not drawn.
        const vec3d across = vec3d_normalize(vec3d_cross(a, vec3d(0, 0, 1)));
        s.drawn = across.x != 0 || across.y != 0 || across.z != 0;
        s.u = vec3d_scale(a, h);
        s.v = vec3d_scale(across, h);
        // Moves the centre forward by one half length, so that the rear edge stays on the mark's
        // own point while the flash grows out along a. With size 4 and 120 ms left h is 2 * 0.64 =
        // 1.28, and the quad reaches from the mark to 2.56 times a.
        s.centre = vec3d_add(centre, s.u);
    } else {
        // Here size plays no part: the mark's axes carry the extent and shrink in step with the
        // time left. The factor is 1 at 125 ms, 0.2 at 25 ms, and above 1 for longer times, such
        // as 6 at 750 ms.
        const float k = float(remaining) / 125.0f;
        s.u = vec3d_scale(a, k);
        s.v = vec3d_scale(b, k);
    }
    return s;
}

void flash_sprite_corners(int kind, const flash_shape& s, vec3d (&p)[4]) {
    const vec3d& m = s.centre;
    // The first two corners lie at the rear edge and the last two at the tip, so the texture's v
    // runs from the mark outwards. In the other branch u and v are half diagonals, not half edges.
    if (kind >= 10) {
        p[0] = vec3d_sub(vec3d_sub(m, s.u), s.v);
        p[1] = vec3d_add(vec3d_sub(m, s.u), s.v);
        p[2] = vec3d_add(vec3d_add(m, s.u), s.v);
        p[3] = vec3d_sub(vec3d_add(m, s.u), s.v);
    } else {
        p[0] = vec3d_add(m, s.u);
        p[1] = vec3d_add(m, s.v);
        p[2] = vec3d_sub(m, s.u);
        p[3] = vec3d_sub(m, s.v);
    }
}

// State 2 fades the strands out and state 5 fades them back in. At progress 0.25 these give
// int(191.25) = 191 and int(63.75) = 63; the clamp keeps a progress outside 0..1 from spilling
// into the other colour bytes. States other than 2 to 5 give the full 255.
int tow_strand_alpha(int anomaly_state, float progress) {
    float alpha = 255;
    if (anomaly_state == 3 || anomaly_state == 4) return -1;
    if (anomaly_state == 2) alpha = 255 * (1 - progress);
    else if (anomaly_state == 5) alpha = 255 * progress;
    const int a = int(alpha);
    return a < 0 ? 0 : a > 255 ? 255 : a;
}

void effects_draw_trails(region* r, const obj_transform& camera) {
    if (!trail_texture) {
        trail_texture = bitmap_load("trail.tga", 1, BITMAP_FORMAT_8888, 0);
        if (!trail_texture) return;
        // Kept for the run; a freed list clears the slot and it loads again.
        bitmap_cache_slot_add(&trail_texture);
    }
    g2d_poly3d_mapped batch;
    batch.set_bitmap(trail_texture);
    for (auto* m = static_cast<trail_marker*>(head_resolve(r->trails)); m;
         m = static_cast<trail_marker*>(head_resolve(m->next))) {
        // Markers without this flag or with no life left are passed over but stay in the list;
        // drawing does not unlink anything.
        if (!(m->flags & 0x100000) || m->life_ms <= 0) continue;
        const uint32_t colour = trail_vertex_colour(m->life_ms, int(m->colour));
        const vec3d t1 = fx_to_camera(camera, m->corners[0]), t2 = fx_to_camera(camera, m->corners[1]),
                    t3 = fx_to_camera(camera, m->corners[2]);
        batch.triangle(fx_vertex(t2, colour, 0, fx_uv_edge), fx_vertex(t1, colour, 0, 0),
                       fx_vertex(t3, colour, fx_uv_edge, 0));
    }
}

zrMatrix beam_camera_matrix(const obj_transform& camera) {
    zrMatrix m;
    matrix_from_frame(m, camera);
    // The frame's offset would put the eye the beams turn to far from the
    // camera-space origin where it is.
    m.m[12] = m.m[13] = m.m[14] = 0;
    return m;
}

std::vector<weapon_beam> effects_weapon_beams(region* r, const obj_transform& camera) {
    std::vector<weapon_beam> out;
    if (!r) return out;
    // Milliseconds since the last simulation tick, for the turret sweep below. A clock at 1040
    // with the tick at 1000 gives 40; the lower bound stops a tick stamp ahead of the frame clock
    // from running the beam backwards.
    const int since_tick = std::max(0, fx_clock() - tick_clock_ms);
    const dynamic* own = dynamics_player_craft();
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) {
        const objdef* def = d->definition();
        if (!def) continue;
        const int type = def->class_type;
        const bool big = type == 21 || type == 23 || type == 24 || type == 25 || type == 26;
        // The weapon mounts: their beams are stored whole, in world space.
        if (def->mount_count > 0) {
            const std::span<uint8_t> bytes = block_bytes(d->mounts);
            // The count is the smaller of what the definition promises and what the block really
            // holds, so a short or empty block is never read past its end. Entries are copied out
            // with memcpy because the block is plain bytes with no promise of alignment.
            const size_t count = std::min(size_t(def->mount_count), bytes.size() / sizeof(mount_entry));
            for (size_t i = 0; i < count; ++i) {
                mount_entry m;
                std::memcpy(&m, bytes.data() + i * sizeof m, sizeof m);
                if (m.aiming_ms == 0) continue;
                const objdef* weapon = objdef_from_handle(objdef_handle(m.weapon_class));
                const char* texture = weapon ? weapon->effect_texture_name() : nullptr;
                if (!texture) continue;
                out.push_back({fx_to_camera(camera, m.muzzle), fx_to_camera(camera, m.aim_point), big, texture});
            }
        }
        // The turrets; in the carrier's cockpit (view 0) the player's own
        // craft shows none of its turrets' beams.
        if (def->turret_count <= 0 || (d == own && view_mode == 0)) continue;
        const std::span<uint8_t> bytes = block_bytes(d->turrets);
        const size_t count = std::min(size_t(def->turret_count), bytes.size() / sizeof(turret_entry));
        for (size_t i = 0; i < count; ++i) {
            turret_entry t;
            std::memcpy(&t, bytes.data() + i * sizeof t, sizeof t);
            if (t.aiming_ms == 0) continue;
            const objdef* weapon = objdef_from_handle(objdef_handle(t.weapon_class));
            const char* texture = weapon ? weapon->effect_texture_name() : nullptr;
            const object_core* target = static_cast<const object_core*>(head_resolve(t.target));
            // Unlike a mount, a turret needs a target that still resolves, because the sweep below
            // reads its position. A non-null texture also proves that weapon is not null, which
            // the use of its lifetime relies on.
            if (!texture || !target) continue;
            vec3d start = t.muzzle, end = t.aim_point;
            if (multiplayer_program) {
                // Between ticks the beam sweeps on from where the last tick
                // left it: its time left runs down with the time since.
                start = turret_mount_point(*d, int(i));
                end = turret_beam_end(start, target->transform.origin, t.aim_direction, t.aiming_ms, since_tick,
                                      weapon->lifetime_ms, float(def->weapon_range));
            }
            out.push_back({fx_to_camera(camera, start), fx_to_camera(camera, end), big, texture});
        }
    }
    return out;
}

void effects_queue_weapon_beams(region* r, const obj_transform& camera) {
    const std::vector<weapon_beam> beams = effects_weapon_beams(r, camera);
    if (beams.empty()) return;
    zrFastParticleManager* manager = zrFastParticleManager::instance();
    // One matrix serves the whole queue, since the beams share the same camera. It has to come
    // from the same camera that transformed their ends.
    const zrMatrix view = beam_camera_matrix(camera);
    for (const weapon_beam& b : beams) {
        const zrVector start(float(b.start.x), float(b.start.y), float(b.start.z)),
            end(float(b.end.x), float(b.end.y), float(b.end.z));
        manager->addBeam(start, end, end, view, b.big ? 1 : 0);
    }
}

void effects_draw_flash_sprites(region* r, const obj_transform& camera) {
    // Grouped by kind and frame, which together decide the texture, so each texture is looked up
    // and set once however many marks use it. Kinds 4..15 have a single frame and fill column 0
    // alone.
    std::vector<fx_sprite> buckets[16][16];
    int bucketed = 0;
    for (dynamic* d = dynamic_resolve(r->objects); d; d = dynamic_resolve(d->next)) {
        for (const impact_mark* m = impact_mark_from_handle(d->impact_marks); m; m = impact_mark_from_handle(m->next)) {
            const int kind = m->kind;
            // The kind indexes the bucket array directly, so a value outside 0..15 must be dropped
            // here.
            if (kind < 0 || kind > 15) continue;
            const int f = flash_sprite_frame(kind, m->lifetime);
            if (f < 0) continue;
            const vec3d centre =
                fx_to_camera(camera, vec3d_add(fx_object_position(*d), obj_transform_rotate(m->position, d->transform)));
            const vec3d a = fx_direction_to_camera(camera, d->transform, m->axes[0]);
            const vec3d b = fx_direction_to_camera(camera, d->transform, m->axes[1]);
            const flash_shape s = flash_sprite_shape(kind, m->size, m->lifetime, centre, a, b);
            if (!s.drawn) continue;
            buckets[kind][f].push_back({kind, s});
            ++bucketed;
        }
    }
    if (!bucketed || !gfx) return;
    // Depth writes are off so that overlapping sprites do not cut each other out, while the depth
    // test set by the pass still hides them behind solid objects. The blend modes pushed here
    // replace the additive ones until the pops below.
    gfx->pushState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->pushState(GFX_STATE_SRCBLEND, 5);   // SRCALPHA
    gfx->pushState(GFX_STATE_DESTBLEND, 6);  // INVSRCALPHA
    if (gpu::device* device = shader_device()) device->set_render_state(gpu::RS_ALPHATESTENABLE, 0);
    gfx->setTextureStageState(0, 4, 4);  // ALPHAOP MODULATE
    gfx->setTextureStageState(0, 5, 2);  // ALPHAARG1 TEXTURE
    gfx->setTextureStageState(0, 6, 0);  // ALPHAARG2 DIFFUSE
    {
        g2d_poly3d_mapped batch;
        for (int kind = 0; kind < 16; ++kind)
            for (int f = 0; f < 16; ++f) {
                if (buckets[kind][f].empty()) continue;
                char name[32];
                flash_sprite_texture_name(kind, f, name);
                bitmap* b = fx_load(name);
                if (!b) continue;
                batch.set_bitmap(b);
                for (const fx_sprite& s : buckets[kind][f]) {
                    vec3d p[4];
                    flash_sprite_corners(s.kind, s.shape, p);
                    fx_quad(batch, p[0], p[1], p[2], p[3], 0xFFFFFFFFu);
                }
            }
        // The batch has to be drawn before the pops, or its last triangles would go out under the
        // caller's additive blending.
        batch.flush();
    }
    gfx->popState(GFX_STATE_DESTBLEND);
    gfx->popState(GFX_STATE_SRCBLEND);
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
    gfx->popState(GFX_STATE_ZWRITEENABLE);
}

void effects_draw_lasers(region* r, const obj_transform& camera) {
    g2d_poly3d_mapped batch;
    const int32_t now = fx_clock();
    for (auto* shot = static_cast<object_core*>(head_resolve(r->shots)); shot;
         shot = static_cast<object_core*>(head_resolve(shot->next))) {
        const ::objdef* def = shot->core_definition();
        // Only shots of a class with this flag are drawn here; the 0x400 flag below then picks a
        // streak from tail to head over a sprite facing the viewer.
        if (!def || !(def->class_flags & 0x40000u)) continue;
        const char* name = def->effect_texture_name();
        if (!name) continue;
        bitmap* b = fx_load(name);
        if (!b) continue;
        batch.set_bitmap(b);
        const float radius = shot->radius;
        if (def->class_flags & 0x400u) {
            vec3d head = multiplayer_program ? shot->extrapolated_position(now) : shot->position;
            // In the multiplayer program the streak covers the path of one frame: with now at 1000
            // and frame_ms at 20 it runs from the position at 980 to that at 1000. The
            // single-player program uses the two stored points instead.
            vec3d tail = multiplayer_program ? shot->extrapolated_position(now - frame_ms) : shot->collision_start;
            if (shot->flags & 0x20000u) {
                // A shot riding with its launcher lies relative to it.
                const dynamic* parent = dynamic_resolve(shot->home);
                if (!parent) continue;
                const vec3d base = fx_object_position(*parent);
                head = vec3d_add(head, base);
                tail = vec3d_add(tail, base);
            }
            fx_strand(batch, fx_to_camera(camera, head), fx_to_camera(camera, tail), vec3d(0, 1, 0), radius,
                      0xFFFFFFFFu);
        } else {
            const vec3d m = fx_to_camera(camera, multiplayer_program ? shot->extrapolated_position(now) : shot->position);
            // The offsets lie in the camera's x and y, so the sprite faces the viewer. Its corners
            // are a diamond with the shot's radius as half diagonal, in the same order and mapping
            // as fx_quad.
            const vec3d u(radius, 0, 0), v(0, radius, 0);
            const uint32_t white = 0xFFFFFFFFu;
            batch.triangle(fx_vertex(vec3d_add(m, u), white, 0, 0), fx_vertex(vec3d_add(m, v), white, fx_uv_edge, 0),
                           fx_vertex(vec3d_sub(m, u), white, fx_uv_edge, fx_uv_edge));
            batch.triangle(fx_vertex(vec3d_add(m, u), white, 0, 0),
                           fx_vertex(vec3d_sub(m, u), white, fx_uv_edge, fx_uv_edge),
                           fx_vertex(vec3d_sub(m, v), white, 0, fx_uv_edge));
        }
    }
}

void effects_draw_tow_beams(region* r, const obj_transform& camera) {
    bitmap* b = fx_load("flare_blue_contrail.tga");
    if (!b) return;
    g2d_poly3d_mapped batch;
    batch.set_bitmap(b);
    for (dynamic* o = dynamic_resolve(r->objects); o; o = dynamic_resolve(o->next)) {
        dynamic* t = dynamic_resolve(o->tow_target);
        // Both ends must agree on the link; a target already held by another tower gets no strands
        // from this one.
        if (!t || dynamic_resolve(t->towed_by) != o) continue;
        int state = -1;
        dynamic* held = o;
        // Climbs from the tower to whatever tows it, and so on, until one is held by an anomaly,
        // so a whole tow chain fades with the craft that is in it. The limit of 64 ends the walk
        // should the links form a loop.
        for (int hops = 0; held && hops < 64; ++hops, held = dynamic_resolve(held->towed_by)) {
            state = effects_anomaly_state ? effects_anomaly_state(*held) : -1;
            if (state >= 0) break;
        }
        float progress = 0;
        if (state >= 0 && held)
            if (zrModel* model = held->get_model()) progress = model->effectProgress();
        const int alpha = tow_strand_alpha(state, progress);
        if (alpha < 0) continue;
        const uint32_t a = uint32_t(alpha);
        // Grey level and alpha fall together: alpha 191 gives 0xBFBFBFBF.
        const uint32_t colour = a << 24 | a << 16 | a << 8 | a;
        zrModel* model = t->get_model();
        model_extreme_points(*t, model, nullptr);
        const object_group* group = group_from_handle(t->group);
        const vec3d tower = fx_to_camera(camera, fx_object_position(*o));
        for (int i = 0; i < 8; ++i) {
            // Drops each strand with an even chance, drawn anew every frame, so about four of the
            // eight show at a time and the beam flickers.
            if (crt::rand() & 1) continue;
            // Without a group the strand ends at the towed object's own position.
            const vec3d point = group ? group->extreme_points[size_t(i)] : vec3d(0, 0, 0);
            const vec3d end = fx_to_camera(camera, vec3d_add(t->position, obj_transform_rotate(point, t->transform)));
            const vec3d d = vec3d_sub(tower, end);
            const vec3d reference = std::fabs(d.y) < std::fabs(d.x) ? vec3d(1, 0, 0) : vec3d(0, 1, 0);
            // The width follows the towed object's size: a radius of 40 gives a half width of 1,
            // so a strand 2 units wide.
            fx_strand(batch, end, tower, reference, double(t->radius) * 0.025, colour);
        }
    }
}

void scene_effects_pass(region* r, const obj_transform& camera) {
    // Returns before the first push, so the state stack stays balanced. The steps below use r
    // without testing it, apart from the beam collection.
    if (!r || !gfx) return;
    g2d_set_material(&g2d_default_material);
    gfx->pushState(GFX_STATE_LIGHTING, 0);
    gfx->pushState(GFX_STATE_CULLMODE, 1);  // NONE
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->pushState(GFX_STATE_SRCBLEND, 5);  // SRCALPHA
    gfx->pushState(GFX_STATE_DESTBLEND, 2);  // ONE: additive
    gfx->pushState(GFX_STATE_ZENABLE, 1);
    // Depth is written in surface regions alone; elsewhere the effects are tested against the
    // depth buffer but leave it unchanged.
    gfx->pushState(GFX_STATE_ZWRITEENABLE, region_is_surface(r) ? 1 : 0);
    gfx->pushWVM();
    // The vertices are already in camera space, so any other matrix here would transform them a
    // second time.
    const zrMatrix identity;
    gfx->setWVM(&identity);
    if (!g2d_untextured) g2d_untextured_begin();
    effects_draw_trails(r, camera);
    if (!disable_beam_rendering) effects_queue_weapon_beams(r, camera);
    if (!disable_shield_anims) effects_draw_flash_sprites(r, camera);
    if (!disable_laser_rendering) effects_draw_lasers(r, camera);
    effects_draw_tow_beams(r, camera);
    // The pops mirror the pushes in reverse; a state added above needs its pop here, or it leaks
    // into whatever is drawn next.
    gfx->popWVM();
    gfx->popState(GFX_STATE_ZWRITEENABLE);
    gfx->popState(GFX_STATE_ZENABLE);
    gfx->popState(GFX_STATE_DESTBLEND);
    gfx->popState(GFX_STATE_SRCBLEND);
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->popState(GFX_STATE_LIGHTING);
}
