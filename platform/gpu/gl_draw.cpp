// The device layer's fixed-function pipeline: render, texture-stage and
// sampler states, transforms, the material and lights, vertex and index
// buffers and the draws, mapped onto OpenGL's own fixed-function pipeline.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <sys/mman.h>

#include "platform/gpu/gl_device.h"

namespace gpu {

namespace {

// Float states travel through the 32-bit state arrays as raw bits, so the value is reinterpreted
// rather than converted: 0x3F800000 comes back as 1.0. Copying with memcpy avoids the aliasing
// trouble a pointer cast would bring.
float as_float(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The inverse of as_float, used to store float defaults in rs_: float_bits(1.0f) is 0x3F800000,
// not the integer 1.
uint32_t float_bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Direct3D's point-size render states, applied at a points draw.
enum : int {
    // These numbers index rs_ directly and without a range check in reset_states and
    // apply_point_size, so RS_COUNT has to stay above 166.
    rs_point_size = 154, rs_point_size_min = 155, rs_point_scale_a = 158, rs_point_scale_b = 159,
    rs_point_scale_c = 160, rs_point_size_max = 166,
};

// Splits 0xAARRGGBB into the red, green, blue, alpha order OpenGL takes: 0x80FF0000 becomes 1, 0,
// 0 and about 0.502. The alpha shift needs no mask because nothing lies above the top byte.
void colour_floats(uint32_t c, float out[4]) {
    out[0] = float((c >> 16) & 255) / 255.f;
    out[1] = float((c >> 8) & 255) / 255.f;
    out[2] = float(c & 255) / 255.f;
    out[3] = float(c >> 24) / 255.f;
}

// A value without a case here blends as GL_ONE instead of being refused; set_render_state accepts
// such a value and get_render_state returns it unchanged.
GLenum blend_factor(uint32_t d3d) {
    switch (d3d) {
        case 1: return GL_ZERO;
        case 2: return GL_ONE;
        case 3: return GL_SRC_COLOR;
        case 4: return GL_ONE_MINUS_SRC_COLOR;
        case 5: return GL_SRC_ALPHA;
        case 6: return GL_ONE_MINUS_SRC_ALPHA;
        case 7: return GL_DST_ALPHA;
        case 8: return GL_ONE_MINUS_DST_ALPHA;
        case 9: return GL_DST_COLOR;
        case 10: return GL_ONE_MINUS_DST_COLOR;
        case 11: return GL_SRC_ALPHA_SATURATE;
        default: return GL_ONE;
    }
}

// Direct3D's comparison functions 1 (never) to 8 (always) are OpenGL's in the same order.
GLenum compare_func(uint32_t d3d) { return d3d >= 1 && d3d <= 8 ? GLenum(GL_NEVER + d3d - 1) : GL_ALWAYS; }

// GL_INVALID_ENUM marks an unknown type, which draw_arrays turns into ERR_INVALIDCALL. Zero could
// not be the marker because GL_POINTS is itself 0.
GLenum primitive_mode(int type) {
    switch (type) {
        case PT_POINTLIST: return GL_POINTS;
        case PT_LINELIST: return GL_LINES;
        case PT_LINESTRIP: return GL_LINE_STRIP;
        case PT_TRIANGLELIST: return GL_TRIANGLES;
        case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        case PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
        default: return GL_INVALID_ENUM;
    }
}

// Vertices that `count` primitives of the type use; 0 for an unknown type.
int primitive_vertices(int type, int count) {
    // Lists use whole groups of vertices, while strips and fans share them: 10 triangles take 30
    // vertices as a list but 12 as a strip or fan. The draw calls refuse a result of 0 or less,
    // which is how an unknown type is stopped.
    switch (type) {
        case PT_POINTLIST: return count;
        case PT_LINELIST: return count * 2;
        case PT_LINESTRIP: return count + 1;
        case PT_TRIANGLELIST: return count * 3;
        case PT_TRIANGLESTRIP:
        case PT_TRIANGLEFAN: return count + 2;
        default: return 0;
    }
}

// Where each element of a flexible vertex format lies.
struct vertex_layout {
    // Offsets are in bytes from the start of a vertex, and texSize counts floats. Absent elements
    // are -1 because 0 is a real offset. A layout with valid still false must not feed a
    // fixed-function draw, as its other fields may be half filled.
    bool valid = false;
    bool pretransformed = false;
    int position = 0;
    int normal = -1, diffuse = -1, specular = -1;
    int texCount = 0;
    int tex[8] = {};
    int texSize[8] = {};
    int size = 0;
};

// Walks the format in the fixed order in which the elements lie in memory, with offset as the
// running end. A plain position, a normal and one two-float texture set give the normal at 12, the
// set at 24 and a size of 32.
vertex_layout layout_of(unsigned fvf) {
    vertex_layout l;
    unsigned position = fvf & FVF_POSITION_MASK;
    int offset;
    if (position == FVF_XYZ) {
        offset = 12;
    } else if (position == FVF_XYZRHW) {
        offset = 16;
        l.pretransformed = true;
    } else if (position >= 0x006 && position <= 0x00E) {
        // Each blend weight adds four bytes: 0x006 gives 12 + 4 x 1 = 16 and 0x00E gives 12 + 4 x
        // 5 = 32. The weights get no field of their own; they are stepped over so that the later
        // offsets come out right.
        offset = 12 + 4 * int((position - 0x004) / 2);  // XYZB1 to XYZB5: blend weights follow
    } else {
        // No recognised position means that no offset can be worked out, so the layout goes back
        // with valid false.
        return l;
    }
    // The comma makes both assignments part of the if: the element takes the current offset, then
    // the offset moves past it. The same holds for the two colours below.
    if (fvf & FVF_NORMAL) l.normal = offset, offset += 12;
    // A per-vertex point size is not recorded, but its four bytes must be counted or the elements
    // after it would be read from the wrong place.
    if (fvf & FVF_PSIZE) offset += 4;
    if (fvf & FVF_DIFFUSE) l.diffuse = offset, offset += 4;
    if (fvf & FVF_SPECULAR) l.specular = offset, offset += 4;
    l.texCount = int((fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT);
    // tex and texSize have eight entries, so a larger count must leave before the loop writes past
    // them. The layout stays invalid.
    if (l.texCount > 8) return l;
    for (int i = 0; i < l.texCount; ++i) {
        // Each set has a two-bit size code from bit 16 upwards, and the codes are not in size
        // order: 0 means two floats, 1 three, 2 four and 3 one. Set 1 has its code in bits 18 and
        // 19, so the value 1 there gives three floats, or 12 bytes.
        static const int sizes[4] = {2, 3, 4, 1};
        l.tex[i] = offset;
        l.texSize[i] = sizes[(fvf >> (16 + 2 * i)) & 3];
        offset += 4 * l.texSize[i];
    }
    l.size = offset;
    l.valid = true;
    return l;
}

// Row-vector product a x b of two 4 x 4 matrices stored row by row.
void multiply(const float a[16], const float b[16], float out[16]) {
    // With row vectors the product applies a first and b second, hence world x view and projection
    // x shift in prepare_draw. The output is written while the inputs are still being read, so out
    // must not be the same array as a or b.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = s;
        }
}

// The fixed-function reading of a declaration: the position, normal,
// colours and texture sets by their usage index.
vertex_layout layout_of(const std::vector<vertex_element>& elements, int size) {
    vertex_layout l;
    // The layout counts as valid only if a position of three floats turns up. With another
    // position type fixed-function draws are refused, while a draw with a vertex program goes on,
    // since it reads the elements themselves.
    bool position = false;
    for (const vertex_element& e : elements) {
        switch (e.usage) {
            case DECLUSAGE_POSITION:
                position = e.type == DECLTYPE_FLOAT3;
                l.position = e.offset;
                break;
            case DECLUSAGE_NORMAL:
                if (e.type == DECLTYPE_FLOAT3) l.normal = e.offset;
                break;
            case DECLUSAGE_COLOR:
                // Usage index 0 is the diffuse colour and any other index lands in specular.
                // Colours of another type are left absent, because the fixed-function colour
                // pointers are set up for four packed bytes.
                if (e.type == DECLTYPE_D3DCOLOR) (e.usageIndex == 0 ? l.diffuse : l.specular) = e.offset;
                break;
            case DECLUSAGE_TEXCOORD:
                // The float types are numbered by size from zero, so type + 1 is the number of
                // floats: DECLTYPE_FLOAT3 gives 3. The index test keeps the writes inside the
                // eight entries of tex and texSize.
                if (e.usageIndex < 8 && e.type <= DECLTYPE_FLOAT4) {
                    l.texCount = std::max(l.texCount, int(e.usageIndex) + 1);
                    l.tex[e.usageIndex] = e.offset;
                    l.texSize[e.usageIndex] = int(e.type) + 1;
                }
                break;
            default: break;
        }
    }
    // A texture set the declaration skips reads as absent.
    for (int i = 0; i < l.texCount; ++i)
        if (l.texSize[i] == 0) l.texCount = i;
    // The size comes from the declaration, which counts up to the end of its last element. It
    // therefore also covers elements that the switch passed over.
    l.size = size;
    l.valid = position;
    return l;
}

// The elements a vertex program reads from a flexible vertex format.
std::vector<vertex_element> elements_of(const vertex_layout& l) {
    // Turns a layout back into a list of elements, so that draw_arrays can set up attributes in
    // one way whether a declaration or a vertex format is current. The type of a texture set is
    // its float count less one, the reverse of the reading above.
    std::vector<vertex_element> out;
    out.push_back({0, uint16_t(l.position), l.pretransformed ? DECLTYPE_FLOAT4 : DECLTYPE_FLOAT3, 0,
                   DECLUSAGE_POSITION, 0});
    if (l.normal >= 0) out.push_back({0, uint16_t(l.normal), DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0});
    if (l.diffuse >= 0) out.push_back({0, uint16_t(l.diffuse), DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0});
    if (l.specular >= 0) out.push_back({0, uint16_t(l.specular), DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 1});
    for (int i = 0; i < l.texCount; ++i)
        out.push_back({0, uint16_t(l.tex[i]), uint8_t(l.texSize[i] - 1), 0, DECLUSAGE_TEXCOORD, uint8_t(i)});
    return out;
}

const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Direct3D puts pixel centres on whole coordinates, OpenGL half a pixel
// further on. Its edges then fall exactly on OpenGL's centres, where the
// two disagree about which side owns them; a 1/256-pixel pull towards the
// top left makes OpenGL take the top and left edges, as Direct3D does.
constexpr float kCentre = 0.5f - 1.0f / 256.0f;
// Points and lines drawn at or up to half a pixel before a Direct3D pixel
// centre (the 2D layer puts them half a pixel up and left) light that pixel:
// the pull goes the other way for them.
constexpr float kPointCentre = 0.5f + 1.0f / 256.0f;

}  // namespace

// Returns 0 for a format that layout_of cannot read. A caller has to treat that as a failure and
// not as a stride.
int fvf_size(unsigned fvf) {
    vertex_layout l = layout_of(fvf);
    return l.valid ? l.size : 0;
}

// ---- states ----

void gl_device::reset_states() {
    // The stored states are filled first and sent to OpenGL at the end. Whatever is not named
    // below therefore defaults to 0, for example blending, fog, the alpha test and point scaling
    // off.
    std::fill(std::begin(rs_), std::end(rs_), 0u);
    rs_[RS_ZENABLE] = 1;
    rs_[RS_FILLMODE] = 3;
    rs_[RS_SHADEMODE] = 2;
    rs_[RS_ZWRITEENABLE] = 1;
    // Source 2 and destination 1 become GL_ONE and GL_ZERO, so switching blending on without
    // choosing factors still just overwrites the target.
    rs_[RS_SRCBLEND] = 2;
    rs_[RS_DESTBLEND] = 1;
    rs_[RS_CULLMODE] = 3;
    rs_[RS_ZFUNC] = 4;
    rs_[RS_ALPHAFUNC] = 8;
    rs_[RS_FOGEND] = float_bits(1.0f);
    rs_[RS_FOGDENSITY] = float_bits(1.0f);
    rs_[RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs_[RS_CLIPPING] = 1;
    rs_[RS_LIGHTING] = 1;
    rs_[RS_COLORVERTEX] = 1;
    rs_[RS_LOCALVIEWER] = 1;
    rs_[RS_COLORWRITEENABLE] = 0xF;
    rs_[rs_point_size] = rs_[rs_point_size_min] = rs_[rs_point_scale_a] = float_bits(1.0f);
    rs_[rs_point_size_max] = float_bits(64.0f);
    for (int s = 0; s < 8; ++s) {
        std::fill(std::begin(tss_[s]), std::end(tss_[s]), 0u);
        // Stage 0 multiplies its texture by the incoming colour, which on the first unit is the
        // vertex or lit colour. Stage 1 is disabled, and that also closes the stages after it in
        // prepare_draw.
        tss_[s][TSS_COLOROP] = s == 0 ? TOP_MODULATE : TOP_DISABLE;
        tss_[s][TSS_COLORARG1] = TA_TEXTURE;
        tss_[s][TSS_COLORARG2] = TA_CURRENT;
        tss_[s][TSS_ALPHAOP] = s == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        tss_[s][TSS_ALPHAARG1] = TA_TEXTURE;
        tss_[s][TSS_ALPHAARG2] = TA_CURRENT;
        tss_[s][TSS_TEXCOORDINDEX] = uint32_t(s);
        std::fill(std::begin(samp_[s]), std::end(samp_[s]), 0u);
        samp_[s][SAMP_ADDRESSU] = samp_[s][SAMP_ADDRESSV] = samp_[s][SAMP_ADDRESSW] = 1;
        // Value 1 is nearest filtering. SAMP_MIPFILTER keeps the 0 of the fill above, so mipmaps
        // are not used until they are asked for.
        samp_[s][SAMP_MAGFILTER] = samp_[s][SAMP_MINFILTER] = 1;
        samp_[s][SAMP_MAXANISOTROPY] = 1;
    }
    std::copy(identity, identity + 16, world_);
    std::copy(identity, identity + 16, view_);
    std::copy(identity, identity + 16, projection_);
    for (float* t : texture_) std::copy(identity, identity + 16, t);
    material_ = {};
    material_.diffuse[0] = material_.diffuse[1] = material_.diffuse[2] = material_.diffuse[3] = 1;
    lights_.clear();
    fvf_ = 0;
    stream_ = indices_ = 0;
    streamStride_ = 0;
    // This runs again at each reset, so the sampler objects are made once and then reused. OpenGL
    // does not hand out 0 as a sampler name, which makes a zero entry mean that none exist yet.
    if (!samplers_[0]) glGenSamplers(8, samplers_);
    for (int s = 0; s < 8; ++s) {
        // A sampler bound to a unit overrides the filter and wrap settings stored in the texture
        // itself. Sampler states thus stay with the stage when another texture is set there.
        glBindSampler(GLuint(s), samplers_[s]);
        // SAMP_MIPFILTER is missing from this list on purpose of the mapping: the minification
        // case reads both filters and sends them as one OpenGL value.
        for (int type : {SAMP_ADDRESSU, SAMP_ADDRESSV, SAMP_ADDRESSW, SAMP_MINFILTER, SAMP_MAGFILTER, SAMP_MAXANISOTROPY})
            apply_sampler(s, type);
    }
    // Must come after rs_ is filled, since some cases read a second state, such as the two blend
    // factors or the alpha function and its reference. States without a case pass through without
    // effect.
    for (int state = 0; state < RS_COUNT; ++state) apply_render_state(state);
    // Keeps the specular part of lighting out of the texture stages and adds it afterwards, so a
    // dark texture does not darken the highlights.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glHint(GL_FOG_HINT, GL_NICEST);
    // Marks what is sent at draw time as stale, so the next draws load the defaults set above into
    // OpenGL.
    transformsDirty_ = lightsDirty_ = materialDirty_ = stagesDirty_ = true;
}

void gl_device::apply_render_state(int state) {
    // Most states go straight to OpenGL. Those that depend on the vertices or on other stored
    // values only set a dirty flag here, or have no case at all, and are settled in prepare_draw
    // or apply_point_size.
    uint32_t v = rs_[state];
    switch (state) {
        case RS_ZENABLE: v ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST); break;
        case RS_FILLMODE: glPolygonMode(GL_FRONT_AND_BACK, v == 1 ? GL_POINT : v == 2 ? GL_LINE : GL_FILL); break;
        case RS_SHADEMODE: glShadeModel(v == 1 ? GL_FLAT : GL_SMOOTH); break;
        case RS_ZWRITEENABLE: glDepthMask(v ? GL_TRUE : GL_FALSE); break;
        case RS_ALPHATESTENABLE: v ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST); break;
        case RS_SRCBLEND:
        // OpenGL takes both factors in one call, so a change to either state sends the pair again
        // from rs_.
        case RS_DESTBLEND: glBlendFunc(blend_factor(rs_[RS_SRCBLEND]), blend_factor(rs_[RS_DESTBLEND])); break;
        case RS_CULLMODE:
            // Direct3D names the winding as seen on the screen, which the
            // top-row-first clip control keeps: clockwise culling drops the
            // triangles OpenGL calls clockwise.
            if (v == 2 || v == 3) {
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
                glFrontFace(v == 2 ? GL_CCW : GL_CW);
            } else {
                glDisable(GL_CULL_FACE);
            }
            break;
        case RS_ZFUNC: glDepthFunc(compare_func(v)); break;
        case RS_ALPHAREF:
        case RS_ALPHAFUNC:
            // Only the low eight bits of the reference count, scaled to 0 to 1: a reference of 128
            // becomes about 0.502. Function and reference go together in one call, so either state
            // sends both.
            glAlphaFunc(compare_func(rs_[RS_ALPHAFUNC]), float(rs_[RS_ALPHAREF] & 255) / 255.f);
            break;
        case RS_DITHERENABLE: v ? glEnable(GL_DITHER) : glDisable(GL_DITHER); break;
        case RS_ALPHABLENDENABLE: v ? glEnable(GL_BLEND) : glDisable(GL_BLEND); break;
        case RS_FOGCOLOR: {
            float c[4];
            colour_floats(v, c);
            glFogfv(GL_FOG_COLOR, c);
            break;
        }
        case RS_FOGTABLEMODE:
        case RS_FOGVERTEXMODE: {
            // A table mode wins over a vertex mode when both are set. Mode 0 selects linear here,
            // but that does not show, because prepare_draw leaves fog off while both modes are 0.
            uint32_t mode = rs_[RS_FOGTABLEMODE] ? rs_[RS_FOGTABLEMODE] : rs_[RS_FOGVERTEXMODE];
            glFogi(GL_FOG_MODE, mode == 1 ? GL_EXP : mode == 2 ? GL_EXP2 : GL_LINEAR);
            break;
        }
        case RS_FOGSTART: glFogf(GL_FOG_START, as_float(v)); break;
        case RS_FOGEND: glFogf(GL_FOG_END, as_float(v)); break;
        case RS_FOGDENSITY: glFogf(GL_FOG_DENSITY, as_float(v)); break;
        // The factor colour belongs to each texture unit's environment, so it is left to
        // apply_stage, which visits the units at the next draw.
        case RS_TEXTUREFACTOR: stagesDirty_ = true; break;
        // Switching specular off works by sending a black specular material, so the material has
        // to be sent again.
        case RS_SPECULARENABLE: materialDirty_ = true; break;
        case RS_AMBIENT: {
            float c[4];
            colour_floats(v, c);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
            break;
        }
        case RS_LOCALVIEWER: glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, v ? 1 : 0); break;
        case RS_NORMALIZENORMALS: v ? glEnable(GL_NORMALIZE) : glDisable(GL_NORMALIZE); break;
        // Bits 0 to 3 are red, green, blue and alpha. The default 0xF writes all four, and 0x7
        // leaves the target's alpha as it was.
        case RS_COLORWRITEENABLE: glColorMask(v & 1, (v >> 1) & 1, (v >> 2) & 1, (v >> 3) & 1); break;
        case RS_DEPTHBIAS: {
            float bias = as_float(v);
            if (bias != 0) {
                glEnable(GL_POLYGON_OFFSET_FILL);
                // The state holds the bias as a fraction of the depth range, while OpenGL counts
                // in depth steps: 0.0001 x 16777216 is about 1678 steps. The slope factor stays 0.
                glPolygonOffset(0, bias * 16777216.f);  // one unit is one step of a 24-bit depth
            } else {
                glDisable(GL_POLYGON_OFFSET_FILL);
            }
            break;
        }
        case RS_POINTSPRITEENABLE: {
            // A sprite spans its texture whole on every stage, as Direct3D's does.
            v ? glEnable(GL_POINT_SPRITE) : glDisable(GL_POINT_SPRITE);
            // Coordinate replacement is stored per unit, so the loop has to change the active
            // unit. The previous one is read first and put back, so a caller in the middle of
            // texture work is not disturbed.
            GLint active = GL_TEXTURE0;
            glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
            for (int unit = 0; unit < 8; ++unit) {
                glActiveTexture(GLenum(GL_TEXTURE0 + unit));
                glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, v ? GL_TRUE : GL_FALSE);
            }
            glActiveTexture(GLenum(active));
            break;
        }
        default: break;  // kept for get_render_state; applied at draw time where it matters
    }
}

