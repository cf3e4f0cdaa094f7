// Gun mounts: built from the model's "turret" nodes on the first query, and
// steered towards the angles the aiming code asks for.
#include "dynamics/gun_mounts.h"

#include <algorithm>
#include <cstring>

#include "dynamics/handles.h"
#include "dynamics/object.h"
#include "render/render.h"

namespace {

bool name_has(const zrModel* node, const char* word) {
    const char* name = node->getMeshName();
    return name && std::strstr(name, word);
}

bool has_tag(const zrModel* node, int type) {
    for (int i = 0; i < node->getTagCount(); ++i)
        if (const zrTag* t = node->getTag(i); t && t->kind == type) return true;
    return false;
}

// The node's rotation replaced by a turn of `degrees` about one axis; its
// translation stays.
void set_turn(platform::handle32 handle, float degrees, bool about_y) {
    zrModel* node = zrModel::fromHandle(handle);
    if (!node) return;
    zrMatrix m;
    node->getLocalMatrix(&m);
    const zrVector at = m.getTranslation();
    m = zrMatrix();
    if (about_y) m.rotateY(degrees);
    else m.rotateX(degrees);
    m.setTranslation(at);
    node->setLocalMatrix(&m);
}

}  // namespace

bool node_has_weapon_tag(const zrModel* node, int tag_type) {
    if (!node) return false;
    const char* word = tag_type == 3 ? "missile" : (tag_type == 6 || tag_type == 8) ? "gun" : nullptr;
    if (word && name_has(node, word) && has_tag(node, tag_type)) return true;
    for (int i = 0; i < node->getChildCount(); ++i)
        if (node_has_weapon_tag(node->getChild(i), tag_type)) return true;
    return false;
}

void gun_mount::init(zrModel* turret, zrModel* barrel, int tag_type) {
    yaw_node = turret ? turret->handle() : platform::handle32{};
    pitch_node = barrel ? barrel->handle() : platform::handle32{};
    yaw = pitch = 0;
    pitch_min = 0;
    pitch_max = 45.0f;
    point_count = 0;
    collect_points(barrel);
    present = 1;
    built = 0;
    reserved_190 = 0;
    tag_key = tag_type;
}

void gun_mount::collect_points(zrModel* node) {
    if (!node) return;
    for (int i = 0; i < node->getChildCount() && point_count < 8; ++i) {
        zrModel* child = node->getChild(i);
        if (!child) continue;
        zrMatrix m;
        child->getLocalMatrix(&m);
        vectors[point_count++].set(m.getTranslation());
        collect_points(child);
    }
}

void gun_mount::apply_points(zrModel* node, int& counter) {
    if (!node) return;
    zrMatrix turn;
    turn.rotateY(yaw);
    for (int i = 0; i < node->getChildCount() && counter < point_count && counter < 8; ++i) {
        zrModel* child = node->getChild(i);
        if (!child) continue;
        zrVector p = vectors[counter++].get();
        p.transform(turn);
        zrMatrix m;
        child->getLocalMatrix(&m);
        m.setTranslation(p);
        child->setLocalMatrix(&m);
        apply_points(child, counter);
    }
}

void gun_mount::steer(float pitch_demand, float yaw_demand) {
    if (pitch_demand == 0 && yaw_demand == 0) return;
    yaw += (yaw_demand - yaw) / 4;
    set_turn(yaw_node, yaw, true);
    pitch += (pitch_demand - pitch) / 4;
    pitch = std::clamp(float(pitch), float(pitch_min), float(pitch_max));
    int counter = 0;
    apply_points(zrModel::fromHandle(pitch_node), counter);
    // The barrel's elevation is set, not added: a mount steered every frame
    // must not wind up.
    set_turn(pitch_node, -pitch, false);
}

bool dynamic::collect_turret_mounts(zrModel* node, int& count, int set, int tag_type) {
    if (count >= 4 || !node) return false;
    if (name_has(node, "turret")) return true;
    for (int i = 0; i < node->getChildCount() && count < 4; ++i) {
        zrModel* turret = node->getChild(i);
        if (!turret || !collect_turret_mounts(turret, count, set, tag_type)) continue;
        for (int j = 0; j < turret->getChildCount() && count < 4; ++j) {
            zrModel* barrel = turret->getChild(j);
            if (!barrel || !node_has_weapon_tag(barrel, tag_type)) continue;
            gun_mounts[4 * set + count].init(turret, barrel, tag_type);
            ++count;
        }
    }
    return false;
}

bool dynamic::gun_mount_present(int set, int barrel) {
    if (set < 0 || set > 2 || barrel < 0 || barrel > 3) return false;
    if (!has_gun_mounts) {
        has_gun_mounts = 1;
        static constexpr int tag_types[3] = {8, 6, 3};
        zrModel* root = model_handles().resolve(model);
        for (int s = 0; s < 3; ++s) {
            int count = 0;
            collect_turret_mounts(root, count, s, tag_types[s]);
        }
    }
    return gun_mounts[4 * set + barrel].present != 0;
}
