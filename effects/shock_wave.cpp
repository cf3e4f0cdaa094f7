/*
 * Ages and draws two kinds of blast front, a flat ring and a flattened sphere, as one textured
 * triangle strip apiece. The params structs are running state as well as settings: update moves
 * their radii and alphas, and the scroll offsets, by the time tick returns. queueBatch turns these
 * into world-space vertices, and renderCustom hands the strip to drawStrip. loadTexture is the
 * reset: it bounds the segment counts, then empties the geometry and restarts the clock, so a
 * changed count must pass through it before the next queueBatch. A wave ends when update sets
 * liveCount to 0.
 */
#include "effects/shock_wave.h"

#include <algorithm>
#include <cmath>

#include "render/render.h"

namespace {

// Direct3D's numbers for the states the shock waves set.
enum : int {
    shock_cmp_less_equal = 4, shock_cull_none = 1, shock_cull_ccw = 3, shock_tss_colorop = 1,
    shock_tss_colorarg1 = 2, shock_tss_colorarg2 = 3, shock_tss_alphaop = 4, shock_tss_alphaarg1 = 5,
    shock_top_disable = 1, shock_top_selectarg1 = 2, shock_top_add = 7, shock_ta_diffuse = 0, shock_ta_current = 1,
    shock_ta_texture = 2, shock_format_a8r8g8b8 = 21,
};
constexpr float shock_two_pi = 6.28318530717958647692f;

// The rows of `m` that carry (1, 0, 0), (0, 1, 0) and (0, 0, 1), normalised
// (a zero row stays zero).
zrVector shock_axis(const zrMatrix& m, int row) {
    zrVector a(m.m[row * 4], m.m[row * 4 + 1], m.m[row * 4 + 2]);
    // Unit length keeps a scale in the matrix from changing the wave's radius; the test avoids
    // dividing by a zero length.
    if (a.lengthSquared() > 0) a.normalize();
    return a;
}

// White with the alpha in the top byte, so 200 gives 0xC8FFFFFF. The alpha is expected within 0 to
// 255.
uint32_t shock_colour(float alpha) { return uint32_t(sfx_round(alpha)) << 24 | 0x00FFFFFFu; }

using shock_ring_field = sfx_key<zrShockWaveParams>;
// The slot a member pointer stands in follows the field's type: float, integer, bool, then string,
// with nullptr filling the slots before it. Reading and writing share the table, so a renamed key
// changes both.
const shock_ring_field shock_ring_keys[] = {
    {"InnerAlpha", &zrShockWaveParams::innerAlpha},
    {"OuterAlpha", &zrShockWaveParams::outerAlpha},
    {"InnerRadius", &zrShockWaveParams::innerRadius},
    {"OuterRadius", &zrShockWaveParams::outerRadius},
    {"InnerScaleSpeed", &zrShockWaveParams::innerScaleSpeed},
    {"OuterScaleSpeed", &zrShockWaveParams::outerScaleSpeed},
    {"InnerAlphaSpeed", &zrShockWaveParams::innerAlphaSpeed},
    {"OuterAlphaSpeed", &zrShockWaveParams::outerAlphaSpeed},
    {"TextureTiling", &zrShockWaveParams::textureTiling},
    {"NRSegments", nullptr, &zrShockWaveParams::segments},
    {"uSpeed", &zrShockWaveParams::uSpeed},
    {"vSpeed", &zrShockWaveParams::vSpeed},
    {"secUSpeed", &zrShockWaveParams::secUSpeed},
    {"secVSpeed", &zrShockWaveParams::secVSpeed},
    {"SecondTiling", &zrShockWaveParams::secondTiling},
    {"SecondTexture", nullptr, nullptr, nullptr, &zrShockWaveParams::secondTexture},
    {"UseTransform", nullptr, nullptr, &zrShockWaveParams::useTransform},
};

using shock_sphere_field = sfx_key<zrShockWave3DParams>;
const shock_sphere_field shock_sphere_keys[] = {
    {"Radius", &zrShockWave3DParams::radius},
    {"RadiusSpeed", &zrShockWave3DParams::radiusSpeed},
    {"StartAlpha", &zrShockWave3DParams::startAlpha},
    {"AlphaSpeed", &zrShockWave3DParams::alphaSpeed},
    {"nrUSegs", nullptr, &zrShockWave3DParams::uSegments},
    {"nrVSegs", nullptr, &zrShockWave3DParams::vSegments},
    {"BackfaceCull", nullptr, nullptr, &zrShockWave3DParams::backfaceCull},
    {"UseTransform", nullptr, nullptr, &zrShockWave3DParams::useTransform},
    {"uScrollSpeed", &zrShockWave3DParams::uScrollSpeed},
    {"vScrollSpeed", &zrShockWave3DParams::vScrollSpeed},
    {"SecondTexture", nullptr, nullptr, nullptr, &zrShockWave3DParams::secondTexture},
    {"secUScrollSpeed", &zrShockWave3DParams::secUScrollSpeed},
    {"secVScrollSpeed", &zrShockWave3DParams::secVScrollSpeed},
    {"ScrollFX", nullptr, nullptr, &zrShockWave3DParams::scrollFX},
    {"secScrollFX", nullptr, nullptr, &zrShockWave3DParams::secScrollFX},
};

// The ring's segments: at least 3, and its 2N + 2 vertices within 16-bit indices.
int32_t shock_ring_segments(int32_t n) { return std::clamp(n, 3, 32766); }

}  // namespace

