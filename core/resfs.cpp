#include "core/resfs.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/log.h"

std::vector<resfs_archive_def> resfs_archive_defs;
std::array<resource_set, resfs_set_count> resource_sets;
resfs_buffer resfs_read_buffer;
void (*resfs_pump_messages)() = [] {};

namespace {

// ---------------------------------------------------------------------------
// The archive list

constexpr size_t setup_max_line = 1023;

// One line as the setup file's reader assembles it, or false at the end.
// Carriage returns are dropped, tabs become blanks, and a line feed on an
// empty line makes it a comment; a line longer than setup_max_line goes on as the
// next line.
bool next_line(std::string_view text, size_t& pos, std::string& line) {
    line.clear();
    if (pos >= text.size()) return false;
    while (pos < text.size()) {
        char c = text[pos];
        if (c == '\r') {
            ++pos;
            continue;
        }
        if (c == '\n') {
            ++pos;
            if (line.empty()) line.push_back(';');
            return true;
        }
        if (line.size() == setup_max_line) return true;
        ++pos;
        line += c == '\t' ? ' ' : c;
    }
    return true;
}

std::string make_absolute(std::string path, std::string_view working_folder, bool is_zip) {
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.front() != '/') {
        std::string base(working_folder);
        if (base.empty() || base.back() != '/') base += '/';
        path = base + path;
    }
    // Names are appended to a folder path directly, so it must end with a separator.
    if (!is_zip && path.back() != '/') path += '/';
    return path;
}

class setup_parser {
public:
    setup_parser(std::string_view working_folder, resfs_folder_lister list)
        : working_folder_(working_folder), list_(list) {}

    void parse(std::string_view text) {
        size_t pos = 0;
        std::string line;
        bool in_section = false;
        while (next_line(text, pos, line)) {
            // A long list still ends at once on SIGINT or SIGTERM; the set-up
            // that called the parser sees the flag and ends the program.
            if (platform::quit_signal_received()) return;
            if (line[0] == '\0') break;
            line.resize(std::strlen(line.c_str()));
            if (line[0] == ';') continue;
            line = platform::lower_ascii(line);
            if (line[0] == '[') {
                in_section = line == "[resource]";
                continue;
            }
            if (in_section) take_line(line);
        }
        apply_switches();
    }

private:
    void take_line(const std::string& line) {
        enum { archive, directory, include } kind;
        if (line.find("archive") != std::string::npos)
            kind = archive;
        else if (line.find("directory") != std::string::npos)
            kind = directory;
        else if (line.find("include") != std::string::npos)
            kind = include;
        else
            return;
        size_t eq = line.find('=');
        if (eq == std::string::npos) return;
        size_t start = line.find_first_not_of(' ', eq + 1);
        if (start == std::string::npos) return;
        std::string value = line.substr(start);
        if (kind == archive) {
            apply_switches();
            select_definition(value);
        } else if (kind == directory) {
            apply_switches();
            add_directory(value);
        } else if (current_def_ >= 0 && has_source_) {
            resfs_archive_defs[source_def_].sources[source_].includes.push_back(value);
        }
    }

    // The first definition whose name occurs in the value. The names are
    // indexed by text, so each line looks up the value's own substrings of the
    // lengths that names have, instead of searching every earlier definition.
    void select_definition(const std::string& value) {
        std::string_view v = value;
        size_t best = SIZE_MAX;
        for (size_t length : name_lengths_) {
            if (length > v.size()) break;
            for (size_t at = 0; at + length <= v.size(); ++at) {
                std::string_view part = v.substr(at, length);
                if (!sieve_test(part)) continue;
                auto it = def_by_name_.find(part);
                if (it != def_by_name_.end()) best = std::min(best, it->second);
            }
        }
        if (best != SIZE_MAX) {
            current_def_ = static_cast<int>(best);
            return;
        }
        resfs_archive_defs.push_back({value, {}});
        current_def_ = static_cast<int>(resfs_archive_defs.size() - 1);
        def_by_name_.emplace(value, resfs_archive_defs.size() - 1);
        name_lengths_.insert(value.size());
        size_t bit = sieve_bit(value);
        sieve_[bit / 64] |= uint64_t{1} << (bit % 64);
    }

