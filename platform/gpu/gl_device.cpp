// The device layer on OpenGL: context, surfaces, copies, locks, frames and
// the pointer. See gpu.h for the conventions kept at the interface.
#include "platform/gpu/gl_device.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/gpu/image_file.h"
#include "platform/window.h"

namespace gpu {

namespace {

// Counts the levels down to 1x1 by halving the larger side, rounding down: 256x64 gives 9 levels
// (256, 128, ... 1), a side of 5 gives 3 (5, 2, 1). A 1x1 image has one level.
int full_chain(int width, int height) {
    int levels = 1;
    for (int size = std::max(width, height); size > 1; size /= 2) ++levels;
    return levels;
}

// Unpacks 0xAARRGGBB into the 0 to 1 floats OpenGL wants, so 0x80FF0000 becomes red 1 and alpha
// 128/255. This changes the context's clear colour, which is not put back afterwards.
void set_clear_colour(uint32_t c) {
    glClearColor(float((c >> 16) & 255) / 255.f, float((c >> 8) & 255) / 255.f, float(c & 255) / 255.f,
                 float(c >> 24) / 255.f);
}

// Right and bottom are exclusive, so {0, 0, width, height} passes as the whole surface. Empty and
// inverted rectangles are refused, which lets callers use the width and height without testing for
// zero.
bool inside(const rect& r, int width, int height) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right &&
           r.top < r.bottom;
}

// Runs `body` with every write mask open and the scissor limited to `area`
// (Direct3D's clears and fills ignore the write masks), then restores them.
template <class Body>
void with_open_masks(const rect& area, Body body) {
    // glClear obeys the write masks and the scissor, so both are read back from the context first.
    // The caller's drawing state must come out unchanged.
    GLboolean colourMask[4], depthMask;
    GLint stencilMask;
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    glEnable(GL_SCISSOR_TEST);
    // The rectangle's top goes in as the scissor's y without a flip, because surfaces are stored
    // top row first.
    glScissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
    body();
    // The box is put back even if the test was off, so that enabling the test later finds the
    // caller's box and not this area.
    glScissor(box[0], box[1], box[2], box[3]);
    if (!scissor) glDisable(GL_SCISSOR_TEST);
    glStencilMask(GLuint(stencilMask));
    glDepthMask(depthMask);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
}

}  // namespace

// Writes `out` only on success. When open() fails, the half-made device is destroyed on return,
// and its destructor frees whatever open() had already created.
result device::create(const present_parameters& params, std::unique_ptr<device>* out, std::string* error) {
    auto dev = std::make_unique<gl_device>();
    result r = dev->open(params, error);
    if (failed(r)) return r;
    *out = std::move(dev);
    return OK;
}

