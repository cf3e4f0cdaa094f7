// GfxD3D: the initial device states, the render-state flush, texture-stage
// states, fog, the material, the draws, lines, boxes, queued quads and axes.
#include <algorithm>
#include <cstring>

#include "core/core.h"
#include "render/device/gfx_d3d.h"
#include "render/shader/gfx_shader.h"
#include "render/gfx_log.h"

namespace {

// Puts a device into a known state and sends geometry to it. Render states gather in a cache that
// flushStates empties into the device, and the draws call it before they issue a primitive, while
// texture-stage, sampler, fog and material settings go to the device directly. Vertices come
// either from registered buffers or from the caller's memory, and lines are handed to font 0.
// Quads given to queueQuad wait in a list until flushQuads draws them as textured triangles or
// discardQuads drops them.
uint32_t float_bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// One vertex of format 1: position, diffuse, one texture pair.
struct DiffuseTexVertex {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
};
// drawTriangle passes this size as the stride, so padding would shift the later vertices: three
// floats, a colour and two floats give 12 + 4 + 8 = 24 bytes.
static_assert(sizeof(DiffuseTexVertex) == 24);

}  // namespace

// ---- states ----

void GfxD3D::setStageDefaults() {
    if (!device) return;
    device->set_texture_stage_state(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    device->set_texture_stage_state(0, gpu::TSS_COLORARG2, gpu::TA_DIFFUSE);
    // Stage 0 passes the texture's colour through alone; the diffuse argument set above has no
    // effect until a caller picks an operation that reads it.
    device->set_texture_stage_state(0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
    device->set_texture_stage_state(0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG1);
    device->set_texture_stage_state(0, gpu::TSS_TEXCOORDINDEX, 0);
    device->set_texture_stage_state(1, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    device->set_texture_stage_state(1, gpu::TSS_COLORARG2, gpu::TA_CURRENT);
    // A disabled colour operation ends the chain here, so stage 1's arguments and coordinate set
    // only lie ready for a caller that turns the stage on.
    device->set_texture_stage_state(1, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
    device->set_texture_stage_state(1, gpu::TSS_TEXCOORDINDEX, 1);
    for (int s = 0; s < 4; ++s) {
        device->set_sampler_state(s, gpu::SAMP_MINFILTER, 2);
        device->set_sampler_state(s, gpu::SAMP_MAGFILTER, 2);
        device->set_sampler_state(s, gpu::SAMP_MIPFILTER, 2);
        device->set_sampler_state(s, gpu::SAMP_ADDRESSU, 1);
        device->set_sampler_state(s, gpu::SAMP_ADDRESSV, 1);
    }
}

void GfxD3D::setInitialStates() {
    if (!device) return;
    forgetSentStates();
    sendTransformTops();
    for (int i = 0; i < GFX_STATE_COUNT; ++i) setState(i, gfx_state_default(i, supportsWBuffer()));
    device->set_render_state(gpu::RS_DITHERENABLE, 1);
    device->set_render_state(gpu::RS_ALPHATESTENABLE, 1);
    device->set_render_state(gpu::RS_ALPHAFUNC, 5);
    device->set_render_state(gpu::RS_ALPHAREF, 31);
    device->set_render_state(gpu::RS_POINTSPRITEENABLE, 0);
    device->set_render_state(gpu::RS_POINTSCALEENABLE, 0);
    device->set_render_state(gpu::RS_SHADEMODE, 2);
    GfxMaterial material;
    gfx_colour_to_floats(0x00FFFFFF, material.diffuse);
    gfx_colour_to_floats(0x003F3F3F, material.ambient);
    gfx_colour_to_floats(0x001F1F1F, material.specular);
    gfx_colour_to_floats(0x00000000, material.emissive);
    setMaterial(&material);
    // The fog writes here bypass setFog, so its remembered values do not follow them; a caller
    // that must be sure of the device's fog passes force.
    device->set_render_state(gpu::RS_FOGTABLEMODE, 1);
    // Render states are 32-bit integers, so a float travels as its raw bits: 0.5f goes out as
    // 0x3F000000, where a plain cast would send 0.
    device->set_render_state(gpu::RS_FOGSTART, float_bits(0.5f));
    device->set_render_state(gpu::RS_FOGEND, float_bits(0.8f));
    device->set_render_state(gpu::RS_FOGCOLOR, 0xB0B0B0);
    device->set_render_state(gpu::RS_FOGDENSITY, float_bits(0.001f));
    setStageDefaults();
}

void GfxD3D::sendTransformTops() {
    // Each matrix is read and set back unchanged, so the current values stay as they are and only
    // the act of setting them is repeated.
    zrMatrix m;
    getPM(&m);
    setPM(&m);
    getWVM(&m);
    setWVM(&m);
    getMWM(&m);
    setMWM(&m);
}

void GfxD3D::flushStates() {
    if (!device) return;
    // The cache decides which pairs to hand over; the lambda only forwards them. Negative values
    // keep their bit pattern through the unsigned cast.
    flushStateCache([&](int renderState, int value) { device->set_render_state(renderState, uint32_t(value)); });
}

void GfxD3D::setTextureStageState(int stage, int type, int value) {
    // Stage states go past the render-state cache, so flushStates plays no part and a value holds
    // until the next call for the same stage and type.
    if (device) failed(device->set_texture_stage_state(stage, type, uint32_t(value)));
}

// The addressing and filtering of a sampler (the sky box clamps its faces to
// their edges, so no face bleeds the opposite edge into its seam).
void GfxD3D::setSamplerState(int sampler, int type, int value) {
    if (device) failed(device->set_sampler_state(sampler, type, uint32_t(value)));
}

void GfxD3D::setTextureFactor(int colour) {
    if (device) device->set_render_state(gpu::RS_TEXTUREFACTOR, uint32_t(colour));
}

void GfxD3D::setMaterial(const GfxMaterial* material) {
    if (!device || !material) return;
    gpu::material m;
    std::copy(material->diffuse, material->diffuse + 4, m.diffuse);
    std::copy(material->ambient, material->ambient + 4, m.ambient);
    std::copy(material->specular, material->specular + 4, m.specular);
    std::copy(material->emissive, material->emissive + 4, m.emissive);
    m.power = material->power;
    failed(device->set_material(m));
}

void GfxD3D::setFog(int mode, float start, float end, float density, int colour, bool force) {
    if (!device) return;
    // The floats are compared exactly, so the slightest change resends the fog. force is for when
    // the device may no longer hold what these fields remember.
    if (!force && mode == fogMode && start == fogStart && end == fogEnd && density == fogDensity &&
        colour == fogColour)
        return;
    fogMode = mode;
    fogStart = start;
    fogEnd = end;
    fogDensity = density;
    fogColour = colour;
    // Stays 0, which turns table fog off, for a mode that is none of the three handled below.
    int deviceMode = 0;
    if (mode == GFX_FOG_EXP || mode == GFX_FOG_EXP2) {
        device->set_render_state(gpu::RS_FOGDENSITY, float_bits(density));
        // The exponential constants reach the device untranslated, so their values must match the
        // device's own numbering; linear alone is mapped, to 3. With GFX_FOG_EXP and density
        // 0.002, only the density is sent, while start and end are remembered but not written.
        deviceMode = mode;
    } else if (mode == GFX_FOG_LINEAR) {
        device->set_render_state(gpu::RS_FOGSTART, float_bits(start));
        device->set_render_state(gpu::RS_FOGEND, float_bits(end));
        deviceMode = 3;
    }
    device->set_render_state(gpu::RS_FOGCOLOR, uint32_t(colour));
    // The layer fogs per pixel (table fog) on every device.
    device->set_render_state(gpu::RS_FOGVERTEXMODE, 0);
    device->set_render_state(gpu::RS_FOGTABLEMODE, uint32_t(deviceMode));
}

void GfxD3D::sendTransform(GfxTransform which, const zrMatrix& m) {
    if (!device) return;
    // A transform that is neither projection nor view lands on the world matrix.
    int kind = which == GfxTransform::projection ? gpu::TS_PROJECTION
               : which == GfxTransform::view     ? gpu::TS_VIEW
                                                 : gpu::TS_WORLD;
    device->set_transform(kind, m.m);
}

// ---- draws over buffers ----

int GfxD3D::drawPrimitives(int vertexBuffer, int startVertex, int primitiveCount, int primitiveType) {
    // The device draws with whatever states it holds at that moment, so pending ones must go out
    // first. They are sent even if the buffer check below then drops the draw.
    flushStates();
    auto vb = vertexBuffers.find(vertexBuffer);
    // A missing device or buffer gives 1 here, whereas the draws from memory give -1 for a missing
    // device; otherwise both return the device's own result.
    if (!device || vb == vertexBuffers.end() || !vb->second.buffer) return 1;
    device->set_fvf(gfx_vertex_fvf(vb->second.format));
    device->set_stream_source(vb->second.buffer, vb->second.stride);
    gpu::result r = device->draw_primitive(primitiveType, startVertex, primitiveCount);
    failed(r);
    return r;
}

// Shared body of the indexed buffer draws. With setFormat false the vertex format is left as it
// stands, so a shader's declaration is not overwritten by the buffer's own format. An unknown
// handle or an empty buffer drops the draw without an error.
void GfxD3D::drawIndexedWith(int vertexBuffer, int minIndex, int vertexCount, int indexBuffer, int startIndex,
                             int primitiveCount, int primitiveType, bool setFormat) {
    flushStates();
    auto vb = vertexBuffers.find(vertexBuffer);
    auto ib = indexBuffers.find(indexBuffer);
    if (!device || vb == vertexBuffers.end() || ib == indexBuffers.end() || !vb->second.buffer || !ib->second.buffer)
        return;
    if (setFormat) device->set_fvf(gfx_vertex_fvf(vb->second.format));
    device->set_stream_source(vb->second.buffer, vb->second.stride);
    device->set_indices(ib->second.buffer);
    // The base vertex is 0, so indices count from the start of the vertex buffer. minIndex and
    // vertexCount bound the vertices used: 8 and 4 mean that the indices lie in 8 to 11.
    failed(device->draw_indexed_primitive(primitiveType, 0, minIndex, vertexCount, startIndex, primitiveCount));
}

void GfxD3D::drawIndexed(int vertexBuffer, int minIndex, int vertexCount, int indexBuffer, int startIndex,
                         int primitiveCount, int primitiveType) {
    drawIndexedWith(vertexBuffer, minIndex, vertexCount, indexBuffer, startIndex, primitiveCount, primitiveType, true);
}

// The shader's declaration describes the vertices.
void GfxD3D::drawIndexedShader(int vertexBuffer, int minIndex, int vertexCount, int indexBuffer, int startIndex,
                               int primitiveCount, GfxShader* shader, int primitiveType) {
    // Must come before the draw, since drawIndexedWith sets no format in this case. A null shader
    // leaves the current one in force.
    if (shader) shader->apply();
    drawIndexedWith(vertexBuffer, minIndex, vertexCount, indexBuffer, startIndex, primitiveCount, primitiveType, false);
}

void GfxD3D::drawIndexedCurrent(int vertexBuffer, int minIndex, int vertexCount, int indexBuffer, int startIndex,
                                int primitiveCount, int primitiveType) {
    // Sets neither format nor shader, so the caller must already have put both in place, for
    // example by an earlier drawIndexedShader.
    drawIndexedWith(vertexBuffer, minIndex, vertexCount, indexBuffer, startIndex, primitiveCount, primitiveType, false);
}

// ---- draws from memory ----

int GfxD3D::drawPrimitivesUP(const void* vertices, int primitiveCount, int stride, int fvf, int primitiveType) {
    flushStates();
    if (!device) return -1;
    // fvf is the device's own format code and is used as given, with the stride supplied
    // separately; the two must describe the same vertex layout.
    device->set_fvf(unsigned(fvf));
    gpu::result r = device->draw_primitive_up(primitiveType, primitiveCount, vertices, stride);
    failed(r);
    return r;
}

int GfxD3D::drawPrimitivesUPShader(const void* vertices, int primitiveCount, int stride, GfxShader* shader,
                                   int primitiveType) {
    flushStates();
    if (!device) return -1;
    if (shader) shader->apply();
    gpu::result r = device->draw_primitive_up(primitiveType, primitiveCount, vertices, stride);
    failed(r);
    return r;
}

int GfxD3D::drawIndexedUP(const void* vertices, int format, int vertexCount, const uint16_t* indices,
                          int primitiveCount, int primitiveType) {
    flushStates();
    if (!device) return -1;
    // Here format is the layer's format number, from which both the device code and the stride are
    // derived, so the two cannot disagree.
    device->set_fvf(gfx_vertex_fvf(format));
    gpu::result r = device->draw_indexed_primitive_up(primitiveType, 0, vertexCount, primitiveCount, indices,
                                                      vertices, gfx_vertex_size(format));
    failed(r);
    return r;
}

void GfxD3D::drawTriangle(const float* p0, const float* p1, const float* p2, const float* uv0, const float* uv1,
                          const float* uv2) {
    if (!p0 || !p1 || !p2 || !uv0 || !uv1 || !uv2) return;
    // Replaces a vertex program that an earlier shader draw may have left, so that these
    // fixed-format vertices are not run through it.
    if (device) device->set_vertex_program(0);
    // Opaque white leaves the texture's colours alone when a stage multiplies by diffuse, and
    // gives flushQuads a full alpha to select.
    DiffuseTexVertex v[3] = {
        {p0[0], p0[1], p0[2], 0xFFFFFFFFu, uv0[0], uv0[1]},
        {p1[0], p1[1], p1[2], 0xFFFFFFFFu, uv1[0], uv1[1]},
        {p2[0], p2[1], p2[2], 0xFFFFFFFFu, uv2[0], uv2[1]},
    };
    drawPrimitivesUP(v, 1, sizeof(DiffuseTexVertex), int(gfx_vertex_fvf(GFX_VERTEX_DIFFUSE_TEX1)),
                     GFX_TRIANGLE_LIST);
}

// ---- lines, boxes, axes ----
// Each line is drawn at once by the default font (gfx_fonts.cpp).

void GfxD3D::drawLine(const zrVector* a, const zrVector* b, int colour) {
    if (a && b) drawLine3D(a->x, a->y, a->z, b->x, b->y, b->z, colour);
}

void GfxD3D::drawBox(const zrVector* min, const zrVector* max, int colour) {
    if (!min || !max) return;
    float x0 = min->x, y0 = min->y, x1 = max->x, y1 = max->y;
    // Draws the four edges of the rectangle at each z, eight lines in all; the four uprights after
    // the loop bring the box to its twelve edges.
    for (float z : {min->z, max->z}) {
        drawLine3D(x0, y0, z, x1, y0, z, colour);
        drawLine3D(x1, y0, z, x1, y1, z, colour);
        drawLine3D(x1, y1, z, x0, y1, z, colour);
        drawLine3D(x0, y1, z, x0, y0, z, colour);
    }
    drawLine3D(x0, y0, min->z, x0, y0, max->z, colour);
    drawLine3D(x1, y0, min->z, x1, y0, max->z, colour);
    drawLine3D(x1, y1, min->z, x1, y1, max->z, colour);
    drawLine3D(x0, y1, min->z, x0, y1, max->z, colour);
}

void GfxD3D::drawAxes(const zrMatrix*, float length) {
    pushMWM();
    // Colours are ARGB: x is red, y green and z blue, all with full alpha. The casts are there
    // because these values exceed the positive range of int.
    drawLine3D(0, 0, 0, length, 0, 0, int(0xFFFF0000));
    drawLine3D(0, 0, 0, 0, length, 0, int(0xFF00FF00));
    drawLine3D(0, 0, 0, 0, 0, length, int(0xFF0000FF));
    popMWM();
}

void GfxD3D::drawAxes2(const zrMatrix* m, float length) { drawAxes(m, length); }

// ---- queued quads ----

void GfxD3D::queueQuad(zrMatrix world, int texture, bool alphaBlend, bool zWrite, const zrVector* corners,
                       const float* uv) {
    if (!corners || !uv) return;
    GfxQuad q;
    q.texture = texture;
    q.zWrite = zWrite;
    q.alphaBlend = alphaBlend;
    // Corners, coordinates and matrix are all copied, so the caller may reuse its own storage
    // before flushQuads runs.
    for (int i = 0; i < 4; ++i) q.corners[i] = corners[i];
    // Reads as many floats as q.uv holds, whatever the caller passes; flushQuads needs eight, one
    // u, v pair per corner.
    std::memcpy(q.uv, uv, sizeof q.uv);
    q.world = world;
    // Adding at the front makes flushQuads draw the newest quad first.
    quads.push_front(q);
}

void GfxD3D::flushQuads() {
    // Stands before the empty check so that deferred particles are drawn even when no quad is
    // queued, and ahead of the quads when some are.
    drawDeferredParticles(currentViewport);
    if (quads.empty()) return;
    pushMWM();
    // Each state pushed here has its own pop after the loop, so a state added to one list must be
    // added to the other.
    pushState(GFX_STATE_SRCBLEND, 2);
    pushState(GFX_STATE_DESTBLEND, 2);
    pushState(GFX_STATE_CULLMODE, 1);
    pushState(GFX_STATE_SPECULARENABLE, 0);
    pushState(GFX_STATE_LIGHTING, 0);
    for (const GfxQuad& q : quads) {
        setTexture(q.texture, 0);
        setTextureStageState(0, gpu::TSS_COLORARG2, gpu::TA_DIFFUSE);
        // A quad that writes depth takes its alpha from the second argument, on stage 0 normally
        // the vertex alpha, which drawTriangle sets to 0xFF. The others take the texture's alpha.
        setTextureStageState(0, gpu::TSS_ALPHAOP, q.zWrite ? gpu::TOP_SELECTARG2 : gpu::TOP_SELECTARG1);
        setTextureStageState(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
        setState(GFX_STATE_ZWRITEENABLE, q.zWrite ? 1 : 0);
        setState(GFX_STATE_ALPHABLENDENABLE, q.alphaBlend ? 1 : 0);
        setMWM(&q.world);
        const zrVector* c = q.corners;
        float p[4][3];
        for (int i = 0; i < 4; ++i) p[i][0] = c[i].x, p[i][1] = c[i].y, p[i][2] = c[i].z;
        // The two triangles share the diagonal from corner 0 to corner 2 and wind the same way.
        // Corner i has its coordinates at uv + 2 * i, so corner 3 reads from uv + 6.
        drawTriangle(p[0], p[2], p[1], q.uv + 0, q.uv + 4, q.uv + 2);
        drawTriangle(p[0], p[3], p[2], q.uv + 0, q.uv + 6, q.uv + 4);
    }
    // Quads last for one flush; a caller must queue them again to see them in the next.
    quads.clear();
    popState(GFX_STATE_SRCBLEND);
    popState(GFX_STATE_DESTBLEND);
    popState(GFX_STATE_CULLMODE);
    popState(GFX_STATE_SPECULARENABLE);
    popState(GFX_STATE_LIGHTING);
    popMWM();
}

void GfxD3D::discardQuads() { quads.clear(); }
