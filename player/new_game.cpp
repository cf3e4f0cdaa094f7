/*
 * Builds the starting state of a game inside a GAMER_CLASS object: crew, stores, craft, a graph of
 * locations, and the components and persons placed in it. new_game runs numbered steps whose order
 * matters, since locations take the addresses of component and stock entries and must exist before
 * anything is put in them. The asset class sets how many officers, engineers and craft are real
 * and which rooms get links. gamer_rebuild wraps all this: it saves the fields that must survive,
 * replaces the global object, runs new_game, writes the fields back and seats the player in a
 * craft.
 */
#include <cstdio>
#include <cstring>
#include <new>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/crew_classes.h"
#include "player/gamer.h"
#include "player/hostiles.h"
#include "player/statefile.h"

// Null until someone sets it, and new_game then skips the call.
void (*new_game_screens_hook)(int active_screen, int return_screen) = nullptr;

namespace {

// A failed allocation comes back as null and is reported through memory_allocation_failed instead
// of an exception.
template <typename T>
T* make() {
    T* object = new (std::nothrow) T();
    if (!object) memory_allocation_failed("new game", __LINE__);
    return object;
}

// Puts a new crew object into a slot, destroying what was there.
void install(platform::handle32& slot, PERSON_CLASS* person) {
    const platform::handle32 old = slot;
    // An unfilled slot or one whose person is already gone resolves to null, and nothing is
    // deleted.
    if (PERSON_CLASS* previous = person_handles.resolve(old)) delete previous;
    slot = person->handle();
}

// Gives every class a plain function of one type, so the tables below can be indexed by numbers
// from the asset class. Nothing is created until the function is called.
template <typename T>
PERSON_CLASS* make_person() {
    return make<T>();
}

using person_factory = PERSON_CLASS* (*)();

// By officer role code 0..7 (officer slot code + 1).
constexpr person_factory officer_factories[8] = {
    make_person<CHIEF_ENGINEER_CLASS>, make_person<FLIGHT_OFFICER_CLASS>,  make_person<COMMS_OFFICER_CLASS>,
    make_person<NAVIGATIONS_OFFICER_CLASS>, make_person<COMBAT_OFFICER_CLASS>, make_person<MEDICAL_OFFICER_CLASS>,
    make_person<RESEARCH_ENGINEER_CLASS>, make_person<TACTICAL_OFFICER_CLASS>};
// By pilot number 0..7.
constexpr person_factory pilot_factories[8] = {make_person<SCORPION_CLASS>, make_person<NIGHTWING_CLASS>,
                                               make_person<HELLRAISER_CLASS>, make_person<ROAMER_CLASS>,
                                               make_person<LACE_CLASS>,     make_person<ROGUE_CLASS>,
                                               make_person<SHADOW_CLASS>,   make_person<STARFIRE_CLASS>};
// By marine kind 0..6 (MARINE1 .. MARINE7).
constexpr person_factory marine_factories[7] = {make_person<MARINE1_CLASS>, make_person<MARINE2_CLASS>,
                                                make_person<MARINE3_CLASS>, make_person<MARINE4_CLASS>,
                                                make_person<MARINE5_CLASS>, make_person<MARINE6_CLASS>,
                                                make_person<MARINE7_CLASS>};

// The crew quota's second number (the crew the asset carries) of a kind.
int carried(const AssetClass* a, int kind) {
    // No asset, or an asset without this kind, counts as carrying 0.
    const crew_quota* q = a ? a->slot(kind) : nullptr;
    return q ? q->carried : 0;
}

// One row of the carrier's location table.
struct location_row {
    const char* name;
    int16_t capacity;
    int16_t bits;
    int16_t condition_component;
    int16_t life_support;  // carrier component, -1 none
    char kind;             // L plain, G galley, T troop deployment bay
};

// The position in the table is the location id, which the link and placement tables and place_crew
// use as a bare number, so a row put in or taken out shifts them all. Row 3, for example, is the
// bridge: 50 persons, condition read from component 1, life support from component 14. The empty
// rows are never read, because make_location handles 33 to 48 first.
constexpr location_row carrier_locations[59] = {
    {"VARNHULL", 0, 0, -1, -1, 'L'},
    {"TURBO SHAFT", 10, 0, -1, 14, 'L'},
    {"DECK 1 FORE CORRIDOR", 200, 0, -1, 14, 'L'},
    {"BRIDGE", 50, 0, 1, 14, 'L'},
    {"DECK 1 MID CORRIDOR", 200, 0, -1, 14, 'L'},
    {"TRANSPORTER ROOM", 10, 0x80, 6, 5, 'L'},
    {"OPERATIONS", 25, 0x80, 7, 5, 'L'},
    {"DECK 1 AFT CORRIDOR", 200, 0, -1, 14, 'L'},
    {"GALLEY", 100, 0, -1, 5, 'G'},
    {"PERSONNEL QTRS 1", 30, 0x08, 8, 5, 'L'},
    {"TROOP QTRS", 40, 0x08, 9, 5, 'L'},
    {"PERSONNEL QTRS 2", 40, 0x08, 10, 5, 'L'},
    {"GUEST QTRS", 40, 0x08, 11, 5, 'L'},
    {"DECK 2 FORE CORRIDOR", 200, 0, -1, 14, 'L'},
    {"DECK 2 MID CORRIDOR", 200, 0, -1, 14, 'L'},
    {"OFFICERS QTRS", 9, 0x08, 16, 14, 'L'},
    {"DECK 2 AFT CORRIDOR", 200, 0, -1, 14, 'L'},
    {"MEDIBAY", 200, 0x10, 17, 14, 'G'},
    {"RESEARCH LAB", 10, 0, 18, 5, 'L'},
    {"DETENTION HOLD", 80, 0x08, 19, 14, 'G'},
    {"CARGO BAY 1", 200, 0, 21, 14, 'L'},
    {"CARGO BAY 2", 200, 0, 22, 14, 'L'},
    {"DECK 3 FORE CORRIDOR", 200, 0, -1, 14, 'L'},
    {"WEAPONS POD 1", 5, 0, 25, 14, 'L'},
    {"MINE LAUNCH BAY", 5, 0, 26, 14, 'L'},
    {"FORE LASER TURRET", 2, 0, 27, 14, 'L'},
    {"WEAPONS POD 2", 5, 0, 28, 14, 'L'},
    {"DECK 3 MID CORRIDOR", 200, 0, -1, 14, 'L'},
    {"TRACTOR BEAM CONTROL", 5, 0, 29, 14, 'L'},
    {"PROBE LAUNCH BAY", 25, 0, 30, 14, 'L'},
    {"ENGINEERING", 25, 0, 31, 5, 'L'},
    {"DECK 3 AFT CORRIDOR", 200, 0, -1, 14, 'L'},
    {"FLIGHT DECK", 200, 0x80, 55, 5, 'L'},
    // 33..48, the fighter bays, are made in build_locations.
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {"ENGINE ROOM", 30, 0, -1, 14, 'L'},
    {"SDECK MID CORRIDOR", 200, 0, -1, 14, 'L'},
    {"MID LASER TURRET", 2, 0, 61, 14, 'L'},
    {"SDECK AFT CORRIDOR", 200, 0, -1, 14, 'L'},
    {"SHUTTLE LAUNCH BAY", 200, 0x80, 58, 5, 'L'},
    {"TROOP DEPLOYMENT BAY", 200, 0x40, 60, 5, 'T'},
    {"AFT LASER TURRET", 2, 0, 62, 14, 'L'},
    {"BULKHEAD", 200, 0, -1, 14, 'L'},
    {"FITNESS CENTER", 25, 0x08, -1, 5, 'L'},
    {"LIBRARY", 25, 0x08, -1, 5, 'L'},
};

// The links of the carrier's rooms, in the order they are made.
constexpr int8_t carrier_links[][2] = {
    {2, 3},   {2, 4},   {4, 5},   {4, 6},   {4, 7},   {7, 8},   {7, 9},   {7, 10},  {7, 11},  {7, 12},  {13, 14},
    {14, 15}, {14, 16}, {16, 17}, {16, 18}, {16, 19}, {16, 20}, {16, 21}, {22, 23}, {22, 26}, {22, 24}, {22, 25},
    {22, 27}, {27, 28}, {27, 29}, {27, 30}, {27, 31}, {31, 32}, {31, 49}, {50, 51}, {50, 52}, {52, 53}, {52, 54},
    {52, 55}, {52, 56}, {52, 57}, {52, 58}, {7, 1},   {16, 1},  {31, 1},  {52, 1}};

// Which carrier components each location holds, in the order they go in
// (the fighter bays 33..48 take 34..49 and are placed by a loop).
struct placement {
    int8_t location;
    // A shorter list must carry its -1: the unused places are zero, and 0 is a real component. A
    // list of five, as for location 3, needs none, since the array ends there.
    int8_t components[5];  // -1 ends
};
constexpr placement carrier_placements[] = {
    {3, {1, 0, 2, 3, 4}},        {4, {5, -1}},       {5, {6, -1}},   {6, {7, -1}},       {9, {8, -1}},
    {10, {9, -1}},               {11, {10, -1}},     {12, {11, -1}}, {13, {12, 13, 14, 15, -1}},
    {15, {16, -1}},              {16, {20, -1}},     {17, {17, 23, -1}}, {18, {18, -1}}, {19, {19, -1}},
    {20, {21, -1}},              {21, {22, -1}},     {22, {24, -1}}, {23, {25, -1}},     {24, {26, -1}},
    {25, {27, -1}},              {26, {28, -1}},     {28, {29, -1}}, {29, {30, -1}},     {30, {31, -1}},
    {32, {55, 32, -1}}};
constexpr placement lower_deck_placements[] = {{49, {50, 51, 52, 53, 54}}, {51, {61, -1}}, {53, {58, 57, -1}},
                                               {54, {60, -1}},             {55, {62, -1}}, {52, {56, 59, -1}},
                                               {56, {63, 64, -1}}};

// new_game enters each of these through add_check as the triple (id, 0, 0).
constexpr int advisories_given[] = {164, 183, 200, 273, 310, 355, 444, 482};

}  // namespace

