// Model animation: the list file and the animation files (one combined
// ".3DM" file of chunks, or one file per animation), the per-node clock that
// steps through the frames and blends from one animation into the next, and
// the queries of the people-on-foot and object code.
//
// Both files are outside input. The list's frame total and entry count size
// the storage; frames or animations beyond it, chunks past the end of the
// file, extensions that do not fit and lines over 1,023 characters are
// refused with a log line and skipped, never written past the storage.
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/core.h"
#include "render/gfx.h"
#include "render/gfx_log.h"
#include "render/model/animation_writer.h"
#include "render/model/model.h"

// Reads a whole file into out; a false return means the file is not there. The list, the combined
// file and the single animation files are all read through this variable, so a replacement must
// keep that meaning of false.
std::function<bool(const std::string& name, std::vector<uint8_t>& out)> model_animation_files =
    [](const std::string& name, std::vector<uint8_t>& out) {
        std::span<const uint8_t> image;
        if (!resource_image(Gfx::primaryResourceSet(), name.c_str(), image)) return false;
        out.assign(image.begin(), image.end());  // the shared read buffer goes with the next read
        return true;
    };

namespace {

constexpr size_t MAX_LINE = 1023;

// line is the index into the vector from lines_of, not the line number in the file, because
// overlong lines are left out. It lets the readers skip the rest of a comment or bracket line.
struct word {
    std::string text;
    int line;
};

// The lines of a text file, without their line ends; lines over 1,023
// characters are logged and left out.
std::vector<std::string> lines_of(const std::vector<uint8_t>& bytes, const std::string& file) {
    std::vector<std::string> lines;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // Without a final line feed this puts at past the end, which stops the loop. A file that
        // ends in a line feed gives no extra empty line.
        at = end + 1;
        if (line.size() > MAX_LINE) {
            log_printf("Animation list %s: a line over %zu characters skipped\n", file.c_str(), MAX_LINE);
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
    }
    return lines;
}

// Splits at spaces, tabs and carriage returns. A word is never empty, which is why the readers may
// test text[0] without a length check.
std::vector<word> words_of(const std::vector<std::string>& lines) {
    std::vector<word> words;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& l = lines[n];
        size_t at = 0;
        while (at < l.size()) {
            while (at < l.size() && (l[at] == ' ' || l[at] == '\t' || l[at] == '\r')) ++at;
            size_t end = at;
            while (end < l.size() && l[end] != ' ' && l[end] != '\t' && l[end] != '\r') ++end;
            if (end > at) words.push_back({l.substr(at, end - at), int(n)});
            at = end;
        }
    }
    return words;
}

// The frame count of an animation file's image (lastFrame + 1), -1 when the
// image is too short or the count is outside what a mesh can store.
int frames_of(const std::vector<uint8_t>& image) {
    // Only the eight bytes up to the last frame number are needed. The magic in the first four is
    // not checked here but in read_animation.
    if (image.size() < 8) return -1;
    int32_t last;
    std::memcpy(&last, image.data() + 4, 4);
    if (last < 0 || last >= zrMesh::maxFrames) return -1;
    return last + 1;
}

// Reads n frames for this node and then for its children, depth first, all from one reader. The
// walk must follow the order of the data, and a failure stops it at once because the position in
// the stream is then lost.
bool read_frames(zrModel* node, byte_reader& in, int n, int i) {
    if (node->mesh) {
        if (node->mesh->animationCount > i) node->mesh->animationCount = i;  // a refused entry's records are overwritten
        if (node->mesh->readFrames(in, n) < 0) return false;
        ++node->animationsRead;
    }
    for (int c = 0; c < node->childCount; ++c) {
        zrModel* child = node->children[c];
        // The rate and frame range go from parent to child before the child reads, so they travel
        // down the tree level by level. The slot tests keep index i inside both meshes.
        if (node->mesh && child->mesh && i < child->mesh->animationSlots && i < node->mesh->animationSlots) {
            zrAnimation& to = child->mesh->animations[size_t(i)];
            const zrAnimation& from = node->mesh->animations[size_t(i)];
            to.rate = from.rate;
            to.firstFrame = from.firstFrame;
            to.endFrame = from.endFrame;
        }
        if (!read_frames(child, in, n, i)) return false;
    }
    return true;
}

// ok is only ever cleared, so the caller sets it to true first. A node that fails does not stop
// the walk; the other nodes are still sized.
void allocate(zrModel* node, int slots, int frames, bool& ok) {
    if (node->mesh && !node->mesh->allocateAnimations(slots, frames)) ok = false;
    for (int c = 0; c < node->childCount; ++c) allocate(node->children[c], slots, frames, ok);
}

}  // namespace

