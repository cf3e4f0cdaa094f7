// The older signed tables and the navigation chart: the demo tables load
// through the start-up path, tampered or damaged files are refused whole with
// their messages, and the column rules hold row by row.
#include "gamedata/ini_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core.h"
#include "gamedata/navchart.h"
#include "gamedata/place_names.h"
#include "gamedata/weapons.h"
#include "tests/support/test_support.h"

namespace {

// The order matters to the tests: demo_files() keeps it, so files[1] is ITEMS.INI and files[4] is
// SOUNDFX.INI when a test damages or removes one by its position.
const char* const table_names[] = {"SYSTEMS.INI", "ITEMS.INI",  "NAVCHART.INI", "NAVDATA.INI",
                                   "SOUNDFX.INI", "LBASES.INI", "LOADOUTS.INI"};

// The bodies come from the source tree and carry no digest; callers sign them where needed. An
// empty read is reported but doesn't stop the test.
std::string demo_body(const std::string& name) {
    std::string body = qvtest::read_file(QV_SOURCE_DIR "/data/tables/" + name);
    EXPECT_FALSE(body.empty()) << name;
    return body;
}

// Files go to disk under lower-case names, while the messages spell them otherwise. A test that
// removes a file has to use the lower-case form.
std::string lower(std::string s) {
    for (char& c : s) c = platform::lower_ascii(c);
    return s;
}

// A line with `text` placed at each column.
std::string columns(std::initializer_list<std::pair<size_t, std::string>> fields) {
    // Columns count from 0. Fields are laid down in the order given, so a later one overwrites an
    // earlier one that reaches into its place.
    std::string line;
    for (const auto& [column, text] : fields) {
        // Padding first to the field's end lets replace() swap equal lengths, so nothing after it
        // moves. For example, {0, "."} then {12, "W"} gives a dot, 11 blanks and a W, 13
        // characters in all.
        if (line.size() < column + text.size()) line.resize(column + text.size(), ' ');
        line.replace(column, text.size(), text);
    }
    return line;
}

// An ITEMS.INI line in the demo layout.
std::string item_line(const std::string& name, const std::string& price = "100", const std::string& index = "1") {
    // Only the fields the tests vary are parameters: the name at column 3, the price at 23 and the
    // index digit at 60. A name longer than 20 characters would be overwritten by the price.
    return columns({{0, "000"}, {3, name}, {23, price}, {30, "2"}, {36, "WP"}, {42, "WEAPON"}, {55, "4"},
                    {60, index}, {61, "WEAPON"}, {75, "8"}, {81, "80"}});
}

// Makes one comment line and then `rows` data lines, so data row r is line r + 2 of the body,
// counted from 1.
std::string systems_body(int rows) {
    std::string body = "; comment\n";
    for (int r = 0; r < rows; ++r) {
        std::string line = "000 ";
        // Each value is three characters wide plus a blank, so value k starts at column 4 x k.
        // With the four leading characters a row is 4 + 22 x 4 = 92 long, exactly the longest line
        // the parser takes. Value 1 runs 1, 2, 3, 1 and so on from row to row; the others are 7.
        for (int k = 1; k <= 22; ++k) line += (k == 1 ? "  " + std::to_string(1 + r % 3) : std::string("  7")) + " ";
        body += line + "\n";
    }
    return body;
}

// Gives each test empty tables, no open resource set and a folder of its own. The tables and
// gamedata_set are globals, so they are reset both before and after a test; otherwise one test's
// rows would reach the next.
class IniTables : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // The handle is set to 0 last because the set it names is gone after the tear-down.
    static void reset() {
        gamedata_free();
        resfs_static_tear_down();
        gamedata_set = 0;
    }

    // A folder set "reslib1a" holding the given files, opened as the data set.
    void open_set(const std::vector<std::pair<std::string, std::string>>& files) {
        // Files written by an earlier call in the same test stay in the folder. Calling this with
        // an empty list therefore opens whatever is already there.
        for (const auto& [name, bytes] : files) dir.write("data/" + name, bytes);
        resfs_parse_setup_text("[resource]\narchive=reslib1a\ndirectory=data\\\ninclude=*.*\n", dir.str());
        gamedata_set = resfs_open("reslib1a");
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // handle 0.
        ASSERT_NE(gamedata_set, 0);
    }

