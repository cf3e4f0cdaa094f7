// The shader programs of the demo set and the textures they sample, into
// RESLIB2. Each data/shaders/NAME.vsh becomes the file NAME.vsh with the
// shared texts it names on a line `#include "FILE"` (a file of the same
// folder) put in place of that line, each at most once per program. The
// textures are drawn here: the normalisation cube maps of the three quality
// levels, the planet cloud map, the specular environment map and the three
// maps of the dissolve and fade effects.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>
#include <vector>

#include "platform/platform.h"
#include "tools/databuild/modules.h"

namespace databuild {

namespace fs = std::filesystem;

namespace {

constexpr const char* shader_set = "RESLIB2";
constexpr int include_depth = 8;

// The text with its includes put in place; false (reported) on a fault.
bool join_includes(build_context& ctx, const fs::path& file, std::set<std::string>& included, int depth,
                   std::string& out) {
    std::optional<std::string> text = file_bytes(file);
    if (!text) {
        ctx.diag.error(ctx.shown(file), "cannot be read");
        return false;
    }
    std::istringstream lines(*text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::string where = ctx.shown(file) + ":" + std::to_string(number);
        if (line.rfind("#include", 0) != 0) {
            out += line + "\n";
            continue;
        }
        size_t open = line.find('"'), close = line.rfind('"');
        std::string name = open != std::string::npos && close > open ? line.substr(open + 1, close - open - 1) : "";
        if (name.empty() || name.find_first_of("/\\") != std::string::npos || name[0] == '.') {
            ctx.diag.error(where, "an include names a file of this folder in quotes");
            return false;
        }
        if (depth >= include_depth) {
            ctx.diag.error(where, "includes nest deeper than " + std::to_string(include_depth));
            return false;
        }
        if (!included.insert(name).second) continue;
        fs::path shared = file.parent_path() / name;
        std::error_code ec;
        if (!fs::is_regular_file(shared, ec)) {
            ctx.diag.error(where, "no shared text " + name);
            return false;
        }
        if (!join_includes(ctx, shared, included, depth + 1, out)) return false;
    }
    return true;
}

std::string as_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

uint32_t argb(double a, double r, double g, double b) {
    auto c = [](double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// Each texel holds the unit vector towards it, as colour = vector / 2 + 1/2;
// the faces in the order +X, -X, +Y, -Y, +Z, -Z with the texel axes of
// cube maps (s across, t down the rows).
std::string normaliser_cube(int size) {
    gpu::dds_image cube;
    cube.kind = gpu::dds_kind::cube;
    cube.width = cube.height = size;
    cube.faces = 6;
    cube.argb.resize(size_t(size) * size_t(size) * 6);
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                double s = 2.0 * (x + 0.5) / size - 1, t = 2.0 * (y + 0.5) / size - 1;
                double d[6][3] = {{1, -t, -s}, {-1, -t, s}, {s, 1, t}, {s, -1, -t}, {s, -t, 1}, {-s, -t, -1}};
                double* v = d[face];
                double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                cube.argb[(size_t(face) * size_t(size) + size_t(y)) * size_t(size) + size_t(x)] =
                    argb(1, v[0] / length * 0.5 + 0.5, v[1] / length * 0.5 + 0.5, v[2] / length * 0.5 + 0.5);
            }
    return as_text(gpu::dds_file_bytes(cube));
}

// Smooth value noise in 0..1 that wraps at `period` cells.
struct value_noise {
    explicit value_noise(uint32_t seed) : seed(seed) {}
    uint32_t seed;
    double lattice(int x, int y) const {
        uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
    }
    double at(double x, double y, int period) const {
        int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        double fx = x - x0, fy = y - y0;
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        auto w = [period](int v) { return ((v % period) + period) % period; };
        double a = lattice(w(x0), w(y0)), b = lattice(w(x0 + 1), w(y0));
        double c = lattice(w(x0), w(y0 + 1)), d = lattice(w(x0 + 1), w(y0 + 1));
        return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
    }
    // Three octaves, still in 0..1.
    double fractal(double x, double y, int period) const {
        return (at(x, y, period) * 4 + at(x * 2, y * 2, period * 2) * 2 + at(x * 4, y * 4, period * 4)) / 7;
    }
};

// White clouds whose alpha is their thickness; wraps left to right.
std::string cloud_map() {
    constexpr int w = 256, h = 128;
    value_noise noise(7);
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double n = noise.fractal(x / 32.0, y / 32.0, w / 32);
            px[size_t(y) * w + size_t(x)] = argb(std::clamp((n - 0.45) * 3, 0.0, 1.0), 1, 1, 1);
        }
    return as_text(gpu::png_file_bytes(w, h, px.data()));
}

// A soft white highlight in the middle of a dark sky.
std::string specular_environment() {
    constexpr int side = 64;
    std::vector<uint32_t> px(size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double dx = (x + 0.5) / side * 2 - 1, dy = (y + 0.5) / side * 2 - 1;
            double v = std::pow(std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0), 3);
            px[size_t(y) * side + size_t(x)] = argb(1, v, v, v * 0.9 + 0.05);
        }
    return as_text(gpu::png_file_bytes(side, side, px.data()));
}

// Grey noise whose alpha (the same value) orders where a dissolving mesh goes first.
std::string decay_map() {
    constexpr int side = 128;
    value_noise noise(3);
    std::vector<uint32_t> px(size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double n = noise.fractal(x / 16.0, y / 16.0, side / 16);
            px[size_t(y) * side + size_t(x)] = argb(n, n, n, n);
        }
    return as_text(gpu::png_file_bytes(side, side, px.data()));
}

// A colour ramp across the texture: the edge colour of a dissolving mesh by entropy.
std::string edge_ramp(double r0, double g0, double b0, double r1, double g1, double b1) {
    constexpr int w = 64, h = 8;
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double t = (x + 0.5) / w;
            px[size_t(y) * w + size_t(x)] = argb(1 - t, r0 + (r1 - r0) * t, g0 + (g1 - g0) * t, b0 + (b1 - b0) * t);
        }
    return as_text(gpu::png_file_bytes(w, h, px.data()));
}

}  // namespace

void build_shaders(build_context& ctx) {
    fs::path folder = ctx.data / "shaders";
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        std::vector<fs::path> programs;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file() && e.path().extension() == ".vsh") programs.push_back(e.path());
        std::sort(programs.begin(), programs.end());
        for (const fs::path& file : programs) {
            std::set<std::string> included;
            std::string text;
            if (join_includes(ctx, file, included, 0, text))
                ctx.out.add_to_set(shader_set, file.filename().string(), std::move(text), ctx.shown(file));
        }
    }
    const std::string source = "shader textures drawn by the builder";
    for (int size : {128, 256, 512})
        ctx.out.add_to_set(shader_set, "normalizer_" + std::to_string(size) + ".dds", normaliser_cube(size), source);
    ctx.out.add_to_set(shader_set, "ExtPlanetCloudMap.png", cloud_map(), source);
    ctx.out.add_to_set(shader_set, "envmapSpec.png", specular_environment(), source);
    ctx.out.add_to_set(shader_set, "decay.png", decay_map(), source);
    ctx.out.add_to_set(shader_set, "death_e.png", edge_ramp(1.0, 0.9, 0.3, 0.8, 0.1, 0.0), source);
    ctx.out.add_to_set(shader_set, "transport_e.png", edge_ramp(0.6, 0.9, 1.0, 0.1, 0.3, 1.0), source);
}

}  // namespace databuild
