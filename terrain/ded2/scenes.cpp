/*
 * Reads the text of the object and scene files into two singly linked lists with head and tail
 * pointers. Both parsers share one block reader, which splits a line into tokens and hands the
 * token count to a callback; the callback fetches the tokens by position and applies the keys to
 * the tail of its list. Placed items are bound to their definitions by pointer while the scenes
 * are parsed, so the object file has to be read before the scene file, and the definitions must
 * outlive the scenes that point at them.
 */
#include "terrain/ded2/scenes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/core.h"
#include "terrain/ded2/engine_state.h"
#include "terrain/ded2/files.h"
#include "terrain/ded2/tokens.h"

// Head and tail of a list are both null or both set; the append code tests the tail to tell an
// empty list.
ded2ObjectDef* ded2ObjectDefs = nullptr;
ded2ObjectDef* ded2LastObjectDef = nullptr;
ded2Scene* ded2Scenes = nullptr;
ded2Scene* ded2LastScene = nullptr;

namespace {

// Exact, case-sensitive test of the current line's first token, so it refers to whatever line was
// read last.
bool ded2SceneKey(const char* word) { return std::strcmp(ded2Token(0), word) == 0; }

// Every block of `header`, each line of it up to `end` (or the end of the text).
template <class Line>
void ded2ReadBlocks(ded2TextStream& in, const char* header, const char* end, Line line) {
    in.rewind();
    while (ded2SeekSection(header, in) == 1) {
        // -1 is the end of the text. A count of 0 is a line without tokens, which has no key to
        // compare.
        for (int32_t n; (n = ded2ReadLine(in)) != -1;) {
            if (n == 0) continue;
            if (ded2SceneKey(end)) break;
            line(n);
        }
        // Also reached when the text runs out before the end marker, so an unclosed last block is
        // still reported as ended. The loop keeps -1 from the callback as a line count, so the two
        // cannot be confused.
        line(-1);  // the block ended
    }
}

}  // namespace

int32_t ded2Scene::addItem(const char* defName, float x, float y, float z, float r1, float r2, float r3,
                           int32_t raise, int32_t layer) {
    // Items are appended and freed as a whole, so the tail's index plus one is also the item
    // count. The last index accepted is 127; the next call gets 128 and is refused.
    int32_t index = lastItem ? lastItem->index + 1 : 0;
    if (index == ded2MaxSceneItems) {
        log_printf("DED2: scene %s holds 128 objects; %s is dropped\n", name, defName);
        return -1;
    }
    auto* item = new ded2SceneItem;
    item->index = index;
    item->x = x, item->y = y, item->z = z;
    item->rotation[0] = r1, item->rotation[1] = r2, item->rotation[2] = r3;
    item->raiseToSea = raise;
    item->groundLayer = layer;
    // An unknown name falls back to the first definition, and an empty object list gives null, so
    // users of `def` have to allow for null.
    item->def = ded2FindObjectDef(defName);
    (lastItem ? lastItem->next : items) = item;
    lastItem = item;
    return index;
}

void ded2Scene::freeItems() {
    // std::exchange moves `i` on to the next node before the old one is deleted, so no freed node
    // is read.
    for (ded2SceneItem* i = items; i;) delete std::exchange(i, i->next);
    items = lastItem = nullptr;
}

