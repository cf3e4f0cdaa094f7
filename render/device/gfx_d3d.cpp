// GfxD3D: the adapter enumeration, device creation, reset and release.
#include "render/device/gfx_d3d.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/core.h"
#include "platform/platform.h"
#include "render/gfx_log.h"
#include "render/shader/shader_mgr.h"

// Brings a renderer's device up, through resets and down again. The first construction fills the
// shared adapter list gfxEnum; createDevice picks an adapter and mode from it, fills `present`,
// makes the device and runs one resetDevice on it. A reset drops device objects but keeps their
// records in the maps, then makes the objects again from those records, so handles held by callers
// stay valid. releaseDevice discards the textures, buffers, fonts and pixel shaders together with
// their records. Live renderers are chained through firstDevice.
GfxEnum gfxEnum;
GfxDeviceHooks gfxDeviceHooks;
unsigned GfxD3D::lastFlipTime = 0;
GfxD3D* GfxD3D::firstDevice = nullptr;

// ---- adapter enumeration ----

bool GfxEnum::build(const std::vector<gpu::adapter_info>& found) {
    // Starts from an empty result, so a second call replaces the earlier enumeration instead of
    // adding to it.
    adapters.clear();
    chosen = -1;
    windowed = false;
    for (const gpu::adapter_info& a : found) {
        GfxAdapterInfo adapter;
        adapter.description = a.description;
        adapter.desktopMode = a.desktop;
        // Candidate formats: the desktop's, then X8R8G8B8 when it differs.
        std::vector<int> formats = {a.desktop.format};
        if (a.desktop.format != gpu::FMT_X8R8G8B8) formats.push_back(gpu::FMT_X8R8G8B8);
        // Display modes of at least 640 x 400, one per size, smallest first.
        std::vector<GfxModeInfo> modes;
        for (const gpu::display_mode& m : a.modes) {
            if (m.width < 640 || m.height < 400) continue;
            bool known = false;
            // Only the size is compared, so a size reported several times keeps its first entry.
            // The format, behaviour and depth format stored here are placeholders; the loop over
            // `formats` below fills in the real ones.
            for (const GfxModeInfo& k : modes) known |= k.width == m.width && k.height == m.height;
            if (!known) modes.push_back({m.width, m.height, gpu::FMT_X8R8G8B8, 0, 0});
        }
        // Sorted by area: 640 x 480 (307200) comes before 800 x 600 (480000). Sizes of equal area
        // keep the order in which they were reported.
        std::stable_sort(modes.begin(), modes.end(), [](const GfxModeInfo& x, const GfxModeInfo& y) {
            return x.width * x.height < y.width * y.height;
        });
        GfxDeviceInfo device;
        device.vertexShaderVersion = a.vertexShaderVersion;
        device.pixelShaderVersion = a.pixelShaderVersion;
        // Pure processing counts only together with hardware processing, giving 0x40 | 0x10 =
        // 0x50. Without hardware the value is exactly GFX_VP_SOFTWARE, which createDevice tests by
        // equality.
        int behaviour = a.hardwareTL ? (a.pureDevice ? GFX_VP_HARDWARE | GFX_VP_PURE : GFX_VP_HARDWARE)
                                     : GFX_VP_SOFTWARE;
        // Every colour format gets the one depth-stencil format the layer gives
        // each surface, so each candidate is confirmed.
        for (int format : formats) {
            for (const GfxModeInfo& m : modes)
                device.modes.push_back({m.width, m.height, format, behaviour, a.depthStencilFormat});
        }
        // Index 0 is the fallback when no entry equals the desktop's size and format: the smallest
        // size in the desktop's format, because that format was listed first.
        device.currentMode = 0;
        for (size_t i = 0; i < device.modes.size(); ++i) {
            const GfxModeInfo& m = device.modes[i];
            if (m.width == a.desktop.width && m.height == a.desktop.height && m.format == a.desktop.format) {
                device.currentMode = int(i);
                break;
            }
        }
        device.canDoWindowed = device.windowed = !device.modes.empty();
        // An adapter without a usable mode is left out. Those kept thus have one device with at
        // least one mode, and createDevice relies on this when it indexes both lists unchecked.
        if (device.modes.empty()) continue;
        adapter.devices.push_back(std::move(device));
        adapters.push_back(std::move(adapter));
    }
    // Takes the first adapter with a device that can run windowed. `chosen` stays -1 when there is
    // none, and the shader version getters then answer 0.
    for (size_t i = 0; i < adapters.size() && chosen < 0; ++i) {
        for (size_t d = 0; d < adapters[i].devices.size(); ++d) {
            if (adapters[i].devices[d].windowed) {
                chosen = int(i);
                adapters[i].currentDevice = int(d);
                windowed = true;
                break;
            }
        }
    }
    done = true;
    return !adapters.empty();
}

