// Sound files of any shape through libsndfile's virtual input (WAV, Ogg and
// the rest it knows): the probe and the decoder agree, a decoded sound has
// one or two channels and a bounded count of samples, and mixing to one
// channel halves them.
#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::sound_file_info info;
    const bool probed = platform::sound_file_probe(data, size, info);
    platform::decoded_sound stereo, mono;
    const bool decoded = platform::sound_decode(data, size, false, stereo);
    if (decoded) {
        if (!probed || stereo.channels != info.channels || stereo.rate != info.rate) std::abort();
        if (stereo.samples.empty() || stereo.samples.size() % size_t(stereo.channels) != 0) std::abort();
        if (stereo.samples.size() > size_t(64) * 1024 * 1024) std::abort();
        if (!platform::sound_decode(data, size, true, mono) || mono.channels != 1 ||
            mono.samples.size() != stereo.samples.size() / size_t(stereo.channels))
            std::abort();
    }
    return 0;
}
