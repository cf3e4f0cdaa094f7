/*
 * Builds, colours and draws the sky: a shallow cap of triangles with stars behind it. Building
 * reads the star file and the colour table of the current terrain type, fills the arrays of the
 * shared dome record and copies them to device buffers. Each draw first works out the colours from
 * the local time, which also sets the table position, and that position then decides whether the
 * stars are drawn. A build must therefore have succeeded before a draw does anything.
 */
#include "terrain/ded2/sky.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "render/render.h"
#include "terrain/ded2/camera.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/files.h"
#include "terrain/ded2/lighting.h"

ded2SkyDomeRecord ded2SkyDome;
int32_t ded2StarCount = 0;
// Written by ded2SkyDomeColours and read by ded2DrawSkyDome; it keeps its old value while no
// colour table applies.
float ded2LutPosition = 0;

namespace {

constexpr double ded2Pi = 3.14159265358979323846;
constexpr int32_t ded2StaticUsage = 8;  // write-only, managed

// A packed hhmmss.s (or ddmmss.s) value in units of its first field; the
// sign of the whole value carries into every field.
double ded2Sexagesimal(double packed) {
    // 123456 splits into 12, 34 and 56 and gives 12.5822. Truncating towards zero makes -123456
    // give -12, -34 and -56, so the parts add up to -12.5822; rounding down would start from -13.
    const double whole = std::trunc(packed / 10000.0);
    const double minutes = std::trunc((packed - 10000.0 * whole) / 100.0);
    const double seconds = packed - 10000.0 * whole - 100.0 * minutes;
    return whole + minutes / 60.0 + seconds / 3600.0;
}

uint32_t ded2Channel(uint32_t colour, int shift) { return (colour >> shift) & 255u; }

void ded2CopyDomeToDevice(ded2SkyDomeRecord& d) {
    if (!gfx) return;
    d.vertexBuffer = gfx->createVertexBuffer(d.vertexCount, GFX_VERTEX_DIFFUSE_TEX1, ded2StaticUsage);
    d.indexBuffer = gfx->createIndexBuffer(3 * d.triangleCount);
    // A handle below 0 means no buffer was made, so there is nothing to fill.
    if (d.vertexBuffer >= 0)
        if (void* v = gfx->lockVertexBuffer(d.vertexBuffer, 0, d.vertexCount, 0)) {
            std::memcpy(v, d.vertices, sizeof(ded2SkyVertex) * size_t(d.vertexCount));
            gfx->unlockVertexBuffer(d.vertexBuffer);
        }
    if (d.indexBuffer >= 0)
        if (uint16_t* i = gfx->lockIndexBuffer(d.indexBuffer, 0, 3 * d.triangleCount)) {
            std::memcpy(i, d.indices, sizeof(uint16_t) * size_t(3 * d.triangleCount));
            gfx->unlockIndexBuffer(d.indexBuffer);
        }
}

}  // namespace

bool ded2StarPoint(float ra, float dec, float mag, ded2SkyVertex* out) {
    // sscanf accepts words such as "nan" and "inf". A NaN would pass the comparison below, since
    // it is not less than 129, and could not be converted to an integer.
    if (!std::isfinite(ra) || !std::isfinite(dec) || !std::isfinite(mag)) return false;
    // Smaller magnitudes are brighter: 3.5 gives 4.5 * 32 = 144, while 4.0 gives 128 and is
    // rejected. From about 0.03 down the result is held at 255.
    const float level = (8.0f - mag) * 32.0f;
    if (level < 129.0f) return false;  // brightness (int) 128 or less
    const int brightness = level >= 255.0f ? 255 : int(level);
    // Right ascension is in hours, and 15 degrees make an hour: 12 hours are 180 degrees.
    // Declination is in degrees already.
    const double a = ded2Sexagesimal(double(ra)) * 15.0 * ded2Pi / 180.0;
    // A point on a sphere of radius 50 with the pole along z. Multiplying by 0x010101 copies the
    // brightness into the three colour bytes: 144 becomes 0xFF909090.
    const double d = ded2Sexagesimal(double(dec)) * ded2Pi / 180.0;
    *out = {float(50.0 * std::cos(d) * std::cos(a)), float(50.0 * std::cos(d) * std::sin(a)),
            float(50.0 * std::sin(d)), 0xFF000000u + uint32_t(brightness) * 0x010101u, 0.0f, 0.0f};
    return true;
}

