// The demo data builder: it runs as the README's run command runs it, on the
// project's data/ and on broken copies of it, and the game's own readers
// check what it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "world/world.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "tests/support/demo_working.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string builder = QV_BINARY_DIR "/tools/databuild/qvdatabuild";
const fs::path demo_data = QV_SOURCE_DIR "/data";

int run_builder(const fs::path& data, const fs::path& working) {
    return platform::wait_process(platform::start_process({builder, data.string(), working.string()}));
}

// Every file below a folder by its relative path, and every folder as "path/".
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = e.path().lexically_relative(root).generic_string();
        if (e.is_directory())
            out[rel + "/"] = "";
        else
            out[rel] = qvtest::read_file(e.path());
    }
    return out;
}

// A copy of the project's data/ that a test may change.
fs::path copy_of_demo_data(const qvtest::TempDir& dir) {
    fs::path data = dir.path() / "data";
    fs::copy(demo_data, data, fs::copy_options::recursive);
    return data;
}

void append(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::app) << "\n" << text;
}

std::string bytes_of(const unsigned char* data, int32_t size) {
    return data ? std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

// The tables the game's readers fill, emptied around each test.
class DataBuilder : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        resfs_static_tear_down();
        msgtree_free();
        class_free_all();
        objdefs_free();
        connect_free();
    }

    // Builds the modules that read what a test changed into dir/work and
    // opens its archive list as start-up does.
    fs::path build_and_parse_setup(const fs::path& data, const char* modules) {
        fs::path work = dir.path() / "work";
        EXPECT_EQ(platform::wait_process(
                      platform::start_process({builder, "--only", modules, data.string(), work.string()})),
                  0);
        return parse_setup(work);
    }

    // The same for the project's data/: a copy of what the build made of it
    // (BuildsTheSameBytesEveryTimeAndARebuildKeepsThePlayersOwn shows a build
    // gives those bytes again).
    fs::path demo_and_parse_setup() {
        fs::path work = dir.path() / "work";
        EXPECT_TRUE(qvtest::copy_demo_working(work)) << "the demo folder was not built";
        return parse_setup(work);
    }

    static fs::path parse_setup(const fs::path& work) {
        qvtest::ScopedCwd cwd(work);
        EXPECT_EQ(resfs_parse_setup("qvsetup.ini"), 0);
        return work;
    }

    // The whole of a file in a set, found by base name.
    std::string load(int set, const char* name) {
        resource_entry* e = resfs_find(set, name);
        return e ? bytes_of(resfs_read(set, e), e->size) : std::string();
    }

    qvtest::TempDir dir;
};

// A build over its own output, where the player has since saved over the
// profile the build made, and a build into a fresh folder, side by side.
TEST_F(DataBuilder, BuildsTheSameBytesEveryTimeAndARebuildKeepsThePlayersOwn) {
    fs::path a = dir.path() / "a", b = dir.path() / "b";
    ASSERT_TRUE(qvtest::copy_demo_working(a)) << "the demo folder was not built";
    std::map<std::string, std::string> first = tree(qvtest::built_demo_working());
    ASSERT_TRUE(first.count("save/player0.sgd"));
    dir.write("a/save/player0.sgd", "the player's own progress");
    const platform::process over = platform::start_process({builder, demo_data.string(), a.string()});
    const platform::process fresh = platform::start_process({builder, demo_data.string(), b.string()});
    ASSERT_EQ(platform::wait_process(over), 0);
    ASSERT_EQ(platform::wait_process(fresh), 0);
    EXPECT_EQ(tree(b), first);
    std::map<std::string, std::string> kept = first;
    kept["save/player0.sgd"] = "the player's own progress";
    EXPECT_EQ(tree(a), kept);

    for (const char* name : {"qvsetup.ini", "LANGUAGE.LNG", "ITALIAN.LNG", "qvsfx.ini", "reslib1a.zip",
                             "reslib2/", "reslib3/", "reslib4/", "reslib5a/", "soundfx/music/MAIN_THEME.OGG",
                             "reslib3/icons1.tga", "reslib3/icons2.tga", "reslib3/flare6.bmp", "reslib4/skybox.ini",
                             "reslib4/orrin_UP.png", "reslib4/calder.dds"})
        EXPECT_TRUE(first.count(name)) << name;
}

TEST_F(DataBuilder, EverySetOpensAndStartUpFindsItsFiles) {
    fs::path work = demo_and_parse_setup();

    // Start-up opens these by archive name; the language option's variant
    // letter E (Italian) opens RESLIB1E and RESLIB5E instead of the A sets.
    std::map<std::string, int> sets;
    for (const char* name : {"RESLIB1A.RES", "RESLIB2.RES", "RESLIB3.RES", "RESLIB4.RES", "RESLIB5A.RES",
                             "RESLIB1E.RES", "RESLIB5E.RES"}) {
        sets[name] = resfs_open(name);
        EXPECT_NE(sets[name], 0) << name;
    }
    int data_set = sets["RESLIB1A.RES"];
    ASSERT_NE(data_set, 0);
    EXPECT_EQ(resource_sets[data_set - 1].archives.size(), 1u) << "the data set is read from a zip archive";

    // What start-up reads from the data set, found by base name in any case
    // and through any folder part, in both variants.
    struct wanted {
        const char* set;
        const char* name;
    };
    const wanted files[] = {
        {"RESLIB1A.RES", "objclass.dat"}, {"RESLIB1A.RES", "OBJDEFS.DAT"}, {"RESLIB1A.RES", "data\\connect.dat"},
        {"RESLIB1E.RES", "objclass.dat"}, {"RESLIB1E.RES", "objdefs.dat"}, {"RESLIB1E.RES", "connect.dat"},
        {"RESLIB1A.RES", "systems.ini"},  {"RESLIB1A.RES", "items.ini"},   {"RESLIB1A.RES", "navchart.ini"},
        {"RESLIB1A.RES", "navdata.ini"},  {"RESLIB1A.RES", "soundfx.ini"}, {"RESLIB1A.RES", "lbases.ini"},
        {"RESLIB1E.RES", "loadouts.ini"}, {"RESLIB1A.RES", "ItemMgr.ini"}, {"RESLIB1A.RES", "FPGear.ini"},
        {"RESLIB1A.RES", "assets.ini"},   {"RESLIB1A.RES", "entityMP.ini"}, {"RESLIB1A.RES", "entity.ini"},
    };
    for (const wanted& w : files) EXPECT_NE(resfs_find(sets[w.set], w.name), nullptr) << w.set << " " << w.name;

    // The files start-up reads from the working folder itself.
    for (const char* name : {"qvsetup.ini", "LANGUAGE.LNG", "ITALIAN.LNG", "qvsfx.ini"})
        EXPECT_TRUE(fs::is_regular_file(work / name)) << name;
}

TEST_F(DataBuilder, TheDemoTexturesDecodeWithTheGamesReaders) {
    demo_and_parse_setup();
    int data_set = resfs_open("RESLIB1A.RES"), menu_set = resfs_open("RESLIB2.RES");
    int fx_set = resfs_open("RESLIB4.RES");
    auto span = [](const std::string& s) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    std::string error;
    for (auto [set, name] : {std::pair{data_set, "cursor01.tga"}, std::pair{menu_set, "mmenu.tga"}}) {
        bitmap* b = tga_read(span(load(set, name)), name, BITMAP_FORMAT_8888, 0, &error);
        EXPECT_NE(b, nullptr) << name << ": " << error;
        bitmap_delete(b);
    }
    for (const char* name : {"explosion.dds", "explosion2.dds", "explosion3.dds"}) {
        std::string file = load(fx_set, name);
        gpu::dds_image image;
        ASSERT_TRUE(gpu::dds_read(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image, &error))
            << name << ": " << error;
        EXPECT_EQ(image.kind, gpu::dds_kind::volume) << name;
        EXPECT_GT(image.depth, 1) << name;
    }
    // The craft's plates with their specular and glow maps, the planet's
    // surface, and the texture list that gives the surface to the planet technique.
    for (const char* name : {"hull_plates.png", "hull_plates_spec.png", "hull_plates_glow.png", "planet_surface.png"}) {
        std::string file = load(fx_set, name);
        gpu::decoded_image picture;
        EXPECT_TRUE(decode_texture_file(reinterpret_cast<const uint8_t*>(file.data()), file.size(), picture, nullptr))
            << name;
        EXPECT_GE(picture.width, 64) << name;
    }
    TextureDB db;
    texture_db_parse(load(fx_set, "TextureDB.ini"), db);
    ASSERT_EQ(db.count("planet_surface.png"), 1u);
    EXPECT_EQ(db["planet_surface.png"].value, 1);
    EXPECT_EQ(db["hull_plates.png"].value, 0);
}