void gl_device::apply_point_size() {
    // OpenGL refuses sizes of 0 or less, and non-finite ones are no size at all.
    auto size_state = [this](int state, float fallback) {
        // Anything not finite or not above 0 takes the fallback: the point size falls back to
        // 0.001 and the upper bound to 64.
        const float f = as_float(rs_[state]);
        return std::isfinite(f) && f > 0 ? f : fallback;
    };
    const float size = size_state(rs_point_size, 1e-3f), lowest = std::max(0.0f, as_float(rs_[rs_point_size_min]));
    const float highest = size_state(rs_point_size_max, 64.0f);
    // The lower bound is capped by the upper one so that the range cannot turn inside out: a
    // minimum of 100 with a maximum of 64 sends 64 for both. A minimum that is not finite counts
    // as 0.
    glPointParameterf(GL_POINT_SIZE_MIN, std::isfinite(lowest) ? std::min(lowest, highest) : 0.0f);
    glPointParameterf(GL_POINT_SIZE_MAX, highest);
    if (rs_[RS_POINTSCALEENABLE]) {
        // Direct3D: the viewport's height x size x sqrt(1 / (A + B d + C d^2)),
        // d the distance from the eye; OpenGL scales its own size by the same root.
        const float abc[3] = {as_float(rs_[rs_point_scale_a]), as_float(rs_[rs_point_scale_b]),
                              as_float(rs_[rs_point_scale_c])};
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, abc);
        // With scaling on, the size is a fraction of the viewport's height: 0.05 in a 600-pixel
        // viewport is 30 pixels before the distance is applied. This is why the size is worked out
        // at each points draw and not when the state is set.
        glPointSize(size * float(std::max(1, viewport_.bottom - viewport_.top)));
    } else {
        // The factors 1, 0, 0 make the root equal to 1 at any distance. They must be sent, or the
        // attenuation of an earlier scaled draw would still apply.
        const float none[3] = {1, 0, 0};
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, none);
        glPointSize(size);
    }
}

