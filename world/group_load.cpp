// Finding and building the cached groups of models.
#include <cmath>
#include <cstring>
#include <string>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "platform/platform.h"
#include "render/render.h"
#include "world/group.h"

namespace {

// The model file a name stands for: one trailing "C" of a scene name dropped.
std::string without_trailing_c(const char* name) {
    std::string s = name ? name : "";
    if (!s.empty() && s.back() == 'C') s.pop_back();
    return s;
}

float reach(const zrVector& origin, const zrVector& a, const zrVector& b) {
    return std::fmax((a - origin).length(), (b - origin).length());
}

void delete_model(zrModel* model) { delete model; }

// A sub-group per sub-object, each with the sub-object as its model.
void add_sub_groups(object_group& group, zrModel& model) {
    for (int i = 0; i < model.getChildCount(); ++i) {
        zrModel* part = model.getChild(i);
        if (!part) continue;
        object_group* sub = group_create("");
        if (!sub) return;
        sub->model = model_handles().insert(part);
        sub->radius = reach({0, 0, 0}, part->boundsMin, part->boundsMax);
        add_sub_groups(*sub, *part);
        group.sub_groups.push_back(sub);
    }
}

}  // namespace

zrModel* group_model(const object_group* group) { return group ? model_handles().resolve(group->model) : nullptr; }

object_group* group_load_3dc(const char*, region*, const void*) { return nullptr; }

object_group* group_find_or_load(const char* name) {
    const std::string wanted = without_trailing_c(name);
    for (object_group* g = group_list_newest; g; g = g->older)
        if (platform::equal_nocase(g->name.c_str(), wanted.c_str())) return g;
    if (name && std::strcmp(name, "NULL.3DC") == 0) return group_load_3dc(name, nullptr, nullptr);
    return group_load_model_group(name);
}

object_group* group_load_model_group(const char* name) {
    const std::string file = without_trailing_c(name);
    // The models the groups hold are deleted through the object code's hook.
    if (!model_release) model_release = delete_model;
    auto* model = new zrModel();
    if (file.empty() || !model->load(file.c_str(), nullptr, false) || !model->getMesh()) {
        delete model;
        return group_load_3dc(name, nullptr, nullptr);
    }
    if (program_log && log_level > 3) log_printf("Loading group %s\n", file.c_str());
    object_group* group = group_create(file);
    if (!group) {
        delete model;
        return nullptr;
    }
    group->radius = reach(model->position, model->boundsMin, model->boundsMax);
    group->model = model_handles().insert(model);
    add_sub_groups(*group, *model);
    group_link(group);
    return group;
}
