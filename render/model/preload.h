#pragma once
// Model preloading: the graphics start-up may load models once and keep
// them until shutdown, so their meshes stay in the mesh cache and every later
// load of them reads no mesh bodies. Either every model file of the working
// folder's "Models" folder, or only the 22 person models of the crew and
// marines. The lists are filled at graphics start-up and emptied at
// graphics shutdown; nothing else reads them.
#include <string>
#include <vector>

class zrModel;

extern std::vector<zrModel*> preloaded_models;
extern std::vector<zrModel*> preloaded_person_models;

// The person models, in load order.
constexpr int person_model_count = 22;
extern const char* const person_model_files[person_model_count];

// The folder whose "Models" folder preload_models searches; empty: the
// process's current folder (the working folder the game starts in).
extern std::string preload_working_folder;

// Every "*.3D" file (any case) of the disk folder, loaded by its name from
// the primary resource set; the loading screen after each load names the
// file that comes next. A file that cannot be loaded still gives an (empty)
// model; a missing or empty folder preloads nothing.
void preload_models();
// The 22 person models, the loading screen naming each before its load.
void preload_person_models();
// Each model of the list deleted (its meshes released), the list emptied.
void free_preloaded_models();
void free_preloaded_person_models();