void ded2ParseObjects(std::string_view text) {
    ded2FreeObjectDefs();
    ded2TextStream in(text);
    ded2ReadBlocks(in, "[object]", "[endobject]", [](int32_t n) {
        // The end of a block does not reset the tail. A key that stands before the "name" line of
        // its block therefore changes the previous definition, and a block with two "name" lines
        // makes two definitions.
        if (n < 0) return;
        if (ded2SceneKey("name")) {
            auto* d = new ded2ObjectDef;
            ded2CopyName(d->name, sizeof d->name, ded2Token(1), "object name");
            (ded2LastObjectDef ? ded2LastObjectDef->next : ded2ObjectDefs) = d;
            ded2LastObjectDef = d;
            return;
        }
        ded2ObjectDef* d = ded2LastObjectDef;  // the keys belong to the latest name
        if (!d) return;
        // Keys that are absent keep the defaults of the struct. "class" and "type" are cut to
        // their low 8 bits: 300 is stored as 44.
        if (ded2SceneKey("id"))
            d->id = ded2WordInt(ded2Token(1));
        else if (ded2SceneKey("class"))
            d->objectClass = uint8_t(ded2WordInt(ded2Token(1)));
        else if (ded2SceneKey("type"))
            d->type = uint8_t(ded2WordInt(ded2Token(1)));
        else if (ded2SceneKey("size"))
            d->size = ded2WordInt(ded2Token(1));
        else if (ded2SceneKey("extents"))
            for (int i = 0; i < 4; ++i) d->extents[i] = ded2WordFloat(ded2Token(1 + i));
    });
}

void ded2ParseScenes(std::string_view text) {
    ded2FreeScenes();
    ded2TextStream in(text);
    // Counts the blocks closed so far and serves as the default id: 0 for a scene of the first
    // block, 1 for the second. An "id" line replaces it.
    int32_t block = 0;
    ded2ReadBlocks(in, "[scene]", "[endscene]", [&](int32_t n) {
        if (n < 0) {
            ++block;
            return;
        }
        if (ded2SceneKey("name")) {
            // The lines below override what creation set, including the id it may have chosen, and
            // widen the covered square from 100 to 400 units each way until an "extents" line
            // comes.
            ded2Scene* s = ded2AddScene(ded2Token(1));
            s->flags = 0;
            s->textureCount = 0;
            s->id = block;
            s->x1 = s->z1 = -400;
            s->x2 = s->z2 = 400;
            s->displayName[0] = 0;
            return;
        }
        ded2Scene* s = ded2LastScene;  // the keys belong to the latest name
        if (!s) return;
        if (ded2SceneKey("dname")) {
            std::string shown;
            // Each word gets a space in front, so the text starts with one: "dname Old Fort" gives
            // " Old Fort". `n` counts the key as well, hence the start at 1.
            for (int i = 1; i < n; ++i) shown += std::string(" ") + ded2Token(i);
            ded2CopyName(s->displayName, sizeof s->displayName, shown.c_str(), "display name");
        } else if (ded2SceneKey("id")) {
            s->id = ded2WordInt(ded2Token(1));
        } else if (ded2SceneKey("flags")) {
            s->flags = ded2WordInt(ded2Token(1));
        } else if (ded2SceneKey("start")) {
            for (int i = 0; i < 6; ++i) s->start[i] = ded2WordFloat(ded2Token(1 + i));
        } else if (ded2SceneKey("extents")) {
            s->x1 = ded2WordFloat(ded2Token(1));
            s->z1 = ded2WordFloat(ded2Token(2));
            s->x2 = ded2WordFloat(ded2Token(3));
            s->z2 = ded2WordFloat(ded2Token(4));
        } else if (ded2SceneKey("object")) {
            // Token 1 is the definition name, 2 to 7 are the offset and rotation, 8 and 9 are
            // optional. Token 8 exists when the line has at least 9 tokens, which is why the test
            // is against 9.
            float v[6];
            for (int i = 0; i < 6; ++i) v[i] = ded2WordFloat(ded2Token(2 + i));
            int32_t raise = n >= 9 ? ded2WordInt(ded2Token(8)) : 0;
            int32_t layer = n >= 10 ? ded2WordInt(ded2Token(9)) : 0;
            s->addItem(ded2Token(1), v[0], v[1], v[2], v[3], v[4], v[5], raise, layer);
        } else if (ded2SceneKey("texture")) {
            // Tested before the slot is taken, so `textureCount` stays within the array. Each
            // surplus line is logged anew.
            if (s->textureCount == ded2MaxSceneTextures) {
                log_printf("DED2: scene %s holds 32 texture entries; the rest are dropped\n", s->name);
                return;
            }
            ded2SceneTexture& t = s->textures[s->textureCount++];
            // Offsets are stored in signed bytes, so the range is -128 to 127.
            t.dx = int8_t(ded2WordInt(ded2Token(1)));
            t.dz = int8_t(ded2WordInt(ded2Token(2)));
            t.layer = uint8_t(ded2WordInt(ded2Token(3)));
            // Exactly 1 turns levelling on; any other number counts as off.
            t.level = ded2WordInt(ded2Token(4)) == 1;
        }
    });
}

