/*
 * Walks model trees and turns the tags found there into point pairs in world axes. The caller
 * counts the tags of a type first, makes room for two points each, then collects them; both walks
 * take a node's own tags before its children, so counts and pairs agree. Placement is carried down
 * the tree as a matrix, each child's own combined with its parent's. Nothing is kept between
 * calls.
 */
#include "dynamics/model_tags.h"

#include "core/core.h"
#include "dynamics/object.h"
#include "gamedata/gamedata.h"

namespace {

// The name the zero-length line gives an object: its class's model name
// until object names exist.
const char* object_label(const dynamic* object) {
    if (!object) return "<unkown object>";
    const int index = object->class_index;
    if (index < 0 || size_t(index) >= object_class_list.size()) return "<unkown object>";
    return object_class_list[size_t(index)].name.c_str();
}

}  // namespace

zrMatrix matrix_then(const zrMatrix& first, const zrMatrix& then) {
    zrMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += first.m[4 * r + k] * then.m[4 * k + c];
            out.m[4 * r + c] = sum;
        }
    return out;
}

zrMatrix node_matrix(const zrModel& node) {
    zrMatrix local, pivot;
    node.getLocalMatrix(&local);
    node.getPivotMatrix(&pivot);
    return matrix_then(local, pivot);
}

vec3d tag_point_to_world(const zrVector& point, const zrMatrix& matrix) {
    const zrVector p = matrix.transformPoint(point);
    // The model point (1, 2, 3) under an identity matrix becomes the world point (3, -1, 2).
    return {double(p.z), -double(p.x), double(p.y)};
}

// counter is added to and not reset, so the caller gives it its start value.
void model_count_tags(int type, int16_t& counter, const zrModel* node) {
    if (!node) return;
    for (const zrTag* t = node->tags; t; t = t->next)
        if (t->kind == type) ++counter;
    for (int i = 0; i < node->getChildCount(); ++i) model_count_tags(type, counter, node->getChild(i));
}

void model_collect_tag_vectors(int type, vec3d*& cursor, const zrModel* node, const zrMatrix& matrix,
                               const dynamic* object) {
    if (!node) return;
    for (const zrTag* t = node->tags; t; t = t->next) {
        if (t->kind != type) continue;
        vec3d a = tag_point_to_world(t->points[0], matrix);
        const vec3d b = tag_point_to_world(t->points[1], matrix);
        if (type == TAG_TURRET || type == TAG_GUN) a += vec3d_scale(vec3d_normalize(vec3d_sub(b, a)), 0.002f);
        // Written as a negation so that a length that is not a number is logged too.
        if (!(vec3d_length(vec3d_sub(b, a)) > 0) && program_log)
            log_printf("Zero Length Tag Vector in %s", object_label(object));
        cursor[0] = a;
        cursor[1] = b;
        // cursor is a reference, so the children write on behind this node's pairs.
        cursor += 2;
    }
    for (int i = 0; i < node->getChildCount(); ++i) {
        const zrModel* child = node->getChild(i);
        if (!child) continue;
        model_collect_tag_vectors(type, cursor, child, matrix_then(node_matrix(*child), matrix), object);
    }
}

bool model_tag_vectors(const zrModel* node, vec3d& a, vec3d& b, int type, const zrMatrix& matrix) {
    if (!node) return false;
    for (const zrTag* t = node->tags; t; t = t->next) {
        if (t->kind != type) continue;
        a = tag_point_to_world(t->points[0], matrix);
        b = tag_point_to_world(t->points[1], matrix);
        return true;
    }
    return false;
}
