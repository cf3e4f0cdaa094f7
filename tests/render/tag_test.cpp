// Model tags: texts parse into records and records format back into texts.
#include "render/model/tag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/model/model.h"

namespace {

// Tag texts are parsed into zrTag records, and the tests check the fields, the text formatted back
// from them and the release of attached effects. Most cases go through this helper, which returns
// the filled record and, on request, parseTag's result: 1 for a known kind, 0 otherwise. The last
// two tests put their own function in the global tag_release_effect to record releases, and set it
// back to null once their tags or models are destroyed.
zrTag parsed(const char* text, int* recognised = nullptr) {
    zrTag t;
    int r = parseTag(&t, text);
    if (recognised) *recognised = r;
    return t;
}

TEST(Tags, KindsAndTextsBackAsWritten) {
    struct Row {
        const char* text;
        int kind;
        // Formatting works from the parsed fields, so a text can come back in another form: a
        // missing gun label leaves its comma, strobe and flare numbers get two decimals, and
        // SINGLEFRAME loses its number.
        const char* formatted;  // null: the same text
    };
    const Row rows[] = {
        {"/COCKPIT", TAG_COCKPIT, nullptr},
        {"/GUN:2,LEFT", TAG_GUN, nullptr},
        {"/GUN:3", TAG_GUN, "/GUN:3,"},
        {"/POD:1", TAG_POD, nullptr},
        {"/MISSILE:4", TAG_MISSILE, nullptr},
        {"/TURRET:0,FLAK", TAG_TURRET, nullptr},
        {"/SHIP:2", TAG_SHIP, nullptr},
        {"/PARTICLEFX:7", TAG_PARTICLEFX, nullptr},
        {"/CONTRAIL:TRAIL1", TAG_CONTRAIL, nullptr},
        {"/SPOTLIGHT:45,2.5,255,128,0,1", TAG_SPOTLIGHT, "/SPOTLIGHT:45,2.5,255,128,0,1"},
        {"ANIMATE-DOORS,0,10,1,50", TAG_ANIMATE, nullptr},
        {"SINGLEFRAME-HATCH,3", TAG_SINGLEFRAME, "SINGLEFRAME-HATCH"},
        {"/IG", TAG_IGNORE_BOUNDS, nullptr},
        {"/BIG", TAG_IGNORE_BOUNDS, "/IG"},
        {"/WP:3", TAG_WAYPOINT, nullptr},
        {"/STROBE:BEACON,0.50,1.00", TAG_STROBE, nullptr},
        {"/FLARE:RED,0.5,1.25,2", TAG_FLARE, "/FLARE:RED,0.50,1.25,2.00"},
        {"/TEAM:2", TAG_TEAM, nullptr},
        {"/WEAPON", TAG_WEAPON, nullptr},
        {"/ENGINE", TAG_ENGINE, nullptr},
        {"/REACTOR", TAG_REACTOR, nullptr},
        {"/CLOAK", TAG_CLOAK, nullptr},
        {"/LIFESUPPORT", TAG_LIFESUPPORT, nullptr},
        {"/RADAR", TAG_RADAR, nullptr},
        {"/NAV", TAG_NAV, nullptr},
        {"/TRACTORBEAM", TAG_TRACTORBEAM, nullptr},
        {"/AIRLOCK:3", TAG_AIRLOCK, "/AIRLOCK:0"},  // the airlock reads no number
        {"/LAUNCHBAY:1", TAG_LAUNCHBAY, nullptr},
        {"/CARGOBAY:2", TAG_CARGOBAY, "/CARGOBAY"},
        {"$/GUN:2", TAG_UNKNOWN, "$UNKNOWN"},       // "/GUN" one character in is not at the start
        {"#/WP:1", TAG_WAYPOINT, nullptr},
        {"_/ENGINE", TAG_ENGINE, nullptr},
        {"@/NAV", TAG_NAV, nullptr},
        {"/SPOTLIGHT,IG", TAG_SPOTLIGHT, nullptr},  // an earlier row wins over "IG"
        {"HELLO", TAG_UNKNOWN, "UNKNOWN"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Starting at -1, which is neither expected result, shows that the value really came from
        // parseTag.
        int recognised = -1;
        zrTag t = parsed(row.text, &recognised);
        EXPECT_EQ(t.kind, row.kind);
        EXPECT_EQ(recognised, row.kind != TAG_UNKNOWN ? 1 : 0);
        // This row is here for the choice of kind and the return value; its formatted text is not
        // compared.
        if (std::string(row.text) != "/SPOTLIGHT,IG") {
            EXPECT_EQ(formatTag(t), row.formatted ? row.formatted : row.text);
        }
    }
}

TEST(Tags, NumbersLabelsAndPrefixes) {
    zrTag gun = parsed("/GUN:2,LEFT");
    EXPECT_EQ(gun.getNumber(), 2);
    EXPECT_STREQ(gun.label, "LEFT");
    // The kind of this text is TAG_UNKNOWN, as the table above shows, yet the number and the
    // prefix are still read.
    zrTag dollar = parsed("$/GUN:2");
    EXPECT_EQ(dollar.getNumber(), 2);
    EXPECT_EQ(dollar.prefixDollar, 1);
    // The prefix picks the mode: "#" gives 0, "_" gives 2 and no prefix gives 1. "@" sets a flag
    // of its own.
    EXPECT_EQ(parsed("#/WP:1").tagMode, 0);
    EXPECT_EQ(parsed("_/WP:1").tagMode, 2);
    EXPECT_EQ(parsed("/WP:1").tagMode, 1);
    EXPECT_EQ(parsed("@/WP:1").prefixAt, 1);
    // Reading takes the sign and the digits and stops at the first other character, so "-12X" is
    // -12.
    EXPECT_EQ(parsed("/WP:-12X").getNumber(), -12);
    EXPECT_EQ(parsed("/WP:99999999999").getNumber(), 2147483647);  // held, not wrapped
    EXPECT_EQ(parsed("/AIRLOCK:3").getNumber(), 0);
    EXPECT_EQ(parsed("HELLO:7").getNumber(), 7);
    zrTag longLabel = parsed("/CONTRAIL:ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,X");
    EXPECT_STREQ(longLabel.label, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");  // 31 characters
    zrTag fresh;
    EXPECT_EQ(fresh.state1, -1);
    EXPECT_EQ(fresh.state3, -1);
    EXPECT_EQ(fresh.tagMode, 1);
}

TEST(Tags, Spotlights) {
    zrTag full = parsed("/SPOTLIGHT:45,2.5,255,128,0,1");
    // 45 degrees x pi / 180 = 0.785398: an angle written after ":" is stored in radians.
    EXPECT_NEAR(full.coneAngle(), 0.785398f, 1e-6f);
    EXPECT_FLOAT_EQ(full.spotValue(), 2.5f);
    // 255, 128, 0 become the bytes FF 80 00 under an alpha of FF. The default white has alpha 00,
    // so a colour written as 255,255,255 still differs from none at all.
    EXPECT_EQ(full.colour, 0xFFFF8000u);
    EXPECT_TRUE(full.spotFlag());
    zrTag angle = parsed("/SPOTLIGHT:30");
    EXPECT_EQ(angle.colour, 0x00FFFFFFu);
    EXPECT_FLOAT_EQ(angle.spotValue(), 1.0f);
    EXPECT_FALSE(angle.spotFlag());
    EXPECT_FLOAT_EQ(parsed("/SPOTLIGHT").coneAngle(), 60.f);  // without ":" the angle stays in degrees
    // Two components do not give half a colour: the default stays whole.
    zrTag twoColours = parsed("/SPOTLIGHT:10,1,5,6");
    EXPECT_EQ(twoColours.colour, 0x00FFFFFFu);  // all three are needed
}

TEST(Tags, AnimationsStrobesAndFlares) {
    zrTag doors = parsed("ANIMATE-DOORS,0,10,1,50");
    EXPECT_STREQ(doors.animationName(), "DOORS");
    EXPECT_EQ(doors.paramA, 0);
    EXPECT_EQ(doors.paramB, 10);
    EXPECT_EQ(doors.paramC, 1);
    EXPECT_EQ(doors.paramD, 50);
    // paramDStart follows the number as written. Without one it stays 0, although paramD takes its
    // default of 100, as the bare tag below shows.
    EXPECT_EQ(doors.paramDStart, 50);
    EXPECT_EQ(doors.paramE, 15);
    zrTag bare = parsed("ANIMATE-LIFT");
    EXPECT_STREQ(bare.animationName(), "LIFT");
    EXPECT_EQ(bare.paramA, -1);
    EXPECT_EQ(bare.paramD, 100);
    EXPECT_EQ(bare.paramDStart, 0);
    EXPECT_STREQ(parsed("ANIMATE,1,2-X").animationName(), "");  // a "-" after the first "," names nothing

    zrTag flare = parsed("/FLARE:RED,0.5,1.25,2");
    EXPECT_STREQ(flare.label, "RED");
    // Seconds are stored as whole milliseconds, and the first value goes to paramD, the second to
    // paramB: 0.5 gives 500 and 1.25 gives 1250.
    EXPECT_EQ(flare.paramD, 500);
    EXPECT_EQ(flare.paramB, 1250);
    EXPECT_FLOAT_EQ(flare.flareScale, 2.0f);
    EXPECT_EQ(flare.state3, 0);
    zrTag strobe = parsed("#/STROBE:BLUE");
    // On other kinds "#" gives mode 0, as with the waypoint above; a strobe ends up with mode 1
    // despite the prefix.
    EXPECT_EQ(strobe.tagMode, 1);  // strobes always draw
    EXPECT_EQ(strobe.paramB, 1000);
    EXPECT_EQ(strobe.paramD, 0);
    EXPECT_FLOAT_EQ(strobe.flareScale, 1.0f);
}

TEST(Tags, ACopyCarriesNoEffectObjects) {
    static int released = 0;
    // The hook gets a lambda without captures, so the counter has to be static for the lambda to
    // reach it.
    tag_release_effect = [](int32_t) { ++released; };
    {
        zrTag original = parsed("/ENGINE");
        original.effect = 7;
        original.points[2] = zrVector(1, 2, 3);
        zrTag copy(original);
        // An effect belongs to one tag. If the copy kept the 7, both destructors would release it;
        // points and kind are plain data and do carry over.
        EXPECT_EQ(copy.effect, 0);
        EXPECT_EQ(copy.emitter, nullptr);
        EXPECT_EQ(copy.points[2].y, 2.f);
        EXPECT_EQ(copy.kind, TAG_ENGINE);
    }
    // Both tags are gone by the end of the block: the original released effect 7, and the copy,
    // holding 0, released nothing.
    EXPECT_EQ(released, 1);
    tag_release_effect = nullptr;
}

// Hiding a model tree lets go of every tag's attached effect, in the node and
// its children; showing it again keeps what is attached and releases nothing.
TEST(Tags, HidingAModelReleasesItsTagEffects) {
    static std::vector<int32_t> released;
    released.clear();
    tag_release_effect = [](int32_t e) { released.push_back(e); };
    {
        zrModel root;
        auto* child = new zrModel;
        root.addChild(child);
        for (const char* text : {"/SPOTLIGHT", "/STROBE:RED"}) {
            zrTag t = parsed(text);
            root.addTag(&t);
        }
        zrTag engine = parsed("/ENGINE");
        child->addTag(&engine);
        // The effects are set on the tags the nodes hold, after addTag, because a copied tag
        // starts without one.
        root.getTag(0)->effect = 11;  // the strobe has none attached
        child->getTag(0)->effect = 12;

        root.setShown(true);
        EXPECT_TRUE(released.empty());
        EXPECT_EQ(root.getTag(0)->effect, 11);

        root.setShown(false);
        // The node's own tags come first, then the child's. The strobe's effect is 0, which means
        // none, so the hook is not called for it.
        EXPECT_EQ(released, (std::vector<int32_t>{11, 12}));
        EXPECT_FALSE(root.shown);
        EXPECT_FALSE(child->shown);
        // Clearing the field along with the release keeps the tag's destructor from releasing the
        // same effect again when the tree goes.
        EXPECT_EQ(root.getTag(0)->effect, 0);
        EXPECT_EQ(child->getTag(0)->effect, 0);

        root.setShown(true);
        EXPECT_TRUE(root.shown && child->shown);
        // The count is still the two from hiding: showing the tree again changes the flags and
        // makes no release call.
        EXPECT_EQ(released.size(), 2u);
    }
    EXPECT_EQ(released.size(), 2u);  // deleting the tree found nothing more to release
    tag_release_effect = nullptr;
}

}  // namespace