// One animation's data (after the combined file's chunk size) into animation i.
static bool read_animation(zrModel* root, byte_reader& in, int i, const std::string& name) {
    char magic[4] = {};
    in.bytes(magic, 4);
    if (!in.ok() || std::memcmp(magic, "ANIM", 4) != 0) {
        log_printf("Animation file header mis-match: %s\n", name.c_str());
        return false;
    }
    const int32_t last = in.i32();
    const int32_t rate = in.i32();
    zrMesh* mesh = root->mesh;
    // The slot test is needed because the list's words can yield more stems than the entries
    // counted in pass 1. Without it the write of the rate below could go past the storage.
    if (!in.ok() || last < 0 || last >= zrMesh::maxFrames || i >= mesh->animationSlots) {
        log_printf("Animation %s refused: its frames do not fit the list's storage\n", name.c_str());
        return false;
    }
    // Must be set before read_frames, which copies the rate from the root down to the children.
    mesh->animations[size_t(i)].rate = rate;
    if (!read_frames(root, in, last + 1, i)) {
        log_printf("Animation %s refused: its frames do not fit\n", name.c_str());
        return false;
    }
    zrAnimation& a = mesh->animations[size_t(i)];
    // Marks each bone frame of this animation with its index, so that the animation can be found
    // from a frame number.
    if (root->skinned)
        for (int f = a.firstFrame; f < a.endFrame && f < int(mesh->boneFrames.size()); ++f)
            mesh->boneFrames[size_t(f)].animation = i;
    char tag[4] = {};
    // The extension is optional: data that ends after the frames is still a good animation.
    if (in.remaining() < 4) return true;
    in.bytes(tag, 4);
    if (!root->skinned || !same_text_nocase(std::string(tag, 4), "EXT1")) return true;
    const size_t V = size_t(std::max(mesh->vertexCount, 0));
    // 64 bytes for each bone matrix, 24 for the two morph bounds, and 16 per vertex: 4 for the
    // packed position and 12 for the normal. With 2 bones and 10 vertices that is 128 + 24 + 160 =
    // 312. The test comes before any assignment, so a refused extension leaves the animation
    // usable without it.
    const size_t need = size_t(mesh->boneCount) * 64 + 24 + V * 16;
    if (in.remaining() < need) {
        log_printf("Animation %s: its extension does not fit the model\n", name.c_str());
        return true;
    }
    a.boneMatrices.assign(size_t(mesh->boneCount), zrMatrix{});
    for (zrMatrix& m : a.boneMatrices)
        for (float& v : m.m) v = in.f32();
    for (float& v : a.morphMin) v = in.f32();
    for (float& v : a.morphMax) v = in.f32();
    // The size of one step when the range is cut into 2,047 steps, or 1,023 on the third axis. A
    // range from 0 to 20.47 on the first axis gives 0.01.
    a.morphScale[0] = (a.morphMax[0] - a.morphMin[0]) / 2047;
    a.morphScale[1] = (a.morphMax[1] - a.morphMin[1]) / 2047;
    a.morphScale[2] = (a.morphMax[2] - a.morphMin[2]) / 1023;
    a.replacementPositions.resize(V);
    for (uint32_t& p : a.replacementPositions) p = in.u32();
    a.replacementNormals.resize(V * 3);
    for (float& v : a.replacementNormals) v = in.f32();
    return true;
}

