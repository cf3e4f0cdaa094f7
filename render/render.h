#pragma once
// The contract of render/: the graphics device interface, the console
// device, the Direct3D device (`GfxD3D`, which the programs create) with its
// texture records, the pixel-shader assembly translator, and the graphics log. The transform device under GfxD3D
// belongs to the folder. Meshes: the mesh record, its cache and the .3D mesh
// reader; the .3D file writer; model nodes, their loader and their tags;
// model group files, model preloading and the node effects (a stand-in).
// Bitmaps in memory with their TGA and BMP readers. Shader programs, the
// shader manager and the skinned-mesh set; the calls they make into the
// effects (render/services.h).
// Other folders include this header only.
#include "render/bitmap.h"
#include "render/bitmap_names.h"
#include "render/device/gfx_d3d.h"
#include "render/device/ps_assembly.h"
#include "render/effect_params.h"
#include "render/gfx.h"
#include "render/gfx_con.h"
#include "render/gfx_log.h"
#include "render/mesh/mesh.h"
#include "render/model/model.h"
#include "render/model/model_group_file.h"
#include "render/model/animation_writer.h"
#include "render/model/model_writer.h"
#include "render/model/breakup.h"
#include "render/model/explosion_defs.h"
#include "render/model/node_effects.h"
#include "render/model/preload.h"
#include "render/model/tag.h"
#include "render/model/tag_effects.h"
#include "render/services.h"
#include "render/shader/gfx_shader.h"
#include "render/shader/shader_mgr.h"
#include "render/shader/skinned_shaders.h"
