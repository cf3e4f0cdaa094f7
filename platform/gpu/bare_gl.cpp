/*
 * Opens a hidden window with its own OpenGL context and draws small fixed workloads on it with
 * direct GL calls. A successful open comes first, and that context must be current on the calling
 * thread for the later calls, since GL acts on whichever context is current. The frame methods
 * clear, draw, swap and then block until the work is done. Programs, the sprite texture and the
 * mesh objects are made on first use, kept in members and released along with the context. The
 * mesh takes two steps: mesh_buffers uploads the data and prepares a target, then mesh_frame draws
 * from both.
 */
#include "platform/gpu/bare_gl.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <string>
#include <utility>

#include "platform/window.h"

namespace gpu {

// The context goes before the window it was made for. Each handle is tested, so this also cleans
// up after an open that failed halfway.
bare_gl::~bare_gl() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
}

bool bare_gl::open(int width, int height) {
    std::string error;
    if (!platform::video_start(&error)) return false;
    // The compatibility profile keeps glColor4f, client-side arrays and point sprites, which the
    // frame methods below use.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("bare", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    // Stored before the context is tried, so the destructor frees the window even when the context
    // fails.
    window_ = window;
    context_ = SDL_GL_CreateContext(window);
    if (!context_) return false;
    // Swaps do not wait for the display's refresh, which would otherwise set the pace of the
    // frames.
    SDL_GL_SetSwapInterval(0);
    width_ = width;
    height_ = height;
    glViewport(0, 0, width, height);
    // Set once here as context state; the glClear in each frame method relies on it.
    glClearColor(0.125f, 0.19f, 0.25f, 1);
    return true;
}

// Takes borrowed handles and owns neither. With no current context SDL gives null, and restore
// then does nothing.
current_gl_context::current_gl_context() : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()) {}

void current_gl_context::restore() const {
    if (context_) SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_);
}

void bare_gl::empty_frame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
    // Blocks until the submitted commands have completed, so time measured around the call covers
    // the drawing and not just its submission.
    glFinish();
}

void bare_gl::triangles_frame(const float* xy, int count) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(1, 0.5f, 0.25f, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Stride 0 means tightly packed pairs. The memory is read during the draw call, so xy must
    // hold count * 6 floats until then: two triangles take 12.
    glVertexPointer(2, GL_FLOAT, 0, xy);
    glDrawArrays(GL_TRIANGLES, 0, count * 3);
    glDisableClientState(GL_VERTEX_ARRAY);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
    glFinish();
}

void bare_gl::point_sprites_frame(const float* xyz, const uint32_t* colours, int count, float size) {
    if (!spriteTexture_) {
        // A soft round sprite of 16 x 16, made once.
        uint32_t texels[16 * 16];
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Distance is measured from the centre, 7.5, in units of 8 texels, and d falls
                // from nearly 1 to 0 at the rim. At (7, 7) both offsets are -0.0625, so d is 0.992
                // and the alpha 253; at the corner (0, 0) d is negative and the alpha 0.
                const float dx = (x - 7.5f) / 8, dy = (y - 7.5f) / 8, d = 1 - (dx * dx + dy * dy);
                const uint32_t a = d > 0 ? uint32_t(d * 255) : 0;
                // White with the shape held in alpha, so that modulation leaves each point's own
                // colour unchanged.
                texels[y * 16 + x] = a << 24 | 0xFFFFFFu;
            }
        }
        glGenTextures(1, &spriteTexture_);
        glBindTexture(GL_TEXTURE_2D, spriteTexture_);
        // The default minifying filter expects mipmaps. Only level 0 is uploaded, so without this
        // line the texture would be incomplete and not sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, spriteTexture_);
    glEnable(GL_POINT_SPRITE);
    // Makes the texture coordinates run from 0 to 1 across each point; otherwise every pixel of a
    // point would sample the same texel.
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPointSize(size);
    glEnable(GL_BLEND);
    // Adds the source, scaled by its alpha, to what is there. Addition does not depend on order,
    // so the points need no sorting.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz);
    // GL_BGRA in place of a component count reads the bytes as B, G, R, A, which is how 0xAARRGGBB
    // lies in little-endian memory.
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, 0, colours);
    glDrawArrays(GL_POINTS, 0, count);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // Has to be switched back on before the next frame: glClear obeys the depth mask and would
    // leave the depth buffer uncleared.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_POINT_SPRITE);
    glDisable(GL_TEXTURE_2D);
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
        // A failed stage does not end the loop, so both stages are compiled and the link is tried
        // in every case.
        ok = ok && compiled;
        glAttachShader(program, shader);
        // Deleting an attached shader just marks it; it lives until the program that holds it is
        // deleted.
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
        // One element changes on each pass, so no load repeats the values of the load before it.
        m[12] = float(i);
        // Sets the uniform by program name, so the program need not be in use. GL_TRUE transposes:
        // the array is read row by row, and m[12] is the first element of the last row.
        glProgramUniformMatrix4fv(program, at, 1, GL_TRUE, m);
    }
    glFinish();
}