// ---- the shared part ----

zrShockWaveBase::zrShockWaveBase(const zrVector& position, int blend, const char* name, int type)
    : zrParticleSystem(0, position, blend, name, type) {}

zrShockWaveBase::~zrShockWaveBase() {
    // The renderer may already be gone when an effect is destroyed, hence the test of gfx.
    if (secondTexture >= 0 && gfx) gfx->releaseTexture(secondTexture);
}

float zrShockWaveBase::tick() {
    const uint32_t now = sfx_effect_clock();
    // Zero marks a clock not yet started, so the first call after a reset measures no time and the
    // wave does not jump ahead.
    if (lastUpdate == 0) lastUpdate = now;
    // Milliseconds to seconds: a clock going from 1000 to 1016 gives 0.016. The unsigned
    // difference stays right when the counter wraps.
    const float dt = float(now - lastUpdate) * 0.001f;
    lastUpdate = now;
    return dt;
}

void zrShockWaveBase::loadTextures(const std::string& second) {
    zrParticleSystem::loadTexture();
    // The whole wave counts as one live particle, which update takes away when the wave has faded.
    liveCount = 1;
    // A reload must give back the earlier handle before it is overwritten; the -1 that follows
    // stands for no second layer.
    if (secondTexture >= 0 && gfx) gfx->releaseTexture(secondTexture);
    secondTexture = -1;
    if (!second.empty() && gfx) {
        secondTexture = gfx->loadTexture(second.c_str(), shock_format_a8r8g8b8, 1, 0, 0);
        // A failed load is logged but not fatal: the handle stays negative and drawStrip leaves
        // the second stage alone.
        if (secondTexture < 0) gfx_log.error("Cannot load second shockwave texture");
    }
    std::fill(std::begin(scroll), std::end(scroll), 0.0f);
    lastUpdate = 0;
    // Empty vertices are the signal for queueBatch to size its arrays again and rebuild the
    // indices.
    vertices.clear();
    indices.clear();
    particles.clear();
    quads.clear();
}

