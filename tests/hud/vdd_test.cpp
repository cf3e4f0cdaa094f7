// The visual data display on the recording device: the page each kind shows
// for each page byte and what it leaves stored, the display without power,
// the jamming static; and its pages' decisions as tables: lamp layouts, the
// crew list walk, post texts and garbling, the support craft's selection,
// status line, value rows and mission texts, the power layout and gauge,
// the radar mask rows and the mission status lines.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tests/hud/hud_fixture.h"

namespace {

// The blink hook holds this variable's address, so it has static storage and outlives each test's
// fixture.
int vdd_blink_phase = 0;

// Builds the asset script the fixture parses. The carrier class comes first because the tests
// reach it as classes[0]. Its CRAFTS lines give 4 fighters, 2 shuttles and 1 vehicle, the counts
// the support tests pass by hand, and MULE has a cargo bay while CRAWLER has none.
std::string vdd_asset_text() {
    std::string text =
        "CLASS TESTCAR\n{\n  ASSET { CARRIER, COMMAND, TESTCAR, Test carrier, 1 }\n"
        "  CREW { Officer, 8, 8, CE, FO, CMO, NO, CO, MO, RE, TO }\n  CREW { Pilot, 2, 2, Scorpion, Nightwing }\n"
        "  CRAFTS { FIGHTER, INTERCEPTOR, Dart asset, 0, 4 }\n  CRAFTS { shuttle, TRANSPORT, Mule asset, 0, 2 }\n"
        "  CRAFTS { gv, SURFACE, Crawler asset, 0, 1 }\n";
    // The order fixes each system's power index. Ten entries fill the first power sub-page, so
    // "cloaking system" at index 10 opens the second and "tractor beam" at 13 ends it; moving a
    // name breaks the power page test.
    static const char* systems[] = {"solar reactor",   "main life support",  "auxiliary life support", "engine",
                                    "tactical systems", "communication",      "navigation systems",     "weapon systems",
                                    "shield control",   "primary turret array", "cloaking system",      "launch control",
                                    "central charging unit", "tractor beam"};
    for (const char* s : systems) text += std::string("  POWER { ") + s + ", 50, 0 }\n";
    text += "}\n";
    text += "CLASS DART\n{\n  ASSET { FIGHTER, INTERCEPTOR, DART, Dart asset, 0 }\n}\n";
    text += "CLASS MULE\n{\n  ASSET { shuttle, TRANSPORT, MULE, Mule asset, 0 }\n  CARGOBAY { 1, 200 }\n}\n";
    text += "CLASS CRAWLER\n{\n  ASSET { gv, SURFACE, CRAWLER, Crawler asset, 0 }\n}\n";
    return text;
}

// Sets up the global state that the display reads: the gamer, its crew, the parsed assets, the
// hooks and the view mode. A test boards a craft, stores a page byte in it, calls draw() and then
// inspects the recorded texts and cockpit calls.
class Vdd : public qvtest::HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        // The gamer is a block of zeroed bytes with no constructor run, so each field a test
        // leaves alone reads as 0. Where 0 is a valid index, a test has to store another value to
        // mean none.
        gamer_bytes = std::make_unique<uint8_t[]>(sizeof(GAMER_CLASS));
        std::memset(gamer_bytes.get(), 0, sizeof(GAMER_CLASS));
        gamer = reinterpret_cast<GAMER_CLASS*>(gamer_bytes.get());
        // Zeroed components would count as dead and make pages flicker away, so they start at full
        // condition and a test lowers the one it needs.
        for (int i = 0; i < component_index_count; ++i) gamer->component(i)->condition = 100;
        // Every personnel slot holds a person with no duty.
        for (int id = 0; id < personnel_slot_count; ++id) {
            // The list owns the persons and the gamer's slots hold their handles. They are added
            // in slot order, so persons[n] is the person in slot n, which the tests rely on when
            // they give out duties.
            persons.push_back(std::make_unique<PERSON_CLASS>());
            persons.back()->duty = duty_code::none;
            *gamer->person_slot(id) = persons.back()->handle();
        }
        // A parse failure here is fatal, so the test body is skipped and the parser's fault is
        // printed.
        ASSERT_EQ(asset_manager.parse(vdd_asset_text().c_str()), 0) << asset_manager.fault;
        // Linking waits until the whole script is parsed, since the carrier's CRAFTS lines name
        // assets that are defined further down.
        asset_manager.classes[0]->link_crafts(asset_manager);
        // The 13 bytes are the 12 characters of the name and its terminating zero. The name
        // matches the one in the TESTCAR asset line.
        std::memcpy(gamer->asset_model, "Test carrier", 13);
        gamer->power[gamer->power_index_of(4)] = 10;  // the display's power
        // The objectives are global, so they are cleared before each test as well as after it.
        mission_objectives_free();
        vdd_blink_phase = 0;
        scene_host_hooks.blink_phase = &vdd_blink_phase;
        view_mode = 0;
        // A fixed seed makes the flicker and garbling draws repeat from run to run.
        crt::srand(1);
    }
    // The gamer pointer is cleared here because its bytes are freed with the fixture, which would
    // leave it dangling. The base fixture is torn down last, in the reverse of SetUp.
    void TearDown() override {
        mission_objectives_free();
        view_mode = -1;
        persons.clear();
        asset_manager.clear();
        gamer = nullptr;
        HudFixture::TearDown();
    }
    // Puts the viewer's craft in slot 0 with its reactor on. The reactor is the carrier's source
    // of display power; small_craft() switches on the engines instead.
    craft_record& carrier() {
        craft_record& c = board(0);
        c.owner_slot = 0;
        reactor_on(c) = 1;
        return c;
    }
    // The owner slot is the craft's own slot number, as in carrier().
    craft_record& small_craft(int slot) {
        craft_record& c = board(slot);
        c.owner_slot = int16_t(slot);
        engines_on(c) = 1;
        return c;
    }
    // The texts drawn (their shadows left out).
    std::vector<RecordingGfx::Text> texts() const {
        // Opaque black marks a shadow. Leaving shadows out lets a test count texts, as where
        // MALFUNCTION has to be the single one.
        std::vector<RecordingGfx::Text> out;
        for (const RecordingGfx::Text& t : rec.texts)
            if (uint32_t(t.colour) != 0xFF000000u) out.push_back(t);
        return out;
    }
    // Gives the first exact match, or null if the text wasn't drawn. The pointer leads into the
    // recorder's list, which draw() clears, so it must be used before the next draw.
    const RecordingGfx::Text* find(const std::string& text) const {
        for (const RecordingGfx::Text& t : rec.texts)
            if (t.text == text && uint32_t(t.colour) != 0xFF000000u) return &t;
        return nullptr;
    }
    // For texts whose tail the test doesn't fix, such as "OC-1 (".
    bool drawn_starting(const std::string& prefix) const {
        for (const RecordingGfx::Text& t : texts())
            if (t.text.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Palette channels are shifted left by two, so 63 becomes 252, and packed as opaque alpha,
    // red, green and blue. Callers cast the result to int to match the recorded colour's type.
    static uint32_t pal(int index) {
        const palette_colour& c = base_palette[size_t(index)];
        return 0xFF000000u | uint32_t(c.r << 2) << 16 | uint32_t(c.g << 2) << 8 | uint32_t(c.b << 2);
    }
    // Clears the recorded texts and calls first, so that the checks see a single frame. The pages
    // draw in this rectangle inset by 2 on each side, which gives the 444, 635, 346 and 475 used
    // in the tests. Recorded draws aren't cleared here.
    void draw() {
        rec.texts.clear();
        cockpit_calls.clear();
        hud_draw_vdd(442, 344, 637, 477);
    }

    std::unique_ptr<uint8_t[]> gamer_bytes;
    std::vector<std::unique_ptr<PERSON_CLASS>> persons;
};

TEST_F(Vdd, PageTableByKindWithFallbacksAndOutOfRange) {
    using V = vdd_viewer;
    struct route_case {
        V viewer;
        int page, shown, stored;
    };
    // A shown page of -1 draws nothing, and the stored byte falls back to the kind's first page: 0
    // for a carrier or small craft, 1 on foot. Pages 3, 4 and 5 belong to the carrier, so a small
    // craft that asks for one gets page 6, which is stored too.
    const route_case cases[] = {
        {V::carrier, 0, 0, 0},     {V::carrier, 3, 3, 3},     {V::carrier, 5, 5, 5},    {V::carrier, 7, 7, 7},
        {V::carrier, 8, -1, 0},    {V::small_craft, 0, 0, 0}, {V::small_craft, 2, 2, 2}, {V::small_craft, 3, 6, 6},
        {V::small_craft, 4, 6, 6}, {V::small_craft, 5, 6, 6}, {V::small_craft, 7, 7, 7}, {V::small_craft, 200, -1, 0},
        {V::on_foot, 0, 1, 1},     {V::on_foot, 2, 2, 2},     {V::on_foot, 4, 6, 6},    {V::on_foot, 9, -1, 1},
    };
    for (const route_case& c : cases) {
        const vdd_route r = hud_vdd_route(c.viewer, c.page);
        EXPECT_EQ(r.page, c.shown) << int(c.viewer) << " page " << c.page;
        EXPECT_EQ(r.stored, c.stored) << int(c.viewer) << " page " << c.page;
    }
}

TEST_F(Vdd, DispatcherDrawsThePageStoresItsByteAndFailsWithoutPower) {
    // The fighter asked for the crew page shows ACM and keeps page 6.
    craft_record& fighter = small_craft(1);
    vdd_page(fighter) = 4;
    draw();
    EXPECT_EQ(vdd_page(fighter), 6);
    EXPECT_NE(find("HUD_A_ACM"), nullptr);
    // Out of range: reset, nothing drawn this frame.
    vdd_page(fighter) = 9;
    // The byte is reset in this frame, so page 0 can appear from the next draw on.
    draw();
    EXPECT_EQ(vdd_page(fighter), 0);
    EXPECT_TRUE(texts().empty());
    // Pages 1 and 2 are the target view: without a target, "HUD_NO_TARGET"
    // in the middle of the inset rectangle.
    vdd_page(fighter) = 2;
    draw();
    // Asserted, not just expected, because the next line reads through the pointer.
    ASSERT_NE(find("HUD_NO_TARGET"), nullptr);
    EXPECT_EQ(find("HUD_NO_TARGET")->x, (444 + 635) >> 1);
    EXPECT_EQ(vdd_page(fighter), 2);
    // Without power (engines off, no energy): only "MALFUNCTION", centred.
    engines_on(fighter) = 0;
    draw();
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].text, "MALFUNCTION");
    EXPECT_EQ(texts()[0].x, (444 + 635) / 2);
    // Loss of power leaves the stored page alone, so the same page returns with the power.
    EXPECT_EQ(vdd_page(fighter), 2);
    // On foot page 0 becomes the video link at once.
    craft_record& body = board(66);
    engines_on(body) = 1;
    vdd_page(body) = 0;
    draw();
    EXPECT_EQ(vdd_page(body), 1);
}

