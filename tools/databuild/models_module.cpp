// models.txt: the .3D model files, one per object definition of objects.txt
// and per location model of regions.txt.
//
// A [model FILE.3D] block starts a model and the [node NAME] blocks after it
// are its nodes, the first one the root; every node is a box with one
// material. A definition without a model block gets a plain box. The files
// are written with the game's own model writer; each .dds base texture a
// node names is written beside them in the colour of the first node naming it.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "platform/platform.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "tools/databuild/modules.h"

namespace databuild {

namespace {

constexpr size_t max_name = 259;  // a mesh name's longest text

struct bone_source {
    std::string name;
    std::string parent;
    vec3f at{0, 0, 0};
};

struct node_source {
    std::string name;
    std::string parent;
    vec3f size{2, 2, 2};
    vec3f at{0, 0, 0};
    std::string texture;
    std::string specular;  // the specular map (texture slot 2)
    std::string glow;      // the glow map (texture slot 4)
    bool sphere = false;   // a sphere (an ellipsoid of the size) in place of the box
    uint32_t colour = 0x808080;
    std::vector<model_tag_desc> tags;
    int line = 0;
};

struct model_source {
    std::string file;
    bool skinned = false;
    bool keyframes = false;  // the root mesh is vertex-animated (animations.txt gives its frames)
    std::vector<bone_source> bones;
    std::vector<node_source> nodes;
    int line = 0;
};

vec3f vector_of(const std::vector<double>& v) {
    return v.size() == 3 ? vec3f{float(v[0]), float(v[1]), float(v[2])} : vec3f{0, 0, 0};
}

// The node's one material: its colour and its base, specular and glow maps.
model_material_desc node_material(const node_source& node) {
    model_material_desc material;
    material.textures.fill("NULLSTRING");
    if (!node.texture.empty()) material.textures[0] = node.texture;
    if (!node.specular.empty()) material.textures[2] = node.specular;
    if (!node.glow.empty()) material.textures[4] = node.glow;
    material.record.colours[0] = material.record.colours[1] = 0xFF000000u | node.colour;
    material.record.colours[2] = 0xFF000000u;
    material.record.opacity = 1;
    return material;
}

// A box centred on the node's origin: 8 corners, 12 outward triangles, one
// flat normal per corner, the texture once over each side.
model_mesh_desc box_mesh(const node_source& node) {
    model_mesh_desc m;
    m.name = node.name;
    m.flags = MESH_CORNER_NORMALS;  // flat sides; the colour word is taken as written
    const vec3f h{node.size.x / 2, node.size.y / 2, node.size.z / 2};
    m.boundsMin = {-h.x, -h.y, -h.z};
    m.boundsMax = h;
    for (int i = 0; i < 8; ++i) m.positions.push_back({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
    m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Each side: its four corners in order round the outward normal.
    struct side {
        int corners[4];
        vec3f normal;
    };
    const side sides[6] = {
        {{0, 4, 6, 2}, {-1, 0, 0}}, {{1, 3, 7, 5}, {1, 0, 0}}, {{0, 1, 5, 4}, {0, -1, 0}},
        {{2, 6, 7, 3}, {0, 1, 0}},  {{0, 2, 3, 1}, {0, 0, -1}}, {{4, 5, 7, 6}, {0, 0, 1}},
    };
    for (const side& s : sides) {
        const int* c = s.corners;
        // Wound as the corners go round the outward normal: counter-clockwise
        // seen from outside in the model's own axes, which the game's frame
        // matrix turns counter-clockwise on the screen (the lit mesh draw
        // culls clockwise triangles).
        for (const auto& tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
            zrFace f{};
            for (int k = 0; k < 3; ++k) {
                f.position[k] = static_cast<uint16_t>(c[tri[k]]);
                f.uv[k] = static_cast<uint16_t>(tri[k]);
                m.normals.push_back(s.normal);
            }
            m.faces.push_back(f);
        }
    }
    m.materials.push_back(node_material(node));
    return m;
}

// An ellipsoid filling the node's box: 24 slices round y and 12 stacks, one
// smooth normal per position, the texture once round it (u round y, v from
// the top).
model_mesh_desc sphere_mesh(const node_source& node) {
    constexpr int slices = 24, stacks = 12;
    constexpr double pi = 3.14159265358979323846;
    model_mesh_desc m;
    m.name = node.name;
    const vec3f h{node.size.x / 2, node.size.y / 2, node.size.z / 2};
    m.boundsMin = {-h.x, -h.y, -h.z};
    m.boundsMax = h;
    for (int j = 0; j <= stacks; ++j)
        for (int i = 0; i <= slices; ++i) {
            double theta = pi * j / stacks, phi = 2 * pi * i / slices;
            double x = std::sin(theta) * std::cos(phi), y = std::cos(theta), z = std::sin(theta) * std::sin(phi);
            m.positions.push_back({float(x * h.x), float(y * h.y), float(z * h.z)});
            // The ellipsoid's normal: the unit sphere's scaled by the inverse radii.
            double nx = x / h.x, ny = y / h.y, nz = z / h.z, len = std::sqrt(nx * nx + ny * ny + nz * nz);
            m.normals.push_back({float(nx / len), float(ny / len), float(nz / len)});
            m.uvs.push_back({float(i) / slices, float(j) / stacks});
        }
    auto at = [](int i, int j) { return static_cast<uint16_t>(j * (slices + 1) + i); };
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            // Counter-clockwise seen from outside, like the box's sides.
            const uint16_t quad[2][3] = {{at(i, j), at(i + 1, j), at(i + 1, j + 1)},
                                         {at(i, j), at(i + 1, j + 1), at(i, j + 1)}};
            for (int t = 0; t < 2; ++t) {
                if ((t == 0 && j == 0) || (t == 1 && j == stacks - 1)) continue;  // empty at the poles
                zrFace f{};
                for (int k = 0; k < 3; ++k) f.position[k] = f.uv[k] = quad[t][k];
                m.faces.push_back(f);
            }
        }
    m.materials.push_back(node_material(node));
    return m;
}

// Each corner of the root box follows the nearest bone, with its whole weight.
void add_skeleton(model_mesh_desc& mesh, const model_source& model, const vec3f& rootAt) {
    std::map<std::string, int> index;
    for (size_t i = 0; i < model.bones.size(); ++i) index[model.bones[i].name] = static_cast<int>(i);
    for (const bone_source& b : model.bones) {
        model_bone_desc bone;
        bone.name = b.name;
        bone.parent = b.parent == "-" ? -1 : index.at(b.parent);
        bone.translation = b.at;
        mesh.bones.push_back(bone);
    }
    for (const vec3f& p : mesh.positions) {
        int best = 0;
        float bestDistance = INFINITY;
        for (size_t i = 0; i < model.bones.size(); ++i) {
            const vec3f& b = model.bones[i].at;
            float dx = p.x + rootAt.x - b.x, dy = p.y + rootAt.y - b.y, dz = p.z + rootAt.z - b.z;
            float d = dx * dx + dy * dy + dz * dz;
            if (d < bestDistance) {
                bestDistance = d;
                best = static_cast<int>(i);
            }
        }
        mesh.boneWeights.push_back({best, 1});
        for (int k = 0; k < 3; ++k) mesh.boneWeights.push_back({-1, 0});
    }
}

model_node_desc node_desc(const node_source& s) {
    model_node_desc n;
    n.pivot[9] = s.at.x;
    n.pivot[10] = s.at.y;
    n.pivot[11] = s.at.z;
    n.mesh = s.sphere ? sphere_mesh(s) : box_mesh(s);
    n.tags = s.tags;
    return n;
}

// The tree of a model: the root, and each node below the parent it names.
model_desc model_of(const model_source& source) {
    model_desc d;
    d.skinned = source.skinned;
    d.root = node_desc(source.nodes[0]);
    if (source.skinned) add_skeleton(d.root.mesh, source, source.nodes[0].at);
    if (source.keyframes) d.root.mesh.flags |= MESH_VERTEX_ANIMATED;
    // Nodes come after their parents, so children are attached deepest first
    // by walking the list backwards and moving each node under its parent.
    std::vector<model_node_desc> built;
    for (const node_source& n : source.nodes) built.push_back(node_desc(n));
    std::map<std::string, size_t> index;
    for (size_t i = 0; i < source.nodes.size(); ++i) index[source.nodes[i].name] = i;
    std::vector<std::vector<size_t>> children(source.nodes.size());
    for (size_t i = 1; i < source.nodes.size(); ++i) {
        const std::string& parent = source.nodes[i].parent.empty() ? source.nodes[0].name : source.nodes[i].parent;
        children[index.at(parent)].push_back(i);
    }
    for (size_t i = source.nodes.size(); i-- > 0;)
        for (size_t c : children[i]) built[i].children.push_back(std::move(built[c]));
    built[0].mesh = d.root.mesh;
    d.root = std::move(built[0]);
    return d;
}

class models_reader {
public:
    models_reader(build_context& ctx, const source_doc& doc) : ctx_(ctx), doc_(doc) {}

    std::vector<model_source> read() {
        std::vector<model_source> models;
        for (const source_block& block : doc_.blocks) {
            if (block.kind == "model") {
                models.push_back(model(block));
            } else if (block.kind == "node") {
                if (models.empty())
                    ctx_.diag.error(doc_.where(block.line), "a node belongs to the model before it");
                else
                    node(block, models.back());
            } else {
                ctx_.diag.error(doc_.where(block.line), "a block here is [model FILE.3D] or [node NAME]");
            }
        }
        for (const model_source& m : models)
            if (m.nodes.empty()) ctx_.diag.error(doc_.where(m.line), "the model " + m.file + " has no node");
        return models;
    }

private:
    model_source model(const source_block& block) {
        field_set f(doc_, block.fields, block.line, ctx_.diag);
        model_source m;
        m.line = block.line;
        if (block.header.size() != 1 || !is_plain_text(block.header[0].text, max_name) ||
            platform::upper_ascii(block.header[0].text).size() < 4 ||
            platform::upper_ascii(block.header[0].text).compare(block.header[0].text.size() - 3, 3, ".3D") != 0)
            ctx_.diag.error(doc_.where(block.line), "a model is [model FILE.3D]");
        else
            m.file = block.header[0].text;
        std::string skinned = f.text("skinned", "no");
        if (skinned != "yes" && skinned != "no") f.error("\"skinned\" is yes or no");
        m.skinned = skinned == "yes";
        std::string keyframes = f.text("keyframes", "no");
        if (keyframes != "yes" && keyframes != "no") f.error("\"keyframes\" is yes or no");
        m.keyframes = keyframes == "yes";
        std::set<std::string> names;
        for (const source_field* field : f.all("bone")) {
            if (field->values.size() != 5) {
                f.error(*field, "a bone is NAME PARENT X Y Z");
                continue;
            }
            bone_source b;
            b.name = field->values[0].text;
            b.parent = field->values[1].text;
            std::vector<double> at;
            for (size_t i = 2; i < 5; ++i) {
                std::optional<double> v = parse_real(field->values[i].text);
                if (!v) f.error(*field, "a bone's place is three numbers");
                at.push_back(v.value_or(0));
            }
            b.at = vector_of(at);
            if (b.name.empty() || b.name.size() > 255) f.error(*field, "a bone name is 1 to 255 characters");
            if (b.parent != "-" && !names.count(b.parent))
                f.error(*field, "the parent bone " + b.parent + " is not given before it");
            if (!names.insert(b.name).second) f.error(*field, "the bone " + b.name + " is given twice");
            m.bones.push_back(b);
        }
        if (m.skinned && m.bones.empty()) f.error("a skinned model needs at least one bone");
        if (!m.skinned && !m.bones.empty()) f.error("only a skinned model has bones");
        f.finish();
        return m;
    }

    void node(const source_block& block, model_source& model) {
        field_set f(doc_, block.fields, block.line, ctx_.diag);
        node_source n;
        n.line = block.line;
        if (block.header.size() != 1 || block.header[0].text.empty() || !is_plain_text(block.header[0].text, max_name))
            ctx_.diag.error(doc_.where(block.line), "a node is [node NAME], at most 259 characters");
        else
            n.name = block.header[0].text;
        for (const node_source& other : model.nodes)
            if (other.name == n.name) f.error("the node " + n.name + " is given twice in " + model.file);
        n.parent = f.text("parent");
        if (model.nodes.empty() && !n.parent.empty()) f.error("the first node is the root and has no parent");
        if (!n.parent.empty()) {
            bool known = false;
            for (const node_source& other : model.nodes) known = known || other.name == n.parent;
            if (!known) f.error("the parent node " + n.parent + " is not given before it");
        }
        if (f.one("size")) n.size = vector_of(f.reals("size", 3));
        if (n.size.x <= 0 || n.size.y <= 0 || n.size.z <= 0) f.error("\"size\" is three lengths above 0");
        if (f.one("at")) n.at = vector_of(f.reals("at", 3));
        n.texture = f.text("texture");
        if (!is_plain_text(n.texture, max_name)) f.error("\"texture\" is a file name of at most 259 characters");
        n.specular = f.text("specular");
        if (!is_plain_text(n.specular, max_name)) f.error("\"specular\" is a file name of at most 259 characters");
        n.glow = f.text("glow");
        if (!is_plain_text(n.glow, max_name)) f.error("\"glow\" is a file name of at most 259 characters");
        std::string shape = f.text("shape");
        if (!shape.empty() && shape != "box" && shape != "sphere") f.error("\"shape\" is box or sphere");
        n.sphere = shape == "sphere";
        n.colour = static_cast<uint32_t>(f.integer("colour", 0, 0xFFFFFF, 0x808080));
        for (const source_field* field : f.all("tag")) {
            model_tag_desc tag;
            if (field->values.empty() || field->values[0].kind != token::quoted ||
                !is_plain_text(field->values[0].text, 255) || (field->values.size() - 1) % 3 != 0 ||
                field->values.size() < 4) {
                f.error(*field, "a tag is \"TEXT\" and one or more points X Y Z");
                continue;
            }
            tag.text = field->values[0].text;
            // The file's word replaces the colour a tag's text gives: a
            // light tag keeps the colour its text names.
            zrTag parsed;
            const std::string upper = platform::upper_ascii(tag.text);
            parseTag(&parsed, upper.c_str());
            if (parsed.kind == TAG_SPOTLIGHT) tag.word = int32_t(parsed.colour);
            for (size_t i = 1; i + 2 < field->values.size(); i += 3) {
                std::vector<double> p;
                for (size_t k = 0; k < 3; ++k) {
                    std::optional<double> v = parse_real(field->values[i + k].text);
                    if (!v || std::fabs(*v) > 2e6) f.error(*field, "a tag point is three numbers of metres");
                    p.push_back(v.value_or(0));
                }
                tag.points.push_back(vector_of(p));
            }
            n.tags.push_back(tag);
        }
        f.finish();
        model.nodes.push_back(n);
    }

    build_context& ctx_;
    const source_doc& doc_;
};

size_t count_nodes(const zrModel& node) {
    size_t n = 1;
    for (int i = 0; i < node.getChildCount(); ++i) n += count_nodes(*node.getChild(i));
    return n;
}

// The models a person's item manager loads by name: the shared meshes of
// the carried items and the jetpack of each person kind.
const char* const item_model_files[] = {"PISTOL.3D",   "RIFLE.3D",    "LAUNCHER.3D", "GRENADE.3D",
                                        "KIT.3D",      "JETPACK.3D",  "JETPACK2.3D", "JETPACK3.3D"};

// The model file names of the definitions of objects.txt, in file order,
// then those of the regions' locations, then the item models.
std::vector<std::string> definition_models(build_context& ctx) {
    diagnostics quiet;  // objects.txt reports its own errors in its module
    std::vector<std::string> files;
    std::optional<source_doc> objects = read_source(ctx.data / "objects.txt", "objects.txt", quiet);
    if (!objects) return files;
    for (const source_block& block : objects->blocks)
        if (block.kind == "definition" && block.header.size() == 1) files.push_back(block.header[0].text);
    // The static objects of the regions' locations.
    if (std::optional<source_doc> regions = read_source(ctx.data / "regions.txt", "regions.txt", quiet)) {
        for (const source_block& block : regions->blocks)
            for (const source_field& field : block.fields)
                if (block.kind == "location" && field.key == "model" && field.values.size() == 1)
                    files.push_back(field.values[0].text);
    }
    files.insert(files.end(), std::begin(item_model_files), std::end(item_model_files));
    // The models the terrain's flocks fly, as the game's own reader finds
    // them in the [flocklist] block of the planet types.
    std::ifstream types(ctx.data / "terrain" / "ptetypes.ini", std::ios::binary);
    if (types) {
        const std::string text{std::istreambuf_iterator<char>(types), std::istreambuf_iterator<char>()};
        ded2FreeAllDefinitions();
        ded2ParseTypesAndDefs(text, {});
        for (const ded2Flock* f = ded2FlockList; f; f = f->next)
            if (f->model[0]) files.push_back(platform::upper_ascii(f->model) + ".3D");
        ded2FreeAllDefinitions();
    }
    return files;
}

// A base texture named FILE.dds is drawn here (the textures module makes
// the others).
bool is_drawn_texture(const std::string& name) {
    return name.size() > 4 && platform::equal_nocase(name.substr(name.size() - 4), ".dds");
}

// The base texture a node names, drawn here: 16 x 16 of the node's colour
// with a lighter 4 x 4 check, so texture coordinates show.
std::string node_texture(uint32_t colour) {
    gpu::dds_image image;
    image.width = image.height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t c = colour & 0xFFFFFF;
            if (((x / 4) + (y / 4)) % 2) {
                const uint32_t r = std::min(255u, (c >> 16 & 255) + 32), g = std::min(255u, (c >> 8 & 255) + 32),
                               b = std::min(255u, (c & 255) + 32);
                c = r << 16 | g << 8 | b;
            }
            image.argb.push_back(0xFF000000u | c);
        }
    const std::vector<uint8_t> bytes = gpu::dds_file_bytes(image);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

void build_models(build_context& ctx) {
    std::optional<source_doc> doc = ctx.read("models.txt");
    if (!doc) return;
    size_t errors_before = ctx.diag.messages().size();
    field_set head(*doc, doc->head, 1, ctx.diag);
    std::string set = head.text("set", "", true);
    head.finish();
    std::vector<model_source> models = models_reader(ctx, *doc).read();

    std::vector<std::string> definitions = definition_models(ctx);
    std::map<std::string, const model_source*> by_file;
    for (const model_source& m : models) {
        if (std::find(definitions.begin(), definitions.end(), m.file) == definitions.end())
            ctx.diag.error(doc->where(m.line), "no definition of objects.txt and no location of regions.txt uses the model " + m.file);
        if (!by_file.emplace(platform::upper_ascii(m.file), &m).second)
            ctx.diag.error(doc->where(m.line), "the model " + m.file + " is given twice");
    }
    if (ctx.diag.messages().size() != errors_before) return;

    std::set<std::string> written, textures;
    std::string person;  // the first skinned model's file
    for (const std::string& file : definitions) {
        if (!written.insert(platform::upper_ascii(file)).second) continue;  // definitions may share a model
        model_source plain;
        const model_source* source = &plain;
        auto it = by_file.find(platform::upper_ascii(file));
        if (it != by_file.end()) {
            source = it->second;
        } else {
            plain.file = file;
            node_source box;
            box.name = file.substr(0, file.find('.'));
            plain.nodes.push_back(box);
        }
        std::optional<std::vector<uint8_t>> bytes = model_file_bytes(model_of(*source));
        if (!bytes) {
            ctx.diag.error(doc->shown, "the model " + file + " does not fit the file format");
            continue;
        }
        // Read back with the game's loader, headless: the whole tree must come back.
        zrModel check;
        byte_reader in(*bytes);
        check.load(in, file.c_str(), nullptr, false);
        if (!check.getMesh() || count_nodes(check) != source->nodes.size()) {
            ctx.diag.error(doc->shown, "the game's loader refuses the model " + file);
            continue;
        }
        ctx.out.add_to_set(set, file, std::string(bytes->begin(), bytes->end()), doc->shown);
        for (const node_source& node : source->nodes)
            if (is_drawn_texture(node.texture) && textures.insert(platform::upper_ascii(node.texture)).second)
                ctx.out.add_to_set(set, node.texture, node_texture(node.colour), doc->shown);
        // The model preloading searches the working folder's Models folder.
        ctx.out.add_working("Models/" + file, std::string(bytes->begin(), bytes->end()), doc->shown);
        if (source->skinned && person.empty()) person.assign(bytes->begin(), bytes->end());
    }
    // The crew and marine models the person preloading names are copies of
    // the demo's one person.
    if (person.empty()) return;
    for (const char* file : person_model_files) {
        if (!written.insert(platform::upper_ascii(file)).second) continue;
        ctx.out.add_to_set(set, file, person, doc->shown);
        ctx.out.add_working(std::string("Models/") + file, person, doc->shown);
    }
}

}  // namespace databuild
