// Blasts and hit effects on the damage fixture's world: size classes, the
// fragments a destroyed craft throws and their flight, the shield's strong
// and weak shimmer and the hull's impact marks, the damage smoke's period,
// and the explosion definition and break-up a destruction starts.
#include <cstdio>
#include <fstream>
#include <utility>

#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;

// Holds one line of text per effect call the fakes receive, in call order, so a test can check
// what was asked for, how often and in what sequence. The fakes capture nothing, which is why the
// log lives at namespace scope.
std::vector<std::string> blast_calls;
// The time in milliseconds that the blast code reads. It stands still until a test assigns it.
uint32_t blast_now = 0;

// Adds the fragment classes to the damage fixture's world and puts recorders in place of the
// effect functions. What it replaces is global state, so TearDown has to put it back for the tests
// that follow.
class Blasts : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        // The seven fragment classes, as the data set names them.
        for (int i = 0; i < 7; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "FRAG%d", i);
            // The fragment classes go behind the fixture's own entries, so existing class and
            // object indices stay as they are. The objdef is pushed first because the class stores
            // its index: with 12 entries before, FRAG0 gets object_type 12.
            objdef_table.push_back(objdef{});
            objdef_table.back().class_type = 0;
            class_table.emplace_back();
            class_table.back().name = std::make_unique<char[]>(8);
            // Copies the full 8 bytes, the size of both arrays. "FRAG0" ends with its terminator
            // at index 5, so what follows is not part of the name.
            std::memcpy(class_table.back().name.get(), name, 8);
            class_table.back().object_type = int16_t(objdef_table.size() - 1);
            object_class_list.push_back({std::string(name) + ".3D", name, 0});
        }
        // The count is kept apart from the vector, so it must be brought up to date after the
        // pushes.
        objdef_count = int(objdef_table.size());
        blast_classes_reset();
        blast_calls.clear();
        blast_now = 10000;
        blast_import = {};
        // The 7 is an arbitrary effect handle. It comes back as the first number of the "trigger 7
        // ..." lines, which shows that the handle made here is the one being triggered.
        blast_import.shield_effect = [](zrModel*, float size, const zrVector&) {
            blast_calls.push_back("shield " + std::to_string(int(size)));
            return 7;
        };
        // Records the handle, the strength to one decimal, the kind and the texture, with "-" for
        // a null texture: "trigger 7 0.5 2 -".
        blast_import.shield_trigger = [](int32_t effect, const zrVector&, float strength, int kind,
                                         const char* texture) {
            char text[80];
            std::snprintf(text, sizeof text, "trigger %d %.1f %d %s", effect, double(strength), kind,
                          texture ? texture : "-");
            blast_calls.push_back(text);
        };
        blast_import.hit_sparks = [](zrModel*, const zrVector&, const zrVector&) { blast_calls.push_back("sparks"); };
        // The casts to int cut towards zero, so an expected -25 stands for any z above -26 up to
        // -25. The null return means no particles exist behind the call.
        blast_import.damage_fire = [](zrModel*, const zrVector& at, float size) {
            blast_calls.push_back("fire " + std::to_string(int(at.z)) + " " + std::to_string(int(size)));
            return static_cast<zrFastParticles*>(nullptr);
        };
        blast_system_clock = [] { return blast_now; };
        impact_damage_fx_option = [] { return true; };
    }
    // Clock and option go back to their live sources, the platform's time and the configuration,
    // before the base fixture takes its world down.
    void TearDown() override {
        blast_import = {};
        blast_classes_reset();
        blast_system_clock = [] { return platform::time_ms(); };
        impact_damage_fx_option = [] { return config.getBool("ImpactDamageFX"); };
        DamageFixture::TearDown();
    }
    // Follows the region's chain of shots, where each link is a handle, until one resolves to
    // null. The result holds plain pointers, so use them before purge_dead removes the shots.
    static std::vector<object_core*> shots_of(int where) {
        std::vector<object_core*> out;
        region* r = region_from_handle(region_handle(where));
        for (object_head* h = static_cast<object_head*>(head_resolve(r->shots)); h;
             h = static_cast<object_head*>(head_resolve(h->next)))
            out.push_back(static_cast<object_core*>(h));
        return out;
    }
    // The object with a model of one node, so hits can show.
    static dynamic* shown(int class_index) {
        dynamic* d = make(class_index);
        // The object keeps the handle and not the pointer; tests get the zrModel back through
        // resolve.
        d->model = model_handles().insert(new zrModel);
        d->radius = 16;
        return d;
    }
};

