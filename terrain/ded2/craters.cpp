/*
 * Keeps each planet's craters in a list, picks those near the camera into ded2ActiveCraters and
 * loads the profile bytes of the crater systems. Adding a crater only links it and sets
 * rebuildAll; it enters the active table when ded2CollectCraters next runs. That table borrows its
 * pointers: the planet's list owns the craters, and ded2FreePlanets deletes them.
 */
#include "terrain/ded2/craters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/core.h"
#include "terrain/ded2/camera.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/files.h"

ded2Crater* ded2ActiveCraters[ded2MaxActiveCraters] = {};
int32_t ded2ActiveCraterCount = 0;

ded2Crater* ded2Planet::addCrater(double x, double z, int32_t radius) {
    ded2Crater* crater = new (std::nothrow) ded2Crater;
    if (!crater) {
        memory_allocation_failed("Zrpte2", __LINE__);
        return nullptr;
    }
    ded2Crater* tail = craters;
    while (tail && tail->next) tail = tail->next;
    crater->index = tail ? tail->index + 1 : 0;
    crater->strength = 100;
    crater->radius = radius;
    crater->x = x;
    crater->z = z;
    // Converting a double outside the int32_t range is undefined, so the position is clamped
    // before the cast; x and z themselves keep the unclamped values.
    crater->cellX = int32_t(std::clamp(x, -1e9, 1e9)) / ded2CellUnits;
    crater->cellZ = int32_t(std::clamp(z, -1e9, 1e9)) / ded2CellUnits;
    crater->next = nullptr;
    (tail ? tail->next : craters) = crater;
    // The next camera set re-centres and rebuilds the window, which applies the crater.
    ded2Engine.rebuildAll = 1;
    return crater;
}

void ded2AddCrater(const char* planetName, double x, double z, int32_t radius) {
    if (ded2PlanetCount == 0) return;
    ded2Planet* planet = ded2FindPlanet(planetName ? planetName : "");
    (planet ? planet : &ded2Planets[0])->addCrater(x, z, radius);
}

void ded2CollectCraters() {
    ded2ActiveCraterCount = 0;
    if (!ded2CurrentPlanet) return;
    const int32_t gx = ded2Camera.globalCellX, gz = ded2Camera.globalCellZ;
    for (ded2Crater* c = ded2CurrentPlanet->craters; c; c = c->next) {
        // Bounds are relative to the camera's cell: with cellX 300, gx 200 and radius 10, left is
        // 90 and right 110, so it overlaps the window in x; at cellX 340 left is 130 and it is
        // skipped.
        c->left = float(c->cellX - gx - c->radius);
        c->near = float(c->cellZ - gz - c->radius);
        c->right = float(c->cellX + c->radius - gx);
        c->far = float(c->cellZ + c->radius - gz);
        if (c->left < 128 && c->right > -128 && c->near < 128 && c->far > -128) {
            if (ded2ActiveCraterCount == ded2MaxActiveCraters) break;
            ded2ActiveCraters[ded2ActiveCraterCount++] = c;
        }
    }
}

size_t ded2CopyCraterProfile(std::span<const uint8_t> bytes, uint8_t* profile) {
    const size_t n = std::min(bytes.size(), size_t(ded2CraterProfileBytes));
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (n) std::memcpy(profile, bytes.data(), n);
    return n;
}

void ded2LoadCraterProfile(const char* name, int32_t index) {
    if (index < 0 || index >= ded2MaxCraterSystems) return;
    char file[48];
    std::snprintf(file, sizeof file, "%s.pcr", name ? name : "");
    std::span<const uint8_t> image;
    if (ded2ResourceSet == 0 || !resource_image(ded2ResourceSet, file, image))
        ded2EndForMissingFile(ded2MissingFileText(file));
    ded2CopyCraterProfile(image, ded2CraterSystems[index].profile);
}

void ded2LoadCraterProfiles() {
    for (int32_t i = 0; i < ded2CraterSystemCount; ++i) ded2LoadCraterProfile(ded2CraterSystems[i].name, i);
}
