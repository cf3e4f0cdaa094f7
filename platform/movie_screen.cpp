/*
 * Draws movie frames into an existing window through an SDL renderer of its own. Once open has
 * attached the renderer, show does the whole job for each frame: it uploads the picture to a
 * streaming texture, clears to black, copies the texture into the fitted rectangle, reads the
 * output back if copies are kept, and presents. The texture stays between calls and is made anew
 * when the picture size changes.
 */
#include "platform/movie_screen.h"

#include <SDL.h>

namespace platform {

std::unique_ptr<movie_screen> movie_screen::open(window_handle window, std::string& error) {
    auto* sdl_window = static_cast<SDL_Window*>(native_window(window));
    if (!sdl_window) {
        error = "the window has no video";
        return nullptr;
    }
    // SDL reads this hint as a texture is created, so it has to be set before show makes one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Renderer* renderer = SDL_CreateRenderer(sdl_window, -1, 0);
    if (!renderer) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<movie_screen> screen(new movie_screen);
    screen->renderer_ = renderer;
    return screen;
}

movie_screen::~movie_screen() {
    // The texture goes first: destroying the renderer frees its textures too, and texture_ would
    // then dangle.
    if (texture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(texture_));
    if (renderer_) SDL_DestroyRenderer(static_cast<SDL_Renderer*>(renderer_));
}

void movie_screen::output_size(int& width, int& height) const {
    width = height = 0;
    SDL_GetRendererOutputSize(static_cast<SDL_Renderer*>(renderer_), &width, &height);
}

bool movie_screen::show(const uint8_t* rgba, int width, int height) {
    auto* renderer = static_cast<SDL_Renderer*>(renderer_);
    if (!texture_ || texture_w_ != width || texture_h_ != height) {
        if (texture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(texture_));
        // ABGR8888 is R, G, B, A in memory on this little-endian machine.
        texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture_) return false;
        texture_w_ = width;
        texture_h_ = height;
    }
    auto* texture = static_cast<SDL_Texture*>(texture_);
    if (SDL_UpdateTexture(texture, nullptr, rgba, width * 4) != 0) return false;
    int out_w = 0, out_h = 0;
    output_size(out_w, out_h);
    fitted_rect fit = fit_keeping_aspect(out_w, out_h, width, height);
    SDL_Rect dest{fit.x, fit.y, fit.width, fit.height};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (SDL_RenderClear(renderer) != 0 || SDL_RenderCopy(renderer, texture, nullptr, &dest) != 0) return false;
    if (keep_copies_) {
        // Three bytes a pixel and no padding between rows, the layout copy_pixel indexes: an
        // output of 640 by 480 takes 921,600 bytes.
        copy_.resize(size_t(out_w) * size_t(out_h) * 3);
        if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, copy_.data(), out_w * 3) == 0) {
            copy_w_ = out_w;
            copy_h_ = out_h;
        } else {
            copy_w_ = copy_h_ = 0;
        }
    }
    SDL_RenderPresent(renderer);
    return true;
}

bool movie_screen::copy_pixel(int x, int y, uint8_t rgb[3]) const {
    if (x < 0 || y < 0 || x >= copy_w_ || y >= copy_h_) return false;
    const uint8_t* p = copy_.data() + (size_t(y) * size_t(copy_w_) + size_t(x)) * 3;
    rgb[0] = p[0];
    rgb[1] = p[1];
    rgb[2] = p[2];
    return true;
}

}  // namespace platform
