/*
 * Copies headerless map bytes out of a resource set into buffers the caller owns. The loaders look
 * up the file and hand its bytes to the copiers. A whole map must match its size exactly and
 * reports failure as text; a layer table takes whatever length it finds.
 */
#include "terrain/ded2/maps.h"

#include <algorithm>
#include <cstring>

#include "core/core.h"
#include "terrain/ded2/files.h"

std::string ded2CopyMap(const char* name, std::span<const uint8_t> bytes, void* dest, size_t size) {
    if (bytes.size() != size)
        return ded2MissingFileText(name) + " (" + std::to_string(bytes.size()) + " bytes, not " +
               std::to_string(size) + ")";
    std::memcpy(dest, bytes.data(), size);
    return {};
}

size_t ded2CopyLayerTable(std::span<const uint8_t> bytes, uint8_t (&table)[32][32]) {
    const size_t n = std::min(bytes.size(), sizeof table);
    // An empty span may hold a null pointer, which memcpy must not get even for 0 bytes.
    if (n) std::memcpy(table, bytes.data(), n);
    return n;
}

std::string ded2LoadMap(int set, const char* name, void* dest, size_t size) {
    std::span<const uint8_t> image;
    if (set == 0 || !resource_image(set, name, image)) return ded2MissingFileText(name);
    return ded2CopyMap(name, image, dest, size);
}

bool ded2LoadLayerTable(int set, const char* name, uint8_t (&table)[32][32]) {
    std::span<const uint8_t> image;
    if (set == 0 || !resource_image(set, name, image)) return false;
    ded2CopyLayerTable(image, table);
    return true;
}