TEST_F(Vdd, LampLayoutsPerKind) {
    struct layout_case {
        int kind;
        std::vector<int> row_sizes;
        int first_icon, last_icon, last_system;
    };
    // The row sizes add up to 22 lamps for kind 0, 14 for kind 1 and 10 each for kinds 2 and 3.
    const layout_case cases[] = {
        {0, {6, 6, 5, 5}, 0, 7, 59}, {1, {5, 5, 4}, 24, 5, 15}, {2, {5, 5}, 24, 5, 11}, {3, {5, 5}, 24, 5, 13}};
    for (const layout_case& c : cases) {
        const auto& rows = hud_lamp_layout(c.kind);
        std::vector<int> sizes;
        for (const auto& r : rows) sizes.push_back(int(r.size()));
        EXPECT_EQ(sizes, c.row_sizes) << c.kind;
        EXPECT_EQ(rows.front().front().icon, c.first_icon) << c.kind;
        EXPECT_EQ(rows.back().back().icon, c.last_icon) << c.kind;
        // The first entry of a lamp's systems is their count and the ids follow it, so the last
        // lamp of each layout holds one system, whose id is in the second entry.
        EXPECT_EQ(rows.back().back().systems[0], 1) << c.kind;
        EXPECT_EQ(rows.back().back().systems[1], c.last_system) << c.kind;
    }
    // The carrier's turret lamp shows four systems, its first lamp two.
    const vdd_lamp& turrets = hud_lamp_layout(0)[1][5];
    EXPECT_EQ(turrets.icon, 12);
    // Five entries are compared: the count of 4 and then the four ids.
    EXPECT_EQ(std::vector<int32_t>(turrets.systems, turrets.systems + 5), (std::vector<int32_t>{4, 24, 27, 61, 62}));
    EXPECT_EQ(hud_lamp_layout(0)[0][0].systems[0], 2);
    // A kind past the last one gives an empty layout, so front() and back() can't be used on it.
    EXPECT_TRUE(hud_lamp_layout(4).empty());
}

