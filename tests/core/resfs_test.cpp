#include "core/resfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "core/data_file.h"
#include "core/log.h"
#include "core/static_setup.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_fixture.h"

namespace fs = std::filesystem;
using qvtest::zip_dos_date;
using qvtest::zip_dos_time;
using qvtest::zip_test_member;
using namespace std::string_view_literals;

namespace {

// 2001-02-03 04:05:06 UTC.
constexpr int64_t t2001 = 981173106;

void set_mtime(const fs::path& path, int64_t seconds) {
    auto sys = std::chrono::sys_seconds(std::chrono::seconds(seconds));
    fs::last_write_time(path, std::chrono::file_clock::from_sys(sys));
}

std::string bytes_of(const unsigned char* data, int32_t size) {
    return data ? std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size)) : "<null>";
}

// The definitions as one line: name{source:includes ...} with the working
// folder cut from the paths.
std::string dump_defs(const std::string& root) {
    std::string out;
    for (const resfs_archive_def& d : resfs_archive_defs) {
        out += d.name + "{";
        for (size_t i = 0; i < d.sources.size(); ++i) {
            const resfs_directory_source& s = d.sources[i];
            std::string path = s.path.rfind(root, 0) == 0 ? s.path.substr(root.size()) : s.path;
            out += (i ? " " : "") + path + (s.is_zip ? "(zip)" : "") + ":";
            for (size_t k = 0; k < s.includes.size(); ++k) out += (k ? "," : "") + s.includes[k];
        }
        out += "}";
    }
    return out;
}

std::vector<platform::folder_entry> no_folders(std::string_view) { return {}; }

class ResourceSets : public ::testing::Test {
protected:
    void SetUp() override { resfs_static_tear_down(); }
    void TearDown() override {
        resfs_static_tear_down();
        resfs_pump_messages = [] {};
        if (program_log) std::fclose(program_log);
        program_log = nullptr;
    }

    // Reads an archive list with the temporary folder as working folder.
    void setup(const std::string& text) { resfs_parse_setup_text(text, dir.str()); }

    std::string load(int set, const char* name) {
        resource_entry* e = resfs_find(set, name);
        return e ? bytes_of(resfs_read(set, e), e->size) : "<none>";
    }

    void capture_log() { program_log = std::tmpfile(); }
    std::string logged() {
        std::fflush(program_log);
        std::rewind(program_log);
        std::string text;
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, program_log)) > 0) text.append(buf, n);
        return text;
    }

    qvtest::TempDir dir;
};

// ---------------------------------------------------------------------------
// The archive list

struct GrammarCase {
    std::string_view text;
    const char* defs;
};

TEST_F(ResourceSets, ArchiveListGrammar) {
    const GrammarCase cases[] = {
        // Section header in any case; lines before it and other sections are ignored.
        {"archive=early\n[Resource]\narchive=a\ndirectory=d\\\ninclude=*.tga\n[other]\narchive=b\n"sv, "a{d/:*.tga}"},
        {"[RESOURCE] \narchive=a\n"sv, ""},
        {"[resource]x\narchive=a\n"sv, ""},
        // The word decides the kind, key or value alike; the first of the three words wins.
        {"[resource]\nfoo = archive\ninclude=archive.zip\n"sv, "archive{}"},
        {"[resource]\narchive=a\nmy directory =  sub\\ \ninclude=*.wav \n"sv, "a{sub/:*.wav }"},
        // An archive value holding an earlier definition's name continues it.
        {"[resource]\narchive=reslib1\ndirectory=x\\\narchive=reslib1a.res\ndirectory=y\\\n"sv, "reslib1{x/: y/:}"},
        {"[resource]\narchive=reslib1a.res\narchive=reslib1\n"sv, "reslib1a.res{}reslib1{}"},
        // Lines without '=', with an empty value, or without any definition add nothing.
        {"[resource]\ndirectory=nodef\\\ninclude=*.x\narchive\narchive=   \narchive=a\ndirectory=\n"sv, "a{}"},
        // Include lines join the last directory line, even across an archive line.
        {"[resource]\narchive=a\ninclude=*.x\ndirectory=d\\\narchive=b\ninclude=*.y\n"sv, "a{d/:*.y}b{}"},
        // Comments only in the first column; a blank before ';' makes a judged line.
        {"[resource]\narchive=a\n;directory=c\\\n ;directory=e\\\n"sv, "a{e/:}"},
        // Carriage returns, tabs and empty lines; upper case is lowered.
        {"\r\n[resource]\r\n\r\n\tARCHIVE\t=\tA.RES\r\ndirectory=Data\\\r\n"sv, "a.res{data/:}"},
        // A folder path without a separator gets one; a zip path names an archive.
        {"[resource]\narchive=a\ndirectory=data\ndirectory=packs\\one.zip\n"sv, "a{data/: packs/one.zip(zip):}"},
        // Switches anywhere in the value cut the path; an empty path adds nothing.
        {"[resource]\narchive=a\ndirectory=  m\\  /z /s\ndirectory=/s\n"sv, "a{m/:}"},
        // Reading stops at a line that begins with NUL; a NUL inside a line ends it.
        {"[resource]\narchive=a\ndirectory=x\\\0tail\n\0directory=y\\\n"sv, "a{x/:}"},
        // Absolute paths stay as given.
        {"[resource]\narchive=a\ndirectory=/opt/game/\n"sv, "a{/opt/game/:}"},
    };
    for (const GrammarCase& c : cases) {
        resfs_parse_setup_text(c.text, "/w", no_folders);
        EXPECT_EQ(dump_defs("/w/"), c.defs) << c.text;
    }
}

