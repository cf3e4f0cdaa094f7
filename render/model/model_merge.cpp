// Node merging: a static model of many parts becomes one node with one mesh,
// so it is drawn as a single mesh. The merge runs once, right after the file
// was read and before any geometry is built.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include "render/gfx.h"
#include "render/model/model.h"

namespace {

// What 16-bit face indices can name; a merged table larger than that is not
// made (one index value is kept free to mean "none").
constexpr int64_t index_limit = 0xFFFF;

// Per-face (corner) normals as the geometry builder reads them: indexed
// normals win over the per-face flag.
bool corner_normals(const zrMesh& m) {
    return (m.flags & MESH_CORNER_NORMALS) && !(m.flags & MESH_INDEXED_NORMALS);
}

// The data the reader left is whole: geometry already built (a mesh shared
// with a tree prepared before) has let go of its faces and normals.
bool mesh_complete(const zrMesh& m) {
    if (m.geometryBuilt) return false;
    const int words = (m.flags & MESH_PACKED) ? 1 : 3;
    if (m.positions.size() != size_t(m.vertexCount) * words) return false;
    if (m.faces.size() != size_t(m.faceCount) || m.uvs.size() != size_t(m.uvCount) * 2) return false;
    if (m.materials.size() != size_t(m.materialCount)) return false;
    if (m.vertexCount == 0) return true;
    if (m.flags & MESH_INDEXED_NORMALS) return m.normalIndices.size() == size_t(m.vertexCount);
    const size_t normals = corner_normals(m) ? size_t(m.faceCount) * 3 : size_t(m.vertexCount);
    return m.normals.size() == normals * 3;
}

// The vertices the builder will weld from one mesh: corners with the same
// position, texture pair and (per-face normals) normal share one. Transformed
// copies of equal normals stay equal, so the sum over the nodes bounds the
// merged mesh's count from above.
int64_t welded_vertices(const zrMesh& m) {
    if (m.vertexCount == 0) return 0;
    const bool corners = corner_normals(m);
    std::vector<std::tuple<uint16_t, uint16_t, float, float, float>> keys;
    keys.reserve(m.faces.size() * 3);
    for (size_t f = 0; f < m.faces.size(); ++f)
        for (int c = 0; c < 3; ++c) {
            float n[3] = {0, 0, 0};
            if (corners) std::memcpy(n, &m.normals[(f * 3 + c) * 3], sizeof n);
            keys.emplace_back(m.faces[f].position[c], m.faces[f].uv[c], n[0], n[1], n[2]);
        }
    std::sort(keys.begin(), keys.end());
    return std::unique(keys.begin(), keys.end()) - keys.begin();
}

// Normal of position `p` of a mesh with one normal per position.
zrVector position_normal(const zrMesh& m, int p) {
    if (m.flags & MESH_INDEXED_NORMALS) {
        const vec3f& n = normal_table()[m.normalIndices[size_t(p)]];
        return {n.x, n.y, n.z};
    }
    const float* n = &m.normals[size_t(p) * 3];
    return {n[0], n[1], n[2]};
}

struct merge_totals {
    int64_t positions = 0, faces = 0, materials = 0, uvs = 0, welded = 0;
    bool cornerNormals = false;
    bool animated = false;
    bool incomplete = false;
};

// Pre-order over the nodes with a mesh; a node without one ends its branch.
void count_tree(const zrModel& node, merge_totals& t) {
    const zrMesh* m = node.getMesh();
    if (!m) return;
    if (m->animationCount != 0) t.animated = true;
    if (!mesh_complete(*m)) t.incomplete = true;
    t.positions += m->vertexCount;
    // Faces of a mesh without positions draw nothing; merged, they would
    // name the positions of other nodes.
    if (m->vertexCount > 0) t.faces += m->faceCount;
    t.materials += m->materialCount;
    t.uvs += m->uvCount;
    if (corner_normals(*m)) t.cornerNormals = true;
    if (!t.incomplete) t.welded += welded_vertices(*m);
    for (int i = 0; i < node.childCount; ++i) count_tree(*node.children[i], t);
}

struct merge_copy {
    zrModel* root;
    zrMesh* out;
    zrMatrix modelWorld;  // what the root's children stand in
    int64_t p = 0, f = 0, m = 0, c = 0;
};

// `parentT`: the parent's transform into the root's space.
void copy_node(merge_copy& run, zrModel& node, const zrMatrix& parentT) {
    zrMesh* mesh = node.getMesh();
    if (!mesh) return;
    zrMesh& out = *run.out;

    zrMatrix T;  // into the root's space; the root itself stays where it is
    if (&node != run.root) {
        zrMatrix P;
        if (!(node.nodeFlags & 1)) P = parentT;
        T = P;
        T = T * node.pivot;        // pivot x P
        T = T * node.localMatrix;  // localMatrix x pivot x P
        node.pivot.setIdentity();
        node.localMatrix.setIdentity();
    }
    // Normals turn with T: no translation, each axis row of unit length.
    zrMatrix N = T;
    N.clearTranslation();
    for (int row = 0; row < 3; ++row) {
        float* r = &N.m[row * 4];
        const float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        if (len > 0)
            for (int k = 0; k < 3; ++k) r[k] /= len;
    }

    const bool hasPositions = mesh->vertexCount > 0;
    const bool hasMaterials = mesh->materialCount > 0;
    const bool hasUvs = mesh->uvCount > 0;
    const int64_t faceStart = run.f;
    if (hasPositions) {
        for (size_t i = 0; i < mesh->faces.size(); ++i) {
            zrFace face = mesh->faces[i];
            for (int k = 0; k < 3; ++k) {
                face.position[k] = static_cast<uint16_t>(face.position[k] + run.p);
                // Indices into an empty table name nothing in the merged one either.
                face.uv[k] = hasUvs ? static_cast<uint16_t>(face.uv[k] + run.c) : uint16_t(index_limit);
            }
            face.material = hasMaterials ? static_cast<uint16_t>(face.material + run.m) : uint16_t(index_limit);
            out.faces[size_t(run.f) + i] = face;
        }
    }

    for (int i = 0; i < mesh->materialCount; ++i) {
        const zrMaterial& material = mesh->materials[size_t(i)];
        out.materials[size_t(run.m) + i] = material;
        if (gfx)
            for (int32_t t : material.textures)
                if (t >= 0) gfx->addTextureRef(t);
        if (size_t(i) < mesh->sections.size()) {
            zrSection s = mesh->sections[size_t(i)];
            s.firstIndex += static_cast<int32_t>(run.f);
            s.minVertex += static_cast<int32_t>(run.p);
            out.sections[size_t(run.m) + i] = s;
        }
    }

    // Packed positions are unpacked against the mesh's own box.
    for (int i = 0; i < mesh->vertexCount; ++i) {
        const zrVector v = mesh->position(i).transformed(T);
        float* to = reinterpret_cast<float*>(&out.positions[size_t(run.p + i) * 3]);
        to[0] = v.x;
        to[1] = v.y;
        to[2] = v.z;
    }

    auto store_normal = [&](size_t at, const zrVector& n) {
        const zrVector turned = n.transformed(N);
        out.normals[at * 3] = turned.x;
        out.normals[at * 3 + 1] = turned.y;
        out.normals[at * 3 + 2] = turned.z;
    };
    if (hasPositions) {
        if (out.flags & MESH_CORNER_NORMALS) {
            // Per-face normals in the merged mesh: a mesh with one normal per
            // position repeats it at every corner that names the position.
            for (size_t i = 0; i < mesh->faces.size(); ++i)
                for (int k = 0; k < 3; ++k) {
                    const size_t corner = size_t(faceStart + int64_t(i)) * 3 + size_t(k);
                    if (corner_normals(*mesh)) {
                        const float* n = &mesh->normals[(i * 3 + size_t(k)) * 3];
                        store_normal(corner, {n[0], n[1], n[2]});
                    } else {
                        store_normal(corner, position_normal(*mesh, mesh->faces[i].position[k]));
                    }
                }
        } else {
            for (int i = 0; i < mesh->vertexCount; ++i) store_normal(size_t(run.p + i), position_normal(*mesh, i));
        }
    }

    std::copy(mesh->uvs.begin(), mesh->uvs.end(), out.uvs.begin() + run.c * 2);

    run.p += mesh->vertexCount;
    if (hasPositions) run.f += mesh->faceCount;
    run.m += mesh->materialCount;
    run.c += mesh->uvCount;

    if (&node != run.root) {
        for (const zrTag* t = node.tags; t; t = t->next) {
            zrTag copy(*t);  // without the effect or emitter of the original
            for (int i = 0; i < 4; ++i) copy.points[i] = copy.points[i].transformed(T);
            run.root->addTag(&copy);
        }
    }
    const zrMatrix& childrenP = &node == run.root ? run.modelWorld : T;
    for (int i = 0; i < node.childCount; ++i) copy_node(run, *node.children[i], childrenP);
}

}  // namespace

