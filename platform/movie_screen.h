#pragma once
// A window's picture drawn by SDL's 2D renderer, for the movie player: each
// frame is scaled into the window with its aspect kept, over black bars.
// The game's own renderer is not up yet when the logo plays, and a movie
// needs nothing of it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

namespace platform {

class movie_screen {
public:
    // The screen of a (non-headless) window; null with the reason in `error`.
    static std::unique_ptr<movie_screen> open(window_handle window, std::string& error);
    ~movie_screen();
    movie_screen(const movie_screen&) = delete;
    movie_screen& operator=(const movie_screen&) = delete;

    // Draws a picture of top-down RGBA rows and presents it; false when the
    // renderer refuses.
    bool show(const uint8_t* rgba, int width, int height);
    // With copies kept, each shown picture is read back (before it is
    // presented) so its pixels can be checked; off by default, as it costs.
    void keep_copies(bool on) { keep_copies_ = on; }
    // A pixel of the last copy (window coordinates): false without one.
    bool copy_pixel(int x, int y, uint8_t rgb[3]) const;
    void output_size(int& width, int& height) const;

private:
    movie_screen() = default;
    void* renderer_ = nullptr;
    void* texture_ = nullptr;
    int texture_w_ = 0, texture_h_ = 0;
    bool keep_copies_ = false;
    std::vector<uint8_t> copy_;  // RGB rows of the whole output
    int copy_w_ = 0, copy_h_ = 0;
};

}  // namespace platform
