/*
 * Draws planets as textured spheres with optional rings, at eight levels of detail. planet_init
 * builds the meshes and the generated textures on first need, and a planet's surface picture is
 * read on demand into a small cache with the newest entry in front. Both draws start with
 * planet_prepare, which finds the mesh, the picture and the ring radii, then place the planet,
 * push the render states, draw the eight sphere sections and then the rings, and pop the states.
 * The shader draw adds a cloud and a glow layer between sphere and rings. The ring points are one
 * shared array that follows the radii of the planet handled last, and the near-depth query
 * measures those same points.
 */
#include "terrain/planet_space.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "render/render.h"
#include "terrain/terrain_services.h"
#include "world/world.h"

zrMesh* planet_lod_meshes[planet_lod_count] = {};
bitmap* planet_flat_texture = nullptr;
bitmap* planet_ring_texture = nullptr;
// Newest first: a read moves the entries back by one and fills entry 0, so the oldest picture
// falls off the end.
planet_texture_entry planet_texture_cache[planet_cache_entries];
// Red, green, blue in 0..255, set whenever a picture of full size is read.
int32_t planet_glow_colour[3] = {0, 0, 0};
// The inner circle's points come first; the outer circle's start at index planet_ring_segments.
zrVector planet_ring_points[planet_ring_vertex_count];
// The radii planet_ring_points holds now, in percent of planet_model_radius. The pair 0, 0 means
// none, and cannot match a ringed location, whose two radii differ.
int32_t planet_ring_inner = 0, planet_ring_outer = 0;
int32_t planet_player_lod = 0;
vec3d planet_draw_origin;
planet_bitmap_services planet_bitmaps;
// While set, it receives an entry for each planet_prepare call, even when there is no device to
// draw on.
std::vector<planet_draw_call>* planet_draw_calls = nullptr;

bitmap* planet_texture_latest() { return planet_texture_cache[0].picture; }