    // Every demo table that gamedata_load reads, signed.
    std::vector<std::pair<std::string, std::string>> demo_files() {
        // The result follows table_names, then the weapon table, then the gear table. Tests rely
        // on the gear table being the last entry.
        std::vector<std::pair<std::string, std::string>> files;
        for (const char* name : table_names) files.push_back({lower(name), digest_signed_image(demo_body(name))});
        // gamedata_load reads the weapon and gear tables after them.
        for (const char* name : {"ITEMMGR.INI", "FPGEAR.INI"})
            files.push_back({lower(name), digest_signed_image(demo_body(name))});
        return files;
    }

    // The log is looked for in the temporary folder because cwd makes that the working directory.
    std::string fatal_log() { return qvtest::read_file(dir.path() / "FatalError.log"); }

    qvtest::TempDir dir;
    // Must stay below dir: its initialiser uses dir's path, and as members are destroyed in
    // reverse order, dir outlives it.
    qvtest::ScopedCwd cwd{dir.path()};
};

TEST_F(IniTables, TheDemoTablesLoadAtStartUp) {
    open_set(demo_files());
    // An ASSERT, because the lines below dereference rows that exist only after a successful load.
    ASSERT_EQ(gamedata_load(), 0);
    EXPECT_EQ(fatal_log(), "");

    ASSERT_EQ(system_table.size(), 107u);
    EXPECT_STREQ(system_row(0)->name, "BRIDGEVIEWER");
    EXPECT_STREQ(system_row(64)->name, "SHIELD");
    EXPECT_STREQ(system_row(106)->name, "HULL/ARMOR");
    EXPECT_EQ(system_row(107), nullptr);

    ASSERT_EQ(item_table.size(), 462u);
    struct wanted {
        int item;
        const char* name;
    };
    // The first element names its type so that the compiler can deduce the list's element type;
    // the braces after it couldn't do that alone.
    for (wanted w : {wanted{25, "MEDICAL KIT"}, {58, "CLOAK ION CELL"}, {71, "REACTOR FUEL ROD"},
                     {168, "SPARE FIGHTER"}, {225, "SHUTTLE"}, {446, "CHIEF ENGINEER"}, {458, "MARINE"}})
        EXPECT_STREQ(item_row(w.item)->name, w.name) << w.item;
    EXPECT_EQ(item_row(462), nullptr);
    // Both ends of the range are checked: 462 is one past the last row, and a negative number
    // gives null too.
    EXPECT_EQ(item_row(-1), nullptr);

    EXPECT_EQ(nav_systems.size(), 3u);
    EXPECT_EQ(nav_regions.size(), 4u);
    ASSERT_EQ(nav_points.size(), 5u);
    // Place i and base i belong together; the table ends with an empty entry.
    ASSERT_EQ(base_table.size(), nav_points.size() + 1);
    for (size_t i = 0; i < nav_points.size(); ++i) EXPECT_EQ(*base_table[i].name, nav_points[i].name) << i;
    EXPECT_TRUE(base_table.back().empty());

    EXPECT_STREQ(place_name(101), "ORRIN PRIME");
    // A key without an entry gives the fallback "SPACE", not null.
    EXPECT_STREQ(place_name(9999), "SPACE");
    ASSERT_EQ(sound_table.size(), 483u);
    EXPECT_EQ(sound_row(0)->name, "crew000");
    EXPECT_EQ(loadout_table.size(), 10u);  // one row per mission profile
    EXPECT_GE(weapon_table.size(), 37u);
    EXPECT_FALSE(gear_table.empty());
}

TEST_F(IniTables, EveryTableRefusesATamperedCopyOrOneWithoutItsDigest) {
    for (const char* name : table_names) {
        std::string body = demo_body(name);
        std::string signed_image = digest_signed_image(body);
        // The untouched image must pass first, or the refusals below would prove nothing.
        EXPECT_EQ(ini_table_read(signed_image, name), "") << name;

        std::string message = std::string("File ") + name + " authenticity verification failed";
        std::string tampered = signed_image;
        // Changes a single bit in the middle of the image, so the smallest possible damage has to
        // be noticed.
        tampered[tampered.size() / 2] ^= 0x01;
        EXPECT_EQ(ini_table_read(tampered, name), message);
        // A body without a digest gets the same message as a changed one.
        EXPECT_EQ(ini_table_read(body, name), message);
        std::string crlf = signed_image;
        // Adds a carriage return after the first 32 characters and changes nothing else. The image
        // must still be refused, so a signed table can't have its line ends converted.
        crlf.insert(32, "\r");
        EXPECT_EQ(ini_table_read(crlf, name), message);
    }
}