// The rows sit close on both sides of four limits: 1.5 is still class 0 and 1.6 is class 1, and
// likewise 6 and 6.1, 61 and 62, 612 and 613. The limits between classes 2 and 3 and between 4 and
// 5 are only bracketed loosely.
TEST_F(Blasts, SizeClassesByTwiceTheSize) {
    struct Row {
        float s;
        int k;
    } rows[] = {{0.4f, 0}, {1.5f, 0}, {1.6f, 1}, {6, 1}, {6.1f, 2}, {20, 3}, {61, 3}, {62, 4}, {184, 5}, {612, 5}, {613, 6}};
    for (const Row& r : rows) EXPECT_EQ(blast_size_class(r.s), r.k) << r.s;
}

TEST_F(Blasts, ADestroyedCraftThrowsItsFragmentsOutward) {
    struct Row {
        int cls;
        size_t fragments;
    } rows[] = {{fighter, 60}, {station, 100}, {person, 0}, {probe, 20}};
    for (const Row& row : rows) {
        dynamic* d = make(row.cls);
        d->radius = 20;
        // The craft moves, so a fragment's own velocity does not show whether it flies outward.
        // The craft's velocity is subtracted before the direction is checked.
        d->velocity = vec3d(100, 0, 0);
        create_blast(*d);
        const std::vector<object_core*> shots = shots_of(space);
        ASSERT_EQ(shots.size(), row.fragments) << row.cls;
        for (object_core* s : shots) {
            EXPECT_TRUE(s->flags & 0x200000);  // ballistic
            EXPECT_TRUE(s->flags & 0x10000);   // tumbling
            const int32_t rate = s->tumble_rate;
            EXPECT_GE(rate, 100000);
            EXPECT_LT(rate, 300000);
            // Out from the centre, 20 away, and faster than the craft away from it.
            const vec3d off = vec3d_sub(s->position, d->position);
            EXPECT_NEAR(vec3d_length(off), 20.0, 1e-3);
            const vec3d rel = vec3d_sub(s->velocity, d->velocity);
            EXPECT_GT(vec3d_dot(rel, off), 0.0);
            // A negative lifetime lets the purge below remove the fragment. Left in the region,
            // the fighter's 60 would be counted with the station's 100 and the next row would
            // fail.
            s->lifetime = -1;
        }
        // A fighter of radius 20 throws class 3's fragments (base 10).
        if (row.fragments)
            EXPECT_EQ(int(shots.front()->class_index), blast_fragment_class(blast_size_class(20)));
        region_from_handle(region_handle(space))->purge_dead(false);
        EXPECT_TRUE(shots_of(space).empty());
    }
}

TEST_F(Blasts, FragmentsOfOneSeedFlyAlike) {
    auto throw_once = [&] {
        // Seeding comes before the craft is made, so any draw on the way to the blast is repeated
        // as well.
        crt::srand(77);
        dynamic* d = make(fighter);
        d->radius = 20;
        create_blast(*d);
        std::vector<double> speeds;
        for (object_core* s : shots_of(space)) {
            speeds.push_back(vec3d_length(s->velocity));
            s->lifetime = -1;
        }
        region_from_handle(region_handle(space))->purge_dead(false);
        return speeds;
    };
    // The unit vectors' table draws from the generator when first made.
    random_unit_vector();
    // Compares the speeds exactly and in list order: equal draws must give equal values, so no
    // tolerance is needed.
    EXPECT_EQ(throw_once(), throw_once());
}

TEST_F(Blasts, AShieldShimmersStrongOrWeakByTheShieldLeft) {
    dynamic* d = shown(fighter);
    qvtest::the_player = d;
    d->shield_max = 1000;
    struct Row {
        int32_t shield;
        bool heavy;
        const char* trigger;
    } rows[] = {
        {300, false, "trigger 7 0.5 0 shock8.tga"},
        {90, true, "trigger 7 2.0 1 shock7.tga"},
        {249, false, "trigger 7 0.5 1 shock7.tga"},
        {250, false, "trigger 7 0.5 0 shock8.tga"},
    };
    // With shield_max at 1000 the look changes between 249 and 250: below, kind 1 with shock7.tga,
    // from 250 up kind 0 with shock8.tga. The heavy flag raises the strength from 0.5 to 2.0.
    for (const Row& r : rows) {
        d->shield = r.shield;
        shockwave(*d, d->position, vec3d(1, 0, 0), r.heavy);
        EXPECT_EQ(blast_calls.back(), r.trigger) << r.shield;
    }
    // The shield effect is made once, at the first hit.
    EXPECT_EQ(std::count_if(blast_calls.begin(), blast_calls.end(),
                            [](const std::string& c) { return c.rfind("shield", 0) == 0; }),
              1);
    // Outside the region on view nothing shows.
    blast_calls.clear();
    dynamic* far = make(fighter, surface);
    // This craft has a model too, so the empty call list is due to its region and not to a missing
    // model.
    far->model = model_handles().insert(new zrModel);
    shockwave(*far, far->position, vec3d(1, 0, 0), false);
    EXPECT_TRUE(blast_calls.empty());
}

