#include "effects/skybox.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "render/render.h"

namespace {

// Direct3D codes of the texture-stage and sampler states the sky sets.
constexpr int tss_colorop = 1, tss_colorarg1 = 2, tss_colorarg2 = 3, tss_alphaop = 4;
constexpr int top_disable = 1, top_selectarg1 = 2;
constexpr int ta_diffuse = 0, ta_texture = 2;
constexpr int samp_addressu = 1, samp_addressv = 2, samp_magfilter = 5, samp_minfilter = 6, samp_mipfilter = 7;
constexpr int address_wrap = 1, address_clamp = 3;
constexpr int filter_none = 0, filter_linear = 2;
constexpr int fill_solid = 3, cmp_always = 8, cull_none = 1;

constexpr float uv_low = 0.00001f, uv_high = 0.99999f;
const char* const face_suffix[6] = {"_BK", "_FR", "_LF", "_RT", "_DN", "_UP"};

// The face corners as multiples of the size, in drawing order, with their uv.
struct corner {
    float x, y, z, u, v;
};
constexpr corner face_corners[6][4] = {
    {{1, 1, 1, 0, 0}, {-1, 1, 1, 1, 0}, {-1, -1, 1, 1, 1}, {1, -1, 1, 0, 1}},
    {{-1, 1, -1, 0, 0}, {1, 1, -1, 1, 0}, {1, -1, -1, 1, 1}, {-1, -1, -1, 0, 1}},
    {{1, 1, -1, 0, 0}, {1, 1, 1, 1, 0}, {1, -1, 1, 1, 1}, {1, -1, -1, 0, 1}},
    {{-1, 1, 1, 0, 0}, {-1, 1, -1, 1, 0}, {-1, -1, -1, 1, 1}, {-1, -1, 1, 0, 1}},
    {{-1, -1, -1, 0, 0}, {1, -1, -1, 1, 0}, {1, -1, 1, 1, 1}, {-1, -1, 1, 0, 1}},
    {{1, 1, -1, 0, 0}, {-1, 1, -1, 1, 0}, {-1, 1, 1, 1, 1}, {1, 1, 1, 0, 1}},
};

// The set holding a non-empty file of that name (the primary texture set
// first), 0 when neither does. The lookup fills the entry's size, so nothing
// is read just to be thrown away.
int resource_set_with(const char* file) {
    for (int set : {Gfx::primaryResourceSet(), Gfx::supplementalResourceSet()}) {
        const resource_entry* entry = set ? resfs_find(set, file) : nullptr;
        if (entry && entry->size > 0) return set;
    }
    return 0;
}

}  // namespace

void sfx_set_vertex(zrSkyTile::vertex& out, const zrVector& position, float u, float v, uint32_t colour) {
    out = {position.x, position.y, position.z, colour, u, v};
}

zrSkyTile::zrSkyTile(zrSkyTile&& other) noexcept { *this = std::move(other); }

zrSkyTile& zrSkyTile::operator=(zrSkyTile&& other) noexcept {
    if (this != &other) {
        if (texture >= 0 && gfx) gfx->releaseTexture(texture);
        for (int i = 0; i < 4; ++i) vertices[i] = other.vertices[i];
        texture = std::exchange(other.texture, -1);
    }
    return *this;
}

zrSkyTile::~zrSkyTile() {
    if (texture >= 0 && gfx) gfx->releaseTexture(texture);
}

void zrSkyTile::draw() const {
    if (!gfx || !gfx->isD3D()) return;
    gfx->setTexture(texture, 0);
    gfx->setSamplerState(0, samp_addressu, address_clamp);
    gfx->setSamplerState(0, samp_addressv, address_clamp);
    gfx->setSamplerState(0, samp_magfilter, filter_linear);
    gfx->setSamplerState(0, samp_minfilter, filter_linear);
    gfx->setSamplerState(0, samp_mipfilter, filter_none);
    gfx->setTextureStageState(0, tss_colorop, top_selectarg1);
    gfx->setTextureStageState(0, tss_colorarg1, ta_texture);
    gfx->setTextureStageState(1, tss_colorop, top_disable);
    static const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    gfx->drawIndexedUP(vertices, GFX_VERTEX_DIFFUSE_TEX1, 4, indices, 2, GFX_TRIANGLE_LIST);
}