std::string ded2LoadObjects(int set) {
    std::string text;
    // Returning before the parse leaves the earlier list in place, since the parser is what frees
    // it.
    if (!ded2FetchFile(set, "pteObjects.ini", text)) return ded2MissingFileText("pteObjects.ini");
    ded2ParseObjects(text);
    return {};
}

std::string ded2LoadScenes(int set) {
    std::string text;
    if (!ded2FetchFile(set, "pteScene.ini", text)) return ded2MissingFileText("pteScene.ini");
    ded2ParseScenes(text);
    return {};
}

void ded2ReadObjects() {
    // An empty text means success.
    std::string fault = ded2LoadObjects(ded2ResourceSet);
    if (!fault.empty()) ded2EndForMissingFile(fault);
}

void ded2ReadScenes() {
    std::string fault = ded2LoadScenes(ded2ResourceSet);
    if (!fault.empty()) ded2EndForMissingFile(fault);
}

ded2ObjectDef* ded2FindObjectDef(const char* name) {
    for (ded2ObjectDef* d = ded2ObjectDefs; d; d = d->next)
        if (std::strcmp(d->name, name) == 0) return d;
    return ded2ObjectDefs;
}

ded2Scene* ded2FindScene(const char* name) {
    for (ded2Scene* s = ded2Scenes; s; s = s->next)
        if (std::strcmp(s->name, name) == 0) return s;
    return nullptr;
}

ded2Scene* ded2AddScene(const char* name) {
    auto* s = new ded2Scene;
    ded2CopyName(s->name, sizeof s->name, name, "scene name");
    // The first scene keeps id 0; a later one gets one more than the largest id so far. The new
    // node is already linked when the ids are scanned, but its own 0 cannot raise the result.
    if (!ded2LastScene) {
        ded2Scenes = s;
    } else {
        ded2LastScene->next = s;
        ded2LastScene = s;
        s->id = ded2NextSceneId();
    }
    ded2LastScene = s;
    return s;
}

int32_t ded2NextSceneId() {
    // Starting from 0 ignores negative ids: -5 and -2 give 1, while 0 and 4 give 5.
    int32_t largest = 0;
    for (const ded2Scene* s = ded2Scenes; s; s = s->next) largest = std::max(largest, s->id);
    // An "id" line may give the largest number there is: the next holds there.
    return largest == INT32_MAX ? INT32_MAX : largest + 1;
}

int32_t ded2SceneObjectCount(const ded2Scene* scene) {
    int32_t n = 0;
    for (const ded2SceneItem* i = scene ? scene->items : nullptr; i; i = i->next) ++n;
    return n;
}

ded2SceneItem* ded2SceneObject(const ded2Scene* scene, int32_t n) {
    if (!scene || n < 0) return nullptr;
    ded2SceneItem* i = scene->items;
    // Walks `n` links; running off the end leaves null, which is the answer for an index that is
    // too large.
    for (; i && n > 0; --n) i = i->next;
    return i;
}

void ded2FreeObjectDefs() {
    // Scene items keep their `def` pointers, so the scenes have to be read again before those are
    // used after this.
    for (ded2ObjectDef* d = ded2ObjectDefs; d;) delete std::exchange(d, d->next);
    ded2ObjectDefs = ded2LastObjectDef = nullptr;
}

void ded2FreeScenes() {
    // Deleting a scene also frees its items through the destructor.
    for (ded2Scene* s = ded2Scenes; s;) delete std::exchange(s, s->next);
    ded2Scenes = ded2LastScene = nullptr;
}
