/*
 * Starts and stops the terrain engine and swaps the planet it draws. ded2Init picks the resource
 * sets, reads the definitions, then builds the pool and the other parts; ded2Release gives them
 * back and clears the started flag. A load unloads the old planet, copies the new planet's and
 * type's settings into ded2Engine, reads maps and textures, and runs one terrain update before
 * centring the camera. Texture release finds its slots through the current type and layer count,
 * so it must run before either changes. A missing required map ends the program; a missing detail
 * table is only reported.
 */
#include "terrain/ded2/engine.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "core/core.h"
#include "render/render.h"
#include "terrain/ded2/camera.h"
#include "terrain/ded2/craters.h"
#include "terrain/ded2/definitions.h"
#include "terrain/ded2/batches.h"
#include "terrain/ded2/engine_parts.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/files.h"
#include "terrain/ded2/heights.h"
#include "terrain/ded2/lighting.h"
#include "terrain/ded2/maps.h"
#include "terrain/ded2/near_grid.h"
#include "terrain/ded2/shaders.h"
#include "terrain/ded2/scenes.h"
#include "terrain/ded2/textures.h"
#include "terrain/ded2/window.h"

namespace {

bool ded2Started = false;

// A map the planet cannot be drawn without: its box, then the program ends.
void ded2RequireMap(const char* stem, const char* extension, void* dest, size_t size) {
    // A name over 39 characters is cut, not overrun. ded2LoadMap reports success with an empty
    // string; on a fault ded2EndForMissingFile exits, so code after this call can count on the
    // map.
    char name[40];
    std::snprintf(name, sizeof name, "%s.%s", stem, extension);
    std::string fault = ded2LoadMap(ded2ResourceSet, name, dest, size);
    if (!fault.empty()) ded2EndForMissingFile(fault);
}

void ded2SetName(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }

std::string ded2Lower(const char* text) {
    std::string s = text ? text : "";
    // The cast matters: a char above 127 may be negative, and std::tolower is undefined for
    // negative values other than EOF.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The 255 drifting layers of a gas world's sky.
void ded2SetGasSky(const char* texture, bool giant) {
    for (int32_t i = 0; i < ded2GasLayerCount; ++i) {
        // Integer division fades the layers in steps of three: layer 0 gets 190 * 255 / 256 = 189,
        // layer 254 gets 190 * (255 - 84) / 256 = 126.
        const int32_t alphaBase = (190 * (255 - i / 3)) / 256;
        // On a giant the speed falls evenly, from 0.00256 at layer 0 to 0.00002 at layer 254;
        // elsewhere it follows alphaBase, from 0.00189 to 0.00126. U moves twice as fast as V.
        const float speedV = giant ? float(256 - i) * 0.00001f : float(alphaBase) * 0.00001f;
        const float speedU = giant ? float(256 - i) * 0.00002f : float(alphaBase) * 0.00002f;
        ded2SetGasLayer(i, texture, speedV, speedU, 0xBEBEBE, alphaBase, 5 + crt::rand() % 10);
    }
}

// Releases a texture and forgets its handle, so that the engine's release,
// which releases the planet's textures after the unload did, never
// releases a handle twice (the renderer may have given it to another).
void ded2DropTexture(int32_t& handle) {
    ded2ReleaseTexture(handle);
    handle = 0;
}

void ded2ReleaseLayerTexture(int slot) { ded2DropTexture(ded2Engine.layers[slot].texture); }

}  // namespace

// The pool's records come from calloc and go back with free.
static_assert(std::is_trivially_copyable_v<ded2PatchVertex> && std::is_trivially_copyable_v<ded2PatchCell>);

void ded2EngineState::createPatchPool() {
    patchPool = new (std::nothrow) ded2PatchPool;
    if (!patchPool) std::exit(-1);
    patchPool->vertexCapacity = ded2PatchVertexCapacity;
    // Zeroed by calloc: the large blocks are fresh pages from the kernel,
    // not written over with zeros at every engine start.
    patchPool->vertices = static_cast<ded2PatchVertex*>(std::calloc(ded2PatchVertexCapacity, sizeof(ded2PatchVertex)));
    patchPool->cellCapacity = ded2PatchCellCapacity;
    patchPool->cells = new (std::nothrow) ded2PatchCell*[ded2PatchCellCapacity]();
    patchPool->cellStore = static_cast<ded2PatchCell*>(std::calloc(ded2PatchCellCapacity, sizeof(ded2PatchCell)));
    // One check covers all three blocks, and it has to come before the loop below, which writes
    // through cells.
    if (!patchPool->vertices || !patchPool->cells || !patchPool->cellStore) std::exit(-1);
    // Entry i starts at record i. The entries own nothing: the records are freed as one block
    // through cellStore.
    for (int32_t i = 0; i < ded2PatchCellCapacity; ++i) patchPool->cells[i] = &patchPool->cellStore[i];
    ded2NearGridInit();
}

// Each block goes back the way it came: calloc with free, the pointer array with delete[]. Nulling
// patchPool lets a second call skip the blocks, while the near grid's release runs on each call,
// pool or not.
void ded2EngineState::freePatchPool() {
    if (patchPool) {
        std::free(patchPool->vertices);
        std::free(patchPool->cellStore);
        delete[] patchPool->cells;
        delete patchPool;
        patchPool = nullptr;
    }
    ded2NearGridRelease();
}

// Set numbers count from 1 so that 0 can mean none, while resource_sets is indexed from 0. The
// first open set with the prefix wins, and the comparison is case-sensitive. If no reslib3 set was
// found, the next start searches again.
void ded2SelectResourceSets() {
    if (ded2ResourceSet != 0) return;
    for (int n = 1; n <= resfs_set_count; ++n) {
        const resource_set& s = resource_sets[size_t(n - 1)];
        if (!s.open) continue;
        if (s.name.rfind("reslib3", 0) == 0 && ded2ResourceSet == 0) ded2ResourceSet = n;
        if (s.name.rfind("reslib4", 0) == 0 && ded2ResourceSet2 == 0) ded2ResourceSet2 = n;
    }
}

void ded2InitCoastalHeights() {
    std::string fault = ded2LoadMap(ded2ResourceSet, "coastheight.ref", ded2CoastHeights, sizeof ded2CoastHeights);
    if (!fault.empty()) ded2EndForMissingFile(fault);
}

// A force value replaces the device's before the 1.1 test, so forcing 1.0 on a newer device also
// raises both switches. They are only raised here, never cleared.
void ded2ProbeShaderVersions(float forcePixel, float forceVertex) {
    if (!gfx || !gfx->isD3D()) return;
    ded2PixelShaderVersion = forcePixel != 0.0f ? forcePixel : gfx->getPixelShaderVersion();
    if (ded2PixelShaderVersion < 1.1f) {
        ded2NoCloudShader = 1;
        ded2NoOceanShader = 1;
    }
    ded2VertexShaderVersion = forceVertex != 0.0f ? forceVertex : gfx->getVertexShaderVersion();
}

void ded2Init() {
    // Comes first because the coast heights and the planet maps are read from the set chosen here;
    // ded2FetchFile fails on set 0.
    ded2SelectResourceSets();
    ded2ReadObjects();
    ded2ReadScenes();
    ded2ReadTypesAndDefs();
    ded2LoadCraterProfiles();
    // The shader versions first: the near grid's start builds the programs
    // by them.
    ded2ProbeShaderVersions(0.0f, 0.0f);
    ded2Engine.createPatchPool();
    ded2InitCoastalHeights();
    ded2CreateBatchBuffers();
    ded2InitGrass(1000, 1000);
    ded2InitTrees(1000, 1000);
    ded2InitFlocks(1000, 1000);
    ded2Water.init();
    ded2Clouds.init();
    gfxDeviceHooks.releaseTerrain = ded2TerrainDeviceLost;
    gfxDeviceHooks.restoreTerrain = ded2TerrainDeviceRestored;
    ded2Engine.nearCellsOn = 1;
    ded2LoadGasMap();
    ded2Started = true;
}

bool ded2Running() { return ded2Started; }

void ded2Release() {
    ded2UnloadPlanet();
    ded2Engine.freePatchPool();
    ded2ReleaseBatchBuffers();
    ded2FarTerrainReleaseBuffers();
    // Runs even when the unload above returned early. It belongs before ded2FreeAllDefinitions,
    // because ded2ReleaseClimateTextures reads the current planet and type records.
    ded2ReleasePlanetTextures();
    ded2ReleaseGrassTexture();
    ded2ReleaseTrees();
    ded2ReleaseFlocks();
    ded2Clouds.release();
    ded2Water.release();
    // The programs belong to the renderer the engine started on: kept, the
    // next start (on the next renderer, after the game ends or its window
    // is made again) would find them built and draw through programs of a
    // device that is gone (the sea drew nothing).
    ded2ReleaseShaders();
    gfxDeviceHooks.releaseTerrain = nullptr;
    gfxDeviceHooks.restoreTerrain = nullptr;
    // Planets, types, weather levels, objects, trees and scenes, in that
    // order; the flock list goes too: the next start reads it again, and a
    // list kept across a restart would only be lost.
    ded2FreeAllDefinitions();
    // The type record went with the definitions. Null makes ded2OnGasGiant answer false and
    // ded2LoadPlanetTextures return at once, instead of reading freed memory.
    ded2CurrentType = nullptr;
    ded2SkyDome.forgetStars();
    ded2Started = false;
}

void ded2UnloadPlanet() {
    if (!ded2Engine.planetLoaded) return;
    ded2SkyDomeReleaseBuffers();
    ded2ReleasePlanetTextures();
    ded2Engine.planetLoaded = 0;
}

void ded2LoadPlanet(const char* name, uint8_t detailFlag) {
    ded2DetailFlag = detailFlag;
    // Must precede the changes below: ded2ReleaseClimateTextures uses the old type's flags and the
    // old climateLayerCount to decide what to drop.
    ded2UnloadPlanet();
    if (ded2PlanetCount == 0) return;  // nothing was read: nothing to load
    const std::string wanted = ded2Lower(name);
    // Planet 0 stands unless the search below finds the name; with duplicate names the first one
    // wins.
    ded2CurrentPlanetIndex = 0;
    ded2CurrentPlanet = &ded2Planets[0];
    ded2TileMapTexture = ded2LoadTexture("tmap.tga", 0, 257);
    for (int32_t i = 0; i < ded2PlanetCount; ++i)
        if (ded2Lower(ded2Planets[i].name) == wanted) {
            ded2CurrentPlanet = &ded2Planets[i];
            ded2CurrentPlanetIndex = i;
            break;
        }
    ded2Planet& planet = *ded2CurrentPlanet;
    // A type already attached to the record, such as the one ded2SetPlanetDestroyed sets, takes
    // precedence over the lookup by name. If both give null, the settings come from ded2NoType and
    // ded2CurrentType stays null, so no planet textures are loaded.
    ded2CurrentType = planet.type ? planet.type : ded2FindPlanetType(planet.name);
    static ded2PlanetType ded2NoType;  // a planet whose type the files never gave
    ded2PlanetType& type = ded2CurrentType ? *ded2CurrentType : ded2NoType;
    ded2EngineState& e = ded2Engine;
    ded2SetName(e.planetName, sizeof e.planetName, planet.name);
    e.planetSize = planet.size;
    // A size of 4 gives 4 * 204800 = 819200 units. Sizes above 10485 would not fit in 32 bits.
    e.worldExtent = planet.size * ded2TileUnits;
    for (int c = 0; c < 3; ++c) ded2Tint[c] = planet.tintcolor[c];
    e.climateLayerCount = type.textureCount;
    for (int32_t i = 0; i < type.textureCount; ++i) {
        ded2SetName(e.layers[i].name, sizeof e.layers[i].name, type.textureNames[i]);
        e.layers[i].textureA = type.textureA[i];
    }
    // Only the first climate's tint sets the fog. The gaseous cases below overwrite the colour
    // with black but leave fogOn as chosen here.
    if (type.climateCount > 0) {
        e.fogOn = 1;
        e.fogRed = type.climates[0].tint[0];
        e.fogGreen = type.climates[0].tint[1];
        e.fogBlue = type.climates[0].tint[2];
    } else {
        e.fogOn = 0;
        e.fogRed = e.fogGreen = e.fogBlue = 255;
    }
    e.ambientBase = 0;
    int32_t startZ = 0;
    // A gas giant has no ground: its height map is zeroed, and no map files, ground textures or
    // climate bands are loaded.
    if (type.gaseous == 1) {
        ded2SkyLayers.layerCount = 0;
        ded2SkyLayers.flickerChance = 300;
        e.fogRed = e.fogGreen = e.fogBlue = 0;
        ded2SetGasSky(planet.gasmap, true);
        // layerCount was reset before the layers were set and is read only now, so this order
        // matters. A count of 255 gives 127 * 80 = 10160.
        startZ = (ded2SkyLayers.layerCount / 2) * 80;
        e.dayLength = planet.planetday;
        std::memset(e.heightMap, 0, sizeof e.heightMap);
    } else {
        // A gaseous planet whose type is not a giant gets the drifting sky and the ground as well.
        // Its start is ten times nearer: a count of 255 gives 127 * 8 = 1016.
        if (planet.gaseous) {
            ded2SkyLayers.layerCount = 0;
            ded2SkyLayers.flickerChance = 100;
            e.fogRed = e.fogGreen = e.fogBlue = 0;
            ded2SetGasSky("skyplane", false);
            startZ = (ded2SkyLayers.layerCount / 2) * 8;
        }
        e.waterLevel = planet.waterlevel;
        ded2WeatherSystem.hasCloudMap = type.hasCloudmap;
        ded2WaterState.hasWaterMap = type.hasWatermap;
        e.dayLength = planet.planetday;
        // The height map is required for each planet with ground, the global one only when the
        // planet's record says it has one.
        ded2RequireMap(planet.heightmap, "pte", e.heightMap, sizeof e.heightMap);
        if (planet.hasGheightmap) ded2RequireMap(planet.gheightmap, "ghm", e.globalHeightMap, sizeof e.globalHeightMap);
        ded2LoadPlanetTextures();
        ded2BuildClimateBands();
        ded2InvertHeightMaps();
    }
    // ded2UnloadPlanet skips this when no planet was loaded, so the old dome is released here
    // before each build.
    ded2SkyDomeReleaseBuffers();
    ded2SkyDomeBuild(12, 187500.0f);
    e.rebuildAll = 1;
    ded2SetCamera(0, 0, startZ);
    ded2SetTimeOfDayScaled(0);
    ded2UpdateLighting();
    ded2UpdateTerrain(0);
    // Raised again after the first update, because the camera is about to jump from the corner to
    // the middle and the terrain built so far is for the old place.
    e.rebuildAll = 1;
    ded2WindowX = ded2WindowZ = 0;
    e.planetLoaded = 1;
    // The middle of the world: an extent of 819200 puts x and z at 409600. ded2LoadPlanetAt moves
    // the camera again afterwards.
    ded2SetCamera(e.worldExtent / 2, 10, e.worldExtent / 2);
    ded2Light.weatherLevel = 0;
    ded2SetWeather(128);
    for (int32_t i = 0; i < ded2DecalCount; ++i)
        ded2Decals[i].texture = ded2LoadTextureInFormat((std::string(ded2Decals[i].name) + ".tga").c_str(), 0);
}

void ded2LoadPlanetAt(const char* name, double x, double y, double z, uint8_t detailFlag) {
    ded2LoadPlanet(name, detailFlag);
    ded2SetCamera(x, y, z);
}

void ded2SetPlanetDestroyed(const char* name) {
    ded2Planet* planet = ded2FindPlanet(name ? name : "");
    if (!planet) return;
    // The change is made to the planet's record, so later loads of this planet also use the
    // destroyed type until the definitions are freed.
    planet->type = ded2FindPlanetType("destroyed");
    planet->destroyed = 1;
    ded2SetName(planet->planetbitmap, sizeof planet->planetbitmap, "ptype18");
    if (planet == ded2CurrentPlanet) {
        // Copied before the reload, which moves the camera to the middle of the world.
        const ded2CameraRecord at = ded2Camera;
        ded2LoadPlanetAt(name, at.worldX, at.height, at.worldZ, ded2DetailFlag);
    }
}

void ded2LoadPlanetTextures() {
    if (!ded2CurrentType || ded2CurrentType->gaseous == 1) return;
    const ded2PlanetType& type = *ded2CurrentType;
    ded2EngineState& e = ded2Engine;
    // The three fixed layers follow the type's own. With n = 5, rock2, rock1 and mud1 take slots
    // 5, 6 and 7, and ded2CraterLayers becomes 255, 5, 6, 7.
    const int32_t n = e.climateLayerCount;
    ded2SetName(e.layers[n].name, sizeof e.layers[n].name, "rock2");
    ded2SetName(e.layers[n + 1].name, sizeof e.layers[n + 1].name, "rock1");
    ded2SetName(e.layers[n + 2].name, sizeof e.layers[n + 2].name, "mud1");
    ded2CraterLayers[0] = 255;
    for (int k = 1; k < 4; ++k) ded2CraterLayers[k] = uint8_t(n + k - 1);
    char file[48];
    for (const char* suffix : {"ht", "fm"})
        for (int32_t i = 0; i < n; ++i) {
            ded2TextureLayer& layer = e.layers[i];
            std::snprintf(file, sizeof file, "%s_%s.raw", layer.name, suffix);
            // The suffix's first letter picks the table: "ht" fills htMap and "fm" fills fmMap. A
            // missing table is logged and shown in a box, then the loop goes on. The three fixed
            // layers get no tables.
            if (ded2LoadLayerTable(ded2ResourceSet, file, suffix[0] == 'h' ? layer.htMap : layer.fmMap)) continue;
            char text[96];
            std::snprintf(text, sizeof text, "%i Cannot find file %s", int(i), file);
            log_printf("%s\n", text);
            platform::message_box("DED2 Error", text);
        }
    for (int32_t i = 0; i < n + 3; ++i) {
        ded2TextureLayer& layer = e.layers[i];
        std::snprintf(file, sizeof file, "%s.dds", layer.name);
        layer.texture = ded2LoadTexture(file, 0, 0);
        layer.current = layer.texture;
        std::snprintf(file, sizeof file, "%s_bump_DOT3.tga", layer.name);
        layer.bump = ded2LoadTexture(file, 0, 256);
        if (layer.texture != 0) {
            ded2TextureBlock blocks[16];
            // Sixteen blocks, row by row, cover 256 x 256 texels: k = 6 starts at x = 128, y = 64.
            for (int k = 0; k < 16; ++k) blocks[k] = {64 * (k % 4), 64 * (k / 4), 64, 64};
            ded2TextureAverageColours(layer.texture, blocks, 16, layer.blockColours);
        }
    }
    std::snprintf(file, sizeof file, "%s.tga", type.transitionmask);
    e.transitionTexture = ded2LoadTextureInFormat(file, 0);
    // The site layers are the named slots of their range (the file picks the slots).
    for (int32_t slot = ded2FirstSiteLayer; slot < ded2MaskLayer; ++slot) {
        ded2TextureLayer& layer = e.layers[slot];
        if (!layer.name[0]) continue;
        layer.blockColours[0] = 0xFF000000u;
        std::snprintf(file, sizeof file, "%s.dds", layer.name);
        layer.texture = ded2LoadTexture(file, 0, 0);
        std::snprintf(file, sizeof file, "%s_bump_DOT3.tga", layer.name);
        layer.bump = ded2LoadTexture(file, 0, 256);
        layer.current = layer.texture;
    }
    if (type.hasWatermap) {
        std::snprintf(file, sizeof file, "%s.tga", type.watermap);
        e.layers[ded2WaterLayer].texture = ded2LoadTextureInFormat(file, 0);
        e.layers[ded2WaterLayer].current = -1;
        std::snprintf(file, sizeof file, "%s.tga", type.watermap2);
        e.waterTexture2 = ded2LoadTexture(file, 0, 0);
    }
    e.layers[ded2MaskLayer].texture = ded2LoadTextureInFormat("mask1.tga", 0);
    e.layers[ded2DetailLayer].texture = ded2LoadTexture("detail.tga", 0, 0);
    ded2FarTerrainLoadTexture();
}

void ded2ReleaseClimateTextures() {
    if (!ded2CurrentPlanet) return;
    const ded2PlanetType* type = ded2CurrentType;
    // The same two cases in which ded2LoadPlanet set up the gas sky.
    if ((type && type->gaseous == 1) || ded2CurrentPlanet->gaseous) ded2ReleaseGasLayerTexture();
    ded2EngineState& e = ded2Engine;
    ded2DropTexture(e.transitionTexture);
    // The bound includes the three fixed layers: with 5 climate layers it drops slots 0 to 7,
    // matching the n + 3 loaded.
    for (int32_t i = 0; i <= e.climateLayerCount + 2; ++i) ded2ReleaseLayerTexture(i);
    for (int32_t slot = ded2FirstSiteLayer; slot < ded2MaskLayer; ++slot) ded2ReleaseLayerTexture(slot);
    ded2ReleaseLayerTexture(ded2MaskLayer);
    ded2ReleaseLayerTexture(ded2DetailLayer);
    if (type && type->hasWatermap) {
        ded2ReleaseLayerTexture(ded2WaterLayer);
        ded2DropTexture(e.waterTexture2);
    }
    ded2DropTexture(ded2TileMapTexture);
    ded2FarTerrainReleaseTexture();
    for (int32_t i = 0; i < ded2DecalCount; ++i) ded2DropTexture(ded2Decals[i].texture);
}
