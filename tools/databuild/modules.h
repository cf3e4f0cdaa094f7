#pragma once
// The builder's modules: each turns one kind of source in data/ into the
// files of the working folder. A new kind of file is one more module: a
// function below, its .cpp, and a line in the table of modules.cpp.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/databuild/output.h"
#include "tools/databuild/source.h"

namespace databuild {

struct build_context {
    std::filesystem::path data;  // the data folder
    diagnostics& diag;
    data_output& out;

    // A file of the data folder as messages name it: "data/objects.txt".
    std::string shown(const std::filesystem::path& file) const;
    // Reads a source of the data folder; nothing when it is missing or has
    // errors (reported).
    std::optional<source_doc> read(const std::filesystem::path& relative) const;
};

// The whole of a file, or nothing when it cannot be read.
std::optional<std::string> file_bytes(const std::filesystem::path& file);

using module_fn = void (*)(build_context&);

struct module_entry {
    const char* name;
    module_fn run;
    // The modules whose files this one reads back or checks against; all
    // that run before it when `after_all` is set.
    std::array<const char*, 3> needs{};
    bool after_all = false;
};

// In the order they run: the set list comes first, since the others put
// their files into its sets.
std::span<const module_entry> modules();

// The modules a build of only `wanted` runs, in their order: the set list,
// the wanted ones and what they need. Nothing when a name is no module.
std::optional<std::vector<const module_entry*>> modules_for(const std::vector<std::string>& wanted,
                                                           std::string* unknown);

void build_setup(build_context& ctx);      // setup.txt: qvsetup.ini and the resource sets
void build_languages(build_context& ctx);  // text/*.txt: the language files
void build_objects(build_context& ctx);    // objects.txt: objdefs.dat and objclass.dat
void build_regions(build_context& ctx);    // regions.txt: connect.dat
void build_tables(build_context& ctx);     // tables/: the signed data tables
void build_sounds(build_context& ctx);     // sounds.txt: the demo sounds and music
void build_models(build_context& ctx);     // models.txt: the .3D model files
void build_animations(build_context& ctx); // animations.txt: the models' animation lists and frames
void build_files(build_context& ctx);      // files/: files taken as they stand
void build_textures(build_context& ctx);   // the demo textures, drawn by code
void build_art(build_context& ctx);        // art/: the HUD icon sheets, flare sprites and sky boxes
void build_movies(build_context& ctx);     // the movies gfx/avi/qvlogo.avi and screen.avi, drawn by code
void build_frontend_art(build_context& ctx);  // frontend/*.txt: the ship computer's buttons and panels
void build_shaders(build_context& ctx);    // shaders/: the shader programs and the textures they sample
void build_profiles(build_context& ctx);   // profiles.txt: save\playerN.sgd by new game
void build_missions(build_context& ctx);   // missions/*.txt: the scenarios' .MIS and .DAT files
void build_terrain(build_context& ctx);    // terrain.txt, terrain/: the planets' surfaces for the terrain engine

// A 24-bit BMP file of 0xAARRGGBB pixels, top row first (alpha dropped).
std::string bmp24_file_bytes(int w, int h, const uint32_t* px);

}  // namespace databuild