// --- crew creation

void GAMER_CLASS::create_crew() {
    // Every slot gets an object: a real class where the asset carries someone, an EMPTY_ class
    // elsewhere. Later code can therefore ask is_real instead of handling holes.
    const AssetClass* a = asset_class();
    install(officers[0], make<ALTER_EGO_CLASS>());
    PERSON_CLASS* officer[9] = {};
    // Role r fills slot r + 1, as slot 0 is the ALTER_EGO_CLASS object: role 4 puts a
    // COMBAT_OFFICER_CLASS in slot 5. Roles outside 0 to 7 are ignored, and a repeated role is
    // made once, or the first object would be lost.
    if (a)
        for (int32_t role : a->officer_roles)
            if (role >= 0 && role < 8 && !officer[role + 1]) officer[role + 1] = officer_factories[role]();
    for (int slot = 1; slot < 9; ++slot) install(officers[slot], officer[slot] ? officer[slot] : make<EMPTY_OFFICER_CLASS>());

    // The same scheme without the offset: pilot number 3 goes to pilots[3].
    PERSON_CLASS* pilot_of[8] = {};
    if (a)
        for (int32_t number : a->pilots)
            if (number >= 0 && number < 8 && !pilot_of[number]) pilot_of[number] = pilot_factories[number]();
    for (int k = 0; k < 8; ++k) install(pilots[k], pilot_of[k] ? pilot_of[k] : make<EMPTY_PILOT_CLASS>());

    const int syseng = carried(a, 2), flteng = carried(a, 3), medic = carried(a, 4), marine = carried(a, 5),
              guest = carried(a, 6), prisoner = carried(a, 7);
    // Slots 20 to 29 are real whatever the quota says; place_crew sends them to location 107. With
    // a quota of 12, slots 0 to 11 and 20 to 29 are real and 12 to 19 are empty.
    for (int k = 0; k < 30; ++k)
        install(system_engineers[k], k < syseng || k >= 20 ? static_cast<PERSON_CLASS*>(make<SYSTEM_ENGINEER_CLASS>())
                                                           : make<EMPTY_SYSTEM_ENGINEER_CLASS>());
    for (int k = 0; k < 20; ++k)
        install(flight_engineers[k], k < flteng ? static_cast<PERSON_CLASS*>(make<FLIGHT_ENGINEER_CLASS>())
                                                : make<EMPTY_FLIGHT_ENGINEER_CLASS>());
    for (int k = 0; k < 20; ++k)
        install(medics[k], k < medic ? static_cast<PERSON_CLASS*>(make<MEDIC_CLASS>()) : make<EMPTY_MEDIC_CLASS>());
    int k = 0;
    // The quota only switches marines on; the numbers come from marine_counts. Counts of 2 and 1
    // fill slots 0 and 1 with MARINE1_CLASS and slot 2 with MARINE2_CLASS. k runs on across the
    // kinds and stops at 40.
    if (marine != 0 && a)
        for (int kind = 0; kind < 7 && kind < static_cast<int>(a->marine_counts.size()); ++kind)
            for (int n = 0; n < a->marine_counts[static_cast<size_t>(kind)] && k < 40; ++n)
                install(marines[k++], marine_factories[kind]());
    // Goes on from the k reached above, so the rest of the 40 slots are filled.
    for (; k < 40; ++k) install(marines[k], make<EMPTY_MARINE_CLASS>());
    for (int i = 0; i < 40; ++i) {
        install(guests[i], i < guest ? static_cast<PERSON_CLASS*>(make<GUEST_CLASS>()) : make<EMPTY_GUEST_CLASS>());
        install(prisoners[i],
                i < prisoner ? static_cast<PERSON_CLASS*>(make<PRISONER_CLASS>()) : make<EMPTY_PRISONER_CLASS>());
        // Intruders have no quota; all 40 are made.
        install(intruders[i], make<INTRUDER_CLASS>());
    }
}