    // A small bit table of each name's length and end characters: most
    // substrings of a value are no name, and the table says so from the cache
    // before the name index is probed.
    static size_t sieve_bit(std::string_view s) {
        uint32_t ends = static_cast<uint8_t>(s.front()) | static_cast<uint32_t>(static_cast<uint8_t>(s.back())) << 8 |
                        static_cast<uint32_t>(static_cast<uint8_t>(s[s.size() / 2])) << 16;
        uint32_t h = (ends ^ static_cast<uint32_t>(s.size()) << 24) * 0x9E3779B1u;
        return h >> (32 - sieve_log2_bits);
    }
    bool sieve_test(std::string_view s) const {
        size_t bit = sieve_bit(s);
        return (sieve_[bit / 64] >> (bit % 64)) & 1;
    }

    void add_directory(const std::string& value) {
        if (current_def_ < 0) return;
        size_t s = value.find("/s"), z = value.find("/z");
        std::string path = value.substr(0, std::min(s, z));
        path.erase(path.find_last_not_of(' ') + 1);
        if (path.empty()) return;
        bool is_zip = path.find(".zip") != std::string::npos;
        auto& sources = resfs_archive_defs[current_def_].sources;
        sources.push_back({make_absolute(path, working_folder_, is_zip), is_zip, {}});
        source_def_ = current_def_;
        source_ = sources.size() - 1;
        has_source_ = true;
        pending_subfolders_ = s != std::string::npos;
        pending_zips_ = z != std::string::npos;
    }

    // The switches of the last directory line, now that its include lines are in.
    void apply_switches() {
        if (!pending_subfolders_ && !pending_zips_) return;
        auto& sources = resfs_archive_defs[source_def_].sources;
        const resfs_directory_source base = sources[source_];
        std::vector<std::string> folders{base.path};
        if (pending_subfolders_) add_subfolders(sources, base.path, base.includes, folders);
        if (pending_zips_) {
            for (const std::string& folder : folders)
                for (const platform::folder_entry& e : list_(folder))
                    if (!e.is_folder && platform::wildcard_match("*.zip", e.name))
                        sources.push_back({folder + e.name, true, base.includes});
        }
        pending_subfolders_ = pending_zips_ = false;
    }

    // Depth first, each folder directly followed by its own subfolders. A
    // linked folder is not entered, so a link back up the tree cannot loop.
    void add_subfolders(std::vector<resfs_directory_source>& sources, const std::string& path,
                        const std::vector<std::string>& includes, std::vector<std::string>& folders) {
        for (const platform::folder_entry& e : list_(path)) {
            if (!e.is_folder || e.is_link) continue;
            std::string sub = path + e.name + "/";
            sources.push_back({sub, false, includes});
            folders.push_back(sub);
            add_subfolders(sources, sub, includes, folders);
        }
    }

    struct text_hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, size_t, text_hash, std::equal_to<>> def_by_name_;
    std::set<size_t> name_lengths_;  // ascending
    static constexpr int sieve_log2_bits = 18;
    std::vector<uint64_t> sieve_ = std::vector<uint64_t>((size_t{1} << sieve_log2_bits) / 64);

    std::string working_folder_;
    resfs_folder_lister list_;
    int current_def_ = -1;
    // The source of the last directory line, which include lines add to.
    int source_def_ = -1;
    size_t source_ = 0;
    bool has_source_ = false;
    bool pending_subfolders_ = false;
    bool pending_zips_ = false;
};

// ---------------------------------------------------------------------------
// Sets

resource_set* slot(int set) {
    if (set < 1 || set > resfs_set_count) return nullptr;
    return &resource_sets[set - 1];
}

// The memory of a freed read buffer, kept for the next one: the shared
// buffer is freed as a close must free it (its pointer and capacity gone),
// but the pages stay mapped, so the next read is not paid again in pages the
// system clears first. Returned to the system at tear-down.
struct spare_read_memory {
    unsigned char* data = nullptr;
    size_t size = 0;
    size_t buffer_size = 0;  // of the block the shared buffer holds now
};
spare_read_memory spare_read;

// Keeps the larger of two blocks as the spare, frees the other.
void keep_spare(unsigned char* data, size_t size) {
    if (!data) return;
    if (spare_read.data && spare_read.size >= size) {
        std::free(data);
        return;
    }
    std::free(spare_read.data);
    spare_read.data = data;
    spare_read.size = size;
}

