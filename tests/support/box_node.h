// A closed box mesh of half size `half` centred on its node, placed at `at`:
// the smallest real node the model and group tests build their trees from.
// With `materials` above 1 the faces go to the materials in turn (material
// i has colour word i, so the merge keeps them apart).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "render/render.h"

namespace qvtest {

inline model_node_desc box_node(const std::string& name, float half, vec3f at = {0, 0, 0}, int materials = 1) {
    model_node_desc n;
    n.pivot[9] = at.x;
    n.pivot[10] = at.y;
    n.pivot[11] = at.z;
    model_mesh_desc& m = n.mesh;
    m.name = name;
    m.boundsMin = {-half, -half, -half};
    m.boundsMax = {half, half, half};
    for (int i = 0; i < 8; ++i) m.positions.push_back({i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
    m.normals = m.positions;
    m.uvs.assign(8, {0.f, 0.f});
    // Counter-clockwise seen from outside, as the game's models are wound.
    const int tris[12][3] = {{0, 3, 1}, {0, 2, 3}, {4, 7, 6}, {4, 5, 7}, {0, 5, 4}, {0, 1, 5},
                             {2, 7, 3}, {2, 6, 7}, {0, 6, 2}, {0, 4, 6}, {1, 7, 5}, {1, 3, 7}};
    for (int f = 0; f < 12; ++f) {
        const uint16_t a = uint16_t(tris[f][0]), b = uint16_t(tris[f][1]), c = uint16_t(tris[f][2]);
        m.faces.push_back({{a, b, c}, {a, b, c}, uint16_t(f % materials)});
    }
    for (int i = 0; i < materials; ++i) {
        model_material_desc mat;
        mat.textures.fill("NULLSTRING");
        for (int32_t& tex : mat.record.textures) tex = -1;
        mat.record.colours[0] = uint32_t(i);
        m.materials.push_back(mat);
    }
    return n;
}

// A model read from the file image of `d` as `file`, as the loader reads one.
inline std::unique_ptr<zrModel> load_model(const model_desc& d, const char* file) {
    std::vector<uint8_t> bytes = model_file_bytes(d).value();
    auto m = std::make_unique<zrModel>();
    byte_reader in(bytes);
    m->load(in, file, nullptr, false);
    return m;
}

}  // namespace qvtest