// --- locations

bool GAMER_CLASS::link_locations(int a, int b) {
    // Links both ways, or not at all. Pairs the asset has no location for are refused, which lets
    // one carrier table serve smaller assets too.
    const AssetClass* asset = asset_class();
    object_list<LOCATION>* list = location_list();
    if (!asset || !list || !asset->has_location(a) || !asset->has_location(b)) return false;
    // Ids serve as list positions, which holds because build_locations appends in id order.
    LOCATION* first = list->item_at(a);
    LOCATION* second = list->item_at(b);
    if (!first || !second) return false;
    first->add_link(second);
    second->add_link(first);
    return true;
}

// Turns an id into a location by range, with names counted from 1: 33 is "FC BAY 1", 59 "FC 1", 75
// "SHUTTLE 1" and 91 "OC 1". The locations get addresses inside this object's arrays, so they must
// not be used after it is gone. An id outside 0 to 108 gives null.
LOCATION* GAMER_CLASS::make_location(int id) {
    char name[24];
    LOCATION* made = nullptr;
    if (id >= 33 && id <= 48) {
        std::snprintf(name, sizeof name, "FC BAY %d", id - 32);
        // id + 1 is the component place_components puts in the same bay: 34 in 33, up to 49 in 48.
        made = new (std::nothrow) LOCATION(id, 15, 0, name, id + 1, &environment_state, &components[5]);
    } else if (id >= 0 && id < 59) {
        const location_row& row = carrier_locations[id];
        // A row without life support gets no environment either, and its environment_state then
        // reads 0.
        int16_t* environment = row.life_support >= 0 ? &environment_state : nullptr;
        component_record* life = row.life_support >= 0 ? &components[row.life_support] : nullptr;
        if (row.kind == 'L') {
            made = new (std::nothrow)
                LOCATION(id, row.capacity, row.bits, row.name, row.condition_component, environment, life);
        } else {
            // Any kind other than L and G is built as a troop deployment bay.
            const int item = row.kind == 'G' ? 26 : 6;
            const item_entry* entry = item_row(item);
            const int category = entry ? entry->hold_category() : 0;
            // Categories from 4 up have no free space counter. The null store then makes action
            // leave the stock alone.
            int16_t* store = category < 4 ? &bay_free[bay_index(category)] : nullptr;
            if (row.kind == 'G')
                made = new (std::nothrow) GALLEY_CLASS(id, row.capacity, row.bits, row.name, row.condition_component,
                                                       environment, life, &items[item], store);
            else
                made = new (std::nothrow) TROOP_DEPLOYMENT_BAY_CLASS(id, row.capacity, row.bits, row.name,
                                                                     row.condition_component, environment, life,
                                                                     &items[item], store);
        }
    } else if (id >= 59 && id < 75) {
        std::snprintf(name, sizeof name, "FC %d", id - 58);
        made = new (std::nothrow) LOCATION(id, 2, 0, name, -1, nullptr, &fc[id - 59].components[9]);
    } else if (id >= 75 && id < 91) {
        std::snprintf(name, sizeof name, "SHUTTLE %d", id - 74);
        made = new (std::nothrow) LOCATION(id, 20, 0, name, -1, nullptr, &sc[id - 75].components[9]);
    } else if (id >= 91 && id < 107) {
        std::snprintf(name, sizeof name, "OC %d", id - 90);
        made = new (std::nothrow) LOCATION(id, 4, 0, name, -1, nullptr, &oc[id - 91].components[12]);
    } else if (id == 107 || id == 108) {
        // Without life support both count as usable in flags. Their capacity of 0 means has_room
        // is false for them.
        made = new (std::nothrow) LOCATION(id, 0, 0, id == 107 ? "PLANET" : "SPACE", -1, nullptr, nullptr);
    } else {
        return nullptr;
    }
    if (!made) memory_allocation_failed("new game", __LINE__);
    return made;
}