TEST_F(ResourceSets, LongLinesGoOnAsTheNextLine) {
    // 1,023 characters fill a line; the rest of the text starts the next one.
    std::string name(1023 - 8, 'b');
    std::string text = "[resource]\narchive=" + name + "directory=z\\\n";
    resfs_parse_setup_text(text, "/w", no_folders);
    EXPECT_EQ(dump_defs("/w/"), name + "{z/:}");
}

TEST_F(ResourceSets, SwitchesAddSubfoldersAndZipsWithTheIncludes) {
    dir.write("data/b/b1/f", "");
    dir.write("data/a/x.ZIP", "");
    dir.write("data/a/note.txt", "");
    dir.write("data/top.zip", "");
    fs::create_directory_symlink(dir.path() / "data", dir.path() / "data/b/loop");
    setup("[resource]\narchive=subs\ndirectory=data\\ /s\ninclude=*.tga\ninclude=*.dds\n"
          "archive=zips\ndirectory=data\\ /z\ninclude=*.*\n"
          "archive=both\ndirectory=data\\ /s /z\ninclude=*.wav\n");
    EXPECT_EQ(dump_defs(dir.str() + "/"),
              "subs{data/:*.tga,*.dds data/a/:*.tga,*.dds data/b/:*.tga,*.dds data/b/b1/:*.tga,*.dds}"
              "zips{data/:*.* data/top.zip(zip):*.*}"
              "both{data/:*.wav data/a/:*.wav data/b/:*.wav data/b/b1/:*.wav data/top.zip(zip):*.wav "
              "data/a/x.ZIP(zip):*.wav}");
}

// ---------------------------------------------------------------------------
// Sets

TEST_F(ResourceSets, LookupByLowerCaseBaseNameWhereOnlyBackslashSeparates) {
    // The working folder's own spelling on disk has capitals; the list is lowered.
    dir.write("Data/Hull.TGA", "hull");
    qvtest::write_zip_for_tests((dir.path() / "pack.zip").string(),
                                  {{"Textures\\Wing.TGA", "wing"}, {"maps/Deep/Sky.dds", "sky"}});
    setup("[RESOURCE]\nArchive=RESLIB1A.RES\nDirectory=.\\DATA\\\nInclude=*.TGA\n"
          "directory=pack.zip\ninclude=*.*\n");
    int set = resfs_open("ResLib1A.res");
    ASSERT_EQ(set, 1);
    resource_entry* e = resfs_find(set, "textures\\HULL.TGA");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, "Hull.TGA");  // the spelling the folder gave
    EXPECT_EQ(e->size, 4);
    EXPECT_EQ(resfs_find(set, "hull.tga"), e);
    EXPECT_EQ(resfs_find(set, "HULL.TGA"), e);
    EXPECT_EQ(resfs_find(set, "textures/hull.tga"), nullptr);
    EXPECT_EQ(resfs_find(set, "textures\\"), nullptr);
    EXPECT_EQ(resfs_find(set, nullptr), nullptr);
    EXPECT_EQ(load(set, "any\\path\\hull.tga"), "hull");
    // Zip members are keyed after either separator.
    EXPECT_EQ(load(set, "WING.tga"), "wing");
    EXPECT_EQ(load(set, "sky.DDS"), "sky");
    for (int bad : {0, -1, 17}) {
        EXPECT_EQ(resfs_find(bad, "hull.tga"), nullptr);
        EXPECT_EQ(resfs_load(bad, "hull.tga"), nullptr);
        EXPECT_EQ(resfs_find_first(bad, "*"), nullptr);
        EXPECT_EQ(resfs_find_next(bad), nullptr);
    }
}