namespace {

// The device's numbers of the states the draw sets.
constexpr int planet_cull_none = 1, planet_cull_cw = 2, planet_cull_ccw = 3;
constexpr int planet_blend_one = 2, planet_blend_src_alpha = 5;
constexpr int planet_cmp_less_equal = 4;
constexpr int planet_tss_colour_op = 1, planet_tss_alpha_op = 4;
constexpr int planet_top_disable = 1, planet_top_modulate = 4;
constexpr int planet_samp_address_u = 1, planet_samp_address_v = 2;
constexpr int planet_address_wrap = 1, planet_address_clamp = 3;
// The sphere's sections take materials 0 to 7, so the ring's is the next index and the mesh has
// nine in all.
constexpr int planet_ring_material = 8;
constexpr int planet_sections = 8;
constexpr float planet_box = 1420000.0f;
constexpr int planet_ring_build_inner = 120, planet_ring_build_outer = 250;

// Each value must be even: the sphere's two halves mirror each other about ring s / 2, and with an
// odd s the faces of the middle band would not match the steps of its rings. Values of 74 and up
// would also overflow the 16-bit uv indices, since a sphere has 4 s * s faces with three uv
// entries each (19,200 entries for 40, 65,712 for 74).
const int planet_level_subdivisions[planet_lod_count] = {40, 32, 28, 24, 20, 18, 16, 14};

// A 16-bit angle used as the high half of a 32-bit one, as unit floats.
void planet_sincos16(uint32_t angle16, double& c, double& s) {
    // sincos_bam takes a full turn as 2^32 and gives results scaled by 2^30, hence the shift and
    // the divisions. An angle16 of 0x4000 is a quarter turn.
    int ci = 0, si = 0;
    sincos_bam(ci, si, angle16 << 16);
    c = double(ci) / double(1 << 30);
    s = double(si) / double(1 << 30);
}

void planet_set_position(zrMesh& m, int i, float x, float y, float z) {
    const float xyz[3] = {x, y, z};
    std::memcpy(&m.positions[size_t(i) * 3], xyz, sizeof xyz);
}

// The sphere is centred on the model's origin, so a vertex's direction from there is its normal. A
// vertex at the origin itself gets the up vector instead of a division by zero.
void planet_set_normal(zrMesh& m, int i) {
    const zrVector p = m.position(i);
    const double len = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
    float* n = &m.normals[size_t(i) * 3];
    if (len > 0) {
        n[0] = float(p.x / len), n[1] = float(p.y / len), n[2] = float(p.z / len);
    } else {
        n[0] = 0, n[1] = 1, n[2] = 0;
    }
}

// Ring k's vertex count: 1 + 8 min(k, s - k) on the rings between the poles,
// 8 on the poles themselves (rings 0 and s).
int planet_ring_size(int k, int s) { return (k == 0 || k == s) ? 8 : 1 + 8 * std::min(k, s - k); }

// Faces of band H: 8 at the poles, 16 more per band towards the equator,
// the two equatorial bands alike.
int planet_band_faces(int band, int s) {
    // A band's faces are the steps along its upper ring plus those along its lower one. For s =
    // 40, band 1 lies between rings of 8 and 16 steps and has 24 faces; bands 19 and 20 both have
    // 312.
    return band < s / 2 ? 8 + 16 * band : 8 + 16 * (s - 1 - band);
}

// Lays down the vertices ring by ring from the north pole, joins neighbouring rings with faces,
// then sorts the faces into the picture's tiles. It writes 2 s * s + s + 15 vertices (3,255 for s
// = 40) straight into arrays the caller has sized, so planet_sphere_vertices must give the same
// number.
void planet_build_sphere(zrMesh& m, int s, std::vector<float>& u_of) {
    // Profile of the rings between the poles.
    std::vector<double> r(size_t(s) + 1), h(size_t(s) + 1);
    for (int k = 1; k < s; ++k) {
        double c, sn;
        // The angle runs from a quarter turn towards three quarters, so the height falls from pole
        // to pole and the radius comes out negative: each ring starts on the -x side.
        planet_sincos16(uint32_t(0x4000 + k * (0x8000 / s)) & 0xFFFF, c, sn);
        r[size_t(k)] = planet_model_radius * c;
        h[size_t(k)] = planet_model_radius * sn;
    }
    std::vector<int> first(size_t(s) + 1);
    int v = 0;
    auto add = [&](float x, float y, float z, float u) {
        planet_set_position(m, v, x, y, z);
        // The last vertex of a ring has u = 4, which is pulled back to 3.996 so that it stays
        // inside the fourth column and ends at 0.996 in its tile.
        u_of[size_t(v)] = u >= 4.0f ? 4.0f * 0.999f : u;
        ++v;
    };
    first[0] = v;
    for (int i = 0; i < 8; ++i) add(0, planet_model_radius, 0, float(i) * 4.0f / 7.0f);
    for (int k = 1; k < s; ++k) {
        first[size_t(k)] = v;
        const int n = planet_ring_size(k, s);
        for (int j = 0; j < n; ++j) {
            double c, sn;
            // The step is cut to a whole number, so the last one may stop short of a full turn:
            // with 24 steps it is 2730, and 24 * 2730 = 65520 of 65536. Copying the first vertex
            // closes that gap, while the copy keeps its own u at the far edge of the picture.
            planet_sincos16(uint32_t(j * (0x10000 / (n - 1))) & 0xFFFF, c, sn);
            if (j == n - 1) {  // the seam: a copy of the ring's first vertex
                const zrVector p = m.position(first[size_t(k)]);
                add(p.x, p.y, p.z, float(j) * 4.0f / float(n - 1));
            } else {
                add(float(r[size_t(k)] * c), float(h[size_t(k)]), float(-r[size_t(k)] * sn),
                    float(j) * 4.0f / float(n - 1));
            }
        }
    }
    first[size_t(s)] = v;
    for (int j = 0; j < 8; ++j) add(0, -planet_model_radius, 0, float(j) * 4.0f / 8.0f);

    for (int band = 0; band < s; ++band) {
        const int faces = planet_band_faces(band, s);
        int a = first[size_t(band)], b = first[size_t(band) + 1];
        const float va = 2.0f * float(band) / float(s), vb = 2.0f * float(band + 1) / float(s);
        // The band is made of eight equal groups, one for each eighth of the turn. A group has an
        // odd number of faces, so starting on the longer ring gives that ring one step more: in
        // band 2 a group of 5 moves the lower ring 3 times and the upper one 2 times, which makes
        // the 24 and 16 steps the rings have.
        const int group = std::max(1, faces / 8);
        for (int f = 0; f < faces; ++f) {
            // Which cursor moves: the ring's beside a pole, else alternately
            // within each group, starting on the longer ring.
            bool move_b;
            if (band == 0) move_b = true;
            else if (band == s - 1) move_b = false;
            else {
                const bool first_moves_b = band < s / 2;
                move_b = (f % group) % 2 == 0 ? first_moves_b : !first_moves_b;
            }
            const int third = move_b ? b + 1 : a + 1;
            zrFace* face = planet_mesh_add_face(&m);
            face->position[0] = uint16_t(a);
            face->position[1] = uint16_t(b);
            face->position[2] = uint16_t(third);
            // Each corner gets a uv entry of its own, never one shared with another face, because
            // the tile pass below changes the entries in place and would shift a shared one twice.
            face->uv[0] = uint16_t(planet_mesh_add_uv(&m, u_of[size_t(a)], va));
            face->uv[1] = uint16_t(planet_mesh_add_uv(&m, u_of[size_t(b)], vb));
            face->uv[2] = uint16_t(planet_mesh_add_uv(&m, u_of[size_t(third)], move_b ? vb : va));
            face->material = 0;
            // Beside a pole both cursors move on: the pole's eight vertices lie at one point and
            // differ in u, so each of the eight faces takes its own.
            if (band == 0 || band == s - 1) {
                ++a, ++b;
            } else if (move_b) {
                ++b;
            } else {
                ++a;
            }
        }
    }

    // Sections: each face shows one tile of the picture, four columns by two
    // rows, its corners moved into that tile's 0..1 square.
    for (zrFace& f : m.faces) {
        float umax = 0, vmax = 0;
        for (uint16_t t : f.uv) {
            umax = std::max(umax, m.uvs[size_t(t) * 2]);
            vmax = std::max(vmax, m.uvs[size_t(t) * 2 + 1]);
        }
        // The largest u and v pick the tile, as a corner on a tile's far edge still belongs to it.
        // A face reaching u 2.5 and v 1.5 gets column 2 of the lower row, material 6; its corner
        // at (2.5, 1.2) becomes (0.5, 0.8) after the shift and the flip of v. No face crosses a
        // column, since two whole groups of a band fill one.
        const int c = umax <= 1 ? 0 : umax <= 2 ? 1 : umax <= 3 ? 2 : 3;
        const bool lower = vmax > 1;
        f.material = uint16_t(lower ? c + 4 : c);
        for (uint16_t t : f.uv) {
            float& u = m.uvs[size_t(t) * 2];
            float& vv = m.uvs[size_t(t) * 2 + 1];
            u -= float(c);
            if (lower) vv -= 1;
            vv = 1 - vv;
        }
    }
    for (float& x : m.uvs) x = std::min(x, 1.0f);
}

std::string planet_mesh_name(int level) {
    char name[32];
    std::snprintf(name, sizeof name, "planet_mesh:LOD %d", level);
    return name;
}

void planet_make_generated_textures() {
    if (!planet_flat_texture) {
        planet_flat_texture = bitmap_new(1, 1, "FLAT_PLANET", BITMAP_8888, false);
        const uint8_t grey[4] = {128, 128, 128, 255};
        std::memcpy(planet_flat_texture->row[0], grey, 4);
    }
    if (!planet_ring_texture) {
        planet_ring_texture = bitmap_new(128, 128, "RING", 0, false);
        // Sixteen strips of eight rows, each sloping from level a towards b, the next strip's
        // start. Both lie in 0..31, so the rows hold values from 16 to 47. Making the picture
        // draws 17 numbers from crt::rand, which moves that sequence on for its other users.
        int a = 0, b = crt::rand() % 32;
        for (int i = 0; i < 128; ++i) {
            const int level = (i % 8) * (b - a) / 16 + a + 16;
            std::memset(planet_ring_texture->row[size_t(i)], level, 128);
            if (i % 8 == 7) {
                a = b;
                b = crt::rand() % 32;
            }
        }
    }
}

bool planet_slots_registered = false;

// The slots are handed over by address, so the cache array must stay where it is; its entries may
// move within it. The flag keeps each slot from being added twice.
void planet_register_slots() {
    if (planet_slots_registered) return;
    planet_slots_registered = true;
    for (planet_texture_entry& e : planet_texture_cache) bitmap_cache_slot_add(&e.picture);
}

// Makes a bitmap stage 0's texture, the second try after a failed upload
// (a failure empties the 2D cache, which may make room).
void planet_use_bitmap(bitmap* b) {
    if (!b || !gfx) return;
    bitmap_touch(b);
    if (planet_bitmaps.use_bitmap) {
        if (!planet_bitmaps.use_bitmap(b)) planet_bitmaps.use_bitmap(b);
    } else {
        gfx->setTexture(b->texture, 0);
    }
}

// Each 256 x 256 tile covers its own part of the sphere: sampled wrapping,
// its filter would blend in the tile's far edge along the seams, a faint
// line. The tiles are clamped while they draw; every other texture wraps.
void planet_clamp_tiles(bool clamp) {
    const int mode = clamp ? planet_address_clamp : planet_address_wrap;
    gfx->setSamplerState(0, planet_samp_address_u, mode);
    gfx->setSamplerState(0, planet_samp_address_v, mode);
}

// The section number is the material index, which works because planet_build_mesh keeps the nine
// materials apart. `current` is set by the shader draw, which has chosen its technique beforehand.
void planet_draw_section(const zrMesh& m, int section, bool current) {
    if (section < 0 || size_t(section) >= m.sections.size()) return;
    const zrSection& s = m.sections[size_t(section)];
    if (s.primitiveCount <= 0 || m.vertexBuffer < 0 || m.indexBuffer < 0) return;
    if (current)
        gfx->drawIndexedCurrent(m.vertexBuffer, s.minVertex, s.vertexRange, m.indexBuffer, s.firstIndex,
                                s.primitiveCount, GFX_TRIANGLE_LIST);
    else
        gfx->drawIndexed(m.vertexBuffer, s.minVertex, s.vertexRange, m.indexBuffer, s.firstIndex, s.primitiveCount,
                         GFX_TRIANGLE_LIST);
}

const region* planet_surface_of(const region_location& l) {
    std::span<const platform::handle32> links = location_links(l);
    return links.empty() ? nullptr : region_from_handle(links[0]);
}

bool planet_has_rings(const region_location& l) { return l.field_inner != l.field_outer; }

// The day in minutes: a location that names none turns once in 1,440.
int32_t planet_day(const region_location& l) { return l.planet_value > 0 ? l.planet_value : 1440; }

// Finds the surface's picture in the cache, reading it when it is not
// there. Null when the planet shows no picture.
const planet_texture_entry* planet_texture_for(const region_location& l) {
    const region* surface = planet_surface_of(l);
    if (!surface) {
        // The log remembers the last location it named, so a planet drawn every frame does not
        // fill it.
        static const region_location* logged = nullptr;
        if (logged != &l) {
            logged = &l;
            log_printf("Planet %d has no surface region: drawn untextured\n", int(l.id));
        }
        return nullptr;
    }
    // An entry marked untextured counts as found too: the planet is then drawn grey without its
    // file being read again. The pointer returned holds until the next read, which moves the
    // entries.
    for (const planet_texture_entry& e : planet_texture_cache)
        if (e.key == surface) return &e;
    if (!planet_load_texture(surface)) return nullptr;
    // planet_texture_read leaves the new entry without a key, so it has to be set here or the next
    // lookup would read the picture again.
    planet_texture_cache[0].key = surface;
    return &planet_texture_cache[0];
}

// The ring radii each level's device vertices hold. Two ringed planets of
// other radii in one view would otherwise rewrite every level's vertices
// at each of their draws and near-depth checks.
struct planet_level_ring {
    int32_t inner = 0, outer = 0;
};
planet_level_ring planet_level_rings[planet_lod_count];

// The ring points follow the location's radii; the device vertices of
// `level` (none: -1) too, when they hold other radii.
void planet_follow_rings(const region_location& l, int level) {
    if (!planet_has_rings(l)) return;
    if (level >= 0 && level < planet_lod_count && planet_lod_meshes[level]) {
        planet_level_ring& held = planet_level_rings[level];
        if (held.inner != l.field_inner || held.outer != l.field_outer) {
            planet_ring_vertices(planet_lod_meshes[level], true, l.field_inner, l.field_outer,
                                 planet_sphere_vertices(planet_subdivisions(level)), planet_ring_segments);
            held = {l.field_inner, l.field_outer};
            // planet_ring_vertices has already moved the shared points to these radii. When the
            // level's vertices were right from the start, the points may still hold another
            // planet's radii, which the check below covers.
            return;
        }
    }
    if (l.field_inner != planet_ring_inner || l.field_outer != planet_ring_outer)
        planet_ring_points_for(l.field_inner, l.field_outer, planet_ring_segments);
}

// An entry with a key but neither a picture nor the untextured mark has lost its picture. Dropping
// the key makes planet_texture_for read it again instead of returning an entry with nothing to
// show. This must run before the lookup.
void planet_clear_stale_keys() {
    planet_register_slots();
    for (planet_texture_entry& e : planet_texture_cache)
        if (e.key && !e.picture && !e.untextured) e.key = nullptr;
}

// What both draws do first; false when there is nothing to draw.
struct planet_draw_setup {
    const region_location* location = nullptr;
    zrMesh* mesh = nullptr;
    bitmap* picture = nullptr;  // null: the flat grey
    bool rings = false;
};

bool planet_prepare(const object_core& planet, int level, bool textured, planet_draw_setup& out) {
    // The call is recorded before the device check and with the level as passed, not yet clamped.
    if (planet_draw_calls) planet_draw_calls->push_back({&planet, level, textured});
    if (!gfx) return false;
    const dynamic* pc = dynamics_player_craft();
    // The planet the player's craft is making for.
    if (pc && head_resolve(pc->route_gate) == &planet) planet_player_lod = level;
    // The meshes must exist before one is picked. In console mode planet_init makes none, and the
    // null mesh ends the draw below.
    planet_init();
    planet_clear_stale_keys();
    out.location = planet.location_record();
    level = std::clamp(level, 0, planet_lod_count - 1);
    out.mesh = planet_lod_meshes[level];
    if (!out.location || !out.mesh) return false;
    if (textured)
        if (const planet_texture_entry* e = planet_texture_for(*out.location)) out.picture = e->picture;
    out.rings = planet_has_rings(*out.location);
    planet_follow_rings(*out.location, level);
    return true;
}

// The states both draws push, in the order they are popped at the end.
void planet_push_states() {
    gfx->pushState(GFX_STATE_LIGHTING, 1);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 0);
    gfx->pushState(GFX_STATE_ZENABLE, 0);
    gfx->pushState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->pushState(GFX_STATE_CULLMODE, planet_cull_cw);
    gfx->pushState(GFX_STATE_NORMALIZENORMALS, 1);
    // Kept for the caller: the cloud and glow layers change them.
    gfx->pushState(GFX_STATE_SRCBLEND, -1);
    gfx->pushState(GFX_STATE_DESTBLEND, -1);
    gfx->pushState(GFX_STATE_ZFUNC, -1);
}

