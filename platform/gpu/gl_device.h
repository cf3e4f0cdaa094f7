#pragma once
// The OpenGL implementation of gpu::device. Private to platform/gpu.
#include <epoxy/gl.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gpu/gpu.h"

struct SDL_Window;
struct SDL_Cursor;

namespace gpu {

// The bytes a lock hands out. Not cleared when made: a reading lock writes
// every byte from the surface, a discarding one clears them itself.
struct lock_bytes {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0, capacity = 0;
};

struct gl_surface {
    surface_desc desc;
    GLuint texture = 0;
    GLuint framebuffer = 0;   // made when the surface is first drawn into or copied
    GLuint depthStencil = 0;  // render targets and the back buffer
    bool locked = false;
    bool lockReadOnly = false;
    rect lockArea;
    lock_bytes lockBits;
    GLenum target() const {
        return desc.kind == surface_kind::volume ? GL_TEXTURE_3D
               : desc.kind == surface_kind::cube ? GL_TEXTURE_CUBE_MAP
                                                 : GL_TEXTURE_2D;
    }
};

class gl_device : public device {
public:
    gl_device() = default;
    ~gl_device() override;

    result open(const present_parameters& params, std::string* error);

    result test_cooperative_level() override;
    void simulate_loss() override { loss_ = loss_state::lost; }
    void end_loss() override {
        if (loss_ == loss_state::lost) loss_ = loss_state::not_reset;
    }
    result reset(const present_parameters& params) override;
    int default_pool_count() const override;

    result begin_scene() override;
    result end_scene() override;
    result present() override;
    result clear(const rect* rects, int count, unsigned flags, uint32_t colour, float z,
                 uint32_t stencil) override;
    result set_viewport(int x, int y, int width, int height, float minZ, float maxZ) override;

    result create_texture(int width, int height, int levels, int format, pool memory, surface_id* out) override;
    result create_volume_texture(int width, int height, int depth, int levels, int format, pool memory,
                                 surface_id* out) override;
    result write_volume(surface_id s, const uint32_t* argb) override;
    result create_render_target(int width, int height, int format, surface_id* out) override;
    result create_offscreen_plain_surface(int width, int height, int format, pool memory,
                                          surface_id* out) override;
    surface_id back_buffer() const override { return backBuffer_; }
    void release(surface_id s) override;
    bool describe(surface_id s, surface_desc* out) const override;
    result lock_rect(surface_id s, const rect* area, unsigned flags, locked_rect* out) override;
    result unlock_rect(surface_id s) override;
    result stretch_rect(surface_id src, const rect* srcArea, surface_id dst, const rect* dstArea,
                        bool filter) override;
    result color_fill(surface_id s, const rect* area, uint32_t colour) override;
    result generate_mipmaps(surface_id s) override;

    surface_id render_target() const override { return target_; }
    result set_render_target(surface_id s) override;
    result set_texture(int stage, surface_id s) override;

    result save_surface_png(surface_id s, const char* path) override;

    result set_cursor_properties(int hotX, int hotY, surface_id image) override;
    bool show_cursor(bool show) override;
    void set_cursor_position(int x, int y) override;
    bool cursor_drawn() const override { return cursorTexture_ != 0; }
    uint32_t read_window_pixel(int x, int y) override;

    result set_render_state(int state, uint32_t value) override;
    uint32_t get_render_state(int state) const override;
    result set_texture_stage_state(int stage, int type, uint32_t value) override;
    uint32_t get_texture_stage_state(int stage, int type) const override;
    result set_sampler_state(int sampler, int type, uint32_t value) override;
    uint32_t get_sampler_state(int sampler, int type) const override;
    surface_id texture(int stage) const override {
        return stage >= 0 && stage < int(stageTextures_.size()) ? stageTextures_[size_t(stage)] : 0;
    }
    result set_transform(int which, const float m[16]) override;
    result set_material(const material& m) override;
    result set_light(int index, const light& l) override;
    result light_enable(int index, bool on) override;

    result create_vertex_buffer(int bytes, unsigned usage, unsigned fvf, pool memory, buffer_id* out) override;
    result create_index_buffer(int bytes, unsigned usage, pool memory, buffer_id* out) override;
    void release_buffer(buffer_id b) override;
    result lock_buffer(buffer_id b, int offset, int bytes, unsigned flags, void** out) override;
    result unlock_buffer(buffer_id b) override;

    result set_fvf(unsigned fvf) override;
    result set_stream_source(buffer_id b, int stride) override;
    result set_indices(buffer_id b) override;
    result draw_primitive(int type, int startVertex, int count) override;
    result draw_indexed_primitive(int type, int baseVertex, int minIndex, int numVertices, int startIndex,
                                  int count) override;
    result draw_primitive_up(int type, int count, const void* vertices, int stride) override;
    result draw_indexed_primitive_up(int type, int minIndex, int numVertices, int count, const uint16_t* indices,
                                     const void* vertices, int stride) override;