void free_read_buffer() {
    keep_spare(resfs_read_buffer.data, spare_read.buffer_size);
    spare_read.buffer_size = 0;
    resfs_read_buffer = {};
}

void free_spare_read_memory() {
    free_read_buffer();
    std::free(spare_read.data);
    spare_read = {};
}

void reset_slot(resource_set& s) {
    s.entries.clear();
    s.folders.clear();
    s.archives.clear();
    s.archive_paths.clear();
    s.enum_pattern.clear();
    s.enum_position = s.entries.end();
    s.name.clear();
    s.skipped.clear();
    s.open = false;
}

// A folder file's length and time, read once when first needed (a folder is
// listed by the kinds its listing gives, without a status call per file).
// False when the file cannot be read any more.
bool read_status(const resource_set& s, resource_entry& e) {
    if (e.has_status) return true;
    if (e.source < 0 || static_cast<size_t>(e.source) >= s.folders.size()) return false;
    int64_t mtime = 0;
    if (!platform::file_status(s.folders[static_cast<size_t>(e.source)] + e.name, &e.listed_size, &mtime)) return false;
    e.time = filetime_from_time_t(mtime);
    e.has_status = true;
    return true;
}

// A folder file beats a zip member whatever their times; between two of the
// same kind the newer one wins, and at equal times the first one found stays.
void add_entry(resource_set& s, std::string key, resource_entry entry) {
    // Taken only when the key is new: try_emplace leaves `entry` as it was otherwise.
    auto [it, inserted] = s.entries.try_emplace(std::move(key), std::move(entry));
    if (inserted) return;
    bool new_folder = entry.source < resfs_zip_source;
    bool old_folder = it->second.source < resfs_zip_source;
    if (new_folder != old_folder) {
        if (new_folder) it->second = std::move(entry);
        return;
    }
    // A file whose status cannot be read counts as of time 0, as one the
    // listing could not describe never got in.
    if (!read_status(s, it->second)) it->second.time = 0;
    if (!read_status(s, entry)) return;
    if (filetime_less(it->second.time, entry.time)) it->second = std::move(entry);
}

// The key of a zip member: the lower-cased name after its last separator,
// a separator in the first position not counting.
std::string member_key(std::string_view name) {
    size_t cut = name.find_last_of("/\\");
    if (cut == std::string_view::npos || cut == 0) return platform::lower_ascii(name);
    return platform::lower_ascii(name.substr(cut + 1));
}

// Include patterns in file order, each once: a pattern met again admits
// nothing that its first occurrence did not.
std::vector<std::string> distinct_patterns(const std::vector<std::string>& includes) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const std::string& p : includes)
        if (seen.insert(p).second) out.push_back(p);
    return out;
}

// Adds the files of one source in the order the include patterns admit them.
// Only a file's first admission can change the set: once it was offered, its
// key holds a file at least as new or a folder file, which a second offer of
// the same file never replaces. So each file is offered once, ordered by the
// first pattern that admits it and then by its own order in the source.
template <typename Offer>
void offer_in_admission_order(const std::vector<uint32_t>& first_pattern, uint32_t pattern_count, Offer offer) {
    std::vector<uint32_t> start(pattern_count + 1, 0);
    for (uint32_t rank : first_pattern)
        if (rank < pattern_count) ++start[rank + 1];
    for (uint32_t r = 0; r < pattern_count; ++r) start[r + 1] += start[r];
    std::vector<uint32_t> order(start[pattern_count]);
    for (uint32_t i = 0; i < first_pattern.size(); ++i)
        if (first_pattern[i] < pattern_count) order[start[first_pattern[i]]++] = i;
    for (uint32_t i : order) offer(i);
}

constexpr uint32_t not_admitted = UINT32_MAX;

// The members whose lower-cased names contain a filter. Few filters scan the
// names; many filters over a large archive use an index of the names'
// three-byte sequences, so each filter only checks the names that hold its
// rarest sequence.
class member_filter_index {
public:
    explicit member_filter_index(const std::vector<std::string>& names) : names_(names) {}

