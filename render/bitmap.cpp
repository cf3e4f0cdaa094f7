// Bitmaps: the shared list, its clock, and the TGA and BMP readers.
#include "render/bitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "core/core.h"
#include "render/bitmap_names.h"
#include "render/gfx.h"

// Head of the singly linked list that owns the loaded records. bitmap_load puts new records at the
// front and finds existing ones by name, and bitmap_free takes them out. Other holders keep plain
// pointers into it.
bitmap* bitmap_list = nullptr;
// Advanced by bitmap_age and copied into a record's stamp when it is created, found again or
// touched. Age is the difference between the two.
int bitmap_clock = 0;

namespace {

// Sheets found by bitmap_icons, indexed by its n. The list owns them; bitmap_free nulls the entry
// when a sheet goes.
bitmap* icon_sheets[4] = {};
// Addresses of pointer variables held elsewhere that may point at a listed bitmap, so that
// bitmap_free can null them.
std::vector<bitmap**> cache_slots;

// Reading byte by byte works at odd offsets and on any host byte order: 34 12 gives 0x1234.
uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// Returns null so that a reader can set the optional error text and fail in one statement.
bitmap* refuse(std::string* error, const char* text) {
    if (error) *error = text;
    return nullptr;
}

// The most pixels a file may describe, far above any real image; the
// coverage checks below keep small files from describing large images.
constexpr uint64_t most_pixels = uint64_t(1) << 26;

// One decoded pixel as 0xAARRGGBB written into a record row in its pixel format.
void store_pixel(int pixelFormat, uint32_t argb, uint8_t* out) {
    uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
    if (pixelFormat == BITMAP_FORMAT_8888) {
        // Bytes go out blue first, so 0xAARRGGBB is stored as BB GG RR AA.
        out[0] = uint8_t(b), out[1] = uint8_t(g), out[2] = uint8_t(r), out[3] = uint8_t(a);
        return;
    }
    uint32_t v;
    if (pixelFormat == BITMAP_FORMAT_1555) {
        // Five bits per channel: red 255, green 128, blue 0 gives 0x7E00, and alpha of 128 or more
        // then sets the top bit, giving 0xFE00. Channels that are all below 8 reduce to zero and
        // so count as black.
        v = (r / 8) << 10 | (g / 8) << 5 | (b / 8);
        // Black is transparent whatever its alpha.
        if (v != 0) v |= (a & 0x80) << 8;
    } else {
        // Green keeps six bits and alpha is dropped.
        v = (r / 8) << 11 | (g / 4) << 5 | (b / 8);
    }
    out[0] = uint8_t(v), out[1] = uint8_t(v >> 8);
}

// Keep this list in step with store_pixel, whose last branch packs anything it does not recognise
// as 565.
bool format_converts(int pixelFormat) {
    return pixelFormat == BITMAP_FORMAT_8888 || pixelFormat == BITMAP_FORMAT_1555 || pixelFormat == BITMAP_FORMAT_565;
}

// Packs one decoded row into record row r. The argb vector must hold at least the record's width
// in pixels.
void write_row(bitmap* b, int r, const std::vector<uint32_t>& argb, int pixelFormat) {
    if (!format_converts(pixelFormat)) return;  // other formats leave the row unfilled
    int bytes = b->bytesPerPixel();
    for (int x = 0; x < b->width; ++x) store_pixel(pixelFormat, argb[size_t(x)], b->row[size_t(r)] + x * bytes);
}

// Spreads 0..31 over the full 0..255: 31 gives 248 + 7 = 255, and 16 gives 132.
uint32_t widen5(uint32_t c) { return c * 8 + c / 4; }

}  // namespace

// ---- records ----

bitmap* bitmap_new(int width, int rows, const char* name, int flags, bool noPixels) {
    // The caller gets a record outside the list, and must either link it or pass it to
    // bitmap_delete. Null means that an allocation failed.
    bitmap* b = new (std::nothrow) bitmap;
    if (!b) {
        memory_allocation_failed("Bitmap", __LINE__);
        return nullptr;
    }
    b->stamp = bitmap_clock;
    b->width = width;
    b->rows = rows;
    b->flags = flags;
    b->name = name ? name : "";
    if (width > 0 && rows > 0 && !noPixels) {
        size_t rowBytes = size_t(width) * size_t(b->bytesPerPixel());
        // One zero-filled block holds all the rows, so a row that no reader fills stays zero. The
        // row pointers set below point into this block and must not outlive it.
        b->pixels.reset(new (std::nothrow) uint8_t[rowBytes * size_t(rows)]());
        if (!b->pixels) {
            delete b;
            memory_allocation_failed("Bitmap", __LINE__);
            return nullptr;
        }
        b->row.resize(size_t(rows));
        for (int i = 0; i < rows; ++i) b->row[size_t(i)] = b->pixels.get() + size_t(i) * rowBytes;
    }
    return b;
}