namespace {

// SDL loads the X cursor libraries itself and unloads them at exit, while
// the display still holds what they allocated for it; kept loaded, those
// allocations stay attributable (and the leak suppressions can name them).
void keep_cursor_libraries() {
    // RTLD_NOLOAD finds a library only if it is already in the process, and RTLD_NODELETE then
    // marks it to stay. The returned handle is not needed, and a missing library is simply passed
    // over.
    for (const char* name : {"libXcursor.so.1", "libXrender.so.1", "libXfixes.so.3"})
        dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

// The OpenGL driver's libraries stay loaded until the process ends, as the
// cursor libraries do: what the driver keeps for the process's life would otherwise
// be reported at exit as leaks of a module that no longer exists.
void keep_driver_libraries() {
    // Works from the process's own memory map, so it finds the driver under whatever path it was
    // loaded from. It must run after the context exists, since the driver's libraries are mapped
    // by then.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The fields before the path hold no slash, so the first one starts the file name.
        // Anonymous mappings have none and are skipped.
        size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        std::string path = line.substr(slash);
        if (path.find(".so") == std::string::npos) continue;
        // The test covers the whole path, directories included, so a library under a "dri"
        // directory passes whatever its own name is.
        if (path.find("dri") == std::string::npos && path.find("gallium") == std::string::npos &&
            path.find("GL") == std::string::npos && path.find("glapi") == std::string::npos &&
            path.find("LLVM") == std::string::npos)
            continue;
        // A library appears once for each of its mapped segments; opening it again only repeats
        // the same mark.
        dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

// Without a context nothing was created on the GPU, so there is nothing to free. Otherwise the
// context is made current first, because the deletions act on the current one, and it is deleted
// last. The window belongs to the platform layer and is left alone.
gl_device::~gl_device() {
    if (!context_) return;
    SDL_GL_MakeCurrent(window_, context_);
    for (auto& [id, s] : surfaces_) free_objects(s);
    if (cursorTexture_) glDeleteTextures(1, &cursorTexture_);
    // A program still in use is only marked for deletion, so the program and the pipeline are
    // unbound before the loops that delete them.
    glUseProgram(0);
    glBindProgramPipeline(0);
    for (auto& [id, program] : shaders_) glDeleteProgram(program);
    for (auto& [id, program] : programs_) glDeleteProgram(program.name);
    for (auto& [id, code] : compiled_) glDeleteShader(code.first);
    if (pipeline_) glDeleteProgramPipelines(1, &pipeline_);
    if (cursor_) SDL_FreeCursor(cursor_);
    // The first name stands for the group: the eight samplers are deleted together or not at all.
    if (samplers_[0]) glDeleteSamplers(8, samplers_);
    SDL_GL_DeleteContext(context_);
}

// Sets up in a fixed order: window, context, feature check, global state, back buffer, default
// states. On failure the reason goes to `error` if one was given, and the destructor clears up the
// rest.
result gl_device::open(const present_parameters& params, std::string* error) {
    params_ = params;
    // An identity ramp: multiplying by 257 stretches 0 to 255 over 0 to 65535 exactly, so 128
    // becomes 32896 and 255 becomes 65535.
    for (int i = 0; i < 256; ++i) gammaRamp_[i] = uint16_t(i * 257);
    window_ = static_cast<SDL_Window*>(platform::native_window(static_cast<platform::window_handle>(params.window)));
    if (!window_) {
        if (error) *error = "no window to draw into";
        return ERR_INVALIDCALL;
    }
    // Must be set before the context is created. The compatibility profile is needed because
    // draw_cursor() and the fixed-function stages use matrix stacks and glBegin, which a core
    // profile lacks.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        if (error) *error = SDL_GetError();
        return ERR_NOTAVAILABLE;
    }
    keep_driver_libraries();
    // Direct3D's window conventions (top row first, depth 0 to 1) come from
    // the clip control; framebuffer objects hold every surface; separable
    // programs let either shader stage run fixed-function.
    if (epoxy_gl_version() < 30 ||
        (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")) ||
        (epoxy_gl_version() < 41 && !epoxy_has_gl_extension("GL_ARB_separate_shader_objects"))) {
        if (error) *error = "OpenGL 3.0 with clip control and separable programs is needed";
        // The context is deleted and its pointer cleared, so the destructor returns at once and
        // does not delete it a second time.
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
        return ERR_NOTAVAILABLE;
    }
    SDL_GL_SetSwapInterval(params.vsync ? 1 : 0);
    // With the upper-left origin, row 0 of each surface is its top row. Reads, writes, scissors
    // and viewports therefore use Direct3D's coordinates as they are, and only copies to and reads
    // from the window turn the rows over.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureWidth_);
    glGenProgramPipelines(1, &pipeline_);
    {
        // The context's own GLSL version, with the compatibility variables
        // (gl_TexCoord[], gl_FrontColor) the programs share with the fixed stages.
        const char* glsl = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
        // A version string starting "4.60" gives 4 * 100 + 60 = 460 and so "#version 460
        // compatibility". If the string cannot be had, 1.30 is assumed. The profile word is left
        // out below 150, where GLSL does not accept it.
        int major = 1, minor = 30;
        if (glsl) std::sscanf(glsl, "%d.%d", &major, &minor);
        int version = major * 100 + minor;
        versionLine_ = "#version " + std::to_string(version) + (version >= 150 ? " compatibility" : "");
    }
    if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        // Asked only when the feature is present, as the query is an error otherwise. The limit is
        // kept as a whole number of at least 1.
        GLfloat most = 1;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        maxAnisotropy_ = std::max(1, int(most));
    }
    // Lock buffers have no padding between rows. With OpenGL's default alignment of 4, a row of
    // three 16-bit pixels (6 bytes) would be stepped over as 8 and the image would come out
    // skewed.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // make_back_buffer() returns nothing; a zero backBuffer_ afterwards is its sign of failure.
    make_back_buffer();
    if (!backBuffer_) {
        if (error) *error = "the back buffer cannot be created";
        return ERR_OUTOFVIDEOMEMORY;
    }
    reset_states();
    return OK;
}

// ---- surfaces ----

gl_surface* gl_device::find(surface_id s) {
    // Unknown ids give null, which callers turn into an error or take as "nothing bound". The
    // pointer leads into surfaces_ and dies when release() or reset() erases the entry.
    auto it = surfaces_.find(s);
    return it == surfaces_.end() ? nullptr : &it->second;
}

const gl_surface* gl_device::find(surface_id s) const {
    auto it = surfaces_.find(s);
    return it == surfaces_.end() ? nullptr : &it->second;
}

// Creates the OpenGL objects for a surface whose `desc` is already filled in. It does not register
// the surface: the caller moves it into surfaces_ under an id once this returns true. On false the
// surface holds no objects.
bool gl_device::make_surface(gl_surface& s) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (s.desc.width < 1 || s.desc.height < 1 || s.desc.width > maxSize || s.desc.height > maxSize) return false;
    // Errors left by earlier calls are drained here, so that the checks below speak only of this
    // surface.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLenum target = s.target();
    // A depth-stencil surface is a renderbuffer with no texture, so it cannot be sampled, locked
    // or copied; the methods doing those things refuse its kind.
    if (s.desc.kind == surface_kind::depth_stencil) {
        glGenRenderbuffers(1, &s.depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, s.depthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, s.desc.width, s.desc.height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        if (glGetError() == GL_NO_ERROR) return true;
        free_objects(s);
        return false;
    }
    // Volumes have a size limit of their own, often lower than the one for flat textures. It is
    // tested before any object exists, so returning here leaks nothing.
    if (target == GL_TEXTURE_3D) {
        GLint max3d = 0;
        glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max3d);
        if (s.desc.depth < 1 || s.desc.width > max3d || s.desc.height > max3d || s.desc.depth > max3d) return false;
    }
    glGenTextures(1, &s.texture);
    glBindTexture(target, s.texture);
    int w = s.desc.width, h = s.desc.height, d = s.desc.depth;
    // New surfaces start black and transparent, never with stale memory. The
    // driver clears its own storage where it can (no image of zeros made,
    // converted and copied for every level and face); else zeros are sent.
    static const bool driver_clears = epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_clear_texture");
    std::vector<uint32_t> zeros;
    // Sized for the top level, depth included. The smaller levels read only the beginning of the
    // same block.
    if (!driver_clears) zeros.assign(size_t(w) * size_t(h) * size_t(d), 0);
    const void* initial = driver_clears ? nullptr : zeros.data();
    for (int level = 0; level < s.desc.levels; ++level) {
        if (target == GL_TEXTURE_CUBE_MAP)
            for (int face = 0; face < 6; ++face)
                glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), level, GL_RGBA8, w, h, 0, GL_BGRA,
                             GL_UNSIGNED_BYTE, initial);
        else if (target == GL_TEXTURE_3D)
            glTexImage3D(target, level, GL_RGBA8, w, h, d, 0, GL_BGRA, GL_UNSIGNED_BYTE, initial);
        else
            glTexImage2D(target, level, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, initial);
        // Each side halves separately and stops at 1: 8x2 goes on as 4x1, 2x1 and 1x1. The depth
        // is halved too, but only volumes use it.
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        d = std::max(1, d / 2);
    }
    if (driver_clears) {
        // One call per level is enough for cube maps as well, since it clears the six faces
        // together.
        const uint32_t zero = 0;
        for (int level = 0; level < s.desc.levels; ++level) glClearTexImage(s.texture, level, GL_BGRA, GL_UNSIGNED_BYTE, &zero);
    }
    // OpenGL expects levels down to 1x1 unless told where the chain ends. Without this, a texture
    // with fewer levels would be incomplete and could not be sampled with the mipmap filter set
    // below.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, s.desc.levels - 1);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, s.desc.levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The new texture was bound on unit 0 to set it up; this gives the unit back to stage 0's
    // texture.
    rebind_stage0(s.target());
    // Surfaces that can be drawn to carry a depth-stencil buffer of their own size, which
    // framebuffer_of() attaches later.
    if (s.desc.kind == surface_kind::render_target || s.desc.kind == surface_kind::back_buffer) {
        glGenRenderbuffers(1, &s.depthStencil);
        glBindRenderbuffer(GL_RENDERBUFFER, s.depthStencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, s.desc.width, s.desc.height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    // One check covers every call since the drain, running out of memory included. free_objects()
    // then removes whatever was made before the failure.
    if (glGetError() != GL_NO_ERROR) {
        free_objects(s);
        return false;
    }
    return true;
}

// Undoes a temporary bind on unit 0, which must be the active unit. If stage 0's texture lives on
// another target, this target is emptied, keeping to set_texture()'s rule of one filled target per
// unit.
void gl_device::rebind_stage0(GLenum target) {
    gl_surface* bound = find(stageTextures_[0]);
    glBindTexture(target, bound && bound->target() == target ? bound->texture : 0);
}

// Zeroing the names makes a second call harmless and lets framebuffer_of() see that no framebuffer
// exists. Bindings are not touched, so callers unbind the surface or set up new ones.
void gl_device::free_objects(gl_surface& s) {
    if (s.framebuffer) glDeleteFramebuffers(1, &s.framebuffer);
    if (s.depthStencil) glDeleteRenderbuffers(1, &s.depthStencil);
    if (s.texture) glDeleteTextures(1, &s.texture);
    s.framebuffer = s.depthStencil = s.texture = 0;
}

// Makes the framebuffer on first use and returns its name without leaving it bound: bind_target()
// puts the current target back. The attachment is a 2D texture, so volumes, cube maps and pure
// depth-stencil surfaces must not come here.
GLuint gl_device::framebuffer_of(gl_surface& s) {
    if (!s.framebuffer) {
        glGenFramebuffers(1, &s.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.texture, 0);
        if (s.depthStencil)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depthStencil);
        // May come back into this method once, when the current target has no framebuffer yet. The
        // recursion ends there because the name is stored before bind_target() runs.
        bind_target();
    }
    return s.framebuffer;
}

