#pragma once
// The graphics device layer: a small device interface shaped like the part of
// Direct3D 9 the renderer calls (adapters, a device with its presentation
// parameters, surfaces and textures, render targets, clears, copies, locks,
// the cursor, presentation and device loss), implemented on OpenGL in a
// compatibility-profile context through SDL2 and libepoxy.
//
// Direct3D's conventions hold at this interface and the layer converts them
// to OpenGL's: formats and results are Direct3D's numbers, surfaces are
// addressed with y growing downwards from their top row, locked rows come
// top row first in the Direct3D pixel layouts (A8R8G8B8 as bytes B, G, R, A),
// depth runs from 0 to 1 and pixel centres lie on whole coordinates.
//
// Every surface (the back buffer included) is kept as an OpenGL texture whose
// first row is the surface's top row; the window gets the back buffer at
// present. So the back buffer stays readable after present, a screenshot
// reads what was drawn, and render targets and the back buffer are handled
// alike.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gpu {

// ---- formats, by their Direct3D numbers ----
enum : int {
    FMT_UNKNOWN = 0,
    FMT_R8G8B8 = 20,
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    FMT_R5G6B5 = 23,
    FMT_X1R5G5B5 = 24,
    FMT_A1R5G5B5 = 25,
    FMT_A4R4G4B4 = 26,
    FMT_D24S8 = 75,
    FMT_D24X8 = 77,
    FMT_D16 = 80,
    FMT_DXT1 = 0x31545844,
    FMT_DXT2 = 0x32545844,
    FMT_DXT3 = 0x33545844,
    FMT_DXT4 = 0x34545844,
    FMT_DXT5 = 0x35545844,
};
// Bytes of one pixel of a colour format this layer can lock; 0 for any other.
int format_bytes(int format);
// One pixel of `format` at `pixel` as 0xAARRGGBB (alpha 0xFF where the format has none).
uint32_t pixel_to_argb(int format, const uint8_t* pixel);
// 0xAARRGGBB written as one pixel of `format` (channels truncated to its bits).
void argb_to_pixel(int format, uint32_t argb, uint8_t* pixel);

// ---- results, by their Direct3D numbers ----
using result = int32_t;
constexpr result OK = 0;
constexpr result ERR_WASSTILLDRAWING = int32_t(0x8876021C);
constexpr result ERR_DEVICELOST = int32_t(0x88760868);
constexpr result ERR_DEVICENOTRESET = int32_t(0x88760869);
constexpr result ERR_NOTAVAILABLE = int32_t(0x8876086A);
constexpr result ERR_INVALIDCALL = int32_t(0x8876086C);
constexpr result ERR_OUTOFVIDEOMEMORY = int32_t(0x8876017C);
constexpr result ERR_E_FAIL = int32_t(0x80004005);
inline bool failed(result r) { return r < 0; }
// The Direct3D name of a result ("D3DERR_INVALIDCALL"); "D3D_OK" for OK.
const char* error_name(result r);

// ---- adapters ----
struct display_mode {
    int width = 0;
    int height = 0;
    int format = FMT_X8R8G8B8;
};

struct adapter_info {
    std::string description;             // the OpenGL renderer's name
    display_mode desktop;                // the desktop's mode at enumeration
    std::vector<display_mode> modes;     // every full-screen mode the display offers
    bool hardwareTL = true;              // transform and lighting run in the driver
    bool pureDevice = false;             // never: the layer keeps a state copy of its own
    float vertexShaderVersion = 0;       // major.minor, as Direct3D reports them
    float pixelShaderVersion = 0;
    int depthStencilFormat = FMT_D24S8;  // the depth-stencil format every surface gets
};

// Keeps the OpenGL driver's libraries loaded until the process ends (every
// device does it when it opens): what the driver keeps for the process's life
// stays attributable to them instead of to a module unloaded at exit.
void keep_driver_libraries();

// Opens the video and, for a moment, an OpenGL context to read what the
// driver offers. Empty (with the reason in `error`) when no video or no
// compatibility-profile context of version 2.1 or later opens.
std::vector<adapter_info> enumerate_adapters(std::string* error);