// Frees the record and, recursively, its tiles, but does not unlink it or release its texture. It
// therefore suits records that were never listed; listed ones go through bitmap_free.
void bitmap_delete(bitmap* b) {
    if (!b) return;
    for (bitmap* t : b->tiles) bitmap_delete(t);
    delete b;
}

// ---- TGA ----

bitmap* tga_read(std::span<const uint8_t> file, const char* name, int pixelFormat, int flags, std::string* error) {
    // Checks the header and the data size before allocating, then decodes each file row to
    // 0xAARRGGBB and lets write_row pack it into the record.
    const uint8_t* f = file.data();
    size_t size = file.size();
    if (size < 18) return refuse(error, "TGA header cut short");
    int idLength = f[0], mapType = f[1], imageType = f[2];
    if (mapType != 0 && mapType != 1 && mapType != 9) return refuse(error, "TGA colour map type unknown");
    // Entry count times entry size in whole bytes: 256 entries of 24 bits take 768 bytes. The map
    // is only skipped, never used for decoding.
    size_t mapBytes = mapType ? size_t(le16(f + 5)) * ((size_t(f[7]) + 7) / 8) : 0;
    int width = int(le16(f + 12)), height = int(le16(f + 14));
    int depth = f[16], descriptor = f[17];
    int attributeBits = descriptor & 15;
    bool topDown = (descriptor & 0x20) != 0;
    size_t data = 18 + size_t(idLength) + mapBytes;
    // This also keeps size - data below from wrapping around.
    if (data > size) return refuse(error, "TGA colour map past the end of the file");
    int pixelBytes = (depth + 7) / 8;
    bool rle = imageType == 9 || imageType == 10 || imageType == 11;
    bool decodable = mapType == 0 && (imageType == 1 || imageType == 2 || imageType == 3 || rle) &&
                     (depth == 8 || depth == 15 || depth == 24 || depth == 32 ||
                      (depth == 16 && (attributeBits == 0 || attributeBits == 1)));
    // The pixel data must be able to cover the image (decoded or not): whole
    // rows when uncompressed, at least one packet per 128 pixels of each row
    // when run-length. So the record is never sized beyond what the file holds.
    if (uint64_t(width) * uint64_t(height) > most_pixels) return refuse(error, "TGA image too large");
    if (width > 0 && height > 0) {
        // A pixel takes whole bytes in the file: 15-bit pixels are stored in two.
        size_t bytesPerPixel = size_t(std::max(pixelBytes, 1));
        // A run-length row 300 pixels wide needs at least 3 packets; at 24 bits each takes 1 + 3
        // bytes, so 12 bytes per row.
        size_t least = rle ? size_t(height) * ((size_t(width) + 127) / 128) * (1 + bytesPerPixel)
                           : size_t(height) * size_t(width) * bytesPerPixel;
        if (least > size - data) return refuse(error, "TGA pixel data shorter than the image");
    }

    int recordFlags = flags | (pixelFormat == BITMAP_FORMAT_8888 ? 0x12 : 0x6);
    bitmap* b = bitmap_new(width, height, name, recordFlags, false);
    // An image of a kind not decoded here still yields a record with its size and zeroed pixels,
    // and error is left untouched.
    if (!decodable || width == 0 || height == 0) return b;

    // Row starts of a run-length image from the footer's scan-line table, when there is one.
    std::vector<size_t> table;
    // The 18 bytes compared include the string's closing zero. The footer is 26 bytes long and
    // begins with the offset of the extension area.
    if (rle && size >= 18 + 26 && std::memcmp(f + size - 18, "TRUEVISION-XFILE.", 18) == 0) {
        size_t extension = le32(f + size - 26);
        // Offsets come from the file, so each is checked before it is followed. 495 bytes cover
        // the four read at offset 490.
        if (extension != 0 && extension <= size && size - extension >= 495) {
            size_t scanTable = le32(f + extension + 490);
            // Dividing the remaining bytes avoids overflow in a multiplication. A table too short
            // for the image is ignored and the rows are read one after another.
            if (scanTable != 0 && scanTable <= size && (size - scanTable) / 4 >= size_t(height)) {
                table.resize(size_t(height));
                for (size_t i = 0; i < table.size(); ++i) table[i] = le32(f + scanTable + i * 4);
            }
        }
    }

    // Number of grey levels in an 8-bit pixel once attribute bits are taken off: 4 attribute bits
    // leave 16 levels, and a value of 15 becomes 15 * 256 / 16 = 240.
    int greyEntries = 1 << std::min(std::max(depth - attributeBits, 0), 8);
    auto decode = [&](const uint8_t* p) -> uint32_t {
        switch (depth) {
            case 8: {
                uint32_t level = uint32_t((p[0] & (greyEntries - 1)) * 256 / greyEntries);
                return 0xFF000000u | level << 16 | level << 8 | level;
            }
            case 15:
            case 16: {
                uint32_t v = le16(p);
                uint32_t r = widen5((v >> 10) & 31), g = widen5((v >> 5) & 31), bl = widen5(v & 31);
                // Without attribute bits the top bit is no alpha: the pixel is opaque.
                uint32_t a = (depth == 16 && attributeBits == 0) || (v & 0x8000) ? 255u : 0u;
                return a << 24 | r << 16 | g << 8 | bl;
            }
            case 24: return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            default: return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    };

    // Reused for every row; each pass fills the full width before write_row reads it.
    std::vector<uint32_t> argb(static_cast<size_t>(width));
    size_t rowBytes = size_t(width) * size_t(pixelBytes);
    size_t next = data;  // where the next file row of a run-length image starts
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        // Without the top-down bit the file starts with the bottom row: for height 4, file row 0
        // goes to record row 3.
        int r = topDown ? fileRow : height - 1 - fileRow;
        if (!rle) {
            const uint8_t* p = f + data + size_t(fileRow) * rowBytes;
            for (int x = 0; x < width; ++x) argb[size_t(x)] = decode(p + size_t(x) * size_t(pixelBytes));
            write_row(b, r, argb, pixelFormat);
            continue;
        }
        size_t at = table.empty() ? next : table[size_t(fileRow)];
        int x = 0;
        while (x < width) {
            // Table entries are not checked when they are read, so this test also catches a row
            // start beyond the file.
            if (at >= size) {
                bitmap_delete(b);
                return refuse(error, "TGA run-length data past the end of the file");
            }
            int header = f[at++];
            // The low seven bits hold the count less one and the top bit marks a repeat: 0x83 is
            // one stored pixel used 4 times, 0x03 is 4 separate pixels.
            int count = (header & 0x7F) + 1;
            bool repeat = header & 0x80;
            size_t need = size_t(repeat ? 1 : count) * size_t(pixelBytes);
            if (need > size - at) {
                bitmap_delete(b);
                return refuse(error, "TGA run-length data past the end of the file");
            }
            // A packet that runs past the end of the row is cut there.
            int take = std::min(count, width - x);
            for (int i = 0; i < take; ++i)
                argb[size_t(x + i)] = decode(f + at + (repeat ? 0 : size_t(i) * size_t(pixelBytes)));
            x += take;
            // Moves past the whole packet, including pixels cut off at the row's end, so the next
            // row starts at a packet header.
            at += need;
        }
        next = at;
        write_row(b, r, argb, pixelFormat);
    }
    return b;
}

