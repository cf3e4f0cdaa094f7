// GfxShader: a GLSL program of both stages from one text of the resource sets.
#include "render/shader/gfx_shader.h"

#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "core/core.h"
#include "render/device/gfx_d3d.h"
#include "render/gfx_log.h"

const gpu::vertex_element plain_mesh_declaration[5] = {
    {0, 0, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_POSITION, 0},
    {0, 12, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_NORMAL, 0},
    {0, 24, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 0},
    {0, 32, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 1},
    gpu::DECL_END,
};

const gpu::vertex_element screen_quad_declaration[2] = {
    {0, 0, gpu::DECLTYPE_FLOAT4, 0, gpu::DECLUSAGE_POSITION, 0},
    gpu::DECL_END,
};

const gpu::vertex_element skinned_mesh_declaration[6] = {
    {0, 0, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_POSITION, 0},
    {0, 12, gpu::DECLTYPE_FLOAT3, 0, gpu::DECLUSAGE_NORMAL, 0},
    {0, 24, gpu::DECLTYPE_FLOAT2, 0, gpu::DECLUSAGE_TEXCOORD, 0},
    {0, 32, gpu::DECLTYPE_FLOAT4, 0, gpu::DECLUSAGE_TEXCOORD, 1},
    {0, 48, gpu::DECLTYPE_FLOAT4, 0, gpu::DECLUSAGE_TEXCOORD, 2},
    gpu::DECL_END,
};

gpu::device* shader_device() {
    auto* d3d = dynamic_cast<GfxD3D*>(gfx);
    return d3d ? d3d->getDevice() : nullptr;
}

bool shader_pixel_stage_on() {
    auto* d3d = dynamic_cast<GfxD3D*>(gfx);
    return d3d && d3d->pixelShadersOn;
}

namespace {

// Goes to the renderer's log and, since that keeps nothing, to the program log.
void shader_log(const std::string& line) {
    gfx_log.info("%s", line.c_str());
    log_printf("%s\n", line.c_str());
}

// The source text: the primary set first, then the supplemental one.
bool find_source(const char* file, std::span<const uint8_t>& text) {
    return resource_image(Gfx::primaryResourceSet(), file, text) ||
           resource_image(Gfx::supplementalResourceSet(), file, text);
}

// One stage: compiled, then linked. 0 when it does not compile (logged);
// a failed link ends the process as a failed shader creation.
gpu::program_id build_stage(gpu::device& d, gpu::shader_stage stage, std::span<const uint8_t> text,
                            const char* entry, const char* file) {
    bool vertex = stage == gpu::shader_stage::vertex;
    gpu::compiled_id code = 0;
    std::string messages;
    gpu::result r = d.compile_shader(stage, reinterpret_cast<const char*>(text.data()), text.size(), entry, &code,
                                     &messages);
    if (gpu::failed(r)) {
        shader_log(std::string(vertex ? "Couldn't compile shader " : "couldn't compile pixel shader ") + entry +
                   " (" + file + "): " + messages);
        return 0;
    }
    if (!messages.empty()) shader_log(std::string("Shader ") + file + " " + entry + ": " + messages);
    gpu::program_id program = 0;
    r = d.create_program(code, &program, &messages);
    if (gpu::failed(r)) {
        shader_log(std::string(vertex ? "Failed to create vertex shader " : "Failed to create pixel shader ") +
                   entry + " (" + file + "): " + messages);
        fatal_error(vertex ? "FATAL ERROR! Failed to create vertex shader" : "FATAL ERROR! Failed to create pixel shader");
        std::exit(1);
    }
    return program;
}

}  // namespace

GfxShader::GfxShader(const char*, const char* file, const char* vertexEntry, const char*, bool hasPixelShader,
                     const char* pixelEntry, const char*) {
    // The profiles say which shader model a text was written for; every
    // stage here is GLSL of the context's version, so they choose nothing.
    gpu::device* d = shader_device();
    if (!d || !file) return;
    deviceSerial = d->serial();
    std::span<const uint8_t> text;
    if (!find_source(file, text)) {
        shader_log(std::string("Shader ") + file + " not found!");
        return;
    }
    // The text lives in the resource layer's shared buffer: both stages are
    // compiled before anything else is read.
    vertexShader = build_stage(*d, gpu::shader_stage::vertex, text, vertexEntry ? vertexEntry : "", file);
    vertexConstants = d->program_constants(vertexShader);
    if (!shader_pixel_stage_on() || !hasPixelShader) return;
    pixelShader = build_stage(*d, gpu::shader_stage::pixel, text, pixelEntry ? pixelEntry : "", file);
    pixelConstants = d->program_constants(pixelShader);
}

GfxShader::~GfxShader() { release(); }

gpu::device* GfxShader::device() const {
    gpu::device* d = shader_device();
    return d && d->serial() == deviceSerial ? d : nullptr;
}

int GfxShader::createDeclaration(const gpu::vertex_element* elements) {
    gpu::device* d = device();
    gpu::result r = d ? d->create_vertex_declaration(elements, &declaration) : gpu::ERR_INVALIDCALL;
    if (gpu::failed(r)) {
        declaration = 0;
        gfx_log.info("zrGFX2: Unable to create vertex declaration!\n");
    }
    return r;
}

void GfxShader::apply() {
    gpu::device* d = device();
    if (!d) return;
    d->set_vertex_declaration(declaration);
    d->set_vertex_program(vertexShader);
    // The pixel stage also drops an assembled pixel shader of the renderer.
    d->set_pixel_program(pixelShader);
    if (!pixelShader) d->set_pixel_shader(0);
}

void shader_load_view_matrices(GfxShader* shader, const zrMatrix& MW, const zrMatrix& P) {
    if (!shader) return;
    auto transposed = [](const zrMatrix& a) {
        zrMatrix out;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) out.m[c * 4 + r] = a.m[r * 4 + c];
        return out;
    };
    zrMatrix normal = MW;
    normal.clearTranslation();
    gpu::constant_table* v = shader->getVertexConstants();
    v->set_matrix("view_proj_matrix", transposed(P * MW).m);  // MW applied first
    v->set_matrix("view_matrix", transposed(MW).m);
    v->set_matrix("normal_matrix", transposed(normal).m);
}

void shader_programs_unbind() {
    gpu::device* d = shader_device();
    if (!d) return;
    d->set_vertex_program(0);
    d->set_pixel_program(0);
    d->set_vertex_declaration(0);
}

void GfxShader::unbindPixelShader() {
    gpu::device* d = device();
    if (d && pixelShader) d->set_pixel_program(0);
}

void GfxShader::release() {
    if (gpu::device* d = device()) {
        if (vertexShader) d->release_program(vertexShader);
        if (declaration) d->release_vertex_declaration(declaration);
        if (pixelShader) d->release_program(pixelShader);
    }
    vertexShader = pixelShader = 0;
    declaration = 0;
    vertexConstants = {};
    pixelConstants = {};
}
