// The region update under 100 ms ticks: crowd flags, shots, lost tows,
// riders and standing objects, the impact view, the update marks of the
// world tick, and a destroyed object's way through dying and fading to the
// purge on a dedicated server.
#include "tests/world/world_fixture.h"

#include "render/render.h"
#include "world/region_ageing.h"
#include "world/person_standins.h"
#include "world/region_update.h"

namespace {

using qvtest::WorldFixture;

constexpr int32_t tick = 100;

class RegionUpdate : public WorldFixture {
protected:
    enum : int { station_class = class_total, carrier_class, person_class, wreck_class, depleted_class, beam_class,
                 spinner_class, all_classes };

    void SetUp() override {
        WorldFixture::SetUp();
        objdef_table.resize(all_classes);
        objdef_table[station_class].class_type = 26;
        objdef_table[carrier_class].class_type = 24;
        objdef_table[carrier_class].class_flags = 0x08;  // a carrier of space, not of the sea
        objdef_table[person_class].class_type = 5;
        objdef_table[wreck_class].class_type = 3;
        objdef_table[wreck_class].wreck_minutes = 5;
        objdef_table[depleted_class].lifetime_ms = 500;
        objdef_table[beam_class].class_flags = 0x800;
        objdef_table[spinner_class].spin_rate[2] = 16384;  // a quarter turn a tick
        objdef_count = all_classes;
        fallback_class = depleted_class;
        standin_reset();
        impact_view = {};
        launch_requests = 0;
        collisions_off = false;
        age_paused = false;
        tactical_map_region = {};
        program_mode_reset();
        dedicated_server = 0;  // a game process unless a test says otherwise
        load(space);
        load(surface);
    }
    void TearDown() override {
        standin_reset();
        impact_view = {};
        fallback_class = 0;
        dynamics_import = {};
        program_mode_reset();
        log_level = 0;
        WorldFixture::TearDown();
    }

