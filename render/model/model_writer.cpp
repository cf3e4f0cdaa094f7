/*
 * Serialises a model description into the bytes of a model file. The magic and version come first,
 * then the node tree in pre-order with each node's mesh inline, then a second pre-order walk that
 * appends the tag blocks. Checks run while the tree is written; the first failure travels up as
 * false and the whole buffer is dropped. Only the root can carry bones and weights, because
 * children are always written as unskinned.
 */
#include "render/model/model_writer.h"

#include <cmath>

namespace {

// Rounds to the nearest millimetre, where a plain cast would cut off: 1.9996 becomes 2000, not
// 1999.
int32_t millimetres(float metres) { return static_cast<int32_t>(std::lround(double(metres) * 1000)); }

bool write_name(byte_writer& out, const std::string& name) {
    if (name.size() > 259) return false;
    write_mesh_name(out, name);
    return true;
}

// A tag string: a length of at least 1 with the terminating zero.
void write_tag_string(byte_writer& out, const std::string& text) {
    // The zero is part of the length: "gun" is stored as 4, three letters and the zero.
    out.i32(static_cast<int32_t>(text.size() + 1));
    out.bytes(text.data(), text.size());
    out.u8(0);
}

// Runs before any byte of the mesh is written. The arrays must agree in size because the file
// stores no separate counts for normals or weights.
bool mesh_fits(const model_mesh_desc& m, bool skinnedRoot) {
    const size_t n = m.positions.size();
    // Keeps the position and face counts within the 32-bit fields and the products below from
    // overflowing.
    if (n > INT32_MAX / 16 || m.faces.size() > INT32_MAX / 16) return false;
    if (n > 0) {
        if (m.flags & MESH_INDEXED_NORMALS) {
            if (m.normalIndices.size() != n) return false;
        } else {
            // With 12 positions and 20 faces, corner normals need 60 entries and position normals
            // need 12. Indexed normals win over the corner flag, here and in the writing.
            size_t wanted = (m.flags & MESH_CORNER_NORMALS) ? m.faces.size() * 3 : n;
            if (m.normals.size() != wanted) return false;
        }
        if (skinnedRoot && m.boneWeights.size() != n * 4) return false;
    }
    // Skin data on any other mesh is refused, since the writer would otherwise drop it silently.
    if (!skinnedRoot && (!m.boneWeights.empty() || !m.bones.empty())) return false;
    const bool materials = !(m.flags & (MESH_NO_MATERIALS | MESH_NO_MATERIALS_2));
    for (const zrFace& f : m.faces) {
        for (int c = 0; c < 3; ++c) {
            // Without positions the face's position indices are not checked; an empty texture
            // coordinate table lifts its check in the same way.
            if (n > 0 && f.position[c] >= n) return false;
            if (!m.uvs.empty() && f.uv[c] >= m.uvs.size()) return false;
        }
        if (materials && !m.materials.empty() && f.material >= m.materials.size()) return false;
    }
    for (const model_bone_desc& b : m.bones)
        if (b.name.size() > 255 || b.parent < -1 || b.parent >= static_cast<int32_t>(m.bones.size())) return false;
    return true;
}

bool write_mesh(byte_writer& out, const model_mesh_desc& m, bool skinnedRoot) {
    if (!mesh_fits(m, skinnedRoot) || !write_name(out, m.name)) return false;
    // The bit is left out of the stored flags; the position count written next shows an empty mesh
    // by being 0.
    out.u32(m.flags & ~uint32_t(MESH_NO_POSITIONS));
    out.i32(static_cast<int32_t>(m.positions.size()));
    out.i32(static_cast<int32_t>(m.uvs.size()));
    out.i32(static_cast<int32_t>(m.faces.size()));
    out.i32(static_cast<int32_t>(m.auxRecords.size()));
    out.i32(0);  // animations are counted by the animation reader
    out.i32(m.headerValue);
    // This extra word exists only for a skinned root, so the header's length depends on the file's
    // magic.
    if (skinnedRoot) out.i32(static_cast<int32_t>(m.bones.size()));

    const float lo[3] = {m.boundsMin.x, m.boundsMin.y, m.boundsMin.z};
    const float hi[3] = {m.boundsMax.x, m.boundsMax.y, m.boundsMax.z};
    for (float f : lo) out.f32(f);
    for (float f : hi) out.f32(f);
    if (!(m.flags & (MESH_NO_MATERIALS | MESH_NO_MATERIALS_2))) {
        out.i32(static_cast<int32_t>(m.materials.size()));
        for (const model_material_desc& mat : m.materials) {
            out.bytes(&mat.record, sizeof mat.record);
            for (const std::string& t : mat.textures)
                if (!write_name(out, t)) return false;
        }
    }
    for (const vec3f& p : m.positions) {
        // A packed position takes one word instead of three and is relative to the box, which is
        // why the box is written earlier.
        if (m.flags & MESH_PACKED) {
            out.u32(packPosition(p.x, p.y, p.z, lo, hi));
        } else {
            out.f32(p.x);
            out.f32(p.y);
            out.f32(p.z);
        }
    }
    for (const auto& uv : m.uvs) {
        out.f32(uv[0]);
        out.f32(uv[1]);
    }
    // Normals and weights are left out altogether for a mesh without positions, the one case in
    // which their sizes were not checked.
    if (!m.positions.empty()) {
        if (m.flags & MESH_INDEXED_NORMALS) {
            for (uint16_t n : m.normalIndices) out.u16(n);
        } else {
            for (const vec3f& n : m.normals) {
                out.f32(n.x);
                out.f32(n.y);
                out.f32(n.z);
            }
        }
        if (skinnedRoot)
            for (const zrBoneWeight& w : m.boneWeights) {
                out.i32(w.bone);
                out.f32(w.weight);
            }
    }
    for (const zrFace& f : m.faces) out.bytes(&f, sizeof f);
    for (const auto& a : m.auxRecords) out.bytes(a.data(), a.size());
    if (skinnedRoot) {
        for (size_t i = 0; i < m.bones.size(); ++i) {
            const model_bone_desc& b = m.bones[i];
            out.i32(static_cast<int32_t>(b.name.size() + 1));
            out.bytes(b.name.data(), b.name.size());
            out.u8(0);
            out.i32(static_cast<int32_t>(b.extras.size()));
            for (const std::string& e : b.extras) {
                // Unlike the bone's name, this length counts no terminating zero, and none is
                // written.
                out.i32(static_cast<int32_t>(e.size()));
                out.bytes(e.data(), e.size());
                zrMatrix identity;
                for (float f : identity.m) out.f32(f);
            }
            out.i32(b.parent);
            // The count is derived from the parent links, so the two can't disagree: parents -1,
            // 0, 0, 1 give the counts 2, 1, 0, 0.
            int32_t children = 0;
            for (const model_bone_desc& other : m.bones)
                if (other.parent == static_cast<int32_t>(i)) ++children;
            out.i32(children);
            out.f32(b.translation.x);
            out.f32(b.translation.y);
            out.f32(b.translation.z);
            for (float f : b.bind.m) out.f32(f);
        }
    }
    return true;
}

bool write_node(byte_writer& out, const model_node_desc& node, bool skinnedRoot) {
    // The limit also keeps the count within its 16-bit field.
    if (node.children.size() > 100) return false;
    for (float f : node.pivot) out.f32(f);
    out.u16(static_cast<uint16_t>(node.children.size()));
    if (!write_mesh(out, node.mesh, skinnedRoot)) return false;
    for (const model_node_desc& child : node.children)
        if (!write_node(out, child, false)) return false;
    return true;
}

void write_tags(byte_writer& out, const model_node_desc& node) {
    // A node without a tag block writes nothing of its own, but its children are still visited.
    if (node.tagBlock) {
        out.u32(MODEL_TAG_MAGIC);
        // An empty tag node name falls back to the name of the node's mesh.
        write_tag_string(out, node.tagNodeName.empty() ? node.mesh.name : node.tagNodeName);
        out.i32(static_cast<int32_t>(node.tags.size()));
        for (const model_tag_desc& tag : node.tags) {
            write_tag_string(out, tag.text);
            out.i32(15);
            out.i32(tag.word);
            out.i32(static_cast<int32_t>(tag.points.size()));
            // Stored as (a, b, c) with the point (-b, c, a) in millimetres.
            for (const vec3f& p : tag.points) {
                // The point (1, 2, 3) is stored as 3000, -1000, 2000, and (-b, c, a) turns that
                // back into (1, 2, 3).
                out.i32(millimetres(p.z));
                out.i32(millimetres(-p.x));
                out.i32(millimetres(p.y));
            }
        }
        out.i32(static_cast<int32_t>(node.children.size()));
    }
    for (const model_node_desc& child : node.children) write_tags(out, child);
}

}  // namespace

std::optional<std::vector<uint8_t>> model_file_bytes(const model_desc& model) {
    byte_writer out;
    out.u32(model.skinned ? MODEL_MAGIC_SKINNED : MODEL_MAGIC);
    out.i16(model.version);
    // The tags follow only when the whole tree was written, so a caller never receives a partial
    // file.
    if (!write_node(out, model.root, model.skinned)) return std::nullopt;
    write_tags(out, model.root);
    return out.take();
}
