// animations.txt: the animation lists and frames of the demo models, made by
// code and written with the game's animation writer. Each model is first
// read back from the models' set with the game's loader (headless), so the
// frames fit its nodes, bones and positions exactly; the written files are
// then read back through the model loader to check that every animation
// arrives.
#include <cmath>
#include <map>

#include "platform/platform.h"
#include "render/render.h"
#include "tools/databuild/modules.h"

namespace databuild {

namespace {

// Turns text blocks into animation files: read_models parses the blocks, build_entry samples one
// animation into frames for the nodes of a loaded model, and build_animations writes the files,
// checks them and adds them to the output set, which must already hold the models. While a model
// is worked on, the global hook model_animation_files serves files from memory, so the loader sees
// what was put there. A fault in the text stops the step before any model is built, while a later
// fault skips that model and goes on with the next.
struct anim_source {
    std::string name;
    int frames = 0;
    std::string who;  // a bone, a node, or "pulse"
    char axis = 'x';
    float degrees = 0;
    bool once = false;  // a ramp to degrees at the last frame
    bool spin = false;  // degrees x f / frames: a turn that loops without a seam
    int line = 0;
};

// One block of the source. extension names the animation that also gets the lying-down extension,
// and line is where a fault of the model is reported.
struct model_anims {
    std::string file;
    bool listMode = false;
    int rate = 10;
    std::vector<anim_source> anims;
    std::string extension;
    int line = 0;
};

// The angle of frame f: a swing to +-degrees and back, a ramp to degrees, or a spin.
float angle_at(const anim_source& a, int f) {
    // Dividing by frames leaves the full angle out: 360 degrees over 36 frames ends at 350, and
    // frame 0 then continues the turn by the same 10 degrees.
    if (a.spin) return a.degrees * float(f) / float(a.frames);
    // Dividing by frames - 1 makes the last frame reach the full angle: 90 degrees over 5 frames
    // gives 0, 22.5, 45, 67.5, 90. A single frame takes the full angle, which avoids a division by
    // zero.
    if (a.once) return a.frames > 1 ? a.degrees * float(f) / float(a.frames - 1) : a.degrees;
    // For 20 degrees over 8 frames, frame 2 is at 20, frame 4 at 0 and frame 6 at -20.
    return a.degrees * std::sin(2 * float(M_PI) * float(f) / float(a.frames));
}

// The angle is in degrees, and read_models has already limited the axis to x, y or z.
zrMatrix turn(char axis, float degrees) {
    zrMatrix m;
    if (axis == 'x') m.rotateX(degrees);
    if (axis == 'y') m.rotateY(degrees);
    if (axis == 'z') m.rotateZ(degrees);
    return m;
}

// Puts a parent before its children, so the model itself comes first and the entry's nodes follow
// the same order.
void pre_order(zrModel* node, std::vector<zrModel*>& out) {
    out.push_back(node);
    for (int i = 0; i < node->getChildCount(); ++i) pre_order(node->getChild(i), out);
}

// The quaternion (x, y, z, w) of a turn about one axis.
std::array<float, 4> axis_quaternion(char axis, float degrees) {
    // Half the angle, in radians: 90 degrees gives pi/4, so the sine and cosine are both about
    // 0.707.
    const float h = degrees * float(M_PI) / 360;
    std::array<float, 4> q{0, 0, 0, std::cos(h)};
    // x, y and z map to 0, 1 and 2; another letter would write outside the vector part.
    q[size_t(axis - 'x')] = std::sin(h);
    return q;
}

// Returns the text of a fault, or nothing on success. After a fault e may be partly filled, and
// the caller then writes no files from it.
std::optional<std::string> build_entry(const model_anims& m, const anim_source& a, zrModel& model,
                                       animation_entry_desc& e) {
    std::vector<zrModel*> nodes;
    pre_order(&model, nodes);
    e.name = a.name;
    // Uses the part before the first dot, in lower case: Ship.3D with the animation Walk gives
    // ship_walk.
    e.stem = platform::lower_ascii(m.file.substr(0, m.file.find('.'))) + "_" + platform::lower_ascii(a.name);
    e.rate = m.rate;
    bool used = false;
    for (zrModel* node : nodes) {
        zrMesh* mesh = node->getMesh();
        animation_node_frames n;
        const bool root = node == &model;
        // The skinned and morph kinds are given to the root alone; a root with both marks becomes
        // morph, because the second test overwrites the first.
        if (root && mesh->skinned) n.kind = animation_node_kind::skinned;
        if (root && (mesh->flags & MESH_VERTEX_ANIMATED)) n.kind = animation_node_kind::morph;
        for (int f = 0; f < a.frames; ++f) {
            animation_frame_desc fr;
            fr.boundsMin = {mesh->boundsMin[0], mesh->boundsMin[1], mesh->boundsMin[2]};
            fr.boundsMax = {mesh->boundsMax[0], mesh->boundsMax[1], mesh->boundsMax[2]};
            if (n.kind == animation_node_kind::skinned) {
                // Bones that do not move still get an entry in each frame: a zero turn and a zero
                // shift, so the entries stay in step with the bone list.
                for (const zrBone& b : mesh->bones) {
                    const bool moves = same_text_nocase(b.name, a.who);
                    used |= moves;
                    const float deg = moves ? angle_at(a, f) : 0;
                    // A turn about the bone's own place: p' = (p - j) R + j.
                    const zrVector j(b.translation[0], b.translation[1], b.translation[2]);
                    // The shift j - jR keeps the joint in place. With j = (1, 0, 0) and 180
                    // degrees about z, jR is (-1, 0, 0) and the shift (2, 0, 0), so j lands on -1
                    // + 2 = 1 again.
                    const zrVector jr = j.transformed(turn(a.axis, deg));
                    fr.rotations.push_back(axis_quaternion(a.axis, deg));
                    fr.translations.push_back({j.x - jr.x, j.y - jr.y, j.z - jr.z});
                }
            } else if (n.kind == animation_node_kind::morph) {
                used |= a.who == "pulse";
                // Here degrees holds a percentage. With 20 over 8 frames the scale is 1 at frame
                // 0, 1.1 at frame 2, 1.2 at frame 4 and 1.1 at frame 6, so the loop closes
                // smoothly.
                const float s = 1 + a.degrees / 100 * 0.5f * (1 - std::cos(2 * float(M_PI) * float(f) / float(a.frames)));
                // The bounds grow by the same factor about the same origin as the vertices below.
                for (int k = 0; k < 3; ++k) {
                    (&fr.boundsMin.x)[k] *= s;
                    (&fr.boundsMax.x)[k] *= s;
                }
                for (int p = 0; p < mesh->vertexCount; ++p) {
                    const zrVector v = mesh->position(p);
                    fr.positions.push_back({v.x * s, v.y * s, v.z * s});
                    // Takes the table normal if the vertex has an index, else its own three
                    // floats, else straight up. The size test covers the whole triple: vertex 2
                    // needs 9 floats. An even scale leaves directions alone, so the resting
                    // normals serve for each frame.
                    const vec3f nrm = mesh->normalIndices.size() > size_t(p) ? normal_table()[mesh->normalIndices[p]]
                                      : mesh->normals.size() >= size_t(p) * 3 + 3
                                          ? vec3f{mesh->normals[p * 3], mesh->normals[p * 3 + 1], mesh->normals[p * 3 + 2]}
                                          : vec3f{0, 1, 0};
                    fr.normals.push_back(nrm);
                    fr.normalIndices.push_back(uint16_t(nearest_normal(nrm)));
                }
                n.packed = mesh->flags & MESH_PACKED;
                n.indexed = mesh->flags & MESH_INDEXED_NORMALS;
            } else if (same_text_nocase(mesh->name, a.who)) {
                used = true;
                // Turns the node about its own origin; nodes with another name keep the default
                // transform.
                const zrMatrix r = turn(a.axis, angle_at(a, f));
                // The source has rows of four and the target rows of three, so row 1, column 2
                // moves from m[6] to transform[5].
                for (int row = 0; row < 3; ++row)
                    for (int c = 0; c < 3; ++c) fr.transform[size_t(row * 3 + c)] = r.m[row * 4 + c];
            }
            // Unmoved nodes get frames too, so the nodes of an entry have equal frame counts.
            n.frames.push_back(fr);
        }
        e.nodes.push_back(n);
    }
    // Catches a misspelt bone or node, and also a pulse on a model that is not vertex-animated,
    // which would otherwise give an animation that stands still.
    if (!used) return "the animation " + a.name + " moves nothing: " + a.who + " is no bone or node of the model";
    if (same_text_nocase(m.extension, a.name)) {
        zrMesh* mesh = model.getMesh();
        if (!mesh->skinned) return std::string("only a skinned model has an extension");
        animation_extension_desc x;
        for (const zrBone& b : mesh->bones) x.boneMatrices.push_back(b.bindMatrix);
        x.morphMin = {mesh->boundsMin[0], mesh->boundsMin[1], mesh->boundsMin[2]};
        x.morphMax = {mesh->boundsMax[0], mesh->boundsMax[1], mesh->boundsMax[2]};
        for (int p = 0; p < mesh->vertexCount; ++p) {
            // Height above the lowest point shrinks to a fifth: with the bottom at -1, a vertex at
            // 4 goes to -1 + 5 x 0.2 = 0.
            const zrVector v = mesh->position(p);
            // flattened onto the ground: the body lies down
            x.positions.push_back({v.x, mesh->boundsMin[1] + (v.y - mesh->boundsMin[1]) * 0.2f, v.z});
            x.normals.push_back({0, 1, 0});
        }
        e.extension = x;
    }
    return std::nullopt;
}

// Faults go to the diagnostics and reading goes on, so one run can report several. The list may
// then hold bad entries, and the caller has to check for new messages before using it.
std::vector<model_anims> read_models(build_context& ctx, const source_doc& doc) {
    std::vector<model_anims> out;
    for (const source_block& block : doc.blocks) {
        field_set f(doc, block.fields, block.line, ctx.diag);
        if (block.kind != "animations" || block.header.size() != 1) {
            f.error("a block is [animations FILE.3D]");
            continue;
        }
        model_anims m;
        m.file = block.header[0].text;
        m.line = block.line;
        const std::string mode = f.text("mode", "combined");
        if (mode != "combined" && mode != "list") f.error("\"mode\" is combined or list");
        m.listMode = mode == "list";
        m.rate = int(f.integer("rate", 1, 1000, 10));
        m.extension = f.text("extension");
        for (const source_field* field : f.all("anim")) {
            anim_source a;
            a.line = field->line;
            const auto& v = field->values;
            const bool pulse = v.size() == 4 && v[2].text == "pulse";
            // The number of values is settled here because the lines below index up to v[4], and
            // v[5] when there are six.
            if (!pulse && v.size() != 5 && !(v.size() == 6 && (v[5].text == "once" || v[5].text == "spin"))) {
                f.error(*field, "an animation is NAME FRAMES WHO AXIS DEGREES [once|spin], or NAME FRAMES pulse PERCENT");
                continue;
            }
            a.name = v[0].text;
            std::optional<int64_t> frames = parse_integer(v[1].text, 1, 1000);
            // A pulse has no axis, so its percentage sits one place earlier than an angle.
            std::optional<double> degrees = parse_real(v[pulse ? 3 : 4].text);
            if (!frames || !degrees) {
                f.error(*field, "FRAMES is 1 to 1000 and the angle or percent a number");
                continue;
            }
            if (a.name.empty() || a.name.size() > 60 || !is_plain_text(a.name, 60))
                f.error(*field, "an animation name is one word of at most 60 characters");
            a.frames = int(*frames);
            a.degrees = float(*degrees);
            a.who = v[2].text;
            if (!pulse) {
                // A bad axis is still stored, but the reported error stops the caller before
                // build_entry could use it.
                if (v[3].text.size() != 1 || v[3].text[0] < 'x' || v[3].text[0] > 'z')
                    f.error(*field, "the axis is x, y or z");
                a.axis = v[3].text[0];
                a.once = v.size() == 6 && v[5].text == "once";
                a.spin = v.size() == 6 && v[5].text == "spin";
            }
            m.anims.push_back(a);
        }
        f.finish();
        if (m.anims.empty()) f.error("a model needs at least one animation");
        out.push_back(m);
    }
    return out;
}

}  // namespace

void build_animations(build_context& ctx) {
    std::optional<source_doc> doc = ctx.read("animations.txt");
    if (!doc) return;
    // Compared after parsing: one new message from the head or the blocks ends the step before any
    // model is loaded.
    const size_t errors_before = ctx.diag.messages().size();
    field_set head(*doc, doc->head, 1, ctx.diag);
    const std::string set = head.text("set", "", true);
    head.finish();
    std::vector<model_anims> models = read_models(ctx, *doc);
    if (ctx.diag.messages().size() != errors_before) return;
    // May be null when there is no such set; the search below then finds nothing and reports the
    // model.
    const std::vector<made_file>* made = ctx.out.set_files(set);

    for (const model_anims& m : models) {
        const std::string where = doc->where(m.line);
        const made_file* modelFile = nullptr;
        for (size_t i = 0; made && i < made->size(); ++i)
            if (same_text_nocase((*made)[i].name, m.file)) modelFile = &(*made)[i];
        if (!modelFile) {
            ctx.diag.error(where, "models.txt makes no model " + m.file + " in " + set);
            continue;
        }
        // Loaded twice from these bytes: once for the shape, once to check the written files.
        const std::vector<uint8_t> modelBytes(modelFile->bytes.begin(), modelFile->bytes.end());
        std::map<std::string, std::vector<uint8_t>> files;
        // The replacement refers to files, which lives for one pass of this loop. The hook
        // therefore has to be restored before the pass ends, and no path between here and that
        // line may leave the loop.
        auto savedFiles = model_animation_files;
        model_animation_files = [&files](const std::string& name, std::vector<uint8_t>& out) {
            for (const auto& [n, bytes] : files)
                if (same_text_nocase(n, name)) {
                    out = bytes;
                    return true;
                }
            return false;
        };
        animation_set_desc desc;
        desc.listMode = m.listMode;
        desc.comments = {"animations of " + m.file + ", made by qvdatabuild"};
        std::optional<std::string> fault;
        {
            // The model's shape as the game reads it; a list that names no
            // animation keeps its vertex-animation flag.
            files[m.file.substr(0, m.file.rfind('.')) + ".ini"] = {'1', '\n'};
            zrModel shape;
            byte_reader in(modelBytes);
            shape.load(in, m.file.c_str(), nullptr, false);
            // The one-line list has done its work; the second load must find the newly written
            // files and nothing else.
            files.clear();
            if (!shape.getMesh()) fault = "the model " + m.file + " does not load";
            for (size_t k = 0; !fault && k < m.anims.size(); ++k) {
                animation_entry_desc e;
                fault = build_entry(m, m.anims[k], shape, e);
                desc.entries.push_back(e);
            }
        }
        std::optional<animation_files> out;
        if (!fault) {
            out = animation_file_bytes(desc, m.file);
            if (!out) fault = "the animations of " + m.file + " do not fit the file format";
        }
        if (!fault) {
            // Read back through the model loader: every animation arrives with its frames.
            files[out->listName] = std::vector<uint8_t>(out->list.begin(), out->list.end());
            for (const auto& [name, bytes] : out->files) files[name] = bytes;
            zrModel check;
            byte_reader in(modelBytes);
            check.load(in, m.file.c_str(), nullptr, false);
            zrMesh* mesh = check.getMesh();
            // Compares the count first, then the position and length of each animation. Two
            // animations with the same name fail, since one lookup cannot return both indices.
            if (!mesh || mesh->animationCount != int(m.anims.size()))
                fault = "the animations of " + m.file + " do not read back";
            for (size_t k = 0; !fault && k < m.anims.size(); ++k)
                if (check.findAnimation(m.anims[k].name.c_str()) != int(k) ||
                    check.getAnimationLength(int(k)) != m.anims[k].frames)
                    fault = "the animation " + m.anims[k].name + " does not read back";
        }
        // Reached with or without a fault, so the hook is back before the continue below.
        model_animation_files = savedFiles;
        if (fault) {
            ctx.diag.error(where, *fault);
            continue;
        }
        // Added after the checks have passed, so a model with a fault leaves none of its animation
        // files in the set.
        ctx.out.add_to_set(set, out->listName, out->list, doc->shown);
        for (auto& [name, bytes] : out->files)
            ctx.out.add_to_set(set, name, std::string(bytes.begin(), bytes.end()), doc->shown);
    }
}

}  // namespace databuild
