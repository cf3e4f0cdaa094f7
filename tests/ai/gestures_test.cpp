// Gestures on foot: the player's salute refused while busy and answered by
// his marines, each gesture's steps and timing, follow me and stay there
// with and without a targeted person, the self-care pause kneeling and
// standing up again with the saved posture and item, and the resupply pause
// that restores everything.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/render.h"
#include "tests/ai/ai_fixture.h"

namespace {

using aitest::AiFixture;

class Gestures : public AiFixture {
protected:
    static model_mesh_desc box(const std::string& name) {
        model_mesh_desc b;
        b.name = name;
        b.boundsMin = {-0.1f, -0.1f, -0.1f};
        b.boundsMax = {0.1f, 0.1f, 0.1f};
        for (int i = 0; i < 4; ++i) b.positions.push_back({i & 1 ? 0.1f : -0.1f, i & 2 ? 0.1f : -0.1f, 0});
        b.normals = b.positions;
        b.uvs.assign(4, {0.f, 0.f});
        b.faces.push_back({{0, 1, 2}, {0, 1, 2}, 0});
        model_material_desc mat;
        mat.textures.fill("NULLSTRING");
        for (int32_t& t : mat.record.textures) t = -1;
        b.materials.push_back(mat);
        return b;
    }
    // A body model with the gesture animations and a few poses.
    void SetUp() override {
        AiFixture::SetUp();
        saved_gfx = gfx;
        gfx = &console;
        saved_files = model_animation_files;
        model_animation_files = [this](const std::string& name, std::vector<uint8_t>& out) {
            auto it = files.find(name);
            if (it == files.end()) return false;
            out = it->second;
            return true;
        };
        model_desc d;
        d.root.mesh = box("Body");
        animation_set_desc set;
        for (const char* name : {"StandIdle", "CrouchIdle", "SaluteAT", "WaveAT", "StayThere", "FollowMe"}) {
            animation_entry_desc e;
            e.stem = e.name = name;
            animation_node_frames f;
            f.frames.resize(4);
            e.nodes.push_back(f);
            set.entries.push_back(e);
        }
        auto out = animation_file_bytes(set, "gesturebody.3D");
        ASSERT_TRUE(out.has_value());
        files[out->listName] = std::vector<uint8_t>(out->list.begin(), out->list.end());
        for (auto& [name, bytes] : out->files) files[name] = bytes;
        std::vector<uint8_t> bytes = model_file_bytes(d).value();
        model = std::make_unique<zrModel>();
        byte_reader in(bytes);
        model->load(in, "gesturebody.3D", nullptr, false);
        ASSERT_GE(model->findAnimation("FollowMe"), 0);

        player = player_record(66, trooper, surface);
        player->owner_slot = 66;
        player->person_id = -1;
        ready(*player);
        the_player_is(player);
    }
    void TearDown() override {
        AiFixture::TearDown();  // the people and their managers go first
        model.reset();
        person_standins_reset();
        model_animation_files = saved_files;
        gfx = saved_gfx;
    }
    // A person standing still, nothing in hand, healthy, on the body model.
    // A person standing on the ground of a planet surface.
    void ready(dynamic& d) {
        regions[surface].surface_flag = 1;
        d.landed = 1;
        d.health_structure = 100;
        d.inventory = block_alloc(size_t(zrItemMgr::inventory_size) * sizeof(int16_t), "test", 0);
        zrItemMgr& m = item_manager_make(d, 0);
        m.set_model(model.get());
        m.set_posture(0);
        m.set_movement(0);
    }
    dynamic* person() {
        dynamic* d = make(trooper, surface);
        ready(*d);
        return d;
    }
    static zrItemMgr& items(dynamic& d) { return *item_manager_of(d); }
    std::string playing(dynamic& d) {
        const int a = items(d).animation;
        return a >= 0 && model->getAnimationName(a) ? model->getAnimationName(a) : "";
    }
    // The steps a gesture goes through from `first`, each with its timer,
    // until it finishes (or 20 steps).
    static std::vector<std::pair<int, int>> run(dynamic& d, int first) {
        std::vector<std::pair<int, int>> seen;
        if (!fp_gesture(d, first)) return seen;
        for (int guard = 0; d.gesture_step != 0 && guard < 20; ++guard) {
            seen.push_back({d.gesture_step, d.gesture_timer});
            fp_gesture_update(d, d.gesture_timer);
        }
        return seen;
    }

