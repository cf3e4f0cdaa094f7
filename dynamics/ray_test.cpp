// Segment tests against model groups and single triangles.
#include "dynamics/ray_test.h"

#include <array>
#include <cmath>

#include "core/core.h"
#include "dynamics/crash.h"
#include "dynamics/model_tags.h"
#include "render/render.h"
#include "world/world.h"

namespace {

zrVector ray_vec(const vec3d& v) { return {float(v.x), float(v.y), float(v.z)}; }

// Both ends beyond the same face of the box.
bool ray_outside_box(const zrVector& a, const zrVector& b, const zrVector& low, const zrVector& high) {
    // Only a quick rejection: false does not prove a hit, since a segment can pass a corner
    // diagonally without both ends lying beyond one face. The comparisons are strict, so an end
    // exactly on a face is not rejected.
    return (a.x < low.x && b.x < low.x) || (a.x > high.x && b.x > high.x) || (a.y < low.y && b.y < low.y) ||
           (a.y > high.y && b.y > high.y) || (a.z < low.z && b.z < low.z) || (a.z > high.z && b.z > high.z);
}

// The 12 triangles of a box (two per side) against the segment: the first
// one met ends the test.
bool ray_box_triangles(const zrVector& start, const zrVector& end, const zrVector& low, const zrVector& high,
                       float& best_t) {
    // Not normalized, so t below is a fraction of the segment and can be compared with best_t.
    const zrVector dir = end - start;
    const float lo[3] = {low.x, low.y, low.z};
    const float hi[3] = {high.x, high.y, high.z};
    int triangle = 0;
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            zrVector normal(0, 0, 0);
            (&normal.x)[axis] = side ? 1.0f : -1.0f;
            const float plane = side ? hi[axis] : lo[axis];
            // The two axes that span the side, taken cyclically: for axis 1 they are 2 and 0.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            // The side's four corners, in order around it.
            std::array<zrVector, 4> c;
            const float cu[4] = {lo[u], hi[u], hi[u], lo[u]};
            const float cv[4] = {lo[v], lo[v], hi[v], hi[v]};
            for (int k = 0; k < 4; ++k) {
                zrVector& p = c[size_t(k)];
                (&p.x)[axis] = plane;
                (&p.x)[u] = cu[k];
                (&p.x)[v] = cv[k];
            }
            const std::array<std::array<int, 3>, 2> tris{{{0, 1, 2}, {0, 2, 3}}};
            for (const auto& tri : tris) {
                const int number = triangle++;
                const float facing = normal.dot(dir);
                // Only sides facing the start count, so a segment starting inside the box meets
                // none of them. This also skips parallel sides, whose zero would otherwise be the
                // divisor of t.
                if (!(facing < 0)) continue;
                const zrVector& a = c[size_t(tri[0])];
                const zrVector& b = c[size_t(tri[1])];
                const zrVector& d = c[size_t(tri[2])];
                // For a box from -1 to 1 and a segment from (5, 0, 0) to (-5, 0, 0), the high x
                // side gives facing -10 and t = -4 / -10 = 0.4, the point (1, 0, 0). Its first
                // triangle is number 2, so the face is 6.
                const float t = (a - start).dot(normal) / facing;
                if (t < 0 || (best_t > 0 && t > best_t)) continue;
                const zrVector p = start + dir * t;
                // Inside when the point lies on the same side of all three edges.
                const float s0 = (b - a).cross(p - a).dot(normal);
                const float s1 = (d - b).cross(p - b).dot(normal);
                const float s2 = (a - d).cross(p - d).dot(normal);
                // Both signs are accepted because the corners run the same way round in u and v on
                // both sides, while the normal flips between low and high.
                const bool inside = (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
                if (!inside) continue;
                best_t = t;
                // Times three, to match ray_group, where a face is the position of the triangle's
                // first entry in the index list.
                crash_contact.face = 3 * number;
                crash_contact.normal = normal;
                // A box is convex, so a line enters it through one point only and no later side
                // can give a nearer entry.
                return true;
            }
        }
    }
    return false;
}

