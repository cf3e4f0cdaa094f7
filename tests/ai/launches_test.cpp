// The search's launches over a small class world built in code: a base
// whose bays hold two craft of every class type a response launches (and
// persons of types 7, 8 and 9), with two bay tags, and a threat whose class
// type each case sets. The response table as (threat, own type, attacking)
// to the craft launched, the two-out limit, the switches that stop
// launches, the station's first launches, and the recovery of a crippled
// bay craft.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"  // with the renderer's models and tags
#include "gamedata/gamedata.h"
#include "tests/support/log_capture.h"
#include "world/world.h"

namespace {

// Object types (= definitions = class-list entries) and the class tree's
// 1-based indexes (one more).
enum : int16_t { t_none, t_base, t_threat, t_18, t_19, t_20, t_21, t_22, t_23, t_24, t_7, t_8, t_9, t_total };
constexpr int16_t def_types[t_total] = {1, 26, 23, 18, 19, 20, 21, 22, 23, 24, 7, 8, 9};
const char* const names[t_total] = {"NONE", "BASE", "THREAT", "T18", "T19", "T20", "T21",
                                    "T22",  "T23",  "T24",    "T7",   "T8",  "T9"};

class_var_desc entry(int16_t count, uint16_t cls) {
    return class_var_desc::structure({class_var_desc::number(count), class_var_desc::class_ref(cls)});
}

class Launches : public testing::Test {
protected:
    void SetUp() override {
        model_release = [](zrModel* m) { delete m; };
        for (int i = 0; i < t_total; ++i) {
            objdef d{};
            d.class_type = def_types[i];
            d.bottom_distance = -1;
            d.turret_count = d.mount_count = d.tube_count = d.bay_count = d.pod_count = -1;
            d.max_speed = 100;
            objdef_table.push_back(d);
            object_class_list.push_back({std::string(names[i]) + ".3D", "", 0});
        }
        objdef_table[t_base].max_range = 50000;  // the far range
        objdef_count = t_total;
        std::vector<class_var_desc> bays;
        for (int t = t_18; t < t_total; ++t) bays.push_back(entry(2, uint16_t(t)));
        std::vector<class_desc> classes;
        for (int i = 1; i < t_total; ++i) classes.push_back({names[i], int16_t(1000 + i), int16_t(i)});
        classes[0].vars = {{4, class_var_desc::list(bays)}};
        auto bytes = class_file_bytes(classes);
        ASSERT_TRUE(bytes.has_value());
        ASSERT_EQ(class_read(*bytes, "objclass.dat"), "");

        auto* base = new zrModel();
        for (int i = 0; i < 2; ++i) {
            zrTag t;
            t.kind = TAG_SHIP;
            t.pointCount = 2;
            t.points[0] = zrVector(float(i), 0, 0);
            t.points[1] = zrVector(float(i), 0, 1);
            base->addTag(&t);
        }
        add_group("BASE.3D", base, 100.0f);
        for (int i = t_threat; i < t_total; ++i) add_group(object_class_list[size_t(i)].name.c_str(), new zrModel(), 5.0f);

        std::vector<connect_region_desc> list(3);
        list[0].names = {"Sol", "", "", "", ""};
        list[1].names = {"Sol surface", "", "", "", ""};
        list[1].surface_kind = 3;
        list[2].names = {"NulSpace", "", "", "", ""};
        std::optional<std::vector<uint8_t>> connect = connect_file_bytes(list);
        ASSERT_TRUE(connect);
        ASSERT_EQ(connect_read(*connect, "connect.dat"), "");
        for (int i = 0; i < 2; ++i) {
            object_group* g = group_create(std::string(regions[i].name()) + ".3DC");
            group_link(g);
            regions[i].group = g->handle;
            regions[i].loaded = 1;
            loaded_regions_append(&regions[i]);
        }
        dynamics_import = {};
        factory_import = {};
        world_import = {};
        targets_import = {};
        alliance_init();
        crt::srand(3);
    }

    void TearDown() override {
        if (program_log) qvtest::stop_log();
        region_unload_all();
        while (group_flush_one()) {
        }
        connect_free();
        EXPECT_EQ(head_count(), 0u);
        object_handles_reset();
        class_free_all();
        objdefs_free();
        model_release = nullptr;
        dynamics_import = {};
        factory_import = {};
        targets_import = {};
    }