TEST_F(ResourceSets, ZipFilterIsTheIncludeWithoutItsFirstCharacter) {
    qvtest::write_zip_for_tests((dir.path() / "p.zip").string(),
                                  {{"a.dds", "1"}, {"b.dds.bak", "2"}, {"c.tga", "3"}, {"README", "4"}, {"dir/", ""}});
    setup("[resource]\narchive=dds\ndirectory=p.zip\ninclude=*.dds\n"
          "archive=all\ndirectory=p.zip\ninclude=*.*\n"
          "archive=none\ndirectory=p.zip\n");
    std::string keys;
    int dds = resfs_open("dds");
    for (const char* k = resfs_find_first(dds, "*"); k; k = resfs_find_next(dds)) keys += std::string(k) + " ";
    EXPECT_EQ(keys, "a.dds b.dds.bak ");
    keys.clear();
    int all = resfs_open("all");
    for (const char* k = resfs_find_first(all, "*"); k; k = resfs_find_next(all)) keys += std::string(k) + " ";
    EXPECT_EQ(keys, "a.dds b.dds.bak c.tga readme ");  // the archive's folder is no entry
    // No include lines: nothing found, but the set opens.
    int none = resfs_open("none");
    EXPECT_GT(none, 0);
    EXPECT_EQ(resfs_find_first(none, "*"), nullptr);
}

struct PrecedenceCase {
    const char* what;
    int64_t first_time;  // the first source's file
    int64_t second_time;
    bool first_is_zip, second_is_zip;
    const char* winner;
};

TEST_F(ResourceSets, PrecedenceFolderOverZipThenNewerThenFirst) {
    const PrecedenceCase cases[] = {
        {"a folder file beats a newer zip member", t2001, 900000000, true, false, "second"},
        {"a newer zip member never beats a folder file", 900000000, t2001, false, true, "first"},
        {"newer folder file wins", 900000000, 900000100, false, false, "second"},
        {"older folder file loses", 900000100, 900000000, false, false, "first"},
        {"equal folder times keep the first", 900000000, 900000000, false, false, "first"},
        {"newer zip member wins", t2001 - 86400, t2001, true, true, "second"},
        {"older zip member loses", t2001, t2001 - 86400, true, true, "first"},
        {"equal zip times keep the first", t2001, t2001, true, true, "first"},
    };
    for (const PrecedenceCase& c : cases) {
        SCOPED_TRACE(c.what);
        resfs_static_tear_down();
        qvtest::TempDir root;
        std::string text = "[resource]\narchive=p\n";
        // Backslashes, as a "/s" inside a path written with slashes would be a switch.
        std::string base = root.str();
        std::replace(base.begin(), base.end(), '/', '\\');
        int64_t times[] = {c.first_time, c.second_time};
        bool zips[] = {c.first_is_zip, c.second_is_zip};
        const char* names[] = {"first", "second"};
        for (int i = 0; i < 2; ++i) {
            fs::path where = root.path() / names[i];
            if (zips[i]) {
                // Stored fields read as they are: whole days from 2001-02-03 back or forward.
                int64_t t = times[i];
                int64_t day = (t - t2001) / 86400;
                ASSERT_EQ(t, t2001 + day * 86400) << "zip cases use whole days";
                ASSERT_TRUE(qvtest::write_zip_for_tests(
                    where.string() + ".zip",
                    {{"x/a.ini", names[i], zip_dos_date(2001, 2, 3 + static_cast<int>(day)), zip_dos_time(4, 5, 6)}}));
                text += "directory=" + base + "\\" + names[i] + ".zip\ninclude=*.ini\n";
            } else {
                set_mtime(root.write(std::string(names[i]) + "/A.ini", names[i]), times[i]);
                text += "directory=" + base + "\\" + names[i] + "\\\ninclude=*.ini\n";
            }
        }
        resfs_parse_setup_text(text, root.str());
        int set = resfs_open("p");
        ASSERT_GT(set, 0);
        EXPECT_EQ(load(set, "a.ini"), c.winner);
    }
}

