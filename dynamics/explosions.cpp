// A destroyed object's model: its explosion definition and its break-up (see
// explosions.h).
#include "dynamics/explosions.h"

#include <optional>

#include "core/core.h"
#include "dynamics/handles.h"
#include "dynamics/object.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "render/render.h"

std::string explosion_defs_file_name = "qvxpl.ini";

namespace {

// The file is a few kilobytes; anything far larger is not one.
constexpr uint64_t explosion_defs_max_bytes = 1u << 20;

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
