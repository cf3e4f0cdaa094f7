// The object class tree: objclass.dat written and read back, lookups, the
// variable search through the parents, concrete descendants, and bad files.
#include "gamedata/class_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "gamedata/objdefs.h"
#include "gamedata/objdefs_writer.h"
#include "gamedata/class_writer.h"
#include "tests/support/test_support.h"

namespace {

using V = class_var_desc;

std::vector<uint8_t> bytes_of(const std::vector<class_desc>& classes) {
    std::optional<std::vector<uint8_t>> bytes = class_file_bytes(classes);
    EXPECT_TRUE(bytes);
    return bytes.value_or(std::vector<uint8_t>{});
}

void load(const std::vector<class_desc>& classes) {
    std::string error = class_read(bytes_of(classes), "objclass.dat");
    ASSERT_EQ(error, "");
}

// Enough object definitions for the classes of a test (class_check and the
// type lookups compare with them).
void load_objdefs(int count) {
    std::vector<objdefs_file_entry> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) entries[static_cast<size_t>(i)].name = "MODEL" + std::to_string(i) + ".3D";
    ASSERT_EQ(objdefs_read(*objdefs_file_bytes(entries, 0), "objdefs.dat"), "");
}

// Fatal paths write qvFatalError.log into the current folder: keep it in a
// scratch folder.
class ClassTree : public testing::Test {
protected:
    void TearDown() override {
        class_free_all();
        objdefs_free();
    }
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
};

void expect_same(const class_var& got, const class_var_desc& want, const std::string& where) {
    SCOPED_TRACE(where);
    ASSERT_EQ(got.tag, want.tag);
    switch (want.tag) {
    case class_var_number:
        EXPECT_EQ(got.value, static_cast<int16_t>(want.value));
        EXPECT_EQ(got.length, 0);
        break;
    case class_var_list:
    case class_var_structure:
        ASSERT_EQ(got.length, want.elements.size());
        ASSERT_EQ(got.elements.size(), want.elements.size());
        for (size_t i = 0; i < want.elements.size(); ++i)
            expect_same(got.elements[i], want.elements[i], where + "[" + std::to_string(i) + "]");
        break;
    case class_var_enumeration:
        EXPECT_EQ(got.length, want.values.size());
        EXPECT_EQ(got.values, want.values);
        break;
    case class_var_integer:
        EXPECT_EQ(got.value, want.value);
        break;
    case class_var_string:
        EXPECT_EQ(got.length, want.text.size());
        if (want.text.empty())
            EXPECT_EQ(got.text, nullptr);
        else
            EXPECT_STREQ(got.text.get(), want.text.c_str());
        break;
    case class_var_class:
        EXPECT_EQ(got.ref, &class_table[static_cast<size_t>(want.value - 1)]);
        break;
    }
}

// Every tag, nesting, a nameless class, a parent that comes later in the
// file, a class with no variables and negative numbers.
std::vector<class_desc> sample_tree() {
    return {
        {.name = "CRAFT", .id = 100, .object_type = 0, .parents = {}, .vars = {{1, V::number(-5)}, {2, V::integer(-70000)}}},
        {.name = "FIGHTER",
         .id = 101,
         .object_type = 3,
         .parents = {1, 4},  // 4 comes later
         .vars = {{3, V::string("Laser Mk I")},
                  {4, V::string("")},
                  {5, V::enumeration({1, -2, 32767})},
                  {6, V::list({V::structure({V::number(2), V::class_ref(4)}),
                               V::structure({V::number(1), V::list({V::class_ref(2), V::class_ref(1)})})})},
                  {7, V::list({})},
                  {1, V::number(9)}}},
        {.name = "", .id = 102, .object_type = 1, .parents = {1}, .vars = {}},
        {.name = "ARMED THING", .id = 103, .object_type = 0, .parents = {}, .vars = {{8, V::class_ref(3)}}},
    };
}

