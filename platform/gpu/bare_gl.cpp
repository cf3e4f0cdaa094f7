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

bool bare_gl::mesh_buffers(const void* vertices, int vertexCount, int stride, const uint16_t* indices,
                           int indexCount) {
    if (!context_ || !vertices || !indices || vertexCount <= 0 || indexCount <= 0 || stride < 32) return false;
    if (!meshBuffers_[0]) glGenBuffers(2, meshBuffers_);
    glBindBuffer(GL_ARRAY_BUFFER, meshBuffers_[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount) * stride, vertices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshBuffers_[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount) * 2, indices, GL_STATIC_DRAW);
    meshStride_ = stride;
    if (!meshProgram_) {
        static const char* vertex =
            "#version 130\nuniform mat4 m;\nin vec3 p;\nin vec3 n;\nin vec2 t;\nout vec3 nv;\nout vec2 tv;\n"
            "void main() { gl_Position = vec4(p, 1.0) * m; nv = n; tv = t; }\n";
        static const char* pixel =
            "#version 130\nuniform sampler2D tex;\nin vec3 nv;\nin vec2 tv;\nout vec4 colour;\n"
            "void main() { float d = max(dot(normalize(nv), vec3(0.0, 0.8, -0.6)), 0.0);\n"
            "  colour = texture(tex, tv) * vec4(vec3(0.2 + d), 1.0); }\n";
        GLuint program = glCreateProgram();
        for (auto [type, text] : {std::pair{GLenum(GL_VERTEX_SHADER), vertex}, {GLenum(GL_FRAGMENT_SHADER), pixel}}) {
            GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glBindAttribLocation(program, 0, "p");
        glBindAttribLocation(program, 1, "n");
        glBindAttribLocation(program, 2, "t");
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            glDeleteProgram(program);
            return false;
        }
        meshProgram_ = program;
    }
    return true;
}

void bare_gl::mesh_frame(const int* ranges, int rangeCount, const float* matrices, int copies) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (meshProgram_) {
        glEnable(GL_DEPTH_TEST);
        // Clockwise triangles on the screen are culled, as the lit mesh draw culls them.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        glUseProgram(meshProgram_);
        glBindBuffer(GL_ARRAY_BUFFER, meshBuffers_[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshBuffers_[1]);
        for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, meshStride_, reinterpret_cast<const void*>(0));
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, meshStride_, reinterpret_cast<const void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, meshStride_, reinterpret_cast<const void*>(24));
        const GLint at = glGetUniformLocation(meshProgram_, "m");
        for (int c = 0; c < copies; ++c) {
            // Row vectors: loaded transposed, so that v * m is the row-vector product.
            glUniformMatrix4fv(at, 1, GL_TRUE, matrices + size_t(c) * 16);
            for (int r = 0; r < rangeCount; ++r)
                glDrawElements(GL_TRIANGLES, ranges[r * 2 + 1], GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(intptr_t(ranges[r * 2]) * 2));
        }
        for (GLuint a = 0; a < 3; ++a) glDisableVertexAttribArray(a);
        glUseProgram(0);
        glDisable(GL_CULL_FACE);
    }
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
    glFinish();
}

}  // namespace gpu