// Binds the current target for both drawing and reading. Methods that bind something else for a
// moment end with this call. If the target does not exist, the window's own framebuffer is bound.
void gl_device::bind_target() {
    gl_surface* t = find(target_);
    GLuint fbo = 0;
    if (t) {
        if (!t->framebuffer) {
            framebuffer_of(*t);  // binds the target itself
            return;
        }
        fbo = t->framebuffer;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

// Used by open() and again by reset() when the size or format changes. A width or height below 1
// means the window's drawable size, and the size settled on is written back to params_ for later
// use.
void gl_device::make_back_buffer() {
    int width = std::max(1, params_.width), height = std::max(1, params_.height);
    if (params_.width < 1 || params_.height < 1) SDL_GL_GetDrawableSize(window_, &width, &height);
    params_.width = std::max(1, width);
    params_.height = std::max(1, height);
    gl_surface s;
    s.desc = {params_.width, params_.height, params_.backBufferFormat, surface_kind::back_buffer,
              pool::default_pool, 1};
    if (!make_surface(s)) {
        backBuffer_ = 0;
        return;
    }
    // After a reset the old id is used again, so callers holding the back buffer's id need not
    // fetch a new one.
    if (!backBuffer_) backBuffer_ = nextId_++;
    surfaces_[backBuffer_] = std::move(s);
    // Must be set before the next two calls: bind_target() and set_viewport() both find the
    // surface through target_.
    target_ = backBuffer_;
    depthSurface_ = backBuffer_;
    bind_target();
    set_viewport(0, 0, params_.width, params_.height, 0, 1);
}

// A format of zero bytes is one this device does not know. `out` is written only once the surface
// exists.
result gl_device::create_texture(int width, int height, int levels, int format, pool memory, surface_id* out) {
    if (!format_bytes(format) || width < 1 || height < 1) return ERR_INVALIDCALL;
    gl_surface s;
    // A level count of 0, or one beyond the full chain, becomes the full chain: for 64x64 (7
    // levels), 0 and 10 both give 7, while 3 stays 3.
    int chain = full_chain(width, height);
    s.desc = {width, height, format, surface_kind::texture, memory,
              levels <= 0 || levels > chain ? chain : levels};
    if (!make_surface(s)) return ERR_OUTOFVIDEOMEMORY;
    *out = nextId_++;
    surfaces_[*out] = std::move(s);
    return OK;
}

result gl_device::create_volume_texture(int width, int height, int depth, int levels, int format, pool memory,
                                        surface_id* out) {
    if (!format_bytes(format) || width < 1 || height < 1 || depth < 1) return ERR_INVALIDCALL;
    gl_surface s;
    // The chain runs until the largest of the three sides is 1, so the depth counts as well:
    // 16x16x64 has 7 levels.
    int chain = full_chain(std::max(width, depth), height);
    s.desc = {width, height, format, surface_kind::volume, memory, levels <= 0 || levels > chain ? chain : levels,
              depth};
    if (!make_surface(s)) return ERR_OUTOFVIDEOMEMORY;
    *out = nextId_++;
    surfaces_[*out] = std::move(s);
    return OK;
}

// Expects width * height * depth values, slice after slice, and does not check how many were
// given. Only the top level is written; generate_mipmaps() must follow if the smaller ones are to
// match.
result gl_device::write_volume(surface_id id, const uint32_t* argb) {
    gl_surface* s = find(id);
    if (!s || s->desc.kind != surface_kind::volume || !argb) return ERR_INVALIDCALL;
    // Through the volume's own format, so the pixels keep only what it can hold.
    size_t count = size_t(s->desc.width) * size_t(s->desc.height) * size_t(s->desc.depth);
    std::vector<uint32_t> kept(count);
    uint8_t pixel[4];
    for (size_t i = 0; i < count; ++i) {
        // The round trip drops the precision the format lacks, because the texture itself is
        // stored with 8 bits a channel whatever its format.
        argb_to_pixel(s->desc.format, argb[i], pixel);
        kept[i] = pixel_to_argb(s->desc.format, pixel);
    }
    glBindTexture(GL_TEXTURE_3D, s->texture);
    glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, s->desc.width, s->desc.height, s->desc.depth, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, kept.data());
    rebind_stage0(GL_TEXTURE_3D);
    return OK;
}

result gl_device::create_render_target(int width, int height, int format, surface_id* out) {
    if (!format_bytes(format) || width < 1 || height < 1) return ERR_INVALIDCALL;
    gl_surface s;
    // Render targets sit in the default pool, so they count in default_pool_count() and must be
    // released before reset() will run.
    s.desc = {width, height, format, surface_kind::render_target, pool::default_pool, 1};
    if (!make_surface(s)) return ERR_OUTOFVIDEOMEMORY;
    *out = nextId_++;
    surfaces_[*out] = std::move(s);
    return OK;
}

result gl_device::create_offscreen_plain_surface(int width, int height, int format, pool memory,
                                                 surface_id* out) {
    if (!format_bytes(format) || width < 1 || height < 1) return ERR_INVALIDCALL;
    gl_surface s;
    // Backed by a texture like the others, so locks and copies work the same way, but
    // set_texture() refuses this kind.
    s.desc = {width, height, format, surface_kind::plain, memory, 1};
    if (!make_surface(s)) return ERR_OUTOFVIDEOMEMORY;
    *out = nextId_++;
    surfaces_[*out] = std::move(s);
    return OK;
}

// Unhooks the surface from everything that refers to it before its objects go, so no stage or
// target keeps a dead id. The back buffer and unknown ids are ignored. Bits handed out by an open
// lock die with the entry.
void gl_device::release(surface_id id) {
    gl_surface* s = find(id);
    if (!s || id == backBuffer_) return;
    // Falls back to the back buffer, which also sets the viewport to the whole of it.
    if (target_ == id) set_render_target(backBuffer_);
    if (depthSurface_ == id) depthSurface_ = 0;
    for (size_t stage = 0; stage < stageTextures_.size(); ++stage)
        if (stageTextures_[stage] == id) set_texture(int(stage), 0);
    free_objects(*s);
    surfaces_.erase(id);
}

bool gl_device::describe(surface_id id, surface_desc* out) const {
    const gl_surface* s = find(id);
    if (!s) return false;
    *out = s->desc;
    return true;
}

// The back buffer is left out because reset() replaces it itself. Anything else in this pool must
// be gone first, and reset() refuses while this is above zero.
int gl_device::default_pool_count() const {
    int n = 0;
    for (auto& [id, s] : surfaces_)
        if (id != backBuffer_ && s.desc.memory == pool::default_pool) ++n;
    for (auto& [id, b] : buffers_)
        if (b.memory == pool::default_pool) ++n;
    return n;
}

// Reads the top level as 0xAARRGGBB, top row first, resizing `out` to fit. The area is not
// checked, and the surface must be one framebuffer_of() can handle.
void gl_device::read_argb(gl_surface& s, const rect& area, std::vector<uint32_t>& out) {
    int w = area.right - area.left, h = area.bottom - area.top;
    out.assign(size_t(w) * size_t(h), 0);
    // framebuffer_of() runs before the bind it is an argument of, so its own rebinding of the
    // target cannot disturb the read.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_of(s));
    glReadPixels(area.left, area.top, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.data());
    bind_target();
}

// `pixels` may be longer than the area: unlock_rect() passes a scratch buffer that only grows.
// Just the first width * height values are used.
void gl_device::write_argb(gl_surface& s, const rect& area, const std::vector<uint32_t>& pixels) {
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, area.left, area.top, area.right - area.left, area.bottom - area.top,
                    GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    rebind_stage0(GL_TEXTURE_2D);
}

// Hands out a copy in ordinary memory, not the surface itself, so what the caller writes takes
// effect only at unlock_rect(). A surface can have one lock at a time; volumes, cube maps and
// depth-stencil surfaces are refused.
result gl_device::lock_rect(surface_id id, const rect* area, unsigned flags, locked_rect* out) {
    gl_surface* s = find(id);
    if (!s || s->locked || !out || s->desc.kind == surface_kind::volume || s->desc.kind == surface_kind::cube ||
        s->desc.kind == surface_kind::depth_stencil)
        return ERR_INVALIDCALL;
    int bytes = format_bytes(s->desc.format);
    rect r = area ? *area : rect{0, 0, s->desc.width, s->desc.height};
    if (!bytes || !inside(r, s->desc.width, s->desc.height)) return ERR_INVALIDCALL;
    int w = r.right - r.left, h = r.bottom - r.top;
    // For a 100x50 area in a 2-byte format: 5000 pixels, 10000 bytes, and a pitch of 200.
    const size_t count = size_t(w) * size_t(h), size = count * size_t(bytes);
    lock_bytes& bits = s->lockBits;
    // Reuses the buffer of an earlier lock if it is large enough. It is moved out of spareLock_,
    // so a second surface locked meanwhile gets memory of its own.
    if (spareLock_.capacity >= size) {
        bits = std::move(spareLock_);
        spareLock_ = {};
    } else {
        // The new memory is not initialised; either the memset or the read-back below fills the
        // whole `size`.
        bits.data.reset(new uint8_t[size]);
        bits.capacity = size;
    }
    bits.size = size;
    if (flags & LOCK_DISCARD) {
        // The caller may write only part of it: the rest goes back black.
        std::memset(bits.data.get(), 0, size);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_of(*s));
        if (s->desc.format == FMT_A8R8G8B8 || s->desc.format == FMT_X8R8G8B8) {
            // The driver's BGRA bytes are these formats' own.
            glReadPixels(r.left, r.top, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bits.data.get());
        } else {
            // Scratch space shared by locks and unlocks. It only grows, so its size can exceed
            // this area's, and the loops go by `count` instead.
            if (lockArgb_.size() < count) lockArgb_.resize(count);
            glReadPixels(r.left, r.top, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, lockArgb_.data());
            for (size_t i = 0; i < count; ++i) argb_to_pixel(s->desc.format, lockArgb_[i], &bits.data[i * size_t(bytes)]);
        }
        bind_target();
    }
    s->locked = true;
    s->lockReadOnly = (flags & LOCK_READONLY) != 0;
    s->lockArea = r;
    // Rows follow each other without padding, and the pitch is that of the locked area, not of the
    // whole surface.
    out->pitch = w * bytes;
    out->bits = bits.data.get();
    return OK;
}