std::string ded2ParseStars(std::string_view text, ded2SkyVertex* stars, int32_t capacity, int32_t* count) {
    *count = 0;
    size_t at = 0;
    int32_t lines = 0;
    int32_t skipped = 0;
    char line[ded2StarLineLimit + 1];
    // The limit counts lines read, including skipped ones and faint stars, not stars stored.
    while (at < text.size() && lines < ded2StarCapacity) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        // A longer line is read in pieces of 1,024 characters, each a line.
        const size_t length = std::min<size_t>(end - at, ded2StarLineLimit);
        std::memcpy(line, text.data() + at, length);
        line[length] = '\0';
        // A line taken whole also steps over its line feed; a piece leaves the rest for the next
        // round. For a last line without a line feed, `at` ends past the text and the loop stops.
        at = length == end - at ? end + 1 : at + length;
        ++lines;
        float ra = 0, dec = 0, mag = 0;
        // Blank lines fail here too and count as skipped.
        if (std::sscanf(line, "%f %f %f", &ra, &dec, &mag) != 3) {
            ++skipped;
            continue;
        }
        // A star too faint to show is not counted as skipped, so a file of faint stars yields none
        // without being reported as faulty.
        if (*count < capacity && ded2StarPoint(ra, dec, mag, &stars[*count])) ++*count;
    }
    // An empty text passes without a message, because no line was read.
    if (lines > 0 && skipped == lines) return "no line of the star file holds three numbers";
    return "";
}

std::string ded2ReadSkyTable(std::string_view bytes, uint32_t (&lut)[1024]) {
    // The size is settled first, because the loop below reads 4,096 bytes without checking.
    if (bytes.size() != size_t(ded2SkyTableBytes)) {
        char text[96];
        std::snprintf(text, sizeof text, "the sky table has %zu bytes, not %d", bytes.size(), int(ded2SkyTableBytes));
        return text;
    }
    for (int i = 0; i < 1024; ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + 4 * i;
        // The fourth byte of each entry is ignored and the alpha forced to 255: bytes 16, 32, 48
        // give 0xFF102030.
        lut[i] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
    }
    return "";
}

float ded2SkyTableRow(int32_t localTime, int32_t dayLength) {
    // A day length of 0 or less counts as 1440, which also avoids a division by zero.
    const float day = dayLength > 0 ? float(dayLength) : 1440.0f;
    // Scales the day to 512 rows and shifts it by a quarter: for a day of 1440, time 0 gives row
    // 128, 360 gives 256, 720 gives 384, and 1080 gives 512, which wraps to 0. Results between 511
    // and 512 drop just below 0 in the wrap and are raised to 0 by the final clamp.
    float row = float(localTime) * 1440.0f / day / 2.8125f + 128.0f;
    if (row < 0) row += 512.0f;
    if (row > 511.0f) row -= 512.0f;
    // A time outside the day (never set by the light update) stays in the table.
    if (!(row >= 0.0f && row < 512.0f)) row = std::clamp(std::fmod(row, 512.0f), 0.0f, 511.0f);
    return row;
}

