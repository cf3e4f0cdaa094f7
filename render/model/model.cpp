#include "render/model/model.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "render/gfx.h"
#include "render/gfx_log.h"
#include "render/model/model_writer.h"
#include "render/model/node_effects.h"
#include "render/services.h"

zrModelEffects model_effects;
void (*model_node_update)(zrModel* node) = model_box_points;

bool same_text_nocase(const std::string& a, const std::string& b) { return platform::equal_nocase(a, b); }

namespace {

// Never destroyed: a model with static storage may outlive any other static.
platform::handle_table<zrModel>& node_table() {
    static auto* table = new platform::handle_table<zrModel>;
    return *table;
}

// The load in progress (loads do not nest) and the last search's result.
struct load_state {
    const char* textureOverride = nullptr;
    std::string file;
    bool skinned = false;
};
load_state current_load;
platform::handle32 last_found;

std::string lower(const std::string& s) { return platform::lower_ascii(s); }

std::string cache_file_name(const std::string& file) {
    const size_t slash = file.rfind('\\');
    return lower(slash == std::string::npos ? file : file.substr(slash + 1));
}

zrVector min_of(const zrVector& a, const zrVector& b) {
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}
zrVector max_of(const zrVector& a, const zrVector& b) {
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}

// A tag string: a length of 1 or more and that many bytes (text up to the
// first zero); a length below 1 stands for "NoName" and has no bytes.
bool read_tag_string(byte_reader& in, std::string& out) {
    int32_t length = in.i32();
    if (!in.ok()) return false;
    if (length < 1) {
        out = "NoName";
        return true;
    }
    if (static_cast<size_t>(length) > in.remaining()) return false;
    std::span<const uint8_t> bytes = in.take(static_cast<size_t>(length));
    size_t end = 0;
    while (end < bytes.size() && bytes[end] != 0) ++end;
    out.assign(reinterpret_cast<const char*>(bytes.data()), end);
    return true;
}

}  // namespace

zrModel::zrModel() { handle_ = node_table().insert(this); }

zrModel::zrModel(const char* file, const char* textureOverride, bool optimise) : zrModel() {
    load(file, textureOverride, optimise);
    if (ignoreBounds) {
        boundsMin = subtreeMin.transformed(worldMatrix);
        boundsMax = subtreeMax.transformed(worldMatrix);
        size = (boundsMax - boundsMin).length();
    }
}

zrModel::zrModel(const zrModel& other) : zrModel() {
    pivot = other.pivot;
    worldMatrix = other.worldMatrix;
    boundsMin = other.boundsMin;
    boundsMax = other.boundsMax;
    size = other.size;
    ignoreBounds = other.ignoreBounds;
    fileName = other.fileName;
    frameTotal = other.frameTotal;
    listEntries = other.listEntries;
    animationsRead = other.animationsRead;
    mesh = other.mesh;
    if (mesh) ++mesh->refCount;
    for (const zrTag* t = other.tags; t; t = t->next) addTag(t);
    // Every copied child belongs to the copy: a copy marked as attached from
    // outside would have no owner at all and never be deleted.
    for (int i = 0; i < other.childCount; ++i) addChild(new zrModel(*other.children[i]));
}

zrModel::~zrModel() {
    node_effects_release(this);
    clear();
    node_table().erase(handle_);
}

// Back to the empty node: effects, the node's own mesh, owned children and
// tags go; children attached from outside only lose their table entry (their
// meshes stay theirs).
void zrModel::clear() {
    for (void* e : fastEmitters)
        if (model_effects.deleteEmitter) model_effects.deleteEmitter(e);
    fastEmitters.clear();
    if (anomaly && model_effects.deleteAnomaly) model_effects.deleteAnomaly(anomaly);
    anomaly = nullptr;
    // The node's own burning and cockpit emitters die with it: a system left
    // in the manager would later let go of a node that is gone.
    for (zrFastParticles** field : {&explosionEmitter, &planetfallEmitter}) {
        zrFastParticles* system = *field;
        *field = nullptr;
        if (system && render_import.deleteFastParticles) render_import.deleteFastParticles(system);
    }
    releaseOwnMesh();
    for (int i = 0; i < childCount; ++i) {
        if (!childNotOwned[i]) delete children[i];
        children[i] = nullptr;
        childNotOwned[i] = 0;
    }
    childCount = 0;
    while (tags) {
        zrTag* next = tags->next;
        delete tags;
        tags = next;
    }
    tagCount = 0;
    ignoreBounds = 0;
    boundsMin = boundsMax = subtreeMin = subtreeMax = zrVector(0, 0, 0);
    size = 0;
}

