// The device layer's programmable stages: vertex declarations, GLSL
// programs of one stage each (separable, bound through a program pipeline
// so that the other stage may run fixed-function, as in Direct3D), their
// constant tables by name, and cube textures.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/gpu/gl_device.h"

namespace gpu {

namespace {

// One row ties a declaration's usage and index to the name a vertex text declares and to the
// generic location that name gets before linking. The lookups below and create_program read the
// same rows, so a change here moves both together.
struct attribute_slot {
    int usage;
    int usageIndex;
    const char* name;
    int location;
};

// Location 0 is the position: in a compatibility context it is also what
// starts a vertex.
constexpr attribute_slot attribute_table[] = {
    {DECLUSAGE_POSITION, 0, "a_position", 0},     {DECLUSAGE_BLENDWEIGHT, 0, "a_blendweight", 1},
    {DECLUSAGE_BLENDINDICES, 0, "a_blendindices", 2}, {DECLUSAGE_NORMAL, 0, "a_normal", 3},
    {DECLUSAGE_PSIZE, 0, "a_psize", 4},           {DECLUSAGE_COLOR, 0, "a_color0", 5},
    {DECLUSAGE_COLOR, 1, "a_color1", 6},          {DECLUSAGE_TEXCOORD, 0, "a_texcoord0", 8},
    {DECLUSAGE_TEXCOORD, 1, "a_texcoord1", 9},    {DECLUSAGE_TEXCOORD, 2, "a_texcoord2", 10},
    {DECLUSAGE_TEXCOORD, 3, "a_texcoord3", 11},   {DECLUSAGE_TEXCOORD, 4, "a_texcoord4", 12},
    {DECLUSAGE_TEXCOORD, 5, "a_texcoord5", 13},   {DECLUSAGE_TEXCOORD, 6, "a_texcoord6", 14},
    {DECLUSAGE_TEXCOORD, 7, "a_texcoord7", 15},   {DECLUSAGE_TANGENT, 0, "a_tangent", 7},
    {DECLUSAGE_BINORMAL, 0, "a_binormal", 4},
};

// The pointer leads into the constant table and stays valid for the whole run. Null means the pair
// has no attribute, which create_vertex_declaration takes as a reason to refuse the element.
const attribute_slot* find_attribute(int usage, int usageIndex) {
    for (const attribute_slot& a : attribute_table)
        if (a.usage == usage && a.usageIndex == usageIndex) return &a;
    return nullptr;
}

// Components, their OpenGL type and bytes of an element type; 0 components for an unknown type.
struct element_format {
    // For DECLTYPE_D3DCOLOR this holds GL_BGRA instead of a count, so sizes must be worked out
    // from `bytes` and not from this field.
    int components = 0;
    GLenum type = GL_FLOAT;
    bool normalized = false;
    int bytes = 0;
};

element_format format_of(uint8_t type) {
    switch (type) {
        case DECLTYPE_FLOAT1: return {1, GL_FLOAT, false, 4};
        case DECLTYPE_FLOAT2: return {2, GL_FLOAT, false, 8};
        case DECLTYPE_FLOAT3: return {3, GL_FLOAT, false, 12};
        case DECLTYPE_FLOAT4: return {4, GL_FLOAT, false, 16};
        // OpenGL accepts GL_BGRA as the size of an attribute, but only with normalized data. It
        // then reads the bytes B, G, R, A and hands the shader red first, each channel scaled to 0
        // to 1.
        case DECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, true, 4};
        // Not normalized: a byte of 3 reaches the shader as 3.0, which is what a blend index
        // needs.
        case DECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, false, 4};
        default: return {};
    }
}

