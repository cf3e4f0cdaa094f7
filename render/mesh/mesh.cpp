#include "render/mesh/mesh.h"

#include <algorithm>
#include <cmath>
#include <list>

#include "render/gfx.h"
#include "render/gfx_log.h"

float zrMesh::preparedModelSize = 0;

namespace {

struct cache_entry {
    zrMesh* mesh;
    std::string key;
};

// Never destroyed: a model with static storage releases its meshes at exit.
std::list<cache_entry>& mesh_cache() {
    static auto* cache = new std::list<cache_entry>;
    return *cache;
}

bool default_config_bool(const char*) { return true; }

}  // namespace

bool (*mesh_config_bool)(const char* key) = default_config_bool;

zrMesh* mesh_cache_find(const std::string& key) {
    for (const cache_entry& e : mesh_cache())
        if (e.key == key) return e.mesh;
    return nullptr;
}

void mesh_cache_insert(const std::string& key, zrMesh* mesh) { mesh_cache().push_front({mesh, key}); }

bool mesh_cache_erase(const zrMesh* mesh) {
    auto& cache = mesh_cache();
    auto it = std::find_if(cache.begin(), cache.end(), [mesh](const cache_entry& e) { return e.mesh == mesh; });
    if (it == cache.end()) return false;
    cache.erase(it);
    return true;
}

size_t mesh_cache_size() { return mesh_cache().size(); }

zrMesh::zrMesh() = default;

zrMesh::~zrMesh() {
    if (gfx) {
        for (const zrMaterial& m : materials)
            for (int32_t t : m.textures)
                if (t >= 0) gfx->releaseTexture(t);
        if (indexBuffer >= 0) gfx->releaseIndexBuffer(indexBuffer);
        if (vertexBuffer >= 0) gfx->releaseVertexBuffer(vertexBuffer);
    }
    if (refCount != 0) gfx_log.info("Deleting mesh %s while references still exist", name.c_str());
}

int zrMesh::release() {
    if (--refCount > 0) return refCount;
    refCount = 0;
    mesh_cache_erase(this);
    delete this;
    return 0;
}

zrVector zrMesh::position(int i) const {
    if (i < 0 || i >= vertexCount) return {};
    if (flags & MESH_PACKED) {
        if (static_cast<size_t>(i) >= positions.size()) return {};
        uint32_t p = positions[i];
        return {float(p >> 21) * packScale[0] + boundsMin[0], float((p >> 10) & 0x7FF) * packScale[1] + boundsMin[1],
                float(p & 0x3FF) * packScale[2] + boundsMin[2]};
    }
    if (static_cast<size_t>(i) * 3 + 2 >= positions.size()) return {};
    float f[3];
    std::memcpy(f, &positions[size_t(i) * 3], sizeof f);
    return {f[0], f[1], f[2]};
}