void zrShockWaveBase::drawStrip(int cullMode) {
    // A strip needs three indices for its first triangle; this also covers a draw before
    // queueBatch has built anything.
    if (!gfx || indices.size() < 3) return;
    // The vertices are in world space.
    gfx->pushMWM();
    gfx->identityMWM();
    gfx->setTexture(texture, 0);
    // Depth is tested but not written, so the translucent front is hidden by nearer objects
    // without hiding what is drawn after it.
    gfx->pushState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->pushState(GFX_STATE_CULLMODE, cullMode);
    gfx->pushState(GFX_STATE_ZFUNC, shock_cmp_less_equal);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 1);
    // The blend factors are pushed before setBlendStates picks the real ones, so that its choice
    // ends with the pops below.
    gfx->pushState(GFX_STATE_SRCBLEND, -1);
    gfx->pushState(GFX_STATE_DESTBLEND, -1);
    sfx_current_manager->setBlendStates(blendMode, texture);
    if (secondTexture >= 0) {
        gfx->setTexture(secondTexture, 1);
        // The second texture's colour is added to the first stage's result, while the alpha passes
        // through unchanged, so the extra layer does not disturb the fade.
        gfx->setTextureStageState(1, shock_tss_colorop, shock_top_add);
        gfx->setTextureStageState(1, shock_tss_colorarg1, shock_ta_texture);
        gfx->setTextureStageState(1, shock_tss_colorarg2, shock_ta_current);
        gfx->setTextureStageState(1, shock_tss_alphaop, shock_top_selectarg1);
        gfx->setTextureStageState(1, shock_tss_alphaarg1, shock_ta_current);
    }
    // Alpha comes from the vertices alone, since the fade is stored there; the texture's own alpha
    // plays no part in this draw.
    gfx->setTextureStageState(0, shock_tss_alphaarg1, shock_ta_diffuse);
    gfx->setTextureStageState(0, shock_tss_alphaop, shock_top_selectarg1);
    // A strip of n indices holds n - 2 triangles: a ring of 32 segments has 66 indices and 64
    // triangles.
    gfx->drawIndexedUP(vertices.data(), GFX_VERTEX_DIFFUSE_TEX2, int(vertices.size()), indices.data(),
                       int(indices.size()) - 2, GFX_TRIANGLE_STRIP);
    gfx->setTextureStageState(0, shock_tss_alphaarg1, shock_ta_texture);
    gfx->setTextureStageState(0, shock_tss_alphaop, shock_top_selectarg1);
    if (secondTexture >= 0) {
        // Stage 1 is switched off and its texture unbound, or later draws would add the second
        // layer too.
        gfx->setTextureStageState(1, shock_tss_colorop, shock_top_disable);
        gfx->setTextureStageState(1, shock_tss_alphaop, shock_top_disable);
        gfx->setTexture(-1, 1);
    }
    // Popped in the reverse order of the pushes.
    for (int state : {GFX_STATE_DESTBLEND, GFX_STATE_SRCBLEND, GFX_STATE_ALPHABLENDENABLE, GFX_STATE_ZFUNC,
                      GFX_STATE_CULLMODE, GFX_STATE_ZWRITEENABLE})
        gfx->popState(state);
    gfx->popMWM();
}

// ---- the ring ----

zrShockWave::zrShockWave(const zrVector& position, const zrShockWaveParams* p, int blend, const char* name, int type)
    : zrShockWaveBase(position, blend, name, type) {
    if (p)
        params = *p;
    else
        params.setDefaults();
    // Must follow the params, whose segment count and second texture name it reads. In a
    // constructor the virtual call resolves to this class's own version.
    loadTexture();
}

zrShockWave::~zrShockWave() = default;

int zrShockWave::loadTexture() {
    // Bounded before the geometry is cleared, so the next queueBatch sizes its arrays by the
    // corrected count. At the limit of 32766 the highest index is 65533.
    params.segments = shock_ring_segments(params.segments);
    loadTextures(params.secondTexture);
    return 0;
}

bool zrShockWave::update() {
    const float dt = tick();
    params.outerRadius += params.outerScaleSpeed * dt;
    params.innerRadius += params.innerScaleSpeed * dt;
    // A negative speed brightens the edge instead, up to 255. With the defaults the inner edge is
    // gone after 2 s and the outer after 2.55 s, when the outer radius has reached about 25.5.
    params.outerAlpha = std::clamp(params.outerAlpha - params.outerAlphaSpeed * dt, 0.0f, 255.0f);
    params.innerAlpha = std::clamp(params.innerAlpha - params.innerAlphaSpeed * dt, 0.0f, 255.0f);
    scroll[0] += params.uSpeed * dt;
    scroll[1] += params.vSpeed * dt;
    scroll[2] += params.secUSpeed * dt;
    scroll[3] += params.secVSpeed * dt;
    // Both edges must be dark; while one still shows, the ring lives on.
    if (params.outerAlpha <= 0 && params.innerAlpha <= 0) liveCount = 0;
    return liveCount > 0;
}