// Undoes planet_push_states and the matrix push of planet_place. GFX_STATE_NORMALIZENORMALS is not
// among the pops: both draws pop it themselves before the rings, and a new caller must do the same
// to keep the pushes and pops even.
void planet_pop_states() {
    gfx->setTextureStageState(0, planet_tss_colour_op, planet_top_modulate);
    gfx->popState(GFX_STATE_ZFUNC);
    gfx->popState(GFX_STATE_DESTBLEND);
    gfx->popState(GFX_STATE_SRCBLEND);
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->popState(GFX_STATE_LIGHTING);
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
    gfx->popState(GFX_STATE_ZENABLE);
    gfx->popState(GFX_STATE_ZWRITEENABLE);
    gfx->popMWM();
}

// Pushes a matrix that planet_pop_states pops, so each call needs that one after it.
void planet_place(const object_core& planet) {
    const zrMatrix world = planet_world_transform(planet);
    gfx->pushMWM();
    gfx->identityMWM();
    gfx->setMWM(&world);
}

// The rings add their light to what is behind them and are drawn without culling, so they show
// from above and from below. They come after the sphere, whose colour they are blended onto.
void planet_draw_rings(const zrMesh& m, bool with_technique) {
    gfx->setState(GFX_STATE_LIGHTING, 0);
    gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
    gfx->pushState(GFX_STATE_SRCBLEND, planet_blend_src_alpha);
    gfx->pushState(GFX_STATE_DESTBLEND, planet_blend_one);
    gfx->pushState(GFX_STATE_CULLMODE, planet_cull_none);
    planet_use_bitmap(planet_ring_texture);
    if (with_technique) ShaderMgr::instance()->useDefaultTechnique();
    planet_draw_section(m, planet_ring_material, with_technique);
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->popState(GFX_STATE_SRCBLEND);
    gfx->popState(GFX_STATE_DESTBLEND);
    // The planet's depths are dropped here, so that whatever is drawn afterwards is not hidden by
    // them.
    gfx->clear(GFX_CLEAR_DEPTH);
}

