#pragma once
// The records the save game carries for parts of the world that do not exist
// yet, in the layouts their owners will use, and the game-wide values of
// floors above the world that the save game keeps until those floors hold
// them: the planet-surface craters and marks, and the view, commlink and
// tactical-map settings (a region's hyperspace anomalies are
// dynamics/anomaly.h's).
// Each owner replaces its part here when it lands.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"

struct dynamic;
struct region;

#pragma pack(push, 1)

// The region's crater and surface-mark lists: owned blocks chained through
// their first field (dynamics/handles.h), freed with the region.
struct surface_crater {
    platform::handle32 next;
    double x = 0;
    double z = 0;
    float radius = 0;
};

struct surface_mark {
    platform::handle32 next;
    double x = 0;
    double z = 0;
    float value_a = 0;
    int32_t value_i = 0;
    uint8_t byte_a = 0;
    uint8_t byte_b = 0;
    float value_b = 0;
};

#pragma pack(pop)

static_assert(sizeof(surface_crater) == 24);
static_assert(sizeof(surface_mark) == 34);

// The game-wide values of the cockpit, the scene, the command interface and
// the tactical map that the save game keeps (their owners read and write
// them here until they hold them themselves). Objects are head handles.
struct game_save_globals {
    int16_t view_mode = 0;
    int16_t hud_display_flag = 0;
    int32_t external_follow = 0;
    int32_t external_sub_mode = 0;
    int32_t orbit_angle[3] = {};
    float distance_factor = 0;
    platform::handle32 view_target;
    platform::handle32 hotspot_launched;
    uint8_t game_flags[5] = {};  // bits 0..4 of the packed byte
    int32_t minute_offset = 0;   // added to the world clock's minute counter
    std::array<platform::handle32, 10> recently_ordered{};
    std::array<platform::handle32, 10> recently_observed{};
    std::array<platform::handle32, 20> priority_targets{};
    int32_t com_delay = 2;  // 0..9
    int32_t com_icons = 8;  // 1..8
    int32_t com_lines = 8;  // 2..8
    std::array<std::string, 15> portraits;  // empty: none
    int32_t tacops_display_flags = 0;
    int32_t tacops_filter = 0;
};
extern game_save_globals save_globals;

// What the save game asks of the floors above, each skipped while null.
struct save_game_imports {
    // The loading screen: "GAME_RESTORE" and the text (null: none).
    void (*show_restore_progress)(const char* text) = nullptr;
    // Before a save: the external view's sub-mode 1, the background stars;
    // the view values go into `save_globals`.
    void (*before_save)() = nullptr;
    // After a load read the whole file: the view values of `save_globals`
    // go back to their owners.
    void (*after_load)() = nullptr;
    // The craft record the player controls after a load (null: none).
    void (*set_player_craft)(dynamic* craft) = nullptr;
    // Loads a region's group for the save game's reader; null: region_load
    // without mission and scripts.
    void (*load_region)(region* r) = nullptr;
};
extern save_game_imports save_game_import;