// Works in two passes over the same lines: the first counts entries and frames so that the storage
// of the whole node tree can be sized once, the second fills it. Call it on the root, since the
// frames of the children come out of the same data.
void zrModel::readAnimations(const char* file) {
    if (!mesh || !file) return;
    const std::string listName = with_extension(file, "ini");
    std::vector<uint8_t> listBytes;
    if (!model_animation_files(listName, listBytes)) {
        // The flag is cleared because advanceAnimation relies on it before it reads the per-frame
        // bounds, which are not filled without a list.
        if (mesh->flags & MESH_VERTEX_ANIMATED) {
            gfx_log.info("Keyframe flag set and no corresponding .ini file found");
            log_printf("Keyframe flag set and no corresponding .ini file found: %s\n", listName.c_str());
            mesh->flags &= ~uint32_t(MESH_VERTEX_ANIMATED);
        }
        return;
    }
    const std::vector<std::string> lines = lines_of(listBytes, listName);

    // Pass 1: the mode, the frame total, the combined file and the entries.
    std::string combined = with_extension(file, "3DM");
    bool listMode = false;
    size_t n = 0;
    while (n < lines.size() && !lines[n].empty() && lines[n][0] == ';') ++n;
    if (n < lines.size()) {
        // The first line that is not a comment picks the mode. A bracket means the frames are
        // summed from the single files; otherwise the line is the frame total.
        listMode = !lines[n].empty() && lines[n][0] == '[';
        frameTotal = listMode ? 0 : std::atoi(lines[n].c_str());
        ++n;
    }
    listEntries = 0;
    for (; n < lines.size(); ++n) {
        const std::string& l = lines[n];
        if (l.empty() || l[0] == ';' || l[0] == '\r') continue;
        if (l[0] == '[') {
            // "[walk]" has its closing bracket at 5, so 4 characters are taken and the name is
            // "walk.3DM". Without a closing bracket the rest of the line is used.
            combined = l.substr(1, l.find(']') == std::string::npos ? std::string::npos : l.find(']') - 1) + ".3DM";
            continue;
        }
        if (listMode) {
            const std::string stem = l.substr(0, l.find_first_of(" \t"));
            std::vector<uint8_t> image;
            if (!model_animation_files(stem + ".3D", image)) {
                log_printf("Animation file does not exist: %s\n", (stem + ".3D").c_str());
                continue;
            }
            const int frames = frames_of(image);
            // Written as a subtraction so that the sum can't overflow; the total stays at or below
            // maxFrames.
            if (frames < 0 || frameTotal > zrMesh::maxFrames - frames) {
                log_printf("Animation %s refused: its frame count does not fit\n", stem.c_str());
                continue;
            }
            frameTotal += frames;
        }
        ++listEntries;
    }
    if (frameTotal <= 0 || listEntries <= 0) return;
    bool sized = true;
    allocate(this, listEntries, frameTotal, sized);
    if (!sized) {
        // Nodes visited before or after the failure may already have storage, so the whole tree is
        // set to zero slots rather than left half sized.
        allocate(this, 0, 0, sized);
        return;
    }

    // Pass 2: the words, with the frames from the combined file or each
    // entry's own file.
    std::vector<uint8_t> combinedBytes;
    // When the combined file can be read, this pass takes the frames from it alone, even in list
    // mode.
    const bool haveCombined = model_animation_files(combined, combinedBytes);
    size_t chunkAt = 0;
    const std::vector<word> words = words_of(lines);
    size_t w = 0;
    if (!listMode) {
        while (w < words.size() && words[w].text[0] == ';') {
            const int line = words[w].line;
            while (w < words.size() && words[w].line == line) ++w;
        }
        // Steps over one word, not the line, so the total must stand alone on its line; a second
        // word there would be taken as a stem.
        ++w;  // the frame total
    }
    int i = 0;
    while (w < words.size()) {
        if (words[w].text[0] == ';' || words[w].text[0] == '[') {
            const int line = words[w].line;
            while (w < words.size() && words[w].line == line) ++w;
            continue;
        }
        // Entries are read as pairs of words, stem and then name, wherever the line breaks fall.
        const std::string stem = words[w++].text;
        bool read = false;
        if (haveCombined) {
            if (chunkAt + 4 > combinedBytes.size()) {
                log_printf("Animation file %s: no chunk left for %s\n", combined.c_str(), stem.c_str());
                continue;
            }
            uint32_t size;
            std::memcpy(&size, combinedBytes.data() + chunkAt, 4);
            // The test above guarantees four bytes here, so the subtraction can't wrap. In a file
            // of 100 bytes with chunkAt at 60, a size up to 36 is accepted.
            if (size > combinedBytes.size() - chunkAt - 4) {
                log_printf("Animation file %s: the chunk of %s runs past the end\n", combined.c_str(), stem.c_str());
                // The start of the next chunk can't be known after a bad size, so the later
                // entries are made to fail the test above.
                chunkAt = combinedBytes.size();
                continue;
            }
            byte_reader in(std::span<const uint8_t>(combinedBytes.data() + chunkAt + 4, size));
            // Moves on by the stated size before the data is read, so the next entry finds its
            // chunk even if this one is refused or leaves bytes unread.
            chunkAt += 4 + size_t(size);
            read = read_animation(this, in, i, stem);
        } else {
            std::vector<uint8_t> image;
            if (!model_animation_files(stem + ".3D", image)) {
                log_printf("Animation file does not exist: %s\n", (stem + ".3D").c_str());
                continue;
            }
            byte_reader in(image);
            read = read_animation(this, in, i, stem);
        }
        if (!read) continue;  // the next word is taken as a stem
        // The name is stored on this mesh only, not on those of the children. i moves on only
        // after a success, so the accepted animations lie without gaps and a refused one's slot is
        // used again.
        if (w < words.size()) mesh->animations[size_t(i)].animName = words[w++].text;
        ++i;
    }
}

