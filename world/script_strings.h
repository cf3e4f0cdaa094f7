#pragma once
// The scenario's string table ("<scenario>.DAT" of the first resource set),
// to which mission scripts refer by index, and the scenario's name.
//
// File: i32 N (entry 0 is never used), then N index entries of 20 bytes at
// 4 + 20 x i, each beginning with the i32 file offset of the entry's record;
// a record is two unused bytes and the NUL-terminated text.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The loaded table: N entries, entry 0 empty; empty while not loaded.
extern std::vector<std::string> script_strings;

// The scenario of the running game: the player object's in a local game and
// in the single-player program, the multiplayer game's ("MP0000" unless the
// start-up gives another) in a multiplayer game. Null when the name is not 1
// to 31 letters, digits or '_' (a server may send it): such a name is refused
// like a missing file.
const char* scenario_name();
// The multiplayer game's scenario name, filled by the multiplayer start-up;
// while null, "MP0000".
extern const char* (*mp_scenario_name)();

// Reads a .DAT image into `out`; the fault ("" when none). Every count,
// offset and text is checked against the image; on a fault `out` is left
// as it was.
std::string script_strings_read(std::span<const uint8_t> image, std::vector<std::string>& out);
// Loads "<scenario>.DAT"; a missing or bad file (or a refused scenario name)
// ends the program: "SCRIPT_BAD_ACM NAME" (the text table's text), exit
// code 1.
void script_strings_load();
// Entry `index`, loading the table on first use; "" for an index outside it
// and for entry 0.
const char* script_string(int index);
// Frees the table; the next script_string loads it again.
void script_strings_free();

// The bytes of a .DAT file holding `texts` (texts[0] is entry 0 and not
// written); nothing when a text holds a NUL or the file would pass 2 GiB.
std::optional<std::vector<uint8_t>> strings_file_bytes(const std::vector<std::string>& texts);
