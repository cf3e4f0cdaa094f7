// GfxD3D: pixel shaders by handle and the display's gamma ramp.
#include <cmath>
#include <cstring>
#include <string>

#include "render/device/gfx_d3d.h"
#include "render/device/ps_assembly.h"
#include "render/gfx_log.h"

// Counts up across renderers; a number is taken only once the device has made the shader, so
// failed sources use none.
int GfxD3D::nextPixelShader = 0;

// A negative length means the source ends at its null character; otherwise exactly length
// characters are read. The assembly is turned into GLSL first, and that text is kept in the entry.
int GfxD3D::createPixelShader(const char* source, int length) {
    if (!device || !source) return GFX_NONE;
    std::string text = length < 0 ? std::string(source) : std::string(source, size_t(length));
    std::string code, error;
    if (!ps_assembly_to_glsl(text, code, &error)) {
        gfx_log.errorText("Pixel shader does not assemble: ", error.c_str());
        return GFX_NONE;
    }
    gpu::shader_id shader = 0;
    if (failed(device->create_pixel_shader(code.c_str(), &shader, &error))) return GFX_NONE;
    GfxPixelShader entry;
    entry.code = std::move(code);
    entry.handle = nextPixelShader++;
    entry.shader = shader;
    int handle = entry.handle;
    pixelShaders[handle] = std::move(entry);
    return handle;
}

// A handle without an entry binds shader 0 and still returns true, so the result does not tell
// whether the shader exists.
bool GfxD3D::setPixelShader(int handle) {
    if (!device) return true;
    auto it = pixelShaders.find(handle);
    device->set_pixel_shader(it != pixelShaders.end() ? it->second.shader : 0);
    return true;
}

void GfxD3D::setPixelShaderConstants(int first, const float* values, int count) {
    if (device) failed(device->set_pixel_shader_constant(first, values, count));
}

void GfxD3D::gammaRamp(float value, uint16_t ramp[256]) {
    for (int i = 0; i < 256; ++i) {
        if (value == 1.0f) {
            ramp[i] = uint16_t(i * 257);
            continue;
        }
        // i / 256.0 stops short of 1, so at value 1 entry 255 would be 65279; the branch above
        // gives 255 * 257 = 65535 instead. With value 2, entry 128 is 0.25 * 65535 + 0.5, cut to
        // 16384.
        double v = 65535.0 * std::pow(i / 256.0, double(value)) + 0.5;
        if (!(v < 65535.0)) v = 65535.0;  // also a value that is no number
        ramp[i] = uint16_t(v);
    }
}

void GfxD3D::setGamma(float value) {
    gamma = value;
    uint16_t ramp[256];
    gammaRamp(value, ramp);
    if (device) device->set_gamma_ramp(ramp);
}
