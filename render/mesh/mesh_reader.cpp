// The mesh header and body of a .3D model file. The file is outside input:
// every count is checked against the bytes that remain before anything is
// sized by it, and every index against the table it names, so a damaged mesh
// is refused instead of read past.
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "render/device/gfx_d3d.h"
#include "render/gfx.h"
#include "render/mesh/mesh.h"

namespace {

std::string fault(const std::string& mesh, const char* what) { return "mesh " + mesh + ": " + what; }

// True when `count` records of `size` bytes can still follow.
bool fits(const byte_reader& in, int64_t count, int64_t size) {
    // The sign is tested before the cast, which would turn a negative count into a huge unsigned
    // one. Counts here come from 32-bit fields, at most tripled or raised by 64, so the 64-bit
    // product cannot overflow.
    return count >= 0 && static_cast<uint64_t>(count) * static_cast<uint64_t>(size) <= in.remaining();
}

bool is_null_bmp(const std::string& name) { return platform::equal_nocase(name, "null.bmp"); }

// Three spellings mean "no texture": the exact word NULLSTRING, an empty name, and null.bmp in any
// letter case.
bool loads_texture(const std::string& name) { return name != "NULLSTRING" && !name.empty() && !is_null_bmp(name); }

constexpr char colour_texture_prefix[] = "(colour) ";

// Alpha and green stay, the two outer colour bytes change places: 0x11223344 becomes 0x11443322.
// Applying it twice gives the first value back.
uint32_t swap_red_blue(uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu); }

}  // namespace

// Like the other readers here, it returns an empty string on success and the reason for refusal
// otherwise. The fields are read in file order and in.ok() is asked once after them, so no count
// may be used before that test.
std::string zrMesh::readHeader(byte_reader& in, bool withBoneCount) {
    if (!read_mesh_name(in, name)) return fault("?", "the header is cut short");
    flags = in.u32();
    vertexCount = in.i32();
    uvCount = in.i32();
    faceCount = in.i32();
    auxRecordCount = in.i32();
    animationCount = in.i32();
    headerValue = in.i32();
    // Without a stored bone count the member keeps the value it had, and the sign test below still
    // covers it.
    if (withBoneCount) boneCount = in.i32();
    if (!in.ok()) return fault(name, "the header is cut short");
    if (vertexCount < 0 || uvCount < 0 || faceCount < 0 || auxRecordCount < 0 || boneCount < 0)
        return fault(name, "a count is negative");
    // The animation reader counts this word up from 0; a stored count would
    // name animations that do not exist.
    if (animationCount != 0) return fault(name, "the stored animation count is not 0");
    indexCount = faceCount;
    return {};
}

std::string zrMesh::readMaterials(byte_reader& in, const zrMeshReadOptions& options) {
    materialCount = in.i32();
    // A material is its record and six name lengths at least.
    if (!in.ok() || !fits(in, materialCount, sizeof(zrMaterial) + 6 * 4))
        return fault(name, "the material count runs past the file");
    // Slots hold -1 until their texture is loaded, so a mesh refused half way
    // releases only what it loaded.
    zrMaterial empty{};
    for (int32_t& t : empty.textures) t = -1;
    materials.assign(static_cast<size_t>(materialCount), empty);
    textureNames.resize(static_cast<size_t>(materialCount));
    const bool specular = mesh_config_bool("SpecularMaps");
    const bool glow = mesh_config_bool("GlowMaps");
    for (int i = 0; i < materialCount; ++i) {
        zrMaterial& m = materials[i];
        // The record is copied byte for byte over the struct, so the layout of zrMaterial is the
        // file format: adding or moving a field there breaks the reading.
        if (!in.bytes(&m, sizeof m)) return fault(name, "a material is cut short");
        // The copy has just overwritten the -1 marks with whatever handles the file stored. They
        // are set again before the first early return below, so a stored number is never taken for
        // a loaded texture.
        for (int32_t& t : m.textures) t = -1;
        // This has to come before the colour texture is made further down, because that one is
        // built from colours[0].
        if (!(flags & MESH_CORNER_NORMALS))
            for (uint32_t& c : m.colours) c = swap_red_blue(c);
        for (int slot = 0; slot < 6; ++slot) {
            std::string& texture = textureNames[i][slot];
            if (!read_mesh_name(in, texture)) return fault(name, "a texture name is cut short");
            // An override replaces the name of each slot that loads a texture, while textureNames
            // keeps what the file said. Without gfx the slot stays at -1.
            if (loads_texture(texture) && gfx)
                m.textures[slot] = gfx->loadTexture(options.textureOverride ? options.textureOverride : texture.c_str(),
                                                    0, 0, 0, 0);
        }
        // A material with no texture in slot 0 gets a one-pixel texture of its first colour
        // instead; the other slots simply stay at -1.
        if (!loads_texture(textureNames[i][0])) m.textures[0] = material_colour_texture(m.colours[0]);
        if (textureNames[i][2] != "NULLSTRING") m.flags |= MATERIAL_SPECULAR_MAP;
        if (textureNames[i][4] != "NULLSTRING") m.flags |= MATERIAL_GLOW_MAP;
        // The two settings are applied last, so they also clear a flag that was already set in the
        // stored record.
        if (!specular) m.flags &= ~MATERIAL_SPECULAR_MAP;
        if (!glow) m.flags &= ~MATERIAL_GLOW_MAP;
    }
    return {};
}