    template <typename Hit>
    void each_match(const std::string& filter, Hit hit) {
        if (filter.size() < 3 || !use_index_) {
            for (uint32_t i = 0; i < names_.size(); ++i)
                if (names_[i].find(filter) != std::string::npos) hit(i);
            return;
        }
        build();
        std::pair<size_t, size_t> best{0, SIZE_MAX};
        for (size_t at = 0; at + 3 <= filter.size(); ++at) {
            auto range = postings(gram(filter, at));
            if (range.second - range.first < best.second - best.first) best = range;
            if (best.first == best.second) return;
        }
        for (size_t k = best.first; k < best.second; ++k) {
            uint32_t i = static_cast<uint32_t>(grams_[k]);
            if (names_[i].find(filter) != std::string::npos) hit(i);
        }
    }

    void use_index(bool on) { use_index_ = on; }

private:
    static uint64_t gram(const std::string& s, size_t at) {
        return uint64_t{static_cast<uint8_t>(s[at])} << 16 | uint64_t{static_cast<uint8_t>(s[at + 1])} << 8 |
               static_cast<uint8_t>(s[at + 2]);
    }
    void build() {
        if (built_) return;
        built_ = true;
        for (uint32_t i = 0; i < names_.size(); ++i)
            for (size_t at = 0; at + 3 <= names_[i].size(); ++at) grams_.push_back(gram(names_[i], at) << 32 | i);
        std::sort(grams_.begin(), grams_.end());
        grams_.erase(std::unique(grams_.begin(), grams_.end()), grams_.end());
    }
    std::pair<size_t, size_t> postings(uint64_t g) const {
        auto lo = std::lower_bound(grams_.begin(), grams_.end(), g << 32);
        auto hi = std::lower_bound(lo, grams_.end(), (g + 1) << 32);
        return {static_cast<size_t>(lo - grams_.begin()), static_cast<size_t>(hi - grams_.begin())};
    }

    const std::vector<std::string>& names_;
    std::vector<uint64_t> grams_;  // three bytes << 32 | name index, sorted
    bool built_ = false;
    bool use_index_ = false;
};

void add_zip_source(resource_set& s, const resfs_directory_source& src) {
    std::string error;
    auto archive = platform::zip_archive::open_file(src.path, &error);
    if (!archive) {
        log_printf("Resource archive %s skipped: %s\n", src.path.c_str(), error.c_str());
        s.skipped.push_back(src.path + ": " + error);
        return;
    }
    const auto& members = archive->members();
    // The lower-cased names, made only for a filter that reads them ("*.*"
    // first reads none).
    std::vector<std::string> lower_names;
    auto need_lower_names = [&] {
        if (!lower_names.empty() || members.empty()) return;
        lower_names.reserve(members.size());
        for (const platform::zip_member& m : members) lower_names.push_back(platform::lower_ascii(m.name));
    };
    int32_t source = resfs_zip_source + static_cast<int32_t>(s.archives.size());

    // The pattern without its first character is a filter on the whole
    // member name; ".*" (from "*.*") lets every member in.
    std::vector<std::string> patterns = distinct_patterns(src.includes);
    std::vector<uint32_t> first(members.size(), not_admitted);
    member_filter_index index(lower_names);
    index.use_index(patterns.size() > 8 && members.size() > 256);
    for (uint32_t rank = 0; rank < patterns.size(); ++rank) {
        std::string filter = patterns[rank].substr(1);
        auto admit = [&](uint32_t i) {
            if (first[i] == not_admitted) first[i] = rank;
        };
        if (filter == ".*") {
            for (uint32_t i = 0; i < members.size(); ++i) admit(i);
            break;  // every member is admitted: later patterns change nothing
        }
        need_lower_names();
        index.each_match(filter, admit);
    }
    size_t irregular = 0;
    offer_in_admission_order(first, static_cast<uint32_t>(patterns.size()), [&](uint32_t i) {
        std::string key = member_key(members[i].name);
        if (key.empty()) return;  // a folder of the archive, not a file
        if (!members[i].is_regular) {
            ++irregular;
            return;
        }
        uint64_t time = members[i].mtime_valid ? filetime_from_time_t(members[i].mtime) : 0;
        add_entry(s, std::move(key), {members[i].name, source, 0, time, i});
    });
    if (irregular)
        log_printf("Resource archive %s: %zu members skipped: not regular files\n", src.path.c_str(), irregular);
    s.archives.push_back(std::move(archive));
    s.archive_paths.push_back(src.path);
}

// The folder search's own pattern rule: a trailing ".*" also matches names
// without an extension, so "*.*" takes every file.
bool folder_pattern_match(std::string_view pattern, std::string_view name) {
    if (platform::wildcard_match(pattern, name)) return true;
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           platform::wildcard_match(pattern.substr(0, pattern.size() - 2), name);
}