TEST_F(DataBuilder, TheClassDefinitionAndRegionFilesLoadWithTheReaders) {
    demo_and_parse_setup();
    int set = resfs_open("RESLIB1A.RES");
    ASSERT_NE(set, 0);

    std::string defs = load(set, "objdefs.dat");
    ASSERT_EQ(objdefs_read({reinterpret_cast<const uint8_t*>(defs.data()), defs.size()}, "objdefs.dat"), "");
    std::string classes = load(set, "objclass.dat");
    ASSERT_EQ(class_read({reinterpret_cast<const uint8_t*>(classes.data()), classes.size()}, "objclass.dat"), "");
    class_check();  // every concrete class names a definition, or the test ends here
    std::string regions_file = load(set, "connect.dat");
    ASSERT_EQ(connect_read({reinterpret_cast<const uint8_t*>(regions_file.data()), regions_file.size()}, "connect.dat"),
              "");

    // The classes the demo asks for, each built from a definition of its type.
    struct kind {
        int16_t class_type;
        const char* what;
    };
    for (kind k : {kind{24, "carrier"}, kind{22, "fighter"}, kind{20, "shuttle"}, kind{11, "ground vehicle"},
                   kind{26, "station"}, kind{5, "person"}, kind{0, "missile"}, kind{4, "cargo pod"}}) {
        bool found = false;
        for (const class_entry& c : class_table)
            found |= !c.is_abstract() && objdef_table[static_cast<size_t>(c.object_type)].class_type == k.class_type;
        EXPECT_TRUE(found) << k.what;
    }
    // The game asks for the two cargo pods by class name and by model.
    EXPECT_NE(class_lookup_by_name("cargo1"), nullptr);
    EXPECT_NE(class_lookup_by_name("CARGO2"), nullptr);
    EXPECT_EQ(object_class_list[static_cast<size_t>(class_lookup_by_name("CARGO1")->object_type)].name, "CARGO1.3D");
    EXPECT_GE(fallback_class, 1);
    EXPECT_LT(fallback_class, objdef_count);

    // Two space regions joined by jump points both ways, a second quadrant
    // of two regions whose jump points lead back towards them, and nulspace
    // (the dedicated server's overview region and instant action's
    // headquarters region stand apart).
    ASSERT_GE(nulspace_region_index, 0);
    std::vector<int> space;
    for (int i = 0; i < region_count; ++i)
        if (i != nulspace_region_index && regions[i].surface_kind == 0 &&
            std::string_view(regions[i].name()) != "MP_PROCONZ" && std::string_view(regions[i].name()) != "EARTHZ")
            space.push_back(i);
    ASSERT_EQ(space.size(), 4u);
    auto jumps_to = [](int from, int to) {
        for (const region_location& l : region_locations(regions[from]))
            for (platform::handle32 h : location_links(l))
                if ((l.kind == 4 || l.kind == 6) && region_from_handle(h) == &regions[to]) return true;
        return false;
    };
    EXPECT_TRUE(jumps_to(space[0], space[1]));
    EXPECT_TRUE(jumps_to(space[1], space[0]));
    EXPECT_TRUE(jumps_to(space[1], space[2]));  // Calder to Vashti
    EXPECT_TRUE(jumps_to(space[2], space[1]));  // Vashti to Calder
    EXPECT_TRUE(jumps_to(space[3], space[2]));  // Kestrel to Vashti
}

TEST_F(DataBuilder, EveryDefinitionHasItsModelInTheModelSet) {
    demo_and_parse_setup();
    int data_set = resfs_open("RESLIB1A.RES");
    int model_set = resfs_open("RESLIB4.RES");
    ASSERT_NE(model_set, 0);
    objdefs_load(data_set, "objdefs.dat");
    ASSERT_GT(objdef_count, 0);
    for (int i = 0; i < objdef_count; ++i) {
        std::string file = object_class_list[i].name;
        SCOPED_TRACE(file);
        std::span<const uint8_t> image;
        ASSERT_TRUE(resource_image(model_set, file.c_str(), image));
        // The root node's mesh: after the magic, version, pivot and child count.
        byte_reader in(image);
        uint32_t magic = in.u32();
        EXPECT_TRUE(magic == 0x0B6AD3D6 || magic == 0x6B1E94D2);
        EXPECT_EQ(in.i16(), 11);
        in.take(48 + 2);
        zrMesh mesh;
        mesh.skinned = magic == 0x6B1E94D2;
        EXPECT_EQ(mesh.readHeader(in, mesh.skinned), "");
        EXPECT_EQ(mesh.readBody(in, {}), "");
        EXPECT_EQ(mesh.vertexCount, 8);
        // The people's bodies are skinned on three bones.
        const bool person = file == "DECKHAND.3D" || file == "MARINE_SQUAD.3D" || file == "BOARDER.3D";
        EXPECT_EQ(mesh.boneCount, person ? 3 : 0);
    }
}

TEST_F(DataBuilder, EveryDemoModelLoadsHeadlessAndASecondLoadSharesItsMeshes) {
    demo_and_parse_setup();
    int data_set = resfs_open("RESLIB1A.RES");
    objdefs_load(data_set, "objdefs.dat");
    ASSERT_GT(objdef_count, 0);
    GfxCon console;  // the first renderer opens RESLIB4, the models' set
    Gfx* saved = gfx;
    gfx = &console;
    const size_t cached = mesh_cache_size();
    for (int i = 0; i < objdef_count; ++i) {
        std::string file = object_class_list[i].name;
        SCOPED_TRACE(file);
        auto first = std::make_unique<zrModel>(file.c_str());
        ASSERT_NE(first->getMesh(), nullptr);
        EXPECT_GT(first->size, 0.f);
        std::string stem = file.substr(0, file.find('.'));
        for (char& c : stem) c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(first->fileName, stem);
        auto second = std::make_unique<zrModel>(file.c_str());
        EXPECT_EQ(second->getMesh(), first->getMesh());
        EXPECT_EQ(first->getMesh()->refCount, 2);
        EXPECT_EQ(second->getTagCount(), first->getTagCount());
        EXPECT_EQ(second->size, first->size);
        first.reset();
        second.reset();
    }
    EXPECT_EQ(mesh_cache_size(), cached);

    // A few models as models.txt describes them.
    zrModel carrier("MARAVEL.3D");
    ASSERT_NE(carrier.findNode("bridge"), nullptr);
    EXPECT_EQ(carrier.findNode("Bridge")->pivot.getTranslation().z, -50.f);
    EXPECT_EQ(carrier.findNode("Bridge")->getTag(0)->kind, TAG_COCKPIT);
    EXPECT_EQ(carrier.findNode("Turret2")->getTag(0)->kind, TAG_TURRET);
    // The bridge's light keeps the colour its text names: the file's word,
    // which replaces the text's colour on load, carries it.
    const zrTag* spot = carrier.findNode("Bridge")->getTag(1);
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->kind, TAG_SPOTLIGHT);
    EXPECT_EQ(spot->colour, 0xFFFFF0C8u);
    EXPECT_NEAR(carrier.boundsMax.y, 17.f, 1e-4f);  // the bridge's top
    // The flight deck people stand on: on the hull's flat top, before the bridge.
    const zrModel* deck = carrier.findNode("Deck");
    ASSERT_NE(deck, nullptr);
    ASSERT_NE(deck->getMesh(), nullptr);
    EXPECT_EQ(deck->getMesh()->textureNames[0][0], "deck_plates.png");
    EXPECT_NEAR(deck->pivot.getTranslation().y, 7.1f, 1e-4f);
    // The hull's one material: plates, their specular map (slot 2) and their glow map (slot 4).
    ASSERT_FALSE(carrier.getMesh()->textureNames.empty());
    EXPECT_EQ(carrier.getMesh()->textureNames[0][0], "hull_plates.png");
    EXPECT_EQ(carrier.getMesh()->textureNames[0][2], "hull_plates_spec.png");
    EXPECT_EQ(carrier.getMesh()->textureNames[0][4], "hull_plates_glow.png");
    // The planet is a sphere of the globe's size under the surface texture.
    zrModel planet("PLANET.3D");
    ASSERT_NE(planet.getMesh(), nullptr);
    EXPECT_EQ(planet.getMesh()->faceCount, 2 * 24 * 12 - 2 * 24);
    EXPECT_EQ(planet.getMesh()->textureNames[0][0], "planet_surface.png");
    EXPECT_NEAR(planet.boundsMax.y, 1000.f, 1e-2f);
    const zrTag* bay = carrier.getTag(6);
    ASSERT_NE(bay, nullptr);
    EXPECT_EQ(bay->kind, TAG_LAUNCHBAY);
    EXPECT_EQ(bay->pointCount, 2);
    zrModel rover("BURROWER.3D");
    for (const char* tire : {"tire1", "tire2", "tire3", "tire4"}) {
        ASSERT_NE(rover.findNode(tire), nullptr) << tire;
        EXPECT_EQ(rover.findNode(tire)->parent, &rover);
    }
    zrModel depot("LANTERN_DEPOT.3D");
    int waypoints = 0;
    for (int t = 0; t < depot.getTagCount(); ++t) waypoints += depot.getTag(t)->kind == TAG_WAYPOINT;
    EXPECT_EQ(waypoints, 4);
    zrModel person("DECKHAND.3D");
    EXPECT_TRUE(person.skinned);
    EXPECT_EQ(person.getMesh()->boneCount, 3);
    EXPECT_EQ(person.getMesh()->skinVertices.size(), size_t(person.getMesh()->uniqueVertexCount));

    // Their animations: every name the on-foot rules and the gestures look up,
    // the pulse of the vertex-animated mine and the depot's turning ring.
    for (const char* name : {"StandIdle", "StandReady", "Walk", "WalkLeft", "WalkRight", "WalkBack", "Run",
                             "RunBack", "CrouchIdle", "CrouchReady", "CrouchWalk", "CrouchWalkLeft",
                             "CrouchWalkRight", "CrouchWalkBack", "ProneIdle", "ProneReady", "ProneWalk",
                             "ProneWalkLeft", "ProneWalkRight", "ProneWalkBack", "Jump", "Float", "Swim", "Fly",
                             "ProneDive", "StandGrenadeThrow", "CrouchGrenadeThrow", "ProneGrenadeThrow", "Die1",
                             "Die2", "Die3", "Die4", "SaluteAT", "WaveAT", "StayThere", "FollowMe"})
        EXPECT_GE(person.findAnimation(name), 0) << name;
    const int die4 = person.findAnimation("die4");
    EXPECT_EQ(person.getAnimationLength(die4), 12);
    EXPECT_EQ(person.getMesh()->animations[size_t(die4)].boneMatrices.size(), 3u);  // the one "EXT1" chunk
    zrModel mine("CRABMINE.3D");
    EXPECT_TRUE(mine.getMesh()->flags & MESH_VERTEX_ANIMATED);
    EXPECT_EQ(mine.listEntries, 2);
    EXPECT_EQ(mine.frameTotal, 12);
    mine.getMesh()->setFrame(4, 4, 0);  // the pulse at its widest
    EXPECT_GT(mine.getMesh()->boundsMax[0], 1.2f);
    ASSERT_NE(depot.findNode("Ring"), nullptr);
    const zrMesh* ring = depot.findNode("Ring")->getMesh();
    ASSERT_EQ(ring->animationCount, 1);
    EXPECT_NEAR(ring->frameTransforms[9].m[2], -1.f, 1e-4f);  // a quarter turn about y after 9 of 36 frames
    gfx = saved;
}