// The entry name is pasted into a #define, so only letters, digits and underscores pass, with no
// digit in front. The casts matter because the ctype functions are undefined for negative char
// values.
bool is_identifier(const char* text) {
    if (!text || !*text || std::isdigit(static_cast<unsigned char>(*text))) return false;
    for (const char* c = text; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_') return false;
    return true;
}

// The info log of a shader or a program object.
template <class Length, class Read>
std::string info_log(GLuint object, Length length, Read read) {
    // OpenGL counts the terminator in this length and gives 0 when there is no log. The buffer
    // therefore has at least one byte, and the text is cut at its first zero afterwards.
    GLint size = 0;
    length(object, GL_INFO_LOG_LENGTH, &size);
    std::string text(size_t(std::max(size, 1)), '\0');
    read(object, GLsizei(text.size()), nullptr, text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string shader_log(GLuint shader) { return info_log(shader, glGetShaderiv, glGetShaderInfoLog); }
std::string program_log(GLuint program) { return info_log(program, glGetProgramiv, glGetProgramInfoLog); }

}  // namespace

const char* attribute_name(int usage, int usageIndex) {
    const attribute_slot* a = find_attribute(usage, usageIndex);
    return a ? a->name : nullptr;
}

int attribute_location(int usage, int usageIndex) {
    const attribute_slot* a = find_attribute(usage, usageIndex);
    return a ? a->location : -1;
}

// ---- constant tables ----

const constant_table::slot& constant_table::find(const char* name) {
    static const slot none;
    if (!program_ || !name) return none;
    std::string_view key(name);
    // The binary search also yields the place where a missing name belongs. Inserting at `it` at
    // the end keeps the cache sorted without another search.
    auto it = std::lower_bound(cache_.begin(), cache_.end(), key,
                               [](const auto& entry, std::string_view k) { return entry.first < k; });
    if (it != cache_.end() && it->first == key) return it->second;
    // A name seen for the first time: the whole constant, or one element "base[i]".
    slot found;
    std::string_view base = key;
    long index = 0;
    size_t open = key.find('[');
    bool wellFormed = true;
    if (open != std::string_view::npos) {
        base = key.substr(0, open);
        std::string_view digits = key.substr(open + 1);
        // The closing bracket is counted here, so an index has one to seven digits and fits a
        // long. For "c[12]" the base is "c" and these characters are "12]".
        wellFormed = digits.size() >= 2 && digits.back() == ']' && digits.size() <= 8;
        digits.remove_suffix(1);
        for (char c : digits) wellFormed = wellFormed && std::isdigit(static_cast<unsigned char>(c));
        if (wellFormed) index = std::strtol(std::string(digits).c_str(), nullptr, 10);
    }
    for (const auto& [uniformName, u] : uniforms_) {
        // A uniform that is no array has size 1, so "name[0]" finds it as well as "name" does.
        // With size 8, "c[7]" passes and "c[8]" is refused.
        if (!wellFormed || uniformName != base || index >= u.size) continue;
        found.type = u.type;
        // Element 0 shares the location recorded for the base name. Other elements are asked for
        // by their full name, since their locations are not worked out from the base.
        found.location = index == 0 ? u.location : glGetUniformLocation(program_, std::string(key).c_str());
    }
    return cache_.insert(it, {std::string(key), found})->second;
}

bool constant_table::has(const char* name) { return find(name).location >= 0; }

result constant_table::set_float(const char* name, float value) {
    if (!program_) return OK;
    const slot& s = find(name);
    if (s.location < 0) return ERR_INVALIDCALL;
    switch (s.type) {
        case GL_FLOAT: glProgramUniform1f(program_, s.location, value); return OK;
        case GL_BOOL:
        // The conversion cuts towards zero, so 2.7 is stored as 2.
        case GL_INT: glProgramUniform1i(program_, s.location, int(value)); return OK;
        default: return ERR_INVALIDCALL;
    }
}

result constant_table::set_bool(const char* name, bool value) {
    if (!program_) return OK;
    const slot& s = find(name);
    if (s.location < 0) return ERR_INVALIDCALL;
    switch (s.type) {
        case GL_BOOL:
        case GL_INT: glProgramUniform1i(program_, s.location, value ? 1 : 0); return OK;
        case GL_FLOAT: glProgramUniform1f(program_, s.location, value ? 1.f : 0.f); return OK;
        default: return ERR_INVALIDCALL;
    }
}

// The caller passes four floats whatever the uniform's size; a shorter vector takes the leading
// ones and ignores the rest. The count of 1 means that naming a whole array sets its first element
// only.
result constant_table::set_vector(const char* name, const float value[4]) {
    if (!program_) return OK;
    const slot& s = find(name);
    if (s.location < 0 || !value) return ERR_INVALIDCALL;
    switch (s.type) {
        case GL_FLOAT_VEC4: glProgramUniform4fv(program_, s.location, 1, value); return OK;
        case GL_FLOAT_VEC3: glProgramUniform3fv(program_, s.location, 1, value); return OK;
        case GL_FLOAT_VEC2: glProgramUniform2fv(program_, s.location, 1, value); return OK;
        case GL_FLOAT: glProgramUniform1f(program_, s.location, value[0]); return OK;
        default: return ERR_INVALIDCALL;
    }
}

result constant_table::set_matrix(const char* name, const float m[16]) {
    if (!program_) return OK;
    const slot& s = find(name);
    if (s.location < 0 || !m) return ERR_INVALIDCALL;
    // The floats come row by row; OpenGL reads them so with the transpose flag.
    switch (s.type) {
        case GL_FLOAT_MAT4: glProgramUniformMatrix4fv(program_, s.location, 1, GL_TRUE, m); return OK;
        case GL_FLOAT_MAT3: {
            // Takes the upper left 3 by 3 part, still row by row: the fourth float of each row
            // (m[3], m[7], m[11]) and the whole last row are dropped.
            const float upper[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
            glProgramUniformMatrix3fv(program_, s.location, 1, GL_TRUE, upper);
            return OK;
        }
        default: return ERR_INVALIDCALL;
    }
}

// `count` is zeroed before any check, so a refused call leaves it at 0. Unlike the setters, which
// answer OK on an empty table, a read has nothing to give there and is refused.
result constant_table::get(const char* name, float out[16], int* count) {
    if (count) *count = 0;
    if (!program_ || !out) return ERR_INVALIDCALL;
    const slot& s = find(name);
    if (s.location < 0) return ERR_INVALIDCALL;
    int n = 0;
    switch (s.type) {
        case GL_FLOAT: n = 1; break;
        case GL_FLOAT_VEC2: n = 2; break;
        case GL_FLOAT_VEC3: n = 3; break;
        case GL_FLOAT_VEC4: n = 4; break;
        case GL_FLOAT_MAT4: n = 16; break;
        case GL_BOOL:
        // Integers and booleans are read as integers and widened to one float, so the caller gets
        // floats for every type accepted here.
        case GL_INT: {
            GLint v = 0;
            glGetUniformiv(program_, s.location, &v);
            out[0] = float(v);
            if (count) *count = 1;
            return OK;
        }
        default: return ERR_INVALIDCALL;
    }
    float held[16] = {};
    glGetUniformfv(program_, s.location, held);
    if (n == 16) {
        // OpenGL gives the columns; the setter took the rows.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) out[r * 4 + c] = held[c * 4 + r];
    } else {
        std::copy(held, held + n, out);
    }
    if (count) *count = n;
    return OK;
}

// ---- vertex declarations ----

result gl_device::create_vertex_declaration(const vertex_element* elements, declaration_id* out) {
    if (!elements || !out) return ERR_INVALIDCALL;
    gl_declaration d;
    for (int i = 0;; ++i) {
        const vertex_element& e = elements[i];
        // The end marker is tested before the limit, so sixteen elements followed by the marker
        // are accepted, while a seventeenth element is refused.
        if (e.stream == 0xFF) break;
        if (i >= max_vertex_elements || e.stream != 0 || !format_of(e.type).bytes ||
            !find_attribute(e.usage, e.usageIndex))
            return ERR_INVALIDCALL;
        d.elements.push_back(e);
        // The size is the furthest end of any element, not the sum, so order and gaps do not
        // matter. A FLOAT3 at offset 0 gives 12, and a D3DCOLOR at offset 12 raises it to 16.
        d.size = std::max(d.size, int(e.offset) + format_of(e.type).bytes);
    }
    if (d.elements.empty()) return ERR_INVALIDCALL;
    *out = nextDeclaration_++;
    declarations_[*out] = std::move(d);
    return OK;
}

void gl_device::release_vertex_declaration(declaration_id d) {
    // Unbinding first keeps declaration_ from naming an erased entry; input_stride then falls back
    // to the flexible vertex format.
    if (declaration_ == d) declaration_ = 0;
    declarations_.erase(d);
}

result gl_device::set_vertex_declaration(declaration_id d) {
    if (d && !declarations_.count(d)) return ERR_INVALIDCALL;
    declaration_ = d;
    return OK;
}

// A bound declaration takes precedence over the flexible vertex format. Its size runs to the end
// of its last element, so trailing padding in the caller's vertices is not included.
int gl_device::input_stride() const {
    if (declaration_) {
        auto it = declarations_.find(declaration_);
        return it == declarations_.end() ? 0 : it->second.size;
    }
    return fvf_size(fvf_);
}

// ---- programs ----

result gl_device::compile_shader(shader_stage stage, const char* text, size_t length, const char* entry,
                                 compiled_id* out, std::string* log) {
    if (log) log->clear();
    // The length is handed to OpenGL as a signed 32-bit value, hence the upper limit.
    if (!text || !out || !is_identifier(entry) || length > size_t(1) << 30) return ERR_INVALIDCALL;
    if (!pipeline_) return ERR_NOTAVAILABLE;
    // The text holds both stages: the defines choose one and name its entry.
    std::string head = versionLine_ + "\n";
    head += stage == shader_stage::vertex ? "#define VERTEX_SHADER 1\n" : "#define PIXEL_SHADER 1\n";
    // Renaming the entry to main lets one text hold an entry for each stage. The #line directive
    // keeps the head's lines out of the numbering in compiler messages.
    head += "#define " + std::string(entry) + " main\n#line 1\n";
    const GLchar* parts[2] = {head.c_str(), text};
    // Explicit lengths mean that the caller's text needs no terminating zero.
    const GLint lengths[2] = {GLint(head.size()), GLint(length)};
    GLuint shader = glCreateShader(stage == shader_stage::vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    glShaderSource(shader, 2, parts, lengths);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // The log has to be read before the failure branch deletes the shader.
    if (log) *log = shader_log(shader);
    if (!ok) {
        glDeleteShader(shader);
        return ERR_INVALIDCALL;
    }
    *out = nextCompiled_++;
    compiled_[*out] = {shader, stage};
    return OK;
}

void gl_device::release_compiled(compiled_id c) {
    auto it = compiled_.find(c);
    if (it == compiled_.end()) return;
    glDeleteShader(it->second.first);
    compiled_.erase(it);
}

result gl_device::create_program(compiled_id code, program_id* out, std::string* log) {
    if (log) log->clear();
    auto it = compiled_.find(code);
    if (it == compiled_.end() || !out) return ERR_INVALIDCALL;
    // These are copies, so they outlive the erase below. From that erase on the compiled id is
    // gone whether or not the link succeeds; a call refused above leaves it in place.
    auto [shader, stage] = it->second;
    compiled_.erase(it);
    GLuint program = glCreateProgram();
    // This flag and the attribute locations take effect only at linking, so both must be set
    // before glLinkProgram. Binding a name the text does not declare is harmless.
    glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glAttachShader(program, shader);
    if (stage == shader_stage::vertex)
        for (const attribute_slot& a : attribute_table) glBindAttribLocation(program, GLuint(a.location), a.name);
    glLinkProgram(program);
    // An attached shader would only be marked for deletion. Detaching it first lets the delete
    // free it while the linked program keeps its code.
    glDetachShader(program, shader);
    glDeleteShader(shader);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (log) *log = program_log(program);
    if (!ok) {
        glDeleteProgram(program);
        return ERR_INVALIDCALL;
    }
    // A sampler uniform starts at unit 0, so without this tex1 to tex3 would all read stage 0. The
    // values belong to the program and need setting only once.
    for (int unit = 0; unit < 4; ++unit) {
        std::string name = "tex" + std::to_string(unit);
        GLint at = glGetUniformLocation(program, name.c_str());
        if (at >= 0) glProgramUniform1i(program, at, unit);
    }
    *out = nextProgram_++;
    programs_[*out] = {program, stage};
    return OK;
}

void gl_device::release_program(program_id p) {
    auto it = programs_.find(p);
    if (it == programs_.end()) return;
    // The ids are cleared before the entry goes because bind_programs indexes the map with
    // operator[], which would create an empty entry for a stale id. The call at the end then takes
    // the program out of the pipeline.
    if (vertexProgram_ == p) vertexProgram_ = 0;
    if (pixelProgram_ == p) pixelProgram_ = 0;
    glDeleteProgram(it->second.name);
    programs_.erase(it);
    bind_programs();
}

// Lists the active uniforms once, so that later lookups need no enumeration. The table holds the
// OpenGL program name and not the id, so it is of use only while the program lives.
constant_table gl_device::program_constants(program_id p) {
    constant_table table;
    auto it = programs_.find(p);
    if (it == programs_.end()) return table;
    GLuint program = it->second.name;
    table.program_ = program;
    GLint count = 0, longest = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::string name(size_t(std::max(longest, 1)) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), GLsizei(name.size()), &length, &size, &type, name.data());
        std::string base(name.data(), size_t(length));
        // OpenGL reports an array as "c[0]"; it is stored as "c", the base name that find compares
        // with.
        if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0) base.resize(base.size() - 3);
        GLint location = glGetUniformLocation(program, base.c_str());
        if (location < 0) continue;  // a member of a block
        table.uniforms_.push_back({base, {type, size, location}});
    }
    return table;
}

result gl_device::set_vertex_program(program_id p) {
    auto it = programs_.find(p);
    // Id 0 skips the checks and frees the stage. Any other id must exist and belong to the vertex
    // stage.
    if (p && (it == programs_.end() || it->second.stage != shader_stage::vertex)) return ERR_INVALIDCALL;
    vertexProgram_ = p;
    bind_programs();
    return OK;
}

result gl_device::set_pixel_program(program_id p) {
    auto it = programs_.find(p);
    if (p && (it == programs_.end() || it->second.stage != shader_stage::pixel)) return ERR_INVALIDCALL;
    pixelProgram_ = p;
    // Only a real program displaces the assembled shader. Setting 0 leaves currentShader_ alone,
    // and bind_programs then uses that shader if there is one.
    if (p) currentShader_ = 0;
    bind_programs();
    return OK;
}

// Brings the pipeline in line with the current ids, so it has to run after each change to them. A
// pixel program goes before an assembled shader, and a stage given 0 stays with the fixed-function
// pipeline.
void gl_device::bind_programs() {
    if (!pipeline_) return;
    GLuint vertex = vertexProgram_ ? programs_[vertexProgram_].name : 0;
    GLuint pixel = pixelProgram_ ? programs_[pixelProgram_].name : 0;
    if (!pixel && currentShader_) pixel = shaders_[currentShader_];
    // A program set with glUseProgram overrides a bound pipeline, so it must be cleared for the
    // stages below to count.
    glUseProgram(0);
    glUseProgramStages(pipeline_, GL_VERTEX_SHADER_BIT, vertex);
    glUseProgramStages(pipeline_, GL_FRAGMENT_SHADER_BIT, pixel);
    // With neither stage programmed no pipeline is bound, and both run fixed-function.
    glBindProgramPipeline(vertex || pixel ? pipeline_ : 0);
}

// ---- cube textures ----

result gl_device::create_cube_texture(int size, int levels, int format, pool memory, surface_id* out) {
    if (!format_bytes(format) || size < 1 || !out) return ERR_INVALIDCALL;
    gl_surface s;
    int chain = 1;
    // Counts the levels down to one pixel: size 8 gives 8, 4, 2, 1, a chain of 4. A request of 0
    // or of 9 levels then becomes 4, while 2 stays 2.
    for (int side = size; side > 1; side /= 2) ++chain;
    s.desc = {size, size, format, surface_kind::cube, memory, levels <= 0 || levels > chain ? chain : levels};
    if (!make_surface(s)) return ERR_OUTOFVIDEOMEMORY;
    *out = nextId_++;
    surfaces_[*out] = std::move(s);
    return OK;
}

result gl_device::write_cube(surface_id id, const uint32_t* argb) {
    gl_surface* s = find(id);
    if (!s || s->desc.kind != surface_kind::cube || !argb) return ERR_INVALIDCALL;
    // Pixels in one face. The caller's array must hold six times as many, face after face, so face
    // 2 starts at argb + 2 * face.
    size_t face = size_t(s->desc.width) * size_t(s->desc.height);
    std::vector<uint32_t> kept(s->desc.format == FMT_A8R8G8B8 ? 0 : face);
    uint8_t pixel[4];
    glBindTexture(GL_TEXTURE_CUBE_MAP, s->texture);
    // A8R8G8B8 keeps every bit: its faces go as they are.
    const bool as_given = s->desc.format == FMT_A8R8G8B8;
    for (int f = 0; f < 6; ++f) {
        const uint32_t* source = argb + size_t(f) * face;
        if (!as_given) {
            for (size_t i = 0; i < face; ++i) {
                // Going to the format and back drops what the format cannot hold, though the
                // upload is always 32-bit. In X8R8G8B8, 0x12345678 becomes 0xFF345678.
                argb_to_pixel(s->desc.format, source[i], pixel);
                kept[i] = pixel_to_argb(s->desc.format, pixel);
            }
            source = kept.data();
        }
        // The six face targets have consecutive values, so adding f walks them in order. The
        // packed type reads each pixel as a whole 0xAARRGGBB integer, whatever the machine's byte
        // order.
        glTexSubImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, 0, 0, s->desc.width, s->desc.height, GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, source);
    }
    rebind_stage0(GL_TEXTURE_CUBE_MAP);
    return OK;
}

