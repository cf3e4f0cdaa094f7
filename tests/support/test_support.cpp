#include "tests/support/test_support.h"

#include "platform/platform.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qvtest {

namespace {
// A session bus address that names no socket (/dev/null is no folder), so a
// connect fails at once. SDL's video start asks for the session bus; with no
// address at all libdbus tries to start one for the X display, which forks
// the test process, leaks the read buffer of the failed start (1 KB, and the
// leak check then starts a symbolizer on the whole program to match it to
// its suppression: a third of a CPU-second each time) and, where a desktop's
// bus is set, would put the desktop's input methods between a window test's
// keys and the game.
constexpr const char* no_session_bus = "unix:path=/dev/null/no-session-bus";

// Every test program runs as the test command runs it, also when started by
// hand: no SDL signal handlers, OpenAL's null driver, no blocking message box,
// no desktop session bus. Only environment variables here: SDL and OpenGL
// must not start before main.
struct TestEnvironment {
    TestEnvironment() {
        setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("QV_NO_MESSAGE_BOX", "1", 1);
        setenv("LP_NUM_THREADS", "0", 0);
        setenv("DBUS_SESSION_BUS_ADDRESS", no_session_bus, 1);
        // SDL's offscreen driver needs a runtime folder (tools/env.sh makes the same one).
        if (!getenv("XDG_RUNTIME_DIR")) {
            std::string folder = "/tmp/qv-runtime-" + std::to_string(getuid());
            mkdir(folder.c_str(), 0700);
            setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        }
    }
} test_environment;
}  // namespace

void use_offscreen_video() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

void pin_gl_driver_libraries() { gpu::keep_driver_libraries(); }

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvtest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(std::string_view relative, std::string_view bytes) const {
    std::filesystem::path target = path_ / std::filesystem::path(relative);
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return target;
}

std::string read_file(const std::filesystem::path& path) {
    // By blocks: a character at a time, the sanitizer build spent seconds
    // on each whole working folder a test reads.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    if (in) out << in.rdbuf();
    return out.str();
}

ScopedCwd::ScopedCwd(const std::filesystem::path& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
}

ScopedCwd::~ScopedCwd() {
    std::error_code ec;
    std::filesystem::current_path(saved_, ec);
}

}  // namespace qvtest
