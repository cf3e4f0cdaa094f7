#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

char lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool exists_exact(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `element` without regard to case.
std::optional<std::string> find_nocase(const std::string& folder, std::string_view element) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* ent = ::readdir(dir)) {
        std::string_view name = ent->d_name;
        if (equal_nocase(name, element) && (!best || name < *best)) best = std::string(name);
    }
    ::closedir(dir);
    return best;
}

}  // namespace

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_char(a[i]) != lower_char(b[i])) return false;
    return true;
}

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower_char(c);
    return out;
}

std::string resolve_path(std::string_view game_path) {
    std::string path(game_path);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || exists_exact(path)) return path;

    std::string resolved;
    size_t pos = 0;
    if (path[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    bool lost = false;  // once an element is missing, the rest cannot exist either
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        std::string_view element(path.data() + pos, slash - pos);
        if (!element.empty()) {
            std::string folder = resolved;
            std::string candidate = resolved + std::string(element);
            if (lost || element == "." || element == ".." || exists_exact(candidate)) {
                resolved = candidate;
                lost = lost || !exists_exact(candidate);
            } else if (auto match = find_nocase(folder, element)) {
                resolved += *match;
            } else {
                resolved = candidate;
                lost = true;
            }
            if (slash < path.size()) resolved += '/';
        } else if (slash < path.size() && !resolved.empty() && resolved.back() != '/') {
            resolved += '/';
        }
        pos = slash + 1;
    }
    return resolved;
}

FILE* open_file(std::string_view game_path, const char* mode) {
    return std::fopen(resolve_path(game_path).c_str(), mode);
}

bool file_exists(std::string_view game_path) {
    struct stat st;
    return ::stat(resolve_path(game_path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool folder_exists(std::string_view game_path) {
    struct stat st;
    return ::stat(resolve_path(game_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool remove_file(std::string_view game_path) { return ::unlink(resolve_path(game_path).c_str()) == 0; }

bool make_folder(std::string_view game_path) {
    std::error_code ec;
    std::filesystem::path target = resolve_path(game_path);
    std::filesystem::create_directories(target, ec);
    return std::filesystem::is_directory(target, ec);
}

bool move_file_no_replace(std::string_view from, std::string_view to) {
    std::string src = resolve_path(from);
    std::string dst = resolve_path(to);
    // link() refuses an existing target atomically, which rename() would replace.
    if (::link(src.c_str(), dst.c_str()) != 0) return false;
    if (::unlink(src.c_str()) != 0) {
        ::unlink(dst.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> read_whole_file(std::string_view game_path) {
    FILE* f = open_file(game_path, "rb");
    if (!f) return std::nullopt;
    std::string bytes;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return bytes;
}

bool write_file_atomic(std::string_view game_path, std::string_view bytes) {
    std::string target = resolve_path(game_path);
    std::string temp = target + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == bytes.size() && ::fsync(fd) == 0;
    // mkstemp creates 0600; the game's files are ordinary user files.
    ::fchmod(fd, 0644);
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

std::string current_folder() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string(".") : p.string();
}

std::vector<folder_entry> list_folder(std::string_view game_path) {
    std::vector<folder_entry> entries;
    std::string folder = resolve_path(game_path);
    if (folder.empty()) folder = ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return entries;
    while (const dirent* ent = ::readdir(dir)) {
        std::string_view name = ent->d_name;
        if (name == "." || name == "..") continue;
        std::string full = folder + "/" + std::string(name);
        struct stat lst, st;
        if (::lstat(full.c_str(), &lst) != 0) continue;
        folder_entry e;
        e.name = std::string(name);
        e.is_link = S_ISLNK(lst.st_mode);
        if (::stat(full.c_str(), &st) != 0) st = lst;  // a dangling link describes itself
        e.is_folder = S_ISDIR(st.st_mode);
        e.size = static_cast<uint64_t>(st.st_size);
        e.mtime = static_cast<int64_t>(st.st_mtime);
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const folder_entry& a, const folder_entry& b) { return a.name < b.name; });
    return entries;
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0;
    size_t star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower_char(pattern[p]) == lower_char(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace platform
