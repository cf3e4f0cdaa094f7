// Any bytes as a profile slot file (the first byte picks: 0 the file as it
// stands, else the rest behind a good digest line), read by the slot list
// and restored into a scratch save folder over a new game on the demo
// carrier: the slot is listed or refused, restored whole or not at all, and
// nothing is read outside the bytes.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/core.h"
#include "frontend/frontend.h"
#include "gamedata/gamedata.h"
#include "player/player.h"

namespace {

std::filesystem::path slot_folder;

std::string slot_read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void slot_set_up() {
    slot_folder = std::filesystem::temp_directory_path() / ("qv-slot-file-" + std::to_string(std::random_device{}()));
    std::atexit([] {
        if (gamer) gamer->destroy(1);
        gamer = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(slot_folder, ignored);
    });
    std::filesystem::create_directories(slot_folder / "data");
    std::filesystem::create_directories(slot_folder / "save");
    for (const char* name : {"SYSTEMS.INI", "ITEMS.INI", "NAVCHART.INI", "NAVDATA.INI", "SOUNDFX.INI", "LBASES.INI",
                             "LOADOUTS.INI", "ITEMMGR.INI", "FPGEAR.INI", "ASSETS.INI"}) {
        std::string lower = name;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::ofstream(slot_folder / "data" / lower, std::ios::binary)
            << digest_signed_image(slot_read_all(std::string(QV_SOURCE_DIR "/data/tables/") + name));
    }
    resfs_parse_setup_text("[resource]\narchive=reslib1a\ndirectory=data\\\ninclude=*.*\n", slot_folder.string());
    gamedata_set = resfs_open("reslib1a");
    if (gamedata_set == 0) std::abort();
    assets_load(gamedata_set);
    game_folder = slot_folder.string();
    if (config_static_build() != 0) std::abort();
    config.setPlayerProfile(1);
}

// A fresh new game as the player object, and the log and save game it plays with.
void slot_fresh_player() {
    if (gamer) gamer->destroy(1);
    gamer = new GAMER_CLASS;
    std::strcpy(gamer->asset_model, "Maravel fleet carrier");
    gamer->new_game(1);
    std::ofstream(slot_folder / "save" / "player.log", std::ios::binary | std::ios::trunc) << std::string("log\0", 4);
    std::ofstream(slot_folder / "save" / "player.sav", std::ios::binary | std::ios::trunc) << "sav";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (slot_set_up(), true);
    (void)ready;
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::ofstream(slot_folder / "save" / "player1.sg3", std::ios::binary | std::ios::trunc)
        << (data[0] == 0 ? rest : digest_signed_image(rest));
    roster_list_slots(false, 1);
    if (std::memchr(roster_slot_titles[3], 0, sizeof roster_slot_titles[3]) == nullptr) std::abort();
    slot_fresh_player();
    const GAMER_CLASS* before = gamer;
    roster_profile_changed = false;
    roster_restore_slot(3);
    // A slot that was not restored left the player object and both files.
    if (!roster_profile_changed &&
        (gamer != before || slot_read_all(slot_folder / "save" / "player.sav") != "sav" ||
         slot_read_all(slot_folder / "save" / "player.log") != std::string("log\0", 4)))
        std::abort();
    return 0;
}