// ---- BMP ----

bitmap* bmp_read(std::span<const uint8_t> file, const char* name, int pixelFormat, int flags, std::string* error) {
    // Accepts uncompressed 8-bit and 24-bit images. All refusals come before the record is
    // allocated, so none has to free it.
    const uint8_t* f = file.data();
    size_t size = file.size();
    if (size < 54 || f[0] != 'B' || f[1] != 'M') return refuse(error, "not a BMP file");
    int32_t width = int32_t(le32(f + 18)), height = int32_t(le32(f + 22));
    int planes = int(le16(f + 26)), bits = int(le16(f + 28));
    uint32_t compression = le32(f + 30);
    if (planes != 1) return refuse(error, "BMP with more than one plane");
    if (bits != 8 && bits != 24) return refuse(error, "BMP pixel depth not supported");
    if (compression != 0) return refuse(error, "compressed BMP");
    // A negative height means top-down rows. INT32_MIN is refused because negating it below would
    // overflow.
    if (width <= 0 || height == 0 || height == INT32_MIN) return refuse(error, "BMP size out of range");
    int extra;
    switch (pixelFormat) {
        case BITMAP_FORMAT_8888: extra = 0x12; break;
        case BITMAP_FORMAT_1555: extra = 0x6; break;
        case BITMAP_FORMAT_565: extra = 0xA; break;
        case BITMAP_FORMAT_RAW: extra = 0x2; break;
        default: return refuse(error, "BMP pixel format not supported");
    }
    bool topDown = height < 0;
    int rows = topDown ? -height : height;
    // The pixels are taken to follow the 54 header bytes directly, or the 256 four-byte palette
    // entries of an 8-bit file: 54 + 1024 = 1078.
    size_t data = bits == 8 ? 1078 : 54;
    // File rows are padded to a multiple of four bytes: 3 pixels of 24 bits take 9 bytes and
    // occupy 12.
    size_t stride = (size_t(width) * size_t(bits / 8) + 3) / 4 * 4;
    // Testing data first keeps the subtraction from wrapping. For 8-bit files it also proves the
    // whole palette is present, so any index byte can be looked up.
    if (data > size || size_t(rows) * stride > size - data)
        return refuse(error, "BMP pixel data shorter than the image");

    bitmap* b = bitmap_new(width, rows, name, flags | extra, false);
    std::vector<uint32_t> argb(static_cast<size_t>(width));
    for (int r = 0; r < rows; ++r) {
        int fileRow = topDown ? r : rows - 1 - r;
        const uint8_t* p = f + data + size_t(fileRow) * stride;
        // Raw rows bypass the palette and write_row; from an 8-bit file the record receives the
        // palette indices themselves.
        if (pixelFormat == BITMAP_FORMAT_RAW) {
            std::memcpy(b->row[size_t(r)], p, size_t(width));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            // Palette entries are four bytes apart and 24-bit pixels three, but both begin blue,
            // green, red, so one line builds either as an opaque pixel.
            const uint8_t* c = bits == 8 ? f + 54 + size_t(p[x]) * 4 : p + size_t(x) * 3;
            argb[size_t(x)] = 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
        }
        write_row(b, r, argb, pixelFormat);
    }
    return b;
}

