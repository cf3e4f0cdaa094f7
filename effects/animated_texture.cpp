// Videos and numbered picture series as textures.
//
// A frame is decoded by the platform's AVI reader into top-down RGBA rows
// and written into the texture row by row at the texture's pitch, in the
// format the lock reports, so that every pixel keeps its colour whatever
// the frame's width (rows of an odd width are padded in the file). A 16-bit
// 5-6-5 video comes back into a 5-6-5 texture unchanged: the reader widens
// each field by repeating its top bits, which narrowing undoes.
#include "effects/animated_texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "core/core.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

enum : int { fmt_r8g8b8 = 20, fmt_a8r8g8b8 = 21, fmt_x8r8g8b8 = 22, fmt_r5g6b5 = 23 };

// The video folder of the game folder, as the tag effects find it.
std::string video_file(const char* name) {
    const std::string folder = tag_video_folder.empty() ? platform::current_folder() : tag_video_folder;
    return folder + "\\gfx\\avi\\" + name + ".avi";
}

bool in_resource_sets(const std::string& file) {
    return resfs_find(Gfx::primaryResourceSet(), file.c_str()) != nullptr ||
           resfs_find(Gfx::supplementalResourceSet(), file.c_str()) != nullptr;
}

}  // namespace

bool animated_texture_plain_name(const char* name) {
    if (!name || !*name) return false;
    if (std::strpbrk(name, "/\\:") != nullptr) return false;
    return std::strstr(name, "..") == nullptr;
}

std::string frame_sequence_file(const std::string& base, int frame, const char* extension) {
    char number[16];
    std::snprintf(number, sizeof number, "%2.2d", frame);
    return base + number + "." + extension;
}

// ---- AviTexture ----

AviTexture::~AviTexture() { close(); }

void AviTexture::close() {
    movie = platform::avi_movie{};
    isOpen = false;
    lastTexture = lastFrame = -1;
}

int AviTexture::open(const char* name) {
    close();
    std::string error;
    if (!animated_texture_plain_name(name) || !platform::avi_read(video_file(name), movie, error) ||
        !movie.has_video) {
        gfx_log.error("Can't open AVI stream");
        close();
        return 1;
    }
    if (!platform::avi_frame_rgba(movie, 0, rgba)) {
        gfx_log.error("Can't get AVI frame");
        close();
        return 4;
    }
    if (movie.bits == 16) textureFormat = fmt_r5g6b5;
    else if (movie.bits == 24) textureFormat = fmt_r8g8b8;
    else if (movie.bits == 32) textureFormat = fmt_a8r8g8b8;
    width = movie.width;
    height = movie.height;
    isOpen = true;
    return 0;
}

int AviTexture::copyFrame(int texture, int frame, bool loop) {
    if (texture < 0) {
        gfx_log.error("Attempt to write to empty surface!");
        return 4;
    }
    if (!isOpen) {
        gfx_log.error("Trying to read uninitialized AVI stream!");
        return 1;
    }
    const int count = frameCount();
    if (frame >= count) {
        if (!loop) return 0;
        frame %= count;
    }
    if (texture == lastTexture && frame == lastFrame) return 0;
    // A dropped frame shows the picture before it, as a player would.
    bool decoded = false;
    for (int n = frame; n >= 0 && !decoded; --n) decoded = platform::avi_frame_rgba(movie, size_t(n), rgba);
    if (frame < 0 || !decoded) {
        gfx_log.error("Can't get AVI frame");
        return 2;
    }
    int format = 0, pitch = 0;
    auto* bits = gfx ? static_cast<uint8_t*>(gfx->lockTexture(texture, &format, &pitch)) : nullptr;
    if (!bits) {
        gfx_log.error("Can't lock texture surface");
        return 3;
    }
    const int bytes = format == fmt_r8g8b8 ? 3 : format == fmt_r5g6b5 ? 2 : 4;
    // Only what both the frame and the texture hold is written.
    int w = gfx->getTextureWidth(texture), h = gfx->getTextureHeight(texture);
    w = std::min(w > 0 ? w : width, width);
    h = std::min(h > 0 ? h : height, height);
    if (pitch > 0) w = std::min(w, pitch / bytes);
    const bool known = format == fmt_r8g8b8 || format == fmt_a8r8g8b8 || format == fmt_x8r8g8b8 || format == fmt_r5g6b5;
    for (int y = 0; known && y < h; ++y) {
        const uint8_t* src = rgba.data() + size_t(y) * size_t(width) * 4;
        uint8_t* dst = bits + size_t(y) * size_t(pitch);
        for (int x = 0; x < w; ++x, src += 4, dst += bytes) {
            const uint8_t r = src[0], g = src[1], b = src[2];
            if (format == fmt_r5g6b5) {
                const uint16_t v = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
                dst[0] = uint8_t(v), dst[1] = uint8_t(v >> 8);
            } else {
                dst[0] = b, dst[1] = g, dst[2] = r;
                if (bytes == 4) dst[3] = 0xFF;
            }
        }
    }
    gfx->unlockTexture(texture, 0);
    lastTexture = texture;
    lastFrame = frame;
    return 0;
}

