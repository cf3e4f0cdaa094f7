// The billboard clouds: a field of 500 clouds of ten puffs, refilled into
// one dynamic buffer every frame. Between full updates (after a new field
// and whenever the camera enters another cell) one exchange pass a frame
// keeps the clouds nearly back to front at linear cost.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/render.h"
#include "terrain/ded2/camera.h"
#include "terrain/ded2/clouds.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/heights.h"
#include "terrain/ded2/lighting.h"
#include "terrain/ded2/settings.h"
#include "terrain/ded2/sky.h"
#include "terrain/ded2/textures.h"

ded2BillboardCloudsRecord ded2BillboardClouds;
// Its cell is the reference for noticing that the camera changed cells. finishFrame copies the
// camera's cell into it, but only while ded2TreesOn is 0.
ded2VegetationCameraRecord ded2VegetationCamera;
uint8_t ded2TreesOn = 0;

namespace {

constexpr float ded2CloudHeightAbove = 5800.0f;
// Compared with squared distances, which spares a square root for each pair of puffs.
constexpr float ded2PuffSpacingSq = 160000.0f;  // 400 units
// A cloud stops drawing new puffs after this many rejected attempts (the
// cube holds ten puffs 400 apart many times over: only a broken generator
// gets here).
constexpr int32_t ded2PuffAttempts = 10000;

float ded2Unit() { return float(crt::rand()) / float(crt::rand_max); }

float ded2DistanceSq(const zrVector& a, const zrVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Ground height plus 5800, varied by up to 250 either way: ground at 100 and a random 0.5 give
// 5900. Each call draws a new random number, so asking twice gives two altitudes.
float ded2CloudAltitude(const zrVector& centre) {
    return ded2HeightAt(centre.x, centre.z) + (ded2Unit() * 500.0f - 250.0f) + ded2CloudHeightAbove;
}

// Packs red, green and blue with red highest, and cuts off fractions: 1, 0.5, 0 becomes 0xFF7F00.
// The top byte stays zero, so fillVertices can put the alpha there with a plain OR.
uint32_t ded2PuffColour(const float c[3]) {
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        // Held in 0..255: a cloud scale above 1 brightens to white, never wraps.
        const float v = c[i] * 255.0f;
        const auto channel = uint32_t(std::clamp(v >= 0.0f ? int32_t(std::min(v, 255.0f)) : 0, 0, 255));
        out |= channel << (16 - 8 * i);
    }
    return out;
}

}  // namespace

bool ded2PuffsTooClose(const zrVector& a, const zrVector& b) { return ded2DistanceSq(a, b) < ded2PuffSpacingSq; }

// The farther element sorts first, since blended puffs have to be drawn from back to front.
bool ded2CloudFartherFirst(const ded2BillboardCloud& a, const ded2BillboardCloud& b) { return a.distance > b.distance; }
bool ded2PuffFartherFirst(const ded2CloudPuff& a, const ded2CloudPuff& b) { return a.distanceSq > b.distanceSq; }

// The atlas has 4 x 4 tiles, counted along v first: cell 6 gives su 0.25 and sv 0.5. The double
// remainder brings negative cells into range, so -1 becomes 15.
void ded2PuffAtlas(int32_t cell, float* su, float* sv) {
    const int32_t c = ((cell % 16) + 16) % 16;
    *su = float(c / 4) / 4.0f;
    *sv = float(c % 4) / 4.0f;
}

// Quad 1 gives 4, 5, 6, 6, 7, 4. `out` needs room for six indices a quad, and the 16-bit values
// allow at most 16384 quads.
void ded2PuffIndices(int32_t quads, uint16_t* out) {
    for (int32_t k = 0; k < quads; ++k) {
        const auto b = uint16_t(4 * k);
        const uint16_t q[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3), b};
        std::copy(q, q + 6, out + 6 * k);
    }
}