void zrShockWave::queueBatch() {
    const int n = params.segments;
    if (vertices.empty()) {
        vertices.resize(size_t(2 * n + 2));
        indices.resize(size_t(2 * n + 2));
        // Outer vertices fill 0 to n and inner ones n + 1 to 2n + 1, and the strip zigzags between
        // them: for n = 32 it runs 0, 33, 1, 34 and so on to 32, 65.
        for (int j = 0; j <= n; ++j) {
            indices[size_t(2 * j)] = uint16_t(j);
            indices[size_t(2 * j + 1)] = uint16_t(n + 1 + j);
        }
    }
    const zrVector& m = worldPosition;
    // The ring lies in the plane of the matrix's first and third rows, so it turns with the
    // object.
    const zrVector a = shock_axis(baseMatrix, 2), b = shock_axis(baseMatrix, 0);
    const float radius[2] = {params.outerRadius, params.innerRadius};
    const float alpha[2] = {params.outerAlpha, params.innerAlpha};
    for (int edge = 0; edge < 2; ++edge)
        for (int j = 0; j <= n; ++j) {
            // The point j = n falls on the place of j = 0 but has its own vertex, because its u is
            // a full textureTiling further on. With 10 tiles over 32 segments, u grows by 0.3125
            // per segment.
            const float angle = float(j) * shock_two_pi / float(n);
            const zrVector p = m + (b * std::cos(angle) + a * std::sin(angle)) * radius[edge];
            zrShockVertex& v = vertices[size_t(edge * (n + 1) + j)];
            v = {p.x,
                 p.y,
                 p.z,
                 shock_colour(alpha[edge]),
                 scroll[0] + float(j) * params.textureTiling / float(n),
                 scroll[1] + float(edge),
                 scroll[2] + float(j) * params.secondTiling / float(n),
                 scroll[3] + float(edge)};
        }
}

void zrShockWave::renderCustom() {
    // A flat ring can be seen from above or below, so neither side is culled.
    if (!vertices.empty()) drawStrip(shock_cull_none);
}

int zrShockWave::readParameters(const char* model, const char* mod) {
    // The defaults went in first, so no grown radius or faded alpha of an earlier run carries
    // over.
    params.setDefaults();
    const sfxMod* section = findMod(model, "ShockWave", mod);
    if (!section) return -1;
    clearParticles();
    zrParticleSystem::readParameters(model, mod);
    // Comes last because it bounds the segment count and loads the second texture that were just
    // read.
    sfx_read_keys(section, params, shock_ring_keys);
    loadTexture();
    return 0;
}

int zrShockWave::writeParameters(const char* model, const char* mod) {
    sfxMod* section = findOrCreateMod(model, "ShockWave", mod);
    zrParticleSystem::writeParameters(model, mod);
    // Writes the params as they stand now, so after updates the radii and alphas are the aged
    // ones.
    sfx_write_keys(section, params, shock_ring_keys);
    return 0;
}

// ---- the sphere ----

zrShockWave3D::zrShockWave3D(const zrVector& position, const zrShockWave3DParams* p, int blend, const char* name,
                             int type)
    : zrShockWaveBase(position, blend, name, type) {
    if (p)
        params = *p;
    else
        params.setDefaults();
    loadTexture();
}

zrShockWave3D::~zrShockWave3D() = default;

int zrShockWave3D::loadTexture() {
    // At least a triangle around and two rows, and every vertex reachable
    // by a 16-bit index; a count past that keeps the defaults.
    zrShockWave3DParams& p = params;
    p.uSegments = std::max(p.uSegments, 3);
    p.vSegments = std::max(p.vSegments, 2);
    // The 64-bit product cannot overflow. 255 by 255 segments make exactly 65536 vertices and
    // pass; 256 by 255 make 65792, and both counts fall back to 32.
    if ((int64_t(p.uSegments) + 1) * (int64_t(p.vSegments) + 1) > 65536) {
        const zrShockWave3DParams defaults;
        p.uSegments = defaults.uSegments;
        p.vSegments = defaults.vSegments;
    }
    loadTextures(params.secondTexture);
    return 0;
}

