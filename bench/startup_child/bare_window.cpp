// The reference startup_bench times beside the game program: the platform
// layer's bare OpenGL window (video start, a window, a context), one cleared
// frame presented, then the line "init() completed" written to the file
// named by the first argument, as the game writes its log. What the loader,
// the window and the OpenGL driver cost any program of the game.
#include <cstdio>

#include "platform/platform.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_window LOG\n");
        return 2;
    }
    gpu::bare_gl gl;
    if (!gl.open(640, 480)) {
        std::fprintf(stderr, "bare_window: no OpenGL window could be opened\n");
        return 1;
    }
    gl.empty_frame();
    std::FILE* log = std::fopen(argv[1], "w");
    if (!log) return 1;
    std::fputs("init() completed\n", log);
    return std::fclose(log) == 0 ? 0 : 1;
}