// Shades each puff edge by its height within the whole cloud, so the extents must be complete
// before the second loop. In a cloud from -1000 to 1000, a puff at 0 with half height 250 gets
// 0.625 of the top colour on its upper edge and 0.375 on its lower.
void ded2BillboardCloud::updateColours(const float topIn[3], const float baseIn[3]) {
    const float scale = ded2Settings::instance()->cloudScale;
    float top[3], base[3];
    for (int i = 0; i < 3; ++i) {
        top[i] = topIn[i] * scale;
        base[i] = baseIn[i] * scale;
    }
    extentMin = 100000.0f;
    extentMax = -100000.0f;
    for (const ded2CloudPuff& p : puffs) {
        extentMin = std::min(extentMin, p.offset.y - p.halfHeight);
        extentMax = std::max(extentMax, p.offset.y + p.halfHeight);
    }
    const float h = extentMax - extentMin;
    // A cloud without puffs leaves the extents reversed and h negative; returning here also avoids
    // a division by zero.
    if (!(h > 0.0f)) return;
    for (ded2CloudPuff& p : puffs) {
        for (int end = 0; end < 2; ++end) {
            const float o = (p.offset.y + (end == 0 ? p.halfHeight : -p.halfHeight) - extentMin) / h;
            float c[3];
            for (int i = 0; i < 3; ++i) c[i] = top[i] * o + base[i] * (1.0f - o);
            uint32_t* words = end == 0 ? p.topColour : p.bottomColour;
            words[0] = words[1] = ded2PuffColour(c);
        }
    }
}

// Only forgets the ids; giving the resources back is the work of release().
void ded2BillboardCloudsRecord::reset() {
    vertexBuffer = 0;
    indexBuffer = 0;
    puffTexture = 0;
}

void ded2BillboardCloudsRecord::release() {
    ded2ClearTexture(puffTexture);
    releaseBuffers();
}

// The ids go to zero even without a device. Zero means no buffer: draw() then does nothing, and
// createBuffers() makes new ones. The cloud field itself is kept.
void ded2BillboardCloudsRecord::releaseBuffers() {
    if (gpu::device* d = shader_device()) {
        if (vertexBuffer > 0) d->release_buffer(vertexBuffer);
        if (indexBuffer > 0) d->release_buffer(indexBuffer);
    }
    vertexBuffer = 0;
    indexBuffer = 0;
}

void ded2BillboardCloudsRecord::init() {
    if (!gfx || !gfx->isD3D() || !shader_device()) return;
    // The new texture is loaded before the old one is released, so a failed load leaves the
    // present texture, buffers and field in place.
    const int32_t texture = ded2LoadTexture("clouds.png", 0, 0);
    if (texture <= 0) return;
    ded2ReleaseTexture(puffTexture);
    puffTexture = texture;
    createBuffers();
    buildField();
}

// Creates only what is absent, so it can be called again after a partial failure.
void ded2BillboardCloudsRecord::createBuffers() {
    gpu::device* d = gfx && gfx->isD3D() ? shader_device() : nullptr;
    if (!d) return;
    const unsigned usage = gpu::USAGE_DYNAMIC | gpu::USAGE_WRITEONLY;
    if (vertexBuffer <= 0) {
        gpu::buffer_id id = 0;
        if (!gpu::failed(d->create_vertex_buffer(int(sizeof(ded2PuffVertex)) * 4 * ded2BillboardQuadCapacity, usage,
                                                  gfx_vertex_fvf(GFX_VERTEX_DIFFUSE_TEX1), gpu::pool::default_pool,
                                                  &id)))
            vertexBuffer = id;
    }
    if (indexBuffer <= 0) {
        gpu::buffer_id id = 0;
        if (!gpu::failed(d->create_index_buffer(int(sizeof(uint16_t)) * 6 * ded2BillboardQuadCapacity, usage,
                                                 gpu::pool::default_pool, &id))) {
            // The pattern is the same every frame: written once, for the
            // whole capacity, and drawn as far as the frame's quads reach.
            void* indices = nullptr;
            if (!gpu::failed(d->lock_buffer(id, 0, 0, 0, &indices)) && indices) {
                ded2PuffIndices(ded2BillboardQuadCapacity, static_cast<uint16_t*>(indices));
                d->unlock_buffer(id);
                // The id is kept only once the pattern is written. A buffer that could not be
                // filled is released, and the next call tries again.
                indexBuffer = id;
            } else {
                d->release_buffer(id);
            }
        }
    }
}