TEST_F(Vdd, SystemStatusFlickersAtALowDisplayCondition) {
    // Static because the hook keeps the pointer after this test returns.
    static const uint16_t lit_noise[noise_pattern_count] = {0xFFFF};
    scene_host_hooks.noise_patterns = lit_noise;
    carrier();
    // At condition 20 the page is skipped in the frames whose draw of
    // 10..24 exceeds 20, and carries static in the others.
    gamer->components[15].condition = 20;
    int shown = 0, skipped = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        crt::srand(seed);
        // Predicts the page's decision from the first draw after the seed: a remainder of 0 to 14
        // plus 10 gives 10 to 24, and 11 of those 15 values show the page. Seeding again with the
        // same number gives the page that same first draw, so a new random draw ahead of its
        // flicker test would break the prediction.
        const bool drawn = crt::rand() % 15 + 10 <= 20;
        crt::srand(seed);
        rec.draws.clear();
        // Called directly, past the dispatcher, so that nothing else uses up a random number
        // first. The page takes left, right, top, bottom, where hud_draw_vdd takes left, top,
        // right, bottom.
        hud_page_system_status(444, 635, 346, 475);
        g2d_kinds_reset();
        EXPECT_EQ(!rec.draws.empty(), drawn) << seed;
        (drawn ? shown : skipped) += 1;
    }
    // Without these two checks the loop could pass on seeds that all fall on one side.
    EXPECT_GT(shown, 0);
    EXPECT_GT(skipped, 0);
}