TEST_F(ClassTree, WrittenFileReadsBackAsWritten) {
    std::vector<class_desc> tree = sample_tree();
    load(tree);
    ASSERT_EQ(class_table.size(), tree.size());
    for (size_t i = 0; i < tree.size(); ++i) {
        const class_entry& got = class_table[i];
        const class_desc& want = tree[i];
        SCOPED_TRACE("class " + std::to_string(i + 1));
        if (want.name.empty())
            EXPECT_EQ(got.name, nullptr);
        else
            EXPECT_STREQ(got.name.get(), want.name.c_str());
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.object_type, want.object_type);
        ASSERT_EQ(got.parent_count(), want.parents.size());
        for (size_t p = 0; p < want.parents.size(); ++p) EXPECT_EQ(got.parents[p], &class_table[want.parents[p] - 1u]);
        size_t n = 0;
        for (const class_var_node* node = got.vars(); node; node = node->next, ++n) {
            ASSERT_LT(n, want.vars.size());
            EXPECT_EQ(node->number, want.vars[n].first);
            expect_same(node->var, want.vars[n].second, "variable " + std::to_string(node->number));
        }
        EXPECT_EQ(n, want.vars.size());
    }
}

TEST_F(ClassTree, LookupsByIdTypeAndName) {
    load(sample_tree());
    EXPECT_EQ(class_find_by_id(102), &class_table[2]);
    EXPECT_EQ(class_find_by_type(3), &class_table[1]);
    EXPECT_EQ(class_find_by_type(0), &class_table[0]);  // the first in table order
    EXPECT_EQ(class_find_by_name("fighter"), &class_table[1]);
    // Blanks in the argument stand for underscores, so a class whose own name
    // holds a blank is never found.
    EXPECT_EQ(class_lookup_by_name("ARMED THING"), nullptr);
    EXPECT_EQ(class_lookup_by_name("ARMED_THING"), nullptr);
    EXPECT_EQ(class_lookup_by_name(""), nullptr);  // the nameless class is never found
    EXPECT_EQ(class_lookup_by_name("FIGHTERS"), nullptr);
}

TEST_F(ClassTree, BlanksInTheArgumentMatchUnderscores) {
    std::string long_name = std::string(300, 'x') + "_END";
    load({{.name = "heavy_fighter", .id = 1, .object_type = 2}, {.name = long_name, .id = 2, .object_type = 3}});
    EXPECT_EQ(class_find_by_name("HEAVY FIGHTER"), &class_table[0]);
    EXPECT_EQ(class_find_by_name("Heavy_Fighter"), &class_table[0]);
    // A name longer than any fixed buffer is compared whole, never cut or overrun.
    EXPECT_EQ(class_find_by_name((std::string(300, 'X') + " end").c_str()), &class_table[1]);
    EXPECT_EQ(class_lookup_by_name(std::string(300, 'x').c_str()), nullptr);
}

TEST_F(ClassTree, FailedLookupsEndTheProgram) {
    load(sample_tree());
    load_objdefs(5);
    EXPECT_EXIT(class_find_by_id(2), testing::ExitedWithCode(1), "No class found for 2");
    EXPECT_EXIT(class_find_by_id(4), testing::ExitedWithCode(1), "Out of range class index 4, \\(max 4\\)");
    EXPECT_EXIT(class_find_by_type(4), testing::ExitedWithCode(1), "No class found for 4\\(MODEL4.3D\\)");
    EXPECT_EXIT(class_find_by_type(5), testing::ExitedWithCode(1), "Out of range class index 5, \\(max 5\\)");
    EXPECT_EXIT(class_find_by_type(-1), testing::ExitedWithCode(1), "Out of range class index -1");
    EXPECT_EXIT(class_find_by_name("NOBODY"), testing::ExitedWithCode(1), "No class found for NOBODY");
}