// ---- fixed-function pipeline: numbers as Direct3D's ----
// Render states.
enum : int {
    RS_ZENABLE = 7, RS_FILLMODE = 8, RS_SHADEMODE = 9, RS_ZWRITEENABLE = 14, RS_ALPHATESTENABLE = 15,
    RS_SRCBLEND = 19, RS_DESTBLEND = 20, RS_CULLMODE = 22, RS_ZFUNC = 23, RS_ALPHAREF = 24, RS_ALPHAFUNC = 25,
    RS_DITHERENABLE = 26, RS_ALPHABLENDENABLE = 27, RS_FOGENABLE = 28, RS_SPECULARENABLE = 29, RS_STENCILENABLE = 52,
    RS_STENCILFAIL = 53, RS_STENCILFUNC = 56,
    RS_FOGCOLOR = 34, RS_FOGTABLEMODE = 35, RS_FOGSTART = 36, RS_FOGEND = 37, RS_FOGDENSITY = 38,
    RS_RANGEFOGENABLE = 48, RS_TEXTUREFACTOR = 60, RS_CLIPPING = 136, RS_LIGHTING = 137, RS_AMBIENT = 139,
    RS_FOGVERTEXMODE = 140, RS_COLORVERTEX = 141, RS_LOCALVIEWER = 142, RS_NORMALIZENORMALS = 143,
    RS_VERTEXBLEND = 151, RS_CLIPPLANEENABLE = 152, RS_INDEXEDVERTEXBLENDENABLE = 167,
    RS_POINTSPRITEENABLE = 156, RS_POINTSCALEENABLE = 157, RS_COLORWRITEENABLE = 168, RS_DEPTHBIAS = 195,
    RS_COUNT = 256,
};
// Texture-stage states and their operations and arguments.
enum : int {
    TSS_COLOROP = 1, TSS_COLORARG1 = 2, TSS_COLORARG2 = 3, TSS_ALPHAOP = 4, TSS_ALPHAARG1 = 5, TSS_ALPHAARG2 = 6,
    TSS_TEXCOORDINDEX = 11, TSS_TEXTURETRANSFORMFLAGS = 24, TSS_COUNT = 33,
};
enum : int {
    TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4, TOP_MODULATE2X = 5,
    TOP_MODULATE4X = 6, TOP_ADD = 7, TOP_ADDSIGNED = 8, TOP_ADDSIGNED2X = 9, TOP_SUBTRACT = 10,
    TOP_BLENDDIFFUSEALPHA = 12, TOP_BLENDTEXTUREALPHA = 13, TOP_BLENDFACTORALPHA = 14,
    TOP_BLENDCURRENTALPHA = 16,
};
enum : int { TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_TFACTOR = 3, TA_SPECULAR = 4,
             TA_COMPLEMENT = 0x10, TA_ALPHAREPLICATE = 0x20 };
// Sampler states.
enum : int { SAMP_ADDRESSU = 1, SAMP_ADDRESSV = 2, SAMP_ADDRESSW = 3, SAMP_MAGFILTER = 5, SAMP_MINFILTER = 6, SAMP_MIPFILTER = 7,
             SAMP_MAXANISOTROPY = 10, SAMP_COUNT = 14 };
// Texture filters of the sampler states.
enum : uint32_t { TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2, TEXF_ANISOTROPIC = 3 };
// Texture address modes.
enum : uint32_t { TADDRESS_WRAP = 1, TADDRESS_MIRROR = 2, TADDRESS_CLAMP = 3 };
// Transforms.
// TS_TEXTURE0 + n is the texture matrix of stage n, used while the stage's
// TSS_TEXTURETRANSFORMFLAGS give the count of coordinates it makes (2: u and
// v, the input's third element carrying the shift, as Direct3D pads it).
enum : int { TS_VIEW = 2, TS_PROJECTION = 3, TS_TEXTURE0 = 16, TS_WORLD = 256 };
// Primitive types.
enum : int { PT_POINTLIST = 1, PT_LINELIST = 2, PT_LINESTRIP = 3, PT_TRIANGLELIST = 4, PT_TRIANGLESTRIP = 5,
             PT_TRIANGLEFAN = 6 };