// Sends the locked bytes back to the top level and ends the lock. The smaller levels are not
// refreshed; that takes generate_mipmaps().
result gl_device::unlock_rect(surface_id id) {
    gl_surface* s = find(id);
    if (!s || !s->locked) return ERR_INVALIDCALL;
    // For a read-only lock the upload is skipped, so anything the caller wrote is dropped.
    if (!s->lockReadOnly) {
        const rect& area = s->lockArea;
        if (s->desc.format == FMT_A8R8G8B8 || s->desc.format == FMT_A4R4G4B4) {
            // Bytes the driver takes as they are: 8-bit channels, or 4-bit
            // ones it widens as the conversion would (v * 17).
            const GLenum type = s->desc.format == FMT_A8R8G8B8 ? GL_UNSIGNED_INT_8_8_8_8_REV : GL_UNSIGNED_SHORT_4_4_4_4_REV;
            glBindTexture(GL_TEXTURE_2D, s->texture);
            glTexSubImage2D(GL_TEXTURE_2D, 0, area.left, area.top, area.right - area.left, area.bottom - area.top,
                            GL_BGRA, type, s->lockBits.data.get());
            rebind_stage0(GL_TEXTURE_2D);
        } else {
            // Goes by the lock's `size` and not its capacity, since a reused buffer may be larger:
            // 10000 bytes at 2 each are 5000 pixels.
            const size_t bytes = size_t(format_bytes(s->desc.format)), count = s->lockBits.size / bytes;
            if (lockArgb_.size() < count) lockArgb_.resize(count);
            for (size_t i = 0; i < count; ++i) lockArgb_[i] = pixel_to_argb(s->desc.format, &s->lockBits.data[i * bytes]);
            write_argb(*s, area, lockArgb_);
        }
    }
    s->locked = false;
    // Keeps the larger of the two buffers for the next lock; the other is freed. Assigning {} then
    // clears the recorded size and capacity along with the data.
    if (s->lockBits.capacity > spareLock_.capacity) spareLock_ = std::move(s->lockBits);
    s->lockBits = {};
    return OK;
}

