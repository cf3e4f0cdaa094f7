/*
 * Makes a sky box from six PNG faces, then decodes a DDS cube map and registers it with the
 * Direct3D renderer as the box's environment map, returning a box the caller must delete even when
 * a step fails.
 */
#include "effects/sky_standin.h"

#include <span>
#include <string>

#include "effects/skybox.h"
#include "render/render.h"

zrSkyBox* sky_box_with_cube(const char* base) {
    auto* box = new zrSkyBox(2000.0f, 0xFFFFFF);
    const std::string stem = base ? base : "";
    box->load(stem.c_str(), ".png", 0);
    auto* d3d = dynamic_cast<GfxD3D*>(gfx);
    gpu::device* d = shader_device();
    if (!d3d || !d) return box;
    const std::string file = stem + ".dds";
    std::span<const uint8_t> image;
    if (!resource_image(Gfx::primaryResourceSet(), file.c_str(), image) &&
        !resource_image(Gfx::supplementalResourceSet(), file.c_str(), image))
        return box;
    gpu::dds_image cube;
    if (!gpu::dds_read(image.data(), image.size(), cube, nullptr) || cube.kind != gpu::dds_kind::cube ||
        cube.faces != 6 || cube.width != cube.height)
        return box;
    gpu::surface_id id = 0;
    if (gpu::failed(d->create_cube_texture(cube.width, 1, gpu::FMT_A8R8G8B8, gpu::pool::managed, &id))) return box;
    // Until adoptTexture takes the surface it belongs to this function, so a failed write has to
    // release it here.
    if (gpu::failed(d->write_cube(id, cube.argb.data()))) {
        d->release(id);
        return box;
    }
    box->environmentMap = d3d->adoptTexture(id);
    return box;
}
