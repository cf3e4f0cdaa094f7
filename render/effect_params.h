#pragma once
// The parameter records of the classic effects that the model and object
// code fill before they create one (the effects themselves live a floor
// higher and copy the record they are given).
#include <cstdint>
#include <string>

#include "core/core.h"

struct zrSparksParams {
    bool stretch = false;
    float size = 1.0f;
    float speed = 1.0f;
    bool useDirection = false;
    zrVector direction{0, 1, 0};
    bool alwaysAlive = false;
    float variation = 1.0f;
    float gravity = -1.0f;
    float birthRate = 0.0f;  // per second; 0 spreads the particles over one lifetime
    float decaySpeed = 100.0f;
    bool colorify = false;
    float spreadAngle = 0.0f;  // degrees
    float alphaJitter = 0.0f;
    std::string flareTexture;
    // Decided: a new record's flare follows the viewing angle, as the beam's does.
    bool fadeFlare = true;
    float flareSize = 0.0f;

    // Every field to its default but the direction and `fadeFlare`.
    void setDefaults() {
        const zrVector keptDirection = direction;
        const bool keptFade = fadeFlare;
        *this = zrSparksParams();
        direction = keptDirection;
        fadeFlare = keptFade;
    }
};

// Puffs of smoke or dust: launched with the wind plus a random part,
// growing and fading as their energy runs out.
struct zrSmokeParams {
    float scaleSpeed = 0.3f;      // size gained per second
    float energySpeed = 2.0f;     // energy lost per second
    float windDistortion = 0.1f;  // length of the random part of the launch velocity
    float initSizeMin = 0.5f;
    float initSizeMax = 3.0f;
    float initEnergyMin = 0.5f;
    float initEnergyMax = 10.0f;
    zrVector windDirection{0, 0.5f, 0};  // launch velocity, units per second
    bool alwaysAlive = false;            // faded puffs are reborn; the effect never ends by itself
    float birthRate = 0.0f;              // puffs per second; 0 spreads them over one mean lifetime
    float alphaJitter = 0.0f;            // above 0: each update shakes every alpha by up to half of it

    // Every field to its default but the wind.
    void setDefaults() {
        const zrVector keptWind = windDirection;
        *this = zrSmokeParams();
        windDirection = keptWind;
    }
};

// An object's energy shield: an ellipsoid whose brightness pulses or fades
// and which glows around each hit.
struct zrShieldParams {
    float radius = 1000.0f;  // before `scale`
    bool pulse = true;       // false: the brightness fades to 0 after a hit
    float alphaStart = 55.0f;
    float alphaSpeed = 55.0f;  // brightness change per second
    float alphaRange = 20.0f;  // half the swing of the pulse
    float decalAlphaSpeed = 300.0f;
    float decalAlphaStart = 255.0f;
    int32_t slices = 64;
    int32_t rings = 64;
    bool cullBack = false;
    float texRotSpeed = 1.0f;  // radians per second
    float texMovSpeed = 1.0f;  // texture offset per second
    zrVector scale{1, 1, 1};
    zrSparksParams sparks;  // carried for sparks of the shield; the shield's load sets four from the radius

    zrShieldParams() {
        sparks.speed = 500, sparks.size = 1.0f, sparks.useDirection = false, sparks.alwaysAlive = false;
        sparks.birthRate = 1.0f, sparks.variation = 5.0f, sparks.decaySpeed = 50;
    }
    // Every field, the radius, scale and sparks included, to its default.
    void setDefaults() { *this = zrShieldParams(); }
};