TEST_F(IniTables, AFailedTableEndsStartUpNamingIt) {
    auto files = demo_files();
    // Index 1 is ITEMS.INI, by the order of table_names.
    files[1].second[100] ^= 0x20;  // one byte of ITEMS.INI's body
    open_set(files);
    // The reader itself logs its line and leaves the table empty.
    EXPECT_EQ(systems_load(gamedata_set), 0);
    // 1 means failure and 0 success. SYSTEMS.INI loads just before from the same set, so one bad
    // file doesn't spoil the others.
    EXPECT_EQ(items_load(gamedata_set), 1);
    EXPECT_TRUE(item_table.empty());
    EXPECT_EQ(fatal_log(), "File ITEMS.INI authenticity verification failed\n");

    gamedata_free();
    // EXPECT_EXIT runs the load in a child process, so its exit doesn't end the test program. Both
    // exit code 1 and the message on stderr are required.
    EXPECT_EXIT(gamedata_load(), testing::ExitedWithCode(1), "File ITEMS.INI authenticity verification failed");
}

TEST_F(IniTables, AMissingTableIsNamed) {
    auto files = demo_files();
    // Index 4 in table_names. The file is never written, so this is a missing table and not a
    // damaged one.
    files.erase(files.begin() + 4);  // SOUNDFX.INI
    open_set(files);
    EXPECT_EQ(soundfx_load(gamedata_set), 1);
    // rfind with position 0 tests for a prefix. The message goes on with details of the set, which
    // the test leaves open.
    EXPECT_EQ(fatal_log().rfind("unable to access SOUNDFX.INI: it is in no folder or archive of the set ", 0), 0u)
        << fatal_log();
    EXPECT_EXIT(gamedata_load(), testing::ExitedWithCode(1), "unable to access SOUNDFX.INI");
}

TEST_F(IniTables, TheWeaponAndGearTablesAreNeededToo) {
    auto files = demo_files();
    // The last entry of demo_files() is the gear table.
    files.back().second[200] ^= 0x01;  // FPGear.ini
    open_set(files);
    EXPECT_EXIT(gamedata_load(), testing::ExitedWithCode(1), "File FPGear.INI authenticity verification failed");
    gamedata_free();
    // The first set must be closed before the folder is opened again. gamedata_set needs no reset
    // here because open_set assigns it.
    resfs_static_tear_down();
    std::filesystem::remove(dir.path() / "data" / "itemmgr.ini");
    // Writes nothing new: the folder still holds the first set's files without itemmgr.ini. The
    // gear table is still damaged, yet the exit must name ItemMgr.INI.
    open_set({});
    EXPECT_EXIT(gamedata_load(), testing::ExitedWithCode(1), "unable to access ItemMgr.INI");
}

TEST_F(IniTables, ASecondLoadKeepsTheTablesAndReadsTheLoadoutsAgain) {
    open_set(demo_files());
    ASSERT_EQ(gamedata_load(), 0);
    // Keeps the address of the rows. If it is unchanged after the second load, the vector was not
    // replaced by a new one.
    const item_entry* items = item_table.data();
    // Emptied by hand so that ten rows afterwards can only come from a second read.
    loadout_table.clear();
    ASSERT_EQ(gamedata_load(), 0);
    EXPECT_EQ(item_table.data(), items);
    EXPECT_EQ(loadout_table.size(), 10u);
    gamedata_free();
    EXPECT_TRUE(item_table.empty() && system_table.empty() && nav_points.empty() && base_table.empty());
    EXPECT_TRUE(weapon_table.empty() && gear_table.empty());
    // The place names are freed with the tables, although they are reached through functions and
    // not a vector.
    EXPECT_EQ(place_names_count(), 0u);
}

// ---------------------------------------------------------------------------
// Rows

