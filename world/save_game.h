#pragma once
// The save game "save\player.sav": the whole running world (regions, the
// route cache, every object with its state, the craft records, both event
// queues, the waypoint sets and the game-wide values), one file for every
// profile, in the program's own layout of the raw craft records.
//
// The reader has three layers: `save_read` reads an image into the world
// and returns the fault's text (tests and the fuzzer drive it);
// `load_game` reads the file and takes the fatal path on a fault, after the
// damaged file was moved aside; `save_game` builds the file in memory and
// replaces the old one in one step.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "world/save_standins.h"

// The format number after the header line.
inline constexpr int32_t save_format_number = 3;

// The bytes of the running world's save game.
std::vector<uint8_t> save_image();
// Reads a save game image into the world, which the caller has flushed: ""
// when read, else the fault (what was read so far stays in the world for
// the flush to free; nothing is read past the image).
std::string save_read(std::span<const uint8_t> image);

// Writes the save game: nothing without a gamer, in instant action, or with
// a profile number outside 0..9 (a log line; the player's craft is kept).
// The old file stays whole when the write fails. True when written.
bool save_game();
// The two halves of save_game: the file's bytes (false, with its log line,
// when no save game is to be written) and their write (false, with a log
// line, when the file could not be replaced; the old one then stays whole).
bool save_game_bytes(std::string& bytes);
bool save_game_store(std::string_view bytes);
// 1 when a saved world was read, 0 when there is none to read (a network
// client, no gamer, no file or an empty one): the restart builds a fresh
// world. A damaged file is moved aside to "save\player.sav.bad" (numbered
// when that exists) and its fault ends the program with exit code 1.
int load_game();
// The loading screen's text (null: none), through `save_game_import`.
void show_restore_progress(const char* text);

// Where a damaged save game goes: "<path>.bad", else "<path>.bad2",
// "<path>.bad3" ...; the name moved to, "" when the move failed.
std::string save_move_aside(const std::string& path);