void ded2BillboardCloudsRecord::buildField() {
    clouds.clear();
    clouds.reserve(ded2BillboardCloudCount);
    for (int32_t n = 0; n < ded2BillboardCloudCount; ++n) {
        ded2BillboardCloud cloud;
        cloud.puffs.reserve(ded2PuffsPerCloud);
        // Each puff is a random point in a cube of 4000 units, rejected if it lies within 400 of
        // one already placed. Rejected points count as attempts too, so the loop ends even if no
        // point fits.
        for (int32_t attempts = 0; int32_t(cloud.puffs.size()) < ded2PuffsPerCloud && attempts < ded2PuffAttempts;
             ++attempts) {
            ded2CloudPuff puff;
            // Three separate statements fix the order of the random draws; as arguments of one
            // call, their order would be unspecified.
            const float x = ded2Unit() * 4000.0f - 2000.0f;
            const float y = ded2Unit() * 4000.0f - 2000.0f;
            const float z = ded2Unit() * 4000.0f - 2000.0f;
            puff.offset = zrVector(x, y, z);
            const bool crowded = std::any_of(cloud.puffs.begin(), cloud.puffs.end(), [&](const ded2CloudPuff& p) {
                return ded2PuffsTooClose(p.offset, puff.offset);
            });
            if (crowded) continue;
            puff.cell = crt::rand() % 16;
            cloud.puffs.push_back(puff);
        }
        cloud.azimuth = 2.0f * ded2Unit() * std::numbers::pi_v<float>;
        // A distance drawn evenly, not by area, makes the field denser towards the origin.
        const float d = ded2Unit() * ded2BillboardReach;
        // The height -1 marks an altitude not yet chosen, which updateOrder replaces once a planet
        // is loaded.
        cloud.centre = zrVector(d * std::cos(cloud.azimuth), -1.0f, d * std::sin(cloud.azimuth));
        cloud.fadingIn = 0;
        clouds.push_back(std::move(cloud));
    }
    // A new field is in random order, and the single exchange pass of updateOrder would need many
    // frames to sort it.
    needsFullUpdate = 1;
    updateColours();
}

void ded2BillboardCloudsRecord::updateColours() {
    const uint32_t horizon = ded2SkyDome.horizonColour, fog = ded2SkyDome.fogColour;
    const float shade = ded2Settings::instance()->cloudShade;
    // Applied after the cap at 1, so the base colour stays at 0.8 or less before the cloud scale.
    // A fog channel of 51 gives 0.2 * 1.5 * 0.8 = 0.24 at the default shade.
    const float dim = shade == 2.0f ? 0.4f : shade == 1.0f ? 0.6f : 0.8f;
    float top[3], base[3];
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        top[i] = std::min(float((horizon >> shift) & 255) / 255.0f * 2.5f, 1.0f);
        base[i] = std::min(float((fog >> shift) & 255) / 255.0f * 1.5f, 1.0f) * dim;
    }
    for (ded2BillboardCloud& c : clouds) c.updateColours(top, base);
}

void ded2BillboardCloudsRecord::updateOrder(const zrVector& eye) {
    for (ded2BillboardCloud& c : clouds) {
        if (c.centre.y == -1.0f && ded2Engine.planetLoaded) c.centre.y = ded2CloudAltitude(c.centre);
        c.distance = std::sqrt(ded2DistanceSq(c.centre, eye));
    }
    // One pass takes the nearest cloud to the end but moves a far one forward by a single place:
    // distances 1, 2, 3 become 2, 3, 1. The order settles over several frames. Puffs inside a
    // cloud are sorted only by updateFull.
    for (size_t i = 0; i + 1 < clouds.size(); ++i)
        if (clouds[i].distance < clouds[i + 1].distance) std::swap(clouds[i], clouds[i + 1]);
}

void ded2BillboardCloudsRecord::updateFull(const zrVector& eye) {
    ++fullUpdates;
    for (ded2BillboardCloud& c : clouds) {
        c.distance = std::sqrt(ded2DistanceSq(c.centre, eye));
        if (c.distance > ded2BillboardReach) {
            // A cloud out of reach reappears on the opposite bearing at a new distance, and starts
            // invisible so that the jump does not show.
            c.azimuth += std::numbers::pi_v<float>;
            const float d = ded2Unit() * ded2BillboardReach;
            c.centre.x = d * std::cos(c.azimuth);
            c.centre.z = d * std::sin(c.azimuth);
            if (ded2Engine.planetLoaded) c.centre.y = ded2CloudAltitude(c.centre);
            c.fadingIn = 1;
            c.fade = 0;
        }
    }
    std::sort(clouds.begin(), clouds.end(), ded2CloudFartherFirst);
    const int32_t gx = ded2Camera.globalCellX, gz = ded2Camera.globalCellZ;
    const int32_t rx = ded2VegetationCamera.globalCellX, rz = ded2VegetationCamera.globalCellZ;
    for (ded2BillboardCloud& c : clouds) {
        // Moves the field by one 800-unit cell against the camera's step: going from cell X 10 to
        // 11 takes 800 off x. Along z the sign is the other way round.
        if (rx > gx) c.centre.x += 800.0f;
        if (rx < gx) c.centre.x -= 800.0f;
        if (rz > gz) c.centre.z -= 800.0f;
        if (rz < gz) c.centre.z += 800.0f;
        for (ded2CloudPuff& p : c.puffs) {
            // Positions are taken after the shift, so the puff order matches where the puffs will
            // be drawn.
            p.worldPosition = c.centre + p.offset;
            p.distanceSq = ded2DistanceSq(p.worldPosition, eye);
        }
        std::sort(c.puffs.begin(), c.puffs.end(), ded2PuffFartherFirst);
    }
}