TEST_F(IniTables, ItemColumns) {
    // Uses a different value in each field so that a swapped column shows. The text at column 0
    // and at column 88 belongs to no field checked here, and 32767 is the largest 16-bit signed
    // value.
    std::string line = columns({{0, "xyz"},   {3, "PULSE LASER"}, {23, "-1200"}, {30, "3"},   {36, "WP"},
                                {42, "WEAPON"}, {55, "12"},        {60, "3"},     {61, "WEAPONRY"}, {75, "-5"},
                                {81, "32767"},  {88, "IGNORED"}});
    ASSERT_EQ(items_parse(line + "\n"), "");
    const item_entry& e = *item_row(0);
    EXPECT_STREQ(e.name, "PULSE LASER");
    EXPECT_EQ(e.price_of(), -1200);
    EXPECT_EQ(e.hold_category(), 3);
    EXPECT_STREQ(e.item_type, "WP");
    EXPECT_STREQ(e.sys_component, "WEAPON");
    EXPECT_EQ(e.unit_size(), 12);
    // The file counts from 1 and the entry from 0, so the digit 3 is stored as 2. That is also why
    // a blank or a 0 can't stand there.
    EXPECT_EQ(int{e.index_number}, 2);
    EXPECT_STREQ(e.category, "WEAPONRY");
    EXPECT_EQ(e.default_inventory(), -5);
    EXPECT_EQ(e.maximum_inventory(), 32767);
}

TEST_F(IniTables, ItemCommentsTakeNoRowAndADollarLineEndsTheTable) {
    std::string body = "; head\n";
    // A comment goes in before ITEM 5. If it took a row, ITEM 9 would land in row 10 and not in
    // row 9.
    for (int i = 0; i < 10; ++i) body += (i == 5 ? "; between\n" : "") + item_line("ITEM " + std::to_string(i)) + "\n";
    body += "$\n" + item_line("AFTER THE END") + "\n";
    ASSERT_EQ(items_parse(body), "");
    EXPECT_STREQ(item_row(9)->name, "ITEM 9");
    EXPECT_STREQ(item_row(10)->name, "");
    EXPECT_EQ(item_row(10)->price_of(), 0);
    // Only ten rows were read, yet row 461 exists: the table has its full 462 rows and the rest
    // stay blank.
    EXPECT_EQ(item_row(461)->unit_size(), 0);

    std::string full;
    // Eight lines more than the table holds. They are dropped without a fault, and ITEM 461 is the
    // last one kept.
    for (int i = 0; i < 470; ++i) full += item_line("ITEM " + std::to_string(i)) + "\n";
    ASSERT_EQ(items_parse(full), "");
    EXPECT_EQ(item_table.size(), 462u);
    EXPECT_STREQ(item_row(461)->name, "ITEM 461");
}

// Every parser returns its fault as text, empty on success, so one list can drive them all through
// a function pointer.
TEST_F(IniTables, BadRowsAreRefusedNamingFileAndLine) {
    struct bad {
        std::string (*parse)(std::string_view, int);
        std::string body;
        const char* message;
    };
    const bad cases[] = {
        {items_parse, "; c\n" + item_line("OK") + "\n" + item_line("BIG", "99999999999"),
         "ITEMS.INI line 4: no number in range at column 23"},
        {items_parse, item_line("NO INDEX", "5", " "), "ITEMS.INI line 2: no index digit 1-9 in column 60"},
        {items_parse, item_line("SHORT").substr(0, 70), "ITEMS.INI line 2: no number in range at column 75"},
        {items_parse, std::string(256, 'x'), "ITEMS.INI line 2: longer than 255 characters"},
        {systems_parse, systems_body(106), "SYSTEMS.INI: 106 rows, not 107"},
        {systems_parse, "000   1   x\n", "SYSTEMS.INI line 2: no number in columns 8-10"},
        {systems_parse, systems_body(3) + std::string(93, '1'), "SYSTEMS.INI line 6: longer than 92 characters"},
        {loadouts_parse, "1,2,3,4,5,6,7,8,9\n", "LOADOUTS.INI line 2: a loadout row is ten item numbers"},
        {loadouts_parse, "1,2,3,4,5,6,7,8,9,10,11\n", "LOADOUTS.INI line 2: a loadout row is ten item numbers"},
        {navdata_parse, ":c\n1,EARTH\n", "NAVDATA.INI line 3: fewer than three fields"},
        {navdata_parse, "1,EARTH,40000\n", "NAVDATA.INI line 2: the third field is not a location id"},
        {soundfx_parse, [] {
             std::string b;
             for (int i = 0; i < 484; ++i) b += "s.wav  \"t\"\n";
             return b;
         }(),
         "SOUNDFX.INI line 485: more than 483 sounds"},
        {navchart_parse, ".EARTH\n", "NAVCHART.INI line 2: a region line before any system line"},
        {navchart_parse, ":SOL,HUMAN,EARTHCOM,SOL,1,1,1,sol,1,2\n,PLACE\n",
         "NAVCHART.INI line 3: a place line before any region line"},
        {navchart_parse, ":SOL,HUMAN,EARTHCOM,SOL,1,1,1,sol,1\n", "NAVCHART.INI line 2: a system line holds 9 pieces"},
        {navchart_parse, ":SOL,HUMAN,EARTHCOMMAND,SOL,1,1,1,sol,1,2\n",
         "NAVCHART.INI line 2: the system's alliance is longer than 9 characters"},
        {navchart_parse, ":SOL,HUMAN,EARTH,SOL,256,1,1,sol,1,2\n", "NAVCHART.INI line 2: piece 5 is not a number"},
        {navchart_parse, ":A,B,C,D,1,1,1,e,1,2\n.LONGREGION1 M\n",
         "NAVCHART.INI line 3: the region's name is empty or longer than 9 characters"},
        {navchart_parse, ":A,B,C,D,1,1,1,e,1,2\n.EARTH      M 10\n", "NAVCHART.INI line 3: no number in range at column 17"},
    };
    for (const bad& c : cases) {
        // The 2 is the number given to the body's first line.
        std::string fault = c.parse(c.body, 2);
        EXPECT_EQ(fault.rfind(c.message, 0), 0u) << fault;
    }
    // A refused body leaves the table as it was.
    ASSERT_EQ(loadouts_parse("1,2,3,4,5,6,7,8,9,10\n", 2), "");
    // The good load just before left one row. It must survive this refusal, so a parser may not
    // clear or fill the table before the whole body has passed.
    EXPECT_NE(loadouts_parse("1,2\n", 2), "");
    EXPECT_EQ(loadout_table.size(), 1u);
}

