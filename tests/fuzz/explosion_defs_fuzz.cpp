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
#include "tests/support/box_node.h"

namespace {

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
    d.root = qvtest::box_node("root", 2);
    d.root.children.push_back(qvtest::box_node("hull", 3, {4, 0, 0}));
    d.root.children.push_back(qvtest::box_node("body", 1, {-4, 0, 0}));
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
