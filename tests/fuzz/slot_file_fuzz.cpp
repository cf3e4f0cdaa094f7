// Any bytes as a profile slot file (the first byte picks: 0 the file as it
// stands, else the rest behind a good digest line), read by the slot list
// and restored into a scratch save folder over a new game on the demo
// carrier: the slot is listed or refused, restored whole or not at all, and
// nothing is read outside the bytes.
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
#include "tests/support/demo_tables_folder.h"

namespace {

std::filesystem::path slot_folder;

void slot_set_up() {
    slot_folder = std::filesystem::temp_directory_path() / ("qv-slot-file-" + std::to_string(std::random_device{}()));
    std::atexit([] {
        if (gamer) gamer->destroy(1);
        gamer = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(slot_folder, ignored);
    });
    if (!qvfuzz::demo_tables_folder(slot_folder)) std::abort();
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
        (gamer != before || qvfuzz::read_all(slot_folder / "save" / "player.sav") != "sav" ||
         qvfuzz::read_all(slot_folder / "save" / "player.log") != std::string("log\0", 4)))
        std::abort();
    return 0;
}