// Every concrete class of the demo becomes an object from its class and its
// model's tags, in the single-player and the multiplayer program alike; the
// second pass uses the class caches the first one filled.
TEST_F(DataBuilder, EveryDemoClassInitialisesInBothPrograms) {
    demo_and_parse_setup();
    int set = resfs_open("RESLIB1A.RES");
    ASSERT_NE(set, 0);
    objdefs_load(set, "objdefs.dat");
    class_load(set, "objclass.dat");
    GfxCon console;  // opens RESLIB4, the models' set
    Gfx* saved = gfx;
    gfx = &console;
    auto type_of = [](const char* name) { return class_lookup_by_name(name)->object_type; };
    for (bool mp : {false, true}) {
        SCOPED_TRACE(mp);
        multiplayer_program = mp;
        region space;
        space.init();
        std::map<std::string, std::unique_ptr<dynamic>> made;
        for (const class_entry& c : class_table) {
            if (c.is_abstract()) continue;
            SCOPED_TRACE(c.name.get());
            auto d = std::make_unique<dynamic>();
            d->init(&space, c.object_type, nullptr, false, mp);
            EXPECT_EQ(int(d->class_index), c.object_type);
            ASSERT_NE(group_model(group_from_handle(d->group)), nullptr);
            EXPECT_TRUE(d->is_full());
            made[c.name.get()] = std::move(d);
        }
        const dynamic& carrier = *made["MARAVEL"];
        EXPECT_TRUE(carrier.definition()->class_flags & 0x10000);  // a standing structure
        EXPECT_EQ(block_bytes(carrier.tubes).size(), 2 * sizeof(tube_entry));
        EXPECT_EQ(int(carrier.missile_total), 6);
        EXPECT_EQ(block_bytes(carrier.turrets).size(), 2 * sizeof(turret_entry));
        EXPECT_EQ(block_bytes(carrier.mounts).size(), 2 * sizeof(mount_entry));
        EXPECT_EQ(block_bytes(carrier.bay_slots).size(), 2 * sizeof(int16_t));
        ASSERT_EQ(int(carrier.bay_capacity), 6);
        const auto* bays = reinterpret_cast<const bay_entry*>(block_bytes(carrier.bay_craft).data());
        EXPECT_EQ(int(bays[0].craft_class), type_of("SKEWER"));
        EXPECT_EQ(int(bays[3].craft_class), type_of("SKEWER"));
        EXPECT_TRUE(int(bays[4].craft_class) == type_of("SKEWER") || int(bays[4].craft_class) == type_of("DRAYMAN"));
        EXPECT_EQ(int(bays[5].craft_class), int(bays[4].craft_class));
        EXPECT_EQ(int(carrier.tracked_count), 6 + 2 + 2 + 4 + 2);
        const dynamic& fighter = *made["SKEWER"];
        EXPECT_EQ(block_bytes(fighter.mounts).size(), 2 * sizeof(mount_entry));
        EXPECT_EQ(int(reinterpret_cast<const mount_entry*>(block_bytes(fighter.mounts).data())->weapon_class),
                  type_of("GUNSHOT"));
        EXPECT_EQ(int(fighter.class_byte_1543), 1);  // one pod
        EXPECT_EQ(block_bytes(made["LANTERN_DEPOT"]->turrets).size(), 2 * sizeof(turret_entry));
        for (auto& [name, d] : made) d->release(false);
    }
    // The bail-out asks for the pod's model by name; a pod swap draws a fighter.
    EXPECT_NE(group_find_or_load("EJECTPOD.3D"), nullptr);
    EXPECT_EQ(eject_pod_class(), type_of("SKEWER"));
    multiplayer_program = false;
    while (group_flush_one()) {
    }
    object_handles_reset();
    gfx = saved;
}

// Every region's scene loads on the console device: each location gets its
// static object at its place with its radius; the restart's unload and flush
// leave no group and no static.
TEST_F(DataBuilder, EveryDemoRegionLoadsItsScene) {
    demo_and_parse_setup();
    int set = resfs_open("RESLIB1A.RES");
    ASSERT_NE(set, 0);
    ASSERT_EQ(resource_read_or_exit(set, "connect.dat", connect_read), true);
    GfxCon console;  // opens RESLIB4, the scenes' and models' set
    Gfx* saved = gfx;
    gfx = &console;
    ASSERT_GE(region_count, 3);
    for (int i = 0; i < region_count; ++i) {
        region& r = regions[i];
        SCOPED_TRACE(r.name());
        ASSERT_EQ(region_load(&r, false, false), &r);
        const object_group* g = group_from_handle(r.group);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->object_count, r.location_count);
        for (const region_location& l : region_locations(r)) {
            const auto* m = static_cast<const object_core*>(head_resolve(platform::handle32{l.static_object}));
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(int{m->class_index}, int{l.id});
            double at[3];
            std::memcpy(at, l.position, sizeof at);
            EXPECT_EQ(double{m->position.x}, at[0]);
            EXPECT_EQ(double{m->position.z}, at[2]);
            const object_group* model = group_from_handle(platform::handle32{m->group});
            ASSERT_NE(group_model(model), nullptr);
            // Planetary bodies and field sites stand as large as their body;
            // every other location as its model.
            const bool body = (l.kind >= 1 && l.kind <= 3) || l.kind == 10 || l.kind == 12;
            const float radius = body ? float{l.body_radius} * 1000000.0f : model->radius;
            EXPECT_GT(float{m->radius}, 0.0f);
            EXPECT_EQ(float{m->radius}, radius);
        }
    }
    EXPECT_EQ(group_from_handle(regions[nulspace_region_index].group)->statics, platform::handle32{});
    region_unload_all();
    while (group_flush_one()) {
    }
    EXPECT_EQ(group_list_newest, nullptr);
    EXPECT_EQ(head_count(), 0u);
    connect_free();
    object_handles_reset();
    gfx = saved;
}

TEST_F(DataBuilder, TheLanguageFilesHoldTheStartUpKeysAndEveryObjectName) {
    fs::path work = demo_and_parse_setup();
    qvtest::ScopedCwd cwd(work);
    ASSERT_EQ(msgtree_read_file("LANGUAGE.LNG"), 0);
    for (const char* key : {"ZRFLIGHT_MFS_ERR1", "ERROR_LOADING", "PLEASE_WAIT", "RESTORING_GAME", "SCRIPT_BAD_MISSION",
                            "SCRIPT_BAD_ACM", "SCRIPT_BAD_GROUP", "SCRIPT_REGION_STATIC_ERR"})
        EXPECT_NE(msgtree_lookup(key), key) << key;

    int set = resfs_open("RESLIB1A.RES");
    std::string defs = load(set, "objdefs.dat");
    ASSERT_EQ(objdefs_read({reinterpret_cast<const uint8_t*>(defs.data()), defs.size()}, "objdefs.dat"), "");
    int named = 0;
    for (const object_class_entry& e : object_class_list) {
        if (e.second.empty()) continue;
        ++named;
        EXPECT_EQ(e.second.rfind("INFO_", 0), 0u) << e.second;
        EXPECT_NE(msgtree_lookup(e.second.c_str()), e.second.c_str()) << e.second;
    }
    EXPECT_GE(named, 9);

    // -L 4 merges Italian over the base: its texts win, the rest stay.
    std::string base_error = msgtree_lookup("ERROR_LOADING");
    ASSERT_EQ(msgtree_read_file("ITALIAN.LNG"), 0);
    EXPECT_NE(std::string(msgtree_lookup("ERROR_LOADING")), base_error);
}