TEST_F(ClassTree, ElementAccessIsBounded) {
    load(sample_tree());
    const class_var& list = class_find_var(&class_table[1], 6)->var;
    const class_var& first = class_var_list_item(list, 0);
    EXPECT_EQ(class_var_element(first, 1).ref, &class_table[3]);
    EXPECT_EXIT(class_var_list_item(list, 2), testing::ExitedWithCode(255), "Bounds overflow in Class list reference");
    EXPECT_EXIT(class_var_list_item(list, -1), testing::ExitedWithCode(255), "Bounds overflow");
    EXPECT_EXIT(class_var_element(first, 2), testing::ExitedWithCode(255),
                "Element overflow in Class structure reference");
    // A string's length is not an element count.
    const class_var& text = class_find_var(&class_table[1], 3)->var;
    EXPECT_EXIT(class_var_list_item(text, 0), testing::ExitedWithCode(255), "Bounds overflow");
}

// X has parents A and B; A has parents B and E. A recursive search looks at
// X, A, B, E: variable 1 is B's, though E also has one.
TEST_F(ClassTree, VariablesAreFoundInTheOwnListThenDepthFirstThroughTheParents) {
    load({
        {.name = "X", .id = 1, .object_type = 1, .parents = {2, 3}, .vars = {{5, V::number(50)}}},
        {.name = "A", .id = 2, .object_type = 0, .parents = {3, 4}, .vars = {{5, V::number(51)}, {6, V::number(61)}}},
        {.name = "B", .id = 3, .object_type = 0, .parents = {}, .vars = {{1, V::number(31)}}},
        {.name = "E", .id = 4, .object_type = 0, .parents = {}, .vars = {{1, V::number(41)}, {2, V::number(42)}}},
    });
    const class_entry* x = &class_table[0];
    struct {
        int number;
        int value;  // 0: not found
    } cases[] = {{5, 50}, {6, 61}, {1, 31}, {2, 42}, {3, 0}};
    for (auto c : cases) {
        const class_var_node* node = class_find_var(x, c.number);
        if (c.value == 0) {
            EXPECT_EQ(node, nullptr) << c.number;
        } else {
            ASSERT_NE(node, nullptr) << c.number;
            EXPECT_EQ(node->var.value, c.value) << c.number;
        }
    }
    EXPECT_EQ(class_find_var(nullptr, 1), nullptr);
}

// A abstract; B concrete below A; X concrete below B; C abstract below A; Y
// concrete below C and B; Z concrete without parents.
TEST_F(ClassTree, ConcreteDescendantsPassOnlyThroughAbstractParents) {
    load({
        {.name = "A", .id = 1, .object_type = 0},
        {.name = "B", .id = 2, .object_type = 1, .parents = {1}},
        {.name = "X", .id = 3, .object_type = 2, .parents = {2}},
        {.name = "C", .id = 4, .object_type = 0, .parents = {1}},
        {.name = "Y", .id = 5, .object_type = 3, .parents = {4, 2}},
        {.name = "Z", .id = 6, .object_type = 4},
        {.name = "D", .id = 7, .object_type = 0},
    });
    const class_entry* t = class_table.data();
    EXPECT_EQ(t[0].concrete, (std::vector<class_entry*>{&class_table[1], &class_table[4]}));
    EXPECT_EQ(t[3].concrete, (std::vector<class_entry*>{&class_table[4]}));
    EXPECT_TRUE(t[1].concrete.empty());  // concrete classes list none
    EXPECT_TRUE(t[6].concrete.empty());

    EXPECT_TRUE(t[2].derives_from(&t[1]));
    EXPECT_FALSE(t[2].derives_from(&t[0]));  // only through the concrete B
    EXPECT_TRUE(t[4].derives_from(&t[0]));   // through the abstract C
    EXPECT_FALSE(t[0].derives_from(&t[0]));

    EXPECT_EQ(class_pick_concrete_type(1), 1);  // a concrete class gives its own type
    EXPECT_EQ(class_pick_concrete_type(3), 3);  // the one descendant of C
    crt::srand(51);                              // the draws are 205 and then 31600
    EXPECT_EQ(class_pick_concrete_type(0), 3);   // 205 % 2 picks Y
    EXPECT_EQ(class_pick_concrete_type(0), 1);   // 31600 % 2 picks B
    EXPECT_EXIT(class_pick_concrete_type(6), testing::ExitedWithCode(255),
                "Create \"D\" failed - no concreate sub-classes");
}