namespace {

// The enumeration runs at the first construction of a GfxD3D, never at static
// set-up, so that a console server never starts the video.
void enumerate_once() {
    if (gfxEnum.done) return;
    std::string error;
    std::vector<gpu::adapter_info> found = gpu::enumerate_adapters(&error);
    // With no adapter left there is nothing to render on, so the reason goes to both logs and
    // stderr and the process ends with status 1.
    if (!gfxEnum.build(found)) {
        gfx_log.error("No compatible 3D devices found");
        log_printf("No compatible 3D devices found (%s)\n", error.c_str());
        std::fprintf(stderr, "No compatible 3D devices found: %s\n", error.c_str());
        std::exit(1);
    }
}

const char* depth_format_text(int format) {
    switch (format) {
        case gpu::FMT_D24S8: return " (D24S8)";
        case gpu::FMT_D24X8: return " (D24X8)";
        case gpu::FMT_D16: return " (D16)";
        default: return "";
    }
}

}  // namespace

// ---- construction ----

GfxD3D::GfxD3D(bool secondAdapter_) : secondAdapter(secondAdapter_) {
    // Enumerates before linking this renderer in, so the adapter list is ready for createDevice.
    // New renderers go to the head of the list.
    enumerate_once();
    nextDevice = firstDevice;
    firstDevice = this;
}

GfxD3D::~GfxD3D() {
    while (getLightCount() != 0) deleteLight(getLightByOrdinal(0));
    // Walks the links rather than the nodes, so the head and a later entry are unlinked by the
    // same assignment.
    for (GfxD3D** p = &firstDevice; *p; p = &(*p)->nextDevice) {
        if (*p == this) {
            *p = nextDevice;
            break;
        }
    }
    releaseDevice();
    reportStateStacks();
}

bool GfxD3D::hasAdapters() { return !gfxEnum.adapters.empty(); }

// lastError changes only on failure; a later success leaves the previous error name in place.
bool GfxD3D::failed(gpu::result r) {
    if (!gpu::failed(r)) return false;
    lastError = gpu::error_name(r);
    return true;
}

// Accepts 2 to 6 samples; 1 or 7, for example, turns multisampling off. `present` is written as
// well so that the next resetDevice uses the value, while createDevice rebuilds `present` from
// multiSample.
void GfxD3D::setFullScreenAA(int samples) {
    multiSample = samples < 2 || samples > 6 ? 0 : samples;
    present.multiSample = multiSample;
}

float GfxD3D::getPixelShaderVersion() {
    if (gfxEnum.chosen < 0) return 0;
    const GfxAdapterInfo& a = gfxEnum.adapters[size_t(gfxEnum.chosen)];
    return a.devices[size_t(a.currentDevice)].pixelShaderVersion;
}

float GfxD3D::getVertexShaderVersion() {
    if (gfxEnum.chosen < 0) return 0;
    const GfxAdapterInfo& a = gfxEnum.adapters[size_t(gfxEnum.chosen)];
    return a.devices[size_t(a.currentDevice)].vertexShaderVersion;
}

// ---- creation ----

