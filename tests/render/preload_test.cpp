// Model preloading: the disk folder's model files or the 22 person models,
// kept loaded so the game's later loads share their meshes; the loading
// screen's calls in order, with and without the screen being there.
#include "render/model/preload.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/gfx_con.h"
#include "render/model/model.h"
#include "render/model/model_writer.h"
#include "render/services.h"
#include "tests/support/box_node.h"
#include "tests/support/test_support.h"

namespace {

// Small box models are written to a temporary folder and mounted as a resource set, with a console
// device put in place of the global one. The tests then run the preloaders and compare three
// things: the global model lists, the size of the shared mesh cache, and the screen calls recorded
// while loading. Those lists, the cache and the live node count outlast a single test, so the
// fixture notes the last two at the start and checks at the end that freeing the lists brings them
// back.
struct screen_call {
    std::string text;
    // Empty when the caller passed null, which stays distinct from an empty string.
    std::optional<std::string> corner;
    bool loadingMode;
    size_t loaded;  // models in either list when the screen was shown
    bool operator==(const screen_call&) const = default;
};
std::vector<screen_call> screens;

// Reads the globals at the moment of the call, so the recorded count tells whether the screen came
// before or after a load. Null text becomes "" because a std::string can't be built from a null
// pointer.
void record_screen(const char* text, const char* corner) {
    screens.push_back({text ? text : "", corner ? std::optional<std::string>(corner) : std::nullopt,
                       gfx->loadingMode, preloaded_models.size() + preloaded_person_models.size()});
}

// Gives a root box and one child box, so each file adds two meshes to the cache.
std::string model_bytes(const std::string& name) {
    model_desc d;
    d.root = qvtest::box_node(name, 1);
    d.root.children.push_back(qvtest::box_node(name + "_part", 0.5f, {2, 0, 0}));
    auto bytes = model_file_bytes(d);
    return std::string(bytes->begin(), bytes->end());
}

class Preload : public ::testing::Test {
protected:
    void SetUp() override {
        // Byte order: "B.3d", "a.3D", "pilot_male.3d"; "notes.txt" and the
        // folder "sub.3d" are not models.
        for (const char* name : {"a.3D", "B.3d", "pilot_male.3d"}) dir.write(std::string("models/") + name, model_bytes(name));
        dir.write("models/notes.txt", "not a model");
        dir.write("models/sub.3d/x", "");
        // The pilot already lies in models/, so people/ gets the rest of the list. Both
        // directories are in the same set, and the person preloader finds the pilot there by its
        // bare name.
        for (const char* name : person_model_files)
            if (std::string(name) != "pilot_male.3d") dir.write(std::string("people/") + name, model_bytes(name));
        resfs_parse_setup_text(
            "[resource]\narchive=reslib4\ndirectory=models\\\ninclude=*.*\ndirectory=people\\\ninclude=*.*\n",
            dir.str());
        console = std::make_unique<GfxCon>();
        saved = gfx;
        gfx = console.get();
        preload_working_folder = dir.str();
        render_import.showLoadingScreen = record_screen;
        screens.clear();
        // Taken as baselines because both counts are process-wide; the tests check differences,
        // not absolute sizes.
        cacheBefore = mesh_cache_size();
        nodesBefore = zrModel::liveNodes();
    }
    void TearDown() override {
        // The lists are global, so they must be emptied before the counts are compared and while
        // the console device is still current.
        free_preloaded_models();
        free_preloaded_person_models();
        EXPECT_EQ(mesh_cache_size(), cacheBefore);
        EXPECT_EQ(zrModel::liveNodes(), nodesBefore);
        render_import.showLoadingScreen = nullptr;
        preload_working_folder.clear();
        // Restored before the console is destroyed, so the global never points at a dead device.
        gfx = saved;
        console.reset();
        resfs_static_tear_down();
    }