TEST_F(ClassTree, AboveLogLevelThreeTheConcreteListsAreLogged) {
    std::vector<class_desc> tree = {
        {.name = "A", .id = 1, .object_type = 0},
        {.name = "B", .id = 2, .object_type = 1, .parents = {1}},
        {.name = "C", .id = 3, .object_type = 0},
    };
    for (int level : {3, 4}) {
        program_log = std::tmpfile();
        log_level = level;
        load(tree);
        std::rewind(program_log);
        char text[400] = {};
        size_t n = std::fread(text, 1, sizeof text - 1, program_log);
        std::fclose(program_log);
        program_log = nullptr;
        log_level = 0;
        if (level == 3)
            EXPECT_EQ(n, 0u);
        else
            EXPECT_STREQ(text,
                         "abstract class A (1) has 1 concrete subclass:\n"
                         "B (id = 2)\n"
                         "abstract class C (3) has no concrete subclasses\n");
    }
}

TEST_F(ClassTree, CheckRefusesAClassBuiltFromAMissingDefinition) {
    load({{.name = "A", .id = 1, .object_type = 0}, {.name = "B", .id = 2, .object_type = 3}});
    load_objdefs(4);
    class_check();  // type 3 of 4 definitions
    load_objdefs(3);
    EXPECT_EXIT(class_check(), testing::ExitedWithCode(1), "objclass.dat: class \"B\" \\(2\\) is built from object definition 3");
}

// The raw bytes of a file that a test spoils by hand.
struct raw_file {
    byte_writer out;
    raw_file& u16(uint16_t v) { return out.u16(v), *this; }
    raw_file& text(const char* t) {
        out.i16(static_cast<int16_t>(std::strlen(t)));
        out.bytes(t, std::strlen(t) + 1);
        return *this;
    }
    // A named class header: name, id, parent count, object type.
    raw_file& head(const char* name, uint16_t parents, uint16_t type = 1) { return text(name).u16(7).u16(parents).u16(type); }
};