// Copies one area over another, scaling when the sizes differ. Copying a surface onto itself is
// refused, as OpenGL leaves overlapping blits undefined, and so is a locked surface, whose pending
// bytes would overwrite the result or miss it.
result gl_device::stretch_rect(surface_id srcId, const rect* srcArea, surface_id dstId, const rect* dstArea,
                               bool filter) {
    gl_surface* src = find(srcId);
    gl_surface* dst = find(dstId);
    if (!src || !dst || src == dst || src->locked || dst->locked) return ERR_INVALIDCALL;
    if (src->desc.kind == surface_kind::volume || dst->desc.kind == surface_kind::volume ||
        src->desc.kind == surface_kind::cube || dst->desc.kind == surface_kind::cube ||
        src->desc.kind == surface_kind::depth_stencil || dst->desc.kind == surface_kind::depth_stencil)
        return ERR_INVALIDCALL;
    rect sr = srcArea ? *srcArea : rect{0, 0, src->desc.width, src->desc.height};
    rect dr = dstArea ? *dstArea : rect{0, 0, dst->desc.width, dst->desc.height};
    if (!inside(sr, src->desc.width, src->desc.height) || !inside(dr, dst->desc.width, dst->desc.height))
        return ERR_INVALIDCALL;
    // Both names are fetched before either is bound, because creating a framebuffer rebinds the
    // current target and would undo the first bind.
    GLuint readFbo = framebuffer_of(*src), drawFbo = framebuffer_of(*dst);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // The scissor would cut the part of the destination that gets written, so it is off during the
    // copy.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
    glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom,
                      GL_COLOR_BUFFER_BIT, filter ? GL_LINEAR : GL_NEAREST);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    bind_target();
    return OK;
}

// Fills by clearing the surface's framebuffer under a scissor, so no pixels are sent. Unlike
// clear(), it takes no notice of the viewport and works on surfaces other than the current target.
result gl_device::color_fill(surface_id id, const rect* area, uint32_t colour) {
    gl_surface* s = find(id);
    if (!s || s->locked || s->desc.kind == surface_kind::volume || s->desc.kind == surface_kind::cube ||
        s->desc.kind == surface_kind::depth_stencil)
        return ERR_INVALIDCALL;
    rect r = area ? *area : rect{0, 0, s->desc.width, s->desc.height};
    if (!inside(r, s->desc.width, s->desc.height)) return ERR_INVALIDCALL;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_of(*s));
    with_open_masks(r, [&] {
        set_clear_colour(colour);
        glClear(GL_COLOR_BUFFER_BIT);
    });
    bind_target();
    return OK;
}

// Rebuilds the smaller levels from the top one, so it belongs after the top level has changed. A
// surface with one level succeeds with nothing to do.
result gl_device::generate_mipmaps(surface_id id) {
    gl_surface* s = find(id);
    if (!s) return ERR_INVALIDCALL;
    if (s->desc.levels <= 1) return OK;
    glBindTexture(s->target(), s->texture);
    if (s->target() != GL_TEXTURE_2D) {
        glGenerateMipmap(s->target());
    } else {
        // A box filter here: a software driver would first compile a blit
        // program of its own for a few small textures.
        int w = s->desc.width, h = s->desc.height;
        std::vector<uint32_t> level(size_t(w) * size_t(h)), next;
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, level.data());
        // Each level is made from the one before it, not from the top level, and the loop stops
        // early once 1x1 has been made.
        for (int l = 1; l < s->desc.levels && (w > 1 || h > 1); ++l) {
            const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
            next.assign(size_t(nw) * size_t(nh), 0);
            for (int y = 0; y < nh; ++y) {
                for (int x = 0; x < nw; ++x) {
                    // The clamp matters once a side has shrunk to 1: both columns are then 0 and
                    // the pixel counts twice, leaving the average right. With an odd width of 5
                    // the next level has 2 columns, made from columns 0 to 3; column 4 drops out.
                    const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                    const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                    const uint32_t p[4] = {level[size_t(y0) * size_t(w) + size_t(x0)], level[size_t(y0) * size_t(w) + size_t(x1)],
                                           level[size_t(y1) * size_t(w) + size_t(x0)], level[size_t(y1) * size_t(w) + size_t(x1)]};
                    uint32_t out = 0;
                    for (int c = 0; c < 32; c += 8) {
                        // Starting at 2 rounds to nearest: 1, 2, 2, 2 add up to 9 and give 2,
                        // where plain division would give 1. Four values of 255 reach 1022, which
                        // still gives 255, so no channel spills into the next.
                        uint32_t sum = 2;
                        for (uint32_t v : p) sum += (v >> c) & 255u;
                        out |= (sum / 4) << c;
                    }
                    next[size_t(y) * size_t(nw) + size_t(x)] = out;
                }
            }
            glTexSubImage2D(GL_TEXTURE_2D, l, 0, 0, nw, nh, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, next.data());
            // The level just made becomes the source of the next one, and the old storage is
            // reused.
            level.swap(next);
            w = nw;
            h = nh;
        }
    }
    rebind_stage0(s->target());
    return OK;
}