// Finds or creates the one-pixel texture of a colour, shared through its name. The name leaves
// alpha out, so 0x80FF0000 and 0xFFFF0000 both give "(colour) FF0000" and the same texture.
// Returns -1 when there is no D3D device.
int material_colour_texture(uint32_t colour) {
    if (!gfx || !gfx->isD3D()) return -1;
    char name[32];
    std::snprintf(name, sizeof name, "%s%06X", colour_texture_prefix, colour & 0xFFFFFFu);
    int handle = gfx->findTexture(name, false, 1, 1, -1);
    if (handle >= 0) {
        // Each material that finds the texture takes a reference of its own, so that one of them
        // releasing it does not take it from the others.
        gfx->addTextureRef(handle);
        return handle;
    }
    constexpr int a8r8g8b8 = 21;
    handle = gfx->createTexture(1, 1, name, a8r8g8b8, 0);
    // The pixel is made opaque whatever alpha was asked for, which fits a name that does not
    // record alpha.
    if (handle >= 0) gfx->fillTexture(handle, int(0xFF000000u | colour));
    return handle;
}

bool is_material_colour_texture(int handle) {
    const GfxTextureInfo* info = handle >= 0 && gfx ? gfx->getTextureInfo(handle) : nullptr;
    // The array's size counts its closing zero; less one, the comparison covers just the nine
    // characters of the prefix.
    return info && std::strncmp(info->name, colour_texture_prefix, sizeof colour_texture_prefix - 1) == 0;
}

std::string zrMesh::readBones(byte_reader& in) {
    // A bone is at least its name length, extra count, parent, child count,
    // translation and matrix.
    if (!fits(in, boneCount, 4 + 4 + 4 + 4 + 12 + 64)) return fault(name, "the bone count runs past the file");
    bones.resize(static_cast<size_t>(boneCount));
    for (zrBone& bone : bones) {
        int32_t length = in.i32();
        if (!in.ok() || length < 0 || length > 256) return fault(name, "a bone name length is out of range");
        std::span<const uint8_t> text = in.take(static_cast<size_t>(length));
        if (!in.ok()) return fault(name, "a bone name is cut short");
        // The reader has already moved past the full stored length. The name itself ends at the
        // first zero or after 255 characters, so 256 bytes without a zero give a name of 255.
        size_t end = 0;
        while (end < text.size() && end < 255 && text[end] != 0) ++end;
        bone.name.assign(reinterpret_cast<const char*>(text.data()), end);
        // Each extra is a length, that many bytes and 64 more. None of it is kept, but it must be
        // stepped over exactly for the parent field to be read from the right place.
        int32_t extras = in.i32();
        if (!in.ok() || !fits(in, extras, 4 + 64)) return fault(name, "the bone extras run past the file");
        for (int32_t k = 0; k < extras; ++k) {
            int32_t m = in.i32();
            if (!in.ok() || !fits(in, m, 1) || !fits(in, int64_t(m) + 64, 1))
                return fault(name, "a bone extra runs past the file");
            in.take(static_cast<size_t>(m) + 64);
        }
        bone.parent = in.i32();
        bone.childCount = in.i32();
        for (float& t : bone.translation) t = in.f32();
        for (float& f : bone.bindMatrix.m) f = in.f32();
        if (!in.ok()) return fault(name, "a bone is cut short");
        // -1 marks a bone without a parent. A parent may come later in the list than its child, so
        // only the range is tested here and the links wait until all bones are read.
        if (bone.parent < -1 || bone.parent >= boneCount) return fault(name, "a bone's parent is out of range");
    }
    return linkBones();
}

// Turns parent indices into pointers between elements of the bones vector. Anything that
// reallocates or copies that vector afterwards must call this again; clearing the child lists
// first makes a repeat harmless. Each parent index must already be below the bone count.
std::string zrMesh::linkBones() {
    for (zrBone& bone : bones) bone.children.clear();
    for (zrBone& bone : bones) {
        bone.parentBone = bone.parent >= 0 ? &bones[bone.parent] : nullptr;
        if (bone.parentBone) bone.parentBone->children.push_back(&bone);
    }
    for (const zrBone& bone : bones)
        if (bone.childCount != static_cast<int32_t>(bone.children.size()))
            return fault(name, "a bone's child count disagrees with the parents");
    return {};
}

