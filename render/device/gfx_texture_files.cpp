// GfxD3D: textures loaded from files (shared by name, loaded again on use),
// the texture list TextureDB.ini and the configuration's texture queries.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "render/device/gfx_d3d.h"
#include "render/gfx_log.h"

namespace {

bool same_name(const char* a, const char* b) { return platform::upper_ascii(a) == platform::upper_ascii(b); }

std::string lower_text(std::string_view text) { return platform::lower_ascii(text); }

}  // namespace

// Only backslashes split: "art\faces\a.bmp" gives "a.bmp". A name whose last backslash is its
// first character comes back whole, and null comes back as null. The result points into the
// argument.
const char* texture_file_part(const char* name) {
    if (!name) return name;
    const char* slash = std::strrchr(name, '\\');
    return slash && slash != name ? slash + 1 : name;
}

// ---- TextureDB.ini ----

void texture_db_parse(std::string_view text, TextureDB& db) {
    // Lines of up to 253 characters; a longer line would be cut in pieces that
    // read as lines of their own, so it is skipped whole.
    constexpr size_t longest_line = 253;
    // Each turn cuts one line off the front of text. "Face.bmp T f t 12" becomes the key
    // "face.bmp" with flags true, false, true and value 12.
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Measured before the '\r' is taken off, so in a file with "\r\n" ends the '\r' counts
        // towards the limit.
        if (line.size() > longest_line) continue;
        // Only the line end goes: a last line without one keeps its last character.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        // Lowering the whole line makes the key match the lowered name loadTexture looks up, and
        // lets "T" count as "t". The fields are views into this string, so it has to outlive them.
        std::string lower = lower_text(line);
        std::vector<std::string_view> fields;
        std::string_view rest = lower;
        // Stops at the fifth field; whatever follows it on the line is ignored.
        while (fields.size() < 5) {
            size_t start = rest.find_first_not_of(" \t\n");
            if (start == std::string_view::npos) break;
            rest.remove_prefix(start);
            size_t stop = rest.find_first_of(" \t\n");
            fields.push_back(rest.substr(0, stop));
            rest = stop == std::string_view::npos ? std::string_view{} : rest.substr(stop);
        }
        if (fields.size() < 5) continue;
        TextureDBEntry entry;
        // Only the first letter counts: "true" and "t" set the flag, "1" and "yes" do not.
        entry.flag1 = fields[1].front() == 't';
        entry.flag2 = fields[2].front() == 't';
        entry.flag3 = fields[3].front() == 't';
        // The view has no terminator of its own, so strtol gets a copy. A field that does not
        // begin with a number gives 0.
        entry.value = int(std::strtol(std::string(fields[4]).c_str(), nullptr, 10));
        // A later line for the same name replaces the earlier one.
        db[std::string(fields[0])] = entry;
    }
}

// The list is emptied first, so it stays empty when neither set holds the file. The primary set's
// file wins whole; the two are not merged. Textures loaded earlier keep the hints they were given,
// since loadTexture copies them into the record.
void GfxD3D::loadTextureDB() {
    textureDB.clear();
    std::span<const uint8_t> image;
    if (!resource_image(primaryResourceSet(), "TextureDB.ini", image) &&
        !resource_image(supplementalResourceSet(), "TextureDB.ini", image))
        return;
    texture_db_parse(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()), textureDB);
}

// Answers from the record's own copy of the hint, so an unknown handle gives false without a look
// at the list.
bool GfxD3D::textureDBFlag1(int handle) {
    const GfxTextureInfo* t = findRecord(handle);
    return t && t->dbFlag1;
}

bool GfxD3D::textureDBFlag2(int handle) {
    const GfxTextureInfo* t = findRecord(handle);
    return t && t->dbFlag2;
}

bool GfxD3D::textureDBFlag3(int handle) {
    const GfxTextureInfo* t = findRecord(handle);
    return t && t->dbFlag3;
}

int GfxD3D::textureDBValue(int handle) {
    const GfxTextureInfo* t = findRecord(handle);
    return t ? t->dbValue : 0;
}

// ---- file textures ----

