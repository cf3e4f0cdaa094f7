// Files that are not what they seem (a FIFO, a device, a huge file, one that
// cannot be read) and writes that must keep what the user set (mode, links).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

fs::path make_fifo(const qvtest::TempDir& dir, const char* name) {
    fs::path p = dir.path() / name;
    EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0);
    return p;
}

// Every read of a file the game takes whole answers at once: a FIFO with no
// writer, a device and a folder are refused, a file past its cap too.
TEST(ReadWholeFile, RefusesWhatIsNotABoundedRegularFile) {
    qvtest::TempDir dir;
    make_fifo(dir, "fifo.ini");
    fs::create_symlink("/dev/zero", dir.path() / "zero.ini");
    fs::create_directory(dir.path() / "folder.ini");
    dir.write("big.ini", std::string(101, 'x'));
    dir.write("fits.ini", std::string(100, 'x'));
    struct Case {
        const char* name;
        platform::read_error want;
    };
    const Case cases[] = {
        {"fifo.ini", platform::read_error::not_regular},  {"zero.ini", platform::read_error::not_regular},
        {"folder.ini", platform::read_error::not_regular}, {"big.ini", platform::read_error::too_large},
        {"missing.ini", platform::read_error::missing},    {"fits.ini", platform::read_error::none},
    };
    for (const Case& c : cases) {
        platform::read_error why = platform::read_error::failed;
        auto bytes = platform::read_whole_file(dir.str() + "/" + c.name, 100, &why);
        EXPECT_EQ(why, c.want) << c.name;
        EXPECT_EQ(bytes.has_value(), c.want == platform::read_error::none) << c.name;
        EXPECT_FALSE(platform::read_error_text(why, 100).empty());
    }
    EXPECT_EQ(platform::read_error_text(platform::read_error::too_large, 100), "is larger than 100 bytes");
}

TEST(ReadWholeFile, ReadsFilesOfEverySizeWhole) {
    qvtest::TempDir dir;
    for (size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{1} << 20 | 7}) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + i / 251);
        auto path = dir.write("f.bin", bytes);
        auto read = platform::read_whole_file(path.string(), size);
        ASSERT_TRUE(read) << size;
        EXPECT_EQ(*read, bytes) << size;
    }
}

// ---------------------------------------------------------------------------
// Files opened as streams (the logs, the alliance table, the player log)

std::string reported_lines;
void capture_report(const char* line) { reported_lines += line; }

// Every mode refuses what is not a regular file at once, before anything
// could wait for a FIFO's other end or write into a device, and says so
// with the file's name; a regular file opens as fopen would open it.
TEST(OpenFile, RefusesWhatIsNotARegularFileInEveryMode) {
    qvtest::TempDir dir;
    make_fifo(dir, "fifo.log");
    fs::create_symlink("/dev/null", dir.path() / "null.log");
    fs::create_directory(dir.path() / "folder.log");
    dir.write("plain.log", "kept");
    platform::set_report_hook(capture_report);
    struct Case {
        const char* name;
        platform::read_error want;
    };
    const Case cases[] = {{"fifo.log", platform::read_error::not_regular},
                          {"null.log", platform::read_error::not_regular},
                          {"folder.log", platform::read_error::not_regular}};
    for (const char* mode : {"rb", "r+", "wb", "w+t", "a", "ab+"}) {
        for (const Case& c : cases) {
            reported_lines.clear();
            platform::read_error why = platform::read_error::none;
            FILE* f = platform::open_file(dir.str() + "/" + c.name, mode, &why);
            EXPECT_EQ(f, nullptr) << c.name << " " << mode;
            if (f) std::fclose(f);
            EXPECT_EQ(why, c.want) << c.name << " " << mode;
            EXPECT_NE(reported_lines.find(std::string(c.name) + " is not a regular file"), std::string::npos)
                << reported_lines;
        }
    }
    platform::set_report_hook(nullptr);
    EXPECT_EQ(qvtest::read_file(dir.path() / "plain.log"), "kept");

    // A regular file: read, appended to, emptied by "w"; a missing one is made
    // by "w" and "a" and reported missing by "r".
    platform::read_error why = platform::read_error::none;
    EXPECT_EQ(platform::open_file(dir.str() + "/none.log", "rb", &why), nullptr);
    EXPECT_EQ(why, platform::read_error::missing);
    FILE* f = platform::open_file(dir.str() + "/PLAIN.LOG", "ab");
    ASSERT_NE(f, nullptr);
    std::fputs(" more", f);
    std::fclose(f);
    EXPECT_EQ(qvtest::read_file(dir.path() / "plain.log"), "kept more");
    f = platform::open_file(dir.str() + "/plain.log", "w+");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::rewind(f);
    char back[8] = {};
    EXPECT_EQ(std::fread(back, 1, sizeof back, f), 3u);
    std::fclose(f);
    EXPECT_EQ(qvtest::read_file(dir.path() / "plain.log"), "new");
    f = platform::open_file(dir.str() + "/made.log", "a");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "made.log"));
}