void zrModel::releaseOwnMesh() {
    if (mesh) mesh->release();
    mesh = nullptr;
}

void zrModel::releaseMeshes() {
    releaseOwnMesh();
    for (int i = 0; i < childCount; ++i) children[i]->releaseMeshes();
}

zrModel* zrModel::fromHandle(platform::handle32 h) { return node_table().resolve(h); }

size_t zrModel::liveNodes() { return node_table().size(); }

// ---- hierarchy ------------------------------------------------------------------

zrModel* zrModel::getChild(int i) const { return i >= 0 && i < childCount ? children[i] : nullptr; }

void zrModel::addChild(zrModel* child) {
    if (!child) return;
    if (childCount >= MODEL_MAX_CHILDREN) {
        log_printf("Model node %s: no room for more than 100 children\n", getMeshName() ? getMeshName() : "");
        return;
    }
    children[childCount] = child;
    childNotOwned[childCount] = 0;
    ++childCount;
    child->parent = this;
}

void zrModel::attachChild(zrModel* child) {
    if (!child || childCount >= MODEL_MAX_CHILDREN) return addChild(child);
    addChild(child);
    childNotOwned[childCount - 1] = 1;
}

void zrModel::detachChild(zrModel* child) {
    if (!child) return;
    for (int i = 0; i < childCount; ++i) {
        if (children[i] != child) continue;
        int last = childCount - 1;
        children[i] = children[last];
        childNotOwned[i] = childNotOwned[last];
        children[last] = nullptr;
        childNotOwned[last] = 0;
        --childCount;
        return;
    }
    child->parent = nullptr;
}

namespace {

void find_in(zrModel* node, const char* name, zrModel*& found) {
    const char* meshName = node->getMeshName();
    if (meshName && same_text_nocase(meshName, name)) found = node;
    for (int i = 0; i < node->childCount; ++i) find_in(node->children[i], name, found);
}

}  // namespace

zrModel* zrModel::findNode(const char* name) {
    zrModel* found = nullptr;
    if (name) find_in(this, name, found);
    // The result is remembered by handle: a node deleted since is no result.
    last_found = found ? found->handle_ : platform::handle32{};
    return found;
}

// ---- placement --------------------------------------------------------------------

void zrModel::setRotation(const zrVector& degrees) {
    rotation = degrees;
    setPosition(position);
}

// Rz x Rx x Ry (z turns a point first), then the translation row.
void zrModel::setPosition(const zrVector& v) {
    position = v;
    zrMatrix m;
    m.rotateY(rotation.y);
    m.rotateX(rotation.x);
    m.rotateZ(rotation.z);
    m.setTranslation(position);
    localMatrix = m;
}

void zrModel::updateTransforms(float dt) {
    zrMatrix parentWorld;
    if (parent) parentWorld = parent->worldMatrix;
    updateNode(dt, parentWorld);
}

void zrModel::updateNode(float dt, const zrMatrix& parentWorld) {
    lastUpdateTime = dt;
    if (!mesh) return;
    zrMatrix m;
    if (parent && !(nodeFlags & 1)) m = parentWorld;
    m = m * pivot;        // pivot x M
    m = m * localMatrix;  // localMatrix x pivot x M
    worldMatrix = m;
    if (!mesh->animations.empty()) advanceAnimation(dt);
    for (int i = 0; i < childCount; ++i) children[i]->updateNode(dt, worldMatrix);
    if (model_node_update) model_node_update(this);
}

// ---- bounds ---------------------------------------------------------------------------

void zrModel::getBounds(zrVector* min, zrVector* max) const {
    *min = boundsMin;
    *max = boundsMax;
}

void zrModel::getMeshBounds(zrVector* min, zrVector* max) const {
    if (!mesh) return;
    *min = {mesh->boundsMin[0], mesh->boundsMin[1], mesh->boundsMin[2]};
    *max = {mesh->boundsMax[0], mesh->boundsMax[1], mesh->boundsMax[2]};
}

void zrModel::getTransformedBounds(zrVector* min, zrVector* max) const {
    *min = subtreeMin.transformed(worldMatrix);
    *max = subtreeMax.transformed(worldMatrix);
}

