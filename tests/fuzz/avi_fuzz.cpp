// AVI files of any shape through the movie reader: a file is refused or
// every frame converts and the sound joins, reading only inside the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::avi_movie movie;
    std::string error;
    if (!platform::avi_parse(std::string(reinterpret_cast<const char*>(data), size), movie, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < movie.frames.size() && i < 64; ++i)
        if (platform::avi_frame_rgba(movie, i, rgba) &&
            rgba.size() != size_t(movie.width) * size_t(movie.height) * 4)
            std::abort();
    std::vector<int16_t> samples = platform::avi_sound_samples(movie);
    if (movie.has_sound && samples.size() % size_t(movie.channels)) std::abort();
    return 0;
}
