/*
 * Checks the INI reader and writer at two levels. The document tests work on text in memory and
 * compare the whole result, so an edit that disturbs a neighbouring line fails. The file tests go
 * through the profile functions, which take a path on each call, so what one call writes the next
 * must read back from disk.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

using platform::profile_document;

namespace {

// The config section appears twice with different case and repeats Resolution, so the tests can
// tell first match from last. Lines end in CR LF, which edits have to keep.
const char* kConfig =
    "; a comment line\r\n"
    "[Config]\r\n"
    "  Resolution =  800x600  \r\n"
    "Sound=TRUE\r\n"
    "Name=\"  quoted  \"\r\n"
    "Mixed='half\"\r\n"
    "Empty=\r\n"
    "\r\n"
    "[ player ]\r\n"
    "Rank = 3\r\n"
    "[CONFIG]\r\n"
    "Resolution=1024x768\r\n"
    "Late=yes\r\n";

TEST(ProfileDocument, LooksUpWithoutCaseAndTrims) {
    profile_document doc(kConfig);
    struct Case { const char* section; const char* key; std::optional<std::string> want; };
    const Case cases[] = {
        {"config", "resolution", "800x600"},   // first of two sections wins
        {"CONFIG", "SOUND", "TRUE"},
        {"Config", "Name", "  quoted  "},      // matched quotes go, inner blanks stay
        {"Config", "Mixed", "'half\""},        // unmatched quotes stay
        {"Config", "Empty", ""},
        {"player", "rank", "3"},               // blanks inside the brackets are trimmed
        {"config", "late", "yes"},             // later occurrence of the section still searched
        {"config", "missing", std::nullopt},
        {"nosuch", "rank", std::nullopt},
        {"config", "; a comment line", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(doc.get(c.section, c.key), c.want) << c.section << "/" << c.key;
}

TEST(ProfileDocument, WritesChangeOneLineAndKeepTheRest) {
    profile_document doc(kConfig);
    // The changed line takes the key as the caller spells it: Sound=TRUE becomes SOUND=FALSE, in
    // the same place. A new key goes to the end of its section, and an unknown section is added at
    // the end of the text.
    doc.set("CONFIG", "SOUND", "FALSE");
    doc.set("Player", "Portrait", "face.tga");
    doc.set("multiplayer", "Port", "2302");
    const std::string want =
        "; a comment line\r\n"
        "[Config]\r\n"
        "  Resolution =  800x600  \r\n"
        "SOUND=FALSE\r\n"
        "Name=\"  quoted  \"\r\n"
        "Mixed='half\"\r\n"
        "Empty=\r\n"
        "\r\n"
        "[ player ]\r\n"
        "Rank = 3\r\n"
        "Portrait=face.tga\r\n"
        "[CONFIG]\r\n"
        "Resolution=1024x768\r\n"
        "Late=yes\r\n"
        "[multiplayer]\r\n"
        "Port=2302\r\n";
    EXPECT_EQ(doc.text(), want);
}

TEST(ProfileDocument, NewKeyGoesBeforeTheBlankLinesThatCloseItsSection) {
    profile_document doc("[a]\nx=1\n\n\n[b]\ny=2");
    doc.set("a", "z", "3");
    // The last line had no line end and must not gain one from an edit elsewhere.
    EXPECT_EQ(doc.text(), "[a]\nx=1\nz=3\n\n\n[b]\ny=2");
}

TEST(ProfileDocument, RemovesKeysAndSections) {
    profile_document doc("[a]\nx=1\ny=2\n[b]\nz=3\n[A]\nw=4\n");
    doc.remove_key("A", "Y");
    // Removes both [a] and [A], since names match without case and a section may occur more than
    // once.
    doc.remove_section("a");
    EXPECT_EQ(doc.text(), "[b]\nz=3\n");
    EXPECT_EQ(doc.section_names(), std::vector<std::string>{"b"});
}

TEST(ProfileDocument, ListsSectionsOnceAndKeysInOrder) {
    profile_document doc(kConfig);
    EXPECT_EQ(doc.section_names(), (std::vector<std::string>{"Config", "player"}));
    EXPECT_EQ(doc.key_names("player"), std::vector<std::string>{"Rank"});
    // Five keys from the first config section and two from the second; Resolution is counted
    // twice.
    EXPECT_EQ(doc.key_names("config").size(), 7u);
}

TEST(ProfileFile, MissingFileReadsAsEmptyAndFirstWriteCreatesIt) {
    qvtest::TempDir dir;
    std::string file = dir.str() + "/qvconfig.ini";
    EXPECT_EQ(platform::profile_get_string("config", "Resolution", "640x480", file), "640x480");
    EXPECT_EQ(platform::profile_get_int("config", "Count", 7, file), 7);
    EXPECT_TRUE(platform::profile_section_names(file).empty());

    ASSERT_TRUE(platform::profile_write_string("frontend", "Help", "F1", file));
    ASSERT_TRUE(platform::profile_write_string("config", "Count", "-12 apples", file));
    EXPECT_EQ(qvtest::read_file(file), "[frontend]\nHelp=F1\n[config]\nCount=-12 apples\n");
    EXPECT_EQ(platform::profile_get_int("CONFIG", "count", 7, file), -12);

    // A null value deletes the key, and a null key deletes the whole section. Deleting the last
    // key leaves the section's header in place.
    ASSERT_TRUE(platform::profile_write_string("config", "Count", nullptr, file));
    ASSERT_TRUE(platform::profile_write_string("frontend", nullptr, nullptr, file));
    EXPECT_EQ(qvtest::read_file(file), "[config]\n");
}

TEST(ProfileFile, IntegerReadingFollowsTheProfileApi) {
    qvtest::TempDir dir;
    std::string file = dir.write("t.ini", "[s]\na=42\nb=abc\nc=\nd=  -5x\n").string();
    EXPECT_EQ(platform::profile_get_int("s", "a", 9, file), 42);
    EXPECT_EQ(platform::profile_get_int("s", "b", 9, file), 0);   // no digits: 0
    EXPECT_EQ(platform::profile_get_int("s", "c", 9, file), 9);   // empty value: the default
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // "-5x" gives -5.
    EXPECT_EQ(platform::profile_get_int("s", "d", 9, file), -5);
}

TEST(ProfileFile, BufferReadIsBoundedAndTerminated) {
    qvtest::TempDir dir;
    std::string file = dir.write("t.ini", "[s]\nlong=0123456789\n").string();
    char buf[5] = {'x', 'x', 'x', 'x', 'x'};
    // Five bytes hold four characters and the terminator; the result counts the characters only.
    EXPECT_EQ(platform::profile_get_string("s", "long", "", buf, sizeof buf, file), 4u);
    EXPECT_STREQ(buf, "0123");
    // With size 0 there is no room even for the terminator, and the result is 0.
    EXPECT_EQ(platform::profile_get_string("s", "long", "", buf, 0, file), 0u);
}

TEST(ProfileFile, FoundWithoutRegardToCase) {
    qvtest::TempDir dir;
    dir.write("QVSetupMP.INI", "[server]\nport=2400\n");
    // Both the case of the file name and the backslash differ from what is on disk; the default
    // 2302 would show that the file was not found.
    EXPECT_EQ(platform::profile_get_int("server", "port", 2302, dir.str() + "\\qvsetupmp.ini"), 2400);
}

}  // namespace