int GfxD3D::createDevice(GfxInstance instance_, GfxWindow window_) {
    instance = instance_;
    window = window_;
    // The result is 1 once the device is up and -1 on failure.
    if (gfxEnum.adapters.empty()) return -1;
    // The second adapter when asked for and kept, else the first.
    size_t adapterIndex = secondAdapter && gfxEnum.adapters.size() > 1 ? 1 : 0;
    GfxAdapterInfo& adapter = gfxEnum.adapters[adapterIndex];
    GfxDeviceInfo& info = adapter.devices[size_t(adapter.currentDevice)];
    const GfxModeInfo* mode = &info.modes[size_t(info.currentMode)];

    auto handle = static_cast<platform::window_handle>(window);
    bool windowed = !fullScreen && info.windowed;
    int clientWidth = 0, clientHeight = 0;
    platform::window_client_size(handle, clientWidth, clientHeight);
    present = {};
    if (windowed) {
        // A windowed back buffer follows the client area. The mode then supplies only the formats
        // and the vertex-processing behaviour, not the size.
        present.width = clientWidth;
        present.height = clientHeight;
    } else {
        int wanted = depth == 16 ? gpu::FMT_R5G6B5 : depth == 24 ? gpu::FMT_R8G8B8 : gpu::FMT_X8R8G8B8;
        const GfxModeInfo* sized = nullptr;
        // The first mode of the requested size is remembered, and one that also has the wanted
        // format replaces it and ends the search. With a 16-bit desktop and depth 32, 800 x 600 is
        // met first as R5G6B5, then taken as X8R8G8B8.
        for (const GfxModeInfo& m : info.modes) {
            if (m.width != width || m.height != height) continue;
            if (!sized) sized = &m;
            if (m.format == wanted) {
                sized = &m;
                break;
            }
        }
        // Without a mode of that size the back buffer keeps the wanted size
        // and the window shows it scaled on the desktop's mode (never a
        // missing mode, and never a refusal that ends the game).
        if (sized) mode = sized;
        present.width = width;
        present.height = height;
        if (platform::set_window_display_mode(handle, width, height) == platform::display_mode_result::failed)
            return -1;
    }
    present.backBufferFormat = mode->format;
    present.depthStencilFormat = mode->depthFormat;
    present.windowed = windowed;
    present.window = window;
    present.multiSample = windowed ? 0 : multiSample;
    // A client area of 0 x 0 becomes a 1 x 1 back buffer. The members take the final size too, so
    // width and height describe the real back buffer in windowed mode.
    width = std::max(1, present.width);
    height = std::max(1, present.height);
    present.width = width;
    present.height = height;

    bool forcedSoftware = mode->behaviour == GFX_VP_SOFTWARE;
    if (forcedSoftware) gfx_log.info("Forcing SW vertex processing");
    std::string why;
    gpu::result r = gpu::device::create(present, &device, &why);
    if (failed(r)) gfx_log.errorText("Can't create hw vp D3D device\nD3D Returned error: ", lastError);
    // Hardware vertex processing stays only with vertex shaders above 1.1.
    if (!forcedSoftware && (gpu::failed(r) || info.vertexShaderVersion <= 1.1f)) {
        // The first device is destroyed before another is made for the same window. This also
        // happens after a successful creation when the vertex shader version is 1.1 or lower.
        device.reset();
        r = gpu::device::create(present, &device, &why);
        if (failed(r)) {
            gfx_log.errorText("Can't create mixed D3D device\nD3D Returned error: ", lastError);
            log_printf("Graphics device: %s\n", why.c_str());
            return -1;
        }
    }
    // Reached without a device when software processing was forced and the first creation failed,
    // since the second attempt is skipped in that case.
    if (!device) {
        log_printf("Graphics device: %s\n", why.c_str());
        return -1;
    }
    if (info.pixelShaderVersion < 1.1f) pixelShadersOn = false;

    description = info.name;
    int b = mode->behaviour;
    if ((b & GFX_VP_HARDWARE) && (b & GFX_VP_PURE))
        description += " (pure hw vp)";
    else if (b & GFX_VP_HARDWARE)
        description += " (hw vp)";
    else if (b & GFX_VP_MIXED)
        description += " (mixed vp)";
    else if (b & GFX_VP_SOFTWARE)
        description += " (sw vp)";
    // The finished text reads like "HAL (hw vp): adapter name (D24S8)". The log line below is
    // written before the depth format is added.
    description += ": " + adapter.description;
    gfx_log.info("Device: %s", description.c_str());
    description += depth_format_text(mode->depthFormat);

    // Every colour format is accepted (the layer converts); compressed formats
    // are not offered, so compressed textures stay off.
    supportedFormats.clear();
    for (int format = 20; format <= 26; ++format) supportedFormats.push_back(format);
    compressedOpaque = compressedAlpha = 0;

    // Must be 0 before the resetDevice below, which would otherwise open a scene on the new
    // device.
    sceneLevel = 0;
    defaultFont = findFont(createFontSized("Arial", 12, 1));
    currentFont = fontZero();
    // The new device goes through the same path as a later reset: this fills backBufferDesc,
    // selects the viewport, sends the stage defaults and transforms, and clears the buffers.
    resetDevice();
    setInitialStates();
    renderingToTexture = false;
    savedTarget = blankSurface = 0;
    loadTextureDB();
    // Textures loaded before the first flip are stamped with this time; left
    // at 0, the first ageing pass would drop every one of them.
    if (lastFlipTime == 0) lastFlipTime = platform::time_ms();
    if (!config_textures) config_textures = &gfx_config_textures;
    // The shader manager works on the device of the renderer `gfx`.
    if (gfx == this) ShaderMgr::instance()->init();
    return 1;
}