TEST_F(IniTables, SystemRowsTakeTheirBuiltInNamesAndTwentyTwoValues) {
    std::string body = systems_body(107);
    // Skips the comment line and then the four leading characters "000 ". The replacement is three
    // characters wide like the value it covers, so no later column moves.
    body.replace(body.find('\n') + 1 + 4, 3, " -2");  // value 1 of row 0
    ASSERT_EQ(systems_parse(body), "");
    EXPECT_EQ(system_row(0)->part_count, -2);
    // Row 1 has 1 + 1 % 3 = 2 as its first value.
    EXPECT_EQ(system_row(1)->part_count, 2);
    EXPECT_EQ(system_row(1)->parts[19], 7);
    EXPECT_EQ(system_row(1)->repair_hours, 7);
    // The body holds no names at all, so this one can only come from the program's own list.
    EXPECT_STREQ(system_row(65)->name, "HEADS UP DISPLAY");
    EXPECT_STREQ(system_name(81), "HEADS UP DISPLAY");
    EXPECT_EQ(system_name(107), nullptr);
}

TEST_F(IniTables, BaseContinuationLinesGiveEntriesOfTheirOwn) {
    // ONE, TWO and THREE must not show up in any entry: when continuation lines follow, their
    // texts take the place of the base line's own.
    std::string base = columns({{0, "PRIME"}, {16, "ORRIN STATION"}, {32, "HUMAN"}, {42, "EARTHCOM"},
                                {54, "ONE"}, {86, "TWO"}, {118, "THREE"}});
    // A continuation line starts with a blank. Its texts stand 32 columns apart, the same spacing
    // as the three texts of a base line.
    auto cont = [](const std::string& t) { return columns({{1, t + "1"}, {33, t + "2"}, {65, t + "3"}}); };
    std::string lone = columns({{0, "DEEP"}, {16, "HAVEN"}, {32, "KELTRAN"}, {42, "INSURGENT"}, {54, "OWN"}});
    std::string body = "; c\n\n" + base + "\n" + cont("A") + "\n" + cont("B") + "\n" + cont("C") + "\n" + lone + "\n";
    ASSERT_EQ(bases_parse(body), "");
    // Three continuation lines give three entries, the base without any gives one, and an empty
    // entry closes the table: 3 + 1 + 1 = 5.
    ASSERT_EQ(base_table.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        const base_entry& e = base_table[static_cast<size_t>(i)];
        std::string t(1, static_cast<char>('A' + i));
        EXPECT_EQ(*e.name, "ORRIN STATION");
        EXPECT_EQ(*e.location, "PRIME");
        EXPECT_EQ(*e.race, "HUMAN");
        EXPECT_EQ(*e.caste, "EARTHCOM");
        EXPECT_EQ(*e.text1, t + "1");
        EXPECT_EQ(*e.text3, t + "3");
    }
    // With no continuation line after it, a base keeps the text from its own line.
    EXPECT_EQ(*base_table[3].text1, "OWN");
    EXPECT_EQ(*base_table[3].text2, "");  // beyond the line's end
    EXPECT_TRUE(base_table[4].empty());

    base_entry copy;
    copy.copy(base_table[0]);
    EXPECT_EQ(*copy.name, "ORRIN STATION");
    copy.free();
    EXPECT_TRUE(copy.empty());
}