result gl_device::set_render_state(int state, uint32_t value) {
    // The bounds test protects rs_; a state that is in range but has no OpenGL counterpart is
    // still stored and reported as OK, so that get_render_state can return it.
    if (state < 0 || state >= RS_COUNT) return ERR_INVALIDCALL;
    rs_[state] = value;
    apply_render_state(state);
    return OK;
}

uint32_t gl_device::get_render_state(int state) const { return state >= 0 && state < RS_COUNT ? rs_[state] : 0; }

result gl_device::set_texture_stage_state(int stage, int type, uint32_t value) {
    if (stage < 0 || stage >= 8 || type < 0 || type >= TSS_COUNT) return ERR_INVALIDCALL;
    // Nothing reaches OpenGL here. A run of stage changes costs one pass over the units, at the
    // next draw.
    tss_[stage][type] = value;
    stagesDirty_ = true;
    return OK;
}

uint32_t gl_device::get_texture_stage_state(int stage, int type) const {
    return stage >= 0 && stage < 8 && type >= 0 && type < TSS_COUNT ? tss_[stage][type] : 0;
}

void gl_device::apply_sampler(int s, int type) {
    GLuint sampler = samplers_[s];
    auto wrap = [](uint32_t a) -> GLint {
        switch (a) {
            case 2: return GL_MIRRORED_REPEAT;
            case 3: return GL_CLAMP_TO_EDGE;
            case 4: return GL_CLAMP_TO_BORDER;
            default: return GL_REPEAT;
        }
    };
    switch (type) {
        case SAMP_ADDRESSU: glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(samp_[s][type])); break;
        case SAMP_ADDRESSV: glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap(samp_[s][type])); break;
        case SAMP_ADDRESSW: glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrap(samp_[s][type])); break;
        case SAMP_MAGFILTER:
            glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, samp_[s][type] >= 2 ? GL_LINEAR : GL_NEAREST);
            break;
        case SAMP_MINFILTER:
        case SAMP_MIPFILTER: {
            bool linear = samp_[s][SAMP_MINFILTER] >= 2;
            // The minification filter depends on the bound texture as well as on the states: a
            // texture with one level drops the mipmap part. prepare_draw therefore calls this
            // again when singleLevel_ changes.
            uint32_t mip = singleLevel_[s] ? 0 : samp_[s][SAMP_MIPFILTER];
            // Two states fold into one OpenGL value: a linear minification (2) with a nearest
            // mipmap (1) gives GL_LINEAR_MIPMAP_NEAREST, and without mipmaps it is plain
            // GL_LINEAR.
            GLint f = mip == 0   ? (linear ? GL_LINEAR : GL_NEAREST)
                      : mip == 1 ? (linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                 : (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
            glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, f);
            break;
        }
        case SAMP_MAXANISOTROPY:
            // maxAnisotropy_ starts at 1, and while it is 1 the parameter is not sent. Otherwise
            // the request is held to the limit: 16 on a device that allows 8 sends 8, and 0 sends
            // 1.
            if (maxAnisotropy_ > 1)
                glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                    float(std::clamp(int(samp_[s][type]), 1, maxAnisotropy_)));
            break;
        default: break;
    }
}