void ded2BillboardCloudsRecord::update(const zrVector& eye) {
    // One full update a frame at most: it also carries the clouds across
    // the cell the camera left, so a second one would carry them twice.
    const bool cellChanged = ded2Camera.globalCellX != ded2VegetationCamera.globalCellX ||
                             ded2Camera.globalCellZ != ded2VegetationCamera.globalCellZ;
    if (needsFullUpdate || cellChanged) {
        needsFullUpdate = 0;
        updateFull(eye);
    } else {
        updateOrder(eye);
    }
    // Repeated each frame, so the clouds follow changes of the sky's horizon and fog colours and
    // of the settings.
    updateColours();
}

// Writes four vertices a puff and returns the number of quads; `out` needs room for 4 * capacity
// vertices. World positions are computed anew, because updateOrder leaves them untouched.
int32_t ded2BillboardCloudsRecord::fillVertices(ded2PuffVertex* out, int32_t capacity, const zrVector& right,
                                                const zrVector& up) {
    int32_t k = 0;
    const uint32_t level = ded2Light.cloudLevel;
    for (ded2BillboardCloud& c : clouds) {
        for (ded2CloudPuff& p : c.puffs) p.worldPosition = c.centre + p.offset;
        // A fading cloud gets part of the common level: fade 0.5 at level 200 gives alpha 100. The
        // level has to fit in 8 bits, as the shift by 24 drops anything higher.
        const uint32_t a = c.fadingIn ? uint32_t(std::clamp(c.fade, 0.0f, 1.0f) * float(level)) : level;
        for (const ded2CloudPuff& p : c.puffs) {
            // The clouds come roughly farthest first, so a full buffer leaves out the nearest.
            if (k >= capacity) return k;
            const zrVector R = right * p.halfWidth, U = up * p.halfHeight, P = p.worldPosition;
            float su = 0, sv = 0;
            ded2PuffAtlas(p.cell, &su, &sv);
            const zrVector corners[4] = {P - U - R, P - U + R, P + U + R, P + U - R};
            const uint32_t colours[4] = {p.bottomColour[0], p.bottomColour[1], p.topColour[0], p.topColour[1]};
            // v grows along `right` and u along `up`, each across one tile of 0.25. The order
            // matches the corners above and the pattern of ded2PuffIndices.
            const float uv[4][2] = {{su, sv}, {su, sv + 0.25f}, {su + 0.25f, sv + 0.25f}, {su + 0.25f, sv}};
            for (int i = 0; i < 4; ++i)
                out[4 * k + i] = {corners[i].x, corners[i].y, corners[i].z, colours[i] | a << 24, uv[i][0], uv[i][1]};
            ++k;
        }
    }
    return k;
}

void ded2BillboardCloudsRecord::finishFrame(float seconds) {
    for (ded2BillboardCloud& c : clouds) {
        if (!c.fadingIn) continue;
        // A fade takes four seconds: two seconds bring it to 0.5.
        c.fade += 0.25f * seconds;
        if (c.fade > 1.0f) {
            c.fade = 1.0f;
            c.fadingIn = 0;
        }
    }
    // Has to come after update(), which compares the old cell with the new one; copied earlier,
    // the change would go unnoticed and the clouds would not be shifted.
    if (!ded2TreesOn) {
        ded2VegetationCamera.globalCellX = ded2Camera.globalCellX;
        ded2VegetationCamera.globalCellZ = ded2Camera.globalCellZ;
        ded2VegetationCamera.cellFracX = ded2Camera.cellFracX;
        ded2VegetationCamera.cellFracZ = ded2Camera.cellFracZ;
    }
}

