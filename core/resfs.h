#pragma once
// Resource sets: every data file of the game is read through a named set of
// folders and zip archives, searched by the lower-cased base name of a file.
// The sets are defined by the archive list of qvsetup.ini, read once at static
// set-up. All operations run on the program's one thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

// One folder or zip archive of a definition.
struct resfs_directory_source {
    std::string path;  // absolute; a folder path ends with '/'
    bool is_zip = false;
    std::vector<std::string> includes;  // file-name patterns, lower case; none adds nothing
};

// One definition of the archive list, named by its archive line.
struct resfs_archive_def {
    std::string name;  // lower case
    std::vector<resfs_directory_source> sources;
};

// Every definition, in file order; filled once at static set-up.
extern std::vector<resfs_archive_def> resfs_archive_defs;

// An entry's source below this number is a folder of the set, from it on a zip archive.
constexpr int32_t resfs_zip_source = 65536;

struct resource_entry {
    std::string name;     // a folder file as the folder spells it; a zip member as the archive stores it
    int32_t source = 0;   // folder index, or resfs_zip_source + archive index
    int32_t size = 0;     // bytes; 0 until resfs_find first fills it
    uint64_t time = 0;    // file time: 100 ns units since 1601
    uint32_t member = 0;  // index of a zip member in its archive
    uint64_t listed_size = 0;  // a folder file's length, read when first needed
    bool has_status = true;    // false: a folder file whose length and time are not read yet
};

// The largest qvsetup.ini read; real ones hold a few kilobytes.
inline constexpr uint64_t resfs_setup_file_cap = 8u << 20;
// The largest file of a set, from a folder or a zip archive; a larger one is
// not found (the log says why). Real data files stay far below.
inline constexpr uint64_t resfs_file_cap = 1u << 30;

using resfs_entry_map = std::map<std::string, resource_entry>;  // by key, byte order

struct resource_set {
    bool open = false;
    resfs_entry_map entries;
    std::vector<std::string> folders;  // as found on this system, each ending with '/'
    std::vector<std::unique_ptr<platform::zip_archive>> archives;
    std::vector<std::string> archive_paths;  // beside `archives`: where each came from
    resfs_entry_map::const_iterator enum_position;
    std::string enum_pattern;
    std::string name;  // lower case: the archive name the set was opened by
    // Sources left out while the set was built, each "PATH: reason" (an
    // archive that would not open), so that a file missing from the set can
    // be blamed on the file that is damaged.
    std::vector<std::string> skipped;
};

constexpr int resfs_set_count = 16;
// Set number n (1..16) is resource_sets[n - 1]; number 0 stands for no set.
extern std::array<resource_set, resfs_set_count> resource_sets;

// The one buffer every read returns. It grows to the largest entry read and
// never shrinks; its contents stay valid only until the next read or the next
// close of any set (a close frees it).
struct resfs_buffer {
    unsigned char* data = nullptr;
    size_t capacity = 0;
};
extern resfs_buffer resfs_read_buffer;

// Run once per source while a set is built, so a long build keeps the window
// alive. A no-op until the shell points it at its message pump.
extern void (*resfs_pump_messages)();

// Reads the archive list from `file_name` in the working folder (found without
// regard to case), replacing resfs_archive_defs. When the file cannot be opened
// writes "Could not open %s\n" to standard error and returns -1; else 0. A
// FIFO, a device or a file past resfs_setup_file_cap is refused the same way,
// with the reason after the name.
int resfs_parse_setup(const char* file_name = "qvsetup.ini");

// The same grammar over text already read. Relative folder paths are made
// absolute against `working_folder`; the "/s" and "/z" switches list folders
// through `list` (tests and the fuzzer give their own).
using resfs_folder_lister = std::vector<platform::folder_entry> (*)(std::string_view path);
void resfs_parse_setup_text(std::string_view text, std::string_view working_folder,
                            resfs_folder_lister list = platform::list_folder_kinds);

// Opens a set by archive name (the first definition whose name occurs in it
// serves it); its number 1..16, or 0 for a null or empty name, no matching
// definition, a definition without sources, or all 16 slots open.
int resfs_open(const char* archive_name);

// The entry for a file name (only '\' separates folders; the base name is
// compared without case), or null. Fills the entry's size on first lookup.
resource_entry* resfs_find(int set, const char* file_name);

// Reads the entry whole into the shared buffer and returns it, or null. The
// data is exactly entry->size bytes, without a terminating NUL.
const unsigned char* resfs_read(int set, resource_entry* entry);

// resfs_find, then resfs_read.
const unsigned char* resfs_load(int set, const char* file_name);

// Why resfs_open(archive_name) finds nothing to open, naming the setup file
// that lacks the definition; empty when a definition with sources exists.
std::string resfs_open_fault(const char* archive_name);
// Why `file_name` could not be read from `set`, naming the file at fault: the
// archive or folder file whose read failed, or, for a file the set lacks,
// the set's sources that were skipped as damaged.
std::string resfs_read_fault(int set, const char* file_name);

// The keys of a set matching a wildcard pattern, in byte order; each call gives
// the next key (valid while the set stays open), null at the end.
const char* resfs_find_first(int set, const char* pattern);
const char* resfs_find_next(int set);

// Closing a set frees the shared buffer, so the last read of any set becomes
// invalid. Closing a set that is not open does nothing.
void resfs_close_set(int set);
void resfs_close_all();

// File time of seconds since 1970.
uint64_t filetime_from_time_t(int64_t t);
// True when file time a is older than b.
bool filetime_less(uint64_t a, uint64_t b);

// The static set-up step: empty slots and definitions, then the archive list
// from qvsetup.ini (its failure ends the program with -1). Tear-down closes
// every set.
int resfs_static_build();
void resfs_static_tear_down();
