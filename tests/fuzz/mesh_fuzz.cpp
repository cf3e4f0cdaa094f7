// Meshes of any shape: the header and body reader stays in bounds and
// refuses what it cannot use; a mesh it accepts builds its geometry and
// uploads it to the console device without a fault. The first byte picks
// how the mesh is read: bit 0 the root of a skinned file, bit 1 a naval
// model (strips).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "render/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static GfxCon console;
    gfx = &console;
    byte_reader in(std::span<const uint8_t>(data + 1, size - 1));
    auto* mesh = new zrMesh;
    mesh->skinned = data[0] & 1;
    mesh->isNaval = data[0] & 2;
    if (mesh->readHeader(in, mesh->skinned).empty() && mesh->readBody(in, {}).empty()) {
        if (mesh->materialCount != static_cast<int>(mesh->sections.size())) std::abort();
        mesh->buildStrips();
        for (uint16_t i : mesh->indices)
            if (i >= mesh->uniqueVertexCount) std::abort();
    }
    delete mesh;
    gfx = nullptr;
    return 0;
}
