// Names and info texts: object names by kind, the rotating buffers,
// identification, location objects, crew texts by id, rank and order texts,
// the probe and item texts and the game date. With no language loaded a
// text key reads as itself, so the expected texts name the keys.
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "tests/dynamics/damage_fixture.h"

namespace qvtest {
namespace {

// Fixture for the name and text tests. On top of the damage fixture it gives the space region six
// locations and fills the class list with text keys. The helpers below build craft and statics,
// and keep track of the ones TearDown has to treat specially.
class Names : public DamageFixture {
protected:
    // Location ids start here. An object stands for a location when its class_index is
    // location_base plus the location's index, so 100 is the planet and 105 the outpost.
    static constexpr int16_t location_base = 100;
    // The order must match the kinds and names arrays in describe_regions, which are indexed by
    // these values.
    enum : int { planet, jump_point, gate, debris, anomaly, outpost, location_total };

    void describe_regions(std::vector<connect_region_desc>& list) override {
        list[space].location_base = location_base;
        const int16_t kinds[location_total] = {1, 4, 5, 10, 12, 7};
        const char* names[location_total] = {"Orrin IV", "Gate West", "Ring", "Scrapfield", "Haze", "Outpost"};
        for (int i = 0; i < location_total; ++i) {
            connect_location_desc l;
            l.id = int16_t(location_base + i);
            l.kind = kinds[i];
            l.name = names[i];
            // Each location gets a second name that differs from the first, so a test can tell
            // which of the two is shown. Only the jump point is expected to show the second.
            l.second_name = std::string(names[i]) + " far side";
            // These links are what location_linked_region and region_planet_location_id are tested
            // against. The other locations have none, so their linked region is null.
            if (i == planet) l.links = {surface};
            if (i == jump_point) l.links = {nulspace};
            list[space].locations.push_back(l);
        }
    }

    void SetUp() override {
        DamageFixture::SetUp();
        // The class list: model names and the text keys of their names.
        object_class_list.assign(class_total, {});
        // One key per class, in the order of the fixture's class indices. With no language loaded
        // the key itself appears in the expected names.
        static const char* keys[class_total] = {"INFO_FIGHTER", "INFO_FREIGHTER", "INFO_WARSHIP", "INFO_STATION",
                                                "INFO_POD",     "INFO_MINE",      "INFO_FRIGATE", "INFO_TROOPER",
                                                "INFO_TURRET",  "INFO_PROBE_CLASS", "INFO_SHUTTLE", "INFO_MISSILE",
                                                "INFO_DRONE"};
        for (int i = 0; i < class_total; ++i) object_class_list[size_t(i)] = {"M" + std::to_string(i) + ".3D", keys[i], 0};
        // Marks the station as a class that is known at all times; IdentificationPercent relies on
        // it.
        object_class_list[station].flags = 0x200;
        saved_djp = djp_class;
    }
    // The cleanup here has to come before the base TearDown, which ends the regions and the craft
    // these lists point to.
    void TearDown() override {
        for (object_core* s : statics) delete s;
        // Objects given an owner slot here are no craft records: the region frees them.
        for (dynamic* d : owned) d->owner_slot = -1;
        object_class_list.clear();
        djp_class = saved_djp;
        DamageFixture::TearDown();
    }

    // A static that stands for location `i` of the space region.
    object_core* location_object(int i) {
        auto* s = new object_core;
        s->class_index = int16_t(location_base + i);
        s->region = region_handle(space);
        // The static is not added to the region's group, so the fixture frees it in TearDown.
        statics.push_back(s);
        return s;
    }
    // A fully identified craft with a known race and caste. Without full identification full_name
    // would give a percentage instead of the "TER/MIL" prefix and name.
    static dynamic* ai_craft(int class_index) {
        dynamic* d = make(class_index);
        d->identification = 0x7fffffff;
        d->race = 1;  // TER
        d->caste = 0; // MIL
        return d;
    }
    static void set_custom_name(dynamic& d, const std::string& text) {
        // One byte more than the text, so that the terminator is copied along with it.
        d.custom_name = block_alloc(text.size() + 1, "names_test", __LINE__);
        std::memcpy(block_bytes(d.custom_name).data(), text.c_str(), text.size() + 1);
    }

