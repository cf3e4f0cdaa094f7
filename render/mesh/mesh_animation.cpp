// Mesh animation: the per-frame storage, the frame readers with their
// conversions between packed/float positions and indexed/float normals, and
// the poses of vertex-animated and skinned meshes.
//
// The frames come from animation files, which are outside input: every frame
// is checked against the storage the list file sized and every read against
// the bytes that remain; a refused animation writes nothing past its storage.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/gfx.h"
#include "render/gfx_log.h"
#include "render/mesh/mesh.h"

namespace {

// The frame transform: identity, four rows of three floats, then the three
// rotation rows normalised (a zero row stays zero).
zrMatrix read_frame_transform(byte_reader& in) {
    // Starts from a default-constructed matrix, so the fourth column, which the file does not
    // store, keeps its default. The twelve floats read per frame are the 48 bytes that the size
    // checks in the frame readers count.
    zrMatrix m;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column) m.m[row * 4 + column] = in.f32();
    for (int row = 0; row < 3; ++row) {
        float* r = &m.m[row * 4];
        // Only the three rotation rows are scaled; the fourth row is the translation and keeps its
        // length. A row (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A length of zero,
        // infinity or NaN leaves the row as read, which avoids dividing by it.
        const float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        if (len > 0 && std::isfinite(len))
            for (int c = 0; c < 3; ++c) r[c] /= len;
    }
    return m;
}

// Splits a packed position into 11 bits of x, 11 of y and 10 of z, then maps each step count into
// the box that starts at `min`. The word 0x00200401 holds 1, 1, 1 and gives min + scale on each
// axis. `scale` and `min` must belong to the same frame or animation the word was packed for.
vec3f unpack(uint32_t p, const float* scale, const float* min) {
    return {float(p >> 21) * scale[0] + min[0], float((p >> 10) & 0x7FF) * scale[1] + min[1],
            float(p & 0x3FF) * scale[2] + min[2]};
}

// The rotation of a unit quaternion (x, y, z, w) as a row-vector matrix.
zrMatrix quaternion_matrix(const float q[4]) {
    // The products assume a unit quaternion; another length would add scale to the result. A
    // quarter turn about z has z = w = 0.7071, so m[0] = 0, m[1] = 1 and m[4] = -1: a row vector
    // along +x turns to +y.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    zrMatrix m;
    m.m[0] = 1 - 2 * (y * y + z * z);
    m.m[1] = 2 * (x * y + z * w);
    m.m[2] = 2 * (x * z - y * w);
    m.m[4] = 2 * (x * y - z * w);
    m.m[5] = 1 - 2 * (x * x + z * z);
    m.m[6] = 2 * (y * z + x * w);
    m.m[8] = 2 * (x * z + y * w);
    m.m[9] = 2 * (y * z - x * w);
    m.m[10] = 1 - 2 * (x * x + y * y);
    return m;
}

// The quaternion of a rotation matrix (rows of unit length).
void matrix_quaternion(const zrMatrix& m, float q[4]) {
    // Each branch solves first for a component that is known to be large, so that s, four times
    // that component, is never near zero as a divisor. For the quarter turn about z the trace is
    // 1, s is 2.828, w is 0.7071 and z is (1 + 1) / 2.828 = 0.7071.
    const float trace = m.m[0] + m.m[5] + m.m[10];
    if (trace > 0) {
        const float s = std::sqrt(trace + 1) * 2;
        q[3] = 0.25f * s;
        q[0] = (m.m[6] - m.m[9]) / s;
        q[1] = (m.m[8] - m.m[2]) / s;
        q[2] = (m.m[1] - m.m[4]) / s;
    } else if (m.m[0] > m.m[5] && m.m[0] > m.m[10]) {
        // A half turn about x has the diagonal 1, -1, -1 and a trace of -1, where w is 0 and
        // cannot be the divisor. Here s is 4 and x becomes 1.
        const float s = std::sqrt(1 + m.m[0] - m.m[5] - m.m[10]) * 2;
        q[3] = (m.m[6] - m.m[9]) / s;
        q[0] = 0.25f * s;
        q[1] = (m.m[4] + m.m[1]) / s;
        q[2] = (m.m[8] + m.m[2]) / s;
    } else if (m.m[5] > m.m[10]) {
        const float s = std::sqrt(1 + m.m[5] - m.m[0] - m.m[10]) * 2;
        q[3] = (m.m[8] - m.m[2]) / s;
        q[0] = (m.m[4] + m.m[1]) / s;
        q[1] = 0.25f * s;
        q[2] = (m.m[9] + m.m[6]) / s;
    } else {
        const float s = std::sqrt(1 + m.m[10] - m.m[0] - m.m[5]) * 2;
        q[3] = (m.m[1] - m.m[4]) / s;
        q[0] = (m.m[8] + m.m[2]) / s;
        q[1] = (m.m[9] + m.m[6]) / s;
        q[2] = 0.25f * s;
    }
}

}  // namespace