// ---------------------------------------------------------------------------
// Whole-file writes

TEST(AtomicWrite, KeepsTheModeOfTheFileItReplaces) {
    qvtest::TempDir dir;
    for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
        auto target = dir.write("qvconfig.ini", "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        ASSERT_TRUE(platform::write_file_atomic(target.string(), "new"));
        struct stat st;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(qvtest::read_file(target), "new");
    }
}

TEST(AtomicWrite, ReplacesTheTargetOfASymbolicLinkAndKeepsTheLink) {
    qvtest::TempDir dir;
    auto real = dir.write("profiles/real.ini", "old");
    fs::create_symlink("profiles/real.ini", dir.path() / "qvconfig.ini");
    ASSERT_TRUE(platform::write_file_atomic(dir.str() + "/QVCONFIG.INI", "new"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "qvconfig.ini"));
    EXPECT_EQ(qvtest::read_file(real), "new");
    EXPECT_EQ(qvtest::read_file(dir.path() / "qvconfig.ini"), "new");
    EXPECT_EQ(platform::list_folder(dir.str() + "/profiles").size(), 1u);  // no temporary left there

    // A link whose target does not exist yet: the target is created.
    fs::create_symlink("profiles/later.ini", dir.path() / "later.ini");
    ASSERT_TRUE(platform::write_file_atomic(dir.str() + "/later.ini", "made"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "later.ini"));
    EXPECT_EQ(qvtest::read_file(dir.path() / "profiles/later.ini"), "made");
}

TEST(AtomicWrite, RemovesItsOwnTemporariesThatAKillLeftBehind) {
    qvtest::TempDir dir;
    auto target = dir.write("qvconfig.ini", "old");
    dir.write("qvconfig.ini.tmp-a1B2c3", "half");      // the writer's own pattern
    dir.write("qvconfig.ini.tmp-keep", "not ours");    // not six characters
    dir.write("other.ini.tmp-a1B2c3", "another file's");
    ASSERT_TRUE(platform::write_file_atomic(target.string(), "new"));
    EXPECT_FALSE(fs::exists(dir.path() / "qvconfig.ini.tmp-a1B2c3"));
    EXPECT_TRUE(fs::exists(dir.path() / "qvconfig.ini.tmp-keep"));
    EXPECT_TRUE(fs::exists(dir.path() / "other.ini.tmp-a1B2c3"));
}

// Writers of one file in several processes (two game programs in one
// folder): each writer's clean-up of killed writers' temporaries must leave
// a live writer's alone, or that writer's rename fails and its save is lost.
TEST(AtomicWrite, WritersOfOneFileInSeveralProcessesAllSucceed) {
    qvtest::TempDir dir;
    const std::string target = dir.str() + "/qvconfig.ini";
    constexpr int writers = 4, writes = 200;
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failed = 0;
            const std::string text = "[Writer]\nNumber=" + std::to_string(w) + "\n";
            for (int i = 0; i < writes; ++i) failed += platform::write_file_atomic(target, text) ? 0 : 1;
            ::_exit(failed > 255 ? 255 : failed);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed writes of one writer";
    }
    EXPECT_EQ(qvtest::read_file(target).rfind("[Writer]\nNumber=", 0), 0u);
    EXPECT_EQ(platform::list_folder(dir.str()).size(), 1u);  // no temporary left behind
}

// A temporary whose writer still holds it is never taken for a killed one's.
TEST(AtomicWrite, LeavesATemporaryItsWriterStillHolds) {
    qvtest::TempDir dir;
    auto target = dir.write("qvconfig.ini", "old");
    auto held = dir.write("qvconfig.ini.tmp-Zz9Yy8", "being written");
    int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_TRUE(platform::write_file_atomic(target.string(), "new"));
    EXPECT_TRUE(fs::exists(held));
    ::close(fd);  // its writer is gone: the next write removes it
    ASSERT_TRUE(platform::write_file_atomic(target.string(), "newer"));
    EXPECT_FALSE(fs::exists(held));
    EXPECT_EQ(qvtest::read_file(target), "newer");
}