TEST_F(IniTables, SoundTextsAreCapitalsExceptFormatDirectives) {
    // Covers a comment, a normal line, a line with one blank before the text, a line with leading
    // blanks and extra quotes, and a line after the end mark. In the fourth the text begins after
    // the run of quotes and stops at the next one, which drops "rest".
    std::string body = "! comment\ncrew1.wav  \"%d marines lost, %s down\"\nshort \"only one blank\"\n"
                       "  lead.ogg   \"\"\"quoted\" rest\"\n$\nafter.wav  \"never\"\n";
    ASSERT_EQ(soundfx_parse(body), "");
    // The letters of %d and %s must stay small, since a capital would make them different
    // directives.
    EXPECT_EQ(sound_row(0)->text, "%d MARINES LOST, %s DOWN");
    EXPECT_EQ(sound_row(0)->name, "crew1");
    EXPECT_EQ(sound_row(1)->text, "QUOTED");  // the line with one blank gives no text and no row
    EXPECT_EQ(sound_row(1)->name, "lead");
    // The "$" ended the table, so after.wav is not read and row 2 stays blank.
    EXPECT_EQ(sound_row(2)->text, "");
    EXPECT_EQ(sound_table.size(), 483u);
}

TEST_F(IniTables, LoadoutsAndPlaceNames) {
    // Comment and empty lines take no row, and blanks before a number are allowed.
    ASSERT_EQ(loadouts_parse("; c\n\n1,2,3,4,5,6,7,8,9,10\n -1, 0,0,0,0,0,0,0,0,300\n"), "");
    ASSERT_EQ(loadout_table.size(), 2u);
    EXPECT_EQ((*loadout_row(1))[0], -1);
    EXPECT_EQ((*loadout_row(1))[9], 300);
    EXPECT_EQ(loadout_row(2), nullptr);

    // Two commas in a row act as one here; otherwise "AGAIN" would be the third field and the
    // table would be refused as having no location id. Fields after the third are ignored, and the
    // line after "$" is not read.
    ASSERT_EQ(navdata_parse(":head\n1,ORRIN PRIME,101\n2,,AGAIN,101\n3,CALDER,-4,extra\n$\n4,LATE,5\n"), "");
    EXPECT_STREQ(place_name(101), "ORRIN PRIME");  // the first name given for a key stays
    EXPECT_STREQ(place_name(-4), "CALDER");
    EXPECT_STREQ(place_name(5), "SPACE");
    // The second entry for key 101 is counted even though a lookup finds the first.
    EXPECT_EQ(place_names_count(), 3u);
}

// ---------------------------------------------------------------------------
// The navigation chart

std::string region_line(const std::string& name, const std::string& tenths = "1.5") {
    // The name has columns 1 to 11 up to the next field. The number at column 26 has one decimal
    // and is stored in tenths, so "1.5" becomes 15.
    return columns({{0, "."},  {1, name},  {12, "W"},  {14, "10"}, {17, "20"},      {20, "30"}, {23, "40"},
                    {26, tenths}, {31, "V"}, {34, "H"}, {36, "2"},  {39, "35"}, {42, "65"}, {45, "stem"},
                    {55, "-120"}, {60, "340"}});
}

std::string point_line(const std::string& name, char mark) {
    // The mark at column 16 decides which of its region's two lists the place joins.
    return columns({{0, ","}, {1, name}, {16, std::string(1, mark)}, {19, "6"}, {21, "HU"}, {25, "2"}, {28, "1"}});
}

