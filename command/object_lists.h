#pragma once
// The three object lists the target menus offer, newest first: the objects
// the player looked at or picked, the craft he gave orders to, and his
// priority targets. They live in the save game's globals as head handles, so
// a freed object reads as an empty entry and the lists travel with a save.
#include <cstdint>
#include <span>

#include "world/world.h"

struct dynamic;
struct object_core;

inline constexpr int list_recently_observed = 0;  // 10 entries
inline constexpr int list_recently_ordered = 1;   // 10 entries
inline constexpr int list_priority_targets = 2;   // 20 entries

// The list's entries (an empty span for an unknown list).
std::span<platform::handle32> target_list(int list);
// The entry's object, null for an empty or freed one.
dynamic* target_list_at(int list, int index);
// Moves the object to the front: from index i > 0 the entries before it
// move down one; a new object packs the list to the front first, then every
// entry moves down one (the last drops out). A null object changes nothing.
void target_list_push(int list, dynamic* object);
bool priority_list_contains(const dynamic* object);
// Empties every priority entry that holds the object (no packing).
void priority_list_remove(const dynamic* object);
// An object leaves the world: it drops out of every list and out of the
// tactical map.
void command_forget_object(object_core* object);
// A new game: every list empty.
void command_lists_clear();

// Set when the object a craft or group menu opens for was picked on the
// tactical map or from a list (those menus then offer their zoom-back rows).
extern uint8_t menu_zoom_back;

// A one-shot text drawn over the next frame in place of the tooltip.
struct hotspot_note_text {
    char text[128] = {};
    int x = 0, y = 0;
    uint32_t colours = 0;
};
extern hotspot_note_text hotspot_note;
