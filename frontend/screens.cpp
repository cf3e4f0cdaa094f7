#include "frontend/screens.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "world/world.h"

int16_t active_screen = 0;
int16_t return_screen = 0;
char screen_message[64] = "";
uint8_t pending_navigation = 0;
uint8_t options_from_game = 0;
uint8_t roster_flag = 0;
std::vector<int> fe_screens_run;
void (*fe_stand_in_player)(int screen) = nullptr;

namespace {

constexpr int profile_count = 10;

void put_text(char* field, size_t width, const char* text) {
    std::memset(field, 0, width);
    std::snprintf(field, width, "%s", text ? text : "");
}

// The commander's asset: the first carrier of the asset table.
const AssetClass* first_carrier() {
    for (int i = 0; i < asset_manager.count(); ++i)
        if (const AssetClass* a = asset_manager.at(i); a && platform::equal_nocase(a->type_name, "CARRIER")) return a;
    return nullptr;
}

// The first region in space that is not the empty one.
const region* first_space_region() {
    for (int i = 0; i < region_count; ++i) {
        const char* name = regions[i].name();
        if (regions[i].surface_kind == 0 && name && *name && !platform::equal_nocase(name, "nulspace"))
            return &regions[i];
    }
    return nullptr;
}

}  // namespace

bool fe_new_profile() {
    int number = -1;
    for (int i = 0; i < profile_count && number < 0; ++i)
        if (!platform::file_exists(player_state_path(i))) number = i;
    const AssetClass* asset = first_carrier();
    const region* start = first_space_region();
    if (number < 0 || !asset || !start) {
        log_printf("No new player: %s\n", number < 0 ? "all ten profiles are taken"
                                          : !asset     ? "the asset table has no carrier"
                                                       : "the world has no region in space");
        return false;
    }
    // A new career starts without the last player's log and saved world.
    platform::remove_file(player_log_path());
    platform::remove_file(player_save_game_path());
    if (gamer) gamer->destroy(1);
    gamer = nullptr;
    GAMER_CLASS* g = new (std::nothrow) GAMER_CLASS();
    if (!g) memory_allocation_failed("screens", __LINE__);
    gamer = g;
    // The form's first choices: a male Terran of the military caste in the
    // commander's career, the first carrier, launched in the first region.
    put_text(g->name, sizeof g->name, "Commander");
    g->sex = 0;
    g->race = 1;
    g->caste = 2;
    g->career = 0;
    put_text(g->asset_model, sizeof g->asset_model, asset->asset_name);
    put_text(g->asset_class_name, sizeof g->asset_class_name, asset->class_name);
    put_text(g->asset_name, sizeof g->asset_name, "NONE");
    put_text(g->start_region, sizeof g->start_region, start->name());
    g->new_game(number);
    config.setPlayerProfile(number);
    config.save();
    // The profile is saved without a world save: no world runs yet, and a
    // save of none would be loaded in place of the scenario's start.
    bool (*const world_image)(std::string&) = std::exchange(player_state_hooks.save_game_image, nullptr);
    gamer_save_profile();
    player_state_hooks.save_game_image = world_image;
    log_printf("New player in profile save\\player%d.sgd: %s of the %s, from %s\n", number, g->name,
               asset->asset_name, start->name());
    return true;
}

void fe_enter(int screen) {
    // A long game visits the screens many times: the record keeps the latest.
    if (fe_screens_run.size() >= 256) fe_screens_run.erase(fe_screens_run.begin());
    fe_screens_run.push_back(screen);
    if (!fe_stand_in_player && screen == screen_roster && !gamer) {
        // Nobody plays the roster: the configured profile is chosen, or a
        // new one made when it does not load.
        gamer = new (std::nothrow) GAMER_CLASS();
        if (!gamer) memory_allocation_failed("screens", __LINE__);
        if (gamer_load_profile() != 0 && !fe_new_profile()) {
            if (gamer) gamer->destroy(1);
            gamer = nullptr;
        }
    }
    // The new-career screen makes its player; without one the run ends and
    // the main menu comes back.
    const bool stays = screen != screen_profile_new || fe_new_profile();
    active_screen = stays ? screen_3d_view : screen_end_of_game;
    return_screen = active_screen;
    if (fe_stand_in_player) fe_stand_in_player(screen);
}

void fe_reset() {
    fe_screens_run.clear();
    fe_stand_in_player = nullptr;
    pending_navigation = options_from_game = roster_flag = 0;
}