void zrModel::computeBounds(zrVector& accMin, zrVector& accMax) {
    if (!ignoreBounds) {
        const char* name = getMeshName();
        if (name && name[0] == '~') return;  // the node, its children and its tags count for nothing
        accMin = min_of(accMin, boundsMin.transformed(worldMatrix));
        accMax = max_of(accMax, boundsMax.transformed(worldMatrix));
        for (int i = 0; i < childCount; ++i) children[i]->computeBounds(accMin, accMax);
        zrMatrix inverse;
        zrMatrix::inverse(inverse, worldMatrix);  // a singular matrix leaves the identity
        boundsMin = accMin.transformed(inverse);
        boundsMax = accMax.transformed(inverse);
        subtreeMin = min_of(boundsMin, boundsMax);
        subtreeMax = max_of(boundsMin, boundsMax);
    }
    for (const zrTag* t = tags; t; t = t->next)
        for (int i = 0; i < t->pointCount && i < 4; ++i) {
            subtreeMin = min_of(subtreeMin, t->points[i]);
            subtreeMax = max_of(subtreeMax, t->points[i]);
        }
    size = (subtreeMax - subtreeMin).length();
}

// ---- tags --------------------------------------------------------------------------------

zrTag* zrModel::getTag(int n) const {
    if (n < 0) return nullptr;
    zrTag* t = tags;
    while (t && n-- > 0) t = t->next;
    return t;
}

void zrModel::addTag(const zrTag* record) {
    if (!record) return;
    zrTag* copy = new zrTag(*record);
    zrTag** tail = &tags;
    while (*tail) tail = &(*tail)->next;
    *tail = copy;
    ++tagCount;
}

void zrModel::setShown(bool on) {
    shown = on;
    if (!on)
        for (zrTag* t = tags; t; t = t->next) {
            if (t->effect != 0 && tag_release_effect) tag_release_effect(t->effect);
            t->effect = 0;
        }
    for (int i = 0; i < childCount; ++i)
        if (children[i]) children[i]->setShown(on);
}

// ---- preparation ---------------------------------------------------------------------------

void zrModel::prepare(bool optimise) {
    if (optimise) {
        mergeTree();
        if (mesh) mesh->mergeMaterials();
    }
    if (!parent) zrMesh::preparedModelSize = size;
    if (mesh) mesh->buildStrips();
    for (int i = 0; i < childCount; ++i) children[i]->prepare(false);
}

// ---- loading -------------------------------------------------------------------------------

bool zrModel::load(const char* file, const char* textureOverride, bool optimise) {
    std::span<const uint8_t> image;
    if (!file || !resource_image(Gfx::primaryResourceSet(), file, image)) return false;
    // The shared read buffer is valid only until the next read, and the mesh
    // reader loads textures: the model reads from its own copy.
    std::vector<uint8_t> bytes(image.begin(), image.end());
    byte_reader stream(bytes);
    load(stream, file, textureOverride, optimise);
    return true;
}

bool zrModel::load(byte_reader& in, const char* file, const char* textureOverride, bool optimise) {
    current_load.textureOverride = textureOverride;
    current_load.file = file ? file : "";
    const uint32_t magic = in.u32();
    if (!in.ok() || (magic != MODEL_MAGIC && magic != MODEL_MAGIC_SKINNED)) return false;
    const int16_t version = in.i16();
    if (!in.ok()) return false;
    if (version < 11) {
        gfx_log.errorValue("Model file version number lower than 11: ", version);
        return false;
    }
    skinned = magic == MODEL_MAGIC_SKINNED;
    current_load.skinned = skinned;
    parent = nullptr;

    std::string fault = readNode(in);
    if (fault.empty()) {
        treeEnd = in.offset();
        fault = readTags(in);
    }
    if (!fault.empty()) {
        // A damaged file leaves the node as empty as a missing one.
        log_printf("Model %s refused: %s\n", current_load.file.c_str(), fault.c_str());
        clear();
        skinned = false;
        return false;
    }

    if (mesh) {
        const std::string& f = current_load.file;
        if (f.compare(0, 5, "tree_") == 0) mesh->isTree = true;
        if (f.size() >= 5 && same_text_nocase(f.substr(0, 5), "naval")) mesh->isNaval = true;
        const bool created = mesh->refCount == 1;
        if (created)
            readAnimations(current_load.file.c_str());
        else
            countAnimations(current_load.file.c_str());
        updateTransforms(0);
        zrVector accMin(1e20f, 1e20f, 1e20f), accMax(-1e20f, -1e20f, -1e20f);
        computeBounds(accMin, accMax);
        if (created) prepare(optimise);
    }

    fileName = lower(current_load.file.substr(0, current_load.file.find('.')));
    if (!gfx || !gfx->isD3D()) return false;
    if (fileName == "jump" && model_effects.createJumpGate) {
        if (void* e = model_effects.createJumpGate(this)) fastEmitters.push_back(e);
    }
    const struct {
        const char* name;
        int kind;
    } anomalies[] = {{"blackhole", 1}, {"wormhole", 2}, {"flux", 3}};
    for (const auto& a : anomalies)
        if (fileName == a.name && model_effects.createAnomaly) anomaly = model_effects.createAnomaly(this, a.kind);
    return false;
}

