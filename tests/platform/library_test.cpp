// The registry stand-in (the configuration folder, keys and values) and the
// shared-library loader (absolute paths only, refusals of files and folders
// others may write, links followed to what they lead to, entry points by
// name), with the tests' fake lobby library as the library.
#include "platform/library.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the scope, putting the old value back.
class scoped_env {
public:
    // A null value unsets the variable, which lets a test tell "unset" from "empty".
    scoped_env(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, because setenv may invalidate the pointer
        // that getenv gave.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // An empty optional means the variable did not exist, so it is removed again. One that existed
    // but was empty is put back as empty.
    ~scoped_env() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

TEST(Registry, TheConfigurationFolderFollowsTheXdgRules) {
    const struct {
        const char* xdg;
        const char* home;
        const char* want;
    } rows[] = {
        {"/cfg", "/home/u", "/cfg/quorvex/"},
        {"/cfg/", "/home/u", "/cfg/quorvex/"},
        {"relative", "/home/u", "/home/u/.config/quorvex/"},  // not absolute: ignored
        {nullptr, "/home/u", "/home/u/.config/quorvex/"},
        {nullptr, nullptr, ""},
        {"", "relative", ""},
    };
    for (const auto& r : rows) {
        // Both objects end with each round, so no row sees the values of the one before.
        scoped_env xdg("XDG_CONFIG_HOME", r.xdg), home("HOME", r.home);
        EXPECT_EQ(platform::config_folder(), r.want) << (r.xdg ? r.xdg : "(unset)");
        // With no usable folder the file name must be empty too. A bare "registry.ini" would be
        // looked up in the current directory.
        EXPECT_EQ(platform::registry_file(), r.want[0] ? std::string(r.want) + "registry.ini" : "");
    }
}

TEST(Registry, KeysAndValuesWithoutRegardToCase) {
    qvtest::TempDir dir;
    // Points the configuration at the temporary folder, so the user's own registry file is neither
    // read nor needed.
    scoped_env xdg("XDG_CONFIG_HOME", dir.str().c_str());
    using platform::registry_read_result;
    // Starts with text in it to show that a failed read clears the value and does not leave the
    // old one.
    std::string value = "stale";
    EXPECT_EQ(platform::registry_read("lobby", "path", value), registry_read_result::no_key);  // no file
    EXPECT_EQ(value, "");
    // The same name also stands under [Other] with /x, so a search that ignored sections would
    // find the wrong value. The blanks around "Path = /opt/lobby " must be cut off. The file
    // appears only after the first read, so that "no file" answer must not be remembered.
    dir.write("quorvex/registry.ini", "[Other]\npath=/x\n[LOBBY]\nPath = /opt/lobby \nempty=\n");
    const struct {
        const char* key;
        const char* name;
        registry_read_result result;
        const char* value;
    } rows[] = {
        {"lobby", "path", registry_read_result::found, "/opt/lobby"},
        {"lobby", "empty", registry_read_result::no_value, ""},
        {"lobby", "missing", registry_read_result::no_value, ""},
        {"nosuch", "path", registry_read_result::no_key, ""},
    };
    // A key with an empty value gives no_value, the same as a missing one, while an unknown
    // section gives no_key.
    for (const auto& r : rows) {
        EXPECT_EQ(platform::registry_read(r.key, r.name, value), r.result) << r.key << "/" << r.name;
        EXPECT_EQ(value, r.value);
    }
}

TEST(SharedLibrary, OpensASafeLibraryAndFindsEntryPointsByName) {
    qvtest::TempDir dir;
    fs::create_directories(dir.path() / "lib");
    // The modes are set outright because those of new folders depend on the umask, and a group- or
    // world-writable one could change the outcome.
    fs::permissions(dir.path() / "lib", fs::perms(0755));
    fs::copy_file(std::string(QV_BINARY_DIR) + "/tests/fake_lobby/liblobby.so", dir.path() / "lib/liblobby.so");
    fs::permissions(dir.path() / "lib/liblobby.so", fs::perms(0755));
    fs::create_symlink(dir.path() / "lib/liblobby.so", dir.path() / "lib/link.so");
    platform::shared_library library;
    std::string why;
    // Opened through the link, so the link itself must not be a reason to refuse.
    ASSERT_TRUE(library.open((dir.path() / "lib/link.so").string(), &why)) << why;
    using clock_fn = int32_t (*)();
    auto clock = reinterpret_cast<clock_fn>(library.symbol("lobby_lib_time"));
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock(), 1000);
    EXPECT_EQ(library.symbol("no_such_entry_point"), nullptr);
    // After this the clock pointer may lead to unloaded code and must not be called. Looking up a
    // name now gives null, even one that was found before.
    library.close();
    EXPECT_FALSE(library.is_open());
    EXPECT_EQ(library.symbol("lobby_lib_time"), nullptr);
}

TEST(SharedLibrary, RefusesWhatOthersMayChangeAndWhatIsNoLibrary) {
    qvtest::TempDir dir;
    const fs::path safe = dir.path() / "safe", open = dir.path() / "open";
    for (const fs::path& folder : {safe, open}) {
        // Both folders get the same good library with the same mode, so only the folder's own mode
        // can decide between them.
        fs::create_directories(folder);
        fs::copy_file(std::string(QV_BINARY_DIR) + "/tests/fake_lobby/liblobby.so", folder / "liblobby.so");
        fs::permissions(folder / "liblobby.so", fs::perms(0755));
    }
    fs::permissions(safe, fs::perms(0755));
    fs::permissions(open, fs::perms(0777));
    // The link sits in the safe folder but leads into the open one, so checking only the folder of
    // the given path would let it through.
    fs::create_symlink(open / "liblobby.so", safe / "to_open.so");
    // This file passes the checks on path and mode, so its refusal comes from the loader itself.
    dir.write("safe/text.so", "not a library");
    fs::permissions(safe / "text.so", fs::perms(0644));
    dir.write("safe/writable.so", "");
    // In 0646 the last digit, 6, gives other users read and write.
    fs::permissions(safe / "writable.so", fs::perms(0646));
    // Reasons name the path with links resolved. The temporary folder may itself lie behind a
    // link, so the expected text is built from the canonical form.
    const std::string real_open = fs::canonical(open).string(), real_safe = fs::canonical(safe).string();
    const struct {
        std::string path;
        std::string why;  // what the reason says (the loader's own text: only that it names the file)
    } rows[] = {
        {"liblobby.so", "\"liblobby.so\" is not an absolute path"},
        {"", "\"\" is not an absolute path"},
        {(safe / "missing.so").string(), (safe / "missing.so").string() + " does not exist"},
        {(open / "liblobby.so").string(), real_open + " is writable by other users"},
        {(safe / "to_open.so").string(), real_open + " is writable by other users"},  // the link's target counts
        {(safe / "writable.so").string(), real_safe + "/writable.so is writable by other users"},
        {safe.string(), real_safe + " is not a regular file"},
        {(safe / "text.so").string(), "text.so"},
    };
    for (const auto& r : rows) {
        platform::shared_library library;
        // Made anew for each row, so a reason left by an earlier row cannot satisfy a later one.
        std::string why;
        EXPECT_FALSE(library.open(r.path, &why)) << r.path;
        EXPECT_FALSE(library.is_open());
        EXPECT_NE(why.find(r.why), std::string::npos) << r.path << ": " << why;
    }
}

}  // namespace
