/*
 * Copies the player's record into the config as text and saves it. Fixed-width record fields go
 * through a helper that makes terminated strings, while coded values go through the record's own
 * name methods. The result is 0 whether or not there was a player to store.
 */
#include <string>

#include "core/core.h"
#include "player/gamer.h"

namespace {

// A fixed-width text field of the record as a string: up to its NUL or its width.
template <size_t N>
std::string field(const char (&text)[N]) {
    // Testing n before text[n] keeps a field that fills its whole width, with no NUL, from being
    // read past its end.
    size_t n = 0;
    while (n < N && text[n]) ++n;
    return std::string(text, n);
}

}  // namespace

int gamer_store_profile() {
    if (!gamer) return 0;
    const GAMER_CLASS& g = *gamer;
    config.setName(field(g.name).c_str());
    config.setSex(g.sex != 0 ? "FEMALE" : "MALE");
    config.setAge(g.age_years());
    config.setRace(g.race_name());
    config.setRank(g.rank_title());
    config.setStatus(g.status_text());
    config.setCaste(g.caste_name());
    config.setCareer(g.career_name());
    config.setSelfModel(field(g.self_model).c_str());
    config.setAssetClass(field(g.asset_class_name).c_str());
    config.setAssetModel(field(g.asset_model).c_str());
    config.setAssetName(field(g.asset_name).c_str());
    config.setPrimaryLaunchBase(field(g.launch_base).c_str());
    config.setPrimaryLaunchZone(field(g.launch_zone).c_str());
    config.setPrimaryLaunchScene(field(g.launch_scene).c_str());
    config.setScenarioFile(field(g.scenario_file).c_str());
    config.setDockLocation(field(g.dock_location).c_str());
    config.setStartRegion(field(g.start_region).c_str());
    config.setCurrentloc(field(g.nav_name).c_str());
    config.setSetnavpoint(field(g.nav_second).c_str());
    config.setSethsdnavpoint(field(g.nav_target).c_str());
    // In a mode other than 0 or 1, an instant_action outside 0 and 1 leaves the config's
    // assignment untouched.
    if (g.mode == 0) config.setAssignment("ZUDI");
    else if (g.mode == 1) config.setAssignment("CAMPAIGN");
    else if (g.instant_action == 0 || g.instant_action == 1) config.setAssignment("INSTANT ACTION");
    config.save();
    return 0;
}
