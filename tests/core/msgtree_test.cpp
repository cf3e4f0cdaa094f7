// The text table: the language-file grammar, merging, lookups and the fatal
// missing file.
#include "core/msgtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

class Msgtree : public ::testing::Test {
protected:
    // The table outlives a test, so it is freed here to keep texts from showing up in the next
    // one.
    void TearDown() override { msgtree_free(); }

    // The text of `key` after reading `file`, or "<missing>".
    static std::string text_of(const std::string& file, const char* key) {
        // Reading merges into the existing table, so it is emptied first to let the result depend
        // on this file alone.
        msgtree_free();
        msgtree_read_buffer(file);
        const char* text = msgtree_lookup(key);
        // A failed lookup returns the very pointer it was given, so this compares addresses on
        // purpose. The text is copied into a string before the table can be freed.
        return text == key ? "<missing>" : text;
    }
};

TEST_F(Msgtree, ReadsTextsAsTheGrammarSays) {
    // Each row pins one rule. A text that begins with a quote-like character ends at the next
    // occurrence of that character and the rest is dropped, so /a/b gives a. For keys stored with
    // the prefix MENU_ the bar is ordinary text. A brace block vanishes, and a last line without a
    // line end is not stored.
    struct Case {
        const char* file;
        const char* key;
        const char* text;
    } const cases[] = {
        {"HUD_A  Hello there  \n", "HUD_A", "Hello there"},
        {"HUD_A\t\"  Hello there  \"\n", "HUD_A", "<missing>"},  // the key ends at a blank only
        {"HUD_A \t \"  Hello there  \" ignored\n", "HUD_A", "  Hello there  "},
        {"HUD_A 'it''s\n", "HUD_A", "it"},
        {"HUD_A /a/b\n", "HUD_A", "a"},
        {"HUD_A `open to the end\n", "HUD_A", "open to the end"},
        {"HUD_A \\x\\ tail\n", "HUD_A", "x"},
        {"HUD_A |Title|Row\n", "HUD_A", "Title"},
        {"MENU_A |Title|Row 1|Row 2\n", "MENU_A", "|Title|Row 1|Row 2"},
        {"HUD_A text\t \r\n", "HUD_A", "text"},
        {"HUD_A first\rHUD_B second\r", "HUD_B", "second"},
        {"HUD_A a{removed}b\n", "HUD_A", "ab"},
        {"HUD_A a{x{nested}y}b\n", "HUD_A", "ab"},
        {"HUD_A a{open\nb\n", "HUD_A", "ab"},  // a line end closes the block
        {"HUD_A one \\\ntwo\n", "HUD_A", "one two"},
        {"HUD_A one\\\r\ntwo\n", "HUD_A", "one"},  // CR LF: the LF still ends the line
        {"HUD_A back\\slash\n", "HUD_A", "back\\slash"},
        {"#HUD_A comment\n", "#HUD_A", "<missing>"},
        {" HUD_A indented\n\tHUD_B tabbed\n", "HUD_A", "<missing>"},
        {"HUD_A\n", "HUD_A", "<missing>"},      // a key without text is skipped
        {"HUD_A   \n", "HUD_A", "<missing>"},
        {"HUD_A last line without end", "HUD_A", "<missing>"},
        {"HUD_A kept\nHUD_B {never closed", "HUD_A", "kept"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(c.file, c.key), c.text) << c.file;
}

TEST_F(Msgtree, ANulByteEndsTheLogicalLine) {
    // The length is passed because the constructor would otherwise stop at the NUL: 9 characters,
    // the NUL, then 11 more make 21.
    std::string file("HUD_A cut\0HUD_B next\n", 21);
    EXPECT_EQ(text_of(file, "HUD_A"), "cut");
    EXPECT_EQ(text_of(file, "HUD_B"), "next");
}

TEST_F(Msgtree, ALogicalLineHoldsAtMost1023Characters) {
    std::string file = "HUD_A " + std::string(1100, 'a') + "\nHUD_B b\n";
    // The key and its blank take 6 of the 1023 characters, which leaves 1017 for the text. The
    // other 1100 - 1017 = 83 start the next logical line.
    EXPECT_EQ(text_of(file, "HUD_A"), std::string(1017, 'a'));
    EXPECT_EQ(text_of(file, "HUD_B"), "b");
    // The rest of the long line began a line of its own: a key without text.
    EXPECT_EQ(text_of(file, std::string(83, 'a').c_str()), "<missing>");
}

TEST_F(Msgtree, MergesKeysWithoutRegardToCaseKeepingTheFirstSpelling) {
    msgtree_read_buffer("Hud_Mixed first\nMenu_Bars |a|b\n");
    // Both keys match stored ones once case is ignored, so these lines replace the texts and add
    // no second entry.
    msgtree_read_buffer("HUD_MIXED second\nMENU_BARS |c|d\n");
    EXPECT_STREQ(msgtree_lookup("Hud_Mixed"), "second");
    // Kept in a variable so that the returned pointer can be compared with the one passed in.
    const char* upper = "HUD_MIXED";
    EXPECT_EQ(msgtree_lookup(upper), upper);  // lookups compare with exact case
    // The stored spelling is not MENU_, so the bar is a delimiter.
    EXPECT_STREQ(msgtree_lookup("Menu_Bars"), "c");
}

TEST_F(Msgtree, ASecondLanguageKeepsTheTextsItLacks) {
    qvtest::TempDir dir;
    // The loader opens its files by bare name, so the working directory has to be the one they are
    // written to.
    qvtest::ScopedCwd cwd(dir.path());
    dir.write("language.lng", "HUD_A base a\nHUD_B base b\n");
    dir.write("German.LNG", "HUD_B german b\nHUD_C german c\n");
    msgtree_reset();
    // Index 0 lays down the base texts and index 1 is merged over them. HUD_A, absent from the
    // second file, keeps its base text.
    msgtree_load_language(0);
    msgtree_load_language(1);
    EXPECT_EQ(msgtree_language, 1);
    EXPECT_STREQ(msgtree_lookup("HUD_A"), "base a");
    EXPECT_STREQ(msgtree_lookup("HUD_B"), "german b");
    EXPECT_STREQ(msgtree_lookup("HUD_C"), "german c");

    // Loading the loaded index again reads nothing.
    dir.write("German.LNG", "HUD_B changed\n");
    msgtree_load_language(1);
    EXPECT_STREQ(msgtree_lookup("HUD_B"), "german b");
    // A missing file is only reported through the return value here, whereas loading a language by
    // index ends the process.
    EXPECT_EQ(msgtree_read_file("missing.lng"), 1);
}

TEST_F(Msgtree, AMissingKeyGivesBackTheSamePointer) {
    msgtree_read_buffer("HUD_A a\n");
    const char* key = "HUD_NEVER_LOADED";
    EXPECT_EQ(msgtree_lookup(key), key);
    // An empty table must behave like one that lacks the key, so the same pointer still comes
    // back.
    msgtree_free();
    EXPECT_EQ(msgtree_lookup(key), key);
    EXPECT_EQ(msgtree_lookup(nullptr), nullptr);
}

TEST_F(Msgtree, FindsEveryKeyOfFilesReadInAnyOrder) {
    std::vector<std::string> keys;
    // 7919 shares no factor with 1000, so the 700 products leave 700 different remainders and no
    // key repeats. All of them are below 1000, which is why KEY_1000 is absent later.
    for (int i = 0; i < 700; ++i) keys.push_back("KEY_" + std::to_string(i * 7919 % 1000));
    // The fixed seed gives the same order on every run, so a failure can be repeated.
    std::mt19937 shuffle(4);
    std::shuffle(keys.begin(), keys.end(), shuffle);
    // Three files, each merged over the table before it.
    for (int part = 0; part < 3; ++part) {
        std::string file;
        // Part 0 takes keys 0, 3, 6 and so on, part 1 takes 1, 4, 7, and together the parts cover
        // the list once.
        for (size_t i = part; i < keys.size(); i += 3) file += keys[i] + " text of " + keys[i] + "\n";
        msgtree_read_buffer(file);
    }
    for (const std::string& key : keys) EXPECT_EQ(std::string(msgtree_lookup(key.c_str())), "text of " + key);
    const char* absent = "KEY_1000";
    EXPECT_EQ(msgtree_lookup(absent), absent);
}

TEST(MsgtreeDeathTest, AMissingLanguageFileIsFatal) {
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd(dir.path());
    // The statement runs in a child process, so its exit does not end the test program. Both the
    // exit code and the error output have to match.
    EXPECT_EXIT(
        {
            msgtree_reset();
            msgtree_load_language(3);
        },
        ::testing::ExitedWithCode(255), "FATAL ERROR:.*Cannot load SPANISH.LNG");
    // The child's memory is gone, but the log it wrote is still on disk for this process to read.
    EXPECT_NE(qvtest::read_file(dir.path() / "qvFatalError.log").find("Cannot load SPANISH.LNG"), std::string::npos);
}

}  // namespace
