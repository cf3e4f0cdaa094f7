#pragma once
// Small PCM WAV files made in memory for the sound tests.
#include <cmath>
#include <cstdint>
#include <string>

namespace qvtest {

// A 16-bit PCM WAV of a sine tone: `seconds` long at `rate`, one or two channels
// (both carry the tone), at `amplitude` of full scale.
inline std::string sine_wave(double seconds, int channels = 1, double frequency = 440.0, int rate = 44100,
                             double amplitude = 0.5) {
    uint32_t frames = static_cast<uint32_t>(seconds * rate);
    uint32_t data_size = frames * static_cast<uint32_t>(channels) * 2;
    std::string out;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff); };
    auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff); };
    out += "RIFF";
    u32(36 + data_size);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<uint32_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint32_t>(channels * 2));
    u16(16);
    out += "data";
    u32(data_size);
    for (uint32_t i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * frequency * i / rate)));
        for (int c = 0; c < channels; ++c) u16(static_cast<uint16_t>(v));
    }
    return out;
}

}  // namespace qvtest