    GfxCon console;
    std::map<std::string, std::vector<uint8_t>> files;
    std::unique_ptr<zrModel> model;
    Gfx* saved_gfx = nullptr;
    std::function<bool(const std::string&, std::vector<uint8_t>&)> saved_files;
    craft_record* player = nullptr;
};

TEST_F(Gestures, SaluteRefusedWhileBusyAndAnsweredByFollowers) {
    struct refusal {
        const char* name;
        std::function<void(dynamic&)> make_busy;
    };
    const refusal refusals[] = {
        {"holding an item", [](dynamic& d) { items(d).hand = 5; }},
        {"drawing an item", [](dynamic& d) {
             items(d).hand = 5;
             items(d).set_ready(false);
         }},
        {"crouching", [](dynamic& d) { items(d).set_posture(1); }},
        {"walking", [](dynamic& d) { items(d).set_movement(1); }},
        {"afloat", [](dynamic& d) { d.maneuver = 8; }},
    };
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        dynamic* d = person();
        r.make_busy(*d);
        EXPECT_FALSE(fp_gesture(*d, gesture_salute, true));
        EXPECT_EQ(+d->gesture_step, 0);
    }

    dynamic* marine = person();
    marine->leader = head_handle(player);
    dynamic* stranger = person();
    dynamic* derelict = person();
    derelict->leader = head_handle(player);
    derelict->derelict = 1;
    ASSERT_TRUE(fp_gesture(*player, gesture_salute, true));
    EXPECT_EQ(+player->gesture_step, 3);
    EXPECT_EQ(+player->gesture_timer, 1200);
    EXPECT_EQ(playing(*player), "SaluteAT");
    EXPECT_EQ(+stranger->gesture_step, 0);
    EXPECT_EQ(+derelict->gesture_step, 0);
    // The marine puts away (nothing in hand: 750-1249 ms), takes position
    // (already standing: 100 ms) and salutes.
    EXPECT_EQ(+marine->gesture_step, 1);
    EXPECT_GE(+marine->gesture_timer, 750);
    EXPECT_LE(+marine->gesture_timer, 1249);
    fp_gesture_update(*marine, marine->gesture_timer - 1);
    EXPECT_EQ(+marine->gesture_step, 1);  // one millisecond left
    fp_gesture_update(*marine, 1);
    EXPECT_EQ(+marine->gesture_step, 2);
    EXPECT_EQ(+marine->gesture_timer, 100);
    fp_gesture_update(*marine, 100);
    EXPECT_EQ(+marine->gesture_step, 3);
    EXPECT_EQ(playing(*marine), "SaluteAT");
    // The player's salute ends after 1200 ms, standing as before.
    fp_gesture_update(*player, 1200);
    EXPECT_EQ(+player->gesture_step, 0);
    EXPECT_EQ(items(*player).getPosture(), 0);
}

TEST_F(Gestures, EachGesturesStepsAndTiming) {
    struct row {
        int first;
        std::vector<int> steps;  // after the first, whose timer is random
        std::vector<int> timers;
    };
    const row rows[] = {
        {1, {1, 2, 3}, {0, 100, 1200}},
        {4, {4, 5, 6}, {0, 100, 1200}},
        {7, {7, 8, 9}, {0, 100, 1200}},
        {10, {10, 11, 12}, {0, 100, 1200}},
        {16, {16, 17, 18}, {0, 100, 10000}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.first);
        dynamic* d = person();
        const auto seen = run(*d, r.first);
        ASSERT_EQ(seen.size(), r.steps.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].first, r.steps[i]);
            if (i > 0) EXPECT_EQ(seen[i].second, r.timers[i]);
        }
    }
    // A model without the animation stops the gesture before it: the step
    // stays with its timer run out and is tried again every frame.
    dynamic* d = person();
    items(*d).set_model(nullptr);
    d->model = {};
    ASSERT_TRUE(fp_gesture(*d, 1));
    fp_gesture_update(*d, d->gesture_timer);
    fp_gesture_update(*d, 100);
    EXPECT_EQ(+d->gesture_step, 2);
    EXPECT_EQ(+d->gesture_timer, 0);
    EXPECT_FALSE(fp_gesture(*d, 0));
    EXPECT_FALSE(fp_gesture(*d, 19));
}