TEST_F(Blasts, AHullHitLeavesAMarkThatFadesAfterOneAndAHalfSeconds) {
    dynamic* d = shown(fighter);
    qvtest::the_player = d;
    // The hit lies 16 from the centre, on the edge of the radius that shown() gives.
    shockwave(*d, vec3d_add(d->position, vec3d(0, 0, 16)), vec3d(0, 0, -1), false);
    EXPECT_EQ(blast_calls.back(), "trigger 7 0.5 2 -");
    EXPECT_NE(std::find(blast_calls.begin(), blast_calls.end(), "sparks"), blast_calls.end());
    impact_mark* m = impact_mark_from_handle(d->impact_marks);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(uint32_t(m->flags), 8u);
    EXPECT_EQ(int(m->kind), 2);
    EXPECT_FLOAT_EQ(float(m->size), 2.0f);
    EXPECT_EQ(int32_t(m->lifetime), 1500);
    // The argument is elapsed time: 1500 less 1400 leaves 100 and the mark stays. The next 100
    // bring it to zero, which already removes it, so m must not be used after that.
    d->expire_impact_marks(1400);
    EXPECT_NE(impact_mark_from_handle(d->impact_marks), nullptr);
    d->expire_impact_marks(100);
    EXPECT_EQ(impact_mark_from_handle(d->impact_marks), nullptr);
    // The big ships' hulls are marked for larger sparks, the small craft's not.
    blast_import.hit_sparks = [](zrModel* model, const zrVector&, const zrVector&) {
        blast_calls.push_back(model->largeShip ? "large sparks" : "sparks");
    };
    for (const auto& [index, expected] : {std::pair{station, "large sparks"}, std::pair{fighter, "sparks"}}) {
        dynamic* hull = shown(index);
        // Sets the flag to the opposite of what the class calls for, true for the fighter and
        // false for the station. The expected sparks appear only if shockwave corrects it before
        // calling hit_sparks.
        model_handles().resolve(hull->model)->largeShip = index == fighter;  // the flag follows the class
        blast_calls.clear();
        shockwave(*hull, hull->position, vec3d(1, 0, 0), false);
        EXPECT_NE(std::find(blast_calls.begin(), blast_calls.end(), expected), blast_calls.end()) << index;
    }
    // A person shows nothing on its body; without the option a hull shows
    // the shimmer alone.
    blast_calls.clear();
    impact_damage_fx_option = [] { return false; };
    shockwave(*d, d->position, vec3d(1, 0, 0), false);
    // The first mark ran out above, so a null here proves that this hit made no new one.
    EXPECT_EQ(impact_mark_from_handle(d->impact_marks), nullptr);
    EXPECT_EQ(std::find(blast_calls.begin(), blast_calls.end(), "sparks"), blast_calls.end());
}

TEST_F(Blasts, ACraftBelowHalfConditionSmokesEveryThreeSeconds) {
    dynamic* d = shown(fighter);
    qvtest::the_player = shown(fighter);
    // Exactly 50 does not smoke yet; the condition has to be below it.
    d->condition = 50;
    damage_smoke(*d);
    EXPECT_TRUE(blast_calls.empty());
    d->condition = 49;
    struct Step {
        uint32_t now;
        size_t fires;
    } steps[] = {{10000, 1}, {11000, 1}, {12999, 1}, {13000, 2}, {16000, 3}};
    // The log is not cleared between steps, so fires is a running total. The first smoke comes at
    // 10000, 12999 is one millisecond too early for the next, and 13000 brings it.
    for (const Step& s : steps) {
        blast_now = s.now;
        damage_smoke(*d);
        EXPECT_EQ(blast_calls.size(), s.fires) << s.now;
    }
    EXPECT_EQ(blast_calls.front(), "fire -25 3");
    EXPECT_TRUE(d->state_bits & state_smoking);
    // A craft whose drive is out does not smoke: a fighter's drive is its
    // systems (mask 0x08), not its engines.
    set_health(*d, 0, 100, 100, 100);
    EXPECT_FALSE(smoke_blocked(*d));
    set_health(*d, 100, 100, 100, 0);
    EXPECT_TRUE(smoke_blocked(*d));
    // 14 seconds after the last smoke the period has long passed, so an unchanged count can only
    // come from the dead drive.
    blast_now = 30000;
    damage_smoke(*d);
    EXPECT_EQ(blast_calls.size(), 3u);
}