// ---- targets and stages ----

result gl_device::set_render_target(surface_id id) {
    // A refused id leaves the present target in place. Only surfaces made with a depth-stencil
    // buffer of their own qualify.
    gl_surface* s = find(id);
    if (!s || (s->desc.kind != surface_kind::render_target && s->desc.kind != surface_kind::back_buffer))
        return ERR_INVALIDCALL;
    target_ = id;
    bind_target();
    // Like Direct3D, a new target gets a viewport over all of it.
    return set_viewport(0, 0, s->desc.width, s->desc.height, 0, 1);
}

result gl_device::set_texture(int stage, surface_id id) {
    // Id 0 empties the stage. A nonzero id must name a texture, cube map, volume or render target;
    // otherwise the stage keeps what it had.
    if (stage < 0 || stage >= int(stageTextures_.size())) return ERR_INVALIDCALL;
    gl_surface* s = find(id);
    if (id && (!s || s->desc.kind == surface_kind::plain || s->desc.kind == surface_kind::back_buffer ||
               s->desc.kind == surface_kind::depth_stencil))
        return ERR_INVALIDCALL;
    stageTextures_[stage] = s ? id : 0;
    glActiveTexture(GLenum(GL_TEXTURE0 + stage));
    // One target per unit holds the stage's texture; the other is emptied.
    GLenum target = s ? s->target() : 0;
    glBindTexture(GL_TEXTURE_2D, target == GL_TEXTURE_2D ? s->texture : 0);
    glBindTexture(GL_TEXTURE_3D, target == GL_TEXTURE_3D ? s->texture : 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, target == GL_TEXTURE_CUBE_MAP ? s->texture : 0);
    // Unit 0 is made active again, which rebind_stage0() and the temporary binds of the upload
    // methods depend on.
    glActiveTexture(GL_TEXTURE0);
    return OK;
}

// ---- frame ----

result gl_device::test_cooperative_level() {
    // While the device is lost the caller can only wait, as reset() refuses too. Once this reports
    // "not reset", a successful reset() makes it usable again.
    switch (loss_) {
        case loss_state::lost: return ERR_DEVICELOST;
        case loss_state::not_reset: return ERR_DEVICENOTRESET;
        default: return OK;
    }
}

// The checks come before any change, so a refused reset leaves the device as it was. The caller
// must first release its default-pool surfaces and buffers and end its locks; the rest survives.
result gl_device::reset(const present_parameters& params) {
    if (loss_ == loss_state::lost) return ERR_DEVICELOST;
    if (default_pool_count() > 0) return ERR_INVALIDCALL;
    for (auto& [id, s] : surfaces_)
        if (s.locked) return ERR_INVALIDCALL;
    for (auto& [id, b] : buffers_)
        if (b.locked) return ERR_INVALIDCALL;
    void* window = params_.window;
    gl_surface& current = surfaces_[backBuffer_];
    bool sameSize = params.width == current.desc.width && params.height == current.desc.height &&
                    params.backBufferFormat == current.desc.format;
    params_ = params;
    // A null window means keeping the one in use.
    if (!params_.window) params_.window = window;
    if (sameSize) {
        // The back buffer keeps its objects; only the target and viewport are set back.
        target_ = backBuffer_;
        bind_target();
        set_viewport(0, 0, params_.width, params_.height, 0, 1);
    } else {
        // The old objects are freed before the new ones are made, so video memory need not hold
        // both sizes. backBuffer_ stays set meanwhile, which makes make_back_buffer() reuse the
        // id.
        gl_surface old = std::move(current);
        free_objects(old);
        surfaces_.erase(backBuffer_);
        surface_id keep = backBuffer_;
        make_back_buffer();
        if (!backBuffer_) {
            // make_back_buffer() zeroed the id on failure; it is put back so that a later reset
            // can try again under the same one.
            backBuffer_ = keep;
            return ERR_OUTOFVIDEOMEMORY;
        }
    }
    inScene_ = false;
    loss_ = loss_state::ok;
    SDL_GL_SetSwapInterval(params.vsync ? 1 : 0);
    reset_states();
    // As in Direct3D, the shader stages go back to fixed-function; the programs stay.
    vertexProgram_ = pixelProgram_ = 0;
    declaration_ = 0;
    bind_programs();
    return OK;
}

result gl_device::begin_scene() {
    // The scene calls only keep this flag. Beginning twice, or ending without beginning, is
    // refused.
    if (inScene_) return ERR_INVALIDCALL;
    inScene_ = true;
    return OK;
}

result gl_device::end_scene() {
    if (!inScene_) return ERR_INVALIDCALL;
    inScene_ = false;
    return OK;
}

result gl_device::clear(const rect* rects, int count, unsigned flags, uint32_t colour, float z, uint32_t stencil) {
    gl_surface* t = find(target_);
    // At least one of the low three bits must be set, or there is nothing to clear.
    if (!t || !(flags & 7)) return ERR_INVALIDCALL;
    GLbitfield mask = 0;
    if (flags & CLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
    if (flags & CLEAR_ZBUFFER) mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & CLEAR_STENCIL) mask |= GL_STENCIL_BUFFER_BIT;
    set_clear_colour(colour);
    glClearDepth(std::clamp(z, 0.f, 1.f));
    glClearStencil(GLint(stencil));
    // As in Direct3D, a clear stays within the viewport: with one spanning 0 to 100, a rectangle
    // from 90 to 120 clears 90 to 100. One wholly outside ends up inverted and is skipped.
    auto clip = [&](rect r) {
        r.left = std::max(r.left, viewport_.left);
        r.top = std::max(r.top, viewport_.top);
        r.right = std::min(r.right, viewport_.right);
        r.bottom = std::min(r.bottom, viewport_.bottom);
        if (r.left < r.right && r.top < r.bottom) with_open_masks(r, [&] { glClear(mask); });
    };
    // No rectangles means the whole viewport.
    if (!rects || count <= 0) {
        clip(viewport_);
    } else {
        for (int i = 0; i < count; ++i) clip(rects[i]);
    }
    return OK;
}

// The viewport must lie within the current target, and a refused one changes nothing. It is stored
// as edges, which is the form clear() clips against.
result gl_device::set_viewport(int x, int y, int width, int height, float minZ, float maxZ) {
    gl_surface* t = find(target_);
    if (!t || width < 0 || height < 0 || x < 0 || y < 0 || x + width > t->desc.width ||
        y + height > t->desc.height)
        return ERR_INVALIDCALL;
    viewport_ = {x, y, x + width, y + height};
    minZ_ = minZ;
    maxZ_ = maxZ;
    glViewport(x, y, width, height);
    glDepthRange(minZ, maxZ);
    transformsDirty_ = true;  // the half-pixel shift follows the viewport's size
    return OK;
}