void ded2BillboardCloudsRecord::draw() {
    lastQuads = 0;
    gpu::device* d = shader_device();
    if (!d || vertexBuffer <= 0 || indexBuffer <= 0 || puffTexture <= 0 || clouds.empty()) return;
    const uint32_t now = ded2CloudClock();
    // On the first draw the elapsed time becomes zero instead of the whole clock value, which
    // would complete any fade at once.
    if (lastDrawTime == 0) lastDrawTime = now;
    zrMatrix M, V, inverse;
    gfx->getMWM(&M);
    gfx->getWVM(&V);
    const zrMatrix wv = V * M;  // the world transform first
    zrVector eye(0, 0, 0);
    // The view origin taken back through the inverse is the eye in the clouds' own space. If the
    // matrix has no inverse, the eye stays at the origin.
    if (zrMatrix::inverse(inverse, wv)) eye = zrVector(0, 0, 0).transformed(inverse);
    // The first two columns are the screen's right and up directions in the clouds' space.
    // Normalizing removes any scale, so the puffs keep their own sizes.
    zrVector right = wv.column0(), up = wv.column1();
    right.normalize();
    up.normalize();
    void* bits = nullptr;
    const bool locked = !gpu::failed(d->lock_buffer(vertexBuffer, 0, 0, gpu::LOCK_DISCARD, &bits)) && bits;
    // Runs even if the lock failed, so order and cell tracking keep up; lastQuads is then 0 and
    // nothing is drawn.
    update(eye);
    if (locked) {
        lastQuads = fillVertices(static_cast<ded2PuffVertex*>(bits), ded2BillboardQuadCapacity, right, up);
        d->unlock_buffer(vertexBuffer);
    }
    gfx->pushMWM();
    gfx->pushWVM();
    gfx->pushState(GFX_STATE_FOGENABLE, 1);
    shader_programs_unbind();
    d->set_pixel_shader(0);
    gfx->setTexture(GFX_NONE, 1);
    gfx->setTexture(puffTexture, 0);
    gfx->setTextureStageState(0, gpu::TSS_COLOROP, gpu::TOP_MODULATE);
    gfx->setTextureStageState(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(0, gpu::TSS_COLORARG2, gpu::TA_DIFFUSE);
    gfx->setTextureStageState(1, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAOP, gpu::TOP_MODULATE);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
    gfx->setTextureStageState(0, gpu::TSS_ALPHAARG2, gpu::TA_DIFFUSE);
    // The depth test still hides puffs behind the ground, but without depth writes they do not cut
    // holes into each other.
    gfx->pushState(GFX_STATE_ZWRITEENABLE, 0);
    gfx->pushState(GFX_STATE_ZENABLE, 1);
    gfx->setState(GFX_STATE_ZFUNC, 4);  // less or equal
    d->set_indices(indexBuffer);
    d->set_stream_source(vertexBuffer, int(sizeof(ded2PuffVertex)));
    d->set_fvf(gfx_vertex_fvf(GFX_VERTEX_DIFFUSE_TEX1));
    gfx->pushState(GFX_STATE_CULLMODE, 1);
    gfx->setState(GFX_STATE_ALPHABLENDENABLE, 1);
    // The blend through the renderer's cache, so that it keeps knowing what
    // the device holds.
    gfx->setState(GFX_STATE_SRCBLEND, 5);
    gfx->setState(GFX_STATE_DESTBLEND, 6);
    // The draw below goes straight to the device, so the states held in the renderer's cache have
    // to reach it first.
    gfx->flushStates();
    // Each quad is four vertices and two triangles: 5000 quads use 20000 vertices and 10000
    // triangles.
    if (lastQuads > 0) d->draw_indexed_primitive(gpu::PT_TRIANGLELIST, 0, 0, 4 * lastQuads, 0, 2 * lastQuads);
    gfx->popWVM();
    gfx->popMWM();
    gfx->setState(GFX_STATE_ALPHABLENDENABLE, 0);
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->popState(GFX_STATE_ZENABLE);
    gfx->popState(GFX_STATE_ZWRITEENABLE);
    gfx->popState(GFX_STATE_FOGENABLE);
    gfx->setState(GFX_STATE_DESTBLEND, 6);
    // The clock's milliseconds become seconds for the fade. A fade raised here shows in the next
    // frame.
    finishFrame(float(now - lastDrawTime) / 1000.0f);
    lastDrawTime = now;
}