result gl_device::create_depth_stencil_surface(int width, int height, int format, surface_id* out) {
    if ((format != FMT_D24S8 && format != FMT_D24X8) || width < 1 || height < 1 || !out) return ERR_INVALIDCALL;
    gl_surface s;
    s.desc = {width, height, format, surface_kind::depth_stencil, pool::default_pool, 1};
    if (!make_surface(s)) return ERR_OUTOFVIDEOMEMORY;
    *out = nextId_++;
    surfaces_[*out] = std::move(s);
    return OK;
}

result gl_device::surface_level(surface_id texture, int level, surface_id* out) {
    const gl_surface* s = find(texture);
    if (!out || !s || level != 0 ||
        (s->desc.kind != surface_kind::texture && s->desc.kind != surface_kind::render_target))
        return ERR_INVALIDCALL;
    *out = texture;
    return OK;
}

result gl_device::set_depth_stencil_surface(surface_id id) {
    const gl_surface* s = find(id);
    // 0 and the back buffer's id pass without a look at the kind, since the back buffer stands for
    // its own depth surface. Any other id must name a depth-stencil surface.
    if (id && id != backBuffer_ && (!s || s->desc.kind != surface_kind::depth_stencil)) return ERR_INVALIDCALL;
    depthSurface_ = id;
    return OK;
}

}  // namespace gpu