// Sizes the storage once for the whole set of animations; the frame readers then fill it in order.
// The limits are tested before anything is changed, so a refusal leaves earlier storage as it was.
// A later successful call starts over, with no animations and no frames read.
bool zrMesh::allocateAnimations(int slots, int frames) {
    if (slots <= 0 || frames <= 0) return true;
    if (frames > maxFrames || slots > maxFrames) {
        log_printf("Mesh %s: %d frames of %d animations refused\n", name.c_str(), frames, slots);
        return false;
    }
    const bool morph = !skinned && (flags & MESH_VERTEX_ANIMATED);
    // Computed in 64 bits, because frames times positions can pass the 32-bit range before the
    // limit is tested. With 1000 frames, 16777 positions still fit under 2^24 entries and 16778
    // are refused.
    const int64_t entries = int64_t(frames) * std::max(vertexCount, 0);
    if (morph && entries > maxMorphEntries) {
        log_printf("Mesh %s: %d frames of %d positions refused\n", name.c_str(), frames, vertexCount);
        return false;
    }
    animationSlots = slots;
    frameCapacity = frames;
    framesRead = 0;
    animationCount = 0;
    animations.assign(size_t(slots), zrAnimation{});
    frameTransforms.assign(size_t(frames), zrMatrix{});
    frameBoundsMin.assign(size_t(frames) * 3, 0.f);
    frameBoundsMax.assign(size_t(frames) * 3, 0.f);
    if (skinned) {
        boneFrames.assign(size_t(frames), zrBoneFrame{});
        skinScratch.assign(size_t(std::max(vertexCount, 0)) * 4, 0.f);
    } else if (morph) {
        framePackScale.assign(size_t(frames) * 3, 0.f);
        // The layout follows the mesh's own flags, not those of an animation file. readFrames
        // converts whatever the file holds into this form, and setFrame relies on the same flags
        // to pick the array.
        if (flags & MESH_PACKED)
            morphPacked.assign(size_t(entries), 0u);
        else
            morphFloats.assign(size_t(entries) * 3, 0.f);
        if (flags & MESH_INDEXED_NORMALS)
            morphNormalIndices.assign(size_t(entries), 0);
        else
            morphNormals.assign(size_t(entries) * 3, 0.f);
    }
    return true;
}

size_t zrMesh::frameFileBytes() const {
    // A name starting with '~' marks a mesh whose frames carry no bounds, positions or normals.
    // The frame readers apply the same test, and the two must agree or the storage would be sized
    // for another layout.
    const bool named = name.empty() || name[0] != '~';
    // 48 bytes of transform, 24 of bounds, and 28 per bone for four rotation and three translation
    // floats. A named mesh with 20 bones takes 48 + 24 + 560 = 632 bytes per frame.
    if (skinned) return 48 + (named ? 24 : 0) + size_t(std::max(boneCount, 0)) * 28;
    // Packed positions (4 bytes) and indexed normals (2) are the smallest a file may hold.
    const bool data = (flags & MESH_VERTEX_ANIMATED) && named;
    // For 100 positions this gives 48 + 24 + 600 + 12 = 684 bytes. It is a lower bound: a file
    // with float positions and normals takes more, which readFrames works out from the file's
    // flags.
    return 48 + (data ? 24 + size_t(std::max(vertexCount, 0)) * 6 + 12 : 0);
}