TEST_F(Vdd, CrewRowWalk) {
    struct walk_case {
        int list, row;
        bool pilots;
        int to_list, to_row;
    };
    // List 0 has rows 0 to 8 and list 1 rows 0 to 7. Stepping past an end enters the other list at
    // its near end, so (0,9) goes to (1,0) and (0,-1) to (1,7). A list out of range ignores its
    // row. Without pilots the officers wrap onto themselves, and a cursor left in list 1 returns
    // to the first officer.
    const walk_case cases[] = {
        {0, 9, true, 1, 0},   {1, 8, true, 0, 0},   {0, -1, true, 1, 7},  {1, -1, true, 0, 8},
        {-1, 3, true, 1, 7},  {2, 5, true, 0, 0},   {0, 4, true, 0, 4},   {1, 7, true, 1, 7},
        {0, 9, false, 0, 0},  {1, 3, false, 0, 0},  {0, -1, false, 0, 8}, {-1, 0, false, 0, 8},
    };
    for (const walk_case& c : cases) {
        const crew_cursor r = hud_crew_row_walk(c.list, c.row, c.pilots);
        EXPECT_EQ(r.list, c.to_list) << c.list << "," << c.row << " pilots " << c.pilots;
        EXPECT_EQ(r.row, c.to_row) << c.list << "," << c.row << " pilots " << c.pilots;
    }
}

TEST_F(Vdd, PostCodesToTextsAndColours) {
    struct post_case {
        int code;
        const char* text;
        int colour;
    };
    // Each numbered range has 16 codes, tested at both ends. FC is the code less 744, then again
    // less 760 from 761 on; SC is the code less 841 and OC the code less 882. The neighbours 743,
    // 858 and 899 show that a code outside the ranges reads as in transit.
    const post_case cases[] = {
        {744, "HUD_ON_STATION", 95}, {745, "FC1", 95},  {760, "FC16", 95},         {761, "FC1", 95},
        {776, "FC16", 95},           {777, "HUD_ESCAPE_POD", 95}, {792, "HUD_ESCAPE_POD", 95},
        {793, "HUD_IN_TRANSIT", 2},  {841, "HUD_TRANSPORTER", 95}, {842, "SC1", 95}, {857, "SC16", 95},
        {858, "HUD_IN_TRANSIT", 2},  {859, "HUD_DEPLOYED", 95}, {860, "HUD_MEDIBAY", 9}, {861, "HUD_BRIG", 95},
        {862, "HUD_ESCAPED", 95},    {883, "OC1", 95},   {898, "OC16", 95},          {899, "HUD_IN_TRANSIT", 2},
        {743, "HUD_IN_TRANSIT", 2},  {32767, "HUD_QUARTERS", 2}, {40000, "HUD_IN_TRANSIT", 2},
    };
    for (const post_case& c : cases) {
        const crew_post p = hud_crew_post(c.code);
        EXPECT_EQ(p.text, c.text) << c.code;
        EXPECT_EQ(p.colour, c.colour) << c.code;
    }
    // The person's state comes before the post, whatever the code.
    EXPECT_EQ(hud_crew_state(false, 0, 744).text, "ABSENT");
    // With both bits set, dead wins over cloning.
    EXPECT_EQ(hud_crew_state(true, person_dead | person_cloning, 744).text, "HUD_DEAD");
    EXPECT_EQ(hud_crew_state(true, person_cloning, 744).text, "HUD_CLONING");
    EXPECT_EQ(hud_crew_state(true, person_cloning_suspended, 744).text, "HUD_SUSPENDED");
    EXPECT_EQ(hud_crew_state(true, person_dead, 860).colour, 8);
}

TEST_F(Vdd, GarblingStaysWithinItsBoundAtAFixedSeed) {
    crt::srand(7);
    int garbled = 0;
    for (int i = 0; i < 500; ++i) {
        // A garbled code is still looked up as a post: 744 can become 759, which reads FC15
        // instead of being on station.
        const int c = hud_crew_garble(744, 40);
        EXPECT_LE(std::abs(c - 744), 15);
        garbled += c != 744;
    }
    // About three draws in five fall above 40, and one in sixteen of those
    // lands on 0.
    EXPECT_GT(garbled, 230);
    EXPECT_LT(garbled, 350);
    // A condition of 90 isn't garbled at all. If each call still had a one in ten chance, 50 calls
    // would almost surely show a change.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(hud_crew_garble(744, 90), 744);
}

