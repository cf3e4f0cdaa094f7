#pragma once
// The demo data tables (data/tables/) signed into FOLDER/data as the folder
// resource set "reslib1a", opened as start-up opens it, and the asset table
// loaded, without the test framework: the set-up of the fuzzers that start
// from a new game.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/core.h"
#include "gamedata/gamedata.h"

namespace qvfuzz {

inline std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// False when the set does not open.
inline bool demo_tables_folder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "data");
    std::filesystem::create_directories(folder / "save");
    for (const char* name : {"SYSTEMS.INI", "ITEMS.INI", "NAVCHART.INI", "NAVDATA.INI", "SOUNDFX.INI", "LBASES.INI",
                             "LOADOUTS.INI", "ITEMMGR.INI", "FPGEAR.INI", "ASSETS.INI"}) {
        std::string lower = name;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::ofstream(folder / "data" / lower, std::ios::binary)
            << digest_signed_image(read_all(std::string(QV_SOURCE_DIR "/data/tables/") + name));
    }
    resfs_parse_setup_text("[resource]\narchive=reslib1a\ndirectory=data\\\ninclude=*.*\n", folder.string());
    gamedata_set = resfs_open("reslib1a");
    if (gamedata_set == 0) return false;
    assets_load(gamedata_set);
    return true;
}

}  // namespace qvfuzz