void GAMER_CLASS::build_locations() {
    object_list<LOCATION>* list = location_list();
    if (!list) return;
    const AssetClass* a = asset_class();
    // Must run from 0 without gaps, so that item_at(id) finds the location with that id.
    for (int id = 0; id <= 108; ++id) list->append(make_location(id));
    for (const auto& link : carrier_links) link_locations(link[0], link[1]);
    const int fcs = a ? a->fc_count() : 0, scs = a ? a->sc_count() : 0, ocs = a ? a->oc_count() : 0;
    // Craft i is reached through its own bay: for i = 2 the chain is 32, 35, 61. Locations of
    // craft the asset does not carry exist but stay without links.
    for (int i = 0; i < fcs && i < 16; ++i) {
        link_locations(32, 33 + i);
        link_locations(33 + i, 59 + i);
    }
    // These have no bays; each craft hangs directly on location 53.
    for (int i = 0; i < scs && i < 16; ++i) link_locations(53, 75 + i);
    for (int i = 0; i < ocs && i < 16; ++i) link_locations(53, 91 + i);
}

void GAMER_CLASS::place_components() {
    object_list<LOCATION>* list = location_list();
    if (!list) return;
    auto place = [&](int location, int index) {
        LOCATION* where = list->item_at(location);
        component_record* c = component(index);
        // add_component sets both sides, so the component knows its location as well. Missing
        // locations or components are passed over.
        if (where && c) where->add_component(c);
    };
    auto place_all = [&](const auto& table) {
        for (const placement& p : table)
            for (int8_t index : p.components) {
                if (index < 0) break;
                place(p.location, index);
            }
    };
    place_all(carrier_placements);
    for (int i = 0; i < 16; ++i) place(33 + i, 34 + i);
    place_all(lower_deck_placements);
    const AssetClass* a = asset_class();
    const int fcs = a ? a->fc_count() : 0, scs = a ? a->sc_count() : 0, ocs = a ? a->oc_count() : 0;
    // Craft components follow the carrier's 65 in blocks of 16 for each fighter: 65 to 320 in all,
    // so fighter 2 starts at 97. They go into the bay, not into the craft's own location.
    for (int i = 0; i < fcs && i < 16; ++i)
        for (int j = 0; j < 16; ++j) place(33 + i, 65 + 16 * i + j);
    // Twelve for each shuttle, from 321 to 512; item 3 of shuttle 1 is 321 + 12 + 3 = 336.
    for (int i = 0; i < scs && i < 16; ++i)
        for (int j = 0; j < 12; ++j) place(53, 321 + 12 * i + j);
    // Fourteen for each, from 513 to 736.
    for (int i = 0; i < ocs && i < 16; ++i)
        for (int j = 0; j < 14; ++j) place(53, 513 + 14 * i + j);
}