// Fills the counters from the list without allocating storage or reading frames; in list mode the
// single files are opened for their frame counts.
void zrModel::countAnimations(const char* file) {
    if (!mesh || !file) return;
    std::vector<uint8_t> listBytes;
    if (!model_animation_files(with_extension(file, "ini"), listBytes)) return;
    const std::vector<word> words = words_of(lines_of(listBytes, with_extension(file, "ini")));
    listEntries = 0;
    frameTotal = 0;
    bool listMode = false;
    size_t w = 0;
    // Needs w to be inside words; it ends on the first word of a later line.
    auto skipLine = [&] {
        const int line = words[w].line;
        while (w < words.size() && words[w].line == line) ++w;
    };
    while (w < words.size() && words[w].text[0] == ';') skipLine();
    if (w < words.size()) {
        listMode = words[w].text[0] == '[';
        if (!listMode) frameTotal = std::atoi(words[w].text.c_str());
        skipLine();
    }
    while (w < words.size()) {
        if (words[w].text[0] == ';' || words[w].text[0] == '[') {
            skipLine();
            continue;
        }
        const std::string stem = words[w++].text;
        if (listMode) {
            std::vector<uint8_t> image;
            if (!model_animation_files(stem + ".3D", image)) {
                log_printf("Animation file does not exist: %s\n", (stem + ".3D").c_str());
                continue;
            }
            const int frames = frames_of(image);
            if (frames > 0 && frameTotal <= zrMesh::maxFrames - frames) frameTotal += frames;
        }
        if (w < words.size()) ++w;  // the name
        ++listEntries;
    }
    animationsRead = listEntries;
}

// ---- the clock ----------------------------------------------------------------------

void zrModel::advanceAnimation(float dt) {
    const int slots = mesh ? mesh->animationSlots : 0;
    if (currentAnimation < 0 || queuedAnimation < 0 || currentAnimation >= slots || queuedAnimation >= slots) {
        currentAnimation = queuedAnimation = -1;
        frame = nextFrame = 0;
        blend = 0;
        return;
    }
    const zrAnimation* a = &mesh->animations[size_t(currentAnimation)];
    // A rate of 30 with a dt of 0.02 and a speed of 1 adds 0.6 of a frame.
    blend += float(a->rate) * dt * speed;
    // An infinite blend would never leave the loop below, and a NaN would stay in every later
    // step.
    if (!std::isfinite(blend)) blend = 0;
    // The blend into the queued animation is complete: nextFrame already holds a frame of it, so
    // it becomes the current one and the speed lowered by setAnimation returns to 1.
    if (switching && blend > 1) {
        frame = nextFrame;
        currentAnimation = queuedAnimation;
        switchPending = switching = 0;
        speed = 1;
        a = &mesh->animations[size_t(currentAnimation)];
        // nextFrame was picked in an earlier step, and setAnimation may have queued another
        // animation since, so the frame can lie before the new range.
        if (frame < a->firstFrame) frame = a->firstFrame;
    }
    const int length = a->endFrame - a->firstFrame;
    // A very long step wraps whole cycles at once: stepping frame by frame
    // through them would end in the same place.
    if (blend > 1 && length > 0 && blend > float(4 * length)) blend = 1 + std::fmod(blend - 1, float(length));
    // With a looped range of 5 to 12 (end excluded), frame 10 and blend 2.5, the steps give frame
    // 11, then 5, and leave blend at 0.5. Without the loop flag the last frame is held: blend is
    // set to 1, which ends the loop.
    while (blend > 1) {
        ++frame;
        blend -= 1;
        if (frame > a->endFrame - 1) {
            if (a->loop == 1) {
                frame = a->firstFrame;
            } else {
                frame = a->endFrame - 1;
                blend = 1;
            }
        }
    }
    // switching is set only once nextFrame points into the queued animation. This keeps the
    // takeover above from ending a blend that has not been set up yet.
    if (switchPending) {
        nextFrame = mesh->animations[size_t(queuedAnimation)].firstFrame;
        switching = 1;
    } else {
        nextFrame = frame + 1;
        if (nextFrame > a->endFrame - 1) nextFrame = a->loop == 1 ? a->firstFrame : a->endFrame - 1;
    }
    // The bounds hold three floats per frame and are mixed with the same blend as the frames: 0
    // and 4 at a blend of 0.25 give 1. Frames outside the capacity leave the old bounds in place.
    if ((mesh->flags & MESH_VERTEX_ANIMATED) && frame >= 0 && nextFrame >= 0 && frame < mesh->frameCapacity &&
        nextFrame < mesh->frameCapacity) {
        const float* minA = &mesh->frameBoundsMin[size_t(frame) * 3];
        const float* minB = &mesh->frameBoundsMin[size_t(nextFrame) * 3];
        const float* maxA = &mesh->frameBoundsMax[size_t(frame) * 3];
        const float* maxB = &mesh->frameBoundsMax[size_t(nextFrame) * 3];
        boundsMin = {minA[0] + blend * (minB[0] - minA[0]), minA[1] + blend * (minB[1] - minA[1]),
                     minA[2] + blend * (minB[2] - minA[2])};
        boundsMax = {maxA[0] + blend * (maxB[0] - maxA[0]), maxA[1] + blend * (maxB[1] - maxA[1]),
                     maxA[2] + blend * (maxB[2] - maxA[2])};
    }
}