// ---- reset ----

void GfxD3D::releaseDefaultPool() {
    if (gfxDeviceHooks.releaseEffects) gfxDeviceHooks.releaseEffects();
    presentPending = false;
    if (gfxDeviceHooks.releaseTerrain) gfxDeviceHooks.releaseTerrain();
    for (auto& [handle, t] : textures) {
        // Direct3D refuses a reset while default-pool objects exist, so surfaces and render
        // targets go now. Managed textures stay until restoreDefaultPool replaces them.
        if (!(t.flags & (GFX_TEX_SURFACE | GFX_TEX_RENDER_TARGET)) || !t.object) continue;
        device->release(t.object);
        t.object = 0;
        t.created = false;
    }
    for (auto& [handle, f] : fonts)
        if (f) f->invalidateDeviceObjects();
    releaseDynamicBuffers();
    // The records keep their program text and handles; a zero shader marks those that
    // restoreDefaultPool has to build again.
    for (auto& [handle, p] : pixelShaders) {
        if (p.shader) device->release_pixel_shader(p.shader);
        p.shader = 0;
    }
    if (gfx == this) ShaderMgr::instance()->releaseDeviceObjects();
}

void GfxD3D::restoreDefaultPool() {
    if (gfxDeviceHooks.restoreTerrain) gfxDeviceHooks.restoreTerrain();
    forgetSentStates();
    for (auto& [handle, f] : fonts)
        if (f) f->restoreDeviceObjects();
    for (auto& [handle, t] : textures) {
        // Objects that outlived the reset are released here first, so that assigning the new one
        // does not leak the old.
        if (t.object) {
            device->release(t.object);
            t.object = 0;
            t.created = false;
        }
        gpu::surface_id object = 0;
        // The order decides the source: a file is read again and a cube is uploaded from its kept
        // faces, whatever their flags say. The remaining kinds get a new object of the recorded
        // size and format.
        if (t.fromFile) {
            object = loadTextureFile(t);
        } else if (t.cubeFaces) {
            object = upload_cube_texture(*device, t.width, t.cubeFaces->data());
        } else if (t.flags & GFX_TEX_RENDER_TARGET) {
            device->create_render_target(t.width, t.height, t.format, &object);
        } else if (t.flags & GFX_TEX_SURFACE) {
            device->create_offscreen_plain_surface(t.width, t.height, t.format, gpu::pool::default_pool, &object);
        } else {
            // One level when mipmaps are refused; 0 asks for the whole chain.
            device->create_texture(t.width, t.height, (t.flags & GFX_TEX_NO_MIPMAPS) ? 1 : 0, t.format,
                                   gpu::pool::managed, &object);
        }
        t.object = object;
        t.created = object != 0;
    }
    restoreLights();
    restoreDynamicBuffers();
    for (auto& [handle, p] : pixelShaders)
        if (!p.shader) device->create_pixel_shader(p.code.c_str(), &p.shader, nullptr);
    setStageDefaults();
    // A reset sets the device's transforms back to identity: the stacks' tops
    // are sent again so the device agrees with them.
    sendTransformTops();
    if (gfx == this) ShaderMgr::instance()->restoreDeviceObjects();
}

