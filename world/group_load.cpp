// Finding and building the cached groups of models.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "render/render.h"
#include "world/group.h"
#include "world/group_file.h"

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
        // The scene loader would give no group for the name either; a class
        // whose model is missing is drawn without one instead of ending the
        // game.
        return nullptr;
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

object_group* group_from_model(const char* file) {
    if (!file) return nullptr;
    for (object_group* g = group_list_newest; g; g = g->older)
        if (platform::equal_nocase(g->name.c_str(), file)) return g;
    int count = 0;
    std::vector<std::string> names;
    std::vector<zrModel*> instances = model_load_instances(file, &count, &names);
    // The loaded, placed models are only read here.
    struct free_models {
        std::vector<zrModel*>& models;
        ~free_models() {
            for (zrModel* m : models) delete m;
        }
    } free_instances{instances};
    if (count == 0) return nullptr;
    object_group* group = group_create(file);
    if (!group) return nullptr;
    group->flags = group_from_model_list;
    for (int i = 0; i < count; ++i) {
        const zrModel* instance = instances[size_t(i)];
        if (!instance) continue;  // its model file is missing (the graphics log says which)
        bool is_class = false;
        for (const object_class_entry& c : object_class_list)
            if (platform::equal_nocase(c.name.c_str(), names[size_t(i)].c_str())) is_class = true;
        if (!is_class) continue;
        auto* member = new object_core;
        if (object_group* model = group_find_or_load(names[size_t(i)].c_str())) member->group = model->handle;
        // Rows 0-2 the axes, row 3 the position.
        const float* m = instance->localMatrix.m;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) member->transform.r[3 * i + j] = m[4 * j + i];
        member->transform.origin.set(m[12], m[13], m[14]);
        member->position = member->transform.origin;
        group_add_static(*group, member);
    }
    group_link(group);
    return group;
}

namespace {

void widen(vec3d& min, vec3d& max, bool& any, const zrVector& p) {
    if (!any) {
        min = max = vec3d(p.x, p.y, p.z);
        any = true;
        return;
    }
    min.set(std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z));
    max.set(std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z));
}

void node_vertices(const zrModel& node, const zrMatrix& transform, vec3d& min, vec3d& max, bool& any) {
    const zrMesh* mesh = node.getMesh();
    if (!mesh) return;
    for (const zrVertex& v : mesh->vertices) widen(min, max, any, transform.transformPoint({v.x, v.y, v.z}));
    // Skinned meshes keep their points elsewhere: their box stands in.
    if (mesh->vertices.empty() && mesh->vertexCount > 0)
        for (int corner = 0; corner < 8; ++corner)
            widen(min, max, any,
                  transform.transformPoint({corner & 1 ? mesh->boundsMax[0] : mesh->boundsMin[0],
                                            corner & 2 ? mesh->boundsMax[1] : mesh->boundsMin[1],
                                            corner & 4 ? mesh->boundsMax[2] : mesh->boundsMin[2]}));
}

void group_vertices(const object_group& group, const zrMatrix& transform, vec3d& min, vec3d& max, bool& any) {
    if (const zrModel* model = group_model(&group)) node_vertices(*model, transform, min, max, any);
    for (const object_group* sub : group.sub_groups) {
        const zrModel* part = group_model(sub);
        if (!part) continue;
        group_vertices(*sub, matrix_then(node_matrix(*part), transform), min, max, any);
    }
}

}  // namespace

bool group_compute_bounds(object_group& group, const zrMatrix& transform, vec3d& min, vec3d& max) {
    if (!(group.flags & group_bounds_computed)) {
        bool any = false;
        group_vertices(group, transform, group.box_min, group.box_max, any);
        // The extreme points share the group's point cache: they are made again.
        group.flags = int16_t((group.flags | group_bounds_computed) & ~group_extremes_computed);
        if (any) group.flags |= group_bounds_valid;
    }
    if (!(group.flags & group_bounds_valid)) return false;
    min = group.box_min;
    max = group.box_max;
    return true;
}

bool group_member_bounds(object_core& member, vec3d& min, vec3d& max) {
    if (member.box_state == 1) return false;
    if (member.box_state != 2) {
        object_group* group = group_from_handle(member.group);
        if (!group) return false;
        member.box_state = 1;
        vec3d low, high;
        if (!group_compute_bounds(*group, zrMatrix(), low, high)) {
            member.box_state = 0;
            return false;
        }
        // World x from model z, world y from -model x, world z from model y.
        member.box_min = vec3d(low.z, -high.x, low.y);
        member.box_max = vec3d(high.z, -low.x, high.y);
        member.box_state = 2;
    }
    min = member.box_min;
    max = member.box_max;
    return true;
}