TEST_F(Blasts, ADestructionPlaysTheDefinitionAndStartsTheBreakup) {
    const std::string file = testing::TempDir() + "qvxpl_blast_test.ini";
    // The unnamed stream is destroyed at the end of this statement, so the file is written and
    // closed before anything reads it.
    std::ofstream(file) << "[fighter.xpl]\n,40,,0,ANIMATE-xplode,1,0,0,16\n";
    explosion_defs_file_name = file;
    // Closing drops definitions opened earlier, and the first play_explosion opens the file named
    // above. The section is found whatever the case of the name.
    explosion_defs_close();
    dynamic* d = shown(fighter);
    zrModel* m = model_handles().resolve(d->model);
    EXPECT_EQ(play_explosion(*d, "FIGHTER.XPL"), 0);
    EXPECT_TRUE(explosion_defs_open());
    EXPECT_EQ(m->getTagCount(), 1);
    EXPECT_EQ(play_explosion(*d, "fighter.xpl"), 0);
    EXPECT_EQ(m->getTagCount(), 1);  // replaced, not doubled
    // An unknown name gives 1, while a null name below counts as nothing to play and gives 0.
    EXPECT_EQ(play_explosion(*d, "none.xpl"), 1);
    EXPECT_EQ(play_explosion(*d, nullptr), 0);

    damage_import.model_breakup(m, 0.5f, 9.8f);
    EXPECT_EQ(m->breakupClock, 1u);
    EXPECT_FLOAT_EQ(m->explodeSpeed, 0.5f);
    EXPECT_FLOAT_EQ(m->gravity, 9.8f);
    explosion_defs_close();
    EXPECT_FALSE(explosion_defs_open());
    explosion_defs_file_name = "qvxpl.ini";
    std::remove(file.c_str());
}

TEST_F(Blasts, TheDamageTextureIsPickedOnceAndABreakingModelIsReset) {
    dynamic* d = shown(fighter);
    dynamic* wreck = shown(warship);
    d->model_optimized = config.optimizeModels() ? 1 : 0;
    wreck->model_optimized = d->model_optimized;
    for (dynamic* o : {d, wreck}) {
        // Both models are breaking up when the texture is picked, so the clocks checked after the
        // loop show which one was reset.
        model_handles().resolve(o->model)->startBreakup();
        o->damage_texture = -1;
        o->pick_damage_texture();
        EXPECT_GE(int(o->damage_texture), 0);
        EXPECT_LT(int(o->damage_texture), 4);
        const int32_t picked = o->damage_texture;
        o->pick_damage_texture();
        EXPECT_EQ(int(o->damage_texture), picked);  // kept, even while its texture is not loaded
    }
    EXPECT_EQ(model_handles().resolve(d->model)->breakupClock, 0u);
    EXPECT_EQ(model_handles().resolve(wreck->model)->breakupClock, 1u);  // a wreck keeps its pieces
    EXPECT_EQ(damage_texture_handle(-1), -1);
    damage_textures_reset();
}

TEST_F(Blasts, BeamAndDeathEffectsRunOnTheModel) {
    struct Row {
        void (*start)(dynamic&);
        int mode;
        int state;
    } rows[] = {{set_beam_down_effect, 4, 13}, {set_beam_up_effect, 5, 12}, {set_death_effect, 6, 0}};
    for (const Row& r : rows) {
        // A new craft for each row keeps one effect's mode and state from reaching the next.
        dynamic* d = shown(fighter);
        d->state = 0;
        r.start(*d);
        const zrModel* m = model_handles().resolve(d->model);
        EXPECT_EQ(m->effectMode, r.mode);
        EXPECT_EQ(int(d->state), r.state);
        if (r.mode == 6) EXPECT_FLOAT_EQ(m->effectDuration, 30.0f);
    }
}

}  // namespace