int zrMesh::readSkinnedFrames(byte_reader& in, int n) {
    // Comparing n with the room left, rather than adding it to framesRead, keeps a huge n from
    // overflowing the sum.
    if (n <= 0 || animationCount >= animationSlots || n > frameCapacity - framesRead) {
        log_printf("Mesh %s: %d frames do not fit the animation storage\n", name.c_str(), n);
        return -1;
    }
    const bool data = name.empty() || name[0] != '~';
    const size_t perFrame = 48 + (data ? 24 : 0) + size_t(boneCount) * 28;
    // The whole batch is checked before the first frame is stored. Dividing the remaining bytes
    // avoids the overflow that perFrame * n could cause.
    if (in.remaining() / perFrame < size_t(n)) {
        log_printf("Mesh %s: animation frames cut short\n", name.c_str());
        return -1;
    }
    for (int f = 0; f < n; ++f) {
        const int frame = framesRead + f;
        frameTransforms[frame] = read_frame_transform(in);
        if (data)
            for (int k = 0; k < 3; ++k) frameBoundsMin[frame * 3 + k] = in.f32();
        if (data)
            for (int k = 0; k < 3; ++k) frameBoundsMax[frame * 3 + k] = in.f32();
        zrBoneFrame& keys = boneFrames[frame];
        keys.rotations.resize(size_t(boneCount) * 4);
        keys.translations.resize(size_t(boneCount) * 3);
        for (int b = 0; b < boneCount; ++b) {
            // The file interleaves the keys per bone, rotation before translation, while the
            // storage keeps them in separate arrays.
            for (int k = 0; k < 4; ++k) keys.rotations[b * 4 + k] = in.f32();
            for (int k = 0; k < 3; ++k) keys.translations[b * 3 + k] = in.f32();
        }
    }
    // The record is filled only after all its frames are in. With 30 frames read before and n = 20
    // it covers 30 up to but not including 50. The casts cannot cut the value, as the storage
    // holds at most maxFrames, 32767.
    zrAnimation& a = animations[animationCount];
    a.firstFrame = int16_t(framesRead);
    a.endFrame = int16_t(framesRead + n);
    framesRead += n;
    return ++animationCount;
}