result gl_device::set_sampler_state(int sampler, int type, uint32_t value) {
    if (sampler < 0 || sampler >= 8 || type < 0 || type >= SAMP_COUNT) return ERR_INVALIDCALL;
    samp_[sampler][type] = value;
    apply_sampler(sampler, type);
    return OK;
}

uint32_t gl_device::get_sampler_state(int sampler, int type) const {
    return sampler >= 0 && sampler < 8 && type >= 0 && type < SAMP_COUNT ? samp_[sampler][type] : 0;
}

result gl_device::set_transform(int which, const float m[16]) {
    // Texture matrices are loaded by apply_stage and so mark the stages dirty, not the transforms.
    // Testing m in this condition sends a null texture matrix on to the refusal below.
    if (which >= TS_TEXTURE0 && which < TS_TEXTURE0 + 8 && m) {
        std::copy(m, m + 16, texture_[which - TS_TEXTURE0]);
        stagesDirty_ = true;
        return OK;
    }
    float* target = which == TS_WORLD ? world_ : which == TS_VIEW ? view_ : which == TS_PROJECTION ? projection_ : nullptr;
    if (!target || !m) return ERR_INVALIDCALL;
    std::copy(m, m + 16, target);
    transformsDirty_ = true;
    // OpenGL turns light positions into eye space at the moment they are set, using the matrix
    // loaded then. A new view makes the stored positions wrong until prepare_draw sends the lights
    // again.
    if (which == TS_VIEW) lightsDirty_ = true;
    return OK;
}

result gl_device::set_material(const material& m) {
    material_ = m;
    materialDirty_ = true;
    return OK;
}

result gl_device::set_light(int index, const light& l) {
    if (index < 0) return ERR_INVALIDCALL;
    // Replacing a light's values must not switch it on or off, so the flag of an existing entry is
    // carried over. A new light starts disabled.
    bool enabled = lights_.count(index) ? lights_[index].second : false;
    lights_[index] = {l, enabled};
    lightsDirty_ = true;
    return OK;
}

result gl_device::light_enable(int index, bool on) {
    if (index < 0) return ERR_INVALIDCALL;
    // Like Direct3D, enabling a light never set makes it the default light.
    lights_[index].second = on;
    lightsDirty_ = true;
    return OK;
}

// ---- buffers ----

bool gl_device::zeroed_bytes::allocate(size_t n) {
    // Old bytes go first, so a failed allocation leaves the object empty instead of holding its
    // former contents.
    release();
    // A buffer of exactly 65536 bytes is already mapped, and one of 65535 comes from calloc. Both
    // paths give zeroed bytes.
    if (n >= mapped_from) {
        void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return false;
        data_ = static_cast<uint8_t*>(p);
        mapped_ = true;
    } else {
        data_ = static_cast<uint8_t*>(std::calloc(n, 1));
        if (!data_) return false;
    }
    // Set only on success, and to the exact length that was mapped, because release passes it to
    // munmap.
    size_ = n;
    return true;
}

