#pragma once
// Model tags: named markers a model file attaches to its nodes (cockpit, gun
// and turret mounts, launch points, bays, component positions, contrails,
// strobes, flares, spotlights, node animations, bounding hints), each a short
// text and up to four points in the node's space.
#include <cstdint>
#include <string>

#include "core/core.h"

class zrFastParticles;

// Tag kinds, by the keyword their text holds.
enum : int32_t {
    TAG_UNKNOWN = 0,
    TAG_ANIMATE = 1,
    TAG_POD = 2,
    TAG_MISSILE = 3,
    TAG_SHIP = 4,
    TAG_TEAM = 5,
    TAG_TURRET = 6,
    TAG_COCKPIT = 7,
    TAG_GUN = 8,
    TAG_PARTICLEFX = 9,
    TAG_SINGLEFRAME = 10,
    TAG_CONTRAIL = 11,
    TAG_IGNORE_BOUNDS = 12,
    TAG_WAYPOINT = 13,
    TAG_STROBE = 14,
    TAG_FLARE = 15,
    TAG_SPOTLIGHT = 16,
    TAG_WEAPON = 17,
    TAG_ENGINE = 18,
    TAG_REACTOR = 19,
    TAG_CLOAK = 20,
    TAG_LIFESUPPORT = 21,
    TAG_RADAR = 22,
    TAG_NAV = 23,
    TAG_TRACTORBEAM = 24,
    TAG_AIRLOCK = 25,
    TAG_LAUNCHBAY = 26,
    TAG_CARGOBAY = 27,
};

struct zrTag {
    zrTag() = default;
    // A copy carries every field but the link and the effect code's run-time
    // objects: those belong to the record they were attached to, and two
    // records releasing one effect would release it twice.
    zrTag(const zrTag& other);
    zrTag& operator=(const zrTag&) = delete;
    ~zrTag();

    zrTag* next = nullptr;
    int32_t kind = TAG_UNKNOWN;
    int32_t prefixDollar = 0;
    uint32_t colour = 0;  // 0xAARRGGBB
    int32_t prefixAt = 0;
    int32_t tagMode = 1;  // 0 "#", 1 default, 2 "_"
    // Up to 31 characters. Spotlights keep coneAngle (float, radians),
    // spotValue (float) and spotFlag (byte) in its first nine bytes instead.
    char label[32] = {};
    float flareScale = 0;
    int32_t pointCount = 0;
    int32_t effect = 0;
    zrFastParticles* emitter = nullptr;
    zrVector points[4];
    // The number after ":", or for kinds 1 and 10 the animation name (up to
    // 39 characters) in the same 40 bytes.
    char number[40] = {};
    int32_t paramA = 0;
    int32_t paramB = 0;
    int32_t paramD = 0;
    int32_t paramC = 0;
    int32_t paramDStart = 0;
    int32_t paramE = 0;
    int32_t state1 = -1;
    int32_t state2 = -1;
    int32_t state3 = -1;
    int32_t state4 = 0;
    // Tags that the explosion definitions add: the model part of the effect
    // name (up to 31 characters), and whether the tag's one-shot effect has
    // fired (the break-up's reset clears it).
    char effectModel[32] = {};
    uint8_t fired = 0;

    // The explosion definitions keep the one-shot effect in the `flareScale`
    // word: 0 none, 2 shockwave, 3 3D shockwave, 4 smoke, 5 sparks.
    int32_t effectKind() const;
    void setEffectKind(int32_t kind);
    int32_t getNumber() const;
    void setNumber(int32_t n);
    const char* animationName() const { return number; }
    float coneAngle() const;
    float spotValue() const;
    bool spotFlag() const;
    void setSpot(float coneAngle, float spotValue, bool spotFlag);
};

// Fills the record from a text (upper case, as the loader gives it); 1 when a
// kind was recognised, else 0 (the record is still filled).
int parseTag(zrTag* record, const char* text);
// The tag's text, as parseTag reads it.
std::string formatTag(const zrTag& record);

// What destroying a record does with the effect code's objects attached to it;
// the effects fill these at start-up (null: nothing to release).
extern void (*tag_release_effect)(int32_t effect);
extern void (*tag_release_emitter)(zrFastParticles* emitter);
