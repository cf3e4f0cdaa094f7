// The trails on a model's effect tags, by the object's trail kind and the
// ContrailFX option; a class whose model has none is marked once; the
// jet pack's nodes; the muzzle flashes on the impact-mark list and their
// 125 ms life.
#include "tests/dynamics/damage_fixture.h"

namespace {

using qvtest::DamageFixture;

std::vector<std::string> trail_made;
std::string trail_option = "bitmap";
std::map<std::string, int> trail_records;  // "kind.effect.mod" the tunables hold
int32_t trail_next_effect = 0;
region* trail_viewed = nullptr;

class ModelEffects : public DamageFixture {
protected:
    void SetUp() override {
        DamageFixture::SetUp();
        trail_made.clear();
        trail_option = "bitmap";
        trail_records.clear();
        trail_next_effect = 0;
        trail_viewed = region_from_handle(region_handle(space));
        contrail_fx_option = [] { return trail_option.c_str(); };
        dynamics_import.viewed_region = [] { return trail_viewed; };
        dynamics_import.sfx_find_mod = [](const char* model, const char* effect, const char* mod) -> const sfx_record* {
            const std::string key = std::string(model) + "." + effect + "." + mod;
            auto it = trail_records.find(key);
            return it == trail_records.end() ? nullptr : reinterpret_cast<const sfx_record*>(&it->second);
        };
        dynamics_import.sfx_get_param = [](const sfx_record*, const char* key) -> const char* {
            return std::string(key) == "Texture" ? "spark.tga" : "0.5";
        };
        dynamics_import.sfx_remove = [](int32_t e) { trail_made.push_back("remove " + std::to_string(e)); };
        dynamics_import.trail_contrail = [](zrModel*, zrTag* tag, const char* texture, float size, const zrVector&,
                                            int flag) {
            trail_made.push_back(std::string("contrail ") + tag->label + " " + texture + " " + std::to_string(size).substr(0, 3) +
                           " " + std::to_string(flag));
            return reinterpret_cast<zrFastParticles*>(uintptr_t(0x100));
        };
        dynamics_import.trail_smoke = [](zrModel*, const zrVector&, const zrVector&, bool dust, const char* kind,
                                         const char* mod) {
            trail_made.push_back(std::string(dust ? "dust " : "smoke ") + kind + " " + mod);
            return ++trail_next_effect;
        };
        dynamics_import.trail_beam = [](zrModel*, const zrVector& from, const zrVector& to, const char* kind,
                                        const char* mod) {
            char text[96];
            std::snprintf(text, sizeof text, "beam %s %s %.0f", kind, mod, double((to - from).length()));
            trail_made.push_back(text);
            return ++trail_next_effect;
        };
        tag_release_emitter = [](zrFastParticles*) { trail_made.push_back("delete contrail"); };
    }
    void TearDown() override {
        contrail_fx_option = [] { return config.getString("ContrailFX"); };
        dynamics_import.viewed_region = nullptr;
        dynamics_import.sfx_find_mod = nullptr;
        dynamics_import.sfx_get_param = nullptr;
        dynamics_import.sfx_remove = nullptr;
        dynamics_import.trail_contrail = nullptr;
        dynamics_import.trail_smoke = nullptr;
        dynamics_import.trail_beam = nullptr;
        tag_release_emitter = nullptr;
        DamageFixture::TearDown();
    }
    // An object of the class with a model whose root carries the tags.
    dynamic* with_tags(int class_index, std::vector<std::string> texts, const char* node_name = "Body") {
        dynamic* d = make(class_index);
        auto* model = new zrModel;
        names.push_back(std::make_unique<zrMesh>());
        names.back()->name = node_name;
        model->mesh = names.back().get();
        for (const std::string& text : texts) {
            zrTag t;
            parseTag(&t, text.c_str());
            t.points[0] = {0, 0, -5};
            t.points[1] = {0, 0, -6};
            model->addTag(&t);
        }
        d->model = model_handles().insert(model);
        models.push_back(model);
        return d;
    }
    // The test's meshes are not the cache's: the models let go of them
    // before the regions free the models.
    void TearDownModels() {
        for (zrModel* m : models) m->mesh = nullptr;
    }
    std::vector<std::unique_ptr<zrMesh>> names;
    std::vector<zrModel*> models;
};

TEST_F(ModelEffects, TrailKindsByClassType) {
    struct {
        int type;
        uint32_t flags;
        const char* kind;
    } rows[] = {{0, 0x4000, "missile"}, {0, 0, nullptr},       {12, 0, "probe"},     {19, 0, "fighter"},
                {22, 0, "fighter"},     {20, 0, "shuttle"},    {21, 0, "transport"}, {23, 0, "cruiser"},
                {24, 0, "carrier"},     {29, 0, "grenade"},    {39, 0, "grenade"},   {26, 0, nullptr}};
    for (const auto& r : rows) {
        const char* k = trail_kind_of(r.type, r.flags);
        if (r.kind) {
            EXPECT_STREQ(k, r.kind) << r.type;
        } else {
            EXPECT_EQ(k, nullptr) << r.type;
        }
    }
}

// "bitmap" gives every effect tag a beam ten metres along its direction;
// "particle" makes the tunables' contrail, smoke or dust, and a beam where
// the tunables have none; "off" starts nothing.
TEST_F(ModelEffects, ContrailOptionChoosesTheEffect) {
    trail_records["fighter.Sparks.ENGINE"] = 1;
    trail_records["fighter.Dust.WING"] = 1;
    struct {
        const char* option;
        std::vector<std::string> made;
        int bits;
    } rows[] = {
        {"bitmap", {"beam fighter ENGINE 10", "beam fighter WING 10", "beam fighter NOSE 10"}, 1},
        {"PARTICLE", {"contrail ENGINE spark.tga 0.5 0", "dust fighter WING", "beam fighter NOSE 10"}, 1},
        {"off", {}, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.option);
        trail_option = r.option;
        trail_made.clear();
        dynamic* d = with_tags(fighter, {"/CONTRAIL:ENGINE", "/CONTRAIL:WING", "/CONTRAIL:NOSE", "/ENGINE"});
        EXPECT_EQ(d->start_trail(), 0);
        EXPECT_EQ(trail_made, r.made);
        EXPECT_EQ(d->state_bits & 3, r.bits);
        // Released once: the effects go, bit 0x01 with them.
        trail_made.clear();
        d->release_model_effects();
        d->release_model_effects();
        if (r.bits) {
            EXPECT_EQ(trail_made.size(), 3u);
        }
        EXPECT_EQ(d->state_bits & 3, 0);
    }
    TearDownModels();
}

// A model without an effect tag for the kind is marked once and never tried again.
TEST_F(ModelEffects, AClassWithoutEffectTagsIsMarkedOnce) {
    dynamic* d = with_tags(fighter, {"/ENGINE", "/COCKPIT"});
    EXPECT_EQ(d->start_trail(), 0);
    EXPECT_EQ(d->state_bits & 3, 3);
    d->release_model_effects();
    EXPECT_EQ(d->state_bits & 3, 2);
    EXPECT_EQ(d->start_trail(), 0);
    EXPECT_EQ(d->state_bits & 3, 2);
    EXPECT_TRUE(trail_made.empty());
    // A class without a trail kind answers -1; an object outside the trail_viewed
    // region, docked or cloaked starts nothing.
    dynamic* station_object = with_tags(station, {"/CONTRAIL:ENGINE"});
    EXPECT_EQ(station_object->start_trail(), -1);
    dynamic* elsewhere = with_tags(fighter, {"/CONTRAIL:ENGINE"});
    trail_viewed = region_from_handle(region_handle(surface));
    EXPECT_EQ(elsewhere->start_trail(), 0);
    trail_viewed = region_from_handle(region_handle(space));
    elsewhere->state_bits = state_docked;
    EXPECT_EQ(elsewhere->start_trail(), 0);
    elsewhere->state_bits = 0;
    elsewhere->cloak_state = 2;
    EXPECT_EQ(elsewhere->start_trail(), 0);
    EXPECT_TRUE(trail_made.empty());
    TearDownModels();
}

// A jet pack attaches only to nodes whose names begin with "jetpack".
TEST_F(ModelEffects, AJetPackUsesItsJetpackNodes) {
    dynamic* body = with_tags(person, {"/CONTRAIL:JET"}, "Body");
    zrModel* root = body->get_model();
    auto pack = std::make_unique<zrModel>();
    zrMesh packMesh;
    packMesh.name = "JetpackLeft";
    pack->mesh = &packMesh;
    zrTag t;
    parseTag(&t, "/CONTRAIL:FLAME");
    pack->addTag(&t);
    root->attachChild(pack.get());
    bool attached = false;
    model_attach_tag_effects(root, "jetpack", &attached, 0);
    EXPECT_TRUE(attached);
    EXPECT_EQ(trail_made, (std::vector<std::string>{"beam jetpack FLAME 0"}));
    root->detachChild(pack.get());
    pack->mesh = nullptr;
    TearDownModels();
}

// Each shot adds two flash trail_records, the second of the kind + 6, both gone
// after 125 ms.
TEST_F(ModelEffects, MuzzleFlashesLast125Milliseconds) {
    dynamic* d = make(fighter);
    d->radius = 4;
    d->add_muzzle_flash(vec3d(1, 2, 3), vec3d(11, 2, 3), 0.5f, 5);
    std::vector<impact_mark> marks;
    for (const impact_mark* m = impact_mark_from_handle(d->impact_marks); m; m = impact_mark_from_handle(m->next))
        marks.push_back(*m);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(int(marks[0].kind), 5);
    EXPECT_EQ(int(marks[1].kind), 11);
    for (const impact_mark& m : marks) {
        EXPECT_EQ(uint32_t{m.flags}, 0x2000008u);
        EXPECT_FLOAT_EQ(float{m.size}, 2.0f);
        EXPECT_EQ(int32_t{m.lifetime}, 125);
        EXPECT_FLOAT_EQ(float{m.direction[0]}, 1.0f);
        EXPECT_DOUBLE_EQ(double{m.position.y}, 2.0);
    }
    // The first flash's two vectors stand across its direction, its size long.
    for (const vec3d a : {vec3d(marks[0].axes[0]), vec3d(marks[0].axes[1])}) {
        EXPECT_NEAR(std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), 2.0, 1e-4);
        EXPECT_NEAR(a.x, 0.0, 1e-4);
    }
    EXPECT_NEAR(double{marks[1].axes[0].x}, 1.0, 1e-6);
    d->expire_impact_marks(100);
    EXPECT_NE(impact_mark_from_handle(d->impact_marks), nullptr);
    d->expire_impact_marks(25);
    EXPECT_EQ(impact_mark_from_handle(d->impact_marks), nullptr);
    EXPECT_FALSE(d->impact_marks);
}

}  // namespace
