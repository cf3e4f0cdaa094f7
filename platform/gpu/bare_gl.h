#pragma once
// Bare OpenGL on a hidden window, without the device layer: the reference
// the renderer's benchmarks print beside their own figures.
#include <cstdint>

namespace gpu {

class bare_gl {
public:
    bare_gl() = default;
    ~bare_gl();
    bare_gl(const bare_gl&) = delete;
    bare_gl& operator=(const bare_gl&) = delete;

    // A compatibility-profile context on a hidden window of the size; false
    // when the video or the context cannot be opened.
    bool open(int width, int height);
    // Clears colour and depth, presents and waits for the work to finish.
    void empty_frame();
    // Draws `count` triangles from one client array of x, y pairs in clip
    // space with one colour, presents and waits.
    void triangles_frame(const float* xy, int count);
    // Draws `count` textured point sprites of `size` pixels (x, y, z in clip
    // space and a 0xAARRGGBB colour each, from client memory), added over
    // the cleared frame with one draw call; presents and waits.
    void point_sprites_frame(const float* xyz, const uint32_t* colours, int count, float size);
    // Compiles both stages of a shader text (each with its own head lines
    // put before it) and links them into one program, then deletes it;
    // false when either step fails.
    bool compile_and_link(const char* vertexText, const char* pixelText);
    // Loads a 4 x 4 matrix constant `count` times through a location looked up once.
    void matrix_loads(int count);
    // An indexed triangle list and the copies to draw of it, in one buffer
    // of this context: vertices of `stride` bytes with the position at byte 0
    // and the normal at 12, 16-bit indices, then one row-vector matrix (16
    // floats, position to clip space) per copy. Replaces the previous one.
    bool mesh_buffers(const void* vertices, int vertexCount, int stride, const uint16_t* indices, int indexCount,
                      const float* matrices, int copies);
    // The fastest honest way to draw those triangles: clears a colour and
    // depth target of the window's size, then one instanced draw of every
    // copy through one small program lit per vertex, without a state change
    // between copies, clockwise triangles culled; copies the target onto the
    // window, presents and waits (the device's own frame does the same).
    void mesh_frame();

private:
    void* window_ = nullptr;
    void* context_ = nullptr;
    unsigned spriteTexture_ = 0;
    unsigned matrixProgram_ = 0;
    unsigned meshProgram_ = 0;
    unsigned meshBuffer_ = 0;
    unsigned meshArray_ = 0;
    int meshIndexCount_ = 0;
    int meshCopies_ = 0;
    intptr_t meshIndexAt_ = 0;
    unsigned meshTarget_[3] = {0, 0, 0};  // framebuffer, its colour texture, its depth-stencil
    int width_ = 0, height_ = 0;
};

// The OpenGL context current on this thread when the object is made, to make
// current again after another context drew: a bare loop and the device
// taking frames in turn in one run.
class current_gl_context {
public:
    current_gl_context();
    void restore() const;

private:
    void* window_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace gpu
