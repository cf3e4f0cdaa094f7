#pragma once
// The visible body of a space anomaly belonging to a model: a mesh of 7
// rings of 36 vertices, refilled every drawing and drawn with a scrolling
// texture from both faces. Kind 1, the black hole, is a funnel of shrinking
// rings along the model's -z with a spiralling disc of matter; kind 2, the
// wormhole, a tube of equal rings whose centres swirl about the axis; kind
// 3, the flux field, a nearly flat disc with a jet of streaks. Kinds 2 and 3
// face the camera. The model draws it; the glow pass draws it again with
// the matrices it kept; the fast-particle manager releases and restores its
// buffers around a device reset.
#include <cstdint>

#include "effects/fast_particles.h"

class zrAnomalyFX {
public:
    enum { rings = 7, columns = 36, vertexCount = rings * columns, indexCount = 1470, drawnTriangles = 420 };

    explicit zrAnomalyFX(int kind);
    ~zrAnomalyFX();
    zrAnomalyFX(const zrAnomalyFX&) = delete;
    zrAnomalyFX& operator=(const zrAnomalyFX&) = delete;

    void releaseDeviceObjects();
    void restoreDeviceObjects();
    // Advances (in a normal pass only), fills and draws the body, then
    // queues the glow in viewport 0; elsewhere a black hole draws its glow
    // at once.
    void draw(bool glowPass);
    // The glow pass's drawing with the kept matrices.
    void drawGlow();

    // The mesh of `kind` at `phase` (the black hole's glow drawing is wider).
    static void buildVertices(int kind, float phase, bool glow, zrSpriteVertex out[vertexCount]);
    static const uint16_t* indices();  // indexCount
    // The grey level of each ring: 0 at both ends.
    static uint32_t ringColour(int ring);

    int32_t kind = 0;
    zrFastParticles* spew = nullptr;  // made at the first drawing; owned
    uint32_t vertexBuffer = 0, indexBuffer = 0;  // 0 none
    uint32_t lastTick = 0;  // clock of the last normal drawing
    uint32_t nowTick = 0;
    float phase = 0;  // seconds of animation
    zrMatrix keptView, keptWorld;
    int32_t texture = -1, texture2 = -1;

private:
    void drawMesh(bool glowPass);
    sfx_device* device() const;
    // The device the buffers were made on, and the renderer that loaded the textures.
    sfx_device* bufferDevice = nullptr;
    uint64_t bufferSerial = 0;
    uint64_t textureOwner = 0;
    zrMatrix spewReference;
};
