// The model picture tool on the demo folder: the demo craft drawn inside the
// rectangle its box projects to and nothing outside it, the faces towards
// the light brighter than under a light from the other side, the skinned
// person posed in two frames of a walk, the transition effects and the glow,
// and a fighter's explosion and break-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "platform/platform.h"
#include "render/render.h"
#include "tests/support/demo_working.h"
#include "tests/support/test_support.h"

namespace {

const std::string shooter = QV_BINARY_DIR "/tools/modelshot/qvmodelshot";
// The tool's test build: the pictures of many command lines from one start.
const std::string jobs_shooter = QV_BINARY_DIR "/tools/modelshot/qvmodelshot_jobs";

struct shot {
    int code = -1;
    int left = 0, top = 0, right = 0, bottom = 0;  // the "bounds" line
    gpu::decoded_image picture;
    uint32_t at(int x, int y) const { return picture.argb[size_t(y) * size_t(picture.width) + size_t(x)]; }
    bool drawn(int x, int y) const { return (at(x, y) & 0xFFFFFF) != 0; }
};

int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

// Each effect on the demo ship changes at least so many pixels of the plain
// picture and, unless it lies on the model, reaches past its box.
struct effect_case {
    const char* extra;
    int changedAtLeast;  // pixels that differ from the plain model
    bool pastBox = true;  // it reaches past the model's box
    // It moves by the time since the last frame, which only a process's
    // first frame holds at 0: its picture needs a start of its own.
    bool ownStart = false;
};

using job = std::pair<std::string, std::string>;  // the model, the options


class ModelShot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new qvtest::TempDir;
        built = qvtest::copy_demo_working(folder->path() / "work");
        if (!getenv("LSAN_OPTIONS"))
            setenv("LSAN_OPTIONS", (std::string("suppressions=") + QV_SOURCE_DIR + "/tools/lsan.supp").c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(built) << "the demo folder did not build"; }

    static shot take(const std::string& model, const std::string& extra) {
        const std::string png = (folder->path() / "shot.png").string();
        std::remove(png.c_str());
        const std::string command = "'" + shooter + "' '" + (folder->path() / "work").string() + "' " + model + " '" +
                                    png + "' " + extra;
        shot s;
        FILE* out = popen(command.c_str(), "r");
        if (!out) return s;
        char line[256] = {};
        if (std::fgets(line, sizeof line, out))
            std::sscanf(line, "bounds %d %d %d %d", &s.left, &s.top, &s.right, &s.bottom);
        const int status = pclose(out);
        s.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        load(png, s);
        return s;
    }

    // The same for several pictures from one start of the tool's test build;
    // the options are words without quotes.
    static std::vector<shot> take_all(const std::vector<job>& jobs) {
        const std::string list = (folder->path() / "jobs.txt").string();
        std::vector<std::string> pngs;
        {
            std::ofstream out(list, std::ios::binary);
            for (size_t i = 0; i < jobs.size(); ++i) {
                pngs.push_back((folder->path() / ("shot" + std::to_string(i) + ".png")).string());
                std::remove(pngs.back().c_str());
                out << (folder->path() / "work").string() << '\t' << jobs[i].first << '\t' << pngs.back();
                std::istringstream words(jobs[i].second);
                for (std::string word; words >> word;) out << '\t' << word;
                out << '\n';
            }
        }
        std::vector<shot> shots(jobs.size());
        FILE* out = popen(("'" + jobs_shooter + "' < '" + list + "'").c_str(), "r");
        if (!out) return shots;
        char line[256] = {};
        for (size_t next = 0; next < shots.size() && std::fgets(line, sizeof line, out);) {
            shot& s = shots[next];
            if (std::sscanf(line, "done %d", &s.code) == 1)
                load(pngs[next++], s);
            else
                std::sscanf(line, "bounds %d %d %d %d", &s.left, &s.top, &s.right, &s.bottom);
        }
        EXPECT_EQ(pclose(out), 0);
        return shots;
    }

