#pragma once
// Bare OpenGL on a hidden window, without the device layer: the reference
// the renderer's benchmarks print beside their own figures.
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

private:
    void* window_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace gpu