// ---- the list ----

namespace {

// The order of the sets decides which image wins when several hold the name; a set of 0 is
// skipped.
bool find_file(const char* name, std::span<const uint8_t>& image) {
    if (!gfx) return false;
    for (int set : {gfx->textureSetB, gfx->textureSetA, Gfx::supplementalResourceSet()})
        if (set != 0 && resource_image(set, name, image)) return true;
    return false;
}

bool same_name(const std::string& a, const char* b) {
    return platform::upper_ascii(a) == platform::upper_ascii(b);
}

}  // namespace

// The name alone, ignoring ASCII case, identifies a record: on a match the type, format and flags
// asked for have no effect. A failed load returns null and is not remembered, so the next call
// tries again.
bitmap* bitmap_load(const char* name, int type, int pixelFormat, int flags) {
    if (!name) return nullptr;
    for (bitmap* b = bitmap_list; b; b = b->next)
        if (same_name(b->name, name)) {
            b->stamp = bitmap_clock;
            return b;
        }
    bitmap* b = nullptr;
    if (type == BITMAP_TGA || type == BITMAP_BMP) {
        std::span<const uint8_t> image;
        if (!find_file(name, image)) return nullptr;
        b = type == BITMAP_TGA ? tga_read(image, name, pixelFormat, flags, nullptr)
                               : bmp_read(image, name, pixelFormat, flags, nullptr);
        if (!b) return nullptr;
    } else if (type == BITMAP_RENDERER_TEXTURE) {
        int handle = gfx ? gfx->loadTexture(name, 0, 0, 0, 0) : -1;
        if (handle < 0) return nullptr;
        // The record carries only the size and the handle; it gets no pixel block or rows of its
        // own.
        b = bitmap_new(gfx->getTextureWidth(handle), gfx->getTextureHeight(handle), name, flags | BITMAP_TEXTURE, true);
        b->texture = handle;
    } else {
        return nullptr;
    }
    if (program_log)
        log_printf("%s texture: %s (%d,%d)loaded\n", (b->flags & BITMAP_FROM_FILE) ? "Opaque" : "Transparent", name,
                   b->width, b->rows);
    b->next = bitmap_list;
    bitmap_list = b;
    return b;
}

// A failed load leaves the entry null, so a later call tries again, as does the first call after
// the sheet is freed.
bitmap* bitmap_icons(int n) {
    if (n < 0 || n > 3) return nullptr;
    if (!icon_sheets[n]) {
        char name[32];
        std::snprintf(name, sizeof name, "icons%d.tga", n);
        icon_sheets[n] = bitmap_load(name, BITMAP_TGA, BITMAP_FORMAT_8888, 0);
    }
    return icon_sheets[n];
}

