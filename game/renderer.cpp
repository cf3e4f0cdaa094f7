/*
 * Adapts the renderer to the narrow interface the shell uses, and creates both.
 */
#include "game/renderer.h"

#include "game/shell.h"

namespace {

// The forwarding calls first check that the global renderer is still the device this bridge was
// made for. After `gfx` has been replaced or cleared they do nothing, so a bridge that outlives
// its device does not touch it.
class gfx_shell_bridge : public shell_renderer {
public:
    gfx_shell_bridge(Gfx* device, bool console) : device_(device), console_(console) {}
    bool is_direct3d() const override { return !console_; }
    bool device_lost() const override { return lost_; }
    void set_device_lost(bool lost) override { lost_ = lost; }
    void flip(int texture, int x, int y) override {
        if (gfx == device_) device_->flip(texture, x, y);
    }
    void begin_scene() override {
        if (gfx == device_) device_->beginScene();
    }
    void end_scene() override {
        if (gfx == device_) device_->endScene();
    }
    void end_render_to_texture() override {
        if (gfx == device_) device_->endRenderToTexture();
    }
    void reset_device() override {
        // The lost mark goes only when the reset succeeds; after a failure the next size message
        // tries again.
        if (gfx == device_ && device_->resetDevice()) lost_ = false;
    }
    void release_device() override {
        if (gfx == device_) device_->releaseDevice();
    }
    void release_texture(int texture) override {
        if (gfx == device_) device_->releaseTexture(texture);
    }
    void reload_textures() override {
        if (gfx == device_) device_->reloadTextures();
    }
    void set_display_mode(int width, int height, int bits, bool full_screen_mode) override {
        // The device's first argument is the opposite of the shell's full-screen flag.
        if (gfx == device_) device_->setMode(!full_screen_mode, width, height, bits, 0, false);
    }
    void show_cursor(bool show) override {
        if (gfx == device_) device_->showCursor(show);
    }

private:
    Gfx* device_;
    bool console_;
    bool lost_ = false;
};

}  // namespace

Gfx* create_direct3d_renderer() { return new GfxD3D; }

// The caller owns the bridge and deletes it.
shell_renderer* make_shell_renderer(Gfx* device, bool is_console) { return new gfx_shell_bridge(device, is_console); }