TEST_F(ResourceSets, TimesOfFolderFilesAndZipMembers) {
    set_mtime(dir.write("d/f.txt", "f"), t2001);
    qvtest::write_zip_for_tests((dir.path() / "t.zip").string(),
                                  {{"good.txt", "g", zip_dos_date(2001, 2, 3), zip_dos_time(4, 5, 6)},
                                   {"feb30.txt", "b", zip_dos_date(2001, 2, 30), 0},
                                   {"month0.txt", "m", zip_dos_date(2001, 0, 1), 0},
                                   {"hour24.txt", "h", zip_dos_date(2001, 1, 1), zip_dos_time(24, 0, 0)}});
    setup("[resource]\narchive=t\ndirectory=d\\\ninclude=*.*\ndirectory=t.zip\ninclude=*.*\n");
    int set = resfs_open("t");
    uint64_t expected = 116444736000000000ull + static_cast<uint64_t>(t2001) * 10000000ull;
    EXPECT_EQ(filetime_from_time_t(t2001), expected);
    EXPECT_EQ(resfs_find(set, "f.txt")->time, expected);
    EXPECT_EQ(resfs_find(set, "good.txt")->time, expected);
    for (const char* invalid : {"feb30.txt", "month0.txt", "hour24.txt"}) EXPECT_EQ(resfs_find(set, invalid)->time, 0u);
    // Past 2038 the time does not wrap.
    EXPECT_TRUE(filetime_less(filetime_from_time_t(2147483647), filetime_from_time_t(2147483648ll)));
}

TEST_F(ResourceSets, SixteenSetsAndNoMore) {
    dir.write("d/x.ini", "x");
    setup("[resource]\narchive=full\ndirectory=d\\\ninclude=*.ini\narchive=empty\n"
          "archive=nothing\ndirectory=missing\\\ninclude=*.*\n");
    EXPECT_EQ(resfs_open(nullptr), 0);
    EXPECT_EQ(resfs_open(""), 0);
    EXPECT_EQ(resfs_open("unknown.res"), 0);
    EXPECT_EQ(resfs_open("empty"), 0);  // a definition without sources
    for (int n = 1; n <= 15; ++n) EXPECT_EQ(resfs_open("full"), n);
    EXPECT_EQ(resfs_open("nothing"), 16);  // finds no files and still opens
    EXPECT_EQ(resfs_open("full"), 0);      // the 17th
    resfs_close_set(5);
    EXPECT_EQ(resource_sets[4].name, "");
    EXPECT_EQ(resfs_find(5, "x.ini"), nullptr);
    EXPECT_EQ(resfs_open("FULL.res"), 5);
    EXPECT_EQ(load(5, "x.ini"), "x");
    resfs_close_all();
    resfs_close_all();  // closing closed slots does nothing
    EXPECT_EQ(resfs_open("full"), 1);
}

TEST_F(ResourceSets, EnumerationInKeyOrderWithBacktrackingWildcards) {
    for (const char* name : {"mission.des", "a.b.des", "M1.des", "zeta.DES", "b.txt"}) dir.write(std::string("d/") + name, "");
    qvtest::write_zip_for_tests((dir.path() / "z.zip").string(), {{"m/m12.des", ""}});
    setup("[resource]\narchive=e\ndirectory=d\\\ninclude=*.*\ndirectory=z.zip\ninclude=*.*\n");
    int set = resfs_open("e");
    struct {
        const char* pattern;
        const char* keys;
    } cases[] = {
        {"*.des", "a.b.des m1.des m12.des mission.des zeta.des "},
        {"m??.des", "m12.des "},
        {"M*.DES", "m1.des m12.des mission.des "},
        {"*", "a.b.des b.txt m1.des m12.des mission.des zeta.des "},
        {"*.wav", ""},
    };
    for (const auto& c : cases) {
        std::string keys;
        for (const char* k = resfs_find_first(set, c.pattern); k; k = resfs_find_next(set)) keys += std::string(k) + " ";
        EXPECT_EQ(keys, c.keys) << c.pattern;
        EXPECT_EQ(resfs_find_next(set), nullptr);  // stays at the end
    }
}