// Reads one animation, converting each frame from the file's encoding to the mesh's. The running
// totals move only at the end, so after a failure the frames already stored belong to no
// animation.
int zrMesh::readFrames(byte_reader& in, int n) {
    if (skinned) return readSkinnedFrames(in, n);
    if (n <= 0 || animationCount >= animationSlots || n > frameCapacity - framesRead) {
        log_printf("Mesh %s: %d frames do not fit the animation storage\n", name.c_str(), n);
        return -1;
    }
    // One flags word precedes the batch and tells how its positions and normals are stored. It
    // must be read before the size check, because the size of a frame depends on it. Skinned
    // batches have no such word.
    const uint32_t fileFlags = in.u32();
    const bool filePacked = fileFlags & 1, fileIndexed = fileFlags & 2;
    const bool meshPacked = flags & MESH_PACKED, meshIndexed = flags & MESH_INDEXED_NORMALS;
    const bool data = (flags & MESH_VERTEX_ANIMATED) && (name.empty() || name[0] != '~');
    const size_t V = size_t(std::max(vertexCount, 0));
    const size_t perFrame =
        48 + (data ? 24 + V * (filePacked ? 4 : 12) + V * (fileIndexed ? 2 : 12) + 12 : 0);
    if (!in.ok() || in.remaining() / perFrame < size_t(n)) {
        log_printf("Mesh %s: animation frames cut short\n", name.c_str());
        return -1;
    }
    if (data) {
        if (meshPacked && !filePacked) gfx_log.info("Mesh is packed, animation is not!");
        if (!meshPacked && filePacked) gfx_log.info("Mesh is NOT packed, animation IS!");
        if (meshIndexed && !fileIndexed) gfx_log.info("Mesh normals INDEXED, animation is NOT!");
        if (!meshIndexed && fileIndexed) gfx_log.info("Mesh NOT indexed, animation IS!");
    }
    const auto& table = normal_table();
    for (int f = 0; f < n; ++f) {
        const int frame = framesRead + f;
        frameTransforms[frame] = read_frame_transform(in);
        // Without vertex data a frame is its transform alone, so the next frame follows at once.
        if (!data) continue;
        float* min = &frameBoundsMin[frame * 3];
        float* max = &frameBoundsMax[frame * 3];
        for (int k = 0; k < 3; ++k) min[k] = in.f32();
        for (int k = 0; k < 3; ++k) max[k] = in.f32();
        float* scale = &framePackScale[frame * 3];
        // The scale is derived from the bounds just read and must be ready before the positions,
        // since unpacking a word needs it.
        computePackScale(scale, max, min);
        const size_t base = size_t(frame) * V;
        for (size_t p = 0; p < V; ++p) {
            if (filePacked) {
                const uint32_t word = in.u32();
                if (meshPacked) {
                    // The word can be kept unchanged because its bounds and scale are stored with
                    // the same frame.
                    morphPacked[base + p] = word;
                } else {
                    const vec3f v = unpack(word, scale, min);
                    morphFloats[(base + p) * 3] = v.x;
                    morphFloats[(base + p) * 3 + 1] = v.y;
                    morphFloats[(base + p) * 3 + 2] = v.z;
                }
            } else {
                const float x = in.f32(), y = in.f32(), z = in.f32();
                if (meshPacked) {
                    // Packed against this frame's own box, so equal words in two frames can mean
                    // different points. setFrame therefore unpacks each with its own frame's scale
                    // and minimum.
                    morphPacked[base + p] = packPosition(x, y, z, min, max);
                } else {
                    morphFloats[(base + p) * 3] = x;
                    morphFloats[(base + p) * 3 + 1] = y;
                    morphFloats[(base + p) * 3 + 2] = z;
                }
            }
        }
        // Normals follow as a block after all positions of the frame, hence the second loop.
        for (size_t p = 0; p < V; ++p) {
            if (fileIndexed) {
                const uint16_t index = in.u16();
                // setFrame looks stored indices up in the table without another test, so this
                // check is what keeps that lookup inside its 812 entries.
                if (index >= NORMAL_TABLE_SIZE) {
                    log_printf("Mesh %s: animation normal index %u outside the table\n", name.c_str(), index);
                    return -1;
                }
                if (meshIndexed) {
                    morphNormalIndices[base + p] = index;
                } else {
                    morphNormals[(base + p) * 3] = table[index].x;
                    morphNormals[(base + p) * 3 + 1] = table[index].y;
                    morphNormals[(base + p) * 3 + 2] = table[index].z;
                }
            } else {
                const float x = in.f32(), y = in.f32(), z = in.f32();
                if (meshIndexed) {
                    morphNormalIndices[base + p] = uint16_t(nearest_normal({x, y, z}));
                } else {
                    morphNormals[(base + p) * 3] = x;
                    morphNormals[(base + p) * 3 + 1] = y;
                    morphNormals[(base + p) * 3 + 2] = z;
                }
            }
        }
        // These 12 bytes are counted in perFrame and must be consumed, or the next frame would
        // start in the wrong place.
        for (int k = 0; k < 3; ++k) in.f32();  // a value the mesh does not use
    }
    zrAnimation& a = animations[animationCount];
    a.firstFrame = int16_t(framesRead);
    a.endFrame = int16_t(framesRead + n);
    framesRead += n;
    return ++animationCount;
}