void gl_device::zeroed_bytes::release() {
    // The flag picks the matching way to give the bytes back; mixing them would corrupt the heap
    // or leak the mapping. Clearing the fields afterwards makes a second call harmless, since
    // freeing a null pointer does nothing.
    if (mapped_) munmap(data_, size_);
    else std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

result gl_device::add_buffer(int bytes, unsigned usage, unsigned fvf, pool memory, bool index, buffer_id* out) {
    if (bytes <= 0 || !out) return ERR_INVALIDCALL;
    // The buffer is built in a local first, so a failed allocation leaves no entry in the map,
    // uses up no id and does not touch *out.
    gl_buffer b;
    if (!b.bytes.allocate(size_t(bytes))) return ERR_OUTOFVIDEOMEMORY;
    b.usage = usage;
    b.fvf = fvf;
    b.memory = memory;
    b.index = index;
    *out = nextBuffer_++;
    // Moving hands over the pointer without copying the bytes. Ids start at 1, so 0 is free to
    // mean that no buffer is bound.
    buffers_[*out] = std::move(b);
    return OK;
}

result gl_device::create_vertex_buffer(int bytes, unsigned usage, unsigned fvf, pool memory, buffer_id* out) {
    return add_buffer(bytes, usage, fvf, memory, false, out);
}

result gl_device::create_index_buffer(int bytes, unsigned usage, pool memory, buffer_id* out) {
    return add_buffer(bytes, usage, 0, memory, true, out);
}

void gl_device::release_buffer(buffer_id id) {
    // Dropping the bindings keeps stream_ and indices_ from naming a buffer that is gone. A later
    // draw that needs it then fails with ERR_INVALIDCALL.
    if (stream_ == id) stream_ = 0;
    if (indices_ == id) indices_ = 0;
    buffers_.erase(id);
}

result gl_device::lock_buffer(buffer_id id, int offset, int bytes, unsigned flags, void** out) {
    auto it = buffers_.find(id);
    // A buffer takes one lock at a time; a second one is refused until unlock_buffer is called.
    if (it == buffers_.end() || !out || it->second.locked) return ERR_INVALIDCALL;
    gl_buffer& b = it->second;
    // A size of 0 locks from the offset to the end, as in Direct3D.
    if (bytes == 0 && offset >= 0 && size_t(offset) <= b.bytes.size()) bytes = int(b.bytes.size()) - offset;
    // The sum is formed in size_t after the sign tests, so two large ints cannot wrap around and
    // slip past the size check.
    if (offset < 0 || bytes < 0 || size_t(offset) + size_t(bytes) > b.bytes.size()) return ERR_INVALIDCALL;
    b.locked = true;
    // The flag is only counted. A discarding lock hands out the same bytes as any other, with
    // their old contents still in place.
    if (flags & LOCK_DISCARD) ++discardingLocks_;
    *out = b.bytes.data() + offset;
    return OK;
}

result gl_device::unlock_buffer(buffer_id id) {
    auto it = buffers_.find(id);
    if (it == buffers_.end() || !it->second.locked) return ERR_INVALIDCALL;
    // There is nothing to upload: draws read these bytes directly from client memory, so what was
    // written through the pointer is seen by the next draw.
    it->second.locked = false;
    return OK;
}

// ---- drawing ----

result gl_device::set_fvf(unsigned fvf) {
    fvf_ = fvf;
    // draw_arrays prefers a declaration over the vertex format, so the old declaration must be
    // dropped for the new format to take effect.
    declaration_ = 0;
    return OK;
}

result gl_device::set_stream_source(buffer_id id, int stride) {
    // Id 0 unbinds. The count test comes first because operator[] would otherwise add an empty
    // buffer under an unknown id. Index buffers are refused here, and set_indices refuses vertex
    // buffers.
    if (id && (!buffers_.count(id) || buffers_[id].index)) return ERR_INVALIDCALL;
    stream_ = id;
    // A stride of 0 is kept as it is; the buffer draws replace it with input_stride when they run.
    streamStride_ = stride;
    return OK;
}

result gl_device::set_indices(buffer_id id) {
    if (id && (!buffers_.count(id) || !buffers_[id].index)) return ERR_INVALIDCALL;
    indices_ = id;
    return OK;
}

void gl_device::apply_stage(int unit) {
    const uint32_t* t = tss_[unit];
    // The environment and the texture matrix belong to the active unit, so this selects where the
    // rest of the function writes.
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    float factor[4];
    colour_floats(rs_[RS_TEXTUREFACTOR], factor);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
    auto source = [](uint32_t arg) -> GLint {
        // The low four bits name the source, and the bits above them are modifiers handled by
        // operand. Sources without a case, TA_CURRENT among them, read the result of the stage
        // before.
        switch (arg & 0xF) {
            case TA_DIFFUSE: return GL_PRIMARY_COLOR;
            case TA_TEXTURE: return GL_TEXTURE;
            case TA_TFACTOR: return GL_CONSTANT;
            default: return GL_PREVIOUS;
        }
    };
    auto operand = [](uint32_t arg, bool alpha) -> GLint {
        bool complement = arg & TA_COMPLEMENT;
        // An alpha combiner accepts only alpha operands, so the alpha group always takes this
        // branch. A colour argument takes it when its alpha is to be spread over the three
        // channels.
        if (alpha || (arg & TA_ALPHAREPLICATE)) return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    };
    // One channel group (colour or alpha) of the stage as a combiner.
    auto combine = [&](uint32_t op, uint32_t arg1, uint32_t arg2, bool alpha) {
        GLenum combineName = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
        GLenum src0 = alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB, src1 = alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB;
        GLenum src2 = alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB;
        GLenum op0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB, op1 = alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB;
        GLenum op2 = alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB;
        GLenum scaleName = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
        // Plain modulation is the starting point, so TOP_MODULATE needs no case, and an operation
        // not listed below is drawn as a modulation too.
        GLint mode = GL_MODULATE;
        float scale = 1;
        uint32_t first = arg1, second = arg2;
        // The third source matters only to GL_INTERPOLATE, which computes first x a + second x (1
        // - a) with a taken from here. With a = 0.25 the result is a quarter of the first argument
        // and three quarters of the second.
        GLint blendSource = GL_PREVIOUS;
        switch (op) {
            case TOP_DISABLE:  // a disabled alpha stage passes the current value on
                mode = GL_REPLACE, first = TA_CURRENT;
                break;
            case TOP_SELECTARG1: mode = GL_REPLACE; break;
            case TOP_SELECTARG2: mode = GL_REPLACE, first = arg2; break;
            case TOP_MODULATE2X: scale = 2; break;
            case TOP_MODULATE4X: scale = 4; break;
            case TOP_ADD: mode = GL_ADD; break;
            case TOP_ADDSIGNED: mode = GL_ADD_SIGNED; break;
            case TOP_ADDSIGNED2X: mode = GL_ADD_SIGNED, scale = 2; break;
            case TOP_SUBTRACT: mode = GL_SUBTRACT; break;
            case TOP_BLENDDIFFUSEALPHA: mode = GL_INTERPOLATE, blendSource = GL_PRIMARY_COLOR; break;
            case TOP_BLENDTEXTUREALPHA: mode = GL_INTERPOLATE, blendSource = GL_TEXTURE; break;
            case TOP_BLENDFACTORALPHA: mode = GL_INTERPOLATE, blendSource = GL_CONSTANT; break;
            case TOP_BLENDCURRENTALPHA: mode = GL_INTERPOLATE, blendSource = GL_PREVIOUS; break;
            default: break;
        }
        glTexEnvi(GL_TEXTURE_ENV, combineName, mode);
        glTexEnvi(GL_TEXTURE_ENV, src0, source(first));
        glTexEnvi(GL_TEXTURE_ENV, op0, operand(first, alpha));
        glTexEnvi(GL_TEXTURE_ENV, src1, source(second));
        glTexEnvi(GL_TEXTURE_ENV, op1, operand(second, alpha));
        glTexEnvi(GL_TEXTURE_ENV, src2, blendSource);
        glTexEnvi(GL_TEXTURE_ENV, op2, GL_SRC_ALPHA);
        // Sent even when it is 1, since the unit would otherwise keep the factor 2 or 4 of an
        // earlier operation.
        glTexEnvf(GL_TEXTURE_ENV, scaleName, scale);
    };
    combine(t[TSS_COLOROP], t[TSS_COLORARG1], t[TSS_COLORARG2], false);
    combine(t[TSS_ALPHAOP], t[TSS_ALPHAARG1], t[TSS_ALPHAARG2], true);
    // The texture matrix while the stage asks for two transformed
    // coordinates. Direct3D pads (u, v) as (u, v, 1, 0), so its third row
    // shifts; OpenGL pads (s, t, 0, 1), so that row moves to the fourth
    // column here, and the output keeps q = 1 (no projective divide).
    glMatrixMode(GL_TEXTURE);
    if (t[TSS_TEXTURETRANSFORMFLAGS] == 2) {
        const float* m = texture_[unit];
        // Read by columns, this gives u' = m[0] u + m[4] v + m[8], and v' likewise from m[1], m[5]
        // and m[9]. With a scale of 2 and a shift of 0.25, u = 0.5 becomes 1.25.
        const float g[16] = {m[0], m[1], 0, 0, m[4], m[5], 0, 0, 0, 0, 0, 0, m[8], m[9], 0, 1};
        glLoadMatrixf(g);
    } else {
        glLoadIdentity();
    }
    // The matrix mode and the active unit are left at model-view and unit 0, so code that follows
    // does not load into a texture matrix by accident.
    glMatrixMode(GL_MODELVIEW);
    glActiveTexture(GL_TEXTURE0);
}

void gl_device::prepare_draw(unsigned fvf, bool pretransformed) {
    // Textures: a stage draws while it and every stage before it are enabled
    // and it has a texture; OpenGL bypasses a unit without one.
    bool open = true;
    // States are kept for eight stages, but drawing uses the first four. Once open turns false it
    // stays false, so disabling stage 1 also shuts off stages 2 and 3 whatever they hold.
    for (int unit = 0; unit < 4; ++unit) {
        open = open && tss_[unit][TSS_COLOROP] != TOP_DISABLE;
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        const gl_surface* bound = open ? find(stageTextures_[size_t(unit)]) : nullptr;
        GLenum target = bound ? bound->target() : 0;
        if (const bool single = bound && bound->desc.levels <= 1; single != singleLevel_[unit]) {
            // The flag must change before the call, because apply_sampler reads it to pick the
            // filter. The sampler is touched only when the answer differs from the last draw.
            singleLevel_[unit] = single;
            apply_sampler(unit, SAMP_MINFILTER);
        }
        // A unit with several targets enabled uses just one of them by OpenGL's own precedence, so
        // the other two have to be switched off when the kind of texture changes.
        for (GLenum t : {GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_3D), GLenum(GL_TEXTURE_CUBE_MAP)})
            if (t == target)
                glEnable(t);
            else
                glDisable(t);
    }
    glActiveTexture(GL_TEXTURE0);
    if (stagesDirty_) {
        for (int unit = 0; unit < 4; ++unit) apply_stage(unit);
        stagesDirty_ = false;
    }

    bool lit = rs_[RS_LIGHTING] && !pretransformed;
    if (lit) {
        glEnable(GL_LIGHTING);
    } else {
        glDisable(GL_LIGHTING);
    }
    if (lit && rs_[RS_COLORVERTEX] && (fvf & FVF_DIFFUSE)) {
        // The tracked property is chosen before tracking is enabled. In the other order the
        // current colour would at once be written into OpenGL's default choice, ambient as well as
        // diffuse.
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_COLOR_MATERIAL);
    }
    uint32_t fogMode = rs_[RS_FOGTABLEMODE] ? rs_[RS_FOGTABLEMODE] : rs_[RS_FOGVERTEXMODE];
    // The fog states have been sent already; this decides per draw whether they apply. Fog needs a
    // mode besides its enable state, and screen-space vertices are drawn without it.
    if (rs_[RS_FOGENABLE] && fogMode != 0 && !pretransformed)
        glEnable(GL_FOG);
    else
        glDisable(GL_FOG);
    // Specular is added after texturing: with lighting through the separate
    // specular colour, without it from the vertices' specular colour.
    if (!lit && rs_[RS_SPECULARENABLE] && (fvf & FVF_SPECULAR))
        glEnable(GL_COLOR_SUM);
    else
        glDisable(GL_COLOR_SUM);

    if (materialDirty_ && lit) {
        // A copy is changed, so material_ keeps its specular colour for the time when specular is
        // enabled again. The flag stays set through unlit draws, and the first lit one sends the
        // material.
        material m = material_;
        if (!rs_[RS_SPECULARENABLE]) std::fill(std::begin(m.specular), std::end(m.specular), 0.f);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.specular);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.emissive);
        // OpenGL accepts exponents from 0 to 128 and raises an error outside that range, so a
        // power of 200 is sent as 128.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.power, 0.f, 128.f));
        materialDirty_ = false;
    }

    if (pretransformed) {
        // Screen-space vertices: clip coordinates are made on the CPU over
        // the whole target; the viewport still clips them.
        gl_surface* t = find(target_);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // draw_arrays computes the clip coordinates against the size of the whole target, so the
        // viewport must cover it. The scissor then cuts the drawing down to the real viewport.
        glViewport(0, 0, t->desc.width, t->desc.height);
        glDepthRange(0, 1);
        glEnable(GL_SCISSOR_TEST);
        glScissor(viewport_.left, viewport_.top, viewport_.right - viewport_.left, viewport_.bottom - viewport_.top);
        // Both matrices were replaced by the identity, so the next ordinary draw has to load them
        // again. finish_draw restores the viewport, depth range and scissor.
        transformsDirty_ = true;
        return;
    }
    if (lit && lightsDirty_) {
        glMatrixMode(GL_MODELVIEW);
        // Light positions are given in world space, and OpenGL multiplies them by the current
        // model-view matrix as they are set. That matrix must hold the view alone here, without
        // the world transform.
        glLoadMatrixf(view_);
        GLint maxLights = 8;
        // Lights with an index at or above OpenGL's limit stay in lights_ but do not reach the
        // draw. Indices below it without an enabled entry are switched off.
        glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
        for (int i = 0; i < maxLights; ++i) {
            GLenum id = GLenum(GL_LIGHT0 + i);
            auto it = lights_.find(i);
            if (it == lights_.end() || !it->second.second) {
                glDisable(id);
                continue;
            }
            const light& l = it->second.first;
            glEnable(id);
            glLightfv(id, GL_DIFFUSE, l.diffuse);
            glLightfv(id, GL_SPECULAR, l.specular);
            glLightfv(id, GL_AMBIENT, l.ambient);
            if (l.type == 3) {
                // Direct3D gives the direction the light travels; OpenGL the way to the light.
                float towards[4] = {-l.direction[0], -l.direction[1], -l.direction[2], 0};
                glLightfv(id, GL_POSITION, towards);
                // The attenuation and cut-off stay in the light from its earlier use, so a
                // directional light resets them. The fourth component 0 of the position is what
                // makes it directional.
                glLightf(id, GL_CONSTANT_ATTENUATION, 1);
                glLightf(id, GL_LINEAR_ATTENUATION, 0);
                glLightf(id, GL_QUADRATIC_ATTENUATION, 0);
                glLightf(id, GL_SPOT_CUTOFF, 180);
            } else {
                float at[4] = {l.position[0], l.position[1], l.position[2], 1};
                glLightfv(id, GL_POSITION, at);
                glLightf(id, GL_CONSTANT_ATTENUATION, l.attenuation0);
                glLightf(id, GL_LINEAR_ATTENUATION, l.attenuation1);
                glLightf(id, GL_QUADRATIC_ATTENUATION, l.attenuation2);
                if (l.type == 2) {
                    glLightfv(id, GL_SPOT_DIRECTION, l.direction);
                    // phi is the full cone angle in radians, and OpenGL wants half of it in
                    // degrees: 1.0472 (60 degrees) gives 30. The clamp keeps to the range OpenGL
                    // allows for a spotlight; 180 is its separate value for no cone.
                    glLightf(id, GL_SPOT_CUTOFF, std::clamp(l.phi * 0.5f * 57.29578f, 0.f, 90.f));
                    glLightf(id, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.f, 128.f));
                } else {
                    glLightf(id, GL_SPOT_CUTOFF, 180);
                }
            }
        }
        lightsDirty_ = false;
        // Sending the lights overwrote the model-view matrix with the view, so the block below
        // must run. This is why lights come before transforms.
        transformsDirty_ = true;
    }
    if (transformsDirty_) {
        // Direct3D's row-vector matrices load as they are (OpenGL reads them
        // by columns). The projection is followed by a half-pixel shift that
        // puts Direct3D's pixel centres on OpenGL's.
        int w = std::max(1, viewport_.right - viewport_.left), h = std::max(1, viewport_.bottom - viewport_.top);
        // The bottom row adds a multiple of w, which the perspective divide turns into a fixed
        // shift. For a width of 800 it is 2 x 0.49609375 / 800, about 0.00124, or just under half
        // a pixel. The viewport's size is part of this, so a new size makes the loaded projection
        // stale.
        float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2 * kCentre / float(w), -2 * kCentre / float(h), 0, 1};
        float projection[16], modelview[16];
        multiply(projection_, shift, projection);
        multiply(world_, view_, modelview);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelview);
        transformsDirty_ = false;
    }
}