void planet_stage1_off() {
    gfx->setTextureStageState(1, planet_tss_colour_op, planet_top_disable);
    gfx->setTextureStageState(1, planet_tss_alpha_op, planet_top_disable);
}

}  // namespace

int planet_subdivisions(int level) { return planet_level_subdivisions[std::clamp(level, 0, planet_lod_count - 1)]; }

zrFace* planet_mesh_add_face(zrMesh* mesh) {
    // The arrays grow while the sphere is made; the vector's own doubling
    // keeps that linear (room for a fixed number more each time copied the
    // whole array again every few dozen faces, on every start).
    mesh->faces.push_back(zrFace{});
    mesh->faceCount = int32_t(mesh->faces.size());
    // The pointer holds only until the next face is added, as the vector may then move its
    // contents.
    return &mesh->faces.back();
}

int planet_mesh_add_uv(zrMesh* mesh, float u, float v) {
    mesh->uvs.push_back(u);
    mesh->uvs.push_back(v);
    mesh->uvCount = int32_t(mesh->uvs.size() / 2);
    // The index counts pairs, not floats. Callers store it in 16 bits.
    return mesh->uvCount - 1;
}

void planet_ring_points_for(int inner, int outer, int count) {
    count = std::clamp(count, 0, planet_ring_segments);
    // The radii are percentages of the sphere's: an inner radius of 120 puts the circle at 1.2
    // times planet_model_radius.
    const double ri = planet_model_radius * inner / 100, ro = planet_model_radius * outer / 100;
    for (int q = 0; q < count; ++q) {
        double c, s;
        planet_sincos16(uint32_t(q * (0x10000 / planet_ring_segments)) & 0xFFFF, c, s);
        planet_ring_points[q] = zrVector(float(c * ri), 0, float(-s * ri));
        planet_ring_points[planet_ring_segments + q] = zrVector(float(c * ro), 0, float(-s * ro));
    }
    // planet_follow_rings compares against these, so they must change together with the points.
    planet_ring_inner = inner;
    planet_ring_outer = outer;
}