TEST_F(Vdd, OfficersPageRowsBarAndStoredCursor) {
    craft_record& c = carrier();
    vdd_page(c) = 4;
    active_display(c) = 2;
    crew_portraits_on(c) = 1;
    crew_page_class(c) = 0;
    crew_page_member(c) = 9;  // past the last officer: the first pilot
    // Slot 10 is the second pilot, as the pilots start at slot 9. The duty is two past the first,
    // hence FC3 while the cursor rests on the first pilot.
    persons[10]->duty = duty_code::pilot_first + 2;
    draw();
    EXPECT_EQ(crew_page_class(c), 1);
    EXPECT_EQ(crew_page_member(c), 0);
    const RecordingGfx::Text* pilot = find("FC3");
    ASSERT_NE(pilot, nullptr);
    EXPECT_EQ(pilot->colour, int(pal(95)));
    // The portrait is the selected person's alone and is drawn once: pilot row 0 is slot 9.
    EXPECT_EQ(std::count(cockpit_calls.begin(), cockpit_calls.end(), "crew_portrait_draw 9,0,0"), 1);
    // The officers: nine rows, the chief engineer last; a dead officer.
    crew_page_class(c) = 0;
    crew_page_member(c) = 8;
    // Rows don't follow slot order: the chief engineer is in the last row but in slot 1, so slot 1
    // is the person to mark dead.
    persons[1]->state = person_dead;
    draw();
    const RecordingGfx::Text* chief = find("HUD_OFF_CHIEF_ENG");
    const RecordingGfx::Text* self = find("HUD_OFF_SELF");
    ASSERT_NE(chief, nullptr);
    ASSERT_NE(self, nullptr);
    // The first row and the ninth are eight steps of 12 units apart.
    EXPECT_EQ(chief->y - self->y, 8 * h_units(12));
    const RecordingGfx::Text* dead = find("HUD_DEAD");
    ASSERT_NE(dead, nullptr);
    EXPECT_EQ(dead->y, chief->y);
    // The state stands on the officer's own line, 85 to the right of the name.
    EXPECT_EQ(dead->x, chief->x + 85);
    EXPECT_EQ(dead->colour, int(pal(8)));
    EXPECT_EQ(std::count(cockpit_calls.begin(), cockpit_calls.end(), "crew_portrait_draw 1,0,0"), 1);
    // A dead tactical computer: the page flickers away, rows and all.
    gamer->components[12].condition = 0;
    draw();
    EXPECT_EQ(find("HUD_OFF_SELF"), nullptr);
}

TEST_F(Vdd, SupportSelectionWrapsAndStatusLines) {
    struct pick_case {
        int selection, kind, index, slot, stored;
    };
    // 4 fighters, 2 shuttles, 1 vehicle.
    const pick_case picks[] = {{6, 2, 0, 33, 6}, {7, 0, 0, 1, 0}, {-1, 2, 0, 33, 6}, {4, 1, 0, 17, 4}, {3, 0, 3, 4, 3}};
    for (const pick_case& p : picks) {
        const support_pick r = hud_support_pick(p.selection, 4, 2, 1);
        EXPECT_EQ(r.kind, p.kind) << p.selection;
        EXPECT_EQ(r.index, p.index) << p.selection;
        EXPECT_EQ(r.slot, p.slot) << p.selection;
        EXPECT_EQ(r.selection, p.stored) << p.selection;
    }
    struct damage_case {
        int condition, colour;
    };
    // Tests both sides of the two limits: 90 and up gives colour 99, 15 to 89 gives 95 and below
    // 15 gives 79.
    for (const damage_case d : {damage_case{90, 99}, {89, 95}, {15, 95}, {14, 79}})
        EXPECT_EQ(hud_support_damage_colour(d.condition), d.colour) << d.condition;

    // 14:05 on the game clock, blinking between 14:05 and 14 05.
    const int32_t at_1405 = 14 * 60 + 5;
    struct status_case {
        int status;
        bool available, blink;
        const char* text;
        int colour;
        bool ends;
    };
    // The ends flag tells the page to stop after this line, and here a destroyed craft alone sets
    // it. Status 6 is tested with and without availability: unavailable, it reads unmanned.
    // Statuses 7 and 8 append the time, and the blink drops its colon.
    const status_case statuses[] = {
        {0, true, false, "HUD_NOT_SCHED", 95, false},     {1, true, false, "HUD_OPERATIONAL", 95, false},
        {3, true, false, "HUD_DESTROYED", 79, true},      {6, true, false, "HUD_READY", 10, false},
        {6, false, false, "HUD_UNMANNED", 96, false},     {7, true, false, "HUD_READYING 14:05", 95, false},
        {7, true, true, "HUD_READYING 14 05", 95, false}, {8, true, false, "HUD_ENGINEERING 14:05", 111, false},
        {4, true, false, "HUD_STOLEN", 95, false},        {16, true, false, "HUD_STOLEN", 95, false},
    };
    for (const status_case& s : statuses) {
        const support_status r = hud_support_status(s.status, s.available, at_1405, s.blink);
        EXPECT_EQ(r.text, s.text) << s.status;
        EXPECT_EQ(r.colour, s.colour) << s.status;
        EXPECT_EQ(r.ends, s.ends) << s.status;
    }
    for (const auto& m : {std::pair{0, "HUD_STRIKE"}, {6, "HUD_CAP"}, {9, "HUD_ESCORT2"}, {10, "HUD_DEF"}, {-1, "HUD_DEF"}})
        EXPECT_STREQ(hud_fc_mission_key(m.first), m.second) << m.first;
    // The first argument is what is still free: 50 of 200 leaves 150 used, or 75%. A capacity of 0
    // gives 0 rather than a division by zero.
    EXPECT_EQ(hud_cargo_percent(50, 200), 75);
    EXPECT_EQ(hud_cargo_percent(0, 0), 0);  // no hold
}

