/*
 * Checks the configuration manager against two small tables: how key texts become slots in its
 * maps and are read back, how option values are parsed and formatted, and how the ini file is
 * created, loaded and saved. The key-text tests use Binder, which fills the binding list itself
 * and opens no file. The file tests use the Config fixture, which works in a temporary folder; a
 * test that prepares test.ini must write it before calling open_in_dir.
 */
#include "core/config_mgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

// A small table of its own: one binding per section kind and one option of
// each type, so that the manager is tested apart from the game's table.
const key_binding test_keys[] = {
    {"keys", "Help", "F1", 1},
    {"keys", "Quit", "SHIFT+ESC", 2},
    {"pad", "Fire", "JBUTTON1", 3},
};
const config_option_def test_options[] = {
    {"opts", config_bool, "Sound", "true"},
    {"opts", config_int, "Volume", "7"},
    {"opts", config_float, "Weight", "2.25"},
    {"opts", config_level, "Detail", "medium"},
    {"opts", config_string, "Name", "Mixed Case"},
    {"more", config_int, "Empty", ""},
};

class Config : public ::testing::Test {
protected:
    // The counts 3 and 6 are the lengths of the two tables, written by hand, so a row added to a
    // table needs its count raised here.
    bool open_in_dir(ConfigMgr& c) {
        return c.open("test.ini", test_keys, 3, test_options, 6, true);
    }
    std::string file_text() const { return qvtest::read_file(dir.path() / "test.ini"); }

    // Must stay above cwd, which is initialised from dir.path(). Destruction runs in reverse, so
    // cwd goes first, while the folder object still exists.
    qvtest::TempDir dir;
    qvtest::ScopedCwd cwd{dir.path()};
};

// A manager with one binding (command 1), for the key-text cases.
struct Binder : ConfigMgr {
    // Two rows, for commands 1 and 2, go straight into the binding list with empty key texts. The
    // maps stay empty until a test calls bindKey.
    Binder() {
        keys.push_back(key_binding{"s", "k", "", 1});
        keys.push_back(key_binding{"s", "j", "", 2});
    }
    // Counts the non-zero entries of all three maps, 0 being a free slot, so a test can show that
    // nothing but the expected slot was written.
    int bound_slots() const {
        int n = 0;
        for (auto& row : key_map)
            for (int v : row) n += v != 0;
        for (int v : joystick_map) n += v != 0;
        for (int v : mouse_map) n += v != 0;
        return n;
    }
};

// Codes without a name hold the empty text, as 84 and 254 do, never null, so an entry below
// key_name_count can be compared or printed directly.
TEST(KeyNames, TableHasEveryNamedCode) {
    for (int code = 0; code < key_name_count; ++code) ASSERT_NE(key_names[code], nullptr) << code;
    struct { int code; const char* name; } cases[] = {
        {1, "ESC"},       {11, "0"},     {14, "BACK"},  {28, "RETURN"}, {43, "\\"},      {51, ","},
        {57, "SPACE"},    {68, "F10"},   {69, "NUM"},   {74, "NUM-"},   {78, "NUM+"},    {83, "NUM."},
        {84, ""},         {87, "F11"},   {102, "F15"},  {156, "NUMENTER"}, {157, "RCONTROL"}, {181, "NUM/"},
        {184, "RALT"},    {197, "PAUSE"}, {209, "PGDN"}, {211, "DEL"},   {220, "RWIN"},   {254, ""},
    };
    for (auto& c : cases) EXPECT_STREQ(key_names[c.code], c.name) << c.code;
}