// --- new game

void GAMER_CLASS::new_game(int new_profile) {
    // 1.
    create_crew();
    // 2.
    clock_minutes = game_date_to_minutes(4, 4, 3035, 21, 0);
    // Erased while the field still holds the handle; clearing the field first would lose it.
    if (const platform::handle32 cache = asset_cache) asset_class_handles.erase(cache);
    asset_cache = platform::handle32{};
    new_game_flag = 1;
    intruder_shutdown_armed = 1;
    for (uint8_t& alert : hostile_alerts) alert = 0;
    // 3.
    gamedata_load();
    // 4.
    create_lists();
    // 5.
    static const char* const prefixes[10] = {"cmdr", "psp", "efp", "mrn", "mrn", "mrn", "mrn", "mrn", "mrn", "sfm"};
    // Career 0 gives "cmdr_R0000"; a career outside 0 to 9 gives just "_R0000".
    std::snprintf(scenario_file, sizeof scenario_file, "%s_R0000",
                  career >= 0 && career < 10 ? prefixes[career] : "");
    // 6.
    violations = 0;
    reserved_2077 = 0;
    air_warning = 0;
    free_unload = 0;
    reserved_75488 = 0;
    tow_due_minute = 0;
    tow_requests = 0;
    tow_state = 0;
    systems_counter_a = systems_counter_b = 0;
    minutes_played = 0;
    // 7.
    if (new_game_screens_hook) new_game_screens_hook(11, 2);
    // 8.
    for (size_t i = 0; i < sizeof campaign_counters / sizeof campaign_counters[0]; ++i) campaign_counters[i] = 0;
    // 9.
    for (int i = 0; i < 65; ++i) components[i].init(i, i);
    // Components 14 and 5 are the ones the location table names as life support for the rooms.
    // They are handed the addresses of power entries whose amounts are filled in further down.
    components[14].set_power_level(&power[power_index_of(1)]);
    components[5].set_power_level(&power[power_index_of(2)]);
    // 10.
    for (size_t i = 0; i < sizeof transfer / sizeof transfer[0]; ++i) transfer[i] = 0;
    for (int i = 0; i < item_row_count; ++i) {
        const item_entry* row = item_row(i);
        // Items without a table row start at 0.
        items[i] = row ? row->default_inventory() : int16_t{0};
    }
    for (size_t i = 0; i < sizeof transporter_stock / sizeof transporter_stock[0]; ++i) transporter_stock[i] = 0;
    compute_hold_space();
    // 11.
    const AssetClass* a = asset_class();
    // Decides below whether the weapon lists are filled or left empty. Without an asset it is
    // false.
    const bool unarmed = a && platform::equal_nocase(a->role_name, "unarmed transport");
    // 12.
    if (a) {
        // At most 20 entries, all set to their maximum here.
        for (int i = 0; i < a->power_count() && i < 20; ++i) power[i] = static_cast<int16_t>(a->power_at(i)->maximum);
        // Has to follow the loop above, which would put these back to full. The halving is
        // whole-number: 75 gives 37.
        for (int system : {0, 3})
            power[a->power_index(system)] = static_cast<int16_t>(a->power_entry_of(system).maximum / 2);
        power[a->power_index(18)] = 0;
    }
    // 13.
    for (uint8_t& level : upgrade_levels) level = 0;
    // 14.
    static constexpr int16_t weapon_groups[4] = {269, 277, 275, 272};
    for (int i = 0; i < 20; ++i) {
        // Five entries in a row share one item: i = 7 gives 7 / 5 = 1, so 277. Without an asset
        // nothing is ruled out.
        const int16_t item = weapon_groups[i / 5];
        weapon_items[i] = unarmed || (a && !a->allows_item(item)) ? empty_item : item;
    }
    static constexpr int16_t pods[10] = {196, 196, 197, 197, 198, 198, 9999, 9999, 9999, 9999};
    for (int i = 0; i < 10; ++i) {
        pod_items[i] = pods[i];
        // State 6 goes with the six filled pods, 9 with the four that hold 9999.
        pod_states[i] = static_cast<int16_t>(i < 6 ? 6 : 9);
        extra_weapon_items[i] = unarmed ? empty_item : static_cast<int16_t>(i < 5 ? 287 : 288);
    }
    aux_power = 0;
    reactor_output = 100;
    // 15.
    const int ocs = a ? a->oc_count() : 0;
    for (int j = 0; j < 16; ++j) {
        fc[j].init(j);
        fc[j].set_loadout(1);
        fc_bays[j] = static_cast<uint8_t>(j);
    }
    for (int k = 0; k < 16; ++k) {
        sc[k].init(k);
        // Shuttle k is paired with drone k.
        sc[k].drone = static_cast<uint8_t>(k);
        // Paired by number while the asset carries enough, else 99: with three carried, shuttles 0
        // to 2 get 0 to 2 and the rest 99.
        sc[k].oc = static_cast<uint8_t>(k < ocs ? k : 99);
    }
    for (int k = 0; k < 16; ++k) oc[k].init(k);
    // Only craft 0 of each array takes the asset's own loadout. It comes before the unarm step,
    // which may still empty oc[0].
    if (a && a->has_loadout()) {
        for (int i = 0; i < 10; ++i) {
            fc[0].weapons[i] = static_cast<int16_t>(a->loadout_item(i));
            oc[0].weapons[i] = static_cast<int16_t>(a->loadout_item(i));
        }
    }
    auto unarm = [](oc_record& vehicle) {
        for (size_t i = 0; i < sizeof vehicle.weapons / sizeof vehicle.weapons[0]; ++i) vehicle.weapons[i] = empty_item;
    };
    // Career 0 checks each carried craft by its own class; otherwise only oc[0] is looked at,
    // using the asset's class. a needs no test in the loop, since without an asset ocs is 0.
    if (career == 0) {
        for (int k = 0; k < ocs && k < 16; ++k) {
            const AssetClass* own = a->oc_at(k);
            if (own && !own->has_system(4)) unarm(oc[k]);
        }
    } else if (a && platform::equal_nocase(a->type_name, "gv") && !a->has_system(4)) {
        unarm(oc[0]);
    }
    for (drone_record& drone : drones) drone.init();
    // 16, 17.
    build_locations();
    // Needs the locations just built, as place drops a component whose location is not found.
    // place_crew depends on them in the same way.
    place_components();
    // 18.
    place_crew();
    // 19.
    std::memset(reserved_2317, 0, sizeof reserved_2317);
    // 20.
    for (int id : advisories_given) add_check(id, 0, 0);
    // 21.
    for (size_t i = 0; i < sizeof reserved_75594 / sizeof reserved_75594[0]; ++i) reserved_75594[i] = 0;
    profile = static_cast<int16_t>(new_profile);
    date_countdown = 180;
    points = 0;
    // A caller that wants another mode must set it after new_game, as gamer_rebuild does.
    mode = 0;
    skip_minutes = 0;
    carrier_status = 6;
    for (size_t i = 0; i < sizeof special_states / sizeof special_states[0]; ++i) special_states[i] = 0;
}