// Flexible vertex format bits.
enum : unsigned {
    FVF_XYZ = 0x002, FVF_XYZRHW = 0x004, FVF_POSITION_MASK = 0x400E, FVF_NORMAL = 0x010, FVF_PSIZE = 0x020,
    FVF_DIFFUSE = 0x040, FVF_SPECULAR = 0x080, FVF_TEXCOUNT_MASK = 0xF00, FVF_TEXCOUNT_SHIFT = 8,
};
// Buffer usages.
enum : unsigned { USAGE_WRITEONLY = 0x8, USAGE_DYNAMIC = 0x200 };

// The fixed-function material: colours as red, green, blue, alpha.
struct material {
    float diffuse[4] = {};
    float ambient[4] = {};
    float specular[4] = {};
    float emissive[4] = {};
    float power = 0;
};

// A fixed-function light, in world space.
struct light {
    int type = 3;  // 1 point, 2 spot, 3 directional
    float diffuse[4] = {};
    float specular[4] = {};
    float ambient[4] = {};
    float position[3] = {};
    float direction[3] = {1, 0, 0};
    float range = 0;
    float falloff = 0;
    float attenuation0 = 1, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;
};

// Bytes of one vertex of a flexible vertex format; 0 for a format without a position.
int fvf_size(unsigned fvf);

// Pixel shaders are named by ids counted from 1; 0 is none (the fixed-function stages).
using shader_id = int;

// Vertex and index buffers are named by ids counted from 1; 0 is none.
using buffer_id = int;

// ---- vertex declarations (Direct3D's vertex elements) ----
enum : uint8_t {
    DECLTYPE_FLOAT1 = 0, DECLTYPE_FLOAT2 = 1, DECLTYPE_FLOAT3 = 2, DECLTYPE_FLOAT4 = 3, DECLTYPE_D3DCOLOR = 4,
    DECLTYPE_UBYTE4 = 5, DECLTYPE_UNUSED = 17,
};
enum : uint8_t {
    DECLUSAGE_POSITION = 0, DECLUSAGE_BLENDWEIGHT = 1, DECLUSAGE_BLENDINDICES = 2, DECLUSAGE_NORMAL = 3,
    DECLUSAGE_PSIZE = 4, DECLUSAGE_TEXCOORD = 5, DECLUSAGE_TANGENT = 6, DECLUSAGE_BINORMAL = 7,
    DECLUSAGE_COLOR = 10,
};
struct vertex_element {
    uint16_t stream = 0;
    uint16_t offset = 0;
    uint8_t type = DECLTYPE_UNUSED;
    uint8_t method = 0;
    uint8_t usage = 0;
    uint8_t usageIndex = 0;
};
// The element that ends a declaration.
constexpr vertex_element DECL_END{0xFF, 0, DECLTYPE_UNUSED, 0, 0, 0};
// The most elements a declaration may hold before its end.
constexpr int max_vertex_elements = 16;

// The attribute a program's text declares for an element of a declaration,
// and where it is bound before the program is linked:
//   POSITION 0 a_position, BLENDWEIGHT 0 a_blendweight, BLENDINDICES 0
//   a_blendindices, NORMAL 0 a_normal, PSIZE 0 a_psize, COLOR n a_colorN
//   (n 0-1), TEXCOORD n a_texcoordN (n 0-7), TANGENT 0 a_tangent, BINORMAL
//   0 a_binormal. The binormal shares its location with the point size,
//   which no program reads (the generic locations run out at 16).
// Null and -1 for a usage outside that list.
const char* attribute_name(int usage, int usageIndex);
int attribute_location(int usage, int usageIndex);

// Declarations are named by ids counted from 1; 0 is none.
using declaration_id = int;

// ---- programs ----
// A program is one stage compiled from a GLSL text that holds both stages:
// the loader puts the context's version line, "#define VERTEX_SHADER 1" or
// "#define PIXEL_SHADER 1" and "#define ENTRY main" (the entry named at
// compilation, "vs_main" or "ps_main") before it, and numbers its lines
// from 1. A vertex text reads its vertices through the attributes above;
// the stages meet through the compatibility varyings (gl_TexCoord[],
// gl_FrontColor), so a vertex program works with the fixed-function pixel
// stage and the reverse. Uniform samplers tex0 to tex3 read stages 0 to 3.
enum class shader_stage { vertex, pixel };
// Compiled texts and programs are named by ids counted from 1; 0 is none.
using compiled_id = int;
using program_id = int;

