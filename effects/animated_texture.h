#pragma once
// Moving pictures for the renderer's textures: a video (an AVI file of the
// game folder's gfx\avi\) whose frames are copied into a texture on demand,
// and a numbered series of picture files loaded as one texture each. The
// tag effects keep one of each per name in two process-wide caches, which
// reach the renderer through its service table; the decal plays a series.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

class AviTexture {
public:
    AviTexture() = default;
    ~AviTexture();
    AviTexture(const AviTexture&) = delete;
    AviTexture& operator=(const AviTexture&) = delete;

    // Opens "<game folder>\gfx\avi\<name>.avi". 0 on success; 1 the stream
    // cannot be opened (a name that is not a plain base name, no such file,
    // a file the reader refuses or one without video), 4 frame 0 cannot be
    // decoded. (2 and 3, the frame reader and the stream description, have
    // no cause left once the reader has accepted the file.)
    int open(const char* name);
    // Copies frame `frame` into texture `texture`, written row by row at the
    // texture's pitch in the format the lock reports (20, 21, 22 or 23; any
    // other is left as it is). 4 no texture, 1 not open, 2 frame not
    // decoded, 3 texture not locked, 0 copied, or a frame past the end
    // without `loop` (nothing copied); with `loop` the frame wraps.
    int copyFrame(int texture, int frame, bool loop);
    void close();
    int frameCount() const { return isOpen ? int(movie.frames.size()) : 0; }

    int32_t width = 0, height = 0;
    bool isOpen = false;
    // The texture format the frames suit: 23 for 16-bit frames, 20 for
    // 24-bit, 21 for 32-bit and otherwise.
    int32_t textureFormat = 21;
    platform::avi_movie movie;

private:
    std::vector<uint8_t> rgba;  // the frame being copied
    // The frame last copied and the texture it went to: a tag drawn every
    // frame asks the same copy many times, and the texture holds it already.
    int lastTexture = -1, lastFrame = -1;
};

class FrameSequence {
public:
    FrameSequence() = default;
    ~FrameSequence();
    FrameSequence(const FrameSequence&) = delete;
    FrameSequence& operator=(const FrameSequence&) = delete;

    // Loads up to `count` frames "<base>NN.<ext>" from the renderer's
    // resource sets, the extension ("bmp", "tga", "png") the first that
    // frame 00 has. 1 when there is no frame 00 (or the name is not a plain
    // base name); else 0, with the frames before the first missing or
    // unloadable one.
    int load(const char* baseName, int count);
    // The texture of frame `frame`: past the end it wraps with `loop`, else
    // the last frame stays. -1 for a sequence without frames.
    int frameAt(int frame, bool loop) const;
    void release();

    std::vector<int32_t> frames;
    int32_t frameCount = 0;
};

// "%s%2.2d.%s": the file of a series' frame.
std::string frame_sequence_file(const std::string& base, int frame, const char* extension);
// A name that may be joined to a folder: not empty, no folders, no "..".
bool animated_texture_plain_name(const char* name);

// Fills the renderer's video and frame-sequence entries (start-up).
void animated_texture_register();
// Releases every cached video and series (tests; before the renderer goes).
void animated_texture_caches_clear();
AviTexture* animated_texture_video(const char* name);            // null while not cached
FrameSequence* animated_texture_sequence(const char* name);      // null while not cached
