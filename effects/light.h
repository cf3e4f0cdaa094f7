#pragma once
// A spot light fixed to a model: it drives one light of the renderer
// (direction, position, colour, range and cone) and draws the visible beam,
// a flat fan of two triangles from the light's origin to the end of its
// range, fading from the light's colour to nothing and turned so that the
// viewer always sees its full width.
#include <cstdint>

#include "effects/particles.h"

struct zrLightParams {
    zrVector direction{0, 0, 1};  // in the frame of the node's base matrix; any length
    float range = 1.0f;           // the renderer light's range and the beam's length
    float coneAngle = 1.0471976f;  // the cone's full opening, radians
    uint32_t colour = 0x00FFFFFF;  // ARGB; the alpha byte is the beam's opacity at its origin
    bool castsLight = true;        // false: the beam alone

    void setDefaults() { *this = zrLightParams(); }
};

class zrLight : public zrParticleSystem {
public:
    zrLight(const zrVector& offset, const zrLightParams* params, int blendMode, const char* textureName,
            int typeId = 9);
    ~zrLight() override;

    int loadTexture() override;
    bool update() override { return true; }
    void queueBatch() override;
    void buildBillboards() override {}
    void renderCustom() override;

    // The fan's end is this wide: 2 x range x tan(cone / 2).
    float beamEndWidth() const;

    zrLightParams params;
    zrSpriteVertex beam[5] = {};
    int32_t lightHandle = -1;
    // False while the beam has no direction or no side (it points at the
    // eye): it is not drawn that frame.
    bool drawable = false;

private:
    // Points the renderer light along the direction from the node's place.
    void placeLight();
    void deleteLight();
    // The renderer the light was made on (a light is not deleted on another).
    int lightOwner = 0;
};