int GfxD3D::findTexture(const char* name, bool, int width_, int height_, int flags) {
    // Textures are not shared between renderers: the game makes only one, so
    // a name not found here is not looked for in another.
    if (!name) return GFX_NONE;
    // These flag bits do not keep two requests apart: flags 0x08 and 0x00 match, 0x01 and 0x00 do
    // not.
    constexpr unsigned ignored = 0xF8;
    for (auto& [handle, t] : textures) {
        if (t.owner != this || !same_name(t.name, name)) continue;
        // A width or height of 0 accepts a texture of any size, and negative flags below accept
        // any flags.
        if (width_ != 0 && t.width != width_) continue;
        if (height_ != 0 && t.height != height_) continue;
        if (flags >= 0 && (t.flags & ~ignored) != (unsigned(flags) & ~ignored)) continue;
        return handle;
    }
    return GFX_NONE;
}

// Returns a shared texture with one more reference when name, size and flags match one already
// registered; otherwise it loads the file and registers a new one. Each successful call needs its
// own releaseTexture. The format takes no part in the match, so a shared texture can have another
// format than the one asked for.
int GfxD3D::loadTexture(const char* file, int format, unsigned flags, int width_, int height_) {
    waitForDevice();
    if (!device || !file) return GFX_NONE;
    if (format == 0) format = defaultTextureFormat;
    const char* name = texture_file_part(file);
    int found = findTexture(name, false, width_, height_, int(flags));
    // The object may have been dropped by aging or loading mode, so it is made again here where
    // ensureCreated allows it.
    if (GfxTextureInfo* t = findRecord(found)) {
        ensureCreated(*t);
        ++t->refCount;
        return found;
    }
    gpu::surface_id object = loadTextureFile(name, format, flags, width_, height_);
    if (!object) return GFX_NONE;
    int handle = registerTexture(object, flags);
    GfxTextureInfo& t = textures[handle];
    // Replaces the "Bitmap N" name from registerTexture. findTexture matches on this name and
    // loadTextureFile can load from the record again, so it has to be the file's name.
    std::snprintf(t.name, sizeof t.name, "%s", name);
    t.fromFile = true;
    t.created = true;
    t.owner = this;
    t.lastUsed = lastFlipTime;
    if (auto hint = textureDB.find(lower_text(name)); hint != textureDB.end()) {
        t.dbFlag1 = hint->second.flag1;
        t.dbFlag2 = hint->second.flag2;
        t.dbFlag3 = hint->second.flag3;
        t.dbValue = hint->second.value;
    }
    // The file is loaded even in loading mode because registerTexture reads the width, height and
    // format from the object; the size queries then work without it.
    if (loadingMode && !compressedTextures) {
        // Loading mode keeps the record only; the object is made at first use.
        device->release(t.object);
        t.object = 0;
        t.created = false;
    }
    return handle;
}

// Makes each named file texture anew, also those whose object was dropped. The first failure ends
// the run with 1 and leaves the textures after it untouched; 0 means done, or no device.
int GfxD3D::reloadTextures() {
    if (!device) return 0;
    for (auto& [handle, t] : textures) {
        if (!t.name[0] || !t.fromFile) continue;
        // The old object goes before the new one is loaded, so after a failure the record has no
        // object and created is false.
        if (t.object) device->release(t.object);
        t.object = loadTextureFile(t);
        t.created = t.object != 0;
        if (!t.object) {
            gfx_log.errorText("Texture reload failed: ", t.name);
            return 1;
        }
        t.lastUsed = lastFlipTime;
        gfx_log.errorText("Texture reloaded: ", t.name);
    }
    return 0;
}

// ---- the configuration's portrait queries ----

namespace {

bool texture_set_holds(const char* file_name) {
    return gfx && gfx->textureSetA != 0 && resfs_find(gfx->textureSetA, file_name) != nullptr;
}

// Format 0 picks the default format, and the zero sizes let any loaded texture of that name be
// shared. The caller owns one reference and gives it back through release_texture.
int load_texture(const char* file_name) {
    return gfx ? gfx->loadTexture(file_name, 0, GFX_TEX_FROM_SET_A, 0, 0) : GFX_NONE;
}

void texture_size(int handle, int& width_, int& height_) {
    width_ = gfx ? gfx->getTextureWidth(handle) : 0;
    height_ = gfx ? gfx->getTextureHeight(handle) : 0;
}

void release_texture(int handle) {
    if (gfx) gfx->releaseTexture(handle);
}

}  // namespace

// The hooks are plain functions that look at gfx on each call, so this table can exist before the
// renderer does.
const config_texture_hooks gfx_config_textures{texture_set_holds, load_texture, texture_size, release_texture};
