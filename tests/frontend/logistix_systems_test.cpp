// LOGISTIX's systems page and repairs over the demo tables: component ranges,
// places and titles, the craft tests through carried units, the system list
// (excluded systems, bays past the fighters, paging), the system colours, the
// three offer rules at sea and at a base, quotes and payments of the craft
// service, the engineer buttons, the friendly-base rule and clearing a
// radiated deck.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamedata/gamedata.h"
#include "tests/frontend/logistix_fixture.h"

namespace {

// Calls the LOGISTIX systems and repair functions directly on a game state set up by hand, then
// checks what they return, the hotspots left in fe_layers, the texts drawn, and the component,
// store, market and credit records. The functions read shared globals (fe_ship_kind_cache,
// fe_craft_index_cache, logistix_at_base, the dock name), so a test sets these before it calls a
// list, panel or quote. Click handlers get a hotspot that carries little more than a value; the
// panel drawn just before supplies the system they act on. The fixture provides the market, and
// part_system gives a component known parts, hours and condition.
constexpr uint32_t sys_red = 0xffff0000u, sys_yellow = 0xffffff00u, sys_green = 0xff55ff55u;
constexpr uint32_t sys_cyan = 0xff55ffffu, sys_unscheduled = 0xffffd2b9u;
// A row of the system table no demo component uses; tests give it parts.
constexpr int spare_row = 100;

// Adds a market, the base table and a player of known race and caste to the basic game, so that
// prices, stock and friendliness are under the test's control.
class LogistixSystems : public Logistix {
protected:
    // A failed ASSERT in the base SetUp only leaves that function, hence the HasFatalFailure test
    // before own is used.
    void SetUp() override {
        Logistix::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(systems_load(gamedata_set), 0);
        ASSERT_EQ(navchart_load(gamedata_set), 0);
        ASSERT_EQ(bases_load(gamedata_set), 0);
        markets::set_up();
        // The market handle is set by choosing a base, so this comes before the lookup of shop
        // from own->market.
        own->set_market_base(0);
        shop = market_from_handle(own->market);
        ASSERT_NE(shop, nullptr);
        // Stock starts at nought, so a part is for sale only where a test puts it on the shelf.
        std::memset(shop->stock, 0, sizeof shop->stock);
        shop->market_flag = 1;
        own->credits = 100000;
        // With race 1 and caste 2, VERGE DEPOT is a friendly base and SLAG REEF is not; the quote
        // and radiation tests rely on that difference.
        own->race = 1;
        own->caste = 2;
    }
    // Undoes SetUp in reverse. shop points into the markets and is not owned here, so it must not
    // be used after the release.
    void TearDown() override {
        markets::release();
        Logistix::TearDown();
    }
    // Component c made a system of the spare row with these parts and hours.
    component_record& part_system(int c, std::vector<int> parts, int hours, int condition) {
        // There is one spare row in the global table: a second call rewrites the parts and hours
        // of any component already placed on it. A test that needs two different systems at once
        // needs another row.
        system_entry& row = system_table[spare_row];
        row.part_count = int16_t(parts.size());
        // Fills all 20 places, with 0 behind the given parts, so a shorter list leaves nothing of
        // a longer one from an earlier call.
        for (int j = 0; j < 20; ++j) row.parts[j] = int16_t(j < int(parts.size()) ? parts[size_t(j)] : 0);
        row.repair_hours = int16_t(hours);
        component_record& comp = *own->component(c);
        comp.type = spare_row;
        comp.condition = int8_t(condition);
        // The state follows from the condition, so the condition is stored first. A test that
        // wants another state must set it after this call.
        comp.update_state();
        // The needs are cleared here, so callers fill parts_needed on the returned record
        // afterwards; values set before the call would be lost.
        std::memset(comp.parts_needed, 0, sizeof comp.parts_needed);
        return comp;
    }
    long long credits() const { return static_cast<long long>(own->credits); }
    // An empty name puts the craft at sea. The logistix_at_base flag is separate and is not
    // touched here.
    void dock(const char* name) { std::snprintf(own->dock_location, sizeof own->dock_location, "%s", name); }
    // Looks for a part of a text, where drew wants the whole text to match; it suits lines that
    // join a label and a figure.
    bool drew_containing(const std::string& part) {
        return std::any_of(device.texts.begin(), device.texts.end(),
                           [&](const auto& t) { return t.text.find(part) != std::string::npos; });
    }
    // Counts the spots with both this callback and this value. Passive spots count as well, unlike
    // in spot_values.
    int spots(int layer, fe_callback callback, int value) {
        int n = 0;
        for (const fe_hotspot* s = fe_layers[layer]; s; s = s->next) n += s->callback == callback && s->value == value;
        return n;
    }
    market* shop = nullptr;
};

TEST_F(LogistixSystems, RangesPlacesAndTitles) {
    struct Range {
        int type, index, first, last;
    };
    // Fighters take 16 components from 65, shuttles 12 from 321 and the third kind 14 from 513,
    // with 16 craft of each. Fighter 15 thus starts at 65 + 15 * 16 = 305, and the last craft ends
    // at 736. An index or type out of range gives -1 for both ends.
    const Range ranges[] = {
        {0, 0, 0, 11},     {0, 1, 12, 23},    {0, 2, 24, 55},     {0, 3, 56, 64},    {0, 4, -1, -1},
        {1, 0, 65, 80},    {1, 15, 305, 320}, {2, 0, 321, 332},   {2, 15, 501, 512}, {3, 0, 513, 526},
        {3, 15, 723, 736}, {1, 16, -1, -1},   {1, -1, -1, -1},    {4, 0, -1, -1},
    };
    for (const Range& r : ranges) {
        // Starting at 7, a value no row expects, shows that a refused range still writes -1 to
        // both outputs.
        int first = 7, last = 7;
        EXPECT_EQ(logistix_component_range(r.type, r.index, &first, &last), r.first >= 0) << r.type << " " << r.index;
        EXPECT_EQ(first, r.first) << r.type << " " << r.index;
        EXPECT_EQ(last, r.last) << r.type << " " << r.index;
    }
    struct Place {
        int code;
        const char* name;
    };
    // Components end at 736. Codes 738 and 741 name decks directly, as DECK 1 and SUB DECK, while
    // 737, 744, -1 and 0x7fff fall back to the placeholder DECK NAME.
    const Place places[] = {
        {0, "DECK 1"},    {11, "DECK 1"},    {12, "DECK 2"},  {55, "DECK 3"},  {56, "SUB DECK"}, {64, "SUB DECK"},
        {65, "FC 1"},     {80, "FC 1"},      {81, "FC 2"},    {320, "FC 16"},  {321, "SC 1"},    {512, "SC 16"},
        {513, "OC 1"},    {736, "OC 16"},    {737, "DECK NAME"}, {738, "DECK 1"}, {741, "SUB DECK"},
        {744, "DECK NAME"}, {-1, "DECK NAME"}, {0x7fff, "DECK NAME"},
    };
    for (const Place& p : places) EXPECT_STREQ(logistix_component_place(p.code), p.name) << p.code;
    struct Title {
        int type, index;
        const char *title, *short_title;
    };
    // Titles count from 1 while indices count from 0, so fighter 2 reads FC  3. A negative index
    // or an unknown type gives empty strings.
    const Title titles[] = {
        {0, 0, "  DECK  1", "CC DECK 1"}, {1, 2, "FC  3", "FC3"}, {2, 0, "SC  1", "SC1"},
        {5, 3, "DRONE  4", "DR4"},        {1, -1, "", ""},         {6, 0, "", ""},
    };
    for (const Title& t : titles) {
        EXPECT_EQ(logistix_craft_title(t.type, t.index), t.title) << t.type << " " << t.index;
        EXPECT_EQ(logistix_craft_short_title(t.type, t.index), t.short_title) << t.type << " " << t.index;
    }
}

// A vehicle or drone can be ready itself and yet be away or lost, because the shuttle holding it
// is; the table sets both statuses and asks all five craft tests.
TEST_F(LogistixSystems, CraftTestsFollowTheShuttleThatCarriesAUnit) {
    struct Case {
        const char* what;
        int type, index;
        int own_status;      // the unit's status
        int sc, sc_status;   // the shuttle that carries it (-1 none)
        bool flying;         // the player flies a fighter of his own
        bool usable, aboard, deployed, destroyed, serviceable;
    };
    // Some rows differ in one respect only. Shuttle 0 takes its vehicle along when deployed, but
    // shuttle 5 leaves it aboard. A lost shuttle makes its vehicle destroyed, while a drone in one
    // is neither aboard nor destroyed. A deployed fighter no longer counts as deployed once the
    // player flies a fighter himself.
    const Case cases[] = {
        {"ready fighter", 1, 0, craft_ready, -1, 0, false, true, true, false, false, true},
        {"fighter's pod", 1, 0, craft_pod, -1, 0, false, false, false, false, false, false},
        {"deployed fighter", 1, 0, craft_deployed, -1, 0, false, true, false, true, false, false},
        {"destroyed fighter", 1, 0, craft_destroyed, -1, 0, false, false, false, false, true, false},
        {"offline shuttle", 2, 1, craft_offline, -1, 0, false, false, false, false, false, false},
        {"vehicle in a deployed shuttle", 3, 2, craft_ready, 0, craft_deployed, false, true, false, true, false, false},
        {"vehicle in a lost shuttle", 3, 2, craft_ready, 0, craft_destroyed, false, true, false, false, true, false},
        {"vehicle in a fifth shuttle", 3, 2, craft_ready, 5, craft_deployed, false, true, true, false, false, true},
        {"drone in a deployed shuttle", 5, 3, craft_ready, 1, craft_deployed, false, true, false, true, false, false},
        {"drone in a lost shuttle", 5, 3, craft_ready, 1, craft_destroyed, false, true, false, false, false, false},
        {"deployed fighter, own craft", 1, 1, craft_deployed, -1, 0, true, true, false, false, false, false},
        {"deck", 0, 2, 0, -1, 0, false, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        // All units go back to ready, and 99 matches no unit index from 0 to 15, so no shuttle
        // still carries what an earlier row loaded.
        for (int i = 0; i < 16; ++i) {
            own->fc[i].status = own->sc[i].status = own->oc[i].status = own->drones[i].status = craft_ready;
            own->sc[i].oc = own->sc[i].drone = 99;
        }
        fly(c.flying ? 1 : 0, 0);
        switch (c.type) {
            case 1: own->fc[c.index].status = int16_t(c.own_status); break;
            case 2: own->sc[c.index].status = int16_t(c.own_status); break;
            case 3: own->oc[c.index].status = int16_t(c.own_status); break;
            case 5: own->drones[c.index].status = int16_t(c.own_status); break;
            default: break;
        }
        // The shuttle's own slot names its load: for the vehicle in a deployed shuttle, sc[0].oc
        // becomes 2. The unit itself keeps no note of its carrier here.
        if (c.sc >= 0) {
            own->sc[c.sc].status = int16_t(c.sc_status);
            (c.type == 3 ? own->sc[c.sc].oc : own->sc[c.sc].drone) = uint8_t(c.index);
        }
        EXPECT_EQ(logistix_craft_usable(c.type, c.index), c.usable) << c.what;
        EXPECT_EQ(logistix_craft_aboard(c.type, c.index), c.aboard) << c.what;
        EXPECT_EQ(logistix_craft_deployed(c.type, c.index), c.deployed) << c.what;
        EXPECT_EQ(logistix_craft_destroyed(c.type, c.index), c.destroyed) << c.what;
        EXPECT_EQ(logistix_craft_serviceable(c.type, c.index), c.serviceable) << c.what;
    }
}

// Builds the expected list by hand and compares it with the listing function, then with the spots
// drawn on two pages.
TEST_F(LogistixSystems, TheListLeavesOutExcludedSystemsAndBaysPastTheFightersAndPages) {
    const int fighters = carrier().fc_count();
    ASSERT_GT(fighters, 0);
    // Fewer than 16 fighters leaves at least one bay without a craft, so the rule that hides such
    // bays is really exercised.
    ASSERT_LT(fighters, 16);
    carrier().system_excludes = {30};
    std::vector<int> expected;
    // Components 34 to 49 are the 16 fighter bays. With 12 fighters, for example, 46 to 49 drop
    // out. List entries are offsets from the deck's first component, so 24 is stored as 0.
    for (int c = 24; c <= 55; ++c)
        if (c != 30 && !(c >= 34 + fighters && c <= 49)) expected.push_back(c - 24);
    // More than 18 entries are needed, or there would be no second page to scroll to. With 12
    // fighters there are 32 - 1 - 4 = 27, giving pages of 18 and 9.
    ASSERT_GT(expected.size(), 18u);
    EXPECT_EQ(logistix_listed_systems(0, 2), expected);
    // A craft's own class decides for it.
    const int excluded = logistix_system_type_of(1, 0, 3);
    // For a fighter the exclusion is the system type found at offset 3, added to the fighter's own
    // class; one of its 16 systems goes and 15 remain.
    class_named("SKEWER").system_excludes.push_back(excluded);
    const std::vector<int> fighter = logistix_listed_systems(1, 0);
    EXPECT_EQ(std::count(fighter.begin(), fighter.end(), 3), 0);
    EXPECT_EQ(fighter.size(), 15u);
    // Deck 3 over two pages: 18 rows, then the rest; the arrows move a page.
    fe_ship_kind_cache = 0;
    fe_craft_index_cache = 2;
    logistix_list_page = 0;
    logistix_system_list();
    int rows = 0;
    for (int k : expected) rows += spots(3, logistix_system_clicked, k);
    EXPECT_EQ(rows, 18);
    EXPECT_EQ(spots(3, logistix_list_scroll, 1), 1);
    EXPECT_EQ(spots(3, logistix_list_scroll, -1), 0);
    EXPECT_TRUE(drew("FC BAY 1"));
    // The device keeps collecting texts, so they are cleared to let the later check see only what
    // the second page drew.
    device.texts.clear();
    fe_hotspot down{};
    down.value = 1;
    // The handler adds the spot's value to the page and redraws, so the spots can be counted
    // straight afterwards.
    logistix_list_scroll(&down);
    rows = 0;
    for (int k : expected) rows += spots(3, logistix_system_clicked, k);
    EXPECT_EQ(rows, int(expected.size()) - 18);
    EXPECT_EQ(spots(3, logistix_list_scroll, 1), 0);
    EXPECT_EQ(spots(3, logistix_list_scroll, -1), 1);
    EXPECT_FALSE(drew("FC BAY " + std::to_string(fighters + 1)));
}

TEST_F(LogistixSystems, SystemColoursByStateThenCondition) {
    struct Case {
        int state, condition;
        uint32_t colour;
    };
    // The first three rows pair a state with a condition that would suggest another colour, which
    // shows that the state wins. The others sit on the limits: 14 is red, 15 to 89 yellow, 90 and
    // above green.
    const Case cases[] = {
        {component_under_repair, 5, sys_cyan},     {component_repair_ordered, 100, sys_unscheduled},
        {component_suspended, 0, sys_unscheduled}, {component_destroyed, 14, sys_red},
        {component_damaged, 15, sys_yellow},       {component_damaged, 89, sys_yellow},
        {component_operational, 90, sys_green},    {component_operational, 100, sys_green},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logistix_system_colour(c.state, c.condition), c.colour) << c.state << " " << c.condition;
}

// Puts replacement, repair with parts and upgrade side by side, since one change in place, stock
// or need can open one offer and close another.
TEST_F(LogistixSystems, OfferRulesAtSeaAndAtABase) {
    AssetClass& a = carrier();
    a.upgrades[0] = {60, 61};
    // Level 0 makes item 60 the chosen reactor upgrade and leaves 61 as the alternative.
    own->upgrade_levels[0] = 0;
    const int c = 4;
    struct Case {
        const char* what;
        std::vector<int> parts;
        int condition, state;
        std::vector<int> needed;  // per part
        bool at_base;
        int stores, market;       // of every part item, and of item 61
        int market_flag;
        bool replace, with_parts, upgrade;
    };
    // Part 999 in first place means no main part, so replacement is never offered; 990 stands for
    // the reactor upgrade. In the last row only item 60 is held: it serves as the replacement, but
    // an upgrade needs a different one, and 61 is absent. At a base the upgrade is not offered
    // even with 61 at hand.
    const Case cases[] = {
        {"no main part", {999, 130}, 50, -1, {0, 1}, false, 1, 0, 1, false, true, false},
        {"main part held", {120, 130}, 50, -1, {1, 0}, false, 1, 0, 1, true, false, false},
        {"main part, none held", {120, 130}, 50, -1, {1, 0}, false, 0, 0, 1, false, false, false},
        {"main part at a base", {120, 130}, 50, -1, {1, 0}, true, 0, 2, 1, true, false, false},
        {"a base without service", {120, 130}, 50, -1, {1, 0}, true, 0, 2, 0, false, false, false},
        {"whole", {120, 130}, 100, -1, {1, 1}, false, 1, 0, 1, false, false, false},
        {"under repair, whole", {120, 130}, 100, component_under_repair, {0, 0}, false, 0, 0, 1, false, true, false},
        {"destroyed at sea", {120, 130}, 10, -1, {1, 1}, false, 1, 0, 1, true, false, false},
        {"destroyed at a base", {120, 130}, 10, -1, {1, 1}, true, 0, 3, 1, true, true, false},
        {"material missing", {999, 130}, 50, -1, {0, 2}, false, 0, 0, 1, false, false, false},
        {"nothing needed", {999, 130}, 50, -1, {0, 0}, false, 0, 0, 1, false, true, false},
        {"reactor upgrade held", {990, 130}, 50, -1, {1, 0}, false, 1, 0, 1, true, false, true},
        {"reactor upgrade at a base", {990, 130}, 50, -1, {1, 0}, true, 1, 1, 1, true, false, false},
        {"only the chosen upgrade", {990, 130}, 50, -1, {1, 0}, false, 0, 0, 1, true, false, false},
    };
    for (const Case& k : cases) {
        component_record& comp = part_system(c, k.parts, 7, k.condition);
        // Set after part_system, whose update_state would overwrite it; -1 keeps the state that
        // follows from the condition.
        if (k.state >= 0) comp.state = int16_t(k.state);
        for (size_t j = 0; j < k.needed.size(); ++j) comp.parts_needed[j] = uint8_t(k.needed[j]);
        for (int item : {120, 130, 60, 61}) {
            own->items[item] = int16_t(k.stores);
            shop->stock[item] = k.market;
        }
        if (std::string(k.what) == "only the chosen upgrade") own->items[60] = 1;
        shop->market_flag = uint8_t(k.market_flag);
        // The flag and the dock name are set together, so that the rules see one consistent place
        // whichever of the two they read.
        logistix_at_base = k.at_base;
        if (k.at_base) dock("VERGE DEPOT");
        else dock("");
        EXPECT_EQ(logistix_can_replace(c), k.replace) << k.what;
        EXPECT_EQ(logistix_can_repair_with_parts(c), k.with_parts) << k.what;
        EXPECT_EQ(logistix_can_upgrade(c), k.upgrade) << k.what;
    }
    // The reactor and the shield refuse parts while their blocking upgrade is chosen.
    logistix_at_base = false;
    a.upgrades[0] = {440};
    a.upgrades[3] = {436};
    own->upgrade_levels[3] = 0;
    // System 51 follows upgrade list 0 and system 64 list 3. Both are at condition 50 with no
    // parts needed, which otherwise allows the repair, so swapping the chosen upgrade for item 60
    // is the only change between refusal and consent.
    for (int system : {51, 64}) {
        component_record& comp = *own->component(system);
        comp.condition = 50;
        comp.update_state();
        std::memset(comp.parts_needed, 0, sizeof comp.parts_needed);
        EXPECT_FALSE(logistix_can_repair_with_parts(system)) << system;
        (system == 51 ? a.upgrades[0] : a.upgrades[3]) = {60};
        EXPECT_TRUE(logistix_can_repair_with_parts(system)) << system;
    }
    // A fighter's class never takes upgrades.
    std::strcpy(a.type_name, "FIGHTER");
    part_system(c, {990}, 7, 50).parts_needed[0] = 1;
    own->items[61] = 1;
    EXPECT_FALSE(logistix_can_upgrade(c));
}

TEST_F(LogistixSystems, TheSystemPanelsShowPartsPagesAndTheNoPartText) {
    fe_ship_kind_cache = 0;
    fe_craft_index_cache = 0;
    // Eight ordinary parts are one more than a panel page holds: 121 to 127 fill the first page
    // and 128 moves to the second.
    component_record& comp = part_system(4, {999, 121, 122, 123, 124, 125, 126, 127, 128}, 5, 40);
    for (int j = 1; j <= 8; ++j) comp.parts_needed[j] = 1;
    logistix_parts_panel(4, 0);
    // Accepts the message key as well as the wording, so the check holds whether or not the text
    // has been loaded.
    EXPECT_TRUE(drew_containing("LOGISTIX_REPAIRSTAT10") || drew("NO PARTS NEEDED"));
    EXPECT_EQ(spots(4, logistix_repair_clicked, 2), 0) << "no replacement of a system without a main part";
    EXPECT_TRUE(drew(logistix_item_name(127)));
    EXPECT_FALSE(drew(logistix_item_name(128)));
    EXPECT_EQ(spots(4, logistix_parts_page, 1), 1);
    device.texts.clear();
    fe_hotspot next{};
    next.value = 1;
    logistix_parts_page(&next);
    EXPECT_TRUE(drew(logistix_item_name(128)));
    EXPECT_FALSE(drew(logistix_item_name(121)));
}

TEST_F(LogistixSystems, QuotesAndPaymentsOfTheCraftService) {
    // The service works on the craft the player flies, so he is put in fighter 0, whose first
    // component is 65, and the page's craft is brought into line with him.
    fly(1, 0);
    ASSERT_TRUE(logistix_sync_player_craft());
    const int c = 65;
    // A replacement of 7 repair hours: 3.5 hours and 1,750 of labour, and the
    // payment charges what was quoted.
    component_record& comp = part_system(c, {120, 130}, 7, 50);
    comp.parts_needed[0] = 1;
    shop->stock[120] = 2;
    shop->prices[120] = 400;
    dock("SLAG REEF");
    logistix_quote_figures q = logistix_quote_of(c);
    EXPECT_TRUE(q.replace && q.replace_stock);
    // Half of the 7 repair hours is 3.5, held as 35 tenths. Labour at 500 an hour makes 1750, and
    // the part at 400 brings the price to 2150. Paying returns the time in minutes, 3.5 * 60 =
    // 210.
    EXPECT_EQ(q.replace_tenths, 35);
    EXPECT_EQ(q.replace_cost, 400 + 1750);
    logistix_repair_quote(c);
    EXPECT_TRUE(drew_containing(" 3.5 HRS"));
    EXPECT_TRUE(drew_containing(" 2150"));
    EXPECT_EQ(spots(4, logistix_quote_clicked, 3), 1);
    EXPECT_EQ(logistix_pay_repair(c, 3), 210);
    EXPECT_EQ(credits(), 100000 - 2150);
    EXPECT_EQ(shop->stock[120], 1);
    EXPECT_EQ(int{comp.condition}, 100);
    EXPECT_EQ(comp.parts_needed[0], 0);
    EXPECT_EQ(logistix_service_minutes, 210);
    // Repair with parts: 2 of 4 in stock at 40 % gives 70 %.
    struct Case {
        const char* where;
        long long charged;
    };
    // The same repair is done at both places with equal quote figures. SLAG REEF charges for it,
    // the friendly VERGE DEPOT does not, though its stock is used up all the same.
    for (const Case& k : {Case{"SLAG REEF", 2 * 300 + 1050}, Case{"VERGE DEPOT", 0}}) {
        component_record& parts = part_system(c, {999, 130}, 7, 40);
        parts.parts_needed[1] = 4;
        shop->stock[130] = 2;
        shop->prices[130] = 300;
        own->credits = 100000;
        dock(k.where);
        q = logistix_quote_of(c);
        EXPECT_EQ(q.taken, 2);
        EXPECT_EQ(q.shortfall, 2);
        // Half of the needed parts make good half of the missing 60 %, so 40 becomes 70. That 30 %
        // of 7 hours is 2.10 hours, and labour at 500 an hour comes to 1050.
        EXPECT_EQ(q.result, 70);
        EXPECT_EQ(q.repair_hundredths, 210);
        EXPECT_EQ(q.repair_cost, 2 * 300 + 1050);
        device.texts.clear();
        logistix_repair_quote(c);
        EXPECT_TRUE(drew_containing("70% TIME: 2.10 HRS")) << k.where;
        EXPECT_EQ(drew_containing(" 1650"), k.charged != 0) << k.where << ": the cost line only where it is paid";
        // The time returned is 63, half of the 126 minutes in 2.10 hours, whereas the replacement
        // returned its full quoted time.
        EXPECT_EQ(logistix_pay_repair(c, 2), 63);
        EXPECT_EQ(credits(), 100000 - k.charged) << k.where;
        EXPECT_EQ(int{parts.condition}, 70);
        EXPECT_EQ(parts.parts_needed[1], 2);
        EXPECT_EQ(shop->stock[130], 0);
    }
    // None in stock: the repair is refused and nothing changes; an
    // unaffordable quote offers no button, yet the service pays below zero.
    component_record& none = part_system(c, {999, 130}, 7, 40);
    none.parts_needed[1] = 4;
    dock("SLAG REEF");
    q = logistix_quote_of(c);
    EXPECT_TRUE(q.none_to_take);
    EXPECT_EQ(logistix_pay_repair(c, 2), 0);
    EXPECT_EQ(int{none.condition}, 40);
    // With no parts needed the repair is possible again and costs labour only, which 10 credits
    // cannot cover.
    none.parts_needed[1] = 0;
    own->credits = 10;
    device.texts.clear();
    logistix_repair_quote(c);
    EXPECT_EQ(spots(4, logistix_quote_clicked, 2), 0);
    fe_hotspot service{};
    logistix_service_craft(&service);
    EXPECT_EQ(int{none.condition}, 100);
    EXPECT_LT(credits(), 0);
    EXPECT_EQ(int{own->fc[0].reactor_charge}, 100);
}

TEST_F(LogistixSystems, EngineerButtonsMoveTheShipsOrTheBasesCrews) {
    const int c = 4;
    part_system(c, {999, 130}, 5, 50);
    struct Case {
        bool at_base;
    };
    for (const Case& k : {Case{false}, Case{true}}) {
        // This flag decides whose engineers the buttons move: the ship's own at sea, the base's
        // spare ones at a base.
        logistix_at_base = k.at_base;
        // Both crews are taken off first, so the second pass does not start with engineers left
        // from the first, and the idle counts below are full.
        own->assign_engineers(c, 0);
        own->assign_spare_engineers(c, 0);
        const int ship_idle = own->count_idle_engineers(), base_idle = own->count_idle_spare_engineers();
        ASSERT_GT(k.at_base ? base_idle : ship_idle, 0);
        // The panel is drawn first because the spot passed to the button handler holds only a step
        // of 1 or -1, not the component.
        logistix_repair_status(c, false);
        fe_hotspot spot{};
        spot.value = -1;
        logistix_engineers_changed(&spot);  // nobody on it: nothing moves
        EXPECT_EQ(logistix_engineers_on(c), 0);
        spot.value = 1;
        logistix_engineers_changed(&spot);
        logistix_engineers_changed(&spot);
        EXPECT_EQ(own->count_engineers_on(c), k.at_base ? 0 : 2);
        EXPECT_EQ(own->count_spare_engineers_on(c), k.at_base ? 2 : 0);
        EXPECT_EQ(own->component(c)->state, component_under_repair);
        spot.value = -1;
        logistix_engineers_changed(&spot);
        EXPECT_EQ(logistix_engineers_on(c), 1);
        // Two on and one off leaves one at work, so the idle count is one below its start.
        EXPECT_EQ(logistix_engineers_idle(), (k.at_base ? base_idle : ship_idle) - 1);
    }
}

TEST_F(LogistixSystems, AFriendlyBaseByCasteRaceAndOwner) {
    base_entry rebels;
    rebels.name = "REBEL DEN";
    rebels.caste = "INSURGENT";
    // Inserting at the front shifts the index of the other bases. The market base was already
    // chosen in SetUp, and the cases below go by name.
    base_table.insert(base_table.begin(), rebels);
    struct Case {
        int caste, race;
        const char* place;
        bool friendly;
    };
    // Castes 1 and 4 are at home with the insurgents and castes 0 and 2 are not; elsewhere the
    // race must fit the owner, so SLAG REEF welcomes race 3 but not race 1. Names match in either
    // case, and an empty or unknown place is never friendly.
    const Case cases[] = {
        {2, 1, "", false},          {2, 1, "VERGE DEPOT", true},  {0, 1, "verge depot", true},
        {1, 1, "VERGE DEPOT", false}, {1, 1, "REBEL DEN", true},  {2, 1, "REBEL DEN", false},
        {2, 1, "SLAG REEF", false}, {4, 1, "REBEL DEN", true},    {2, 3, "SLAG REEF", true},
        {2, 1, "NOWHERE", false},
    };
    for (const Case& c : cases) {
        own->caste = int16_t(c.caste);
        own->race = int16_t(c.race);
        dock(c.place);
        EXPECT_EQ(logistix_friendly_base(), c.friendly) << c.caste << " " << c.race << " " << c.place;
    }
}

TEST_F(LogistixSystems, ClearingARadiatedDeckTakesTheDecontaminant) {
    struct Case {
        const char* place;
        int stores, market;
        bool offered;
        int stores_after, market_after;
    };
    const Case cases[] = {
        {"", 2, 5, true, 1, 5},             // at sea: the stores
        {"VERGE DEPOT", 2, 5, true, 2, 4},  // a friendly base: its market first
        {"VERGE DEPOT", 2, 0, true, 1, 0},  // ... else the stores
        {"SLAG REEF", 0, 5, false, 0, 5},   // another side's market sells none here
    };
    for (const Case& c : cases) {
        // Done anew for each row, since a successful clearing in the row before has removed the
        // radiation.
        own->contaminate_deck(1);
        ASSERT_TRUE(logistix_deck_radiated(0, 1));
        // Only deck index 1 is affected: neither the deck beside it nor the fighter with the same
        // index may report radiation.
        EXPECT_FALSE(logistix_deck_radiated(0, 0));
        EXPECT_FALSE(logistix_deck_radiated(1, 1));
        own->items[33] = int16_t(c.stores);
        shop->stock[33] = c.market;
        dock(c.place);
        fe_ship_kind_cache = 0;
        fe_craft_index_cache = 1;
        logistix_system_list();
        // An offer shows as two spots with the same callback and value, hence 2 rather than 1.
        ASSERT_EQ(spots(3, logistix_clear_radiation, 2), c.offered ? 2 : 0) << c.place;
        if (!c.offered) continue;
        fe_hotspot spot{};
        spot.value = 2;
        logistix_clear_radiation(&spot);
        EXPECT_FALSE(logistix_deck_radiated(0, 1)) << c.place;
        EXPECT_EQ(own->get_item_count(33), c.stores_after) << c.place;
        EXPECT_EQ(shop->stock[33], c.market_after) << c.place;
    }
}

TEST_F(LogistixSystems, APilotSeesOnlyHisCraftAndItsServiceOnlyAtANamedPlace) {
    struct Case {
        int kind;
        const char* place;
        int type_buttons, service;
    };
    // Only the player on the carrier gets the four craft type buttons. In a craft of his own he
    // gets none, and the service button appears only while the dock name is not empty.
    const Case cases[] = {{0, "", 4, 0}, {1, "", 0, 0}, {1, "SLAG REEF", 0, 1}, {3, "SLAG REEF", 0, 1}};
    for (const Case& c : cases) {
        fly(c.kind, 0);
        dock(c.place);
        logistix_systems_page_draw();
        int types = 0;
        for (const fe_hotspot* s = fe_layers[2]; s; s = s->next) types += s->callback == logistix_craft_type_clicked;
        EXPECT_EQ(types, c.type_buttons) << c.kind << " " << c.place;
        EXPECT_EQ(spots(3, logistix_service_craft, 0), c.service) << c.kind << " " << c.place;
        if (c.kind == 0) continue;
        EXPECT_EQ(fe_ship_kind_cache, c.kind);
        EXPECT_EQ(fe_craft_index_cache, 0);
        int rows = 0;
        // A fighter's 16 or a vehicle's 14 systems fit on one page of 18 rows, so the spots can be
        // compared with the whole list without scrolling.
        for (int k : logistix_listed_systems(c.kind, 0)) rows += spots(3, logistix_system_clicked, k);
        EXPECT_GT(rows, 0) << c.kind;
        EXPECT_EQ(rows, int(logistix_listed_systems(c.kind, 0).size()));
        logistix_systems_release();
    }
}

TEST_F(LogistixSystems, TheEngineerListOfTheShipAndOfTheBase) {
    const int ship = own->count_idle_engineers(), base = own->count_idle_spare_engineers();
    ASSERT_GT(ship, 0);
    ASSERT_EQ(base, 10);
    struct Case {
        bool at_base;
        int numbered;  // "1)" .. "n)"
        int page_arrows;
    };
    // The ten spare engineers of the base fit on one page and need no arrow; the ship's list runs
    // on and has one.
    for (const Case& c : {Case{false, std::min(ship, 10), 1}, Case{true, 10, 0}}) {
        logistix_at_base = c.at_base;
        device.texts.clear();
        logistix_engineer_page(nullptr);
        // Both crews share one numbering, in which the base's engineers start at 20; the rows on
        // the page still count from 1.
        EXPECT_EQ(logistix_engineer_first, c.at_base ? 20 : 0);
        for (int n = 1; n <= 10; ++n)
            EXPECT_EQ(drew(std::to_string(n) + ")"), n <= c.numbered) << c.at_base << " " << n;
        int arrows = 0;
        for (const fe_hotspot* s = fe_layers[3]; s; s = s->next) arrows += s->callback == logistix_engineer_page;
        EXPECT_EQ(arrows, c.page_arrows) << c.at_base;
    }
    // A repair duty shows the system's place and name.
    logistix_at_base = false;
    part_system(4, {999}, 5, 50);
    // Component 4 lies in the range 0 to 11, so the duty of the assigned engineer reads DECK 1.
    own->assign_more_engineers(4, 1);
    device.texts.clear();
    logistix_engineer_page(nullptr);
    EXPECT_TRUE(drew("DECK 1"));
}

// Follows two jobs from the panel to the player's records: a repair that uses up parts and gets an
// engineer, then a swap of the engine's upgrade.
TEST_F(LogistixSystems, ARepairWithPartsIsScheduledAndAnUpgradeInstalled) {
    fe_ship_kind_cache = 0;
    fe_craft_index_cache = 0;
    component_record& comp = part_system(4, {999, 136}, 6, 55);
    comp.parts_needed[1] = 2;
    own->items[136] = 3;
    // Draws the repair button and makes component 4 the panel's system, which the click below
    // depends on.
    logistix_parts_panel(4, 0);
    ASSERT_EQ(spots(4, logistix_repair_clicked, 1), 1);
    fe_hotspot spot{};
    spot.value = 1;
    logistix_repair_clicked(&spot);
    EXPECT_EQ(comp.repair_kind, 1);
    // The parts leave the stores when the repair is ordered, not when it ends: 3 held less 2
    // needed leaves 1.
    EXPECT_EQ(own->get_item_count(136), 1);
    EXPECT_EQ(comp.parts_needed[1], 0);
    // The same spot serves three handlers: 1 is the repair with parts above, one more engineer
    // here, and the position in the upgrade list further down.
    spot.value = 1;
    logistix_engineers_changed(&spot);
    EXPECT_EQ(comp.state, component_under_repair);
    EXPECT_GT(own->component_repair_time(4), own->clock_minutes);
    // The engine's upgrade list: the held other upgrade is a button, the
    // chosen one is not; choosing it installs it through the player state.
    AssetClass& a = carrier();
    ASSERT_GE(a.upgrade_count(1), 2);
    const int chosen = a.upgrade(1, 0), other = a.upgrade(1, 1);
    // Level 0 marks the first upgrade as chosen, so the second, at position 1, is the one that can
    // be installed.
    own->upgrade_levels[1] = 0;
    own->items[chosen] = 1;
    own->items[other] = 2;
    component_record& engine = *own->component(52);
    engine.condition = 70;
    engine.update_state();
    ASSERT_TRUE(logistix_can_upgrade(52));
    logistix_upgrade_list(52);
    EXPECT_EQ(spots(4, logistix_upgrade_chosen, 1), 1);
    EXPECT_EQ(spots(4, logistix_upgrade_chosen, 0), 0);
    logistix_upgrade_chosen(&spot);
    EXPECT_EQ(int{own->upgrade_levels[1]}, 1);
    // Installing takes one of the two held, and the engine is then under a repair of kind 3, as
    // opposed to kind 1 for the repair with parts.
    EXPECT_EQ(own->get_item_count(other), 1);
    EXPECT_EQ(engine.repair_kind, 3);
    EXPECT_EQ(repair_upgrade_level, nullptr) << "the choice is asked for only while it installs";
}

}  // namespace