TEST(MoveFile, NeverReplacesAndLeavesOneName) {
    qvtest::TempDir dir;
    auto a = dir.write("a.log", "a");
    dir.write("b.log", "b");
    EXPECT_FALSE(platform::move_file_no_replace(a.string(), dir.str() + "/b.log"));
    ASSERT_TRUE(platform::move_file_no_replace(a.string(), dir.str() + "/c.log"));
    struct stat st;
    ASSERT_EQ(::stat((dir.path() / "c.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_FALSE(fs::exists(a));
}

TEST(FreshFile, AFileThatAnotherNameHoldsIsLeftToThatName) {
    qvtest::TempDir dir;
    auto kept = dir.write("qvsdebug0.log", "rotated lines");
    fs::create_hard_link(kept, dir.path() / "qvsdebug.log");
    EXPECT_TRUE(platform::prepare_fresh_file(dir.str() + "/qvsdebug.log"));
    EXPECT_FALSE(fs::exists(dir.path() / "qvsdebug.log"));
    EXPECT_EQ(qvtest::read_file(kept), "rotated lines");

    dir.write("alone.log", "x");
    EXPECT_TRUE(platform::prepare_fresh_file(dir.str() + "/alone.log"));
    EXPECT_TRUE(fs::exists(dir.path() / "alone.log"));  // truncating it loses nothing else
    make_fifo(dir, "fifo.log");
    EXPECT_FALSE(platform::prepare_fresh_file(dir.str() + "/fifo.log"));
}

// ---------------------------------------------------------------------------
// The profile writer

const char* kSettings = "[config]\nResolution=1024x768\nSoundVolume=80\n[player]\nName=Ace\n";

// Makes `path` unreadable to the calling user: a file of mode 0200.
// Runs `body` with the privileges of an ordinary user when the tests run as
// root (root reads any file), in a child process; returns the child's result.
template <typename Body>
bool as_ordinary_user(Body body) {
    if (::geteuid() != 0) return body();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ProfileWrite, AFileThatCannotBeReadIsLeftAsItWas) {
    qvtest::TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    auto file = dir.write("qvconfig.ini", kSettings);
    ::chown(file.c_str(), 65534, 65534);
    ::chmod(file.c_str(), 0200);
    static std::string logged;
    logged.clear();
    platform::set_report_hook([](const char* line) { logged += line; });
    bool refused = as_ordinary_user([&] {
        return !platform::profile_write_string("multiplayer", "MPLastServerAddress", "10.0.0.1:2302",
                                               file.string());
    });
    EXPECT_TRUE(refused);
    if (::geteuid() != 0) {
        EXPECT_NE(logged.find("qvconfig.ini"), std::string::npos) << logged;
    }
    EXPECT_EQ(qvtest::read_file(file), kSettings);

    // The same for a FIFO and a folder in the file's place: refused, no hang.
    logged.clear();
    make_fifo(dir, "fifo.ini");
    fs::create_directory(dir.path() / "folder.ini");
    for (const char* name : {"fifo.ini", "folder.ini"}) {
        EXPECT_FALSE(platform::profile_write_string("config", "Resolution", "1x1", dir.str() + "/" + name)) << name;
        EXPECT_NE(logged.find(name), std::string::npos) << logged;
    }
    EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo.ini"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder.ini"));
    platform::set_report_hook(nullptr);
}

TEST(ProfileRead, OddFilesReadAsDefaultsAtOnce) {
    qvtest::TempDir dir;
    make_fifo(dir, "fifo.ini");
    fs::create_symlink("/dev/zero", dir.path() / "zero.ini");
    for (const char* name : {"fifo.ini", "zero.ini"}) {
        std::string file = dir.str() + "/" + name;
        EXPECT_EQ(platform::profile_get_string("config", "Resolution", "640x480", file), "640x480") << name;
        EXPECT_EQ(platform::profile_get_int("config", "Volume", 7, file), 7) << name;
    }
}

TEST(ProfileWrite, LineBreaksInANameOrValueAreRefused) {
    qvtest::TempDir dir;
    auto file = dir.write("qvconfig.ini", kSettings);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"multiplayer", "MPLastServerAddress", "1.2.3.4\n[config]\nResolution=1x1"},
        {"multiplayer", "MPLastServerAddress", "1.2.3.4\r[config]\rResolution=1x1"},
        {"multiplayer", "Key\nResolution", "1x1"},
        {"config]\n[x", "Key", "v"},
        {"config\n", nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(platform::profile_write_string(c.section, c.key, c.value, file.string())) << c.value;
    EXPECT_EQ(qvtest::read_file(file), kSettings);

    platform::profile_document doc(kSettings);
    EXPECT_FALSE(doc.set("config", "Resolution", "1x1\n[x]"));
    EXPECT_EQ(doc.text(), kSettings);
}

}  // namespace
