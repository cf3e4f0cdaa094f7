#pragma once
// Shared libraries that are not part of the program, loaded at run time and
// called through entry points found by name. Whoever can change such a file,
// or the folder it lies in, runs code in the game: a library is loaded only
// from an absolute path, and only when neither the file nor its folder may
// be written by group or other users.
#include <string>

namespace platform {

class shared_library {
public:
    shared_library() = default;
    ~shared_library();
    shared_library(const shared_library&) = delete;
    shared_library& operator=(const shared_library&) = delete;

    // Loads the library at `path` (symbolic links are followed, and the
    // checks apply to the file they lead to and its folder). False, with the
    // reason in `why` ("is not an absolute path", "is writable by other
    // users", the loader's own text, ...), when it is refused or does not
    // load; a library already open is closed first.
    bool open(const std::string& path, std::string* why = nullptr);
    bool is_open() const { return handle_ != nullptr; }
    // The entry point `name`, or null.
    void* symbol(const char* name) const;
    void close();

private:
    void* handle_ = nullptr;
};

}  // namespace platform
