#include "tools/databuild/modules.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace databuild {

namespace {

constexpr module_entry module_table[] = {
    {"setup", build_setup},
    {"languages", build_languages},
    {"objects", build_objects},
    {"regions", build_regions},
    {"tables", build_tables},
    {"sounds", build_sounds},
    {"models", build_models},
    // After the models: the frames are made to fit them.
    {"animations", build_animations, {"models"}},
    {"files", build_files},
    {"textures", build_textures},
    // After the regions: the sky boxes follow the skies regions.txt names.
    {"art", build_art},
    {"movies", build_movies},
    {"frontend-art", build_frontend_art},
    // After the objects and regions: scenarios name their classes and regions.
    {"missions", build_missions, {"objects", "regions"}},
    {"shaders", build_shaders},
    // After the tables: new game reads them.
    {"profiles", build_profiles, {"tables"}},
    // After every module that makes what the terrain's definitions name
    // (models, object groups) and after the regions and objects it checks.
    {"terrain", build_terrain, {}, true},
};

}  // namespace

std::span<const module_entry> modules() { return module_table; }

std::optional<std::vector<const module_entry*>> modules_for(const std::vector<std::string>& wanted,
                                                           std::string* unknown) {
    constexpr size_t count = std::size(module_table);
    auto index_of = [](std::string_view name) {
        for (size_t i = 0; i < count; ++i)
            if (name == module_table[i].name) return i;
        return count;
    };
    std::array<bool, count> runs{};
    runs[0] = true;  // the set list every module adds to
    for (const std::string& name : wanted) {
        const size_t i = index_of(name);
        if (i == count) {
            if (unknown) *unknown = name;
            return std::nullopt;
        }
        runs[i] = true;
    }
    // Needs point only to modules that run earlier: one pass from the last
    // module down takes in every module needed on the way.
    for (size_t i = count; i-- > 0;) {
        if (!runs[i]) continue;
        if (module_table[i].after_all) std::fill(runs.begin(), runs.begin() + std::ptrdiff_t(i), true);
        for (const char* need : module_table[i].needs)
            if (const size_t n = need ? index_of(need) : count; n < count) runs[n] = true;
    }
    std::vector<const module_entry*> out;
    for (size_t i = 0; i < count; ++i)
        if (runs[i]) out.push_back(&module_table[i]);
    return out;
}

std::string build_context::shown(const std::filesystem::path& file) const {
    return (data.filename().empty() ? data.parent_path().filename() : data.filename()).string() + "/" +
           file.lexically_relative(data).generic_string();
}

std::optional<source_doc> build_context::read(const std::filesystem::path& relative) const {
    return read_source(data / relative, shown(data / relative), diag);
}

}  // namespace databuild
