#pragma once
// The OpenGL implementation of gpu::device. Private to platform/gpu.
#include <epoxy/gl.h>

#include <map>
#include <vector>

#include "platform/gpu/gpu.h"

struct SDL_Window;
struct SDL_Cursor;

namespace gpu {

struct gl_surface {
    surface_desc desc;
    GLuint texture = 0;
    GLuint framebuffer = 0;   // made when the surface is first drawn into or copied
    GLuint depthStencil = 0;  // render targets and the back buffer
    bool locked = false;
    bool lockReadOnly = false;
    rect lockArea;
    std::vector<uint8_t> lockBits;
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

    void finish() override { glFinish(); }
    int64_t available_texture_mem() const override;

protected:
    gl_surface* find(surface_id s);
    const gl_surface* find(surface_id s) const;
    // Creates the surface's OpenGL objects; false when OpenGL refused.
    bool make_surface(gl_surface& s);
    // The framebuffer that draws into (or reads from) the surface.
    GLuint framebuffer_of(gl_surface& s);
    void bind_target();
    void make_back_buffer();
    void free_objects(gl_surface& s);
    // Reads a rectangle of the surface as 0xAARRGGBB, top row first.
    void read_argb(gl_surface& s, const rect& area, std::vector<uint32_t>& out);
    void write_argb(gl_surface& s, const rect& area, const std::vector<uint32_t>& pixels);
    void draw_cursor(int windowWidth, int windowHeight);
    // Called by reset: a device that keeps more state puts it back to its defaults.
    virtual void reset_states() {}

    enum class loss_state { ok, lost, not_reset };
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    loss_state loss_ = loss_state::ok;
    bool inScene_ = false;
    std::map<surface_id, gl_surface> surfaces_;
    surface_id nextId_ = 1;
    surface_id backBuffer_ = 0;
    surface_id target_ = 0;
    rect viewport_;
    float minZ_ = 0, maxZ_ = 1;
    std::vector<surface_id> stageTextures_ = std::vector<surface_id>(8, 0);

    SDL_Cursor* cursor_ = nullptr;
    GLuint cursorTexture_ = 0;  // the drawn pointer's image
    int cursorWidth_ = 0, cursorHeight_ = 0, hotX_ = 0, hotY_ = 0;
    int cursorX_ = 0, cursorY_ = 0;
    bool cursorShown_ = false;
};

}  // namespace gpu
