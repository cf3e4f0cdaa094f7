#pragma once
// The raw map files of a planet: the tile map "%s.pte" (1,024 x 1,024
// bytes), the planet-wide height map "%s.ghm" (256 x 512 bytes), a layer's
// tables "%s_ht.raw" and "%s_fm.raw" (32 x 32 bytes) and "coastheight.ref"
// (65,536 bytes). None has a header; each is copied as it stands.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

inline constexpr size_t ded2TileMapBytes = 1024 * 1024;
inline constexpr size_t ded2GlobalMapBytes = 256 * 512;

// A map of exactly `size` bytes: copied into `dest` and "" answered. A map
// of another size is refused like a missing file, naming its size: the box
// text "Cannot find file NAME (N bytes, not SIZE)"; `dest` is left alone.
std::string ded2CopyMap(const char* name, std::span<const uint8_t> bytes, void* dest, size_t size);
// A layer table copies at most its 1,024 bytes; a shorter file fills the
// start and leaves the rest as it was. Answers the bytes copied.
size_t ded2CopyLayerTable(std::span<const uint8_t> bytes, uint8_t (&table)[32][32]);

// The same over file `name` of resource set `set`; a missing file answers
// "Cannot find file NAME".
std::string ded2LoadMap(int set, const char* name, void* dest, size_t size);
// False when the set lacks the file (the table then keeps its contents).
bool ded2LoadLayerTable(int set, const char* name, uint8_t (&table)[32][32]);
