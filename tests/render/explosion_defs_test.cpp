// The explosion definitions: the file's lines and sections, each sprite
// line's fields, and the tags a definition puts on the matching nodes
// (sizes, centres, effect kinds, replacing, the section's end).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/render.h"
#include "tests/render/console_models.h"
#include "tests/support/box_node.h"

namespace {

explosion_def_file xpl_file(const std::string& text) { return explosion_def_file::from_text(text.data(), text.size()); }

// A box node of half extents `h` (not a cube), at `at`.
model_node_desc xpl_box(const std::string& name, vec3f h, vec3f at = {0, 0, 0}) {
    // The helper's box has half size 1, so multiplying each corner by h gives the wanted half
    // extents. The position `at` belongs to the node, so the bounds stay symmetric about zero.
    model_node_desc n = qvtest::box_node(name, 1, at);
    for (vec3f& p : n.mesh.positions) p = {p.x * h.x, p.y * h.y, p.z * h.z};
    n.mesh.boundsMin = {-h.x, -h.y, -h.z};
    n.mesh.boundsMax = {h.x, h.y, h.z};
    return n;
}

class ExplosionDefs : public ConsoleModels {
protected:
    // The model must go before the base class compares the live node and mesh cache counts with
    // those from SetUp; one still held would fail that check.
    void TearDown() override {
        model.reset();
        ConsoleModels::TearDown();
    }
    // A root box 4 x 4 x 4 centred at (0, 1, 2) in its space, with a child
    // "hull" 30 x 10 x 20 at (5, 0, 0) and a child "fin".
    zrModel* ship() {
        model_desc d;
        d.root = xpl_box("root", {2, 2, 2});
        // The corners move while the root node stays at the origin, so the node's origin and the
        // middle of its box are different points.
        for (vec3f& p : d.root.mesh.positions) p = {p.x, p.y + 1, p.z + 2};
        d.root.mesh.boundsMin = {-2, -1, 0};
        d.root.mesh.boundsMax = {2, 3, 4};
        d.root.children.push_back(xpl_box("hull", {15, 5, 10}, {5, 0, 0}));
        d.root.children.push_back(xpl_box("fin", {1, 1, 1}, {0, 3, 0}));
        model = qvtest::load_model(d, "xpl.3D");
        model->updateTransforms(0);
        return model.get();
    }
    static std::vector<const zrTag*> tags_of(const zrModel* node) {
        std::vector<const zrTag*> out;
        for (int i = 0; i < node->getTagCount(); ++i) out.push_back(node->getTag(i));
        return out;
    }
    std::unique_ptr<zrModel> model;
};

// The tag text keeps its own commas: the first row gives size 40 and everything from ANIMATE on as
// text. The effect field splits at its points into model, kind and mod. An unknown kind such as
// flames keeps both names with kind 0, while a missing part drops both. Of the flags tried only 1
// counts as set; 0, 2, a letter and an empty field do not.
TEST(ExplosionDefLines, FieldsByTheFirstFourCommas) {
    struct Row {
        const char* line;
        bool valid;
        const char* node;
        const char* size;
        int kind;
        const char* model;
        const char* mod;
        bool flag;
        const char* text;
    } rows[] = {
        {",40,,0,ANIMATE-xplode,1,0,0,16", true, "", "40", 0, "", "", false, "ANIMATE-xplode,1,0,0,16"},
        {"hull,,fx.shockwave.big,0,ANIMATE-xplode,1,1,0,16", true, "hull", "", 2, "fx", "big", false,
         "ANIMATE-xplode,1,1,0,16"},
        {",,fx.shockwave3d.a,1,T", true, "", "", 3, "fx", "a", true, "T"},
        {",,fx.smoke.a,,T", true, "", "", 4, "fx", "a", false, "T"},
        {",,fx.sparks.a,2,T", true, "", "", 5, "fx", "a", false, "T"},
        {",,fx.flames.a,0,T", true, "", "", 0, "fx", "a", false, "T"},
        {",,fx.shockwave,0,T", true, "", "", 0, "", "", false, "T"},        // one point: no effect
        {",,.shockwave.a,0,T", true, "", "", 0, "", "", false, "T"},        // empty model
        {",,fx.shockwave.,0,T", true, "", "", 0, "", "", false, "T"},       // empty mod
        {"a,b,c,d,", true, "a", "b", 0, "", "", false, ""},
        {"hull,20,fx.smoke.a", false, "", "", 0, "", "", false, ""},          // three commas
        {"", false, "", "", 0, "", "", false, ""},
    };
    for (const Row& r : rows) {
        explosion_def_line line;
        ASSERT_EQ(explosion_def_parse_line(r.line, line), r.valid) << r.line;
        if (!r.valid) continue;
        EXPECT_EQ(line.node, r.node) << r.line;
        EXPECT_EQ(line.size, r.size) << r.line;
        EXPECT_EQ(line.effect_kind, r.kind) << r.line;
        EXPECT_EQ(line.effect_model, r.model) << r.line;
        EXPECT_EQ(line.effect_mod, r.mod) << r.line;
        EXPECT_EQ(line.centre_flag, r.flag) << r.line;
        EXPECT_EQ(line.tag_text, r.text) << r.line;
    }
    // Effect names count up to 31 characters.
    const std::string longName(40, 'm');
    explosion_def_line line;
    // Model and mod are cut separately, after the split: were the whole field cut to 31 characters
    // first, the mod would be lost.
    ASSERT_TRUE(explosion_def_parse_line(",," + longName + ".smoke." + longName + ",0,T", line));
    EXPECT_EQ(line.effect_model, std::string(31, 'm'));
    EXPECT_EQ(line.effect_mod, std::string(31, 'm'));
}

TEST(ExplosionDefFile, LinesAndSections) {
    // The last line counts even without a line feed. The 300 characters are cut to the line limit
    // and the rest is dropped; carried over, it would make an eighth line.
    const explosion_def_file f =
        xpl_file("; head\r\n[Fighter.XPL] trailing\r\n,1,,0,A\r\n\r\n[other]\n" + std::string(300, 'x') + "\n[open");
    ASSERT_EQ(f.lines.size(), 7u);
    EXPECT_EQ(f.lines[2], ",1,,0,A");   // the carriage return goes with the feed
    EXPECT_EQ(f.lines[3], "\r");        // a line of a carriage return alone still ends a section
    EXPECT_EQ(f.lines[5].size(), explosion_def_line_max);
    EXPECT_EQ(f.find_section("fighter.xpl"), 2);
    EXPECT_EQ(f.find_section("OTHER"), 5);
    EXPECT_EQ(f.find_section("open"), -1);  // no "]"
    EXPECT_EQ(f.find_section(nullptr), -1);
    // A new header ends the section before it, and so does a line that starts with a space or a
    // tab, even if it holds a full definition.
    for (const char* end : {"", "\r", "[next]", " hull,1,,0,A", "\tx"})
        EXPECT_TRUE(explosion_def_ends_section(end)) << end;
    EXPECT_FALSE(explosion_def_ends_section(";comment"));
}

TEST_F(ExplosionDefs, ARootLineAddsOneSquareSpriteToTheRootOnly) {
    zrModel* m = ship();
    const explosion_def_file f = xpl_file("[fighter.xpl]\n,40,,0,ANIMATE-xplode,1,0,0,16\n");
    EXPECT_EQ(m->applyExplosionDefinition(f, "Fighter.xpl", false), 0);
    ASSERT_EQ(m->getTagCount(), 1);
    EXPECT_EQ(m->getChild(0)->getTagCount(), 0);
    const zrTag* t = m->getTag(0);
    EXPECT_EQ(t->kind, TAG_ANIMATE);
    EXPECT_STREQ(t->animationName(), "xplode");
    EXPECT_EQ(t->pointCount, 4);
    EXPECT_EQ(t->colour, 0xFFFCFC54u);
    EXPECT_EQ(t->effectKind(), 0);
    // Size 40 puts the corners 20 from the middle, flat in x and z. With flag 0 the middle is the
    // node's origin, although the root's box is centred at (0, 1, 2).
    const zrVector corners[4] = {{20, 0, 20}, {-20, 0, 20}, {-20, 0, -20}, {20, 0, -20}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(t->points[i].x, corners[i].x) << i;
        EXPECT_FLOAT_EQ(t->points[i].y, corners[i].y) << i;
        EXPECT_FLOAT_EQ(t->points[i].z, corners[i].z) << i;
    }
    // Flag 1 moves a root sprite to the y and z of the tree's box centre.
    m->removeExplosionTags();
    EXPECT_EQ(m->applyExplosionDefinition(xpl_file("[f]\n,2,,1,ANIMATE-xplode,1,0,0,16\n"), "f", false), 0);
    zrVector a, b;
    m->getTransformedBounds(&a, &b);
    const zrTag* c = m->getTag(0);
    // x does not follow the box: the corner is at 1, half of size 2. The hull reaches from -10 to
    // 20 in x, so a centre taken there as well would add 5.
    EXPECT_FLOAT_EQ(c->points[0].x, 1.0f);
    EXPECT_FLOAT_EQ(c->points[0].y, (a.y + b.y) / 2);
    EXPECT_FLOAT_EQ(c->points[0].z, (a.z + b.z) / 2 + 1);
}

TEST_F(ExplosionDefs, ANamedLineTakesTheNodesMeanExtentAndItsEffect) {
    zrModel* m = ship();
    // HULL finds the node named hull, so case does not matter. The empty size field asks for the
    // size of the node's own box.
    const explosion_def_file f = xpl_file("[x]\nHULL,,fx.shockwave.big,0,ANIMATE-xplode,1,1,0,16\n");
    ASSERT_EQ(m->applyExplosionDefinition(f, "x", false), 0);
    EXPECT_EQ(m->getTagCount(), 0);
    zrModel* hull = m->getChild(0);
    ASSERT_EQ(hull->getTagCount(), 1);
    const zrTag* t = hull->getTag(0);
    // (30 + 10 + 20) / 3 = 20 across, centred on hull's mesh box.
    EXPECT_FLOAT_EQ(t->points[0].x, 10.0f);
    EXPECT_FLOAT_EQ(t->points[0].z, 10.0f);
    // The hull's offset of 5 in x does not enter: the points are in the node's own space.
    EXPECT_FLOAT_EQ(t->points[2].x, -10.0f);
    EXPECT_EQ(t->effectKind(), 2);
    EXPECT_STREQ(t->effectModel, "fx");
    EXPECT_STREQ(t->label, "big");
    EXPECT_EQ(m->getChild(1)->getTagCount(), 0);
}

TEST_F(ExplosionDefs, ReplacingKeepsOneSetAndAddingDoublesIt) {
    zrModel* m = ship();
    const explosion_def_file f = xpl_file("[x]\n,10,,0,ANIMATE-xplode,1,0,0,16\nfin,2,,0,ANIMATE-xplsmall,1,0,0,16\n");
    zrTag keep;
    parseTag(&keep, "ANIMATE-glow,1,0,0,16");
    m->addTag(&keep);
    // The root's counts include the glow tag. Replacing removes the earlier explosion tags before
    // it adds, so a second run stays at 2 and 1. Adding gives 3 and 2, and the last replace clears
    // both sets at once.
    struct Step {
        bool replace;
        int root, fin;
    } steps[] = {{true, 2, 1}, {true, 2, 1}, {false, 3, 2}, {true, 2, 1}};
    for (const Step& s : steps) {
        ASSERT_EQ(m->applyExplosionDefinition(f, "x", s.replace), 0);
        EXPECT_EQ(m->getTagCount(), s.root);
        EXPECT_EQ(m->getChild(1)->getTagCount(), s.fin);
    }
    EXPECT_STREQ(m->getTag(0)->animationName(), "glow");  // no "xpl" in its text: kept
}

TEST_F(ExplosionDefs, TheSectionEndsAtAnEmptyLineAndSkipsWhatItCannotRead) {
    zrModel* m = ship();
    // Four lines are passed over without ending section a: a comment, one with three commas, one
    // with none and one naming no node of the tree. The sprite of size 2 is added, then the empty
    // line stops the reading before size 3 and section b. Half the size, 1, shows below which line
    // was used.
    const explosion_def_file f = xpl_file(
        "[a]\n;,1,,0,ANIMATE-xplode,1,0,0,16\n,1,,0\nno commas\nnobody,1,,0,ANIMATE-xplode,1,0,0,16\n"
        ",2,,0,ANIMATE-xplode,1,0,0,16\n\n,3,,0,ANIMATE-xplode,1,0,0,16\n[b]\n,4,,0,ANIMATE-xplode,1,0,0,16\n");
    ASSERT_EQ(m->applyExplosionDefinition(f, "a", false), 0);
    const std::vector<const zrTag*> tags = tags_of(m);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_FLOAT_EQ(tags[0]->points[0].x, 1.0f);
    for (int i = 0; i < m->getChildCount(); ++i) EXPECT_EQ(m->getChild(i)->getTagCount(), 0);
    // A definition that is not there changes nothing.
    EXPECT_EQ(m->applyExplosionDefinition(f, "missing", true), 1);
    EXPECT_EQ(m->getTagCount(), 1);
    EXPECT_EQ(m->applyExplosionDefinition(xpl_file(""), "a", true), 1);
}

}  // namespace