void bitmap_touch(bitmap* b) {
    if (b) b->stamp = bitmap_clock;
}

// Advances the clock, marks the purgeable records that are too old, then frees the marked ones.
// Passing all ignores age but still spares records that are not purgeable.
void bitmap_age(int ticks, bool all) {
    // The clock wraps like the original's int: computed unsigned, read back signed.
    bitmap_clock = int(unsigned(bitmap_clock) + unsigned(ticks));
    // After the restart at 0 the old stamps would lie ahead of the clock and their records would
    // seem new, so every purgeable record goes instead.
    if (bitmap_clock < 0) {
        bitmap_clock = 0;
        all = true;
    }
    bool any = false;
    for (bitmap* b = bitmap_list; b; b = b->next) {
        if (!(b->flags & BITMAP_PURGEABLE)) continue;
        // The sum is done in 64 bits because a late stamp plus the limit could overflow an int. A
        // record exactly at the limit is kept.
        if (all || int64_t(b->stamp) + bitmap_purge_ms < int64_t(bitmap_clock)) {
            b->flags |= BITMAP_MARKED;
            any = true;
        }
    }
    if (!any) return;
    for (bitmap* b = bitmap_list; b;) {
        // Fetched first because bitmap_free deletes b.
        bitmap* next = b->next;
        if (b->flags & BITMAP_MARKED) bitmap_free(b);
        b = next;
    }
}

// Clears the registered pointers and unlinks the record before deleting it, so neither they nor
// the list are left pointing at freed memory. Pointers that were not registered are not cleared.
void bitmap_free(bitmap* b) {
    if (!b) return;
    for (bitmap*& sheet : icon_sheets)
        if (sheet == b) sheet = nullptr;
    for (bitmap** slot : cache_slots)
        if (*slot == b) *slot = nullptr;
    // Walking the links rather than the records lets the head be removed like any other entry. A
    // record not in the list is simply not found.
    for (bitmap** p = &bitmap_list; *p; p = &(*p)->next)
        if (*p == b) {
            *p = b->next;
            break;
        }
    if ((b->flags & BITMAP_TEXTURE) && b->texture != -1 && gfx) gfx->releaseTexture(b->texture);
    bitmap_delete(b);
}

void bitmap_free_all() {
    if (program_log && log_level > 1) {
        long long total = 0;
        // Counts 48 bytes per record, 4 per row and the pixels: 64 by 64 at 4 bytes gives 48 + 256
        // + 16384 = 16688.
        for (bitmap* b = bitmap_list; b; b = b->next)
            total += (long long)b->rows * 4 + 48 + (long long)b->width * b->rows * b->bytesPerPixel();
        log_printf("Total bitmaps loaded: %lld bytes\n", total);
    }
    while (bitmap_list) {
        if (program_log) log_printf("Freeing texture %s\n", bitmap_list->name.c_str());
        // Removes the head each time, which is what ends the loop. The purgeable flag is not
        // consulted.
        bitmap_free(bitmap_list);
    }
}

// Stamps already in the records are left as they are.
void bitmap_clock_reset() { bitmap_clock = 0; }

// The variable must stay at this address until bitmap_cache_slot_remove is called, since
// bitmap_free reads through it. A null or repeated slot is ignored.
void bitmap_cache_slot_add(bitmap** slot) {
    if (slot && std::find(cache_slots.begin(), cache_slots.end(), slot) == cache_slots.end())
        cache_slots.push_back(slot);
}

void bitmap_cache_slot_remove(bitmap** slot) { std::erase(cache_slots, slot); }

// Unregisters the slots before the map's storage goes. The bitmaps themselves stay in the list.
bitmap_name_cache::~bitmap_name_cache() {
    for (auto& [name, slot] : slots_) bitmap_cache_slot_remove(&slot);
}

// Keeps one registered slot per name, so repeated calls skip the list search in bitmap_load. When
// bitmap_free has nulled the slot, or the last load failed, the next call loads again.
bitmap* bitmap_name_cache::get(const char* name) {
    if (!name) return nullptr;
    auto found = slots_.find(std::string_view(name));
    if (found == slots_.end()) {
        // A node's value keeps its address while the map grows.
        found = slots_.emplace(name, nullptr).first;
        bitmap_cache_slot_add(&found->second);
    }
    bitmap*& slot = found->second;
    if (slot) bitmap_touch(slot);
    else slot = bitmap_load(name, type_, format_, flags_);
    return slot;
}