    static void add_group(const char* name, zrModel* root, float radius) {
        object_group* g = group_create(name);
        g->model = model_handles().insert(root);
        g->radius = radius;
        group_link(g);
    }
    static dynamic* object(int type, int where = 0, vec3d at = {}) {
        auto* d = new dynamic;
        d->init(&regions[where], type, nullptr, false, false);
        d->set_position(at);
        regions[where].add_dynamic(d, nullptr);
        return d;
    }
    // A base of `own_type` and, 1000 out, a hostile threat of `threat_type`
    // that attacks it when asked.
    static std::pair<dynamic*, dynamic*> face_off(int own_type, int threat_type, bool attacking, int where = 0) {
        objdef_table[t_base].class_type = int16_t(own_type);
        objdef_table[t_threat].class_type = int16_t(threat_type);
        dynamic* base = object(t_base, where);
        dynamic* threat = object(t_threat, where, vec3d(1000, 0, 0));
        base->add_relation(threat, true);
        threat->add_relation(base, true);
        if (attacking) threat->target = head_handle(base);
        return {base, threat};
    }
    // Every object gone, the regions still loaded.
    static void clear_regions() {
        for (int i = 0; i < 2; ++i) {
            while (dynamic* d = dynamic_resolve(regions[i].objects)) {
                regions[i].remove_dynamic(d, true);
                d->release(false);
                delete d;
            }
        }
    }
    static std::span<bay_entry> bays(dynamic* d) {
        std::span<uint8_t> b = block_bytes(d->bay_craft);
        return {reinterpret_cast<bay_entry*>(b.data()), b.size() / sizeof(bay_entry)};
    }
    // The class types out of the bays (state 1), as "type:count" in type order.
    static std::string out_by_type(dynamic* d) {
        std::map<int, int> out;
        for (const bay_entry& b : bays(d))
            if (b.state == 1) ++out[objdef_table[size_t(b.craft_class)].class_type];
        std::string text;
        for (auto [type, n] : out) text += (text.empty() ? "" : " ") + std::to_string(type) + ":" + std::to_string(n);
        return text;
    }
    static int out_against(dynamic* d, dynamic* t) {
        int n = 0;
        for (const bay_entry& b : bays(d))
            if (b.state == 1 && dynamic_resolve(b.craft) && dynamic_resolve(b.craft)->goal == head_handle(t)) ++n;
        return n;
    }
};

TEST_F(Launches, TheResponseTableLaunchesByThreatOwnTypeAndAttack) {
    struct row {
        int threat, own;
        bool attacking;
        const char* launched;
    } rows[] = {
        {5, 25, true, "7:2"},      // persons against an attacking person
        {5, 27, true, "7:2"},
        {5, 27, false, ""},        // type 27 only answers an attack
        {5, 11, false, "7:2"},
        {5, 11, true, ""},
        {18, 25, true, "19:1"},
        {18, 11, false, "19:1"},
        {14, 11, false, "19:1"},
        {14, 11, true, ""},
        {19, 11, true, "22:1"},
        {19, 11, false, "22:1"},
        {22, 26, true, "22:2"},    // the station's own two fighters, then sent
        {22, 11, false, "22:1"},
        {23, 26, true, "22:2"},    // 2 fighters out against it: no cruiser
        {23, 24, false, "22:2"},
        {24, 11, false, "22:1"},
        {24, 26, true, "22:2"},    // the fighters are out: the carrier is wanted but two are against it
        {24, 24, true, "22:2"},
        {26, 24, false, "22:2"},
        {26, 24, true, ""},
        {22, 25, true, ""},        // pairs not in the table launch nothing
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.threat) + " against " + std::to_string(r.own) + (r.attacking ? " attacking" : ""));
        auto [base, threat] = face_off(r.own, r.threat, r.attacking);
        search_targets(*base);
        EXPECT_EQ(out_by_type(base), r.launched);
        clear_regions();
    }
}

TEST_F(Launches, AStationFirstLaunchesTwoFightersThenSendsThemAgainstTheCruiser) {
    auto [station, cruiser] = face_off(26, 23, true);
    qvtest::start_log();
    search_targets(*station);
    const std::string log = qvtest::stop_log();
    EXPECT_EQ(out_by_type(station), "22:2");
    EXPECT_EQ(out_against(station, cruiser), 2);
    EXPECT_NE(log.find("MUL/MIL BASE.3D craft 8 launched\n"), std::string::npos) << log;
    // The first is the leader (SAD, no target), the second escorts it; the
    // response then sends both against the cruiser.
    dynamic* leader = dynamic_resolve(bays(station)[8].craft);
    dynamic* wingman = dynamic_resolve(bays(station)[9].craft);
    ASSERT_TRUE(leader && wingman);
    EXPECT_EQ(wingman->leader, head_handle(leader));
    EXPECT_EQ(leader->goal, head_handle(cruiser));
    // A later search launches no more: two are out against it.
    search_targets(*station);
    EXPECT_EQ(out_by_type(station), "22:2");
}

