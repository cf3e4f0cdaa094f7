#include "render/model/preload.h"

#include "core/core.h"
#include "platform/platform.h"
#include "render/gfx.h"
#include "render/model/model.h"
#include "render/services.h"

std::vector<zrModel*> preloaded_models;
std::vector<zrModel*> preloaded_person_models;
std::string preload_working_folder;

const char* const person_model_files[person_model_count] = {
    "marine_infantry.3d", "marine_rforce.3d",  "marine_eforce.3d",  "marine_aforce.3d", "marine_sforce.3d",
    "pilot_female.3d",    "pilot_male.3d",     "marine_ecorps.3d",  "marine_mcorps.3d", "officer_fcmdr.3d",
    "officer_mcmdr.3d",   "crew_medic.3d",     "crew_fengineer.3d", "crew_sengineer.3d", "officer_ce.3d",
    "officer_co.3d",      "officer_fo.3d",     "officer_cmo.3d",    "officer_mo.3d",    "officer_no.3d",
    "officer_re.3d",      "officer_to.3d",
};

namespace {

// The corner names `file` upper-cased; none after the last file.
void loading_screen(const char* file) {
    const std::string corner = platform::upper_ascii(file ? file : "");
    // The higher floors draw it; without them preloading runs unseen.
    if (render_import.showLoadingScreen)
        render_import.showLoadingScreen(msgtree_lookup("PRELOADING_MODELS"), file ? corner.c_str() : nullptr);
}

void set_loading_mode(bool on) {
    if (gfx) gfx->setLoadingMode(on);
}

void free_list(std::vector<zrModel*>& list) {
    for (zrModel* m : list) delete m;
    list.clear();
}

}  // namespace

void preload_models() {
    const std::string folder =
        (preload_working_folder.empty() ? platform::current_folder() : preload_working_folder) + "\\Models\\";
    std::vector<std::string> files;
    for (const platform::folder_entry& e : platform::list_folder_kinds(folder))
        if (e.is_regular && platform::wildcard_match("*.3D", e.name)) files.push_back(e.name);

    set_loading_mode(true);
    for (size_t i = 0; i < files.size(); ++i) {
        // By its name alone: the resource set finds it by its base name, and
        // the mesh cache keys on the name a load is given, so only a load by
        // the plain name is shared by the game's later loads of the model.
        preloaded_models.push_back(new zrModel(files[i].c_str()));
        loading_screen(i + 1 < files.size() ? files[i + 1].c_str() : nullptr);
    }
    set_loading_mode(false);
}

void preload_person_models() {
    set_loading_mode(true);
    for (const char* file : person_model_files) {
        loading_screen(file);
        preloaded_person_models.push_back(new zrModel(file));
    }
    set_loading_mode(false);
}

void free_preloaded_models() { free_list(preloaded_models); }

void free_preloaded_person_models() { free_list(preloaded_person_models); }