// Writes the ring into the mesh: into the build arrays before the device vertices exist, or into
// the finished vertices, followed by an upload. `first` is the ring's first position index, just
// after the sphere's. Either way the shared points are recomputed first.
void planet_ring_vertices(zrMesh* mesh, bool to_device, int inner, int outer, int first, int count) {
    planet_ring_points_for(inner, outer, count);
    count = std::clamp(count, 0, planet_ring_segments);
    if (!to_device) {
        for (int q = 0; q < count; ++q) {
            for (int side = 0; side < 2; ++side) {
                // The mesh packs the two circles `count` apart, while planet_ring_points keeps
                // them planet_ring_segments apart; the two indices agree only at the full count.
                const int i = first + side * count + q;
                if (size_t(i) * 3 + 2 >= mesh->positions.size()) continue;
                const zrVector& p = planet_ring_points[side * planet_ring_segments + q];
                planet_set_position(*mesh, i, p.x, p.y, p.z);
                float* n = &mesh->normals[size_t(i) * 3];
                n[0] = 0, n[1] = 1, n[2] = 0;
            }
        }
    } else {
        // The device's vertices came from the built ones: every vertex made
        // from a ring point takes that point's new place.
        for (size_t i = 0; i < mesh->vertices.size() && i < mesh->vertexSource.size(); ++i) {
            const int source = mesh->vertexSource[i] - first;
            // With a count of 0 this test skips every vertex before the division below. Otherwise
            // a source of first + count + 5 gives side 1, q 5: the sixth point of the outer
            // circle.
            if (source < 0 || source >= 2 * count) continue;
            const int side = source / count, q = source % count;
            const zrVector& p = planet_ring_points[side * planet_ring_segments + q];
            mesh->vertices[i].x = p.x, mesh->vertices[i].y = p.y, mesh->vertices[i].z = p.z;
        }
        mesh->uploadVertices();
    }
}

void planet_ring_faces(zrMesh* mesh, int inner, int outer, int first, int count) {
    // The whole-number division is harmless: every row of the ring picture
    // is one colour, so only v shows and d (an across-the-picture u) never
    // changes a pixel.
    const float d = outer != 0 ? float(1 - inner / outer) * 0.5f : 0.5f;
    for (int q = 0; q < count; ++q) {
        // The last segment joins back to the first. With first = 100 and count = 4, q = 3 gives
        // inner corners 103 and 100 and outer corners 107 and 104, split into two triangles along
        // the line from 103 to 104.
        const int next = q + 1 == count ? 0 : q + 1;
        const uint16_t iq = uint16_t(first + q), in = uint16_t(first + next);
        const uint16_t oq = uint16_t(first + count + q), on = uint16_t(first + count + next);
        zrFace* f = planet_mesh_add_face(mesh);
        f->position[0] = iq, f->position[1] = on, f->position[2] = oq;
        f->uv[0] = uint16_t(planet_mesh_add_uv(mesh, d, 0.99f));
        f->uv[1] = uint16_t(planet_mesh_add_uv(mesh, 0.99f, 0));
        f->uv[2] = uint16_t(planet_mesh_add_uv(mesh, 0, 0));
        f->material = planet_ring_material;
        f = planet_mesh_add_face(mesh);
        f->position[0] = iq, f->position[1] = in, f->position[2] = on;
        f->uv[0] = uint16_t(planet_mesh_add_uv(mesh, d, 0.99f));
        f->uv[1] = uint16_t(planet_mesh_add_uv(mesh, 1 - d, 0.99f));
        f->uv[2] = uint16_t(planet_mesh_add_uv(mesh, 0.99f, 0));
        f->material = planet_ring_material;
    }
}

zrMesh* planet_build_mesh(int level) { return planet_build_mesh(level, planet_subdivisions(level)); }