void gl_device::finish_draw(bool pretransformed) {
    // Undoes what prepare_draw set for screen-space vertices; an ordinary draw left the viewport
    // alone. It must follow the draw itself, which still needs the wide viewport and the scissor.
    if (!pretransformed) return;
    glDisable(GL_SCISSOR_TEST);
    glViewport(viewport_.left, viewport_.top, viewport_.right - viewport_.left, viewport_.bottom - viewport_.top);
    glDepthRange(minZ_, maxZ_);
}

result gl_device::draw_arrays(int type, unsigned fvf, const uint8_t* vertices, int stride, int firstVertex,
                              int vertexCount, const uint16_t* indices, int indexCount) {
    GLenum mode = primitive_mode(type);
    const gl_declaration* declared = nullptr;
    // A current declaration takes precedence over the vertex format. If its id is no longer known,
    // the format is used.
    if (declaration_) {
        auto it = declarations_.find(declaration_);
        if (it != declarations_.end()) declared = &it->second;
    }
    vertex_layout l = declared ? layout_of(declared->elements, declared->size) : layout_of(fvf);
    bool programmed = vertexProgram_ != 0;
    // A vertex program may draw with a layout the fixed pipeline cannot read, so an invalid layout
    // is refused only without one. Leaving here, before OpenGL is touched, means a refused draw
    // changes no state.
    if (mode == GL_INVALID_ENUM || (!l.valid && !programmed) || !vertices || vertexCount <= 0) return ERR_INVALIDCALL;
    if (mode == GL_POINTS) apply_point_size();
    // A missing stride means tightly packed vertices, as the layout describes them.
    if (stride <= 0) stride = l.size;
    // A vertex never reaches past its stride: the last one would be read past the end.
    if (stride < l.size) return ERR_INVALIDCALL;
    if (programmed) {
        // The vertex program reads every element through its attribute.
        l.pretransformed = false;
        prepare_draw(l.diffuse >= 0 ? unsigned(FVF_DIFFUSE) : 0u, false);
        // A fixed-function draw leaves its arrays enabled with pointers to its own vertices, which
        // may since have been freed. They are switched off so this draw does not fetch through
        // them.
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        for (int unit = 0; unit < 4; ++unit) {
            glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glClientActiveTexture(GL_TEXTURE0);
        std::vector<vertex_element> elements = declared ? declared->elements : elements_of(l);
        for (const vertex_element& e : elements) {
            int location = attribute_location(e.usage, e.usageIndex);
            if (location < 0) continue;
            const uint8_t* at = vertices + e.offset;
            switch (e.type) {
                case DECLTYPE_D3DCOLOR:
                    // Direct3D's packed colour lies in memory as blue, green, red, alpha, and
                    // GL_BGRA reads it in that order. Normalising turns 255 into 1.0; the byte
                    // type below is not normalised, so a 7 arrives as 7.0.
                    glVertexAttribPointer(GLuint(location), GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at);
                    break;
                case DECLTYPE_UBYTE4:
                    glVertexAttribPointer(GLuint(location), 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, at);
                    break;
                default:
                    glVertexAttribPointer(GLuint(location), int(e.type) + 1, GL_FLOAT, GL_FALSE, stride, at);
                    break;
            }
            glEnableVertexAttribArray(GLuint(location));
            // The mask remembers what to switch off after the draw. The clean-up loop looks at
            // locations 0 to 15, so a location must stay below 16.
            enabledAttributes_ |= 1u << location;
        }
        // The half-pixel pull of the fixed-function projection, as a
        // viewport moved by a fraction of a pixel: programmed and
        // fixed-function draws cover the same pixels.
        bool shifted = epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_viewport_array");
        // Plain glViewport takes whole numbers and could not express the fraction, hence the
        // indexed form. Where it is not available the draw goes ahead without the shift.
        if (shifted)
            glViewportIndexedf(0, float(viewport_.left) + kCentre, float(viewport_.top) + kCentre,
                               float(viewport_.right - viewport_.left), float(viewport_.bottom - viewport_.top));
        ++drawCalls_;
        if (indices)
            glDrawElements(mode, indexCount, GL_UNSIGNED_SHORT, indices);
        else
            glDrawArrays(mode, firstVertex, vertexCount);
        if (shifted)
            glViewport(viewport_.left, viewport_.top, viewport_.right - viewport_.left,
                       viewport_.bottom - viewport_.top);
        // Generic attributes left enabled would be fetched by the next fixed-function draw from
        // this draw's memory.
        for (int location = 0; location < 16; ++location)
            if (enabledAttributes_ & (1u << location)) glDisableVertexAttribArray(GLuint(location));
        enabledAttributes_ = 0;
        return OK;
    }
    prepare_draw(declared ? (l.diffuse >= 0 ? unsigned(FVF_DIFFUSE) : 0u) : fvf, l.pretransformed);

    const uint8_t* base = vertices;
    if (l.pretransformed) {
        gl_surface* t = find(target_);
        float w = float(t->desc.width), h = float(t->desc.height);
        const float centre = mode == GL_POINTS || mode == GL_LINES || mode == GL_LINE_STRIP ? kPointCentre : kCentre;
        // Sized up to the last vertex so that vertex i sits at the same index here as in the
        // caller's data; colours and texture coordinates are still read from there. For vertices
        // 100 to 103 there is room for 104, and the first 100 are not filled.
        clip_.resize(size_t(firstVertex + vertexCount) * 4);
        for (int i = firstVertex; i < firstVertex + vertexCount; ++i) {
            float v[4];
            std::memcpy(v, base + size_t(i) * size_t(stride), 16);
            // The fourth float is 1 / w. Multiplying x, y and z by w lets OpenGL's divide bring
            // back the screen position while textures keep their perspective. A stored 0 would
            // divide by zero and counts as w = 1.
            float wc = v[3] != 0 ? 1.f / v[3] : 1.f;
            float* c = &clip_[size_t(i) * 4];
            // Maps pixels to -1 to 1: x = 0 on a 640-pixel target with kCentre gives about
            // -0.99845, just left of the centre of the first pixel. The row below is flipped
            // because y grows downwards on the screen.
            c[0] = ((v[0] + centre) * 2.f / w - 1.f) * wc;
            c[1] = (1.f - (v[1] + centre) * 2.f / h) * wc;
            c[2] = v[2] * wc;
            c[3] = wc;
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        // The positions are packed on their own, so their stride is 0, while the other arrays keep
        // the caller's stride. OpenGL reads clip_ during the draw, so it must not be resized
        // before then.
        glVertexPointer(4, GL_FLOAT, 0, clip_.data());
    } else {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, base + l.position);
    }
    if (l.normal >= 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, base + l.normal);
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        // Without normals the last one set would stay in force. A zero normal makes the diffuse
        // and specular terms vanish, leaving ambient and emissive light.
        glNormal3f(0, 0, 0);
    }
    if (l.diffuse >= 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + l.diffuse);
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        // Vertices without a colour count as opaque white. It must be set each time, because the
        // current colour is undefined after a draw that used a colour array.
        glColor4f(1, 1, 1, 1);
    }
    if (l.specular >= 0) {
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + l.specular);
    } else {
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    }
    for (int unit = 0; unit < 4; ++unit) {
        glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
        // The stage chooses its coordinate set, so two stages can share one: index 0 on stage 1
        // reads set 0 again. The mask keeps the low three bits, which hold the set's number.
        int set = int(tss_[unit][TSS_TEXCOORDINDEX] & 7);
        if (set < l.texCount) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(l.texSize[set], GL_FLOAT, stride, base + l.tex[set]);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    glClientActiveTexture(GL_TEXTURE0);

    ++drawCalls_;
    if (indices)
        glDrawElements(mode, indexCount, GL_UNSIGNED_SHORT, indices);
    else
        glDrawArrays(mode, firstVertex, vertexCount);
    finish_draw(l.pretransformed);
    return OK;
}

