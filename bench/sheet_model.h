#pragma once
// The 5,000-face model of the model benchmarks: a rippled sheet of 51 x 51
// positions in one mesh with four materials in columns (the builder's worst
// case is many shared corners, which a sheet has). Its faces turn
// counter-clockwise seen from above, so the lit mesh draw keeps them.
#include <cmath>

#include "render/render.h"

namespace bench_sheet {

constexpr int grid = 50;  // 51 x 51 positions, 50 x 50 x 2 = 5,000 faces

inline model_desc sheet() {
    model_desc d;
    model_mesh_desc& m = d.root.mesh;
    m.name = "Sheet";
    m.boundsMin = {0, -1, 0};
    m.boundsMax = {float(grid), 1, float(grid)};
    for (int z = 0; z <= grid; ++z)
        for (int x = 0; x <= grid; ++x) {
            m.positions.push_back({float(x), std::sin(float(x + z)) * 0.5f, float(z)});
            m.normals.push_back({0, 1, 0});
            m.uvs.push_back({float(x) / grid, float(z) / grid});
        }
    for (int z = 0; z < grid; ++z)
        for (int x = 0; x < grid; ++x) {
            uint16_t a = uint16_t(z * (grid + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + grid + 1),
                     e = uint16_t(c + 1);
            uint16_t material = uint16_t((x * 4) / grid);
            m.faces.push_back({{a, b, c}, {a, b, c}, material});
            m.faces.push_back({{b, e, c}, {b, e, c}, material});
        }
    for (int i = 0; i < 4; ++i) {
        model_material_desc mat;
        mat.textures.fill("NULLSTRING");
        mat.record.colours[0] = 0x102030u * uint32_t(i + 1);
        m.materials.push_back(mat);
    }
    return d;
}

}  // namespace bench_sheet