// Builds a level's mesh, which the caller then owns. The arrays get their full size first, because
// the sphere and the ring write by index; the sphere takes the first indices and the ring the ones
// after it.
zrMesh* planet_build_mesh(int level, int s) {
    const int sphere = planet_sphere_vertices(s);
    const int total = sphere + planet_ring_vertex_count;
    auto* m = new zrMesh();
    m->name = planet_mesh_name(level);
    m->materialCount = planet_ring_material + 1;
    m->materials.resize(size_t(m->materialCount));
    m->textureNames.assign(size_t(m->materialCount), {});
    for (int i = 0; i < m->materialCount; ++i) {
        zrMaterial& mat = m->materials[size_t(i)];
        std::memset(&mat, 0, sizeof mat);
        for (int32_t& t : mat.textures) t = -1;
        std::memset(&mat.word6, 255, 6);
        mat.colours[0] = mat.colours[1] = 0xFF3F3F3F;
        mat.word12 = i;  // its own index keeps the nine sections apart
    }
    m->vertexCount = total;
    m->positions.assign(size_t(total) * 3, 0);
    m->normals.assign(size_t(total) * 3, 0);
    std::vector<float> u_of(size_t(total), 0.0f);
    planet_build_sphere(*m, s, u_of);
    planet_ring_vertices(m, false, planet_ring_build_inner, planet_ring_build_outer, sphere, planet_ring_segments);
    // The outer radius of 180 differs from the one the points use but serves only for d, which is
    // 0.5 with either: 120 / 180 and 120 / 250 are both 0 in whole numbers.
    planet_ring_faces(m, planet_ring_build_inner, 180, sphere, planet_ring_segments);
    // Only the sphere's vertices: the ring's got their upward normals in planet_ring_vertices, and
    // a normal pointing away from the centre would replace them.
    for (int i = 0; i < sphere; ++i) planet_set_normal(*m, i);
    for (int k = 0; k < 3; ++k) m->boundsMin[k] = -planet_box, m->boundsMax[k] = planet_box;
    log_printf("Planet points %d:(%d)\n", total, m->vertexCount);
    log_printf("Planet triangles %d\n", m->faceCount);
    // The size is shared by all meshes, so it is changed just for the two steps below and put
    // back.
    const float saved_size = zrMesh::preparedModelSize;
    zrMesh::preparedModelSize = 142000.0f;
    m->mergeMaterials();
    m->buildStrips();
    zrMesh::preparedModelSize = saved_size;
    return m;
}

// May be called at any time and as often as wanted: it makes only what is not there, so after
// planet_release the next draw builds everything anew.
void planet_init() {
    if (console_mode) return;
    planet_register_slots();
    planet_make_generated_textures();
    for (int level = 0; level < planet_lod_count; ++level)
        if (!planet_lod_meshes[level]) {
            planet_lod_meshes[level] = planet_build_mesh(level);
            // A new mesh holds the radii it was built with. Without this record
            // planet_follow_rings would compare against those of a deleted mesh and could leave
            // out a needed upload.
            planet_level_rings[level] = {planet_ring_build_inner, planet_ring_build_outer};
        }
}

void planet_release() {
    for (zrMesh*& m : planet_lod_meshes) {
        delete m;
        m = nullptr;
    }
    bitmap_delete(planet_ring_texture);
    bitmap_delete(planet_flat_texture);
    planet_ring_texture = planet_flat_texture = nullptr;
    // The zero pair makes the next ringed planet compute its points again.
    planet_ring_inner = planet_ring_outer = 0;
}

// Forgets which surface each entry belongs to, so the next lookup reads its picture anew. The
// pictures are not freed here.
void planet_texture_cache_clear() {
    for (planet_texture_entry& e : planet_texture_cache) {
        e.key = nullptr;
        e.untextured = false;
    }
}

// Gives the picture's average hue at full strength: the strongest channel becomes 255 and the
// others keep their ratio to it. Sums of blue 200, green 100 and red 50 give 63, 127, 255. A black
// picture, or one without four bytes a pixel, gives 0, 0, 0.
void planet_glow_from_pixels(const bitmap& picture, int32_t out[3]) {
    // 64 bits because of the product with 255: a full channel of 1024 x 512 pixels sums to
    // 133,693,440, and 255 times that no longer fits in 32.
    uint64_t sum[3] = {0, 0, 0};  // blue, green, red
    if (picture.bytesPerPixel() == 4)
        for (int y = 0; y < picture.rows; ++y) {
            const uint8_t* p = picture.row[size_t(y)];
            for (int x = 0; x < picture.width; ++x, p += 4)
                for (int c = 0; c < 3; ++c) sum[c] += p[c];
        }
    const uint64_t most = std::max({sum[0], sum[1], sum[2]});
    for (int c = 0; c < 3; ++c) out[c] = most ? int32_t(sum[2 - c] * 255 / most) : 0;
}

// Gives the pixels on both sides of each tile border the same colour, so that the clamped tiles
// meet without a visible line. It has to run before the picture is split into tiles. The size
// check comes first because rows up to 256 and columns up to 768 are used.
void planet_smooth_seams(bitmap& picture) {
    if (picture.bytesPerPixel() != 4 || picture.width < planet_texture_min_width ||
        picture.rows < planet_texture_min_rows)
        return;
    auto average = [](uint8_t* a, uint8_t* b) {
        for (int k = 0; k < 4; ++k) a[k] = b[k] = uint8_t((a[k] + b[k]) / 2);
    };
    for (int x = 0; x < picture.width; ++x) average(picture.row[255] + x * 4, picture.row[256] + x * 4);
    for (int y = 0; y < picture.rows; ++y) {
        uint8_t* row = picture.row[size_t(y)];
        for (int left : {255, 511, 767}) average(row + left * 4, row + (left + 1) * 4);
        average(row, row + (picture.width - 2) * 4);
    }
}

