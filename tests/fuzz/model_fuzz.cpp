// Model files of any shape through the stream loader on the console device:
// reading stays in bounds, a refused file leaves an empty node, and an
// accepted tree is consistent (parents, child counts, tags, meshes).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "render/render.h"

namespace {

void check(const zrModel* node) {
    if (node->childCount > MODEL_MAX_CHILDREN) std::abort();
    if (node->mesh && node->mesh->refCount < 1) std::abort();
    int tags = 0;
    for (const zrTag* t = node->tags; t; t = t->next) {
        if (t->pointCount < 0 || t->pointCount > 4) std::abort();
        ++tags;
    }
    if (tags != node->tagCount) std::abort();
    for (int i = 0; i < node->childCount; ++i) {
        if (!node->children[i] || node->children[i]->parent != node) std::abort();
        check(node->children[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GfxCon console;
    gfx = &console;
    const size_t cached = mesh_cache_size();
    {
        zrModel model;
        byte_reader in(std::span<const uint8_t>(data, size));
        model.load(in, "fuzz.3D", nullptr, false);
        check(&model);
        if (!model.mesh && (model.childCount != 0 || model.tagCount != 0)) std::abort();
        model.findNode("Hull");
        zrModel copy(model);
        check(&copy);
    }
    if (mesh_cache_size() != cached) std::abort();
    gfx = nullptr;
    return 0;
}