// Reads the parts in their fixed file order, after readHeader has set the counts and flags. An
// error returns at once and leaves the members read so far filled in.
std::string zrMesh::readBody(byte_reader& in, const zrMeshReadOptions& options) {
    if (!in.ok()) return fault(name, "the file is cut short");
    const size_t start = in.offset();
    for (float& f : boundsMin) f = in.f32();
    for (float& f : boundsMax) f = in.f32();
    if (!in.ok()) return fault(name, "the bounds are cut short");

    if (!(flags & (MESH_NO_MATERIALS | MESH_NO_MATERIALS_2))) {
        std::string error = readMaterials(in, options);
        if (!error.empty()) return error;
    }

    // A packed position is one word, an unpacked one three floats. Both are kept as raw 32-bit
    // words, so users of positions must look at MESH_PACKED to know the stride.
    const int positionWords = (flags & MESH_PACKED) ? 1 : 3;
    if (!fits(in, vertexCount, 4 * positionWords)) return fault(name, "the positions run past the file");
    positions.resize(size_t(vertexCount) * positionWords);
    for (uint32_t& p : positions) p = in.u32();

    if (!fits(in, uvCount, 8)) return fault(name, "the texture coordinates run past the file");
    uvs.resize(size_t(uvCount) * 2);
    for (float& f : uvs) f = in.f32();

    // With no positions the file holds neither normals nor weights, even when there are faces, and
    // the next bytes are the faces.
    if (vertexCount > 0) {
        if (flags & MESH_INDEXED_NORMALS) {
            if (!fits(in, vertexCount, 2)) return fault(name, "the normals run past the file");
            normalIndices.resize(size_t(vertexCount));
            for (uint16_t& n : normalIndices) {
                n = in.u16();
                if (n >= NORMAL_TABLE_SIZE) return fault(name, "a normal index is past the normal table");
            }
        } else {
            // Corner normals belong to faces, not positions: 10 faces over 8 positions have 30
            // normals instead of 8. The product is taken in 64 bits because a large face count
            // times 3 would overflow an int.
            int64_t count = (flags & MESH_CORNER_NORMALS) ? int64_t(faceCount) * 3 : vertexCount;
            if (!fits(in, count, 12)) return fault(name, "the normals run past the file");
            normals.resize(size_t(count) * 3);
            for (float& f : normals) f = in.f32();
        }
        if (skinned) {
            if (!fits(in, vertexCount, 4 * 8)) return fault(name, "the bone weights run past the file");
            // Four weights per position, each a bone index and a float.
            boneWeights.resize(size_t(vertexCount) * 4);
            for (zrBoneWeight& w : boneWeights) {
                w.bone = in.i32();
                w.weight = in.f32();
                // -1 is accepted and turned into bone 0 before the range test, which would
                // otherwise refuse it. The stored weight is left as it is.
                if (w.bone == -1) w.bone = 0;
                else if (w.bone < 0 || w.bone >= boneCount) return fault(name, "a bone weight names no bone");
            }
        }
    }

    if (!fits(in, faceCount, sizeof(zrFace))) return fault(name, "the faces run past the file");
    faces.resize(size_t(faceCount));
    for (zrFace& f : faces) {
        in.bytes(&f, sizeof f);
        for (int c = 0; c < 3; ++c) {
            // An empty table is allowed (a mesh without positions, or without
            // texture coordinates); its indices are then never followed.
            if (vertexCount > 0 && f.position[c] >= vertexCount) return fault(name, "a face names no position");
            if (uvCount > 0 && f.uv[c] >= uvCount) return fault(name, "a face names no texture coordinate");
        }
        if (materialCount > 0 && f.material >= materialCount) return fault(name, "a face names no material");
    }

    if (!fits(in, auxRecordCount, 12)) return fault(name, "the auxiliary records run past the file");
    // The records are kept as raw bytes, 12 to a record.
    auxRecords.resize(size_t(auxRecordCount) * 12);
    in.bytes(auxRecords.data(), auxRecords.size());

    // The bones follow the weights in the file, which is why the weights above are checked against
    // the header's boneCount and not against the bones vector.
    if (skinned) {
        std::string error = readBones(in);
        if (!error.empty()) return error;
    }
    if (!in.ok()) return fault(name, "the body is cut short");

    if (vertexCount == 0) flags |= MESH_NO_POSITIONS;
    if ((flags & MESH_PACKED) || skinned) computePackScale(packScale, boundsMax, boundsMin);
    // The size runs from the bounds to the last bone and is taken from the reader's position, so
    // it describes the file and not the merged mesh.
    bodySize = static_cast<int32_t>(in.offset() - start);
    mergeMaterials();
    return {};
}
