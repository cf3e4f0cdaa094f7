#pragma once
// The player-state file "save\player%d.sgd": one profile's whole command
// state (the raw record, its lists, the crew, the markets), the player log
// and the current save game, behind a digest line. The file is built in
// memory and replaces the old one in one step; a load checks the whole body
// before it changes anything.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class GAMER_CLASS;

// The version at the head of the body.
int32_t save_format_version();

// The player-state file, the player log and the save game it carries are all
// refused past this size.
inline constexpr uint64_t player_state_file_cap = 256u << 20;

// The record's reserved int32 at offset 75614 names the program that wrote
// the file: the two programs' save games differ, so the other program loads
// the command state but not the save game. 0 (a file of the data builder)
// suits both.
inline constexpr int32_t state_tag_single_player = 0x4E525651;  // "QVRN"
inline constexpr int32_t state_tag_multiplayer = 0x504D5651;    // "QVMP"
int32_t state_program_tag();

// The signed file of a state: its record tagged with `program_tag`, then the
// player log file's entries (each cut to 254 characters) and the save game.
// `title` goes into the 32-byte name field: a profile's file says
// "AUTOSAVE", a profile slot its name.
std::string player_state_image(GAMER_CLASS& g, int32_t program_tag, std::string_view log,
                               std::string_view save_game, std::string_view title = "AUTOSAVE");

// The name field of a signed file of the current version; nothing when the
// digest or the version is wrong. The name ends at its first zero byte or at
// the field's end.
std::optional<std::string> player_state_title(std::string_view file);
// Why a file of this format would be refused by a load ("" when it would
// load): digest, version, the state and the log's end mark.
std::string player_state_fault(std::string_view file);

// Writes `g` with the current player log and save game (the world's fresh
// one when it gives one, which then also replaces player.sav) to `path`
// under `title`, through a temporary file. False when the file could not be
// written; nothing else has changed then.
bool player_state_store(GAMER_CLASS& g, const std::string& path, std::string_view title);

// Paths under the game folder (the working folder when none was taken).
std::string player_state_path(int profile);  // "...\save\player%d.sgd"
std::string player_log_path();               // "...\save\player.log"
std::string player_save_game_path();         // "...\save\player.sav"
std::string player_slot_path(int profile, int slot);  // "...\save\player%d.sg%d"
std::string player_save_folder();            // "...\save"

// Calls the command state makes to higher floors; each is skipped while null.
struct player_state_import {
    // The front end's return screen, kept in the record across a save.
    int16_t (*return_screen)();
    void (*set_return_screen)(int16_t screen);
    // The world's current save game, built but not written; false when none
    // is to be saved (the file then stays as it is).
    bool (*save_game_image)(std::string& bytes);
};
extern player_state_import player_state_hooks;

// Profile-level load and save of `gamer` with the configuration's profile
// number. Load: 0 when loaded; a number above 9 becomes 0 (and is stored);
// on failure ExitOption becomes 16384 (stored) and 1 is returned.
int gamer_load_profile();
// Always 1.
int gamer_save_profile();