// The column is a sum of modifiers: ALT 1, CTRL 2, SHIFT 4, so Ctrl+Shift+T lands in row 20,
// column 6. Plus, underscore, tab and line break all separate parts, and a modifier may follow its
// key. Of two keys the last counts (A+B binds B), and modifiers without a key bind row 0. Since
// plus separates, "NUM+" is read as NUM, code 69, not as 78.
TEST(KeyText, BindsTheSlotItNames) {
    struct { const char* text; int code; int column; } cases[] = {
        {"Ctrl+G", 34, 2},  {"CTRL_G", 34, 2},         {"g+ctrl", 34, 2},     {"SHIFT+CTRL+ALT+DEL", 211, 7},
        {"NUM+", 69, 0},    {"SHIFT+NUM-", 74, 4},     {"Ctrl+Shift+T", 20, 6}, {"alt\tj", 36, 1},
        {"esc", 1, 0},      {"A+B", 48, 0},            {"SHIFT", 0, 4},       {"SHIFT\nALT", 0, 5},
        {"", 0, 0},
    };
    for (auto& c : cases) {
        Binder b;
        b.bindKey(1, c.text);
        EXPECT_EQ(b.key_map[c.code][c.column], 1) << c.text;
        EXPECT_EQ(b.bound_slots(), 1) << c.text;
        // The text is stored as typed, case included, except that a line break becomes a plus; in
        // the file it would end the line.
        std::string stored = c.text;
        std::replace(stored.begin(), stored.end(), '\n', '+');
        EXPECT_EQ(b.keys[0].key_text, stored);
    }
}

// Mouse buttons count from 0 and joystick buttons from 1, so MBUTTON07 is entry 7 but JBUTTON128
// is entry 127. Numbers out of range and unknown names bind nothing at all. The mouse map has no
// modifier columns, so SHIFT+MBUTTON02 is just button 2. In the table, -1 means that no entry is
// expected.
TEST(KeyText, ButtonsAndTheirLimits) {
    struct { const char* text; int mouse; int joystick; } cases[] = {
        {"MBUTTON00", 0, -1}, {"mbutton07", 7, -1}, {"MBUTTON08", -1, -1}, {"MBUTTON-1", -1, -1},
        {"JBUTTON1", -1, 0},  {"JBUTTON128", -1, 127}, {"JBUTTON0", -1, -1}, {"JBUTTON129", -1, -1},
        {"JBUTTON-5", -1, -1}, {"NOSUCHKEY", -1, -1}, {"SHIFT+MBUTTON02", 2, -1},
    };
    for (auto& c : cases) {
        Binder b;
        b.bindKey(1, c.text);
        EXPECT_EQ(b.bound_slots(), c.mouse >= 0 || c.joystick >= 0 ? 1 : 0) << c.text;
        if (c.mouse >= 0) {
            EXPECT_EQ(b.mouse_map[c.mouse], 1) << c.text;
        }
        if (c.joystick >= 0) {
            EXPECT_EQ(b.joystick_map[c.joystick], 1) << c.text;
        }
    }
}

// The name is rebuilt from the slot, not taken from the stored text: modifiers come out as SHIFT,
// CTRL, ALT whatever order was typed, and a mouse number gets two digits. A text that bound
// nothing leaves no slot to find, hence the null.
TEST(KeyText, ReadsBackAsText) {
    struct { const char* text; const char* back; } cases[] = {
        {"f1", "F1"},           {"ctrl+F1", "CTRL+F1"},     {"MBUTTON2", "MBUTTON02"}, {"JBUTTON128", "JBUTTON128"},
        {"ALT+SHIFT+X", "SHIFT+ALT+X"}, {"ctrl+alt+shift+del", "SHIFT+CTRL+ALT+DEL"}, {"SHIFT", "SHIFT"},
        {"CTRL+ALT", "CTRL+ALT"}, {"NOSUCHKEY", nullptr},
    };
    for (auto& c : cases) {
        Binder b;
        b.bindKey(1, c.text);
        char buffer[key_text_buffer_size];
        const char* back = b.keyNameOfCommand(1, buffer);
        if (c.back)
            EXPECT_STREQ(back, c.back) << c.text;
        else
            EXPECT_EQ(back, nullptr) << c.text;
    }
    // A plain key gives the table's own name, not a copy.
    Binder b;
    b.bindKey(1, "F1");
    char buffer[key_text_buffer_size];
    // Compares addresses, not characters: callers must use the returned pointer, as the name need
    // not be in their buffer.
    EXPECT_EQ(b.keyNameOfCommand(1, buffer), key_names[59]);
}

// A slot holds one command. Both texts name row 17, column 4, so the second call overwrites the
// first and command 1 is found nowhere.
TEST(KeyText, TheLaterBindingOwnsASharedSlot) {
    Binder b;
    b.bindKey(1, "SHIFT+W");
    b.bindKey(2, "shift+w");
    char buffer[key_text_buffer_size];
    EXPECT_EQ(b.keyNameOfCommand(1, buffer), nullptr);
    EXPECT_STREQ(b.keyNameOfCommand(2, buffer), "SHIFT+W");
    // A re-binding writes only the new slot: the old key still answers.
    b.bindKey(2, "F2");
    EXPECT_EQ(b.key_map[17][4], 2);
    EXPECT_EQ(b.key_map[60][0], 2);
    EXPECT_STREQ(b.keys[1].key_text, "F2");
}

