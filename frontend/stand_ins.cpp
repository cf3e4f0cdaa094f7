// Stand-ins for the screens still to come, and the new player made without
// anybody at the form.
#include "frontend/stand_ins.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/core.h"
#include "frontend/kit_text.h"
#include "frontend/logistix.h"
#include "frontend/commlink.h"
#include "frontend/config_screen.h"
#include "frontend/miscon.h"
#include "frontend/navitron.h"
#include "frontend/mpbrowse.h"
#include "frontend/roster.h"
#include "frontend/roster_form.h"
#include "frontend/roster_profile.h"
#include "frontend/shell.h"
#include "frontend/tactical.h"
#include "frontend/tradcom.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "world/world.h"

int (*fe_stand_in_player)(int screen) = nullptr;
std::vector<int> fe_screens_run;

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

int fe_free_profile() {
    for (int i = 0; i < profile_count; ++i)
        if (!platform::file_exists(player_state_path(i))) return i;
    return -1;
}

// The profile is saved without a world save: no world runs yet, and a save
// of none would be loaded in place of the scenario's start.
void fe_save_new_profile() {
    bool (*const world_image)(std::string&) = std::exchange(player_state_hooks.save_game_image, nullptr);
    gamer_save_profile();
    player_state_hooks.save_game_image = world_image;
}

}  // namespace

bool fe_new_profile() {
    const int number = fe_free_profile();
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
    if (!g) memory_allocation_failed("stand_ins", __LINE__);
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
    fe_save_new_profile();
    log_printf("New player in profile save\\player%d.sgd: %s of the %s, from %s\n", number, g->name,
               asset->asset_name, start->name());
    return true;
}

void fe_note_dispatch(int id) {
    // A long game visits the screens many times: the record keeps the latest.
    if (fe_screens_run.size() >= 256) fe_screens_run.erase(fe_screens_run.begin());
    fe_screens_run.push_back(id);
}

// The common background with the screen's name, then the modal loop.
int fe_stand_in_screen(int id, const char* name) {
    if (fe_stand_in_player) return fe_stand_in_player(id);
    // Without a renderer, or on the text console, nobody sees the screen or
    // can answer it.
    if (!gfx || console_mode) return screen_3d_view;
    fe_clear_layers(0, true);
    fe_screen_begin(nullptr);
    fe_font_select(nullptr);
    fe_set_colour(0xffaaaaaau);
    fe_text_centre(230, 320, name);
    return fe_run();
}

void fe_reset() {
    fe_screens_run.clear();
    fe_stand_in_player = nullptr;
    tactical_reset();
    miscon_reset();
    navitron_reset();
    config_screen_reset();
    logistix_reset();
    tradcom_reset();
    fe_shell_reset();
    roster_profile_reset();
    roster_reset();
    commlink_reset();
    mpbrowse_reset();
}
