// What the OpenGL driver offers, told the way Direct3D lists adapters.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>

#include "platform/gpu/gpu.h"
#include "platform/window.h"

namespace gpu {

namespace {

int display_format(uint32_t sdlFormat) {
    // A desktop of 16 bits a pixel reports as R5G6B5; every other depth reports as X8R8G8B8.
    return SDL_BITSPERPIXEL(sdlFormat) == 16 ? FMT_R5G6B5 : FMT_X8R8G8B8;
}

}  // namespace

// Works in two passes: SDL gives one adapter per display with its modes, then a single OpenGL
// context gives the renderer name and shader version copied into all of them. An empty result is
// the sign of failure.
std::vector<adapter_info> enumerate_adapters(std::string* error) {
    std::vector<adapter_info> adapters;
    if (!platform::video_start(error)) return adapters;
    int displays = SDL_GetNumVideoDisplays();
    for (int d = 0; d < displays; ++d) {
        adapter_info a;
        SDL_DisplayMode desktop;
        // A skipped display leaves no gap, so an index into the result need not equal SDL's
        // display index.
        if (SDL_GetDesktopDisplayMode(d, &desktop) != 0) continue;
        a.desktop = {desktop.w, desktop.h, display_format(desktop.format)};
        // SDL returns a negative count on failure; the loop then does not run and the desktop mode
        // fills the list.
        int count = SDL_GetNumDisplayModes(d);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(d, i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
            a.modes.push_back({m.w, m.h, display_format(m.format)});
        }
        // A display that lists no modes (the offscreen driver) still has its desktop.
        if (a.modes.empty()) a.modes.push_back(a.desktop);
        adapters.push_back(std::move(a));
    }
    if (adapters.empty()) {
        if (error) *error = SDL_GetError();
        return adapters;
    }
    // The driver's name and abilities come from a context on a hidden window.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    // SDL reads these attributes when it creates the window and context, so they have to be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = probe ? SDL_GL_CreateContext(probe) : nullptr;
    bool usable = false;
    std::string renderer;
    float shaderVersion = 0;
    if (context) {
        // Creating the context also made it current, which glGetString needs. The text belongs to
        // the driver, so it is copied before the context is deleted.
        const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        renderer = name ? name : "OpenGL";
        int version = epoxy_gl_version();
        // The version is major times ten plus minor. Clip control is core from 4.5 and separable
        // programs from 4.1, so a 3.3 driver (33) passes when it lists both extensions.
        usable = version >= 30 && (version >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control")) &&
                 (version >= 41 || epoxy_has_gl_extension("GL_ARB_separate_shader_objects"));
        // GLSL 1.10 and later covers what shader model 2.0 programs need.
        shaderVersion = version >= 20 ? 2.0f : 1.1f;
        SDL_GL_DeleteContext(context);
    } else if (error) {
        *error = SDL_GetError();
    }
    if (probe) SDL_DestroyWindow(probe);
    if (!usable) {
        // Without a context, SDL's own reason is already in place and is kept.
        if (error && context) *error = "OpenGL 3.0 with clip control and separable programs is needed";
        adapters.clear();
        return adapters;
    }
    for (adapter_info& a : adapters) {
        a.description = renderer;
        a.vertexShaderVersion = shaderVersion;
        a.pixelShaderVersion = shaderVersion;
    }
    return adapters;
}

}  // namespace gpu