// Blends two stored frames into the CPU vertices, then uploads them. The requested frames and
// blend are recorded even when the mesh has no morph data or a frame is out of range; the vertices
// then stay as they are.
void zrMesh::setFrame(int fa, int fb, float t) {
    if (skinned) {
        // The skinned shaders always take bone matrices.
        setSkeletonFrame(fa, fb, t, false);
        return;
    }
    frameA = fa;
    frameB = fb;
    blend = t;
    if (animationCount == 0 || !(flags & MESH_VERTEX_ANIMATED)) return;
    if (fa < 0 || fb < 0 || fa >= frameCapacity || fb >= frameCapacity) return;
    const size_t V = size_t(std::max(vertexCount, 0));
    const bool packed = flags & MESH_PACKED, indexed = flags & MESH_INDEXED_NORMALS;
    if (packed) transform.setIdentity();
    const auto& table = normal_table();
    const size_t a = size_t(fa) * V, b = size_t(fb) * V;
    for (size_t i = 0; i < vertices.size() && i < vertexSource.size(); ++i) {
        // A drawn vertex names the position it came from, and several vertices may share one, for
        // instance where texture coordinates differ.
        const size_t p = vertexSource[i];
        if (p >= V) continue;
        vec3f pa, pb;
        if (packed) {
            // The words are unpacked before blending because each frame has its own box; the
            // packed values themselves are not comparable.
            pa = unpack(morphPacked[a + p], &framePackScale[fa * 3], &frameBoundsMin[fa * 3]);
            pb = unpack(morphPacked[b + p], &framePackScale[fb * 3], &frameBoundsMin[fb * 3]);
        } else {
            pa = {morphFloats[(a + p) * 3], morphFloats[(a + p) * 3 + 1], morphFloats[(a + p) * 3 + 2]};
            pb = {morphFloats[(b + p) * 3], morphFloats[(b + p) * 3 + 1], morphFloats[(b + p) * 3 + 2]};
        }
        vec3f na, nb;
        if (indexed) {
            na = table[morphNormalIndices[a + p]];
            nb = table[morphNormalIndices[b + p]];
        } else {
            na = {morphNormals[(a + p) * 3], morphNormals[(a + p) * 3 + 1], morphNormals[(a + p) * 3 + 2]};
            nb = {morphNormals[(b + p) * 3], morphNormals[(b + p) * 3 + 1], morphNormals[(b + p) * 3 + 2]};
        }
        zrVertex& v = vertices[i];
        // Plain linear blend: with t = 0.25, x moving from 8 to 12 gives 9.
        v.x = pa.x + t * (pb.x - pa.x);
        v.y = pa.y + t * (pb.y - pa.y);
        v.z = pa.z + t * (pb.z - pa.z);
        v.nx = na.x + t * (nb.x - na.x);
        v.ny = na.y + t * (nb.y - na.y);
        v.nz = na.z + t * (nb.z - na.z);
    }
    uploadVertices();
    // The bounds are blended with the same factor. For t between 0 and 1 the blended box still
    // holds the blended positions, provided each frame's box holds its own.
    for (int k = 0; k < 3; ++k) {
        boundsMin[k] = frameBoundsMin[fa * 3 + k] + t * (frameBoundsMin[fb * 3 + k] - frameBoundsMin[fa * 3 + k]);
        boundsMax[k] = frameBoundsMax[fa * 3 + k] + t * (frameBoundsMax[fb * 3 + k] - frameBoundsMax[fa * 3 + k]);
    }
}