uint32_t ded2UnderwaterColour(uint32_t horizon) {
    // Red is reduced most and blue least, which shifts the colour towards blue: 0xFF70A1C0 becomes
    // 0xFF203240.
    const uint32_t r = uint32_t(double(ded2Channel(horizon, 16)) / 3.5);
    const uint32_t g = uint32_t(double(ded2Channel(horizon, 8)) / 3.2);
    const uint32_t b = ded2Channel(horizon, 0) / 3;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

void ded2SkyDomeRecord::reset() {
    vertexCount = triangleCount = 0;
    // The handles are forgotten, not released, so buffers still in use must be given back with
    // release() first.
    indexBuffer = vertexBuffer = -1;
    built = 0;
    starsRead = 0;
}

// The vertex and index arrays and the star list survive, but `built` is cleared, so nothing is
// drawn until the next build. With the handles at -1 a second call releases nothing.
void ded2SkyDomeRecord::release() {
    if (gfx && indexBuffer >= 0) gfx->releaseIndexBuffer(indexBuffer);
    if (gfx && vertexBuffer >= 0) gfx->releaseVertexBuffer(vertexBuffer);
    indexBuffer = vertexBuffer = -1;
    built = 0;
}

void ded2SkyDomeRecord::loadStars() {
    std::string text;
    if (!ded2FetchFile(ded2ResourceSet, "yale65.txt", text))
        ded2EndForMissingFile(ded2MissingFileText("SkyDome Star File"));
    const std::string fault = ded2ParseStars(text, stars, ded2StarCapacity, &ded2StarCount);
    if (!fault.empty()) log_printf("DED2: yale65.txt: %s\n", fault.c_str());
    // Set even when the text held no usable line, so the file is not read again at each build.
    starsRead = 1;
}

void ded2SkyDomeRecord::build(int32_t n, float r) {
    if (!gfx || gfx->getVertexShaderVersion() < 1.1f) return;
    // An even count of at least 2 that the arrays hold.
    n = std::clamp(n - n % 2, 2, ded2DomeSlicesMax);
    slices = n;
    radius = r;
    topHeight = r;
    if (!starsRead) loadStars();
    // Comes after the stars are loaded, so a type without a table still has them read, but its
    // dome is not built.
    if (!ded2CurrentType || !ded2CurrentType->hasFogtable) return;
    char file[32];
    std::snprintf(file, sizeof file, "%s.raw", ded2CurrentType->fogtable);
    std::string bytes;
    if (!ded2FetchFile(ded2ResourceSet, file, bytes)) ded2EndForMissingFile(ded2MissingFileText("SkyDome LUT"));
    const std::string fault = ded2ReadSkyTable(bytes, lut);
    if (!fault.empty()) ded2EndForMissingFile(ded2MissingFileText("SkyDome LUT") + " (" + fault + ")");

    // With 16 slices there are 8 rings, steps of 22.5 degrees around and 90 / 8 / 4 = 2.8125
    // degrees down. Rings times `eStep` is 22.5 degrees for any slice count, so more slices refine
    // the cap without enlarging it.
    const int32_t rings = n / 2;
    const double degree = ded2Pi / 180.0;
    const double aStep = 360.0 / n * degree;
    const double eStep = (90.0 / rings) / 4.0 * degree;
    // Chosen so that the outermost ring comes out at -13, whatever the radius; the ring loop then
    // lowers its vertices by another 1000, but the top vertex is not lowered.
    const double base = -double(r) * std::cos(rings * eStep) - 13.0;
    const uint32_t colour = ded2Engine.ambientBase;
    vertices[0] = {0.0f, float(base + r), 0.0f, colour, -0.5f, -0.5f};
    for (int32_t j = 0; j < rings; ++j) {
        const double t = (j + 1) * eStep;
        for (int32_t k = 0; k < n; ++k) {
            const double a = (k + 1) * aStep;
            const float x = float(r * std::sin(t) * std::cos(a)), z = float(r * std::sin(t) * std::sin(a));
            vertices[1 + j * n + k] = {x, float(base + r * std::cos(t) - 1000.0), z, colour, x / 200.0f - 0.5f,
                                       z / 200.0f - 0.5f};
        }
    }
    // Vertex 0 is the top, ring `j` occupies `n` places from 1 + j * n, and the bottom point comes
    // last. With 16 slices that is index 129 of 130 vertices.
    const int32_t bottom = 1 + rings * n;
    vertices[bottom] = {0.0f, -r / 2.0f, 0.0f, 0xFF5588FFu, -0.5f, -0.5f};
    vertexCount = 2 + rings * n;

    int32_t t = 0;
    auto tri = [&](int32_t a, int32_t b, int32_t c) {
        indices[3 * t] = uint16_t(a);
        indices[3 * t + 1] = uint16_t(b);
        indices[3 * t + 2] = uint16_t(c);
        ++t;
    };
    // Each column has one top triangle, two for each gap between rings and one to the bottom
    // point: 1 + 14 + 1 = 16 for 16 slices, 256 over the whole dome. The loop stops before `n`,
    // because m + 1 would then step into the next ring.
    for (int32_t m = 1; m < n; ++m) {
        tri(0, m, m + 1);
        for (int32_t j = 0; j < rings - 1; ++j) {
            tri(j * n + m, j * n + m + 1, j * n + m + n);
            tri(j * n + m + 1, j * n + m + n, j * n + m + n + 1);
        }
        tri(m + (rings - 1) * n + 1, bottom, m + n * (rings - 1));
    }
    // The closing column joins vertex `n` of each ring back to its first vertex.
    tri(0, n, 1);
    for (int32_t j = 0; j < rings - 1; ++j) {
        tri(j * n + n, j * n + 1, j * n + 2 * n);
        tri(j * n + 1, j * n + 2 * n, j * n + n + 1);
    }
    tri((rings - 1) * n + 1, bottom, n + n * (rings - 1));
    triangleCount = t;
    // Gives back the buffers of an earlier dome before their handles are overwritten. It also
    // clears `built`, so that flag has to be set afterwards.
    release();
    ded2CopyDomeToDevice(*this);
    built = 1;
}

void ded2SkyDomeRecord::drawStars() {
    if (!gfx || ded2StarCount <= 0) return;
    // Stage 0 takes the vertex colour alone, so the stars show their own grey. The points are sent
    // from memory at each draw and have no device buffer.
    gfx->setTextureStageState(0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
    gfx->setTextureStageState(0, gpu::TSS_COLORARG1, gpu::TA_DIFFUSE);
    gfx->drawPrimitivesUP(stars, ded2StarCount, int(sizeof(ded2SkyVertex)), int(gfx_vertex_fvf(GFX_VERTEX_DIFFUSE_TEX1)),
                          GFX_POINT_LIST);
}

void ded2SkyDomeColours() {
    ded2SkyDomeRecord& d = ded2SkyDome;
    // Without a colour table, and on a gas giant, the fog comes from the planet and the horizon
    // from the tint; the table position and underwater colour are left as they were.
    if (!ded2CurrentType || !ded2CurrentType->hasFogtable || ded2OnGasGiant()) {
        d.fogColour = ded2CurrentPlanet ? 0xFF000000u | uint32_t(ded2CurrentPlanet->fogcolor) : 0xFF000000u;
        d.horizonColour = 0xFF000000u | uint32_t(ded2Tint[0] & 255) << 16 | uint32_t(ded2Tint[1] & 255) << 8 |
                          uint32_t(ded2Tint[2] & 255);
        return;
    }
    ded2LutPosition = ded2SkyTableRow(ded2Light.localTime, ded2Engine.dayLength);
    const int32_t row = std::clamp(int32_t(ded2LutPosition), 0, 511);
    // A row is a pair of entries, fog then horizon: row 256 uses 512 and 513, and row 511 ends at
    // the last entry, 1023.
    d.fogColour = d.lut[2 * row];
    d.horizonColour = d.lut[2 * row + 1];
    // Below height 0 the horizon keeps its undimmed table colour, and the underwater colour is
    // derived from that.
    if (ded2Camera.height < 0) {
        d.underwaterColour = ded2UnderwaterColour(d.horizonColour);
        return;
    }
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        // Each channel is clamped by itself: 40 dimmed by 60 gives 0. A negative result would
        // spill into the neighbouring channels.
        const int32_t c = std::clamp(int32_t(ded2Channel(d.horizonColour, shift)) - int32_t(ded2Light.skyDim), 0, 255);
        out |= uint32_t(c) << shift;
    }
    d.horizonColour = out;
}

bool ded2DrawSkyDome() {
    ded2SkyDomeRecord& d = ded2SkyDome;
    if (!d.built || !gfx) return false;
    // Has to run before the night test below, which reads the table position it sets.
    ded2SkyDomeColours();
    gfx->setTexture(GFX_NONE, 0);
    gfx->setTexture(GFX_NONE, 1);
    // With depth testing off the dome cannot hide what is drawn later. The states set here are not
    // put back.
    gfx->setState(GFX_STATE_ZENABLE, 0);
    gfx->setState(GFX_STATE_ALPHABLENDENABLE, 0);
    ShaderMgr::instance()->useDefaultTechnique();
    gfx->drawIndexedCurrent(d.vertexBuffer, 0, d.vertexCount, d.indexBuffer, 0, d.triangleCount, GFX_TRIANGLE_LIST);
    if (!ded2CurrentType || !ded2CurrentType->hasFogtable || ded2OnGasGiant()) return false;
    const bool moon = std::strcmp(ded2CurrentType->name, "MOON") == 0;
    // Rows from 256 up are day: for a day of 1440, times 360 to 1079. The stars are drawn in the
    // other half, and at any time on the type named "MOON".
    if (ded2LutPosition >= 256.0f && !moon) return false;
    d.drawStars();
    return true;
}

void ded2SetSkyColour(int32_t r, int32_t g, int32_t b, int32_t a) {
    // The parts are not clamped, so each must lie in 0 to 255; a red of 256 would change the
    // alpha.
    ded2SkyDome.skyColour = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

void ded2SkyDomeBuild(int32_t segments, float radius) { ded2SkyDome.build(segments, radius); }
void ded2SkyDomeReleaseBuffers() { ded2SkyDome.release(); }