TEST_F(ResourceSets, OneSharedBufferValidUntilTheNextReadOrClose) {
    dir.write("d/small.bin", "abc");
    dir.write("d/other.bin", "xyz");
    dir.write("d/large.bin", std::string(100000, 'L'));
    dir.write("d/empty.bin", "");
    qvtest::write_zip_for_tests((dir.path() / "z.zip").string(), {{"zipped.bin", std::string(200000, 'Z')}});
    setup("[resource]\narchive=b\ndirectory=d\\\ninclude=*.bin\ndirectory=z.zip\ninclude=*.bin\n");
    int a = resfs_open("b");
    int b = resfs_open("b");
    resource_entry* small = resfs_find(a, "small.bin");
    const unsigned char* first = resfs_read(a, small);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(bytes_of(first, small->size), "abc");
    // A read that fits overwrites the same buffer.
    const unsigned char* second = resfs_load(b, "other.bin");
    EXPECT_EQ(second, first);
    EXPECT_EQ(bytes_of(first, 3), "xyz");
    // A larger entry moves the buffer, grown to exactly its size.
    resource_entry* large = resfs_find(a, "large.bin");
    const unsigned char* third = resfs_read(a, large);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(resfs_read_buffer.capacity, 100000u);
    const unsigned char* fourth = resfs_load(a, "zipped.bin");
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(resfs_read_buffer.capacity, 200000u);
    EXPECT_EQ(bytes_of(fourth, resfs_find(a, "zipped.bin")->size), std::string(200000, 'Z'));
    // It never shrinks.
    EXPECT_EQ(resfs_load(a, "small.bin"), fourth);
    EXPECT_EQ(resfs_read_buffer.capacity, 200000u);
    // An empty file reads as an empty buffer, not as a failure.
    resource_entry* empty = resfs_find(a, "empty.bin");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size, 0);
    EXPECT_NE(resfs_read(a, empty), nullptr);
    // Closing any set frees it.
    resfs_close_set(b);
    EXPECT_EQ(resfs_read_buffer.data, nullptr);
    EXPECT_EQ(resfs_read_buffer.capacity, 0u);
    EXPECT_EQ(load(a, "small.bin"), "abc");
}

// Entries of several megabytes get fresh memory whose pages are faulted in
// beside the read: every byte still arrives in its place, and a damaged
// member still fails with its reason (the faulting stops with the read).
TEST_F(ResourceSets, LargeEntriesReadWholeIntoFreshMemory) {
    auto pattern = [](size_t size, uint32_t seed) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            seed = seed * 1664525u + 1013904223u;
            bytes[i] = static_cast<char>("vertex normal 0.125 -3.5\n"[(seed >> 24) % 25]);
        }
        return bytes;
    };
    // Each larger than the one read before it, so each read gets fresh memory.
    std::string damaged_bytes = pattern(5u << 20, 3);
    const std::string member_bytes = pattern(6u << 20, 2), folder_bytes = pattern(7u << 20, 1);
    dir.write("d/big_file.bin", folder_bytes);
    qvtest::write_zip_for_tests((dir.path() / "z.zip").string(),
                                {{"big_member.bin", member_bytes}, {"damaged.bin", damaged_bytes, 0, 0, true}});
    // A stored member's bytes stand in the archive as they are: one changed
    // byte fails its checksum.
    std::string archive = qvtest::read_file(dir.path() / "z.zip");
    const size_t at = archive.find(damaged_bytes.substr(1000, 64));
    ASSERT_NE(at, std::string::npos);
    archive[at] ^= 1;
    dir.write("z.zip", archive);
    setup("[resource]\narchive=b\ndirectory=d\\\ninclude=*.bin\ndirectory=z.zip\ninclude=*.bin\n");
    const int set = resfs_open("b");
    ASSERT_GT(set, 0);
    EXPECT_EQ(resfs_load(set, "damaged.bin"), nullptr);
    EXPECT_EQ(resfs_read_fault(set, "damaged.bin"),
              "the archive " + (dir.path() / "z.zip").string() + " is damaged: its member damaged.bin fails its check");
    EXPECT_TRUE(load(set, "big_member.bin") == member_bytes);
    EXPECT_TRUE(load(set, "big_file.bin") == folder_bytes);
}