// The named constants (uniforms) of one program, set by name without the
// program being bound. A name is a constant's or one array element's,
// "name[i]". Locations are looked up once and kept. A table of no program
// (an empty one) takes every call and does nothing.
//
// Matrices reach the program as given: the 16 floats row by row, so that a
// text applies a row-vector matrix as `p * m` and a transposed one as `m * p`.
class constant_table {
public:
    constant_table() = default;
    bool empty() const { return program_ == 0; }
    // True when the program has a constant (or array element) of that name.
    bool has(const char* name);
    // Each returns INVALIDCALL for a name the program does not have, or a
    // constant whose type cannot take the value; OK on an empty table.
    result set_float(const char* name, float value);
    result set_bool(const char* name, bool value);
    result set_vector(const char* name, const float value[4]);
    result set_matrix(const char* name, const float m[16]);
    // Reads a constant back as the setters took it: one float, the
    // components of a vector, or a matrix's 16 floats row by row; `count`
    // gets how many (out has room for 16). INVALIDCALL for a name the
    // program does not have and on an empty table.
    result get(const char* name, float out[16], int* count);

private:
    friend class gl_device;
    struct slot {
        int location = -1;  // -1: the program has no such constant
        unsigned type = 0;  // the uniform's type
    };
    const slot& find(const char* name);
    unsigned program_ = 0;
    struct uniform {
        unsigned type = 0;
        int size = 0;  // array elements
        int location = -1;
    };
    std::vector<std::pair<std::string, uniform>> uniforms_;  // active uniforms by base name
    std::vector<std::pair<std::string, slot>> cache_;        // names asked for, sorted
};

// ---- the device ----
struct present_parameters {
    int width = 0;                      // back-buffer size in pixels
    int height = 0;
    int backBufferFormat = FMT_X8R8G8B8;
    int depthStencilFormat = FMT_D24S8;
    bool windowed = true;
    void* window = nullptr;             // the platform window (platform::window_handle)
    int multiSample = 0;
    bool vsync = false;                 // presentation interval one instead of immediate
};

// Surfaces are named by ids counted from 1; 0 is none.
using surface_id = int;

enum class pool { default_pool, managed };

enum class surface_kind {
    texture,        // a texture's top level; can be bound to a stage
    render_target,  // can be drawn into; also a texture
    plain,          // an off-screen plain surface: copies and locks only
    back_buffer,    // the device's back buffer
    volume,         // a volume texture (slices of `depth`); bound to a stage, never locked as a rectangle
    cube,           // a cube texture (six square faces); bound to a stage, never locked as a rectangle
    depth_stencil,  // a depth-stencil surface (default pool); never locked, copied or bound to a stage
};

struct surface_desc {
    int width = 0;
    int height = 0;
    int format = FMT_UNKNOWN;
    surface_kind kind = surface_kind::texture;
    pool memory = pool::managed;
    int levels = 1;
    int depth = 1;  // slices of a volume texture
};

// A rectangle: left and top inside, right and bottom outside.
struct rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct locked_rect {
    int pitch = 0;         // bytes from one row to the next
    void* bits = nullptr;  // the rectangle's top-left pixel
};

enum : unsigned { LOCK_READONLY = 0x10, LOCK_DISCARD = 0x2000, LOCK_NOOVERWRITE = 0x1000 };
enum : unsigned { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };

class device {
public:
    // Creates the OpenGL context for the window. A failed creation leaves
    // `out` empty and says why in `error`.
    static result create(const present_parameters& params, std::unique_ptr<device>* out, std::string* error);
    virtual ~device() = default;

    const present_parameters& parameters() const { return params_; }
    // One number per device made in this process, counted from 1: objects
    // kept across devices (shader programs) tell by it whether theirs still lives.
    uint64_t serial() const { return serial_; }