bool zrShockWave3D::update() {
    const float dt = tick();
    params.startAlpha -= params.alphaSpeed * dt;
    // Only the top needs a limit, as an alpha at or below 0 ends the wave a few lines down.
    if (params.startAlpha >= 255.0f) params.startAlpha = 255.0f;
    params.radius += params.radiusSpeed * dt;
    scroll[0] += params.uScrollSpeed * dt;
    scroll[1] += params.vScrollSpeed * dt;
    scroll[2] += params.secUScrollSpeed * dt;
    scroll[3] += params.secVScrollSpeed * dt;
    // A shrinking sphere, with a negative radiusSpeed, ends on reaching radius 0 even if it is
    // still bright.
    if (params.startAlpha <= 0 || params.radius <= 0) liveCount = 0;
    return liveCount > 0;
}

void zrShockWave3D::queueBatch() {
    const int u = params.uSegments, v = params.vSegments;
    if (vertices.empty()) {
        // One more column and row than segments, stored row by row: 32 by 32 segments take 33 * 33
        // = 1089 vertices.
        vertices.resize(size_t(u + 1) * size_t(v + 1));
        indices.reserve(size_t(2 * u * v));
        indices.clear();
        for (int i = 0; i < v; ++i)
            for (int k = 0; k < u; ++k) {
                indices.push_back(uint16_t(i * (u + 1) + k));
                indices.push_back(uint16_t(i * (u + 1) + k + u + 1));
            }
    }
    const zrVector x = shock_axis(baseMatrix, 0), y = shock_axis(baseMatrix, 1), z = shock_axis(baseMatrix, 2);
    const float r = params.radius;
    const uint32_t colour = shock_colour(params.startAlpha);
    // The scroll value either slides the texture or scales it: for d = 0.5 and s = 2, adding gives
    // 2.5 and multiplying 1. Scroll starts at 0, so a scaled layer opens from a single texel.
    auto layer = [](float d, float s, bool add) { return add ? d + s : d * s; };
    for (int i = 0; i <= v; ++i) {
        const float polar = float(i) * 3.14159265358979323846f / float(v);
        // Halving the height flattens the sphere: radius 10 reaches 10 sideways at the middle row
        // but 5 up and down at the poles.
        const float ring = r * std::sin(polar), height = r * std::cos(polar) * 0.5f;
        for (int j = 0; j <= u; ++j) {
            const float azimuth = float(j) * shock_two_pi / float(u);
            const zrVector offset = x * (ring * std::cos(azimuth)) + y * height + z * (ring * std::sin(azimuth));
            // Texture coordinates come from the direction's x and z, not the distance, so the
            // pattern grows with the sphere instead of repeating more often.
            zrVector d = offset;
            if (d.lengthSquared() > 0) d.normalize();
            const zrVector p = worldPosition + offset;
            vertices[size_t(i * (u + 1) + j)] = {p.x,
                                                 p.y,
                                                 p.z,
                                                 colour,
                                                 layer(d.x, scroll[0], params.scrollFX),
                                                 layer(d.z, scroll[1], params.scrollFX),
                                                 layer(d.x, scroll[2], params.secScrollFX),
                                                 layer(d.z, scroll[3], params.secScrollFX)};
        }
    }
}

// Without culling the far half blends in as well, since the strip writes no depth.
void zrShockWave3D::renderCustom() { drawStrip(params.backfaceCull ? shock_cull_ccw : shock_cull_none); }

int zrShockWave3D::readParameters(const char* model, const char* mod) {
    params.setDefaults();
    const sfxMod* section = findMod(model, "ShockWave3D", mod);
    if (!section) return -1;
    clearParticles();
    zrParticleSystem::readParameters(model, mod);
    sfx_read_keys(section, params, shock_sphere_keys);
    loadTexture();
    return 0;
}

int zrShockWave3D::writeParameters(const char* model, const char* mod) {
    sfxMod* section = findOrCreateMod(model, "ShockWave3D", mod);
    zrParticleSystem::writeParameters(model, mod);
    sfx_write_keys(section, params, shock_sphere_keys);
    return 0;
}