void add_folder_source(resource_set& s, const resfs_directory_source& src) {
    if (s.folders.size() >= static_cast<size_t>(resfs_zip_source)) {
        log_printf("Resource folder %s skipped: too many folders in set %s\n", src.path.c_str(), s.name.c_str());
        return;
    }
    std::string folder = platform::resolve_path(src.path);
    if (folder.empty() || folder.back() != '/') folder += '/';
    int32_t source = static_cast<int32_t>(s.folders.size());
    s.folders.push_back(folder);
    if (src.includes.empty()) return;
    // One listing by the kinds it gives: a file's length and time are read
    // when it is found (or when two folders hold it).
    std::vector<platform::folder_entry> listing = platform::list_folder_kinds(folder);
    std::vector<std::string> patterns = distinct_patterns(src.includes);
    std::vector<uint32_t> first(listing.size(), not_admitted);
    std::unordered_multimap<std::string, uint32_t> by_lower_name;  // for patterns without wildcards
    for (uint32_t rank = 0; rank < patterns.size(); ++rank) {
        const std::string& pattern = patterns[rank];
        if (pattern.find_first_of("*?") == std::string::npos) {
            if (by_lower_name.empty())
                for (uint32_t i = 0; i < listing.size(); ++i)
                    by_lower_name.emplace(platform::lower_ascii(listing[i].name), i);
            auto [lo, hi] = by_lower_name.equal_range(platform::lower_ascii(pattern));
            for (auto it = lo; it != hi; ++it)
                if (first[it->second] == not_admitted) first[it->second] = rank;
            continue;
        }
        for (uint32_t i = 0; i < listing.size(); ++i)
            if (first[i] == not_admitted && folder_pattern_match(pattern, listing[i].name)) first[i] = rank;
    }
    offer_in_admission_order(first, static_cast<uint32_t>(patterns.size()), [&](uint32_t i) {
        const platform::folder_entry& e = listing[i];
        if (e.is_folder) return;
        if (!e.is_regular) {
            log_printf("Resource file %s%s skipped: not a regular file\n", folder.c_str(), e.name.c_str());
            return;
        }
        resource_entry entry{e.name, source, 0, filetime_from_time_t(e.mtime), 0, e.size, e.has_status};
        add_entry(s, platform::lower_ascii(e.name), std::move(entry));
    });
}

bool resfs_build_set(resource_set& s) {
    const resfs_archive_def* def = nullptr;
    for (const resfs_archive_def& d : resfs_archive_defs) {
        if (s.name.find(d.name) != std::string::npos) {
            def = &d;
            break;
        }
    }
    if (!def || def->sources.empty()) return false;
    for (const resfs_directory_source& src : def->sources) {
        // The pump also takes SIGINT and SIGTERM: a quit asked for while a
        // large set builds ends the program there, with exit code 0.
        resfs_pump_messages();
        if (src.is_zip)
            add_zip_source(s, src);
        else
            add_folder_source(s, src);
    }
    return true;
}

platform::zip_archive* archive_of(resource_set& s, const resource_entry& e) {
    if (e.source < resfs_zip_source) return nullptr;
    size_t index = static_cast<size_t>(e.source - resfs_zip_source);
    if (index >= s.archives.size()) return nullptr;
    platform::zip_archive* za = s.archives[index].get();
    return e.member < za->members().size() ? za : nullptr;
}

const std::string* folder_of(resource_set& s, const resource_entry& e) {
    if (e.source < 0 || static_cast<size_t>(e.source) >= s.folders.size()) return nullptr;
    return &s.folders[static_cast<size_t>(e.source)];
}

// The size comes from the archive's directory or the folder's listing, so
// finding a file opens nothing; reading it checks the file itself.
bool fill_size(resource_set& s, resource_entry& e) {
    uint64_t size = 0;
    if (e.source >= resfs_zip_source) {
        platform::zip_archive* za = archive_of(s, e);
        if (!za) return false;
        size = za->members()[e.member].size;
    } else {
        if (!folder_of(s, e) || !read_status(s, e)) return false;
        size = e.listed_size;
    }
    if (size > resfs_file_cap) {
        log_printf("Resource file %s is larger than %llu bytes\n", e.name.c_str(),
                   static_cast<unsigned long long>(resfs_file_cap));
        return false;
    }
    e.size = static_cast<int32_t>(size);
    return true;
}