bool zrModel::mergeTree() {
    merge_totals totals;
    count_tree(*this, totals);
    if (!mesh || totals.animated) return false;
    if (totals.incomplete || totals.positions > index_limit || totals.uvs > index_limit ||
        totals.materials >= index_limit || totals.welded > index_limit) {
        // Prepared node by node instead, like an animated model.
        log_printf("Model %s is not merged: its parts pass 16-bit indices\n", fileName.c_str());
        return false;
    }

    auto* merged = new zrMesh;
    merged->name = "Optimized";
    merged->vertexCount = static_cast<int32_t>(totals.positions);
    merged->faceCount = static_cast<int32_t>(totals.faces);
    merged->materialCount = static_cast<int32_t>(totals.materials);
    merged->uvCount = static_cast<int32_t>(totals.uvs);
    if (totals.cornerNormals) merged->flags |= MESH_CORNER_NORMALS;
    if (totals.positions == 0) merged->flags |= MESH_NO_POSITIONS;
    merged->positions.resize(size_t(totals.positions) * 3);
    merged->normals.resize((totals.cornerNormals ? size_t(totals.faces) * 3 : size_t(totals.positions)) * 3);
    merged->uvs.resize(size_t(totals.uvs) * 2);
    merged->materials.resize(size_t(totals.materials));
    merged->sections.resize(size_t(totals.materials));
    merged->faces.resize(size_t(totals.faces));

    merge_copy run{this, merged, {}};
    // The root's children stand in the renderer's current model-world space
    // (the identity on the console device).
    if (gfx) gfx->getMWM(&run.modelWorld);
    copy_node(run, *this, run.modelWorld);

    releaseMeshes();
    mesh = merged;
    merged->refCount = 1;

    for (int i = 0; i < childCount; ++i) {
        if (!childNotOwned[i]) delete children[i];
        children[i] = nullptr;
        childNotOwned[i] = 0;
    }
    childCount = 0;

    zrVector lo(1e20f, 1e20f, 1e20f), hi(-1e20f, -1e20f, -1e20f);
    for (int i = 0; i < merged->vertexCount; ++i) {
        const zrVector v = merged->position(i);
        lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
        hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
    }
    boundsMin = lo;
    boundsMax = hi;
    const float box[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    std::copy(box, box + 3, merged->boundsMin);
    std::copy(box + 3, box + 6, merged->boundsMax);

    updateTransforms(0);
    zrVector accMin(1e20f, 1e20f, 1e20f), accMax(-1e20f, -1e20f, -1e20f);
    computeBounds(accMin, accMax);
    return true;
}