// An index of -1 stops the animation. A refused index returns before the children are reached, so
// the nodes below are not changed either.
void zrModel::setAnimation(int index, int loop) {
    if (!mesh || index < -1 || index >= mesh->animationCount || mesh->animations.empty()) return;
    if (index >= 0) mesh->animations[size_t(index)].loop = loop;
    if (index == currentAnimation) {
        queuedAnimation = index;
    } else if (index != queuedAnimation) {
        queuedAnimation = index;
        // With no animation on one side there is nothing to blend, so the change is made at once.
        // Otherwise advanceAnimation carries it out over its next steps.
        if (index == -1 || currentAnimation == -1) {
            switchPending = 0;
            currentAnimation = index;
        } else {
            switchPending = 1;
        }
        speed = 0.6f;
    }
    for (int c = 0; c < childCount; ++c) children[c]->setAnimation(index, loop);
}

// offset counts from the first frame of the current animation. For a range of 20 to 30, offset 9
// gives frame 29 with 20 as the next, and offset 10 is refused. A refusal also leaves the children
// as they are.
void zrModel::setAnimationFrame(int offset) {
    if (!mesh || mesh->animations.empty() || currentAnimation < 0 || currentAnimation >= mesh->animationSlots ||
        offset < 0)
        return;
    const zrAnimation& a = mesh->animations[size_t(currentAnimation)];
    const int f = a.firstFrame + offset;
    if (f >= a.endFrame) return;
    blend = 0;
    frame = f;
    nextFrame = f + 1 >= a.endFrame ? a.firstFrame : f + 1;
    for (int c = 0; c < childCount; ++c) children[c]->setAnimationFrame(offset);
}

// The pointer belongs to the mesh's string, so it must not be kept past a change of the name or of
// the storage.
const char* zrModel::getAnimationName(int i) const {
    if (!mesh || i < 0 || i >= mesh->animationCount || size_t(i) >= mesh->animations.size()) return nullptr;
    return mesh->animations[size_t(i)].animName.c_str();
}

// Ignores case; of duplicate names the lowest index wins.
int zrModel::findAnimation(const char* name) const {
    if (!mesh || !name) return -1;
    for (int i = 0; i < mesh->animationCount && size_t(i) < mesh->animations.size(); ++i)
        if (same_text_nocase(mesh->animations[size_t(i)].animName, name)) return i;
    return -1;
}

// endFrame is one past the last frame, so the difference is the frame count. After countAnimations
// alone there may be entries without slots, which give 0.
int zrModel::getAnimationLength(int i) const {
    if (!mesh || mesh->animations.empty() || i < 0 || i >= listEntries || i >= mesh->animationSlots) return 0;
    return mesh->animations[size_t(i)].endFrame - mesh->animations[size_t(i)].firstFrame;
}

// Relative to the start of the current animation: frame 25 in one that begins at 20 gives 5.
int zrModel::getFrame(bool relative) const {
    if (!mesh || mesh->animations.empty()) return 0;
    if (!relative) return frame;
    if (currentAnimation < 0 || currentAnimation >= mesh->animationSlots) return 0;
    return frame - mesh->animations[size_t(currentAnimation)].firstFrame;
}

float zrModel::getAnimationPhase() const {
    if (!mesh || mesh->animations.empty() || currentAnimation < 0 || currentAnimation >= mesh->animationSlots)
        return 0;
    const zrAnimation& a = mesh->animations[size_t(currentAnimation)];
    // For a range of 20 to 30, frame 24 and blend 0.5 give 5.5 / 11 = 0.5. The start gives 1 / 11
    // rather than 0, and the held last frame with blend 1 gives 1. The added 1 keeps the divisor
    // above zero for an empty range.
    return (float(frame - a.firstFrame) + 1 + blend) / float(a.endFrame - a.firstFrame + 1);
}
