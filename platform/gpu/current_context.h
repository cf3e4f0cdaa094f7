#pragma once
// The OpenGL context current on this thread when the object is made, to make
// current again after another context drew: a bare loop and the device
// taking frames in turn in one run.

namespace gpu {

class current_gl_context {
public:
    current_gl_context();
    void restore() const;

private:
    void* window_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace gpu