    result create_pixel_shader(const char* glsl, shader_id* out, std::string* error) override;
    void release_pixel_shader(shader_id s) override;
    result set_pixel_shader(shader_id s) override;
    shader_id pixel_shader() const override { return currentShader_; }
    result set_pixel_shader_constant(int first, const float* values, int count) override;
    result create_vertex_declaration(const vertex_element* elements, declaration_id* out) override;
    void release_vertex_declaration(declaration_id d) override;
    result set_vertex_declaration(declaration_id d) override;
    declaration_id vertex_declaration() const override { return declaration_; }
    result compile_shader(shader_stage stage, const char* text, size_t length, const char* entry, compiled_id* out,
                          std::string* log) override;
    void release_compiled(compiled_id c) override;
    result create_program(compiled_id code, program_id* out, std::string* log) override;
    void release_program(program_id p) override;
    constant_table program_constants(program_id p) override;
    result set_vertex_program(program_id p) override;
    result set_pixel_program(program_id p) override;
    program_id vertex_program() const override { return vertexProgram_; }
    program_id pixel_program() const override { return pixelProgram_; }
    int program_count() const override { return int(programs_.size()); }
    result create_cube_texture(int size, int levels, int format, pool memory, surface_id* out) override;
    result write_cube(surface_id s, const uint32_t* argb) override;
    result create_depth_stencil_surface(int width, int height, int format, surface_id* out) override;
    int max_anisotropy() const override { return maxAnisotropy_; }
    void set_gamma_ramp(const uint16_t ramp[256]) override;
    const uint16_t* gamma_ramp() const override { return gammaRamp_; }

    void finish() override { glFinish(); }
    int64_t available_texture_mem() const override;
    int max_texture_width() const override { return maxTextureWidth_; }
    result surface_level(surface_id texture, int level, surface_id* out) override;
    surface_id depth_stencil_surface() const override { return depthSurface_; }
    result set_depth_stencil_surface(surface_id s) override;

protected:
    gl_surface* find(surface_id s);
    const gl_surface* find(surface_id s) const;
    // Creates the surface's OpenGL objects; false when OpenGL refused.
    bool make_surface(gl_surface& s);
    // Binds stage 0's texture again on unit 0 after a surface was bound there for work.
    void rebind_stage0(GLenum target);
    // The framebuffer that draws into (or reads from) the surface.
    GLuint framebuffer_of(gl_surface& s);
    void bind_target();
    void make_back_buffer();
    void free_objects(gl_surface& s);
    // Reads a rectangle of the surface as 0xAARRGGBB, top row first.
    void read_argb(gl_surface& s, const rect& area, std::vector<uint32_t>& out);
    void write_argb(gl_surface& s, const rect& area, const std::vector<uint32_t>& pixels);
    void draw_cursor(int windowWidth, int windowHeight);
    // Every state back to Direct3D's defaults (at creation and reset).
    void reset_states();
    void apply_render_state(int state);
    // The point-size states of a points draw: Direct3D's size, its bounds
    // and its distance scale (which needs the viewport's height).
    void apply_point_size();
    void apply_sampler(int sampler, int type);
    void apply_stage(int unit);
    void prepare_draw(unsigned fvf, bool pretransformed);
    void finish_draw(bool pretransformed);
    // The shared draw: `vertices` holds vertices firstVertex .. firstVertex + vertexCount - 1.
    result draw_arrays(int type, unsigned fvf, const uint8_t* vertices, int stride, int firstVertex, int vertexCount,
                       const uint16_t* indices, int indexCount);

    result add_buffer(int bytes, unsigned usage, unsigned fvf, pool memory, bool index, buffer_id* out);
    // A buffer's bytes, zero when made. A large buffer is mapped straight
    // from the kernel: fresh zero pages, none touched until written (start-up
    // makes many large buffers, some not filled before a planet is near). A
    // small one comes from calloc.
    class zeroed_bytes {
    public:
        zeroed_bytes() = default;
        zeroed_bytes(zeroed_bytes&& o) noexcept : data_(o.data_), size_(o.size_), mapped_(o.mapped_) {
            o.data_ = nullptr;
            o.size_ = 0;
            o.mapped_ = false;
        }
        zeroed_bytes& operator=(zeroed_bytes&& o) noexcept {
            if (this != &o) {
                release();
                std::swap(data_, o.data_);
                std::swap(size_, o.size_);
                std::swap(mapped_, o.mapped_);
            }
            return *this;
        }
        zeroed_bytes(const zeroed_bytes&) = delete;
        zeroed_bytes& operator=(const zeroed_bytes&) = delete;
        ~zeroed_bytes() { release(); }
        bool allocate(size_t n);
        uint8_t* data() { return data_; }
        const uint8_t* data() const { return data_; }
        size_t size() const { return size_; }
        // From this size on the bytes are mapped rather than taken from the heap.
        static constexpr size_t mapped_from = size_t(64) << 10;