// Copies the back buffer to the window, draws the pointer over it if needed, and swaps. The device
// must be neither lost nor waiting for a reset.
result gl_device::present() {
    if (loss_ == loss_state::lost) return ERR_DEVICELOST;
    if (loss_ == loss_state::not_reset) return ERR_DEVICENOTRESET;
    gl_surface* bb = find(backBuffer_);
    if (!bb) return ERR_INVALIDCALL;
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_, &ww, &wh);
    // A window with no drawable area skips the copy but still swaps.
    if (ww > 0 && wh > 0) {
        GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_of(*bb));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // A back buffer of another size than the window (a display without
        // the game's mode) is scaled with its aspect kept, black around it.
        const platform::fitted_rect r = platform::fit_keeping_aspect(ww, wh, bb->desc.width, bb->desc.height);
        // The window's contents after a swap are undefined, so the bars are cleared on every
        // frame. glClearBufferfv leaves the stored clear colour alone but obeys the colour mask,
        // which is therefore opened and put back.
        if (r.width != ww || r.height != wh) {
            GLboolean mask[4];
            glGetBooleanv(GL_COLOR_WRITEMASK, mask);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            const GLfloat black[4] = {0, 0, 0, 1};
            glClearBufferfv(GL_COLOR, 0, black);
            glColorMask(mask[0], mask[1], mask[2], mask[3]);
        }
        // At equal size, nearest sampling copies the pixels exactly; only a scaled picture is
        // smoothed. A 640x480 image in a 1920x1080 window, for instance, is scaled to 1440x1080.
        bool same = r.width == bb->desc.width && r.height == bb->desc.height;
        // The window's first row is its bottom one: the copy turns the image over.
        glBlitFramebuffer(0, 0, bb->desc.width, bb->desc.height, r.x, wh - r.y, r.x + r.width, wh - r.y - r.height,
                          GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
        if (scissor) glEnable(GL_SCISSOR_TEST);
        if (cursorTexture_ && cursorShown_) draw_cursor(ww, wh);
    }
    SDL_GL_SwapWindow(window_);
    // The window was the draw framebuffer until now; without this, the next frame would be drawn
    // straight into it.
    bind_target();
    return OK;
}

// ---- screenshots ----

result gl_device::save_surface_png(surface_id id, const char* path) {
    gl_surface* s = find(id);
    if (!s || !path) return ERR_INVALIDCALL;
    std::vector<uint32_t> argb;
    read_argb(*s, {0, 0, s->desc.width, s->desc.height}, argb);
    // Only these formats carry alpha of their own, and write_png is told so.
    bool alpha = s->desc.format == FMT_A8R8G8B8 || s->desc.format == FMT_A1R5G5B5 || s->desc.format == FMT_A4R4G4B4;
    bool ok = write_png(path, s->desc.width, s->desc.height, argb.data(), alpha);
    return ok ? OK : ERR_E_FAIL;
}

// ---- the pointer ----

result gl_device::set_cursor_properties(int hotX, int hotY, surface_id image) {
    gl_surface* s = find(image);
    // The image must be in this format with the hot spot inside it. Until these checks have
    // passed, the old pointer stays.
    if (!s || s->desc.format != FMT_A8R8G8B8) return ERR_INVALIDCALL;
    int w = s->desc.width, h = s->desc.height;
    if (hotX < 0 || hotY < 0 || hotX >= w || hotY >= h) return ERR_INVALIDCALL;
    std::vector<uint32_t> argb;
    read_argb(*s, {0, 0, w, h}, argb);
    // From here on a nonzero cursorTexture_ means that the device draws the pointer; show_cursor()
    // and present() go by it.
    if (cursorTexture_) glDeleteTextures(1, &cursorTexture_);
    cursorTexture_ = 0;
    // The SDL surface borrows the pixels of `argb` without copying them, so it is freed below
    // while the vector still exists.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Cursor* cursor = surface ? SDL_CreateColorCursor(surface, hotX, hotY) : nullptr;
    if (surface) SDL_FreeSurface(surface);
    if (cursor) {
        // Called after a cursor has been created, as the libraries must already be loaded for the
        // call to find them.
        keep_cursor_libraries();
        // The new pointer is set before the old one is freed, since freeing the active cursor
        // makes SDL fall back to its default.
        SDL_SetCursor(cursor);
        if (cursor_) SDL_FreeCursor(cursor_);
        cursor_ = cursor;
        SDL_ShowCursor(cursorShown_ ? SDL_ENABLE : SDL_DISABLE);
    } else {
        // The window system has no colour pointer: the device draws it.
        glGenTextures(1, &cursorTexture_);
        // Nearest filtering and a single level keep the pointer sharp, as it is drawn at its own
        // size. The system's pointer is hidden so that two are not seen.
        glBindTexture(GL_TEXTURE_2D, cursorTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        rebind_stage0(GL_TEXTURE_2D);
        SDL_ShowCursor(SDL_DISABLE);
    }
    cursorWidth_ = w;
    cursorHeight_ = h;
    hotX_ = hotX;
    hotY_ = hotY;
    return OK;
}

// Returns the previous state. When the device draws the pointer, the system's stays hidden and
// present() reads the flag instead.
bool gl_device::show_cursor(bool show) {
    bool previous = cursorShown_;
    cursorShown_ = show;
    if (!cursorTexture_) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    return previous;
}

// ---- pixel shaders and gamma ----

result gl_device::create_pixel_shader(const char* glsl, shader_id* out, std::string* error) {
    // Compiles the source and links it into a program of its own, stored in shaders_ under a new
    // id. On failure `error` receives the driver's log and nothing is kept.
    if (!glsl || !out) return ERR_INVALIDCALL;
    GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(shader, 1, &glsl, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    auto log_of = [](GLuint object, bool program) {
        char text[1024] = {};
        if (program)
            glGetProgramInfoLog(object, sizeof text - 1, nullptr, text);
        else
            glGetShaderInfoLog(object, sizeof text - 1, nullptr, text);
        return std::string(text);
    };
    if (!ok) {
        if (error) *error = log_of(shader, false);
        glDeleteShader(shader);
        return ERR_INVALIDCALL;
    }
    GLuint program = glCreateProgram();
    // Must be set before linking; only a separable program can be one stage of a pipeline while
    // the vertex stage is something else.
    glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glAttachShader(program, shader);
    glLinkProgram(program);
    // Still attached, the shader is only marked here and disappears with the program.
    glDeleteShader(shader);
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (error) *error = log_of(program, true);
        glDeleteProgram(program);
        return ERR_INVALIDCALL;
    }
    // Samplers s0 to s3 read texture stages 0 to 3.
    for (int unit = 0; unit < 4; ++unit) {
        std::string name = "s" + std::to_string(unit);
        // The location is -1 for a sampler the shader lacks or does not use, and that one is
        // skipped.
        GLint at = glGetUniformLocation(program, name.c_str());
        if (at >= 0) glProgramUniform1i(program, at, unit);
    }
    *out = nextShader_++;
    shaders_[*out] = program;
    return OK;
}

void gl_device::release_pixel_shader(shader_id id) {
    auto it = shaders_.find(id);
    if (it == shaders_.end()) return;
    // The shader in use is replaced by none before its program is deleted. That does not touch
    // shaders_, so the iterator stays valid.
    if (currentShader_ == id) set_pixel_shader(0);
    glDeleteProgram(it->second);
    shaders_.erase(it);
}

void gl_device::send_shader_constants() {
    // Uniform values belong to a program, not to the device, so the stored constants are sent
    // again whenever the shader or a constant changes. With no shader set there is nothing to do.
    auto it = shaders_.find(currentShader_);
    if (it == shaders_.end()) return;
    GLint at = glGetUniformLocation(it->second, "c");
    if (at >= 0) glProgramUniform4fv(it->second, at, 8, &shaderConstants_[0][0]);
}

result gl_device::set_pixel_shader(shader_id id) {
    auto it = shaders_.find(id);
    if (id != 0 && it == shaders_.end()) return ERR_INVALIDCALL;
    currentShader_ = id;
    // Only one source can drive the pixel stage, so choosing a shader here drops the pixel
    // program. Id 0 leaves pixelProgram_ as it is.
    if (id) pixelProgram_ = 0;
    bind_programs();
    send_shader_constants();
    return OK;
}

result gl_device::set_pixel_shader_constant(int first, const float* values, int count) {
    // There are 8 constants of four floats: first 6 with count 2 fits, first 7 with count 2 does
    // not. Values set while no shader is bound are kept and reach the next one chosen.
    if (!values || first < 0 || count < 0 || first + count > 8) return ERR_INVALIDCALL;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k) shaderConstants_[first + i][k] = values[i * 4 + k];
    send_shader_constants();
    return OK;
}

