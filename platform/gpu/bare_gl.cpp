#include "platform/gpu/bare_gl.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <string>
#include <utility>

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

bool bare_gl::compile_and_link(const char* vertexText, const char* pixelText) {
    GLuint program = glCreateProgram();
    bool ok = true;
    for (auto [type, text] : {std::pair{GLenum(GL_VERTEX_SHADER), vertexText}, {GLenum(GL_FRAGMENT_SHADER), pixelText}}) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint compiled = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        ok = ok && compiled;
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    glDeleteProgram(program);
    return ok && linked;
}

void bare_gl::matrix_loads(int count) {
    static const char* vertex = "#version 130\nuniform mat4 m;\nin vec4 p;\nvoid main() { gl_Position = m * p; }\n";
    if (!matrixProgram_) {
        GLuint program = glCreateProgram();
        GLuint shader = glCreateShader(GL_VERTEX_SHADER);
        glShaderSource(shader, 1, &vertex, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glLinkProgram(program);
        glDeleteShader(shader);
        matrixProgram_ = program;
    }
    GLuint program = matrixProgram_;
    GLint at = glGetUniformLocation(program, "m");
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < count; ++i) {
        m[12] = float(i);
        glProgramUniformMatrix4fv(program, at, 1, GL_TRUE, m);
    }
    glFinish();
}

}  // namespace gpu
