// A destroyed object's model: its explosion definition and its break-up (see
// explosions.h).
#include "dynamics/explosions.h"

#include <optional>

#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/object.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "render/render.h"

std::string explosion_defs_file_name = "qvxpl.ini";

namespace {

// The file is a few kilobytes; anything far larger is not one.
constexpr uint64_t explosion_defs_max_bytes = 1u << 20;

// The one slot for the parsed definitions, handed out by reference so that opening, reading and
// closing all act on the same object. An empty optional means the file has not been read since the
// last close.
std::optional<explosion_def_file>& explosion_defs_held() {
    static std::optional<explosion_def_file> file;
    return file;
}

void explosion_set_gravity(zrModel* node, float gravity) {
    node->gravity = gravity;
    for (int i = 0; i < node->childCount; ++i)
        if (node->children[i]) explosion_set_gravity(node->children[i], gravity);
}

}  // namespace

void explosion_defs_close() { explosion_defs_held().reset(); }

bool explosion_defs_open() { return explosion_defs_held().has_value(); }

int play_explosion(dynamic& object, const char* name) {
    if (!name) return 0;
    std::optional<explosion_def_file>& file = explosion_defs_held();
    if (!file) {
        platform::read_error why{};
        std::optional<std::string> text =
            platform::read_whole_file(explosion_defs_file_name, explosion_defs_max_bytes, &why);
        if (!text) return 1;
        file = explosion_def_file::from_text(text->data(), text->size());
    }
    zrModel* model = model_handles().resolve(object.model);
    if (!model) return 1;
    // The large-explosion mark is set before the definition is applied, and only for weapon kind
    // 11 with class flag 0x4000 or for grenade types. It is not cleared here for other classes.
    if (const objdef* def = object.definition())
        if (((def->class_flags & 0x4000) && def->weapon_kind == 11) || is_grenade_type(def->class_type))
            model->largeExplosion = true;
    return model->applyExplosionDefinition(*file, name, true);
}

void model_breakup_start(zrModel* model, float speed, float gravity) {
    if (!model) return;
    explosion_set_gravity(model, gravity);
    if (speed > 0) model->setExplodeSpeed(speed);
    model->startBreakup();
}

namespace {

// The mask keeps the index inside the table but would wrap 4 to slot 0, so callers check the range
// before they ask.
bitmap*& damage_bitmap(int index) {
    static bitmap* table[4] = {};
    return table[index & 3];
}

void explosion_particle_effect(dynamic& object, int mode, bool loop) {
    zrModel* m = model_handles().resolve(object.model);
    if (m) m->setNodeEffect(mode, 100.0f, 100, "particle_fire1.tga", loop, false, false);
}

}  // namespace

int damage_texture_handle(int index) {
    if (index < 0 || index > 3) return -1;
    const bitmap* b = damage_bitmap(index);
    return b ? b->texture : -1;
}

void damage_textures_reset() {
    for (int i = 0; i < 4; ++i) damage_bitmap(i) = nullptr;
}

// Readies the object's model for showing damage: reloads it if the optimise setting changed,
// undoes an old break-up, then makes sure the object's overlay is loaded.
void dynamic::pick_damage_texture() {
    if (zrModel* m = model_handles().resolve(model)) {
        const uint8_t optimise = config.optimizeModels() ? 1 : 0;
        if (optimise != model_optimized) {
            // Loading may replace the model behind the handle, so the pointer must be resolved
            // again before it is used below.
            load_model(optimise != 0);
            m = model_handles().resolve(model);
        }
        // A running break-up is reset to the whole model, except for classes that leave a wreck,
        // which keep their broken state.
        const ::objdef* def = definition();
        if (m && !(def && def->leaves_ship_wreck()) && m->breakupClock != 0) m->resetState();
    }
    // An object that already holds an index from 0 to 3 keeps it and only fills an empty slot.
    // Otherwise a random one is drawn; index 2 loads the file numbered 3.
    if (damage_texture < 0 || damage_texture > 3 || !damage_bitmap(damage_texture)) {
        if (damage_texture < 0 || damage_texture > 3) damage_texture = crt::rand() % 4;
        const std::string name = "dama" + std::string("geL") + std::to_string(damage_texture + 1) + ".tga";
        // A texture that fails to load leaves its slot empty: tried again next time.
        damage_bitmap(damage_texture) = bitmap_load(name.c_str(), BITMAP_RENDERER_TEXTURE, BITMAP_FORMAT_8888, 0);
    }
    // An id of 0 counts as unassigned, so an object that already has one keeps it.
    if (multiplayer_program && mp_id == 0 && dynamics_import.mp_assign_id) mp_id = dynamics_import.mp_assign_id(this);
}

void set_beam_down_effect(dynamic& object) {
    explosion_particle_effect(object, 4, true);
    object.state = 13;
}

void set_beam_up_effect(dynamic& object) {
    explosion_particle_effect(object, 5, false);
    object.state = 12;
}

void set_death_effect(dynamic& person) {
    if (zrModel* m = model_handles().resolve(person.model)) m->setEffectDuration(30.0f);
    explosion_particle_effect(person, 6, false);
}
