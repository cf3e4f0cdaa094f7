#pragma once
// The sky over a planet surface: a shallow dome around the camera that the
// scene's fog colours with the sky colours of the time of day, and the
// catalogue's stars drawn as points at night (always on a moon). The dome
// also publishes the fog, horizon and underwater colours the other passes
// and the clear take.
#include <cstdint>
#include <string>
#include <string_view>

// One star point or dome vertex: position, colour (ARGB), texture pair.
struct ded2SkyVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(ded2SkyVertex) == 24);

inline constexpr int32_t ded2StarCapacity = 10000;
inline constexpr int32_t ded2StarLineLimit = 1024;
inline constexpr int32_t ded2SkyTableBytes = 4096;
inline constexpr int32_t ded2DomeSlicesMax = 64;  // the vertex array's room: 2 + 32 x 64
inline constexpr int32_t ded2DomeVertexCapacity = 2 + (ded2DomeSlicesMax / 2) * ded2DomeSlicesMax;
inline constexpr int32_t ded2DomeTriangleCapacity = 2 * (ded2DomeSlicesMax / 2) * ded2DomeSlicesMax;

struct ded2SkyDomeRecord {
    uint32_t skyColour = 0;  // written by the light update
    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
    int32_t slices = 0;
    float topHeight = 0;
    float radius = 0;
    uint32_t fogColour = 0;         // fog and clear colour in air
    uint32_t horizonColour = 0;     // the table's sky colour, dimmed by the weather
    uint32_t underwaterColour = 0;  // fog and clear colour under water
    ded2SkyVertex vertices[ded2DomeVertexCapacity] = {};
    uint16_t indices[3 * ded2DomeTriangleCapacity] = {};
    ded2SkyVertex stars[ded2StarCapacity] = {};
    uint32_t lut[1024] = {};  // 512 rows of (fog colour, sky colour)
    uint8_t built = 0;
    uint8_t starsRead = 0;  // the catalogue is the same on every planet: read once an engine start
    int32_t indexBuffer = -1, vertexBuffer = -1;

    // Program start: no mesh, no buffers.
    void reset();
    // Returns the device buffers and clears `built` (a dome without
    // buffers is never drawn).
    void release();
    // The dome of `slices` segments and `radius`, the stars (when not yet
    // read) and the table.
    void build(int32_t slices, float radius);
    // Reads "yale65.txt"; a missing file ends the program.
    void loadStars();
    // The engine's release: the next start reads the catalogue again.
    void forgetStars() { starsRead = 0; }
    void drawStars();
};
extern ded2SkyDomeRecord ded2SkyDome;
extern int32_t ded2StarCount;
extern float ded2LutPosition;

// The star catalogue's text into `stars` (at most `capacity`, at most
// 10,000 lines of 1,024 characters read): "" or the fault's text. A line
// without three numbers is skipped; a star of brightness 128 or less is
// dropped.
std::string ded2ParseStars(std::string_view text, ded2SkyVertex* stars, int32_t capacity, int32_t* count);
// One catalogue entry as a point (false when too faint to keep).
bool ded2StarPoint(float ra, float dec, float mag, ded2SkyVertex* out);
// The sky table's 4,096 bytes into `lut` as ARGB with alpha 255: "" or
// the fault's text (a table of another size is refused, `lut` left alone).
std::string ded2ReadSkyTable(std::string_view bytes, uint32_t (&lut)[1024]);
// The table row of local minute `localTime` in a day of `dayLength` (0 or
// less counts as 1,440): row 128 at midnight, 0..511.
float ded2SkyTableRow(int32_t localTime, int32_t dayLength);
// The underwater colour of a horizon colour: (R / 3.5, G / 3.2, B / 3).
uint32_t ded2UnderwaterColour(uint32_t horizon);

// This frame's fog, horizon and underwater colours and table row (the
// draw calls it; the surface pass calls it first to take the fog and clear
// colours from the dome).
void ded2SkyDomeColours();
// The per-frame draw: the colours of the time of day, the dome, the stars
// when due. Answers true when the stars were drawn.
bool ded2DrawSkyDome();
void ded2SetSkyColour(int32_t r, int32_t g, int32_t b, int32_t a);
// The loader's names for the dome's build and release.
void ded2SkyDomeBuild(int32_t segments, float radius);
void ded2SkyDomeReleaseBuffers();