void gl_device::set_gamma_ramp(const uint16_t ramp[256]) {
    // A copy is kept, and the one ramp serves red, green and blue alike.
    std::copy(ramp, ramp + 256, gammaRamp_);
    SDL_SetWindowGammaRamp(window_, gammaRamp_, gammaRamp_, gammaRamp_);
}

void gl_device::set_cursor_position(int x, int y) {
    cursorX_ = x;
    cursorY_ = y;
    // The system's pointer is moved only while it is over this window, so it is not pulled away
    // from another one. The stored position is what draw_cursor() uses in the other case.
    if (SDL_GetMouseFocus() == window_)
        platform::move_os_cursor(static_cast<platform::window_handle>(params_.window), x, y);
}

void gl_device::draw_cursor(int ww, int wh) {
    // Runs inside present(), after the picture has been copied to the window. It sets up plain
    // fixed-function drawing in window pixels and afterwards restores what the caller had.
    int x = cursorX_, y = cursorY_;
    if (SDL_GetMouseFocus() == window_) {
        SDL_GetMouseState(&x, &y);
    } else if (const gl_surface* bb = find(backBuffer_)) {
        // The stored position is in the back buffer's pixels.
        const platform::fitted_rect r = platform::fit_keeping_aspect(ww, wh, bb->desc.width, bb->desc.height);
        // A position of 320 in a back buffer 640 wide, shown 1440 wide, lands 720 pixels into the
        // picture. The product is taken in 64 bits so that it cannot overflow.
        x = r.x + int(int64_t(x) * r.width / std::max(1, bb->desc.width));
        y = r.y + int(int64_t(y) * r.height / std::max(1, bb->desc.height));
    }
    // The image goes over the presented picture only, never into the back
    // buffer, so screenshots and read-backs see the frame as drawn.
    glUseProgram(0);
    glBindProgramPipeline(0);
    // Saves the fixed-function state in one go, but not the sampler, program, pipeline and
    // framebuffer bindings, nor the matrices. Those are put back one by one, the framebuffer by
    // present().
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // A bound sampler object would override the pointer texture's own nearest filtering.
    glBindSampler(0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (int unit = 0; unit < 4; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_3D);
    }
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // With the top-row-first clip control the window's top is clip y -1 here.
    glOrtho(0, ww, 0, wh, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, ww, wh);
    glDepthRange(0, 1);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, cursorTexture_);
    // Takes colour and alpha from the texture alone, so the current vertex colour has no effect.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The hot spot lands on the position: with the pointer at 100, a hot spot of 4 and a width of
    // 32, the image runs from 96 to 128.
    float l = float(x - hotX_), t = float(y - hotY_), r = l + float(cursorWidth_), b = t + float(cursorHeight_);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(l, t);
    glTexCoord2f(1, 0), glVertex2f(r, t);
    glTexCoord2f(1, 1), glVertex2f(r, b);
    glTexCoord2f(0, 1), glVertex2f(l, b);
    glEnd();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopAttrib();
    glBindSampler(0, samplers_[0]);
    rebind_stage0(GL_TEXTURE_2D);
    bind_programs();
}

// Takes coordinates from the window's top left and returns 0xAARRGGBB, or 0 for a point outside.
// The window stores its bottom row first, so in a window 600 high y 0 is read from row 599.
uint32_t gl_device::read_window_pixel(int x, int y) {
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_, &ww, &wh);
    if (x < 0 || y < 0 || x >= ww || y >= wh) return 0;
    uint32_t pixel = 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(x, wh - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &pixel);
    bind_target();
    return pixel;
}

// A fixed 512 MiB (536870912 bytes), not a measurement: it does not shrink as textures are made.
// The value is widened before the shift, so a figure of 2048 or more would not overflow either.
int64_t gl_device::available_texture_mem() const { return int64_t(512) << 20; }

}  // namespace gpu