TEST_F(Launches, TargetedLaunchesStopAtTwoOutAndIdleCraftTakeTheTarget) {
    auto [base, threat] = face_off(24, 23, false);
    EXPECT_NE(launch_bay_craft(*base, threat, 22, 0, 1), nullptr);
    EXPECT_NE(launch_bay_craft(*base, threat, 22, 0, 1), nullptr);
    EXPECT_EQ(launch_bay_craft(*base, threat, 22, 0, 1), nullptr);
    EXPECT_EQ(out_against(base, threat), 2);
    // An idle craft out (no goal) is given the target instead of a launch.
    dynamic* idle = launch_bay_craft(*base, nullptr, 21, 0, 1);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->order, 4);  // SAD without a target
    dynamic* other = object(t_threat, 0, vec3d(0, 2000, 0));
    EXPECT_EQ(launch_bay_craft(*base, other, 22, 0, 1), nullptr);
    EXPECT_EQ(idle->goal, head_handle(other));
    // A group: the first leads a STRIKE, the others escort it.
    dynamic* third = object(t_threat, 0, vec3d(0, 3000, 0));
    dynamic* lead = launch_bay_craft(*base, third, 18, 0, 2);
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->order, 1);
    EXPECT_EQ(out_against(base, third), 2);
    EXPECT_TRUE(lead->find_relation(third) && lead->find_relation(third)->hostile);
}

TEST_F(Launches, SwitchesDamageCloakAndWeaponsStopLaunches) {
    struct row {
        const char* name;
        void (*set)(dynamic& base, dynamic& threat);
    } rows[] = {
        {"launches switched off", [](dynamic& b, dynamic&) { b.bays_switch = 1; }},
        {"third subsystem below 15", [](dynamic& b, dynamic&) { b.health_structure = 14; }},
        {"cloaked by a mission", [](dynamic& b, dynamic&) { b.cloak_tactics = 0x02; }},
        {"a weapon as threat", [](dynamic&, dynamic&) { objdef_table[t_threat].class_flags = 0x4000; }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto [base, threat] = face_off(24, 24, true);
        objdef_table[t_threat].class_flags = 0;
        r.set(*base, *threat);
        dispatch_response(*base, *threat, response_force{0, 0, 0, 2});
        EXPECT_EQ(out_by_type(base), "");
        clear_regions();
    }
    objdef_table[t_threat].class_flags = 0;
    // A cloak the object engages by itself (bit 2) does not stop it.
    auto [base, threat] = face_off(24, 24, true);
    base->cloak_tactics = 0x06;
    dispatch_response(*base, *threat, response_force{0, 0, 0, 2});
    EXPECT_EQ(out_by_type(base), "22:2");
}

TEST_F(Launches, PersonsOnASurfaceAreOfType8Or9AndNeedRoomOnTheSite) {
    auto [base, threat] = face_off(25, 5, true, 1);
    search_targets(*base);
    EXPECT_EQ(out_by_type(base), "") << "no current planet: no site has room";
    static int site = 0;
    targets_import.planet_site_at = [](const vec3d&) { return site; };
    targets_import.planet_site_contains = [](int, const vec3d&) { return true; };
    search_targets(*base);
    const std::string out = out_by_type(base);
    EXPECT_TRUE(out == "8:2" || out == "9:2" || out == "8:1 9:1") << out;
    // Crowded regions send nobody.
    regions[1].flags = int16_t(regions[1].flags | 0x800);
    EXPECT_FALSE(site_has_room(*base));
    regions[1].flags = 0;
    site = -1;
    EXPECT_FALSE(site_has_room(*base));
}

TEST_F(Launches, AShuttleTowsACrippledBayCraftHomeOrRecoversAPerson) {
    auto [base, threat] = face_off(24, 22, true);
    dynamic* fighter = launch_bay_craft(*base, threat, 22, 0, 1);
    dynamic* marine = launch_bay_craft(*base, threat, 7, 0, 1);
    ASSERT_TRUE(fighter && marine);
    recover_bay_craft(*base);
    EXPECT_EQ(out_by_type(base), "7:1 22:1") << "nobody needs help";
    fighter->systems_condition = 10;  // crippled
    recover_bay_craft(*base);
    EXPECT_EQ(out_by_type(base), "7:1 20:1 22:1");
    dynamic* shuttle = nullptr;
    for (const bay_entry& b : bays(base))
        if (b.state == 1 && objdef_table[size_t(b.craft_class)].class_type == 20) shuttle = dynamic_resolve(b.craft);
    ASSERT_NE(shuttle, nullptr);
    EXPECT_EQ(shuttle->tow_target, head_handle(fighter));
    EXPECT_EQ(shuttle->tow_destination, head_handle(base));
    // Already in tow: no second shuttle.
    recover_bay_craft(*base);
    EXPECT_EQ(out_by_type(base), "7:1 20:1 22:1");
    // A person without engines left is recovered by the second shuttle.
    marine->health_engines = 5;
    recover_bay_craft(*base);
    EXPECT_EQ(out_by_type(base), "7:1 20:2 22:1");
}

}  // namespace