// A key that carries a whole menu (title and rows) gives at least the rows
// its handler reads, and the voices the cockpit's buttons speak have texts.
TEST_F(DataBuilder, WholeMenuKeysGiveTheRowsTheirHandlersRead) {
    fs::path work = demo_and_parse_setup();
    qvtest::ScopedCwd cwd(work);
    ASSERT_EQ(msgtree_read_file("LANGUAGE.LNG"), 0);
    // Rows as the menu engine numbers them: every '|' piece after the title
    // that is not a separator.
    const auto rows_of = [](std::string_view text) {
        int rows = 0;
        bool titled = false;
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('|', at), text.size());
            const std::string_view piece = text.substr(at, end - at);
            if (piece != "-") {
                if (titled) ++rows;
                titled = true;
            }
            at = end + 1;
        }
        return rows;
    };
    const std::pair<const char*, int> menus[] = {
        {"MENU_COMMLINK", 3}, {"MENU_COM_DELAY", 10}, {"MENU_COM_LINES", 7}, {"MENU_COM_ICONS", 8},
        {"MENU_TAC_TARGETS", 9}, {"MENU_NAV_TARGETS", 4}, {"MENU_CVD_PERSON_CLASS", 2}, {"MENU_OFFICER", 9},
        {"MENU_PILOT", 8}};
    for (const auto& [key, rows] : menus) {
        const char* text = msgtree_lookup(key);
        ASSERT_NE(text, key) << key;
        EXPECT_EQ(rows_of(text), rows) << key << ": " << text;
    }
    for (const char* voice : {"ZRV83ICM", "ZRV82ONO", "ZRV88DTO", "ZRV86WTO", "ZRV28"})
        EXPECT_NE(msgtree_lookup(voice), voice) << voice;
    // The tactical map's profile menu reads one text per mission profile.
    for (const char* profile : {"MENU_GEN_STRIKE", "MENU_GEN_INTERCEPT", "MENU_GEN_PATROL", "MENU_GEN_SAD",
                                "MENU_GEN_SEAD", "MENU_GEN_ESCORT", "MENU_GEN_CAP", "MENU_GEN_INTERCEPT2",
                                "MENU_GEN_SAD2", "MENU_GEN_ESCORT2"})
        EXPECT_NE(msgtree_lookup(profile), profile) << profile;
}

TEST_F(DataBuilder, TextsComeBackAsWrittenWhateverTheLanguageFileWouldEat) {
    qvtest::TempDir src;
    fs::path data = copy_of_demo_data(src);
    const std::map<std::string, std::string> texts = {
        {"T_BLANKS", "  two blanks around  "},
        {"T_QUOTE", "\"quoted\" at the start"},
        {"T_SLASH", "/ and ' and ` and \" all"},
        {"T_BAR", "|bar first"},
        {"MENU_BARS", "|First|Second|"},
        {"T_BACKSLASH", "ends in \\"},
        {"T_EMPTY", ""},
        {"T_HASH", "# not a comment"},
    };
    std::string lines;
    for (const auto& [key, text] : texts) {
        std::string quoted;
        for (char c : text) quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        lines += key + " \"" + quoted + "\"\n";
    }
    append(data / "text" / "LANGUAGE.txt", lines);
    fs::path work = build_and_parse_setup(data, "languages");

    qvtest::ScopedCwd cwd(work);
    ASSERT_EQ(msgtree_read_file("LANGUAGE.LNG"), 0);
    for (const auto& [key, text] : texts) EXPECT_EQ(msgtree_lookup(key.c_str()), text) << key;
}

TEST_F(DataBuilder, ClassVariablesOfEveryKindReachTheClassTree) {
    qvtest::TempDir src;
    fs::path data = copy_of_demo_data(src);
    append(data / "objects.txt",
           "[class PROBE_TEST]\n"
           "id 9001\n"
           "definition SKEWER.3D\n"
           "parents SMALL_CRAFT\n"
           "var 1 number -5\n"
           "var 2 integer 70000\n"
           "var 3 string \"say \\\"hi\\\"\"\n"
           "var 4 class MARAVEL   # a class named before or after\n"
           "var 5 enum [ 1 -2 3 ]\n"
           "var 6 list [ number 7 struct [ string \"in\" class CARGO2 ] ]\n");
    build_and_parse_setup(data, "objects");
    int set = resfs_open("RESLIB1A.RES");
    std::string classes = load(set, "objclass.dat");
    ASSERT_EQ(class_read({reinterpret_cast<const uint8_t*>(classes.data()), classes.size()}, "objclass.dat"), "");

    const class_entry* c = class_lookup_by_name("PROBE_TEST");
    ASSERT_NE(c, nullptr);
    auto var = [&](int n) -> const class_var& {
        const class_var_node* node = class_find_var(c, n);
        EXPECT_NE(node, nullptr) << n;
        static const class_var none;
        return node ? node->var : none;
    };
    EXPECT_EQ(var(1).tag, class_var_number);
    EXPECT_EQ(var(1).value, -5);
    EXPECT_EQ(var(2).tag, class_var_integer);
    EXPECT_EQ(var(2).value, 70000);
    ASSERT_EQ(var(3).tag, class_var_string);
    EXPECT_STREQ(var(3).text.get(), "say \"hi\"");
    EXPECT_EQ(var(4).ref, class_lookup_by_name("MARAVEL"));
    EXPECT_EQ(var(5).values, (std::vector<int16_t>{1, -2, 3}));
    const class_var& list = var(6);
    ASSERT_EQ(list.tag, class_var_list);
    ASSERT_EQ(list.elements.size(), 2u);
    EXPECT_EQ(list.elements[0].value, 7);
    const class_var& inner = list.elements[1];
    ASSERT_EQ(inner.tag, class_var_structure);
    ASSERT_EQ(inner.elements.size(), 2u);
    EXPECT_STREQ(inner.elements[0].text.get(), "in");
    EXPECT_EQ(inner.elements[1].ref, class_lookup_by_name("CARGO2"));
    EXPECT_EQ(c->parents.front(), class_lookup_by_name("SMALL_CRAFT"));
}

// Every sound the game's own code names is in the sound set and loads into
// the sound device; the music streams from the working folder.
TEST_F(DataBuilder, TheDemoSoundsLoadIntoTheSoundDevice) {
    fs::path work = demo_and_parse_setup();
    qvtest::ScopedCwd cwd(work);
    platform::set_sound_output(platform::sound_output::loopback);
    sound_resource_set = resfs_open("RESLIB5A.RES");
    ASSERT_NE(sound_resource_set, 0);
    {
        sndDevice device;
        ASSERT_TRUE(device.is_on());
        for (const char* name :
             {"WIND_HEAVY.WAV", "RAIN.WAV", "THUNDER_HEAVY.WAV", "gun2.wav", "turret.wav", "SHIP_CHATTER1.WAV",
              "SHIP_CHATTER2.WAV", "SHIP_CHATTER3.WAV", "SHIP_CHATTER4.WAV", "GUN4.WAV", "JETPACK_ON.WAV", "CC_ENGINE_ON1.WAV",
              "PLAYER_O2_REBREATHER2.WAV", "PLAYER_O2_REBREATHER.WAV", "NAVAL_ENGINE_ON1.WAV", "NAVAL_ENGINE_ON2.WAV",
              "NAVAL_ENGINE_ON4.WAV", "VEHICLE_ENGINE_ON2.WAV", "FIGHTER_ENGINE_ON_PLANET1.WAV",
              "FIGHTER_ENGINE_ON_PLANET2.WAV", "FIGHTER_ENGINE_ON_SPACE1.WAV", "BEEP07.WAV", "BEEP02.WAV",
              "MEDIKIT_START.WAV", "MEDIKIT_MID.WAV", "fe10.wav", "ZRV83ICM.WAV", "ZRV82ONO.WAV", "ZRV88DTO.WAV",
              "ZRV86WTO.WAV", "ZRV28.WAV", "ZRV01ASC.WAV", "ZRV04AST.WAV", "ZRV001AMP.WAV", "ZRV001BM.WAV"}) {
            std::unique_ptr<sndBuffer> b(device.load(name, snd_load_positional));
            EXPECT_TRUE(b) << name;
        }
        std::unique_ptr<sndBuffer> music(device.load((work / "soundfx/music/MAIN_THEME.OGG").c_str(), snd_load_stream));
        ASSERT_TRUE(music);
        EXPECT_EQ(music->play(false), 0);
    }
    sound_resource_set = 0;
    platform::set_sound_output(platform::sound_output::device);
}

// The demo scenario: each region loads with its mission objects, their texts,
// states and scripts; the objectives and their HQ lines read from the same
// files, under the commander's scenario name and the server's.
TEST_F(DataBuilder, TheDemoScenarioLoadsWithItsMissionObjects) {
    demo_and_parse_setup();
    gamedata_set = resfs_open("RESLIB1A.RES");
    ASSERT_NE(gamedata_set, 0);
    objdefs_load(gamedata_set, "objdefs.dat");
    class_load(gamedata_set, "objclass.dat");
    ASSERT_EQ(resource_read_or_exit(gamedata_set, "connect.dat", connect_read), true);
    GfxCon console;
    Gfx* saved = gfx;
    gfx = &console;
    auto state = std::make_unique<GAMER_CLASS>();
    gamer = state.get();
    for (const char* scenario : {"cmdr_R0000", "MP0000"}) {
        SCOPED_TRACE(scenario);
        std::strcpy(gamer->scenario_file, scenario);
        std::map<int, dynamic*> made;
        for (int i = 0; i < region_count; ++i) {
            region_load(&regions[i], true, false);
            for (dynamic* d = dynamic_resolve(regions[i].objects); d; d = dynamic_resolve(d->next))
                made[d->script_id_main] = d;
        }
        // With Skarn Spire, the Warden, the Courier, the four parked craft, the
        // minelayer, the sweeper, Lantern Hold's infirmary, stores, two pads,
        // three marines and two boarders, the outpost's rover, the cloaked
        // Wraith and the allied Outrider.
        ASSERT_EQ(made.size(), 25u);
        // The Wraith starts fully cloaked with its cloak tactics byte as the
        // file gives it (4: it drops the cloak to fire).
        EXPECT_EQ(int(made[2071]->cloak_tactics), 4);
        EXPECT_EQ(int(made[2071]->cloak_state), 2);
        EXPECT_EQ(int(made[2072]->cloak_state), 0);
        for (int id = 2061; id <= 2069; ++id)
            EXPECT_EQ(region_from_handle(made[id]->region)->name(), std::string("VERGEZ")) << id;
        EXPECT_EQ(region_from_handle(made[2070]->region)->name(), std::string("OrrinPrime"));
        auto text = [](platform::handle32 h) { return std::string(reinterpret_cast<const char*>(block_bytes(h).data())); };
        EXPECT_EQ(text(made[2048]->custom_name), "Lantern Hold");
        EXPECT_EQ(region_from_handle(made[2048]->region)->name(), std::string("VERGEZ"));
        EXPECT_EQ(region_from_handle(made[2051]->region)->name(), std::string("DEEPZ"));
        EXPECT_EQ(int{made[2050]->shield}, muldiv_sat(made[2050]->shield_max, 80, 100));
        EXPECT_EQ(int{made[2049]->race}, 2);
        for (int id : {2049, 2050}) {
            const std::span<const uint8_t> script = block_bytes(made[id]->script);
            EXPECT_EQ(script.back(), 0xDD);
            EXPECT_EQ(script_find_start(script), 0);
            const long block = script_find_objective_block(script);
            ASSERT_GT(block, 0);
            EXPECT_EQ(uint32_t{made[id]->handler_start}, uint32_t(block + 1));
            EXPECT_EQ(script_i16(script, size_t(block) + 1), 1);  // objective 1's block
        }
        mis_load_objectives();
        ASSERT_EQ(mission_objectives.objectives.size(), 2u);
        EXPECT_STREQ(script_string(mission_objectives.objectives[0].lines[1]), "Find them and destroy both.");
        mis_load_debris();
        EXPECT_EQ(int{regions[1].wing_count}, 1);
        EXPECT_EQ(location_debris.size(), 1u);
        EXPECT_EQ(minute_event_queue != nullptr, true);
        events_free_all(minute_event_queue);
        location_debris.clear();
        region_set_wing_count(regions[1], 0);
        mission_objectives_free();
        script_strings_free();
        region_unload_all();
    }
    gamer = nullptr;
    while (group_flush_one()) {
    }
    connect_free();
    object_handles_reset();
    gfx = saved;
    gamedata_set = 0;
}

