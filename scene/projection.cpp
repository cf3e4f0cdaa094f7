// Day light, projection, frame matrices, world lines and the depth extent.
#include "scene/projection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "command/command.h"
#include "dynamics/dynamics.h"
#include "render/render.h"
#include "scene/palette.h"
#include "scene/scene_services.h"
#include "scene/camera.h"
#include "world/world.h"

// Serves the scene with sky tinting, projection and frame conversion. palette_update_daylight
// turns the game clock into a brightness and rewrites the sky entries when it changes. The
// projection functions depend on g2d_projection being filled first, and view_from_world on
// render_origin. The depth extent is shared too: depth_range_include only widens it, so a caller
// must give it starting values before the first sphere.
int daylight_level = -1;
int (*scene_planet_day_length)(const region* r) = nullptr;
zrMatrix g2d_projection;
vec3d render_origin;
float scene_depth_near = 0, scene_depth_far = 0;

namespace {
constexpr int region_day_cycle = 2;
constexpr double world_line_limit = 50000;
constexpr float depth_far_cap = 2000000;
}  // namespace

int daylight_brightness(int minutes, int day_length) {
    if (day_length <= 0) return 0;
    // The second modulo brings negative times into the day: minute -60 of a 1440-minute day
    // becomes 1380.
    const int64_t into = ((int64_t(minutes) % day_length) + day_length) % day_length;
    // Thousandths of the day, 0..999; the 64-bit product keeps a long day from overflowing.
    const int f = int(into * 1000 / day_length);
    // Two straight ramps cut off at 10 and 60. Dawn climbs from f 240 to 290 and dusk falls from
    // 710 to 760. Minute 360 of 1440 gives f 250 and brightness 20; noon gives f 500, and 270 is
    // cut to 60.
    return std::clamp(f > 499 ? 770 - f : f - 230, 10, 60);
}

void palette_daylight_gradient(int b) {
    // The cap holds the red end within 6 bits: brightness 60 would give 80 and becomes 63. With d
    // 45, entry 240 is then (45, 45, 60) and entry 254 is (63, 60, 60).
    const int c = std::min(b < 17 ? 3 * b - 18 : b + 20, 63);
    const int d = 3 * b / 4;
    for (int i = 0; i <= 14; ++i)
        palette[size_t(240 + i)] = {uint8_t(d + (c - d) * i / 14), uint8_t(d + (b - d) * i / 14), uint8_t(b)};
}

void palette_update_daylight() {
    const region* r = nullptr;
    if (view_mode == view_mode_tactical_map && tacops_region) {
        // Detail 0 leaves the sky as it is; it does not fall back to the player's craft.
        if (tacops_detail == 0) return;
        r = tacops_region;
    } else if (dynamic* craft = dynamics_player_craft()) {
        r = region_from_handle(craft->region);
    }
    if (!r || r->flags == 0 || !(r->flags & region_day_cycle) || r->surface_kind == 0) return;
    const int length = scene_planet_day_length ? scene_planet_day_length(r) : 0;
    // A planet without a day length has no time of day: the sky stays.
    if (length <= 0) return;
    const int b = daylight_brightness(scene_game_minutes(), length);
    // Brightness moves only at dawn and dusk, so on most calls the entries are left alone.
    if (b == daylight_level) return;
    daylight_level = b;
    palette_daylight_gradient(b);
}

void g2d_project(double x, double y, double z, int& sx, int& sy) {
    // The divisor for both axes; a point where it is zero has no pixel, so callers must keep such
    // points out.
    const double depth = z + g2d_projection.m[14];
    const int halfW = scene_screen_width() / 2, halfH = scene_screen_height() / 2;
    // Truncation towards zero rounds evenly on both sides of the centre. On a 640 by 480 screen
    // with scale 1 and offset 0, x 1 at z 2 gives 160 + 320 = 480.
    sx = int(std::trunc(g2d_projection.m[0] * x * halfW / depth)) + halfW;
    sy = halfH - int(std::trunc(g2d_projection.m[5] * y * halfH / depth));
}

void g2d_unproject(vec3d& out, int sx, int sy, float z) {
    const double depth = double(z) + g2d_projection.m[14];
    const int halfW = scene_screen_width() / 2, halfH = scene_screen_height() / 2;
    // Reverses g2d_project up to the fraction lost in truncation: pixel 480 at z 2 gives x 1
    // again. Both scales must be nonzero, so the projection has to be set before this runs.
    out.set(double(sx - halfW) * depth / (halfW * double(g2d_projection.m[0])),
            double(halfH - sy) * depth / (halfH * double(g2d_projection.m[5])), z);
}

namespace {

zrMatrix& frame_matrix(zrMatrix& out, const obj_transform& f, float sign) {
    float o[9];
    std::memcpy(o, f.r, sizeof o);  // the frame is a packed record
    // A sign of -1 mirrors the first row, which also reverses the winding of triangles drawn
    // through the matrix.
    const float rows[3][3] = {{sign * o[1], sign * o[4], sign * o[7]}, {o[2], o[5], o[8]}, {o[0], o[3], o[6]}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out.m[i * 4 + j] = rows[i][j];
        out.m[i * 4 + 3] = 0;
    }
    // The doubles narrow to float here, so a large world origin loses precision; frame_at in the
    // region scene subtracts render_origin beforehand for its frames.
    out.m[12] = float(f.origin.x), out.m[13] = float(f.origin.y), out.m[14] = float(f.origin.z), out.m[15] = 1;
    return out;
}

}  // namespace

