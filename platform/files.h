#pragma once
// Files and folders by the game's own names. The game spells paths the way its
// original platform did: '\' separates folders and names match without regard
// to case. Every function here accepts such a path.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The path on this system for a game path: '\' becomes '/', and each element
// that does not exist as spelled is matched without regard to case against its
// folder's entries (the first in byte order wins when several match). An element
// that matches nothing keeps its spelling, so a file about to be created gets
// the name the game gave it.
std::string resolve_path(std::string_view game_path);

// fopen on the resolved path.
FILE* open_file(std::string_view game_path, const char* mode);

bool file_exists(std::string_view game_path);    // a regular file
bool folder_exists(std::string_view game_path);  // a folder
bool remove_file(std::string_view game_path);
bool make_folder(std::string_view game_path);     // with its parents; true when it exists after

// Moves a file like MoveFile does: fails, and changes nothing, when the target exists.
bool move_file_no_replace(std::string_view from, std::string_view to);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> read_whole_file(std::string_view game_path);

// Writes a whole file through a temporary file beside it and a rename, so a
// crash leaves either the old file or the new one, never half of one.
bool write_file_atomic(std::string_view game_path, std::string_view bytes);

// The process's current folder.
std::string current_folder();

struct folder_entry {
    std::string name;     // as the folder spells it
    bool is_folder = false;
    bool is_link = false;  // a symbolic link (walks do not descend through them)
    uint64_t size = 0;
    int64_t mtime = 0;     // seconds since 1970
};

// The entries of one folder (without "." and ".."), in byte order of their names;
// empty when the folder cannot be read.
std::vector<folder_entry> list_folder(std::string_view game_path);

// True when `name` matches the wildcard `pattern` ('*' any run, '?' one character),
// without regard to case. Matching backtracks, so "*.dds" matches "a.b.dds".
bool wildcard_match(std::string_view pattern, std::string_view name);

// ASCII case folding used for every name comparison of the game.
bool equal_nocase(std::string_view a, std::string_view b);
std::string lower_ascii(std::string_view s);

}  // namespace platform