TEST_F(ClassTree, BadFilesAreRefusedWithTheirFault) {
    struct bad_case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* fault;
    };
    std::vector<class_desc> deep(1, {.name = "DEEP", .id = 1, .object_type = 1});
    V nested = V::number(1);
    for (int i = 0; i < 65; ++i) nested = V::list({nested});
    deep[0].vars = {{1, nested}};
    std::vector<bad_case> cases = {
        {"empty", {}, "the file ends early"},
        {"negative count", raw_file().u16(0xffff).out.take(), "negative class count"},
        {"count past the end", raw_file().u16(3).head("A", 0).u16(0x8000).out.take(), "3 classes do not fit"},
        {"name without NUL", [] { auto b = raw_file().u16(1).head("ABCDEFGH", 0).u16(0x8000).out.take(); b[12] = 'x'; return b; }(),
         "closing NUL"},
        {"negative name length", raw_file().u16(1).u16(0xfffe).u16(0).u16(0).u16(0).u16(0x8000).out.take(), "negative length"},
        {"parent 0", raw_file().u16(1).head("A", 1).u16(0).u16(0x8000).out.take(), "class reference 0 is outside 1..1"},
        {"parent past the table", raw_file().u16(1).head("A", 1).u16(2).u16(0x8000).out.take(),
         "class reference 2 is outside 1..1"},
        {"parents past the end", raw_file().u16(1).head("A", 900).u16(1).u16(0x8000).out.take(), "ends early"},
        {"class variable past the table", raw_file().u16(1).head("A", 0).u16(4).u16(7).u16(5).u16(0x8000).out.take(),
         "class reference 5"},
        {"unknown tag", raw_file().u16(1).head("SHIP", 0).u16(3).u16(9).u16(0x8000).out.take(),
         "Invalid class variable tag 9 in SHIP(3)\n"},
        {"tag 0", raw_file().u16(1).head("SHIP", 0).u16(2).u16(0).u16(0x8000).out.take(),
         "Invalid class variable tag 0 in SHIP(2)"},
        {"list count past the end", raw_file().u16(1).head("A", 0).u16(1).u16(2).u16(40000).u16(1).u16(5).out.take(),
         "ends early"},
        {"enumeration past the end", raw_file().u16(1).head("A", 0).u16(1).u16(3).u16(40000).u16(1).out.take(),
         "ends early"},
        {"no end marker", raw_file().u16(1).head("A", 0).u16(1).u16(1).u16(5).out.take(), "ends early"},
        {"own parent", raw_file().u16(1).head("LOOP", 1).u16(1).u16(0x8000).out.take(), "its own ancestor"},
        {"two-class cycle",
         raw_file().u16(3).head("A", 0).u16(0x8000).head("B", 1).u16(3).u16(0x8000).head("C", 1).u16(2).u16(0x8000).out.take(),
         "its own ancestor"},
        {"nested too deep", bytes_of(deep), "DEEP(1) nests too deeply"},
    };
    load({{.name = "KEEP", .id = 1, .object_type = 1}});
    for (const bad_case& c : cases) {
        std::string error = class_read(c.bytes, "objclass.dat");
        EXPECT_EQ(error.rfind("Error Loading objclass.dat: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": " << error;
    }
    ASSERT_EQ(class_table.size(), 1u);  // a refused file leaves the table as it was
    EXPECT_STREQ(class_table[0].name.get(), "KEEP");
}

TEST_F(ClassTree, EveryTruncationOfAGoodFileIsRefused) {
    std::vector<uint8_t> good = bytes_of(sample_tree());
    for (size_t size = 0; size < good.size(); ++size) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(size));  // exact size: ASan sees overreads
        EXPECT_NE(class_read(cut, "objclass.dat"), "") << size;
    }
    EXPECT_EQ(class_read(good, "objclass.dat"), "");
}

TEST_F(ClassTree, ABadFileEndsTheProgramWithItsName) {
    std::vector<uint8_t> bad = raw_file().u16(1).head("SHIP", 0).u16(3).u16(9).u16(0x8000).out.take();
    EXPECT_EXIT(class_load_buffer(bad, "objclass.dat"), testing::ExitedWithCode(1),
                "Error Loading objclass.dat: class record 1: Invalid class variable tag 9 in SHIP\\(3\\)");
    std::vector<uint8_t> cut = bytes_of(sample_tree());
    cut.resize(cut.size() / 2);
    EXPECT_EXIT(class_load_buffer(cut, "objclass.dat"), testing::ExitedWithCode(1), "objclass.dat");
}

TEST_F(ClassTree, StartUpReadsTheFileFromTheDataSet) {
    std::vector<uint8_t> bytes = bytes_of(sample_tree());
    dir.write("data/objclass.dat", std::string(bytes.begin(), bytes.end()));
    resfs_parse_setup_text("[resource]\narchive=reslib1a\ndirectory=data\\\ninclude=*.*\n", dir.str());
    int set = resfs_open("reslib1a");
    ASSERT_NE(set, 0);
    class_load(set, "OBJCLASS.DAT");
    EXPECT_EQ(class_table.size(), 4u);
    EXPECT_EXIT(class_load(set, "classes.dat"), testing::ExitedWithCode(1), "Failed to open classes.dat");
    resfs_static_tear_down();
}

