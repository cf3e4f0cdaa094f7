#pragma once
// The player's whole command state in one flat record: identity, game mode
// and campaign clock, everything the carrier holds, the personnel slots, the
// carrier's components, the small craft and the three lists. The record is
// written raw to the player-state file, so every field keeps its offset,
// width and order, reserved bytes included. One layout for both programs.
//
// Pointer slots are 4-byte handles into the handle tables of player/crew.h
// (and the markets' table of gamedata/). A packed field is read and written
// by value; plain read accessors where the field already gives the value
// (clock_minutes, violations, nav_name, a component's condition ...) are the
// fields themselves, since a record cannot hold a field and a function of one
// name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "player/component.h"
#include "player/craft.h"
#include "player/crew.h"
#include "player/location.h"
#include "player/messages.h"
#include "player/object_list.h"
#include "player/person.h"

struct market;
struct power_entry;

// The most the transfer list may hold (count times unit size).
constexpr int transfer_list_limit = 500;

// The personnel slots.
constexpr int personnel_slot_count = 237;
// The slots with the ten spare engineers, which have no slot number.
constexpr int crew_handle_count = 247;

#pragma pack(push, 1)
class GAMER_CLASS {
public:
    GAMER_CLASS();
    ~GAMER_CLASS();
    GAMER_CLASS(const GAMER_CLASS&) = delete;
    GAMER_CLASS& operator=(const GAMER_CLASS&) = delete;

    // Runs the destructor's work (lists and crew objects); frees the record
    // too when bit 0 of flags is set (the record must then come from new).
    void destroy(int flags);

    // --- accessors
    const AssetClass* asset_class();
    int power_index_of(int system);
    int16_t system_power(int system);
    int16_t power_allocation(int i) const { return i >= 0 && i < 20 ? power[i] : int16_t{0}; }
    // Adds n minutes; the date countdown moves back by n modulo 1440 (0 stands for 1440).
    void advance_clock(int32_t n);
    int16_t carrier_weapon_item(int i) const { return weapon_items[i]; }
    int16_t carrier_extra_weapon_item(int i) const { return extra_weapon_items[i]; }
    // 0..7: the pilot of slot 9 + index; 253: the player's own person; else null.
    PERSON_CLASS* pilot(int index) const;
    const char* nav_text() const { return nav_second; }

    // The crew member of slot 0..236; null for another slot or an empty handle.
    PERSON_CLASS* person(int slot) const;
    // The handle slot of personnel slot 0..236 (null outside).
    platform::handle32* person_slot(int slot);
    // Spare engineer 0..9 (system_engineers 20..29).
    platform::handle32* spare_engineer_slot(int i);
    // The record of component index 0..736; null outside.
    component_record* component(int index);

    // The skill of the officer of slot 0..8 when he is at his station (duty
    // 744), else -1.
    int officer_skill_on_station(int slot) const;
    // Moves a person into the location of that id: refused (false) when the
    // location is full, except the planet (107) and space (108). A person in
    // no location just enters the new one.
    bool move_person(PERSON_CLASS* person, int id);
    // Orders a repair of a component (the vessel-systems step fills the hook;
    // skipped while it is null).
    void repair_component(int index, int from_base);
    static void (*repair_component_hook)(GAMER_CLASS& g, int index, int from_base);

    object_list<crew_message>* message_list() const;
    object_list<advisory_check>* check_list() const;
    object_list<LOCATION>* location_list() const;
    // Creates the three empty lists (new game and load).
    void create_lists();

    // --- crew messages
    void queue_message(int category, int row);
    void queue_composed_message(int category, int subject_row, int template_row);
    // Cursor on the first message; true when the list is empty.
    bool rewind_messages();
    int message_category() const;
    const char* message_text() const;
    const char* message_sound() const;
    const char* message_extra() const;
    // Removes and destroys the current message.
    void pop_message();

    // --- checks
    bool check_exists(int a, int b, int c) const;
    void add_check(int a, int b, int c);
    void remove_check(int a, int b, int c);
    // When (id, 0, 0) is not recorded: queue id for the category and record it.
    void advise(int id, int category);
    // Forgets (id, 0, 0), so the advisory can be given again.
    void rearm(int id);

    // --- the bound market
    void set_market_base(int base);
    int32_t market_stock(int item) const;
    int32_t market_price(int item) const;
    int32_t change_market_stock(int item, int32_t delta);

