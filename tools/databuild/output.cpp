/*
 * Collects the files of a build in memory and then writes them below the working folder, the
 * resource sets first and the folder's own files after them. Names are checked when a file is
 * added, so the writing code can rely on them. Sets have to be defined before files are added,
 * because add_to_set looks its set up and add_working compares against the places of the sets
 * known at that moment. Writing goes through write_if_changed, which compares bytes and keeps the
 * counts. A failure is reported and makes the result false, but the remaining files are still
 * tried.
 */
#include "tools/databuild/output.h"

#include <algorithm>
#include <optional>
#include <set>
#include <system_error>

#include "platform/platform.h"

namespace databuild {

namespace fs = std::filesystem;

using platform::lower_ascii;
using platform::upper_ascii;

std::string set_def::location() const { return lower_ascii(name) + (zip ? ".zip" : "/"); }

namespace {

// Lets '/' through, so callers must deal with it: relative_path splits at it first and add_to_set
// refuses it. The empty test comes first because front and back need at least one character.
bool printable_name(std::string_view name) {
    // Inner blanks are allowed (an asset's picture is named after the asset,
    // "Maravel fleet carrier.bmp"); a blank at either end is not.
    return !name.empty() && name.front() != ' ' && name.back() != ' ' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return c >= ' ' && c < 0x7f && c != '\\' && c != ':' && c != '*' && c != '?' && c != '"';
           });
}

// A path below the working folder: elements joined by '/', none empty, "." or "..".
bool relative_path(std::string_view path) {
    // "gfx/avi/screen.avi" is checked as gfx, avi and screen.avi. A leading, doubled or trailing
    // '/' produces an empty element and is refused, and refusing ".." keeps the path from climbing
    // out of the folder.
    size_t start = 0;
    while (true) {
        size_t end = path.find('/', start);
        std::string_view element = path.substr(start, end == std::string_view::npos ? path.npos : end - start);
        if (!printable_name(element) || element == "." || element == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

bool write_if_changed(const fs::path& path, const std::string& bytes, write_counts& counts, diagnostics& diag) {
    // A file longer than the new bytes differs from them: it need not be read.
    std::optional<std::string> existing = platform::read_whole_file(path.string(), bytes.size());
    if (existing && *existing == bytes) {
        ++counts.unchanged;
        return true;
    }
    // The result in `ec` is not looked at, since a folder that could not be made shows up as a
    // failed write just below.
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (!platform::write_file_atomic(path.string(), bytes)) {
        diag.error(path.string(), "cannot be written");
        return false;
    }
    ++counts.written;
    return true;
}

}  // namespace

void data_output::define_set(set_def set) { sets_.push_back(std::move(set)); }

// The pointer leads into sets_, so a later define_set may invalidate it.
const set_def* data_output::find_set(std::string_view name) const {
    for (const set_def& s : sets_)
        if (platform::equal_nocase(s.name, name)) return &s;
    return nullptr;
}

// Files are stored under the set's own name, so this upper-case lookup depends on set_def::name
// being upper case. Null also means a known set that has no files yet.
const std::vector<made_file>* data_output::set_files(std::string_view set) const {
    auto it = set_files_.find(upper_ascii(set));
    return it == set_files_.end() ? nullptr : &it->second;
}

void data_output::add_working(std::string name, std::string bytes, const std::string& source, bool keep_existing) {
    if (!relative_path(name)) {
        diag_.error(source, "\"" + name + "\" is no file name below the working folder");
        return;
    }
    for (const made_file& f : working_) {
        if (platform::equal_nocase(f.name, name)) {
            diag_.error(source, "the working folder already holds " + name + " (made from " + f.source + ")");
            return;
        }
    }
    // The first path element is compared with the set's place less its '/': "reslib1a/x.txt"
    // collides with a folder set RESLIB1A, and "reslib1a.zip" with a zip set of that name.
    for (const set_def& s : sets_) {
        std::string place = s.location();
        if (!place.empty() && place.back() == '/') place.pop_back();
        std::string first = lower_ascii(name.substr(0, name.find('/')));
        if (first == place) {
            diag_.error(source, "\"" + name + "\" would lie in the place of set " + s.name);
            return;
        }
    }
    working_.push_back({std::move(name), std::move(bytes), source, keep_existing});
}

void data_output::add_to_set(std::string_view set, std::string name, std::string bytes, const std::string& source) {
    const set_def* def = find_set(set);
    if (!def) {
        diag_.error(source, "there is no resource set " + std::string(set) + " in the set list");
        return;
    }
    if (!printable_name(name) || name.find('/') != std::string::npos) {
        diag_.error(source, "\"" + name + "\" is no file name for a resource set");
        return;
    }
    std::vector<made_file>& files = set_files_[def->name];
    for (const made_file& f : files) {
        if (platform::equal_nocase(f.name, name)) {
            diag_.error(source, def->name + " already holds " + f.name + " (made from " + f.source + ")");
            return;
        }
    }
    files.push_back({std::move(name), std::move(bytes), source});
}

bool data_output::write(const fs::path& working, write_counts& counts) const {
    bool ok = true;
    // The call stands left of && so that it runs even when `ok` is already false.
    for (const set_def& set : sets_) ok = write_set(working, set, counts) && ok;
    for (const made_file& f : working_) {
        std::error_code ec;
        if (f.keep_existing && fs::exists(platform::resolve_path((working / f.name).string()), ec)) {
            ++counts.unchanged;
            continue;
        }
        ok = write_if_changed(working / f.name, f.bytes, counts, diag_) && ok;
    }
    return ok;
}

bool data_output::write_set(const fs::path& working, const set_def& set, write_counts& counts) const {
    std::vector<made_file> files;
    if (const std::vector<made_file>* made = set_files(set.name)) files = *made;
    // Sorting a copy makes the archive's bytes independent of the order in which files were added;
    // otherwise a mere reordering would count as a change.
    std::sort(files.begin(), files.end(), [](const made_file& a, const made_file& b) { return a.name < b.name; });

    if (set.zip) {
        std::vector<platform::zip_new_member> members;
        for (const made_file& f : files) members.push_back({f.name, f.bytes});
        std::string error;
        std::optional<std::string> bytes = platform::zip_archive_bytes(members, {}, &error);
        if (!bytes) {
            diag_.error(set.source, set.location() + ": " + error);
            return false;
        }
        return write_if_changed(working / set.location(), *bytes, counts, diag_);
    }

    fs::path folder = platform::resolve_path((working / set.location()).string());
    std::error_code ec;
    fs::create_directories(folder, ec);
    // This test decides, not `ec`: it also catches an ordinary file lying where the folder should
    // be.
    if (!fs::is_directory(folder)) {
        diag_.error(folder.string(), "cannot be made");
        return false;
    }
    bool ok = true;
    std::set<std::string> made;
    for (const made_file& f : files) {
        // Noted before the write, so a file whose write fails is not then removed as a leftover.
        // Lower case lets the clean-up below match names without regard to case.
        made.insert(lower_ascii(f.name));
        ok = write_if_changed(folder / f.name, f.bytes, counts, diag_) && ok;
    }
    // The set folder belongs to the build: a file it no longer makes would
    // otherwise stay in the set.
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        // Only regular files directly in the folder are candidates for removal; subfolders and
        // their contents stay.
        if (!e.is_regular_file() || made.count(lower_ascii(e.path().filename().string()))) continue;
        if (fs::remove(e.path(), ec)) ++counts.removed;
    }
    return ok;
}

}  // namespace databuild