void zrSkyFace::loadTexture(const char* file, int format) {
    if (!gfx || !gfx->isD3D()) return;
    const int handle = gfx->loadTexture(file, format, 1, 0, 0);
    if (handle < 0) return;
    tiles.clear();
    tiles.emplace_back();
    tiles.back().texture = handle;
    tileCount = 1;
}

void zrSkyFace::buildTiles(const zrSkyTile::vertex c[4]) {
    if (tileCount <= 0 || tiles.empty()) return;
    // One tile per loaded texture: the tile is the face.
    zrSkyTile& tile = tiles.front();
    for (int k = 0; k < 4; ++k) {
        tile.vertices[k] = c[k];
        tile.vertices[k].diffuse = c[k].diffuse | 0xFF000000u;
    }
}

zrSkyBox::zrSkyBox(float size_, uint32_t colour_) : colour(colour_) {
    if (ShaderMgr* m = ShaderMgr::instance()) m->setSkyBox(this);
    build(size_, colour_);
}

zrSkyBox::~zrSkyBox() {
    if (environmentMap >= 0 && gfx) gfx->releaseTexture(environmentMap);
    if (ShaderMgr* m = ShaderMgr::instance()) m->setSkyBox(nullptr);
}

void zrSkyBox::build(float size_, uint32_t colour_) {
    size = size_;
    colour = colour_;
    for (int f = 0; f < 6; ++f) {
        zrSkyTile::vertex c[4];
        for (int k = 0; k < 4; ++k) {
            const corner& q = face_corners[f][k];
            sfx_set_vertex(c[k], zrVector(q.x * size, q.y * size, q.z * size), q.u ? uv_high : uv_low,
                           q.v ? uv_high : uv_low, colour | 0xFF000000u);
        }
        faces[f].buildTiles(c);
    }
}

void zrSkyBox::setOrientation(const zrMatrix& m) {
    orientation = m;
    orientation.m[12] = orientation.m[13] = orientation.m[14] = 0;
}

void zrSkyBox::draw() {
    if (!gfx) return;
    gfx->pushMWM();
    gfx->pushWVM();
    gfx->identityWVM();
    gfx->setMWM(&orientation);
    gfx->pushState(GFX_STATE_FILLMODE, fill_solid);
    gfx->pushState(GFX_STATE_ZFUNC, cmp_always);
    gfx->pushState(GFX_STATE_CULLMODE, cull_none);
    gfx->pushState(GFX_STATE_ALPHABLENDENABLE, 0);
    gfx->pushState(GFX_STATE_LIGHTING, 0);
    gfx->setSamplerState(0, samp_addressu, address_clamp);
    gfx->setSamplerState(0, samp_addressv, address_clamp);
    gfx->setTextureStageState(0, tss_colorarg1, ta_texture);
    gfx->setTextureStageState(0, tss_colorarg2, ta_diffuse);
    gfx->setTextureStageState(0, tss_colorop, top_selectarg1);
    gfx->setTextureStageState(0, tss_alphaop, top_disable);
    gfx->flushStates();
    for (const zrSkyFace& face : faces)
        for (const zrSkyTile& tile : face.tiles) tile.draw();
    gfx->popState(GFX_STATE_LIGHTING);
    gfx->popState(GFX_STATE_ALPHABLENDENABLE);
    gfx->popState(GFX_STATE_CULLMODE);
    gfx->popState(GFX_STATE_ZFUNC);
    gfx->popState(GFX_STATE_FILLMODE);
    gfx->setSamplerState(0, samp_addressu, address_wrap);
    gfx->setSamplerState(0, samp_addressv, address_wrap);
    gfx->popMWM();
    gfx->popWVM();
}

