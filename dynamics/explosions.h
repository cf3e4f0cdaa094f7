#pragma once
// What a destroyed object's model shows: the explosion definition played on
// it and the break-up of its pieces. The blast's fragments and the hit
// effects are in dynamics/blasts.h.
#include <string>

struct dynamic;
class zrModel;

// The explosion-definition file the game reads, from the game folder.
extern std::string explosion_defs_file_name;
// The file is read on first use and kept until the world restart closes it
// (the next use reads it again); a missing file is tried again at each use.
void explosion_defs_close();
// Whether the file is held now (tests).
bool explosion_defs_open();

// The definition `name` played on the object's model, earlier explosion
// sprites replaced: 0 when played or when `name` is null, 1 when the file
// has no such definition or the object no model.
int play_explosion(dynamic& object, const char* name);

// The damage code's default break-up: every node falls under `gravity`
// (so pieces on a planet fall and bounce), `speed` above 0 sets the
// explosion speed of the tree, then the break-up starts.
void model_breakup_start(zrModel* model, float speed, float gravity);

// The device texture of damage overlay `index` (0-3) once an object has
// picked it, else -1. The four overlays "damageL1.tga".."damageL4.tga" are
// shared by every object and kept for the program's life.
int damage_texture_handle(int index);
// Forgets the loaded overlays (tests; the bitmaps stay with the bitmap list).
void damage_textures_reset();

// The model's node effects of a beam-down (cargo beamed across: state 13),
// a beam-up (a team disembarks: state 12) and a person's death (30 s).
void set_beam_down_effect(dynamic& object);
void set_beam_up_effect(dynamic& object);
void set_death_effect(dynamic& person);
