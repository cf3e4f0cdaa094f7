// The raw map readers of the terrain engine over any bytes: the first byte
// chooses the tile map, the planet-wide height map, a layer table, the
// coast heights, a crater profile or the near grid's two mask atlases, the
// rest is the file. A map is taken only at its exact size and is otherwise
// left as it was; a layer table takes at most its 1,024 bytes and a crater
// profile at most its 32,768. A mask atlas is taken only at its 16,384
// bytes, and every lookup into it answers a byte of its own mask. A sky
// table is taken only at its 4,096 bytes, every colour opaque; the gas map
// copies at most its 131,072 bytes and never writes past them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

#include "terrain/terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> file(data + 1, size - 1);
    const int reader = data[0] % 9;
    if (reader == 7) {
        uint32_t lut[1024];
        std::fill(std::begin(lut), std::end(lut), 0x12345678u);
        const std::string fault =
            ded2ReadSkyTable(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), lut);
        if (fault.empty() != (file.size() == size_t(ded2SkyTableBytes))) std::abort();
        for (uint32_t c : lut)
            if (fault.empty() ? (c >> 24) != 255 : c != 0x12345678u) std::abort();
        return 0;
    }
    if (reader == 8) {
        const int32_t countBefore = ded2SkyLayers.layerCount;
        const size_t copied = ded2CopyGasMap(file);
        if (copied != std::min(file.size(), ded2GasMapBytes)) std::abort();
        if (copied && std::memcmp(&ded2SkyLayers.gasMap[0][0], file.data(), copied) != 0) std::abort();
        if (ded2SkyLayers.layerCount != countBefore) std::abort();
        ded2BuildGasTexture();  // any map, any scroll: every texel stays in the image
        return 0;
    }
    if (reader >= 5) {
        const bool coast = reader == 6;
        const char* name = coast ? "transcoast.raw" : "trans.raw";
        const std::string fault = ded2NearMaskFault(name, file.size());
        if (fault.empty() != (file.size() == size_t(ded2NearMaskBytes))) std::abort();
        if (!fault.empty()) {
            if (fault.find(name) == std::string::npos) std::abort();
            return 0;
        }
        uint8_t* masks = coast ? ded2NearGrid.coastMasks : ded2NearGrid.transMasks;
        std::memcpy(masks, file.data(), file.size());
        for (int m = 0; m <= 17; ++m)
            for (int r = -1; r <= 4; ++r)
                for (int at : {-7, 0, 1, 15, 31, 32, 99}) {
                    const int v = coast ? ded2CoastMask(m, r, at, 31 - at) : ded2TransMask(m, r, at, 31 - at);
                    if (v < 0 || v > 255 || (m > 16 && v != 0)) std::abort();
                }
        std::memset(masks, 0, size_t(ded2NearMaskBytes));
        return 0;
    }
    if (reader == 4) {
        std::vector<uint8_t> profile(ded2CraterProfileBytes, 0xA5);
        const size_t copied = ded2CopyCraterProfile(file, profile.data());
        if (copied != std::min(file.size(), profile.size())) std::abort();
        if (copied && std::memcmp(profile.data(), file.data(), copied) != 0) std::abort();
        for (size_t i = copied; i < profile.size(); ++i)
            if (profile[i] != 0xA5) std::abort();
        return 0;
    }
    if (reader == 2) {
        uint8_t table[32][32];
        std::memset(table, 0xA5, sizeof table);
        const size_t copied = ded2CopyLayerTable(file, table);
        if (copied != std::min(file.size(), sizeof table)) std::abort();
        if (copied && std::memcmp(table, file.data(), copied) != 0) std::abort();
        for (size_t i = copied; i < sizeof table; ++i)
            if ((&table[0][0])[i] != 0xA5) std::abort();
        return 0;
    }
    const size_t expected = reader == 0 ? ded2TileMapBytes : reader == 1 ? ded2GlobalMapBytes : ded2CoastHeightBytes;
    const char* name = reader == 0 ? "m.pte" : reader == 1 ? "m.ghm" : "coastheight.ref";
    std::vector<uint8_t> map(expected, 0x5A);
    const std::string fault = ded2CopyMap(name, file, map.data(), map.size());
    if (fault.empty() != (file.size() == expected)) std::abort();
    if (fault.empty() ? std::memcmp(map.data(), file.data(), expected) != 0
                      : map[0] != 0x5A || map[expected - 1] != 0x5A || fault.find(name) == std::string::npos)
        std::abort();
    return 0;
}