    // ---- device loss ----
    // OpenGL never loses its context; a resolution change still takes the
    // path of a lost device. The hooks below drive it: after simulate_loss
    // the device answers DEVICELOST until end_loss, then DEVICENOTRESET until
    // a reset succeeds.
    virtual result test_cooperative_level() = 0;
    virtual void simulate_loss() = 0;
    virtual void end_loss() = 0;
    // Applies new presentation parameters (a new back-buffer size). Like
    // Direct3D it refuses (INVALIDCALL) while a default-pool surface still
    // exists, so a caller that forgets one finds out at once. Render states
    // go back to their defaults.
    virtual result reset(const present_parameters& params) = 0;
    // Default-pool surfaces still alive.
    virtual int default_pool_count() const = 0;

    // ---- frame ----
    virtual result begin_scene() = 0;
    virtual result end_scene() = 0;
    // Shows the back buffer in the window (stretched to the window's size).
    virtual result present() = 0;
    // Clears the viewport of the current target, or the given rectangles.
    virtual result clear(const rect* rects, int count, unsigned flags, uint32_t colour, float z,
                         uint32_t stencil) = 0;
    virtual result set_viewport(int x, int y, int width, int height, float minZ, float maxZ) = 0;

    // ---- surfaces ----
    // A texture of `levels` mip levels (0: the full chain).
    virtual result create_texture(int width, int height, int levels, int format, pool memory,
                                  surface_id* out) = 0;
    // A volume texture of `levels` mip levels (0: the full chain).
    virtual result create_volume_texture(int width, int height, int depth, int levels, int format, pool memory,
                                         surface_id* out) = 0;
    // Fills the top level of a volume texture: 0xAARRGGBB pixels, slice after
    // slice, each top row first, kept as the volume's format keeps them.
    virtual result write_volume(surface_id s, const uint32_t* argb) = 0;
    // A lockable render target that can also be bound as a texture (default pool).
    virtual result create_render_target(int width, int height, int format, surface_id* out) = 0;
    virtual result create_offscreen_plain_surface(int width, int height, int format, pool memory,
                                                  surface_id* out) = 0;
    // The back buffer: always the same id, valid across resets; never released.
    virtual surface_id back_buffer() const = 0;
    virtual void release(surface_id s) = 0;
    virtual bool describe(surface_id s, surface_desc* out) const = 0;
    virtual result lock_rect(surface_id s, const rect* area, unsigned flags, locked_rect* out) = 0;
    virtual result unlock_rect(surface_id s) = 0;
    // Copies a rectangle between surfaces (null: the whole surface), scaled
    // when the sizes differ; `filter` picks linear instead of nearest.
    virtual result stretch_rect(surface_id src, const rect* srcArea, surface_id dst, const rect* dstArea,
                                bool filter) = 0;
    virtual result color_fill(surface_id s, const rect* area, uint32_t colour) = 0;
    // Rebuilds levels 1 and up of a texture from level 0.
    virtual result generate_mipmaps(surface_id s) = 0;

    // ---- render targets ----
    virtual surface_id render_target() const = 0;
    virtual result set_render_target(surface_id s) = 0;
    // Binds a texture to a stage (0: unbind).
    virtual result set_texture(int stage, surface_id s) = 0;

    // ---- screenshots ----
    // Writes the surface as a PNG file.
    virtual result save_surface_png(surface_id s, const char* path) = 0;

    // ---- cursor ----
    // The surface (A8R8G8B8) becomes the pointer image with its hot spot.
    // When the window system refuses a colour pointer, the device draws the
    // image itself over each presented frame.
    virtual result set_cursor_properties(int hotX, int hotY, surface_id image) = 0;
    // Returns the previous visibility.
    virtual bool show_cursor(bool show) = 0;
    virtual void set_cursor_position(int x, int y) = 0;
    // True while the pointer is drawn by the device rather than the window system.
    virtual bool cursor_drawn() const = 0;
    // Reads one pixel of the window as last presented (for tests), 0xAARRGGBB.
    virtual uint32_t read_window_pixel(int x, int y) = 0;