    // --- new game
    // Sets up a just-constructed state (asset_model naming the player's
    // asset) for `profile` (33 for instant action): crew, clock, tables,
    // lists, fields, components, stores, power, armament, craft, the 109
    // locations, the crew at their places and the advisories counted as given.
    void new_game(int profile);
    // The 247 crew objects of the asset's classes (any old ones destroyed).
    void create_crew();
    // Links a and b both ways when the asset has both locations.
    bool link_locations(int a, int b);
    void build_locations();
    // The location of id 0..108 with its class, environment and governing
    // component as new game builds it; null for another id.
    LOCATION* make_location(int id);

    // --- the player-state file
    // Profile 99 writes nothing and gives 1; otherwise 0 once the file is
    // written, 1 when it could not be. The world's save game that it carries
    // (player_state_hooks) is written after it, only when it was written.
    int16_t save_game(int profile);
    // The state part of the file: the record (handles as 0), the crew
    // messages, the checks, the locations with their links, the crew and the
    // markets. A per-minute cycle under way is finished first.
    void write(byte_writer& out);
    // 0 when loaded; 1 when the file is missing, fails its digest or is
    // refused anywhere in its body, and the state is then as it was.
    int16_t load_game(int profile);
    // The same for any file of the player-state format (a profile slot): the
    // whole image checked before anything changes, then the state read and
    // player.log and player.sav written from it. `what` names it in the log.
    int16_t load_state_image(std::string_view file, const std::string& what);
    // Reads what write wrote: 0, or 1 (state unchanged) when any of it is wrong.
    int16_t read(byte_reader& in);
    // Append to the player log.
    void log_date_line();
    void log_event(const char* title, const char* text);
    void place_components();
    // Each crew member reset, and the real ones placed and given their duty.
    void place_crew();

    // --- personnel slots (255 means none where a slot is taken or given)
    // Flags: 1 (vacant) for 255; duty: 0x7FFF for 255.
    int person_flags(int slot) const;
    int person_duty(int slot) const;
    // Nothing for 255.
    void set_person_duty(int slot, int duty);
    void clear_person_duty(int slot);
    // Slot 0 also marks the player killed in action (status 2).
    void kill_person(int slot);
    void start_healing(int slot);
    void cure_person(int slot);
    uint32_t person_colour(int slot) const;
    // Into the location of that id (leaving the one the person is in).
    void place_person(int slot, int location_id);
    // A guest leaves through its dismiss; another visitor is vacated.
    void dismiss_visitor(int slot);
    void vacate_slot(int slot);

    // The alive persons of a kind.
    int count_officers() const;  // slots 0..8, the player included
    int count_pilots() const;
    int count_system_engineers() const;
    int count_flight_engineers() const;
    int count_medics() const;
    int count_marines() const;
    int count_guests() const;
    int count_prisoners() const;
    // Neither vacant nor dead, and found in the carrier's tree from location 3.
    bool is_aboard(int slot) const;
    int count_escapees() const;
    int count_intruders() const;

    // The n-th match in slot order, 255 when none (a duty counts as held
    // when it is the current, the previous or the earlier one).
    int find_sc_crew(int s, int n) const;
    int find_oc_crew(int o, int n) const;
    int find_transporter_crew(int n) const;
    // The pilot index 0..7 of FC f's pilot; 253 the player; 255 none.
    int find_fc_pilot(int f) const;
    int fc_pilot_slot(int f) const;
    // The copilot's pilot index; the player is never one.
    int find_fc_copilot(int f) const;
    int fc_copilot_slot(int f) const;
    // The search's result while that person stands in the FC's cabin, else 255.
    int fc_pilot_aboard(int f) const;
    int fc_copilot_aboard(int f) const;
    bool fc_has_hostile(int f) const;
    // The index 0..19 of the n-th flight engineer readying FC f (current duty only).
    int find_fc_engineer(int f, int n) const;

    // Texts in buffers of their own, valid until the next call of the same operation.
    const char* person_status_text(int slot) const;
    const char* person_name(int slot) const;
    // The combat officer's marines: searchers while escapees or intruders
    // are aboard, the tired relieved, ten ready on station; his reports.
    void assign_search_teams();

