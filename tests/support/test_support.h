#pragma once
// Helpers shared by the tests.
#include <filesystem>
#include <string>
#include <string_view>

namespace qvtest {

// SDL's offscreen video driver (Mesa's software renderer, no X server), for
// the OpenGL tests; call before SDL starts.
void use_offscreen_video();
// Keeps the OpenGL driver's libraries loaded until the process ends: the
// driver unloads them when the video stops, and what they keep for the
// process's life would then show up as leaks of an unknown module instead of
// being matched by the leak suppressions. Call it once a device exists, and
// never stop the video in that test program.
void pin_gl_driver_libraries();

// A fresh empty folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Writes a file below the folder (creating its parent folders) and returns its path.
    std::filesystem::path write(std::string_view relative, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

// The whole content of a file, or an empty string when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Runs the test body with the process's current folder set to `folder`, restoring it after.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& folder);
    ~ScopedCwd();

private:
    std::filesystem::path saved_;
};

}  // namespace qvtest
