#pragma once
// Bitmaps a drawing pass asks for by name every frame, kept between frames so
// the pass does not search the bitmap list (a case-insensitive compare of
// every record) for each one. Each kept pointer is a slot registered with the
// list: freeing or purging the record clears it, and the next request loads
// the file again. A kept bitmap is touched on every request, as a load would.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

struct bitmap;

class bitmap_name_cache {
public:
    // The type, pixel format and flags every bitmap of this cache loads with.
    bitmap_name_cache(int type, int pixel_format, int flags) : type_(type), format_(pixel_format), flags_(flags) {}
    bitmap_name_cache(const bitmap_name_cache&) = delete;
    bitmap_name_cache& operator=(const bitmap_name_cache&) = delete;
    // Unregisters its slots. A pass keeps its cache for the whole run through
    // a pointer that is never deleted, so no slot outlives its cache and no
    // exit-time destructor runs after the list's own.
    ~bitmap_name_cache();

    // The bitmap `name`, null when no file has it (tried again next time).
    bitmap* get(const char* name);

private:
    struct name_hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    int type_, format_, flags_;
    std::unordered_map<std::string, bitmap*, name_hash, std::equal_to<>> slots_;
};