    // --- inventory and cargo
    int16_t get_item_count(int item) const;
    int bay_free_space(int category);
    // How much of a change cannot be done (negative for a shortfall or
    // missing crew places).
    int16_t item_overflow(int item, int delta);
    // Applies what fits and returns the rest; personnel items bring crew
    // members back to life instead.
    int16_t change_item_count(int item, int delta);
    int16_t get_transporter_count(int item) const;
    int transporter_free_space() const;
    int16_t transporter_overflow(int item, int delta) const;
    int16_t change_transporter_count(int item, int delta);
    // The amount applied; the list's size stays at most transfer_list_limit.
    int change_transfer(int item, int delta);
    int transfer_list_size() const;
    // Copies the list into the transfer backup once, then empties it.
    void clear_transfer_list();
    // Every entry into the stores; what does not fit stays listed.
    void commit_transfer_list();
    void reload_launcher(int slot);
    void reload_extra_launcher(int slot);
    // Pod 0..9 gets its probe item again from the stock when the research
    // engineer (slot 7) is on station with skill above 74 and the stock holds
    // one (state 6, one unit taken); otherwise the pod is empty (state 9,
    // item 9999).
    void reload_pod(int slot);
    void set_pod_deployed(int slot);
    // The probe item stored for pod 0..9; 9999 for another pod.
    int16_t probe_item(int pod) const { return pod >= 0 && pod < 10 ? pod_items[pod] : empty_item; }
    int32_t cargo_value();
    void add_violation(int n);
    // The violation count as given (an acquittal clears it).
    void set_violations(int count);
    void set_special_state(int item, int value);
    int special_item_state(int item);
    void set_nav_name(const char* text);
    // Set, or emptied when it already holds the text.
    void set_nav_second(const char* text);
    void clear_nav_second();
    void set_nav_target(const char* text);

    // --- identity texts, rank and pay
    const char* race_name() const;
    const char* caste_name() const;
    const char* career_name() const;
    const char* mode_name() const;
    const char* status_text() const;
    const char* rank_title() const;
    int update_rank();
    void pay_step();
    int age_years() const;

    // --- arrivals (guests 117..156, prisoners 157..196, intruders 197..236):
    // the first vacant slot of the kind, else the first dead one, is set up
    // again (a guest admitted under `guest_name`) and placed: a location id
    // below 1001 is a place aboard (no duty; an intruder escaped), 1001 and
    // above a site off the ship (the planet, duty 859, that id as the site).
    // The slot, or 255 when the kind is full.
    int find_free_guest_slot(const char* guest_name, int location_id);
    int find_free_prisoner_slot(int location_id);
    int find_free_intruder_slot(int location_id);

    // --- hold space
    // The bay (0..3) that holds items of a hold category; another category as it is.
    int bay_index(int category);
    // Every bay's free space from the asset's capacities less the stored
    // items; the transporter's 1500 units less its stock.
    void compute_hold_space();
    // n units of the item take their space in its bay (n < 0 gives it back);
    // categories 4 and above take none.
    void take_bay_space(int item, int n);

    // --- craft deployment (f, s, o, d: the craft number 0..15). Texts are
    // looked up in the text table; a formatted one lives in a buffer of the
    // operation that its next call overwrites. A launch gives null only when
    // the craft left; a refusal is a text, possibly empty.
    // Queues message m for the officer of category c when he is on station
    // and m has not been told since its check was last removed.
    void tell_once(int m, int category);
    // The FC bay chosen for FC f and taken (linked, components placed); -1 when none.
    int assign_fc_bay(int f);
    const char* dock_fc(int f);
    void begin_fc_readying(int f);
    void fc_readying_step(int f, int minutes);
    void assign_flight_engineers();
    const char* launch_fc(int f);
    void fc_lost(int f);
    void fc_shot_down(int f);
    void fc_pod_returned(int f);
    void fc_pod_lost(int f);
    void damage_fc_component(int f, int slot, int amount);
    void damage_sc_component(int s, int slot, int amount);
    void damage_oc_component(int o, int slot, int amount);
    void rearm_fc(int f);
    void rearm_oc(int o);
    int32_t fc_ready_time(int f);
    int32_t sc_repair_time(int s);
    int32_t oc_repair_time(int o);
    void sc_repair_step(int s);
    void oc_repair_step(int o);
    const char* launch_sc(int s);
    const char* dock_sc(int s);
    void stow_sc(int s);
    void stow_oc(int o);
    void stow_oc_in_bay(int o);
    void sc_lost(int s);
    void oc_lost(int o);
    void put_down_oc(int s, int site);
    int dock_oc(int o, int s);
    int board_oc(int slot, int s);
    int board_sc(int slot, int s);
    void deploy_drone(int s, int site);
    int dock_drone(int d, int s);
    void damage_drone(int d, int amount);
    void set_drone_site(int d, int site);
    void clear_drone_site(int d);
    int16_t sc_free_space(int s);
    int16_t oc_free_space(int o);
    const char* oc_status_text(int o);
    const char* drone_status_text(int d);
    const char* transport_out(int site);
    const char* transport_back(int site);
    // Launch control has power (its setting is not 0).
    bool launch_control_powered();
    // Unlinks locations a and b both ways.
    void unlink_locations(int a, int b);
    // One minute of the escapees' plans: at most one craft stolen; the
    // result is FC f + 6, SC s + 1, or 0.
    int escapees_step();
    // The planetfall after the carrier's loss: the bridge crew, the craft
    // aboard and the stores are gone.
    void carrier_destroyed();