TEST(KeyText, LongTextsAreCut) {
    Binder b;
    // The text has 6 + 400 + 1 = 407 characters. What is left after the cut is SHIFT and a run of
    // separators, so SHIFT alone is bound.
    std::string text = "SHIFT+" + std::string(400, '_') + "X";
    b.bindKey(1, text.c_str());
    EXPECT_EQ(std::strlen(b.keys[0].key_text), config_text_max);
    EXPECT_EQ(b.key_map[0][4], 1);  // the key name fell past the cut
}

// Mouse buttons are looked at first, then joystick buttons, then keys by rising scan code, so Q
// (16) is named before A (30). The inputs stay held from step to step, so each new result outranks
// the earlier ones. Button names carry no modifiers, though SHIFT and CTRL are still down.
TEST(KeyText, PressedKeyNameDescribesTheFirstHeldInput) {
    Binder b;
    char buffer[key_text_buffer_size];
    EXPECT_EQ(b.pressedKeyName(buffer), nullptr);  // nothing is held without devices
    b.devices.keyboard[54] = 0x80;                  // right shift
    EXPECT_EQ(b.pressedKeyName(buffer), nullptr);  // modifiers alone name nothing
    b.devices.keyboard[157] = 0x80;
    b.devices.keyboard[30] = 0x80;
    b.devices.keyboard[16] = 0x80;
    EXPECT_STREQ(b.pressedKeyName(buffer), "SHIFT+CTRL+Q");
    b.devices.joystick.buttons[4] = 0x80;
    EXPECT_STREQ(b.pressedKeyName(buffer), "JBUTTON5");
    b.devices.mouse.buttons[1] = 0x80;
    EXPECT_STREQ(b.pressedKeyName(buffer), "MBUTTON01");
}

// A truth text must match as a whole, so "TRUE " with its trailing space is false. Unknown words
// are no error: they give false, or level 0.
TEST(ConfigValues, TextsReadAndWritten) {
    struct { const char* text; bool value; } bools[] = {
        {"TRUE", true}, {"YES", true}, {"ON", true}, {"1", true}, {"2", false}, {"T", false}, {"", false}, {"TRUE ", false},
    };
    for (auto& c : bools) EXPECT_EQ(config_parse_bool(c.text), c.value) << c.text;
    EXPECT_EQ(config_parse_level("MEDIUM"), 2);
    EXPECT_EQ(config_parse_level("HIGH"), 3);
    EXPECT_EQ(config_parse_level("LOW"), 1);
    EXPECT_EQ(config_parse_level("ULTRA"), 0);
    // Five significant digits are kept, so 3.141592 becomes 3.1416 and 123456 takes the exponent
    // form; saving a longer value rounds it. A whole number gets ".0".
    struct { double value; const char* text; } floats[] = {
        {0.5, "0.5"}, {1.0, "1.0"}, {2.25, "2.25"}, {3.141592, "3.1416"}, {0.0, "0.0"}, {-4.0, "-4.0"},
        {12345.0, "12345.0"}, {123456.0, "1.2346e+05"},
    };
    for (auto& c : floats) EXPECT_EQ(config_format_float(c.value), c.text) << c.value;
}

// Bindings are written before options, each in table order, and values in their normal form: true
// as TRUE, the empty int as 0. Option lookups ignore case.
TEST_F(Config, AMissingFileIsWrittenFromTheDefaults) {
    ConfigMgr c;
    ASSERT_TRUE(open_in_dir(c));
    EXPECT_EQ(file_text(),
              "[keys]\nHelp=F1\nQuit=SHIFT+ESC\n[pad]\nFire=JBUTTON1\n"
              "[opts]\nSound=TRUE\nVolume=7\nWeight=2.25\nDetail=MEDIUM\nName=Mixed Case\n[more]\nEmpty=0\n");
    EXPECT_TRUE(c.getBool("sound"));
    EXPECT_EQ(c.getInt("VOLUME"), 7);
    EXPECT_DOUBLE_EQ(c.getFloat("Weight"), 2.25);
    EXPECT_EQ(c.getLevel("Detail"), 2);
    EXPECT_STREQ(c.getString("Name"), "Mixed Case");  // strings keep their case
    EXPECT_EQ(c.getInt("Empty"), 0);
    EXPECT_EQ(c.key_map[1][4], 2);
    EXPECT_EQ(c.joystick_map[0], 3);
    EXPECT_FALSE(c.changed);
}