// Uses selections 0, 5 and 6, which are the first fighter, the second shuttle and the vehicle. The
// second argument is the craft's condition, and the damage row shows 100 less it, so 14 reads 86%.
TEST_F(Vdd, SupportValueRowsPerKind) {
    carrier();
    gamer->fc[0].reactor_charge = 80;
    gamer->fc[0].mission = 2;
    persons[9]->duty = duty_code::pilot_first;  // Scorpion flies FC 1
    persons[9]->location_id = 59;
    gamer->sc[1].energy = 40;
    gamer->sc[1].mission = 1;
    gamer->sc[1].oc = 0;
    // 99 stands for no drone, since the zeroed field would otherwise name drone 0.
    gamer->sc[1].drone = 99;
    // The zeroed field would put vehicle 0 aboard the first shuttle too, so 99 empties that one
    // and leaves the second shuttle as its carrier.
    gamer->sc[0].oc = 99;
    persons[20]->duty = duty_code::shuttle_crew_first + 1;
    persons[20]->location_id = 76;  // aboard SC 2
    // Shares the duty of the person before, but the shuttle's crew count stays at 1, because that
    // count goes by location as well as duty.
    persons[21]->duty = duty_code::shuttle_crew_first + 1;  // assigned, not aboard
    // The vehicle's crew count needs the duty alone: no location is set here and the row still
    // reads 1.
    persons[22]->duty = duty_code::vehicle_crew_first;
    auto values = [](const std::vector<support_row>& rows) {
        std::vector<std::string> out;
        for (const support_row& r : rows) out.push_back(r.label + "=" + r.value);
        return out;
    };
    EXPECT_EQ(values(hud_support_rows(hud_support_pick(0, 4, 2, 1), 14)),
              (std::vector<std::string>{"HUD_CHARGE=80%", "HUD_DAMAGE=86%", "HUD_MISSION=HUD_PATROL",
                                        "HUD_PILOT=Scorpion", "HUD_COPILOT=---"}));
    // 14 lies just under the limit of 15 for the lowest damage colour.
    EXPECT_EQ(hud_support_rows(hud_support_pick(0, 4, 2, 1), 14)[1].colour, 79);
    const std::vector<std::string> sc = values(hud_support_rows(hud_support_pick(5, 4, 2, 1), 100));
    ASSERT_EQ(sc.size(), 7u);
    EXPECT_EQ(sc[0], "HUD_CHARGE=40%");
    EXPECT_EQ(sc[1], "HUD_DAMAGE=0%");
    EXPECT_EQ(sc[2], std::string("HUD_MISSION=") + GAMER_CLASS::sc_mission_name(1));
    EXPECT_EQ(sc[3], "HUD_CREW=1");
    // Compares the first ten characters, up to the space after the number. The carried vehicle has
    // index 0 and is shown as 1.
    EXPECT_EQ(sc[5].substr(0, 10), "HUD_ATV=1 ");
    EXPECT_EQ(sc[6], "HUD_DRONE=HUD_NONE");
    const std::vector<std::string> oc = values(hud_support_rows(hud_support_pick(6, 4, 2, 1), 100));
    ASSERT_EQ(oc.size(), 5u);
    EXPECT_EQ(oc[2], "HUD_MISSION=ABOARD_SC-2");  // carried by shuttle 2
    EXPECT_EQ(oc[3], "HUD_CREW=1");
    EXPECT_EQ(oc[4], "HUD_CARGO=0%");  // a vehicle class without a hold
}