void zrMesh::setSkeletonFrame(int fa, int fb, float t, bool force) {
    // The first call always poses: the stored frames start equal to any
    // first request of frame 0.
    if (skeletonPosed && fa == frameA && fb == frameB && t == blend && !force) return;
    // Tested before anything is recorded, so a bad frame number leaves the previous pose and its
    // frame numbers in place.
    if (fa < 0 || fb < 0 || fa >= frameCapacity || fb >= frameCapacity) return;
    skeletonPosed = true;
    frameA = fa;
    frameB = fb;
    blend = t;
    const zrBoneFrame& A = boneFrames[size_t(fa)];
    const zrBoneFrame& B = boneFrames[size_t(fb)];
    const size_t nBones = bones.size();
    // A frame that was never read has empty key arrays. The bones are then left alone, but the
    // position swap below still runs.
    const bool keys = A.rotations.size() >= nBones * 4 && B.rotations.size() >= nBones * 4;
    // The first frame alone decides which animation supplies the base matrices, even while
    // blending towards a frame of another one.
    const zrAnimation* animA =
        A.animation >= 0 && A.animation < animationSlots ? &animations[size_t(A.animation)] : nullptr;
    for (size_t b = 0; keys && b < nBones; ++b) {
        zrBone& bone = bones[b];
        if (bone.influenceCount == 0) continue;
        const float* qa = &A.rotations[b * 4];
        float qb[4] = {B.rotations[b * 4], B.rotations[b * 4 + 1], B.rotations[b * 4 + 2], B.rotations[b * 4 + 3]};
        float dot = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
        // q and -q are the same rotation, so a negative dot product means the blend would go the
        // long way round. Negating one side turns a dot of -0.9 into 0.9 and takes the shorter
        // arc.
        if (dot < 0) {
            for (float& c : qb) c = -c;
            dot = -dot;
        }
        float wa = 1 - t, wb = t;
        // Spherical weights divide by sin(theta), which tends to zero for nearly equal rotations;
        // within about 0.8 degrees between the quaternions the linear weights stay. For a dot of 0
        // and t = 0.5 both weights are 0.7071, which keeps the result at unit length.
        if (1 - dot > 0.0001f) {
            const float theta = std::acos(std::min(dot, 1.0f));
            const float s = std::sin(theta);
            wa = std::sin((1 - t) * theta) / s;
            wb = std::sin(t * theta) / s;
        }
        for (int k = 0; k < 4; ++k) bone.rotation[k] = wa * qa[k] + wb * qb[k];
        for (int k = 0; k < 3; ++k)
            bone.translation[k] = A.translations[b * 3 + k] * (1 - t) + B.translations[b * 3 + k] * t;
        zrMatrix pose = quaternion_matrix(bone.rotation);
        pose.setTranslation({bone.translation[0], bone.translation[1], bone.translation[2]});
        // The animation's matrix is used when it has one for this bone; otherwise the bone's bind
        // matrix stands in.
        const zrMatrix& base = animA && animA->boneMatrices.size() > b ? animA->boneMatrices[b] : bone.bindMatrix;
        const zrMatrix skin = pose * base;  // base applied first
        // An ordinary call stores just the skin matrix for drawing. A forced one leaves that
        // matrix alone and goes on to store the pose and the combined rotation and translation.
        if (!force) {
            bone.skinMatrix = skin;
            continue;
        }
        bone.poseMatrix = pose;
        // The base matrix may carry scale, and matrix_quaternion expects rows of unit length, so
        // they are normalised on a copy.
        zrMatrix rotationOnly = skin;
        for (int row = 0; row < 3; ++row) {
            float* r = &rotationOnly.m[row * 4];
            const float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            if (len > 0)
                for (int c = 0; c < 3; ++c) r[c] /= len;
        }
        // Replaces the blended key with the rotation of pose and base combined. This has to come
        // after the pose matrix is built, which reads the same field.
        matrix_quaternion(rotationOnly, bone.rotation);
        bone.translation[0] = skin.m[12];
        bone.translation[1] = skin.m[13];
        bone.translation[2] = skin.m[14];
    }

    // The frame's positions: swapped only when the animation changes.
    const int k = A.animation;
    // `lastMorphFrame` holds an animation number and starts at -1, the value of a frame with no
    // animation. Such frames cause no upload until another animation has been shown.
    if (k == lastMorphFrame) return;
    const zrAnimation* anim = k >= 0 && k < animationSlots ? &animations[size_t(k)] : nullptr;
    const size_t V = size_t(std::max(vertexCount, 0));
    // Replacements are used only when both arrays cover every position; a partial set is ignored
    // as a whole.
    const bool replace = anim && anim->replacementPositions.size() == V && anim->replacementNormals.size() == V * 3;
    for (size_t i = 0; i < skinVertices.size() && i < vertexSource.size() && i < vertices.size(); ++i) {
        zrSkinVertex& s = skinVertices[i];
        const size_t p = vertexSource[i];
        if (replace && p < V) {
            const vec3f v = unpack(anim->replacementPositions[p], anim->morphScale, anim->morphMin);
            s.x = v.x;
            s.y = v.y;
            s.z = v.z;
            s.nx = anim->replacementNormals[p * 3];
            s.ny = anim->replacementNormals[p * 3 + 1];
            s.nz = anim->replacementNormals[p * 3 + 2];
        } else {
            // Takes the positions back from the built vertices, undoing those of an animation
            // shown before.
            s.x = vertices[i].x;
            s.y = vertices[i].y;
            s.z = vertices[i].z;
        }
    }
    // Moving bones changes matrices alone, so the vertex buffer is filled again only on this path.
    uploadVertices();
    lastMorphFrame = k;
}
