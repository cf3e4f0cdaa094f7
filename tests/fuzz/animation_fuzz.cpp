// Animation list and animation files of any shape onto fixed models on the
// console device: the readers stay inside the storage the list sized, the
// storage stays within what the animation bytes can hold (a short list asks
// for the most frames a mesh takes, for every node), and the clock and the
// poses run on whatever was read. Input: byte 0 picks the model (bit 0: the
// skinned person, else the vertex-animated beacon; bit 1: the beacon packed
// with indexed normals; bit 2: the beacon with 96 animated lamps), bytes 1-2
// the list text's length, then the list text, then the animation bytes (the
// combined file and every entry's own file).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "render/render.h"

namespace {

model_mesh_desc cube(const std::string& name, uint32_t flags) {
    model_mesh_desc m;
    m.name = name;
    m.flags = flags;
    m.boundsMin = {-1, -1, -1};
    m.boundsMax = {1, 1, 1};
    for (int i = 0; i < 8; ++i) m.positions.push_back({i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f});
    if (flags & MESH_INDEXED_NORMALS)
        for (const vec3f& p : m.positions) m.normalIndices.push_back(uint16_t(nearest_normal(p)));
    else
        m.normals = m.positions;
    for (int i = 0; i < 8; ++i) m.uvs.push_back({0, 0});
    const int tris[4][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}};
    for (const auto& t : tris)
        m.faces.push_back({{uint16_t(t[0]), uint16_t(t[1]), uint16_t(t[2])}, {0, 0, 0}, 0});
    model_material_desc mat;
    mat.textures.fill("NULLSTRING");
    for (int32_t& t : mat.record.textures) t = -1;
    m.materials.push_back(mat);
    return m;
}

std::vector<uint8_t> model_bytes(int kind) {
    model_desc d;
    if (kind & 1) {
        d.skinned = true;
        d.root.mesh = cube("Body", 0);
        d.root.mesh.bones.push_back({"hips", -1, {}, {0, 0, 0}, {}});
        d.root.mesh.bones.push_back({"leg", 0, {}, {0, -1, 0}, {}});
        for (int p = 0; p < 8; ++p)
            for (int k = 0; k < 4; ++k) d.root.mesh.boneWeights.push_back({k ? -1 : p & 1, k ? 0.f : 1.f});
    } else {
        const uint32_t extra = (kind & 2) ? uint32_t(MESH_PACKED | MESH_INDEXED_NORMALS) : 0u;
        d.root.mesh = cube("Beacon", MESH_VERTEX_ANIMATED | extra);
        // Each lamp a mesh of its own name: meshes of one name share their storage.
        for (int n = 0; n < ((kind & 4) ? 96 : 1); ++n) {
            model_node_desc lamp;
            lamp.mesh = cube(n ? "Lamp" + std::to_string(n) : std::string("Lamp"),
                             (kind & 4) ? uint32_t(MESH_VERTEX_ANIMATED) : 0u);
            d.root.children.push_back(lamp);
        }
    }
    return model_file_bytes(d).value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static GfxCon console;
    gfx = &console;
    const int kind = data[0] & 7;
    const size_t listSize = std::min<size_t>(size - 3, size_t(data[1]) | size_t(data[2]) << 8);
    const std::vector<uint8_t> list(data + 3, data + 3 + listSize);
    const std::vector<uint8_t> frames(data + 3 + listSize, data + size);
    model_animation_files = [&](const std::string& name, std::vector<uint8_t>& out) {
        if (name == "fuzz.ini")
            out = list;
        else
            out = frames;
        return true;
    };
    const size_t cached = mesh_cache_size();
    {
        const std::vector<uint8_t> bytes = model_bytes(kind);
        zrModel model;
        byte_reader in(bytes);
        model.load(in, "fuzz.3D", nullptr, false);
        zrMesh* mesh = model.getMesh();
        if (!mesh) std::abort();
        if (mesh->framesRead > mesh->frameCapacity || mesh->animationCount > mesh->animationSlots) std::abort();
        for (int i = 0; i < mesh->animationCount; ++i) {
            const zrAnimation& a = mesh->animations[size_t(i)];
            if (a.firstFrame < 0 || a.endFrame > mesh->frameCapacity || a.firstFrame > a.endFrame) std::abort();
        }
        // Every frame of storage stands for bytes the animation file holds.
        uint64_t frame_bytes = 0;
        for (int c = -1; c < model.childCount; ++c) {
            const zrMesh* m = c < 0 ? mesh : model.children[c]->getMesh();
            if (m) frame_bytes += m->frameFileBytes();
        }
        if (uint64_t(mesh->frameCapacity) * frame_bytes > frames.size()) std::abort();
        const int count = mesh->animationCount;
        for (int i = -1; i <= count; ++i) {
            model.setAnimation(i, i & 1);
            for (int step = 0; step < 4; ++step) {
                model.updateTransforms(0.13f);
                mesh->setFrame(model.frame, model.nextFrame, model.blend);
            }
            model.setAnimationFrame(i);
            model.getAnimationPhase();
            model.getAnimationLength(i);
            model.getAnimationName(i);
        }
        zrModel second;  // a second load shares the mesh and only recounts
        byte_reader again(bytes);
        second.load(again, "fuzz.3D", nullptr, false);
    }
    if (mesh_cache_size() != cached) std::abort();
    model_animation_files = nullptr;
    gfx = nullptr;
    return 0;
}
