// Any bytes as the body of a player-state file behind a good digest line,
// loaded into a command state made by new game on the demo carrier: the load
// ends with the state read or refused, never reads outside the bytes, and a
// refused file leaves the record as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/support/demo_tables_folder.h"

namespace {

std::filesystem::path folder;
// Freed at exit, before the handle tables it uses go.
GAMER_CLASS* state = nullptr;

void set_up() {
    folder = std::filesystem::temp_directory_path() / ("qv-player-state-" + std::to_string(std::random_device{}()));
    std::atexit([] {
        gamer = nullptr;
        delete state;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    if (!qvfuzz::demo_tables_folder(folder)) std::abort();
    game_folder = folder.string();
    state = new GAMER_CLASS;
    std::strcpy(state->asset_model, "Maravel fleet carrier");
    gamer = state;
    state->new_game(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (set_up(), true);
    (void)ready;
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::ofstream(folder / "save" / "player1.sgd", std::ios::binary | std::ios::trunc) << digest_signed_image(body);
    std::vector<unsigned char> before(sizeof(GAMER_CLASS));
    std::memcpy(before.data(), static_cast<const void*>(state), before.size());
    if (state->load_game(1) != 0 &&
        std::memcmp(before.data(), static_cast<const void*>(state), before.size()) != 0)
        std::abort();
    return 0;
}