bool zrSkyBox::load(const char* base, const char* extension, int format) {
    const std::string stem = base ? base : "";
    const std::string ext = extension ? extension : "";
    for (int f = 0; f < 6; ++f) faces[f].loadTexture((stem + face_suffix[f] + ext).c_str(), format);
    if (environmentMap >= 0 && gfx) gfx->releaseTexture(environmentMap);
    environmentMap = -1;
    build(size, colour);
    const std::string cube = stem + ".dds";
    const int set = resource_set_with(cube.c_str());
    if (set == 0) {
        gfx_log.info("Cube Map %s not found!", cube.c_str());
        return true;
    }
    // Only the Direct3D renderer has a device to hold the cube; a file that
    // is no cube of six square faces leaves the reflections without it, as a
    // missing one does.
    std::span<const uint8_t> image;
    auto* d3d = dynamic_cast<GfxD3D*>(gfx);
    if (d3d && resource_image(set, cube.c_str(), image))
        environmentMap = d3d->createCubeTextureFromFileInMemory(image.data(), image.size());
    return true;
}

namespace {

// The scan of one skybox.ini line, "%255s %d %d %d" as the C library reads
// it, over [p, end) where a NUL also ends the text: blanks (line feeds
// among them) are skipped before each field, the name stops after 255
// characters, a number is an optional sign and digits and keeps what the
// library's long conversion would, cut to int. Each call costs only the
// bytes it reads, so a file parses in linear time.
struct skybox_scan {
    const char* p;
    const char* end;

    static bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    bool at_end() const { return p == end || *p == '\0'; }
    void skip_blanks() {
        while (!at_end() && blank(*p)) ++p;
    }
    bool name(char* out, size_t most) {
        skip_blanks();
        if (at_end()) return false;
        size_t n = 0;
        while (!at_end() && !blank(*p) && n < most) out[n++] = *p++;
        out[n] = '\0';
        return true;
    }
    bool number(int& out) {
        skip_blanks();
        const char* q = p;
        bool negative = false;
        if (q != end && (*q == '+' || *q == '-')) negative = *q++ == '-';
        if (q == end || *q < '0' || *q > '9') return false;
        // The library saturates at the long's limits before the int cut.
        constexpr unsigned long long limit = 1ull << 63;
        unsigned long long value = 0;
        for (; q != end && *q >= '0' && *q <= '9'; ++q) {
            const unsigned digit = unsigned(*q - '0');
            value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
        }
        long long full = negative ? (value >= limit ? INT64_MIN : -static_cast<long long>(value))
                                  : (value >= limit ? INT64_MAX : static_cast<long long>(value));
        out = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(full)));
        p = q;
        return true;
    }
};

}  // namespace

void SkyboxParser::parse(const char* text, size_t length) {
    if (!text) return;
    const char* p = text;
    const char* const end = text + length;
    char name[256] = {};
    int red = 0, green = 0, blue = 0;
    while (p < end) {
        // A scan from a line of blanks only reaches the first field of a later
        // line and reads what a scan from that line reads: the lines in between
        // are taken at once, so a run of empty lines is crossed once.
        skybox_scan scan{p, end};
        scan.skip_blanks();
        const char* first = scan.p;
        int read = 0;
        if (scan.name(name, 255)) {
            read = 1;
            if (scan.number(red)) {
                ++read;
                if (scan.number(green)) {
                    ++read;
                    if (scan.number(blue)) ++read;
                }
            }
        }
        // Each channel kept to its byte, so a number out of range cannot spill into the others.
        if (read >= 1) colours[name] = (uint32_t(red & 0xFF) << 16) | (uint32_t(green & 0xFF) << 8) | uint32_t(blue & 0xFF);
        const char* from = first > p ? first : p;
        const char* line_end = static_cast<const char*>(std::memchr(from, '\n', size_t(end - from)));
        // The scan started on a later line: that line's own scan is the same one.
        const char* own_end = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!own_end || !line_end) break;
        p = (first > own_end ? line_end : own_end) + 1;
    }
}

uint32_t SkyboxParser::colourOf(const char* name) const {
    auto it = name ? colours.find(name) : colours.end();
    return it == colours.end() ? 0x1F1F1Fu : it->second;
}
