/*
 * Turns the description of an animation set into the bytes of its list file and animation files,
 * in memory only. animation_file_bytes has animation_bytes build one image per entry, and that has
 * write_frames append each node, so a single refused node makes the whole set come back as
 * nothing. The images are built before the list's first line, which may need the sum of their
 * frames. The same images then go into one combined file, into a file per entry, or into both.
 */
#include "render/model/animation_writer.h"

#include <algorithm>

#include "render/mesh/mesh.h"

// The extension is passed without its point: "person.3D" with "ini" gives "person.ini", and so
// does "person".
std::string with_extension(const std::string& file, const char* extension) {
    const size_t dot = file.rfind('.');
    return (dot == std::string::npos ? file + "." : file.substr(0, dot + 1)) + extension;
}

namespace {

void write_vec(byte_writer& out, const vec3f& v) {
    out.f32(v.x);
    out.f32(v.y);
    out.f32(v.z);
}

// On false the writer may already hold part of the node, so the caller must drop the whole image.
bool write_frames(byte_writer& out, const animation_node_frames& node, size_t count) {
    if (node.frames.size() != count) return false;
    // One flags word per node, ahead of its frames: bit 0 for packed, bit 1 for indexed, so both
    // together write 3. Skinned nodes have no such word.
    if (node.kind == animation_node_kind::transforms || node.kind == animation_node_kind::morph)
        out.u32((node.packed ? 1u : 0u) | (node.indexed ? 2u : 0u));
    for (const animation_frame_desc& f : node.frames) {
        for (float v : f.transform) out.f32(v);
        switch (node.kind) {
        case animation_node_kind::transforms:
            break;
        case animation_node_kind::morph: {
            write_vec(out, f.boundsMin);
            write_vec(out, f.boundsMax);
            // Packing is relative to this frame's own bounds, the same ones written just above, so
            // a reader can undo it frame by frame.
            const float min[3] = {f.boundsMin.x, f.boundsMin.y, f.boundsMin.z};
            const float max[3] = {f.boundsMax.x, f.boundsMax.y, f.boundsMax.z};
            for (const vec3f& p : f.positions) {
                if (node.packed)
                    out.u32(packPosition(p.x, p.y, p.z, min, max));
                else
                    write_vec(out, p);
            }
            if (node.indexed) {
                if (f.normalIndices.size() != f.positions.size()) return false;
                for (uint16_t n : f.normalIndices) out.u16(n);
            } else {
                if (f.normals.size() != f.positions.size()) return false;
                for (const vec3f& n : f.normals) write_vec(out, n);
            }
            // Twelve zero bytes close each morph frame, whichever form its normals took.
            write_vec(out, {0, 0, 0});
            break;
        }
        case animation_node_kind::skinned:
        case animation_node_kind::skinned_bare:
            if (node.kind == animation_node_kind::skinned) {
                write_vec(out, f.boundsMin);
                write_vec(out, f.boundsMax);
            }
            // No bone count is written, so a reader has to know it from the model. Here only the
            // two lists are held to the same length.
            if (f.rotations.size() != f.translations.size()) return false;
            for (size_t b = 0; b < f.rotations.size(); ++b) {
                for (float v : f.rotations[b]) out.f32(v);
                write_vec(out, f.translations[b]);
            }
            break;
        }
    }
    return true;
}

std::optional<std::vector<uint8_t>> animation_bytes(const animation_entry_desc& e) {
    const size_t count = e.nodes.empty() ? 0 : e.nodes.front().frames.size();
    if (count == 0) return std::nullopt;
    byte_writer out;
    // A short magic is filled up with zeros, while the tag after the nodes is filled up with
    // spaces; both are cut at four characters.
    for (size_t k = 0; k < 4; ++k) out.u8(k < e.magic.size() ? uint8_t(e.magic[k]) : 0);
    // The file stores the last frame's index, not the count: 10 frames are written as 9.
    out.i32(int32_t(count) - 1);
    out.i32(e.rate);
    for (const animation_node_frames& node : e.nodes)
        if (!write_frames(out, node, count)) return std::nullopt;
    // An extension forces the tag to EXT1, and extTag is then ignored.
    const std::string tag = e.extension ? std::string("EXT1") : e.extTag;
    for (size_t k = 0; k < 4; ++k) out.u8(k < tag.size() ? uint8_t(tag[k]) : ' ');
    if (e.extension) {
        const animation_extension_desc& x = *e.extension;
        if (x.normals.size() != x.positions.size()) return std::nullopt;
        for (const zrMatrix& m : x.boneMatrices)
            for (float v : m.m) out.f32(v);
        write_vec(out, x.morphMin);
        write_vec(out, x.morphMax);
        const float min[3] = {x.morphMin.x, x.morphMin.y, x.morphMin.z};
        const float max[3] = {x.morphMax.x, x.morphMax.y, x.morphMax.z};
        // Extension positions are packed against the morph bounds whatever the nodes' packed
        // setting.
        for (const vec3f& p : x.positions) out.u32(packPosition(p.x, p.y, p.z, min, max));
        for (const vec3f& n : x.normals) write_vec(out, n);
    }
    return out.take();
}

}  // namespace

std::optional<animation_files> animation_file_bytes(const animation_set_desc& set, const std::string& modelFile) {
    animation_files files;
    files.listName = with_extension(modelFile, "ini");
    std::string& list = files.list;
    for (const std::string& c : set.comments) list += ";" + c + "\n";
    int32_t total = 0;
    std::vector<std::vector<uint8_t>> images;
    for (const animation_entry_desc& e : set.entries) {
        auto bytes = animation_bytes(e);
        if (!bytes) return std::nullopt;
        // front() needs at least one node, which animation_bytes has ensured by refusing an entry
        // without any.
        total += int32_t(e.nodes.front().frames.size());
        images.push_back(std::move(*bytes));
    }
    if (set.listMode)
        list += "[animations]\n";
    else
        list += std::to_string(set.frameTotal >= 0 ? set.frameTotal : total) + "\n";
    if (!set.combinedStem.empty()) list += "[" + set.combinedStem + "]\n";
    for (const animation_entry_desc& e : set.entries) list += e.stem + " " + e.name + "\n";

    if (set.combined) {
        byte_writer out;
        for (const std::vector<uint8_t>& image : images) {
            // Each chunk is preceded by its length in bytes, so a reader can step from one to the
            // next.
            out.u32(uint32_t(image.size()));
            for (uint8_t b : image) out.u8(b);
        }
        files.files.emplace_back(set.combinedStem.empty() ? with_extension(modelFile, "3DM") : set.combinedStem + ".3DM",
                                 out.take());
    }
    if (!set.combined || set.listMode)
        for (size_t k = 0; k < images.size(); ++k) files.files.emplace_back(set.entries[k].stem + ".3D", images[k]);
    return files;
}