result gl_device::draw_primitive(int type, int startVertex, int count) {
    auto it = buffers_.find(stream_);
    int n = primitive_vertices(type, count);
    if (it == buffers_.end() || n <= 0 || startVertex < 0) return ERR_INVALIDCALL;
    int stride = streamStride_ > 0 ? streamStride_ : input_stride();
    // The end of the last vertex must lie inside the buffer. Two listed triangles from vertex 100
    // at a stride of 32 need 106 x 32 = 3392 bytes.
    if (stride <= 0 || size_t(startVertex + n) * size_t(stride) > it->second.bytes.size()) return ERR_INVALIDCALL;
    return draw_arrays(type, fvf_, it->second.bytes.data(), stride, startVertex, n, nullptr, 0);
}

result gl_device::draw_indexed_primitive(int type, int baseVertex, int minIndex, int numVertices, int startIndex,
                                         int count) {
    auto vb = buffers_.find(stream_);
    auto ib = buffers_.find(indices_);
    int n = primitive_vertices(type, count);
    if (vb == buffers_.end() || ib == buffers_.end() || n <= 0 || startIndex < 0 || baseVertex < 0 ||
        minIndex < 0 || numVertices <= 0)
        return ERR_INVALIDCALL;
    int stride = streamStride_ > 0 ? streamStride_ : input_stride();
    // Indices are 16 bits wide, so the buffer holds half as many of them as it has bytes.
    // startIndex likewise counts indices, not bytes.
    size_t indexCount = ib->second.bytes.size() / 2;
    if (stride <= 0 || size_t(startIndex) + size_t(n) > indexCount) return ERR_INVALIDCALL;
    const auto* indices = reinterpret_cast<const uint16_t*>(ib->second.bytes.data()) + startIndex;
    // Every index must stay inside the vertex buffer: a bad index is refused
    // instead of reading past it.
    size_t vertexCount = vb->second.bytes.size() / size_t(stride);
    // The vertex range comes from the indices themselves; minIndex and numVertices are only
    // checked for sign. With a base vertex of 100 and a highest index of 20, the buffer must hold
    // at least 121 vertices.
    int highest = 0;
    for (int i = 0; i < n; ++i) highest = std::max(highest, int(indices[i]));
    if (size_t(baseVertex) + size_t(highest) >= vertexCount) return ERR_INVALIDCALL;
    // The base vertex goes into the pointer, so the indices can be passed on unchanged. Vertex 0
    // of the draw is then vertex baseVertex of the buffer, and highest + 1 vertices are enough to
    // cover the indices.
    const uint8_t* base = vb->second.bytes.data() + size_t(baseVertex) * size_t(stride);
    return draw_arrays(type, fvf_, base, stride, 0, highest + 1, indices, n);
}