// Only a missing file is created; an empty one counts as present. None of the texts has Quit, so
// its slot [1][4] comes from the default.
TEST_F(Config, AnExistingFileLoadsWithDefaultsForWhatItLacksAndIsNotRewritten) {
    for (const char* text : {"", "; nothing here\n", "[keys]\nHelp=F5\n"}) {
        dir.write("test.ini", text);
        ConfigMgr c;
        ASSERT_TRUE(open_in_dir(c));
        EXPECT_EQ(file_text(), text);
        EXPECT_TRUE(c.getBool("Sound"));
        EXPECT_EQ(c.getInt("Volume"), 7);
        EXPECT_EQ(c.key_map[1][4], 2);
    }
}

// Names match in any case, CRLF endings are accepted, and outer spaces are dropped unless quoted.
// A number is read as far as it goes: "12 apples" gives 12.
TEST_F(Config, HandEditedFilesLoad) {
    dir.write("test.ini",
              "; my settings\r\n[OPTS]\r\n  sound =  no \r\nVOLUME=12 apples\r\nweight=3.5e1\r\ndetail=High\r\n"
              "name=\"  quoted  \"\r\nUnknown=kept\r\n[Keys]\r\nhelp = ctrl+f1\r\n[other]\r\nx=y\r\n");
    ConfigMgr c;
    ASSERT_TRUE(open_in_dir(c));
    EXPECT_FALSE(c.getBool("Sound"));
    EXPECT_EQ(c.getInt("Volume"), 12);
    EXPECT_DOUBLE_EQ(c.getFloat("Weight"), 35.0);
    EXPECT_EQ(c.getLevel("Detail"), 3);
    EXPECT_STREQ(c.getString("Name"), "  quoted  ");
    EXPECT_EQ(c.key_map[59][2], 1);
    EXPECT_STREQ(c.keys[0].key_text, "ctrl+f1");

    // Saving keeps the lines the manager does not own.
    ASSERT_TRUE(c.save());
    platform::profile_document doc(file_text());
    EXPECT_EQ(doc.get("opts", "Unknown"), "kept");
    EXPECT_EQ(doc.get("other", "x"), "y");
    EXPECT_EQ(doc.get("opts", "Sound"), "FALSE");
    EXPECT_EQ(doc.get("opts", "Weight"), "35.0");
    EXPECT_EQ(file_text().rfind("; my settings\r\n", 0), 0u);
}

// The inner block destroys the first manager, so the second can get the values only from the file.
// The name holds an equals sign, so a line must be split at its first one. 0.125 fits in five
// digits and comes back exactly.
TEST_F(Config, ARoundTripKeepsEveryValue) {
    {
        ConfigMgr c;
        ASSERT_TRUE(open_in_dir(c));
        c.setBool("Sound", false);
        c.setInt("Volume", -3);
        c.setFloat("Weight", 0.125);
        c.setLevel("Detail", level_low);
        c.setString("Name", "Ann = Lee");
        c.setInt("Empty", 2147483647);
        c.bindKey(1, "ALT+F4");
        c.bindKey(3, "MBUTTON03");
        EXPECT_TRUE(c.changed);
        ASSERT_TRUE(c.save());
        EXPECT_FALSE(c.changed);
    }
    ConfigMgr c;
    ASSERT_TRUE(open_in_dir(c));
    EXPECT_FALSE(c.getBool("Sound"));
    EXPECT_EQ(c.getInt("Volume"), -3);
    EXPECT_DOUBLE_EQ(c.getFloat("Weight"), 0.125);
    EXPECT_EQ(c.getLevel("Detail"), level_low);
    EXPECT_STREQ(c.getString("Name"), "Ann = Lee");
    EXPECT_EQ(c.getInt("Empty"), 2147483647);
    EXPECT_EQ(c.key_map[62][1], 1);
    EXPECT_EQ(c.mouse_map[3], 3);
    char buffer[key_text_buffer_size];
    EXPECT_STREQ(c.keyNameOfCommand(1, buffer), "ALT+F4");
}

