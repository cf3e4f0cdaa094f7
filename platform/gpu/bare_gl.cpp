#include "platform/gpu/bare_gl.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <string>

#include "platform/window.h"

namespace gpu {

bare_gl::~bare_gl() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
}

bool bare_gl::open(int width, int height) {
    std::string error;
    if (!platform::video_start(&error)) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("bare", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    window_ = window;
    context_ = SDL_GL_CreateContext(window);
    if (!context_) return false;
    SDL_GL_SetSwapInterval(0);
    glViewport(0, 0, width, height);
    glClearColor(0.125f, 0.19f, 0.25f, 1);
    return true;
}

void bare_gl::empty_frame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
    glFinish();
}

void bare_gl::triangles_frame(const float* xy, int count) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(1, 0.5f, 0.25f, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy);
    glDrawArrays(GL_TRIANGLES, 0, count * 3);
    glDisableClientState(GL_VERTEX_ARRAY);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
    glFinish();
}

}  // namespace gpu
