/*
 * Checks how game-style paths are matched to names on disk, and how files are moved, replaced,
 * listed and read whole. Each test that touches the disk builds its own temporary folder, calls
 * the platform functions on it, and then compares both the result and what is left on disk. The
 * later tests reuse one file_buffer across reads, because what an earlier read left in it is part
 * of what they check. They cover small files held in the buffer's own memory, large mapped ones,
 * and files that change during the read.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/test_support.h"

namespace {

// Matching goes folder by folder. Once a part has no match, it and the rest keep the caller's
// spelling with only the slashes turned: nosuch/Deep/x.txt. The parts "." and ".." stay in the
// result rather than being folded away.
TEST(ResolvePath, BackslashesAndCaseFindTheFileOnDisk) {
    qvtest::TempDir dir;
    dir.write("Save/Player.sav", "x");
    dir.write("ITEMS.INI", "y");
    dir.write("gfx/AVI/QVLogo.avi", "z");
    const std::string root = dir.str();
    struct Case { std::string game; std::string want; };
    const Case cases[] = {
        {root + "\\save\\player.sav", root + "/Save/Player.sav"},
        {root + "/items.ini", root + "/ITEMS.INI"},
        {root + "\\GFX\\avi\\qvlogo.AVI", root + "/gfx/AVI/QVLogo.avi"},
        {root + "\\save\\new.sav", root + "/Save/new.sav"},       // a new file keeps its name
        {root + "\\nosuch\\Deep\\x.txt", root + "/nosuch/Deep/x.txt"},
        {root + "\\.\\save\\..\\ITEMS.ini", root + "/./Save/../ITEMS.INI"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::resolve_path(c.game), c.want) << c.game;
}

TEST(ResolvePath, RelativeToTheCurrentFolder) {
    qvtest::TempDir dir;
    dir.write("Save/Player.sav", "x");
    qvtest::ScopedCwd cwd(dir.path());
    // A relative path stays relative, with no folder or "./" put in front.
    EXPECT_EQ(platform::resolve_path("save\\PLAYER.SAV"), "Save/Player.sav");
    EXPECT_TRUE(platform::file_exists("SAVE\\player.sav"));
    EXPECT_TRUE(platform::folder_exists("save"));
    // An existing folder does not count as a file.
    EXPECT_FALSE(platform::file_exists("save"));
    auto bytes = platform::read_whole_file("save\\player.SAV", 16);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, "x");
}

// The two names differ only in case, so this needs a case-sensitive file system. Neither equals
// Readme.txt exactly, and README.txt wins because 'R' (0x52) sorts before 'r' (0x72). A fixed
// order keeps the choice independent of how the folder happens to be listed.
TEST(ResolvePath, SeveralMatchesPickTheFirstInByteOrder) {
    qvtest::TempDir dir;
    dir.write("readme.TXT", "1");
    dir.write("README.txt", "2");
    EXPECT_EQ(platform::resolve_path(dir.str() + "/Readme.txt"), dir.str() + "/README.txt");
}

TEST(Files, MoveNeverReplacesAnExistingFile) {
    qvtest::TempDir dir;
    auto a = dir.write("a.log", "new");
    auto b = dir.write("b.log", "old");
    // A refused move must leave both files as they were, so source and target are each read back.
    EXPECT_FALSE(platform::move_file_no_replace(a.string(), b.string()));
    EXPECT_EQ(qvtest::read_file(b), "old");
    EXPECT_EQ(qvtest::read_file(a), "new");
    EXPECT_TRUE(platform::move_file_no_replace(a.string(), dir.str() + "/c.log"));
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_EQ(qvtest::read_file(dir.path() / "c.log"), "new");
}

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    qvtest::TempDir dir;
    // The old text is longer than the new, so a write over it without truncation would leave a
    // visible tail.
    auto target = dir.write("qvconfig.ini", "old content that is longer");
    ASSERT_TRUE(platform::write_file_atomic(target.string(), "new"));
    EXPECT_EQ(qvtest::read_file(target), "new");
    EXPECT_EQ(platform::list_folder(dir.str()).size(), 1u);
    // The parent folder is not created on the way; the write just fails.
    EXPECT_FALSE(platform::write_file_atomic(dir.str() + "/missing/x.ini", "y"));
}

TEST(Files, ListFolderIsSortedAndMarksLinks) {
    qvtest::TempDir dir;
    dir.write("b.dds", "12");
    dir.write("A/x", "");
    // The link points back at the folder that holds it. A walker that followed it would never
    // finish, which is why the entry has to be marked as a link.
    std::filesystem::create_directory_symlink(dir.path(), dir.path() / "loop");
    auto entries = platform::list_folder(dir.str());
    ASSERT_EQ(entries.size(), 3u);
    // Byte order puts "A" (0x41) before "b" (0x62) and "l" (0x6C), whatever order the files were
    // made in.
    EXPECT_EQ(entries[0].name, "A");
    EXPECT_TRUE(entries[0].is_folder);
    EXPECT_EQ(entries[1].name, "b.dds");
    EXPECT_EQ(entries[1].size, 2u);
    EXPECT_EQ(entries[2].name, "loop");
    EXPECT_TRUE(entries[2].is_link);
    EXPECT_TRUE(platform::list_folder(dir.str() + "/none").empty());
}

// The pattern must cover the whole name. For "*.dds" on "a.b.dds" the star first stops at "a",
// then 'd' fails against 'b', so the star has to grow to "a.b". A star may match nothing, but "?"
// needs one character.
TEST(Wildcard, MatchesWithBacktrackingAndWithoutCase) {
    struct Case { const char* pattern; const char* name; bool want; };
    const Case cases[] = {
        {"*.dds", "a.b.dds", true}, {"*.DDS", "hull.dds", true}, {"*.dds", "hull.dds.bak", false},
        {"h?ll.*", "HULL.TGA", true}, {"*", "", true},           {"?", "", false},
        {"*a*b", "xaxxb", true},    {"*a*b", "xaxxbc", false},   {"a**", "a", true},
        {"", "", true},             {"", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::wildcard_match(c.pattern, c.name), c.want) << c.pattern << " ~ " << c.name;
}

}  // namespace

namespace {

// A kept buffer takes each file whole, its memory kept from one read to the
// next (a shorter file after a longer one reads as itself), and refuses
// what the string form refuses, leaving nothing read.
TEST(Files, AKeptBufferReadsEachFileWhole) {
    qvtest::TempDir dir;
    const std::string big(100000, 'b');
    dir.write("big.bin", big);
    dir.write("small.bin", "small");
    dir.write("empty.bin", "");
    std::filesystem::create_directories(dir.path() / "folder");
    platform::file_buffer buffer;
    ASSERT_TRUE(platform::read_whole_file(dir.str() + "/big.bin", 1 << 20, buffer));
    EXPECT_EQ(buffer.view(), big);
    // Remembered to show that the shorter read below reuses the same memory instead of allocating
    // again.
    const char* memory = buffer.data();
    ASSERT_TRUE(platform::read_whole_file(dir.str() + "/small.bin", 1 << 20, buffer));
    EXPECT_EQ(buffer.view(), "small");
    EXPECT_EQ(buffer.data(), memory);
    ASSERT_TRUE(platform::read_whole_file(dir.str() + "/empty.bin", 1 << 20, buffer));
    EXPECT_EQ(buffer.size(), 0u);
    struct refused {
        const char* name;
        uint64_t cap;
        platform::read_error why;
    } cases[] = {
        {"/big.bin", 99999, platform::read_error::too_large},
        {"/none.bin", 1 << 20, platform::read_error::missing},
        {"/folder", 1 << 20, platform::read_error::not_regular},
    };
    for (const refused& c : cases) {
        // Refilled before each refusal; otherwise the buffer would already be empty and the size
        // check below would prove nothing.
        ASSERT_TRUE(platform::read_whole_file(dir.str() + "/small.bin", 1 << 20, buffer));
        platform::read_error why = platform::read_error::none;
        EXPECT_FALSE(platform::read_whole_file(dir.str() + c.name, c.cap, buffer, &why)) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        EXPECT_EQ(buffer.size(), 0u) << c.name;
    }
}

// A large file is mapped rather than read: the buffer holds the file as it
// was, a write into the buffer never reaches the file, a replaced file leaves
// the buffer alone, and growing the buffer or the next small read moves back
// to the buffer's own memory with the contents kept.
TEST(Files, AKeptBufferMapsALargeFileAndNeverWritesIt) {
    qvtest::TempDir dir;
    std::string large(3 << 20, '\0');
    // A cycle of 23 letters does not divide the usual 4096-byte page, so neighbouring pages differ
    // and a misplaced one would show.
    for (size_t i = 0; i < large.size(); ++i) large[i] = char('a' + i % 23);
    dir.write("large.bin", large);
    dir.write("small.bin", "small");
    const std::string path = dir.str() + "/large.bin";
    platform::file_buffer buffer;
    ASSERT_TRUE(platform::read_whole_file(dir.str() + "/small.bin", 1 << 20, buffer));

    ASSERT_TRUE(platform::read_whole_file(path, 4 << 20, buffer));
    EXPECT_TRUE(buffer.mapped());
    EXPECT_EQ(buffer.view(), large);
    buffer.data()[0] = 'X';
    EXPECT_EQ(platform::read_whole_file(path, 4 << 20), large);
    // The replacement has the same length, so only the contents can reveal whether the buffer
    // still shows the old file.
    ASSERT_TRUE(platform::write_file_atomic(path, std::string(large.size(), 'z')));
    std::string held = large;
    // The expected contents include the edit made through the buffer, which must survive both the
    // replacement and the move to own memory.
    held[0] = 'X';
    EXPECT_EQ(buffer.view(), held);

    // One byte more than the file holds is enough to force the move out of the mapping.
    ASSERT_TRUE(buffer.reserve(buffer.size() + 1));
    EXPECT_FALSE(buffer.mapped());
    EXPECT_EQ(buffer.view(), held);

    // Loads the large file again so that the small read starts from a buffer that last held a
    // large one.
    ASSERT_TRUE(platform::read_whole_file(path, 4 << 20, buffer));
    ASSERT_TRUE(platform::read_whole_file(dir.str() + "/small.bin", 1 << 20, buffer));
    EXPECT_FALSE(buffer.mapped());
    EXPECT_EQ(buffer.view(), "small");
    platform::read_error why = platform::read_error::none;
    // The cap is again one byte short, this time for a file of the size that gets mapped.
    EXPECT_FALSE(platform::read_whole_file(path, (3 << 20) - 1, buffer, &why));
    EXPECT_EQ(why, platform::read_error::too_large);
    EXPECT_EQ(buffer.size(), 0u);
}

// Read with its pieces handed over, a file's pieces are its bytes in order
// and the buffer holds what they hold, read into the buffer (under the map
// threshold) or mapped: also when the file grows while it is read. A file cut
// short while it is read fails and leaves nothing.
TEST(Files, PiecesLandInOrderAndAFileCutShortWhileReadFails) {
    qvtest::TempDir dir;
    // 614400 bytes stay under the map threshold and 3145728 go over it, so both ways of reading
    // run through all three changes.
    for (size_t size : {size_t{600} << 10, size_t{3} << 20}) {
        std::string bytes(size, '\0');
        // Adding i / 4096 shifts the letters at each 4096-byte step: offset 0 holds 'a' and offset
        // 4096 holds 'v'. Pieces swapped or repeated would therefore not compare equal.
        for (size_t i = 0; i < size; ++i) bytes[i] = char('a' + (i * 7 + i / 4096) % 26);
        const std::string path = dir.write("file.bin", bytes).string();
        enum class change { none, grow, cut };
        for (change what : {change::none, change::grow, change::cut}) {
            // Puts the original contents back, since the pass before may have grown or halved the
            // file.
            ASSERT_TRUE(platform::write_file_atomic(path, bytes));
            std::string landed;
            int pieces = 0;
            auto take = [&](const char* piece, size_t count) {
                // Both changes happen during the first piece: the increment here makes pieces 1 by
                // the time the next line tests it. The temporary stream closes at the end of the
                // statement, so "MORE" is in the file before the reader goes on.
                if (pieces++ == 0 && what == change::grow) std::ofstream(path, std::ios::app | std::ios::binary) << "MORE";
                if (pieces == 1 && what == change::cut) std::filesystem::resize_file(path, size / 2);
                landed.append(piece, count);
            };
            platform::file_buffer buffer;
            platform::read_error why = platform::read_error::none;
            // The cap lies well above either size plus the four added bytes, so growth alone
            // cannot cause a refusal.
            const bool read = platform::read_whole_file(path, 8 << 20, buffer, take, &why);
            if (what == change::cut) {
                EXPECT_FALSE(read) << size;
                EXPECT_EQ(why, platform::read_error::failed) << size;
                EXPECT_EQ(buffer.size(), 0u) << size;
                continue;
            }
            ASSERT_TRUE(read) << size;
            // With a single piece, the change made in the callback would come after all the data
            // had been handed over, and the test would not exercise a change during the read.
            EXPECT_GT(pieces, 1) << size;
            // Compared inside EXPECT_TRUE, so a failure does not print megabytes of text.
            EXPECT_TRUE(landed == buffer.view()) << size;
            EXPECT_TRUE(buffer.view().substr(0, size) == bytes) << size;
            // The added tail is required only when the file was read into the buffer's own memory.
            // For a mapped file the checks above still demand the original bytes first and pieces
            // equal to the buffer.
            if (what == change::grow && !buffer.mapped()) EXPECT_EQ(buffer.view().substr(size), "MORE");
        }
    }
}

}  // namespace
