// Object definitions and scenes of any shape: pteObjects.ini, a NUL byte,
// pteScene.ini. Every list stays within its limits, every name within its
// field, every item links to a definition of the list, and everything is
// freed again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "terrain/terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\0');
    std::string_view objects = input.substr(0, split);
    std::string_view scenes = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    ded2ParseObjects(objects);
    ded2ParseScenes(scenes);
    for (const ded2ObjectDef* d = ded2ObjectDefs; d; d = d->next)
        if (strnlen(d->name, sizeof d->name) >= sizeof d->name) std::abort();
    for (const ded2Scene* s = ded2Scenes; s; s = s->next) {
        if (strnlen(s->name, sizeof s->name) >= sizeof s->name ||
            strnlen(s->displayName, sizeof s->displayName) >= sizeof s->displayName ||
            s->textureCount > ded2MaxSceneTextures || ded2FindScene(s->name) == nullptr)
            std::abort();
        const int count = ded2SceneObjectCount(s);
        if (count > ded2MaxSceneItems || ded2SceneObject(s, count) || ded2SceneObject(s, -1)) std::abort();
        for (int i = 0; i < count; ++i) {
            const ded2SceneItem* item = ded2SceneObject(s, i);
            if (!item || item->index != i) std::abort();
            bool listed = false;
            for (const ded2ObjectDef* d = ded2ObjectDefs; d; d = d->next) listed |= d == item->def;
            if (!listed && item->def) std::abort();
        }
    }
    ded2FreeAllDefinitions();
    if (ded2Scenes || ded2ObjectDefs) std::abort();
    return 0;
}