// At least one byte, so an empty entry reads as an empty buffer, not as a failure.
// Fresh memory has its pages faulted in by `prefill` while the read fills it.
bool reserve_read_buffer(size_t size, std::optional<platform::page_prefill>& prefill) {
    if (size == 0) size = 1;
    if (resfs_read_buffer.data && resfs_read_buffer.capacity >= size) return true;
    free_read_buffer();
    // The buffer's capacity is exactly the entry's size, whatever block
    // holds it.
    if (spare_read.data && spare_read.size >= size) {
        resfs_read_buffer.data = spare_read.data;
        spare_read.buffer_size = spare_read.size;
        spare_read.data = nullptr;
        spare_read.size = 0;
        resfs_read_buffer.capacity = size;
        return true;
    }
    std::free(spare_read.data);
    spare_read.data = nullptr;
    spare_read.size = 0;
    resfs_read_buffer.data = static_cast<unsigned char*>(std::malloc(size));
    if (!resfs_read_buffer.data) return false;
    platform::advise_huge_pages(resfs_read_buffer.data, size);
    prefill.emplace(resfs_read_buffer.data, size);
    spare_read.buffer_size = size;
    resfs_read_buffer.capacity = size;
    return true;
}

}  // namespace

void resfs_parse_setup_text(std::string_view text, std::string_view working_folder, resfs_folder_lister list) {
    resfs_archive_defs.clear();
    setup_parser(working_folder, list).parse(text);
}

int resfs_parse_setup(const char* file_name) {
    // Read only: an install the user cannot write to must still start.
    platform::read_error why = platform::read_error::none;
    std::optional<std::string> text = platform::read_whole_file(file_name, resfs_setup_file_cap, &why);
    if (!text) {
        if (why == platform::read_error::missing)
            std::fprintf(stderr, "Could not open %s\n", file_name);
        else
            std::fprintf(stderr, "Could not open %s: it %s\n", file_name,
                         platform::read_error_text(why, resfs_setup_file_cap).c_str());
        return -1;
    }
    resfs_parse_setup_text(*text, platform::current_folder());
    return 0;
}

int resfs_open(const char* archive_name) {
    if (!archive_name || !*archive_name) return 0;
    for (int n = 1; n <= resfs_set_count; ++n) {
        resource_set& s = resource_sets[n - 1];
        if (s.open) continue;
        s.name = platform::lower_ascii(archive_name);
        if (!resfs_build_set(s)) {
            reset_slot(s);
            return 0;
        }
        s.open = true;
        s.enum_position = s.entries.end();
        return n;
    }
    return 0;
}

resource_entry* resfs_find(int set, const char* file_name) {
    resource_set* s = slot(set);
    if (!s || !s->open || !file_name) return nullptr;
    const char* base = std::strrchr(file_name, '\\');
    base = base ? base + 1 : file_name;
    if (!*base) return nullptr;
    auto it = s->entries.find(platform::lower_ascii(base));
    if (it == s->entries.end()) return nullptr;
    resource_entry& e = it->second;
    if (e.size == 0 && !fill_size(*s, e)) return nullptr;
    return &e;
}

namespace {

// The last failed read: the entry's key and why, naming the file at fault.
struct resfs_failed_read {
    std::string key;
    std::string why;
};
resfs_failed_read last_failed_read;

const unsigned char* read_failed(const resource_entry& e, std::string why) {
    last_failed_read = {platform::lower_ascii(member_key(platform::lower_ascii(e.name))), std::move(why)};
    return nullptr;
}

}  // namespace

