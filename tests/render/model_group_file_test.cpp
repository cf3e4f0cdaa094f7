// Model group files: the entries of the text (the count governs, damaged and
// hostile texts stop cleanly), and the placed models and names read from the
// primary resource set with a missing model left as a null entry.
#include "render/model/model_group_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/gfx_con.h"
#include "render/model/model.h"
#include "render/model/model_writer.h"
#include "tests/render/log_capture.h"
#include "tests/support/box_node.h"
#include "tests/support/test_support.h"

namespace {

// An entry reads as a file word with an optional tag after a colon, then rotation x y z, then
// position x y z. So the first model turns 90 degrees about y and stands at z 10, and the second,
// untagged, stands at (5, 0, -5). SetUp writes the same text to base.3dg, so a change here also
// changes what the loading test expects.
const char* const example = "2 { hull.3D:a 0 90 0 0 0 10 } { tower.3D 0 0 0 5 0 -5 }";

std::vector<std::string> files_of(const std::vector<model_group_entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.file);
    return out;
}

TEST(ModelGroupParse, TheCountGovernsAndTheTextBoundsTheReading) {
    const auto two = model_group_parse(example);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].file, "hull.3D");
    EXPECT_EQ(two[0].tag, "a");
    EXPECT_EQ(two[0].rotation.y, 90.f);
    EXPECT_EQ(two[0].position.z, 10.f);
    EXPECT_EQ(two[1].tag, "");
    EXPECT_EQ(two[1].position.x, 5.f);
    EXPECT_EQ(two[1].position.z, -5.f);

    // One character over the longest file word accepted. The case that drops its first character
    // has 259 and must parse in full.
    const std::string long_name(260, 'x');
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> files;
        bool logged;  // the reading stopped before the count
    } cases[] = {
        {"fewer counted than written", "1 { a.3D 0 0 0 1 2 3 } { b.3D 0 0 0 0 0 0 }", {"a.3D"}, false},
        {"braces glued to words and numbers", "2 {a.3D 0 0 0 1 2 3} {\tb.3D:t 1 2 3 4 5 6}", {"a.3D", "b.3D"}, false},
        {"text around the entries", "1 base { a.3D 1.5 -2e1 0 0 0 0 trailing } more", {"a.3D"}, false},
        {"ends inside the second entry", "3 { a.3D 0 0 0 1 2 3 } { b.3D 0 0", {"a.3D"}, true},
        {"ends before the closing brace", "1 { a.3D 0 0 0 1 2 3", {}, true},
        {"no opening brace left", "5 { a.3D 0 0 0 1 2 3 }", {"a.3D"}, true},
        {"a number is a word", "2 { a.3D 0 0 0 1 2 3 } { b.3D 0 zero 0 1 2 3 }", {"a.3D"}, true},
        {"a file word over 259 characters", "2 { a.3D 0 0 0 0 0 0 } { " + long_name + " 0 0 0 0 0 0 }", {"a.3D"}, true},
        {"a file word of 259 characters", "1 { " + long_name.substr(1) + " 0 0 0 0 0 0 }", {long_name.substr(1)}, false},
        {"a negative count", "-2 { a.3D 0 0 0 1 2 3 }", {}, false},
        {"no count", "{ a.3D 0 0 0 1 2 3 }", {}, false},
        {"a huge count", "2147483647 { a.3D 0 0 0 1 2 3 }", {"a.3D"}, true},
        {"empty", "", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so a line logged by one case cannot satisfy the next. A
        // negative or absent count asks for no entries and logs nothing, while a positive count
        // that the text cannot meet does log.
        LogCapture log;
        EXPECT_EQ(files_of(model_group_parse(c.text, "g.3dg")), c.files);
        EXPECT_EQ(log.contains("Model group g.3dg:"), c.logged) << log.text();
    }
    LogCapture log;
    // The text ends inside the second entry, so one whole entry of the four counted is reported.
    model_group_parse("4 { a.3D 0 0 0 1 2 3 } { b.3D", "cut.3dg");
    EXPECT_TRUE(log.contains("after 1 of 4 entries")) << log.text();
}