bool bare_gl::mesh_buffers(const void* vertices, int vertexCount, int stride, const uint16_t* indices,
                           int indexCount, const float* matrices, int copies) {
    // A stride of at least 24 leaves room for the position and normal, three floats (12 bytes)
    // each.
    if (!context_ || !vertices || !indices || !matrices || vertexCount <= 0 || indexCount <= 0 || copies <= 0 ||
        stride < 24)
        return false;
    if (!meshProgram_) {
        // Each copy's matrix arrives as four per-copy attributes (its rows),
        // so all copies are one draw with no uniform change between them.
        static const char* vertex =
            "#version 140\n#extension GL_ARB_explicit_attrib_location : require\n"
            "layout(location = 0) in vec3 p;\nlayout(location = 1) in vec3 n;\n"
            "layout(location = 2) in vec4 r0;\nlayout(location = 3) in vec4 r1;\n"
            "layout(location = 4) in vec4 r2;\nlayout(location = 5) in vec4 r3;\nout vec3 lit;\n"
            "void main() { gl_Position = p.x * r0 + p.y * r1 + p.z * r2 + r3;\n"
            "  lit = vec3(0.2 + max(dot(normalize(n), vec3(0.0, 0.8, -0.6)), 0.0)); }\n";
        static const char* pixel = "#version 140\nin vec3 lit;\nout vec4 colour;\nvoid main() { colour = vec4(lit, 1.0); }\n";
        GLuint program = glCreateProgram();
        for (auto [type, text] : {std::pair{GLenum(GL_VERTEX_SHADER), vertex}, {GLenum(GL_FRAGMENT_SHADER), pixel}}) {
            GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        // A stage that did not compile also shows up here as a failed link. The program is stored
        // only after success, so a later call tries again.
        if (!linked) {
            glDeleteProgram(program);
            return false;
        }
        meshProgram_ = program;
    }
    // One buffer: the vertices, the indices, then the copies' matrices.
    const GLsizeiptr vertexBytes = GLsizeiptr(vertexCount) * stride, indexBytes = GLsizeiptr(indexCount) * 2;
    // The matrices start at the next multiple of 16. Three vertices of 24 bytes and three indices
    // end at 72 + 6 = 78, so matrixAt is 80.
    const GLsizeiptr indexAt = vertexBytes, matrixAt = (indexAt + indexBytes + 15) / 16 * 16;
    const GLsizeiptr matrixBytes = GLsizeiptr(copies) * 16 * GLsizeiptr(sizeof(float));
    if (!meshBuffer_) glGenBuffers(1, &meshBuffer_);
    if (!meshArray_) glGenVertexArrays(1, &meshArray_);
    glBindVertexArray(meshArray_);
    glBindBuffer(GL_ARRAY_BUFFER, meshBuffer_);
    // Allocates fresh storage of the new total size under the same buffer name, which is how a
    // second mesh replaces the first. The three uploads then fill it.
    glBufferData(GL_ARRAY_BUFFER, matrixAt + matrixBytes, nullptr, GL_STATIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, vertexBytes, vertices);
    glBufferSubData(GL_ARRAY_BUFFER, indexAt, indexBytes, indices);
    glBufferSubData(GL_ARRAY_BUFFER, matrixAt, matrixBytes, matrices);
    // The index binding is recorded in the bound vertex array, so this must come after
    // glBindVertexArray; mesh_frame then needs to bind only the array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshBuffer_);
    glEnableVertexAttribArray(0);
    // Each attribute pointer records the buffer bound to GL_ARRAY_BUFFER at this moment, and its
    // last argument is a byte offset into that buffer.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
    for (GLuint row = 0; row < 4; ++row) {
        glEnableVertexAttribArray(2 + row);
        // Matrices lie 64 bytes apart and their rows 16 bytes apart, so the rows start at matrixAt
        // + 0, 16, 32 and 48.
        glVertexAttribPointer(2 + row, 4, GL_FLOAT, GL_FALSE, 64,
                              reinterpret_cast<const void*>(intptr_t(matrixAt) + intptr_t(row) * 16));
        // Divisor 1 moves the attribute on once per copy instead of once per vertex.
        glVertexAttribDivisor(2 + row, 1);
    }
    glBindVertexArray(0);
    // The frame is drawn off the window and copied onto it when presented,
    // as the device draws its back buffer: on a software rasteriser the
    // window's own surface is far slower to draw into.
    if (!meshTarget_[0]) {
        glGenFramebuffers(1, &meshTarget_[0]);
        glGenTextures(1, &meshTarget_[1]);
        glGenRenderbuffers(1, &meshTarget_[2]);
        glBindTexture(GL_TEXTURE_2D, meshTarget_[1]);
        // The target takes the size given to open and is kept for later meshes, as it does not
        // depend on the mesh.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, meshTarget_[2]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, meshTarget_[0]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, meshTarget_[1], 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, meshTarget_[2]);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) return false;
    }
    meshIndexCount_ = indexCount;
    meshCopies_ = copies;
    meshIndexAt_ = intptr_t(indexAt);
    // GL records errors instead of returning them, so a failed allocation in glBufferData, for
    // instance, shows here.
    return glGetError() == GL_NO_ERROR;
}

void bare_gl::mesh_frame() {
    // Without an earlier mesh_buffers that got as far as making the target there is nothing to
    // draw, and no frame is presented.
    if (!meshTarget_[0]) return;
    glBindFramebuffer(GL_FRAMEBUFFER, meshTarget_[0]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    {
        glEnable(GL_DEPTH_TEST);
        // Clockwise triangles on the screen are culled, as the lit mesh draw culls them.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        glUseProgram(meshProgram_);
        glBindVertexArray(meshArray_);
        // With an index buffer bound, the pointer argument is a byte offset: where the indices
        // start behind the vertices.
        glDrawElementsInstanced(GL_TRIANGLES, meshIndexCount_, GL_UNSIGNED_SHORT,
                                reinterpret_cast<const void*>(meshIndexAt_), meshCopies_);
        glBindVertexArray(0);
        glUseProgram(0);
        glDisable(GL_CULL_FACE);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, meshTarget_[0]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Source and destination rectangles are equal, so pixels are copied without scaling. Depth is
    // not copied, as the window shows colour alone.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
    glFinish();
}

}  // namespace gpu