// Reads one picture into entry 0. False means the file did not load, and the cache is then
// untouched; a picture that is too small still returns true, so the caller neither tries the
// second name nor stops the program.
bool planet_texture_read(const char* stem) {
    char name[300];
    std::snprintf(name, sizeof name, "%s.tga", stem);
    bitmap* b = bitmap_load(name, BITMAP_TGA, BITMAP_FORMAT_8888, 0);
    if (!b) return false;
    planet_register_slots();
    // Moving from the back keeps an entry from being overwritten before it has been copied.
    std::move_backward(planet_texture_cache, planet_texture_cache + planet_cache_entries - 1,
                       planet_texture_cache + planet_cache_entries);
    planet_texture_cache[0] = {};
    if (b->bytesPerPixel() != 4 || b->width < planet_texture_min_width || b->rows < planet_texture_min_rows) {
        log_printf("Planet texture %s is %d x %d, smaller than %d x %d: drawn untextured\n", name, b->width, b->rows,
                 planet_texture_min_width, planet_texture_min_rows);
        planet_texture_cache[0].untextured = true;
        return true;
    }
    // The glow is taken from the picture as read, before the seams are averaged.
    planet_glow_from_pixels(*b, planet_glow_colour);
    planet_smooth_seams(*b);
    planet_texture_cache[0].picture = b;
    if (planet_bitmaps.split_tiles) planet_bitmaps.split_tiles(b, 256);
    return true;
}

// Tries the surface's own name, then the second name from the region table when the index lies
// within it. The only value it returns is true: if neither file loads, the program ends.
bool planet_load_texture(const region* surface) {
    if (planet_bitmaps.texture_cache_drop) planet_bitmaps.texture_cache_drop();
    const char* first = surface->name();
    const char* second =
        surface->index >= 0 && surface->index < region_count ? connect_string(regions[surface->index].names[1]) : nullptr;
    if (first && planet_texture_read(first)) return true;
    if (second && *second && planet_texture_read(second)) return true;
    char text[600];
    std::snprintf(text, sizeof text, "Error opening %s/%s", first ? first : "", second ? second : "");
    fatal_error(text);
    if (game_shutdown_hook) game_shutdown_hook();
    std::exit(1);
}

// Turns the clock into an angle where 2^32 is a full turn. The countdown is the milliseconds left
// of the running minute, so minute 10 with 45,000 left is 615,000 ms into the day. The factor is
// about 2^32 / 60000: minute 720 of a 1,440-minute day, with 60,000 left, gives close to 2^31,
// half a turn.
uint32_t planet_turn_angle(int64_t minute_counter, int32_t minute_countdown, int32_t day_minutes) {
    const int64_t day = day_minutes > 0 ? day_minutes : 1440;
    int64_t minutes = minute_counter % day;
    // The remainder takes the sign of the counter, so -1 becomes minute 1439 of a 1,440-minute
    // day.
    if (minutes < 0) minutes += day;
    const int64_t t = minutes * 60000 + (60000 - int64_t(minute_countdown));
    const double turn = double(t) * 71582.7890625 / double(day);
    // At the very end of a day the product passes 2^32 by a little. Going through 64 bits lets it
    // wrap to a small angle; a direct conversion of such a double to 32 bits would be undefined.
    return uint32_t(uint64_t(int64_t(turn)));
}

zrMatrix planet_world_transform(const object_core& planet, float enlarge) {
    const region_location* l = planet.location_record();
    const float scale = planet.radius / planet_model_radius * enlarge;
    zrMatrix m;
    m.setScale(zrVector(scale, scale, scale));
    const uint32_t angle = planet_turn_angle(minute_counter, minute_countdown, l ? planet_day(*l) : 1440);
    // The planet turns about its pole, the model's y axis, so that its ring
    // stays in its plane through the day.
    m.rotateY(float(double(angle) * 360.0 / 4294967296.0));
    // The origin is subtracted before the narrowing to float, which would otherwise lose the small
    // differences between large coordinates.
    const vec3d& at = planet.transform.origin;
    m.setTranslation(zrVector(float(at.x - planet_draw_origin.x), float(at.y - planet_draw_origin.y),
                              float(at.z - planet_draw_origin.z)));
    return m;
}

// The least depth of the ring points as seen from the camera, or -1 when there is no location or
// its picture cannot be had. With `textured` set the lookup may read the picture from disk.
float planet_near_depth(const object_core& planet, int textured, const obj_transform& camera) {
    const region_location* l = planet.location_record();
    if (!l) return -1.0f;
    if (textured && planet_surface_of(*l) && !planet_texture_for(*l)) return -1.0f;
    planet_init();
    // Level -1 moves only the shared points: nothing is drawn here, so no device vertices need to
    // change.
    planet_follow_rings(*l, -1);
    const zrMatrix world = planet_world_transform(planet);
    float r[9];
    std::memcpy(r, camera.r, sizeof r);
    double nearest = 1e10;
    for (const zrVector& p : planet_ring_points) {
        const zrVector w = p.transformed(world);
        const double depth = r[6] * w.x + r[7] * w.y + r[8] * w.z + camera.origin.z;
        // Points nearer than 100 or behind the camera count as 100, so depths of 5000, 80 and -300
        // give 100.
        nearest = std::min(nearest, std::max(depth, 100.0));
    }
    return float(nearest);
}

