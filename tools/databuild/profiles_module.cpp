// profiles.txt: the demo folder's player profiles, each made by new game on
// the tables this build made and written by the game's own player-state
// writer. The random draws of new game start from one seed, so the same
// sources give the same bytes.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "tools/databuild/modules.h"

namespace databuild {

namespace fs = std::filesystem;

namespace {

// The set that build_profiles asks ctx.out for, so the modules filling it must have run before
// this one. The scratch set-up text spells the same name in small letters, and the two must change
// together.
constexpr char table_set[] = "RESLIB1A";
constexpr size_t text_field = 27;  // name and asset_name hold 28 bytes with their NUL

// One [profile N] block after parsing. read_profile fills it and checks what can be judged without
// tables, such as number ranges and text widths; make_profile applies it to a new game and checks
// what depends on the carrier's class, such as how many fighters or powered systems it has.
struct profile_desc {
    int number = 0;
    std::string name, asset, asset_name;
    std::string start_region, start_station, asset_class;
    std::string start_planet, start_zone, start_site;  // the planet start names (a surface region)
    int sex = 0, race = 1, caste = 2, career = 0;
    bool subspace_device = false;
    int launch_control = -1;  // the flight deck's power setting; -1 as new game leaves it
    int officer_skill = -1;   // the nine officers' skill; -1 as new game draws it
    int shuttle_crew = 0;     // marines who start as the first shuttle's crew, in its cabin
    int64_t credits = -1;     // -1 as new game gives them
    // Entries are applied in file order and assigned, not summed: item 5 given first with 10 and
    // then with 3 ends at 3. The drone cargo below differs, as its counts add up.
    std::vector<std::pair<int, int>> stock;  // item, count in the stores
    std::vector<std::pair<int, int>> shuttle_cargo;  // item, count in the first shuttle's hold
    // The list may be shorter than the component's parts; those left out keep what the record
    // holds after its state is updated.
    struct damage {
        int component, condition;
        std::vector<int> needed;  // per part, part 0 first
    };
    std::vector<damage> damaged;
    std::vector<int> radiated;  // decks 1..4
    std::vector<std::pair<int, int>> power;  // system, setting on top of the start
    std::vector<std::string> guests;         // guests aboard in their quarters, by name
    int prisoners = 0;                       // prisoners in detention
    std::vector<int> fighters_away;          // fighters flying with their pilots
    std::vector<int> dead;                   // personnel slots of crew members killed
    struct log_line {
        int day, hour, minute;
        std::string title, text;
    };
    std::vector<log_line> log;  // the player log's entries, in the order given
    std::vector<std::pair<int, int>> patients;  // slot, health: wounded in the medical bay
    std::vector<int> infected, irradiated;      // personnel slots
    std::vector<int> fighters_offline;          // fighters waiting to be readied
    // The load-out: launcher slots (slot, item), fighters lost with their
    // bays freed, what shuttles carry (shuttle, unit), a drone's cargo
    // (drone, item, count) and crew on transporter duty.
    std::vector<std::pair<int, int>> carrier_weapons, probes, mines;
    std::vector<int> fighters_destroyed;
    std::vector<std::pair<int, int>> vehicles_carried, drones_carried;
    std::vector<std::vector<int>> drone_cargo;
    std::vector<int> transporter_crew;
    // The block's place in profiles.txt, kept because make_profile reports its errors without
    // having the document at hand.
    std::string where;
};

// The numbers of a field, each within lo..hi (reported otherwise).
std::vector<int> numbers_of(field_set& f, const source_field& field, size_t least, size_t most,
                            const std::vector<std::pair<int, int>>& limits) {
    // An empty result means the error has been reported. That is unambiguous because the callers
    // here all ask for at least one number, so they just test for empty and go on to the next
    // field.
    std::vector<int> out;
    if (field.values.size() < least || field.values.size() > most) {
        f.error(field, "\"" + field.key + "\" takes " + std::to_string(least) +
                           (most > least ? " to " + std::to_string(most) : std::string()) + " numbers");
        return {};
    }
    for (size_t i = 0; i < field.values.size(); ++i) {
        // The last limit serves all further values. Damage gives three limits for up to 22 values,
        // so the value at index 5 uses limits[min(5, 2)], the 0..255 of the parts. The list of
        // limits must not be empty, since size() - 1 would wrap.
        const auto& [lo, hi] = limits[std::min(i, limits.size() - 1)];
        // A quoted number is refused: it counts as text, even if its characters are digits.
        const std::optional<int64_t> n =
            field.values[i].kind == token::word ? parse_integer(field.values[i].text, lo, hi) : std::nullopt;
        if (!n) {
            f.error(field, "\"" + field.key + "\" value " + std::to_string(i + 1) + " is not a number " +
                               std::to_string(lo) + ".." + std::to_string(hi));
            return {};
        }
        out.push_back(static_cast<int>(*n));
    }
    return out;
}

// The tables of this build in a scratch folder, opened as the game's table
// set for as long as the object lives.
class scratch_tables {
public:
    // Writes the files, points the resource system at them and loads the assets. The random suffix
    // keeps two builds running at once out of each other's folder. Nothing is reported or thrown
    // for a failed folder or file, so the owner must ask open() before using the tables.
    explicit scratch_tables(const std::vector<made_file>& files)
        : folder_(fs::temp_directory_path() / ("qvdatabuild-" + std::to_string(std::random_device{}()))) {
        std::error_code ec;
        fs::create_directories(folder_ / "tables", ec);
        // The stream is a temporary that dies at the end of the statement, so each file is flushed
        // and closed before resfs_open looks for it below.
        for (const made_file& f : files) std::ofstream(folder_ / "tables" / f.name, std::ios::binary) << f.bytes;
        // The directory named here is the "tables" subfolder created above, relative to the folder
        // passed as the second argument; renaming one means renaming the other.
        resfs_parse_setup_text("[resource]\narchive=reslib1a\ndirectory=tables\\\ninclude=*.*\n", folder_.string());
        gamedata_set = resfs_open("reslib1a");
        if (gamedata_set != 0) assets_load(gamedata_set);
    }
    // Undoes the constructor backwards: game data first, then the resource system, then the files,
    // because Windows refuses to delete a file that is still held open. The folder's removal takes
    // an error code so that a failure there cannot throw out of a destructor.
    ~scratch_tables() {
        gamedata_free();
        resfs_static_tear_down();
        gamedata_set = 0;
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    bool open() const { return gamedata_set != 0; }

private:
    fs::path folder_;
};

// Gives nothing only for a bad header. Errors in fields are reported and the description still
// comes back, so one run shows as many mistakes as possible; build_profiles then stops at its
// failed() test before such a description is used.
std::optional<profile_desc> read_profile(build_context& ctx, const source_doc& doc, const source_block& block) {
    profile_desc p;
    p.where = doc.where(block.line);
    std::optional<int64_t> number;
    // The tests run left to right, so header[0] is read only once there is known to be one word.
    // The number also picks the random seed and the file name, as N = 3 gives seed 4 and
    // save/player3.sgd.
    if (block.kind != "profile" || block.header.size() != 1 ||
        !(number = parse_integer(block.header[0].text, 0, 9))) {
        ctx.diag.error(p.where, "a profile is [profile N] with N 0..9");
        return std::nullopt;
    }
    p.number = static_cast<int>(*number);
    field_set f(doc, block.fields, block.line, ctx.diag);
    p.name = f.text("name", {}, true);
    p.sex = static_cast<int>(f.integer("sex", 0, 1, 0));
    p.race = static_cast<int>(f.integer("race", 0, 21, 1));
    p.caste = static_cast<int>(f.integer("caste", 0, 9, 2));
    p.career = static_cast<int>(f.integer("career", 0, 15, 0));
    p.asset = f.text("asset", {}, true);
    p.asset_name = f.text("asset_name", {}, true);
    p.start_region = f.text("start_region", {}, false);
    p.start_station = f.text("start_station", {}, false);
    p.asset_class = f.text("asset_class", {}, false);
    p.start_planet = f.text("start_planet", {}, false);
    p.start_zone = f.text("start_zone", {}, false);
    p.start_site = f.text("start_site", {}, false);
    p.subspace_device = f.integer("subspace_device", 0, 1, 0) != 0;
    p.launch_control = static_cast<int>(f.integer("launch_control", 0, 5, -1));
    p.officer_skill = static_cast<int>(f.integer("officer_skill", 0, 100, -1));
    p.shuttle_crew = static_cast<int>(f.integer("shuttle_crew", 0, 19, 0));
    p.credits = f.integer("credits", -1000000000, 1000000000, -1);
    // make_profile indexes the stores with this item number without a further test, so the limit
    // here is what keeps it inside the array. The 32000 keeps the count within the int16_t it is
    // stored in.
    for (const source_field* field : f.all("stock"))
        if (auto v = numbers_of(f, *field, 2, 2, {{0, item_row_count - 1}, {0, 32000}}); !v.empty())
            p.stock.emplace_back(v[0], v[1]);
    for (const source_field* field : f.all("shuttle_cargo"))
        if (auto v = numbers_of(f, *field, 2, 2, {{0, item_row_count - 1}, {0, 32000}}); !v.empty())
            p.shuttle_cargo.emplace_back(v[0], v[1]);
    // Two numbers are required and up to twenty parts may follow. "12 80 0 1" becomes component
    // 12, condition 80 and needed {0, 1}, that is 0 for the first part and 1 for the second.
    for (const source_field* field : f.all("damage"))
        if (auto v = numbers_of(f, *field, 2, 22, {{0, component_index_count - 1}, {0, 100}, {0, 255}}); !v.empty())
            p.damaged.push_back({v[0], v[1], std::vector<int>(v.begin() + 2, v.end())});
    for (const source_field* field : f.all("radiation"))
        if (auto v = numbers_of(f, *field, 1, 1, {{1, 4}}); !v.empty()) p.radiated.push_back(v[0]);
    for (const source_field* field : f.all("power"))
        if (auto v = numbers_of(f, *field, 2, 2, {{0, 99}, {0, 100}}); !v.empty()) p.power.emplace_back(v[0], v[1]);
    for (const source_field* field : f.all("guest")) {
        if (field->values.size() != 1 || field->values[0].kind != token::quoted ||
            !is_plain_text(field->values[0].text, guest_name_length))
            f.error(*field, "\"guest\" takes a quoted name of 1 to 19 plain characters");
        else
            p.guests.push_back(field->values[0].text);
    }
    p.prisoners = static_cast<int>(f.integer("prisoners", 0, 40, 0));
    // This limit covers the numbers any profile may use; whether the carrier has that fighter is
    // known only with the tables open, so make_profile tests it again against the class.
    for (const source_field* field : f.all("fighter_away"))
        if (auto v = numbers_of(f, *field, 1, 1, {{0, 15}}); !v.empty()) p.fighters_away.push_back(v[0]);
    // Slot 0, the commander himself, cannot start dead.
    for (const source_field* field : f.all("dead"))
        if (auto v = numbers_of(f, *field, 1, 1, {{1, 236}}); !v.empty()) p.dead.push_back(v[0]);
    for (const source_field* field : f.all("log_entry")) {
        const auto& v = field->values;
        std::optional<int64_t> day, hour, minute;
        // numbers_of cannot read this field, which mixes numbers with quoted texts. The count is
        // tested first because the rest of the condition indexes v[0] to v[4] directly.
        if (v.size() != 5 || !(day = parse_integer(v[0].text, 0, 999)) || !(hour = parse_integer(v[1].text, 0, 23)) ||
            !(minute = parse_integer(v[2].text, 0, 59)) || v[3].kind != token::quoted || v[4].kind != token::quoted ||
            !is_plain_text(v[3].text, 200) || !is_plain_text(v[4].text, 240))
            f.error(*field, "\"log_entry\" takes DAY HOUR MINUTE \"TITLE\" \"TEXT\"");
        else
            p.log.push_back({int(*day), int(*hour), int(*minute), v[3].text, v[4].text});
    }
    // A health of 1 to 99 fits the int8_t it is stored in.
    for (const source_field* field : f.all("patient"))
        if (auto v = numbers_of(f, *field, 2, 2, {{0, 196}, {1, 99}}); !v.empty()) p.patients.emplace_back(v[0], v[1]);
    for (const source_field* field : f.all("infected"))
        if (auto v = numbers_of(f, *field, 1, 1, {{0, 196}}); !v.empty()) p.infected.push_back(v[0]);
    for (const source_field* field : f.all("irradiated"))
        if (auto v = numbers_of(f, *field, 1, 1, {{0, 196}}); !v.empty()) p.irradiated.push_back(v[0]);
    for (const source_field* field : f.all("fighter_offline"))
        if (auto v = numbers_of(f, *field, 1, 1, {{0, 15}}); !v.empty()) p.fighters_offline.push_back(v[0]);
    // The three keys share one loop, each with the list its pairs go to. They differ in slots:
    // 0..19 for carrier weapons, 0..9 for probes and mines. The key is compared through a
    // string_view because comparing two char pointers would compare addresses.
    const std::pair<const char*, std::vector<std::pair<int, int>>*> slot_fields[] = {
        {"carrier_weapon", &p.carrier_weapons}, {"probe", &p.probes}, {"mine", &p.mines}};
    for (const auto& [key, list] : slot_fields)
        for (const source_field* field : f.all(key))
            if (auto v = numbers_of(f, *field, 2, 2, {{0, std::string_view(key) == "carrier_weapon" ? 19 : 9},
                                                      {0, item_row_count - 1}});
                !v.empty())
                list->emplace_back(v[0], v[1]);
    for (const source_field* field : f.all("fighter_destroyed"))
        if (auto v = numbers_of(f, *field, 1, 1, {{0, 15}}); !v.empty()) p.fighters_destroyed.push_back(v[0]);
    for (const source_field* field : f.all("vehicle_carried"))
        if (auto v = numbers_of(f, *field, 2, 2, {{0, 3}, {0, 15}}); !v.empty()) p.vehicles_carried.emplace_back(v[0], v[1]);
    for (const source_field* field : f.all("drone_carried"))
        if (auto v = numbers_of(f, *field, 2, 2, {{0, 3}, {0, 15}}); !v.empty()) p.drones_carried.emplace_back(v[0], v[1]);
    for (const source_field* field : f.all("drone_cargo"))
        if (auto v = numbers_of(f, *field, 3, 3, {{0, 15}, {0, 444}, {1, 999}}); !v.empty()) p.drone_cargo.push_back(v);
    // Slot 0 is left out here, unlike for patients and the sick, whose slots start at 0.
    for (const source_field* field : f.all("transporter_crew"))
        if (auto v = numbers_of(f, *field, 1, 1, {{1, 196}}); !v.empty()) p.transporter_crew.push_back(v[0]);
    f.finish();
    // The start set-up fills fixed fields of the record (a text may take the
    // whole field, without its NUL).
    const std::pair<const std::string*, size_t> starts[] = {{&p.start_region, sizeof(GAMER_CLASS::start_region)},
                                                            {&p.start_station, sizeof(GAMER_CLASS::dock_location)},
                                                            {&p.asset_class, sizeof(GAMER_CLASS::asset_class_name)},
                                                            {&p.start_planet, sizeof(GAMER_CLASS::launch_base) - 1},
                                                            {&p.start_zone, sizeof(GAMER_CLASS::launch_zone) - 1},
                                                            {&p.start_site, sizeof(GAMER_CLASS::launch_scene) - 1}};
    // An empty text passes, as a start that was not given; make_profile then fills its field with
    // zeros.
    for (const auto& [text, width] : starts)
        if (!text->empty() && !is_plain_text(*text, width))
            ctx.diag.error(p.where, "\"" + *text + "\" does not fit its start field");
    for (const std::string* text : {&p.name, &p.asset_name})
        if (!is_plain_text(*text, text_field)) ctx.diag.error(p.where, "\"" + *text + "\" is not 1 to 27 plain characters");
    if (!is_plain_text(p.asset, sizeof(GAMER_CLASS::asset_model) - 1))
        ctx.diag.error(p.where, "\"" + p.asset + "\" is no asset model name");
    return p;
}

// The signed file of one profile, or nothing (reported).
std::optional<std::string> make_profile(build_context& ctx, const profile_desc& p) {
    // Looked up in the scratch tables, which must be open by now. It comes before gamer is
    // changed, so this return has nothing to restore, while the later ones do.
    if (!asset_class_by_name(p.asset.c_str())) {
        ctx.diag.error(p.where, "the tables have no asset \"" + p.asset + "\"");
        return std::nullopt;
    }
    // Seeding again for each profile keeps its draws independent of the profiles made before it:
    // adding or removing another block leaves this one's bytes alone. Profile 0 draws from seed 1,
    // profile 3 from seed 4.
    crt::srand(static_cast<unsigned>(1 + p.number));
    auto state = std::make_unique<GAMER_CLASS>();
    std::strncpy(state->name, p.name.c_str(), sizeof state->name - 1);
    std::strncpy(state->asset_model, p.asset.c_str(), sizeof state->asset_model - 1);
    std::strncpy(state->asset_name, p.asset_name.c_str(), sizeof state->asset_name - 1);
    state->sex = static_cast<int16_t>(p.sex);
    state->race = static_cast<int16_t>(p.race);
    state->caste = static_cast<int16_t>(p.caste);
    state->career = static_cast<int16_t>(p.career);
    // Clears the whole field before copying, so no old bytes reach the file. In a field of 8,
    // "ALPHA" becomes five letters and three zeros; a text of exactly 8 fills it with no NUL, so
    // such a field must be read by its width and not as a C string.
    auto put = [](char* field, size_t width, const std::string& text) {
        std::memset(field, 0, width);
        std::memcpy(field, text.data(), std::min(width, text.size()));
    };
    put(state->start_region, sizeof state->start_region, p.start_region);
    put(state->dock_location, sizeof state->dock_location, p.start_station);
    put(state->asset_class_name, sizeof state->asset_class_name, p.asset_class);
    // The global gamer points at the new state while the game's code works on it. The state dies
    // when this function returns, so every return from here on must put the old pointer back first
    // or gamer would dangle.
    GAMER_CLASS* const before = gamer;
    gamer = state.get();
    state->new_game(p.number);
    // These four are written after new_game, so that whatever it leaves in them is replaced.
    put(state->self_model, sizeof state->self_model, roster_career_self_model(p.career, p.sex));
    put(state->launch_base, sizeof state->launch_base, p.start_planet);
    put(state->launch_zone, sizeof state->launch_zone, p.start_zone);
    put(state->launch_scene, sizeof state->launch_scene, p.start_site);
    // Slots 0 to 8 are the nine officers; at -1 the loop does not start. The cast skips a slot
    // that is empty or holds someone else. Skill and base skill are set together, because a
    // revived officer falls back to the base.
    for (int slot = 0; p.officer_skill >= 0 && slot < 9; ++slot)
        if (auto* officer = dynamic_cast<OFFICER_CLASS*>(state->person(slot)))
            officer->skill = officer->base_skill = static_cast<uint8_t>(p.officer_skill);
    if (p.launch_control >= 0) {
        constexpr int launch_control_system = 14;
        // The reactor's first balance in the game leaves every system after
        // the first at its minimum; the plan starts there, with the flight
        // deck's setting on top, so the balance keeps it.
        if (const AssetClass* a = state->asset_class())
            for (int e = 1; e < a->power_count() && e < 20; ++e) state->power[e] = int16_t(a->power_at(e)->minimum);
        // The power array is indexed by the class's own entry and not by system number, so the
        // number is translated first. An entry outside the 20 is not written.
        const int entry = state->power_index_of(launch_control_system);
        if (entry >= 0 && entry < 20) state->power[entry] = int16_t(p.launch_control);
        // A skipped write is not reported by itself. Comparing what the game now answers with what
        // was asked is what decides whether the setting took.
        if (state->system_power(launch_control_system) != p.launch_control) {
            ctx.diag.error(p.where, "the carrier cannot power launch control at " + std::to_string(p.launch_control));
            gamer = before;
            return std::nullopt;
        }
    }
    // Must follow the launch control step, whose reset to minimum would wipe out these settings.
    for (const auto& [system, setting] : p.power) {
        // Only a system the carrier's class powers, within its entry's range.
        const AssetClass* a = state->asset_class();
        const int entry = state->power_index_of(system);
        // The tests before the limit guard it: power_at is reached only with a class and a valid
        // entry. The limit is the larger of the two figures, so an entry with minimum 5 and
        // maximum 3 accepts a setting up to 5.
        const bool powered = a && entry >= 0 && entry < std::min(a->power_count(), 19) &&
                             setting <= std::max<int>(a->power_at(entry)->minimum, a->power_at(entry)->maximum);
        if (powered) state->power[entry] = int16_t(setting);
        if (!powered || state->system_power(system) != setting) {
            ctx.diag.error(p.where, "the carrier cannot power system " + std::to_string(system) + " at " +
                                        std::to_string(setting));
            gamer = before;
            return std::nullopt;
        }
    }
    if (p.shuttle_crew > 0) {
        // The first marines alive go aboard the first shuttle as its crew.
        constexpr int first_marine = 77, marine_end = 117;
        constexpr int first_shuttle_cabin = 75;
        // Counts the marines seated so far. The search ends when the crew is full or the slots run
        // out at 116, and a shortfall fails the profile instead of leaving a smaller crew than it
        // asks for.
        int placed = 0;
        for (int slot = first_marine; slot < marine_end && placed < p.shuttle_crew; ++slot) {
            auto* marine = dynamic_cast<MARINE_CLASS*>(state->person(slot));
            // The cast gives null for an empty slot or someone who is no marine; the dead and
            // those of marine type 0 are passed over too, without counting towards the crew.
            if (!marine || !marine->is_alive() || marine->marine_type() == 0) continue;
            state->place_person(slot, first_shuttle_cabin);
            marine->set_duty(duty_code::shuttle_crew_first);
            ++placed;
        }
        if (placed < p.shuttle_crew) {
            ctx.diag.error(p.where, "the carrier has " + std::to_string(placed) + " marines for the shuttle's crew");
            gamer = before;
            return std::nullopt;
        }
    }
    // After the officers' skill, so the engineer keeps the skill the device needs.
    if (p.subspace_device) {
        // The research lab has built the device and knows it: one aboard, its
        // state ready, and a research engineer able to run it.
        constexpr int device_item = 435;
        constexpr int research_engineer_slot = 7;
        constexpr int device_skill = 75;

        // Raises an empty store to one and leaves a larger count alone. The stock entries are
        // applied further down, so one for this item replaces the count set here.
        state->items[device_item] = std::max<int16_t>(state->items[device_item], 1);
        state->set_special_state(device_item, 2);
        if (PERSON_CLASS* engineer = state->person(research_engineer_slot)) {
            // Skill is only ever raised: an engineer given 40 by officer_skill goes to 75, one
            // given 90 stays at 90.
            engineer->skill = std::max<uint8_t>(engineer->skill, device_skill);
            // An officer's skill returns to its base when revived.
            if (auto* officer = dynamic_cast<OFFICER_CLASS*>(engineer))
                officer->base_skill = std::max<uint8_t>(officer->base_skill, device_skill);
        }
    }
    // Zero is a real setting and leaves the player without money; the default of -1 keeps what
    // new_game gave.
    if (p.credits >= 0) state->credits = p.credits;
    for (const auto& [item, count] : p.stock) state->items[item] = static_cast<int16_t>(count);
    for (const auto& [item, count] : p.shuttle_cargo) state->sc[0].cargo[item] = static_cast<int16_t>(count);
    for (const profile_desc::damage& d : p.damaged) {
        component_record* c = state->component(d.component);
        // A component the carrier does not have is passed over without an error, unlike a missing
        // fighter or shuttle, which fails the profile.
        if (!c) continue;
        c->condition = static_cast<int8_t>(d.condition);
        // The state follows from the condition, so it is updated after the new value is in. The
        // parts are written after that, so that the given numbers are the ones that stay.
        c->update_state();
        // The bound is a size in bytes, which equals the number of parts only while a part takes
        // one byte. Numbers past it are dropped.
        for (size_t j = 0; j < d.needed.size() && j < sizeof c->parts_needed; ++j)
            c->parts_needed[j] = static_cast<uint8_t>(d.needed[j]);
    }
    // The file counts decks from 1, the call from 0, so deck 4 becomes 3.
    for (int deck : p.radiated) state->contaminate_deck(deck - 1);
    constexpr int guest_quarters = 12, detention = 19;
    // 255 is the answer when the quarters have no room left. One guest without a place fails the
    // whole profile.
    for (const std::string& name : p.guests)
        if (state->find_free_guest_slot(name.c_str(), guest_quarters) == 255) {
            ctx.diag.error(p.where, "the carrier has no room for guest \"" + name + "\"");
            gamer = before;
            return std::nullopt;
        }
    // The calls are identical, so the loop relies on each one taking the place it finds. With 5
    // asked for and room for 3, the fourth call answers 255 while n is 3, and the message names 3.
    for (int n = 0; n < p.prisoners; ++n)
        if (state->find_free_prisoner_slot(detention) == 255) {
            ctx.diag.error(p.where, "the carrier has room for " + std::to_string(n) + " prisoners");
            gamer = before;
            return std::nullopt;
        }
    for (int f : p.fighters_away) {
        // The fighter is out with the crew new game seated in its cabin.
        const AssetClass* a = state->asset_class();
        // The order matters: the pilot is looked up only once the class is known to have that
        // fighter. A fighter without a pilot is refused, since nobody would be flying it.
        if (!a || f >= a->fc_count() || state->find_fc_pilot(f) == 255) {
            ctx.diag.error(p.where, "the carrier has no fighter " + std::to_string(f) + " with a pilot");
            gamer = before;
            return std::nullopt;
        }
        state->fc[f].status = craft_deployed;
    }
    // Patients lie in the medical bay; the sick may lie there or not.
    constexpr int medical_bay = 17;
    // Reports the slot itself when nobody alive is there, so a caller that gets null has just
    // gamer to restore before it returns.
    auto alive_at = [&](int slot, const char* what) -> PERSON_CLASS* {
        PERSON_CLASS* person = state->person(slot);
        if (person && person->is_real() && person->is_alive()) return person;
        ctx.diag.error(p.where, "slot " + std::to_string(slot) + " holds nobody alive to " + what);
        return nullptr;
    };
    // Each patient gets the health first and is then moved, given the sick bay's duty and marked
    // as being there. The location is written last, so it holds the medical bay whatever the two
    // calls before it left.
    for (const auto& [slot, health] : p.patients) {
        PERSON_CLASS* person = alive_at(slot, "treat");
        if (!person) {
            gamer = before;
            return std::nullopt;
        }
        person->health = static_cast<int8_t>(health);
        state->place_person(slot, medical_bay);
        state->set_person_duty(slot, duty_code::medibay);
        person->location_id = static_cast<int16_t>(medical_bay);
    }
    // One loop serves both illnesses, pairing each list with its flag. Flags are added to those
    // already set, so a person may be in both lists, and a patient may be infected as well.
    for (const auto& [slots, flag] : {std::pair{&p.infected, int{person_infected}}, std::pair{&p.irradiated, int{person_radiated}}})
        for (int slot : *slots) {
            PERSON_CLASS* person = alive_at(slot, "fall ill");
            if (!person) {
                gamer = before;
                return std::nullopt;
            }
            person->add_flags(flag);
        }
    // Runs after the fighters sent away, so one named in both lists ends up offline.
    for (int f : p.fighters_offline) {
        const AssetClass* a = state->asset_class();
        if (!a || f >= a->fc_count()) {
            ctx.diag.error(p.where, "the carrier has no fighter " + std::to_string(f) + " to take offline");
            gamer = before;
            return std::nullopt;
        }
        state->fc[f].status = craft_offline;
    }
    // The slot is used as an index without a test here; read_profile has kept it within 0..19, and
    // within 0..9 for the probes and mines below.
    for (const auto& [slot, item] : p.carrier_weapons) state->weapon_items[slot] = static_cast<int16_t>(item);
    for (const auto& [pod, item] : p.probes) {
        state->pod_items[pod] = static_cast<int16_t>(item);
        state->pod_states[pod] = 6;
    }
    for (const auto& [slot, item] : p.mines) state->extra_weapon_items[slot] = static_cast<int16_t>(item);
    for (int f : p.fighters_destroyed) {
        const AssetClass* a = state->asset_class();
        if (!a || f >= a->fc_count()) {
            ctx.diag.error(p.where, "the carrier has no fighter " + std::to_string(f) + " to lose");
            gamer = before;
            return std::nullopt;
        }
        // The loss goes through the game's own routine instead of a status written by hand as for
        // the fighters above.
        state->fc_lost(f);
    }
    // A unit rides in one shuttle at most: it leaves any other first.
    for (const auto& [list, vehicle] : {std::pair{&p.vehicles_carried, true}, std::pair{&p.drones_carried, false}})
        for (const auto& [s, unit] : *list) {
            const AssetClass* a = state->asset_class();
            // Vehicles are counted by the class's vehicle count, drones by its shuttle count.
            // Without a class there are none, and any unit is refused.
            const int units = !a ? 0 : vehicle ? a->oc_count() : a->sc_count();
            if (!a || s >= a->sc_count() || unit >= units) {
                ctx.diag.error(p.where, "the carrier has no shuttle " + std::to_string(s) + " to carry unit " +
                                            std::to_string(unit));
                gamer = before;
                return std::nullopt;
            }
            // Looks through all 16 shuttle records and writes 99, for nothing carried, where the
            // unit was; units stop at 15, so 99 is never one of them. Vehicle 2 given to shuttle 0
            // and then to shuttle 1 leaves 99 in the first and 2 in the second.
            for (int k = 0; k < 16; ++k) {
                uint8_t& held = vehicle ? state->sc[k].oc : state->sc[k].drone;
                if (held == unit) held = 99;
            }
            (vehicle ? state->sc[s].oc : state->sc[s].drone) = static_cast<uint8_t>(unit);
        }
    // The carrier has one drone a shuttle; a cargo entry holds 999 at most.
    constexpr int most_in_entry = 999;
    for (const std::vector<int>& c : p.drone_cargo) {
        const AssetClass* a = state->asset_class();
        if (!a || c[0] >= a->sc_count()) {
            ctx.diag.error(p.where, "the carrier has no drone " + std::to_string(c[0]) + " to hold cargo");
            gamer = before;
            return std::nullopt;
        }
        drone_record& d = state->drones[c[0]];
        // Finds the entry for the item: the first that is empty or already holds it. Ten entries
        // of other items mean the drone is full.
        int entry = 0;
        while (entry < 10 && d.items[entry] != empty_item && d.items[entry] != c[1]) ++entry;
        if (entry == 10) {
            ctx.diag.error(p.where, "drone " + std::to_string(c[0]) + " has no room for item " + std::to_string(c[1]));
            gamer = before;
            return std::nullopt;
        }
        const int held = d.items[entry] == empty_item ? 0 : d.counts[entry];
        // Several lines for the same drone and item add up, which is why the sum is tested and not
        // just the new count: 600 and then 500 makes 1100, over the 999, and the profile fails.
        if (held + c[2] > most_in_entry) {
            ctx.diag.error(p.where, "drone " + std::to_string(c[0]) + " holds more than " +
                                        std::to_string(most_in_entry) + " of item " + std::to_string(c[1]));
            gamer = before;
            return std::nullopt;
        }
        d.items[entry] = static_cast<int16_t>(c[1]);
        d.counts[entry] = static_cast<int16_t>(d.counts[entry] + c[2]);
    }
    // Changes the duty alone; the person stays where earlier steps put them.
    for (int slot : p.transporter_crew) {
        if (!alive_at(slot, "stand on the transporter")) {
            gamer = before;
            return std::nullopt;
        }
        state->set_person_duty(slot, duty_code::transporter);
    }
    // The deaths come last because the steps above want their people alive. It also means a slot
    // named both here and as a patient is first treated and then killed, and a slot given twice is
    // refused the second time.
    for (int slot : p.dead) {
        const PERSON_CLASS* person = state->person(slot);
        if (!person || !person->is_real() || !person->is_alive()) {
            ctx.diag.error(p.where, "slot " + std::to_string(slot) + " holds nobody alive to die");
            gamer = before;
            return std::nullopt;
        }
        state->kill_person(slot);
    }
    // The player log as the game writes it: a date record and a blank one
    // for each new day, three records for each entry.
    std::string log;
    // Rounds the clock down to midnight of the starting day, so log times count from there. With
    // the clock at 3000, start is 2880, and an entry for day 1 at 8:30 falls at 2880 + 1440 + 480
    // + 30 = 4830.
    const int32_t start = state->clock_minutes - state->clock_minutes % 1440;
    // Days are 0 or more, so -1 makes the first entry open its day.
    int last_day = -1;
    for (const profile_desc::log_line& e : p.log) {
        const int32_t at = start + e.day * 1440 + e.hour * 60 + e.minute;
        // Records are told apart by the NUL that ends each one, so they are laid end to end in one
        // string.
        auto record = [&log](const std::string& r) { log.append(r).push_back('\0'); };
        // Compares with the entry just before and does not sort: days 0, 0, 1 give two date
        // headings, while 0, 1, 0 gives three.
        if (e.day != last_day) {
            record(std::string("[") + format_game_day(at) + "]");
            record(" ");
            last_day = e.day;
        }
        record(std::string("    ") + format_game_time(at) + " - " + e.title);
        record("    " + e.text);
        record(" ");
    }
    std::string image = player_state_image(*state, 0, log, {});
    // Read back with the game's reader, as every other file of the build.
    const long at = digest_check_buffer(image.data(), image.size());
    // A negative answer means the digest does not match. Otherwise it is the offset from which the
    // player state's place is worked out, so it must not be used before this test.
    bool reads = at >= 0;
    if (reads) {
        byte_reader in(std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size())
                           .subspan(static_cast<size_t>(at) + 4 + 32));
        // Reads into a second object, so the check cannot disturb the state the image came from.
        // Its lists must exist before read, as new_game is not run on it. read answers 0 for
        // success.
        auto back = std::make_unique<GAMER_CLASS>();
        back->create_lists();
        reads = back->read(in) == 0;
    }
    if (!reads) {
        ctx.diag.error(p.where, "the profile does not read back");
        gamer = before;
        return std::nullopt;
    }
    gamer = before;
    return image;
}

}  // namespace

// Works in two stages: all blocks are parsed first, and only if nothing is wrong are the tables
// written out and opened, which is the costly part.
void build_profiles(build_context& ctx) {
    // A project without the file simply has no profiles, which is no error.
    if (!fs::exists(ctx.data / "profiles.txt")) return;
    std::optional<source_doc> doc = ctx.read("profiles.txt");
    if (!doc) return;
    std::vector<profile_desc> profiles;
    for (const source_block& block : doc->blocks)
        if (std::optional<profile_desc> p = read_profile(ctx, *doc, block)) profiles.push_back(std::move(*p));
    if (profiles.empty() || ctx.diag.failed()) return;
    // A pointer to what the build has made so far, not to files on disk; null means no such set
    // has been made.
    const std::vector<made_file>* tables = ctx.out.set_files(table_set);
    if (!tables) {
        ctx.diag.error(doc->shown, std::string("needs the tables of set ") + table_set);
        return;
    }
    // Stays alive to the end of the function, because new_game and the lookups in make_profile
    // need the tables open for every profile.
    scratch_tables scratch(*tables);
    if (!scratch.open()) {
        ctx.diag.error(doc->shown, "the tables of this build do not open");
        return;
    }
    // A profile that fails has reported why and is left out; the others are still made, so one run
    // shows the errors of all.
    for (const profile_desc& p : profiles)
        if (std::optional<std::string> image = make_profile(ctx, p))
            ctx.out.add_working("save/player" + std::to_string(p.number) + ".sgd", std::move(*image), p.where, true);
}

}  // namespace databuild