// Each broken source stops the build with an error before anything is written.
// The rectangles of icon sheet 1 that the HUD samples (u1, u2, v1, v2):
// mode and page buttons, status lamps and the radar display's lamps.
constexpr int hud_sheet1_rects[][4] = {
    {98, 125, 136, 148},  {162, 189, 136, 148}, {130, 157, 136, 148}, {194, 221, 136, 148}, {130, 157, 148, 160},
    {98, 125, 148, 160},  {226, 253, 104, 116}, {2, 29, 136, 148},    {66, 93, 136, 148},   {34, 61, 136, 148},
    {162, 189, 168, 180}, {226, 253, 136, 148}, {130, 157, 168, 180}, {34, 61, 116, 128},   {34, 61, 168, 180},
    {66, 93, 168, 180},   {98, 125, 117, 128},  {98, 125, 168, 180},  {160, 192, 72, 84},   {128, 160, 72, 84},
    {32, 64, 104, 116},   {224, 256, 72, 84},   {192, 224, 72, 84},   {64, 96, 104, 116},   {96, 128, 104, 116},
    {2, 29, 116, 128},    {194, 221, 104, 116}, {162, 189, 104, 116}, {130, 157, 104, 116},
};

// Pixels with some alpha in the sheet's columns x1..x2 - 1 and rows y1..y2 - 1.
int lit_pixels(const bitmap& b, int x1, int x2, int y1, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            uint32_t p;
            std::memcpy(&p, b.row[size_t(y)] + size_t(x) * 4, 4);
            n += (p >> 24) != 0;
        }
    return n;
}

TEST_F(DataBuilder, TheHudArtCoversEverythingTheHudSamplesAndEverySkyHasItsPictures) {
    demo_and_parse_setup();
    int art_set = resfs_open("RESLIB3.RES"), sky_set = resfs_open("RESLIB4.RES");
    auto span = [](const std::string& s) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    std::string error;
    std::unique_ptr<bitmap, void (*)(bitmap*)> sheet1(
        tga_read(span(load(art_set, "icons1.tga")), "icons1.tga", BITMAP_FORMAT_8888, 0, &error), bitmap_delete);
    ASSERT_NE(sheet1, nullptr) << error;
    ASSERT_EQ(sheet1->width, 256);
    ASSERT_EQ(sheet1->rows, 256);
    for (const auto& r : hud_sheet1_rects) {
        SCOPED_TRACE(testing::Message() << r[0] << ".." << r[1] << ", " << r[2] << ".." << r[3]);
        EXPECT_LE(r[1], sheet1->width);
        EXPECT_LE(r[3], sheet1->rows);
        // The label lies within the texels the HUD draws, clear of the edges.
        EXPECT_GT(lit_pixels(*sheet1, r[0] + 2, r[1] - 1, r[2] + 2, r[3] - 1), 8);
        EXPECT_EQ(lit_pixels(*sheet1, r[0], r[1] + (r[1] < 256), r[2], r[3] + 1),
                  lit_pixels(*sheet1, r[0] + 2, r[1] - 1, r[2] + 2, r[3] - 1));
    }

    // Sheet 2: the lamp cells (32 x 32, rows 8 to 21 shown) and the two gun sights.
    std::unique_ptr<bitmap, void (*)(bitmap*)> sheet2(
        tga_read(span(load(art_set, "icons2.tga")), "icons2.tga", BITMAP_FORMAT_8888, 0, &error), bitmap_delete);
    ASSERT_NE(sheet2, nullptr) << error;
    for (int cell = 0; cell < 30; ++cell) {
        const int x = cell % 8 * 32, y = cell / 8 * 32;
        EXPECT_GT(lit_pixels(*sheet2, x + 2, x + 31, y + 9, y + 22), 30) << cell;
        EXPECT_EQ(lit_pixels(*sheet2, x, x + 32, y, y + 32), lit_pixels(*sheet2, x + 2, x + 31, y + 9, y + 22))
            << cell;
    }
    EXPECT_GT(lit_pixels(*sheet2, 0, 64, 192, 256), 100);
    EXPECT_GT(lit_pixels(*sheet2, 64, 128, 192, 256), lit_pixels(*sheet2, 0, 64, 192, 256));

    // Flares: bright in the middle, black at the corner.
    for (const char* name : {"flare3.bmp", "flare4.bmp", "flare6.bmp"}) {
        std::unique_ptr<bitmap, void (*)(bitmap*)> flare(
            bmp_read(span(load(art_set, name)), name, BITMAP_FORMAT_8888, 0, &error), bitmap_delete);
        ASSERT_NE(flare, nullptr) << name << ": " << error;
        uint32_t corner, middle;
        std::memcpy(&corner, flare->row[0], 4);
        std::memcpy(&middle, flare->row[size_t(flare->rows / 2)] + size_t(flare->width / 2) * 4, 4);
        EXPECT_EQ(corner & 0xFFFFFF, 0u) << name;
        EXPECT_GT(middle & 0xFF, 0x30u) << name;
    }

    const int foot_set = resfs_open("RESLIB2.RES");
    // The on-foot HUD: item icons of their two sizes with a silhouette, the
    // optic masks black outside a clear quarter disc about the lower right
    // corner, the map face and the three caret sprites.
    const struct {
        const char* name;
        int w, h;
    } foot_art[] = {{"zs10ico.tga", 128, 64}, {"wristlaserico.tga", 128, 64}, {"grenadeico.tga", 48, 48},
                    {"apmico.tga", 48, 48},   {"jetpackico.tga", 48, 48},     {"armorico.tga", 48, 48},
                    {"mask01.tga", 256, 256}, {"mask04.tga", 256, 256}};
    for (const auto& a : foot_art) {
        std::unique_ptr<bitmap, void (*)(bitmap*)> b(
            tga_read(span(load(foot_set, a.name)), a.name, BITMAP_FORMAT_8888, 0, &error), bitmap_delete);
        ASSERT_NE(b, nullptr) << a.name << ": " << error;
        EXPECT_EQ(b->width, a.w) << a.name;
        EXPECT_EQ(b->rows, a.h) << a.name;
        EXPECT_GT(lit_pixels(*b, 0, b->width, 0, b->rows), 100) << a.name;
        if (a.w != 256) continue;
        EXPECT_EQ(lit_pixels(*b, 0, 2, 0, 2), 4) << a.name;
        EXPECT_EQ(lit_pixels(*b, 200, 256, 200, 256), 0) << a.name;
    }
    std::unique_ptr<bitmap, void (*)(bitmap*)> carets(
        bmp_read(span(load(foot_set, "caret.bmp")), "caret.bmp", BITMAP_FORMAT_8888, 0, &error), bitmap_delete);
    ASSERT_NE(carets, nullptr) << error;
    ASSERT_EQ(carets->width, 256);
    ASSERT_EQ(carets->rows, 64);
    auto lit_rgb = [](const bitmap& b, int x1, int x2, int y1, int y2) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) {
                uint32_t p;
                std::memcpy(&p, b.row[size_t(y)] + size_t(x) * 4, 4);
                n += (p & 0xFFFFFF) != 0;
            }
        return n;
    };
    for (const auto& r : {std::array<int, 4>{62, 112, 0, 29}, {119, 167, 0, 29}, {169, 251, 0, 56}})
        EXPECT_GT(lit_rgb(*carets, r[0], r[1], r[2], r[3]), 100) << r[0];
    EXPECT_EQ(lit_rgb(*carets, 0, 60, 0, 64), 0);
    std::unique_ptr<bitmap, void (*)(bitmap*)> map(
        bmp_read(span(load(foot_set, "fphudmap.bmp")), "fphudmap.bmp", BITMAP_FORMAT_8888, 0, &error), bitmap_delete);
    ASSERT_NE(map, nullptr) << error;
    EXPECT_EQ(map->width, 128);
    EXPECT_GT(lit_rgb(*map, 0, 128, 0, 128), 5000);

    // Every sky of the regions: six faces, a cube map and a skybox.ini line.
    std::string ini = load(sky_set, "skybox.ini");
    for (const char* sky : {"orrin", "calder"}) {
        for (const char* suffix : {"_BK", "_FR", "_LF", "_RT", "_DN", "_UP"}) {
            std::string file = load(sky_set, (std::string(sky) + suffix + ".png").c_str());
            gpu::decoded_image image;
            ASSERT_TRUE(gpu::decode_image(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image, &error))
                << sky << suffix << ": " << error;
            EXPECT_EQ(image.width, image.height);
        }
        std::string cube = load(sky_set, (std::string(sky) + ".dds").c_str());
        gpu::dds_image image;
        ASSERT_TRUE(gpu::dds_read(reinterpret_cast<const uint8_t*>(cube.data()), cube.size(), image, &error)) << sky;
        EXPECT_EQ(image.kind, gpu::dds_kind::cube);
        EXPECT_EQ(image.faces, 6);
        EXPECT_NE(ini.find(std::string(sky) + " "), std::string::npos) << ini;
    }
}

