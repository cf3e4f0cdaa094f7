/*
 * Draws a planet as a flat-coloured sphere shaded on the CPU. One unit sphere is built at first
 * use and kept; planet_draw scales it to the planet's radius, lights each point by the sun's
 * direction and hands the triangles straight to the renderer. The scene's origin and sun direction
 * are globals, so both must be set before a draw. The depth query gives the same answer for every
 * planet.
 */
#include "terrain/planet_standin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "dynamics/dynamics.h"
#include "render/render.h"

vec3d planet_draw_origin;
vec3d planet_draw_sun{1, 0, 0};
std::vector<planet_draw_call>* planet_draw_calls = nullptr;

namespace {

constexpr int stacks = 24, slices = 48;

struct colour_vertex {  // the renderer's vertex format 0: position, diffuse
    float x, y, z;
    uint32_t diffuse;
};
// Direct3D's numbers of the texture stage states the sphere sets.
constexpr int tss_colorop = 1, tss_colorarg1 = 2, tss_colorarg2 = 3;
constexpr int top_selectarg2 = 3, top_modulate = 4, ta_diffuse = 0, ta_texture = 2;
constexpr int cull_none = 1;

struct unit_sphere {
    std::vector<vec3d> points;  // unit normals, which are also the points
    std::vector<uint16_t> indices;
};

const unit_sphere& sphere() {
    static const unit_sphere s = [] {
        unit_sphere out;
        const double pi = 3.14159265358979323846;
        // Both loops include their end value, so the seam column is stored twice and a row has 49
        // points. That makes 25 x 49 = 1,225 points, well within 16-bit indices.
        for (int i = 0; i <= stacks; ++i) {
            const double polar = pi * i / stacks;
            for (int j = 0; j <= slices; ++j) {
                const double around = 2 * pi * j / slices;
                out.points.push_back({std::sin(polar) * std::cos(around), std::sin(polar) * std::sin(around),
                                      std::cos(polar)});
            }
        }
        for (int i = 0; i < stacks; ++i)
            for (int j = 0; j < slices; ++j) {
                // b lies one row below a, and the quad splits into a, b, a+1 and a+1, b, b+1. At
                // the poles one triangle of each quad has no area.
                const auto a = uint16_t(i * (slices + 1) + j), b = uint16_t(a + slices + 1);
                for (uint16_t k : {a, b, uint16_t(a + 1), uint16_t(a + 1), b, uint16_t(b + 1)})
                    out.indices.push_back(k);
            }
        return out;
    }();
    return s;
}

}  // namespace

void planet_draw(const object_core& planet, int mesh, bool near) {
    // Recorded before the renderer check, so tests see the calls without a renderer.
    if (planet_draw_calls) planet_draw_calls->push_back({&planet, mesh, near});
    if (!gfx) return;
    const unit_sphere& s = sphere();
    const float radius = planet.radius;
    std::vector<colour_vertex> vertices(s.points.size());
    for (size_t i = 0; i < s.points.size(); ++i) {
        const vec3d& n = s.points[i];
        // A quarter of the colour as ambient light, the rest by the sun's angle.
        const double lit = 0.25 + 0.75 * std::max(0.0, n.x * planet_draw_sun.x + n.y * planet_draw_sun.y +
                                                           n.z * planet_draw_sun.z);
        uint32_t colour = 0xFF000000u;
        // On the dark side lit is 0.25, so 0x5A7896 (90, 120, 150) becomes 23, 30, 38.
        for (int shift : {16, 8, 0})
            colour |= uint32_t(std::lround(double((planet_standin_colour >> shift) & 255) * lit)) << shift;
        vertices[i] = {float(n.x * radius), float(n.y * radius), float(n.z * radius), colour};
    }
    zrMatrix place;
    // The difference is taken before narrowing to float, which keeps precision far from the
    // world's origin. No turn is set, so the normals stay in the sun's world axes.
    place.m[12] = float(planet.position.x - planet_draw_origin.x);
    place.m[13] = float(planet.position.y - planet_draw_origin.y);
    place.m[14] = float(planet.position.z - planet_draw_origin.z);
    gfx->pushMWM();
    gfx->setMWM(&place);
    gfx->pushState(GFX_STATE_LIGHTING, 0);
    gfx->pushState(GFX_STATE_CULLMODE, cull_none);
    gfx->setTexture(-1, 0);
    // The vertex colour alone is shown, since the lighting is already in it.
    gfx->setTextureStageState(0, tss_colorop, top_selectarg2);
    gfx->setTextureStageState(0, tss_colorarg2, ta_diffuse);
    gfx->drawIndexedUP(vertices.data(), GFX_VERTEX_DIFFUSE, int(vertices.size()), s.indices.data(),
                       int(s.indices.size() / 3), GFX_TRIANGLE_LIST);
    // Stage 0 back to the device's start: texture times diffuse.
    gfx->setTextureStageState(0, tss_colorop, top_modulate);
    gfx->setTextureStageState(0, tss_colorarg1, ta_texture);
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->popState(GFX_STATE_LIGHTING);
    gfx->popMWM();
}

float planet_near_depth(const object_core&, int, const obj_transform&) { return -1.0f; }

int planet_standin_triangles() { return stacks * slices * 2; }