    // ---- fixed-function states (Direct3D numbers) ----
    virtual result set_render_state(int state, uint32_t value) = 0;
    virtual uint32_t get_render_state(int state) const = 0;
    virtual result set_texture_stage_state(int stage, int type, uint32_t value) = 0;
    virtual uint32_t get_texture_stage_state(int stage, int type) const = 0;
    virtual result set_sampler_state(int sampler, int type, uint32_t value) = 0;
    virtual uint32_t get_sampler_state(int sampler, int type) const = 0;
    // The texture bound to a stage (0: none).
    virtual surface_id texture(int stage) const = 0;
    // A row-vector matrix (points transform as p x M), stored row by row.
    virtual result set_transform(int which, const float m[16]) = 0;
    virtual result set_material(const material& m) = 0;
    virtual result set_light(int index, const light& l) = 0;
    virtual result light_enable(int index, bool on) = 0;

    // ---- vertex and index buffers ----
    // Dynamic buffers belong in the default pool, so a reset needs them released.
    virtual result create_vertex_buffer(int bytes, unsigned usage, unsigned fvf, pool memory, buffer_id* out) = 0;
    // 16-bit indices.
    virtual result create_index_buffer(int bytes, unsigned usage, pool memory, buffer_id* out) = 0;
    virtual void release_buffer(buffer_id b) = 0;
    // A size of 0 locks from the offset to the end.
    virtual result lock_buffer(buffer_id b, int offset, int bytes, unsigned flags, void** out) = 0;
    virtual result unlock_buffer(buffer_id b) = 0;

    // ---- drawing ----
    virtual result set_fvf(unsigned fvf) = 0;
    virtual result set_stream_source(buffer_id b, int stride) = 0;
    virtual result set_indices(buffer_id b) = 0;
    virtual result draw_primitive(int type, int startVertex, int count) = 0;
    virtual result draw_indexed_primitive(int type, int baseVertex, int minIndex, int numVertices, int startIndex,
                                          int count) = 0;
    virtual result draw_primitive_up(int type, int count, const void* vertices, int stride) = 0;
    virtual result draw_indexed_primitive_up(int type, int minIndex, int numVertices, int count,
                                             const uint16_t* indices, const void* vertices, int stride) = 0;

    // ---- pixel shaders ----
    // A fragment program (GLSL 1.20 with uniform vec4 c[8] and samplers s0
    // to s3 on stages 0 to 3) behind the fixed-function vertex stage. A text
    // that does not compile or link is refused with the driver's log in `error`.
    virtual result create_pixel_shader(const char* glsl, shader_id* out, std::string* error) = 0;
    virtual void release_pixel_shader(shader_id s) = 0;
    // 0 draws with the texture stages again.
    virtual result set_pixel_shader(shader_id s) = 0;
    virtual shader_id pixel_shader() const = 0;
    // Constants c0 to c7, four floats each; others are refused.
    virtual result set_pixel_shader_constant(int first, const float* values, int count) = 0;

    // ---- vertex declarations and programs ----
    // A declaration from elements ended by DECL_END (stream 0 only); refused
    // when an element's type, stream or usage is unknown.
    virtual result create_vertex_declaration(const vertex_element* elements, declaration_id* out) = 0;
    virtual void release_vertex_declaration(declaration_id d) = 0;
    // Draws read their vertices through the declaration until `set_fvf`
    // (which sets it back to 0) or another declaration.
    virtual result set_vertex_declaration(declaration_id d) = 0;
    virtual declaration_id vertex_declaration() const = 0;
    // Compiles one stage of a text (see "programs" above). A text that does
    // not compile is refused (INVALIDCALL) with the compiler's messages in
    // `log`; warnings of a text that compiles are there too. NOTAVAILABLE
    // when the driver has no separable programs.
    virtual result compile_shader(shader_stage stage, const char* text, size_t length, const char* entry,
                                  compiled_id* out, std::string* log) = 0;
    virtual void release_compiled(compiled_id c) = 0;
    // Links compiled code into a program (the code is released either way).
    // A failed link is refused with the linker's messages in `log`.
    virtual result create_program(compiled_id code, program_id* out, std::string* log) = 0;
    virtual void release_program(program_id p) = 0;
    // The constants of a program; an empty table for an unknown id.
    virtual constant_table program_constants(program_id p) = 0;
    // 0 gives the stage back to the fixed-function pipeline. A pixel program
    // and an assembled pixel shader share one slot: setting either clears the other.
    virtual result set_vertex_program(program_id p) = 0;
    virtual result set_pixel_program(program_id p) = 0;
    virtual program_id vertex_program() const = 0;
    virtual program_id pixel_program() const = 0;
    virtual int program_count() const = 0;

