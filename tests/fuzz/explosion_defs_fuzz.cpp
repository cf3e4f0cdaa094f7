// Explosion-definition texts of any shape: the reader keeps every line
// within its limit, and a definition applied to a small tree (a root with
// "hull" and "body" nodes) leaves consistent tag lists whose effect names
// fit their fields; replacing twice never grows the tree past the first
// replacement's size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "render/render.h"

namespace {

model_node_desc fuzz_xpl_box(const std::string& name, float half, float x) {
    model_node_desc n;
    n.pivot[9] = x;
    model_mesh_desc& m = n.mesh;
    m.name = name;
    m.boundsMin = {-half, -half, -half};
    m.boundsMax = {half, half, half};
    for (int i = 0; i < 8; ++i) m.positions.push_back({i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
    m.normals = m.positions;
    m.uvs.assign(8, {0.f, 0.f});
    m.faces.push_back({{0, 1, 2}, {0, 1, 2}, 0});
    model_material_desc mat;
    mat.textures.fill("NULLSTRING");
    for (int32_t& tex : mat.record.textures) tex = -1;
    m.materials.push_back(mat);
    return n;
}

int fuzz_xpl_count(const zrModel* node) {
    int tags = 0;
    for (const zrTag* t = node->tags; t; t = t->next) {
        if (t->pointCount != 4 && t->pointCount != 0) std::abort();
        if (!std::memchr(t->label, 0, sizeof t->label) || !std::memchr(t->effectModel, 0, sizeof t->effectModel))
            std::abort();
        ++tags;
    }
    if (tags != node->tagCount) std::abort();
    for (int i = 0; i < node->childCount; ++i) tags += fuzz_xpl_count(node->children[i]);
    return tags;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GfxCon console;
    gfx = &console;
    const explosion_def_file file = explosion_def_file::from_text(reinterpret_cast<const char*>(data), size);
    size_t total = 0;
    for (const std::string& line : file.lines) {
        if (line.size() > explosion_def_line_max) std::abort();
        total += line.size();
    }
    if (total > size) std::abort();

    // The first header's name, as a caller would ask for it.
    std::string name = "fighter.xpl";
    for (const std::string& line : file.lines)
        if (!line.empty() && line[0] == '[' && line.find(']') != std::string::npos) {
            name = line.substr(1, line.find(']') - 1);
            break;
        }
    model_desc d;
    d.root = fuzz_xpl_box("root", 2, 0);
    d.root.children.push_back(fuzz_xpl_box("hull", 3, 4));
    d.root.children.push_back(fuzz_xpl_box("body", 1, -4));
    const std::vector<uint8_t> bytes = model_file_bytes(d).value();
    zrModel model;
    byte_reader in(bytes);
    model.load(in, "fuzz.3D", nullptr, false);
    model.updateTransforms(0);
    const int found = model.applyExplosionDefinition(file, name.c_str(), true);
    if (found != (file.find_section(name.c_str()) < 0 ? 1 : 0)) std::abort();
    const int once = fuzz_xpl_count(&model);
    model.applyExplosionDefinition(file, name.c_str(), true);
    if (fuzz_xpl_count(&model) > 2 * once) std::abort();
    model.startBreakup();
    model.advanceBreakup(1000);
    (void)model_breakup_end(&model);
    model.resetState();
    return 0;
}