// The builder's exit code and all it printed.
struct builder_run {
    int code = -1;
    std::string output;
};
builder_run run_builder_for_output(const std::vector<std::string>& args) {
    std::string command = "'" + builder + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    builder_run run;
    FILE* out = popen((command + " 2>&1").c_str(), "r");
    if (!out) return run;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) run.output.append(buffer, n);
    const int status = pclose(out);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A copy of the demo data with text appended to one source, which the
// builder must refuse without writing anything, naming the source and what
// is wrong with it. Only the modules that read that source run (and what
// they need); every error must be the broken source's, so a module left out
// by mistake would show.
struct broken_source {
    const char* what;
    const char* file;
    const char* appended;
    const char* error;  // part of the message about the appended text
};
// A build of `modules` of `data` into the new folder `work`, which must
// fail without writing, with `error` in its messages and every message
// naming `file` of the data folder (or the folder `file` is in).
void expect_build_refused(const char* what, const char* modules, const fs::path& data, const fs::path& work,
                          std::string_view file, const char* error) {
    const builder_run run = run_builder_for_output({"--only", modules, data.string(), work.string()});
    EXPECT_EQ(run.code, 1) << what << "\n" << run.output;
    EXPECT_FALSE(fs::exists(work)) << what;
    EXPECT_NE(run.output.find(error), std::string::npos) << what << "\n" << run.output;
    const std::string named = "data/" + std::string(file.substr(0, file.find('/')));
    std::string_view rest = run.output;
    for (size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
        const std::string_view line = rest.substr(0, end);
        if (!line.starts_with("qvdatabuild: ")) EXPECT_TRUE(line.starts_with(named)) << what << ": " << line;
    }
}

void expect_refused(const char* modules, std::span<const broken_source> cases) {
    for (const broken_source& b : cases) {
        qvtest::TempDir src;
        fs::path data = copy_of_demo_data(src);
        append(data / b.file, b.appended);
        expect_build_refused(b.what, modules, data, src.path() / "work", b.file, b.error);
    }
}

TEST_F(DataBuilder, BrokenClassSourcesWriteNothing) {
    const broken_source cases[] = {
        {"unknown key", "objects.txt", "[definition X.3D]\nclass_type fighter\nmax_sped 5\n", "unknown key \"max_sped\""},
        {"an animation moving no bone", "animations.txt", "[animations NEEDLE.3D]\nanim Spin 4 tail x 5\n", "the animation Spin moves nothing: tail is no bone or node of the model"},
        {"an animation of a model that is not made", "animations.txt", "[animations NOBODY.3D]\nanim A 4 x y 5\n", "models.txt makes no model NOBODY.3D in RESLIB4"},
        {"value out of range", "objects.txt", "[definition X.3D]\nclass_type fighter\nweapon_kind 300\n", "\"weapon_kind\": 300 does not fit the field"},
        {"missing parent", "objects.txt", "[class ORPHAN]\nid 9\nparents NOBODY\n", "there is no class NOBODY"},
        {"class id taken", "objects.txt", "[class TWIN]\nid 1101\n", "the class id 1101 is taken"},
        {"abstract definition 0", "objects.txt", "[class ZERO]\nid 9\ndefinition NOTHING.3D\n", "definition 0 cannot back a class: object type 0 means abstract"},
        {"bad variable", "objects.txt", "[class V]\nid 9\nvar 1 list [ number 1\n", "a ']' is missing"},
    };
    expect_refused("objects,animations", cases);
}

TEST_F(DataBuilder, BrokenRegionAndTextSourcesWriteNothing) {
    const broken_source cases[] = {
        {"unterminated quote", "regions.txt", "[region \"Open\n", "a quoted text without its closing quote"},
        {"unknown link", "regions.txt", "[location \"Lost\"]\nkind jump_point\nlinks \"Nowhere\"\n", "there is no region Nowhere"},
        {"planet key on a jump point", "regions.txt", "[location \"J\"]\nkind jump_point\nday_minutes 5\n", "\"day_minutes\" belongs to planets, moons and bodies"},
        {"a field without its radius", "regions.txt", "[location \"F\"]\nkind anomaly\nmodel \"FLUX.3D\"\n", "planets, moons, bodies and fields need a \"body_radius\" above 0 and at most 3.4e32 (their object's radius in millions of units)"},
        {"a planet's radius past a float's range", "regions.txt",
         "[location \"P\"]\nkind planet\nmodel \"FLUX.3D\"\nbody_radius 1e300\n", "planets, moons, bodies and fields need a \"body_radius\" above 0 and at most 3.4e32 (their object's radius in millions of units)"},
        {"a '{' the reader would drop", "text/LANGUAGE.txt", "T_BRACE \"a {b} c\"\n", "T_BRACE: a text cannot hold '{'"},
        {"key twice in another case", "text/LANGUAGE.txt", "please_wait \"again\"\n", "please_wait is given twice"},
        {"key only in a translation", "text/ITALIAN.txt", "T_NEW \"nuovo\"\n", "T_NEW is not a key of the base language"},
        {"non-ASCII text", "text/LANGUAGE.txt", "T_ACCENT \"caf\xc3\xa9\"\n", "T_ACCENT: texts are printable ASCII"},
        {"unknown language", "text/KLINGON.txt", "X \"y\"\n", "is no language the game knows (LANGUAGE, GERMAN, FRENCH, SPANISH, ITALIAN, RUSSIAN, LANG6 .. LANG9)"},
    };
    expect_refused("regions,languages", cases);
}

