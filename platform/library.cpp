// Shared libraries loaded at run time (see library.h).
#include "platform/library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace platform {

namespace {

// Stores the reason if the caller asked for one and returns false, so a failed check can end in a
// single return.
bool refuse(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// Not writable by group or others; false with the reason otherwise.
bool library_safe(const std::string& path, bool want_folder, std::string* why) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return refuse(why, path + " cannot be read");
    if (want_folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return refuse(why, path + (want_folder ? " is not a folder" : " is not a regular file"));
    // Mode 0755 passes; 0775 is refused for its group write bit.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return refuse(why, path + " is writable by other users");
    return true;
}

}  // namespace

shared_library::~shared_library() { close(); }

bool shared_library::open(const std::string& path, std::string* why) {
    // Comes before the checks, so a refused open also leaves no library loaded.
    close();
    if (path.empty() || path[0] != '/') return refuse(why, "\"" + path + "\" is not an absolute path");
    char real[PATH_MAX];
    if (!::realpath(path.c_str(), real)) return refuse(why, path + " does not exist");
    const std::string file = real;
    const std::string folder = file.substr(0, file.find_last_of('/') + 1);
    // `folder` ends in its slash: "/opt/x/" is checked as "/opt/x", while a file directly under
    // the root keeps "/".
    if (!library_safe(folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder, true, why) ||
        !library_safe(file, false, why))
        return false;
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the library's symbols out of the lookups of libraries loaded later.
    handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* text = ::dlerror();
        return refuse(why, text ? text : file + " does not load");
    }
    return true;
}

void* shared_library::symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

void shared_library::close() {
    if (handle_) ::dlclose(handle_);
    // Allows close to run again, as the destructor does, without a second dlclose. Pointers
    // obtained from symbol must not be used after closing.
    handle_ = nullptr;
}

}  // namespace platform
