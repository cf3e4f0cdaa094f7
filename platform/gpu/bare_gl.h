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
    // Compiles both stages of a shader text (each with its own head lines
    // put before it) and links them into one program, then deletes it;
    // false when either step fails.
    bool compile_and_link(const char* vertexText, const char* pixelText);
    // Loads a 4 x 4 matrix constant `count` times through a location looked up once.
    void matrix_loads(int count);
    // An indexed mesh in buffers of this context: vertices of `stride` bytes
    // with the position at byte 0, the normal at 12 and the texture set at
    // 24, and 16-bit indices. Replaces the previous one.
    bool mesh_buffers(const void* vertices, int vertexCount, int stride, const uint16_t* indices, int indexCount);
    // Clears, then draws the mesh `copies` times, each copy under its own
    // row-vector matrix (16 floats, position to clip space) and each as the
    // triangle-list index ranges (first, count pairs), through one small lit
    // program, clockwise triangles culled; presents and waits.
    void mesh_frame(const int* ranges, int rangeCount, const float* matrices, int copies);

private:
    void* window_ = nullptr;
    void* context_ = nullptr;
    unsigned matrixProgram_ = 0;
    unsigned meshProgram_ = 0;
    unsigned meshBuffers_[2] = {0, 0};
    int meshStride_ = 0;
};

}  // namespace gpu