    // --- engineers on a repair (component index 0..736)
    int count_engineers_on(int component) const;
    int count_spare_engineers_on(int component) const;
    // The game minute the repair ends at the team's pace; 0 without a team.
    int32_t component_repair_time(int component);

    // --- vessel systems (carrier components 0..64)
    // A hit on a carrier component with its reports and consequences.
    void damage_component(int c, int amount);
    // Orders the repair of component 0..736 (what repair_component does):
    // materials from the stock, or from the bound market when from_base.
    void order_repair(int index, int from_base);
    // The engine-room and chief-engineer surcharges of a repair leg.
    void add_repair_overhead(component_record& comp);
    int count_idle_engineers() const;
    int count_idle_spare_engineers() const;
    void assign_engineers(int index, int n);
    void assign_more_engineers(int index, int n);
    void assign_spare_engineers(int index, int n);
    void assign_more_spare_engineers(int index, int n);
    int power_output();
    int power_aux();
    int power_total();
    int power_demand();
    int power_balance();
    int power_min_total();
    int power_max_total();
    // The asset's POWER entry e (null outside), or that of a system.
    const power_entry* power_entry_at(int e);
    const power_entry* power_entry_of(int system);
    void balance_power();
    void change_power(int e, int delta);
    // 5 when the reactor core is destroyed while power still flows, else 0.
    int systems_step();
    void medical_step();
    int count_patients() const;
    bool is_patient(int slot) const;
    void update_environment_state();
    bool deck_contaminated(int k);
    bool any_deck_contaminated();
    void contaminate_deck(int k);
    void decontaminate_deck(int k);
    // The first of items 257..414 held whose name begins like the item's
    // (a weapon of the same kind); -1 none.
    int stand_in_item(int item) const;

    // --- the officers' checks and the minute elapse
    // The eight officers' checks in their order.
    void department_checks();
    void medical_checks(int skill);
    // Every 30 game minutes: the first tired crew member makes the medical officer advise.
    void fatigue_survey();
    void special_device_checks(int skill);
    void medic_rota();
    void engineer_rota();
    // The next component for the engineers (-1 none); `upgrade` when it is an upgrade.
    int next_repair_target(bool& upgrade);
    // Instant action with a craft of its own: the crew does not live its minutes.
    bool crew_suspended() const;
    // One of the five calls of a game minute: the systems step's result in
    // phase 0, the escapees' in phase 3, else 0.
    int16_t elapse_minute();

    static const char* sc_mission_name(int sc);
    static const char* oc_mission_name(int oc);