zrMatrix& matrix_from_frame(zrMatrix& out, const obj_transform& frame) { return frame_matrix(out, frame, -1); }

zrMatrix& matrix_from_frame_plain(zrMatrix& out, const obj_transform& frame) { return frame_matrix(out, frame, 1); }

zrMatrix& view_matrix_from_frame(zrMatrix& out, const obj_transform& frame) {
    float o[9];
    std::memcpy(o, frame.r, sizeof o);
    for (int i = 0; i < 3; ++i) {
        // Transposed because the matrix multiplies row vectors: a point already less render_origin
        // comes out as in view_from_world.
        for (int j = 0; j < 3; ++j) out.m[i * 4 + j] = o[j * 3 + i];
        out.m[i * 4 + 3] = 0;
    }
    out.m[12] = float(frame.origin.x), out.m[13] = float(frame.origin.y), out.m[14] = float(frame.origin.z);
    out.m[15] = 1;
    return out;
}

vec3d view_from_world(const obj_transform& view, const vec3d& p) {
    // The difference is taken in double precision, which keeps small offsets exact far from the
    // world's origin.
    const double d[3] = {p.x - render_origin.x, p.y - render_origin.y, p.z - render_origin.z};
    float r[9];
    std::memcpy(r, view.r, sizeof r);
    return vec3d{r[0] * d[0] + r[1] * d[1] + r[2] * d[2] + view.origin.x,
                 r[3] * d[0] + r[4] * d[1] + r[5] * d[2] + view.origin.y,
                 r[6] * d[0] + r[7] * d[1] + r[8] * d[2] + view.origin.z};
}

void g2d_world_line(const obj_transform& view, vec3d p1, vec3d p2, uint32_t colour, bool limit) {
    vec3d a = view_from_world(view, p1), b = view_from_world(view, p2);
    if (limit) {
        const double deepest = std::max(std::fabs(a.z), std::fabs(b.z));
        if (deepest > world_line_limit) {
            // One factor for both ends keeps each on its ray from the eye, so the picture is
            // unchanged. With the deeper end at 200,000 the factor is 0.25.
            const double s = world_line_limit / deepest;
            a.set(a.x * s, a.y * s, a.z * s);
            b.set(b.x * s, b.y * s, b.z * s);
        }
    }
    if (!gfx) return;
    gfx->pushMWM();
    // The ends are already in camera space, so this matrix must not move them again.
    gfx->identityMWM();
    gfx->drawLine3D(float(a.x), float(a.y), float(a.z), float(b.x), float(b.y), float(b.z), int(colour));
    gfx->popMWM();
}

void model_node_placement(const zrModel& node, object_core& member) {
    zrMatrix local, pivot;
    node.getLocalMatrix(&local);
    node.getPivotMatrix(&pivot);
    const zrMatrix placement = pivot * local;  // local x pivot: the local matrix first
    const float* m = placement.m;
    const vec3d at(-double(m[14]), double(m[12]), double(m[13]) * 0.99);
    member.position = at;
    // Works on a copy and writes it back whole, so fields other than the rotation and origin keep
    // their values.
    obj_transform t = member.transform;
    // Each row of three takes one matrix column (0, 2, then 1), reading its rows in the order 0,
    // 2, 1.
    const float o[9] = {m[0], m[8], m[4], m[2], m[10], m[6], m[1], m[9], m[5]};
    std::memcpy(t.r, o, sizeof o);
    t.origin = at;
    obj_transform_rotate_z(t, 0x80000000u);
    member.transform = t;
}

void objdef_models_install() {
    objdef_models.effect_tag_name = [](int class_index) -> const char* {
        if (class_index < 0 || size_t(class_index) >= object_class_list.size()) return nullptr;
        const object_group* group = group_find_or_load(object_class_list[size_t(class_index)].name.c_str());
        const zrModel* model = group ? group_model(group) : nullptr;
        const char* name = nullptr;
        // The loop does not stop at a match, so the last matching tag wins; without a model or a
        // match the name stays null.
        for (int i = 0; model && i < model->getTagCount(); ++i)
            if (const zrTag* t = model->getTag(i); t && t->kind == TAG_SINGLEFRAME) name = t->animationName();
        return name;
    };
    objdef_models.effect_tag_count = [](int class_index) {
        if (class_index < 0 || size_t(class_index) >= object_class_list.size()) return 0;
        const object_group* group = group_find_or_load(object_class_list[size_t(class_index)].name.c_str());
        const zrModel* model = group ? group_model(group) : nullptr;
        return model ? model->getTagCount() : 0;
    };
}

bool sphere_not_behind(const vec3d& position, float radius) { return position.z + radius >= 0; }

void depth_range_include(double x, double y, double z, float radius) {
    const float d = fast_sqrt(float(x * x + y * y + z * z));
    // The near end may fall below zero when the eye is inside the sphere; scene_depth_ranges lifts
    // it afterwards.
    scene_depth_near = std::min(scene_depth_near, d - radius);
    // The cap applies to the far end alone; a sphere beyond it can still pull the near end in.
    if (d + radius > scene_depth_far && d + radius < depth_far_cap) scene_depth_far = d + radius;
}

// Searching for the zero character finds the text's terminator, as strrchr does.
const char* find_last_char(const char* text, char c) { return text ? std::strrchr(text, c) : nullptr; }

const char* option_weather_quality() { return config.getString("WeatherQuality"); }
