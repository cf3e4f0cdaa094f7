// Gun mounts: built from the model's "turret" nodes on the first query, and
// steered towards the angles the aiming code asks for.
#include "dynamics/gun_mounts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dynamics/handles.h"
#include "dynamics/launch_services.h"
#include "dynamics/model_tags.h"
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

// The node's placement in the model: its own placement, then each parent's
// up to the root (or up to a node that ignores its parent's), as the model's
// update builds its world matrix, but from the placements themselves, so
// that it holds before the first draw.
zrMatrix placement_in_model(const zrModel* node) {
    zrMatrix m = node_matrix(*node);
    for (const zrModel* n = node; n->parent && !(n->nodeFlags & 1); n = n->parent)
        m = matrix_then(m, node_matrix(*n->parent));
    return m;
}

// Yaw back within -180..180 after a step past either end.
float wrapped_yaw(float yaw) {
    if (yaw > 180.0f) return yaw - 360.0f;
    if (yaw < -180.0f) return yaw + 360.0f;
    return yaw;
}

}  // namespace

bool gun_mount_tag_vectors(dynamic& object, int mount, int muzzle, vec3d& position, vec3d& direction) {
    if (mount < 0 || mount >= 12 || muzzle < 0) return false;
    gun_mount& m = object.gun_mounts[mount];
    const zrModel* barrel = zrModel::fromHandle(m.pitch_node);
    if (!barrel) return false;
    const int32_t key = m.tag_key;
    int seen = 0;
    const zrTag* tag = nullptr;
    for (const zrTag* t = barrel->tags; t && !tag; t = t->next)
        if (t->kind == key && seen++ == muzzle) tag = t;
    if (!tag) return false;
    const zrMatrix placement = placement_in_model(barrel);
    const vec3d p = tag_point_to_world(tag->points[0], placement);
    const vec3d q = tag_point_to_world(tag->points[1], placement);
    if (!m.reserved_190) {
        // The pitch limits count from a level barrel: a barrel modelled
        // raised or lowered has that elevation taken off both, once.
        m.reserved_190 = 1;
        if (p.z != q.z) {
            const vec3d along = vec3d_sub(q, p);
            const vec3d level{along.x, along.y, 0};
            const double cosine =
                std::clamp(double(vec3d_dot(vec3d_normalize(along), vec3d_normalize(level))), -1.0, 1.0);
            const float degrees = float(std::acos(cosine) * 180.0 / M_PI);
            m.pitch_min = m.pitch_min - degrees;
            m.pitch_max = m.pitch_max - degrees;
        }
    }
    position = p;
    direction = q;
    return true;
}

void aim_gun_mounts(dynamic& object, dynamic* target, int set, int mount) {
    if (!object.gun_mount_present(set, mount)) return;
    const int index = 4 * set + mount;
    gun_mount& m = object.gun_mounts[index];
    bool aimed = false;
    for (int k = 0; k < 4; ++k) {
        if (!target) {
            m.steer(0, 0.1f);
            continue;
        }
        vec3d p, q;
        if (!gun_mount_tag_vectors(object, index, k, p, q)) continue;
        if (p.z < 0 && m.pitch_max > 0) {
            // A mount hanging under the hull swings below it, not above.
            m.pitch_min = -float(m.pitch_max);
            m.pitch_max = 0;
        }
        if (aimed) continue;
        aimed = true;
        const vec3d d = vec3d_normalize(vec3d_sub(q, p));
        const vec3d muzzle_offset = obj_transform_rotate(p, object.transform);
        const vec3d to_target = obj_transform_unrotate(
            vec3d_sub(vec3d_sub(target->position, object.position), muzzle_offset), object.transform);
        const vec3d across = vec3d_cross(vec3d_normalize({to_target.x, to_target.y, 0}), d);
        m.steer(m.pitch, m.yaw + 100.0f * float(across.z));
        vec3d up = vec3d_cross(vec3d_normalize({to_target.x, 0, to_target.z}), d);
        // Facing rearwards, the barrel elevates the other way round.
        if (std::fabs(float(m.yaw)) >= 90.0f) up = vec3d_scale(up, -1.0f);
        m.steer(m.pitch + 100.0f * float(up.y), m.yaw);
        m.yaw = wrapped_yaw(m.yaw);
    }
}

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
