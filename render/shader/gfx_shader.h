#pragma once
// GfxShader: one program of both stages compiled at run time from one GLSL
// text of the resource sets (file names end in ".vsh"), with the vertex
// declaration that feeds it and the constant tables through which the
// techniques load its named constants. It works on the device of the
// renderer `gfx` directly.
#include "core/core.h"
#include "platform/platform.h"

class GfxShader {
public:
    // Looks the file up in the primary resource set, then the supplemental
    // one, and compiles both stages before any other resource read. A file in
    // neither set gives an empty program; a stage that does not compile
    // stays empty (both logged); a program that fails to link ends the
    // process with exit code 1. `label` is only for the reader of the code.
    GfxShader(const char* label, const char* file, const char* vertexEntry, const char* vertexProfile,
              bool hasPixelShader, const char* pixelEntry, const char* pixelProfile);
    ~GfxShader();
    GfxShader(const GfxShader&) = delete;
    GfxShader& operator=(const GfxShader&) = delete;

    // Makes `declaration` from elements ended by gpu::DECL_END; the device's
    // result (negative on failure, logged).
    int createDeclaration(const gpu::vertex_element* elements);
    // Binds the declaration and both stages; a missing pixel part leaves the
    // fixed-function pixel stage.
    void apply();
    // Sets the device's pixel stage to none when the program has a pixel part.
    void unbindPixelShader();
    // Releases every device object; every member ends empty.
    void release();

    // The constant tables. An empty program has empty tables whose setters
    // do nothing, so loads into a program whose file was missing are harmless.
    gpu::constant_table* getVertexConstants() { return &vertexConstants; }
    gpu::constant_table* getPixelConstants() { return &pixelConstants; }
    // True when the program has a pixel part (its pixel table is a real one).
    bool hasPixelConstants() const { return pixelShader != 0; }

    gpu::program_id vertexShader = 0;
    gpu::program_id pixelShader = 0;
    gpu::declaration_id declaration = 0;
    gpu::constant_table vertexConstants;
    gpu::constant_table pixelConstants;

private:
    // The device the objects were made on, while it still lives; else null.
    gpu::device* device() const;
    uint64_t deviceSerial = 0;
};

// The three vertex declarations of the programs.
// Plain mesh, 40 bytes: position, normal, texture sets 0 and 1 (two floats each).
extern const gpu::vertex_element plain_mesh_declaration[5];
// Full-screen quad, 16 bytes: one float4 position.
extern const gpu::vertex_element screen_quad_declaration[2];
// Skinned mesh, 64 bytes: position, normal, texture set 0, four bone indices
// (texture set 1) and four weights (texture set 2), as floats.
extern const gpu::vertex_element skinned_mesh_declaration[6];

// The device shader programs are made on: the device of `gfx` when it is a
// Direct3D renderer with a device, else null (a console server draws nothing).
gpu::device* shader_device();
// Whether the renderer's pixel shaders are on (`GfxD3D::pixelShadersOn`).
bool shader_pixel_stage_on();
// Loads "view_proj_matrix" (MW x P), "view_matrix" (MW) and "normal_matrix"
// (MW without its translation) into the program's vertex table, each
// transposed, so a text applies them to a column vector. MW is the
// model-view matrix, P the projection, both in row-vector order.
void shader_load_view_matrices(GfxShader* shader, const zrMatrix& MW, const zrMatrix& P);
// Drops the bound vertex and pixel programs and the vertex declaration, so
// the draws that follow (the 2D layer's, the fixed-function ones) take the
// device's own pipeline again, as Direct3D's do after SetVertexShader(NULL).
void shader_programs_unbind();