std::string zrModel::readNode(byte_reader& in) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column) pivot.m[row * 4 + column] = in.f32();
    const uint16_t count = in.u16();
    if (!in.ok()) return "a node is cut short";
    if (count > MODEL_MAX_CHILDREN) return "a node has more than 100 children";

    auto* fresh = new zrMesh;
    const bool root = parent == nullptr;
    fresh->skinned = root && current_load.skinned;
    std::string fault = fresh->readHeader(in, fresh->skinned);
    if (!fault.empty()) {
        delete fresh;
        return fault;
    }

    // The key: file name, the path of mesh names from the root, the counts and
    // the renderer's serial number.
    std::string path;
    for (const zrModel* n = this; n; n = n->parent)
        path = (n == this ? fresh->name : (n->mesh ? n->mesh->name : std::string())) + "." + path;
    char tail[64];
    std::snprintf(tail, sizeof tail, "(%d,%d):%x", fresh->vertexCount, fresh->faceCount,
                  static_cast<unsigned>(gfx ? gfx->serialNumber() : 0));
    // The file part is the name the resource set finds it by (the base name
    // without case), so every spelling of one file shares one mesh: the
    // preloaded models' meshes serve the game's later loads.
    const std::string key = cache_file_name(current_load.file) + ":" + path + tail;

    if (zrMesh* cached = mesh_cache_find(key)) {
        delete fresh;
        if (in.take(static_cast<size_t>(cached->bodySize)).size() != static_cast<size_t>(cached->bodySize))
            return "a mesh body is cut short";
        mesh = cached;
    } else {
        fault = fresh->readBody(in, zrMeshReadOptions{current_load.textureOverride});
        if (!fault.empty()) {
            delete fresh;
            return fault;
        }
        mesh_cache_insert(key, fresh);
        mesh = fresh;
    }
    ++mesh->refCount;
    boundsMin = {mesh->boundsMin[0], mesh->boundsMin[1], mesh->boundsMin[2]};
    boundsMax = {mesh->boundsMax[0], mesh->boundsMax[1], mesh->boundsMax[2]};

    for (int i = 0; i < count; ++i) {
        auto* child = new zrModel;
        addChild(child);
        fault = child->readNode(in);
        if (!fault.empty()) return fault;
    }
    return {};
}

// One block per node in pre-order. A block that does not belong to its node
// ends the reading of that node's tags (and its children's); the file is
// still usable. Lengths and counts that run past the file refuse it.
std::string zrModel::readTags(byte_reader& in) {
    std::string fault;
    if (!readTagBlock(in, fault)) return fault;
    for (int i = 0; i < childCount; ++i) {
        fault = children[i]->readTags(in);
        if (!fault.empty()) return fault;
    }
    return {};
}

bool zrModel::readTagBlock(byte_reader& in, std::string& fault) {
    if (in.remaining() == 0) return false;
    if (in.u32() != MODEL_TAG_MAGIC || !in.ok()) return false;
    std::string nodeName;
    if (!read_tag_string(in, nodeName)) {
        fault = "a tag block's node name runs past the file";
        return false;
    }
    if (mesh && !same_text_nocase(mesh->name, nodeName)) return false;
    const int32_t count = in.i32();
    // A tag is at least its text length, the reserved word, its word and its point count.
    if (!in.ok() || (count > 0 && static_cast<uint64_t>(count) * 16 > in.remaining())) {
        fault = "the tag count runs past the file";
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        std::string text;
        if (!read_tag_string(in, text)) {
            fault = "a tag text runs past the file";
            return false;
        }
        in.i32();  // reserved
        const int32_t word = in.i32();
        const int32_t points = in.i32();
        if (!in.ok() || points < 0 || static_cast<uint64_t>(points) * 12 > in.remaining()) {
            fault = "a tag's points run past the file";
            return false;
        }
        zrTag tag;
        text = platform::upper_ascii(text);
        parseTag(&tag, text.c_str());
        tag.colour = static_cast<uint32_t>(word);
        for (int32_t p = 0; p < points; ++p) {
            const int32_t a = in.i32(), b = in.i32(), c = in.i32();
            if (p < 4) tag.points[p] = zrVector(float(-double(b) * 0.001), float(double(c) * 0.001), float(double(a) * 0.001));
        }
        tag.pointCount = points < 4 ? points : 4;
        if (tag.kind == TAG_IGNORE_BOUNDS) ignoreBounds = 1;
        addTag(&tag);
    }
    in.i32();  // trailer: the child count, not needed
    if (!in.ok()) {
        fault = "a tag block is cut short";
        return false;
    }
    return true;
}
