// From the stored positions, normals and texture coordinates, which faces
// index separately, to unique vertices, 16-bit indices by material section
// and, for skinned and naval meshes, triangle strips; then the device buffers.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/platform.h"
#include "render/gfx.h"
#include "render/gfx_log.h"
#include "render/mesh/mesh.h"

namespace {

// Indices run from 0 to 65535, so a mesh may hold exactly 65536 unique vertices; buildGeometry
// refuses the next one.
constexpr int max_vertices = 65536;  // what 16-bit indices can name

// The key of a corner for welding: equal keys are exactly the corners that
// the first-match search of the welding rule would join. Normals compare as
// floats, so -0 and +0 are one key.
struct corner_key {
    uint16_t position;
    uint16_t uv;
    uint32_t normal[3];
    bool operator==(const corner_key&) const = default;
};

struct corner_hash {
    size_t operator()(const corner_key& k) const {
        // Position and texture index fill separate 16-bit halves, so they cannot overlap before
        // the normal bits are mixed in. The last shift folds high bits down, where a table that
        // uses the low bits can see them.
        uint64_t h = uint64_t(k.position) << 16 | k.uv;
        for (uint32_t n : k.normal) h = (h ^ n) * 0x100000001B3ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

uint32_t float_key(float f) {
    // -0 compares equal to 0, so both signs give key 0 although their bits differ. NaN falls
    // through to its raw bits, which is why buildGeometry keeps such corners out of the table
    // itself.
    if (f == 0) return 0;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

}  // namespace

// Linear in the model size, then cut to a whole number of at least 1: size 20 gives 10, size 40000
// gives 39980 * 10 / 39980 + 10 = 20, and size 0 gives about 9.995, so 9.
int zrMesh::uvScale(float size) {
    float s = (size - 20) * 10 / 39980 + 10;
    if (!(s >= 1)) return 1;  // also NaN
    // float(INT_MAX) rounds up to 2^31, which an int cannot hold, so the comparison must include
    // equality before the cast.
    if (s >= float(INT_MAX)) return INT_MAX;
    return static_cast<int>(s);
}

bool zrMesh::buildGeometry() {
    // A second run would find faces and uvs already released below, so a finished build is left as
    // it is.
    if (geometryBuilt) return true;
    // Indexed normals win when both flags are set. With cornerNormals false the key's normal stays
    // zero, and position and texture index alone decide what is welded.
    const bool cornerNormals = (flags & MESH_CORNER_NORMALS) && !(flags & MESH_INDEXED_NORMALS);
    const bool hasPositions = vertexCount > 0;

    // Welding: the first vertex with the same position, texture pair and (per
    // corner normals) the same creating normal, found through a hash in place
    // of the linear search.
    std::vector<uint16_t> built(size_t(faceCount) * 3);
    // Entry i is the corner that first produced vertex i, so the size of this array is also the
    // next free index. Corner 7 is corner 1 of face 2 (7 / 3 and 7 % 3).
    std::vector<int> creatingCorner;
    std::unordered_map<corner_key, int, corner_hash> found;
    if (hasPositions) {
        for (int f = 0; f < faceCount; ++f) {
            for (int c = 0; c < 3; ++c) {
                const int corner = f * 3 + c;
                corner_key key{faces[f].position[c], faces[f].uv[c], {0, 0, 0}};
                bool weldable = true;
                if (cornerNormals) {
                    for (int k = 0; k < 3; ++k) {
                        float n = normals[size_t(corner) * 3 + k];
                        if (std::isnan(n)) weldable = false;  // NaN equals nothing, not even itself
                        key.normal[k] = float_key(n);
                    }
                }
                auto it = weldable ? found.find(key) : found.end();
                int index;
                if (it != found.end()) {
                    index = it->second;
                } else {
                    index = static_cast<int>(creatingCorner.size());
                    if (index >= max_vertices) {
                        gfx_log.info("Mesh %s needs more vertices than 16-bit indices can name", name.c_str());
                        // No member has been assigned yet, so a failed build leaves the source
                        // arrays and the old indices in place.
                        return false;
                    }
                    creatingCorner.push_back(corner);
                    // A corner with a NaN in its normal gets a vertex of its own and is not
                    // entered, so no later corner can join it.
                    if (weldable) found.emplace(key, index);
                }
                built[size_t(corner)] = static_cast<uint16_t>(index);
            }
        }
    } else {
        built.clear();  // no positions: nothing to build from
    }

    uniqueVertexCount = static_cast<int32_t>(creatingCorner.size());
    indices = std::move(built);
    // For triangle lists this counts triangles, and draw_whole passes it as a primitive count. The
    // strip step below replaces it with a number of indices.
    indexCount = hasPositions ? faceCount : 0;
    vertexSource.resize(size_t(uniqueVertexCount));
    vertices.assign(size_t(uniqueVertexCount), zrVertex{});
    const auto& table = normal_table();
    // With these normals the vertex keeps the values zrVertex{} gave it; the table lookup below is
    // skipped.
    const bool normalFromAnimation = (flags & MESH_VERTEX_ANIMATED) && animationCount > 0;
    for (int i = 0; i < uniqueVertexCount; ++i) {
        const int corner = creatingCorner[i];
        const zrFace& face = faces[corner / 3];
        const int p = face.position[corner % 3];
        const int t = face.uv[corner % 3];
        vertexSource[i] = static_cast<uint16_t>(p);
        zrVertex& v = vertices[i];
        zrVector pos = position(p);
        v.x = pos.x;
        v.y = pos.y;
        v.z = pos.z;
        if (flags & MESH_INDEXED_NORMALS) {
            if (!normalFromAnimation) {
                const vec3f& n = table[normalIndices[p]];
                v.nx = n.x;
                v.ny = n.y;
                v.nz = n.z;
            }
        } else {
            // Normals are stored as three floats per corner or per position: corner 7 reads
            // entries 21 to 23. If the array is too short, the vertex keeps its initial normal.
            size_t at = cornerNormals ? size_t(corner) * 3 : size_t(p) * 3;
            if (at + 2 < normals.size()) {
                v.nx = normals[at];
                v.ny = normals[at + 1];
                v.nz = normals[at + 2];
            }
        }
        if (t < uvCount) {
            v.u = uvs[size_t(t) * 2];
            // The vertical coordinate is flipped, so 0.25 becomes 0.75. A missing pair gets 1,
            // which is what a stored 0 would become.
            v.v = 1 - uvs[size_t(t) * 2 + 1];
        } else {
            v.v = 1;  // no texture coordinates: (0, 0) of the file
        }
    }

    // Sections as triangle lists; faces are grouped by material already.
    int offset = 0;
    // The index array is in face order, so a running offset finds each section: with 2 and then 3
    // triangles the sections start at 0 and 6. Empty sections take no room and keep their old
    // range fields.
    for (zrSection& s : sections) {
        if (!hasPositions) s.primitiveCount = 0;  // faces without positions draw nothing
        if (s.primitiveCount <= 0) continue;
        s.firstIndex = offset;
        int lo = INT_MAX, hi = -1;
        for (int k = 0; k < s.primitiveCount * 3; ++k) {
            int index = indices[size_t(offset + k)];
            lo = std::min(lo, index);
            hi = std::max(hi, index);
        }
        s.minVertex = lo;
        // Both ends count: indices 4 to 9 give a range of 6. The draw calls hand this range to the
        // device with minVertex.
        s.vertexRange = hi - lo + 1;
        offset += s.primitiveCount * 3;
    }
    // Copied before the strips replace indices, so the plain triangles stay available. After
    // stripping, a section's firstIndex counts into indices and no longer into this list.
    listIndices = indices;

    if ((skinned || isNaval) && hasPositions) {
        std::vector<uint16_t> strips;
        int sectionNumber = 0;
        for (zrSection& s : sections) {
            if (s.primitiveCount > 0) {
                gfx_log.info("Generating tristrips...");
                // firstIndex still counts into the triangle list here, so the span must be taken
                // before the field is overwritten with the strip's start.
                std::span<const uint16_t> list(&listIndices[size_t(s.firstIndex)], size_t(s.primitiveCount) * 3);
                std::vector<uint16_t> strip = platform::triangle_strip(list, size_t(uniqueVertexCount));
                gfx_log.info("Done generating tristrips! generated %i sections\n", 1);
                s.firstIndex = static_cast<int32_t>(strips.size());
                // A strip of n indices draws n - 2 triangles, so 10 indices give 8. The clamp
                // turns an empty strip into 0 instead of -2.
                s.primitiveCount = std::max(0, static_cast<int32_t>(strip.size()) - 2);
                s.material = sectionNumber;
                s.isStrip = true;
                strips.insert(strips.end(), strip.begin(), strip.end());
            }
            // Empty sections are counted too, which keeps the number equal to the section's place
            // in the array.
            ++sectionNumber;
        }
        indices = std::move(strips);
        indexCount = static_cast<int32_t>(indices.size());
    }

    uvs.clear();
    uvs.shrink_to_fit();
    // Texture pairs and faces are now contained in the vertices and indices. Skinned meshes keep
    // their source normals; the others drop them.
    if (!skinned) {
        normals.clear();
        normals.shrink_to_fit();
        normalIndices.clear();
        normalIndices.shrink_to_fit();
    }
    faces.clear();
    faces.shrink_to_fit();

    // Must follow the vertex loop, since the second coordinate pair is the finished first pair
    // times the scale: v 0.75 at scale 10 gives 7.5.
    const int scale = uvScale(preparedModelSize);
    for (zrVertex& v : vertices) {
        v.su = v.u * float(scale);
        v.sv = v.v * float(scale);
    }

    if (skinned) {
        skinVertices.assign(size_t(uniqueVertexCount), zrSkinVertex{});
        for (int i = 0; i < uniqueVertexCount; ++i) {
            const zrVertex& v = vertices[i];
            zrSkinVertex& s = skinVertices[i];
            s.x = v.x; s.y = v.y; s.z = v.z;
            s.nx = v.nx; s.ny = v.ny; s.nz = v.nz;
            s.u = v.u; s.v = v.v;
            // Weights are stored four per position, not per vertex, so vertices split by welding
            // share them: position 5 owns entries 20 to 23. A short array leaves the remaining
            // slots at their initial values.
            size_t base = size_t(vertexSource[i]) * 4;
            for (int k = 0; k < 4; ++k) {
                if (base + k >= boneWeights.size()) break;
                s.bones[k] = float(boneWeights[base + k].bone);
                s.weights[k] = boneWeights[base + k].weight;
            }
        }
        lastMorphFrame = -1;
        // The lists are emptied first because the loop below appends to them.
        for (zrBone& bone : bones) {
            bone.influencedPositions.clear();
            bone.influenceWeights.clear();
        }
        for (size_t w = 0; w < boneWeights.size(); ++w) {
            int32_t b = boneWeights[w].bone;
            if (b < 0 || b >= static_cast<int32_t>(bones.size())) continue;
            // The reverse table, from bone to positions. Dividing by 4 undoes the layout above:
            // entry 22 belongs to position 5. Entries whose bone number is out of range are
            // skipped.
            bones[b].influencedPositions.push_back(static_cast<int32_t>(w / 4));
            bones[b].influenceWeights.push_back(boneWeights[w].weight);
        }
        for (zrBone& bone : bones) bone.influenceCount = static_cast<uint32_t>(bone.influencedPositions.size());
    }
    geometryBuilt = true;
    return true;
}

// Needs a finished buildGeometry. A negative handle means no buffer yet, so repeated calls refill
// the existing buffers instead of creating more.
void zrMesh::uploadBuffers() {
    if (!gfx) return;
    // Strips or lists, the built array holds exactly the indices to draw.
    const int count = static_cast<int>(indices.size());
    if (count > 0 && indexBuffer < 0) indexBuffer = gfx->createIndexBuffer(count);
    if (uniqueVertexCount > 0 && vertexBuffer < 0)
        vertexBuffer = gfx->createVertexBuffer(uniqueVertexCount, skinned ? GFX_VERTEX_NORMAL_TEX3 : GFX_VERTEX_NORMAL_TEX2,
                                               animationCount < 1 ? 0x8 : 0x208);
    uploadVertices();
    if (indexBuffer >= 0 && count > 0) {
        if (uint16_t* out = gfx->lockIndexBuffer(indexBuffer, 0, count)) {
            std::memcpy(out, indices.data(), size_t(count) * sizeof(uint16_t));
            gfx->unlockIndexBuffer(indexBuffer);
        }
    }
}

// Copies the whole vertex array again. The element type must agree with the format chosen when the
// buffer was created, and both follow from skinned. If the lock fails, nothing is written.
void zrMesh::uploadVertices() {
    if (!gfx || uniqueVertexCount == 0 || vertexBuffer < 0) return;
    void* out = gfx->lockVertexBuffer(vertexBuffer, 0, uniqueVertexCount, 0);
    if (!out) return;
    if (skinned)
        std::memcpy(out, skinVertices.data(), skinVertices.size() * sizeof(zrSkinVertex));
    else
        std::memcpy(out, vertices.data(), vertices.size() * sizeof(zrVertex));
    gfx->unlockVertexBuffer(vertexBuffer);
}

// Uploads after a successful build. On a mesh already built, buildGeometry returns true at once
// and the buffers are just refilled.
void zrMesh::buildStrips() {
    if (buildGeometry()) uploadBuffers();
}