    static dynamic* add(int class_index, int where = space) {
        dynamic* d = make(class_index);
        d->condition = 100;
        regions[where].add_dynamic(d, nullptr);
        return d;
    }
    static object_core* add_shot(int class_index, int32_t lifetime) {
        auto* s = new object_core;
        s->flags = object_placed | object_is_shot;
        s->class_index = int16_t(class_index);
        s->core_def = objdef_handle(class_index);
        s->life = life_active;
        s->lifetime = lifetime;
        regions[space].add_shot(s);
        return s;
    }
    static bool listed(const object_core* object, int where = space) {
        for (object_head* h = regions[where].first_object(); h; h = regions[where].next_object())
            if (h == object) return true;
        return false;
    }
    static void clear_region(int where = space) {
        for (dynamic* d = dynamic_resolve(regions[where].objects); d; d = dynamic_resolve(d->next)) d->lifetime = -1;
        regions[where].purge_dead(false);
    }
};

TEST_F(RegionUpdate, CrowdFlagsOnBothSidesOfTheirThresholds) {
    struct row {
        const char* name;
        int home_class;  // -1: an AI object of no particular kind
        bool missiles;
        int count;
        int16_t bit;
        bool set;
    } rows[] = {
        {"missiles 16", -1, true, 16, crowd_ai_missiles, false},
        {"missiles 17", -1, true, 17, crowd_ai_missiles, true},
        {"station missiles 8", station_class, true, 8, crowd_station_missiles, false},
        {"station missiles 9", station_class, true, 9, crowd_station_missiles, true},
        {"carrier missiles 4", carrier_class, true, 4, crowd_carrier_missiles, false},
        {"carrier missiles 5", carrier_class, true, 5, crowd_carrier_missiles, true},
        {"persons 8", -1, false, 8, crowd_persons, false},
        {"persons 9", -1, false, 9, crowd_persons, true},
        {"station persons 4", station_class, false, 4, crowd_station_persons, false},
        {"station persons 5", station_class, false, 5, crowd_station_persons, true},
        {"carrier persons 4", carrier_class, false, 4, crowd_carrier_persons, false},
        {"carrier persons 5", carrier_class, false, 5, crowd_carrier_persons, true},
    };
    for (const row& r : rows) {
        dynamic* home = add(r.home_class < 0 ? plain_class : r.home_class);
        for (int i = 0; i < r.count; ++i) {
            dynamic* d = add(r.missiles ? int(missile_class) : int(person_class));
            d->home = head_handle(home);
            if (!r.missiles && r.home_class >= 0) d->person_id = int16_t(i);  // counted by home only
        }
        regions[space].flags = int16_t(r.set ? 0 : r.bit);
        region_update_dynamics(tick, regions[space], true);
        EXPECT_EQ((regions[space].flags & r.bit) != 0, r.set) << r.name;
        clear_region();
    }
    // A player's missile is not the AI's.
    craft_record* player = craft_record_at(3);
    player->flags = object_placed | object_is_dynamic;
    player->region = region_handle(space);
    for (int i = 0; i < 17; ++i) add(missile_class)->home = head_handle(player);
    region_update_dynamics(tick, regions[space], true);
    EXPECT_EQ(regions[space].flags & crowd_ai_missiles, 0);
    player->region = {};
}

TEST_F(RegionUpdate, ShotsRunOutAndMissWithTheirLogLine) {
    log_level = 4;
    object_core* quiet = add_shot(plain_class, 250);
    quiet->flags |= shot_no_miss_log;
    object_core* loud = add_shot(plain_class, 300);
    object_core* lasting = add_shot(plain_class, 100);
    lasting->flags |= shot_outlives_lifetime;
    loud->grace_ms = 150;
    loud->grace_object = head_handle(quiet);
    loud->velocity = vec3d(1000, 0, 0);  // a unit a millisecond
    standin_recording = true;
    start_log();
    region_update_dynamics(tick, regions[space], true);
    EXPECT_FALSE(listed(lasting));  // ran out in its first tick: moved, then purged
    EXPECT_EQ(double(loud->position.x), 1.0 * tick);
    region_update_dynamics(tick, regions[space], true);
    EXPECT_EQ(int(loud->grace_ms), 0);
    EXPECT_FALSE(loud->grace_object);
    EXPECT_EQ(double(loud->position.x), 2.0 * tick);
    region_update_dynamics(tick, regions[space], true);
    const std::string log = stop_log();
    EXPECT_FALSE(listed(quiet));
    EXPECT_FALSE(listed(loud));
    EXPECT_FALSE(listed(lasting));
    // One line each for the shots that ran out, none for the quiet one.
    size_t lines = 0;
    for (size_t at = log.find("missed target\n"); at != std::string::npos; at = log.find("missed target\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << log;
}

TEST_F(RegionUpdate, AShotOutOfEnergyBecomesTheDepletionClass) {
    object_core* depleted = add_shot(plain_class, -2);
    object_core* beam = add_shot(beam_class, -2);
    region_update_dynamics(tick, regions[space], true);
    EXPECT_EQ(int(depleted->class_index), depleted_class);
    EXPECT_EQ(int(depleted->lifetime), 500);
    EXPECT_TRUE(listed(depleted));
    // A stationary beam keeps its energy state.
    EXPECT_EQ(int(beam->class_index), beam_class);
    EXPECT_EQ(int(beam->lifetime), -2);
}

TEST_F(RegionUpdate, ATowWhoseLinkBrokeIsLetGo) {
    craft_record* carrier = craft_record_at(0);
    carrier->flags = object_placed | object_is_dynamic;
    carrier->region = region_handle(space);
    carrier->life = life_active;
    dynamic* towed = add(plain_class);
    towed->towed_by = head_handle(carrier);  // the carrier tows nothing any more
    start_log();
    region_update_dynamics(tick, regions[space], true);
    const std::string log = stop_log();
    EXPECT_FALSE(towed->towed_by);
    EXPECT_NE(log.find(" lost tractor lock\n"), std::string::npos);
    ASSERT_EQ(qvtest::radio_posts.size(), 1u);
    EXPECT_EQ(qvtest::radio_posts[0].substr(0, 2), "8:");
    carrier->region = {};
}

TEST_F(RegionUpdate, RidersTurnWithTheirCarrierAndStandersKeepTheirPlace) {
    dynamic* stander = add(plain_class);
    dynamic* carrier = add(spinner_class);
    dynamic* rider = add(plain_class);
    carrier->position = carrier->transform.origin = vec3d(100, 0, 0);
    stander->position = stander->transform.origin = vec3d(100, 5, 0);
    stander->standing_on = head_handle(carrier);
    // Two carried objects: the rider, then the stander (offset stale).
    platform::handle32 second = block_alloc(sizeof(attachment_node), "test", 1);
    platform::handle32 first = block_alloc(sizeof(attachment_node), "test", 2);
    attachment_node a{first, head_handle(rider), vec3d(10, 0, 0)};
    attachment_node b{{}, head_handle(stander), vec3d(99, 99, 99)};
    a.next = second;
    std::memcpy(block_bytes(first).data(), &a, sizeof a);
    std::memcpy(block_bytes(second).data(), &b, sizeof b);
    carrier->attached = first;
    region_update_dynamics(tick, regions[space], true);
    // The carrier turned a quarter about its third axis; so did the rider,
    // carried to the turned offset.
    const vec3d forward = carrier->transform.axis(0);
    EXPECT_NEAR(std::fabs(forward.y), 1.0, 1e-5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(rider->transform.axis(i).x, carrier->transform.axis(i).x, 1e-5) << i;
        EXPECT_NEAR(rider->transform.axis(i).y, carrier->transform.axis(i).y, 1e-5) << i;
    }
    EXPECT_NEAR(rider->position.x, 100.0 + 10.0 * forward.x, 1e-3);
    EXPECT_NEAR(rider->position.y, 10.0 * forward.y, 1e-3);
    // The stander, updated before its carrier turned, renewed its offset
    // from where it stood, and was carried by it.
    attachment_node renewed;
    std::memcpy(&renewed, block_bytes(second).data(), sizeof renewed);
    EXPECT_NEAR(renewed.offset.x, 0.0, 1e-6);
    EXPECT_NEAR(renewed.offset.y, 5.0, 1e-6);
    EXPECT_NEAR(stander->position.x, 100.0 + 5.0 * carrier->transform.axis(1).x, 1e-3);
}

TEST_F(RegionUpdate, TheImpactViewPullsOutSettlesAndReturns) {
    struct row {
        int32_t state;
        float distance, target;
        int32_t pitch;
        int32_t state_after;
        float distance_after;
        int32_t yaw_after;
    } rows[] = {
        {1, 0.0f, 0.0f, 0, 1, 15.24f, muldiv_sat(0x071C0000, 100, 1000)},
        {2, 900.0f, 1000.0f, -0x40000000, 2, 910.0f, muldiv_sat(0x0AAA0000, 100, 1000)},
        {2, 1200.0f, 1000.0f, -0x40000000, 2, 1000.0f, muldiv_sat(0x0AAA0000, 100, 1000)},
        {3, 200.0f, 1000.0f, 0, 3, 180.0f, -29826160},
        {3, 160.0f, 1000.0f, 0, 0, 152.4f, -29826160},
        {0, 500.0f, 1000.0f, 0, 0, 500.0f, 0},
    };
    for (const row& r : rows) {
        impact_view = {};
        impact_view.region = region_handle(space);
        impact_view.state = r.state;
        impact_view.distance = r.distance;
        impact_view.target_distance = r.target;
        impact_view.pitch = r.pitch;
        region_update_dynamics(tick, regions[space], true);
        EXPECT_EQ(impact_view.state, r.state_after) << r.state << " " << r.distance;
        EXPECT_FLOAT_EQ(impact_view.distance, r.distance_after) << r.state << " " << r.distance;
        EXPECT_EQ(impact_view.yaw, r.yaw_after) << r.state << " " << r.distance;
    }
    // Pulling out closes on -90 degrees; another region's update leaves it.
    impact_view = {};
    impact_view.region = region_handle(space);
    impact_view.state = 1;
    region_update_dynamics(tick, regions[space], true);
    EXPECT_EQ(impact_view.pitch, -muldiv_sat(0x40000000, 100, 5000));
    region_update_dynamics(tick, regions[surface], true);
    EXPECT_EQ(impact_view.pitch, -muldiv_sat(0x40000000, 100, 5000));
}

TEST_F(RegionUpdate, TheWorldTickMarksWhatItUpdates) {
    dynamic* in_space = add(plain_class);
    dynamic* on_surface = add(plain_class, surface);
    in_space->expiry = on_surface->expiry = 1000;
    world_tick_marks(tick, false);
    world_tick_updates(tick);
    EXPECT_EQ(regions[space].flags & region_update_mark, region_update_mark);
    EXPECT_EQ(regions[surface].flags & region_update_mark, 0);
    EXPECT_EQ(int(in_space->expiry), 900);
    EXPECT_EQ(int(on_surface->expiry), 1000);  // nobody there
    // The player's region is updated in detail.
    static dynamic* player;
    player = on_surface;
    dynamics_import.player_craft = [] { return player; };
    world_tick_marks(tick, false);
    world_tick_updates(tick);
    EXPECT_EQ(regions[surface].flags & (region_update_mark | region_detail_mark), region_update_mark | region_detail_mark);
    EXPECT_EQ(int(on_surface->expiry), 900);
    // A dedicated server without the multiplayer layer's marks updates
    // every loaded region.
    dynamics_import.player_craft = nullptr;
    dedicated_server = 1;
    world_tick_marks(tick, false);
    world_tick_updates(tick);
    EXPECT_EQ(int(on_surface->expiry), 800);
}

TEST_F(RegionUpdate, EachWorldTickRunsADesignationDownUntilItIsGone) {
    dynamic* tagged = add(plain_class);
    designation_timer_set(*tagged, 2 * tick + 5);
    world_tick_marks(tick, false);
    world_tick_updates(tick);
    EXPECT_EQ(designation_timer_of(*tagged), tick + 5);
    world_tick_updates(tick);
    EXPECT_EQ(designation_timer_of(*tagged), 5);
    world_tick_updates(tick);  // less than a tick left: the tag ends
    EXPECT_EQ(designation_timer_of(*tagged), 0);
    person_standins_reset();
}

// The object updates use the damage-effect options as the last world tick
// read them; the configuration here has no options, so a tick that reads
// them turns both off.
TEST_F(RegionUpdate, EachWorldTickRereadsTheDamageEffectOptions) {
    damage_fx = {true, true};
    world_tick_marks(tick, false);
    world_tick_updates(tick);
    EXPECT_FALSE(damage_fx.leak);
    EXPECT_FALSE(damage_fx.impact);
}

TEST_F(RegionUpdate, OnAServerTheDeadFadeIntoThePurgeAndWrecksStartTheirRebuild) {
    dedicated_server = 1;
    dynamic* dead = add(plain_class);
    dynamic* wreck = add(wreck_class);
    dead->life = wreck->life = life_destroyed;
    standin_recording = true;
    int ticks = 0;
    while (listed(dead) && ticks < 400) {
        world_tick_marks(tick, false);
        world_tick_updates(tick);
        ++ticks;
    }
    EXPECT_FALSE(listed(dead));
    // From 0x81 up through the wrap to 126 (vanished), one step a tick.
    EXPECT_EQ(ticks, 253);
    EXPECT_EQ(standin_count("create_blast"), 2);
    EXPECT_GT(qvtest::contact_rebuilds, 0);
    // The wreck stays, hidden in its rebuild, and comes back when it ends.
    ASSERT_TRUE(listed(wreck));
    EXPECT_EQ(wreck->life, life_vanished);
    EXPECT_GT(int(wreck->rebuild_countdown), 0);
    standin_recording = false;
    for (int i = 0; i < 3000 && wreck->life != life_active; ++i) {
        world_tick_marks(tick, false);
        world_tick_updates(tick);
    }
    EXPECT_EQ(wreck->life, life_active);
    EXPECT_EQ(int(wreck->rebuild_countdown), 0);
}

// A dying craft's break-up steps once a drawn frame. The single-player
// program keeps `dedicated_server` set and draws: the region a frame aged
// (D, a drawn frame of that region) is left out of the next world tick's (T)
// ageing, while a region nobody draws still ages by the tick. Each step is
// 100 ms and moves the break-up clock 1,000.
TEST_F(RegionUpdate, ADyingCraftsBreakUpStepsOnceAFrameAndUndrawnRegionsByTheTick) {
    struct Row {
        const char* run;
        uint8_t server;
        int drawn_steps, undrawn_steps;
    } rows[] = {
        {"D TD TD TD", 1, 4, 3},  // one tick a frame: each tick skips the region the frame before aged
        {"DD T DD", 1, 4, 1},     // frames faster than ticks
        {"D T T D", 1, 3, 2},     // the second tick had no frame before it: it ages the region itself
        {"T T T", 1, 3, 3},       // a server that draws nothing
        {"TD TD", 0, 2, 0},       // a network client ages only what it draws
    };
    load(other_space);
    for (const Row& row : rows) {
        dedicated_server = row.server;
        dynamic* drawn = add(plain_class);
        dynamic* undrawn = add(plain_class, other_space);
        for (dynamic* d : {drawn, undrawn}) {
            d->model = model_handles().insert(new zrModel);
            d->life = life_destroyed;
        }
        for (const char* c = row.run; *c; ++c) {
            if (*c == 'D') regions[space].age_objects(tick);
            if (*c != 'T') continue;
            world_tick_marks(tick, false);
            world_tick_updates(tick);
        }
        EXPECT_EQ(model_breakup_elapsed(model_handles().resolve(drawn->model)), row.drawn_steps * 1000) << row.run;
        EXPECT_EQ(model_breakup_elapsed(model_handles().resolve(undrawn->model)), row.undrawn_steps * 1000)
            << row.run;
        region_ageing_reset();
        clear_region(space);
        clear_region(other_space);
    }
}

TEST_F(RegionUpdate, TheFadeWaitsWhileTheMapPauses) {
    dynamic* dead = add(plain_class);
    dead->life = 0x90;  // past its blast
    age_paused = true;
    regions[space].age_objects(tick);
    EXPECT_EQ(dead->life, 0x90);
    age_paused = false;
    regions[space].age_objects(tick);
    EXPECT_EQ(dead->life, 0x91);
}

}  // namespace

namespace {

// The fire keys' requests go to the flown craft's own launch, never to the
// gun fire control of the AI: an object the player flies that is no craft
// record (a station here, with a hostile target ahead) starts no missile
// lock on them, and the requests are gone after its update.
TEST_F(RegionUpdate, TheFireKeysLeaveTheGunFireControlAlone) {
    objdef_table[station_class].tube_count = 1;
    objdef_table[beam_class].class_flags = 0x4000;  // the missile here
    objdef_table[beam_class].min_range = 10;
    objdef_table[beam_class].max_range = 5000;
    objdef_table[beam_class].lock_count = 1000;  // the lock takes a second
    object_class_list.assign(size_t(all_classes), {});
    object_class_list[size_t(beam_class)].flags = 0x1000;
    static dynamic* own = nullptr;
    own = add(station_class);
    dynamic* foe = add(carrier_class);
    foe->position = foe->transform.origin = vec3d(1000, 0, 0);
    foe->velocity = vec3d(0, 50, 0);
    own->add_relation(foe, true);
    own->target = head_handle(foe);
    own->tubes = block_alloc(sizeof(tube_entry), "test", __LINE__);
    own->missile_stock = block_alloc(sizeof(missile_stock_entry), "test", __LINE__);
    own->missile_kinds = 1;
    const missile_stock_entry stock{2, int16_t(beam_class)};
    std::memcpy(block_bytes(own->missile_stock).data(), &stock, sizeof stock);
    dynamics_import.player_craft = [] { return own; };
    auto lock = [&] {
        tube_entry t;
        std::memcpy(&t, block_bytes(own->tubes).data(), sizeof t);
        return t.flight_ms;
    };
    own->think_countdown = 1 << 30;  // no think in between
    region_update_dynamics(tick, regions[space], true);
    EXPECT_EQ(own->target, head_handle(foe));
    EXPECT_EQ(lock(), 0);  // no key, no fire
    launch_requests = launch_main_weapon | launch_store_weapon;
    region_update_dynamics(tick, regions[space], true);
    EXPECT_EQ(launch_requests, 0);
    EXPECT_EQ(lock(), 0);
    object_class_list.clear();
}

}  // namespace