result gl_device::draw_primitive_up(int type, int count, const void* vertices, int stride) {
    int n = primitive_vertices(type, count);
    if (n <= 0) return ERR_INVALIDCALL;
    // Unset before draw_arrays checks the vertices pointer and the stride, so the stream is gone
    // even when the draw is then refused.
    stream_ = 0;  // as Direct3D, a draw from memory unsets stream 0
    return draw_arrays(type, fvf_, static_cast<const uint8_t*>(vertices), stride, 0, n, nullptr, 0);
}

result gl_device::draw_indexed_primitive_up(int type, int minIndex, int numVertices, int count,
                                            const uint16_t* indices, const void* vertices, int stride) {
    int n = primitive_vertices(type, count);
    if (n <= 0 || !indices || numVertices <= 0 || minIndex < 0) return ERR_INVALIDCALL;
    // An index at or past the end of the stated range would read beyond the caller's vertices, so
    // the whole draw is refused before a binding changes.
    for (int i = 0; i < n; ++i)
        if (indices[i] >= minIndex + numVertices) return ERR_INVALIDCALL;
    stream_ = 0;
    indices_ = 0;
    // The vertices pointer stands for vertex 0, not for minIndex, so the count runs to the end of
    // the range: minIndex 10 with 20 vertices passes 30.
    return draw_arrays(type, fvf_, static_cast<const uint8_t*>(vertices), stride, 0, minIndex + numVertices, indices,
                       n);
}

}  // namespace gpu
