#include "tools/databuild/modules.h"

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
    {"animations", build_animations},
    {"files", build_files},
    {"textures", build_textures},
    // After the regions: the sky boxes follow the skies regions.txt names.
    {"art", build_art},
    {"movies", build_movies},
    {"frontend art", build_frontend_art},
    // After the objects and regions: scenarios name their classes and regions.
    {"missions", build_missions},
    {"shaders", build_shaders},
    // After the tables: new game reads them.
    {"profiles", build_profiles},
    // After every module that makes what the terrain's definitions name
    // (models, object groups) and after the regions and objects it checks.
    {"terrain", build_terrain},
};

}  // namespace

std::span<const module_entry> modules() { return module_table; }

std::string build_context::shown(const std::filesystem::path& file) const {
    return (data.filename().empty() ? data.parent_path().filename() : data.filename()).string() + "/" +
           file.lexically_relative(data).generic_string();
}

std::optional<source_doc> build_context::read(const std::filesystem::path& relative) const {
    return read_source(data / relative, shown(data / relative), diag);
}

}  // namespace databuild