bool GfxD3D::resetDevice() {
    if (deviceLost || !device) return false;
    int clientWidth = 0, clientHeight = 0;
    platform::window_client_size(static_cast<platform::window_handle>(window), clientWidth, clientHeight);
    // In a window the client area is measured anew, so a resized window gets a back buffer to
    // match. Full screen keeps the requested size.
    present.width = fullScreen ? width : clientWidth;
    present.height = fullScreen ? height : clientHeight;
    if (present.width <= 0) present.width = 1;
    if (present.height <= 0) present.height = 1;
    width = present.width;
    height = present.height;

    releaseDefaultPool();
    // On failure the objects released above stay at 0 in their records, and a later successful
    // reset makes them again.
    if (failed(device->reset(present))) return false;
    restoreDefaultPool();
    device->describe(device->back_buffer(), &backBufferDesc);
    selectFullScreenViewport();
    if (!cursorFile.empty()) {
        // The local copy keeps the name valid even if setCursorImage assigns to cursorFile while
        // reading its argument.
        std::string file = cursorFile;
        setCursorImage(file.c_str(), cursorHotX, cursorHotY);
        device->show_cursor(cursorShown);
    }
    clear(GFX_CLEAR_TARGET | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL);
    // A reset inside an open scene reopens it once, whatever the nesting: a sceneLevel of 3 still
    // gives a single begin_scene.
    if (sceneLevel > 0) device->begin_scene();
    return true;
}

// ---- release ----

int GfxD3D::releaseDevice() {
    // Unbinds stage 0 before the textures are released. The device itself goes last, because the
    // objects below are released through it.
    if (device) setTexture(GFX_NONE, 0);
    if (!textures.empty()) {
        gfx_log.info("Following textures were freed only at driver deinitialization:");
        for (auto& [handle, t] : textures) {
            gfx_log.info("%s : (%dx%d)", t.name, t.width, t.height);
            if (device && t.object) device->release(t.object);
        }
    }
    textures.clear();
    for (auto& [handle, b] : vertexBuffers)
        if (device && b.buffer) device->release_buffer(b.buffer);
    for (auto& [handle, b] : indexBuffers)
        if (device && b.buffer) device->release_buffer(b.buffer);
    vertexBuffers.clear();
    indexBuffers.clear();
    quads.clear();
    // Its buffer handles would name other buffers of the next device.
    if (gfxDeviceHooks.deviceReleased) gfxDeviceHooks.deviceReleased(this);
    if (device && renderingToTexture) {
        if (blankSurface) device->release(blankSurface);
        renderingToTexture = false;
        savedTarget = blankSurface = 0;
    }
    // These point into `fonts`, which owns the objects, so they are cleared before the map
    // destroys them.
    currentFont = defaultFont = nullptr;
    fonts.clear();  // each font releases its device objects
    nextFontHandle = 0;
    pixelShaders.clear();  // the device takes its programs with it
    device.reset();
    return 0;
}

void GfxD3D::simulateDeviceLoss() {
    if (device) device->simulate_loss();
}

void GfxD3D::endDeviceLoss() {
    if (device) device->end_loss();
}

// ---- viewports reach the device ----

bool GfxD3D::applyViewport(const GfxRect& area) {
    if (!device) return false;
    // The right and bottom edges are exclusive: left 100 and right 740 give a width of 640. The
    // depth range is the full 0 to 1.
    gpu::result r = device->set_viewport(area.left, area.top, area.right - area.left, area.bottom - area.top, 0, 1);
    viewportResult = r;
    return !failed(r);
}