class ModelGroupFiles : public ::testing::Test {
protected:
    // The order matters: the files and the resource setup must be in place before GfxCon opens the
    // set, and gfx can be switched once the console exists.
    void SetUp() override {
        for (const char* name : {"hull.3D", "tower.3D"}) {
            model_desc d;
            // The box bears its file's name, so getMeshName tells which file a loaded model came
            // from.
            d.root = qvtest::box_node(name, 1);
            auto bytes = model_file_bytes(d);
            ASSERT_TRUE(bytes.has_value());
            dir.write(std::string("models/") + name, std::string(bytes->begin(), bytes->end()));
        }
        dir.write("models/base.3dg", example);
        // The middle name has no file behind it. The last entry stands at x 2 to show that loading
        // went on past the gap.
        dir.write("models/gap.3dg", "3 { hull.3D 0 0 0 1 0 0 } { missing.3D 0 0 0 0 0 0 } { tower.3D 0 0 0 2 0 0 }");
        resfs_parse_setup_text("[resource]\narchive=reslib4\ndirectory=models\\\ninclude=*.*\n", dir.str());
        console = std::make_unique<GfxCon>();  // opens RESLIB4, the primary set
        saved = gfx;
        gfx = console.get();
        nodes = zrModel::liveNodes();
    }
    void TearDown() override {
        // A test has to free its models before it returns, or this count differs from the one
        // taken in SetUp.
        EXPECT_EQ(zrModel::liveNodes(), nodes);
        // The global is put back before the console it pointed to is destroyed.
        gfx = saved;
        console.reset();
        resfs_static_tear_down();
    }
    // The caller owns the loaded models. Deleting a null entry does nothing, so a list with gaps
    // can be passed.
    static void free_all(std::vector<zrModel*>& models) {
        for (zrModel* m : models) delete m;
        models.clear();
    }

    qvtest::TempDir dir;
    std::unique_ptr<GfxCon> console;
    Gfx* saved = nullptr;
    size_t nodes = 0;
};

TEST_F(ModelGroupFiles, TheExampleGivesTwoPlacedModelsAndTheirNames) {
    // No real count is -1, so a call that left the variable unwritten would show.
    int count = -1;
    std::vector<zrModel*> models = model_load_instances("base.3dg", &count);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(models.size(), 2u);
    ASSERT_NE(models[0], nullptr);
    ASSERT_NE(models[1], nullptr);
    EXPECT_EQ(models[0]->getMeshName(), std::string("hull.3D"));
    EXPECT_EQ(models[0]->rotation.y, 90.f);
    zrVector p;
    models[0]->getPosition(&p);
    EXPECT_EQ(p.z, 10.f);
    // Turned 90 degrees about y: the model's x axis now points along -z.
    EXPECT_NEAR(models[0]->localMatrix.m[0], 0.f, 1e-6f);
    EXPECT_NEAR(models[0]->localMatrix.m[2], -1.f, 1e-6f);
    EXPECT_NEAR(models[0]->localMatrix.m[14], 10.f, 1e-6f);
    EXPECT_EQ(models[1]->getMeshName(), std::string("tower.3D"));
    EXPECT_EQ(models[1]->localMatrix.m[12], 5.f);
    EXPECT_EQ(models[1]->localMatrix.m[14], -5.f);
    EXPECT_EQ(models[1]->localMatrix.m[0], 1.f);
    free_all(models);

    count = -1;
    // The file was written as base.3dg, so this also checks that the lookup ignores case. The
    // names come back as strings, with nothing to free.
    EXPECT_EQ(model_load_instance_names("BASE.3DG", &count), (std::vector<std::string>{"hull.3D", "tower.3D"}));
    EXPECT_EQ(count, 2);
}

TEST_F(ModelGroupFiles, AMissingModelIsANullEntryAndAMissingFileNothing) {
    LogCapture log;
    int count = -1;
    std::vector<zrModel*> models = model_load_instances("gap.3dg", &count);
    ASSERT_EQ(count, 3);
    ASSERT_EQ(models.size(), 3u);
    EXPECT_NE(models[0], nullptr);
    EXPECT_EQ(models[1], nullptr);
    ASSERT_NE(models[2], nullptr);
    EXPECT_EQ(models[2]->localMatrix.m[12], 2.f);  // the entries after it still load
    EXPECT_TRUE(log.contains("Can't load instance\nmissing.3D\n")) << log.text();
    free_all(models);
    // The name of the missing model still takes its place in the list, although no model can be
    // loaded for it.
    EXPECT_EQ(model_load_instance_names("gap.3dg", &count).size(), 3u);

    // The cast gives the braced list a single element type; with a bare nullptr the type could not
    // be deduced.
    for (const char* absent : {"nothing.3dg", "", static_cast<const char*>(nullptr)}) {
        count = -1;
        EXPECT_TRUE(model_load_instances(absent, &count).empty());
        EXPECT_EQ(count, 0);
        count = -1;
        EXPECT_TRUE(model_load_instance_names(absent, &count).empty());
        EXPECT_EQ(count, 0);
    }
}

}  // namespace