    // Puts the craft in an owner slot and remembers it, so that TearDown can set the slot back to
    // -1 before the region frees the object.
    dynamic* owned_craft(int class_index, int slot) {
        dynamic* d = ai_craft(class_index);
        d->owner_slot = int16_t(slot);
        owned.push_back(d);
        return d;
    }

    std::vector<object_core*> statics;
    std::vector<dynamic*> owned;
    int saved_djp = -1;
};

// Each row gives one object with its name with and without the race and caste prefix. Designations
// such as FC-3, the carrier's name, shots and locations take no prefix, so both columns are the
// same for them.
TEST_F(Names, DisplayNamesByKindWithAndWithoutPrefix) {
    GAMER_CLASS& g = make_gamer();
    dynamic* plain = ai_craft(freighter);
    dynamic* custom = ai_craft(warship);
    set_custom_name(*custom, "Lodestar");
    dynamic* crew = ai_craft(person);
    // Personnel numbers count from the first id of their group: the SE group starts at 17, so 20
    // is number 4.
    crew->person_id = 20;
    dynamic* fc3 = owned_craft(fighter, 3);
    // The slot decides the designation: 3 reads FC-3 and 18 reads SC-2.
    dynamic* sc2 = owned_craft(shuttle, 18);
    dynamic* last_fc = owned_craft(fighter, 16);  // no designation: falls through to the class
    dynamic* carrier = owned_craft(warship, 0);
    dynamic* probe_object = ai_craft(probe);
    // The probe object is found through the carrier's probe table. Index 2 shows as 3 because the
    // name counts from one, and item 197 adds the "MR".
    craft_record_at(0)->probes[2].object = head_handle(probe_object);
    craft_record_at(0)->probes[2].item = 197;
    dynamic* gate_class = ai_craft(turret);
    // For this one class the name takes a letter from the class's model name: the Q of "DJPQ5"
    // ends up behind INFO_TURRET. The global is put back in TearDown.
    djp_class = turret;
    class_table[turret].name = std::make_unique<char[]>(6);
    std::memcpy(class_table[turret].name.get(), "DJPQ5", 6);
    auto* shot_record = new object_core;
    shot_record->flags = object_is_shot;
    statics.push_back(shot_record);

    struct row {
        const object_core* object;
        const char* with_prefix;
        const char* without;
    };
    const row rows[] = {
        {plain, "TER/MIL INFO_FREIGHTER", "INFO_FREIGHTER"},
        {custom, "TER/MIL Lodestar", "Lodestar"},
        {crew, "TER/MIL INFO_SE #4", "INFO_SE #4"},
        {fc3, "FC-3", "FC-3"},
        {sc2, "SC-2", "SC-2"},
        {last_fc, "TER/MIL INFO_FIGHTER", "INFO_FIGHTER"},
        {carrier, "RESTART_SHIPNAME", "RESTART_SHIPNAME"},
        {probe_object, "TER/MIL MR INFO_PROBE_CLASS 3", "MR INFO_PROBE_CLASS 3"},
        {gate_class, "TER/MIL INFO_TURRET Q", "INFO_TURRET Q"},
        {shot_record, "INFO_LASER", "INFO_LASER"},
        {location_object(planet), "Orrin IV", "Orrin IV"},
        {location_object(jump_point), "Gate West far side", "Gate West far side"},
        {location_object(gate), "Ring", "Ring"},
        {location_object(debris), "INFO_DEBRIS_FIELD", "INFO_DEBRIS_FIELD"},
        {location_object(anomaly), "GASEOUS ANOMALY", "GASEOUS ANOMALY"},
    };
    for (const row& r : rows) {
        EXPECT_STREQ(full_name(r.object), r.with_prefix);
        EXPECT_STREQ(short_name(r.object), r.without);
    }
    // Slot 0 shows the player's asset name once there is one; the row above expected
    // RESTART_SHIPNAME. The 8 bytes include the terminator.
    std::memcpy(g.asset_name, "Valiant", 8);
    EXPECT_STREQ(full_name(carrier), "Valiant");
    EXPECT_STREQ(full_name(nullptr), "");
}

TEST_F(Names, OwnerTextsUnidentifiedCraftAndTheRotatingBuffers) {
    dynamic* d = owned_craft(fighter, -1);
    // 0x400000 is half of 0x800000, hence 50%. A partly identified craft shows this number in
    // place of its name.
    d->identification = 0x400000;  // halfway
    EXPECT_STREQ(full_name(d), "50%");
    start_log();  // with the debug log open the name shows
    EXPECT_STREQ(full_name(d), "TER/MIL INFO_FIGHTER");
    stop_log();

    // Static because a lambda without captures, as a plain function pointer needs, can't reach a
    // local. The pointer it returns stays valid only until owner is next assigned.
    static std::string owner;
    dynamics_import.mp_owner_text = [](const dynamic*) { return owner.c_str(); };
    owner = "Kestrel";
    d->owner_slot = 2;  // a designation, but a client's craft shows its owner
    // This flag makes the owner text win over the slot's designation. Clearing it below brings
    // FC-2 back.
    d->flags |= 0x00800000u;
    EXPECT_STREQ(full_name(d), "TER/MIL Kestrel");
    EXPECT_STREQ(short_name(d), "Kestrel");
    d->flags &= ~0x00800000u;
    EXPECT_STREQ(full_name(d), "FC-2");

    // Prefix and owner text together pass the 80 characters: cut, not overrun.
    d->flags |= 0x00800000u;
    owner = std::string(120, 'k');
    // The buffer size includes the terminator, so one character less than display_name_size
    // remains, and the prefix uses up 8 of those.
    EXPECT_EQ(std::string(full_name(d)), ("TER/MIL " + owner).substr(0, display_name_size - 1));

    // Two names in one line are two buffers; the fifth reuses the first.
    owner = "A";
    // The names come from a ring of four buffers. This is call one, short_name is call two and the
    // two bare calls are three and four, so the next one overwrites this text. A further name call
    // in between would break the count.
    const char* first = full_name(d);
    const char* second = short_name(d);
    EXPECT_NE(first, second);
    full_name(d);
    full_name(d);
    owner = "B";
    // Compares addresses, not text: the fifth call must return the first buffer. The text checks
    // after it show that the first name has changed while the second is untouched.
    EXPECT_EQ(full_name(d), first);
    EXPECT_STREQ(first, "TER/MIL B");
    EXPECT_STREQ(second, "A");
}

TEST_F(Names, IdentificationPercent) {
    dynamic* d = ai_craft(fighter);
    EXPECT_EQ(identified_percent(nullptr), 0);
    d->identification = 0x400000;
    EXPECT_EQ(identified_percent(d), 50);
    d->identification = 0x7fffff;  // above 0x7ffffe: marked whole
    EXPECT_EQ(identified_percent(d), 100);
    // The query also writes: a value this close to complete is raised to the full 0x7fffffff. The
    // station below is raised the same way, even from 0.
    EXPECT_EQ(int32_t{d->identification}, 0x7fffffff);
    dynamic* s = ai_craft(station);  // class flag 0x200: always known
    s->identification = 0;
    EXPECT_EQ(identified_percent(s), 100);
    EXPECT_EQ(int32_t{s->identification}, 0x7fffffff);
    auto* shot_record = new object_core;
    shot_record->flags = object_is_shot;
    statics.push_back(shot_record);
    EXPECT_EQ(identified_percent(shot_record), 100);
}

// The location's properties come from its kind and not from the class table, as its class_index is
// a location id.
TEST_F(Names, LocationObjectsByKind) {
    struct row {
        int location;
        int kind;
        uint32_t flags;
        uint32_t colour;
        bool planetary, map, gate;
    };
    const row rows[] = {
        {planet, 1, 0x1082, 0xFF00FF00u, true, true, false},
        {jump_point, 4, 0x100A, 0xFFFFFFFFu, false, false, true},
        {gate, 5, 0x100A, 0xFFFFFFFFu, false, false, true},
        {debris, 10, 0x1003, 0xFFFF0000u, false, true, false},
        {anomaly, 12, 0x1003, 0xFFFF0000u, false, true, false},
        {outpost, 7, 0x1003, 0xFFFFFFFFu, false, false, false},
    };
    for (const row& r : rows) {
        const object_core* o = location_object(r.location);
        ASSERT_NE(o->location_record(), nullptr) << r.location;
        EXPECT_EQ(o->location_kind(), r.kind);
        EXPECT_EQ(o->class_flags(), r.flags) << r.kind;
        EXPECT_EQ(o->location_map_colour(), r.colour) << r.kind;
        EXPECT_EQ(o->is_planetary_location(), r.planetary) << r.kind;
        EXPECT_EQ(o->is_map_location(), r.map) << r.kind;
        EXPECT_EQ(o->is_gate_location(), r.gate) << r.kind;
    }
    EXPECT_EQ(location_object(planet)->location_linked_region(), &regions[surface]);
    EXPECT_EQ(location_object(jump_point)->location_linked_region(), &regions[nulspace]);
    EXPECT_EQ(location_object(gate)->location_linked_region(), nullptr);

    // Ids 100 to 105 exist, so 106 is the first without a record. It must give null and kind -1
    // rather than read past the list.
    object_core* beyond = location_object(location_total);  // past the location count
    EXPECT_EQ(beyond->location_record(), nullptr);
    EXPECT_EQ(beyond->location_kind(), -1);
    EXPECT_EQ(ai_craft(fighter)->location_record(), nullptr);

    // The reverse lookup: from a region to the id of the planet location that links to it. A
    // region no planet links to gives 0, and so does null.
    EXPECT_EQ(region_planet_location_id(&regions[surface]), location_base + planet);
    EXPECT_EQ(region_planet_location_id(&regions[space]), 0);
    EXPECT_EQ(region_planet_location_id(nullptr), 0);
}

TEST_F(Names, CrewTextsByPersonnelId) {
    GAMER_CLASS& g = make_gamer();
    // Id 0 is the player, whose name and model come from the gamer record and not from a table.
    std::memcpy(g.name, "Arden", 6);
    std::memcpy(g.self_model, "officer_mcmdr.3d", 17);
    char buffer[64];
    struct name_row {
        int id;
        const char* name;
    };
    // The rows sit at the edges of the id groups: 17 to 36 SE, 37 on FE, up to 76 medics, 77 to
    // 116 marines, 197 to 236 intruders. Prisoner 160 is number 4, as that group starts at 157.
    // Ids outside the groups give an empty name.
    const name_row names[] = {{0, "Arden"},           {-1, ""},           {17, "INFO_SE #1"},
                              {36, "INFO_SE #20"},     {37, "INFO_FE #1"}, {76, "INFO_MEDIC #20"},
                              {77, "INFO_MARINE #1"},  {116, "INFO_MARINE #40"}, {160, "INFO_PRISONER #4"},
                              {197, "INFO_INTRUDER #1"}, {236, "INFO_INTRUDER #40"}, {237, ""}};
    for (const name_row& r : names) EXPECT_STREQ(person_name(buffer, sizeof buffer, r.id), r.name) << r.id;

    EXPECT_STREQ(person_call_sign(0), "Arden");
    EXPECT_STREQ(person_call_sign(9), "Scorpion");
    EXPECT_STREQ(person_call_sign(16), "Starfire");
    EXPECT_STREQ(person_call_sign(-20), "Pilot");
    EXPECT_STREQ(person_call_sign(-33), "Female Cmdr");
    EXPECT_STREQ(person_call_sign(-34), "INFO_EXTERNAL");
    EXPECT_STREQ(person_call_sign(40), "INFO_EXTERNAL");
    // When set, this text replaces the INFO_EXTERNAL fallback. It is a global, so it has to be
    // cleared again for the tests that follow.
    external_caller_text = "Orrin Control";
    EXPECT_STREQ(person_call_sign(40), "Orrin Control");
    external_caller_text = nullptr;
    EXPECT_STREQ(pilot_voice_code(5), "RG");
    EXPECT_STREQ(pilot_voice_code(8), "");

    struct person_row {
        int id;
        const char* portrait;
        const char* model;
        uint16_t icon;
    };
    const person_row people[] = {
        {0, "MOTHER.BMP", "officer_mcmdr.3d", 0x1007},
        {1, "OFFICER_CE.BMP", "OFFICER_CE.3D", 0x1007},
        {8, "OFFICER_TO.BMP", "OFFICER_TO.3D", 0x1007},
        {9, "PILOT_SCORPION.BMP", "PILOT_SCORPION.3D", 0x1008},
        {17, "SENGINEER.BMP", "CREW_SENGINEER.3D", 0x1010},
        {37, "FENGINEER.BMP", "CREW_FENGINEER.3D", 0x1011},
        {57, "MEDIC.BMP", "CREW_MEDIC.3D", 0x1015},
        {77, "MARINE_INFANTRY.BMP", "MARINE_INFANTRY.3D", 0x100A},  // empty slot: no corps
        {117, "MARINE_INFANTRY.BMP", "OFFICER_GUEST.3D", 0x1012},
        {157, "MARINE_INFANTRY.BMP", "OFFICER_GUEST.3D", 0x1013},
        {236, "MARINE_INFANTRY.BMP", "OFFICER_GUEST.3D", 0x1014},
        {-21, "MARINE_INFANTRY.BMP", "OFFICER_M.3D", 0},
        {300, "MARINE_INFANTRY.BMP", "OFFICER_M.3D", 0},
    };
    for (const person_row& r : people) {
        EXPECT_STREQ(person_portrait(r.id), r.portrait) << r.id;
        EXPECT_STREQ(person_model_name(r.id), r.model) << r.id;
        EXPECT_EQ(person_icon_code(r.id), r.icon) << r.id;
    }
    // Unlike the unknown id 300, which falls back to the marine picture, -34 has no portrait at
    // all.
    EXPECT_EQ(person_portrait(-34), nullptr);

    // The player's icon follows the career.
    g.career = 4;
    // Only id 0 looks at the career: 4 gives an icon of its own, while 12 gives the same one as
    // the officers.
    EXPECT_EQ(person_icon_code(0), 0x1009);
    g.career = 12;
    EXPECT_EQ(person_icon_code(0), 0x1007);

    // A marine of the SFORCE corps, by its kind.
    auto sforce = std::make_unique<MARINE3_CLASS>();
    // Marine ids start at 77, so slot 5 is person 82. The slot must be emptied before the local
    // marine object is destroyed, or its handle would outlive it.
    g.marines[5] = sforce->handle();
    EXPECT_STREQ(person_portrait(82), "MARINE_SFORCE.BMP");
    EXPECT_STREQ(person_model_name(82), "MARINE_SFORCE.3D");
    EXPECT_EQ(person_icon_code(82), 0x100B);
    EXPECT_TRUE(is_sforce_marine_id(82));
    EXPECT_FALSE(is_sforce_marine_id(81));
    EXPECT_FALSE(is_sforce_marine_id(157));
    g.marines[5] = {};

    dedicated_server = 1;  // the single-player program: still its pictures
    EXPECT_STREQ(person_portrait(1), "OFFICER_CE.BMP");
    in_game = 0;  // no game view: no portraits
    EXPECT_EQ(person_portrait(1), nullptr);
    in_game = 1;
    dedicated_server = 0;
}

TEST_F(Names, PortraitIndexReversesThePortraits) {
    // Runs through all roster ids and the officers and pilots, so no two of them may share a
    // portrait. Zero is left out because it is also the answer for a file that is not known.
    for (int id = -roster_size; id <= 16; ++id) {
        if (id == 0) continue;
        EXPECT_EQ(portrait_index(person_portrait(id)), id) << id;
    }
    struct row {
        const char* file;
        int id;
    };
    // The lookup ignores case. Where a picture is shared it gives the roster id: crew member 57
    // shows MEDIC.BMP too, but the answer is -30.
    const row rows[] = {{nullptr, 0},       {"FCMDR.BMP", 0},      {"mcmdr.bmp", 0},        {"player_img07.png", 0},
                        {"officer_to.bmp", 8}, {"PILOT_LACE.BMP", 13}, {"PILOT.BMP", -20},     {"NOBODY.BMP", 0},
                        {"MEDIC.BMP", -30}};
    for (const row& r : rows) EXPECT_EQ(portrait_index(r.file), r.id) << (r.file ? r.file : "null");
}

TEST_F(Names, RankCareerAndOtherTexts) {
    struct rank_row {
        int career, rank;
        const char* title;
    };
    // Careers run from 0 to 9 and ranks from 0 to 4; the last four rows step just outside and must
    // give an empty title.
    const rank_row ranks[] = {{0, 0, "CMDR"},    {0, 4, "SUP. CMDR"},    {1, 1, "LIEUTENANT"}, {2, 4, "CMDR"},
                              {3, 0, "PRIVATE"}, {9, 4, "CMD. SERGEANT"}, {1, 5, ""},           {10, 0, ""},
                              {-1, 0, ""},       {0, -1, ""}};
    for (const rank_row& r : ranks) EXPECT_STREQ(rank_title(r.career, r.rank), r.title) << r.career << "/" << r.rank;
    EXPECT_STREQ(career_code(0), "CMDR");
    EXPECT_STREQ(career_code(9), "SFM");
    EXPECT_STREQ(career_code(10), "");
    EXPECT_STREQ(race_code(15), "---");
    EXPECT_STREQ(caste_code(-1), "---");

    // 175 and 246 lie just outside the known orders 176 to 245; the other codes are gaps within
    // them.
    for (int code : {200, 206, 232, 240, 241, 175, 246}) EXPECT_STREQ(tactical_order_text(code), "UNASSIGNED") << code;
    EXPECT_STREQ(tactical_order_text(176), "INFO_WS_COL_DRN5");
    EXPECT_STREQ(tactical_order_text(245), "INFO_WP_LAND");

    EXPECT_STREQ(store_item_text(196), "INFO_PLR");
    EXPECT_STREQ(store_item_text(198), "INFO_PSR");
    EXPECT_STREQ(store_item_text(199), "INFO_NONE");
    EXPECT_STREQ(store_item_text(416), "INFO_NONE");

    craft_record* carrier = craft_record_at(0);
    carrier->probes[0].state = 2;
    carrier->probes[1].state = 7;
    carrier->probes[1].item = 196;
    EXPECT_STREQ(probe_state_text(0), "INFO_PS_NAV");
    EXPECT_STREQ(probe_state_text(1), "INFO_PS_DEF");
    char buffer[64];
    EXPECT_STREQ(probe_slot_text(buffer, sizeof buffer, 1), "INFO_PROBE 2 INFO_SPLR");
    // Probe 0 got no item here, so the text ends after the number and its space.
    EXPECT_STREQ(probe_slot_text(buffer, sizeof buffer, 0), "INFO_PROBE 1 ");

    static int compression = 0;
    dynamics_import.game_clock = [] { return game_clock_reading{0, 60000, false, compression}; };
    // The setting is a power of two: 5 gives x32 and -3 gives /8. Outside -3 to 5 the text is
    // empty.
    const std::pair<int, const char*> settings[] = {{0, "x1"}, {5, "x32"}, {-1, "/2"}, {-3, "/8"}, {6, ""}, {-4, ""}};
    for (const auto& [setting, text] : settings) {
        compression = setting;
        EXPECT_STREQ(time_compression_text(), text) << setting;
    }
}

TEST_F(Names, GameTimeIsUtcFromTheYear3000) {
    GAMER_CLASS& g = make_gamer();
    static game_clock_reading reading;
    dynamics_import.game_clock = [] { return reading; };
    g.clock_minutes = 0;
    reading = {0, 60000 - 12500, false, 0};  // 12.5 s into the minute
    char buffer[32];
    const char* tz = std::getenv("TZ");
    // Copied at once, because setenv may invalidate the pointer getenv returned.
    const std::string saved = tz ? tz : "";
    // Two zones nine hours apart must give the same text, which shows that local time plays no
    // part.
    for (const char* zone : {"UTC0", "JST-9"}) {
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_STREQ(game_time_text(buffer, sizeof buffer), "01/01/3000 00:00:12") << zone;
    }
    // A variable that was not set must be removed again, since an empty TZ is not the same as
    // none.
    if (tz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();

    g.clock_minutes = 367 * 1440 + 67;  // 3000 has 366 days: 2 January 3001, 01:07
    reading.minute_ms_left = -5000;     // past the minute: clamped to 59
    EXPECT_STREQ(game_time_text(buffer, sizeof buffer), "01/02/3001 01:07:59");
    reading.blink = true;
    EXPECT_STREQ(game_time_text(buffer, sizeof buffer), "01/02/3001 01 07 59");

    // Across leap days, as the game's dates count them: 3000 and 3004 are leap years.
    reading = {0, 60000, false, 0};
    struct row {
        int32_t minutes;
        const char* text;
    };
    // Days count from 0, so day 59 is 29 February in a leap year and 1 March in a common one such
    // as 3001. 1461 is 366 + 3 x 365, the days up to 1 January 3004. The Gregorian calendar has no
    // 29 February 3000, so a standard calendar conversion would not give these dates.
    for (row r : {row{58 * 1440, "02/28/3000 00:00:00"}, row{59 * 1440 + 61, "02/29/3000 01:01:00"},
                  row{60 * 1440, "03/01/3000 00:00:00"}, row{365 * 1440, "12/31/3000 00:00:00"},
                  row{366 * 1440, "01/01/3001 00:00:00"}, row{(366 + 59) * 1440, "03/01/3001 00:00:00"},
                  row{(1461 + 59) * 1440, "02/29/3004 00:00:00"}}) {
        g.clock_minutes = r.minutes;
        EXPECT_STREQ(game_time_text(buffer, sizeof buffer), r.text) << r.minutes;
        // The first 16 characters are the date, a space and hh:mm, which must agree with
        // format_game_date.
        EXPECT_EQ(std::string(game_time_text(buffer, sizeof buffer)).substr(0, 16), format_game_date(r.minutes));
    }

    // A dedicated server counts the world's minutes.
    dedicated_server = 1;
    // The gamer's clock_minutes still holds the last row's value, so 90 can only come from the
    // reading.
    reading.minute_counter = 90;
    EXPECT_EQ(game_clock_minutes(), 90);
    dedicated_server = 0;
    EXPECT_EQ(game_clock_minutes(), g.clock_minutes);
}

}  // namespace
}  // namespace qvtest
