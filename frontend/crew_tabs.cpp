// The crew screens' shared pictures: the crew-group tab strip and the
// officer and pilot portraits.
#include "frontend/crew_tabs.h"

#include <algorithm>
#include <cstdio>

#include "core/core.h"
#include "frontend/kit_text.h"
#include "frontend/roster_form.h"
#include "frontend/shell.h"
#include "frontend/tactical.h"
#include "player/player.h"

fe_bitmap roster_tab_images[roster_tab_count][2];
fe_bitmap officer_portraits[9];
fe_bitmap pilot_portraits[8];
void (*roster_show_tab_hook)(int tab) = nullptr;

namespace {

// The position is the pilot number that pilot_portrait_file takes.
const char* const ct_pilot_files[8] = {"pilot_scorpion.bmp", "pilot_nightwing.bmp", "pilot_hellraiser.bmp",
                                    "pilot_roamer.bmp",   "pilot_lace.bmp",      "pilot_rogue.bmp",
                                    "pilot_shadow.bmp",   "pilot_starfire.bmp"};
// Officer 0 is the player, whose file name is worked out in officer_portrait_file, so the null
// here is never handed out.
const char* const ct_officer_files[9] = {nullptr,          "officer_ce.bmp", "officer_flo.bmp",
                                      "officer_cmo.bmp", "officer_no.bmp", "officer_co.bmp",
                                      "officer_mo.bmp",  "officer_re.bmp", "officer_to.bmp"};

}  // namespace

void roster_tab_bitmaps(bool load) {
    for (int i = 0; i < roster_tab_count; ++i)
        for (int j = 0; j < 2; ++j) {
            fe_bitmap& b = roster_tab_images[i][j];
            // Released in either case, so a repeated load does not keep the earlier picture.
            b.release();
            if (!load) continue;
            char name[32];
            std::snprintf(name, sizeof name, "ros%d%d.bmp", i, j);
            b.load(nullptr, name);
        }
}

// Builds a strip from the tab pictures, lets the popup choose, and passes the choice on to the
// open screen. The pictures must be loaded: with a height or width of 0 it returns without a
// popup.
int roster_tab_menu(fe_hotspot* spot) {
    if (!spot) return 0;
    const bool tactical = active_screen == screen_tactical;
    const int first = tactical ? 1 : 0;
    const int count = roster_tab_count - first;
    const int item_height = roster_tab_images[0][1].height + 1;
    int width = 0;
    for (int i = first; i < roster_tab_count; ++i) width = std::max(width, roster_tab_images[i][1].width);
    if (item_height <= 1 || width <= 0) return 0;
    fe_bitmap strip[2];
    fe_strip_build(strip, roster_tab_images + first, count, item_height, width);
    const int strip_height = item_height * count;
    const int chosen = fe_popup_strip(strip, 26, 183, count, 0, item_height, 21, 178, strip_height + 36, width + 193);
    strip[0].release();
    strip[1].release();
    if (chosen < 0 || chosen >= count) return 0;
    // The strip counts from its own first item, so on TACTICAL choice 0 is tab 1.
    const int tab = chosen + first;
    if (tactical) {
        // Choosing the group already shown does nothing.
        if (tab != crew_group) crew_group_choose(tab);
    } else if (roster_show_tab_hook) {
        roster_show_tab_hook(tab);
    }
    return 0;
}

std::string pilot_portrait_file(int pilot) { return pilot >= 0 && pilot < 8 ? ct_pilot_files[pilot] : ""; }

std::string officer_portrait_file(int officer) {
    if (officer < 0 || officer >= 9) return "";
    if (officer > 0) return ct_officer_files[officer];
    // The player's own picture setting goes before the one made from race and sex.
    if (const char* own = config.playerImage(); own && *own) return own;
    const int race = gamer ? gamer->race : 1;
    // A race outside 1 to 12 falls back to the terran entry, which keeps the index inside the
    // list.
    const char* code = roster_race_list[race >= 1 && race <= 12 ? race : roster_race_terran];
    std::string name = gamer && gamer->sex != 0 ? "fcmdr.bmp" : "mcmdr.bmp";
    // Puts the race code before the extension: "mcmdr.bmp" becomes "mcmdr_", the code, then
    // ".bmp".
    name.replace(name.rfind(".bmp"), 4, std::string("_") + code + ".bmp");
    return name;
}

// Each portrait is released before a possible load, so calling this twice with 1 simply reloads
// them.
void tactical_portraits(int load) {
    for (int i = 0; i < 9; ++i) {
        officer_portraits[i].release();
        if (load == 1) officer_portraits[i].load(nullptr, officer_portrait_file(i).c_str());
    }
    for (int i = 0; i < 8; ++i) {
        pilot_portraits[i].release();
        if (load == 1) pilot_portraits[i].load(nullptr, pilot_portrait_file(i).c_str());
    }
}