void planet_draw(const object_core& planet, int level, bool textured) {
    // Without a device the code goes on to planet_prepare, which still records the call. The fixed
    // draw runs its own planet_prepare, so the call is recorded once on either path.
    if (gfx && !shader_pixel_stage_on()) {
        planet_draw_fixed(planet, level, textured);
        return;
    }
    planet_draw_setup d;
    if (!planet_prepare(planet, level, textured, d)) return;
    ShaderMgr* sm = ShaderMgr::instance();
    const bool rings = d.rings, clouds = config.extPlanetCloudMap();
    planet_place(planet);
    planet_push_states();
    if (!d.picture) planet_use_bitmap(planet_flat_texture);
    gfx->setState(GFX_STATE_ZENABLE, rings);
    // Depths are needed only where rings follow. With clouds on, the cloud pass writes them in
    // place of the surface.
    gfx->setState(GFX_STATE_ZWRITEENABLE, rings && !clouds);
    const int tiles = d.picture ? int(d.picture->tiles.size()) : 0;
    planet_clamp_tiles(tiles > 0);
    for (int m = 0; m < planet_sections; ++m) {
        // The order of the tiles must match the materials given in planet_build_sphere: four of
        // the upper row, then four of the lower.
        if (d.picture && m < tiles) planet_use_bitmap(d.picture->tiles[size_t(m)]);
        sm->useDirectLightColour();
        gfx->setState(GFX_STATE_ALPHABLENDENABLE, 0);
        gfx->setState(GFX_STATE_CULLMODE, planet_cull_cw);
        planet_draw_section(*d.mesh, m, true);
        sm->endDirectLight();
    }
    planet_clamp_tiles(false);
    // The clouds are the same sphere drawn once more, its light added to the surface already
    // there.
    if (clouds)
        for (int m = 0; m < planet_sections; ++m) {
            gfx->setState(GFX_STATE_ZENABLE, 1);
            gfx->setState(GFX_STATE_ZWRITEENABLE, rings);
            gfx->setState(GFX_STATE_ZFUNC, planet_cmp_less_equal);
            gfx->setState(GFX_STATE_CULLMODE, planet_cull_cw);
            gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
            gfx->setState(GFX_STATE_SRCBLEND, planet_blend_src_alpha);
            gfx->setState(GFX_STATE_DESTBLEND, planet_blend_one);
            sm->usePlanetClouds();
            planet_draw_section(*d.mesh, m, true);
            sm->endPlanetGlow();
            gfx->setState(GFX_STATE_ZFUNC, planet_cmp_less_equal);
        }
    gfx->setState(GFX_STATE_ZENABLE, rings);
    gfx->setState(GFX_STATE_ZWRITEENABLE, rings);
    if (sm->planetGlowShader) {
        // The glow is drawn on a sphere a little larger than the planet, so
        // that the rim shines past the limb against the sky as well.
        const zrMatrix halo = planet_world_transform(planet, planet_glow_enlarge);
        gfx->setMWM(&halo);
        sm->setRimColour(float(planet_glow_colour[0]) / 255.0f, float(planet_glow_colour[1]) / 255.0f,
                         float(planet_glow_colour[2]) / 255.0f);
        for (int m = 0; m < planet_sections; ++m) {
            gfx->setState(GFX_STATE_ZENABLE, 0);
            // The opposite culling to the surface's: the faces turned away from the viewer are
            // drawn, the inside of the larger sphere's far half.
            gfx->setState(GFX_STATE_CULLMODE, planet_cull_ccw);
            sm->usePlanetGlow();
            planet_draw_section(*d.mesh, m, true);
            sm->endPlanetGlow();
            gfx->setState(GFX_STATE_ZFUNC, planet_cmp_less_equal);
        }
        // The rings must be drawn at the planet's own size, so the enlarged matrix is replaced
        // before them.
        const zrMatrix world = planet_world_transform(planet);
        gfx->setMWM(&world);
    }
    gfx->popState(GFX_STATE_NORMALIZENORMALS);
    // The rings are tested against the depths the sphere or the clouds left, which hides the part
    // of them behind the planet.
    gfx->setState(GFX_STATE_ZENABLE, 1);
    gfx->setState(GFX_STATE_ZWRITEENABLE, 1);
    planet_stage1_off();
    if (rings) planet_draw_rings(*d.mesh, true);
    planet_pop_states();
}

// The same sequence without the shader manager, and so without clouds and glow. Depth testing
// stays off as planet_push_states set it, and the order of drawing alone puts the rings over the
// sphere.
void planet_draw_fixed(const object_core& planet, int level, bool textured) {
    planet_draw_setup d;
    if (!planet_prepare(planet, level, textured, d)) return;
    planet_place(planet);
    planet_push_states();
    if (!d.picture) planet_use_bitmap(planet_flat_texture);
    const int tiles = d.picture ? int(d.picture->tiles.size()) : 0;
    planet_clamp_tiles(tiles > 0);
    for (int m = 0; m < planet_sections; ++m) {
        if (d.picture && m < tiles) planet_use_bitmap(d.picture->tiles[size_t(m)]);
        planet_draw_section(*d.mesh, m, false);
    }
    planet_clamp_tiles(false);
    gfx->popState(GFX_STATE_NORMALIZENORMALS);
    planet_stage1_off();
    if (d.rings) planet_draw_rings(*d.mesh, false);
    planet_pop_states();
}
