#pragma once
// Model tags seen from the object code: counting the tags of one type in a
// model tree and collecting their point pairs in world axes (the hardpoints
// object set-up caches per class), and finding one tag of one node.
//
// Model axes to world axes: a model point (x, y, z) is the world point
// (z, -x, y) (world z is up).
#include <cstdint>

#include "core/core.h"
#include "render/render.h"

struct dynamic;

// A model point through `matrix`, in world axes.
vec3d tag_point_to_world(const zrVector& point, const zrMatrix& matrix);

// Adds the number of tags of `type` in `node` and all its descendants to
// `counter`. A null node adds nothing.
void model_count_tags(int type, int16_t& counter, const zrModel* node);

// Writes the world pair (point A, point B) of every tag of `type` in `node`
// and its descendants at `cursor`, one pair (two vec3d) per tag, in the
// order model_count_tags counts them; `matrix` places `node`, each child is
// placed by its own placement (node_matrix) and then its parent's. For types 6 and 8 point
// A is moved 0.002 towards point B. A pair of zero length is kept and, with
// the debug log open, logged with the object's name ("<unkown object>"
// without one). The caller counts first and gives room for that many pairs.
void model_collect_tag_vectors(int type, vec3d*& cursor, const zrModel* node, const zrMatrix& matrix,
                               const dynamic* object);

// The world points of the first tag of `type` of that one node (its
// children are not searched); false for a null node or no such tag.
bool model_tag_vectors(const zrModel* node, vec3d& a, vec3d& b, int type, const zrMatrix& matrix);

// A node's placement in its parent's space: its local matrix, then the
// placement its file gave it (the pivot). The root's is the matrix callers
// pass for a whole model.
zrMatrix node_matrix(const zrModel& node);

// p x first x then: `first` applied first (a child's local matrix, then its
// parent's).
zrMatrix matrix_then(const zrMatrix& first, const zrMatrix& then);