    static void load(const std::string& png, shot& s) {
        std::ifstream file(png, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        int depth = 0;
        if (!bytes.empty()) decode_texture_file(bytes.data(), bytes.size(), s.picture, &depth);
    }

    // Drawn pixels inside the bounds (one pixel of slack) and outside them.
    static void expect_effects(const std::vector<effect_case>& cases);
    static void count(const shot& s, int& inside, int& outside) {
        inside = outside = 0;
        for (int y = 0; y < s.picture.height; ++y)
            for (int x = 0; x < s.picture.width; ++x) {
                if (!s.drawn(x, y)) continue;
                const bool in = x >= s.left - 1 && x <= s.right + 1 && y >= s.top - 1 && y <= s.bottom + 1;
                ++(in ? inside : outside);
            }
    }

    static inline qvtest::TempDir* folder = nullptr;
    static inline bool built = false;
};

TEST_F(ModelShot, TheCraftFillsItsProjectedBoundsAndNothingElse) {
    const shot s = take("SKEWER.3D", "");
    ASSERT_EQ(s.code, 0);
    ASSERT_EQ(s.picture.width, 640);
    ASSERT_EQ(s.picture.height, 480);
    ASSERT_LT(s.left, s.right);
    ASSERT_LT(s.top, s.bottom);
    int inside = 0, outside = 0;
    count(s, inside, outside);
    EXPECT_EQ(outside, 0);
    // A box seen from a corner covers well over a third of its rectangle.
    EXPECT_GT(inside, (s.right - s.left) * (s.bottom - s.top) / 3);
}

TEST_F(ModelShot, FacesTowardsTheLightAreBrighter) {
    // The camera sees the top, the +x and the +z sides. A light travelling
    // down lights the top only; one travelling up lights none of them.
    const std::vector<shot> shots =
        take_all({{"SKEWER.3D", "--light 0 -1 0"}, {"SKEWER.3D", "--light 0 1 0"}, {"SKEWER.3D", "--light -1 0 0"}});
    const shot &down = shots[0], &up = shots[1], &side = shots[2];
    ASSERT_EQ(down.code, 0);
    ASSERT_EQ(up.code, 0);
    ASSERT_EQ(side.code, 0);
    int brighterDown = 0, brighterSide = 0, both = 0, darker = 0;
    for (int y = 0; y < up.picture.height; ++y)
        for (int x = 0; x < up.picture.width; ++x) {
            const uint32_t u = up.at(x, y), d = down.at(x, y), s = side.at(x, y);
            bool dLit = false, sLit = false;
            for (int shift : {0, 8, 16}) {
                darker += channel(d, shift) + 3 < channel(u, shift);
                dLit = dLit || channel(d, shift) > channel(u, shift) + 40;
                sLit = sLit || channel(s, shift) > channel(u, shift) + 40;
            }
            brighterDown += dLit;
            brighterSide += sLit;
            both += dLit && sLit;
        }
    EXPECT_EQ(darker, 0);  // nothing is darker for being lit
    EXPECT_GT(brighterDown, 5000);
    EXPECT_GT(brighterSide, 5000);
    EXPECT_EQ(both, 0);  // the two lights light different faces
}

TEST_F(ModelShot, TheSkinnedPersonMovesBetweenFrames) {
    const std::vector<shot> shots = take_all({{"DECKHAND.3D", "--animation Run --frame 1"},
                                              {"DECKHAND.3D", "--animation Run --frame 4"},
                                              {"DECKHAND.3D", "--animation Run --frame 1"}});
    const shot &a = shots[0], &b = shots[1];
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(b.code, 0);
    int inside = 0, outside = 0, differ = 0;
    count(a, inside, outside);
    EXPECT_GT(inside, 5000);
    for (size_t i = 0; i < a.picture.argb.size() && i < b.picture.argb.size(); ++i)
        differ += (a.picture.argb[i] & 0xFFFFFF) != (b.picture.argb[i] & 0xFFFFFF);
    EXPECT_GT(differ, 1000);
    // The same frame twice is the same picture.
    EXPECT_EQ(shots[2].picture.argb, a.picture.argb);
}

TEST_F(ModelShot, TransitionEffectsAndTheGlow) {
    // Drawn pixels of a picture.
    auto drawn = [](const shot& s) {
        int n = 0;
        for (uint32_t p : s.picture.argb) n += (p & 0xFFFFFF) != 0;
        return n;
    };
    // The dissolve's threshold runs 8 times as fast as its clock (all gone at
    // an eighth of the 5 s): 0.25 s is halfway through what shows.
    const std::vector<shot> shots = take_all({
        {"DECKHAND.3D", ""},
        {"DECKHAND.3D", "--effect 6 0.25"},
        {"DECKHAND.3D", "--effect 5 1.75"},
        {"SKEWER.3D", "--effect 1 4.5"},
        {"SKEWER.3D", "--effect 1 4.9"},
        {"MARAVEL.3D", "--sky orrin"},
        {"MARAVEL.3D", ""},
        {"SKEWER.3D", "--effect 7 1"},
        {"SKEWER.3D", "--effect 2"},
    });
    const shot &plain = shots[0], &dissolving = shots[1], &fading = shots[2];
    ASSERT_EQ(plain.code, 0);
    ASSERT_EQ(dissolving.code, 0);
    ASSERT_EQ(fading.code, 0);
    // Each has lost pixels, and still shows some.
    EXPECT_LT(drawn(dissolving), drawn(plain) * 9 / 10);
    EXPECT_GT(drawn(dissolving), 0);
    EXPECT_LT(drawn(fading), drawn(plain) * 9 / 10);
    EXPECT_GT(drawn(fading), 0);

    // The jump flare: at 4.5 s of 5 it spreads well past the craft's box, by
    // 4.9 s it is gone; what still passes the box then is the hull the jump
    // program stretches along the craft's axis.
    const shot &flare = shots[3], &late = shots[4];
    ASSERT_EQ(flare.code, 0);
    ASSERT_EQ(late.code, 0);
    int inside = 0, outside = 0;
    count(flare, inside, outside);
    EXPECT_GT(outside, 1000);
    const int flareOutside = outside;
    count(late, inside, outside);
    EXPECT_LT(outside, flareOutside / 3);

    // With a sky box the craft's glow maps add light around the craft.
    const shot &glowing = shots[5], &dark = shots[6];
    ASSERT_EQ(glowing.code, 0);
    ASSERT_EQ(dark.code, 0);
    int around = 0;  // lit only with the glow, beside the craft's own pixels
    for (size_t i = 0; i < glowing.picture.argb.size() && i < dark.picture.argb.size(); ++i)
        around += (dark.picture.argb[i] & 0xFFFFFF) == 0 && (glowing.picture.argb[i] & 0xFFFFFF) != 0;
    EXPECT_GT(around, 100);
    EXPECT_EQ(shots[7].code, 2);
    EXPECT_EQ(shots[8].code, 2);
}

TEST_F(ModelShot, AFightersExplosionShowsItsFireballThenItsPiecesApart) {
    const std::vector<shot> shots = take_all({
        {"SKEWER.3D", ""},
        {"SKEWER.3D", "--breakup 0.5 fighter.xpl"},
        {"SKEWER.3D", "--breakup 5 fighter.xpl"},
        {"SKEWER.3D", "--breakup 5 fighter.xpl"},
        {"SKEWER.3D", "--breakup 1 nosuch.xpl"},
        {"SKEWER.3D", "--breakup -1 fighter.xpl"},
    });
    const shot &whole = shots[0], &early = shots[1], &late = shots[2];
    ASSERT_EQ(early.code, 0);
    ASSERT_EQ(late.code, 0);
    int wholeIn = 0, wholeOut = 0, earlyIn = 0, earlyOut = 0, lateIn = 0, lateOut = 0;
    count(whole, wholeIn, wholeOut);
    count(early, earlyIn, earlyOut);
    count(late, lateIn, lateOut);
    // The fireball sprites reach past the model's box; the pieces that have
    // flown leave it too.
    EXPECT_GT(earlyOut, 1000);
    EXPECT_GT(lateOut, 0);
    // The fireball is hot: some pixel outside the box is bright yellow-orange.
    int hot = 0;
    for (int y = 0; y < early.picture.height; ++y)
        for (int x = 0; x < early.picture.width; ++x) {
            const uint32_t c = early.at(x, y);
            if (channel(c, 16) > 200 && channel(c, 8) > 120 && channel(c, 0) < 120) ++hot;
        }
    EXPECT_GT(hot, 100);
    // The same seed and clock give the same picture.
    EXPECT_EQ(shots[3].picture.argb, late.picture.argb);
    EXPECT_EQ(shots[4].code, 1);
    EXPECT_EQ(shots[5].code, 2);
}

TEST_F(ModelShot, RefusalsNameTheirCause) {
    EXPECT_EQ(take("NOSUCH.3D", "").code, 1);
    EXPECT_EQ(take("SKEWER.3D", "--animation Run").code, 1);  // the craft has no animations
    EXPECT_EQ(take("SKEWER.3D", "--light 0 0 0").code, 2);
    EXPECT_EQ(take("SKEWER.3D", "--frame -1").code, 2);
}

// The tests' build of the tool takes each picture as a start of its own
// would: neither the transporter fade nor the billboards' random sizes
// change the pictures after them.
TEST_F(ModelShot, PicturesFromOneStartAreThoseOfStartsOfTheirOwn) {
    const std::vector<shot> shots = take_all(
        {{"DECKHAND.3D", "--effect 5 1.75"}, {"SKEWER.3D", "--effect 1 4.5"}, {"HALBERD.3D", "--particles Manual 1"}});
    const shot flare = take("SKEWER.3D", "--effect 1 4.5");
    const shot billboards = take("HALBERD.3D", "--particles Manual 1");
    ASSERT_EQ(shots[1].code, 0);
    ASSERT_EQ(shots[2].code, 0);
    ASSERT_FALSE(flare.picture.argb.empty());
    EXPECT_EQ(shots[1].picture.argb, flare.picture.argb);
    EXPECT_EQ(shots[2].picture.argb, billboards.picture.argb);
    EXPECT_EQ(std::tie(shots[2].left, shots[2].top, shots[2].right, shots[2].bottom),
              std::tie(billboards.left, billboards.top, billboards.right, billboards.bottom));
}

// The demo person walking with a rifle in its right hand, a pistol on its
// hip and the launcher on its back: the items are drawn on its bones.
TEST_F(ModelShot, ThePersonCarriesItsItemsOnItsBones) {
    const std::vector<shot> shots = take_all({
        {"DECKHAND.3D", "--animation WalkRifle"},
        {"DECKHAND.3D",
         "--animation WalkRifle --attach RIFLE.3D ~rweapon --attach PISTOL.3D ~rholsterhip --attach LAUNCHER.3D ~weaponback"},
        {"DECKHAND.3D", "--attach RIFLE.3D ~nosuchbone"},
        {"DECKHAND.3D", "--attach NOSUCH.3D ~rweapon"},
        {"DECKHAND.3D", "--attach RIFLE.3D"},
    });
    const shot &bare = shots[0], &armed = shots[1];
    ASSERT_EQ(bare.code, 0);
    ASSERT_EQ(armed.code, 0);
    // The body is blue; the items are dark olive and grey.
    auto item_pixels = [](const shot& s) {
        int n = 0;
        for (int y = 0; y < s.picture.height; ++y)
            for (int x = 0; x < s.picture.width; ++x)
                if (s.drawn(x, y) && channel(s.at(x, y), 0) <= channel(s.at(x, y), 8)) ++n;
        return n;
    };
    EXPECT_LT(item_pixels(bare), 50);
    EXPECT_GT(item_pixels(armed), 500);
    int inside = 0, outside = 0;
    count(armed, inside, outside);
    EXPECT_EQ(outside, 0) << "the items are inside the framed box";
    EXPECT_EQ(shots[2].code, 1);
    EXPECT_EQ(shots[3].code, 1);
    EXPECT_EQ(shots[4].code, 2);
}

void ModelShot::expect_effects(const std::vector<effect_case>& cases) {
    std::vector<job> jobs{{"HALBERD.3D", ""}};
    for (const effect_case& c : cases)
        if (!c.ownStart) jobs.emplace_back("HALBERD.3D", c.extra);
    const std::vector<shot> shots = take_all(jobs);
    const shot& plain = shots[0];
    ASSERT_EQ(plain.code, 0);
    size_t next = 1;
    for (const effect_case& c : cases) {
        SCOPED_TRACE(c.extra);
        const shot s = c.ownStart ? take("HALBERD.3D", c.extra) : shots[next++];
        ASSERT_EQ(s.code, 0);
        int changed = 0;
        for (size_t i = 0; i < s.picture.argb.size() && i < plain.picture.argb.size(); ++i)
            changed += (s.picture.argb[i] & 0xFFFFFF) != (plain.picture.argb[i] & 0xFFFFFF);
        EXPECT_GT(changed, c.changedAtLeast);
        int inside = 0, outside = 0;
        count(s, inside, outside);
        if (c.pastBox) EXPECT_GT(outside, 0);
    }
}

TEST_F(ModelShot, ParticleEffectsShowOnTheModel) {
    expect_effects({
        {"--particles Manual 1", 300},
        {"--particles Smoke 2", 300},
        {"--particles Shield 0.2", 3000},
        {"--particles SparkRing 2", 300},
        {"--particles Transporter 1", 300},
        {"--particles Weather 1.5", 1000},
        {"--particles Electricity 1", 300},
        {"--particles Light 1", 300},
        {"--particles Lightning 1", 300},
        {"--particles Decal 1", 300, false},  // on the box's top
        {"--particles Spiral 1", 300},
        {"--particles Bubbles 3", 100},
        {"--particles Blood 2", 100},
    });
    EXPECT_EQ(take("HALBERD.3D", "--particles Rain 1").code, 1);
}

// The explosion's and the weapons' effects, in a test of their own so each
// program run stays short.
TEST_F(ModelShot, ExplosionAndWeaponEffectsShowOnTheModel) {
    expect_effects({
        {"--particles ShockWave3D 1", 1000},
        {"--particles Sparks 1", 100, true, true},
        {"--particles Laser 1", 300, true, true},
    });
}

// The burning effects, the exhaust trail and the grenade's cloud, made on
// the model as the game makes them. The ball of fire starts inside the box
// and shows once it has grown out of it; the spray of sparks leaves the
// framed view within a fraction of a second, so it is shot as it starts.
TEST_F(ModelShot, TheFastParticleEffectsShowOnTheModel) {
    expect_effects({
        {"--particles Explosion 0.7", 300},
        {"--particles Fire 1", 300},
        {"--particles Impact 0", 50, false},
        {"--particles Planetfall 0.5", 100},
        {"--particles Contrail 2", 100},
        {"--particles SmokeGrenade 3", 300},
    });
}

// An explosion's ring a second after it began has grown past the ship's box
// on both sides, and is wider than half a second before.
TEST_F(ModelShot, AShockRingGrowsPastTheShipOnBothSides) {
    const std::vector<shot> shots = take_all(
        {{"HALBERD.3D", ""}, {"HALBERD.3D", "--particles ShockWave 1"}, {"HALBERD.3D", "--particles ShockWave 0.5"}});
    const shot &plain = shots[0], &ring = shots[1];
    ASSERT_EQ(ring.code, 0);
    int left = 0, right = 0, inside = 0;
    for (int y = 0; y < ring.picture.height; ++y)
        for (int x = 0; x < ring.picture.width; ++x) {
            if (!ring.drawn(x, y) || plain.drawn(x, y)) continue;
            if (x < ring.left - 1) ++left;
            else if (x > ring.right + 1) ++right;
            else ++inside;
        }
    EXPECT_GT(left, 100);
    EXPECT_GT(right, 100);
    EXPECT_GT(inside, 100);
    // Half a second before, it was narrower.
    const shot& earlier = shots[2];
    ASSERT_EQ(earlier.code, 0);
    auto reach = [](const shot& s, const shot& base) {
        int lo = s.picture.width, hi = -1;
        for (int y = 0; y < s.picture.height; ++y)
            for (int x = 0; x < s.picture.width; ++x)
                if (s.drawn(x, y) && !base.drawn(x, y)) lo = std::min(lo, x), hi = std::max(hi, x);
        return hi - lo;
    };
    EXPECT_GT(reach(ring, plain), reach(earlier, plain) + 20);
}

TEST_F(ModelShot, TheGateSwirlsInItsMouthAndTheCloakShimmers) {
    // The swirl fills the open mouth of the gate's frame with cyan.
    const std::vector<shot> shots = take_all(
        {{"JUMP.3D", ""}, {"JUMP.3D", "--particles JumpGate 1"}, {"MARAVEL.3D", ""}, {"MARAVEL.3D", "--effect 2 2.5"}});
    const shot &gate = shots[0], &swirling = shots[1];
    ASSERT_EQ(swirling.code, 0);
    int cyan = 0;
    for (size_t i = 0; i < swirling.picture.argb.size() && i < gate.picture.argb.size(); ++i) {
        const uint32_t c = swirling.picture.argb[i];
        cyan += gate.picture.argb[i] != c && channel(c, 0) > 150 && channel(c, 0) > channel(c, 16) + 40;
    }
    EXPECT_GT(cyan, 1000);
    // Half cloaked, the craft's shimmer tints it blue-white through the
    // cloak program; the plain craft has no such tint.
    auto blueTint = [](const shot& s) {
        long tint = 0;
        for (uint32_t p : s.picture.argb) tint += channel(p, 0) - channel(p, 16);
        return tint;
    };
    const shot &plain = shots[2], &cloaking = shots[3];
    ASSERT_EQ(cloaking.code, 0);
    EXPECT_GT(blueTint(cloaking), blueTint(plain) + 20 * 1000);
}

}  // namespace