// ---- FrameSequence ----

FrameSequence::~FrameSequence() { release(); }

void FrameSequence::release() {
    if (gfx)
        for (int32_t t : frames)
            if (t >= 0) gfx->releaseTexture(t);
    frames.clear();
    frameCount = 0;
}

int FrameSequence::load(const char* baseName, int count) {
    release();
    if (!animated_texture_plain_name(baseName)) return 1;
    const std::string base = baseName;
    const char* extension = nullptr;
    for (const char* e : {"bmp", "tga", "png"})
        if (in_resource_sets(frame_sequence_file(base, 0, e))) {
            extension = e;
            break;
        }
    if (!extension) return 1;
    for (int j = 0; j < count; ++j) {
        const std::string file = frame_sequence_file(base, j, extension);
        if (!in_resource_sets(file)) break;
        const int texture = gfx ? gfx->loadTexture(file.c_str(), fmt_a8r8g8b8, 1, 0, 0) : -1;
        if (texture < 0) break;
        frames.push_back(texture);
    }
    frameCount = int32_t(frames.size());
    return 0;
}

int FrameSequence::frameAt(int frame, bool loop) const {
    if (frameCount <= 0) {
        gfx_log.error("Trying to read uninitialized BMP!");
        return -1;
    }
    if (frame < 0) frame = 0;
    if (frame < frameCount) return frames[size_t(frame)];
    return loop ? frames[size_t(frame % frameCount)] : frames.back();
}

// ---- the caches of the tag effects ----

namespace {

struct animated_caches {
    std::map<std::string, std::unique_ptr<AviTexture>> videos;
    std::map<std::string, std::unique_ptr<FrameSequence>> sequences;
};

// Kept for the whole run and never destroyed at exit: the textures it holds
// belong to a renderer that may be gone by then.
animated_caches& caches() {
    static auto* c = new animated_caches;
    return *c;
}

}  // namespace

AviTexture* animated_texture_video(const char* name) {
    auto it = caches().videos.find(name ? name : "");
    return it == caches().videos.end() ? nullptr : it->second.get();
}

FrameSequence* animated_texture_sequence(const char* name) {
    auto it = caches().sequences.find(name ? name : "");
    return it == caches().sequences.end() ? nullptr : it->second.get();
}

void animated_texture_caches_clear() {
    caches().videos.clear();
    caches().sequences.clear();
}

void animated_texture_register() {
    render_import.frameSequenceCached = [](const char* name) { return animated_texture_sequence(name) != nullptr; };
    // A series is kept only when its first frame exists.
    render_import.frameSequenceLoad = [](const char* name, int frames) {
        auto sequence = std::make_unique<FrameSequence>();
        if (!name || sequence->load(name, frames) != 0) return false;
        caches().sequences[name] = std::move(sequence);
        return true;
    };
    // The tag's frame number steps through the series and starts again.
    render_import.frameSequenceFrame = [](const char* name, int frame) {
        const FrameSequence* sequence = animated_texture_sequence(name);
        return sequence ? sequence->frameAt(frame, true) : -1;
    };
    render_import.videoIsOpen = [](const char* name) {
        const AviTexture* video = animated_texture_video(name);
        return video && video->isOpen;
    };
    render_import.videoOpen = [](const char* name) {
        if (!name) return false;
        std::unique_ptr<AviTexture>& video = caches().videos[name];
        if (!video) video = std::make_unique<AviTexture>();
        return video->open(name) == 0;
    };
    render_import.videoSize = [](const char* name, int* w, int* h) {
        const AviTexture* video = animated_texture_video(name);
        if (!video || !video->isOpen) return false;
        if (w) *w = video->width;
        if (h) *h = video->height;
        return true;
    };
    // A screen plays its video round and round.
    render_import.videoCopyFrame = [](const char* name, int texture, int frame) {
        if (AviTexture* video = animated_texture_video(name)) video->copyFrame(texture, frame, true);
    };
}