TEST_F(IniTables, ChartRecordsAndTheirLists) {
    // All three systems come before the first region on purpose: a region belongs to the last
    // system line read, so both regions go to THIRD. Lines starting with another character, such
    // as "x" or "#", are skipped.
    std::string body = ":SOL,HUMAN,EARTHCOM,INNER,9,2,3,sol,-100,200\n"
                       ":SECOND,KELTRAN,INSURGENT,OUTER,1,0,0,sec,1,2\n"
                       "x an ignored line\n"
                       ":THIRD,GROTH,MILITARY,RIM,0,0,0,thr,3,4\n" +
                       region_line("EARTH") + "\n" + point_line("MARKED", 's') + "\n" + point_line("OTHER", '-') +
                       "\n" + point_line("UPPER", 'S') + "\n" + "# ignored\n" + region_line("MARS", "0.0") + "\n" +
                       point_line("MARS BASE", ' ') + "\n";  // no '$': the body's end ends the chart
    ASSERT_EQ(navchart_parse(body), "");
    ASSERT_EQ(nav_systems.size(), 3u);
    const nav_system& sol = nav_systems[0];
    EXPECT_STREQ(sol.name, "SOL");
    EXPECT_STREQ(sol.alliance, "EARTHCOM");
    EXPECT_EQ(int{sol.starbases}, 3);
    EXPECT_STREQ(sol.image_filename, "sol");
    EXPECT_EQ(int{sol.x_coordinate}, -100);
    EXPECT_EQ(int{sol.y_coordinate}, 200);

    ASSERT_EQ(nav_regions.size(), 2u);
    const nav_region& earth = nav_regions[0];
    EXPECT_STREQ(earth.name, "EARTH");
    EXPECT_STREQ(earth.system, "THIRD");
    EXPECT_STREQ(nav_regions[1].system, "THIRD");
    EXPECT_EQ(earth.planet_type, 'W');
    EXPECT_EQ(earth.value_d, 40);
    EXPECT_EQ(earth.tenths_value, 15);
    EXPECT_EQ(nav_regions[1].tenths_value, 0);
    EXPECT_EQ(earth.weather, 'V');
    EXPECT_EQ(earth.temperature, 'H');
    EXPECT_EQ(earth.moons, 2);
    EXPECT_EQ(earth.minerals, 65);
    EXPECT_STREQ(earth.file_stem, "stem");
    EXPECT_EQ(earth.map_x, -120);
    EXPECT_EQ(earth.map_y, 340);

    // "s" and "S" both put a place in this list; "-" and a blank put it in the other. The numbers
    // restart within each list, so UPPER is point 1 here although it is the region's third place.
    ASSERT_EQ(earth.point_count(), 2);
    EXPECT_EQ(earth.point(0)->name, "MARKED");
    EXPECT_EQ(earth.point(1)->name, "UPPER");
    ASSERT_EQ(earth.base_point_count(), 1);
    EXPECT_EQ(earth.base_point(0)->name, "OTHER");
    EXPECT_EQ(earth.point(2), nullptr);
    EXPECT_EQ(earth.base_point(-1), nullptr);
    // The lists hold indexes into nav_points, counted over the whole chart: MARKED 0, OTHER 1,
    // UPPER 2, MARS BASE 3.
    EXPECT_EQ(nav_regions[1].other_points, std::vector<int>{3});

    const nav_point& p = nav_points[0];
    EXPECT_EQ(p.market_size(), 6);
    EXPECT_STREQ(p.origin_code(), "HU");
    EXPECT_EQ(p.market_level, 2);
    EXPECT_EQ(p.allows_special_goods(), 1);
}

TEST_F(IniTables, TheChartLoadsOnceWhileItHoldsSystemsAndRegions) {
    auto files = demo_files();
    open_set(files);
    ASSERT_EQ(navchart_load(gamedata_set), 0);
    size_t points = nav_points.size();
    // Only the places are cleared. The check for a loaded chart looks at systems and regions, so
    // the next call returns success and leaves this table empty.
    nav_points.clear();
    EXPECT_EQ(navchart_load(gamedata_set), 0);  // already loaded: not read again
    EXPECT_TRUE(nav_points.empty());
    // With no regions the chart counts as not loaded, and the next call reads the whole of it
    // again, places included.
    nav_regions.clear();
    EXPECT_EQ(navchart_load(gamedata_set), 0);
    EXPECT_EQ(nav_points.size(), points);
}

}  // namespace