    // ---- cube textures ----
    // A cube texture of `levels` mip levels (0: the full chain).
    virtual result create_cube_texture(int size, int levels, int format, pool memory, surface_id* out) = 0;
    // Fills the top level of the six faces (+X, -X, +Y, -Y, +Z, -Z), each
    // top row first, 0xAARRGGBB, kept as the texture's format keeps them.
    virtual result write_cube(surface_id s, const uint32_t* argb) = 0;

    // A depth-stencil surface of its own (D24S8 or D24X8). Render targets
    // here carry their own depth buffer, so drawing never needs it bound; it
    // is kept for the owners that size and release it like Direct3D's.
    virtual result create_depth_stencil_surface(int width, int height, int format, surface_id* out) = 0;

    // The largest MAXANISOTROPY the device takes (1 without anisotropic filtering).
    virtual int max_anisotropy() const = 0;

    // ---- gamma ----
    // The same 256-entry ramp for red, green and blue. A display that
    // refuses ramps is ignored; the last ramp given stays readable.
    virtual void set_gamma_ramp(const uint16_t ramp[256]) = 0;
    virtual const uint16_t* gamma_ramp() const = 0;

    // Waits until the driver finished every command given so far.
    virtual void finish() = 0;

    // Texture memory left, in bytes (an estimate: OpenGL does not say).
    virtual int64_t available_texture_mem() const = 0;
    // The widest texture the device makes.
    virtual int max_texture_width() const = 0;

    // ---- texture levels and the depth surface ----
    // The surface of level `level` of a texture or render target, to draw
    // into or copy. Surfaces here are their textures' own ids: level 0
    // answers the texture itself (nothing to release); other levels are refused.
    virtual result surface_level(surface_id texture, int level, surface_id* out) = 0;
    // The depth-stencil surface of the draws: after creation and reset the
    // back buffer's own (named by the back buffer's id), else one made by
    // create_depth_stencil_surface, or 0 for none. Render targets here carry
    // their own depth buffer, so the binding is kept for its owners (who set
    // it back as Direct3D's do) and changes no draw.
    virtual surface_id depth_stencil_surface() const = 0;
    virtual result set_depth_stencil_surface(surface_id s) = 0;

    // Draw calls and buffer locks with LOCK_DISCARD since the device opened:
    // tests and benchmarks count batches with them.
    uint64_t draw_calls() const { return drawCalls_; }
    uint64_t discarding_locks() const { return discardingLocks_; }

protected:
    present_parameters params_;
    static inline uint64_t made_ = 0;
    uint64_t serial_ = ++made_;
    uint64_t drawCalls_ = 0;
    uint64_t discardingLocks_ = 0;
};

// A state block: render states, texture-stage states, sampler states and
// stage textures, each with a value. Recording a state again replaces its
// value. `capture` takes each recorded state's current value from the
// device; `apply` sets them all, in the order they were first recorded.
class state_block {
public:
    void render_state(int state, uint32_t value) { record(kind::render, 0, state, value); }
    void stage_state(int stage, int type, uint32_t value) { record(kind::stage, stage, type, value); }
    void sampler_state(int sampler, int type, uint32_t value) { record(kind::sampler, sampler, type, value); }
    void texture(int stage, surface_id s) { record(kind::texture, stage, 0, uint32_t(s)); }
    void capture(const device& d);
    void apply(device& d) const;
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

private:
    enum class kind { render, stage, sampler, texture };
    struct entry {
        kind what;
        int stage;
        int type;
        uint32_t value;
    };
    void record(kind what, int stage, int type, uint32_t value);
    std::vector<entry> entries_;
};

}  // namespace gpu
