#pragma once
// The text table: every text the game shows, keyed by upper-case identifiers
// with a module prefix (HUD_, MENU_, MAINLOOP_ ...), read from the language
// files (*.LNG) in the working folder.
//
// A language file read into a table that is not empty is merged into it: the
// keys it holds get its texts (keys compared without regard to case, the
// spelling read first is kept), the keys it lacks keep theirs.
#include <cstdint>
#include <string>
#include <string_view>

// One entry. While a file is read the entries form a list sorted by key; the
// lookups use them as a balanced binary tree.
struct text_node {
    text_node* greater = nullptr;
    text_node* less = nullptr;
    std::string key;
    std::string text;
};

extern text_node* text_table;   // root of the tree, null when the table is empty
extern int msgtree_language;    // index of the loaded language, -1 when none

// Empties the table and marks no language loaded.
void msgtree_reset();

// Loads the language of `index` (0 LANGUAGE.LNG, 1 GERMAN.LNG, 2 FRENCH.LNG,
// 3 SPANISH.LNG, 4 ITALIAN.LNG, 5 RUSSIAN.LNG, 6..9 LANG6.LNG..LANG9.LNG, any
// other LANGUAGE.LNG) unless it is the one loaded last. A file that cannot be
// opened is fatal: "Cannot load %s" through fatal_error, and the program ends
// with exit code -1.
void msgtree_load_language(int index);
// The language files of the table above.
inline constexpr int language_file_count = 10;

// The largest language file read; real ones hold well under a megabyte.
inline constexpr uint64_t language_file_cap = 64u << 20;

// Reads one language file and merges it into the table: 0 when read, 1 when the
// file cannot be opened (and the log says why when it exists but was refused:
// not a regular file, or past language_file_cap).
int msgtree_read_file(std::string_view file_name);

// The same over a file image already in memory.
void msgtree_read_buffer(std::string_view bytes);

// The text of `key` (exact case), or `key` itself when the table lacks it. The
// text stays valid until the table is freed or the key is read again.
const char* msgtree_lookup(const char* key);

// Frees every entry and marks no language loaded.
void msgtree_free();