    // --- the record (offsets in the static_asserts below)
    char name[28];
    int16_t profile;
    uint16_t violations;
    int32_t clock_minutes;
    int16_t date_countdown;
    int16_t items[462];
    uint8_t reserved_962[4];
    int16_t power[20];
    int16_t bay_free[4];
    int16_t weapon_items[20];
    int16_t pod_items[10];
    int16_t extra_weapon_items[10];
    int16_t transporter_stock[462];
    int16_t transporter_free;
    int32_t special_states[10];
    uint8_t intruder_shutdown_armed;
    int16_t race;
    int16_t caste;
    int16_t career;
    int16_t sex;
    int16_t capital_command;
    int16_t rank;
    int16_t mode;
    int16_t status;
    int32_t reserved_2077;
    int16_t air_warning;  // non-zero: the suit shows its O2 indicator while it feeds air
    int64_t credits;
    int32_t pay;
    int32_t minutes_played;
    int32_t points;
    int16_t pay_countdown;
    char start_region[16];
    char self_model[32];
    char self_texture[32];
    char asset_model[32];
    char asset_class_name[18];
    char launch_base[16];
    char launch_zone[24];
    char launch_scene[24];
    int32_t craft_group;
    int16_t craft_index;
    char scenario_file[12];
    uint8_t reserved_2317[25][50];
    char dock_location[12];
    int16_t carrier_status;
    char asset_name[28];
    int16_t campaign_counters[8];
    uint8_t hostile_alerts[4];
    int16_t transfer[462];
    platform::handle32 transfer_backup;
    uint8_t transfer_backup_done;
    platform::handle32 officers[9];
    platform::handle32 pilots[8];
    platform::handle32 system_engineers[30];
    platform::handle32 flight_engineers[20];
    platform::handle32 medics[20];
    platform::handle32 marines[40];
    platform::handle32 guests[40];
    platform::handle32 prisoners[40];
    platform::handle32 intruders[40];
    fc_record fc[16];
    component_record components[65];
    sc_record sc[16];
    oc_record oc[16];
    drone_record drones[16];
    uint8_t upgrade_levels[4];
    int16_t reactor_output;
    int16_t aux_power;
    platform::handle32 market;
    int32_t market_level;
    int16_t free_unload;
    int32_t reserved_75488;
    int32_t tow_due_minute;
    int16_t tow_requests;
    int16_t tow_state;
    int16_t marine_ready_change;
    char nav_name[12];
    char nav_second[12];
    char nav_target[12];
    int16_t environment_state;
    // What the last `balance_power` found: 1 the balance was not negative,
    // 2 entries lowered to their minimum made it so, 3 some went off.
    int16_t power_balance_state;
    int16_t pod_states[10];
    int16_t systems_counter_a;
    int16_t systems_counter_b;
    platform::handle32 messages;
    platform::handle32 checks;
    platform::handle32 locations;
    uint8_t fc_bays[16];
    int32_t reserved_75594[4];
    int16_t skip_minutes;
    int16_t saved_screen;
    int32_t reserved_75614;
    int32_t instant_action;
    platform::handle32 asset_cache;

private:
    void release_contents();
    // The alive persons of slots first..first+count-1.
    int count_alive(int first, int count) const;
    // The slot of the n-th person that `matches` (with `key`), 255 when none.
    int find_crew(int n, bool (*matches)(const PERSON_CLASS&, int), int key) const;
};
#pragma pack(pop)

// New game shows the roster screen (11) and returns to screen 2; the front
// end fills this with its own screen numbers (skipped while null).
extern void (*new_game_screens_hook)(int active_screen, int return_screen);

// The weapon item of each of the carrier's 20 weapon slots on a new game.
extern const int16_t default_weapon_items[20];
// The sound row of each carrier component, the subject of the chief engineer's reports.
extern const int16_t component_report_sounds[65];
// A power system's messages: the officer who speaks, the message when the
// setting reaches its minimum from below and when it drops below it (-1 none).
struct power_message_row {
    int system, officer, up, down;
};
constexpr int power_message_rows = 10;
extern const power_message_row power_message_table[power_message_rows];
// Stops the reactor of the player's craft (the key commands fill it; skipped while null).
extern void (*player_reactor_stop)();
// The upgrade level chosen on the ship computer for an upgrade repair (the
// front end fills it; while null the current level stays).
extern int (*repair_upgrade_level)();

// The game minute the medical officer's fatigue survey last counted from
// (-1: not yet); the program's, not the record's.
extern int32_t fatigue_survey_mark;
// The one command state (null until start-up creates it).
extern GAMER_CLASS* gamer;
// The phase 0..4 of the minute elapse; the program's, not the record's (a
// save always happens at phase 0).
extern int16_t gamer_phase;
// Replaces `gamer` by a fresh state that keeps the player's identity; an
// instant-action state also loses its player log and saved game.
void gamer_rebuild();
// The names an instant-action player gets, by sex (0 male).
extern const char* const instant_action_names[2];
// The front end's screen number, which a rebuild keeps (null: none; the
// shell points it at the front end's active screen).
extern int16_t* rebuild_active_screen;
// Set to 0 by construction and to 1 by new game; read by mission selection.
extern uint8_t new_game_flag;