TEST_F(ResourceSets, DamagedArchivesAreSkippedAndTheRestBuilds) {
    qvtest::write_zip_for_tests((dir.path() / "good.zip").string(), {{"good.txt", "good"}});
    std::string whole = qvtest::read_file(dir.path() / "good.zip");
    dir.write("truncated.zip", whole.substr(0, whole.size() - 10));
    dir.write("garbage.zip", std::string(300, 'G'));
    dir.write("empty.zip", "");
    dir.write("d/folder.txt", "folder");
    // A stored member whose data no longer matches its checksum.
    qvtest::write_zip_for_tests((dir.path() / "crc.zip").string(),
                                  {{"bad.txt", "payload", zip_dos_date(2001, 1, 1), 0, true}, {"fine.txt", "fine"}});
    std::string crc = qvtest::read_file(dir.path() / "crc.zip");
    size_t at = crc.find("payload");
    ASSERT_NE(at, std::string::npos);
    crc[at] = 'P';
    dir.write("crc.zip", crc);

    capture_log();
    int pumps = 0;
    static int* counter;
    counter = &pumps;
    resfs_pump_messages = [] { ++*counter; };
    setup("[resource]\narchive=r\ndirectory=missing.zip\ninclude=*.*\ndirectory=truncated.zip\ninclude=*.*\n"
          "directory=garbage.zip\ninclude=*.*\ndirectory=empty.zip\ninclude=*.*\ndirectory=good.zip\ninclude=*.*\n"
          "directory=crc.zip\ninclude=*.*\ndirectory=d\\\ninclude=*.*\n");
    int set = resfs_open("r");
    ASSERT_GT(set, 0);
    EXPECT_EQ(pumps, 7);  // once per source
    EXPECT_EQ(load(set, "good.txt"), "good");
    EXPECT_EQ(load(set, "folder.txt"), "folder");
    EXPECT_EQ(load(set, "fine.txt"), "fine");
    resource_entry* bad = resfs_find(set, "bad.txt");
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(resfs_read(set, bad), nullptr);
    EXPECT_EQ(resource_sets[set - 1].archives.size(), 2u);

    std::string log = logged();
    for (const char* name : {"missing.zip", "truncated.zip", "garbage.zip", "empty.zip"}) {
        size_t first = log.find(name);
        EXPECT_NE(first, std::string::npos) << name;
        EXPECT_EQ(log.find(name, first + 1), std::string::npos) << name;
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;

    // A file that did not read names the file that is damaged: the archive
    // of a bad member, or the skipped archives for a file the set lacks.
    const std::string crc_path = (dir.path() / "crc.zip").string();
    EXPECT_EQ(resfs_read_fault(set, "BAD.TXT"), "the archive " + crc_path + " is damaged: its member bad.txt fails its check");
    const std::string lacking = resfs_read_fault(set, "data\\assets.ini");
    EXPECT_EQ(lacking.rfind("it is in no folder or archive of the set r, which left out ", 0), 0u) << lacking;
    for (const char* name : {"missing.zip", "truncated.zip", "garbage.zip", "empty.zip"})
        EXPECT_NE(lacking.find(name), std::string::npos) << name << ": " << lacking;
    EXPECT_EQ(resource_access_fault(set, "bad.txt", "BAD.TXT").rfind("unable to access BAD.TXT: the archive ", 0), 0u);
    EXPECT_EQ(resource_access_fault(set, "good.txt", "GOOD.TXT", true), "unable to access GOOD.TXT: it is empty");
}

// A set that the archive list does not define, or defines without a source,
// is blamed on the list.
TEST_F(ResourceSets, ASetThatCannotOpenBlamesTheArchiveList) {
    setup("[resource]\narchive=reslib2.res\narchive=reslib3.res\ndirectory=d\\\ninclude=*.*\n");
    EXPECT_EQ(resfs_open("RESLIB1A.RES"), 0);
    EXPECT_EQ(resfs_open_fault("RESLIB1A.RES"), "qvsetup.ini defines no set of that name");
    EXPECT_EQ(resfs_open("RESLIB2.RES"), 0);
    EXPECT_EQ(resfs_open_fault("RESLIB2.RES"), "its definition in qvsetup.ini names no folder or archive");
    EXPECT_EQ(resfs_open_fault("RESLIB3.RES"), "");
}

// A FIFO or a device in a set's folder, or in an archive's place, is refused
// at once with a log line; the rest of the set builds and reads.
TEST_F(ResourceSets, OddFilesInASetAreRefusedWithoutBlocking) {
    dir.write("d/good.txt", "good");
    ASSERT_EQ(::mkfifo((dir.path() / "d/fifo.txt").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir.path() / "d/zero.txt");
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.zip").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir.path() / "zero.zip");
    capture_log();
    setup("[resource]\narchive=r\ndirectory=pipe.zip\ninclude=*.*\ndirectory=zero.zip\ninclude=*.*\n"
          "directory=d\\\ninclude=*.*\n");
    int set = resfs_open("r");
    ASSERT_GT(set, 0);
    EXPECT_EQ(load(set, "good.txt"), "good");
    EXPECT_EQ(resfs_find(set, "fifo.txt"), nullptr);
    EXPECT_EQ(resfs_find(set, "zero.txt"), nullptr);
    std::string log = logged();
    for (const char* name : {"pipe.zip", "zero.zip", "fifo.txt", "zero.txt"})
        EXPECT_NE(log.find(name), std::string::npos) << name << "\n" << log;
}

TEST_F(ResourceSets, OddOrHugeSetupFileIsRefusedWithItsReason) {
    qvtest::ScopedCwd cwd(dir.path());
    ASSERT_EQ(::mkfifo("qvsetup.ini", 0644), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(resfs_parse_setup("qvsetup.ini"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not open qvsetup.ini: it is not a regular file\n");
    fs::remove("qvsetup.ini");
    fs::resize_file(dir.write("qvsetup.ini", ""), resfs_setup_file_cap + 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(resfs_parse_setup("qvsetup.ini"), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is larger than"), std::string::npos);
}

// Many include lines over a large archive take the indexed path; the entries
// must be exactly those of the plain rule (every pattern in order, every
// member in order, each through the precedence rules).
TEST_F(ResourceSets, ManyIncludeLinesChooseAsThePlainRuleDoes) {
    std::vector<zip_test_member> members;
    for (int i = 0; i < 600; ++i) {
        int base = i % 150;  // four members share each base name, in different folders
        std::string name = "f" + std::to_string(i / 150) + "/Name" + std::to_string(base) + (i % 3 ? ".dds" : ".tga");
        uint16_t day = static_cast<uint16_t>(1 + (i * 7) % 3);  // equal times are common
        members.push_back({name, "m" + std::to_string(i), zip_dos_date(2001, 1, day), 0, true});
    }
    ASSERT_TRUE(qvtest::write_zip_for_tests((dir.path() / "big.zip").string(), members));
    std::vector<std::string> includes;
    for (int k = 0; k < 40; ++k) includes.push_back("*name" + std::to_string((k * 37) % 150) + (k % 2 ? ".dds" : ""));
    includes.push_back("*1/");
    includes.push_back("*.tga");
    includes.push_back("*name1");  // again
    std::string text = "[resource]\narchive=r\ndirectory=big.zip\n";
    for (const std::string& inc : includes) text += "include=" + inc + "\n";
    setup(text);
    int set = resfs_open("r");
    ASSERT_GT(set, 0);

    // The plain rule, written out.
    std::map<std::string, std::pair<int, uint16_t>> want;  // key: member index, day
    for (const std::string& inc : includes) {
        std::string filter = platform::lower_ascii(inc.substr(1));
        for (int i = 0; i < 600; ++i) {
            std::string lower = platform::lower_ascii(members[i].name);
            if (lower.find(filter) == std::string::npos) continue;
            std::string key = lower.substr(lower.rfind('/') + 1);
            auto it = want.find(key);
            if (it == want.end() || it->second.second < members[i].dos_date) want[key] = {i, members[i].dos_date};
        }
    }
    const resource_set& s = resource_sets[set - 1];
    ASSERT_EQ(s.entries.size(), want.size());
    for (const auto& [key, pick] : want) {
        auto it = s.entries.find(key);
        ASSERT_NE(it, s.entries.end()) << key;
        EXPECT_EQ(it->second.name, members[pick.first].name) << key;
    }
}

TEST(ZipArchive, FindsMembersWithoutCaseOrSlashDirectionAndReportsCrcFailures) {
    qvtest::TempDir dir;
    fs::path path = dir.path() / "a.zip";
    ASSERT_TRUE(qvtest::write_zip_for_tests(
        path.string(), {{"Dir\\Sub/File.TXT", "one"}, {"dir/sub/file.txt", "two"}, {"raw.bin", "stored-data", 0, 0, true}}));
    std::string bytes = qvtest::read_file(path);
    auto za = platform::zip_archive::open_bytes(bytes);
    ASSERT_NE(za, nullptr);
    ASSERT_EQ(za->members().size(), 3u);
    EXPECT_EQ(za->members()[0].name, "Dir\\Sub/File.TXT");
    EXPECT_EQ(za->find("dir/SUB\\file.txt"), 0u);  // the first of two that match
    EXPECT_EQ(za->find("RAW.BIN"), 2u);
    EXPECT_EQ(za->find("raw"), std::nullopt);
    std::string out(3, '\0');
    EXPECT_EQ(za->read(1, out.data()), platform::zip_read_status::ok);
    EXPECT_EQ(out, "two");
    EXPECT_EQ(za->read(3, out.data()), platform::zip_read_status::failed);

    bytes[bytes.find("stored-data")] = 'S';
    auto damaged = platform::zip_archive::open_bytes(bytes);
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(damaged->read(2, out.data()), platform::zip_read_status::crc_failed);

    std::string error;
    EXPECT_EQ(platform::zip_archive::open_bytes("PK\5\6 not really", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(platform::zip_archive::open_file((dir.path() / "none.zip").string()), nullptr);
}

// An archive comment may hold bytes that look like a zip64 end record whose
// member count is a lie far beyond what its directory could hold; libzip
// takes the real end record before it, and so must the listing: the real
// members with their names, sizes and stored dates, and no attempt to make
// room for the lie.
TEST(ZipArchive, AFalseEndRecordInTheCommentWithACountThatLiesLeavesTheRealMembers) {
    qvtest::TempDir dir;
    fs::path path = dir.path() / "a.zip";
    ASSERT_TRUE(qvtest::write_zip_for_tests(path.string(), {{"data/One.ini", "x=1\n", zip_dos_date(2001, 2, 3),
                                                            zip_dos_time(12, 30, 10)},
                                                           {"two.txt", "second", zip_dos_date(2010, 6, 7), 0, true}}));
    const std::string plain = qvtest::read_file(path);
    ASSERT_GE(plain.size(), 22u);
    auto put = [](std::string& s, size_t at, uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(value >> (8 * i));
    };
    std::string fake_end64(56, '\0'), locator(20, '\0'), fake_end(22, '\0');
    const uint64_t end64_at = plain.size();
    fake_end64.replace(0, 4, "PK\6\6");
    put(fake_end64, 4, 44, 8);
    put(fake_end64, 32, uint64_t{1} << 40, 8);  // members
    put(fake_end64, 40, plain.size() - 22, 8);  // directory bytes
    put(fake_end64, 48, 0, 8);                  // directory offset
    locator.replace(0, 4, "PK\6\7");
    put(locator, 8, end64_at, 8);
    put(locator, 16, 1, 4);
    fake_end.replace(0, 4, "PK\5\6");
    put(fake_end, 8, 0xffff, 2);
    put(fake_end, 10, 0xffff, 2);
    put(fake_end, 12, 0xffffffff, 4);
    put(fake_end, 16, 0xffffffff, 4);
    std::string hostile = plain + fake_end64 + locator + fake_end;
    put(hostile, plain.size() - 2, fake_end64.size() + locator.size() + fake_end.size(), 2);  // the comment's length

    auto want = platform::zip_archive::open_bytes(plain);
    std::string error;
    auto got = platform::zip_archive::open_bytes(hostile, &error);
    ASSERT_NE(want, nullptr);
    ASSERT_NE(got, nullptr) << error;
    ASSERT_EQ(got->members().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const platform::zip_member &a = want->members()[i], &b = got->members()[i];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.size, a.size);
        EXPECT_TRUE(b.mtime_valid);
        EXPECT_EQ(b.mtime, a.mtime) << a.name;
    }
    std::string out(6, '\0');
    EXPECT_EQ(got->read(1, out.data()), platform::zip_read_status::ok);
    EXPECT_EQ(out, "second");
    EXPECT_EQ(got->find("DATA\\one.ini"), 0u);
}

// ---------------------------------------------------------------------------
// Static set-up

TEST_F(ResourceSets, StaticSetupReadsTheListWithoutRegardToCase) {
    dir.write("QVSETUP.INI", "[resource]\narchive=a\ndirectory=x\\\n");
    qvtest::ScopedCwd cwd(dir.path());
    ASSERT_EQ(resfs_static_build(), 0);
    ASSERT_EQ(resfs_archive_defs.size(), 1u);
    EXPECT_EQ(resfs_archive_defs[0].sources[0].path, platform::current_folder() + "/x/");
}

// The set-up steps core offers, in the programs' order.
const static_setup_step core_setup_steps[] = {sqrt_table_setup_step, resource_sets_setup_step};

TEST_F(ResourceSets, MissingSetupFileEndsTheProgramBeforeAnythingElse) {
    EXPECT_EXIT(
        {
            qvtest::ScopedCwd cwd(dir.path());
            std::exit(static_setup_run(core_setup_steps));
        },
        ::testing::ExitedWithCode(255), "^Could not open qvsetup.ini\n$");

    qvtest::ScopedCwd cwd(dir.path());
    platform::process p = platform::start_process({QV_BINARY_DIR "/programs/qvrn"});
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(platform::wait_process(p), 255);
    // Nothing was read or written after the failed step: the folder is still empty.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