// A chain of 16,383 abstract classes, each with a concrete leaf: a 393 KB
// file whose lists would hold 134 million entries. Refused, the table kept.
TEST_F(ClassTree, DeepAbstractChainWithLeavesIsRefused) {
    load(sample_tree());
    constexpr int depth = 16383;  // chain and leaves: 32,766 classes
    std::vector<class_desc> classes;
    for (int i = 0; i < depth; ++i) {
        class_desc abstract{"A" + std::to_string(i), static_cast<int16_t>(2 * i), 0};
        if (i > 0) abstract.parents = {static_cast<uint16_t>(2 * i - 1)};
        classes.push_back(abstract);
        classes.push_back({"L" + std::to_string(i), static_cast<int16_t>(2 * i + 1), 1,
                           {static_cast<uint16_t>(2 * i + 1)}});
    }
    std::vector<uint8_t> bytes = bytes_of(classes);
    std::string error = class_read(bytes, "objclass.dat");
    EXPECT_EQ(error.rfind("Error Loading objclass.dat: ", 0), 0u) << error;
    EXPECT_EQ(class_table.size(), 4u);  // the table that was loaded stays
    EXPECT_EXIT(class_load_buffer(bytes, "objclass.dat"), testing::ExitedWithCode(1), "Error Loading objclass.dat");

    // A real tree of the same size (a shallow one) loads.
    classes.resize(2000);
    for (size_t i = 2; i < classes.size(); i += 2) classes[i].parents = {1};
    load(classes);
    EXPECT_EQ(class_table[0].concrete.size(), 1000u);
}

TEST_F(ClassTree, FreeingEmptiesTheTable) {
    class_free_all();  // never loaded: nothing happens
    load(sample_tree());
    class_free_all();
    EXPECT_TRUE(class_table.empty());
}

}  // namespace

namespace {

// The flash sprites of a weapon class: the class's own variables first, then
// its parents'; numbers or integers x 0.01 for the sizes; computed once.
TEST_F(ClassTree, FlashSpritesComeFromTheClassAndStayCached) {
    load_objdefs(4);
    for (objdef& def : objdef_table) {  // as the data builder writes them: not yet computed
        def.flash_kind_cache = -1;
        def.muzzle_flash_size_cache = def.turret_flash_size_cache = -1;
    }
    std::vector<class_desc> classes = {
        {"Gun", 1, 0, {}, {{31, class_var_desc::number(250)}, {32, class_var_desc::number(80)}}},
        {"Laser", 2, 1, {1}, {{30, class_var_desc::number(2)}, {32, class_var_desc::integer(40)}}},
        {"Bolt", 3, 2, {1}, {{30, class_var_desc::string("5")}}},  // not a number: as absent
    };
    ASSERT_EQ(class_read(*class_file_bytes(classes), "objclass.dat"), "");
    struct {
        int type, kind;
        float muzzle, turret;
    } cases[] = {
        {1, 2, 2.5f, 0.4f},  // own kind and turret size, the parent's muzzle size
        {2, 0, 2.5f, 0.8f},  // a kind that is no number
        {3, 0, 1.0f, 1.0f},  // a definition without a class
    };
    for (const auto& c : cases) {
        const objdef& def = objdef_table[size_t(c.type)];
        EXPECT_EQ(def.muzzle_flash_kind(), c.kind) << c.type;
        EXPECT_FLOAT_EQ(def.muzzle_flash_size(), c.muzzle) << c.type;
        EXPECT_FLOAT_EQ(def.turret_flash_size(), c.turret) << c.type;
    }
    // Kept once computed: the class tree is gone and the values stay.
    class_free_all();
    EXPECT_EQ(objdef_table[1].muzzle_flash_kind(), 2);
    EXPECT_FLOAT_EQ(objdef_table[1].muzzle_flash_size(), 2.5f);
    // A stored value that is not negative counts as computed; a definition
    // outside the table has none of the class's values.
    objdef_table[3].flash_kind_cache = 4;
    EXPECT_EQ(objdef_table[3].muzzle_flash_kind(), 4);
    const objdef loose;
    EXPECT_EQ(loose.muzzle_flash_kind(), 0);
    EXPECT_FLOAT_EQ(loose.turret_flash_size(), 1.0f);
}

}  // namespace