TEST_F(DataBuilder, BrokenProfileSourcesWriteNothing) {
    const broken_source cases[] = {
        {"power for a system the carrier has none of", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\npower 99 5\n",
         "the carrier cannot power system 99 at 5"},
        {"a start zone longer than its field", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\n"
         "start_zone \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\n", "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\" does not fit its start field"},
        {"a guest's name longer than its field", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\n"
         "guest \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\n", "\"guest\" takes a quoted name of 1 to 19 plain characters"},
        {"more prisoners than detention holds", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\nprisoners 11\n", "the carrier has room for 10 prisoners"},
        {"a fighter the carrier does not have out", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\nfighter_away 9\n", "the carrier has no fighter 9 with a pilot"},
        {"the commander dead", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\ndead 0\n", "\"dead\" value 1 is not a number 1..236"},
        {"a placeholder dead", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\ndead 16\n", "slot 16 holds nobody alive to die"},
    };
    expect_refused("profiles", cases);
}

// The crew's start state and the player log, split off to keep each table's
// whole builds short.
TEST_F(DataBuilder, BrokenCrewStateAndLogSourcesWriteNothing) {
    const broken_source cases[] = {
        {"a log entry at hour 24", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\n"
         "log_entry 0 24 0 \"T\" \"text\"\n", "\"log_entry\" takes DAY HOUR MINUTE \"TITLE\" \"TEXT\""},
        {"a log entry without its text", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\nlog_entry 0 1 0 \"T\"\n", "\"log_entry\" takes DAY HOUR MINUTE \"TITLE\" \"TEXT\""},
        {"a placeholder in the medical bay", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\npatient 16 50\n", "slot 16 holds nobody alive to treat"},
        {"a placeholder irradiated", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\nirradiated 16\n", "slot 16 holds nobody alive to fall ill"},
        {"a fighter the carrier does not have offline", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\nfighter_offline 9\n", "the carrier has no fighter 9 to take offline"},
    };
    expect_refused("profiles", cases);
}

// The load-out's start state: units the carrier does not have, a drone
// whose ten cargo entries are taken, a placeholder on transporter duty.
TEST_F(DataBuilder, BrokenLoadOutSourcesWriteNothing) {
    const broken_source cases[] = {
        {"a fighter the carrier does not have lost", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\nfighter_destroyed 9\n", "the carrier has no fighter 9 to lose"},
        {"a shuttle the carrier does not have carrying a vehicle", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\nvehicle_carried 3 0\n", "the carrier has no shuttle 3 to carry unit 0"},
        {"an eleventh item in a drone", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\n"
         "drone_cargo 0 1 1\ndrone_cargo 0 2 1\ndrone_cargo 0 3 1\ndrone_cargo 0 4 1\ndrone_cargo 0 5 1\n"
         "drone_cargo 0 6 1\ndrone_cargo 0 7 1\ndrone_cargo 0 8 1\ndrone_cargo 0 9 1\ndrone_cargo 0 10 1\n"
         "drone_cargo 0 11 1\n", "drone 0 has no room for item 11"},
        {"cargo in a drone the carrier does not have", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\ndrone_cargo 15 1 1\n", "the carrier has no drone 15 to hold cargo"},
        {"more than 999 of one item in a drone", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\n"
         "drone_cargo 0 1 999\ndrone_cargo 0 1 1\n", "drone 0 holds more than 999 of item 1"},
        {"a placeholder on the transporter", "profiles.txt",
         "[profile 8]\nname \"X\"\nasset \"Maravel fleet carrier\"\nasset_name \"Y\"\ntransporter_crew 16\n", "slot 16 holds nobody alive to stand on the transporter"},
    };
    expect_refused("profiles", cases);
}

TEST_F(DataBuilder, BrokenSetAndTableSourcesWriteNothing) {
    const broken_source cases[] = {
        {"set names that hold each other", "setup.txt", "[set XRESLIB2]\nform folder\nabout \"x\"\n", "hold one another, so the game could not tell them apart"},
        {"set name with a line word", "setup.txt", "[set ARCHIVE9]\nform folder\nabout \"x\"\n", "\"ARCHIVE9\" is no set name: upper-case letters, digits and '_', at most 32, without the words archive, directory or include"},
        {"unknown form", "setup.txt", "[set EXTRA]\nform tarball\nabout \"x\"\n", "\"form\" is folder or zip, not tarball"},
        {"loadout row of two numbers", "tables/LOADOUTS.INI", "1,2\n", "a loadout row is ten item numbers separated by commas"},
        {"a table the game does not read", "tables/EXTRA.INI", "x\n", "is not a data table the game reads"},
        {"a weapon mode count past the slots", "tables/ITEMMGR.INI", "WEAPON { DESC { X; -1; a; b; 9 } }\n", "DESC: mode count 9 is not 0 to 4"},
    };
    expect_refused("tables", cases);
}

TEST_F(DataBuilder, BrokenSoundSourcesWriteNothing) {
    const broken_source cases[] = {
        {"unknown wave", "sounds.txt", "[tone X.WAV]\nwave triangle\nnotes 440 1\n", "wave must be sine, square, saw or noise, not \"triangle\""},
        {"a note without its length", "sounds.txt", "[tone X.WAV]\nnotes 440\n", "notes must be pairs of frequency and length"},
        {"a frequency past half the rate", "sounds.txt", "[tone X.WAV]\nnotes 12000 1\n", "note 1 needs a frequency of 0 to 11025 Hz and a length above 0"},
        {"music of more than a minute", "sounds.txt", "[music X.OGG]\nnotes 440 30 440 31\n", "a sound of the demo set lasts at most 60 seconds"},
        {"speech that is not ASCII", "sounds.txt", "[speech X.WAV]\ntext \"caf\xc3\xa9\"\n", "text must be printable ASCII of at most 200 characters"},
        {"a sound for no set", "sounds.txt", "[tone X.WAV]\nset RESLIB9\nnotes 440 1\n", "set RESLIB9 is not a resource set of setup.txt"},
        {"a voice read as an option", "sounds.txt", "[voices v]\nspeaker A \"-w\" 40\n", "\"speaker\" is a code of up to 8 characters, an espeak-ng voice and a pitch 0-99"},
        {"a pitch past 99", "sounds.txt", "[voices v]\nspeaker A en 100\n", "\"speaker\" is a code of up to 8 characters, an espeak-ng voice and a pitch 0-99"},
        {"chatter of no speaker set", "sounds.txt", "[chatter X*.WAV]\nvoices none\ntext \"Hi\"\n", "no speaker set none"},
        {"chatter without the speaker's place", "sounds.txt",
         "[voices v]\nspeaker A en 40\n[chatter X.WAV]\nvoices v\ntext \"Hi\"\n", "expected [chatter NAME] with one '*' for the speaker's code"},
    };
    expect_refused("sounds", cases);
}

TEST_F(DataBuilder, BrokenModelSourcesWriteNothing) {
    const broken_source cases[] = {
        {"model of no definition", "models.txt", "[model GHOST.3D]\n[node A]\n", "no definition of objects.txt and no location of regions.txt uses the model GHOST.3D"},
        {"model without nodes", "models.txt", "[model DUD.3D]\n", "the model DUD.3D has no node"},
        {"node parent given later", "models.txt", "[model DUD.3D]\n[node A]\n[node B]\nparent C\n[node C]\n", "the parent node C is not given before it"},
        {"tag without a point", "models.txt", "[model DUD.3D]\n[node A]\ntag \"/COCKPIT\"\n", "a tag is \"TEXT\" and one or more points X Y Z"},
        {"bone of a plain model", "models.txt", "[model DUD.3D]\nbone a - 0 0 0\n[node A]\n", "only a skinned model has bones"},
        {"flat box", "models.txt", "[model DUD.3D]\n[node A]\nsize 1 0 1\n", "\"size\" is three lengths above 0"},
    };
    expect_refused("models", cases);
}

// Broken art sources stop the build the same way (a test of their own:
// each case is a whole build).
TEST_F(DataBuilder, BrokenArtSourcesWriteNothing) {
    const broken_source cases[] = {
        {"a label with a character of no glyph", "art/icons1.txt", "label 0 30 0 12 \"a\"\n", "the label has a character without a glyph or does not fit its rectangle"},
        {"a label outside its sheet", "art/icons1.txt", "label 250 280 0 12 \"X\"\n", "the rectangle does not lie inside the sheet"},
        {"a glyph row of four pixels", "art/font.txt", "glyph % \"####\" \"...\" \"...\" \"...\" \"...\"\n", "a glyph row is three of '#' and '.'"},
        {"a flare without its glow", "art/flares.txt", "[flare flare9.bmp]\nsize 8\n", "\"glow\" is missing"},
        {"an icon of no known shape", "art/foot.txt", "icon x.tga spoon \"X\"\n", "the shape is none of pistol, rifle, heavy, launcher, grenade, mine, pack, armour"},
        {"a portrait colour past 255", "art/portraits.txt", "portrait X.BMP 256 0 0 \"X\"\n", "\"portrait\" value 256 is no integer from 0 to 255"},
        {"a portrait label too long", "art/portraits.txt", "portrait X.BMP 1 2 3 \"ABCDEFGHIJKLMNOPQ\"\n", "the label has a character without a glyph or does not fit the portrait"},
    };
    expect_refused("art", cases);
}

// One build with three faults in the effect textures' source: each is
// reported against its own line, and nothing is written.
TEST_F(DataBuilder, EffectTexturesRefuseUnknownPrimitivesOddSizesAndRepeatedNamesByLine) {
    qvtest::TempDir src;
    const fs::path data = copy_of_demo_data(src), source = data / "art" / "effects.txt";
    const std::string text = qvtest::read_file(source);
    const int last = int(std::count(text.begin(), text.end(), '\n'));  // the appended text starts 2 lines on
    append(source, "[texture spark9.tga]\nsize 32\nglimmer 1 2 3\n"
                   "[texture spark10.tga]\nsize 48\nsprite 1 1 0\n"
                   "[texture particle_fire1.tga]\nsize 32\nsprite 1 1 0\n");
    const fs::path work = src.path() / "work";
    const builder_run run = run_builder_for_output({"--only", "art", data.string(), work.string()});
    EXPECT_EQ(run.code, 1);
    const std::string& output = run.output;
    const std::string file = "data/art/effects.txt:";
    for (const std::string& expected :
         {file + std::to_string(last + 4) + ": unknown primitive \"glimmer\"",
          file + std::to_string(last + 6) + ": the size is no power of two",
          file + std::to_string(last + 8) + ": the texture particle_fire1.tga is drawn twice"})
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
    EXPECT_FALSE(fs::exists(work));
}

TEST_F(DataBuilder, BrokenFrontendPicturesWriteNothing) {
    const broken_source cases[] = {
        {"an unknown step", "frontend/shell.txt", "[picture x.bmp]\nsize 4 4\nsparkle 1\n", "unknown step \"sparkle\""},
        {"a set the device does not look in", "frontend/shell.txt", "[picture x.bmp]\nset RESLIB3\nsize 4 4\n", "the set is RESLIB1A, RESLIB4 or RESLIB2"},
        {"a text without its quotes", "frontend/shell.txt", "[picture x.bmp]\nsize 8 8\ntext 0 0 10 0xffffff left X\n", "\"text\" is X Y SIZE COLOUR ALIGN \"TEXT\""},
        {"a picture twice in its set", "frontend/shell.txt", "[picture exit.bmp]\nsize 4 4\n", "RESLIB1A already holds exit.bmp (made from data/frontend/shell.txt)"},
    };
    expect_refused("frontend-art", cases);
}

// Broken mission sources stop the build the same way (a test of their own:
// each case is one whole build).
TEST_F(DataBuilder, BrokenMissionSourcesWriteNothing) {
    const broken_source cases[] = {
        {"mission object of no class", "missions/orrin.txt", "[object 3000 \"VERGEZ\"]\nclass GHOST\n", "\"class\" names a class with a definition, not GHOST"},
        {"mission object of an abstract class", "missions/orrin.txt", "[object 3000 \"VERGEZ\"]\nclass CRAFT\n", "\"class\" names a class with a definition, not CRAFT"},
        {"mission id twice in a region", "missions/orrin.txt", "[object 2048 \"VERGEZ\"]\nclass CARGO1\n", "the region has mission id 2048 twice"},
        {"unknown action", "missions/orrin.txt", "[object 3000 \"VERGEZ\"]\nclass CARGO1\n[script]\nwarp 1\n", "no action is named warp"},
        {"operand out of range", "missions/orrin.txt", "[object 3000 \"VERGEZ\"]\nclass CARGO1\n[script]\nflag1 300 self\n", "flag1: operand 1 is out of range"},
        {"open condition", "missions/orrin.txt", "[object 3000 \"VERGEZ\"]\nclass CARGO1\n[script]\nblock 0\non start\nif 3 1 0\n", "a condition is still open at the end of its handler"},
        {"debris of no location", "missions/orrin.txt", "[debris \"Nowhere\"]\nitem 1 2 3 4 5\n", "a debris block is [debris \"LOCATION\"] of a location of regions.txt"},
        {"objective in no region", "missions/orrin.txt", "[objective 3]\nregion \"Nowhere\"\n", "there is no region Nowhere"},
    };
    expect_refused("missions", cases);
}

TEST_F(DataBuilder, ABaseNameOccursOncePerSetAndRegionsNeedNulspace) {
    {
        qvtest::TempDir src;
        fs::path data = copy_of_demo_data(src);
        fs::create_directories(data / "files" / "RESLIB1A");
        fs::copy_file(data / "setup.txt", data / "files" / "RESLIB1A" / "OBJCLASS.DAT");
        expect_build_refused("a table given as a file too", "objects,files", data, src.path() / "work",
                             "files/RESLIB1A/OBJCLASS.DAT", "RESLIB1A already holds objclass.dat");
    }
    {
        qvtest::TempDir src;
        fs::path data = copy_of_demo_data(src);
        // The nulspace block alone goes: the regions after it stay.
        std::string regions = qvtest::read_file(data / "regions.txt");
        const size_t nulspace = regions.find("[region \"nulspace\"]");
        ASSERT_NE(nulspace, std::string::npos);
        regions.erase(nulspace, regions.find("[region", nulspace + 1) - nulspace);
        fs::remove(data / "regions.txt");
        src.write("data/regions.txt", regions);
        expect_build_refused("no nulspace", "regions", data, src.path() / "work", "regions.txt", "NULLSPACE region not found");
    }
}

TEST_F(DataBuilder, SetFoldersKeepOnlyWhatTheBuildMakesAndTheWorkingFolderKeepsTheRest) {
    qvtest::TempDir src;
    fs::path data = copy_of_demo_data(src);
    src.write("data/files/RESLIB2/sky.ini", "[sky]\n");
    fs::path work = src.path() / "work";
    // The first build only lays the set folders down (the files module puts
    // sky.ini there); the whole build over them is the one under test.
    ASSERT_EQ(platform::wait_process(
                  platform::start_process({builder, "--only", "files", data.string(), work.string()})),
              0);
    EXPECT_EQ(qvtest::read_file(work / "reslib2" / "sky.ini"), "[sky]\n");

    src.write("work/reslib2/stale.ini", "old");
    src.write("work/qvconfig.ini", "[config]\n");  // the player's own file
    fs::remove(data / "files" / "RESLIB2" / "sky.ini");
    ASSERT_EQ(run_builder(data, work), 0);
    EXPECT_FALSE(fs::exists(work / "reslib2" / "stale.ini"));
    EXPECT_FALSE(fs::exists(work / "reslib2" / "sky.ini"));
    EXPECT_TRUE(fs::exists(work / "qvconfig.ini"));
}

TEST_F(DataBuilder, TheDemoProfilesLoad) {
    fs::path work = demo_and_parse_setup();
    {
        qvtest::ScopedCwd cwd(work);
        gamedata_set = resfs_open("RESLIB1A.RES");
        ASSERT_NE(gamedata_set, 0);
        assets_load(gamedata_set);
        game_folder = work.string();
        auto state = std::make_unique<GAMER_CLASS>();
        gamer = state.get();
        EXPECT_EQ(state->load_game(0), 0);
        EXPECT_STREQ(state->name, "Ilse Varrow");
        EXPECT_STREQ(state->asset_name, "CSV Tarrant Reach");
        EXPECT_EQ(state->location_list()->count(), 109);
        // Its message log covers several game days: a date record for each,
        // three records for each entry.
        const std::string log = qvtest::read_file(work / "save" / "player.log");
        EXPECT_EQ(std::count(log.begin(), log.end(), '['), 4);
        EXPECT_NE(log.find(std::string("    21:05 - Commission\0", 23)), std::string::npos);
        EXPECT_EQ(log.back(), '\0');
        // The shuttle profile's first shuttle has its marines aboard and carries a ground vehicle.
        state = std::make_unique<GAMER_CLASS>();
        gamer = state.get();
        ASSERT_EQ(state->load_game(2), 0);
        int aboard = 0;
        for (int n = 0; n < 20; ++n)
            if (const int slot = state->find_sc_crew(0, n); slot != 255 && state->person(slot)->location_id == 75)
                ++aboard;
        EXPECT_EQ(aboard, 3);
        EXPECT_EQ(state->sc[0].oc, 0);
        // The crew profile: a guest and two prisoners aboard, the second
        // fighter out with its crew seated, a system engineer dead.
        state = std::make_unique<GAMER_CLASS>();
        gamer = state.get();
        ASSERT_EQ(state->load_game(9), 0);
        EXPECT_EQ(state->count_guests(), 1);
        EXPECT_STREQ(state->person_name(117), "Doran Vesk");
        EXPECT_EQ(state->count_prisoners(), 2);
        EXPECT_EQ(int{state->fc[1].status}, int{craft_deployed});
        ASSERT_NE(state->pilot(state->find_fc_pilot(1)), nullptr);
        EXPECT_EQ(state->pilot(state->find_fc_pilot(1))->location_id, 60);
        EXPECT_TRUE(state->person_flags(18) & person_dead);
        // The damaged carrier's profile: patients in the medical bay, one
        // infected and one radiated, a dead pilot and an offline fighter.
        state = std::make_unique<GAMER_CLASS>();
        gamer = state.get();
        ASSERT_EQ(state->load_game(5), 0);
        for (int slot : {18, 19, 80}) {
            EXPECT_EQ(state->person_duty(slot), duty_code::medibay) << slot;
            EXPECT_EQ(state->person(slot)->location_id, 17) << slot;
        }
        EXPECT_EQ(state->person(80)->health, 45);
        EXPECT_TRUE(state->person_flags(18) & person_infected);
        EXPECT_TRUE(state->person_flags(19) & person_radiated);
        EXPECT_TRUE(state->person_flags(10) & person_dead);
        EXPECT_EQ(int{state->fc[2].status}, int{craft_offline});
        // Its load-out: ordnance, probes and mines in store and launchers,
        // the lost fourth fighter's bay free with a spare in store, the
        // first shuttle's vehicle and drone, the drone's cargo, the
        // transporter's crew.
        EXPECT_EQ(int{state->items[257]}, 6);
        EXPECT_EQ(int{state->carrier_weapon_item(1)}, 257);
        EXPECT_EQ(int{state->probe_item(6)}, 197);
        EXPECT_EQ(int{state->pod_states[6]}, 6);
        EXPECT_EQ(int{state->carrier_extra_weapon_item(9)}, 289);
        EXPECT_EQ(int{state->fc[3].status}, int{craft_destroyed});
        EXPECT_EQ(std::count(std::begin(state->fc_bays), std::end(state->fc_bays), 3), 0);
        EXPECT_GT(int{state->items[168]}, 0);
        EXPECT_EQ(int{state->sc[0].oc}, 0);
        EXPECT_EQ(int{state->sc[0].drone}, 0);
        EXPECT_EQ(int{state->drones[0].items[0]}, 2);
        EXPECT_EQ(int{state->drones[0].counts[1]}, 5);
        for (int slot : {81, 82, 83}) EXPECT_EQ(state->person_duty(slot), duty_code::transporter) << slot;
        gamer = nullptr;
        state.reset();
        game_folder.clear();
        gamedata_free();
    }
}

// The demo carrier's reactor powers its weapons, its turret array and its
// flight deck with room to spare: a hit that halves the reactor's core
// leaves every one of them powered (the balance lowers nothing).
TEST_F(DataBuilder, TheDemoCarrierKeepsItsWeaponsPoweredWhenDamageHalvesItsReactor) {
    fs::path work = demo_and_parse_setup();
    qvtest::ScopedCwd cwd(work);
    gamedata_set = resfs_open("RESLIB1A.RES");
    ASSERT_NE(gamedata_set, 0);
    assets_load(gamedata_set);
    game_folder = work.string();
    auto state = std::make_unique<GAMER_CLASS>();
    gamer = state.get();
    ASSERT_EQ(state->load_game(0), 0);
    constexpr int weapons = 7, turret_array = 10, launch_control = 14;
    constexpr int reactor_core = 54;  // the component whose condition cuts the reactor's output
    state->reactor_output = 100;      // the reactor started, as the world's start starts it
    // The weapons powered for a launch, as the carrier's fire control asks.
    state->change_power(state->power_index_of(weapons), 5 - state->system_power(weapons));
    ASSERT_EQ(state->system_power(weapons), 5);
    state->components[reactor_core].condition = 50;
    state->balance_power();
    EXPECT_GE(state->power_balance(), 0);
    for (const int system : {weapons, turret_array, launch_control})
        EXPECT_EQ(state->system_power(system), 5) << "system " << system;
    gamer = nullptr;
    state.reset();
    game_folder.clear();
    gamedata_free();
}

TEST(DataBuilderCommandLine, WrongArgumentsAreRefused) {
    EXPECT_EQ(platform::wait_process(platform::start_process({builder})), 2);
    EXPECT_EQ(platform::wait_process(platform::start_process({builder, "/no/such/folder", "/tmp/x"})), 2);
}

}  // namespace