void GAMER_CLASS::place_crew() {
    object_list<LOCATION>* list = location_list();
    auto enter = [&](PERSON_CLASS* p, int id) {
        // Without a list or a location of that id the person is simply not moved.
        if (LOCATION* where = list ? list->item_at(id) : nullptr) p->enter_location(where);
    };
    // Resets the person of a slot with `number`; a real one enters `where`
    // (its home when -1) and takes `duty`.
    auto set_up = [&](PERSON_CLASS* p, int number, int where, int duty) {
        if (!p) return;
        reset_person(p, number);
        // Empty slots have been reset with their number by now, but get neither a place nor a
        // duty.
        if (!p->is_real()) return;
        enter(p, where == -1 ? p->home_location(0) : where);
        p->set_duty(duty);
    };
    // By officer slot: slot 0 starts on the bridge (3), slot 1 in engineering (30), slot 6 in the
    // medibay (17).
    static constexpr int officer_places[9] = {3, 30, 3, 3, 3, 6, 17, 18, 3};
    for (int slot = 0; slot < 9; ++slot) set_up(person(slot), slot, officer_places[slot], duty_code::on_station);
    // Two persons share a fighter, even k as pilot and odd k as copilot: k = 5 is person 14, in
    // location 61, with duty copilot_first + 2.
    for (int k = 0; k < 8; ++k)
        set_up(person(9 + k), 9 + k, 59 + k / 2,
               (k % 2 == 0 ? duty_code::pilot_first : duty_code::copilot_first) + k / 2);
    // The first ten of each group start on station, the others without a duty.
    auto crew_duty = [](int k) { return k < 10 ? duty_code::on_station : duty_code::none; };
    for (int k = 0; k < 20; ++k) set_up(person(17 + k), 17 + k, -1, crew_duty(k));
    // These are fetched through their slots, because 17 + k would run into the numbers from 37
    // used by the next loop. k - 3 gives them 17 to 26, the same numbers as the first ten
    // engineers. Location 107 is PLANET.
    for (int k = 20; k < 30; ++k)
        set_up(person_handles.resolve(system_engineers[k]), k - 3, 107, duty_code::none);
    for (int k = 0; k < 20; ++k) set_up(person(37 + k), 37 + k, -1, crew_duty(k));
    for (int k = 0; k < 20; ++k) set_up(person(57 + k), 57 + k, -1, crew_duty(k));
    for (int k = 0; k < 40; ++k) set_up(person(77 + k), 77 + k, -1, crew_duty(k));
    for (int slot = 117; slot < 157; ++slot)
        if (auto* guest = dynamic_cast<GUEST_CLASS*>(person(slot))) guest->dismiss();
    for (int slot = 157; slot < 237; ++slot)
        if (PERSON_CLASS* p = person(slot)) p->vacate();
}