    private:
        void release();
        uint8_t* data_ = nullptr;
        size_t size_ = 0;
        bool mapped_ = false;
    };
    struct gl_buffer {
        zeroed_bytes bytes;  // vertices are drawn from client memory
        unsigned usage = 0;
        unsigned fvf = 0;
        pool memory = pool::managed;
        bool index = false;
        bool locked = false;
    };
    std::map<buffer_id, gl_buffer> buffers_;
    buffer_id nextBuffer_ = 1;
    uint32_t rs_[RS_COUNT] = {};
    uint32_t tss_[8][TSS_COUNT] = {};
    uint32_t samp_[8][SAMP_COUNT] = {};
    GLuint samplers_[8] = {};
    // The texture bound to the stage has one level: its sampler filters
    // without mipmaps (the same pixels; a software rasterizer skips the
    // level arithmetic per pixel).
    bool singleLevel_[8] = {};
    float world_[16] = {}, view_[16] = {}, projection_[16] = {};
    float texture_[8][16] = {};  // the stages' texture matrices
    material material_;
    std::map<int, std::pair<light, bool>> lights_;  // the light and whether it is enabled
    unsigned fvf_ = 0;
    buffer_id stream_ = 0, indices_ = 0;
    int streamStride_ = 0;
    bool transformsDirty_ = true, lightsDirty_ = true, materialDirty_ = true, stagesDirty_ = true;
    std::vector<float> clip_;  // screen-space vertices made clip coordinates

    enum class loss_state { ok, lost, not_reset };
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    loss_state loss_ = loss_state::ok;
    bool inScene_ = false;
    std::map<surface_id, gl_surface> surfaces_;
    // The largest lock's bytes and pixels, kept after its unlock for the
    // next: a texture read back again and again (a planet's layers, a
    // terrain window written each move) maps no fresh pages each time.
    lock_bytes spareLock_;
    std::vector<uint32_t> lockArgb_;
    surface_id nextId_ = 1;
    surface_id backBuffer_ = 0;
    surface_id target_ = 0;
    surface_id depthSurface_ = 0;  // the bound depth-stencil surface (the back buffer's id: its own)
    rect viewport_;
    float minZ_ = 0, maxZ_ = 1;
    std::vector<surface_id> stageTextures_ = std::vector<surface_id>(8, 0);

    // Vertex declarations, compiled texts and separable programs; the
    // programs of both stages (an assembled pixel shader in the pixel stage
    // too) are bound through one program pipeline.
    struct gl_declaration {
        std::vector<vertex_element> elements;
        int size = 0;  // bytes up to the end of the last element
    };
    std::map<declaration_id, gl_declaration> declarations_;
    declaration_id nextDeclaration_ = 1, declaration_ = 0;
    std::map<compiled_id, std::pair<GLuint, shader_stage>> compiled_;
    compiled_id nextCompiled_ = 1;
    struct gl_program {
        GLuint name = 0;
        shader_stage stage = shader_stage::vertex;
    };
    std::map<program_id, gl_program> programs_;
    program_id nextProgram_ = 1, vertexProgram_ = 0, pixelProgram_ = 0;
    GLuint pipeline_ = 0;
    std::string versionLine_;  // "#version 450 compatibility"
    int maxAnisotropy_ = 1;
    unsigned enabledAttributes_ = 0;  // generic attribute arrays of the last programmed draw
    // Binds the pipeline with the current stages, or none when both run fixed-function.
    void bind_programs();
    // Bytes of one vertex when the stream gives no stride: the declaration's or the FVF's.
    int input_stride() const;

    std::map<shader_id, GLuint> shaders_;  // linked programs
    shader_id nextShader_ = 1;
    shader_id currentShader_ = 0;
    float shaderConstants_[8][4] = {};
    uint16_t gammaRamp_[256] = {};
    int maxTextureWidth_ = 0;
    void send_shader_constants();

    SDL_Cursor* cursor_ = nullptr;
    GLuint cursorTexture_ = 0;  // the drawn pointer's image
    int cursorWidth_ = 0, cursorHeight_ = 0, hotX_ = 0, hotY_ = 0;
    int cursorX_ = 0, cursorY_ = 0;
    bool cursorShown_ = false;
};

}  // namespace gpu