const unsigned char* resfs_read(int set, resource_entry* entry) {
    resource_set* s = slot(set);
    if (!s || !s->open || !entry || entry->size < 0) return nullptr;
    size_t size = static_cast<size_t>(entry->size);
    // Stopped once the read is over, before the buffer can be handed on.
    std::optional<platform::page_prefill> prefill;
    if (entry->source >= resfs_zip_source) {
        platform::zip_archive* za = archive_of(*s, *entry);
        // The member is read whole, so its size must be the one the buffer is made for.
        if (!za || za->members()[entry->member].size != size) return nullptr;
        if (!reserve_read_buffer(size, prefill)) return read_failed(*entry, "no memory for " + entry->name);
        const platform::zip_read_status status = za->read(entry->member, resfs_read_buffer.data);
        if (status != platform::zip_read_status::ok)
            return read_failed(*entry, "the archive " + s->archive_paths[size_t(entry->source - resfs_zip_source)] +
                                           " is damaged: its member " + entry->name +
                                           (status == platform::zip_read_status::crc_failed
                                                ? " fails its check"
                                                : " cannot be read"));
        return resfs_read_buffer.data;
    }
    const std::string* folder = folder_of(*s, *entry);
    if (!folder) return nullptr;
    std::string path = *folder + entry->name;
    platform::read_error why = platform::read_error::none;
    platform::input_file f = platform::input_file::open(path, &why);
    if (!f.is_open()) {
        const std::string text = platform::read_error_text(why, 0);
        if (why == platform::read_error::not_regular) log_printf("Resource file %s %s\n", path.c_str(), text.c_str());
        return read_failed(*entry, "the file " + path + " " + text);
    }
    if (!reserve_read_buffer(size, prefill) || !f.read_exact(resfs_read_buffer.data, size))
        return read_failed(*entry, "the file " + path + " cannot be read whole");
    return resfs_read_buffer.data;
}

std::string resfs_open_fault(const char* archive_name) {
    const std::string name = platform::lower_ascii(archive_name ? archive_name : "");
    for (const resfs_archive_def& d : resfs_archive_defs)
        if (name.find(d.name) != std::string::npos)
            return d.sources.empty() ? "its definition in qvsetup.ini names no folder or archive" : "";
    return "qvsetup.ini defines no set of that name";
}

std::string resfs_read_fault(int set, const char* file_name) {
    resource_set* s = slot(set);
    if (!s || !s->open) return "no resource set " + std::to_string(set) + " is open";
    const char* base = file_name ? std::strrchr(file_name, '\\') : nullptr;
    const std::string key = platform::lower_ascii(base ? base + 1 : file_name ? file_name : "");
    auto it = s->entries.find(key);
    if (it != s->entries.end()) {
        if (last_failed_read.key == key) return last_failed_read.why;
        const resource_entry& e = it->second;
        const platform::zip_archive* za = archive_of(*s, e);
        const uint64_t size = za ? za->members()[e.member].size : e.listed_size;
        const std::string where = za ? "the archive " + s->archive_paths[size_t(e.source - resfs_zip_source)]
                                     : "its folder";
        if (size > resfs_file_cap) return "it is larger than " + std::to_string(resfs_file_cap) + " bytes in " + where;
        return "it cannot be read from " + where;
    }
    std::string text = "it is in no folder or archive of the set " + s->name;
    for (size_t i = 0; i < s->skipped.size(); ++i) text += (i ? "; " : ", which left out ") + s->skipped[i];
    return text;
}

const unsigned char* resfs_load(int set, const char* file_name) {
    resource_entry* e = resfs_find(set, file_name);
    return e ? resfs_read(set, e) : nullptr;
}

const char* resfs_find_first(int set, const char* pattern) {
    resource_set* s = slot(set);
    if (!s || !s->open || !pattern) return nullptr;
    s->enum_pattern = pattern;
    s->enum_position = s->entries.begin();
    return resfs_find_next(set);
}

const char* resfs_find_next(int set) {
    resource_set* s = slot(set);
    if (!s || !s->open) return nullptr;
    while (s->enum_position != s->entries.end()) {
        auto current = s->enum_position++;
        if (platform::wildcard_match(s->enum_pattern, current->first)) return current->first.c_str();
    }
    return nullptr;
}

void resfs_close_set(int set) {
    resource_set* s = slot(set);
    if (!s || !s->open) return;
    free_read_buffer();
    reset_slot(*s);
}

void resfs_close_all() {
    for (int n = 1; n <= resfs_set_count; ++n) resfs_close_set(n);
}

uint64_t filetime_from_time_t(int64_t t) {
    return static_cast<uint64_t>(t) * 10000000ull + 116444736000000000ull;
}

bool filetime_less(uint64_t a, uint64_t b) { return a < b; }

int resfs_static_build() {
    resfs_static_tear_down();
    return resfs_parse_setup("qvsetup.ini");
}

void resfs_static_tear_down() {
    resfs_close_all();
    free_spare_read_memory();
    resfs_archive_defs.clear();
}
