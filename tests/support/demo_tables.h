#pragma once
// The demo data tables (data/tables/) signed into `dir`/data as a folder
// resource set "reslib1a", opened as start-up opens it, and the command
// state's asset tables loaded from it. For tests of folders that link
// gamedata.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "tests/support/test_support.h"

namespace qvtest {

// The set's tables (the assets too) freed and every resource set closed.
inline void demo_tables_reset() {
    gamedata_free();
    asset_manager.clear();
    resfs_static_tear_down();
    gamedata_set = 0;
}

// Writes and opens the set and loads the assets; a failed open fails the test.
inline void demo_tables_load(const TempDir& dir) {
    demo_tables_reset();
    std::string setup = "[resource]\narchive=reslib1a\ndirectory=data\\\ninclude=*.*\n";
    for (const char* name : {"SYSTEMS.INI", "ITEMS.INI", "NAVCHART.INI", "NAVDATA.INI", "SOUNDFX.INI", "LBASES.INI",
                             "LOADOUTS.INI", "ITEMMGR.INI", "FPGEAR.INI", "ASSETS.INI"}) {
        std::string lower = name;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        dir.write("data/" + lower, digest_signed_image(read_file(std::string(QV_SOURCE_DIR "/data/tables/") + name)));
    }
    resfs_parse_setup_text(setup.c_str(), dir.str());
    gamedata_set = resfs_open("reslib1a");
    ASSERT_NE(gamedata_set, 0);
    assets_load(gamedata_set);
}

// What the new-commander form offers a Terran military commander of a fleet
// carrier: that one career and one base `name` at `location` (the base table
// ends with an empty entry). A parse fault fails the test.
inline void commander_form_tables(const char* location, const char* name) {
    ASSERT_EQ(entity_table.parse("CASTE { NAME { MILITARY }\n"
                                 "  CAREER { NAME { COMMANDER }\n"
                                 "    RACE { RACE_NAME { TERRAN }\n"
                                 "      TYPE { FLEET CARRIER } } } }\n"),
              0)
        << entity_table.fault;
    base_table.clear();
    base_entry base;
    base.location = location;
    base.name = name;
    base.race = "TERRAN";
    base.caste = "MILITARY";
    base.text1 = "NORTH RING";
    base_table.push_back(base);
    base_table.emplace_back();
}

}  // namespace qvtest