// A missing option and one of another type give the same false, 0 or null; getType tells them
// apart. Nothing is converted: Sound is true, yet getInt gives 0.
TEST_F(Config, LookupsByTheWrongNameOrType) {
    ConfigMgr c;
    ASSERT_TRUE(open_in_dir(c));
    EXPECT_EQ(c.getType("nothing"), config_none);
    EXPECT_EQ(c.getType("detail"), config_level);
    EXPECT_FALSE(c.getBool("nothing"));
    EXPECT_EQ(c.getString("nothing"), nullptr);
    // A getter of another type gives its empty value.
    EXPECT_FALSE(c.getBool("Volume"));
    EXPECT_EQ(c.getInt("Sound"), 0);
    EXPECT_EQ(c.getString("Volume"), nullptr);
    EXPECT_EQ(c.getLevel("Name"), 0);
    // A setter of another type changes nothing; a null text is the empty text.
    c.setString("Volume", "9");
    EXPECT_EQ(c.getInt("Volume"), 7);
    c.setString("Name", nullptr);
    EXPECT_STREQ(c.getString("Name"), "");
    c.setInt("nothing", 1);  // no such option: nothing to assign
    // A line break ends a value: it could not start a line of its own in the file.
    c.setString("Name", "Ann\n[keys]\nHelp=DEL");
    EXPECT_STREQ(c.getString("Name"), "Ann");
    // Values over 255 characters are cut.
    c.setString("Name", std::string(300, 'n').c_str());
    EXPECT_EQ(std::strlen(c.getString("Name")), config_text_max);
}

// A true result from open means that the manager is usable, not that the file was read; save
// reports its own failure.
TEST_F(Config, SaveNeedsAnOpenManagerAndAWritableFolder) {
    ConfigMgr never_opened;
    EXPECT_FALSE(never_opened.save());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "test.ini"));

    std::filesystem::create_directory(dir.path() / "test.ini");  // a folder where the file should be
    ConfigMgr c;
    EXPECT_TRUE(open_in_dir(c));  // left alone, not replaced
    EXPECT_TRUE(c.getBool("Sound"));  // the defaults still hold
    EXPECT_FALSE(c.save());
}

TEST_F(Config, AnOddFileInPlaceOfTheConfigurationIsNeitherReadNorReplaced) {
    // Opening a FIFO for reading normally blocks until a writer comes, so the file type has to be
    // known before any read.
    ASSERT_EQ(::mkfifo((dir.path() / "test.ini").c_str(), 0644), 0);
    ConfigMgr c;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(open_in_dir(c));  // no hang: the defaults hold
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.getInt("Volume"), 7);
    EXPECT_FALSE(c.save());
    EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "test.ini"));
    // One line names the file and the reason, before the log exists and for it.
    EXPECT_NE(c.load_fault.find("test.ini is not a regular file: the game runs on its defaults"), std::string::npos)
        << c.load_fault;
    EXPECT_EQ(said, c.load_fault);

    // Past the cap, the same; a readable file clears it.
    std::filesystem::remove(dir.path() / "test.ini");
    // One byte over the cap, and nothing but comment characters, so size is the only reason to
    // refuse it.
    dir.write("test.ini", std::string(platform::profile_file_cap + 1, ';'));
    ConfigMgr big;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(open_in_dir(big));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(big.load_fault.find("is larger than"), std::string::npos) << big.load_fault;
    dir.write("test.ini", "[config]\n");
    // A load can be repeated on an open manager, and a success empties load_fault left by the one
    // before.
    EXPECT_TRUE(big.load());
    EXPECT_EQ(big.load_fault, "");
}

// The caller owns the stream; closing it flushes the text for the read below. A test.ini newly
// written by open has no such header.
TEST_F(Config, WriteHeaderStartsWithItsCommentLine) {
    ConfigMgr c;
    std::FILE* f = std::fopen((dir.path() / "h.ini").c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(c.writeHeader(f));
    std::fclose(f);
    EXPECT_EQ(qvtest::read_file(dir.path() / "h.ini").rfind("; Game Configuration File\n", 0), 0u);
}

}  // namespace