// Writes the player's keys of section "player" from `gamer` into the
// configuration and saves it; nothing without a gamer. Always 0.
int gamer_store_profile();
// The on-foot gear profile of a career (by name, without regard to case;
// an index beyond its profiles is 0) becomes the player's own items. A
// career missing from the table changes nothing.
void gear_apply_profile(const char* career_name, int profile_index);
// The race standing table: row a (a place's race), column b; -1 outside 0..21.
int32_t race_standing(int a, int b);

// The asset of `gamer`, or null.
const AssetClass* player_asset_class();
// The first asset class whose asset name is `name` in any case (no cache).
const AssetClass* asset_class_by_name(const char* name);

// The handle tables of the three list kinds.
extern platform::handle_table<object_list<crew_message>> message_list_handles;
extern platform::handle_table<object_list<advisory_check>> check_list_handles;
extern platform::handle_table<object_list<LOCATION>> location_list_handles;

static_assert(sizeof(GAMER_CLASS) == 75626);
static_assert(offsetof(GAMER_CLASS, profile) == 28);
static_assert(offsetof(GAMER_CLASS, violations) == 30);
static_assert(offsetof(GAMER_CLASS, clock_minutes) == 32);
static_assert(offsetof(GAMER_CLASS, date_countdown) == 36);
static_assert(offsetof(GAMER_CLASS, items) == 38);
static_assert(offsetof(GAMER_CLASS, reserved_962) == 962);
static_assert(offsetof(GAMER_CLASS, power) == 966);
static_assert(offsetof(GAMER_CLASS, bay_free) == 1006);
static_assert(offsetof(GAMER_CLASS, weapon_items) == 1014);
static_assert(offsetof(GAMER_CLASS, pod_items) == 1054);
static_assert(offsetof(GAMER_CLASS, extra_weapon_items) == 1074);
static_assert(offsetof(GAMER_CLASS, transporter_stock) == 1094);
static_assert(offsetof(GAMER_CLASS, transporter_free) == 2018);
static_assert(offsetof(GAMER_CLASS, special_states) == 2020);
static_assert(offsetof(GAMER_CLASS, intruder_shutdown_armed) == 2060);
static_assert(offsetof(GAMER_CLASS, race) == 2061);
static_assert(offsetof(GAMER_CLASS, caste) == 2063);
static_assert(offsetof(GAMER_CLASS, career) == 2065);
static_assert(offsetof(GAMER_CLASS, sex) == 2067);
static_assert(offsetof(GAMER_CLASS, capital_command) == 2069);
static_assert(offsetof(GAMER_CLASS, rank) == 2071);
static_assert(offsetof(GAMER_CLASS, mode) == 2073);
static_assert(offsetof(GAMER_CLASS, status) == 2075);
static_assert(offsetof(GAMER_CLASS, reserved_2077) == 2077);
static_assert(offsetof(GAMER_CLASS, air_warning) == 2081);
static_assert(offsetof(GAMER_CLASS, credits) == 2083);
static_assert(offsetof(GAMER_CLASS, pay) == 2091);
static_assert(offsetof(GAMER_CLASS, minutes_played) == 2095);
static_assert(offsetof(GAMER_CLASS, points) == 2099);
static_assert(offsetof(GAMER_CLASS, pay_countdown) == 2103);
static_assert(offsetof(GAMER_CLASS, start_region) == 2105);
static_assert(offsetof(GAMER_CLASS, self_model) == 2121);
static_assert(offsetof(GAMER_CLASS, self_texture) == 2153);
static_assert(offsetof(GAMER_CLASS, asset_model) == 2185);
static_assert(offsetof(GAMER_CLASS, asset_class_name) == 2217);
static_assert(offsetof(GAMER_CLASS, launch_base) == 2235);
static_assert(offsetof(GAMER_CLASS, launch_zone) == 2251);
static_assert(offsetof(GAMER_CLASS, launch_scene) == 2275);
static_assert(offsetof(GAMER_CLASS, craft_group) == 2299);
static_assert(offsetof(GAMER_CLASS, craft_index) == 2303);
static_assert(offsetof(GAMER_CLASS, scenario_file) == 2305);
static_assert(offsetof(GAMER_CLASS, reserved_2317) == 2317);
static_assert(offsetof(GAMER_CLASS, dock_location) == 3567);
static_assert(offsetof(GAMER_CLASS, carrier_status) == 3579);
static_assert(offsetof(GAMER_CLASS, asset_name) == 3581);
static_assert(offsetof(GAMER_CLASS, campaign_counters) == 3609);
static_assert(offsetof(GAMER_CLASS, hostile_alerts) == 3625);
static_assert(offsetof(GAMER_CLASS, transfer) == 3629);
static_assert(offsetof(GAMER_CLASS, transfer_backup) == 4553);
static_assert(offsetof(GAMER_CLASS, transfer_backup_done) == 4557);
static_assert(offsetof(GAMER_CLASS, officers) == 4558);
static_assert(offsetof(GAMER_CLASS, pilots) == 4594);
static_assert(offsetof(GAMER_CLASS, system_engineers) == 4626);
static_assert(offsetof(GAMER_CLASS, flight_engineers) == 4746);
static_assert(offsetof(GAMER_CLASS, medics) == 4826);
static_assert(offsetof(GAMER_CLASS, marines) == 4906);
static_assert(offsetof(GAMER_CLASS, guests) == 5066);
static_assert(offsetof(GAMER_CLASS, prisoners) == 5226);
static_assert(offsetof(GAMER_CLASS, intruders) == 5386);
static_assert(offsetof(GAMER_CLASS, fc) == 5546);
static_assert(offsetof(GAMER_CLASS, components) == 19466);
static_assert(offsetof(GAMER_CLASS, sc) == 22846);
static_assert(offsetof(GAMER_CLASS, oc) == 47822);
static_assert(offsetof(GAMER_CLASS, drones) == 74750);
static_assert(offsetof(GAMER_CLASS, upgrade_levels) == 75470);
static_assert(offsetof(GAMER_CLASS, reactor_output) == 75474);
static_assert(offsetof(GAMER_CLASS, aux_power) == 75476);
static_assert(offsetof(GAMER_CLASS, market) == 75478);
static_assert(offsetof(GAMER_CLASS, market_level) == 75482);
static_assert(offsetof(GAMER_CLASS, free_unload) == 75486);
static_assert(offsetof(GAMER_CLASS, reserved_75488) == 75488);
static_assert(offsetof(GAMER_CLASS, tow_due_minute) == 75492);
static_assert(offsetof(GAMER_CLASS, tow_requests) == 75496);
static_assert(offsetof(GAMER_CLASS, tow_state) == 75498);
static_assert(offsetof(GAMER_CLASS, marine_ready_change) == 75500);
static_assert(offsetof(GAMER_CLASS, nav_name) == 75502);
static_assert(offsetof(GAMER_CLASS, nav_second) == 75514);
static_assert(offsetof(GAMER_CLASS, nav_target) == 75526);
static_assert(offsetof(GAMER_CLASS, environment_state) == 75538);
static_assert(offsetof(GAMER_CLASS, power_balance_state) == 75540);
static_assert(offsetof(GAMER_CLASS, pod_states) == 75542);
static_assert(offsetof(GAMER_CLASS, systems_counter_a) == 75562);
static_assert(offsetof(GAMER_CLASS, systems_counter_b) == 75564);
static_assert(offsetof(GAMER_CLASS, messages) == 75566);
static_assert(offsetof(GAMER_CLASS, checks) == 75570);
static_assert(offsetof(GAMER_CLASS, locations) == 75574);
static_assert(offsetof(GAMER_CLASS, fc_bays) == 75578);
static_assert(offsetof(GAMER_CLASS, reserved_75594) == 75594);
static_assert(offsetof(GAMER_CLASS, skip_minutes) == 75610);
static_assert(offsetof(GAMER_CLASS, saved_screen) == 75612);
static_assert(offsetof(GAMER_CLASS, reserved_75614) == 75614);
static_assert(offsetof(GAMER_CLASS, instant_action) == 75618);
static_assert(offsetof(GAMER_CLASS, asset_cache) == 75622);