// The group's face normals, one per triangle of its mesh's lists, made on
// first use and kept with the group.
const std::vector<zrVector>& ray_face_normals(object_group& group, const zrMesh& mesh) {
    const size_t count = mesh.listIndices.size() / 3;
    // The triangle count alone decides whether the kept normals are reused; a mesh changed in
    // place with the same count keeps its old ones.
    if (group.face_normals.size() != count) {
        group.face_normals.assign(count, zrVector(0, 0, 0));
        for (size_t i = 0; i < count; ++i) {
            const size_t n = mesh.vertices.size();
            const uint16_t i0 = mesh.listIndices[3 * i], i1 = mesh.listIndices[3 * i + 1],
                           i2 = mesh.listIndices[3 * i + 2];
            // The zero normal stays in place so that later triangles keep their numbers. ray_group
            // skips the same triangles, so it is never reported.
            if (i0 >= n || i1 >= n || i2 >= n) continue;
            const zrVertex& a = mesh.vertices[i0];
            const zrVertex& b = mesh.vertices[i1];
            const zrVertex& c = mesh.vertices[i2];
            zrVector normal = zrVector(b.x - a.x, b.y - a.y, b.z - a.z).cross(zrVector(c.x - a.x, c.y - a.y, c.z - a.z));
            normal.normalize();
            group.face_normals[i] = normal;
        }
    }
    return group.face_normals;
}

// The segment taken from a parent's space into a sub-group's.
void ray_into_sub(const zrModel& part, zrVector& start, zrVector& end) {
    zrMatrix inverse;
    // Without an inverse the segment stays in the parent's space and is tested as it is.
    if (!zrMatrix::inverse(inverse, node_matrix(part))) return;
    // Both ends go through the same affine transform, which keeps fractions along the segment. A
    // best_t found in one group's space can therefore be compared directly in another's.
    start = start.transformed(inverse);
    end = end.transformed(inverse);
}