// Materials that are byte for byte equal become one; faces are then grouped by
// material (stable, so each material keeps its face order) and the sections
// rebuilt with each material's face count.
void zrMesh::mergeMaterials() {
    const int count = static_cast<int>(materials.size());
    std::vector<int> representative(count);
    int distinct = 0;
    for (int i = 0; i < count; ++i) {
        int j = 0;
        while (std::memcmp(&materials[j], &materials[i], sizeof(zrMaterial)) != 0) ++j;
        representative[i] = j;
        if (j == i) ++distinct;
    }
    if (distinct < count) {
        // Representatives are their own first occurrence, so ascending order is
        // the order in which they first appear.
        std::vector<int> order;
        std::vector<int> newIndex(count, 0);
        for (int i = 0; i < count; ++i)
            if (representative[i] == i) {
                newIndex[i] = static_cast<int>(order.size());
                order.push_back(i);
            }
        std::vector<zrMaterial> merged;
        merged.reserve(order.size());
        for (int i : order) {
            merged.push_back(materials[i]);
            if (gfx)
                for (int32_t t : merged.back().textures)
                    if (t >= 0) gfx->addTextureRef(t);
        }
        for (zrFace& f : faces)
            if (f.material < count) f.material = static_cast<uint16_t>(newIndex[representative[f.material]]);
        if (gfx)
            for (const zrMaterial& m : materials)
                for (int32_t t : m.textures)
                    if (t >= 0) gfx->releaseTexture(t);
        materials = std::move(merged);
        materialCount = static_cast<int32_t>(materials.size());
    }

    if (!faces.empty()) {
        // A stable sort by material is the Part's insertion sort in n log n.
        std::vector<int> order(faces.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::stable_sort(order.begin(), order.end(),
                         [this](int a, int b) { return faces[a].material < faces[b].material; });
        std::vector<zrFace> sorted(faces.size());
        for (size_t i = 0; i < order.size(); ++i) sorted[i] = faces[order[i]];
        faces = std::move(sorted);
        if ((flags & MESH_CORNER_NORMALS) && !(flags & MESH_INDEXED_NORMALS) && normals.size() == faces.size() * 9) {
            std::vector<float> moved(normals.size());
            for (size_t i = 0; i < order.size(); ++i)
                std::copy_n(&normals[size_t(order[i]) * 9], 9, &moved[i * 9]);
            normals = std::move(moved);
        }
    }

    sections.assign(static_cast<size_t>(materialCount), zrSection{});
    for (const zrFace& f : faces)
        if (f.material < materialCount) ++sections[f.material].primitiveCount;
}

// --- packing -------------------------------------------------------------------

namespace {

// A float quantised to `steps`, held inside 0..steps (and 0 for NaN) so a point
// outside its box can never spill into a neighbouring field.
uint32_t quantise(float value, float min, float max, float steps) {
    float range = std::fabs(min - max);
    float q = std::floor(steps * (value - min) / range);
    if (!(q > 0)) return 0;
    if (q > steps) return static_cast<uint32_t>(steps);
    return static_cast<uint32_t>(q);
}

}  // namespace

uint32_t packPosition(float x, float y, float z, const float min[3], const float max[3]) {
    return quantise(x, min[0], max[0], 2047) << 21 | quantise(y, min[1], max[1], 2047) << 10 |
           quantise(z, min[2], max[2], 1023);
}

void computePackScale(float scale[3], const float max[3], const float min[3]) {
    scale[0] = std::fabs(max[0] - min[0]) / 2047;
    scale[1] = std::fabs(max[1] - min[1]) / 2047;
    scale[2] = std::fabs(max[2] - min[2]) / 1023;
}

// --- the normal table ------------------------------------------------------------

namespace {

vec3f normalised(double x, double y, double z) {
    double len = std::sqrt(x * x + y * y + z * z);
    return {float(x / len), float(y / len), float(z / len)};
}

// The icosahedron's twelve vertices: a pole at -y, a ring of five below the
// equator from angle 0, a ring of five above it from 36 degrees, a pole at +y.
std::array<std::array<double, 3>, 12> icosahedron() {
    std::array<std::array<double, 3>, 12> v{};
    const double ring = 2 / std::sqrt(5.0);
    const double height = 1 / std::sqrt(5.0);
    const double pi = std::acos(-1.0);
    v[0] = {0, -1, 0};
    for (int k = 0; k < 5; ++k) {
        double a = 2 * pi * k / 5;
        double b = a + pi / 5;
        v[1 + k] = {ring * std::cos(a), -height, ring * std::sin(a)};
        v[6 + k] = {ring * std::cos(b), height, ring * std::sin(b)};
    }
    v[11] = {0, 1, 0};
    return v;
}

constexpr int frequency = 9;

const int edges[30][2] = {
    {0, 1},  {0, 2},  {0, 3},  {0, 4},  {0, 5},  {1, 2},  {2, 3},  {3, 4},  {4, 5},  {5, 1},
    {1, 6},  {2, 7},  {3, 8},  {4, 9},  {5, 10}, {1, 10}, {2, 6},  {3, 7},  {4, 8},  {5, 9},
    {6, 7},  {7, 8},  {8, 9},  {9, 10}, {10, 6}, {11, 6}, {11, 7}, {11, 8}, {11, 9}, {11, 10},
};

// The twenty faces: the five round the lower pole, the ten of the middle band,
// the five round the upper pole.
const int faces[20][3] = {
    {0, 1, 2},  {0, 2, 3},  {0, 3, 4},  {0, 4, 5},  {0, 5, 1},
    {1, 6, 2},  {2, 7, 3},  {3, 8, 4},  {4, 9, 5},  {5, 10, 1},
    {6, 2, 7},  {7, 3, 8},  {8, 4, 9},  {9, 5, 10}, {10, 1, 6},
    {11, 6, 7}, {11, 7, 8}, {11, 8, 9}, {11, 9, 10}, {11, 10, 6},
};

// The points between the icosahedron's vertices are the flat subdivision of
// each edge and face pushed out onto the sphere. The format's reference rows
// from entry 12 on (tests/render/mesh_test.cpp) lie between these and points
// of equal arc, and no construction tried gives them exactly: along the edge
// from vertex 0 to vertex 1 the first reference point stands 10.44 % of the
// arc from vertex 0 and the last 10.57 % from vertex 1, which no rule
// symmetric in an edge's two ends (flat, equal arc, two rounds of thirds)
// gives. Every model file here is written against this table, so it stays
// one and the same in every build.
std::array<vec3f, NORMAL_TABLE_SIZE> build_normal_table() {
    std::array<vec3f, NORMAL_TABLE_SIZE> table{};
    auto v = icosahedron();
    int n = 0;
    for (const auto& p : v) table[n++] = normalised(p[0], p[1], p[2]);
    // Points of the subdivided flat edge or face, pushed out onto the sphere.
    auto blend = [&](int a, double wa, int b, double wb, int c, double wc) {
        return normalised(v[a][0] * wa + v[b][0] * wb + v[c][0] * wc, v[a][1] * wa + v[b][1] * wb + v[c][1] * wc,
                          v[a][2] * wa + v[b][2] * wb + v[c][2] * wc);
    };
    for (const auto& e : edges)
        for (int k = 1; k < frequency; ++k)
            table[n++] = blend(e[0], double(frequency - k) / frequency, e[1], double(k) / frequency, 0, 0);
    for (const auto& f : faces)
        for (int j = 1; j < frequency - 1; ++j)
            for (int k = 1; j + k < frequency; ++k)
                table[n++] = blend(f[0], double(frequency - j - k) / frequency, f[1], double(j) / frequency, f[2],
                                   double(k) / frequency);
    return table;
}

}  // namespace

const std::array<vec3f, NORMAL_TABLE_SIZE>& normal_table() {
    static const std::array<vec3f, NORMAL_TABLE_SIZE> table = build_normal_table();
    return table;
}

int nearest_normal(const vec3f& n) {
    const auto& table = normal_table();
    int best = 0;
    float bestDistance = INFINITY;
    for (int i = 0; i < NORMAL_TABLE_SIZE; ++i) {
        float dx = table[i].x - n.x, dy = table[i].y - n.y, dz = table[i].z - n.z;
        float d = dx * dx + dy * dy + dz * dz;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// --- mesh-name strings ------------------------------------------------------------

bool read_mesh_name(byte_reader& in, std::string& out) {
    int32_t length = in.i32();
    if (!in.ok()) return false;
    if (length < 1 || length > 260) {
        out = "NULLSTRING";
        return true;
    }
    std::span<const uint8_t> bytes = in.take(static_cast<size_t>(length));
    if (!in.ok()) return false;
    size_t end = 0;
    while (end < bytes.size() && bytes[end] != 0) ++end;
    out.assign(reinterpret_cast<const char*>(bytes.data()), end);
    return true;
}

void write_mesh_name(byte_writer& out, const std::string& name) {
    if (name == "NULLSTRING" || name.size() > 259) {
        out.i32(0);
        return;
    }
    out.i32(static_cast<int32_t>(name.size() + 1));
    out.bytes(name.data(), name.size());
    out.u8(0);
}