TEST_F(Gestures, FollowMeAndStayThereAddressTheTargetedPerson) {
    dynamic* p = person();
    // Nobody targeted: only the player's animation plays.
    ASSERT_TRUE(fp_gesture(*player, gesture_follow_me, true));
    EXPECT_EQ(playing(*player), "FollowMe");
    EXPECT_EQ(+p->gesture_step, 0);
    fp_gesture_update(*player, 1200);

    player->craft_target = head_handle(p);
    ASSERT_TRUE(fp_gesture(*player, gesture_follow_me, true));
    EXPECT_EQ(+p->gesture_step, 1);  // it salutes ...
    EXPECT_TRUE(p->leader == head_handle(player));  // ... and follows
    fp_gesture_update(*player, 1200);

    dynamic* q = person();
    q->leader = head_handle(player);
    player->craft_target = head_handle(q);
    ASSERT_TRUE(fp_gesture(*player, gesture_stay_there, true));
    EXPECT_EQ(playing(*player), "StayThere");
    EXPECT_EQ(+q->gesture_step, 1);
    EXPECT_EQ(+q->order, 12);  // stopped where it stands
}

TEST_F(Gestures, SelfCareKneelsTreatsAndStandsUpAsBefore) {
    dynamic* d = person();
    d->health_structure = 10;
    d->use_items(25, 2);  // two medikits: four treatments
    items(*d).hand = 5;   // a rifle in hand
    fp_hurt_reaction(*d);
    ASSERT_EQ(+d->gesture_step, 13);
    EXPECT_EQ(+d->gesture_timer, 1000);  // holstering
    EXPECT_EQ(+d->gesture_item, 5);
    fp_gesture_update(*d, 1000);
    EXPECT_EQ(+d->gesture_step, 14);
    EXPECT_EQ(items(*d).getPosture(), 1);  // kneeling
    EXPECT_EQ(+d->gesture_timer, 1000);
    fp_gesture_update(*d, 1000);
    EXPECT_EQ(+d->gesture_step, 15);
    EXPECT_EQ(+d->gesture_timer, 10000);
    fp_gesture_update(*d, 10000);  // 10 + 34: still below 60, another pause
    EXPECT_EQ(+d->health_structure, 44);
    EXPECT_EQ(+d->gesture_step, 15);
    fp_gesture_update(*d, 10000);
    EXPECT_EQ(+d->health_structure, 78);
    EXPECT_EQ(+d->gesture_step, 0);
    EXPECT_EQ(items(*d).getPosture(), 0);  // standing up as it was
    EXPECT_EQ(items(*d).held_item(), 5);  // the rifle drawn again
    // A well person has no reason to pause.
    fp_hurt_reaction(*d);
    EXPECT_EQ(+d->gesture_step, 0);
    // Nor a hurt one without a medikit.
    dynamic* e = person();
    e->health_structure = 10;
    fp_hurt_reaction(*e);
    EXPECT_EQ(+e->gesture_step, 0);
}

TEST_F(Gestures, ResupplyPauseRestoresEverything) {
    dynamic* d = person();
    d->health_structure = 40;
    d->armour_max = 100;
    d->use_items(291, 1);
    const auto seen = run(*d, gesture_resupply);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(+d->health_structure, 100);
    EXPECT_EQ(+d->armour, 100);
    EXPECT_EQ(d->item_count(25), 2);
    EXPECT_EQ(d->item_count(96), 1);
}

}  // namespace
