#pragma once
// Bitmaps: images kept in memory as rows of pixels (read from TGA or BMP
// files of the resource sets) or as thin wrappers of a renderer texture,
// shared by name in one list and aged out by a clock of game frames.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Flags of a bitmap record.
enum : int {
    BITMAP_PURGEABLE = 0x1,   // freed when unused for bitmap_purge_ms of the clock
    BITMAP_FROM_FILE = 0x2,   // image read from a file
    BITMAP_1555 = 0x4,        // 16-bit A1R5G5B5 pixels
    BITMAP_565 = 0x8,         // 16-bit R5G6B5 pixels
    BITMAP_8888 = 0x10,       // 32-bit A8R8G8B8 pixels (bytes blue, green, red, alpha)
    BITMAP_MARKED = 0x20,     // marked for freeing by the ageing pass
    BITMAP_TEXTURE = 0x40,    // wraps a renderer texture
};

// Pixel formats callers name.
enum : int { BITMAP_FORMAT_8888 = 8888, BITMAP_FORMAT_1555 = 1555, BITMAP_FORMAT_565 = 565, BITMAP_FORMAT_RAW = 0 };

// Types of bitmap_load.
enum : int { BITMAP_TGA = 1, BITMAP_BMP = 2, BITMAP_RENDERER_TEXTURE = 3 };

constexpr int bitmap_purge_ms = 30000;

struct bitmap {
    bitmap* next = nullptr;  // next record of bitmap_list
    int stamp = 0;           // bitmap_clock when last loaded or used
    int width = 0;
    int rows = 0;
    std::vector<uint8_t*> row;  // start of each row, row 0 first, all in `pixels`
    int flags = 0;
    std::string name;
    int tileCount = 0;
    int tileColumns = 1, tileRows = 1;
    std::vector<bitmap*> tiles;  // tile sub-bitmaps the 2D layer makes; owned
    // A tile of the last column may reach past its parent's right edge: only
    // this many pixels of each row are the parent's (-1: the whole width).
    int ownColumns = -1;
    int texture = -1;            // renderer texture handle, -1 when none
    std::unique_ptr<uint8_t[]> pixels;

    int bytesPerPixel() const { return (flags & BITMAP_8888) ? 4 : (flags & (BITMAP_1555 | BITMAP_565)) ? 2 : 1; }
};

extern bitmap* bitmap_list;  // newest first
extern int bitmap_clock;     // milliseconds of game frames

// A record (not linked into the list) with its pixel block unless `width` is
// 0 or `noPixels` is set. An allocation failure ends the program.
bitmap* bitmap_new(int width, int rows, const char* name, int flags, bool noPixels);
// A record of that name from the list (restamped), else the file or the
// renderer texture loaded as a new record at the head of the list; null when
// missing, refused or of an unknown type or pixel format. Files come from
// the renderer's RESLIB3, game-data and RESLIB2 sets, in this order.
bitmap* bitmap_load(const char* name, int type, int pixelFormat, int flags);
// The icon sheet "icons%d.tga" n (0 to 3), loaded on first use and kept.
bitmap* bitmap_icons(int n);
void bitmap_touch(bitmap* b);
// Advances the clock and frees the purgeable records unused for
// bitmap_purge_ms (all of them when `all` is set or the clock overflowed).
void bitmap_age(int ticks, bool all);
void bitmap_free(bitmap* b);
void bitmap_free_all();
void bitmap_clock_reset();

// A slot a subsystem keeps a loaded bitmap in; bitmap_free clears every
// registered slot that points to the freed record.
void bitmap_cache_slot_add(bitmap** slot);
void bitmap_cache_slot_remove(bitmap** slot);

// The two file readers, over a whole file image. They return a new record
// (not linked) or null with the reason in `error`; they never read outside
// the image, and a header whose pixel data cannot lie within the file is
// refused before anything is sized by it.
bitmap* tga_read(std::span<const uint8_t> file, const char* name, int pixelFormat, int flags, std::string* error);
bitmap* bmp_read(std::span<const uint8_t> file, const char* name, int pixelFormat, int flags, std::string* error);
// Frees a record that is not in the list (the readers' results in tests).
void bitmap_delete(bitmap* b);
