// The effects' device work over the renderer's device, and the global
// manager's hooks into start-up, the frame and a device reset.
#include <memory>

#include "effects/effects_services.h"
#include "effects/laser.h"
#include "effects/particles.h"
#include "render/render.h"

namespace {

// Holds the renderer's device by reference without owning it. The serial is copied at
// construction, so sfx_bind_device can tell that the device was replaced without calling through a
// reference that may be dead.
class sfx_gpu_device : public sfx_device {
public:
    explicit sfx_gpu_device(gpu::device& d) : device_(d), serial_(d.serial()) { deviceSerial = serial_; }

    uint32_t create_buffer(buffer_kind kind, int bytes) override {
        gpu::buffer_id id = 0;
        // Both index kinds get a plain write-only index buffer and differ only in the pool. Every
        // other kind becomes a dynamic vertex buffer, with the quad format for whatever is neither
        // a point nor a fast vertex.
        gpu::result r = kind == quad_indices || kind == managed_indices
                            ? device_.create_index_buffer(bytes, gpu::USAGE_WRITEONLY,
                                                          kind == managed_indices ? gpu::pool::managed
                                                                                  : gpu::pool::default_pool,
                                                          &id)
                            : device_.create_vertex_buffer(bytes, gpu::USAGE_WRITEONLY | gpu::USAGE_DYNAMIC,
                                                           kind == point_vertices  ? SFX_FVF_POINT
                                                           : kind == fast_vertices ? SFX_FVF_FAST
                                                                                   : SFX_FVF_QUAD,
                                                           gpu::pool::default_pool, &id);
        // Zero stands for "no buffer", the same value sfx_bind_device writes when it drops them,
        // so a failed call and a non-positive id both end as 0.
        return r == gpu::OK && id > 0 ? uint32_t(id) : 0;
    }
    void release_buffer(uint32_t buffer) override { device_.release_buffer(gpu::buffer_id(buffer)); }
    void* lock(uint32_t buffer, int offset, int bytes, unsigned flags) override {
        void* out = nullptr;
        return device_.lock_buffer(gpu::buffer_id(buffer), offset, bytes, flags, &out) == gpu::OK ? out : nullptr;
    }
    void unlock(uint32_t buffer) override { device_.unlock_buffer(gpu::buffer_id(buffer)); }
    void set_alpha_test(bool on) override { device_.set_render_state(gpu::RS_ALPHATESTENABLE, on); }
    void set_point_sprites(bool on, bool scaling) override {
        device_.set_render_state(gpu::RS_POINTSPRITEENABLE, on);
        device_.set_render_state(gpu::RS_POINTSCALEENABLE, scaling);
    }
    void set_stream(uint32_t buffer, int stride, unsigned fvf) override {
        device_.set_stream_source(gpu::buffer_id(buffer), stride);
        // Program 0 is selected before the vertex format, so a program bound by earlier drawing
        // does not go on processing the sprites.
        device_.set_vertex_program(0);
        device_.set_fvf(fvf);
    }
    void draw_quads(uint32_t indices, int base, int vertices, int quads) override {
        device_.set_indices(gpu::buffer_id(indices));
        // Two triangles a quad: 10 quads draw 20 triangles from 60 indices, with base added to
        // each index.
        device_.draw_indexed_primitive(gpu::PT_TRIANGLELIST, base, 0, vertices, 0, quads * 2);
    }
    void draw_points(int start, int count) override { device_.draw_primitive(gpu::PT_POINTLIST, start, count); }
    void set_texture_transform(int stage, const zrMatrix* matrix) override {
        if (matrix) device_.set_transform(gpu::TS_TEXTURE0 + stage, matrix->m);
    }
    void set_render_state(int state, unsigned value) override { device_.set_render_state(state, value); }

    gpu::device& device_;
    uint64_t serial_;
};

std::unique_ptr<sfx_gpu_device> sfx_gpu;

// The manager draws on the renderer's current device; a new device (a
// re-created renderer) gets a fresh adapter and fresh buffers.
void sfx_bind_device() {
    gpu::device* d = shader_device();
    // Serials are compared, not addresses, because a new device may be allocated where the old one
    // stood.
    if (sfx_gpu && (!d || sfx_gpu->serial_ != d->serial())) {
        // The old device is gone: its buffers are dropped, not released.
        sfx_manager.pointBuffer = sfx_manager.quadBuffer = sfx_manager.quadIndices = 0;
        // The manager lets go of the adapter before it is destroyed, so it never holds a dangling
        // pointer.
        sfx_manager.device = nullptr;
        sfx_gpu.reset();
    }
    if (d && !sfx_gpu) {
        sfx_gpu = std::make_unique<sfx_gpu_device>(*d);
        sfx_manager.device = sfx_gpu.get();
    }
}

}  // namespace

void sfx_manager_start() {
    // A throw-away base effect makes the global manager the one effects use.
    sfx_manager.remove(sfx_manager.add(new zrParticleSystem(0, zrVector(0, 0, 0), 0, "", 0)));
    gfxDeviceHooks.releaseEffects = [] { sfx_manager.releaseDeviceObjects(); };
}

void sfx_manager_frame() {
    // The frame's time for the effects that fade by it: the first frame takes 0.
    static uint32_t lastFrame = 0;
    const uint32_t now = platform::time_ms();
    // Milliseconds become seconds, so 16 ms gives 0.016. The unsigned difference survives the
    // clock's wrap: from 0xFFFFFFF0 to 0x10 is still 32 ms.
    sfx_frame_time = lastFrame == 0 ? 0.0f : float(now - lastFrame) * 0.001f;
    // Zero means "no frame yet", so a clock reading of 0 is stored as 1; otherwise the next frame
    // would take no time either.
    lastFrame = now == 0 ? 1 : now;
    // Binding comes before the passes, which draw through the manager's device.
    sfx_bind_device();
    sfx_manager.runPasses();
}

// Rebinds before answering, so a call between frames also gets the current device, or null when
// there is none. The pointer should not be kept: a later rebind may destroy the adapter.
sfx_device* sfx_renderer_device() {
    sfx_bind_device();
    return sfx_manager.device;
}

void sfx_remove_reference(int32_t reference) {
    platform::handle32 h;
    // The cast keeps the bits, so a reference of -1 becomes 0xFFFFFFFF.
    h.raw = uint32_t(reference);
    sfx_manager.remove(zrSFXManager::fromHandle(h));
}