// Tests one group in two stages, then recurses into its sub-groups. With box_only the bounds,
// grown by margin, replace the mesh triangles and no sub-group is visited. The ends are passed by
// value, so each level moves its own copies.
bool ray_group(object_group& group, float& best_t, zrVector start, zrVector end, bool box_only, float margin) {
    zrModel* model = group_model(&group);
    vec3d low, high;
    const bool valid = group_compute_bounds(group, zrMatrix(), low, high);
    const zrVector margin_v(margin, margin, margin);
    const zrVector grown_low = ray_vec(low) - margin_v;
    const zrVector grown_high = ray_vec(high) + margin_v;

    // Box stage.
    bool inside = false;
    bool rejected = false;
    const zrMesh* mesh = model ? model->getMesh() : nullptr;
    if (box_only && valid) {
        if (ray_outside_box(start, end, grown_low, grown_high)) return false;
        // Tells the mesh stage to use the grown bounds; when no valid bounds were computed it
        // falls back to the mesh's own.
        inside = true;
    } else if (mesh) {
        const zrVector mlow(mesh->boundsMin[0], mesh->boundsMin[1], mesh->boundsMin[2]);
        const zrVector mhigh(mesh->boundsMax[0], mesh->boundsMax[1], mesh->boundsMax[2]);
        // Rules out only this group's own mesh. Sub-groups may reach outside these bounds, so they
        // are still tested below.
        rejected = ray_outside_box(start, end, mlow, mhigh);
    }

    // Mesh stage.
    bool found = false;
    // A group without at least one triangle never hits under box_only, even if its bounds are
    // valid.
    if (mesh && mesh->listIndices.size() > 2 && !rejected) {
        const zrVector box_low =
            inside ? grown_low : zrVector(mesh->boundsMin[0], mesh->boundsMin[1], mesh->boundsMin[2]);
        const zrVector box_high =
            inside ? grown_high : zrVector(mesh->boundsMax[0], mesh->boundsMax[1], mesh->boundsMax[2]);
        if (!ray_outside_box(start, end, box_low, box_high)) {
            // The mesh format carries no box-only marks: only `box_only` asks
            // for the box triangles.
            if (box_only) return ray_box_triangles(start, end, box_low, box_high, best_t);
            const zrVector dir = end - start;
            const std::vector<zrVector>& normals = ray_face_normals(group, *mesh);
            const size_t n = mesh->vertices.size();
            for (size_t i = 0; i + 2 < mesh->listIndices.size(); i += 3) {
                const uint16_t i0 = mesh->listIndices[i], i1 = mesh->listIndices[i + 1], i2 = mesh->listIndices[i + 2];
                // A triangle that repeats a vertex has no area to hit.
                if (i0 == i1 || i1 == i2 || i0 == i2) continue;
                if (i0 >= n || i1 >= n || i2 >= n) continue;
                const zrVertex& a = mesh->vertices[i0];
                const zrVertex& b = mesh->vertices[i1];
                const zrVertex& c = mesh->vertices[i2];
                float t = 0, u = 0, v = 0;
                if (!crash_ray_triangle(start, dir, {a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}, t, u, v))
                    continue;
                // The search goes on after a hit to find the nearest: with best_t at 0.6, a
                // triangle at 0.4 replaces it and one at 0.7 is skipped.
                if (t < 0 || t > 1 || (best_t > 0 && t > best_t)) continue;
                best_t = t;
                // The fifth triangle gives face 12 and normal 12 / 3 = 4. The normal stays in the
                // axes of the group that was hit.
                crash_contact.face = int(i);
                crash_contact.normal = normals[i / 3];
                found = true;
            }
        }
    }
    if (box_only) return found;
    for (object_group* sub : group.sub_groups) {
        if (!sub) continue;
        zrVector s = start, e = end;
        if (const zrModel* part = group_model(sub)) ray_into_sub(*part, s, e);
        // best_t is shared through the recursion, so a sub-group reports a hit only if it is no
        // farther than what was already found. The margin matters only to box_only, hence 0.
        if (ray_group(*sub, best_t, s, e, false, 0)) found = true;
    }
    return found;
}

}  // namespace

// Moller-Trumbore test of a line against both faces of a triangle. u and v come back still
// multiplied by det, and t is written only on a hit and is not limited to 0..1; callers check that
// range. For the triangle (0,0,0), (1,0,0), (0,1,0), origin (0.25, 0.25, 1) and direction (0, 0,
// -2), det is 2, u and v are 0.5 and t is 0.5.
bool crash_ray_triangle(const zrVector& origin, const zrVector& direction, const zrVector& v0, const zrVector& v1,
                        const zrVector& v2, float& t, float& u, float& v) {
    const zrVector e1 = v1 - v0;
    const zrVector e2 = v2 - v0;
    const zrVector p = direction.cross(e2);
    const float det = e1.dot(p);
    // Near zero the line is parallel to the triangle or the triangle has no area, and dividing by
    // det would be meaningless.
    if (det > -0.000001f && det < 0.000001f) return false;
    const zrVector s = origin - v0;
    u = s.dot(p);
    const zrVector q = s.cross(e1);
    v = direction.dot(q);
    if (det > 0) {
        if (u < 0 || u > det || v < 0 || u + v > det) return false;
    } else {
        // A negative det means the line comes from the other face, so the same limits apply with
        // their signs reversed.
        if (u > 0 || u < det || v > 0 || u + v < det) return false;
    }
    t = e2.dot(q) / det;
    return true;
}

bool crash_group_ray_test(object_group* group, float& best_t, const vec3d& start, const vec3d& end, bool box_only,
                          float margin) {
    // crash_contact is written only on a hit, so after false it still holds an earlier contact.
    if (!group) return false;
    return ray_group(*group, best_t, ray_vec(start), ray_vec(end), box_only, margin);
}
