/*
 * Feeds tunables text to qvsfx_read, which fills the global sfx_tree, then looks values up through
 * sfx_find_mod and sfx_get_param or through zrSFXBase's typed getters. The setter test goes the
 * other way: it builds a tree by hand, writes it with qvsfx_write and reads the text back. The
 * tests share that one tree, so each starts with a read, which drops whatever the previous one
 * left.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "effects/effects.h"
#include "tests/support/test_support.h"

namespace {

// Stays void because ASSERT_EQ returns without a value. A failure here leaves only this helper;
// the calling test carries on.
void read_tunables(const std::string& text) {
    std::istringstream in(text);
    ASSERT_EQ(qvsfx_read(in), 0);
}

// The value of (model, effect, mod, key), or "<none>".
std::string tunable(const char* model, const char* effect, const char* mod, const char* key) {
    const char* v = sfx_get_param(sfx_find_mod(model, effect, mod), key);
    return v ? v : "<none>";
}

// EXPECT rather than ASSERT, since a function that returns a string can't use the fatal form.
std::string written() {
    std::ostringstream out;
    EXPECT_EQ(qvsfx_write(out), 0);
    return out.str();
}

}  // namespace

TEST(SfxTreeRead, HeadersSplitAtTheFirstTwoPointsAndTheNextBracket) {
    struct header_case {
        const char* header;
        const char* model;
        const char* effect;
        const char* mod;  // null: not a section
    };
    // The third name runs from the second point to the first closing bracket, so it may hold
    // points itself: "[a.b.c.d]" gives "c.d". The first two names can't.
    const header_case cases[] = {
        {"[fighter.Sparks.engine1]", "fighter", "Sparks", "engine1"},
        {"[a.b.c.d]", "a", "b", "c.d"},
        {"[a.b.c] trailing text", "a", "b", "c"},
        {"[big ship.Smoke.left exhaust]", "big ship", "Smoke", "left exhaust"},
        {"[a.b]", "a", "b", nullptr},
        {"[a.b.c", "a", "b", nullptr},
        {"[ab]", "ab", "", nullptr},
        {" [a.b.c]", "a", "b", nullptr},  // a blank before the bracket: a key line, before any header
    };
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.header);
        // The key line tests the header: after a refused one no section is open, so Size is
        // dropped and the tree stays empty.
        read_tunables(std::string(c.header) + "\nSize=3\n");
        if (c.mod) {
            EXPECT_EQ(tunable(c.model, c.effect, c.mod, "Size"), "3");
            // One section also proves that the previous case's section went when this text was
            // read.
            ASSERT_EQ(sfx_tree.size(), 1u);
        } else {
            EXPECT_TRUE(sfx_tree.empty());
        }
    }
    // Names of up to 63 characters; a longer one is refused like a malformed header.
    const std::string name63(63, 'm'), name64(64, 'm');
    read_tunables("[" + name63 + ".b." + name63 + "]\nSize=3\n");
    EXPECT_EQ(tunable(name63.c_str(), "b", name63.c_str(), "Size"), "3");
    // The refused header loses its own Size=3 but doesn't stop the reading; the next header opens
    // a section as usual.
    read_tunables("[" + name64 + ".b.c]\nSize=3\n[a.b.c]\nSize=4\n");
    ASSERT_EQ(sfx_tree.size(), 1u);
    EXPECT_EQ(tunable("a", "b", "c", "Size"), "4");
}

TEST(SfxTreeRead, KeyLinesCommentsAndTrimming) {
    read_tunables(
        "stray=1\n"  // before any header: ignored
        "[fighter.Sparks.engine1]\n"
        "; engine sparks\n"
        "; x=1\n"
        " ; y=2\n"
        "Texture=spark.tga\r\n"
        "NumParticles = 40\n"
        "Size = 12 ; big\n"
        "\t(Colour)\t= \t1, 2, 3 \t\n"
        "Speed=\n"
        "=5\n"
        "no equals sign\n"
        "\n\n"
        "Expr=a=b;c\n"
        "[a.b]\n"
        "Lost=1\n"
        "[FIGHTER.sparks.ENGINE1]\n"
        "texture=other.tga\n");
    struct key_case {
        const char* key;
        const char* value;
    };
    // A semicolon starts a comment only in the first column. After a blank it is trimmed off the
    // key, so " ; y=2" sets y, and within a value it stays. The split is at the first equals sign,
    // hence "a=b;c" for Expr. "[a.b]" is no section, yet it closes the open one, so Lost goes
    // nowhere.
    const key_case cases[] = {
        {"Texture", "other.tga"},  // the same section again; the last value wins
        {"numparticles", "40"},     {"Size", "12 ; big"},   {"Colour", "1, 2, 3"},
        {"y", "2"},                 {"x", "<none>"},        {"Speed", "<none>"},
        {"Expr", "a=b;c"},          {"Lost", "<none>"},     {"stray", "<none>"},
    };
    for (const key_case& c : cases) EXPECT_EQ(tunable("Fighter", "SPARKS", "Engine1", c.key), c.value) << c.key;
    // First position, last value.
    const sfxMod* mod = sfx_find_mod("fighter", "Sparks", "engine1");
    ASSERT_NE(mod, nullptr);
    // y, Texture, NumParticles, Size, Colour and Expr. Lines with an empty key, an empty value or
    // no equals sign add nothing. Fatal, because the indices below rely on the count.
    ASSERT_EQ(mod->params.size(), 6u);
    EXPECT_EQ(mod->params[0].name, "y");
    EXPECT_EQ(mod->params[1].name, "Texture");  // the first spelling stays with the last value
    EXPECT_EQ(mod->params[5].name, "Expr");
    EXPECT_TRUE(sfx_has_mod("FIGHTER", "sparks", "ENGINE1"));
    EXPECT_FALSE(sfx_has_mod("fighter", "Sparks", "engine2"));
    EXPECT_FALSE(sfx_has_mod(nullptr, "Sparks", "engine1"));
    EXPECT_EQ(sfx_get_param(nullptr, "Size"), nullptr);
    EXPECT_EQ(sfx_get_param(mod, nullptr), nullptr);
}

TEST(SfxTreeRead, AnOverlongLineStopsTheReadingAndKeepsWhatCameBefore) {
    // 5 + 295 = 300 characters, well past the limit. qvsfx_read still returns 0 for it, as
    // read_tunables checks.
    const std::string long_key = "Long=" + std::string(295, 'x');
    read_tunables("[a.b.c]\nSize=1\n" + long_key + "\nAfter=1\n[d.e.f]\nSize=2\n");
    EXPECT_EQ(tunable("a", "b", "c", "Size"), "1");
    EXPECT_EQ(tunable("a", "b", "c", "After"), "<none>");
    EXPECT_FALSE(sfx_has_mod("d", "e", "f"));

    // The limits: 254 characters in a key line, 255 in a header line.
    read_tunables("[a.b.c]\nK=" + std::string(252, 'v') + "\n[d.e.f]\nSize=2\n");
    // "K=" and 252 characters make 254, the longest key line accepted; one more, below, ends the
    // reading before [d.e.f].
    EXPECT_EQ(tunable("a", "b", "c", "K").size(), 252u);
    EXPECT_EQ(tunable("d", "e", "f", "Size"), "2");
    read_tunables("[a.b.c]\nK=" + std::string(253, 'v') + "\n[d.e.f]\nSize=2\n");
    EXPECT_EQ(tunable("a", "b", "c", "K"), "<none>");
    EXPECT_FALSE(sfx_has_mod("d", "e", "f"));
    // "[a.b.c]" is 7 characters, so 248 blanks make 255 and 249 make 256. Blanks after the bracket
    // count towards the length.
    read_tunables("[a.b.c]" + std::string(248, ' ') + "\nSize=1\n");
    EXPECT_EQ(tunable("a", "b", "c", "Size"), "1");
    read_tunables("[a.b.c]" + std::string(249, ' ') + "\nSize=1\n");
    EXPECT_TRUE(sfx_tree.empty());

    // Reading again empties the tree first; a missing file leaves it empty.
    read_tunables("[a.b.c]\nSize=1\n");
    // Takes the path overload directly, with a section already loaded, so that an empty tree shows
    // the clearing happens even when the file can't be opened.
    qvsfx_read("no/such/qvsfx.ini");
    EXPECT_TRUE(sfx_tree.empty());
}

TEST(SfxTreeValues, TypedGettersReadTheValueText) {
    read_tunables(
        "[m.Sparks.x]\n"
        "Size = 12 ; big\nYes=YeS\nOn=on\nTrue=TRUE\nOne=1\nWord=abc\nNeg=-7\n"
        "Vec=1, 2.5, -3\nVec2=1,2,3\nVecHalf=4, x\nParen=(1.000, 2.000, 3.000)\n");
    const sfxMod* mod = sfx_find_mod("m", "Sparks", "x");
    float f = -1;
    EXPECT_EQ(zrSFXBase::getFloat(mod, "Size", f), 1);
    EXPECT_FLOAT_EQ(f, 12.0f);
    int i = -1;
    EXPECT_EQ(zrSFXBase::getInt(mod, "Size", i), 1);
    EXPECT_EQ(i, 12);
    // Text without a number still counts as a value: i goes from 12 to 0 instead of keeping what
    // it had.
    zrSFXBase::getInt(mod, "Word", i);
    EXPECT_EQ(i, 0);
    unsigned u = 9;
    zrSFXBase::getUInt(mod, "Neg", u);
    EXPECT_EQ(u, unsigned(-7));
    for (const char* key : {"Yes", "On", "True"}) {
        bool b = false;
        zrSFXBase::getBool(mod, key, b);
        EXPECT_TRUE(b) << key;
    }
    // Starts true, so the false below shows that "1" was read and taken as no, not that the output
    // was left alone.
    bool b = true;
    zrSFXBase::getBool(mod, "One", b);
    EXPECT_FALSE(b);

    struct vector_case {
        const char* key;
        zrVector expected;
    };
    // Components are stored one by one until one fails to parse: "4, x" sets x to 4 and leaves 8
    // and 9 from the starting vector. With an opening bracket not even the first is read, so all
    // three stay.
    const vector_case vectors[] = {{"Vec", {1, 2.5f, -3}}, {"Vec2", {1, 2, 3}}, {"VecHalf", {4, 8, 9}},
                                   {"Paren", {7, 8, 9}},   {"Missing", {7, 8, 9}}};
    for (const vector_case& c : vectors) {
        zrVector v(7, 8, 9);
        zrSFXBase::getVector(mod, c.key, v);
        EXPECT_FLOAT_EQ(v.x, c.expected.x) << c.key;
        EXPECT_FLOAT_EQ(v.y, c.expected.y) << c.key;
        EXPECT_FLOAT_EQ(v.z, c.expected.z) << c.key;
    }

    // A missing key answers 0 and leaves every output as it was.
    f = 5, i = 5, u = 5, b = true;
    EXPECT_EQ(zrSFXBase::getFloat(mod, "Missing", f), 0);
    EXPECT_EQ(zrSFXBase::getInt(mod, "Missing", i), 0);
    EXPECT_EQ(zrSFXBase::getUInt(nullptr, "Size", u), 0);
    EXPECT_EQ(zrSFXBase::getBool(mod, nullptr, b), 0);
    EXPECT_EQ(f, 5.0f);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(u, 5u);
    EXPECT_TRUE(b);

    // The object code reads the same section through its opaque record.
    EXPECT_STREQ(sfx_record_param(sfx_record_of(mod), "SIZE"), "12 ; big");
    EXPECT_EQ(sfx_record_param(nullptr, "Size"), nullptr);
}

TEST(SfxTreeValues, SettersTrimReplaceAndWriteBackTheSameTree) {
    read_tunables("");
    EXPECT_EQ(zrSFXBase::findOrCreateMod("m", "Smoke", nullptr), nullptr);
    sfxMod* mod = zrSFXBase::findOrCreateMod("Ship", "Smoke", "left.exhaust");
    ASSERT_NE(mod, nullptr);
    // The same pointer means the lookup ignores case and no second section was made.
    EXPECT_EQ(zrSFXBase::findOrCreateMod("SHIP", "smoke", "LEFT.EXHAUST"), mod);
    EXPECT_EQ(zrSFXBase::setString(mod, " [Texture] ", "\tsmoke.tga  "), 0);
    EXPECT_EQ(zrSFXBase::setString(mod, "texture", "smoke2.tga"), 0);  // replaces, keeps the first name
    // Trimming takes the brackets off the name and leaves nothing, which is refused; a value of
    // blanks only is refused likewise.
    EXPECT_EQ(zrSFXBase::setString(mod, "()", "x"), -1);
    EXPECT_EQ(zrSFXBase::setString(mod, "Key", " \t "), -1);
    EXPECT_EQ(zrSFXBase::setString(nullptr, "Key", "x"), -1);
    EXPECT_EQ(zrSFXBase::setFloat(mod, "Rate", 2.5f), 0);
    EXPECT_EQ(zrSFXBase::setFloat(mod, "Fine", 3.14159f), 0);
    EXPECT_EQ(zrSFXBase::setBool(mod, "Loop", true), 0);
    EXPECT_EQ(zrSFXBase::setBool(mod, "Fade", false), 0);
    EXPECT_EQ(zrSFXBase::setInt(mod, "NumParticles", -40), 0);
    EXPECT_EQ(zrSFXBase::setVector(mod, "Offset", zrVector(1, 2.5f, -3)), 0);
    zrSFXBase::findOrCreateMod("Ship", "Sparks", "gun");
    zrSFXBase::setString(zrSFXBase::findMod("Ship", "Sparks", "gun"), "Size", "2");

    // Sections and keys come out in the order they were first added, and the refused calls left no
    // trace. Single floats drop trailing zeros (2.5) and round 3.14159 to 3.142, while vector
    // components always show three decimals.
    const std::string expected =
        "[Ship.Smoke.left.exhaust]\nTexture=smoke2.tga\nRate=2.5\nFine=3.142\nLoop=yes\nFade=no\n"
        "NumParticles=-40\nOffset=(1.000, 2.500, -3.000)\n\n"
        "[Ship.Sparks.gun]\nSize=2\n\n";
    const std::string text = written();
    EXPECT_EQ(text, expected);

    // Read back: the same tree, and the same text again.
    read_tunables(text);
    // Writing must be stable: text that has been through a read and a write comes out unchanged.
    EXPECT_EQ(written(), expected);
    EXPECT_EQ(tunable("ship", "smoke", "left.exhaust", "offset"), "(1.000, 2.500, -3.000)");

    std::ostringstream failed;
    // The stream has failed before the write begins, so the writer must report -1 and leave the
    // buffer empty.
    failed.setstate(std::ios::failbit);
    EXPECT_EQ(qvsfx_write(failed), -1);
    EXPECT_TRUE(failed.str().empty());
}

TEST(SfxTreeRead, TheDemoFileReads) {
    // Binary mode hands the file's line ends to the parser as they are; it copes with "\r\n"
    // itself.
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/data/files/working/qvsfx.ini", std::ios::binary);
    ASSERT_TRUE(in);
    read_tunables(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_FALSE(sfx_tree.empty());
    // Leaves the shared tree empty for tests that run later in the same process.
    read_tunables("");
}
