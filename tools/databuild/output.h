#pragma once
// The working folder a build makes: files of the folder itself and the files
// of each resource set, written as a folder or as one zip archive.
//
// Every file is collected first and written only when the whole build has no
// error. A file whose bytes did not change is left alone, so a second build
// writes nothing; a set folder keeps only the files the build made.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/databuild/source.h"

namespace databuild {

// One resource set of qvsetup.ini.
struct set_def {
    std::string name;  // upper case, as the game opens it without ".RES": "RESLIB1A"
    bool zip = false;  // one zip archive instead of a folder
    std::vector<std::string> variants;  // further archive names served by the same files
    std::string about;                  // one line for qvsetup.ini
    std::string source;                 // where it was defined, for messages

    // Below the working folder: "reslib1a/" or "reslib1a.zip".
    std::string location() const;
};

struct made_file {
    std::string name;  // a set member's name, or a path below the working folder ('/' between folders)
    std::string bytes;
    std::string source;  // what made it, for messages
    bool keep_existing = false;  // the game rewrites it: written only where there is none
};

struct write_counts {
    int written = 0;
    int unchanged = 0;
    int removed = 0;
};

class data_output {
public:
    explicit data_output(diagnostics& diag) : diag_(diag) {}

    void define_set(set_def set);
    const std::vector<set_def>& sets() const { return sets_; }
    // Without regard to case; null when there is none.
    const set_def* find_set(std::string_view name) const;

    // A file of the working folder itself.
    // With `keep_existing` the file is a starting point the game later writes
    // itself (a player profile): a rebuild never overwrites what is there.
    void add_working(std::string name, std::string bytes, const std::string& source, bool keep_existing = false);
    // A file of a set. Sets are searched by base name, so a base name may occur
    // once per set: its precedence never rests on file times.
    void add_to_set(std::string_view set, std::string name, std::string bytes, const std::string& source);

    const std::vector<made_file>* set_files(std::string_view set) const;

    // Writes everything below `working`; false when a file cannot be written
    // (reported).
    bool write(const std::filesystem::path& working, write_counts& counts) const;

private:
    bool write_set(const std::filesystem::path& working, const set_def& set, write_counts& counts) const;

    diagnostics& diag_;
    std::vector<set_def> sets_;
    std::vector<made_file> working_;
    std::map<std::string, std::vector<made_file>> set_files_;  // by upper-case set name
};


}  // namespace databuild