// --- the rebuild

const char* const instant_action_names[2] = {"Captain Arlo Venn", "Captain Mira Solace"};
// Optional; when null, the rebuild neither saves nor restores the screen.
int16_t* rebuild_active_screen = nullptr;

void gamer_rebuild() {
    GAMER_CLASS* old = gamer;
    if (!old) return;
    // What survives the rebuild: the player's identity and where he flies.
    struct kept_fields {
        // The copies below go by the sizes of these arrays, so they must match the GAMER_CLASS
        // fields of the same names. A field that has to survive needs a place here, a copy out and
        // a copy back.
        uint8_t new_game_flag;
        char scenario_file[12], asset_model[32], asset_class_name[18], dock_location[12], start_region[16];
        char self_model[32], self_texture[32], asset_name[28], name[28];
        int16_t career, rank, sex, mode, profile;
        int32_t instant_action;
        int16_t active_screen;
    } k{};
    k.new_game_flag = new_game_flag;
    std::memcpy(k.scenario_file, old->scenario_file, sizeof k.scenario_file);
    std::memcpy(k.asset_model, old->asset_model, sizeof k.asset_model);
    std::memcpy(k.asset_class_name, old->asset_class_name, sizeof k.asset_class_name);
    std::memcpy(k.dock_location, old->dock_location, sizeof k.dock_location);
    std::memcpy(k.start_region, old->start_region, sizeof k.start_region);
    std::memcpy(k.self_model, old->self_model, sizeof k.self_model);
    std::memcpy(k.self_texture, old->self_texture, sizeof k.self_texture);
    std::memcpy(k.asset_name, old->asset_name, sizeof k.asset_name);
    std::memcpy(k.name, old->name, sizeof k.name);
    k.career = old->career;
    k.rank = old->rank;
    k.sex = old->sex;
    k.mode = old->mode;
    k.profile = old->profile;
    k.instant_action = old->instant_action;
    k.active_screen = rebuild_active_screen ? *rebuild_active_screen : int16_t{0};

    // An instant action leaves no log or saved game behind; absent files are fine.
    if (k.mode == 2) {
        platform::remove_file(player_log_path());
        platform::remove_file(player_save_game_path());
    }
    old->destroy(1);
    gamer = nullptr;
    GAMER_CLASS* g = new (std::nothrow) GAMER_CLASS();
    if (!g) memory_allocation_failed("new game", __LINE__);
    // Set before new_game runs, so that code reached from there finds the new object through the
    // global.
    gamer = g;
    // These two go in before new_game, which asks asset_class() for most of what it builds. The
    // other kept texts wait until after it.
    std::memcpy(g->asset_model, k.asset_model, sizeof k.asset_model);
    std::memcpy(g->asset_class_name, k.asset_class_name, sizeof k.asset_class_name);
    if (k.mode == 2) {
        g->new_game(33);
        // new_game sets mode to 0, so both branches set it afterwards.
        g->mode = 2;
    } else {
        g->instant_action = k.instant_action;
        g->new_game(k.profile);
        g->mode = k.mode;
    }
    // new_game has written its own scenario file name, so the kept one goes back only now.
    std::memcpy(g->scenario_file, k.scenario_file, sizeof k.scenario_file);
    std::memcpy(g->dock_location, k.dock_location, sizeof k.dock_location);
    std::memcpy(g->start_region, k.start_region, sizeof k.start_region);
    std::memcpy(g->self_model, k.self_model, sizeof k.self_model);
    std::memcpy(g->self_texture, k.self_texture, sizeof k.self_texture);
    g->career = k.career;
    g->rank = k.rank;
    g->sex = k.sex;
    if (rebuild_active_screen) *rebuild_active_screen = k.active_screen;
    // Undoes the 1 that new_game stored here.
    new_game_flag = k.new_game_flag;
    // Compares at most the first two characters, without needing a NUL in the array. A scenario
    // name starting with "ia" in any case overrides the value set above.
    if (platform::equal_nocase(std::string_view(g->scenario_file, strnlen(g->scenario_file, 2)), "ia"))
        g->instant_action = 1;
    if (k.mode == 2) {
        std::memset(g->asset_name, 0, sizeof g->asset_name);
        std::memset(g->name, 0, sizeof g->name);
        // Sex 0 takes the first name, any other value the second.
        std::snprintf(g->name, sizeof g->name, "%s", instant_action_names[g->sex == 0 ? 0 : 1]);
    } else {
        std::memcpy(g->name, k.name, sizeof k.name);
        std::memcpy(g->asset_name, k.asset_name, sizeof k.asset_name);
    }

    g->craft_index = 0;
    // Stays 4 unless a case below applies: 0 for capital assets, 1 for fighters, 2 for shuttles, 3
    // for another class not named "none".
    g->craft_group = 4;
    g->capital_command = 0;
    const AssetClass* a = g->asset_class();
    // Without an asset the type matches no name, and control falls to the last branch.
    const char* type = a ? a->type_name : "";
    auto is = [&](const char* t) { return platform::equal_nocase(type, t); };
    if (is("CARRIER") || is("CRUISER") || is("TRANSPORT")) {
        g->capital_command = 1;
        g->craft_group = 0;
    } else if (is("FIGHTER") || is("CLOSE AIR")) {
        g->craft_group = 1;
        // Location 59 belongs to fighter 0, the craft launched below.
        g->place_person(0, 59);
        g->person(0)->set_duty(duty_code::pilot_first);
        // place_crew seated these two in location 59 as first pilot and copilot. They move to
        // personnel quarters (9) and lose their duties, which leaves pilot_first to the player.
        for (int i : {0, 1}) {
            if (PERSON_CLASS* p = g->pilot(i)) {
                g->place_person(9 + i, 9);
                p->set_duty(duty_code::none);
            }
        }
        g->launch_fc(0);
    } else {
        // One byte longer than the field and zeroed, so the copy ends in a NUL even when the name
        // fills the field.
        char class_name[sizeof g->asset_class_name + 1] = {};
        std::memcpy(class_name, g->asset_class_name, sizeof g->asset_class_name);
        if (!platform::equal_nocase(class_name, "none")) {
            g->craft_group = 3;
            if (is("SHUTTLE")) {
                g->craft_group = 2;
                // Location 75 is the cabin of shuttle 0, and place_crew names no one for it, so
                // nobody has to be moved out.
                g->place_person(0, 75);
                g->person(0)->set_duty(duty_code::shuttle_crew_first);
                g->launch_sc(0);
            }
        }
    }
}
