#pragma once
// The sky box of space regions: six textured faces around the eye that turn
// with the camera but never move with it, and the table of sky colours read
// from skybox.ini. The world renderer's backdrop owns the one sky box and
// the one colour table.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/core.h"

// One textured quad of a face; the texture is a renderer handle released
// with the tile.
struct zrSkyTile {
    struct vertex {  // the renderer's vertex format 1: position, diffuse, one uv pair
        float x, y, z;
        uint32_t diffuse;
        float u, v;
    };
    vertex vertices[4] = {};
    int texture = -1;

    zrSkyTile() = default;
    zrSkyTile(const zrSkyTile&) = delete;
    zrSkyTile& operator=(const zrSkyTile&) = delete;
    zrSkyTile(zrSkyTile&& other) noexcept;
    zrSkyTile& operator=(zrSkyTile&& other) noexcept;
    ~zrSkyTile();
    void draw() const;
};

struct zrSkyFace {
    std::vector<zrSkyTile> tiles;
    int tileCount = 0;  // 1 once the face's texture loaded
    // Loads the face's picture on the Direct3D renderer (ours); a file that
    // does not load leaves the face as it was.
    void loadTexture(const char* file, int format);
    // Lays the face's tiles over its four corners.
    void buildTiles(const zrSkyTile::vertex corners[4]);
};

class zrSkyBox {
public:
    // Registers with the shader manager, then builds its faces.
    zrSkyBox(float size, uint32_t colour);
    zrSkyBox(const zrSkyBox&) = delete;
    zrSkyBox& operator=(const zrSkyBox&) = delete;
    virtual ~zrSkyBox();
    virtual void build(float size, uint32_t colour);
    virtual void setOrientation(const zrMatrix& m);
    virtual void draw();
    // The six faces "<base>_BK<ext>" ... "<base>_UP<ext>", then the
    // environment cube "<base>.dds"; always true.
    virtual bool load(const char* base, const char* extension, int format);

    zrSkyFace faces[6];
    float size = -1.0f;
    uint32_t colour = 0;
    zrMatrix orientation;
    // The renderer's cube texture for the reflection shaders; -1 while none.
    int environmentMap = -1;
};

// Fills one quad vertex (the sky faces and the effects share it).
void sfx_set_vertex(zrSkyTile::vertex& out, const zrVector& position, float u, float v, uint32_t colour);

// The sky colours by sky name (exact case), 0x00RRGGBB.
class SkyboxParser {
public:
    virtual ~SkyboxParser() = default;
    // One entry per line "name red green blue"; a later line replaces an
    // earlier one of the same name.
    void parse(const char* text, size_t length);
    // The colour of the name, 0x1F1F1F when it is not in the table.
    uint32_t colourOf(const char* name) const;
    bool empty() const { return colours.empty(); }

    std::map<std::string, uint32_t> colours;
};