    qvtest::TempDir dir;
    std::unique_ptr<GfxCon> console;
    Gfx* saved = nullptr;
    size_t cacheBefore = 0;
    size_t nodesBefore = 0;
};

TEST_F(Preload, TheFolderIsLoadedOnceAndLaterLoadsShareItsMeshes) {
    preload_models();
    ASSERT_EQ(preloaded_models.size(), 3u);
    EXPECT_EQ(preloaded_models[0]->getMeshName(), std::string("B.3d"));
    EXPECT_EQ(preloaded_models[2]->getMeshName(), std::string("pilot_male.3d"));
    EXPECT_FALSE(gfx->loadingMode);
    // Three files of two meshes each.
    EXPECT_EQ(mesh_cache_size(), cacheBefore + 6);

    // After each load the screen names the file that comes next.
    const std::string text = msgtree_lookup("PRELOADING_MODELS");
    // Nothing is shown before the first load, so B.3D never appears as a corner text. The last
    // call has no next file and passes null.
    EXPECT_EQ(screens, (std::vector<screen_call>{{text, "A.3D", true, 1}, {text, "PILOT_MALE.3D", true, 2},
                                                 {text, std::nullopt, true, 3}}));

    // The game's own loads, in any spelling, read no mesh bodies.
    for (const char* spelling : {"a.3D", "A.3D", "models\\a.3d"}) {
        SCOPED_TRACE(spelling);
        zrModel again(spelling);
        ASSERT_NE(again.getMesh(), nullptr);
        EXPECT_EQ(again.getMesh(), preloaded_models[1]->getMesh());
        EXPECT_EQ(again.getChild(0)->getMesh(), preloaded_models[1]->getChild(0)->getMesh());
        // One reference is the preloaded model's and one is this copy's. The copy dies at the end
        // of each pass, so the count is 2 again for the next spelling.
        EXPECT_EQ(again.getMesh()->refCount, 2);
        EXPECT_EQ(mesh_cache_size(), cacheBefore + 6);
    }

    // Freed, the cache entries go; preloading again makes them anew.
    free_preloaded_models();
    EXPECT_TRUE(preloaded_models.empty());
    EXPECT_EQ(mesh_cache_size(), cacheBefore);
    preload_models();
    ASSERT_EQ(preloaded_models.size(), 3u);
    EXPECT_EQ(mesh_cache_size(), cacheBefore + 6);
    // Only the new preloaded model holds the mesh; a higher count would mean a reference survived
    // the freeing.
    EXPECT_EQ(preloaded_models[1]->getMesh()->refCount, 1);
    EXPECT_TRUE(preloaded_models[1]->getMesh()->geometryBuilt);
}

TEST_F(Preload, ThePersonModelsLoadInOrderWithTheScreenBeforeEach) {
    preload_person_models();
    ASSERT_EQ(preloaded_person_models.size(), size_t(person_model_count));
    ASSERT_EQ(screens.size(), size_t(person_model_count));
    std::string previous;
    for (int i = 0; i < person_model_count; ++i) {
        SCOPED_TRACE(person_model_files[i]);
        std::string upper = person_model_files[i];
        // The cast matters because toupper is undefined for negative char values.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(screens[size_t(i)].corner, upper);
        // The first call sees 0 models and the last sees one fewer than the full list, unlike the
        // folder preloader, whose first call already sees 1.
        EXPECT_EQ(screens[size_t(i)].loaded, size_t(i));  // shown before the load
        EXPECT_TRUE(screens[size_t(i)].loadingMode);
        EXPECT_EQ(preloaded_person_models[size_t(i)]->getMeshName(), std::string(person_model_files[i]));
    }
    EXPECT_EQ(person_model_files[0], std::string("marine_infantry.3d"));
    EXPECT_EQ(person_model_files[21], std::string("officer_to.3d"));
    EXPECT_FALSE(gfx->loadingMode);
    free_preloaded_person_models();
    EXPECT_TRUE(preloaded_person_models.empty());
    EXPECT_EQ(mesh_cache_size(), cacheBefore);
}

TEST_F(Preload, WithoutTheScreenOrTheFolderPreloadingStillRuns) {
    render_import.showLoadingScreen = nullptr;
    preload_models();
    EXPECT_EQ(preloaded_models.size(), 3u);
    // Emptied so that the three models just loaded can't blur the check on the missing folder.
    free_preloaded_models();

    preload_working_folder = (dir.path() / "nowhere").string();
    preload_models();
    EXPECT_TRUE(preloaded_models.empty());

    // A file the resource sets lack still gives an (empty) model.
    dir.write("elsewhere/Models/ghost.3d", "");
    // This folder is outside the directories named in the setup text, so the listing finds
    // ghost.3d but the resource lookup doesn't. Its parent is spelled Models here and models in
    // SetUp, and both must be found.
    preload_working_folder = (dir.path() / "elsewhere").string();
    preload_models();
    ASSERT_EQ(preloaded_models.size(), 1u);
    // The entry is kept even though it has no mesh, so code walking the list must allow for null.
    EXPECT_EQ(preloaded_models[0]->getMesh(), nullptr);
}

}  // namespace
