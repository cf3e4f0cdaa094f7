// The gear and supplies of a new profile's career and asset, and the class
// prefix of a capital ship's name.
#include "player/career_gear.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/gamer.h"

roster_gear_selection roster_gear_selected;

const char* roster_career_name(int career) {
    static const char* const names[10] = {"COMMANDER",          "PLANETARY SUPPORT PILOT", "ELITE FORCE PILOT",
                                          "MOBILE INFANTRY MARINE", "ELITE FORCE MARINE",   "ASSAULT FORCE MARINE",
                                          "RECON FORCE MARINE",  "ENGINEERING CORPS MARINE", "MEDICAL CORPS MARINE",
                                          "SPACE FORCE MARINE"};
    return career >= 0 && career < 10 ? names[career] : nullptr;
}

std::string roster_career_self_model(int career, int sex) {
    static const char* const models[10] = {"officer_mcmdr.3d",   "pilot_male.3d",    "pilot_female.3d",
                                           "marine_infantry.3d", "marine_eforce.3d", "marine_aforce.3d",
                                           "marine_rforce.3d",   "marine_ecorps.3d", "marine_mcorps.3d",
                                           "marine_sforce.3d"};
    if (career < 0 || career >= 10) return {};
    // Copied into a string so that the change below cannot touch the shared table; character 8 is
    // the 'm' after "officer_".
    std::string model = models[career];
    if (career == 0 && sex != 0) model[8] = 'f';  // officer_fcmdr.3d
    return model;
}

int roster_equip_career_gear(int career, int with_supplies) {
    if (!gamer) return 0;
    GAMER_CLASS& g = *gamer;
    // The items are cleared even when no profile follows, so an unknown career leaves the person
    // without gear.
    if (PERSON_CLASS* me = g.person(0)) std::memset(me->items, 0, sizeof me->items);
    // For -1 the form's career comes first, then the player's own. Any other number outside 0 to 9
    // gives no name and so no profile.
    const char* name = career == -1 ? roster_gear_selected.career_name : roster_career_name(career);
    if (career == -1 && !name) name = g.career_name();
    if (name) gear_apply_profile(name, roster_gear_selected.gear);
    if (!with_supplies) return 0;
    const AssetClass* asset = g.asset_class();
    if (!asset) return 0;
    // The asset's reactor, cloak and shield fuel, as many as it holds.
    const struct {
        int fuel, item;
    } fuels[] = {{1, 71}, {2, 58}, {3, 67}};
    for (const auto& f : fuels) {
        const int32_t wanted = asset->fuel_capacity[f.fuel];
        // The call takes a difference, not a total: 50 wanted with 20 held adds 30, with 80 held
        // it takes 30 away. A negative capacity leaves the stock as it is.
        if (wanted >= 0) g.change_item_count(f.item, wanted - g.get_item_count(f.item));
    }
    for (int32_t item : asset->item_list)
        if (item >= 0 && item < item_row_count) g.change_item_count(item, -g.get_item_count(item));
    return 0;
}

char* craft_name_set_prefix(char* name, size_t size, int side, int kind) {
    if (!name || size == 0) return name;
    // The scan stops at size - 1, so a buffer without a NUL is cut there instead of being read
    // past its end.
    const size_t length = strnlen(name, size - 1);
    name[length] = 0;
    if (platform::equal_nocase(std::string_view(name, length), "none")) return name;
    const char* prefix = side == 0 ? "ECV-" : side == 1 ? "ICV-" : side == 2 && kind == 1 ? "GCV-" : "QVV-";
    // On side 0 "GCV-Orion" becomes "ECV-Orion"; the length does not change, so no room is needed.
    if (length >= 4 && platform::equal_nocase(std::string_view(name + 1, 3), "cv-")) {
        std::memcpy(name, prefix, 4);
        return name;
    }
    // Behind the prefix, as much of the name as the buffer holds.
    const size_t kept = size - 1 >= 4 ? std::min(length, size - 1 - 4) : 0;
    // A buffer under five bytes cannot hold the whole prefix and gets only its start: size 3 gives
    // "EC".
    if (size - 1 < 4) {
        std::memcpy(name, prefix, size - 1);
        name[size - 1] = 0;
        return name;
    }
    // The name moves first, since writing the prefix would overwrite its first four characters;
    // the ranges overlap, hence memmove. With size 8, "Orion" on side 0 ends as "ECV-Ori".
    std::memmove(name + 4, name, kept);
    std::memcpy(name, prefix, 4);
    name[4 + kept] = 0;
    return name;
}