TEST_F(Vdd, SupportPageEmptyAssetDestroyedCraftAndStoredSelection) {
    craft_record& c = carrier();
    vdd_page(c) = 5;
    // The byte 255 is read as -1, which wraps back to selection 6, the last of 7 craft, and that
    // value is stored again.
    support_page_craft(c) = uint8_t(-1);
    gamer->oc[0].status = 3;
    draw();
    EXPECT_EQ(support_page_craft(c), 6);
    EXPECT_TRUE(drawn_starting("OC-1 ("));
    EXPECT_NE(find("HUD_DESTROYED"), nullptr);
    EXPECT_EQ(find("HUD_CHARGE"), nullptr);  // the page ends after the status line
    // Another view than the forward cockpit: no body.
    view_mode = 1;
    draw();
    EXPECT_FALSE(drawn_starting("OC-1 ("));
    // An asset without support craft.
    view_mode = 0;
    // With the three lists empty there is no selection to wrap, so the page has to leave with its
    // message before picking a craft.
    asset_manager.classes[0]->fc_classes.clear();
    asset_manager.classes[0]->sc_classes.clear();
    asset_manager.classes[0]->oc_classes.clear();
    draw();
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].text, "HUD_NO_SUPPORT_CRAFT");
}

TEST_F(Vdd, PowerLayoutSubPagesAndGauge) {
    struct layout_case {
        int width, percent, font, end;
        bool ticks;
    };
    // The layout changes at widths of 800, 1024, 1152 and 1280, and 799 shows that the first limit
    // is exact. Ticks start at 800. The label share falls from 40 to 30 at 1024, where the font
    // changes, and then climbs back to 40.
    const layout_case layouts[] = {{640, 28, 2, 12, false}, {799, 28, 2, 12, false}, {800, 40, 2, 12, true},
                                   {1024, 30, 0, 16, true}, {1152, 35, 0, 16, true}, {1280, 40, 0, 16, true},
                                   {1920, 40, 0, 16, true}};
    for (const layout_case& l : layouts) {
        const power_layout p = hud_power_layout(l.width);
        EXPECT_EQ(p.label_percent, l.percent) << l.width;
        EXPECT_EQ(p.font, l.font) << l.width;
        EXPECT_EQ(p.gauge_end_units, l.end) << l.width;
        EXPECT_EQ(p.ticks, l.ticks) << l.width;
    }
    // There are two sub-pages, 0 and 1. Past the end wraps to 0, and 127 does too, while -1 wraps
    // to 1.
    for (const auto& s : {std::pair{0, 0}, {1, 1}, {2, 0}, {-1, 1}, {127, 0}})
        EXPECT_EQ(hud_power_subpage(s.first), s.second) << s.first;
    EXPECT_EQ(hud_power_percent(30, 60), 50);
    EXPECT_EQ(hud_power_percent(30, 0), 0);

    // 14 systems: entries 0-9, then 10-13 on the second sub-page.
    craft_record& c = carrier();
    vdd_page(c) = 3;
    power_page(c) = uint8_t(-1);
    // Index 10 is the first entry of the second sub-page, so its 25 is visible once the stored -1
    // has wrapped to 1.
    gamer->power[10] = 25;
    draw();
    EXPECT_EQ(power_page(c), 1);
    EXPECT_NE(find("(2)"), nullptr);
    EXPECT_NE(find("cloaking system"), nullptr);
    EXPECT_NE(find("tractor beam"), nullptr);
    EXPECT_EQ(find("engine"), nullptr);
    ASSERT_NE(find("25"), nullptr);
    // A system that gets power is coloured 99, one without 4.
    EXPECT_EQ(find("25")->colour, int(pal(99)));
    ASSERT_NE(find("0"), nullptr);
    EXPECT_EQ(find("0")->colour, int(pal(4)));
    // One past the last sub-page, so it wraps to the first.
    power_page(c) = 2;
    draw();
    EXPECT_EQ(power_page(c), 0);
    EXPECT_NE(find("(1)"), nullptr);
    EXPECT_NE(find("engine"), nullptr);
    EXPECT_EQ(find("tractor beam"), nullptr);
}

TEST_F(Vdd, RadarMaskRowsInBothModes) {
    // Turns the rows into a string of 1s and 0s, so that one comparison covers the row count and
    // each row's state.
    auto lit = [](int mode, int32_t mask) {
        std::string out;
        for (const mask_row& r : hud_radar_mask_rows(mode, mask)) out += r.lit ? '1' : '0';
        return out;
    };
    // In mode 0 bit 0x4 lights the first row and bit 0x20 the second. Mode 3 has nine rows instead
    // of ten and reads other bits, so the same 0x24 lights none of them. There one bit can light
    // several rows: 0x20000 and 0x400000 share the last two.
    EXPECT_EQ(lit(0, 0x24), "1100000000");
    EXPECT_EQ(lit(2, 0x7FFF), "1111111111");
    EXPECT_EQ(lit(3, 0x20000), "010000011");
    EXPECT_EQ(lit(3, 0x24), "000000000");
    EXPECT_EQ(lit(3, 0x400000), "000001011");
    EXPECT_STREQ(hud_radar_mask_rows(3, 0)[6].key, "HUD_RTM_MINING_DRONES");
    EXPECT_STREQ(hud_radar_mask_rows(0, 0)[9].key, "HUD_RTM_MISC");
    // Drawn from the inset rectangle's left + 16 units, lit in 111, else 68.
    craft_record& c = carrier();
    vdd_page(c) = 7;
    c.radar_mask = 0x20;
    draw();
    const RecordingGfx::Text* craft = find("HUD_RTM_CRAFT");
    const RecordingGfx::Text* personnel = find("HUD_RTM_PERSONNEL");
    ASSERT_NE(craft, nullptr);
    ASSERT_NE(personnel, nullptr);
    EXPECT_EQ(craft->x, 444 + w_units(16));
    // The craft row is directly below the personnel row, so their distance is one row step.
    EXPECT_EQ(craft->y - personnel->y, h_units(12));
    EXPECT_EQ(craft->colour, int(pal(111)));
    EXPECT_EQ(personnel->colour, int(pal(68)));
}

TEST_F(Vdd, AcmLinesForEachObjectiveState) {
    char text[16];
    // 1627 minutes are one day of 1440, 3 hours of 60 and 7 minutes.
    hud_format_ddhhmm(text, sizeof text, 1440 + 3 * 60 + 7);
    EXPECT_STREQ(text, "001:03:07");
    gamer->clock_minutes = 1000;
    mission_objective o;
    o.region = 1;
    o.run_time = 20;
    o.wrap_up_time = 2;
    o.pause = 1;
    mission_objectives_set({o});
    // With the clock at 1000 this leaves 15 minutes, the value that counts down in whichever phase
    // is active.
    mission_objectives.next_time = 1015;
    struct acm_case {
        int phase;
        const char* start;
        const char* end;
        const char* next;
        int start_colour, end_colour, next_colour;
    };
    // The 15 minute countdown moves down one line per phase, from start to end to next. Lines
    // above it have run out and show zero, while lines below it show the set durations, 2 for the
    // wrap-up and 1 for the pause. Before the first phase and after the last, the times are
    // dashes. The countdown is coloured 79 in the first two active phases and 99 in the third.
    const acm_case cases[] = {
        {objective_not_started, "---:--:--", "---:--:--", "---:--:--", 8, 8, 8},
        {objective_running, "000:00:15", "000:00:02", "000:00:01", 79, 95, 95},
        {objective_ended, "000:00:00", "000:00:15", "000:00:01", 8, 79, 95},
        {objective_completed, "000:00:00", "000:00:00", "000:00:15", 8, 8, 99},
        {objective_finished, "---:--:--", "---:--:--", "---:--:--", 8, 8, 8},
    };
    for (const acm_case& c : cases) {
        mission_objectives.phase = c.phase;
        const std::vector<acm_line> lines = hud_acm_lines();
        ASSERT_EQ(lines.size(), 9u);
        // Relies on running, ended and completed having the values 1 to 3, with the other two
        // phases outside that range.
        const bool active = c.phase >= 1 && c.phase <= 3;
        EXPECT_EQ(lines[1].value, active ? "Vega" : "--------") << c.phase;
        EXPECT_EQ(lines[2].value, c.start) << c.phase;
        EXPECT_EQ(lines[3].value, c.end) << c.phase;
        EXPECT_EQ(lines[4].value, c.next) << c.phase;
        EXPECT_EQ(lines[2].colour, c.start_colour) << c.phase;
        EXPECT_EQ(lines[3].colour, c.end_colour) << c.phase;
        EXPECT_EQ(lines[4].colour, c.next_colour) << c.phase;
    }
    // The remaining time never goes below 0.
    mission_objectives.phase = objective_running;
    // The clock is now 985 minutes past next_time, so without the clamp the difference would be
    // negative.
    gamer->clock_minutes = 2000;
    EXPECT_EQ(hud_acm_lines()[2].value, "000:00:00");
}

}  // namespace
